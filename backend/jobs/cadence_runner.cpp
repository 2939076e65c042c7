/*
 * Turns recurring content plans, called cadences, into posts. A timer calls runDue, which picks
 * the cadences whose next slot, less their lead time, has arrived and hands each to run. There a
 * slot is claimed, a topic chosen, text and perhaps a picture generated, and the post, the
 * publishing entry and the run history written before a single commit. What must survive between
 * runs, such as the next run time, the rotation position and the claimed slots, is kept through
 * the stores, not in memory. When run throws, runDue moves the cadence on to a later slot.
 */
#include "jobs/cadence_runner.h"

#include "clock.h"
#include "generate/picture.h"
#include "generate/post_text.h"
#include "log.h"
#include "server_context.h"
#include "store/cadence_schedule.h"
#include "store/cadence_store.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QTimer>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Shared by the whole process but read only when a scheduler is constructed, so a change does not
// reach one that is already running.
std::chrono::milliseconds g_interval = CadenceScheduler::defaultInterval;

constexpr int pictureWidth = 1080;
constexpr qint64 secondsPerHour = 3600;
// Two weeks, or 336 hours; runDue cuts longer lead times down to this.
constexpr int maxLeadTimeHours = 24 * 14;

// An explicit automation_level wins and is returned unchecked. Without one, target_mode can yield
// only auto_schedule or draft_for_review, so auto_publish has to be set explicitly.
QString automationLevel(const QJsonObject &cadence)
{
    const auto level = cadence.value(u"automation_level"_s).toString();
    if (!level.isEmpty())
        return level;
    return cadence.value(u"target_mode"_s).toString() == u"auto_schedule"_s ? u"auto_schedule"_s
                                                                           : u"draft_for_review"_s;
}

// Either setting is enough: wants_image asks for a picture even when visual_type is "none".
bool wantsPicture(const QJsonObject &cadence)
{
    const auto visual = cadence.value(u"visual_type"_s).toString();
    return cadence.value(u"wants_image"_s).toBool() || (!visual.isEmpty() && visual != u"none"_s);
}

// The pillar is filled only in pillar_rotation mode; run then stores it with the post.
struct Topic {
    QString text;
    QString pillar;
};

// The topic of this run by the cadence's content source; `source` comes back with its
// rotation moved on (empty when the mode keeps no position).
Topic nextTopic(const QJsonObject &cadence, QJsonObject &source)
{
    const auto prompt = cadence.value(u"topic_prompt"_s).toString();
    const auto mode = source.value(u"mode"_s).toString(u"autonomous_ideation"_s);
    // Returns the item at the stored position and writes the following position into source. With
    // three items, index 2 gives the third and stores 0; an index of 7 left from a longer list
    // gives 7 % 3 = 1, the second item, and stores 2. Blank items are dropped before counting, and
    // a negative index counts as 0.
    const auto rotate = [&source](const QString &listKey, const QString &indexKey) -> QString {
        QStringList items;
        for (const auto &item : source.value(listKey).toArray())
            if (!item.toString().trimmed().isEmpty())
                items.append(item.toString());
        if (items.isEmpty() && listKey == u"pillars"_s)
            items = cadence_schedule::defaultPillars();
        // Also keeps the modulo below from dividing by zero.
        if (items.isEmpty())
            return {};
        const int index = std::max(0, source.value(indexKey).toInt()) % int(items.size());
        source.insert(indexKey, (index + 1) % int(items.size()));
        return items.at(index);
    };
    if (mode == u"pillar_rotation"_s) {
        const auto pillar = rotate(u"pillars"_s, u"current_pillar_index"_s);
        // Pillar "Tips" with prompt "for beginners" becomes "Tips: for beginners". Both texts go
        // into one arg call, so a "%2" inside the pillar is not replaced.
        return {prompt.isEmpty() ? pillar : u"%1: %2"_s.arg(pillar, prompt), pillar};
    }
    if (mode == u"idea_bank"_s) {
        const auto idea = rotate(u"ideas"_s, u"current_idea_index"_s);
        // An empty idea bank falls through to the prompt or title below.
        if (!idea.isEmpty())
            return {idea, {}};
    }
    const auto focus = source.value(u"knowledge_base_focus"_s).toString();
    // Cleared only after the focus has been read. The empty object tells run to leave the stored
    // content_source alone.
    source = {};
    if (mode == u"knowledge_base"_s && !focus.isEmpty())
        return {prompt.isEmpty() ? focus : u"%1: %2"_s.arg(prompt, focus), {}};
    // The title stands in only for an empty prompt, and the fixed name only for a title that is
    // not a string.
    return {prompt.isEmpty() ? cadence.value(u"title"_s).toString(u"Untitled Cadence"_s) : prompt, {}};
}

