/*
 * Tests how a date of birth gets into the sign-up form and into the profile dialog of a Google
 * sign-up: by typing, by clicking days or by moving with the keys in a calendar opened from the
 * field. The first fixture shows the form in an active window, because key presses go to whichever
 * widget has the focus. The dialog test runs the real profile flow against a scripted server and
 * follows the date into the posted request.
 */
#include "Authentication/auth_controls.h"
#include "Authentication/auth_flow.h"
#include "Authentication/auth_rules.h"
#include "Authentication/sign_up_screen.h"
#include "UI/Inputs/v_calendar.h"
#include "app/services/services_fixture.h"
#include "app/ui/ui_test_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The sign-up screen in an active window, tall enough to show the whole form.
class SignUpDateTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        // Has to come first: the window and the column that the screen is placed in belong to the
        // base fixture.
        ActiveWindowTest::SetUp();
        column->setContentsMargins(0, 0, 0, 0);
        screen = new SignUpScreen;
        column->addWidget(screen);
        showActive(QSize(1200, 1250));
        field = findByObjectName<PremiumField>(screen, u"dobField"_s);
        ASSERT_NE(field, nullptr);
    }
    // The open date picker, if any.
    VCalendarPopup *picker() const
    {
        // A closed popup may still be waiting for its deferred deletion. Carrying that out first
        // keeps findChild() from returning one that is on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *popup = window->findChild<VCalendarPopup *>(u"dobPicker"_s);
        return popup && popup->isVisible() ? popup : nullptr;
    }
    // Null while no picker is open, so tests check it before they use it.
    VCalendar *calendar() const { return picker() ? picker()->calendar() : nullptr; }
    // Keys as a person types them: each to whatever has the focus then.
    static void typeKeys(const QString &text)
    {
        // The focus is looked up for each character, because the first digit typed into the field
        // opens the calendar and the rest must go there.
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    void openByClick()
    {
        click(field);
        ASSERT_NE(calendar(), nullptr);
    }

    SignUpScreen *screen = nullptr;
    PremiumField *field = nullptr;
};

TEST_F(SignUpDateTest, TypedDigitsLandAsTyped)
{
    // `clickFirst` tells whether the calendar is opened with a click beforehand or has to open by
    // itself on the first digit.
    struct Case { const char *name; bool clickFirst; QString keys; };
    const Case cases[] = {
        {"typed into the focused field", false, u"14031992"_s},
        {"typed into the opened calendar", true, u"14031992"_s},
        {"typed with separators", true, u"14/3/1992"_s},
    };
    for (const Case &c : cases) {
        // Clears the date left by the previous case, which would otherwise already be the expected
        // one.
        screen->setDateOfBirthText({});
        field->edit()->setFocus();
        if (c.clickFirst)
            openByClick();
        typeKeys(c.keys);
        // This holds in the unclicked case too, so typing alone has opened the calendar.
        ASSERT_NE(calendar(), nullptr) << c.name;
        // The calendar turns to the typed month before anything is confirmed. "14/3/1992" works
        // with a one-digit month because the separator ends it.
        EXPECT_EQ(calendar()->shownMonth(), QDate(1992, 3, 1)) << c.name;
        key(Qt::Key_Return);
        EXPECT_EQ(field->text(), u"14/03/1992"_s) << c.name;
        EXPECT_EQ(picker(), nullptr) << c.name;
        // Closing gives the focus back to the field, so the user can go on with the keyboard.
        EXPECT_EQ(QApplication::focusWidget(), field->edit()) << c.name;
    }
}

TEST_F(SignUpDateTest, OpensOnTheChosenDateElseTwentyFiveYearsBack)
{
    openByClick();
    const QDate start = auth_rules::initialPickerDate(QDate::currentDate());
    EXPECT_EQ(calendar()->shownMonth(), QDate(start.year(), start.month(), 1));
    // The start month is only a place to begin looking: no day is selected until the user picks
    // one.
    EXPECT_FALSE(calendar()->selectedDate().isValid());
    EXPECT_EQ(calendar()->firstDate(), auth_rules::firstSelectableBirthDate());
    EXPECT_EQ(calendar()->lastDate(), auth_rules::lastSelectableBirthDate(QDate::currentDate()));
    // The picker has to be closed here, as a click on the field while it is open would close it
    // and not open it anew.
    key(Qt::Key_Escape);

    screen->setDateOfBirthText(u"05/07/1985"_s);
    openByClick();
    EXPECT_EQ(calendar()->shownMonth(), QDate(1985, 7, 1));
    EXPECT_EQ(calendar()->selectedDate(), QDate(1985, 7, 5));
}

TEST_F(SignUpDateTest, PickingByClickOrByKeysSetsTheDate)
{
    screen->setDateOfBirthText(u"05/07/1985"_s);
    openByClick();
    // One click on a day both takes the date and closes the calendar; no confirmation is needed.
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->dayRect(QDate(1985, 7, 20)).center());
    EXPECT_EQ(field->text(), u"20/07/1985"_s);
    EXPECT_EQ(picker(), nullptr);

    openByClick();
    // The calendar opens on the 20th. Right goes to the 21st, Down one week on to the 28th, and
    // only Return writes it to the field.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(field->text(), u"28/07/1985"_s);

    // Into another year through the year grid.
    openByClick();
    // A click on the title opens the year grid. Choosing 1987 there keeps the month, so the day
    // picked next lies in July 1987.
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->titleRect().center());
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->yearRect(1987).center());
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->dayRect(QDate(1987, 7, 2)).center());
    EXPECT_EQ(field->text(), u"02/07/1987"_s);
}

