#include "Authentication/auth_controls.h"
#include "Authentication/auth_rules.h"
#include "Authentication/sign_up_screen.h"
#include "UI/Inputs/v_calendar.h"
#include "app/ui/ui_test_fixture.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *popup = window->findChild<VCalendarPopup *>(u"dobPicker"_s);
        return popup && popup->isVisible() ? popup : nullptr;
    }
    VCalendar *calendar() const { return picker() ? picker()->calendar() : nullptr; }
    // Keys as a person types them: each to whatever has the focus then.
    static void typeKeys(const QString &text)
    {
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
    struct Case { const char *name; bool clickFirst; QString keys; };
    const Case cases[] = {
        {"typed into the focused field", false, u"14031992"_s},
        {"typed into the opened calendar", true, u"14031992"_s},
        {"typed with separators", true, u"14/3/1992"_s},
    };
    for (const Case &c : cases) {
        screen->setDateOfBirthText({});
        field->edit()->setFocus();
        if (c.clickFirst)
            openByClick();
        typeKeys(c.keys);
        ASSERT_NE(calendar(), nullptr) << c.name;
        EXPECT_EQ(calendar()->shownMonth(), QDate(1992, 3, 1)) << c.name;
        key(Qt::Key_Return);
        EXPECT_EQ(field->text(), u"14/03/1992"_s) << c.name;
        EXPECT_EQ(picker(), nullptr) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), field->edit()) << c.name;
    }
}

TEST_F(SignUpDateTest, OpensOnTheChosenDateElseTwentyFiveYearsBack)
{
    openByClick();
    const QDate start = auth_rules::initialPickerDate(QDate::currentDate());
    EXPECT_EQ(calendar()->shownMonth(), QDate(start.year(), start.month(), 1));
    EXPECT_FALSE(calendar()->selectedDate().isValid());
    EXPECT_EQ(calendar()->firstDate(), auth_rules::firstSelectableBirthDate());
    EXPECT_EQ(calendar()->lastDate(), auth_rules::lastSelectableBirthDate(QDate::currentDate()));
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
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->dayRect(QDate(1985, 7, 20)).center());
    EXPECT_EQ(field->text(), u"20/07/1985"_s);
    EXPECT_EQ(picker(), nullptr);

    openByClick();
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(field->text(), u"28/07/1985"_s);

    // Into another year through the year grid.
    openByClick();
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->titleRect().center());
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->yearRect(1987).center());
    QTest::mouseClick(calendar(), Qt::LeftButton, Qt::NoModifier, calendar()->dayRect(QDate(1987, 7, 2)).center());
    EXPECT_EQ(field->text(), u"02/07/1987"_s);
}

TEST_F(SignUpDateTest, EscapeOrASecondClickLeavesTheDateUnchanged)
{
    for (const QString &before : {QString(), u"05/07/1985"_s}) {
        screen->setDateOfBirthText(before);
        openByClick();
        key(Qt::Key_Right);
        typeKeys(u"0101"_s);
        key(Qt::Key_Escape);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(field->text(), before);
        EXPECT_EQ(QApplication::focusWidget(), field->edit());

        openByClick();
        key(Qt::Key_Left);
        click(field);
        EXPECT_EQ(picker(), nullptr);
        EXPECT_EQ(field->text(), before);
    }
}

TEST_F(SignUpDateTest, ThePickerIsPartOfTheWindowNotAWindowOfItsOwn)
{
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
    const QRect card(popup->mapToParent(popup->calendar()->pos()), popup->calendar()->size());
    EXPECT_GT(card.top(), fieldRect.bottom());
    EXPECT_LT(card.top(), fieldRect.bottom() + 20);
    EXPECT_TRUE(window->rect().contains(card));
}

} // namespace
