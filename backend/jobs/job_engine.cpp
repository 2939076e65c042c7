/*
 * Moves each job along two tracks: the clock carries it through timed stages while its work, if
 * its kind has any, runs on a thread pool. start stores a row and passes the job to track, which
 * launches the work and the tick timer; run does the same for rows left unfinished. Whichever ends
 * last, the stages or the work, leads to conclude, which makes and stores the result, while failed
 * work leads there at once. Workers report back through queued calls, so the maps and the database
 * stay on the engine's thread. Content that may not be stored waits in _private until
 * forgetExpired drops it.
 */
#include "jobs/job_engine.h"

#include "clock.h"
#include "jobs/held_records.h"
#include "http/request_context.h"
#include "log.h"
#include "server_context.h"
#include "store/database.h"
#include "store/stored_values.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMetaObject>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::jobs {

namespace {

// Built on first use, so kinds can be registered before any engine exists. It has no lock, which
// is why a worker is given a copy of its work function instead of looking it up here. A lookup
// with value() for an unknown feature gives an empty Kind: no stages, no work, no finisher.
QHash<QString, Kind> &kinds()
{
    static QHash<QString, Kind> registry;
    return registry;
}

// read takes these columns by position, so a column added in the middle shifts the indexes there.
const QString selectColumns = u"SELECT id, uid, workspace_id, feature, title, status, input, result, "
                              "result_url, error, started_ms, finished_ms, created_at, updated_at FROM jobs "_s;

// Text that is not a JSON object or array gives null, which the callers' toObject() turns into an
// empty object.
QJsonValue parsed(const QString &text)
{
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return {};
}

using stored::nullableText;

// Where a running job stands after `elapsed` milliseconds.
struct Position {
    int stage = 0;
    int progress = 0;
    bool over = false;
};

// With stages of 2 s and 3 s, 1999 ms is still stage 0, 2000 ms is stage 1 at 40 percent, and 5000
// ms is the last stage at 100 and over. A kind without stages is over at once with stage -1, so
// check that the list is not empty before indexing it with the result. Should the clock step back
// behind the start, the job stands at stage 0 with progress 0.
Position positionOf(const QList<Stage> &stages, qint64 elapsed)
{
    qint64 total = 0;
    for (const auto &stage : stages)
        total += stage.duration.count();
    Position position;
    if (elapsed >= total) {
        position.stage = static_cast<int>(stages.size()) - 1;
        position.progress = 100;
        position.over = true;
        return position;
    }
    qint64 passed = 0;
    for (int i = 0; i < stages.size(); ++i) {
        passed += stages[i].duration.count();
        if (elapsed < passed) {
            position.stage = i;
            break;
        }
    }
    // A running job never reports 100 before its result exists.
    position.progress = static_cast<int>(qBound<qint64>(qint64{0}, elapsed * 100 / qMax<qint64>(total, 1), qint64{99}));
    return position;
}

// Work threads: a few, so that a long render leaves room for quick paintings.
int workerCount()
{
    // Half the hardware threads, held between 2 and 4: 2 threads give 2 workers, 6 give 3, and 16
    // give 4.
    return qBound(2, QThread::idealThreadCount() / 2, 4);
}

// Must not give an empty text: workDone and conclude take an empty failure to mean success, so an
// exception without a message would otherwise complete the job.
QString messageOf(const std::exception &failure)
{
    const auto text = QString::fromUtf8(failure.what());
    return text.isEmpty() ? u"The job failed."_s : text;
}

} // namespace

// A job that has not ended: where it was last seen and how its work stands.
struct JobEngine::Running {
    QString feature{};
    qint64 startedMs = 0;
    Position seen{};
    bool working = false;
    QJsonValue worked{};
    // Shared with the Workshop of the work, so the flag stays valid for a worker still running
    // after this entry has been taken out of _running.
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
};

