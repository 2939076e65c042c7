// The account and security pages, driven as a user would, against the in-process backend with
// the fake identity client.
#include "Authentication/Account/account_info_page.h"
#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/active_sessions_screen.h"
#include "Authentication/Account/change_email_screen.h"
#include "Authentication/Account/change_password_screen.h"
#include "Authentication/Account/delete_account_page.h"
#include "Authentication/Account/logout_page.h"
#include "Authentication/auth_controls.h"
#include "Authentication/phone_field.h"
#include "Authentication/v_dialog.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/Backend/sse_stream_client.h"
#include "Services/Session/session_service.h"
#include "Services/Storage/secure_storage_service.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "app/services/services_fixture.h"
#include "identity/identity_service.h"
#include "server.h"
#include "store/device_session_store.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Drives the account pages inside a real navigator and window, with requests going to an
// in-process backend and sign-in calls going to a fake identity client that records them. A test
// signs a user in, opens a page, fills its fields by object name and runs the page's task to its
// end. It then compares what the page shows, the identity calls made and what the backend stored.
// Base URL, session state and page hooks are static and outlive a fixture, so SetUp and TearDown
// reset them. AccountSessions builds on this with a sign-in that also keeps a live revocation
// stream.
class AccountPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        facilities = installFakeFacilities();
        // The backend member already exists here, and its address must be set before a page opens,
        // because several pages start loading by themselves.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        SessionService::resetForTesting();
        user = backend.createUser();
        signInAs(user);
        window.resize(900, 800);
        navigator = new PageNavigator(&window);
        // The empty root page makes the depth 1 before a test opens anything; closedToFirstPage
        // relies on that.
        navigator->setRootPage(new QWidget);
        // No layout manages the navigator, so it is given the window's size by hand. A test that
        // resizes the window must do the same again.
        navigator->resize(window.size());
        window.show();
    }
    // Runs even after a failed ASSERT in the test body, and before the members are destroyed. A
    // hook or address set by one test would otherwise still be in force for the next one.
    void TearDown() override
    {
        v_dialog::setOnboardingPageBuilder({}, {});
        DeleteAccountPage::setProviderReauthForTesting({});
        ActiveSessionsScreen::setConfirmForTesting({});
        account_parts::setLimitDivisorForTesting(1);
        SessionService::resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
    }

    // Builds the identity user from the backend's test user, so uid, e-mail and token agree on
    // both sides. Calling it again replaces the signed-in user, which tests use to change the
    // linked providers or to restore a token they spoiled. By default the account has a password
    // and no phone number.
    void signInAs(const InProcessBackend::TestUser &who, QStringList providers = {u"password"_s}, QString phone = {})
    {
        engine::IdentityUser signedIn;
        signedIn.uid = who.uid;
        signedIn.email = who.email;
        signedIn.emailVerified = true;
        signedIn.providerIds = std::move(providers);
        signedIn.phoneNumber = std::move(phone);
        identity->setToken(who.idToken);
        identity->setUser(signedIn);
    }

    // Opens the page above the first one, as the settings hub does.
    template<typename Page>
    Page *open()
    {
        auto *page = new Page;
        // Pages opened this way share one route name; the push takes the depth from 1 to 2.
        navigator->push(page, u"/page"_s, 0);
        return page;
    }
    // Holds as long as the root page from SetUp is the only one left, so it tells whether a page
    // that was opened has closed itself.
    bool closedToFirstPage() const { return navigator->depth() == 1; }

    // Replaces the field's whole text instead of pressing keys. ASSERT_NE leaves only this helper,
    // so a missing field is reported by name and the calling test still goes on.
    static void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *field = findByObjectName<PremiumField>(root, name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setText(text);
    }
    // Gives an empty string when no bar is shown, so a missing message fails the comparison
    // instead of dereferencing null.
    QString snack(QWidget *page)
    {
        const VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
    // As with snack, a page without a banner reads as an empty text.
    QString banner(QWidget *page)
    {
        auto *status = findByObjectName<StatusBanner>(page, u"statusBanner"_s);
        return status ? status->text() : QString();
    }
    // Asks the backend anew on each call, so it shows what was stored and not what a page
    // displays. A request without a result becomes an empty object, whose values read as
    // undefined.
    QJsonObject record()
    {
        return runTask(ApiService::getCredentials()).value_or(QJsonObject());
    }

    // Members are destroyed from the last to the first: the window goes while the backend and the
    // fakes still exist. Keep the window declared below them.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
    QWidget window;
    PageNavigator *navigator = nullptr;
};

// ---- e-mail -------------------------------------------------------------------------------

TEST_F(AccountPages, ChangeEmailProvesThePasswordAsTypedAndSendsTheLink)
{
    auto *page = open<ChangeEmailScreen>();
    // The password and the address both carry outer blanks, because the two are treated
    // differently: the password is used as typed, the address is trimmed.
    type(page, u"currentPassword"_s, u" secret pass "_s);
    type(page, u"newEmail"_s, u"  moved@example.test "_s);
    runTask(page->updateEmail());
    // Comparing the whole list fixes the order, proof first and link second, and rules out further
    // calls. The recorded text puts one space between address and password, so the password's own
    // leading blank shows up as the second space before "secret".
    EXPECT_EQ(identity->calls(), (QStringList{u"reauthenticateWithPassword "_s + user.email + u"  secret pass "_s,
                                              u"verifyBeforeUpdateEmail moved@example.test"_s}));
    EXPECT_NE(findWidget<VerificationDialog>(&window), nullptr);
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(record().value(u"email"_s).toString() == user.email) << "nothing changes before the link is followed";
}

