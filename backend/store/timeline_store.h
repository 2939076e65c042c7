#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace backend {

class Database;

// The B-roll timelines made: a workspace's, or (with no workspace) their maker's alone.
class TimelineStore {
public:
    explicit TimelineStore(Database &database) : _db(database) {}

    // Keeps the timeline under its "id" and "created_at"; an empty workspace keeps it personal.
    void add(const QString &workspaceId, const QString &uid, const QJsonObject &timeline);
    struct Timeline {
        QString workspaceId;  // empty for a personal one
        QString uid;
        QJsonObject data;
    };
    std::optional<Timeline> timeline(const QString &id);
    // Newest first.
    QJsonArray ofWorkspace(const QString &workspaceId);
    QJsonArray personal(const QString &uid);

private:
    Database &_db;
};

} // namespace backend
