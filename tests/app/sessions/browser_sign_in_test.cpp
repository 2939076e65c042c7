/*
 * Runs the Google and Apple desktop sign-ins from start to finish, with a browser double answering
 * the app's loopback callback in place of a person. The fake URL launcher hands the address to the
 * double, which acts later on the event loop while runTask drives the sign-in coroutine. One
 * fixture joins the real identity client to the in-process backend and checks the account and the
 * stored session. The other joins a fake identity to a scripted server, to force refusals, silence
 * and retries. Both change process-wide settings, so a sign-in has to run between SetUp and
 * TearDown.
 */
#include "Services/Backend/api_config.h"
#include "Services/Session/apple_auth_service.h"
#include "Services/Session/google_auth_service.h"
#include "Services/Session/session_service.h"
#include "Services/Storage/secure_storage_service.h"
#include "Utils/app_error.h"
#include "app/models/model_test_support.h"
#include "app/services/services_fixture.h"
#include "app/sessions/browser_double.h"
#include "host/plugins/identity_plugin.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using model_tests::WarningCapture;
using testing_support::BrowserDouble;
using testing_support::runTask;

namespace {

// The error text a sign-in raises; empty when it succeeds.
QString signInErrorOf(QCoro::Task<> task)
{
    // Only an AppError becomes text; another exception type leaves this function and fails the
    // test instead of passing for a sign-in answer. The 20 s limit sits above the 15 s callback
    // wait set in installBrowser, so a lost callback ends through the sign-in's own timeout first.
    try {
        runTask(std::move(task), 20s);
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

// Finds out by connecting, because the sign-in keeps its loopback server to itself and the test
// knows only the port in the launched address. The call blocks for at most one second, and a
// refusal and a timeout both read as closed.
bool portIsClosed(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return !socket.waitForConnected(1000);
}

quint16 portOf(const QUrl &launched)
{
    // toUShort gives 0 when the item is missing, is not a number or exceeds 65535.
    return QUrlQuery(launched).queryItemValue(u"port"_s).toUShort();
}

// Shared by both fixtures: the launcher hands every address to the browser double, the waits
// and pauses are short and recorded, and the process-wide session state starts empty.
class SignInFixtureBase : public ::testing::Test {
protected:
    void installBrowser()
    {
        // The fakes come first: the launcher hook below is set on the object created here.
        facilities = testing_support::installFakeFacilities();
        facilities.urlLauncher->accepts = [this](const QUrl &url) {
            // Returning false before browser.open plays a system that has no browser to start, so
            // no callback can follow.
            if (!launchable)
                return false;
            browser.open(url);
            return true;
        };
        SessionService::resetForTesting();
        desktop_browser_sign_in::resetForTesting();
        desktop_browser_sign_in::setWaitForTesting(15s);
        // Stands in for the pause between notification attempts: it records the length and
        // finishes at once, so retries that ask for 5 s and 10 s cost the test no time.
        desktop_browser_sign_in::setPauseForTesting([this](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses.append(pause);
            co_return;
        });
    }
    void TearDown() override
    {
        // The pause hook captures this fixture, so it must be gone before the fixture is
        // destroyed.
        desktop_browser_sign_in::resetForTesting();
        SessionService::resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
        // Only BrowserSignInTest sets this variable; unsetting one that was never set does no
        // harm, so both fixtures can share the line.
        qunsetenv("VANTREL_API_BASE_URL");
    }
    QUrl launched() const
    {
        // last() must not be called on an empty list, hence the check. Tests that sign in more
        // than once get the latest address.
        return facilities.urlLauncher->launched.isEmpty() ? QUrl() : facilities.urlLauncher->launched.last();
    }

    testing_support::ScopedPreferencesFile preferences;
    testing_support::FakeFacilities facilities;
    BrowserDouble browser;
    bool launchable = true;
    // Kept in the order asked for, so comparing the whole list also catches an extra or a missing
    // pause.
    QList<std::chrono::milliseconds> pauses;
};

// The real identity client and the in-process backend, which also serves the hosted page.
class BrowserSignInTest : public SignInFixtureBase {
protected:
    void SetUp() override
    {
        // Starts from an empty engine, so the client published below is the one the services find.
        engine::Engine::instance().reset();
        installBrowser();
        // Needs the secure storage from installBrowser, so it cannot move above that call.
        auto client = std::make_unique<IdentityPlugin>(facilities.secureStorage,
                                                       IdentityPlugin::Endpoint{backend.identityUrl(), backend.apiKey()});
        client->setRequestTimeout(5s);
        // The raw pointer is taken before the move hands ownership to the registrar. It is valid
        // only until the engine is reset in TearDown.
        identity = client.get();
        engine::Engine::instance().registrarForPlugin(u"firebase_auth"_s).publish(std::move(client));
        // The address is given both through the environment and through the override, so code
        // reading either one reaches the in-process backend.
        qputenv("VANTREL_API_BASE_URL", backend.baseUrl().toUtf8());
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    }
    void TearDown() override
    {
        // The session state is cleared while the published client still exists; the engine reset
        // then drops the client, and `identity` must not be used after that.
        SignInFixtureBase::TearDown();
        engine::Engine::instance().reset();
    }
    void browseAs(const testing_support::InProcessBackend::TestUser &user)
    {
        browser.email = user.email;
        browser.password = user.password;
    }
    std::optional<QString> storedSessionId() const
    {
        // Reads the fake storage directly, not through the service. An absent key gives nullopt,
        // while a stored empty string would still count as a value.
        const auto &values = facilities.secureStorage->values;
        if (!values.contains(SecureStorageService::sessionIdKey))
            return std::nullopt;
        return values.value(SecureStorageService::sessionIdKey);
    }

    testing_support::InProcessBackend backend;
    IdentityPlugin *identity = nullptr;
};

TEST_F(BrowserSignInTest, GoogleSignInCompletesThroughTheHostedPage)
{
    // A verified address gets a provider token; an unverified one, or a provider token the
    // identity service refuses, goes through the custom-token exchange to the same account.
    struct Case {
        const char *name;
        bool verified;
        bool forgeProviderToken;
        const char *provider;
    };
    // The provider column tells which path was taken: "google.com" can only come from the provider
    // credential, while "custom" marks the custom-token exchange. The third case has a verified
    // address, so the refused token alone sends it to the exchange.
    const Case cases[] = {
        {"provider credential", true, false, "google.com"},
        {"exchange for an unverified address", false, false, "custom"},
        {"exchange after a refused credential", true, true, "custom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so the uid check below is made against this round's account.
        const auto user = backend.createUser({}, u"secret-pass-1"_s, c.verified);
        browseAs(user);
        browser.forgeProviderToken = c.forgeProviderToken;

        // The double's own failure text is printed on a mismatch, because the app's error does not
        // tell what went wrong on the page side.
        EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), QString()) << browser.failure.toStdString();

        const QUrl page = launched();
        // The query is cut off to compare the page address exactly; its items are checked
        // separately because port and state differ from run to run.
        EXPECT_EQ(page.adjusted(QUrl::RemoveQuery).toString(), QString(backend.baseUrl() + u"/desktop-sign-in"_s));
        const auto items = QUrlQuery(page).queryItems();
        // Exactly two items: the Google address names no provider, unlike the Apple one. The fatal
        // check also guards the indexing below.
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0].first, u"port"_s);
        EXPECT_EQ(items[1].first, u"state"_s);
        EXPECT_EQ(items[1].second.size(), 32);
        // An empty optional is unequal to 200, so a callback that was never answered fails here
        // too.
        EXPECT_EQ(browser.callbackStatus, 200);
        EXPECT_TRUE(browser.callbackBody.contains("Authentication Successful!"));
        // The loopback server must be gone once the sign-in returns, not merely idle.
        EXPECT_TRUE(portIsClosed(portOf(page)));

        ASSERT_TRUE(identity->currentUser());
        EXPECT_EQ(identity->currentUser()->uid, user.uid);
        const QString token = runTask(identity->idToken());
        // An ID token is three base64url parts joined by dots, and part 1 holds the claims.
        // Without a dot value(1) is empty, which ends as an empty object and a provider mismatch
        // below.
        const auto claims = QJsonDocument::fromJson(QByteArray::fromBase64(token.toLatin1().split('.').value(1),
                                                                           QByteArray::Base64UrlEncoding)).object();
        EXPECT_EQ(claims.value(u"firebase"_s).toObject().value(u"sign_in_provider"_s).toString(),
                  QString::fromLatin1(c.provider));
        // The device is registered and its heartbeat runs.
        EXPECT_TRUE(storedSessionId().has_value());
        EXPECT_TRUE(SessionService::isHeartbeatRunning());

        // Undoes this round before the next one. Without it the session id or the user left by the
        // first case could satisfy the checks of the second.
        runTask(identity->signOut());
        SessionService::resetForTesting();
        facilities.secureStorage->values.remove(SecureStorageService::sessionIdKey);
    }
}

