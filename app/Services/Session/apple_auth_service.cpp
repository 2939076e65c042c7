/*
 * Signs the user in with Apple through the browser, then tells the backend, registers a session
 * and logs the login, in that order. A failure of the provider flow, a missing user or a failed
 * token fetch ends signIn() with an exception. Failures in the later steps are only logged, so a
 * user the provider has accepted is not turned away because the backend is down.
 */
#include "Services/Session/apple_auth_service.h"

#include "Services/Backend/backend_request.h"
#include "Services/Session/google_auth_service.h"
#include "Services/Session/session_service.h"
#include "Services/State/app_config_service.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonObject>

#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using desktop_browser_sign_in::errorText;

// The shared stem matches both "canceled" and "cancelled" in any letter case, and also any longer
// message that contains it.
bool mentionsCancel(const QString &text)
{
    return text.contains(u"cancel"_s, Qt::CaseInsensitive);
}

// Whether a failure of the provider flow means the user gave up.
bool isCancellation(const std::exception &error)
{
    // The codes must match exactly. The text checks below also cover errors of other types, which
    // carry no such code.
    if (const auto *identity = dynamic_cast<const engine::IdentityError *>(&error)) {
        if (identity->code() == u"canceled"_s || identity->code() == u"cancelled"_s || mentionsCancel(identity->message()))
            return true;
    }
    return mentionsCancel(errorText(error)) || mentionsCancel(QString::fromUtf8(error.what()));
}

QCoro::Task<engine::UserCredential> signInWithProvider()
{
    std::exception_ptr failure;
    bool cancelled = false;
    std::optional<engine::UserCredential> credential;
    try {
        credential = co_await desktop_browser_sign_in::run(u"apple.com"_s, u"Apple sign-in"_s,
                                                           u"Failed to complete Apple authentication."_s);
    } catch (const std::exception &error) {
        cancelled = isCancellation(error);
        failure = std::current_exception();
    }
    // Tested before failure, which is set for a cancellation too. In the other order the
    // provider's own error would go out instead of the fixed text "cancelled".
    if (cancelled)
        throw AppError(u"cancelled"_s);
    if (failure)
        std::rethrow_exception(failure);
    // Holds a value whenever this line is reached, since each caught failure has already been
    // thrown again above.
    co_return *credential;
}

QCoro::Task<backend_request::Answer> post(QString path, QString token, std::optional<QJsonValue> body,
                                          std::chrono::milliseconds timeout)
{
    // Kept in a named local because GCC 12 can destroy temporaries inside a co_await expression
    // twice.
    const backend_request::Request request{.method = "POST",
                                           .path = path,
                                           .body = body,
                                           .givenToken = token,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = timeout};
    co_return co_await backend_request::send(request);
}

// Tries up to notifyAttempts times and stops at the first 200 from either route. When all attempts
// fail it logs the last error and returns normally, so signIn() carries on.
QCoro::Task<> notifyBackendOfAppleSignIn(QString token, engine::IdentityUser user)
{
    const QJsonObject body{{u"display_name"_s, user.displayName}, {u"email"_s, user.email}};
    QString lastError;
    for (int attempt = 1; attempt <= AppleAuthService::notifyAttempts; ++attempt) {
        bool transportFailed = false;
        try {
            const auto answer = co_await post(u"/auth/apple"_s, token, QJsonValue(body),
                                              desktop_browser_sign_in::notifyTimeout(AppleAuthService::notifyTimeout));
            if (answer.status == 200)
                co_return;
            if (answer.status == 404) {
                // A backend without the Apple route still knows the Google one.
                const auto fallback = co_await post(u"/auth/google"_s, token, std::nullopt, AppleAuthService::fallbackTimeout);
                if (fallback.status == 200)
                    co_return;
            }
            // Also reached when the fallback was refused, and it then reports the first route's
            // status: 404 followed by 500 gives "Backend error: 404".
            lastError = u"Backend error: "_s + QString::number(answer.status);
        } catch (const std::exception &error) {
            lastError = u"Backend call failed: "_s + errorText(error);
            transportFailed = true;
        }
        // Only an attempt that threw is followed by a pause, and the last attempt never is, as
        // nothing comes after it. The wait is firstRetryPause after attempt 1 and secondRetryPause
        // after later ones.
        if (transportFailed && attempt < AppleAuthService::notifyAttempts) {
            const auto wait = attempt == 1 ? AppleAuthService::firstRetryPause : AppleAuthService::secondRetryPause;
            co_await desktop_browser_sign_in::pause(wait);
        }
    }
    qCWarning(lcSession).noquote() << QString(u"Apple sign-in backend warning: "_s + lastError);
}

} // namespace

QCoro::Task<> AppleAuthService::signIn()
{
    const engine::UserCredential credential = co_await signInWithProvider();
    if (!credential.user)
        throw AppError(u"Sign-in succeeded but user is null"_s);
    const engine::IdentityUser user = *credential.user;
    // Fetched only after the provider flow has finished, so that the identity client has a
    // signed-in user to give a token for.
    const QString token = co_await engine::facility<engine::IdentityClient>().idToken();

    co_await notifyBackendOfAppleSignIn(token, user);

    // This step has its own try, so a failed registration does not skip the analytics below. The
    // heartbeat starts only once registerSession() has returned without throwing.
    try {
        SessionService sessions;
        co_await sessions.registerSession();
        sessions.startHeartbeat();
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Apple sign-in session registration warning: "_s + errorText(error));
    }
    try {
        co_await AnalyticsService::logLogin(u"apple"_s);
        co_await AnalyticsService::logLogin(user.uid);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Apple sign-in analytics warning: "_s + errorText(error));
    }
}
