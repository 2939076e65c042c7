/*
 * Answers the analytics pages: workspace totals and best times, a LinkedIn sync report, the user's
 * activity figures, a CSV export, and post-mortems with the rules learned from them. Workspace
 * routes are wrapped in withWorkspaceRight, which names the right needed, and the figures mostly
 * come from post_figures, fed with posts from PostStore. Heavier reads go through a separate
 * reader handed to a callback, whereas reports and rules are written through the context's
 * database. A post-mortem does both in turn: it reads and computes first, then checks the right
 * again and stores the result.
 */
#include "routes/routes.h"

#include "analytics/post_figures.h"
#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/database.h"
#include "store/post_mortem_store.h"
#include "store/post_store.h"
#include "store/publishing_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QVariant>

#include <cmath>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Lengths of the rolling windows in velocityOf, and the ratio that turns a month's posts into a
// weekly average.
constexpr int weekDays = 7;
constexpr int monthDays = 30;

// Looks at the accounts of the given user, not of a workspace. A DatabaseError counts as not
// connected, so the sync route then answers with its request to connect an account.
bool hasLinkedInConnection(Database &database, const QString &uid)
{
    try {
        return PublishingStore(database).accountName(uid, u"linkedin"_s).has_value();
    } catch (const DatabaseError &) {
        return false;  // no publishing accounts kept in this database
    }
}

// The start itself counts, and there is no upper bound. A missing, non-text or unreadable time
// yields an invalid date and so false, which keeps such posts out of the windows.
bool since(const QJsonValue &time, const QDateTime &start)
{
    const auto at = QDateTime::fromString(time.toString(), Qt::ISODateWithMs);
    return at.isValid() && at >= start;
}

// One thing the account made: a saved generation or a project (where the generation tools keep
// their results), with the tool it came from and when.
struct Creation {
    // Used as the key in generations_by_feature, so two spellings would be counted as two tools.
    QString tool;
    // Invalid when the stored time cannot be read; users of this field check isValid() before
    // comparing.
    QDateTime at;
};

// What the account made, as the studio's insights count it: its saved generations and the
// projects it can see.
QList<Creation> creationsOf(Database &database, const QString &uid)
{
    QList<Creation> creations;
    for (const auto &made : GenerationStore(database).timeline(uid))
        creations.append({made.type, QDateTime::fromString(made.createdAt, Qt::ISODateWithMs)});
    for (const auto &value : ProjectStore(database).list(uid, std::nullopt)) {
        const auto project = value.toObject();
        const auto type = project.value(u"content_type"_s).toString().trimmed().toLower();
        // A project without a content type is counted under "project". Entries with unreadable
        // times are kept, so they still count in the overall total though not in the windows or
        // the streak.
        creations.append({type.isEmpty() ? u"project"_s : type,
                          QDateTime::fromString(project.value(u"created_at"_s).toString(), Qt::ISODateWithMs)});
    }
    return creations;
}

// How many days in a row up to today (or up to yesterday, so a streak is not lost before the
// day's first creation) saw at least one.
int streakDays(const QList<Creation> &creations, const QDateTime &now)
{
    // Days are taken in UTC on both sides, and the set folds several creations of one day into
    // one. With today the 10th and creations on the 9th, 8th and 6th, counting starts at the 9th
    // and stops at the missing 7th: a streak of 2. If neither today nor yesterday has one, the
    // result is 0.
    QSet<QDate> days;
    for (const auto &creation : creations) {
        if (creation.at.isValid())
            days.insert(creation.at.toUTC().date());
    }
    QDate day = now.toUTC().date();
    if (!days.contains(day))
        day = day.addDays(-1);
    int streak = 0;
    while (days.contains(day)) {
        ++streak;
        day = day.addDays(-1);
    }
    return streak;
}