JobEngine::JobEngine(QObject *parent)
    : QObject(parent), _pool(std::make_unique<QThreadPool>()), _tick(new QTimer(this)), _forget(new QTimer(this))
{
    _pool->setMaxThreadCount(workerCount());
    _tick->setInterval(defaultTickInterval);
    connect(_tick, &QTimer::timeout, this, &JobEngine::tick);
    _forget->setInterval(std::chrono::minutes(1));
    connect(_forget, &QTimer::timeout, this, &JobEngine::forgetExpired);
}

JobEngine::~JobEngine()
{
    // Every job is told to stop before the wait begins, so they wind down side by side. The wait
    // itself is needed because the pool's closures use this engine to post their answers.
    for (const auto &running : std::as_const(_running))
        running->stop->store(true);
    _pool->waitForDone();
    // A held result cannot be fetched once the server is gone: what an incognito job made goes
    // now rather than stay behind.
    for (const auto &kept : std::as_const(_private)) {
        for (const auto &file : kept.files)
            QFile::remove(file);
    }
}

void JobEngine::registerKind(const QString &feature, Kind kind)
{
    kinds().insert(feature, std::move(kind));
}

bool JobEngine::hasKind(const QString &feature)
{
    return kinds().contains(feature);
}

bool JobEngine::isEnded(const QString &status)
{
    return status == u"completed"_s || status == u"failed"_s || status == u"cancelled"_s;
}

void JobEngine::runAside(std::function<QJsonValue()> work, AsideDone done)
{
    // This is the same pool the jobs use, so such a call waits its turn when every worker is busy.
    // Anything thrown is carried across as an exception_ptr, since an exception must not escape a
    // pool thread.
    _pool->start([this, work = std::move(work), done = std::move(done)] {
        QJsonValue value;
        std::exception_ptr failure;
        try {
            value = work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [done, value, failure] { done(value, failure); }, Qt::QueuedConnection);
    });
}

void JobEngine::setTickInterval(std::chrono::milliseconds interval)
{
    _tick->setInterval(interval);
}

// Guards every use of the server: until run has set the context, starting or reading a job raises
// logic_error.
ServerContext &JobEngine::context()
{
    if (!_context)
        throw std::logic_error("the job engine is not running");
    return *_context;
}

void JobEngine::run(ServerContext &context)
{
    _context = &context;
    // The result an ended incognito job held went with the stopped run; nothing else of it stays.
    context.database.exec(u"DELETE FROM jobs WHERE incognito = 1 AND status NOT IN ('queued', 'processing')"_s);
    auto query = context.database.exec(
        u"SELECT id, feature, started_ms, input, content_kept, title, incognito FROM jobs "
        "WHERE status IN ('queued', 'processing') ORDER BY started_ms, rowid"_s);
    struct Left {
        QString id, feature;
        qint64 startedMs;
        QJsonObject input;
        bool contentKept;
        QString title;
        bool incognito;
    };
    QList<Left> left;
    while (query.next())
        left.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toLongLong(),
                     parsed(query.value(3).toString()).toObject(), query.value(4).toBool(), query.value(5).toString(),
                     query.value(6).toBool()});
    query.finish();
    // Their work starts again: nothing of a stopped run is kept.
    for (const auto &job : left) {
        // The row still holds title and input because the job had not ended, and this puts them
        // back in memory. Without the entry, conclude would take the job for one whose content is
        // kept and store its result.
        if (!job.contentKept)
            _private.insert(job.id, Private{.title = job.title, .input = job.input, .incognito = job.incognito});
        // The first start time is kept, so the stages count the time the server was down. A job
        // whose stages ran out meanwhile only waits for its repeated work.
        track(job.id, job.feature, job.startedMs, job.input);
    }
}

