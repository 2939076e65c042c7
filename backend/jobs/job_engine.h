#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace backend {

struct ServerContext;

namespace jobs {

// One named step of a job and how long it lasts on the server's clock.
struct Stage {
    QString name{};
    QString message{};
    std::chrono::milliseconds duration{0};
};

// What a job gives when its last stage is over.
struct Outcome {
    QJsonValue result{};   // meta.result: a list of options, an object, or a text
    QString resultUrl{};   // a file in the uploads folder, when the job made one
};

// Makes the result of a finished job from its stored record (with "input"). A thrown
// exception fails the job with its message.
using Finisher = std::function<Outcome(ServerContext &, const QJsonObject &job)>;

struct Kind {
    QList<Stage> stages{};
    Finisher finish{};
};

// Every long generation of the server: a job moves through the named stages of its kind as
// the server's clock passes, so reading it at any time gives where it stands; the result is
// made once, when a read first finds the last stage over. Jobs belong to the user who
// started them; every read is scoped to that user.
class JobEngine {
public:
    explicit JobEngine(ServerContext &context);

    // Kinds are the server's own, registered once by the route families that start them.
    static void registerKind(const QString &feature, Kind kind);
    static bool hasKind(const QString &feature);

    // A new job at its first stage; gives its record.
    QJsonObject start(const QString &uid, const QString &workspaceId, const QString &feature,
                      const QString &title, const QJsonObject &input);
    // The user's job brought up to the clock, or none when it is not theirs.
    std::optional<QJsonObject> find(const QString &jobId, const QString &uid);
    // The user's jobs, newest first.
    QJsonArray list(const QString &uid, int limit);
    // The user's newest job of a feature that has not ended.
    std::optional<QJsonObject> active(const QString &uid, const QString &feature);

    enum class CancelResult { Cancelled, NotFound, AlreadyEnded };
    CancelResult cancel(const QString &jobId, const QString &uid);

    static bool isEnded(const QString &status);

private:
    QJsonObject settle(const QString &jobId);
    ServerContext &_context;
};

} // namespace jobs

} // namespace backend
