/*
 * Serves the sharing of workspaces and projects: invite links, members, the activity list and
 * public project previews. Workspace links are made by the owner with read or write permission,
 * and joining through one is recorded as activity. Project links are public, may expire, and give
 * read access to whoever joins. Handlers first resolve the link or check the caller's right, then
 * change the store, and record workspace changes only after the store accepted them. Small helpers
 * shape stored rows into the words clients read and turn failures into HTTP errors.
 */
#include "routes/routes.h"

#include "routes/preview_page.h"
#include "routes/sharing_families.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/http_error.h"
#include "http/router.h"
#include "routes/project_access.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/project_store.h"
#include "store/sharing_store.h"
#include "store/workspace_store.h"

#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Used when the request names no limit.
constexpr int defaultActivityLimit = 25;
// A larger limit is lowered to this instead of being refused.
constexpr int maxActivityLimit = 200;

bool isPermission(const QString &permission)
{
    // The match is exact, so "Write" and "owner" are both refused; ownership cannot be granted
    // through a link or a member change.
    return permission == u"read"_s || permission == u"write"_s;
}

QString permissionFrom(const QJsonObject &body)
{
    // A missing or non-text value reads as empty text and fails the check below, so the caller
    // gets a 422 and never an assumed permission.
    const auto permission = body.value(u"permission"_s).toString();
    if (!isPermission(permission))
        throw HttpError::unprocessable(u"permission must be \"read\" or \"write\"."_s);
    return permission;
}

// Lifetimes of public project links, in seconds; "never" has none.
std::optional<std::optional<qint64>> lifetimeSeconds(const QString &expiresIn)
{
    // The keys are the accepted words, matched exactly. "7d" gives 7 * 86400 = 604800 seconds.
    static const QHash<QString, qint64> lifetimes = {
        {u"1h"_s, 3600}, {u"24h"_s, 86400}, {u"7d"_s, 7 * 86400}, {u"30d"_s, 30 * 86400}};
    // The two optionals answer different questions. An empty outer one means the word is unknown;
    // a filled outer one around an empty inner one means a known word without an end. Callers must
    // test the outer one first.
    if (expiresIn == u"never"_s)
        return std::optional<qint64>();
    const auto it = lifetimes.constFind(expiresIn);
    if (it == lifetimes.constEnd())
        return std::nullopt;
    return std::optional<qint64>(*it);
}