// Each row opens a new page, submits it and compares the banner. Rows without a code must be
// refused by the page itself; rows with one reach the identity client, which fails in the named
// call.
TEST_F(AccountPages, ChangeEmailShowsEachRefusal)
{
    const struct {
        const char *name;
        QString password;
        QString address;
        // The identity call that is made to fail; left empty together with a null code.
        QString failing;
        const char *code;
        QString text;
    } cases[] = {
        {"blank fields", u"  "_s, u"a@b.test"_s, {}, nullptr, u"Please enter both password and new email."_s},
        {"no address", u"pw"_s, u" "_s, {}, nullptr, u"Please enter both password and new email."_s},
        {"wrong password", u"pw"_s, u"a@b.test"_s, u"reauthenticateWithPassword"_s, "wrong-password", u"Incorrect password."_s},
        {"protected wrong password", u"pw"_s, u"a@b.test"_s, u"reauthenticateWithPassword"_s, "invalid-credential", u"Incorrect password."_s},
        {"taken address", u"pw"_s, u"a@b.test"_s, u"verifyBeforeUpdateEmail"_s, "email-already-in-use",
         u"Email already in use by another account."_s},
        {"stale sign-in", u"pw"_s, u"a@b.test"_s, u"verifyBeforeUpdateEmail"_s, "requires-recent-login",
         u"Please log out and log in again."_s},
        {"other code", u"pw"_s, u"a@b.test"_s, u"verifyBeforeUpdateEmail"_s, "quota-exceeded", u"An error occurred."_s},
    };
    for (const auto &c : cases) {
        // Calls of earlier rows would otherwise break the check below that nothing was called.
        identity->clearCalls();
        if (c.code)
            identity->failWith(c.failing, engine::IdentityError(QString::fromLatin1(c.code), {}));
        auto *page = open<ChangeEmailScreen>();
        type(page, u"currentPassword"_s, c.password);
        type(page, u"newEmail"_s, c.address);
        runTask(page->updateEmail());
        EXPECT_EQ(banner(page), c.text) << c.name;
        EXPECT_FALSE(page->isLoading()) << c.name;
        // A refusal of blank input has to come before any identity call.
        if (!c.code)
            EXPECT_TRUE(identity->calls().isEmpty()) << c.name;
        // Takes the arranged failure back, so that it cannot reach the next row.
        if (c.code)
            identity->failWith(c.failing, std::nullopt);
        // Closes this row's page, so that pages do not pile up in the navigator.
        navigator->pop();
    }
}

// ---- passwords ----------------------------------------------------------------------------

TEST_F(AccountPages, APasswordChangeDropsTheBlanksAroundBothPasswordsAndSendsTheNotice)
{
    auto *page = open<ChangePasswordScreen>();
    EXPECT_EQ(findByObjectName<GradientButton>(page, u"passwordButton"_s)->label(), u"Change Password"_s);
    // Unlike the e-mail change, this form trims its passwords. The blank inside "old pass" stays,
    // and " new pass  " matches the confirmation "new pass", so the two are compared after
    // trimming.
    type(page, u"currentPassword"_s, u"  old pass "_s);
    type(page, u"newPassword"_s, u" new pass  "_s);
    type(page, u"confirmPassword"_s, u"new pass"_s);
    runTask(page->changePassword());
    EXPECT_EQ(identity->calls(), (QStringList{u"reauthenticateWithPassword "_s + user.email + u" old pass"_s,
                                              u"updatePassword new pass"_s}));
    EXPECT_EQ(banner(page), u"Password changed successfully!"_s);
    // Success empties the field, whereas a refusal keeps what was typed.
    EXPECT_TRUE(findByObjectName<PremiumField>(page, u"newPassword"_s)->text().isEmpty());
    // The notice is looked up on the server side, which shows that the page asked the backend to
    // send it. The result is dereferenced below, so a missing one has to stop the test here.
    const auto notice = backend.server().identity().lastEmailTo(user.email);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, u"PASSWORD_CHANGED"_s);
}

// Covers both forms of the page: rows whose providers include a password change it, and the rows
// starting with "set:" add a first one. In either form a refusal must leave the new password in
// its field.
TEST_F(AccountPages, PasswordRefusalsAreShownAndTheFieldsKept)
{
    // The rows pin both sides of the length limit: "abcde" with five characters is refused by the
    // page, while "abcdef" with six gets through to the identity client.
    const struct {
        const char *name;
        QStringList providers;
        QString next;
        QString confirmation;
        QString failing;
        const char *code;
        QString text;
    } cases[] = {
        {"mismatch", {u"password"_s}, u"abcdef"_s, u"abcdeg"_s, {}, nullptr, u"New passwords do not match."_s},
        {"too short", {u"password"_s}, u"abcde"_s, u"abcde"_s, {}, nullptr, u"Password must be at least 6 characters."_s},
        {"wrong current", {u"password"_s}, u"abcdef"_s, u"abcdef"_s, u"reauthenticateWithPassword"_s,
         "invalid-credential", u"The current password you entered is incorrect."_s},
        {"weak", {u"password"_s}, u"abcdef"_s, u"abcdef"_s, u"updatePassword"_s, "weak-password", u"The new password is too weak."_s},
        {"set: mismatch", {u"google.com"_s}, u"abcdef"_s, u"x"_s, {}, nullptr, u"Passwords do not match."_s},
        {"set: already linked", {u"apple.com"_s}, u"abcdef"_s, u"abcdef"_s, u"linkWithEmailAndPassword"_s,
         "provider-already-linked", u"A password is already linked to this account."_s},
        {"set: stale", {u"phone"_s}, u"abcdef"_s, u"abcdef"_s, u"linkWithEmailAndPassword"_s, "requires-recent-login",
         u"Please sign out and sign in again before setting a password."_s},
    };
    for (const auto &c : cases) {
        // The user must be in place before the page opens, since the providers decide which form
        // applies.
        signInAs(user, c.providers);
        identity->clearCalls();
        if (c.code)
            identity->failWith(c.failing, engine::IdentityError(QString::fromLatin1(c.code), {}));
        auto *page = open<ChangePasswordScreen>();
        // For example, {"phone"} holds no password, so the row runs setPassword; {"password"} runs
        // changePassword.
        const bool setting = !c.providers.contains(u"password"_s);
        // Despite its name, the function is expected to be true for the Apple and phone rows as
        // well: it tells that no password is linked, not that Google is the only provider.
        EXPECT_EQ(ChangePasswordScreen::isGoogleOnlyUser(), setting) << c.name;
        type(page, u"newPassword"_s, c.next);
        type(page, u"confirmPassword"_s, c.confirmation);
        runTask(setting ? page->setPassword() : page->changePassword());
        EXPECT_EQ(banner(page), c.text) << c.name;
        EXPECT_EQ(findByObjectName<PremiumField>(page, u"newPassword"_s)->text(), c.next) << c.name;
        if (!c.code)
            EXPECT_TRUE(identity->calls().isEmpty()) << c.name;
        if (c.code)
            identity->failWith(c.failing, std::nullopt);
        navigator->pop();
    }
}