TEST_F(BrowserSignInTest, AppleSignInCompletesThroughTheHostedPageWithAppleAsProvider)
{
    const auto user = backend.createUser();
    browseAs(user);

    EXPECT_EQ(signInErrorOf(AppleAuthService::signIn()), QString()) << browser.failure.toStdString();

    // The page learns from this item which provider to act for.
    EXPECT_EQ(QUrlQuery(launched()).queryItemValue(u"provider"_s), u"apple.com"_s);
    ASSERT_TRUE(identity->currentUser());
    EXPECT_EQ(identity->currentUser()->uid, user.uid);
    // Checks the account itself, since a sign-in through the exchange would also give the right
    // uid.
    EXPECT_TRUE(identity->currentUser()->providerIds.contains(u"apple.com"_s));
    EXPECT_TRUE(storedSessionId().has_value());
}

TEST_F(BrowserSignInTest, ForgedStateIsRefusedAndTheSignInEndsAsCancelled)
{
    const auto user = backend.createUser();
    browseAs(user);
    // Has the same length as a real state, so the refusal rests on the value and not on the size.
    browser.stateOverride = QString(32, u'0');
    // A refused callback does not end the wait, so the sign-in returns only when this time is up.
    // It must still leave room for the page to load and post, or the 403 below would not be seen.
    desktop_browser_sign_in::setWaitForTesting(1500ms);

    EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), u"cancelled"_s);
    EXPECT_EQ(browser.callbackStatus, 403);
    EXPECT_TRUE(browser.callbackBody.contains("CSRF mismatch"));
    EXPECT_FALSE(identity->currentUser());
    // A forged callback must leave neither a user nor a registered device behind.
    EXPECT_FALSE(storedSessionId());
}