TEST_F(SignUpDateTest, EscapeOrASecondClickLeavesTheDateUnchanged)
{
    // Tried with an empty field and with a filled one, since cancelling must neither put in a date
    // nor lose one.
    for (const QString &before : {QString(), u"05/07/1985"_s}) {
        screen->setDateOfBirthText(before);
        openByClick();
        key(Qt::Key_Right);
        // Leaves a half-typed date behind, which Escape has to drop together with the move to
        // another day.
        typeKeys(u"0101"_s);
        key(Qt::Key_Escape);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(field->text(), before);
        EXPECT_EQ(QApplication::focusWidget(), field->edit());

        openByClick();
        key(Qt::Key_Left);
        // The click that closes the open calendar must not open it again straight away.
        click(field);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(field->text(), before);
    }
}

TEST_F(SignUpDateTest, ThePickerIsPartOfTheWindowNotAWindowOfItsOwn)
{
    // Counted before the picker opens, so that any additional top-level window shows up in the
    // comparison below.
    const int windows = int(QApplication::topLevelWidgets().size());
    openByClick();
    VCalendarPopup *popup = picker();
    EXPECT_FALSE(popup->isWindow());
    EXPECT_EQ(popup->window(), window.get());
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    EXPECT_TRUE(window->findChildren<QDialog *>().isEmpty());
    EXPECT_TRUE(window->findChildren<QCalendarWidget *>().isEmpty());
    // It opens just under the field, inside the window.
    const QRect fieldRect(field->mapTo(window.get(), QPoint(0, 0)), field->size());
    // The calendar's position is relative to the popup, so it is mapped one level up before it is
    // compared with the field's place in the window.
    const QRect card(popup->mapToParent(popup->calendar()->pos()), popup->calendar()->size());
    EXPECT_GT(card.top(), fieldRect.bottom());
    EXPECT_LT(card.top(), fieldRect.bottom() + 20);
    EXPECT_TRUE(window->rect().contains(card));
}

// A Google sign-up without a profile asks for it in a dialog whose date of birth is the same
// themed field and calendar as the sign-up form's.
class GoogleProfileDialogTest : public BackendFixture {};

TEST_F(GoogleProfileDialogTest, TheDateOfBirthIsPickedInTheThemedCalendar)
{
    // An empty object stands for an account without a profile, which is what makes the flow ask
    // for one.
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/auth/signup"_s, ScriptedAnswer::json(200, "{}"));
    QWidget page;
    showAndWait(&page, QSize(900, 700));
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));

    // Stays empty until the flow has finished, which tells "still waiting for the user" from
    // "refused".
    std::optional<bool> allowed;
    QString error;
    // Started without being awaited, because it can only finish after the dialog has been answered
    // further down. The pointers are parameters, as the lambda object is gone after this statement
    // while the coroutine goes on.
    [](QWidget *context, QString *error, std::optional<bool> *allowed) -> QCoro::Task<> {
        *allowed = co_await auth_flow::ensureGoogleProfile(context, error);
    }(&page, &error, &allowed);
    QDialog *dialog = nullptr;
    // The dialog appears only after the credentials answer has come back, so the event loop has to
    // run until then.
    ASSERT_TRUE(waitUntil([&] {
        dialog = page.findChild<QDialog *>(u"googleProfileDialog"_s);
        return dialog && dialog->isVisible();
    }));
    auto *field = findByObjectName<PremiumField>(dialog, u"profileDob"_s);
    ASSERT_NE(field, nullptr);
    QPushButton *proceed = nullptr;
    for (auto *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == u"Continue"_s)
            proceed = button;
    }
    ASSERT_NE(proceed, nullptr);

    // Nothing is chosen for the user.
    EXPECT_TRUE(field->text().isEmpty());
    // Continuing without a date must keep the dialog open and explain the problem there, not send
    // a sign-up.
    click(proceed);
    auto *problem = findByObjectName<QLabel>(dialog, u"profileError"_s);
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(problem->text(), auth_rules::birthDateMissingText);

    click(field);
    auto *popup = dialog->findChild<VCalendarPopup *>(u"profileDobPicker"_s);
    ASSERT_TRUE(popup && popup->isVisible());
    EXPECT_FALSE(popup->isWindow());
    const QDate start = auth_rules::initialPickerDate(QDate::currentDate());
    EXPECT_EQ(popup->calendar()->shownMonth(), QDate(start.year(), start.month(), 1));
    // The focus is asked for anew for each key, as in typeKeys(), which belongs to the other
    // fixture.
    for (const QChar c : u"14031992"_s)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(field->text(), u"14/03/1992"_s);

    click(proceed);
    // The result arrives after the sign-up request has been answered, so it is waited for before
    // it is read.
    ASSERT_TRUE(waitUntil([&] { return allowed.has_value(); }));
    EXPECT_TRUE(*allowed) << error.toStdString();
    // The server has also recorded the credentials request, so the sign-up is searched for by its
    // path.
    const auto posted = std::find_if(server.requests().begin(), server.requests().end(),
                                     [](const ReceivedRequest &request) { return request.path == u"/auth/signup"_s; });
    ASSERT_NE(posted, server.requests().end());
    // The date is sent in the same day/month/year form that the field shows.
    EXPECT_EQ(QJsonDocument::fromJson(posted->body).object().value(u"dob"_s).toString(), u"14/03/1992"_s);
}

} // namespace
