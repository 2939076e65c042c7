/*
 * Turns the backend's job objects and the socket's text into what the queue page shows. It holds
 * no state: the caller owns the job list and passes it in. A socket message goes through
 * readFrame, which rejects what it can't use, then through apply, which merges the frame into the
 * caller's list in place. countOf and filtered both sort jobs through groupOf, so the number on a
 * chip agrees with the jobs it shows. cardOf reads a single job and fills its gaps with defaults.
 */
#include "VideoTools/render_queue_jobs.h"

#include <QJsonDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace render_queue {

namespace {

// Cuts toward zero, so 47.9 gives 47. A number sent as text, such as "47", counts as missing and
// gives the fallback. The result isn't limited to 0 to 100.
int wholePercent(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // Converting an infinity or NaN to int is undefined in C++, hence the check before the cast.
    return std::isfinite(number) ? int(std::trunc(number)) : fallback;
}

QString textOf(const QJsonValue &value, const QString &fallback = {})
{
    return value.isString() ? value.toString() : fallback;
}

} // namespace

// Case matters here: "Done" belongs to no group.
Group groupOf(const QString &status)
{
    if (status == u"queued"_s || status == u"processing"_s)
        return Group::active;
    if (status == u"done"_s || status == u"completed"_s)
        return Group::finished;
    if (status == u"cancelled"_s || status == u"failed"_s)
        return Group::cancelled;
    return Group::none;
}

Counts countOf(const QList<QJsonObject> &jobs)
{
    Counts counts;
    // Jobs without a group count here alone, so the statuses queued, done and paused give active
    // 1, finished 1, cancelled 0 and all 3.
    counts.all = int(jobs.size());
    for (const auto &job : jobs) {
        switch (groupOf(job.value(u"status"_s).toString())) {
        case Group::active: ++counts.active; break;
        case Group::finished: ++counts.finished; break;
        case Group::cancelled: ++counts.cancelled; break;
        case Group::none: break;
        }
    }
    return counts;
}

QList<QJsonObject> filtered(const QList<QJsonObject> &jobs, const QString &filter)
{
    // Stays empty for "all" and for a value not listed below; the whole list is then returned,
    // jobs without a group included. "failed" selects the group that holds cancelled jobs too.
    std::optional<Group> wanted;
    if (filter == u"active"_s)
        wanted = Group::active;
    else if (filter == u"done"_s)
        wanted = Group::finished;
    else if (filter == u"failed"_s)
        wanted = Group::cancelled;
    if (!wanted)
        return jobs;
    QList<QJsonObject> shown;
    for (const auto &job : jobs)
        if (groupOf(job.value(u"status"_s).toString()) == *wanted)
            shown.append(job);
    return shown;
}

QString shortId(const QString &id)
{
    return (id.size() > 12 ? id.left(12) : id) + u"..."_s;
}

Card cardOf(const QJsonObject &job)
{
    Card card;
    const QString status = textOf(job.value(u"status"_s), u"processing"_s).toLower();
    const bool finished = status == u"done"_s || status == u"completed"_s;
    // A failed job matches none of these branches and keeps Look::other.
    if (status == u"processing"_s || status == u"queued"_s)
        card.look = Look::active;
    else if (finished)
        card.look = Look::finished;
    else if (status == u"cancelled"_s)
        card.look = Look::cancelled;
    card.id = textOf(job.value(u"id"_s));
    card.shortId = shortId(card.id);
    const QString metaTitle = textOf(job.value(u"meta"_s).toObject().value(u"title"_s));
    const QString feature = textOf(job.value(u"feature"_s));
    card.title = !metaTitle.isEmpty() ? metaTitle : !feature.isEmpty() ? feature : u"Render Task"_s;
    // The default stands in only for a progress that isn't a finite number; a sent 0 stays 0.
    card.progress = wholePercent(job.value(u"progress"_s), finished ? 100 : 10);
    card.stage = textOf(job.value(u"stage"_s), finished ? u"Completed"_s : u"Processing"_s);
    card.message = textOf(job.value(u"message"_s));
    card.resultUrl = textOf(job.value(u"result_url"_s));
    return card;
}

std::optional<Frame> readFrame(const QString &text)
{
    const auto document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const auto object = document.object();
    if (object.value(u"event"_s).toString() != u"job_progress"_s)
        return std::nullopt;
    Frame frame;
    frame.jobId = textOf(object.value(u"job_id"_s));
    // A job_id that isn't a string reads as empty, so such a frame is rejected too.
    if (frame.jobId.isEmpty())
        return std::nullopt;
    frame.stage = textOf(object.value(u"stage"_s), u"Rendering"_s);
    frame.progress = wholePercent(object.value(u"progress"_s), 10);
    frame.message = textOf(object.value(u"message"_s));
    frame.status = textOf(object.value(u"status"_s));
    frame.metadata = object.value(u"metadata"_s).toObject();
    return frame;
}

bool isEnded(const QString &status)
{
    const auto lower = status.toLower();
    return lower == u"done"_s || lower == u"completed"_s || lower == u"failed"_s || lower == u"cancelled"_s;
}

bool apply(QList<QJsonObject> &jobs, const Frame &frame, const QDateTime &now)
{
    const bool finished = frame.progress >= 100 || frame.stage.toLower() == u"done"_s;
    const QString frameStatus = frame.status.toLower();
    const bool stopped = frameStatus == u"failed"_s || frameStatus == u"cancelled"_s;
    QString status = finished ? u"done"_s : u"processing"_s;
    // Failure wins over completion: a frame with progress 100 and status "failed" ends the job as
    // failed.
    if (stopped)
        status = frameStatus;
    const QJsonValue resultUrl = frame.metadata.value(u"result_url"_s);
    for (auto &job : jobs) {
        if (job.value(u"id"_s).toString() != frame.jobId)
            continue;
        // An ended job stays ended: a frame that arrives late or out of order changes nothing.
        if (isEnded(job.value(u"status"_s).toString()))
            return false;
        job.insert(u"stage"_s, frame.stage);
        job.insert(u"progress"_s, frame.progress);
        job.insert(u"message"_s, frame.message);
        job.insert(u"status"_s, status);
        if (finished && resultUrl.isString())
            job.insert(u"result_url"_s, resultUrl);
        return false;
    }
    // The metadata is kept whole as "meta", where cardOf looks for the title.
    QJsonObject added{{u"id"_s, frame.jobId},
                      {u"feature"_s, textOf(frame.metadata.value(u"feature"_s), u"shorts_factory"_s)},
                      {u"status"_s, status},
                      {u"stage"_s, frame.stage},
                      {u"progress"_s, frame.progress},
                      {u"message"_s, frame.message},
                      {u"meta"_s, frame.metadata},
                      {u"created_at"_s, now.toString(Qt::ISODateWithMs)}};
    if (resultUrl.isString())
        added.insert(u"result_url"_s, resultUrl);
    jobs.prepend(added);
    return true;
}

QString testRenderTitle(const QTime &time)
{
    // msec() is only the part within the second, so 12:30:05.042 gives #42 and titles can repeat.
    return u"Mobile AI Short Render #"_s + QString::number(time.msec());
}

} // namespace render_queue