TEST_F(BrowserSignInTest, NoCallbackEndsAsCancelledAndClosesThePort)
{
    browser.ignore = true;
    desktop_browser_sign_in::setWaitForTesting(300ms);

    // The braced list of function pointers compiles only while both signIn functions have the same
    // type.
    for (auto signIn : {&GoogleAuthService::signIn, &AppleAuthService::signIn}) {
        EXPECT_EQ(signInErrorOf(signIn()), u"cancelled"_s);
        // launched() gives the address of the sign-in that just ended, so each round checks its
        // own port.
        EXPECT_TRUE(portIsClosed(portOf(launched())));
    }
    EXPECT_FALSE(identity->currentUser());
}

TEST_F(BrowserSignInTest, ABrowserThatCannotOpenFailsAtOnce)
{
    // With this off the launcher hook answers false and the browser is never opened; the error has
    // to come from that answer and not from a wait that runs out.
    launchable = false;
    EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), u"Could not launch default browser for sign-in."_s);
    EXPECT_EQ(signInErrorOf(AppleAuthService::signIn()), u"Could not launch default browser for sign-in."_s);
    EXPECT_FALSE(identity->currentUser());
}

// The fake identity client and a scripted backend, for answers that must be forced.
class ScriptedSignInTest : public SignInFixtureBase {
protected:
    void SetUp() override
    {
        installBrowser();
        // Starts without a user, so a user seen after a sign-in was put there by that sign-in.
        fakeIdentity->setSignedOut();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        // The usual limit: an answer that comes late on a busy machine must not count as lost.
        desktop_browser_sign_in::setNotifyTimeoutForTesting(AppleAuthService::notifyTimeout);
    }
    // For answers that never come.
    static void expectNoAnswer() { desktop_browser_sign_in::setNotifyTimeoutForTesting(200ms); }
    QList<testing_support::ReceivedRequest> requestsTo(const QString &path) const
    {
        QList<testing_support::ReceivedRequest> found;
        // Matches on the path alone, whatever the verb, and keeps the order in which the server
        // lists its requests.
        for (const auto &request : server.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }
    static bool warned(const WarningCapture &capture, const QString &line)
    {
        // Wants the whole line exactly once, so a warning logged for every attempt fails as surely
        // as a missing one.
        return capture.lines().count(line) == 1;
    }

    testing_support::ScopedFakeIdentity fakeIdentity;
    testing_support::ScriptedServer server;
};

TEST_F(ScriptedSignInTest, ExchangeRefusedEndsInTheGoogleFailure)
{
    // A firebaseIdToken, unlike an idToken, has to be traded at the exchange route before anyone
    // is signed in.
    browser.direct = BrowserDouble::Fields{{u"firebaseIdToken"_s, u"firebase-token"_s}};
    server.answer("POST", u"/auth/desktop-exchange"_s, testing_support::ScriptedAnswer::json(500, R"({"detail":"down"})"));

    EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), u"Failed to complete Google authentication on Windows."_s);
    const auto exchanges = requestsTo(u"/auth/desktop-exchange"_s);
    ASSERT_EQ(exchanges.size(), 1);
    // Nobody is signed in yet, so there is no bearer token to send; the token to be traded travels
    // in the body.
    EXPECT_FALSE(exchanges[0].hasHeader("Authorization"));
    EXPECT_EQ(exchanges[0].header("Content-Type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(exchanges[0].body).object(), (QJsonObject{{u"id_token"_s, u"firebase-token"_s}}));
    // The backend is notified only after a completed sign-in, and this one ended at the exchange.
    EXPECT_TRUE(requestsTo(u"/auth/google"_s).isEmpty());
}

TEST_F(ScriptedSignInTest, CallbackWithoutTokensOrWithAnErrorIsCancelled)
{
    // The provider's own error text is not passed on: "access_denied" also ends as "cancelled".
    // The last case shows that an access token does not make up for an empty idToken.
    const BrowserDouble::Fields cases[] = {
        {{u"error"_s, u"access_denied"_s}},
        {{u"error"_s, u"cancelled"_s}},
        {{u"idToken"_s, u""_s}, {u"accessToken"_s, u"only-access"_s}},
    };
    for (const auto &fields : cases) {
        browser.direct = fields;
        EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), u"cancelled"_s);
        EXPECT_EQ(signInErrorOf(AppleAuthService::signIn()), u"cancelled"_s);
    }
    EXPECT_FALSE(fakeIdentity->currentUser());
}

