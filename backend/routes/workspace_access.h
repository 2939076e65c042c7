#pragma once

#include "http/router.h"

#include <QString>

namespace backend {

class Database;

// The caller's right on a workspace, checked before a route touches it: 404 when the user
// cannot see the workspace at all, 403 with a detail when the right is too weak.
enum class Need { Read, Write, Owner };
// Gives the user's access ("owner", "write" or "read").
QString requireWorkspaceAccess(Database &database, const QString &workspaceId, const QString &uid,
                               Need need);
// Whether an access text satisfies a need.
bool accessSatisfies(const QString &access, Need need);
// Where a route names the workspace whose right it needs.
enum class WorkspaceIn { Path, Body, Query };
// Whether a route without a workspace is refused (422), or goes on: it then works on the
// caller's own things. Some routes take "default", the studio's own space, for none too.
enum class WorkspaceNamed { Required, Optional, OptionalOrDefault };
// The route's handler behind the check of the caller's right on its workspace: "{workspace}"
// of the path, or "workspace_id" of the body or the query. Wrapped where the route is
// registered, so the right is declared beside the route's access level.
Router::Handler withWorkspaceRight(Database &database, Need need, Router::Handler handler,
                                   WorkspaceIn in = WorkspaceIn::Path,
                                   WorkspaceNamed named = WorkspaceNamed::Required);

// How strong an access text is: "owner" 3, "write" 2, "read" 1, anything else 0.
int accessRank(const QString &access);

} // namespace backend