QJsonObject JobEngine::start(const QString &uid, const QString &workspaceId, const QString &feature,
                             const QString &title, const QJsonObject &input, const QString &developerAppId)
{
    auto &server = context();
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto now = stored::isoText(server.clock.now());
    const auto startedMs = server.clock.nowMs();
    // A kind that keeps its content wins over the privacy switches, and incognito then stays
    // false: such a job started in incognito mode is stored like any other, and its row is not
    // deleted later.
    const bool keep = kinds().value(feature).keepsContent || ContentPrivacy::current().keepsAiContent();
    const bool incognito = !keep && ContentPrivacy::current().incognito;
    // A job that keeps no content stores its request only while it runs, so that a restarted
    // server can finish it.
    server.database.exec(
        u"INSERT INTO jobs (id, uid, workspace_id, feature, title, status, input, started_ms, created_at, "
        "updated_at, content_kept, developer_app_id, incognito) VALUES (?, ?, ?, ?, ?, 'queued', ?, ?, ?, ?, ?, ?, ?)"_s,
        {id, uid, workspaceId.isEmpty() ? QVariant() : QVariant(workspaceId), feature, title,
         stored::compact(input), startedMs, now, now, keep ? 1 : 0,
         developerAppId.isEmpty() ? QVariant() : QVariant(developerAppId), incognito ? 1 : 0});
    // Entered before read below, which takes title and result from here whenever an entry exists.
    // The presence of an entry is also how conclude knows that nothing may be stored, so it has to
    // agree with content_kept in the row.
    if (!keep)
        _private.insert(id, Private{.title = title, .input = input, .incognito = incognito});
    track(id, feature, startedMs, input);
    return read(id);
}

// An unknown id and another user's job give the same answer, so a caller cannot tell them apart.
// Expired content is swept first, because the timer alone could leave it readable for up to a
// minute more.
std::optional<QJsonObject> JobEngine::find(const QString &jobId, const QString &uid)
{
    forgetExpired();
    const auto owner = context().database.scalar(u"SELECT uid FROM jobs WHERE id = ?"_s, {jobId});
    if (!owner.isValid() || owner.toString() != uid)
        return std::nullopt;
    return read(jobId);
}

QJsonArray JobEngine::list(const QString &uid, int limit)
{
    forgetExpired();
    auto query = context().database.exec(
        u"SELECT id FROM jobs WHERE uid = ? ORDER BY started_ms DESC, rowid DESC LIMIT ?"_s, {uid, limit});
    // The ids are gathered first, as read runs a query of its own for each job.
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    QJsonArray jobs;
    for (const auto &id : ids)
        jobs.append(read(id));
    return jobs;
}

std::optional<QJsonObject> JobEngine::active(const QString &uid, const QString &feature)
{
    forgetExpired();
    const auto id = context().database.scalar(
        u"SELECT id FROM jobs WHERE uid = ? AND feature = ? AND status IN ('queued', 'processing') "
        "ORDER BY started_ms DESC, rowid DESC LIMIT 1"_s, {uid, feature});
    if (!id.isValid())
        return std::nullopt;
    return read(id.toString());
}

std::optional<QJsonObject> JobEngine::findStartedBy(const QString &jobId, const QString &uid,
                                                   const QString &developerAppId)
{
    // A job started without a key has no developer_app_id, which reads as an empty text. Without
    // this check an empty key would match every such job of the user.
    if (developerAppId.isEmpty())
        return std::nullopt;
    const auto app = context().database.scalar(u"SELECT developer_app_id FROM jobs WHERE id = ? AND uid = ?"_s,
                                               {jobId, uid});
    if (app.toString() != developerAppId)
        return std::nullopt;
    return find(jobId, uid);
}

std::optional<QJsonObject> JobEngine::findPrivate(const QString &jobId, const QString &uid)
{
    forgetExpired();
    if (!_private.contains(jobId) || !find(jobId, uid))
        return std::nullopt;
    return readWithInput(jobId);
}