// Gives the whole stored project, which the callers need to check rights by its owner. As they
// call this first, an unknown project answers 404 before any question of rights.
QJsonObject projectOrNotFound(ServerContext &context, const QString &projectId)
{
    const auto project = ProjectStore(context.database).get(projectId);
    if (project.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    return project;
}

// Projects made by /projects/create carry project_name; older ones name or title.
QString projectName(const QJsonObject &project)
{
    // The first text that is not empty wins, so an empty project_name still falls through to name
    // and then title.
    for (const auto &key : {u"project_name"_s, u"name"_s, u"title"_s}) {
        const auto text = project.value(key).toString();
        if (!text.isEmpty())
            return text;
    }
    return u"Untitled project"_s;
}

// A live public link of a token; expired and revoked links are refused with 410.
ProjectSharingStore::PublicShare livePublicShare(ServerContext &context, const QString &token)
{
    // The checks run from unknown to revoked to expired, so a link that is both revoked and past
    // its end is reported as revoked.
    const auto share = ProjectSharingStore(context.database).publicShareByToken(token);
    if (!share)
        throw HttpError::notFound(u"This link does not exist."_s);
    if (share->revoked)
        throw HttpError(410, u"This link has been revoked."_s);
    // The end itself is already too late: a link ending at 5000 ms is refused when the clock reads
    // 5000. A link without an end skips this test.
    if (share->expiresAtMs && *share->expiresAtMs <= context.clock.nowMs())
        throw HttpError(410, u"This link has expired."_s);
    return *share;
}

// The project as a public viewer may see it: its fields without who owns it or where it lives.
// The request as the owner wrote it: the attached files' names and contents that the studio
// sent along with it are not for whoever holds a public link.
void keepOwnRequest(QJsonObject &object)
{
    // A description that is not text is left as it stands, and an absent one is not added.
    if (object.value(u"description"_s).isString())
        object.insert(u"description"_s, post_text::requestOf(object.value(u"description"_s).toString()));
}

// Works on its own copy, so the caller's project keeps owner_uid for later use.
QJsonObject publicProject(QJsonObject project)
{
    project.remove(u"owner_uid"_s);
    project.remove(u"workspace_id"_s);
    keepOwnRequest(project);
    // The description may sit on the project, inside data, or in both, so both places are trimmed
    // to the request. The data object is a copy and has to be put back to take effect.
    auto data = project.value(u"data"_s).toObject();
    if (data.contains(u"description"_s)) {
        keepOwnRequest(data);
        project.insert(u"data"_s, data);
    }
    return project;
}

// Reads the user's whole summary for one field, so each call costs a lookup.
QString displayName(Database &database, const QString &uid)
{
    return userSummary(database, uid).value(u"display_name"_s).toString();
}

// The readable fields of a public preview beside the project itself: its name, kind, owner's
// name, description, generated versions and the parts of its one result.
QJsonObject previewFields(Database &database, const QJsonObject &project)
{
    const auto data = project.value(u"data"_s).toObject();
    // A field on the project itself goes before the same one in data. Only a missing or null value
    // falls back: an empty text on the project still hides a filled one in data.
    const auto pick = [&](const QString &key) {
        const auto own = project.value(key);
        return own.isUndefined() || own.isNull() ? data.value(key) : own;
    };
    // The name and the owner's name are always present, while the fields below appear only when
    // they have a value. The project passed in must therefore still carry owner_uid.
    QJsonObject fields{{u"project_name"_s, projectName(project)},
                       {u"owner_name"_s, displayName(database, project.value(u"owner_uid"_s).toString())}};
    for (const auto &key : {u"content_type"_s, u"description"_s, u"script"_s, u"result_text"_s, u"caption"_s,
                            u"hook"_s, u"hashtags"_s, u"video_url"_s, u"image_url"_s, u"thumbnail_url"_s}) {
        const auto value = pick(key);
        if (!value.isUndefined() && !value.isNull())
            fields.insert(key, value);
    }
    // A result with several pictures and no single one shows its first. With image_urls of "a" and
    // "b", image_url becomes "a"; a value that is not an array counts as empty.
    if (!fields.contains(u"image_url"_s)) {
        const auto images = pick(u"image_urls"_s).toArray();
        if (!images.isEmpty())
            fields.insert(u"image_url"_s, images.first());
    }
    // Variants of another type than an array are left out, so readers can rely on the shape.
    const auto variants = pick(u"variants"_s);
    if (variants.isArray())
        fields.insert(u"variants"_s, variants);
    // This comes after the fields are gathered because the description may have been picked from
    // data, where it still holds the attached files' contents.
    keepOwnRequest(fields);
    return fields;
}

// Activity codes as the app reads them; rows written before used underscored names.
QString activityCode(const QString &stored)
{
    // Old codes map to the dotted ones, for example "link_created" to "share.created". The table
    // is static, so it is built once, on first use.
    static const QHash<QString, QString> legacy = {
        {u"member_joined"_s, u"member.joined"_s},   {u"member_left"_s, u"member.left"_s},
        {u"member_removed"_s, u"member.removed"_s}, {u"permission_changed"_s, u"member.access_changed"_s},
        {u"link_created"_s, u"share.created"_s},    {u"link_revoked"_s, u"share.revoked"_s},
    };
    // The second argument is the fallback: codes already dotted, and unknown ones, come back
    // unchanged.
    return legacy.value(stored, stored);
}

// Whatever is not "write" reads as view only, so an unexpected value never shows as a right to
// edit.
QString accessWord(const QString &permission)
{
    return permission == u"write"_s ? u"Can edit"_s : u"View only"_s;
}

// One line under an activity entry: whom it concerned and with which right.
QString activitySummary(Database &database, const QString &code, const QJsonObject &details)
{
    // The code must already have gone through activityCode(), since the tests below know only the
    // dotted names. A detail that is missing reads as empty text.
    const auto permission = details.value(u"permission"_s).toString();
    const auto member = details.value(u"member_id"_s).toString();
    // An entry without a stored permission gets no line, because accessWord() would turn the empty
    // text into "View only".
    if (code == u"share.created"_s || code == u"member.joined"_s)
        return permission.isEmpty() ? QString() : accessWord(permission);
    if (code == u"member.access_changed"_s)
        return displayName(database, member) + u" · "_s + accessWord(permission);
    if (code == u"member.removed"_s)
        return displayName(database, member);
    // Other codes, such as "member.left" and "share.revoked", show the summary stored with them,
    // or nothing.
    return details.value(u"summary"_s).toString();
}

// A page for anyone with the link: it loads nothing from elsewhere but web pictures, and tells
// no other site where it was.
Response previewPageResponse(const QString &html, int status)
{
    // The same headers go on the preview and on the refusal page. The policy permits inline styles
    // but no scripts, and no other page may frame this one. With no-store, browsers keep no copy
    // to show after the link is revoked or expires.
    Response response = Response::html(html, status);
    response.headers.emplaceBack("Content-Security-Policy",
                                 "default-src 'none'; style-src 'unsafe-inline'; img-src https: http:; "
                                 "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    response.headers.emplaceBack("Referrer-Policy", "no-referrer");
    response.headers.emplaceBack("Cache-Control", "no-store");
    response.headers.emplaceBack("X-Content-Type-Options", "nosniff");
    return response;
}

// The live public link of a project as the share dialog shows it, with its address.
QJsonObject withPublicUrl(ServerContext &context, QJsonObject share)
{
    // The path must match the preview route registered in registerProjectSharing(). The share must
    // hold its token, or the address would end at the slash.
    share.insert(u"url"_s, QString(context.baseUrl + u"/projects/preview/"_s + share.value(u"token"_s).toString()));
    return share;
}

// Turns the word into a moment in milliseconds, while the lifetimes are in seconds. At a clock of
// 1,000,000 ms, "1h" gives 1,000,000 + 3600 * 1000 = 4,600,000. An empty result means the link
// does not end, and an unknown word is a 422.
std::optional<qint64> expiryFor(ServerContext &context, const QString &expiresIn)
{
    const auto lifetime = lifetimeSeconds(expiresIn);
    if (!lifetime)
        throw HttpError::unprocessable(u"expires_in must be one of \"1h\", \"24h\", \"7d\", \"30d\", \"never\"."_s);
    if (!*lifetime)
        return std::nullopt;
    return context.clock.nowMs() + **lifetime * 1000;
}

// Most routes here pass through withWorkspaceRight, which ties the handler to a needed right. The
// invite routes cannot, since their visitors are not members yet: there the token decides.
void registerWorkspaceSharing(Router &router, ServerContext &context)
{
    router.get(u"/workspaces/shared/{token}"_s, [&context](RequestContext &request) {
        WorkspaceSharingStore store(context.database);
        const auto link = store.linkByToken(request.param(u"token"_s));
        // An unknown link, a revoked one and one whose workspace has no owner all give the same
        // 404, so the answer does not tell which it was.
        if (!link || link->revoked || WorkspaceStore(context.database).ownerOf(link->workspaceId).isEmpty())
            throw HttpError::notFound(u"This invite link is not valid or has been revoked."_s);
        const auto owner = WorkspaceStore(context.database).ownerOf(link->workspaceId);
        const auto workspace = WorkspaceStore(context.database).getFor(link->workspaceId, owner);
        // The member count adds one for the owner, who is counted beside the collaborators: three
        // collaborators give 4. The field your_access lets a client see whether the visitor
        // already belongs.
        return Response::json(QJsonObject{
            {u"workspace_id"_s, link->workspaceId},
            {u"name"_s, workspace.value(u"name"_s)},
            {u"brand_name"_s, workspace.value(u"brand_name"_s)},
            {u"owner"_s, userSummary(context.database, owner)},
            {u"owner_name"_s, displayName(context.database, owner)},
            {u"permission"_s, link->permission},
            {u"member_count"_s, store.collaborators(link->workspaceId).size() + 1},
            {u"your_access"_s, WorkspaceStore(context.database).accessOf(link->workspaceId, request.user().uid)},
        });
    });

    // The invite link itself, opened in a browser: how to join in the studio. It reads nothing
    // of the workspace, so the page tells a stranger nothing the link did not already hold.
    router.get(
        u"/invite/{token}"_s,
        [&context](RequestContext &request) {
            QFile file(u":/web/workspace_invite.html"_s);
            // The page is a Qt resource under ":/", so it has to be built into the program; if it
            // is not there, the route answers 404.
            if (!file.open(QIODevice::ReadOnly))
                throw HttpError::notFound();
            // The token is taken from the address without a lookup, so the link is escaped before
            // it goes into the HTML. A revoked or made-up token gets this page too, and is refused
            // later, when the studio uses it.
            const QString link = context.baseUrl + u"/invite/"_s + request.param(u"token"_s);
            Response response = Response::html(
                QString::fromUtf8(file.readAll()).replace(u"{{INVITE_LINK}}"_s, link.toHtmlEscaped()));
            response.headers.emplaceBack("Content-Security-Policy",
                                         "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; "
                                         "base-uri 'none'");
            response.headers.emplaceBack("Referrer-Policy", "no-referrer");
            response.headers.emplaceBack("Cache-Control", "no-store");
            return response;
        },
        Router::Access::Public);

    router.post(u"/workspaces/shared/{token}/join"_s, {}, [&context](RequestContext &request) {
        WorkspaceSharingStore store(context.database);
        const auto link = store.linkByToken(request.param(u"token"_s));
        if (!link || link->revoked || WorkspaceStore(context.database).ownerOf(link->workspaceId).isEmpty())
            throw HttpError::notFound(u"This invite link is not valid or has been revoked."_s);
        const auto uid = request.user().uid;
        WorkspaceStore workspaces(context.database);
        // Read before any change, because three things depend on the earlier right: the owner's
        // refusal, the comparison of ranks and already_member in the answer.
        const auto current = workspaces.accessOf(link->workspaceId, uid);
        // The owner's own link adds nothing: saying it was added would be untrue.
        if (current == u"owner"_s)
            throw HttpError::conflict(u"This workspace is already yours."_s);
        // Joining never lowers a right the user already has.
        if (accessRank(link->permission) > accessRank(current)) {
            // A member with "write" who opens a "read" link keeps "write", and no activity is
            // recorded. A reader who opens a "write" link is raised and does get an entry.
            workspaces.share(link->workspaceId, uid, link->permission, context.clock.now());
            store.record(link->workspaceId, uid, u"member.joined"_s,
                         QJsonObject{{u"permission"_s, link->permission}}, context.clock.now());
        }
        // The permission is read again from the store, so it is the right the user now holds,
        // which may be higher than the link's.
        return Response::json(QJsonObject{{u"success"_s, true},
                                          {u"workspace_id"_s, link->workspaceId},
                                          {u"permission"_s, workspaces.accessOf(link->workspaceId, uid)},
                                          {u"already_member"_s, !current.isEmpty()}});
    });

    router.get(u"/workspaces/{workspace}/members"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto me = request.user().uid;
        // The owner comes from the workspace itself and not from the collaborators, so the
        // permission is added by hand.
        auto owner = userSummary(context.database, WorkspaceStore(context.database).ownerOf(id));
        owner.insert(u"permission"_s, u"owner"_s);
        const auto collaborators = WorkspaceSharingStore(context.database).collaborators(id);
        // One list of everyone, owner first, in the words the sharing sheet reads.
        const auto member = [&me](const QJsonObject &user, const QString &access, bool isOwner) {
            // Maps the summary's user_id and display_name to uid and name, and marks the caller's
            // own row.
            const auto uid = user.value(u"user_id"_s).toString();
            return QJsonObject{{u"uid"_s, uid},
                               {u"name"_s, user.value(u"display_name"_s)},
                               {u"email"_s, user.value(u"email"_s)},
                               {u"access"_s, access},
                               {u"is_owner"_s, isOwner},
                               {u"is_you"_s, uid == me}};
        };
        QJsonArray members{member(owner, u"owner"_s, true)};
        for (const auto &value : collaborators) {
            const auto user = value.toObject();
            members.append(member(user, user.value(u"permission"_s).toString(), false));
        }
        // The same people are given twice: owner and collaborators in their stored form, and
        // members as one flat list.
        return Response::json(QJsonObject{{u"owner"_s, owner}, {u"collaborators"_s, collaborators}, {u"members"_s, members}});
    }));

    router.del(u"/workspaces/{workspace}/members/{user}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto member = request.param(u"user"_s);
        const auto uid = request.user().uid;
        // A member may leave; only the owner removes others.
        requireWorkspaceAccess(context.database, id, uid, member == uid ? Need::Read : Need::Owner);
        // An owner who tries to leave passes the check above, as leaving asks only for read
        // access, and is stopped here. Otherwise the workspace would be left without its owner.
        if (member == WorkspaceStore(context.database).ownerOf(id))
            throw HttpError::badRequest(u"The owner cannot be removed from the workspace."_s);
        WorkspaceSharingStore store(context.database);
        if (!store.removeMember(id, member))
            throw HttpError::notFound(u"Member not found."_s);
        // The entry's actor is the caller and the detail names the member, so a removal shows both
        // who did it and whom it concerned.
        store.record(id, uid, member == uid ? u"member.left"_s : u"member.removed"_s,
                     QJsonObject{{u"member_id"_s, member}}, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    const BodyFields membersBody{field::name(u"permission"_s).required()};
    router.patch(u"/workspaces/{workspace}/members/{user}"_s, membersBody, withWorkspaceRight(context.database, Need::Owner, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        // Checked before the store is touched, so a bad permission changes nothing.
        const auto permission = permissionFrom(request.jsonObject());
        const auto member = request.param(u"user"_s);
        WorkspaceSharingStore store(context.database);
        // A false result means there was no such member to change; no activity is recorded then.
        if (!store.setPermission(id, member, permission))
            throw HttpError::notFound(u"Member not found."_s);
        store.record(id, uid, u"member.access_changed"_s,
                     QJsonObject{{u"member_id"_s, member}, {u"permission"_s, permission}}, context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"permission"_s, permission}});
    }));

    router.get(u"/workspaces/{workspace}/shares"_s,
               withWorkspaceRight(context.database, Need::Owner, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        QJsonArray links;
        for (const auto &value : WorkspaceSharingStore(context.database).links(id, context.secrets)) {
            auto link = value.toObject();
            // The address is built on each read from the current base URL, using the same /invite/
            // path that the public page above serves.
            link.insert(u"url"_s, QString(context.baseUrl + u"/invite/"_s + link.value(u"token"_s).toString()));
            links.append(link);
        }
        return Response::json(links);
    }));

    const BodyFields shareBody{field::name(u"permission"_s).required()};
    router.post(u"/workspaces/{workspace}/share"_s, shareBody, withWorkspaceRight(context.database, Need::Owner, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        const auto permission = permissionFrom(request.jsonObject());
        WorkspaceSharingStore store(context.database);
        // The store needs the secrets to make the link, and its answer carries the token the
        // address is built from.
        auto link = store.createLink(id, permission, uid, context.clock.now(), context.secrets);
        link.insert(u"url"_s, QString(context.baseUrl + u"/invite/"_s + link.value(u"token"_s).toString()));
        store.record(id, uid, u"share.created"_s, QJsonObject{{u"permission"_s, permission}}, context.clock.now());
        return Response::json(link);
    }));

    router.del(u"/workspaces/{workspace}/share/{link}"_s, withWorkspaceRight(context.database, Need::Owner, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        const auto uid = request.user().uid;
        WorkspaceSharingStore store(context.database);
        // Workspace and link id go to the store together, and recording waits for its answer, so a
        // link that is not found leaves no entry.
        if (!store.revokeLink(id, request.param(u"link"_s)))
            throw HttpError::notFound(u"Share link not found."_s);
        store.record(id, uid, u"share.revoked"_s, QJsonObject{{u"link_id"_s, request.param(u"link"_s)}},
                     context.clock.now());
        return Response::json(QJsonObject{{u"success"_s, true}});
    }));

    router.get(u"/workspaces/{workspace}/activity"_s,
               withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto id = request.param(u"workspace"_s);
        int limit = defaultActivityLimit;
        // Without a limit 25 entries are asked for, and a limit of 500 becomes 200. Zero, negative
        // numbers and text such as "ten" give a 422.
        if (request.hasQuery(u"limit"_s)) {
            bool ok = false;
            limit = request.queryValue(u"limit"_s).toInt(&ok);
            if (!ok || limit < 1)
                throw HttpError::unprocessable(u"limit must be a positive number."_s);
            limit = std::min(limit, maxActivityLimit);
        }
        QJsonArray entries;
        for (const auto &value : WorkspaceSharingStore(context.database).activity(id, limit)) {
            auto entry = value.toObject();
            // Translated first, since activitySummary() compares against the new codes. An old
            // "member_joined" with "write" thus becomes "member.joined" with the line "Can edit".
            const auto code = activityCode(entry.value(u"action"_s).toString());
            entry.insert(u"action"_s, code);
            // The actor fields are added beside user_id and user_name, which stay in the entry for
            // clients that read those.
            entry.insert(u"actor_uid"_s, entry.value(u"user_id"_s));
            entry.insert(u"actor_name"_s, entry.value(u"user_name"_s));
            entry.insert(u"summary"_s, activitySummary(context.database, code, entry.value(u"details"_s).toObject()));
            entries.append(entry);
        }
        return Response::json(QJsonObject{{u"entries"_s, entries}});
    }));
}

