#pragma once

#include "engine/identity_client.h"

#include <QString>

class QJsonObject;

// How the identity service's refusals become IdentityError codes, named as the SDK names them.
namespace identity_errors {

// The code text of a server error code such as "EMAIL_NOT_FOUND" or "WEAK_PASSWORD : ...";
// "unknown" when we do not know it.
QString codeForServerError(const QString &serverMessage);

// A readable English message for a code text.
QString messageForCode(const QString &code);

// The error for a refusal of the service. An unknown server code keeps the server's text.
engine::IdentityError fromServerMessage(const QString &serverMessage);

// The error for an HTTP answer that is not a success: the JSON error body when there is
// one, else the status.
engine::IdentityError fromResponse(int httpStatus, const QByteArray &body);

// A request that got no answer (transport failure or time-out).
engine::IdentityError networkFailure(const QString &detail);

// The error for one of our own code texts, with its message.
engine::IdentityError withCode(const QString &code);

// An operation that needs a signed-in user, called with none.
engine::IdentityError noCurrentUser();

// Answers after which the session is over: the service refuses the user or its tokens for good.
bool endsSession(const engine::IdentityError &error);

} // namespace identity_errors
