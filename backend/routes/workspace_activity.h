#pragma once

#include <QString>

class QDateTime;
class QJsonObject;

namespace backend {

class Database;

// The workspace's own changes as its activity lists them, beside the sharing events.
namespace workspace_activity {

// Notes which brand fields an edit changed ("workspace.updated"); nothing when none changed.
void recordEdit(Database &database, const QString &workspaceId, const QString &uid, const QJsonObject &before,
                const QJsonObject &after, const QDateTime &now);
// Notes a post saved as a draft, scheduled, published or deleted ("post.<status>", "post.deleted"),
// summarised by its title or the start of its text.
void recordPost(Database &database, const QJsonObject &post, const QString &uid, const QString &code,
                const QDateTime &now);
// The activity code of a post's status; empty for a status the activity does not list.
QString postCode(const QString &status);

} // namespace workspace_activity
} // namespace backend