// The project routes check rights inside each handler, since the check needs the loaded project.
// The two shared routes and the preview go by the token instead.
void registerProjectSharing(Router &router, ServerContext &context)
{
    // A live public link also lets a signed-in user join the project with read access.
    router.get(u"/projects/shared/{token}"_s, [&context](RequestContext &request) {
        const auto share = livePublicShare(context, request.param(u"token"_s));
        // A live link may outlast its project, so the project is looked up separately and can
        // still give a 404.
        const auto project = projectOrNotFound(context, share.projectId);
        const auto owner = project.value(u"owner_uid"_s).toString();
        // The permission is the fixed "read" that joining grants. The count is the members plus
        // one for the owner.
        return Response::json(QJsonObject{
            {u"project_id"_s, share.projectId},
            {u"name"_s, projectName(project)},
            {u"project_name"_s, projectName(project)},
            {u"owner"_s, userSummary(context.database, owner)},
            {u"owner_name"_s, displayName(context.database, owner)},
            {u"member_count"_s, ProjectSharingStore(context.database).members(share.projectId).size() + 1},
            {u"permission"_s, u"read"_s},
        });
    });

    router.post(u"/projects/shared/{token}/join"_s, {}, [&context](RequestContext &request) {
        const auto share = livePublicShare(context, request.param(u"token"_s));
        const auto project = projectOrNotFound(context, share.projectId);
        const auto uid = request.user().uid;
        ProjectSharingStore store(context.database);
        // The owner counts as already in, and so does a member of any permission. Without this
        // test, a member who can write would be added again with "read".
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
        const auto me = request.user().uid;
        // Refuses callers without read access, and its result is also the your_access value in the
        // answer.
        const auto yourAccess = requireProjectRight(context.database, project, me, Need::Read);
        auto owner = userSummary(context.database, project.value(u"owner_uid"_s).toString());
        owner.insert(u"permission"_s, u"owner"_s);
        // Everyone on the project, owner first, each in the words the members sheet reads.
        const auto member = [&me](QJsonObject user, bool isOwner) {
            // Unlike the workspace list, this keeps the user's stored fields and adds the sheet's
            // names to them. The access is copied from permission, which is why the owner needs
            // that field set above.
            const auto uid = user.value(u"user_id"_s).toString();
            user.insert(u"uid"_s, uid);
            user.insert(u"name"_s, user.value(u"display_name"_s));
            user.insert(u"access"_s, user.value(u"permission"_s));
            user.insert(u"is_owner"_s, isOwner);
            user.insert(u"is_you"_s, uid == me);
            return user;
        };
        QJsonArray members{member(owner, true)};
        for (const auto &value : ProjectSharingStore(context.database).members(project.value(u"id"_s).toString()))
            members.append(member(value.toObject(), false));
        return Response::json(QJsonObject{{u"owner"_s, owner}, {u"your_access"_s, yourAccess}, {u"members"_s, members}});
    });

    router.del(u"/projects/{project}/members/{user}"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        const auto member = request.param(u"user"_s);
        const auto uid = request.user().uid;
        // Anyone on the project may remove themselves; removing someone else takes the owner's
        // right.
        requireProjectRight(context.database, project, uid, member == uid ? Need::Read : Need::Owner);
        // Compared with the loaded project, so the owner is refused before the store is asked and
        // cannot leave their own project.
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
        // Publishing to anyone with the link is the owner's decision alone.
        requireProjectRight(context.database, project, uid, Need::Owner);
        // A missing or non-text value becomes "7d". A text that is not a known lifetime is kept
        // and refused with a 422 by expiryFor().
        const auto expiresIn = request.jsonObject().value(u"expires_in"_s).toString(u"7d"_s);
        const auto expiresAt = expiryFor(context, expiresIn);
        // Both the computed end and the chosen word are stored, so the word need not be worked out
        // from the end later.
        auto share = ProjectSharingStore(context.database)
                         .createPublicShare(project.value(u"id"_s).toString(), uid, expiresAt, context.clock.now(),
                                            expiresIn, &context.secrets);
        return Response::json(withPublicUrl(context, share));
    });

    // The live link, so that the dialog shows it again instead of minting another.
    router.get(u"/projects/{project}/public-share"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectRight(context.database, project, request.user().uid, Need::Owner);
        const auto share = ProjectSharingStore(context.database)
                               .livePublicShare(project.value(u"id"_s).toString(), context.clock.nowMs(),
                                                context.secrets);
        // Having no live link is a normal state, so the answer is a null share and not a 404.
        if (share.isEmpty())
            return Response::json(QJsonObject{{u"share"_s, QJsonValue::Null}});
        return Response::json(QJsonObject{{u"share"_s, withPublicUrl(context, share)}});
    });

    // A new lifetime for the same link: "7d" from its current end (or from now when that is
    // past), so the address the user handed out keeps working.
    const BodyFields extendBody{field::name(u"expires_in"_s).required()};
    router.patch(u"/projects/{project}/public-share/{link}"_s, extendBody, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectRight(context.database, project, request.user().uid, Need::Owner);
        const auto projectId = project.value(u"id"_s).toString();
        const auto shareId = request.param(u"link"_s);
        ProjectSharingStore store(context.database);
        // The project id goes along with the link id, so the owner's right checked above and the
        // link concern the same project.
        const auto share = store.publicShareOf(projectId, shareId, context.clock.nowMs());
        if (!share)
            throw HttpError::notFound(u"Public link not found."_s);
        const auto expiresIn = request.jsonObject().value(u"expires_in"_s).toString();
        const auto lifetime = lifetimeSeconds(expiresIn);
        if (!lifetime)
            throw HttpError::unprocessable(u"expires_in must be one of \"1h\", \"24h\", \"7d\", \"30d\", \"never\"."_s);
        // Left empty for "never", which removes the end the link had.
        std::optional<qint64> expiresAt;
        if (*lifetime) {
            // The later of now and the old end is the start. With now at 100,000 ms and an end at
            // 500,000, "1h" gives 500,000 + 3,600,000 = 4,100,000. A link without an end counts as
            // 0 here, so its new lifetime starts now.
            const qint64 from = std::max(context.clock.nowMs(), share->expiresAtMs.value_or(0));
            expiresAt = from + **lifetime * 1000;
        }
        store.setPublicShareExpiry(shareId, expiresAt, expiresIn);
        auto answer = store.publicShareForm(shareId, context.secrets);
        // The address is added only when the form holds a token, because without one it would lead
        // nowhere.
        if (answer.contains(u"token"_s))
            answer = withPublicUrl(context, answer);
        return Response::json(answer);
    });

    // Every live link of the project, for a client that lost the id of the one it shows.
    router.del(u"/projects/{project}/public-share"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectRight(context.database, project, request.user().uid, Need::Owner);
        // Revoking nothing is a success with a count of 0, unlike the route for a single link,
        // which answers 404 when it finds none.
        const int revoked = ProjectSharingStore(context.database).revokeAllPublicShares(project.value(u"id"_s).toString());
        return Response::json(QJsonObject{{u"success"_s, true}, {u"revoked"_s, revoked}});
    });

    router.del(u"/projects/{project}/public-share/{link}"_s, [&context](RequestContext &request) {
        const auto project = projectOrNotFound(context, request.param(u"project"_s));
        requireProjectRight(context.database, project, request.user().uid, Need::Owner);
        if (!ProjectSharingStore(context.database)
                 .revokePublicShare(project.value(u"id"_s).toString(), request.param(u"link"_s)))
            throw HttpError::notFound(u"Public link not found."_s);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    // The public link itself: a browser (which asks for HTML) gets a page to read, the studio
    // the fields. Either way it counts as a view.
    router.get(
        u"/projects/preview/{token}"_s,
        [&context](RequestContext &request) {
            // Decided before the try block because the error path needs it as well: it too answers
            // with either a page or JSON.
            const bool page = request.header("accept").contains("text/html");
            try {
                const auto share = livePublicShare(context, request.param(u"token"_s));
                const auto project = projectOrNotFound(context, share.projectId);
                // Counted after the link and the project were both found, so refused visits do not
                // raise the number.
                const int views = ProjectSharingStore(context.database).countView(share.id);
                // Stays null for a link without an end; otherwise the moment is written as UTC in
                // ISO form with milliseconds.
                QJsonValue expires = QJsonValue::Null;
                if (share.expiresAtMs)
                    expires = QDateTime::fromMSecsSinceEpoch(*share.expiresAtMs, QTimeZone::utc()).toString(Qt::ISODateWithMs);
                // Built from the full project, since the owner's name is looked up by owner_uid,
                // which publicProject() takes away.
                auto answer = previewFields(context.database, project);
                if (page)
                    return previewPageResponse(preview_page::forProject(answer), 200);
                // Only the studio's answer carries the project, and it goes through
                // publicProject() first so the owner's uid and the workspace id are removed.
                answer.insert(u"project"_s, publicProject(project));
                answer.insert(u"name"_s, projectName(project));
                answer.insert(u"expires_at"_s, expires);
                answer.insert(u"view_count"_s, views);
                answer.insert(u"read_only"_s, true);
                return Response::json(answer);
            } catch (const HttpError &error) {
                // The studio gets the error as on any other route. A browser gets a page with the
                // same status and the error's own text, so an expired link still answers 410.
                // Errors of other types are not caught here.
                if (!page)
                    throw;
                return previewPageResponse(preview_page::forRefusal(error.body().value(u"detail"_s).toString()), error.status());
            }
        },
        Router::Access::Public);
}

} // namespace

// The single entry point for four families; registerRoutes() calls this one and leaves feedback
// and publishing to it.
void registerSharingRoutes(Router &router, ServerContext &context)
{
    registerWorkspaceSharing(router, context);
    registerProjectSharing(router, context);
    registerFeedbackRoutes(router, context);
    registerPublishingRoutes(router, context);
}

} // namespace backend
