#include "Authentication/auth_controls.h"
#include "Authentication/login_screen.h"
#include "Authentication/phone_field.h"
#include "Authentication/sign_up_screen.h"
#include "Services/Storage/preferences.h"
#include "Theme/app_theme.h"
#include "animations.h"
#include "support/hand_input.h"
#include "support/widget_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The forms' own controls in the application's style, in a window of their own; nothing here
// reaches a server (the form checks come first).
class AuthFormControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        Preferences::instance().reopen(_dir.filePath(u"preferences.ini"_s));
        animations::resetForTesting();
        AppTheme::applyBaseFont();
        AppTheme::instance().apply(AppTheme::dark());
    }
    void TearDown() override
    {
        window.reset();
        qApp->setStyleSheet({});
        AppTheme::instance().clearForTesting();
    }
    template<typename W>
    W *shown(W *widget, QSize size)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
        showAndWait(window.get(), size);
        return widget;
    }
    static QLineEdit *edit(QWidget *screen, const QString &field)
    {
        auto *premium = findByObjectName<PremiumField>(screen, field);
        return premium ? premium->edit() : nullptr;
    }
    static QString errorOf(QWidget *screen)
    {
        auto *strip = findWidget<ErrorStrip>(screen);
        return strip ? strip->message() : QString();
    }
    // Whether the text shows whole in the edit, from its first character.
    static bool showsWhole(const QLineEdit *line)
    {
        const int room = line->width() - 4;   // the edit's own side margins
        return line->fontMetrics().horizontalAdvance(line->text()) <= room && line->cursorPosition() == 0;
    }
    // Whether every entry of the list is as narrow as the list.
    static bool entriesFit(QAbstractItemView *list)
    {
        return list->sizeHintForColumn(0) <= list->viewport()->width();
    }

    QTemporaryDir _dir;
    std::unique_ptr<QWidget> window;
};

TEST_F(AuthFormControlsTest, EnterInAnyFieldSubmitsTheForm)
{
    // Each form with its empty-form answer, which only its submit routine gives.
    struct Form {
        const char *name;
        std::function<QWidget *()> build;
        QStringList fields;
        QString error;
    };
    const Form forms[] = {
        {"sign-in", [] { return new LoginScreen; }, {u"emailField"_s, u"passwordField"_s}, u"All fields are required."_s},
        {"sign-up", [] { return new SignUpScreen; }, {u"nameField"_s, u"emailField"_s, u"passwordField"_s, u"phoneNumber"_s},
         u"Please enter your full name."_s},
    };
    for (const Form &form : forms) {
        for (const QString &field : form.fields) {
            QWidget *screen = shown(form.build(), QSize(1200, 900));
            QLineEdit *line = field == u"phoneNumber"_s ? findByObjectName<QLineEdit>(screen, field) : edit(screen, field);
            ASSERT_NE(line, nullptr) << form.name << " " << field.toStdString();
            line->setFocus();
            ASSERT_TRUE(line->hasFocus());
            EXPECT_TRUE(errorOf(screen).isEmpty());
            handKey(screen, Qt::Key_Return);
            EXPECT_EQ(errorOf(screen), form.error) << form.name << ": Enter in " << field.toStdString();
        }
    }
}

TEST_F(AuthFormControlsTest, TheChosenCountryShowsWholeFromItsName)
{
    auto *phone = shown(new PhoneField, QSize(400, 120));
    auto *country = findByObjectName<QComboBox>(phone, u"phoneCountry"_s);
    ASSERT_NE(country, nullptr);
    struct Case { const char *region; bool fits; };
    // Short names show whole; one too long for any field still starts with its name.
    for (const Case &c : {Case{"DE", true}, Case{"IN", true}, Case{"GB", true}, Case{"CH", true}, Case{"VC", false}}) {
        phone->setRegion(QString::fromLatin1(c.region));
        pump();
        QLineEdit *line = country->lineEdit();
        if (c.fits)
            EXPECT_TRUE(showsWhole(line)) << c.region << ": \"" << line->text().toStdString() << "\" in " << line->width();
        EXPECT_EQ(line->cursorPosition(), 0) << c.region;
        EXPECT_GE(phone->numberEdit()->width(), 100) << c.region << ": the number keeps its room";
    }
}

TEST_F(AuthFormControlsTest, CountryListsOpenOnAClickAndShowEveryCountryWhole)
{
    auto *phone = shown(new PhoneField, QSize(400, 120));
    auto *country = findByObjectName<QComboBox>(phone, u"phoneCountry"_s);
    ASSERT_NE(country, nullptr);

    // The arrow opens the whole list, which stays open once the button is let go.
    handClick(country, QPoint(country->width() - 12, country->height() / 2));
    QAbstractItemView *list = country->view();
    ASSERT_TRUE(list->isVisible()) << "open after the release";
    EXPECT_TRUE(entriesFit(list)) << list->sizeHintForColumn(0) << " in " << list->viewport()->width();
    EXPECT_GT(list->window()->width(), country->width());
    handKey(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());

    // Typing searches; the matches are as wide as their names too.
    country->lineEdit()->setFocus();
    country->lineEdit()->selectAll();
    handType(phone, u"guinea"_s);
    QAbstractItemView *matches = country->completer()->popup();
    ASSERT_TRUE(matches->isVisible());
    EXPECT_TRUE(entriesFit(matches)) << matches->sizeHintForColumn(0) << " in " << matches->viewport()->width();
}

} // namespace