// Where an auto-published post goes out, or why it cannot.
struct Channel {
    QString platform;  // the publishing platform id, empty when there is none
    QString error;
};

// Tests the trimmed, lower-case id, first for a supported platform and then for a connected
// account. Problems come back as text, not as an exception, so run can still save the post with
// the reason.
Channel publishingChannel(PublishingStore &publishing, const QString &uid, const QString &cadencePlatform)
{
    const auto platform = cadencePlatform.trimmed().toLower();
    if (!PublishingStore::platforms().contains(platform))
        return {{}, u"Auto-publish is not available for %1; connect LinkedIn, Reddit or YouTube."_s.arg(cadencePlatform)};
    if (!publishing.accountName(uid, platform))
        return {{}, u"The %1 account is not connected."_s.arg(PublishingStore::displayName(platform))};
    return {platform, {}};
}

using stored::textOrNull;

// A run for a slot that another run has already posted for.
class SlotTaken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

namespace cadence_runner {

// A timed run passes the slot it is due for; without one the run counts as started by hand. A
// missing publishing channel does not throw: the post and the run are committed as failed.
// Exceptions, SlotTaken among them, leave before the commit.
QJsonObject run(ServerContext &context, const QJsonObject &cadence, const QString &uid, const QString &trigger,
                std::optional<QDateTime> slot)
{
    const auto now = context.clock.now();
    const auto cadenceId = cadence.value(u"id"_s).toString();
    const auto workspaceId = cadence.value(u"workspace_id"_s).toString();
    CadenceStore store(context.database);

    // The slot the post is for: the one this run was due for, or the cadence's next one that
    // has no post yet. Taking it in the same transaction as the post makes one post per slot,
    // whoever runs the cadence.
    Database::Transaction transaction(context.database);
    const auto postSlot = slot ? slot : store.nextOpenRun(cadence, now);
    // A cadence with no open slot left has nothing to claim, and the run goes on without a date.
    if (postSlot && !store.claimSlot(cadenceId, *postSlot))
        throw SlotTaken("the cadence has already posted for this slot");
    auto source = cadence.value(u"content_source"_s).toObject();
    const auto topic = nextTopic(cadence, source);

    const auto workspace = WorkspaceStore(context.database).getFor(workspaceId, uid);
    auto brand = post_text::Brand::fromWorkspace(workspace);
    const auto guardrails = cadence.value(u"guardrails"_s).toObject();
    // Guardrails replace the workspace's tone and audience one by one, and only where they are not
    // empty.
    if (!guardrails.value(u"tone"_s).toString().isEmpty())
        brand.tone = guardrails.value(u"tone"_s).toString();
    if (!guardrails.value(u"target_audience"_s).toString().isEmpty())
        brand.audience = guardrails.value(u"target_audience"_s).toString();
    const auto platform = cadence.value(u"platform"_s).toString(u"linkedin"_s);
    const auto text = post_text::generate(topic.text, platform, brand);
    const QString imageUrl = wantsPicture(cadence)
        ? picture::store(context, topic.text, picture::frameFor(u"1:1"_s, pictureWidth))
        : QString();

    const auto level = automationLevel(cadence);

    QJsonObject post{{u"workspace_id"_s, workspaceId},
                     {u"platform"_s, platform},
                     {u"text"_s, text},
                     {u"image_url"_s, textOrNull(imageUrl)},
                     {u"cadence_id"_s, cadenceId},
                     {u"metadata"_s, QJsonObject{{u"recurring_template_id"_s, cadenceId},
                                                 {u"recurring_title"_s, cadence.value(u"title"_s)}}}};
    if (!topic.pillar.isEmpty())
        post.insert(u"content_pillar"_s, topic.pillar);

    PublishingStore publishing(context.database);
    QString status = u"draft"_s;
    QString error;
    // Gets a platform only for auto_publish with a connected account; the publishing entry further
    // down depends on that.
    Channel channel;
    // A run by hand publishes at once; a timed run at its slot.
    const QDateTime publishAt = !slot || !postSlot || *postSlot < now ? now : *postSlot;
    // With a slot at 15:00, a timed run at 13:00 leaves publishAt at 15:00 and the post is
    // scheduled; the same run at 15:05 publishes with the current time.
    if (level == u"auto_publish"_s) {
        channel = publishingChannel(publishing, uid, platform);
        if (channel.platform.isEmpty()) {
            status = u"failed"_s;
            error = channel.error;
            post.insert(u"error"_s, error);
        } else if (publishAt > now) {
            status = u"scheduled"_s;
            post.insert(u"scheduled_at"_s, stored::isoText(publishAt));
        } else {
            status = u"published"_s;
            post.insert(u"published_at"_s, stored::isoText(now));
        }
    } else if (level == u"auto_schedule"_s && postSlot) {
        // Without a slot, auto_schedule does not get here and the post stays a draft with no date.
        status = u"scheduled"_s;
        post.insert(u"scheduled_at"_s, stored::isoText(*postSlot));
    } else if (postSlot) {
        post.insert(u"planned_date"_s, stored::isoText(*postSlot));
    }
    post.insert(u"status"_s, status);

    PostStore posts(context.database);
    // Created before the publishing entry, which needs the post's id.
    const auto postId = posts.create(workspaceId, uid, post, now);
    if (!channel.platform.isEmpty()) {
        // No time is passed when the post is to go out at once.
        const std::optional<qint64> at = publishAt > now ? std::optional(publishAt.toMSecsSinceEpoch()) : std::nullopt;
        publishing.addPost(uid, channel.platform, QJsonObject{{u"text"_s, text}, {u"image_url"_s, textOrNull(imageUrl)}},
                           at, postId, now);
    }
    // Saves the moved rotation index. A run that throws while generating never gets here, so the
    // next one takes the same topic.
    if (!source.isEmpty())
        store.change(cadenceId, QJsonObject{{u"content_source"_s, source}}, now);
    const auto runStatus = error.isEmpty() ? u"success"_s : u"failed"_s;
    store.recordRunState(cadenceId, now, runStatus, error);
    // Either run moves the cadence on past the slot it posted for.
    const auto next = store.nextOpenRun(cadence, postSlot ? std::max(now, *postSlot) : now);
    // The search starts at the later of now and the claimed slot: a run at 13:00 for 15:00 looks
    // onward from 15:00. With no further slot the empty value is written.
    store.setNextRun(cadenceId, next);
    QJsonObject record{{u"post_id"_s, postId},
                       {u"status"_s, runStatus},
                       {u"post_status"_s, status},
                       {u"topic_used"_s, topic.text},
                       {u"generated_text"_s, text},
                       {u"error_message"_s, textOrNull(error)},
                       {u"trigger"_s, trigger},
                       {u"social_posts"_s, QJsonObject{{u"id"_s, postId},
                                                       {u"platform"_s, platform},
                                                       {u"text"_s, text},
                                                       {u"image_url"_s, textOrNull(imageUrl)},
                                                       {u"status"_s, status}}}};
    // Recorded for timed runs only; a run by hand leaves it out even when it claimed a slot.
    if (slot)
        record.insert(u"slot_at"_s, stored::isoText(*slot));
    const auto runId = store.addRun(cadenceId, workspaceId, record, now);
    transaction.commit();

    return QJsonObject{{u"run_id"_s, runId},
                       {u"post_id"_s, postId},
                       {u"post_status"_s, status},
                       {u"status"_s, runStatus},
                       {u"error_message"_s, textOrNull(error)},
                       {u"text"_s, text},
                       {u"topic"_s, topic.text},
                       {u"image_url"_s, textOrNull(imageUrl)},
                       {u"next_run_at"_s, next ? QJsonValue(stored::isoText(*next)) : QJsonValue(QJsonValue::Null)}};
}

// Returns how many runs came back without an exception. That includes runs recorded as failed
// because the account was not connected, but not taken slots.
int runDue(ServerContext &context)
{
    CadenceStore store(context.database);
    int ran = 0;
    for (const auto &scheduled : store.scheduled()) {
        const auto &cadence = scheduled.cadence;
        // Read again for each cadence, because generating for the earlier ones takes time.
        const auto now = context.clock.now();
        const auto next = cadence_schedule::readTime(cadence.value(u"next_run_at"_s).toString(), QTimeZone::utc());
        if (!next)
            continue;
        // Switched off or paused past the slot since the next run was written: move it on
        // instead of running.
        const auto paused = cadence_schedule::readTime(cadence.value(u"paused_until"_s).toString(), QTimeZone::utc());
        // A missing is_active counts as on. The pause test is strict, so a slot exactly at
        // paused_until still runs.
        if (!cadence.value(u"is_active"_s).toBool(true) || (paused && *paused > *next)) {
            store.setNextRun(scheduled.id, store.nextOpenRun(cadence, now));
            continue;
        }
        // With a lead of 2 hours, a 15:00 slot is due from 13:00. Negative values count as 0.
        const int lead = std::clamp(cadence.value(u"lead_time_hours"_s).toInt(0), 0, maxLeadTimeHours);
        if (next->addSecs(-lead * secondsPerHour) > now)
            continue;
        try {
            // The slot may be long past. After three missed days a daily cadence posts once, for
            // the stored slot, because run then looks for the next one from now.
            run(context, cadence, scheduled.ownerUid, u"schedule"_s, *next);
            ++ran;
        } catch (const SlotTaken &) {
            // Not a failure, so nothing goes into the history. This handler has to stand before
            // the general one, since SlotTaken is also a std::exception.
            store.setNextRun(scheduled.id, store.nextOpenRun(cadence, std::max(now, *next)));
        } catch (const std::exception &error) {
            // The run is recorded as failed and the cadence moves on to its next slot.
            qCWarning(lcBackend) << "cadence scheduler:" << error.what();
            store.recordRunState(scheduled.id, now, u"failed"_s, QString::fromUtf8(error.what()));
            store.addRun(scheduled.id, cadence.value(u"workspace_id"_s).toString(),
                         QJsonObject{{u"status"_s, u"failed"_s},
                                     {u"error_message"_s, QString::fromUtf8(error.what())},
                                     {u"trigger"_s, u"schedule"_s}},
                         now);
            // Searching from now alone could find the failed slot again during its lead time, and
            // every tick would repeat the attempt.
            store.setNextRun(scheduled.id, store.nextOpenRun(cadence, std::max(now, *next)));
        }
    }
    return ran;
}

} // namespace cadence_runner

void CadenceScheduler::setIntervalForTesting(std::chrono::milliseconds interval)
{
    // Zero or a negative interval restores the default.
    g_interval = interval.count() > 0 ? interval : defaultInterval;
}

// The timer starts here, but the first round comes only after a full interval. Connecting with
// this as the context object ends the calls when the scheduler is destroyed.
CadenceScheduler::CadenceScheduler(ServerContext &context, QObject *parent)
    : QObject(parent), _context(context), _timer(new QTimer(this))
{
    _timer->setInterval(g_interval);
    connect(_timer, &QTimer::timeout, this, [this] {
        try {
            // Errors from single runs are handled inside runDue. What arrives here comes from
            // outside its try block, such as reading the schedule, and must not escape into Qt's
            // event loop.
            cadence_runner::runDue(_context);
        } catch (const std::exception &error) {
            // A failing round is retried at the next tick.
            qCWarning(lcBackend) << "cadence scheduler:" << error.what();
        }
    });
    _timer->start();
}

} // namespace backend
