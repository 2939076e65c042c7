/*
 * Renders the login, sign-up and email verification screens, their shared controls and the
 * showcase panel to gallery pictures. The fixture uses no backend: it isolates preferences and
 * theme and leaves the fake identity client signed out. States that need an action, such as the
 * login error or the open date picker, are brought about inside the builder before or just after
 * it returns the screen.
 */
#include "Authentication/auth_controls.h"
#include "Authentication/auth_showcase.h"
#include "Components/login_field.h"
#include "Authentication/login_screen.h"
#include "Authentication/phone_field.h"
#include "Authentication/sign_up_screen.h"
#include "Authentication/verify_email_screen.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "UI/icons.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class AuthenticationGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reopening comes before clearing, so only the file in this test's temporary directory is
        // emptied.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        identity->setSignedOut();
    }
    QTemporaryDir dir;
    ScopedFakeIdentity identity;
};

// Shared starting options. The object is const, so withHeight(1250) below gives a changed copy and
// the other screens keep a height of 900.
const auto kAuthenticationScreen = gallery::Options{}.withFullPage(true).withHeight(900);

} // namespace

TEST_F(AuthenticationGallery, Screens)
{
    gallery::expectWritten(gallery::render(u"auth-login-screen"_s, [] { return new LoginScreen; }, kAuthenticationScreen));
    gallery::expectWritten(gallery::render(u"auth-sign-up-screen"_s, [] { return new SignUpScreen; }, kAuthenticationScreen.withHeight(1250)));
    gallery::expectWritten(gallery::render(u"auth-sign-up-date-picker"_s, [] {
        auto *screen = new SignUpScreen;
        // The date is filled in before the picker opens. It is written day first, since 14 cannot
        // be a month.
        screen->setDateOfBirthText(u"14/03/1992"_s);
        // A zero timer runs once control is back in the event loop, so the picker opens after the
        // builder has returned the screen. Passing the screen as context drops the call if the
        // screen is destroyed first.
        QTimer::singleShot(0, screen, [screen] { screen->_pickDOB(); });
        return screen;
    }, kAuthenticationScreen.withHeight(1250)));
    gallery::expectWritten(gallery::render(u"auth-verify-email-screen"_s, [] { return new VerifyEmailScreen; }, kAuthenticationScreen));
}

TEST_F(AuthenticationGallery, LoginScreenWithError)
{
    gallery::expectWritten(gallery::render(u"auth-login-screen-error"_s, [] {
        auto *screen = new LoginScreen;
        screen->_login();  // empty fields: the error strip shows at once
        return screen;
    }, kAuthenticationScreen));
}

TEST_F(AuthenticationGallery, Controls)
{
    gallery::expectWritten(gallery::render(u"auth-controls"_s, [] {
        auto *box = new QWidget;
        // The layout belongs to the box and reparents each widget added to it, so whoever deletes
        // the box deletes all the controls too.
        auto *column = new QVBoxLayout(box);
        column->setSpacing(16);
        column->addWidget(new LogoMark);
        column->addWidget(labelledField(u"Email"_s, new PremiumField(u"you@example.com"_s, AppIcon::send)));
        auto *password = new PremiumField(u"••••••••"_s, AppIcon::visibilityOff, true);
        // This field gets a value while the email field above stays empty, so the picture shows a
        // filled field next to a placeholder.
        password->setText(u"secret"_s);
        column->addWidget(labelledField(u"Password"_s, password));
        auto *error = new ErrorStrip;
        error->setMessage(u"Invalid email or password."_s);
        column->addWidget(error);
        column->addWidget(new AuthPrimaryButton(u"Log In"_s));
        auto *busy = new AuthPrimaryButton(u"Log In"_s);
        // The busy button repeats the label of the idle one above it, which leaves the busy state
        // as the only difference between the two.
        busy->setBusy(true);
        column->addWidget(busy);
        column->addWidget(orDivider());
        column->addWidget(new SocialButton(u"assets/svgs/google.svg"_s, u"Continue with Google"_s));
        column->addWidget(new LoginField(u"Describe the image"_s));
        auto *phone = new PhoneField;
        // A region is set explicitly so that the picture does not depend on the field's initial
        // choice.
        phone->setRegion(u"DE"_s);
        column->addWidget(labelledField(u"Phone Number"_s, phone));
        return box;
    }));
}

TEST_F(AuthenticationGallery, Showcase)
{
    gallery::expectWritten(gallery::render(u"auth-showcase"_s, [] {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        // The headline and the spotlight are stacked in one box, so a single picture covers both.
        // As with the controls, no options are passed and the defaults of render apply.
        column->addWidget(new KineticHeadline(u"One workspace."_s, {u"Every creator tool."_s}, 44));
        column->addWidget(new FeatureSpotlight);
        return box;
    }));
}
