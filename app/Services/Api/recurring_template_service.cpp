/*
 * Keeps a workspace's recurring posting schedules in step with the backend and works out when each
 * is next due. The backend is the authority: a change is sent there first, and the JSON copy in
 * the preferences is edited only after it was accepted. Reading the list refreshes that copy, or
 * falls back on it when no usable answer comes. Requests go through one helper that turns a
 * missing answer into an empty optional, which reads tolerate and changes raise as an error.
 * Next-run times are computed here from the schedule's own time zone, for cases where the backend
 * has not supplied one.
 */
#include "Services/Api/recurring_template_service.h"

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Services/Api/api_service.h"
#include "Services/Api/supabase_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "Utils/iso_time.h"
#include "Utils/json_read.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;

namespace {

// A slot counts as upcoming only when it lies more than this far ahead. At 09:55:00 a 10:00 slot
// equals the margin and is passed over; at 09:54:59 it is still taken.
constexpr qint64 marginSeconds = 5 * 60;
constexpr int fortnightDays = 14;

// Shared by the whole process and read when a request starts, so a change affects later requests
// and not those already under way.
std::chrono::milliseconds g_requestTimeout = RecurringTemplateService::defaultRequestTimeout;

QString cadencesPath(const QString &workspaceId)
{
    return backend_request::path(u"/workspaces/%1/cadences"_s, workspaceId);
}

// The tail is appended after the ids have been put into the path, so it must bring its own leading
// slash, as "/toggle" does.
QString cadencePath(const QString &workspaceId, const QString &cadenceId, const QString &tail = {})
{
    return QString(backend_request::path(u"/workspaces/%1/cadences/%2"_s, workspaceId, cadenceId) + tail);
}

// The backend's answer whatever its status, or none when no answer came at all.
QCoro::Task<std::optional<Answer>> reach(Request request)
{
    // The request is the coroutine's own copy, so setting the timeout leaves the caller's object
    // alone, and the copy stays alive while the send is suspended.
    request.timeout = g_requestTimeout;
    try {
        Answer answer = co_await backend_request::send(request);
        co_return answer;
    } catch (const AppError &error) {
        qCDebug(lcNetwork).noquote() << "Cadences: no answer, working offline:" << error.message();
        co_return std::nullopt;
    }
}

// A change counts only once the backend has taken it: no answer and a refusal both reach the
// caller as errors, and the local copy is left as it was.
Answer takenOrThrow(const std::optional<Answer> &answer, const QString &fallback)
{
    // The two failures need different texts: without an answer there is no body to quote, while a
    // refusal may explain itself, with the fallback for when it does not.
    if (!answer)
        throw AppError(u"Couldn't reach the server, so nothing was changed. Check your connection and try again."_s);
    if (!answer->ok())
        throw AppError(supabase_service::_errorFrom(*answer, fallback));
    return *answer;
}

// Used once the backend has accepted a change. An unreadable body then gives an empty object,
// because raising here would tell the caller that an accepted change had failed.
QJsonObject objectOf(const Answer &answer)
{
    try {
        return answer.objectOrEmpty();
    } catch (const AppError &) {
        return {};
    }
}

// Changes the cadence in the workspace's local copy, when the copy holds it.
template<typename Change>
void updateLocal(const QString &workspaceId, const QString &cadenceId, Change change)
{
    // The list is read and written back with no suspension in between, so no other coroutine on
    // this thread can slip in a change that would be lost. Without a match nothing is written.
    auto local = RecurringTemplateService::readLocalCopy(workspaceId);
    for (auto &cadence : local) {
        if (cadence.id != cadenceId)
            continue;
        change(cadence);
        RecurringTemplateService::writeLocalCopy(workspaceId, local);
        return;
    }
}

// Weekdays are numbered as QDate does, 1 for Monday to 7 for Sunday. Other numbers are dropped;
// order and duplicates stay.
QList<int> validDays(const QList<int> &days)
{
    QList<int> valid;
    for (const int day : days)
        if (day >= 1 && day <= 7)
            valid.append(day);
    return valid;
}

// Builds the cadence's wall-clock times in its zone (or local time).
struct Clock {
    // An invalid zone is a legal value here and stands for the device's local time.
    QTimeZone zone;
    QTime at;

