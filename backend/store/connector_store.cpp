/*
 * Runs the SQL behind a workspace's connector links, webhooks, recorded deliveries, backup records
 * and design assets, keeping no state of its own beyond the shared Database. Times arrive as text
 * and are stored as given, so every "newest" or "oldest" here relies on callers using one sortable
 * format. JSON is written through stored::compact and parsed again when read. Rows have to exist
 * before they can be marked: touch needs a link from connect, and markTriggered a webhook from
 * addWebhook. Backup rows describe files by name and size; the files themselves are not opened
 * here.
 */
#include "store/connector_store.h"

#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::newId;
using stored::nullableText;
using stored::parsedObject;

// Reads columns by position, so it fits only a query that selects webhookColumns in that order.
// The hook address comes out as stored, still sealed. Column 5 goes through nullableText because
// addWebhook leaves it unset and markTriggered fills it later.
QJsonObject webhookFrom(QSqlQuery &query)
{
    return QJsonObject{{u"id"_s, query.value(0).toString()},
                       {u"workspace_id"_s, query.value(1).toString()},
                       {u"event_type"_s, query.value(2).toString()},
                       {u"hook_url"_s, query.value(3).toString()},
                       {u"created_at"_s, query.value(4).toString()},
                       {u"last_triggered_at"_s, nullableText(query.value(5))}};
}

// Shared by both webhook queries so that they agree with the indexes in webhookFrom. Append new
// columns at the end, or the indexes there have to move too.
const QString webhookColumns = u"id, workspace_id, event_type, hook_url, created_at, last_triggered_at"_s;

} // namespace

std::optional<ConnectorStore::Link> ConnectorStore::link(const QString &workspaceId, const QString &service)
{
    auto query = _db.exec(u"SELECT data, connected_by, connected_at, last_used_at FROM connector_links "
                          "WHERE workspace_id = ? AND service = ?"_s,
                          {workspaceId, service});
    if (!query.next())
        return std::nullopt;
    // A NULL last_used_at turns into an empty string here, so callers test lastUsedAt for
    // emptiness to find a link without a recorded use.
    return Link{.data = parsedObject(query.value(0).toString()),
                .connectedBy = query.value(1).toString(),
                .connectedAt = query.value(2).toString(),
                .lastUsedAt = query.value(3).toString()};
}

void ConnectorStore::connect(const QString &workspaceId, const QString &service, const QString &uid,
                             const QJsonObject &data, const QString &now)
{
    // The conflict clause makes a second connect replace the first, so a workspace holds one link
    // per service. last_used_at is not in the update list and therefore survives a reconnect, even
    // when another user or account takes over the link.
    _db.exec(u"INSERT INTO connector_links (workspace_id, service, data, connected_by, connected_at) "
             "VALUES (?, ?, ?, ?, ?) ON CONFLICT(workspace_id, service) DO UPDATE SET "
             "data = excluded.data, connected_by = excluded.connected_by, connected_at = excluded.connected_at"_s,
             {workspaceId, service, stored::compact(data), uid, now});
}

bool ConnectorStore::disconnect(const QString &workspaceId, const QString &service)
{
    auto query = _db.exec(u"DELETE FROM connector_links WHERE workspace_id = ? AND service = ?"_s, {workspaceId, service});
    // False means there was no such link, so a repeated disconnect can be told from the one that
    // removed the row.
    return query.numRowsAffected() > 0;
}

void ConnectorStore::touch(const QString &workspaceId, const QString &service, const QString &now)
{
    // An update alone, not an upsert: a touch that arrives after a disconnect matches no row and
    // does not bring the link back.
    _db.exec(u"UPDATE connector_links SET last_used_at = ? WHERE workspace_id = ? AND service = ?"_s,
             {now, workspaceId, service});
}

