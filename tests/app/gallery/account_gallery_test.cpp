/*
 * Renders the account screens to gallery pictures for a user who exists in an in-process backend
 * and is signed in through a fake identity client. SetUp isolates preferences, theme and session
 * state, points the API at the backend, then creates the user and signs in. One test shows a
 * password account, the other signs the same user in again with a different provider.
 */
#include "Authentication/Account/account_info_page.h"
#include "Authentication/Account/active_sessions_screen.h"
#include "Authentication/Account/change_email_screen.h"
#include "Authentication/Account/change_password_screen.h"
#include "Authentication/Account/delete_account_page.h"
#include "Authentication/Account/logout_page.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Session/session_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class AccountGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is moved to the temporary directory before it is cleared; in the other order,
        // clear() would wipe whatever store was open before.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        facilities = installFakeFacilities();
        // Set before any API call is made, so that requests from the tests reach the in-process
        // backend.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        SessionService::resetForTesting();
        user = backend.createUser(u"ada@example.test"_s);
        signIn({u"password"_s});
    }
    void TearDown() override
    {
        // The backend is a member and dies after TearDown, so the address is cleared here and
        // later code is not left pointing at a server that is gone.
        SessionService::resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
    }
    // Gives the fake client the uid and token of the backend's user, so both sides agree on who is
    // signed in. It can be called again in a test to change the providers while the user stays the
    // same.
    void signIn(const QStringList &providers)
    {
        engine::IdentityUser signedIn;
        signedIn.uid = user.uid;
        signedIn.email = user.email;
        signedIn.emailVerified = true;
        signedIn.providerIds = providers;
        identity->setToken(user.idToken);
        identity->setUser(signedIn);
    }
    // Members are destroyed in reverse order, so the directory holding the preferences file is
    // removed last.
    QTemporaryDir dir;
    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

const auto kAccountScreen = gallery::Options{}.withFullPage(true).withHeight(900);

} // namespace

TEST_F(AccountGallery, Screens)
{
    // The profile is stored before the page is built, so the account page has a name, birth date
    // and phone number to load.
    runTask(ApiService::updateCredentials({{u"name"_s, u"Ada Lovelace"_s}, {u"dob"_s, u"9/2/2001"_s},
                                           {u"country_code"_s, u"+44"_s}, {u"phone"_s, u"7700900123"_s}}));
    gallery::expectWritten(gallery::render(u"account-info"_s, [] {
        auto *page = new AccountInfoPage;
        waitUntil([page] { return page->state() == AccountInfoPage::State::content; });
        // Waiting for the content state first means the phone editor opens on the loaded profile
        // and not on a loading page.
        page->setEditingPhone(true);
        return page;
    }, kAccountScreen));
    gallery::expectWritten(gallery::render(u"account-change-email"_s, [] { return new ChangeEmailScreen; }, kAccountScreen));
    gallery::expectWritten(gallery::render(u"account-change-password"_s, [] { return new ChangePasswordScreen; }, kAccountScreen));
    gallery::expectWritten(gallery::render(u"account-delete"_s, [] { return new DeleteAccountPage; }, kAccountScreen));
    gallery::expectWritten(gallery::render(u"account-logout"_s, [] { return new LogoutPage; }, kAccountScreen));

    SessionService sessions;
    // Both registrations are run before the sessions page is built, so its first load comes after
    // them.
    runTask(sessions.registerSession());
    runTask(sessions.registerSession());
    gallery::expectWritten(gallery::render(u"account-sessions"_s, [] {
        auto *page = new ActiveSessionsScreen;
        waitUntil([page] { return page->state() == ActiveSessionsScreen::State::content; });
        return page;
    }, kAccountScreen));
}

TEST_F(AccountGallery, ProviderAccounts)
{
    // Replaces the password sign-in made by SetUp. Uid, email and token are unchanged, so any
    // difference in these two screens comes from the provider list.
    signIn({u"google.com"_s});
    gallery::expectWritten(gallery::render(u"account-set-password"_s, [] { return new ChangePasswordScreen; }, kAccountScreen));
    gallery::expectWritten(gallery::render(u"account-delete-google"_s, [] { return new DeleteAccountPage; }, kAccountScreen));
}