TEST_F(ScriptedSignInTest, GoogleNotificationRetriesTransportFailuresAndTheSignInStillSucceeds)
{
    browser.direct = BrowserDouble::Fields{{u"idToken"_s, u"google-id"_s}, {u"accessToken"_s, u"google-access"_s}};
    // The request arrives and is recorded but gets no reply, so each attempt ends by the 200 ms
    // limit, as a transport failure.
    server.answer("POST", u"/auth/google"_s, testing_support::ScriptedAnswer::never());
    expectNoAnswer();
    WarningCapture warnings;

    // The notification comes after the identity sign-in, so its failure must not surface as an
    // error.
    EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), QString());

    EXPECT_TRUE(fakeIdentity->currentUser());
    const auto calls = requestsTo(u"/auth/google"_s);
    ASSERT_EQ(calls.size(), 3);
    for (const auto &call : calls) {
        EXPECT_EQ(call.header("Authorization"), "Bearer token-1");
        EXPECT_EQ(call.header("Content-Type"), "application/json");
        EXPECT_TRUE(call.body.isEmpty());
    }
    // Three attempts leave two gaps: attempt, 5 s, attempt, 10 s, attempt. No pause follows the
    // last one.
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{5s, 10s}));
    int backendWarnings = 0;
    // Only the start is compared, because the rest is the transport's own text. One warning stands
    // for all three attempts.
    for (const QString &line : warnings.lines())
        backendWarnings += line.startsWith(u"Google sign-in backend warning: Backend call failed: "_s) ? 1 : 0;
    EXPECT_EQ(backendWarnings, 1) << warnings.lines().join(u'\n').toStdString();
}

