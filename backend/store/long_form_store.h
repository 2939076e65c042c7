#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace backend {

class Database;

// Long-form video plans. A plan belongs to the user who wrote it; its scenes, details, build
// and stored record live in one JSON record beside its status.
class LongFormStore {
public:
    explicit LongFormStore(Database &database) : _db(database) {}

    // A new plan in the status "draft"; gives its id.
    QString create(const QString &ownerUid, const QString &workspaceId, const QJsonObject &data,
                   const QDateTime &now);
    // The user's plan with "plan_id", "status", "workspace_id" and its data; none when it is not theirs.
    std::optional<QJsonObject> find(const QString &planId, const QString &ownerUid);
    // Replaces the plan's status and data.
    void save(const QString &planId, const QString &status, const QJsonObject &data, const QDateTime &now);

private:
    Database &_db;
};

} // namespace backend
