#include "routes/routes.h"

#include "http/router.h"
#include "routes/post_fields.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"
#include "identity/user_store.h"
#include "routes/stored_account.h"
#include "http/http_error.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Every saved generation of the user, type by type.
QJsonArray allGenerations(Database &database, const QString &uid)
{
    auto query = database.exec(u"SELECT DISTINCT type FROM generations WHERE uid = ? ORDER BY type"_s, {uid});
    QStringList types;
    while (query.next())
        types.append(query.value(0).toString());
    QJsonArray generations;
    GenerationStore store(database);
    for (const QString &type : types) {
        for (const auto &generation : store.list(uid, type))
            generations.append(generation);
    }
    return generations;
}

// The fields of the account record that the account page writes; the rest is the identity's.
const QStringList accountFields = {u"name"_s, u"dob"_s, u"country_code"_s, u"phone"_s};
constexpr int maxAccountFieldLength = 200;

QJsonObject accountRecord(Database &database, const QString &uid)
{
    QJsonObject record{{u"uid"_s, uid}};
    if (const auto user = UserStore(database).byUid(uid)) {
        record.insert(u"email"_s, user->email);
        record.insert(u"email_verified"_s, user->emailVerified);
        record.insert(u"display_name"_s, user->displayName);
    }
    const auto own = storedAccount(database, uid);
    for (const auto &key : accountFields)
        record.insert(key, own.value(key).isString() ? own.value(key) : QJsonValue(QJsonValue::Null));
    return record;
}

// Public keys and settings of the user's developer applications and MCP servers, no secrets.
QJsonArray ownRows(Database &database, const QString &sql, const QString &uid)
{
    auto query = database.exec(sql, {uid});
    QJsonArray rows;
    while (query.next()) {
        auto row = QJsonDocument::fromJson(query.value(1).toString().toUtf8()).object();
        row.insert(u"id"_s, query.value(0).toString());
        rows.append(row);
    }
    return rows;
}

} // namespace

void registerAccountRoutes(Router &router, ServerContext &context)
{
    // The caller's data portability export: what the caller can see, nothing of other users.
    router.get(u"/user/export-data"_s, [&context](RequestContext &request) {
        // Every post of every workspace: read on the pool, from a reader of its own.
        return answerFromReader(request, context, [uid = request.user().uid](Database &reader) {
            const QJsonArray workspaces = WorkspaceStore(reader).listFor(uid);
            QJsonArray posts;
            PostStore postStore(reader);
            for (const auto &workspace : workspaces) {
                const auto id = workspace.toObject().value(u"id"_s).toString();
                for (const auto &post : postStore.listInOrder(id))
                    posts.append(post);
            }
            return QJsonObject{
                {u"user_id"_s, uid},
                {u"workspaces"_s, workspaces},
                {u"posts"_s, posts},
                {u"projects"_s, ProjectStore(reader).list(uid, std::nullopt)},
                {u"generations"_s, allGenerations(reader, uid)},
                {u"account"_s, accountRecord(reader, uid)},
                {u"developer_apps"_s, ownRows(reader, u"SELECT id, data FROM developer_apps WHERE uid = ?"_s, uid)},
                {u"custom_mcp_servers"_s, ownRows(reader, u"SELECT id, data FROM custom_mcp_servers WHERE uid = ?"_s, uid)},
            };
        });
    });

    router.get(u"/user/credentials"_s, [&context](RequestContext &request) {
        return Response::json(accountRecord(context.database, request.user().uid));
    });

    const BodyFields credentialsBody{field::name(u"name"_s), field::name(u"dob"_s),
                                     field::name(u"country_code"_s), field::name(u"phone"_s)};
    router.patch(u"/user/credentials"_s, credentialsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        auto own = storedAccount(context.database, uid);
        for (const auto &key : accountFields) {
            if (!body.contains(key))
                continue;
            const auto value = body.value(key);
            if (value.isNull()) {
                own.remove(key);
                continue;
            }
            if (!value.isString() || value.toString().size() > maxAccountFieldLength)
                throw HttpError::unprocessable(u"%1 must be a text of at most %2 characters."_s.arg(key).arg(maxAccountFieldLength));
            own.insert(key, value.toString().trimmed());
        }
        context.database.exec(u"INSERT INTO user_accounts (uid, data) VALUES (?, ?) "
                              u"ON CONFLICT(uid) DO UPDATE SET data = excluded.data"_s,
                              {uid, stored::compact(own)});
        return Response::json(accountRecord(context.database, uid));
    });
}

} // namespace backend
