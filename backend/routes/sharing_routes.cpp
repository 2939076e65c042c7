#include "routes/routes.h"
#include "routes/sharing_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/project_store.h"
#include "store/sharing_store.h"
#include "store/workspace_store.h"

#include <QTimeZone>

#include <optional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int defaultActivityLimit = 25;
constexpr int maxActivityLimit = 200;

bool isPermission(const QString &permission)
{
    return permission == u"read"_s || permission == u"write"_s;
}

QString permissionFrom(const QJsonObject &body)
{
    const auto permission = body.value(u"permission"_s).toString();
    if (!isPermission(permission))
        throw HttpError::unprocessable(u"permission must be \"read\" or \"write\"."_s);
    return permission;
}

int rank(const QString &access)
{
    if (access == u"owner"_s)
        return 3;
    if (access == u"write"_s)
        return 2;
    return access == u"read"_s ? 1 : 0;
}

// Lifetimes of public project links, in seconds; "never" has none.
std::optional<std::optional<qint64>> lifetimeSeconds(const QString &expiresIn)
{
    static const QHash<QString, qint64> lifetimes = {
        {u"1h"_s, 3600}, {u"24h"_s, 86400}, {u"7d"_s, 7 * 86400}, {u"30d"_s, 30 * 86400}};
    if (expiresIn == u"never"_s)
        return std::optional<qint64>();
    const auto it = lifetimes.constFind(expiresIn);
    if (it == lifetimes.constEnd())
        return std::nullopt;
    return std::optional<qint64>(*it);
}

QString ownerOfWorkspace(Database &database, const QString &workspaceId)
{
    return database.scalar(u"SELECT owner_uid FROM workspaces WHERE id = ?"_s, {workspaceId}).toString();
}

