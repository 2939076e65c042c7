/*
 * Works out a caller's right on a project from its owner, its members and its workspace, and turns
 * a missing or too weak right into the HTTP error that a route lets through.
 */
#include "routes/project_access.h"

#include "http/http_error.h"
#include "store/database.h"
#include "store/sharing_store.h"
#include "store/workspace_store.h"

using namespace Qt::StringLiterals;

namespace backend {

QString projectAccessOf(Database &database, const QJsonObject &project, const QString &uid)
{
    if (project.value(u"owner_uid"_s).toString() == uid)
        return u"owner"_s;
    QString access = ProjectSharingStore(database).memberPermission(project.value(u"id"_s).toString(), uid);
    const auto workspace = project.value(u"workspace_id"_s).toString();
    if (!workspace.isEmpty()) {
        const auto viaWorkspace = WorkspaceStore(database).accessOf(workspace, uid);
        // The comparison is strict, so on a tie the member's own right stays.
        if (accessRank(viaWorkspace) > accessRank(access))
            access = viaWorkspace;
    }
    return access;
}

QString requireProjectRight(Database &database, const QJsonObject &project, const QString &uid, Need need)
{
    const auto access = projectAccessOf(database, project, uid);
    // The empty right is tested first, so a caller out of reach gets a 404 and is not told by a
    // 403 that the project exists.
    if (access.isEmpty())
        throw HttpError::notFound(u"Project not found."_s);
    if (!accessSatisfies(access, need))
        throw HttpError::forbidden(need == Need::Owner ? u"Only the project owner can do this."_s
                                                       : u"You have read-only access to this project."_s);
    return access;
}

} // namespace backend
