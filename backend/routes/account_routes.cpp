#include "routes/routes.h"

#include "http/router.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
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

} // namespace

void registerAccountRoutes(Router &router, ServerContext &context)
{
    // The caller's data portability export: what the caller can see, nothing of other users.
    router.get(u"/user/export-data"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const QJsonArray workspaces = WorkspaceStore(context.database).listFor(uid);
        QStringList visible;
        QJsonArray posts;
        PostStore postStore(context.database);
        for (const auto &workspace : workspaces) {
            const auto id = workspace.toObject().value(u"id"_s).toString();
            visible.append(id);
            for (const auto &post : postStore.listInOrder(id))
                posts.append(post);
        }
        const QJsonObject body{
            {u"user_id"_s, uid},
            {u"workspaces"_s, workspaces},
            {u"posts"_s, posts},
            {u"projects"_s, ProjectStore(context.database).list(uid, visible, std::nullopt)},
            {u"generations"_s, allGenerations(context.database, uid)},
        };
        return Response::json(body);
    });
}

} // namespace backend
