#include "jobs/job_engine.h"

#include "clock.h"
#include "log.h"
#include "server_context.h"
#include "store/database.h"
#include "store/stored_values.h"

#include <QHash>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QUuid>

#include <exception>

using namespace Qt::StringLiterals;

namespace backend::jobs {

namespace {

QHash<QString, Kind> &kinds()
{
    static QHash<QString, Kind> registry;
    return registry;
}

const QString selectColumns = u"SELECT id, uid, workspace_id, feature, title, status, input, result, "
                              "result_url, error, started_ms, finished_ms, created_at, updated_at FROM jobs "_s;

QJsonValue parsed(const QString &text)
{
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return {};
}

QJsonValue textOrNull(const QVariant &value)
{
    return value.isNull() ? QJsonValue() : QJsonValue(value.toString());
}

// Where a running job stands after `elapsed` milliseconds.
struct Position {
    int stage = 0;
    int progress = 0;
    bool over = false;
};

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

} // namespace

JobEngine::JobEngine(ServerContext &context)
    : _context(context)
{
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

QJsonObject JobEngine::start(const QString &uid, const QString &workspaceId, const QString &feature,
                             const QString &title, const QJsonObject &input)
{
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto now = stored::isoText(_context.clock.now());
    _context.database.exec(
        u"INSERT INTO jobs (id, uid, workspace_id, feature, title, status, input, started_ms, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, 'queued', ?, ?, ?, ?)"_s,
        {id, uid, workspaceId.isEmpty() ? QVariant() : QVariant(workspaceId), feature, title,
         stored::compact(input), _context.clock.nowMs(), now, now});
    return settle(id);
}

std::optional<QJsonObject> JobEngine::find(const QString &jobId, const QString &uid)
{
    const auto owner = _context.database.scalar(u"SELECT uid FROM jobs WHERE id = ?"_s, {jobId});
    if (!owner.isValid() || owner.toString() != uid)
        return std::nullopt;
    return settle(jobId);
}

QJsonArray JobEngine::list(const QString &uid, int limit)
{
    auto query = _context.database.exec(
        u"SELECT id FROM jobs WHERE uid = ? ORDER BY started_ms DESC, rowid DESC LIMIT ?"_s, {uid, limit});
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    QJsonArray jobs;
    for (const auto &id : ids)
        jobs.append(settle(id));
    return jobs;
}

std::optional<QJsonObject> JobEngine::active(const QString &uid, const QString &feature)
{
    auto query = _context.database.exec(
        u"SELECT id FROM jobs WHERE uid = ? AND feature = ? AND status IN ('queued', 'processing') "
        "ORDER BY started_ms DESC, rowid DESC"_s, {uid, feature});
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    for (const auto &id : ids) {
        auto job = settle(id);
        if (!isEnded(job.value(u"status"_s).toString()))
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
    _context.database.exec(
        u"UPDATE jobs SET status = 'cancelled', finished_ms = ?, updated_at = ? WHERE id = ? "
        "AND status IN ('queued', 'processing')"_s,
        {_context.clock.nowMs(), stored::isoText(_context.clock.now()), jobId});
    return CancelResult::Cancelled;
}

QJsonObject JobEngine::settle(const QString &jobId)
{
    auto query = _context.database.exec(selectColumns + u"WHERE id = ?"_s, {jobId});
    if (!query.next())
        return {};
    QJsonObject job{
        {u"id"_s, query.value(0).toString()},
        {u"job_id"_s, query.value(0).toString()},
        {u"workspace_id"_s, textOrNull(query.value(2))},
        {u"feature"_s, query.value(3).toString()},
        {u"title"_s, query.value(4).toString()},
        {u"created_at"_s, query.value(12).toString()},
        {u"updated_at"_s, query.value(13).toString()},
    };
    auto status = query.value(5).toString();
    const auto input = parsed(query.value(6).toString()).toObject();
    auto saved = parsed(query.value(7).toString()).toObject();
    QJsonValue resultUrl = textOrNull(query.value(8));
    QJsonValue error = textOrNull(query.value(9));
    const qint64 startedMs = query.value(10).toLongLong();
    query.finish();

    const auto kind = kinds().value(job.value(u"feature"_s).toString());
    QJsonArray stageNames;
    for (const auto &stage : kind.stages)
        stageNames.append(stage.name);

    QString stageName;
    QString message;
    int progress = 100;
    if (!isEnded(status)) {
        const auto position = positionOf(kind.stages, _context.clock.nowMs() - startedMs);
        if (!kind.stages.isEmpty()) {
            stageName = kind.stages[position.stage].name;
            message = kind.stages[position.stage].message;
        }
        progress = position.progress;
        status = position.stage == 0 && !position.over ? u"queued"_s : u"processing"_s;
        if (position.over) {
            // The result is made once; a failing finisher fails the job instead of the read.
            job.insert(u"input"_s, input);
            try {
                if (!kind.finish)
                    throw std::runtime_error("This kind of job is not known to the server.");
                const auto outcome = kind.finish(_context, job);
                saved = QJsonObject{{u"result"_s, outcome.result}};
                resultUrl = outcome.resultUrl.isEmpty() ? QJsonValue() : QJsonValue(outcome.resultUrl);
                status = u"completed"_s;
                message = u"Done"_s;
            } catch (const std::exception &failure) {
                status = u"failed"_s;
                error = QString::fromUtf8(failure.what());
                saved = QJsonObject{{u"error"_s, error}};
                message = u"Failed"_s;
                qCWarning(lcBackend).noquote() << "job" << jobId << "failed:" << error.toString();
            }
            job.remove(u"input"_s);
            const auto now = stored::isoText(_context.clock.now());
            _context.database.exec(
                u"UPDATE jobs SET status = ?, result = ?, result_url = ?, error = ?, finished_ms = ?, "
                "updated_at = ? WHERE id = ? AND status IN ('queued', 'processing')"_s,
                {status, stored::compact(saved), resultUrl.isNull() ? QVariant() : QVariant(resultUrl.toString()),
                 error.isNull() ? QVariant() : QVariant(error.toString()), _context.clock.nowMs(), now, jobId});
            job.insert(u"updated_at"_s, now);
        } else if (status == u"processing"_s) {
            _context.database.exec(u"UPDATE jobs SET status = 'processing' WHERE id = ? AND status = 'queued'"_s,
                                   {jobId});
        }
    } else {
        stageName = status;
        message = status == u"completed"_s ? u"Done"_s : status == u"failed"_s ? u"Failed"_s : u"Cancelled"_s;
        if (status != u"completed"_s)
            progress = 0;
    }

    QJsonObject meta = saved;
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
    if (saved.value(u"result"_s).isString())
        job.insert(u"result_text"_s, saved.value(u"result"_s));
    return job;
}

} // namespace backend::jobs
