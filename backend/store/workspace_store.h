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
    // The owner's uid, or empty when there is no such workspace.
    QString ownerOf(const QString &workspaceId);
    // The name it was given, or empty.
    QString nameOf(const QString &workspaceId);
    // The user's own workspaces first, then those shared with them, oldest first; each in
    // its written form with "id", "access", "owner_uid", "owner_name", "collaborator_count",
    // "created_at" and "updated_at".
    QJsonArray listFor(const QString &uid);
    // The same list as JSON text.
    QByteArray listBytesFor(const QString &uid);
    // One workspace in the written form of listFor, or an empty object when the user may not
    // see it.
    QJsonObject getFor(const QString &workspaceId, const QString &uid);
    // Merges the changed fields (server keys ignored; null removes a field).
    void update(const QString &workspaceId, const QJsonObject &fields, const QDateTime &now);
    // Removes the workspace with its shares, posts and the link of its projects.
    void remove(const QString &workspaceId);
    // Removes a bounded piece of what a workspace holds most of (posts, documents), so that
    // remove() has little left to do; false once nothing of it was left.
    bool removeSomeContent(const QString &workspaceId);

    // What the workspace's overview shows at `now`, from its record, posts and projects: the
    // setup steps done, post counts by status, the current week (Monday to Sunday, UTC), the
    // failed posts and the next scheduled ones.
    QJsonObject summary(const QString &workspaceId, const QDateTime &now);
    // A day of the week with this many posts or more counts as overloaded.
    static constexpr int kOverloadedDayPosts = 4;
    static constexpr int kUpcomingLimit = 5;
    static constexpr int kAttentionLimit = 10;

    // Keys the server owns; a client's copy of them is never stored.
    static bool isServerKey(const QString &key);

private:
    // Workspaces the user may see, all or the one with the id.
    QJsonArray select(const QString &uid, const QString &onlyId);

    Database &_db;
};

} // namespace backend