TEST_F(AccountPages, AnAccountWithoutAPasswordSetsItsFirstOne)
{
    // With Google as the only provider there is no current password to prove, so that field is
    // hidden and the Google badge is shown.
    signInAs(user, {u"google.com"_s});
    auto *page = open<ChangePasswordScreen>();
    EXPECT_FALSE(isShown(findByObjectName<PremiumField>(page, u"currentPassword"_s)));
    EXPECT_TRUE(isShown(findByObjectName(page, u"googleBadge"_s)));
    type(page, u"newPassword"_s, u" first-pass "_s);
    type(page, u"confirmPassword"_s, u"first-pass"_s);
    runTask(page->setPassword());
    // A first password is linked to the account's own e-mail address. The full list shows that
    // neither a password proof nor updatePassword is involved.
    EXPECT_EQ(identity->calls(), (QStringList{u"linkWithEmailAndPassword "_s + user.email + u" first-pass"_s}));
    EXPECT_EQ(banner(page), u"Password set! You can now sign in with email & password too."_s);
    // The account now lists a password: the page offers the change form.
    EXPECT_EQ(findByObjectName<GradientButton>(page, u"passwordButton"_s)->label(), u"Set Password"_s);
    // The open page is neither rebuilt nor called here. Its button must follow the change of the
    // identity user by itself.
    signInAs(user, {u"google.com"_s, u"password"_s});
    EXPECT_EQ(findByObjectName<GradientButton>(page, u"passwordButton"_s)->label(), u"Change Password"_s);
}

TEST_F(AccountPages, AFailedNoticeLeavesTheSuccessAsItIs)
{
    // Only the backend is out of reach; the fake identity client still accepts the new password.
    // What fails is the notice sent afterwards, and that must not turn the success banner into an
    // error.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto *page = open<ChangePasswordScreen>();
    type(page, u"newPassword"_s, u"abcdef"_s);
    type(page, u"confirmPassword"_s, u"abcdef"_s);
    runTask(page->changePassword());
    EXPECT_EQ(banner(page), u"Password changed successfully!"_s);
}

// ---- deletion -----------------------------------------------------------------------------

TEST_F(AccountPages, DeletionWithThePasswordRemovesTheAccountAndSignsOut)
{
    auto *page = open<DeleteAccountPage>();
    // Blanks around the password are not part of it.
    type(page, u"deletionPassword"_s, u"  "_s + user.password + u"  "_s);
    runTask(page->deleteAccount());
    // The account has to vanish in two places, the backend's record and the local sign-in, and the
    // page closes itself afterwards.
    EXPECT_FALSE(backend.server().identity().user(user.uid));
    EXPECT_FALSE(identity->currentUser());
    // The recorded call holds the password without the two blanks typed on either side.
    EXPECT_TRUE(identity->calls().contains(u"reauthenticateWithPassword "_s + user.email + u" "_s + user.password));
    EXPECT_TRUE(closedToFirstPage());
    // At least one token renewal must have been forced on the way, so deletion does not rest on
    // the token held before the proof.
    EXPECT_GE(identity->forcedRefreshCalls(), 1);
}

// Each row breaks another stage: the input, the password proof, the Google proof, the backend's
// answer or the connection. After all of them the user must still be signed in, the backend must
// still hold the account, and the page must be ready for another try.
TEST_F(AccountPages, DeletionFailuresKeepTheUserSignedIn)
{
    const struct {
        const char *name;
        QStringList providers;
        QString password;
        // Sets up the row's failure, either on the fake client or through a static hook. The
        // blank-password row leaves it empty, as that input is refused without outside help.
        std::function<void(FakeIdentityClient &)> arrange;
        QString text;
    } cases[] = {
        {"blank password", {u"password"_s}, u"  "_s, {}, u"Please enter your password to continue."_s},
        {"wrong password", {u"password"_s}, u"nope"_s,
         [](FakeIdentityClient &fake) { fake.failWith(u"reauthenticateWithPassword"_s, engine::IdentityError(u"wrong-password"_s, {})); },
         u"Incorrect password. Please try again."_s},
        {"Google cancelled", {u"password"_s, u"google.com"_s}, {},
         [](FakeIdentityClient &) {
             // The co_return after the throw is never reached but makes the lambda a coroutine, so
             // the error travels inside the returned task and is raised where the page awaits it.
             // The account also has a password, yet the expected text shows that the Google proof
             // is the one used.
             DeleteAccountPage::setProviderReauthForTesting([](QString) -> QCoro::Task<> { throw AppError(u"cancelled"_s); co_return; });
         },
         u"Could not verify your Google account. Please try again."_s},
        {"backend refuses", {u"password"_s}, u"pw"_s, [](FakeIdentityClient &fake) { fake.setToken(u"not-a-token"_s); },
         u"Could not delete all account data right now. Please try again."_s},
        {"backend unreachable", {u"password"_s}, u"pw"_s,
         [](FakeIdentityClient &) { ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort())); },
         u"Could not reach the server. Please try again."_s},
    };
    for (const auto &c : cases) {
        // Must stand before the row's arrange step. It puts the valid token back on every pass, so
        // running it later would overwrite the "not-a-token" of the refusal row.
        signInAs(user, c.providers);
        if (c.arrange)
            c.arrange(identity.client());
        auto *page = open<DeleteAccountPage>();
        type(page, u"deletionPassword"_s, c.password);
        runTask(page->deleteAccount());
        EXPECT_EQ(banner(page), c.text) << c.name;
        EXPECT_TRUE(identity->currentUser()) << c.name;
        // Looks into the server object directly, so the check also works in the row whose base URL
        // leads to a closed port.
        EXPECT_TRUE(backend.server().identity().user(user.uid)) << c.name;
        EXPECT_FALSE(page->isDeleting()) << c.name;
        // Undoes the failures that signInAs does not reset: the failing call, the provider hook
        // and the base URL.
        identity->failWith(u"reauthenticateWithPassword"_s, std::nullopt);
        DeleteAccountPage::setProviderReauthForTesting({});
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        navigator->pop();
    }
}

