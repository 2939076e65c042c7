/*
 * Drives the login, sign-up and e-mail verification screens end to end, with a real identity
 * client talking to a backend inside the test process. The base fixture publishes that client to
 * the engine and makes one screen the root of a page navigator. Tests then read the outcome from
 * the screen's text, the name of the top page and the backend's users and outbox. A second fixture
 * runs the screens inside the whole app widget, where a sign-in makes the router swap the root
 * page. Engine, session state, base URL and timings are process-wide, so set-up and tear-down put
 * them back around each test.
 */
#include "Authentication/auth_controls.h"
#include "Authentication/auth_page_frame.h"
#include "Authentication/authentication_pages.h"
#include "Authentication/login_screen.h"
#include "Authentication/phone_field.h"
#include "Authentication/sign_up_screen.h"
#include "Authentication/verify_email_screen.h"
#include "Routes/app_router.h"
#include "Routes/page_registry.h"
#include "Services/Backend/api_config.h"
#include "Services/Session/session_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/Storage/secure_storage_service.h"
#include "Shell/my_app.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "engine/engine.h"
#include "host/plugins/identity_plugin.h"
#include "identity/identity_service.h"
#include "server.h"
#include "store/device_session_store.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QCoroNetworkReply>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// A stand-in for pages other families build.
QWidget *standIn(const QString &name)
{
    auto *page = new QLabel(name);
    page->setObjectName(name);
    return page;
}

// The real identity client against the in-process backend, a navigator holding the screen
// under test, and stand-ins for the pages the screens lead to.
class AuthScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine is emptied first, so that the client published further down is the one the
        // screens of this test find.
        engine::Engine::instance().reset();
        facilities = installFakeFacilities();
        auto client = std::make_unique<IdentityPlugin>(facilities.secureStorage,
                                                       IdentityPlugin::Endpoint{backend.identityUrl(), backend.apiKey()});
        client->setRequestTimeout(5s);
        // Taken before the move below empties `client`. The tests call through this pointer but do
        // not own the object.
        identity = client.get();
        engine::Engine::instance().registrarForPlugin(u"firebase_auth"_s).publish(std::move(client));
        // Calls that take their address from ApiConfig reach the same in-process backend as the
        // identity client, which was given its own endpoint above. Tests can therefore redirect
        // one without the other.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        SessionService::resetForTesting();
        animations::resetForTesting();
        // The second value paces the resend cooldown. At one millisecond a whole countdown fits
        // into an ordinary wait; ResendHasACooldown slows it down again.
        VerifyEmailScreen::setTimingForTesting(1ms, 1ms);
        pages::registerAuthenticationPages();
        for (const auto &name : {u"MainPage"_s, u"GetStartedPage"_s, u"VantrelOnboardingPage"_s}) {
            // The name is captured by copy, because the list this loop runs over is gone by the
            // time a page is built.
            pages::registerPage(name, [name](const pages::PageArgs &) { return standIn(name); });
        }
        // 1200 is above the 800 limit of the narrow layout, so screens open in their wide form
        // unless a test resizes the navigator.
        navigator.resize(1200, 800);
        navigator.show();
    }
    void TearDown() override
    {
        for (const auto &name : {u"MainPage"_s, u"GetStartedPage"_s, u"VantrelOnboardingPage"_s})
            pages::unregisterForTesting(name);
        VerifyEmailScreen::resetTimingForTesting();
        SessionService::resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
        // The screen under test leaves the navigator before the engine is reset, while the
        // identity client it works with is still published.
        navigator.setRootPage(new QWidget);
        engine::Engine::instance().reset();
    }

    template<typename Screen>
    Screen *open()
    {
        // The navigator gets the screen as its root page, so callers do not delete it. A second
        // open() replaces the first screen, after which the earlier pointer should not be used.
        auto *screen = new Screen;
        navigator.setRootPage(screen);
        return screen;
    }
    // Pushed pages sit inside an error boundary; their route names them ("/" + class name).
    QString topName() const
    {
        // A depth of 1 means that there is only the root page. With a pushed page the route
        // "/VerifyEmailScreen" loses its first character and gives "VerifyEmailScreen".
        if (navigator.depth() > 1)
            return navigator.routeNameAt(navigator.depth() - 1).mid(1);
        // Without a page the name is empty, so a wait for a name simply goes on instead of
        // crashing.
        return navigator.topPage() ? navigator.topPage()->objectName() : QString();
    }
    // The limit is longer than the client's request timeout of 5 seconds, so one slow request does
    // not end the wait.
    bool waitForTop(const QString &name) { return waitUntil([&] { return topName() == name; }, 15s); }
    static void type(QWidget *screen, const QString &field, const QString &text)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. It also requires
        // the helper to return void.
        auto *premium = findByObjectName<PremiumField>(screen, field);
        ASSERT_NE(premium, nullptr) << field.toStdString();
        premium->setText(text);
    }
    static void press(QWidget *screen, const QString &button)
    {
        auto *found = findByObjectName<AuthPressButton>(screen, button);
        ASSERT_NE(found, nullptr) << button.toStdString();
        // This goes through the button's own signal, so nothing is handed back to await. Callers
        // wait for the outcome instead of reading it right after the press.
        found->click();
    }
    void fillSignUp(SignUpScreen *screen, const QString &email, const QString &password, const QString &region = u"GB"_s)
    {
        // Every value here passes the form's checks. A test can therefore fill the form and then
        // spoil a single field to see the message for that field alone.
        type(screen, u"nameField"_s, u"Ada Lovelace"_s);
        type(screen, u"emailField"_s, email);
        type(screen, u"passwordField"_s, password);
        auto *phone = findByObjectName<PhoneField>(screen, u"phoneField"_s);
        phone->setRegion(region);
        phone->numberEdit()->setText(u"7700900123"_s);
        screen->setDateOfBirthText(u"01/02/1990"_s);
    }
    static QByteArray fetch(const QString &link)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(link)));
        // The reply is a parameter rather than a capture: a coroutine keeps its own copy of its
        // parameters, while captures stay in the lambda object.
        runTask([](QNetworkReply *r) -> QCoro::Task<> { co_await r; }(reply));
        const auto body = reply->readAll();
        reply->deleteLater();
        return body;
    }
    backend::IdentityService &backendIdentity() { return backend.server().identity(); }

    // Members are destroyed in reverse order, so the navigator and its pages go first and the
    // backend outlives them. Keep the navigator below the objects its screens use.
    ScopedPreferencesFile preferences;
    InProcessBackend backend;
    FakeFacilities facilities;
    // Set in SetUp() and not owned here; it must not be used once TearDown() has reset the engine.
    IdentityPlugin *identity = nullptr;
    PageNavigator navigator;
};