// The caller's right on a project: its owner, a member who joined by link, or a user with a
// right on its workspace. 404 when the project is out of reach, 403 when the right is too weak.
QString requireProjectAccess(ServerContext &context, const QJsonObject &project, const QString &uid, Need need)
{
    const auto projectId = project.value(u"id"_s).toString();
    QString access;
    if (project.value(u"owner_uid"_s).toString() == uid) {
        access = u"owner"_s;
    } else {
        access = ProjectSharingStore(context.database).memberPermission(projectId, uid);
        const auto workspace = project.value(u"workspace_id"_s).toString();
        if (!workspace.isEmpty()) {
            const auto viaWorkspace = WorkspaceStore(context.database).accessOf(workspace, uid);
            if (rank(viaWorkspace) > rank(access))
                access = viaWorkspace;
        }
    }
    if (access.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    if (!accessSatisfies(access, need))
        throw HttpError::forbidden(need == Need::Owner ? u"Only the project owner can do this."_s
                                                       : u"You have read-only access to this project."_s);
    return access;
}

QJsonObject projectOrNotFound(ServerContext &context, const QString &projectId)
{
    const auto project = ProjectStore(context.database).get(projectId);
    if (project.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    return project;
}

QString projectName(const QJsonObject &project)
{
    for (const auto &key : {u"name"_s, u"title"_s}) {
        const auto text = project.value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return u"Untitled project"_s;
}

// A live public link of a token; expired and revoked links are refused with 410.
ProjectSharingStore::PublicShare livePublicShare(ServerContext &context, const QString &token)
{
    const auto share = ProjectSharingStore(context.database).publicShareByToken(token);
    if (!share)
        throw HttpError::notFound(u"This link does not exist."_s);
    if (share->revoked)
        throw HttpError(410, u"This link has been revoked."_s);
    if (share->expiresAtMs && *share->expiresAtMs <= context.clock.nowMs())
        throw HttpError(410, u"This link has expired."_s);
    return *share;
}

// The project as a public viewer may see it: its fields without who owns it or where it lives.
QJsonObject publicProject(QJsonObject project)
{
    project.remove(u"owner_uid"_s);
    project.remove(u"workspace_id"_s);
    return project;
}

void registerWorkspaceSharing(Router &router, ServerContext &context)
{
    router.get(u"/workspaces/shared/{token}"_s, [&context](RequestContext &request) {
        WorkspaceSharingStore store(context.database);
        const auto link = store.linkByToken(request.param(u"token"_s));
        if (!link || link->revoked || ownerOfWorkspace(context.database, link->workspaceId).isEmpty())
            throw HttpError::notFound(u"This invite link is not valid or has been revoked."_s);
        const auto owner = ownerOfWorkspace(context.database, link->workspaceId);
        const auto workspace = WorkspaceStore(context.database).getFor(link->workspaceId, owner);
        return Response::json(QJsonObject{
            {u"workspace_id"_s, link->workspaceId},
            {u"name"_s, workspace.value(u"name"_s)},
            {u"brand_name"_s, workspace.value(u"brand_name"_s)},
            {u"owner"_s, userSummary(context.database, owner)},
            {u"permission"_s, link->permission},
            {u"member_count"_s, store.collaborators(link->workspaceId).size() + 1},
            {u"your_access"_s, WorkspaceStore(context.database).accessOf(link->workspaceId, request.user().uid)},
        });
    });

    router.post(u"/workspaces/shared/{token}/join"_s, {}, [&context](RequestContext &request) {
        WorkspaceSharingStore store(context.database);
        const auto link = store.linkByToken(request.param(u"token"_s));
        if (!link || link->revoked || ownerOfWorkspace(context.database, link->workspaceId).isEmpty())
            throw HttpError::notFound(u"This invite link is not valid or has been revoked."_s);
        const auto uid = request.user().uid;
        WorkspaceStore workspaces(context.database);
        const auto current = workspaces.accessOf(link->workspaceId, uid);
        // Joining never lowers a right the user already has.
        if (rank(link->permission) > rank(current)) {
            workspaces.share(link->workspaceId, uid, link->permission, context.clock.now());
            store.record(link->workspaceId, uid, u"member_joined"_s,
                         QJsonObject{{u"permission"_s, link->permission}}, context.clock.now());
        }
        return Response::json(QJsonObject{{u"success"_s, true},
                                          {u"workspace_id"_s, link->workspaceId},
                                          {u"permission"_s, workspaces.accessOf(link->workspaceId, uid)},
                                          {u"already_member"_s, !current.isEmpty()}});
    });

    router.get(u"/workspaces/{workspace}/members"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, id, request.user().uid, Need::Read);
        auto owner = userSummary(context.database, ownerOfWorkspace(context.database, id));
        owner.insert(u"permission"_s, u"owner"_s);
        return Response::json(QJsonObject{{u"owner"_s, owner},
                                          {u"collaborators"_s, WorkspaceSharingStore(context.database).collaborators(id)}});
    });

    router.del(u"/workspaces/{workspace}/members/{user}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto member = request.param(u"user"_s);
        const auto uid = request.user().uid;
        // A member may leave; only the owner removes others.
        requireWorkspaceAccess(context.database, id, uid, member == uid ? Need::Read : Need::Owner);
        if (member == ownerOfWorkspace(context.database, id))
            throw HttpError::badRequest(u"The owner cannot be removed from the workspace."_s);
        WorkspaceSharingStore store(context.database);
        if (!store.removeMember(id, member))
            throw HttpError::notFound(u"Member not found."_s);
        store.record(id, uid, member == uid ? u"member_left"_s : u"member_removed"_s,
                     QJsonObject{{u"member_id"_s, member}}, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    const BodyFields membersBody{field::name(u"permission"_s).required()};
    router.patch(u"/workspaces/{workspace}/members/{user}"_s, membersBody, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, id, uid, Need::Owner);
        const auto permission = permissionFrom(request.jsonObject());
        const auto member = request.param(u"user"_s);
        WorkspaceSharingStore store(context.database);
        if (!store.setPermission(id, member, permission))
            throw HttpError::notFound(u"Member not found."_s);
        store.record(id, uid, u"permission_changed"_s,
                     QJsonObject{{u"member_id"_s, member}, {u"permission"_s, permission}}, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"permission"_s, permission}});
    });

    router.get(u"/workspaces/{workspace}/shares"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, id, request.user().uid, Need::Owner);
        QJsonArray links;
        for (const auto &value : WorkspaceSharingStore(context.database).links(id, context.linkSealKey)) {
            auto link = value.toObject();
            link.insert(u"url"_s, QString(context.baseUrl + u"/invite/"_s + link.value(u"token"_s).toString()));
            links.append(link);
        }
        return Response::json(links);
    });

    const BodyFields shareBody{field::name(u"permission"_s).required()};
    router.post(u"/workspaces/{workspace}/share"_s, shareBody, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, id, uid, Need::Owner);
        const auto permission = permissionFrom(request.jsonObject());
        WorkspaceSharingStore store(context.database);
        auto link = store.createLink(id, permission, uid, context.clock.now(), context.linkSealKey);
        link.insert(u"url"_s, QString(context.baseUrl + u"/invite/"_s + link.value(u"token"_s).toString()));
        store.record(id, uid, u"link_created"_s, QJsonObject{{u"permission"_s, permission}}, context.clock.now());
        return Response::json(link);
    });

    router.del(u"/workspaces/{workspace}/share/{link}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        requireWorkspaceAccess(context.database, id, uid, Need::Owner);
        WorkspaceSharingStore store(context.database);
        if (!store.revokeLink(id, request.param(u"link"_s)))
            throw HttpError::notFound(u"Share link not found."_s);
        store.record(id, uid, u"link_revoked"_s, QJsonObject{{u"link_id"_s, request.param(u"link"_s)}},
                     context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    router.get(u"/workspaces/{workspace}/activity"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        requireWorkspaceAccess(context.database, id, request.user().uid, Need::Read);
        int limit = defaultActivityLimit;
        if (request.hasQuery(u"limit"_s)) {
            bool ok = false;
            limit = request.queryValue(u"limit"_s).toInt(&ok);
            if (!ok || limit < 1)
                throw HttpError::unprocessable(u"limit must be a positive number."_s);
            limit = std::min(limit, maxActivityLimit);
        }
        return Response::json(QJsonObject{{u"entries"_s, WorkspaceSharingStore(context.database).activity(id, limit)}});
    });
}