std::optional<QJsonObject> JobEngine::findHeld(const QString &uid,
                                              const std::function<bool(const QJsonObject &input)> &matches)
{
    // The ids are collected before find is called, because find sweeps _private and could remove
    // entries under the iterator. matches is tried on the held inputs of all users, and find then
    // settles whose job it is. When several fit, which one comes back is not defined, since a
    // QHash has no fixed order.
    forgetExpired();
    QStringList candidates;
    for (auto it = _private.constBegin(); it != _private.constEnd(); ++it) {
        if (it->endedMs != 0 && matches(it->input))
            candidates.append(it.key());
    }
    for (const auto &id : std::as_const(candidates)) {
        if (auto job = find(id, uid))
            return job;
    }
    return std::nullopt;
}

JobEngine::CancelResult JobEngine::cancel(const QString &jobId, const QString &uid)
{
    const auto job = find(jobId, uid);
    if (!job)
        return CancelResult::NotFound;
    if (isEnded(job->value(u"status"_s).toString()))
        return CancelResult::AlreadyEnded;
    auto &server = context();
    // The status condition keeps an ended row from being rewritten. For a job that keeps no
    // content, the title and input held for a restart are wiped in the same statement.
    server.database.exec(
        u"UPDATE jobs SET status = 'cancelled', finished_ms = ?, updated_at = ?, "
        "title = CASE content_kept WHEN 0 THEN '' ELSE title END, "
        "input = CASE content_kept WHEN 0 THEN '{}' ELSE input END "
        "WHERE id = ? AND status IN ('queued', 'processing')"_s,
        {server.clock.nowMs(), stored::isoText(server.clock.now()), jobId});
    // Its work is told to stop; whatever it still gives is dropped.
    if (const auto running = _running.take(jobId))
        running->stop->store(true);
    // A nonzero endedMs starts the lifetime of the entry. Until it passes, read still shows the
    // title of the cancelled job from memory.
    if (const auto kept = _private.find(jobId); kept != _private.end()) {
        kept->endedMs = server.clock.nowMs();
        if (!_forget->isActive())
            _forget->start();
    }
    ended(jobId, job->value(u"feature"_s).toString());
    return CancelResult::Cancelled;
}

void JobEngine::track(const QString &jobId, const QString &feature, qint64 startedMs, const QJsonObject &input)
{
    auto &server = context();
    const auto kind = kinds().value(feature);
    auto running = std::make_shared<Running>();
    running->feature = feature;
    running->startedMs = startedMs;
    // Starting from the present position keeps tick from announcing a stage that the job had
    // already reached when it was tracked.
    running->seen = positionOf(kind.stages, server.clock.nowMs() - startedMs);
    _running.insert(jobId, running);
    // A kind without work leaves working false, so tick concludes it as soon as its stages are
    // over.
    if (kind.work) {
        running->working = true;
        const Workshop workshop{server.baseUrl, server.uploadsDir, running->stop};
        _pool->start([this, jobId, work = kind.work, input, workshop] {
            QJsonValue worked;
            QString failure;
            try {
                worked = work(input, workshop);
            } catch (const std::exception &error) {
                failure = messageOf(error);
            }
            // Back to the request thread, where the database is; dropped if the engine is gone.
            QMetaObject::invokeMethod(
                this, [this, jobId, worked, failure] { workDone(jobId, worked, failure); }, Qt::QueuedConnection);
        });
    }
    if (!_tick->isActive())
        _tick->start();
}

void JobEngine::tick()
{
    try {
        auto &server = context();
        const auto now = server.clock.nowMs();
        // keys() gives a copy, since conclude takes entries out of the map during the loop. A slot
        // connected to changed may also cancel a job further down the list, hence the null check
        // below.
        for (const auto &id : _running.keys()) {
            const auto running = _running.value(id);
            if (!running)
                continue;
            const auto position = positionOf(kinds().value(running->feature).stages, now - running->startedMs);
            // This covers work that finished before its stages did. When the work is the later of
            // the two, workDone concludes the job instead.
            if (position.over && !running->working) {
                conclude(id);
                continue;
            }
            // Only a new stage or the end of the stages is announced; progress within a stage is
            // worked out when someone reads the job.
            if (position.stage == running->seen.stage && position.over == running->seen.over)
                continue;
            running->seen = position;
            if (position.stage > 0 || position.over)
                server.database.exec(u"UPDATE jobs SET status = 'processing' WHERE id = ? AND status = 'queued'"_s,
                                     {id});
            emit changed(id);
        }
    } catch (const std::exception &error) {
        // Caught here so that a failing database call does not leave the timer's slot. The jobs
        // not reached in this round are looked at in the next.
        qCWarning(lcBackend).noquote() << "jobs: looking at running jobs failed:" << error.what();
    }
    if (_running.isEmpty())
        _tick->stop();
}

