#pragma once

#include <QCoroTask>
#include <QString>

// The identity token as both token functions take it from the identity client.
namespace identity_token {

enum class WhenSignedOut { Raise, GiveEmpty };

// The current user's ID token (the identity client renews it itself; the app never forces a
// refresh). Signed out, or without an identity client: "Not authenticated" or an empty text.
// A failure of the identity client reaches the caller as AppError.
QCoro::Task<QString> fetch(WhenSignedOut whenSignedOut);

} // namespace identity_token
