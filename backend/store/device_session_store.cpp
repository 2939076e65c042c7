/*
 * Records sign-ins as rows of device_sessions and moves them from active to revoked, a one-way
 * step: no statement here clears is_revoked or deletes a row. create() hands out the id by which
 * stateOf, touch and revoke later find the session, each time together with the uid. The bulk
 * revocations read the ids first and update afterwards.
 */
#include "store/device_session_store.h"

#include "store/database.h"

#include <QDateTime>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
// Going to UTC with milliseconds gives times one common form, so the ORDER BY clauses below can
// sort the text and get time order: 14:00 at UTC+2 is stored ending in T12:00:00.000Z.
QString isoOf(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}
} // namespace

QString DeviceSessionStore::create(const QString &uid, const Device &device, const QDateTime &now)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Both times start as the same now, so a session that was never touched still has a place in
    // the order by last activity.
    _db.exec(uR"(INSERT INTO device_sessions (session_id, uid, device_name, device_type, platform,
                 ip_address, location, is_revoked, created_at, last_active_at)
                 VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?))"_s,
             {id, uid, device.deviceName, device.deviceType, device.platform, device.ipAddress,
              device.location, isoOf(now), isoOf(now)});
    return id;
}

DeviceSessionStore::State DeviceSessionStore::stateOf(const QString &uid, const QString &sessionId)
{
    const QVariant revoked = _db.scalar(u"SELECT is_revoked FROM device_sessions WHERE session_id = ? AND uid = ?"_s,
                                        {sessionId, uid});
    // A stored 0 is a valid value, so an active session is not mistaken for a missing row.
    if (!revoked.isValid())
        return State::Unknown;
    return revoked.toInt() != 0 ? State::Revoked : State::Active;
}

bool DeviceSessionStore::touch(const QString &uid, const QString &sessionId, const QDateTime &now)
{
    // Checking is_revoked inside the UPDATE makes test and change one step, so a revoked session
    // cannot be refreshed. SQLite counts matched rows even if the value stays the same, so a
    // repeat within one millisecond still gives true.
    auto query = _db.exec(u"UPDATE device_sessions SET last_active_at = ? WHERE session_id = ? AND uid = ? AND is_revoked = 0"_s,
                          {isoOf(now), sessionId, uid});
    return query.numRowsAffected() > 0;
}

bool DeviceSessionStore::revoke(const QString &uid, const QString &sessionId)
{
    // A second call for the same session matches no row and gives false, so true marks the call
    // that did the revoking.
    auto query = _db.exec(u"UPDATE device_sessions SET is_revoked = 1 WHERE session_id = ? AND uid = ? AND is_revoked = 0"_s,
                          {sessionId, uid});
    return query.numRowsAffected() > 0;
}

QStringList DeviceSessionStore::revokeOthers(const QString &uid, const QString &keepSessionId)
{
    QStringList ids;
    // The ids are collected before the update, since afterwards the rows no longer match
    // is_revoked = 0. Both statements need the same condition, or the returned ids would differ
    // from the revoked ones. With A, B and C active and B kept, the result holds A and C.
    auto query = _db.exec(u"SELECT session_id FROM device_sessions WHERE uid = ? AND is_revoked = 0 AND session_id <> ?"_s,
                          {uid, keepSessionId});
    while (query.next())
        ids << query.value(0).toString();
    _db.exec(u"UPDATE device_sessions SET is_revoked = 1 WHERE uid = ? AND is_revoked = 0 AND session_id <> ?"_s,
             {uid, keepSessionId});
    return ids;
}

QStringList DeviceSessionStore::revokeAll(const QString &uid)
{
    QStringList ids;
    // Reads before it updates for the same reason as revokeOthers; a user without active sessions
    // gets an empty list.
    auto query = _db.exec(u"SELECT session_id FROM device_sessions WHERE uid = ? AND is_revoked = 0"_s, {uid});
    while (query.next())
        ids << query.value(0).toString();
    _db.exec(u"UPDATE device_sessions SET is_revoked = 1 WHERE uid = ? AND is_revoked = 0"_s, {uid});
    return ids;
}

QJsonArray DeviceSessionStore::listActive(const QString &uid)
{
    QJsonArray list;
    // The values are read by position below, so the column order matters. As the condition admits
    // only unrevoked rows, is_revoked comes out false in each entry.
    auto query = _db.exec(uR"(SELECT session_id, device_name, device_type, platform, ip_address, location,
                                     is_revoked, created_at, last_active_at
                              FROM device_sessions WHERE uid = ? AND is_revoked = 0
                              ORDER BY last_active_at DESC, created_at DESC)"_s,
                          {uid});
    while (query.next()) {
        list.append(QJsonObject{
            {u"session_id"_s, query.value(0).toString()},
            {u"device_name"_s, query.value(1).toString()},
            {u"device_type"_s, query.value(2).toString()},
            {u"platform"_s, query.value(3).toString()},
            {u"ip_address"_s, query.value(4).toString()},
            {u"location"_s, query.value(5).toString()},
            {u"is_revoked"_s, query.value(6).toInt() != 0},
            {u"created_at"_s, query.value(7).toString()},
            {u"last_active_at"_s, query.value(8).toString()},
        });
    }
    return list;
}

std::optional<QString> DeviceSessionStore::currentFor(const QString &uid, const QString &platform,
                                                      const QString &deviceName)
{
    // Platform and device name must both match exactly. Of two active sessions last used at 10:00
    // and 12:00 the later one is given; if all matching sessions are revoked, there is no result.
    const QVariant id = _db.scalar(uR"(SELECT session_id FROM device_sessions
                                       WHERE uid = ? AND platform = ? AND device_name = ? AND is_revoked = 0
                                       ORDER BY last_active_at DESC, created_at DESC LIMIT 1)"_s,
                                   {uid, platform, deviceName});
    if (!id.isValid())
        return std::nullopt;
    return id.toString();
}

} // namespace backend