void registerProjectSharing(Router &router, ServerContext &context)
{
    // A live public link also lets a signed-in user join the project with read access.
    router.get(u"/projects/shared/{token}"_s, [&context](RequestContext &request) {
        const auto share = livePublicShare(context, request.param(u"token"_s));
        const auto project = projectOrNotFound(context, share.projectId);
        const auto owner = project.value(u"owner_uid"_s).toString();
        return Response::json(QJsonObject{
            {u"project_id"_s, share.projectId},
            {u"name"_s, projectName(project)},
            {u"owner"_s, userSummary(context.database, owner)},
            {u"member_count"_s, ProjectSharingStore(context.database).members(share.projectId).size() + 1},
            {u"permission"_s, u"read"_s},
        });
    });

    router.post(u"/projects/shared/{token}/join"_s, {}, [&context](RequestContext &request) {
        const auto share = livePublicShare(context, request.param(u"token"_s));
        const auto project = projectOrNotFound(context, share.projectId);
        const auto uid = request.user().uid;
        ProjectSharingStore store(context.database);
        const bool already = project.value(u"owner_uid"_s).toString() == uid
                             || !store.memberPermission(share.projectId, uid).isEmpty();
        if (!already)
            store.addMember(share.projectId, uid, u"read"_s, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true},
                                          {u"project_id"_s, share.projectId},
                                          {u"already_member"_s, already}});
    });

    router.get(u"/projects/{project}/members"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectAccess(context, project, request.user().uid, Need::Read);
        auto owner = userSummary(context.database, project.value(u"owner_uid"_s).toString());
        owner.insert(u"permission"_s, u"owner"_s);
        return Response::json(QJsonObject{
            {u"owner"_s, owner},
            {u"members"_s, ProjectSharingStore(context.database).members(project.value(u"id"_s).toString())}});
    });

    router.del(u"/projects/{project}/members/{user}"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        const auto member = request.param(u"user"_s);
        const auto uid = request.user().uid;
        requireProjectAccess(context, project, uid, member == uid ? Need::Read : Need::Owner);
        if (member == project.value(u"owner_uid"_s).toString())
            throw HttpError::badRequest(u"The owner cannot be removed from the project."_s);
        if (!ProjectSharingStore(context.database).removeMember(project.value(u"id"_s).toString(), member))
            throw HttpError::notFound(u"Member not found."_s);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    const BodyFields publicShareBody{field::name(u"expires_in"_s)};
    router.post(u"/projects/{project}/public-share"_s, publicShareBody, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        const auto uid = request.user().uid;
        requireProjectAccess(context, project, uid, Need::Write);
        const auto expiresIn = request.jsonObject().value(u"expires_in"_s).toString(u"7d"_s);
        const auto lifetime = lifetimeSeconds(expiresIn);
        if (!lifetime)
            throw HttpError::unprocessable(u"expires_in must be one of \"1h\", \"24h\", \"7d\", \"30d\", \"never\"."_s);
        std::optional<qint64> expiresAt;
        if (*lifetime)
            expiresAt = context.clock.nowMs() + **lifetime * 1000;
        auto share = ProjectSharingStore(context.database)
                         .createPublicShare(project.value(u"id"_s).toString(), uid, expiresAt, context.clock.now());
        share.insert(u"expires_in"_s, expiresIn);
        share.insert(u"url"_s, QString(context.baseUrl + u"/projects/preview/"_s + share.value(u"token"_s).toString()));
        return Response::json(share);
    });

    router.del(u"/projects/{project}/public-share/{link}"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectAccess(context, project, request.user().uid, Need::Write);
        if (!ProjectSharingStore(context.database)
                 .revokePublicShare(project.value(u"id"_s).toString(), request.param(u"link"_s)))
            throw HttpError::notFound(u"Public link not found."_s);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    router.get(
        u"/projects/preview/{token}"_s,
        [&context](RequestContext &request) {
            const auto share = livePublicShare(context, request.param(u"token"_s));
            const auto project = projectOrNotFound(context, share.projectId);
            const int views = ProjectSharingStore(context.database).countView(share.id);
            QJsonValue expires = QJsonValue::Null;
            if (share.expiresAtMs)
                expires = QDateTime::fromMSecsSinceEpoch(*share.expiresAtMs, QTimeZone::utc()).toString(Qt::ISODateWithMs);
            return Response::json(QJsonObject{{u"project"_s, publicProject(project)},
                                              {u"name"_s, projectName(project)},
                                              {u"expires_at"_s, expires},
                                              {u"view_count"_s, views},
                                              {u"read_only"_s, true}});
        },
        Router::Access::Public);
}

} // namespace

void registerSharingRoutes(Router &router, ServerContext &context)
{
    registerWorkspaceSharing(router, context);
    registerProjectSharing(router, context);
    registerFeedbackRoutes(router, context);
    registerPublishingRoutes(router, context);
}

} // namespace backend
