#pragma once

#include <QJsonObject>
#include <QString>

class QDateTime;

namespace backend {

class Database;

// Where the studio keeps what its makers produce. Every result is a project: the Projects list,
// the recent activity and the share links read projects. A result made in a workspace is also one
// of the workspace's drafts under the same id, so the drafts and the result's own links (share,
// ZIP, skill) name the one result.
namespace result_record {

inline const QString postsTable = QStringLiteral("social_posts");
inline const QString projectsTable = QStringLiteral("user_projects");

// The table the result is read back from: the drafts in a workspace, else the projects.
QString tableFor(const QString &workspaceId);

// A new result with `fields`, and `projectOnly` on its project alone; gives its id.
QString create(Database &database, const QString &uid, const QString &workspaceId, const QJsonObject &fields,
               const QJsonObject &projectOnly, const QDateTime &now);

// The result as its table holds it, or an empty object.
QJsonObject read(Database &database, const QString &table, const QString &id);

// What was made since: to the project, with `projectOnly`, and to the draft of a result read from
// the drafts (while the draft is still there).
void update(Database &database, const QString &table, const QString &id, const QJsonObject &made,
            const QJsonObject &projectOnly, const QDateTime &now);

} // namespace result_record

} // namespace backend