TEST_F(AccountPages, AnAppleAndGoogleAccountIsProvedWithApple)
{
    // Google is listed first on purpose: Apple must be chosen by rule and not by its place in the
    // list.
    signInAs(user, {u"google.com"_s, u"apple.com"_s});
    QStringList asked;
    // This replacement proof notes the provider it is asked for and succeeds by simply returning.
    // The single entry expected below shows that Google is not asked in addition.
    DeleteAccountPage::setProviderReauthForTesting([&asked](QString provider) -> QCoro::Task<> {
        asked << provider;
        co_return;
    });
    auto *page = open<DeleteAccountPage>();
    EXPECT_TRUE(isShown(findByObjectName(page, u"appleCard"_s)));
    // With a provider to prove the account, the password field stays hidden.
    EXPECT_FALSE(isShown(findByObjectName(page, u"deletionPassword"_s)));
    runTask(page->deleteAccount());
    EXPECT_EQ(asked, QStringList{u"apple.com"_s});
    EXPECT_FALSE(identity->currentUser());
}

TEST_F(AccountPages, AnIdentityThatCannotBeDeletedIsRetried)
{
    // Deletion has two halves, the backend's account first and the identity user second. Failing
    // only the second leaves the first done, which is the state the retry has to cope with.
    identity->failWith(u"deleteUser"_s, engine::IdentityError(u"network-request-failed"_s, {}));
    auto *page = open<DeleteAccountPage>();
    type(page, u"deletionPassword"_s, user.password);
    runTask(page->deleteAccount());
    EXPECT_FALSE(backend.server().identity().user(user.uid)) << "the backend deleted the account";
    EXPECT_EQ(findByObjectName<QPushButton>(page, u"deleteAccount"_s)->text(), u"Retry"_s);
    EXPECT_FALSE(banner(page).isEmpty());
    identity->failWith(u"deleteUser"_s, std::nullopt);
    // Clears the record of the first attempt, so that the list below shows the retry alone.
    identity->clearCalls();
    runTask(page->deleteAccount());
    EXPECT_EQ(identity->calls(), QStringList{u"deleteUser"_s}) << "no second proof and no second deletion on the backend";
    EXPECT_FALSE(identity->currentUser());
    EXPECT_TRUE(closedToFirstPage());
}

// ---- sessions -----------------------------------------------------------------------------

TEST_F(AccountPages, SessionsMarkThisDeviceAndRevokeAnother)
{
    SessionService sessions;
    // Both registrations come from the same device, and the later id replaces the earlier one as
    // its own. The first therefore plays the other device in the list.
    const auto other = runTask(sessions.registerSession());
    const auto mine = runTask(sessions.registerSession());
    ASSERT_TRUE(other && mine);

    auto *page = open<ActiveSessionsScreen>();
    // The page starts loading when it is opened, so its labels can be read only once the content
    // state is reached.
    ASSERT_TRUE(waitUntil([&] { return page->state() == ActiveSessionsScreen::State::content; }));
    EXPECT_EQ(findByObjectName<QLabel>(page, u"sessionsCount"_s)->text(), u"2 active devices"_s);
    EXPECT_EQ(page->currentSessionId(), mine);
    // Two sessions but one revoke button: the entry of this device does not offer one.
    const auto revokes = page->findChildren<QPushButton *>(u"sessionRevoke"_s);
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"sessionPlatform"_s)->text(), u"Linux"_s);
    EXPECT_NE(findByObjectName<QLabel>(page, u"thisDevice"_s), nullptr);

    runTask(page->revokeSession(*other));
    EXPECT_EQ(snack(page), u"Session revoked successfully."_s);
    // The page refreshes its list after a revocation. Waiting for content again keeps the check
    // from reading it halfway, and the count drops from "2 active devices" to the singular form.
    ASSERT_TRUE(waitUntil([&] { return page->state() == ActiveSessionsScreen::State::content; }));
    EXPECT_EQ(findByObjectName<QLabel>(page, u"sessionsCount"_s)->text(), u"1 active device"_s);
}

// Every page of the account wing pushed from the hub shows the back arrow, and it closes the page.
TEST_F(AccountPages, EachPageShowsABackArrowThatClosesIt)
{
    // Holds functions instead of pages, so that each page is created only when its turn comes.
    const QList<std::pair<const char *, std::function<QWidget *()>>> pages = {
        {"sessions", [] { return new ActiveSessionsScreen; }},
        {"email", [] { return new ChangeEmailScreen; }},
        {"password", [] { return new ChangePasswordScreen; }},
        {"delete", [] { return new DeleteAccountPage; }},
        {"logout", [] { return new LogoutPage; }},
    };
    // Wider than the 900 pixels from SetUp; the arrow must be visible at this size too.
    window.resize(1440, 900);
    navigator->resize(window.size());
    for (const auto &[name, build] : pages) {
        SCOPED_TRACE(name);
        QWidget *page = build();
        navigator->push(page, u"/page"_s, 0);
        QToolButton *back = nullptr;
        // Looks the button up on every poll, as it may appear or become visible only after the
        // push. The last poll leaves the found button in the variable used below.
        ASSERT_TRUE(waitUntil([&] {
            back = findByObjectName<QToolButton>(page, u"backButton"_s);
            return back && back->isVisible();
        }));
        back->click();
        // Waits because the page need not be gone as soon as the click returns.
        ASSERT_TRUE(waitUntil([&] { return closedToFirstPage(); }));
    }
}