    QDateTime on(const QDate &date) const
    {
        // Building the time from the date, instead of adding 24 hours to an earlier slot, keeps
        // the same wall-clock hour across a daylight-saving change.
        return zone.isValid() ? QDateTime(date, at, zone) : QDateTime(date, at, Qt::LocalTime);
    }
    // Needed before taking the date of a moment: Monday 23:30 UTC is already Tuesday in Tokyo, and
    // the weekday tests would otherwise look at the wrong day.
    QDateTime inZone(const QDateTime &time) const
    {
        return zone.isValid() ? time.toTimeZone(zone) : time.toLocalTime();
    }
};

// Wednesday (3) goes back 2 days and Sunday (7) goes back 6, so a Sunday belongs to the week that
// began before it.
QDate mondayOf(const QDate &date)
{
    return date.addDays(1 - date.dayOfWeek());
}

QDateTime nextWeekly(const RecurringTemplate &cadence, const Clock &clock, const QDateTime &now,
                     const QDateTime &margin)
{
    // An empty list means Monday.
    const QList<int> days = cadence.daysOfWeek.isEmpty() ? QList<int>{1} : cadence.daysOfWeek;
    const QDate today = clock.inZone(now).date();
    if (days.contains(today.dayOfWeek()) && clock.on(today) > margin)
        return clock.on(today);
    // The search runs to offset 7 so that a single listed weekday comes round again. With only
    // Monday listed at 10:00 and now Monday 12:00, today fails, offsets 1 to 6 do not match, and
    // offset 7 gives next Monday.
    for (int offset = 1; offset <= 7; ++offset) {
        const QDate date = today.addDays(offset);
        if (days.contains(date.dayOfWeek()))
            return clock.on(date);
    }
    // Reached only when the list holds no number from 1 to 7, since seven days in a row cover
    // every weekday.
    return clock.inZone(now).addDays(7);
}

// Daily cadences run on their listed days; a list without any valid day means every day.
QDateTime nextDaily(const RecurringTemplate &cadence, const Clock &clock, const QDateTime &now,
                    const QDateTime &margin)
{
    const QList<int> days = validDays(cadence.daysOfWeek);
    const QDate today = clock.inZone(now).date();
    // Offset 0 is today and offset 7 the same weekday next week, so one listed day whose slot has
    // just passed still finds its next date.
    for (int offset = 0; offset <= 7; ++offset) {
        const QDate date = today.addDays(offset);
        if (!days.isEmpty() && !days.contains(date.dayOfWeek()))
            continue;
        if (clock.on(date) > margin)
            return clock.on(date);
    }
    return clock.inZone(now).addDays(1);
}

// Every two weeks on the first listed weekday, in the fortnights counted from the week of
// the last run (the run after it is at least one fortnight on) or, before any run, from the
// week of its first slot after it was created (a cadence made after that weekday's slot
// starts the week after, not a fortnight later).
QDateTime nextBiweekly(const RecurringTemplate &cadence, const Clock &clock, const QDateTime &now,
                       const QDateTime &margin)
{
    const int target = cadence.daysOfWeek.isEmpty() ? 1 : cadence.daysOfWeek.first();
    // Besides giving a fallback, this guard lets the search for the anchor day below end: no date
    // has a weekday outside 1 to 7.
    if (target < 1 || target > 7)
        return clock.inZone(now).addDays(fortnightDays);
    const QDate today = clock.inZone(now).date();
    QDate anchor = today;
    qint64 firstPeriod = 0;
    // A known last run outweighs the creation time. Starting at period 1 keeps the week of that
    // run from being offered again, even if its slot is still ahead.
    if (cadence.lastRunAt && cadence.lastRunAt->isValid()) {
        anchor = clock.inZone(*cadence.lastRunAt).date();
        firstPeriod = 1;
    } else if (cadence.createdAt.isValid()) {
        anchor = clock.inZone(cadence.createdAt).date();
        // Steps forward to the target weekday whose slot is strictly later than the creation time.
        // Created on a Wednesday with Monday as target, the anchor is the following Monday.
        while (anchor.dayOfWeek() != target || clock.on(anchor) <= cadence.createdAt)
            anchor = anchor.addDays(1);
    }
    // Periods are counted between Mondays, so the weekday on which the last run happened does not
    // shift the rhythm.
    const QDate anchorMonday = mondayOf(anchor);
    const qint64 elapsed = anchorMonday.daysTo(mondayOf(today));
    // Whole fortnights only, and never negative, as the anchor may lie in a coming week. With the
    // anchor Monday on the 1st and today in the week of the 22nd, elapsed is 21 and the period 1.
    qint64 period = std::max(firstPeriod, elapsed > 0 ? elapsed / fortnightDays : 0);
    for (int tries = 0; tries < 4; ++tries, ++period) {
        // Target 1 is the Monday itself, hence the minus one. Continuing that example with target
        // 3, period 1 gives 14 + 2 = 16 days, the 17th, which is past; period 2 gives 30 days, the
        // 31st.
        const QDateTime slot = clock.on(anchorMonday.addDays(period * fortnightDays + target - 1));
        if (slot > margin)
            return slot;
    }
    return clock.inZone(now).addDays(fortnightDays);
}

QDateTime nextMonthly(const RecurringTemplate &cadence, const Clock &clock, const QDateTime &now,
                      const QDateTime &margin)
{
    // Every month has a 28th, so the date is valid in each of them. A cadence set to day 31
    // therefore runs on the 28th, in long months too.
    const int day = std::clamp(cadence.dayOfMonth, 1, 28);
    const QDate today = clock.inZone(now).date();
    const QDateTime thisMonth = clock.on(QDate(today.year(), today.month(), day));
    if (thisMonth > margin)
        return thisMonth;
    // Stepping a month from the 1st also carries the year: December leads to January of the next
    // year.
    const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
    return clock.on(QDate(next.year(), next.month(), day));
}

QList<RecurringTemplate> readCadences(const QJsonArray &array)
{
    return json_read::readList(array, "RecurringTemplate", &RecurringTemplate::fromJson);
}

// Both ids are compared because the backend may store a cadence under another id than the one it
// was given. The entry then keeps its place in the list instead of appearing twice; an unknown one
// goes to the front.
void replaceOrPrepend(QList<RecurringTemplate> &cadences, const QString &givenId, const RecurringTemplate &stored)
{
    for (auto &cadence : cadences) {
        if (cadence.id == givenId || cadence.id == stored.id) {
            cadence = stored;
            return;
        }
    }
    cadences.prepend(stored);
}

// Any other text, the empty one included, becomes a draft, so an unfamiliar status does not
// present a post as planned or sent.
PostStatus statusFromText(const QString &text)
{
    if (text == u"scheduled"_s)
        return PostStatus::scheduled;
    if (text == u"published"_s)
        return PostStatus::published;
    return PostStatus::draft;
}

// The post as the run describes it: the time is the scheduled time of a scheduled post and
// the planned date of any other.
SocialPost runPost(const QString &id, const QString &workspaceId, const QString &platform, const QString &text,
                   PostStatus status, const QDateTime &time)
{
    SocialPost post;
    post.id = id;
    post.workspaceId = workspaceId;
    post.platform = platform;
    post.text = text;
    post.status = status;
    if (status == PostStatus::scheduled)
        post.scheduledAt = time;
    else
        post.plannedDate = time;
    post.createdAt = QDateTime::currentDateTime();
    return post;
}

} // namespace

