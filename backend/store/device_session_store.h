#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// Device sessions: one row per signed-in installation of the app, owned by one user.
class DeviceSessionStore {
public:
    explicit DeviceSessionStore(Database &database) : _db(database) {}

    struct Device {
        QString deviceName;
        QString deviceType;
        QString platform;
        QString ipAddress;
        QString location;
    };
    // A new session of the user; gives its id.
    QString create(const QString &uid, const Device &device, const QDateTime &now);

    enum class State { Unknown, Active, Revoked };
    // The state of a session as its owner sees it; another user's session is Unknown.
    State stateOf(const QString &uid, const QString &sessionId);
    // Moves last-active forward; only active sessions of the user.
    bool touch(const QString &uid, const QString &sessionId, const QDateTime &now);
    // Marks one session revoked; false when the user has no such active session.
    bool revoke(const QString &uid, const QString &sessionId);
    // Revokes every active session of the user but the given one; gives the revoked ids.
    QStringList revokeOthers(const QString &uid, const QString &keepSessionId);
    // Revokes every active session of the user; gives the revoked ids.
    QStringList revokeAll(const QString &uid);
    // The user's active sessions, most recently active first, in the app's snake_case form.
    QJsonArray listActive(const QString &uid);
    // The most recently active session of the user on a device, if any.
    std::optional<QString> currentFor(const QString &uid, const QString &platform, const QString &deviceName);

private:
    Database &_db;
};

} // namespace backend
