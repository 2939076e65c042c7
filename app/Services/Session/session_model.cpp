/*
 * Turns one JSON object from the backend into a SessionModel, strict about kinds but lenient about
 * absence: a missing or null field falls back to a default, while a value of the wrong kind raises
 * AppError.
 */
#include "Services/Session/session_model.h"

#include "Utils/app_error.h"

#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

QString textOrEmpty(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw AppError(u"Session field \"%1\" is not text"_s.arg(key));
    return value.toString();
}

} // namespace

SessionModel SessionModel::fromJson(const QJsonObject &json)
{
    SessionModel session;
    session.sessionId = textOrEmpty(json, u"session_id"_s);
    session.deviceName = textOrEmpty(json, u"device_name"_s);
    // The text is dropped; the call is made for its check alone, so a device_type that is not text
    // still raises. The same holds for created_at below.
    textOrEmpty(json, u"device_type"_s);
    session.platform = textOrEmpty(json, u"platform"_s);
    session.ipAddress = textOrEmpty(json, u"ip_address"_s);
    session.location = textOrEmpty(json, u"location"_s);
    const QJsonValue revoked = json.value(u"is_revoked"_s);
    if (revoked.isBool())
        session.isRevoked = revoked.toBool();
    else if (!revoked.isUndefined() && !revoked.isNull())
        throw AppError(u"Session field \"is_revoked\" is not a flag"_s);
    textOrEmpty(json, u"created_at"_s);
    // Ends up in local time: 10:00 UTC becomes 12:00 on a machine two hours ahead.
    const QDateTime lastActive = QDateTime::fromString(textOrEmpty(json, u"last_active_at"_s), Qt::ISODateWithMs);
    session.lastActiveAt = lastActive.isValid() ? lastActive.toLocalTime() : QDateTime::currentDateTime();
    return session;
}