TEST_F(AuthScreensTest, SignUpThenVerificationLinkThenSignedIn)
{
    auto *screen = open<SignUpScreen>();
    const QString email = u"ada@example.com"_s;
    // Spaces around the password are part of it.
    const QString password = u"  spaced pass  "_s;
    fillSignUp(screen, email, password);
    // Pressing the button instead of awaiting _submit() covers the button's connection to the form
    // as well.
    press(screen, u"signUpButton"_s);
    ASSERT_TRUE(waitForTop(u"VerifyEmailScreen"_s)) << screen->errorText().toStdString();
    // The next page may be on top before the submit has finished, so the end of the busy state is
    // waited for separately.
    EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
    EXPECT_EQ(screen->errorText(), QString());

    ASSERT_TRUE(identity->currentUser());
    EXPECT_FALSE(identity->currentUser()->emailVerified);
    const auto uid = identity->currentUser()->uid;
    const auto account = backendIdentity().user(uid);
    ASSERT_TRUE(account);

    // The pushed page is the error boundary around the screen, not the screen itself, hence the
    // search among its children.
    auto *verify = navigator.topPage()->findChild<VerifyEmailScreen *>();
    ASSERT_NE(verify, nullptr);
    // Before the link: not verified yet, the page stays.
    runTask(verify->checkVerification());
    EXPECT_EQ(verify->lastNotice(), u"Email not verified yet."_s);
    EXPECT_EQ(topName(), u"VerifyEmailScreen"_s);

    const auto sent = backendIdentity().lastEmailTo(email);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, u"VERIFY_EMAIL"_s);
    fetch(sent->link);
    // Opening the link changes the backend's record. The client's copy of the user is looked at
    // only after the next checkVerification(), which has to fetch the new state.
    EXPECT_TRUE(backendIdentity().user(uid)->emailVerified);

    runTask(verify->checkVerification(), 15s);
    EXPECT_EQ(verify->lastNotice(), u"Your account has been verified successfully."_s);
    // A newly verified account goes on to GetStartedPage, whereas the ordinary login in
    // LoginOutcomes ends on MainPage.
    EXPECT_TRUE(waitForTop(u"GetStartedPage"_s));
    EXPECT_TRUE(identity->currentUser()->emailVerified);
    EXPECT_TRUE(SessionService::isHeartbeatRunning());

    // The password was stored exactly as typed.
    runTask(identity->signOut());
    // "spaced pass" without its outer spaces has to be refused. Only then does the successful
    // sign-in on the next line prove that the spaces were stored.
    EXPECT_THROW(runTask(identity->signInWithEmailAndPassword(email, password.trimmed())), engine::IdentityError);
    EXPECT_TRUE(runTask(identity->signInWithEmailAndPassword(email, password)).user);
}