TEST_F(AccountPages, OpeningTheSessionsRegistersNoDevice)
{
    // Looking at the list must not create a session: the page ends up empty, the backend lists
    // none and no id is put into storage.
    auto *page = open<ActiveSessionsScreen>();
    ASSERT_TRUE(waitUntil([&] { return page->state() != ActiveSessionsScreen::State::loading; }));
    EXPECT_EQ(page->state(), ActiveSessionsScreen::State::empty);
    EXPECT_FALSE(page->currentSessionId());
    EXPECT_TRUE(runTask(SessionService().listSessions()).isEmpty());
    EXPECT_FALSE(facilities.secureStorage->values.contains(SecureStorageService::sessionIdKey));

    // With nothing stored, signing the others out fails without a request.
    ActiveSessionsScreen::setConfirmForTesting([](QWidget *) -> QCoro::Task<bool> { co_return true; });
    // The confirmation answers yes, so the error shown comes from the missing session id and not
    // from a declined question.
    runTask(page->revokeOthers());
    EXPECT_EQ(snack(page), u"Something went wrong."_s);
}

TEST_F(AccountPages, SignOutOthersAsksFirst)
{
    SessionService sessions;
    const auto other = runTask(sessions.registerSession());
    const auto mine = runTask(sessions.registerSession());
    auto *page = open<ActiveSessionsScreen>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == ActiveSessionsScreen::State::content; }));

    // Answering no must leave both sessions in place; the same call with yes below ends one of
    // them.
    ActiveSessionsScreen::setConfirmForTesting([](QWidget *) -> QCoro::Task<bool> { co_return false; });
    runTask(page->revokeOthers());
    EXPECT_EQ(runTask(sessions.listSessions()).size(), 2);

    ActiveSessionsScreen::setConfirmForTesting([](QWidget *) -> QCoro::Task<bool> { co_return true; });
    runTask(page->revokeOthers());
    EXPECT_EQ(snack(page), u"All other sessions signed out."_s);
    // Counts only entries not marked as revoked, so the check holds whether or not the backend
    // keeps ended sessions in its list.
    int live = 0;
    for (const auto &session : runTask(sessions.listSessions()))
        live += session.isRevoked ? 0 : 1;
    EXPECT_EQ(live, 1);
    (void)other;
    (void)mine;
}

TEST_F(AccountPages, AListThatCannotBeReadIsAnErrorToRetry)
{
    // An unreachable backend must lead to the error state with a retry button, and not to the
    // empty state, which would claim that there are no sessions.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto *page = open<ActiveSessionsScreen>();
    ASSERT_TRUE(waitUntil([&] { return page->state() != ActiveSessionsScreen::State::loading; }));
    EXPECT_EQ(page->state(), ActiveSessionsScreen::State::error);
    EXPECT_TRUE(isShown(findByObjectName(page, u"sessionsRetry"_s)));

    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    // With the address restored, the retry succeeds. No session was ever registered, so the right
    // end state is empty, not content.
    QTest::mouseClick(findByObjectName<QPushButton>(page, u"sessionsRetry"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->state() == ActiveSessionsScreen::State::empty; }));
}

// Reads the state from the backend's database without a request, so it works even when nobody is
// signed in. It can also tell a revoked session from an active one without relying on the list.
backend::DeviceSessionStore::State accountSessionState(InProcessBackend &backend, const QString &uid, const QString &id)
{
    return backend::DeviceSessionStore(backend.server().database()).stateOf(uid, id);
}

// Another studio of the same account listening for its own revocation; the flag is set when it comes.
QCoro::Task<> followOtherStudioRevocation(QString token, QString sessionId, std::shared_ptr<bool> revoked)
{
    // The token and the ids are taken by value, because the coroutine runs detached and must not
    // depend on variables of its caller.
    const QUrl address = backend_request::url(u"/auth/session/stream"_s, {{u"session_id"_s, sessionId}});
    backend_request::HeaderList headers = session_service::_authHeaders(token);
    headers.emplaceBack("Accept", "text/event-stream");
    SseOpenResult opened = co_await sse_stream_client::openSseStream(address, headers, QString(), "GET");
    // If the stream could not be opened the loop is skipped and the flag stays false, so the
    // waiting test fails by timeout.
    while (opened.stream) {
        const auto piece = co_await opened.stream->next();
        // An empty result means that the stream has ended.
        if (!piece)
            break;
        // Searches the raw text for the quoted word, without parsing the event.
        if (piece->contains(u"\"revoked\""_s)) {
            *revoked = true;
            break;
        }
    }
}

// Adds the two flows that need a live session: a sign-in that waits until the revocation stream
// listens, and an e-mail change that leaves through the verification dialog. The plain fixture
// starts neither heartbeat nor stream.
class AccountSessions : public AccountPages {
protected:
    // What every interactive sign-in does on this device: the user, a new session, its heartbeat.
    QString signIn()
    {
        signInAs(user);
        SessionService sessions;
        // A function that returns a value cannot use ASSERT, so a failed registration is reported
        // and the caller receives an empty id.
        const auto id = runTask(sessions.registerSession());
        EXPECT_TRUE(id);
        sessions.startHeartbeat();
        // The stream opens in the background. Waiting here ensures that a revocation made by the
        // test meets a listening device. Listening goes on after the local service object is gone,
        // as its state is static.
        EXPECT_TRUE(waitUntil([] { return SessionService::isListening(); }));
        return id.value_or(QString());
    }
    // Changes the e-mail and leaves through "Go to Login", as the user does after asking for the link.
    void changeEmailAndGoToLogin()
    {
        // Gives "Go to Login" a place to lead to. An empty widget will do, since only the route
        // name is checked.
        v_dialog::setOnboardingPageBuilder(u"/FirstRun"_s, [] { return new QWidget; });
        auto *page = open<ChangeEmailScreen>();
        type(page, u"currentPassword"_s, user.password);
        type(page, u"newEmail"_s, u"moved@example.test"_s);
        runTask(page->updateEmail());
        auto *dialog = findWidget<VerificationDialog>(&window);
        ASSERT_NE(dialog, nullptr);
        click(dialog->goToLoginButton());
        // The top page has the index depth minus one, as the first page is at 0.
        ASSERT_TRUE(waitUntil([&] { return navigator->routeNameAt(navigator->depth() - 1) == u"/FirstRun"_s; }));
    }
};