TEST_F(ScriptedSignInTest, GoogleNotificationRefusedRetriesAtOnce)
{
    browser.direct = BrowserDouble::Fields{{u"idToken"_s, u"google-id"_s}};
    // A 500 is an answer, not a transport failure: there are still three attempts, but no pauses
    // between them.
    server.answer("POST", u"/auth/google"_s, testing_support::ScriptedAnswer::json(500, "{}"));
    WarningCapture warnings;

    EXPECT_EQ(signInErrorOf(GoogleAuthService::signIn()), QString());
    EXPECT_EQ(requestsTo(u"/auth/google"_s).size(), 3);
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_TRUE(warned(warnings, u"Google sign-in backend warning: Backend error: 500"_s))
        << warnings.lines().join(u'\n').toStdString();
}

TEST_F(ScriptedSignInTest, AppleNotificationFallsBackToTheGoogleRoute)
{
    browser.direct = BrowserDouble::Fields{{u"idToken"_s, u"apple-id"_s}};
    // The 404 means the backend has no Apple route, which leads to the Google route after a single
    // attempt.
    server.answer("POST", u"/auth/apple"_s, testing_support::ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    server.answer("POST", u"/auth/google"_s, testing_support::ScriptedAnswer::json(200, R"({"status":"ok"})"));
    WarningCapture warnings;

    EXPECT_EQ(signInErrorOf(AppleAuthService::signIn()), QString());

    const auto apple = requestsTo(u"/auth/apple"_s);
    ASSERT_EQ(apple.size(), 1);
    EXPECT_EQ(apple[0].header("Authorization"), "Bearer token-1");
    // The name is sent as an empty string and not left out when the identity has none.
    EXPECT_EQ(QJsonDocument::fromJson(apple[0].body).object(),
              (QJsonObject{{u"display_name"_s, u""_s}, {u"email"_s, u"idp@example.test"_s}}));
    const auto google = requestsTo(u"/auth/google"_s);
    ASSERT_EQ(google.size(), 1);
    EXPECT_TRUE(google[0].body.isEmpty());
    // A fallback that succeeds counts as a success, so no warning may be logged.
    for (const QString &line : warnings.lines())
        EXPECT_FALSE(line.contains(u"backend warning"_s)) << line.toStdString();
}

TEST_F(ScriptedSignInTest, AppleNotificationRetriesWithItsOwnPauses)
{
    browser.direct = BrowserDouble::Fields{{u"idToken"_s, u"apple-id"_s}};
    server.answer("POST", u"/auth/apple"_s, testing_support::ScriptedAnswer::never());
    expectNoAnswer();
    WarningCapture warnings;

    EXPECT_EQ(signInErrorOf(AppleAuthService::signIn()), QString());
    EXPECT_EQ(requestsTo(u"/auth/apple"_s).size(), 3);
    // Same pattern as for Google but shorter: 3 s after the first attempt, 6 s after the second.
    EXPECT_EQ(pauses, (QList<std::chrono::milliseconds>{3s, 6s}));
    int backendWarnings = 0;
    for (const QString &line : warnings.lines())
        backendWarnings += line.startsWith(u"Apple sign-in backend warning: Backend call failed: "_s) ? 1 : 0;
    EXPECT_EQ(backendWarnings, 1);
}

} // namespace