TEST_F(AuthScreensTest, SignUpFormChecksComeBeforeAnyRequest)
{
    auto *screen = open<SignUpScreen>();
    // `change` runs after the form has been filled with valid values and spoils one of them;
    // `error` is the exact text expected for it.
    struct Case { const char *name; std::function<void()> change; QString error; };
    // "1234567" with three trailing spaces is ten characters long and still too short, so those
    // spaces do not count towards the eight, although a stored password keeps them. The birth date
    // is worked out from today, which keeps the person at exactly 15, one year under the limit of
    // 16, whenever the test runs.
    const Case cases[] = {
        {"blank name", [&] { type(screen, u"nameField"_s, u"   "_s); }, u"Please enter your full name."_s},
        {"e-mail without @", [&] { type(screen, u"emailField"_s, u"ada.example.com"_s); }, u"Please enter a valid email address."_s},
        {"seven characters and spaces", [&] { type(screen, u"passwordField"_s, u"1234567   "_s); },
         u"Password must be at least 8 characters."_s},
        {"no phone", [&] { findByObjectName<PhoneField>(screen, u"phoneField"_s)->numberEdit()->clear(); },
         u"Please enter your phone number."_s},
        {"no birth date", [&] { screen->setDateOfBirthText({}); }, u"Please select your date of birth."_s},
        {"15 in the United Kingdom",
         [&] { screen->setDateOfBirthText(QDate::currentDate().addYears(-15).toString(u"dd/MM/yyyy"_s)); },
         u"You must be at least 16 years old (the European Union (GDPR)) to create an account."_s},
    };
    for (const auto &c : cases) {
        // Filling the whole form again repairs what the previous case spoiled, so the cases do not
        // build on each other.
        fillSignUp(screen, u"form@example.com"_s, u"long-enough-1"_s);
        c.change();
        // Awaited directly, so the error text and the busy flag are final when they are read.
        runTask(screen->_submit());
        EXPECT_EQ(screen->errorText(), c.error) << c.name;
        EXPECT_FALSE(screen->isBusy()) << c.name;
    }
    // Neither the client nor the backend knows the address, which shows that each refusal came
    // before an account was created.
    EXPECT_FALSE(identity->currentUser());
    EXPECT_FALSE(backendIdentity().userByEmail(u"form@example.com"_s));
}

TEST_F(AuthScreensTest, SignUpWithATakenAddressSaysSo)
{
    // Created directly at the backend, so the address is taken while the client has nobody signed
    // in.
    const auto existing = backend.createUser(u"taken@example.com"_s);
    auto *screen = open<SignUpScreen>();
    fillSignUp(screen, existing.email, u"long-enough-1"_s);
    runTask(screen->_submit());
    EXPECT_EQ(screen->errorText(), u"An account already exists with this email. Please log in."_s);
    EXPECT_EQ(topName(), u"SignUpScreen"_s);
}

TEST_F(AuthScreensTest, LoginOutcomes)
{
    // The last argument says whether the address counts as verified. The password has outer
    // spaces, so that its trimmed form can serve as a wrong one below.
    const auto verified = backend.createUser(u"verified@example.com"_s, u" padded pass "_s, true);
    auto *screen = open<LoginScreen>();

    struct Case { const char *name; QString email; QString password; QString error; };
    // A password of spaces alone counts as missing, but "padded pass" is sent and refused as
    // wrong. An unknown address gets the same words as a wrong password, so the message does not
    // tell whether an account exists.
    const Case refused[] = {
        {"spaces only", u"   "_s, u"secret"_s, u"All fields are required."_s},
        {"blank password", verified.email, u"   "_s, u"All fields are required."_s},
        {"trimmed password is another password", verified.email, u"padded pass"_s, u"Invalid email or password."_s},
        {"unknown address", u"nobody@example.com"_s, u"whatever-1"_s, u"Invalid email or password."_s},
    };
    for (const auto &c : refused) {
        type(screen, u"emailField"_s, c.email);
        type(screen, u"passwordField"_s, c.password);
        runTask(screen->_login());
        EXPECT_EQ(screen->errorText(), c.error) << c.name;
        EXPECT_EQ(topName(), u"LoginScreen"_s) << c.name;
    }

    type(screen, u"emailField"_s, u"  "_s + verified.email + u" "_s);
    type(screen, u"passwordField"_s, verified.password);
    runTask(screen->_login());
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_TRUE(waitForTop(u"MainPage"_s));
    EXPECT_TRUE(SessionService::isHeartbeatRunning());
}