TEST_F(AccountSessions, GoToLoginAfterAnEmailChangeEndsTheSessionAndTheNextSignInListensForItsOwn)
{
    const QString before = signIn();
    changeEmailAndGoToLogin();
    EXPECT_FALSE(identity->currentUser());
    // Leaving for the login must end the session on both sides: revoked at the backend, and here
    // no stream, no heartbeat and no stored id.
    EXPECT_EQ(accountSessionState(backend, user.uid, before), backend::DeviceSessionStore::State::Revoked);
    EXPECT_FALSE(SessionService::isListening());
    EXPECT_FALSE(SessionService::isHeartbeatRunning());
    EXPECT_FALSE(facilities.secureStorage->values.contains(SecureStorageService::sessionIdKey));

    const QString after = signIn();
    const QList<SessionModel> listed = runTask(SessionService().listSessions());
    // Stops the test if the count is wrong, since the first entry is read next.
    ASSERT_EQ(listed.size(), 1) << "a session from before the change is still listed";
    EXPECT_EQ(listed[0].sessionId, after);
    // The stream that is open is the new session's: revoking it elsewhere signs this device out.
    ASSERT_TRUE(runTask(SessionService().revokeSession(after)));
    // Nothing on this device asks for the sign-out, so it can only come through the stream. A
    // stream still tied to the earlier session would miss it, and the wait would time out.
    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser(); }));
    EXPECT_FALSE(SessionService::isListening());
}

TEST_F(AccountSessions, SignOutOthersKeepsThisDeviceAndRevokesEveryOtherSession)
{
    // This device signed in, changed the e-mail and signed in again; another studio is signed in too.
    signIn();
    // Revokes the first session, so the next sign-in starts with a session of its own.
    changeEmailAndGoToLogin();
    const QString mine = signIn();
    // Written straight into the backend's store. Calling registerSession again would make the new
    // id this device's own and so spoil the roles.
    const QString theirs = backend::DeviceSessionStore(backend.server().database())
                               .create(user.uid,
                                       {u"Linux PC"_s, u"desktop"_s, u"linux"_s, u"127.0.0.1"_s, u"This computer"_s},
                                       QDateTime::currentDateTimeUtc());
    // Shared between the test and the detached coroutine, so the flag stays valid whichever of
    // them ends first.
    auto theirsRevoked = std::make_shared<bool>(false);
    // Uses the same account's token but the other session's id, so it hears only of that session's
    // end. It runs on while the test waits.
    detached_task::runDetached(followOtherStudioRevocation(user.idToken, theirs, theirsRevoked), u"OtherStudio"_s);

    auto *page = open<ActiveSessionsScreen>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == ActiveSessionsScreen::State::content; }));
    EXPECT_EQ(page->currentSessionId(), mine);
    ActiveSessionsScreen::setConfirmForTesting([](QWidget *) -> QCoro::Task<bool> { co_return true; });
    click(findByObjectName<QPushButton>(page, u"signOutOthers"_s));
    ASSERT_TRUE(waitUntil([&] { return *theirsRevoked; }));
    // Tests the state first, so the label is looked up only when the list is shown; during the
    // reload it might not exist.
    ASSERT_TRUE(waitUntil([&] {
        return page->state() == ActiveSessionsScreen::State::content
               && findByObjectName<QLabel>(page, u"sessionsCount"_s)->text() == u"1 active device"_s;
    }));

    EXPECT_EQ(snack(page), u"All other sessions signed out."_s);
    EXPECT_TRUE(identity->currentUser()) << "this device was signed out";
    // The store settles which session was ended: this one stays active and the other is revoked.
    // The stored id and the open stream must be untouched as well.
    EXPECT_EQ(accountSessionState(backend, user.uid, mine), backend::DeviceSessionStore::State::Active);
    EXPECT_EQ(accountSessionState(backend, user.uid, theirs), backend::DeviceSessionStore::State::Revoked);
    EXPECT_EQ(facilities.secureStorage->values.value(SecureStorageService::sessionIdKey), mine);
    EXPECT_TRUE(SessionService::isListening());
    EXPECT_NE(findByObjectName<QLabel>(page, u"thisDevice"_s), nullptr);
}

// ---- sign-out -----------------------------------------------------------------------------

TEST_F(AccountPages, SignOutRevokesThisDeviceAndForgetsIt)
{
    SessionService sessions;
    const auto mine = runTask(sessions.registerSession());
    ASSERT_TRUE(mine);
    auto *page = open<LogoutPage>();
    runTask(page->logout());
    EXPECT_FALSE(identity->currentUser());
    EXPECT_FALSE(facilities.secureStorage->values.contains(SecureStorageService::sessionIdKey));
    EXPECT_TRUE(closedToFirstPage());
    // Listing needs a signed-in user. This restores only the identity and registers no new
    // session, so the list shows what the sign-out left behind.
    signInAs(user);
    // An empty list passes as well; what counts is that no entry is still live.
    for (const auto &session : runTask(sessions.listSessions()))
        EXPECT_TRUE(session.isRevoked) << "the backend still lists this device as signed in";
}

TEST_F(AccountPages, SignOutGoesOnWithoutTheBackend)
{
    // Stores an id directly, without a registration, so there is something to forget. The backend
    // cannot be told about the sign-out, yet the user and the id must be gone from this device.
    runTask(SessionService().saveSessionId(u"kept-id"_s));
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    auto *page = open<LogoutPage>();
    runTask(page->logout());
    EXPECT_FALSE(identity->currentUser());
    EXPECT_FALSE(facilities.secureStorage->values.contains(SecureStorageService::sessionIdKey));
}

