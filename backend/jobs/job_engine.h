#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QTimer;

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
    QJsonObject meta{};    // further keys stored beside the result (a text's "variants")
    // A stored record (a draft, the video list) names the files the result links to: they
    // stay when an incognito job's result goes.
    bool filesRecorded = false;
};

// What work off the request thread may use: copies of the server's settings and a flag that
// asks it to stop. It never sees the database nor any other object of the server.
struct Workshop {
    QString baseUrl{};
    QString uploadsDir{};
    std::shared_ptr<const std::atomic_bool> stop{};

    bool stopRequested() const { return stop && stop->load(); }
};

// The slow part of a job (painting, rendering), run on a worker thread from the job's input
// as soon as the job starts. What it gives reaches the finisher; a thrown exception fails the
// job with its message.
using Work = std::function<QJsonValue(const QJsonObject &input, const Workshop &workshop)>;

// Makes the result of a job on the request thread once its stages are over and its work is
// done: `job` is its stored record with "input", `worked` what the work gave (null without
// work). A thrown exception fails the job with its message.
using Finisher = std::function<Outcome(ServerContext &, const QJsonObject &job, const QJsonValue &worked)>;

// Told on the request thread when a job has ended, whichever way, with its record and "input".
using EndHook = std::function<void(ServerContext &, const QJsonObject &job)>;

struct Kind {
    QList<Stage> stages{};
    Work work{};
    Finisher finish{};
    EndHook ended{};
    // The job carries something the user keeps (a scheduled post, a published page, a render
    // of a saved cut), stored whatever the privacy switches say. Every other kind is AI work:
    // started under switches that keep no AI content, its title and input are stored only
    // while it runs and its result never; they stay in memory until privateContentLifetime
    // after it ended, for the studio to fetch. An incognito job's files and row go with them.
    bool keepsContent = false;
};

// Every long generation of the server. A job moves through the named stages of its kind as
// the server's clock passes, on its own: its work runs on a worker thread, and once its stages
// are over and its work is done its result is made and stored once, whether or not anyone
// reads it. Reads only look and give where the job stands. Jobs belong to the user who
// started them; every read is scoped to that user.
class JobEngine final : public QObject {
    Q_OBJECT
public:
    // How often running jobs are looked at against the server's clock.
    static constexpr std::chrono::milliseconds defaultTickInterval{100};
    // How long the studio has to fetch what a job that keeps no content gave.
    static constexpr std::chrono::minutes privateContentLifetime{10};

    explicit JobEngine(QObject *parent = nullptr);
    // Asks the work in flight to stop and waits for it; removes the files of the incognito
    // results it still held.
    ~JobEngine() override;

    // Kinds are the server's own, registered once by the route families that start them.
    static void registerKind(const QString &feature, Kind kind);
    static bool hasKind(const QString &feature);

    // Starts serving the server's jobs, taking up those a previous run left unfinished. Once,
    // after every kind is registered.
    void run(ServerContext &context);

    // A new job at its first stage; gives its record. The privacy switches of the request
    // being answered decide whether its content is stored; `developerAppId` names the key that
    // asked for it, when one did.
    QJsonObject start(const QString &uid, const QString &workspaceId, const QString &feature,
                      const QString &title, const QJsonObject &input, const QString &developerAppId = {});
    // The user's job as it stands, or none when it is not theirs.
    std::optional<QJsonObject> find(const QString &jobId, const QString &uid);
    // The same for a developer key: only a job that key started.
    std::optional<QJsonObject> findStartedBy(const QString &jobId, const QString &uid, const QString &developerAppId);
    // The user's jobs, newest first.
    QJsonArray list(const QString &uid, int limit);
    // The user's newest job of a feature that has not ended.
    std::optional<QJsonObject> active(const QString &uid, const QString &feature);
    // The user's job that keeps no content, with its "input", while it runs and while its
    // result is held; none once its lifetime is over.
    std::optional<QJsonObject> findPrivate(const QString &jobId, const QString &uid);
    // The user's ended job that keeps no content and whose input `matches`, while its result
    // is still held in memory; none once its lifetime is over.
    std::optional<QJsonObject> findHeld(const QString &uid, const std::function<bool(const QJsonObject &input)> &matches);

    enum class CancelResult { Cancelled, NotFound, AlreadyEnded };
    CancelResult cancel(const QString &jobId, const QString &uid);

    static bool isEnded(const QString &status);

    // Runs CPU work that a request waits for (painting) on a worker thread, and hands what it
    // gave, or the exception it raised, to `done` on the request thread. `done` is dropped when
    // the engine goes first.
    using AsideDone = std::function<void(const QJsonValue &value, std::exception_ptr failure)>;
    void runAside(std::function<QJsonValue()> work, AsideDone done);

    void setTickInterval(std::chrono::milliseconds interval);
    // Jobs that have not ended yet.
    int runningCount() const { return static_cast<int>(_running.size()); }

    // Stops the jobs whose records were removed (their account was deleted) and forgets what
    // they held in memory.
    void dropRemoved();

signals:
    // A job moved to another stage or ended.
    void changed(const QString &jobId);

private:
    struct Running;
    // The content of a job that keeps none in the database.
    struct Private {
        QString title{};
        QJsonObject input{};
        QJsonObject saved{};
        QString resultUrl{};
        bool incognito = false;
        QStringList files{};  // what its result made in the uploads folder, removed with it
        qint64 endedMs = 0;  // 0 while it runs
    };
    ServerContext &context();
    void track(const QString &jobId, const QString &feature, qint64 startedMs, const QJsonObject &input);
    void tick();
    void workDone(const QString &jobId, const QJsonValue &worked, const QString &failure);
    void conclude(const QString &jobId, const QString &failure = {});
    void ended(const QString &jobId, const QString &feature);
    QJsonObject read(const QString &jobId);
    QJsonObject readWithInput(const QString &jobId);
    void forgetExpired();

    ServerContext *_context = nullptr;
    std::unique_ptr<QThreadPool> _pool;
    QTimer *_tick = nullptr;  // owned as a child
    QHash<QString, std::shared_ptr<Running>> _running;
    QHash<QString, Private> _private;
    QTimer *_forget = nullptr;  // owned as a child; runs while _private holds ended jobs
};

} // namespace jobs

} // namespace backend
