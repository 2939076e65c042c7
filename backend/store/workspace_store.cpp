#include "store/workspace_store.h"
#include "store/stored_values.h"

#include "store/database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::isoText;

} // namespace

bool WorkspaceStore::isServerKey(const QString &key)
{
    static const QStringList keys = {u"id"_s, u"owner_uid"_s, u"owner_name"_s, u"access"_s,
                                     u"collaborator_count"_s, u"created_at"_s, u"updated_at"_s};
    return keys.contains(key);
}

QString WorkspaceStore::create(const QString &ownerUid, const QJsonObject &fields,
                               const QDateTime &now)
{
    QJsonObject data;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!isServerKey(it.key()))
            data.insert(it.key(), it.value());
    }
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO workspaces (id, owner_uid, data, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?)"_s,
             {id, ownerUid, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact)),
              isoText(now), isoText(now)});
    return id;
}

void WorkspaceStore::share(const QString &workspaceId, const QString &uid, const QString &access,
                           const QDateTime &now)
{
    if (access != u"read"_s && access != u"write"_s)
        throw std::invalid_argument("a share gives read or write access");
    _db.exec(u"INSERT INTO workspace_shares (workspace_id, uid, access, created_at) "
             "VALUES (?, ?, ?, ?) "
             "ON CONFLICT (workspace_id, uid) DO UPDATE SET access = excluded.access"_s,
             {workspaceId, uid, access, isoText(now)});
}

QString WorkspaceStore::accessOf(const QString &workspaceId, const QString &uid)
{
    return _db.scalar(u"SELECT CASE WHEN w.owner_uid = ? THEN 'owner' ELSE s.access END "
                      "FROM workspaces w LEFT JOIN workspace_shares s "
                      "ON s.workspace_id = w.id AND s.uid = ? "
                      "WHERE w.id = ? AND (w.owner_uid = ? OR s.uid IS NOT NULL)"_s,
                      {uid, uid, workspaceId, uid})
        .toString();
}

QJsonArray WorkspaceStore::listFor(const QString &uid)
{
    return select(uid, {});
}

QByteArray WorkspaceStore::listBytesFor(const QString &uid)
{
    // The studio asks for the list on every screen that shows it; it changes far less often.
    return _db.cachedRead(u"workspaces\n"_s + uid,
                          [&] { return QJsonDocument(select(uid, {})).toJson(QJsonDocument::Compact); });
}

QJsonObject WorkspaceStore::getFor(const QString &workspaceId, const QString &uid)
{
    const auto list = select(uid, workspaceId);
    return list.isEmpty() ? QJsonObject() : list.first().toObject();
}

void WorkspaceStore::update(const QString &workspaceId, const QJsonObject &fields,
                            const QDateTime &now)
{
    const auto stored = _db.scalar(u"SELECT data FROM workspaces WHERE id = ?"_s, {workspaceId});
    if (!stored.isValid())
        return;
    auto data = QJsonDocument::fromJson(stored.toString().toUtf8()).object();
    stored::mergeFields(data, fields, &WorkspaceStore::isServerKey);
    _db.exec(u"UPDATE workspaces SET data = ?, updated_at = ? WHERE id = ?"_s,
             {stored::compact(data), isoText(now), workspaceId});
}

void WorkspaceStore::remove(const QString &workspaceId)
{
    Database::Transaction transaction(_db);
    _db.exec(u"DELETE FROM social_posts WHERE workspace_id = ?"_s, {workspaceId});
    _db.exec(u"UPDATE projects SET workspace_id = NULL WHERE workspace_id = ?"_s, {workspaceId});
    _db.exec(u"DELETE FROM workspace_shares WHERE workspace_id = ?"_s, {workspaceId});
    _db.exec(u"DELETE FROM workspaces WHERE id = ?"_s, {workspaceId});
    transaction.commit();
}

QJsonArray WorkspaceStore::select(const QString &uid, const QString &onlyId)
{
    // The caller's workspaces are found through the owner and share indexes, not by reading
    // every workspace; one workspace by its key.
    static const QString columns =
        u"SELECT w.id, w.owner_uid, w.data, w.created_at, w.updated_at, "
        "CASE WHEN w.owner_uid = ? THEN 'owner' ELSE s.access END, "
        "COALESCE(NULLIF(u.display_name, ''), u.email), "
        "(SELECT COUNT(*) FROM workspace_shares c WHERE c.workspace_id = w.id) "
        "FROM workspaces w "
        "LEFT JOIN workspace_shares s ON s.workspace_id = w.id AND s.uid = ? "
        "LEFT JOIN users u ON u.uid = w.owner_uid "_s;
    auto query = onlyId.isEmpty()
                     ? _db.exec(columns
                                    + u"WHERE w.id IN (SELECT id FROM workspaces WHERE owner_uid = ? "
                                      "UNION ALL SELECT workspace_id FROM workspace_shares WHERE uid = ?) "
                                      "ORDER BY w.owner_uid = ? DESC, w.created_at, w.id"_s,
                                {uid, uid, uid, uid, uid})
                     : _db.exec(columns + u"WHERE w.id = ? AND (w.owner_uid = ? OR s.uid IS NOT NULL)"_s,
                                {uid, uid, onlyId, uid});
    QJsonArray list;
    while (query.next()) {
        auto workspace = QJsonDocument::fromJson(query.value(2).toString().toUtf8()).object();
        workspace.insert(u"id"_s, query.value(0).toString());
        workspace.insert(u"owner_uid"_s, query.value(1).toString());
        workspace.insert(u"created_at"_s, query.value(3).toString());
        workspace.insert(u"updated_at"_s, query.value(4).toString());
        workspace.insert(u"access"_s, query.value(5).toString());
        workspace.insert(u"owner_name"_s, query.value(6).isNull() ? QJsonValue()
                                                                   : query.value(6).toString());
        workspace.insert(u"collaborator_count"_s, query.value(7).toInt());
        list.append(workspace);
    }
    return list;
}

void WorkspaceStore::removeUser(const QString &uid)
{
    _db.exec(u"DELETE FROM social_posts WHERE workspace_id IN "
             "(SELECT id FROM workspaces WHERE owner_uid = ?)"_s, {uid});
    _db.exec(u"DELETE FROM workspace_shares WHERE uid = ?"_s, {uid});
    _db.exec(u"DELETE FROM workspaces WHERE owner_uid = ?"_s, {uid});
}

} // namespace backend
