/*
 * Keeps each connection as one row per scope and service in integration_connections, with its
 * visible state as JSON text beside the sealed credential, and keeps the items in
 * integration_items. The two tables are tied only by equal scope and service text: adding an item
 * looks for no connection, while removing a connection clears both. The credential is read by a
 * method of its own, so the state handed out does not carry it.
 */
#include "store/integration_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Text that is not a JSON object gives an empty object, so a row with unreadable data still counts
// as a connection, only without state.
QJsonObject objectOf(const QVariant &text)
{
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

} // namespace

// The prefix tells account scopes from workspace ids in the shared column: uid "42" becomes
// "user:42".
QString IntegrationStore::userScope(const QString &uid)
{
    return u"user:"_s + uid;
}

std::optional<QJsonObject> IntegrationStore::connection(const QString &scope, const QString &service)
{
    auto query = _db.exec(u"SELECT data FROM integration_connections WHERE scope = ? AND service = ?"_s,
                          {scope, service});
    if (!query.next())
        return std::nullopt;
    return objectOf(query.value(0));
}

void IntegrationStore::save(const QString &scope, const QString &service, const QJsonObject &data,
                            const QDateTime &now, const std::optional<QString> &sealedSecret)
{
    const auto time = stored::isoText(now);
    // The conflict branch leaves the secret out, so an existing row keeps its credential. A new
    // row gets the given one, or an empty string.
    _db.exec(u"INSERT INTO integration_connections (scope, service, data, secret, updated_at) VALUES (?, ?, ?, COALESCE(?, ''), ?) "
             "ON CONFLICT(scope, service) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at"_s,
             {scope, service, stored::compact(data), sealedSecret.value_or(QString()), time});
    // For a row that was already there, this is the only statement that changes the credential.
    if (sealedSecret)
        _db.exec(u"UPDATE integration_connections SET secret = ? WHERE scope = ? AND service = ?"_s,
                 {*sealedSecret, scope, service});
}

void IntegrationStore::remove(const QString &scope, const QString &service)
{
    _db.exec(u"DELETE FROM integration_connections WHERE scope = ? AND service = ?"_s, {scope, service});
    // Items are found by the same scope text, held in their workspace_id column.
    _db.exec(u"DELETE FROM integration_items WHERE workspace_id = ? AND service = ?"_s, {scope, service});
}

QString IntegrationStore::secretOf(const QString &scope, const QString &service)
{
    // A missing connection and one without a credential both come out as an empty string.
    return _db.scalar(u"SELECT secret FROM integration_connections WHERE scope = ? AND service = ?"_s,
                      {scope, service}).toString();
}

QString IntegrationStore::addItem(const QString &workspaceId, const QString &service, const QString &kind,
                                  const QJsonObject &data, const QDateTime &now)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _db.exec(u"INSERT INTO integration_items (id, workspace_id, service, kind, data, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, service, kind, stored::compact(data), stored::isoText(now)});
    return id;
}

QJsonArray IntegrationStore::items(const QString &workspaceId, const QString &service, const QString &kind)
{
    // The rowid keeps items with equal times in the order they were added.
    auto query = _db.exec(u"SELECT id, data, created_at FROM integration_items WHERE workspace_id = ? AND service = ? "
                          "AND kind = ? ORDER BY created_at, rowid"_s,
                          {workspaceId, service, kind});
    QJsonArray list;
    while (query.next()) {
        // The id and time are put in after parsing, so the columns win over equal keys in the
        // stored data.
        auto item = objectOf(query.value(1));
        item.insert(u"id"_s, query.value(0).toString());
        item.insert(u"created_at"_s, query.value(2).toString());
        list.append(item);
    }
    return list;
}

int IntegrationStore::itemCount(const QString &workspaceId, const QString &service, const QString &kind)
{
    return _db.scalar(u"SELECT COUNT(*) FROM integration_items WHERE workspace_id = ? AND service = ? AND kind = ?"_s,
                      {workspaceId, service, kind}).toInt();
}

QString IntegrationStore::bioPageOwner(const QString &handle)
{
    // The handle is looked up inside the JSON and must match exactly, case included. A connection
    // without one yields NULL there and matches nothing.
    return _db.scalar(u"SELECT scope FROM integration_connections WHERE service = 'bio-link' "
                      "AND json_extract(data, '$.handle') = ?"_s,
                      {handle}).toString();
}

} // namespace backend