// Zero or a negative duration restores the default. The value stays in force until the next call.
void RecurringTemplateService::setRequestTimeoutForTesting(std::chrono::milliseconds timeout)
{
    g_requestTimeout = timeout.count() > 0 ? timeout : defaultRequestTimeout;
}

// Judges the shape alone and does not ask the backend. A hyphenated UUID, at 36 characters,
// passes. The result decides whether saving updates or creates, and whether a cadence may be run.
bool RecurringTemplateService::isBackendId(const QString &id)
{
    return id.size() >= 32 && id.contains(u'-');
}

// Each workspace has its own entry. Changing the prefix would leave the lists already stored under
// the old keys unread.
QString RecurringTemplateService::_key(const QString &workspaceId)
{
    return QString(u"vantrel_recurring_templates_"_s + workspaceId);
}

QList<RecurringTemplate> RecurringTemplateService::readLocalCopy(const QString &workspaceId)
{
    // No text, text that is not a JSON array and an exception while reading all give an empty
    // list, so callers need no error handling but cannot tell these cases apart.
    try {
        const QString text = Preferences::instance().stringValue(_key(workspaceId));
        if (text.isEmpty())
            return {};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (!document.isArray())
            return {};
        return readCadences(document.array());
    } catch (const std::exception &error) {
        qCDebug(lcStorage).noquote() << "Cadences: local copy unreadable:" << error.what();
        return {};
    }
}

