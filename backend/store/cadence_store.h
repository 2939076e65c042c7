#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class QDateTime;

namespace backend {

class Database;

// Recurring posting cadences of a workspace and the history of their runs. The fields the app
// sends are kept as JSON; id, times and the run state are the server's. Access is the routes'
// business.
class CadenceStore {
public:
    explicit CadenceStore(Database &database) : _db(database) {}

    static bool isServerKey(const QString &key);

    // The workspace's cadences in their written form, oldest first.
    QJsonArray list(const QString &workspaceId);
    // One cadence of the workspace, or an empty object.
    QJsonObject get(const QString &workspaceId, const QString &cadenceId);
    // Every cadence that has a next run, soonest first, with the owner of its workspace.
    struct Scheduled {
        QString id;
        QString ownerUid;
        QJsonObject cadence;  // written form
    };
    QList<Scheduled> scheduled();
    QString create(const QString &workspaceId, const QJsonObject &fields, const QDateTime &now);
    // Replaces the app's fields; the run state stays.
    void replace(const QString &cadenceId, const QJsonObject &fields, const QDateTime &now);
    // Merges changed fields (null removes one).
    void change(const QString &cadenceId, const QJsonObject &fields, const QDateTime &now);
    void setNextRun(const QString &cadenceId, const std::optional<QDateTime> &nextRun);
    // Takes the one post a cadence makes for a slot; false when a run already took it.
    bool claimSlot(const QString &cadenceId, const QDateTime &slot);
    // The cadence's next run after `from` (cadence_schedule::nextRun) that no run has taken yet.
    std::optional<QDateTime> nextOpenRun(const QJsonObject &cadence, const QDateTime &from);
    void recordRunState(const QString &cadenceId, const QDateTime &ranAt, const QString &status,
                        const QString &error);
    void remove(const QString &cadenceId);

    // One run of a cadence; gives its id.
    QString addRun(const QString &cadenceId, const QString &workspaceId, const QJsonObject &run,
                   const QDateTime &ranAt);
    // Runs of a cadence, newest first; "run_at" is when each ran, and "social_posts" shows the
    // post it wrote as it stands now (as it was written when the post has been deleted).
    QJsonArray runs(const QString &cadenceId);

private:
    Database &_db;
};

} // namespace backend
