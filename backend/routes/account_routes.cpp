/*
 * Serves the signed-in user's own account: a full data export, the account record, and changes to
 * that record. The record is put together in accountRecord from two stores, identity data from
 * UserStore and the editable fields from AccountStore, and the three routes share it so that they
 * answer in one shape. The export gathers its data through a separate reader, while the
 * credentials routes work directly on the context's database.
 */
#include "routes/routes.h"

#include "http/router.h"
#include "routes/post_fields.h"
#include "server_context.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/developer_app_store.h"
#include "store/mcp_server_store.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"
#include "identity/user_store.h"
#include "http/http_error.h"
#include "store/stored_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The fields of the account record that the account page writes; the rest is the identity's.
const QStringList accountFields = {u"name"_s, u"dob"_s, u"country_code"_s, u"phone"_s};
// Counted in UTF-16 units, as QString::size() does, and checked before the text is trimmed.
constexpr int maxAccountFieldLength = 200;

// For a uid without a user the email, email_verified and display_name keys are left out, whereas
// the account fields are present in any case.
QJsonObject accountRecord(Database &database, const QString &uid)
{
    QJsonObject record{{u"uid"_s, uid}};
    if (const auto user = UserStore(database).byUid(uid)) {
        record.insert(u"email"_s, user->email);
        record.insert(u"email_verified"_s, user->emailVerified);
        record.insert(u"display_name"_s, user->displayName);
    }
    const auto own = AccountStore(database).profile(uid);
    // A field that is missing or not a string becomes null, so clients can rely on the key being
    // there.
    for (const auto &key : accountFields)
        record.insert(key, own.value(key).isString() ? own.value(key) : QJsonValue(QJsonValue::Null));
    return record;
}

// Public keys and settings of the user's developer applications, no secrets.
QJsonArray developerApps(Database &database, const QString &uid)
{
    QJsonArray rows;
    for (const auto &app : DeveloperAppStore(database).apps(uid)) {
        auto row = app.data;
        row.insert(u"id"_s, app.id);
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
                {u"generations"_s, GenerationStore(reader).listAll(uid)},
                {u"account"_s, accountRecord(reader, uid)},
                {u"developer_apps"_s, developerApps(reader, uid)},
                {u"custom_mcp_servers"_s, McpServerStore(reader).fieldsOf(uid)},
            };
        });
    });

    router.get(u"/user/credentials"_s, [&context](RequestContext &request) {
        return Response::json(accountRecord(context.database, request.user().uid));
    });

    // The same names as accountFields, which the handler loops over; a name declared only here
    // would be ignored by it.
    const BodyFields credentialsBody{field::name(u"name"_s), field::name(u"dob"_s),
                                     field::name(u"country_code"_s), field::name(u"phone"_s)};
    router.patch(u"/user/credentials"_s, credentialsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        AccountStore accounts(context.database);
        auto own = accounts.profile(uid);
        // Only the keys sent are changed: {"country_code": " DE ", "phone": null} stores "DE",
        // removes the phone and leaves name and dob as they were. An empty text is stored as such,
        // not removed.
        for (const auto &key : accountFields) {
            if (!body.contains(key))
                continue;
            const auto value = body.value(key);
            if (value.isNull()) {
                own.remove(key);
                continue;
            }
            // Throwing here leaves the stored profile untouched, since the changes so far are only
            // in the local copy.
            if (!value.isString() || value.toString().size() > maxAccountFieldLength)
                throw HttpError::unprocessable(u"%1 must be a text of at most %2 characters."_s.arg(key).arg(maxAccountFieldLength));
            own.insert(key, value.toString().trimmed());
        }
        // Saved once, after all fields have passed, so a request is applied as a whole or not at
        // all. The answer is then read back from the stores.
        accounts.saveProfile(uid, own);
        return Response::json(accountRecord(context.database, uid));
    });
}

} // namespace backend
