/*
 * Sends the account requests of the sign-in, sign-up and verification screens to the backend as
 * coroutines. A call builds a Request, awaits backend_request::send, and then either hands the
 * HTTP status back for the caller to judge or turns anything but 200 into an AppError or false.
 * The calls differ mainly in where the token comes from: none, one passed in, or one fetched from
 * the identity client just before sending. Deleting an account has a second route through the
 * identity client, used when the backend route raises.
 */
#include "Authentication/auth_requests.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace auth_requests {

QCoro::Task<int> sendPasswordReset(QString email)
{
    const backend_request::Request request{.method = "POST",
                                           .path = u"/send-password-reset"_s,
                                           .body = QJsonObject{{u"email"_s, email}},
                                           .token = backend_request::TokenSource::None,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status;
}

QCoro::Task<int> sendVerificationEmail(QString token, std::chrono::milliseconds timeout)
{
    const backend_request::Request request{.method = "POST",
                                           .path = u"/send-verification-email"_s,
                                           .givenToken = token,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = timeout};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status;
}

QCoro::Task<int> uploadProfile(QString token, QJsonObject profile)
{
    const backend_request::Request request{.method = "POST",
                                           .path = u"/auth/signup"_s,
                                           .body = profile,
                                           .givenToken = token,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = profileTimeout};
    const auto answer = co_await backend_request::send(request);
    co_return answer.status;
}

// Unlike the calls above, this one judges the status itself: false means a 200 answer without a
// text "dob", while any other status, 0 included, raises, so a failed load is not mistaken for a
// missing profile.
QCoro::Task<bool> hasProfile()
{
    const backend_request::Request request{.method = "GET",
                                           .path = u"/user/credentials"_s,
                                           .headers = backend_request::HeaderSet::Plain,
                                           .timeout = profileTimeout};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(u"Could not load your profile."_s);
    co_return answer.objectOrEmpty().value(u"dob"_s).isString();
}

} // namespace auth_requests

namespace Widgets {

QCoro::Task<> sendEmail()
{
    auto &identity = engine::facility<engine::IdentityClient>();
    if (!identity.currentUser())
        throw AppError(u"No user logged in"_s);
    const QString token = co_await identity.idToken();
    const backend_request::Request request{.method = "POST",
                                           .path = u"/send-welcome-email"_s,
                                           .givenToken = token,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200) {
        // The answer's body goes to the log for diagnosis, while the caller gets a fixed text.
        qCWarning(lcSession).noquote() << "E-mail not sent:" << QString::fromUtf8(answer.body);
        throw AppError(u"Email sending failed."_s);
    }
}

QCoro::Task<bool> deleteUnverifiedUser()
{
    auto &identity = engine::facility<engine::IdentityClient>();
    const auto user = identity.currentUser();
    if (!user || user->emailVerified)
        co_return false;
    // co_await is not allowed inside a catch handler, so the handler just clears this flag and the
    // fallback deletion runs after it.
    bool viaBackend = true;
    int status = 0;
    try {
        const QString token = co_await identity.idToken(true);
        const backend_request::Request request{.method = "DELETE",
                                               .path = u"/account/delete"_s,
                                               .givenToken = token,
                                               .headers = backend_request::HeaderSet::Plain};
        const auto answer = co_await backend_request::send(request);
        status = answer.status;
    } catch (const std::exception &) {
        viaBackend = false;
    }
    if (viaBackend) {
        // A status other than 200 counts as a refusal and ends here; the direct deletion below is
        // for a token fetch or a send that raised.
        if (status != 200)
            co_return false;
        // The identity is gone on the service; end the local session too.
        try {
            // A failed sign-out is swallowed because the account is already deleted, and that is
            // what the result reports.
            co_await identity.signOut();
        } catch (const std::exception &) {
        }
        co_return true;
    }
    try {
        // deleteUser reports failure by raising, so getting past this line is what counts as
        // success.
        co_await identity.deleteUser();
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace Widgets
