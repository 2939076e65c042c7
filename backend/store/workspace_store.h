#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class QDateTime;

namespace backend {

class Database;

// Workspaces: an owner, the fields the app sends (kept as JSON) and the server's times;
// shares give other users "read" or "write" access.
class WorkspaceStore {
public:
    explicit WorkspaceStore(Database &database) : _db(database) {}

    // A new workspace; the server's own keys in the fields are ignored. Gives its id.
    QString create(const QString &ownerUid, const QJsonObject &fields, const QDateTime &now);
    void share(const QString &workspaceId, const QString &uid, const QString &access,
               const QDateTime &now);
    // "owner", "write", "read", or empty when the user may not see the workspace.
    QString accessOf(const QString &workspaceId, const QString &uid);
    // The user's own workspaces first, then those shared with them, oldest first; each in
    // its written form with "id", "access", "owner_uid", "owner_name", "collaborator_count",
    // "created_at" and "updated_at".
    QJsonArray listFor(const QString &uid);
    // Forgets a deleted account: its workspaces and its shares.
    void removeUser(const QString &uid);

    // Keys the server owns; a client's copy of them is never stored.
    static bool isServerKey(const QString &key);

private:
    Database &_db;
};

} // namespace backend