// Replaces the workspace's whole list. A failed write is only logged, because callers get here
// after the backend's answer and that result still stands.
void RecurringTemplateService::writeLocalCopy(const QString &workspaceId, const QList<RecurringTemplate> &cadences)
{
    QJsonArray array;
    for (const auto &cadence : cadences)
        array.append(cadence.toJson());
    try {
        Preferences::instance().setValue(_key(workspaceId),
                                         QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    } catch (const std::exception &error) {
        qCDebug(lcStorage).noquote() << "Cadences: local copy not written:" << error.what();
    }
}

// A blank or unknown zone name gives an invalid zone, which the calculation reads as local time.
QTimeZone RecurringTemplateService::zoneOf(const RecurringTemplate &cadence)
{
    const QString id = cadence.timezone.trimmed();
    if (id.isEmpty())
        return {};
    const QTimeZone zone(id.toUtf8());
    return zone.isValid() ? zone : QTimeZone();
}

QDateTime RecurringTemplateService::computeNextRun(const RecurringTemplate &cadence)
{
    return computeNextRun(cadence, QDateTime::currentDateTime());
}

// One moment is used throughout, so today's date and the margin cannot disagree. Only the schedule
// counts here: whether the cadence is active or paused is left to the caller.
QDateTime RecurringTemplateService::computeNextRun(const RecurringTemplate &cadence, const QDateTime &now)
{
    // Out-of-range values are pulled to the nearest valid one, so the time is always valid: hour
    // 24 becomes 23 and minute 75 becomes 59.
    const Clock clock{zoneOf(cadence), QTime(std::clamp(cadence.hour, 0, 23), std::clamp(cadence.minute, 0, 59))};
    const QDateTime margin = now.addSecs(marginSeconds);
    switch (cadence.cadenceType) {
    case CadenceType::weekly:
        return nextWeekly(cadence, clock, now, margin);
    case CadenceType::biweekly:
        return nextBiweekly(cadence, clock, now, margin);
    case CadenceType::daily:
        return nextDaily(cadence, clock, now, margin);
    case CadenceType::monthly:
        return nextMonthly(cadence, clock, now, margin);
    }
    // Takes a cadence type outside the four cases as weekly.
    return nextWeekly(cadence, clock, now, margin);
}

QCoro::Task<QList<RecurringTemplate>> RecurringTemplateService::getTemplates(QString workspaceId)
{
    const Request request{.path = cadencesPath(workspaceId)};
    const auto answer = co_await reach(request);
    // An accepted array, even an empty one, replaces the local copy. A refusal, a body that is not
    // an array or one that raises an AppError leaves the copy untouched, and it becomes the
    // result.
    if (answer && answer->ok()) {
        try {
            const QJsonValue value = answer->json();
            if (value.isArray()) {
                const QList<RecurringTemplate> cadences = readCadences(value.toArray());
                writeLocalCopy(workspaceId, cadences);
                co_return cadences;
            }
        } catch (const AppError &error) {
            qCDebug(lcNetwork).noquote() << "Cadences: list unreadable:" << error.message();
        }
    }
    co_return readLocalCopy(workspaceId);
}

QCoro::Task<int> RecurringTemplateService::syncDueTemplates(Workspace workspace)
{
    // Refreshes the local copy and starts no run, which is why the count is always zero.
    co_await getTemplates(workspace.id);
    co_return 0;
}

QCoro::Task<RecurringTemplate> RecurringTemplateService::saveTemplate(RecurringTemplate cadence)
{
    QJsonObject body = cadence.toJson();
    // An update carries the id in its path, and a creation sends none. The workspace id is set
    // explicitly, whatever the serialised cadence held.
    body.remove(u"id"_s);
    body.insert(u"workspace_id"_s, cadence.workspaceId);
    const bool update = isBackendId(cadence.id);
    const Request request{.method = update ? QByteArray("PUT") : QByteArray("POST"),
                          .path = update ? cadencePath(cadence.workspaceId, cadence.id) : cadencesPath(cadence.workspaceId),
                          .body = body};
    const auto reached = co_await reach(request);
    // Raises before anything local is touched, so a failed save leaves the stored list as it was.
    const Answer answer = takenOrThrow(reached, update ? u"Failed to update cadence."_s : u"Failed to create cadence."_s);

    std::optional<RecurringTemplate> stored;
    try {
        const RecurringTemplate read = RecurringTemplate::fromJson(objectOf(answer));
        if (!read.id.isEmpty())
            stored = read;
    } catch (const AppError &error) {
        qCDebug(lcNetwork).noquote() << "Cadences: saved cadence unreadable:" << error.message();
    }
    // The backend took the change even if its answer has no id or cannot be read. The cadence as
    // sent then stands in under its given id, with a next run computed if it lacks a valid one.
    if (!stored) {
        stored = cadence;
        if (!stored->nextRunAt || !stored->nextRunAt->isValid())
            stored->nextRunAt = computeNextRun(cadence);
    }

    // Read after the wait and not before it, so changes stored while the request was under way are
    // kept.
    auto local = readLocalCopy(cadence.workspaceId);
    replaceOrPrepend(local, cadence.id, *stored);
    writeLocalCopy(cadence.workspaceId, local);
    co_return RecurringTemplate(*stored);
}

QCoro::Task<> RecurringTemplateService::deleteTemplate(QString workspaceId, QString cadenceId)
{
    const Request request{.method = "DELETE", .path = cadencePath(workspaceId, cadenceId)};
    const auto answer = co_await reach(request);
    takenOrThrow(answer, u"Failed to delete cadence."_s);
    auto local = readLocalCopy(workspaceId);
    // Removes every entry with this id; an id the copy does not hold changes nothing.
    local.removeIf([&](const RecurringTemplate &cadence) { return cadence.id == cadenceId; });
    writeLocalCopy(workspaceId, local);
}

QCoro::Task<> RecurringTemplateService::toggleActive(QString workspaceId, QString cadenceId, bool active)
{
    const QJsonObject body{{u"is_active"_s, active}};
    const Request request{.method = "POST", .path = cadencePath(workspaceId, cadenceId, u"/toggle"_s), .body = body};
    const auto answer = co_await reach(request);
    takenOrThrow(answer, u"Failed to toggle cadence."_s);
    updateLocal(workspaceId, cadenceId, [active](RecurringTemplate &cadence) {
        cadence.isActive = active;
        // An inactive cadence has no next run. Switching it on computes one from the stored
        // schedule, which holds until the next list from the backend replaces it.
        cadence.nextRunAt = active ? std::optional(RecurringTemplateService::computeNextRun(cadence)) : std::nullopt;
    });
}

QCoro::Task<> RecurringTemplateService::pauseCadenceUntil(QString workspaceId, QString cadenceId,
                                                          std::optional<QDateTime> until)
{
    // A missing or invalid time means resume: the backend is sent an explicit null and the local
    // pause is cleared.
    const bool pausing = until && until->isValid();
    const QJsonObject body{{u"paused_until"_s, pausing ? QJsonValue(iso_time::formatUtc(*until))
                                                       : QJsonValue(QJsonValue::Null)}};
    const Request request{.method = "POST", .path = cadencePath(workspaceId, cadenceId, u"/pause"_s), .body = body};
    const auto answer = co_await reach(request);
    takenOrThrow(answer, u"Failed to pause cadence."_s);
    updateLocal(workspaceId, cadenceId, [pausing, until](RecurringTemplate &cadence) {
        cadence.pausedUntil = pausing ? until : std::nullopt;
    });
}

QCoro::Task<SocialPost> RecurringTemplateService::executeTemplate(RecurringTemplate cadence, Workspace workspace)
{
    // Only the backend runs cadences: the post is its, never one the app writes instead.
    if (!isBackendId(cadence.id))
        throw AppError(u"This cadence is not saved on the server yet. Save it again, then run it."_s);
    const Request request{.method = "POST", .path = cadencePath(workspace.id, cadence.id, u"/run-now"_s)};
    const auto reached = co_await reach(request);
    const Answer answer = takenOrThrow(reached, u"Failed to run cadence."_s);

    // The backend ran it: from here on nothing may start a second run.
    const QJsonObject result = objectOf(answer);
    const QJsonValue postId = result.value(u"post_id"_s);
    const bool failed = result.value(u"status"_s).toString() == u"failed"_s;
    const QJsonValue statusText = result.value(u"post_status"_s);
    // When the answer does not name the post's status, the cadence's own setting decides between
    // scheduled and draft.
    const PostStatus status = statusFromText(
        statusText.isString() ? statusText.toString() : (cadence.isAutoSchedule() ? u"scheduled"_s : u"draft"_s));
    const QDateTime nextRun = cadence.nextRunAt && cadence.nextRunAt->isValid() ? *cadence.nextRunAt
                                                                                : computeNextRun(cadence);
    // The post opens with what the backend wrote, so saving it in the editor keeps that text.
    const QString written = result.value(u"text"_s).toString();
    const QString text = written.isEmpty() ? QString(u"Generated by Auto-Pilot Cadence: \""_s + cadence.title + u"\""_s)
                                           : written;
    // The fixed text stands in when the answer has no post id, so it must not be taken for the id
    // of a stored post.
    SocialPost post = runPost(postId.isString() ? postId.toString() : u"server_generated"_s, workspace.id,
                              cadence.platform, text, status, nextRun);
    if (const QString image = result.value(u"image_url"_s).toString(); !image.isEmpty())
        post.imageUrl = image;

    // Recorded before a failed run is raised below, so the local copy shows the attempt and its
    // status either way. The cadence's workspace id picks the list, and the given workspace's id
    // serves when that is empty.
    auto local = readLocalCopy(cadence.workspaceId.isEmpty() ? workspace.id : cadence.workspaceId);
    for (auto &stored : local) {
        if (stored.id != cadence.id)
            continue;
        stored.lastRunAt = QDateTime::currentDateTime();
        stored.lastRunStatus = failed ? u"failed"_s : u"success"_s;
        // A missing or null time is computed here, and a readable text is taken as it is. Any
        // other value leaves the stored next run unchanged.
        const QJsonValue next = result.value(u"next_run_at"_s);
        if (next.isUndefined() || next.isNull()) {
            stored.nextRunAt = computeNextRun(cadence);
        } else if (const auto parsed = iso_time::parse(next.toString()); parsed && next.isString()) {
            stored.nextRunAt = *parsed;
        }
        writeLocalCopy(cadence.workspaceId.isEmpty() ? workspace.id : cadence.workspaceId, local);
        break;
    }
    // The run happened but its post did not go out (an auto-publish without an account).
    if (failed) {
        // The backend's own reason is preferred, and the general sentence is used when it gives
        // none.
        const QString reason = result.value(u"error_message"_s).toString();
        throw AppError(reason.isEmpty() ? u"The cadence ran but its post failed."_s : reason);
    }
    co_return post;
}

QCoro::Task<QList<QJsonObject>> RecurringTemplateService::getCadenceHistory(QString workspaceId, QString cadenceId)
{
    // A failure is logged and shown as an empty history, so callers cannot tell it from a cadence
    // that has not run.
    try {
        const QList<QJsonObject> runs = co_await ApiService::getCadenceHistory(workspaceId, cadenceId);
        co_return runs;
    } catch (const std::exception &error) {
        qCDebug(lcNetwork).noquote() << "Cadences: history error:" << error.what();
        co_return QList<QJsonObject>();
    }
}