TEST_F(AuthScreensTest, UnverifiedLoginGoesToVerificationWithoutSession)
{
    const auto user = backend.createUser(u"new@example.com"_s, u"secret-pass-1"_s, false);
    auto *screen = open<LoginScreen>();
    type(screen, u"emailField"_s, user.email);
    type(screen, u"passwordField"_s, user.password);
    runTask(screen->_login());
    EXPECT_TRUE(waitForTop(u"VerifyEmailScreen"_s));
    // The credentials were right, so there is no error to show. What is held back is the session:
    // the heartbeat must not run before the address is verified.
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_FALSE(screen->isBusy());
    EXPECT_FALSE(SessionService::isHeartbeatRunning());
}

TEST_F(AuthScreensTest, TheSignInScreenSaysOnceThatAnotherDeviceEndedTheSession)
{
    const auto user = backend.createUser();
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    ScriptedServer scripted;
    // A 410 to the heartbeat is how the backend says that this session has been ended. Only the
    // ApiConfig address moves to the scripted server; the identity client stays with the real
    // backend.
    scripted.answer("PATCH", u"/auth/session/heartbeat"_s, ScriptedAnswer::json(410, "{}"));
    ApiConfig::setBaseUrlForTesting(scripted.baseUrl());
    facilities.secureStorage->values.insert(SecureStorageService::sessionIdKey, u"s-1"_s);
    // False means that the session is over, and the client has been signed out along the way.
    EXPECT_FALSE(runTask(SessionService().checkOnResume()));
    EXPECT_FALSE(identity->currentUser());
    // Each open() builds a new login screen. The first one uses up the pending notice, so the
    // second has nothing left to show.
    EXPECT_EQ(open<LoginScreen>()->errorText(),
              u"Your session on this device was ended elsewhere. Sign in again to continue."_s);
    EXPECT_EQ(open<LoginScreen>()->errorText(), QString()) << "said once";

    // The user's own sign-out needs no explanation.
    facilities.secureStorage->values.insert(SecureStorageService::sessionIdKey, u"s-2"_s);
    // This also ends with nobody signed in, but unlike the 410 it must leave no notice for the
    // next login screen.
    runTask(SessionService().signOut());
    EXPECT_EQ(open<LoginScreen>()->errorText(), QString());
}

TEST_F(AuthScreensTest, PasswordResetSendsOnlyWithAnAddress)
{
    const auto user = backend.createUser(u"forgetful@example.com"_s);
    auto *screen = open<LoginScreen>();
    runTask(screen->_resetPassword());
    EXPECT_EQ(screen->errorText(), u"Enter your email to reset password."_s);
    // Creating the user put no mail in the outbox, so an empty one means that the refused reset
    // sent nothing.
    EXPECT_TRUE(backendIdentity().outbox().isEmpty());

    type(screen, u"emailField"_s, user.email);
    runTask(screen->_resetPassword());
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_NE(findByObjectName<QWidget>(screen, u"resetLinkDialog"_s), nullptr);
    ASSERT_TRUE(backendIdentity().lastEmailTo(user.email));
    EXPECT_EQ(backendIdentity().lastEmailTo(user.email)->kind, u"PASSWORD_RESET"_s);
}

