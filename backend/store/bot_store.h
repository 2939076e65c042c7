#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// The review bot of a workspace: its settings (tokens sealed by the routes), the events it
// logged, and the reviews waiting on a reply, each known by the hash of its token.
class BotStore {
public:
    explicit BotStore(Database &database) : _db(database) {}

    // The stored settings, or an empty object.
    QJsonObject settings(const QString &workspaceId);
    void saveSettings(const QString &workspaceId, const QJsonObject &settings, const QDateTime &now);

    void addEvent(const QString &workspaceId, const QJsonObject &event, const QDateTime &now);
    // The newest events first, each with its "id" and "created_at".
    QJsonArray events(const QString &workspaceId, int limit);

    void addReview(const QString &tokenHash, const QString &workspaceId, const QJsonObject &review,
                   const QDateTime &now);
    struct Review {
        QString workspaceId;
        QJsonObject data;
        QString status;
    };
    std::optional<Review> review(const QString &tokenHash);
    // The review while it waits on a reply.
    std::optional<Review> pendingReview(const QString &tokenHash);
    // Decides a pending review; false when it was no longer pending.
    bool decideReview(const QString &tokenHash, const QString &status);

private:
    Database &_db;
};

} // namespace backend
