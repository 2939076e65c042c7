/*
 * Decides whether a user may act on a workspace, before the route's handler runs. The wrapper
 * finds the workspace id in the path, query or body and hands it to the access check, which reads
 * the user's access text from the store and throws an HttpError unless that text meets the need.
 * Nothing is cached, so each checked request reads the access afresh.
 */
#include "routes/workspace_access.h"

#include "http/http_error.h"
#include "store/workspace_store.h"

using namespace Qt::StringLiterals;

namespace backend {

bool accessSatisfies(const QString &access, Need need)
{
    switch (need) {
    case Need::Read:
        return !access.isEmpty();
    case Need::Write:
        return access == u"owner"_s || access == u"write"_s;
    case Need::Owner:
        return access == u"owner"_s;
    }
    return false;
}

Router::Handler withWorkspaceRight(Database &database, Need need, Router::Handler handler, WorkspaceIn in,
                                   WorkspaceNamed named)
{
    // The database is captured by reference, so it must outlive the returned handler.
    return [&database, need, handler = std::move(handler), in, named](RequestContext &request) {
        const auto workspaceId = in == WorkspaceIn::Path    ? request.param(u"workspace"_s)
                                 : in == WorkspaceIn::Query ? request.queryValue(u"workspace_id"_s)
                                                            : request.jsonObject().value(u"workspace_id"_s).toString();
        // "default" skips the access lookup only in this mode; in the others it is looked up like
        // any other id.
        if (named == WorkspaceNamed::OptionalOrDefault && workspaceId == u"default"_s)
            return handler(request);
        // An empty path id is not let through here: it goes on to the access check, which answers
        // 404.
        if (workspaceId.isEmpty() && in != WorkspaceIn::Path) {
            if (named == WorkspaceNamed::Required)
                throw HttpError::unprocessable(u"workspace_id is required."_s);
            return handler(request);
        }
        requireWorkspaceAccess(database, workspaceId, request.user().uid, need);
        return handler(request);
    };
}

int accessRank(const QString &access)
{
    if (access == u"owner"_s)
        return 3;
    if (access == u"write"_s)
        return 2;
    return access == u"read"_s ? 1 : 0;
}

QString requireWorkspaceAccess(Database &database, const QString &workspaceId, const QString &uid,
                               Need need)
{
    const auto access = workspaceId.isEmpty() ? QString()
                                              : WorkspaceStore(database).accessOf(workspaceId, uid);
    // Tested before the need, so a user without access gets 404 even where an owner is needed, and
    // the 403 goes only to those who have some access.
    if (access.isEmpty())
        throw HttpError::notFound(u"Workspace not found."_s);
    if (!accessSatisfies(access, need)) {
        throw HttpError::forbidden(need == Need::Owner
                                       ? u"Only the workspace owner can do this."_s
                                       : u"You have read-only access to this workspace."_s);
    }
    return access;
}

} // namespace backend