// ---- account information -------------------------------------------------------------------

TEST_F(AccountPages, AccountInfoLoadsSavesAndRefuses)
{
    // The record must be saved before the page opens, as the page reads it while loading.
    runTask(ApiService::updateCredentials({{u"name"_s, u"Ada"_s}, {u"dob"_s, u"1/1/1990"_s}, {u"country_code"_s, u"+44"_s},
                                           {u"phone"_s, u"7700900123"_s}}));
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
    EXPECT_EQ(findByObjectName<PremiumField>(page, u"fullName"_s)->text(), u"Ada"_s);
    EXPECT_EQ(findByObjectName<PremiumField>(page, u"emailAddress"_s)->text(), user.email);
    auto *phone = findByObjectName<PhoneField>(page, u"phoneField"_s);
    // The region follows from the stored country code, +44 giving GB, and the field holds the
    // number without that prefix.
    EXPECT_EQ(phone->region(), u"GB"_s);
    EXPECT_EQ(phone->text(), u"7700900123"_s);
    EXPECT_FALSE(phone->isEnabled());
    // The record has a number but the identity user has none linked, so it counts as not verified.
    // A linked one shows "✓".
    EXPECT_EQ(findByObjectName<QLabel>(page, u"phoneBadge"_s)->text(), u"!"_s);

    // The rows share one page and one record, so their order matters: the trimmed row stores "Ada
    // Lovelace", and the row after it expects exactly that to survive.
    const struct {
        const char *name;
        QString fullName;
        QString dob;
        QString snack;
        QString stored;
    } cases[] = {
        {"blank name", u"   "_s, u"9/2/2001"_s, u"Fields cannot be empty"_s, u"Ada"_s},
        {"trimmed", u"  Ada Lovelace "_s, u"9/2/2001"_s, u"Information Updated!"_s, u"Ada Lovelace"_s},
        {"refused by the backend", QString(250, u'x'), u"9/2/2001"_s, u"Failed to update. Please try again."_s, u"Ada Lovelace"_s},
    };
    for (const auto &c : cases) {
        findByObjectName<PremiumField>(page, u"fullName"_s)->setText(c.fullName);
        findByObjectName<PremiumField>(page, u"dateOfBirth"_s)->setText(c.dob);
        runTask(page->updateAccountInfo());
        EXPECT_EQ(snack(page), c.snack) << c.name;
        EXPECT_EQ(record().value(u"name"_s).toString(), c.stored) << c.name;
        EXPECT_FALSE(page->isSaving()) << c.name;
    }
    // Rows use the same date, so this shows that the successful save replaced 1/1/1990.
    EXPECT_EQ(record().value(u"dob"_s).toString(), u"9/2/2001"_s);
}

TEST_F(AccountPages, AccountInfoWithoutASavedRecordPreselectsIndia)
{
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
    // No country code is stored to derive a region from, so this is the field's starting choice.
    EXPECT_EQ(findByObjectName<PhoneField>(page, u"phoneField"_s)->region(), u"IN"_s);
    EXPECT_TRUE(findByObjectName<PremiumField>(page, u"fullName"_s)->text().isEmpty());
}