void JobEngine::workDone(const QString &jobId, const QJsonValue &worked, const QString &failure)
{
    const auto running = _running.value(jobId);
    if (!running)
        return; // cancelled meanwhile
    running->working = false;
    running->worked = worked;
    try {
        const auto &stages = kinds().value(running->feature).stages;
        // With stages of 5 s, work that fails after 1 s ends the job at once, work that succeeds
        // after 1 s leaves it to tick, and work that succeeds after 8 s concludes it here.
        if (!failure.isEmpty() || positionOf(stages, context().clock.nowMs() - running->startedMs).over)
            conclude(jobId, failure);
    } catch (const std::exception &error) {
        qCWarning(lcBackend).noquote() << "jobs: ending job" << jobId << "failed:" << error.what();
    }
}

void JobEngine::conclude(const QString &jobId, const QString &failure)
{
    // Taking the entry out first makes the end happen once: a later call for the same job finds
    // nothing and returns.
    const auto running = _running.take(jobId);
    if (!running)
        return;
    auto &server = context();
    QString error = failure;
    QJsonObject saved;
    QString resultUrl;
    bool filesRecorded = false;
    if (error.isEmpty()) {
        // The result is made once; a failing finisher fails the job.
        try {
            const auto kind = kinds().value(running->feature);
            if (!kind.finish)
                throw std::runtime_error("This kind of job is not known to the server.");
            // The row is still unfinished at this point, so the finisher sees the job as running,
            // at no more than 99 percent.
            const auto outcome = kind.finish(server, readWithInput(jobId), running->worked);
            saved = outcome.meta;
            // Inserted after the meta keys, so the outcome's result replaces a "result" that meta
            // may carry.
            saved.insert(u"result"_s, outcome.result);
            resultUrl = outcome.resultUrl;
            filesRecorded = outcome.filesRecorded;
        } catch (const std::exception &problem) {
            error = messageOf(problem);
        }
    }
    if (!error.isEmpty()) {
        // Replaces whatever was gathered, so a failed job carries its error and no part of a
        // result.
        saved = QJsonObject{{u"error"_s, error}};
        qCWarning(lcBackend).noquote() << "job" << jobId << "failed:" << error;
    }
    // A job that keeps no content lets go of its request here and never stores its result.
    const auto kept = _private.find(jobId);
    const bool keep = kept == _private.end();
    server.database.exec(
        u"UPDATE jobs SET status = ?, result = ?, result_url = ?, error = ?, finished_ms = ?, updated_at = ?, "
        "title = CASE content_kept WHEN 0 THEN '' ELSE title END, "
        "input = CASE content_kept WHEN 0 THEN '{}' ELSE input END "
        "WHERE id = ? AND status IN ('queued', 'processing')"_s,
        {error.isEmpty() ? u"completed"_s : u"failed"_s, keep ? stored::compact(saved) : u"{}"_s,
         resultUrl.isEmpty() || !keep ? QVariant() : QVariant(resultUrl),
         error.isEmpty() ? QVariant() : QVariant(error), server.clock.nowMs(), stored::isoText(server.clock.now()),
         jobId});
    if (!keep) {
        kept->saved = saved;
        kept->resultUrl = resultUrl;
        // What an incognito job made goes with its result; what it was handed (an upload of
        // the user's) and what a record names stay.
        QStringList made;
        collectStoredFiles(saved, server.baseUrl, server.uploadsDir, made);
        collectStoredFiles(resultUrl, server.baseUrl, server.uploadsDir, made);
        QStringList handed;
        collectStoredFiles(kept->input, server.baseUrl, server.uploadsDir, handed);
        // If the input named a.png and the result names a.png and b.png, only b.png is listed for
        // removal. For jobs that are not incognito, or whose files a record names, the list stays
        // empty and the files stay on disk.
        for (const auto &file : std::as_const(made)) {
            if (kept->incognito && !filesRecorded && !handed.contains(file))
                kept->files.append(file);
        }
        kept->endedMs = server.clock.nowMs();
        if (!_forget->isActive())
            _forget->start();
    }
    ended(jobId, running->feature);
}