QJsonObject ConnectorStore::addWebhook(const QString &workspaceId, const QString &eventType, const QString &hookUrl,
                                       const QString &uid, const QString &now, const SecretBox &secrets)
{
    // The id is made before the insert because the seal's label is derived from it. Opening the
    // address later needs the label of the same id, so a row's id must not change while its sealed
    // address stays.
    const auto id = newId();
    _db.exec(u"INSERT INTO automation_webhooks (id, workspace_id, event_type, hook_url, created_by, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, eventType, secrets.seal(hookUrl, secret_label::automationHook(id)), uid, now});
    // Reads the row back so the caller gets the same map as from webhooks(), with the address
    // sealed. The dereference depends on the insert above having stored the row.
    return *webhook(id);
}

QList<QJsonObject> ConnectorStore::webhooks(const QString &workspaceId)
{
    // The id settles the order of hooks created at the same time, which keeps the list stable
    // between calls.
    auto query = _db.exec(u"SELECT "_s + webhookColumns
                              + u" FROM automation_webhooks WHERE workspace_id = ? ORDER BY created_at, id"_s,
                          {workspaceId});
    QList<QJsonObject> hooks;
    while (query.next())
        hooks << webhookFrom(query);
    return hooks;
}

std::optional<QJsonObject> ConnectorStore::webhook(const QString &id)
{
    auto query = _db.exec(u"SELECT "_s + webhookColumns + u" FROM automation_webhooks WHERE id = ?"_s, {id});
    if (!query.next())
        return std::nullopt;
    return webhookFrom(query);
}

bool ConnectorStore::deleteWebhook(const QString &id)
{
    // Matches on the id alone. A caller that must check the workspace first can take workspace_id
    // from webhook(id).
    return _db.exec(u"DELETE FROM automation_webhooks WHERE id = ?"_s, {id}).numRowsAffected() > 0;
}

void ConnectorStore::markTriggered(const QString &id, const QString &now)
{
    _db.exec(u"UPDATE automation_webhooks SET last_triggered_at = ? WHERE id = ?"_s, {now, id});
}

void ConnectorStore::recordDelivery(const QString &workspaceId, const QString &target, const QString &targetId,
                                    const QString &eventType, const QJsonObject &payload, const QString &now)
{
    // COALESCE stores an empty string when the target id is bound as NULL, so a delivery without a
    // specific target still has a comparable value in target_id.
    _db.exec(u"INSERT INTO connector_deliveries (id, workspace_id, target, target_id, event_type, payload, created_at) "
             "VALUES (?, ?, ?, COALESCE(?, ''), ?, ?, ?)"_s,
             {newId(), workspaceId, target, targetId, eventType, stored::compact(payload), now});
}

int ConnectorStore::deliveryCount(const QString &workspaceId, const QString &target, const QString &targetId)
{
    // Without a target id the count covers the whole target, including deliveries that do name an
    // id. With two deliveries for one id and one for another, the count is 3 here and 2 when the
    // first id is given.
    if (targetId.isEmpty())
        return _db.scalar(u"SELECT COUNT(*) FROM connector_deliveries WHERE workspace_id = ? AND target = ?"_s,
                          {workspaceId, target}).toInt();
    return _db.scalar(u"SELECT COUNT(*) FROM connector_deliveries WHERE workspace_id = ? AND target = ? AND target_id = ?"_s,
                      {workspaceId, target, targetId}).toInt();
}

void ConnectorStore::addBackup(const QString &workspaceId, const QString &kind, const QString &fileName,
                               const QString &storedName, qint64 size, int itemCount, const QString &now)
{
    _db.exec(u"INSERT INTO drive_backups (id, workspace_id, kind, file_name, stored_name, size, item_count, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {newId(), workspaceId, kind, fileName, storedName, size, itemCount, now});
}

ConnectorStore::BackupItems ConnectorStore::backupItems(const QString &workspaceId)
{
    // Both lists hold the parsed data column only. Text that is not a JSON object gives an empty
    // object instead of being skipped, so the array sizes still equal the row counts.
    BackupItems items;
    auto posts = _db.exec(u"SELECT data FROM social_posts WHERE workspace_id = ? ORDER BY created_at"_s, {workspaceId});
    while (posts.next())
        items.posts.append(QJsonDocument::fromJson(posts.value(0).toString().toUtf8()).object());
    auto projects = _db.exec(u"SELECT data FROM projects WHERE workspace_id = ? ORDER BY created_at"_s, {workspaceId});
    while (projects.next())
        items.projects.append(QJsonDocument::fromJson(projects.value(0).toString().toUtf8()).object());
    return items;
}

QJsonObject ConnectorStore::backupCounts(const QString &workspaceId)
{
    // Both keys start at zero because GROUP BY gives no row for a kind without backups. Three
    // uploads and no server backup give uploads 3 and server_backups 0.
    QJsonObject counts{{u"uploads"_s, 0}, {u"server_backups"_s, 0}};
    auto query = _db.exec(u"SELECT kind, COUNT(*) FROM drive_backups WHERE workspace_id = ? GROUP BY kind"_s, {workspaceId});
    while (query.next())
        counts.insert(query.value(0).toString() == u"upload"_s ? u"uploads"_s : u"server_backups"_s, query.value(1).toInt());
    return counts;
}

std::optional<QString> ConnectorStore::lastBackupAt(const QString &workspaceId)
{
    // MAX over no rows still yields one row holding NULL, so a null value has to count as "no
    // backup" just like an invalid one.
    const auto value = _db.scalar(u"SELECT MAX(created_at) FROM drive_backups WHERE workspace_id = ?"_s, {workspaceId});
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QStringList ConnectorStore::backupFiles(const QString &workspaceId)
{
    // Gives the stored names, not the ones shown to users, and in no set order.
    auto query = _db.exec(u"SELECT stored_name FROM drive_backups WHERE workspace_id = ?"_s, {workspaceId});
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QJsonArray ConnectorStore::backups(const QString &workspaceId)
{
    // rowid separates backups with the same created_at, putting the later insert first.
    auto query = _db.exec(u"SELECT id, kind, file_name, size, created_at FROM drive_backups WHERE workspace_id = ? "
                          "ORDER BY created_at DESC, rowid DESC"_s,
                          {workspaceId});
    QJsonArray list;
    while (query.next())
        list.append(QJsonObject{{u"id"_s, query.value(0).toString()},
                                {u"kind"_s, query.value(1).toString()},
                                {u"file_name"_s, query.value(2).toString()},
                                {u"size"_s, query.value(3).toLongLong()},
                                {u"created_at"_s, query.value(4).toString()}});
    return list;
}

std::optional<ConnectorStore::BackupFile> ConnectorStore::backupFile(const QString &workspaceId, const QString &backupId)
{
    // The workspace is part of the condition, so the id of another workspace's backup gives
    // nothing, exactly like an unknown id.
    auto query = _db.exec(u"SELECT file_name, stored_name FROM drive_backups WHERE workspace_id = ? AND id = ?"_s,
                          {workspaceId, backupId});
    if (!query.next())
        return std::nullopt;
    return BackupFile{query.value(0).toString(), query.value(1).toString()};
}

QJsonObject ConnectorStore::addAsset(const QString &workspaceId, const QString &provider, QJsonObject asset,
                                     const QString &now)
{
    // The asset is the method's own copy. These three keys overwrite whatever the caller had under
    // the same names, so the JSON agrees with the row's columns, and the returned object is the
    // one that was stored.
    const auto id = newId();
    asset.insert(u"id"_s, id);
    asset.insert(u"provider"_s, provider);
    asset.insert(u"created_at"_s, now);
    _db.exec(u"INSERT INTO design_assets (id, workspace_id, provider, data, created_at) VALUES (?, ?, ?, ?, ?)"_s,
             {id, workspaceId, provider, stored::compact(asset), now});
    return asset;
}

QList<QJsonObject> ConnectorStore::assets(const QString &workspaceId)
{
    // Returns the stored JSON alone; id, provider and created_at are in it because addAsset put
    // them there.
    auto query = _db.exec(u"SELECT data FROM design_assets WHERE workspace_id = ? ORDER BY created_at DESC, id"_s,
                          {workspaceId});
    QList<QJsonObject> list;
    while (query.next())
        list << parsedObject(query.value(0).toString());
    return list;
}

std::optional<QString> ConnectorStore::assetWorkspace(const QString &id)
{
    const auto value = _db.scalar(u"SELECT workspace_id FROM design_assets WHERE id = ?"_s, {id});
    // An invalid value means no row has this id. deleteAsset does not look at the workspace, so
    // this is how a caller finds out whose asset it is about to delete.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool ConnectorStore::deleteAsset(const QString &id)
{
    return _db.exec(u"DELETE FROM design_assets WHERE id = ?"_s, {id}).numRowsAffected() > 0;
}

} // namespace backend