TEST_F(AccountPages, AFailedLoadOffersRetry)
{
    // Loading the page includes reloading the identity user, so failing that call alone is enough
    // to reach the failed state.
    identity->failWith(u"reloadUser"_s, engine::IdentityError(u"network-request-failed"_s, {}));
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::failed; }));
    // Has to be lifted before the click, or the retry would fail in the same way.
    identity->failWith(u"reloadUser"_s, std::nullopt);
    QTest::mouseClick(findByObjectName<QPushButton>(page, u"accountRetry"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
}

TEST_F(AccountPages, APhoneNumberIsVerifiedByItsCodeAndStored)
{
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
    page->setEditingPhone(true);
    // A stored or untouched number is no number typed.
    runTask(page->sendOtp());
    EXPECT_EQ(snack(page), u"Enter a valid phone number"_s);

    auto *phone = findByObjectName<PhoneField>(page, u"phoneField"_s);
    phone->setRegion(u"GB"_s);
    // Pressing keys counts as typing, which the untouched field above lacked. With region GB the
    // digits become +447700900123.
    QTest::keyClicks(phone->numberEdit(), u"7700900123"_s);
    ASSERT_TRUE(page->phoneValue());
    // Started without waiting for its end, because the test has to work the sheet that it opens.
    detached_task::runDetached(page->sendOtp(), u"test"_s);
    ASSERT_TRUE(waitUntil([&] { return findByObjectName(&window, u"otpSheet"_s) != nullptr; }));
    EXPECT_TRUE(identity->calls().contains(u"verifyPhoneNumber +447700900123"_s));
    auto *sheet = findByObjectName(&window, u"otpSheet"_s);
    EXPECT_EQ(findByObjectName<QLabel>(sheet, u"otpNumber"_s)->text(), u"6-digit code sent to +447700900123"_s);

    // "Resend Code" asks for a new code at once, with no wait after the first one.
    auto *resend = findByObjectName<QPushButton>(sheet, u"otpResend"_s);
    EXPECT_EQ(resend->text(), u"Resend Code"_s);
    EXPECT_TRUE(resend->isEnabled());
    // Turns null once the first sheet is destroyed. The wait below needs this, as both sheets
    // carry the same object name and the old one could be taken for the new.
    QPointer<QWidget> firstSheet = sheet;
    resend->click();
    ASSERT_TRUE(waitUntil([&] {
        return identity->calls().count(u"verifyPhoneNumber +447700900123"_s) == 2 && !firstSheet
            && findByObjectName(&window, u"otpSheet"_s) != nullptr;
    }));
    // The earlier pointer belongs to the destroyed sheet, so it is looked up again before use.
    sheet = findByObjectName(&window, u"otpSheet"_s);

    // Five digits are not enough; the sixth verifies at once.
    for (int i = 0; i < 5; ++i)
        QTest::keyClicks(findByObjectName<QLineEdit>(sheet, u"otpBox%1"_s.arg(i)), QString::number(i + 1));
    // Boxes 0 to 4 now hold 1 to 5. Pressing the button with one box empty must be refused.
    findByObjectName<GradientButton>(sheet, u"otpVerify"_s)->click();
    EXPECT_EQ(snack(sheet), u"Enter all 6 digits"_s);
    // Completes 123456, and the button is not pressed this time.
    QTest::keyClicks(findByObjectName<QLineEdit>(sheet, u"otpBox5"_s), u"6"_s);
    // The account has no phone number yet, so the number is linked; an account that has one goes
    // through updatePhoneNumber instead.
    ASSERT_TRUE(waitUntil([&] { return identity->calls().contains(u"linkPhoneNumber verification-1 123456"_s); }));
    ASSERT_TRUE(waitUntil([&] { return snack(page) == u"Phone number verified!"_s; }));
    // The record keeps the country code and the local number apart, although the code was
    // requested for the joined form.
    EXPECT_EQ(record().value(u"country_code"_s).toString(), u"+44"_s);
    EXPECT_EQ(record().value(u"phone"_s).toString(), u"7700900123"_s);
    EXPECT_FALSE(page->isEditingPhone());
}

TEST_F(AccountPages, AnUnfittingNumberIsMarkedByItsBorderAloneAndStillSent)
{
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
    page->setEditingPhone(true);
    auto *phone = findByObjectName<PhoneField>(page, u"phoneField"_s);
    auto *box = findByObjectName<QWidget>(phone, u"phoneBox"_s);
    EXPECT_EQ(phone->numberEdit()->placeholderText(), u"Phone number"_s);
    // Five digits do not fit the preselected region. On this page only the border says so, without
    // a message.
    QTest::keyClicks(phone->numberEdit(), u"98765"_s);
    EXPECT_TRUE(phone->isInvalid());
    EXPECT_FALSE(phone->showsInvalidMessage());
    EXPECT_TRUE(style::hasClass(box, u"invalid"_s));
    // Adds to the digits already there, making 9876543210, which fits.
    QTest::keyClicks(phone->numberEdit(), u"43210"_s);
    EXPECT_FALSE(style::hasClass(box, u"invalid"_s)) << "a number that fits clears the border";
    // Goes back to the number that does not fit: the mark is only a hint, and the request still
    // goes out as +9198765.
    phone->numberEdit()->setText(u"98765"_s);
    detached_task::runDetached(page->sendOtp(), u"test"_s);
    ASSERT_TRUE(waitUntil([&] { return identity->calls().contains(u"verifyPhoneNumber +9198765"_s); }));

    // Sign-up's field keeps the message and its own hint.
    PhoneField signUp;
    EXPECT_EQ(signUp.numberEdit()->placeholderText(), u"Phone Number"_s);
    QTest::keyClicks(signUp.numberEdit(), u"98765"_s);
    // A field built on its own behaves the other way round: it shows the message and leaves the
    // border unmarked.
    EXPECT_TRUE(signUp.showsInvalidMessage());
    EXPECT_FALSE(style::hasClass(findByObjectName<QWidget>(&signUp, u"phoneBox"_s), u"invalid"_s));
}

TEST_F(AccountPages, ANumberThatIsAlreadyLinkedIsReplacedAndRefusalsShown)
{
    // A linked number changes two things: the badge shows "✓", and a new number replaces the old
    // one through updatePhoneNumber.
    signInAs(user, {u"password"_s, u"phone"_s}, u"+447700900000"_s);
    auto *page = open<AccountInfoPage>();
    ASSERT_TRUE(waitUntil([&] { return page->state() == AccountInfoPage::State::content; }));
    EXPECT_EQ(findByObjectName<QLabel>(page, u"phoneBadge"_s)->text(), u"✓"_s);
    page->setEditingPhone(true);
    QTest::keyClicks(findByObjectName<PhoneField>(page, u"phoneField"_s)->numberEdit(), u"9876543210"_s);

    identity->failWith(u"updatePhoneNumber"_s, engine::IdentityError(u"invalid-verification-code"_s, u"The verification code is not correct."_s));
    // Calls the last step directly with a made-up verification id, so no sheet is needed.
    runTask(page->linkPhoneCredential(u"v"_s, u"000000"_s));
    EXPECT_EQ(snack(page), u"The verification code is not correct."_s);
    // After a refused code the number stays open for editing, so the user can try again.
    EXPECT_TRUE(page->isEditingPhone());
    // The record must contain the phone as null. A missing key would read as undefined, for which
    // isNull is false.
    EXPECT_TRUE(record().value(u"phone"_s).isNull());

    identity->failWith(u"updatePhoneNumber"_s, std::nullopt);
    runTask(page->linkPhoneCredential(u"v"_s, u"123456"_s));
    EXPECT_TRUE(identity->calls().contains(u"updatePhoneNumber v 123456"_s));
    EXPECT_EQ(record().value(u"phone"_s).toString(), u"9876543210"_s);
    EXPECT_EQ(record().value(u"country_code"_s).toString(), u"+91"_s);

    // A refused verification request leaves the button usable.
    identity->failWith(u"verifyPhoneNumber"_s, engine::IdentityError(u"too-many-requests"_s, {}));
    page->setEditingPhone(true);
    // One key press makes the number count as typed; an untouched one would be refused before the
    // request is made.
    QTest::keyClicks(findByObjectName<PhoneField>(page, u"phoneField"_s)->numberEdit(), u"1"_s);
    runTask(page->sendOtp());
    // This error carries no message of its own, so the general text appears. The earlier one had a
    // message, and that was shown as it was.
    EXPECT_EQ(snack(page), u"Verification failed"_s);
    EXPECT_FALSE(page->isSendingCode());
}

} // namespace