TEST_F(AuthScreensTest, ResendHasACooldown)
{
    const auto user = backend.createUser(u"resend@example.com"_s, u"secret-pass-1"_s, false);
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    auto *screen = open<VerifyEmailScreen>();
    auto *button = findByObjectName<QAbstractButton>(screen, u"resendButton"_s);
    ASSERT_NE(button, nullptr);

    // A slow cooldown first, so that the second press falls inside it.
    VerifyEmailScreen::setTimingForTesting(1ms, 10min);
    runTask(screen->resendEmail());
    EXPECT_EQ(screen->lastNotice(), u"Verification email resent."_s);
    // With ten minutes per step the countdown cannot move during the test, so the full starting
    // value can be compared exactly.
    EXPECT_EQ(screen->cooldownLeft(), int(VerifyEmailScreen::kResendCooldown.count()));
    EXPECT_FALSE(button->isEnabled());
    const auto sent = backendIdentity().outbox().size();
    // Calling the method directly goes past the disabled button and shows that resendEmail()
    // itself refuses during the cooldown. The outbox is counted because a second mail to the same
    // address would look like the first.
    runTask(screen->resendEmail());
    EXPECT_EQ(backendIdentity().outbox().size(), sent);
}

TEST_F(AuthScreensTest, ResendCooldownEnds)
{
    const auto user = backend.createUser(u"resend2@example.com"_s, u"secret-pass-1"_s, false);
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    auto *screen = open<VerifyEmailScreen>();
    runTask(screen->resendEmail());
    ASSERT_GT(screen->cooldownLeft(), 0);
    // The one-millisecond step from SetUp() applies here, so the countdown runs down to zero on
    // its real timer within the wait.
    EXPECT_TRUE(waitUntil([&] { return screen->cooldownLeft() == 0; }));
    EXPECT_TRUE(findByObjectName<QAbstractButton>(screen, u"resendButton"_s)->isEnabled());
}

TEST_F(AuthScreensTest, CancelDeletesTheAccountAndItsData)
{
    const auto user = backend.createUser(u"quitter@example.com"_s, u"secret-pass-1"_s, false);
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    auto *screen = open<VerifyEmailScreen>();
    // One call has to do three things, checked below: remove the account at the backend, sign the
    // client out and lead back to the onboarding page.
    runTask(screen->cancelAndDelete());
    EXPECT_EQ(screen->lastNotice(), u"Account deleted."_s);
    EXPECT_TRUE(waitForTop(u"VantrelOnboardingPage"_s));
    EXPECT_FALSE(backendIdentity().user(user.uid));
    EXPECT_FALSE(identity->currentUser());
}

TEST_F(AuthScreensTest, FailedDeletionKeepsTheUserOnThePage)
{
    const auto user = backend.createUser(u"stuck@example.com"_s, u"secret-pass-1"_s, false);
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    ScriptedServer failing;
    failing.answer("DELETE", u"/account/delete"_s, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    // Only the deletion request meets the failing server. The identity client still reaches the
    // real backend, where the account must survive.
    ApiConfig::setBaseUrlForTesting(failing.baseUrl());
    auto *screen = open<VerifyEmailScreen>();
    runTask(screen->cancelAndDelete());
    EXPECT_EQ(screen->lastNotice(), u"Could not delete account. Try again."_s);
    EXPECT_FALSE(screen->isDeleting());
    // Lets a navigation that is already queued take place, so that finding the same page on top is
    // a result and not just an early look.
    QCoreApplication::processEvents();
    EXPECT_EQ(topName(), u"VerifyEmailScreen"_s);
    EXPECT_TRUE(backendIdentity().user(user.uid));
    EXPECT_TRUE(identity->currentUser());
}

// The first-run screens inside the studio's root view, whose router replaces them as soon as
// the identity client reports somebody signed in.
class FirstRunSignIn : public AuthScreensTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the app widget built below needs the published
        // client and the registered pages.
        AuthScreensTest::SetUp();
        // Without the closing fade the router's new page replaces these screens at once, as it
        // does whenever the sign-in outlasts the fade.
        StudioErgonomicsService::instance().setReducedMotion(true);
        AppRouter::router().resetForTesting();
        app = std::make_unique<MyApp>();
        app->resize(1200, 800);
        app->show();
    }
    void TearDown() override
    {
        // The app goes before the router is reset and the base class clears the engine, in the
        // reverse order of SetUp().
        app.reset();
        AppRouter::router().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(false);
        AuthScreensTest::TearDown();
    }
    // The signed-in devices the backend keeps for the user.
    QStringList activeSessions(const QString &uid)
    {
        QStringList ids;
        // Reads the backend's database directly, so the list shows what was stored and not what
        // the client believes.
        for (const auto &session : backend::DeviceSessionStore(backend.server().database()).listActive(uid))
            ids << session.toObject().value(u"session_id"_s).toString();
        return ids;
    }
    void expectThisDeviceRegistered(const QString &uid)
    {
        // The root page can change before the device is registered, so the list is read only once
        // the session service is listening.
        ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); })) << "no revocation stream";
        const QStringList sessions = activeSessions(uid);
        // Exactly one is expected: a second registration for the same sign-in would show up here.
        // The identifier saved on the device must be the one the backend lists.
        ASSERT_EQ(sessions.size(), 1);
        EXPECT_EQ(facilities.secureStorage->values.value(SecureStorageService::sessionIdKey), sessions.first());
        EXPECT_TRUE(SessionService::isHeartbeatRunning());
    }

    // The app has a navigator of its own. topName() and waitForTop() look at the base fixture's
    // navigator, so the tests below ask app->navigator() instead.
    std::unique_ptr<MyApp> app;
};

