#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr qsizetype maxIdempotencyKey = 200;

// What a new project takes: its own fields and its document.
BodyFields projectFields()
{
    return {{field::name(u"workspace_id"_s),
             field::name(u"name"_s),
             field::name(u"project_name"_s),
             field::name(u"content_type"_s),
             field::name(u"status"_s),
             field::text(u"description"_s),
             field::text(u"script"_s),
             field::url(u"video_url"_s),
             field::url(u"thumbnail_url"_s),
             field::list(u"image_urls"_s),
             field::object(u"data"_s, limits::document)},
            limits::documentBody};
}

// The project, after checking that the caller may reach it: its owner, or a user with the
// needed right on its workspace.
QJsonObject projectFor(ServerContext &context, const QString &projectId, const QString &uid, Need need)
{
    const auto project = ProjectStore(context.database).get(projectId);
    if (project.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    if (project.value(u"owner_uid"_s).toString() == uid)
        return project;
    const auto workspace = project.value(u"workspace_id"_s).toString();
    const auto access = workspace.isEmpty() ? QString()
                                            : WorkspaceStore(context.database).accessOf(workspace, uid);
    if (access.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    if (!accessSatisfies(access, need))
        throw HttpError::forbidden(u"You may not change this project."_s);
    return project;
}

} // namespace

void registerProjectRoutes(Router &router, ServerContext &context)
{
    router.get(u"/projects"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        std::optional<QString> only;
        if (request.hasQuery(u"workspace_id"_s)) {
            only = request.queryValue(u"workspace_id"_s);
            requireWorkspaceAccess(context.database, *only, uid, Need::Read);
        }
        return Response::json(ProjectStore(context.database).list(uid, only));
    });

    router.post(u"/projects/create"_s, projectFields(), [&context](RequestContext &request) {
        const auto fields = request.jsonObject();
        const auto uid = request.user().uid;
        const auto key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
        if (key.size() > maxIdempotencyKey)
            throw HttpError::badRequest(u"The idempotency key is too long."_s);
        const auto workspace = fields.value(u"workspace_id"_s).toString();
        if (!workspace.isEmpty())
            requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
        ProjectStore store(context.database);
        const auto id = store.create(uid, workspace, fields, context.clock.now(), key);
        return Response::json(store.get(id));
    });

    const BodyFields updateBody{{field::name(u"project_id"_s).required(),
                                 field::object(u"data"_s, limits::document).required()},
                                limits::documentBody};
    router.patch(u"/projects/update"_s, updateBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto id = body.value(u"project_id"_s).toString();
        if (id.isEmpty())
            throw HttpError::unprocessable(u"project_id is required."_s);
        if (!body.value(u"data"_s).isObject())
            throw HttpError::unprocessable(u"data must be an object."_s);
        projectFor(context, id, request.user().uid, Need::Write);
        ProjectStore store(context.database);
        store.update(id, body.value(u"data"_s).toObject(), context.clock.now());
        return Response::json(store.get(id));
    });

    router.del(u"/projects/{project}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"project"_s);
        projectFor(context, id, request.user().uid, Need::Owner);
        ProjectStore(context.database).remove(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });
}

} // namespace backend
