/*
 * Fetches the signed-in user's ID token, answers a signed-out state as the caller chose, and turns
 * an IdentityError into an AppError with the same message.
 */
#include "Services/Backend/identity_token.h"

#include "Utils/app_error.h"
#include "engine/identity_client.h"

using namespace Qt::StringLiterals;

namespace identity_token {

QCoro::Task<QString> fetch(WhenSignedOut whenSignedOut)
{
    // No identity client means nobody can be signed in.
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity || !identity->currentUser()) {
        if (whenSignedOut == WhenSignedOut::Raise)
            throw AppError(u"Not authenticated"_s);
        co_return QString();
    }
    try {
        // Awaited inside the try, so that a failure during the wait is caught here too.
        co_return co_await identity->idToken(false);
    } catch (const engine::IdentityError &error) {
        throw AppError(error.message());
    }
}

} // namespace identity_token