TEST_F(FirstRunSignIn, ASignInOnTheLoginScreenRegistersThisDevice)
{
    const auto user = backend.createUser(u"walker@example.com"_s, u"secret-pass-1"_s, true);
    ASSERT_EQ(app->navigator()->pageAt(0)->objectName(), u"VantrelOnboardingPage"_s);
    auto *login = new LoginScreen;
    // The screen is built beforehand so that the test keeps a pointer to it. The builder hands out
    // that same widget and must therefore run only once.
    animations::navigateTo(app->navigator()->topPage(), u"/LoginScreen"_s, [login]() -> QWidget * { return login; });
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 2; }));
    type(login, u"emailField"_s, user.email);
    type(login, u"passwordField"_s, user.password);
    press(login, u"loginButton"_s);
    // Page 0 changes from onboarding to MainPage, so the root itself was replaced and nothing was
    // merely pushed on top. `login` is not used after the press, as it may be gone with the old
    // pages.
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->pageAt(0)->objectName() == u"MainPage"_s; }));
    expectThisDeviceRegistered(user.uid);
}

TEST_F(FirstRunSignIn, VerifyingTheAddressRegistersThisDevice)
{
    const auto user = backend.createUser(u"new@example.com"_s, u"secret-pass-1"_s, false);
    // No screen takes part in this sign-in. The router notices the new user and, as the address is
    // unverified, makes VerifyEmailScreen the root page.
    runTask(identity->signInWithEmailAndPassword(user.email, user.password));
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->pageAt(0)->objectName() == u"VerifyEmailScreen"_s; }));
    // As a root page the screen has no error boundary around it, so a cast is enough here.
    auto *verify = qobject_cast<VerifyEmailScreen *>(app->navigator()->pageAt(0));
    ASSERT_NE(verify, nullptr);
    // The user was created directly at the backend, so a verification mail has to be requested
    // before there is a link to open.
    runTask(identity->sendEmailVerification());
    const auto sent = backendIdentity().lastEmailTo(user.email);
    ASSERT_TRUE(sent);
    fetch(sent->link);

    findByObjectName<GradientButton>(verify, u"verifyButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->pageAt(0)->objectName() == u"MainPage"_s; }));
    expectThisDeviceRegistered(user.uid);
}

TEST_F(AuthScreensTest, CheckWithNobodySignedInShowsNothing)
{
    auto *screen = open<VerifyEmailScreen>();
    // With no user to ask about, the check ends without a notice and must still clear its checking
    // flag.
    runTask(screen->checkVerification());
    EXPECT_EQ(screen->lastNotice(), QString());
    EXPECT_FALSE(screen->isChecking());
}

TEST_F(AuthScreensTest, LayoutSwitchesAbove800AndKeepsTyping)
{
    auto *screen = open<LoginScreen>();
    auto *frame = findWidget<AuthPageFrame>(screen);
    ASSERT_NE(frame, nullptr);
    type(screen, u"emailField"_s, u"kept@example.com"_s);
    // 800 is the last narrow width and 801 the first wide one. The events are processed after each
    // resize so that the frame has settled before it is asked.
    navigator.resize(800, 700);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isWide());
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(screen, u"narrowWordmark"_s)));
    navigator.resize(801, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isWide());
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(screen, u"narrowWordmark"_s)));
    // The field is looked up again after both switches, so this holds whether the layout moves the
    // field or builds another one.
    EXPECT_EQ(findByObjectName<PremiumField>(screen, u"emailField"_s)->text(), u"kept@example.com"_s);
}

} // namespace