// The workspace's published LinkedIn posts, whose stored figures are what the page shows.
int publishedLinkedInPosts(const QJsonArray &posts)
{
    int count = 0;
    for (const auto &post : post_figures::published(posts)) {
        if (post.value(u"platform"_s).toString().compare(u"linkedin"_s, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

// Collects post counts over the user's workspaces and creation counts over generations and
// projects. All windows run back from the one `now` passed in, so the figures agree with each
// other.
QJsonObject velocityOf(Database &database, const QString &uid, const QDateTime &now)
{
    // Rolling windows rather than calendar ones: generations_this_month also means the last 30
    // days and carries the same number as generations_last_30_days.
    const auto weekAgo = now.addDays(-weekDays);
    const auto monthAgo = now.addDays(-monthDays);
    int week = 0, month = 0, published = 0;
    const auto workspaces = WorkspaceStore(database).listFor(uid);
    PostStore posts(database);
    for (const auto &workspace : workspaces) {
        for (const auto &value : posts.list(workspace.toObject().value(u"id"_s).toString())) {
            const auto post = value.toObject();
            if (since(post.value(u"created_at"_s), weekAgo))
                ++week;
            if (since(post.value(u"created_at"_s), monthAgo))
                ++month;
            // Judged by the publishing time alone: a post created 40 days ago and published 5 days
            // ago counts here but not in `month`.
            if (post.value(u"status"_s).toString() == u"published"_s && since(post.value(u"published_at"_s), monthAgo))
                ++published;
        }
    }
    const auto creations = creationsOf(database, uid);
    int generations = 0;
    QHash<QString, int> uses;
    for (const auto &creation : creations) {
        if (creation.at.isValid() && creation.at >= monthAgo) {
            ++generations;
            ++uses[creation.tool];
        }
    }
    // Stays null when nothing was made in the window.
    QJsonValue topFeature = QJsonValue::Null;
    int topUses = 0;
    QJsonObject byFeature;
    // QHash iterates in no fixed order, so the tie rule is what keeps the answer the same from
    // call to call: with image 3 and caption 3, caption wins either way. The first entry always
    // has more than 0 uses, so the name comparison starts only once a name is set.
    for (auto it = uses.cbegin(); it != uses.cend(); ++it) {
        byFeature.insert(it.key(), it.value());
        // The most used, the first by name among equals.
        if (it.value() > topUses || (it.value() == topUses && it.key() < topFeature.toString())) {
            topFeature = it.key();
            topUses = it.value();
        }
    }
    // The weekly average is rounded to one decimal by scaling with 10 first: 14 posts give 14 * 10
    // * 7 / 30 = 32.67, rounded to 33, hence 3.3. The factor 10.0 also makes the division a
    // floating-point one.
    return QJsonObject{
        {u"total_generations"_s, int(creations.size())},
        {u"generations_this_month"_s, generations},
        {u"streak_days"_s, streakDays(creations, now)},
        {u"workspaces"_s, int(workspaces.size())},
        {u"posts_last_7_days"_s, week},
        {u"posts_last_30_days"_s, month},
        {u"published_last_30_days"_s, published},
        {u"weekly_average"_s, std::round(month * 10.0 * weekDays / monthDays) / 10.0},
        {u"generations_last_30_days"_s, generations},
        {u"generations_by_feature"_s, byFeature},
        {u"top_feature"_s, topFeature},
    };
}

} // namespace

void registerAnalyticsRoutes(Router &router, ServerContext &context)
{
    router.get(u"/analytics/workspace/{workspace}/best-times"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        return answerFromReader(request, context, [workspace](Database &reader) {
            return post_figures::bestTimes(PostStore(reader).list(workspace));
        });
    }));

    router.get(u"/analytics/workspace/{workspace}"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        // The workspace id is captured by value, so the read does not depend on the request
        // object. Totals, status counts and the post count go into one flat object, where insert()
        // replaces a key of the same name.
        return answerFromReader(request, context, [workspace](Database &reader) {
            PostStore store(reader);
            const auto posts = store.list(workspace);
            auto answer = post_figures::totals(posts);
            answer.insert(u"post_counts"_s, store.countsByStatus(workspace));
            answer.insert(u"total_posts"_s, int(posts.size()));
            return answer;
        });
    }));

    router.post(u"/analytics/sync-linkedin/{workspace}"_s, {}, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        // Checked before any posts are read, and against the caller's own connection: another
        // member's LinkedIn account does not help.
        if (!hasLinkedInConnection(context.database, request.user().uid))
            throw HttpError::badRequest(u"Connect a LinkedIn account to sync its analytics."_s);
        // The local service reaches no LinkedIn: the figures it holds are those stored with the
        // workspace's published LinkedIn posts, so those are the posts it reports as synced.
        return answerFromReader(request, context, [workspace](Database &reader) {
            const int synced = publishedLinkedInPosts(PostStore(reader).list(workspace));
            return QJsonObject{
                {u"synced"_s, synced},
                {u"message"_s, synced > 0 ? u"LinkedIn figures of %1 published posts are up to date."_s.arg(synced)
                                          : u"No published LinkedIn posts to sync yet."_s},
            };
        });
    }));

    router.get(u"/analytics/velocity"_s, [&context](RequestContext &request) {
        // The time is taken once, before the read starts, and handed over by value.
        return answerFromReader(request, context, [uid = request.user().uid, now = context.clock.now()](Database &reader) {
            return velocityOf(reader, uid, now);
        });
    });

    router.get(u"/workspaces/{workspace}/analytics/export-csv"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        return answerPostsCsv(request, context, workspace, &post_figures::analyticsCsv,
                              "attachment; filename=\"analytics.csv\"");
    }));

    router.post(u"/workspaces/{workspace}/post-mortem/run"_s, {}, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        // The figures are read and worked out on the pool; the report is stored here.
        return answerOffThread(request, context.workers, [access = context.database.readAccess(), workspace] {
            const auto reader = access.open();
            return post_figures::postMortem(PostStore(*reader).list(workspace));
        }, [&context, workspace, uid = request.user().uid](const post_figures::PostMortem &result) {
            // The right may have gone while the posts were read.
            requireWorkspaceAccess(context.database, workspace, uid, Need::Write);
            PostMortemStore store(context.database);
            // Too few posts is a normal answer, not an error: nothing is stored, and the rules
            // learned earlier are still returned.
            if (!result.enoughData) {
                return Response::json(QJsonObject{
                    {u"has_enough_data"_s, false},
                    {u"post_mortem"_s, QJsonValue::Null},
                    {u"learned_rules"_s, store.rules(workspace)},
                    {u"message"_s, u"Publish at least %1 posts with their results to run a post-mortem."_s
                                       .arg(post_figures::minPostsForPostMortem)},
                });
            }
            // One time for the report and its rules.
            const auto now = context.clock.now();
            // The report is saved first because learn() needs its id, and the commit waits for the
            // last rule, so a report is not committed with only part of its rules.
            Database::Transaction transaction(context.database);
            const auto report = store.save(workspace, result.report, now);
            for (const auto &rule : result.rules)
                store.learn(workspace, report.value(u"id"_s).toString(), rule, now);
            transaction.commit();
            // The list comes from the store for the whole workspace, while the message counts the
            // rules of this run, so the two numbers can differ.
            return Response::json(QJsonObject{
                {u"has_enough_data"_s, true},
                {u"post_mortem"_s, report},
                {u"learned_rules"_s, store.rules(workspace)},
                {u"message"_s, u"Post-mortem complete: %1 rules learned."_s.arg(result.rules.size())},
            });
        });
    }));

    router.get(u"/workspaces/{workspace}/post-mortem/latest"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        PostMortemStore store(context.database);
        const auto report = store.latest(workspace);
        // An empty object from the store means no report yet; it is sent as null with
        // has_post_mortem false rather than as a 404, and the rules come along in both cases.
        return Response::json(QJsonObject{
            {u"has_post_mortem"_s, !report.isEmpty()},
            {u"post_mortem"_s, report.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(report)},
            {u"learned_rules"_s, store.rules(workspace)},
        });
    }));

    const BodyFields learnedRulesBody{field::flag(u"is_active"_s).required()};
    router.patch(u"/workspaces/{workspace}/learned-rules/{rule}"_s, learnedRulesBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        PostMortemStore store(context.database);
        const auto id = request.param(u"rule"_s);
        // setRuleActive() takes only the rule's id, so this look-up by workspace and id is what
        // ties the rule to the workspace whose write right was checked. Without it, a rule of
        // another workspace could be switched from here.
        if (store.rule(workspace, id).isEmpty())
            throw HttpError::notFound(u"Rule not found."_s);
        const auto active = request.jsonObject().value(u"is_active"_s);
        // toBool() turns anything that is not a boolean into false, so 1 or "true" would switch
        // the rule off without this check.
        if (!active.isBool())
            throw HttpError::unprocessable(u"is_active must be true or false."_s);
        store.setRuleActive(id, active.toBool(), context.clock.now());
        // Read again so that the answer shows the rule as stored after the change.
        return Response::json(store.rule(workspace, id));
    }));

    router.del(u"/workspaces/{workspace}/learned-rules/{rule}"_s, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto workspace = request.param(u"workspace"_s);
        PostMortemStore store(context.database);
        const auto id = request.param(u"rule"_s);
        // The same tie to the workspace as in the patch route, needed before removal because
        // removeRule() also takes the id alone.
        if (store.rule(workspace, id).isEmpty())
            throw HttpError::notFound(u"Rule not found."_s);
        store.removeRule(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    }));
}

} // namespace backend
