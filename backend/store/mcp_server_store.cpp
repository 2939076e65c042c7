/*
 * Stores each user's MCP servers as rows that mix the app's own JSON fields with columns for
 * state, tools and the sealed token. Single and list reads share one column list and one row
 * converter, so both show a server in the same shape. The converter reports only whether a token
 * exists; the sealed text leaves by the single read alone. Reads are bound to the user, while
 * changes to an existing row go by id, so a caller looks the server up for its user first.
 */
#include "store/mcp_server_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The order matters: visibleServer and server read these by position, from 0 for id to 7 for
// auth_token, so a new column belongs at the end.
const QString mcpServerColumns = u"id, data, status, tools, is_active, created_at, last_synced_at, auth_token"_s;

QJsonObject visibleServer(const QSqlQuery &query)
{
    // Columns are inserted over the parsed fields, so an "id" or "status" sent by the app can't
    // replace the stored one.
    QJsonObject server = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
    const auto tools = QJsonDocument::fromJson(query.value(3).toString().toUtf8()).array();
    server.insert(u"id"_s, query.value(0).toString());
    server.insert(u"status"_s, query.value(2).toString());
    // Tools kept under their MCP names; rows stored before carry "input_schema".
    QJsonArray cached;
    for (const auto &tool : tools) {
        auto object = tool.toObject();
        // A tool with only "input_schema" has it renamed, since take removes the old key as it
        // hands over the value. A tool that already has "inputSchema" passes unchanged, even if it
        // carries both.
        if (!object.contains(u"inputSchema"_s) && object.contains(u"input_schema"_s))
            object.insert(u"inputSchema"_s, object.take(u"input_schema"_s));
        cached.append(object);
    }
    server.insert(u"tools"_s, cached);
    // The same converted list goes out under two keys, so both must change together.
    server.insert(u"tools_cache"_s, cached);
    server.insert(u"tools_count"_s, tools.size());
    server.insert(u"is_active"_s, query.value(4).toInt() != 0);
    server.insert(u"created_at"_s, query.value(5).toString());
    server.insert(u"last_synced_at"_s, query.value(6).isNull() ? QJsonValue::Null : QJsonValue(query.value(6).toString()));
    server.insert(u"has_auth_token"_s, !query.value(7).toString().isEmpty());
    return server;
}

} // namespace

std::optional<McpServerStore::Server> McpServerStore::server(const QString &id, const QString &uid)
{
    auto query = _db.exec(u"SELECT "_s + mcpServerColumns + u" FROM custom_mcp_servers WHERE id = ? AND uid = ?"_s, {id, uid});
    if (!query.next())
        return std::nullopt;
    return Server{visibleServer(query), query.value(7).toString()};
}

QJsonArray McpServerStore::servers(const QString &uid)
{
    auto query = _db.exec(u"SELECT "_s + mcpServerColumns + u" FROM custom_mcp_servers WHERE uid = ? ORDER BY created_at, id"_s,
                          {uid});
    QJsonArray servers;
    while (query.next())
        servers.append(visibleServer(query));
    return servers;
}

QJsonArray McpServerStore::fieldsOf(const QString &uid)
{
    // Has no ORDER BY, so unlike servers it promises no order.
    auto query = _db.exec(u"SELECT id, data FROM custom_mcp_servers WHERE uid = ?"_s, {uid});
    QJsonArray rows;
    while (query.next()) {
        auto row = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
        row.insert(u"id"_s, query.value(0).toString());
        rows.append(row);
    }
    return rows;
}

void McpServerStore::add(const QString &id, const QString &uid, const QJsonObject &data, const QString &sealedToken,
                         bool active, const QDateTime &now)
{
    // Status, tools and last_synced_at are left to the table's defaults: 'untested', an empty list
    // and NULL until a sync writes them.
    _db.exec(u"INSERT INTO custom_mcp_servers (id, uid, data, auth_token, is_active, created_at) "
             u"VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, uid, stored::compact(data), sealedToken, active ? 1 : 0, stored::isoText(now)});
}

void McpServerStore::setActive(const QString &id, bool active)
{
    _db.exec(u"UPDATE custom_mcp_servers SET is_active = ? WHERE id = ?"_s, {active ? 1 : 0, id});
}

void McpServerStore::remove(const QString &id)
{
    _db.exec(u"DELETE FROM custom_mcp_servers WHERE id = ?"_s, {id});
}

// Touches only the status, so the tools and time of the last good sync stay readable.
void McpServerStore::markFailed(const QString &id)
{
    _db.exec(u"UPDATE custom_mcp_servers SET status = 'error' WHERE id = ?"_s, {id});
}

// Replaces the whole tool list and sets the status in one statement, which also clears an earlier
// 'error'.
void McpServerStore::saveTools(const QString &id, const QJsonArray &tools, const QDateTime &now)
{
    _db.exec(u"UPDATE custom_mcp_servers SET status = 'connected', tools = ?, last_synced_at = ? WHERE id = ?"_s,
             {QString::fromUtf8(QJsonDocument(tools).toJson(QJsonDocument::Compact)), stored::isoText(now), id});
}

} // namespace backend
