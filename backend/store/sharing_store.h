#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;
class SecretBox;

// Who a user is, for member lists and activity: "user_id", "email" and "display_name".
QJsonObject userSummary(Database &database, const QString &uid);

// Invite links, members and activity of workspaces. Access checks are the routes' business.
class WorkspaceSharingStore {
public:
    explicit WorkspaceSharingStore(Database &database) : _db(database) {}

    struct Link {
        QString id{};
        QString workspaceId{};
        QString token{};
        QString permission{};
        bool revoked = false;
    };

    // The token is kept as a hash to look links up by, and sealed so that the owner can copy
    // the link again; the database alone gives neither away.
    QJsonObject createLink(const QString &workspaceId, const QString &permission,
                           const QString &createdBy, const QDateTime &now, const SecretBox &secrets);
    // Links that are not revoked, newest first.
    QJsonArray links(const QString &workspaceId, const SecretBox &secrets);
    // Whether a live link of the workspace was revoked.
    bool revokeLink(const QString &workspaceId, const QString &linkId);
    std::optional<Link> linkByToken(const QString &token);

    // The collaborators (not the owner), oldest first, each with "permission" and "joined_at".
    QJsonArray collaborators(const QString &workspaceId);
    // Whether the user had a share that was changed or removed.
    bool setPermission(const QString &workspaceId, const QString &uid, const QString &permission);
    bool removeMember(const QString &workspaceId, const QString &uid);

    void record(const QString &workspaceId, const QString &uid, const QString &action,
                const QJsonObject &details, const QDateTime &now);
    // Newest first.
    QJsonArray activity(const QString &workspaceId, int limit);

private:
    Database &_db;
};

// Members who joined a project by link, and its public read-only links.
class ProjectSharingStore {
public:
    explicit ProjectSharingStore(Database &database) : _db(database) {}

    struct PublicShare {
        QString id{};
        QString projectId{};
        std::optional<qint64> expiresAtMs{};
        bool revoked = false;
    };

    // "read" or "write", or empty when the user is no member.
    QString memberPermission(const QString &projectId, const QString &uid);
    void addMember(const QString &projectId, const QString &uid, const QString &permission,
                   const QDateTime &now);
    bool removeMember(const QString &projectId, const QString &uid);
    QJsonArray members(const QString &projectId);

    // A new link; no expiry when expiresAtMs is empty. The token is kept as its hash and,
    // sealed when secrets are given, for its owner to see again.
    QJsonObject createPublicShare(const QString &projectId, const QString &createdBy,
                                  std::optional<qint64> expiresAtMs, const QDateTime &now,
                                  const QString &expiresIn = {}, const SecretBox *secrets = nullptr);
    // The newest link of the project that is neither revoked nor expired at nowMs and whose
    // token can be unsealed, in the form createPublicShare answers; empty when there is none.
    QJsonObject livePublicShare(const QString &projectId, qint64 nowMs, const SecretBox &secrets);
    // A live link of the project, by id; none when revoked, expired or unknown.
    std::optional<PublicShare> publicShareOf(const QString &projectId, const QString &shareId, qint64 nowMs);
    // Sets a new expiry; false when the link is not the project's or was revoked.
    bool setPublicShareExpiry(const QString &shareId, std::optional<qint64> expiresAtMs, const QString &expiresIn);
    // The link's written form, with its token when it can be unsealed; empty when unknown.
    QJsonObject publicShareForm(const QString &shareId, const SecretBox &secrets);
    bool revokePublicShare(const QString &projectId, const QString &shareId);
    // Revokes every live link of the project; gives how many there were.
    int revokeAllPublicShares(const QString &projectId);
    std::optional<PublicShare> publicShareByToken(const QString &token);
    // Counts one view and gives the new count.
    int countView(const QString &shareId);

private:
    Database &_db;
};

// Written feedback of users.
class FeedbackStore {
public:
    explicit FeedbackStore(Database &database) : _db(database) {}
    QString add(const QString &uid, const QString &category, const QString &message,
                const QDateTime &now);
    // Every entry, oldest first, with "id", "user_id", "category", "message", "created_at".
    QJsonArray all();

private:
    Database &_db;
};

} // namespace backend