// Called once the row and the memory entry are final, so the hook reads the finished job. A hook
// that throws is only logged, as the end is already stored. changed comes last, so its listeners
// also find what the hook wrote.
void JobEngine::ended(const QString &jobId, const QString &feature)
{
    const auto kind = kinds().value(feature);
    if (kind.ended) {
        try {
            kind.ended(context(), readWithInput(jobId));
        } catch (const std::exception &error) {
            qCWarning(lcBackend).noquote() << "jobs: recording the end of" << jobId << "failed:" << error.what();
        }
    }
    emit changed(jobId);
}

QJsonObject JobEngine::readWithInput(const QString &jobId)
{
    auto job = read(jobId);
    // Memory goes first: once a job that keeps no content has ended, its row holds only '{}' as
    // input.
    if (const auto kept = _private.constFind(jobId); kept != _private.constEnd()) {
        job.insert(u"input"_s, kept->input);
        return job;
    }
    const auto input = context().database.scalar(u"SELECT input FROM jobs WHERE id = ?"_s, {jobId});
    job.insert(u"input"_s, parsed(input.toString()));
    return job;
}

void JobEngine::forgetExpired()
{
    const qint64 now = context().clock.nowMs();
    const qint64 lifetime = std::chrono::milliseconds(privateContentLifetime).count();
    bool waiting = false;
    QStringList gone;
    _private.removeIf([&](QHash<QString, Private>::iterator it) {
        // A running job has no deadline and does not keep the timer going either; conclude or
        // cancel starts the timer when the job ends.
        if (it->endedMs == 0)
            return false;
        if (now - it->endedMs >= lifetime) {
            for (const auto &file : std::as_const(it->files))
                QFile::remove(file);
            // Only incognito jobs lose their row. Other jobs that keep no content stay listed,
            // with an empty title and no result.
            if (it->incognito)
                gone.append(it.key());
            return true;
        }
        waiting = true;
        return false;
    });
    if (!waiting)
        _forget->stop();
    // Nothing of an incognito job outlives its result, not even that it ran.
    for (const auto &id : std::as_const(gone))
        context().database.exec(u"DELETE FROM jobs WHERE id = ?"_s, {id});
}

void JobEngine::dropRemoved()
{
    auto &server = context();
    // A running job that keeps no content is listed twice. The second round does no harm, as its
    // entries are already gone and there is nothing left to take or remove.
    QStringList ids = _running.keys();
    ids += _private.keys();
    for (const auto &id : std::as_const(ids)) {
        if (server.database.scalar(u"SELECT 1 FROM jobs WHERE id = ?"_s, {id}).isValid())
            continue;
        // Neither changed nor the end hook follows, because there is no record left to read.
        if (const auto running = _running.take(id))
            running->stop->store(true);
        const auto files = _private.value(id).files;
        for (const auto &file : files)
            QFile::remove(file);
        _private.remove(id);
    }
}

