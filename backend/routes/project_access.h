#pragma once

#include "routes/workspace_access.h"

#include <QJsonObject>
#include <QString>

namespace backend {

class Database;

// The caller's right on a project: "owner" for its owner, else the stronger of the member's
// right (joined by link) and the caller's right on the project's workspace; empty when the
// project is out of the caller's reach.
QString projectAccessOf(Database &database, const QJsonObject &project, const QString &uid);

// The project's access, checked: 404 when the caller cannot see it, 403 when the right is weaker
// than the need.
QString requireProjectRight(Database &database, const QJsonObject &project, const QString &uid, Need need);

} // namespace backend
