#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QTimer;

namespace backend {

struct ServerContext;

namespace cadence_runner {

// Writes one post in the cadence's own workspace as the cadence's settings say, advances its
// pillar or idea rotation, records the run and moves its next run on. `slot` is the posting
// time the run is for (none: a run started by hand, which posts for the next slot that has no
// post yet); a cadence posts once per slot. `uid` is the user the post is written for and
// whose connected account an auto-publish goes through. Gives what run-now answers.
QJsonObject run(ServerContext &context, const QJsonObject &cadence, const QString &uid, const QString &trigger,
                std::optional<QDateTime> slot = std::nullopt);

// Runs every cadence whose time has come: switched on, not paused, and its next run less than
// its lead time ahead. Gives the number of runs.
int runDue(ServerContext &context);

} // namespace cadence_runner

// Looks for due cadences at a fixed interval for as long as it lives.
class CadenceScheduler final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultInterval{30000};
    // Applies to schedulers made afterwards; zero restores the default.
    static void setIntervalForTesting(std::chrono::milliseconds interval);

    explicit CadenceScheduler(ServerContext &context, QObject *parent = nullptr);

private:
    ServerContext &_context;
    QTimer *_timer = nullptr;  // owned as a child
};

} // namespace backend
