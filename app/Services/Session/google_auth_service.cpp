/*
 * Signs a user in through the system browser and carries out the steps that follow a Google
 * sign-in. run() opens the hosted page, awaits the loopback callback and turns its tokens into an
 * identity-client credential, trying the provider's token first and a custom token from the
 * backend second. signIn() builds on it: it notifies the backend, registers the session, starts
 * the heartbeat and logs the login, in that order. reauthenticate() shares the round trip but has
 * no fallback. The test hooks are one process-wide object that shortens the waits of all these
 * flows.
 */
#include "Services/Session/google_auth_service.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/Session/desktop_sign_in.h"
#include "Services/Session/session_service.h"
#include "Services/State/app_config_service.h"
#include "Utils/app_error.h"
#include "engine/facilities.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTimer>

#include <optional>

using namespace Qt::StringLiterals;
using desktop_browser_sign_in::errorText;

namespace {

// An empty member means the standard value, so assigning a fresh Hooks{} undoes every override.
struct Hooks {
    std::optional<std::chrono::milliseconds> wait{};
    std::optional<std::chrono::milliseconds> notifyTimeout{};
    desktop_browser_sign_in::Pause pause{};
};

Hooks &hooks()
{
    static Hooks value;
    return value;
}

QUrl hostedPageUrl(quint16 port, const QString &state, const QString &provider)
{
    // setQuery() replaces the whole query of the configured address. The port and state tie the
    // page's callback to this one server, which refuses any other state.
    QUrl url(ApiConfig::hostedSignInUrl());
    QUrlQuery query;
    query.addQueryItem(u"port"_s, QString::number(port));
    query.addQueryItem(u"state"_s, state);
    if (!provider.isEmpty())
        query.addQueryItem(u"provider"_s, provider);
    url.setQuery(query);
    return url;
}

bool present(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

// The backend trades a signed-in user's identity token for a custom token; none when it will not.
QCoro::Task<std::optional<QString>> exchangeForCustomToken(QString firebaseIdToken, QString logPrefix)
{
    const QJsonObject body{{u"id_token"_s, firebaseIdToken}};
    const backend_request::Request request{.method = "POST",
                                           .path = u"/auth/desktop-exchange"_s,
                                           .body = body,
                                           .token = backend_request::TokenSource::None,
                                           .timeout = GoogleAuthService::exchangeTimeout};
    // An exception is logged, while another status or an empty custom_token passes silently; each
    // gives nullopt, and run() then raises its failure text.
    try {
        const auto answer = co_await backend_request::send(request);
        if (answer.status == 200) {
            const QString token = answer.objectOrEmpty().value(u"custom_token"_s).toString();
            if (!token.isEmpty())
                co_return token;
        }
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(logPrefix + u": desktop-exchange failed: "_s + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<> notifyBackendOfGoogleSignIn(QString token)
{
    QString lastError;
    // Only a transport failure pauses before the next attempt; an answer other than 200 is retried
    // at once. If all three attempts use up their 20 s and throw, this takes 20 + 5 + 20 + 10 + 20
    // = 75 s, and signIn() waits for it.
    for (int attempt = 1; attempt <= GoogleAuthService::notifyAttempts; ++attempt) {
        const backend_request::Request request{
            .method = "POST",
            .path = u"/auth/google"_s,
            .givenToken = token,
            .headers = backend_request::HeaderSet::Plain,
            .timeout = desktop_browser_sign_in::notifyTimeout(GoogleAuthService::notifyTimeout)};
        // Carries the failure out of the catch block, because C++ does not allow co_await inside a
        // handler.
        bool transportFailed = false;
        try {
            const auto answer = co_await backend_request::send(request);
            if (answer.status == 200)
                co_return;
            lastError = u"Backend error: "_s + QString::number(answer.status);
        } catch (const std::exception &error) {
            lastError = u"Backend call failed: "_s + errorText(error);
            transportFailed = true;
        }
        if (transportFailed && attempt < GoogleAuthService::notifyAttempts) {
            const auto wait = attempt == 1 ? GoogleAuthService::firstRetryPause : GoogleAuthService::secondRetryPause;
            co_await desktop_browser_sign_in::pause(wait);
        }
    }
    // Reached when no attempt got a 200. Only the last error is logged, and nothing is raised, so
    // the sign-in goes on.
    qCWarning(lcSession).noquote() << QString(u"Google sign-in backend warning: "_s + lastError);
}

} // namespace

namespace desktop_browser_sign_in {

QString errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    if (const auto *identity = dynamic_cast<const engine::IdentityError *>(&error))
        return identity->message().isEmpty() ? identity->code() : identity->message();
    return QString::fromUtf8(error.what());
}

namespace {

// Opens the hosted page and waits for its callback; "cancelled" when the user gave up.
QCoro::Task<DesktopAuthResult> browserRoundTrip(QString provider, QString logPrefix)
{
    // Lives in the coroutine frame, so it outlasts the suspension below, and its destructor closes
    // the port when an exception leaves this function.
    DesktopAuthServer server;
    if (hooks().wait)
        server.setWaitForTesting(*hooks().wait);
    // Has to come before the launch, since the page address contains the port.
    const quint16 port = server.start();
    qCInfo(lcSession).noquote() << QString(logPrefix + u": launching browser for Windows auth on port "_s + QString::number(port));

    // A launcher that throws and one that returns false are treated alike.
    bool launched = false;
    try {
        launched = engine::facility<engine::UrlLauncher>().launch(hostedPageUrl(port, server.expectedState(), provider));
    } catch (const std::exception &) {
        launched = false;
    }
    if (!launched) {
        // Without a browser no callback can be expected, so the port closes now instead of after
        // the full wait.
        server.close();
        throw AppError(u"Could not launch default browser for sign-in."_s);
    }

    const DesktopAuthResult result = co_await server.waitForResult();
    // The time limit, an error from the page and a callback without a usable token all end as
    // "cancelled". An accessToken alone is not enough, because isSuccess() asks for an idToken or
    // a firebaseIdToken.
    if (result.error == u"cancelled"_s || !result.isSuccess())
        throw AppError(u"cancelled"_s);
    co_return result;
}

engine::IdpCredential credentialOf(const DesktopAuthResult &result, const QString &provider)
{
    // Missing tokens become empty texts, and an empty provider stands for Google.
    engine::IdpCredential credential;
    credential.providerId = provider.isEmpty() ? u"google.com"_s : provider;
    credential.idToken = result.idToken.value_or(QString());
    credential.accessToken = result.accessToken.value_or(QString());
    return credential;
}

} // namespace

QCoro::Task<engine::UserCredential> run(QString provider, QString logPrefix, QString failureText)
{
    const DesktopAuthResult result = co_await browserRoundTrip(provider, logPrefix);
    auto &identity = engine::facility<engine::IdentityClient>();
    if (present(result.idToken)) {
        const engine::IdpCredential credential = credentialOf(result, provider);
        // Held outside the try block so that a failed attempt falls through to the custom token
        // instead of leaving the function.
        std::optional<engine::UserCredential> signedIn;
        try {
            signedIn = co_await identity.signInWithCredential(credential);
        } catch (const std::exception &error) {
            qCWarning(lcSession).noquote() << QString(logPrefix + u": signInWithCredential failed ("_s + errorText(error)
                                                      + u"), attempting custom token fallback"_s);
        }
        if (signedIn)
            co_return *signedIn;
    }
    // Reached when there was no idToken or signing in with it failed. An exception from
    // signInWithCustomToken() is not caught here and reaches the caller in place of failureText.
    if (present(result.firebaseIdToken)) {
        const std::optional<QString> customToken = co_await exchangeForCustomToken(*result.firebaseIdToken, logPrefix);
        if (customToken)
            co_return co_await identity.signInWithCustomToken(*customToken);
    }
    throw AppError(failureText);
}

QCoro::Task<> reauthenticate(QString provider, QString logPrefix)
{
    const DesktopAuthResult result = co_await browserRoundTrip(provider, logPrefix);
    // Only the provider's own token proves the user again; a session token of ours would not.
    if (!present(result.idToken))
        throw AppError(u"cancelled"_s);
    // A refusal by the identity client is not caught, so the caller sees its error.
    const engine::IdpCredential credential = credentialOf(result, provider);
    co_await engine::facility<engine::IdentityClient>().reauthenticateWithCredential(credential);
}

QCoro::Task<> pause(std::chrono::milliseconds duration)
{
    // The hook is copied before the await, so replacing or resetting the hooks while it is
    // suspended does not destroy the function being run.
    if (hooks().pause) {
        const Pause replaced = hooks().pause;
        co_await replaced(duration);
        co_return;
    }
    co_await QCoro::sleepFor(duration);
}

void setWaitForTesting(std::chrono::milliseconds wait)
{
    hooks().wait = wait;
}

void setPauseForTesting(Pause pause)
{
    hooks().pause = std::move(pause);
}

void setNotifyTimeoutForTesting(std::chrono::milliseconds timeout)
{
    hooks().notifyTimeout = timeout;
}

std::chrono::milliseconds notifyTimeout(std::chrono::milliseconds standard)
{
    return hooks().notifyTimeout.value_or(standard);
}

void resetForTesting()
{
    hooks() = Hooks{};
}

} // namespace desktop_browser_sign_in

QCoro::Task<engine::UserCredential> GoogleAuthService::_signInWindows()
{
    // The empty provider leaves "provider" out of the page address and selects google.com in
    // credentialOf().
    co_return co_await desktop_browser_sign_in::run(QString(), u"Google sign-in"_s,
                                                    u"Failed to complete Google authentication on Windows."_s);
}

QCoro::Task<> GoogleAuthService::signIn()
{
    // Up to and including idToken() a failure reaches the caller; from the notification on,
    // failures are logged and the user stays signed in.
    const engine::UserCredential credential = co_await _signInWindows();
    if (!credential.user)
        throw AppError(u"Sign-in succeeded but user is null"_s);
    const QString uid = credential.user->uid;
    const QString token = co_await engine::facility<engine::IdentityClient>().idToken();

    co_await notifyBackendOfGoogleSignIn(token);

    // Registration comes first because the heartbeat's revocation listener needs the session id it
    // saves. registerSession() reports its own failures as an empty result, so the heartbeat
    // starts even then and looks for an id on each tick.
    try {
        SessionService sessions;
        co_await sessions.registerSession();
        sessions.startHeartbeat();
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Google sign-in session registration warning: "_s + errorText(error));
    }
    // A block of its own, so that a failed registration does not keep the login from being logged.
    try {
        co_await AnalyticsService::logLogin(u"google"_s);
        co_await AnalyticsService::logLogin(uid);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Google sign-in analytics warning: "_s + errorText(error));
    }
}