// Builds the record from the row, what _private holds and the clock, and writes nothing. A missing
// row gives an empty object.
QJsonObject JobEngine::read(const QString &jobId)
{
    auto &server = context();
    auto query = server.database.exec(selectColumns + u"WHERE id = ?"_s, {jobId});
    if (!query.next())
        return {};
    QJsonObject job{
        {u"id"_s, query.value(0).toString()},
        {u"job_id"_s, query.value(0).toString()},
        {u"workspace_id"_s, nullableText(query.value(2))},
        {u"feature"_s, query.value(3).toString()},
        {u"title"_s, query.value(4).toString()},
        {u"created_at"_s, query.value(12).toString()},
        {u"updated_at"_s, query.value(13).toString()},
    };
    auto status = query.value(5).toString();
    auto saved = parsed(query.value(7).toString()).toObject();
    QJsonValue resultUrl = nullableText(query.value(8));
    const QJsonValue error = nullableText(query.value(9));
    const qint64 startedMs = query.value(10).toLongLong();
    const qint64 finishedMs = query.value(11).toLongLong();
    query.finish();
    if (const auto kept = _private.constFind(jobId); kept != _private.constEnd()) {
        job.insert(u"title"_s, kept->title);
        // The row of such a job stores '{}' as its result, so what conclude left in memory takes
        // its place; while the job runs this is empty.
        saved = kept->saved;
        if (!kept->resultUrl.isEmpty())
            resultUrl = kept->resultUrl;
    }

    const auto kind = kinds().value(job.value(u"feature"_s).toString());
    QJsonArray stageNames;
    for (const auto &stage : kind.stages)
        stageNames.append(stage.name);

    QString stageName;
    QString message;
    // Stands only for a completed job. With stages of 5 s in all, one cancelled after 2.5 s shows
    // 50, one that failed after 8 s shows 99, and one without a finish time later than its start
    // shows 0.
    int progress = 100;
    if (!isEnded(status)) {
        // Stages follow the clock; a job whose stages are over waits at its last one, short of
        // 100, until its result is stored.
        const auto position = positionOf(kind.stages, server.clock.nowMs() - startedMs);
        if (!kind.stages.isEmpty()) {
            stageName = kind.stages[position.stage].name;
            message = kind.stages[position.stage].message;
        }
        progress = qMin(position.progress, 99);
        // The status of a live job follows the clock, not the stored column, which tick updates a
        // little later. With stages of 2 s and 3 s it is queued at 1 s, processing at 2 s, and
        // still processing after 5 s while the work goes on.
        status = position.stage == 0 && !position.over ? u"queued"_s : u"processing"_s;
    } else {
        // Named as the live view names an ended job, so a refresh does not change its badge.
        stageName = status == u"completed"_s ? u"Completed"_s : status == u"failed"_s ? u"Failed"_s : u"Cancelled"_s;
        message = status == u"completed"_s ? u"Done"_s : stageName;
        // A job stopped on the way keeps the progress it had reached, as its live view showed it.
        if (status != u"completed"_s)
            progress = finishedMs > startedMs
                           ? qMin(positionOf(kind.stages, finishedMs - startedMs).progress, 99)
                           : 0;
    }

    QJsonObject meta = saved;
    // The render queue titles its cards by it.
    if (!meta.contains(u"title"_s))
        meta.insert(u"title"_s, job.value(u"title"_s));
    // Written over the saved keys, so a finisher's meta cannot replace stage, progress or stages,
    // though a title of its own is kept.
    meta.insert(u"stage"_s, stageName);
    meta.insert(u"progress"_s, progress);
    meta.insert(u"stages"_s, stageNames);
    if (!error.isNull())
        meta.insert(u"error"_s, error);
    job.insert(u"status"_s, status);
    job.insert(u"stage"_s, stageName);
    job.insert(u"progress"_s, progress);
    job.insert(u"message"_s, message);
    job.insert(u"result_url"_s, resultUrl);
    job.insert(u"error"_s, error);
    job.insert(u"meta"_s, meta);
    // Only a result that is plain text is repeated here; lists and objects are found under meta
    // alone.
    if (saved.value(u"result"_s).isString())
        job.insert(u"result_text"_s, saved.value(u"result"_s));
    return job;
}

} // namespace backend::jobs
