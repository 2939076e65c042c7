/*
 * Calls the client's planning and analytics operations against a real backend running in the same
 * process. The fixture sets the backend's clock to Monday 2 March 2026, 8:00 UTC, then signs in a
 * new user and creates a workspace, so run times and figures can be checked exactly. Tests build
 * their own cadences and posts through the same client and read them back. Where a call has to
 * fail, errorOf gives the message to compare. The last test changes the user and repeats the calls
 * on a workspace that isn't theirs.
 */
#include "app/api/api_fixtures.h"

#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

namespace {

// Returns the new workspace's id, which belongs to the user signed in at that moment.
QString makeWorkspace()
{
    const QJsonObject body{{u"name"_s, u"Sunrise Studio"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s},
                           {u"niche"_s, u"artisan baking"_s}, {u"tone"_s, u"playful"_s}};
    return runTask(ApiService::createWorkspace(body));
}

QString publishedPost(const QString &workspaceId, const QString &platform, const QString &text,
                      const QString &publishedAt, int impressions, int likes, int comments, int shares,
                      const QString &imageUrl = {})
{
    QJsonObject post{{u"workspace_id"_s, workspaceId}, {u"platform"_s, platform}, {u"text"_s, text},
                     {u"status"_s, u"published"_s}, {u"published_at"_s, publishedAt},
                     {u"impressions"_s, impressions}, {u"likes"_s, likes}, {u"comments"_s, comments},
                     {u"shares"_s, shares}};
    // Without an image the key is left out altogether instead of being sent as an empty string.
    if (!imageUrl.isEmpty())
        post.insert(u"image_url"_s, imageUrl);
    return runTask(ApiService::createSocialPost(post));
}

} // namespace

// Every planning and analytics operation against the in-process backend.
class PlanningApiLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The base class goes first because the clock set next belongs to its backend.
        LiveBackend::SetUp();
        // A Monday; the user signs in again so that the token's times agree with the clock.
        backend.server().clock().setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc()));
        user = switchToNewUser();
        // Comes after the change of user, since a workspace made by the earlier one would be
        // refused with "Workspace not found."
        workspace = makeWorkspace();
    }
    void TearDown() override
    {
        // The clock is put back while the backend is still there, before the base class takes it
        // down.
        backend.server().clock().reset();
        LiveBackend::TearDown();
    }
    QString workspace;
};

TEST_F(PlanningApiLive, CadenceLifecycle)
{
    const QJsonObject cadence{{u"title"_s, u"Tuesday tips"_s}, {u"platform"_s, u"linkedin"_s},
                              {u"topic_prompt"_s, u"sourdough starters"_s}, {u"cadence_type"_s, u"weekly"_s},
                              {u"days_of_week"_s, QJsonArray{2}}, {u"hour"_s, 10}, {u"minute"_s, 30},
                              {u"automation_level"_s, u"auto_schedule"_s}, {u"timezone"_s, u"UTC"_s}};
    const auto created = runTask(ApiService::createCadence(workspace, cadence));
    const auto id = created.value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty());
    // Day 2 is Tuesday, so from Monday 8:00 the next run is 3 March at 10:30.
    EXPECT_EQ(created.value(u"next_run_at"_s).toString(), u"2026-03-03T10:30:00.000Z"_s);

    auto list = runTask(ApiService::getCadences(workspace));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().value(u"title"_s).toString(), u"Tuesday tips"_s);

    // The update sends the whole cadence again with two keys changed, not just the differences.
    auto changed = cadence;
    changed.insert(u"cadence_type"_s, u"daily"_s);
    changed.insert(u"days_of_week"_s, QJsonArray{1, 2, 3, 4, 5, 6, 7});
    const auto updated = runTask(ApiService::updateCadence(workspace, id, changed));
    // With every day allowed, today's 10:30 is still ahead of 8:00, so the run moves forward to
    // Monday.
    EXPECT_EQ(updated.value(u"next_run_at"_s).toString(), u"2026-03-02T10:30:00.000Z"_s);

    runTask(ApiService::toggleCadence(workspace, id, false));
    list = runTask(ApiService::getCadences(workspace));
    EXPECT_FALSE(list.first().value(u"is_active"_s).toBool());
    // A cadence that is switched off has no next run at all.
    EXPECT_TRUE(list.first().value(u"next_run_at"_s).isNull());
    runTask(ApiService::toggleCadence(workspace, id, true));

    // New York moved its clocks on 8 March, so noon there on the 10th is 16:00 UTC and not 17:00.
    // The pause end has to be converted with the offset of its own date.
    const QDateTime pauseEnd(QDate(2026, 3, 10), QTime(12, 0), QTimeZone("America/New_York"));
    const auto paused = runTask(ApiService::pauseCadenceUntil(workspace, id, pauseEnd));
    EXPECT_EQ(paused.value(u"paused_until"_s).toString(), u"2026-03-10T16:00:00.000Z"_s);
    // The next run comes after the pause ends.
    EXPECT_EQ(paused.value(u"next_run_at"_s).toString(), u"2026-03-11T10:30:00.000Z"_s);
    // An empty value lifts the pause instead of setting a new end.
    const auto resumed = runTask(ApiService::pauseCadenceUntil(workspace, id, std::nullopt));
    EXPECT_TRUE(resumed.value(u"paused_until"_s).isNull());

    runTask(ApiService::deleteCadence(workspace, id));
    EXPECT_TRUE(runTask(ApiService::getCadences(workspace)).isEmpty());
    // The second delete finds nothing and has to say so instead of passing quietly.
    EXPECT_EQ(errorOf(ApiService::deleteCadence(workspace, id)), "Cadence not found.");
}

TEST_F(PlanningApiLive, RunNowCreatesThePostAndRecordsTheRun)
{
    // Title, minute and time zone are left out on purpose of this case's expectations: the run is
    // still due at 9:00 UTC. The mode is sent as target_mode here, where the lifecycle test sends
    // automation_level.
    const QJsonObject cadence{{u"platform"_s, u"x"_s}, {u"topic_prompt"_s, u"rye bread"_s},
                              {u"cadence_type"_s, u"daily"_s}, {u"hour"_s, 9},
                              {u"target_mode"_s, u"auto_schedule"_s}};
    const auto id = runTask(ApiService::createCadence(workspace, cadence)).value(u"id"_s).toString();

    const auto run = runTask(ApiService::runCadenceNow(workspace, id));
    const auto postId = run.value(u"post_id"_s).toString();
    ASSERT_FALSE(postId.isEmpty());
    // The mode asks for scheduling, so the post isn't left as a draft.
    EXPECT_EQ(run.value(u"post_status"_s).toString(), u"scheduled"_s);
    // The run took today's slot, so the cadence moves on to tomorrow's.
    EXPECT_EQ(run.value(u"next_run_at"_s).toString(), u"2026-03-03T09:00:00.000Z"_s);
    EXPECT_FALSE(run.value(u"text"_s).toString().isEmpty());

    const auto posts = runTask(ApiService::getSocialPosts(workspace));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.first().value(u"id"_s).toString(), postId);
    EXPECT_EQ(posts.first().value(u"text"_s).toString(), run.value(u"text"_s).toString());
    // The post is scheduled for the slot it took, 9:00, and not for 8:00 when the run was asked
    // for.
    EXPECT_EQ(posts.first().value(u"scheduled_at"_s).toString(), u"2026-03-02T09:00:00.000Z"_s);

    const auto history = runTask(ApiService::getCadenceHistory(workspace, id));
    // The post, the history entry and the cadence's last status are three records of one run and
    // have to agree.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().value(u"post_id"_s).toString(), postId);
    EXPECT_EQ(runTask(ApiService::getCadences(workspace)).first().value(u"last_run_status"_s).toString(),
              u"success"_s);
}

TEST_F(PlanningApiLive, AnalyticsBestTimesExportAndPostMortem)
{
    // With no posts yet, the two analyses answer that data is lacking instead of failing.
    EXPECT_FALSE(runTask(ApiService::getBestPostingTimes(workspace)).value(u"has_enough_data"_s).toBool());
    EXPECT_FALSE(runTask(ApiService::runPostMortem(workspace)).value(u"has_enough_data"_s).toBool());

    // Engagement per post is likes, comments and shares over 1000 impressions: 10, 1, 2, 7 and 1
    // percent in this order. The first and fourth are both from a Monday at 9:00, which makes that
    // hour the best one.
    publishedPost(workspace, u"linkedin"_s, u"Why does rye rise slowly?"_s, u"2026-02-23T09:00:00Z"_s, 1000, 80, 10, 10,
                  u"https://example.com/a.png"_s);
    publishedPost(workspace, u"linkedin"_s, u"Fresh loaves today"_s, u"2026-02-24T15:00:00Z"_s, 1000, 10, 0, 0);
    publishedPost(workspace, u"x"_s, u"=HYPERLINK(\"x\")"_s, u"2026-02-25T09:00:00Z"_s, 1000, 20, 0, 0);
    publishedPost(workspace, u"x"_s, u"Is your starter alive?"_s, u"2026-03-02T09:00:00Z"_s, 1000, 60, 10, 0,
                  u"https://example.com/b.png"_s);
    publishedPost(workspace, u"x"_s, u"Crumb shots"_s, u"2026-02-27T15:00:00Z"_s, 1000, 10, 0, 0);

    const auto analytics = runTask(ApiService::getPostAnalytics(workspace));
    EXPECT_EQ(analytics.value(u"total_impressions"_s).toInt(), 5000);
    EXPECT_EQ(analytics.value(u"total_likes"_s).toInt(), 180);
    // 180 likes, 20 comments and 10 shares are 210 interactions, and 210 of 5000 impressions is
    // 4.2 percent.
    EXPECT_DOUBLE_EQ(analytics.value(u"engagement_rate"_s).toDouble(), 4.2);
    EXPECT_EQ(analytics.value(u"post_counts"_s).toObject().value(u"published"_s).toInt(), 5);

    const auto times = runTask(ApiService::getBestPostingTimes(workspace));
    EXPECT_TRUE(times.value(u"has_enough_data"_s).toBool());
    // The first slot is taken as the best, so the order of the list matters.
    const auto best = times.value(u"slots"_s).toArray().first().toObject();
    EXPECT_EQ(best.value(u"weekday"_s).toInt(), 0) << "Monday is 0, as the suggestions read it";
    EXPECT_EQ(best.value(u"weekday_name"_s).toString(), u"Monday"_s);
    EXPECT_EQ(best.value(u"hour"_s).toInt(), 9);

    const auto csv = runTask(ApiService::exportAnalyticsCSV(workspace));
    EXPECT_TRUE(csv.startsWith(u"post_id,platform,status,published_at"_s));
    // The text begins with an equals sign, which a spreadsheet would read as a formula. The export
    // puts an apostrophe in front, and doubles the inner quotes as CSV requires.
    EXPECT_TRUE(csv.contains(u"\"'=HYPERLINK(\"\"x\"\")\""_s)) << csv.toStdString();

    const auto result = runTask(ApiService::runPostMortem(workspace));
    EXPECT_TRUE(result.value(u"has_enough_data"_s).toBool());
    EXPECT_EQ(result.value(u"post_mortem"_s).toObject().value(u"posts_analyzed"_s).toInt(), 5);
    const auto rules = result.value(u"learned_rules"_s).toArray();
    // The steps below take the first rule, so an empty list has to end the test here.
    ASSERT_FALSE(rules.isEmpty());

    const auto latest = runTask(ApiService::getLatestPostMortem(workspace));
    EXPECT_TRUE(latest.value(u"has_post_mortem"_s).toBool());
    // The same id shows that the analysis was stored and read back, not made again for the second
    // call.
    EXPECT_EQ(latest.value(u"post_mortem"_s).toObject().value(u"id"_s),
              result.value(u"post_mortem"_s).toObject().value(u"id"_s));

    const auto ruleId = rules.first().toObject().value(u"id"_s).toString();
    const auto off = runTask(ApiService::updateLearnedRule(false, ruleId, workspace));
    // The default of true makes a missing key fail the check, as it would otherwise pass for
    // switched off.
    EXPECT_FALSE(off.value(u"is_active"_s).toBool(true));
    // A later analysis updates the rule but leaves it switched off.
    runTask(ApiService::runPostMortem(workspace));
    const auto again = runTask(ApiService::getLatestPostMortem(workspace)).value(u"learned_rules"_s).toArray();
    // An equal count shows that the second analysis matched its rules to the stored ones and added
    // no duplicates.
    EXPECT_EQ(again.size(), rules.size());
    for (const auto &rule : again) {
        if (rule.toObject().value(u"id"_s).toString() == ruleId) {
            EXPECT_FALSE(rule.toObject().value(u"is_active"_s).toBool(true));
        }
    }
    runTask(ApiService::deleteLearnedRule(ruleId, workspace));
    EXPECT_EQ(errorOf(ApiService::deleteLearnedRule(ruleId, workspace)), "Failed to delete learned rule.");
}

TEST_F(PlanningApiLive, ContentPlanVelocityAndSync)
{
    const auto platform = [](const QString &id, int perWeek) {
        return QJsonObject{{u"platform"_s, id}, {u"posts_per_week"_s, perWeek}, {u"goal"_s, QJsonValue::Null},
                           {u"content_pillars"_s, QJsonArray()}};
    };
    // The platform in the middle isn't supported, which also checks that the one after it is still
    // handled.
    const QList<QJsonObject> platforms{platform(u"linkedin"_s, 3), platform(u"myspace"_s, 3), platform(u"x"_s, 3)};
    const auto plan = runTask(ApiService::generateContentPlanDrafts(7, false, platforms, workspace));
    // Seven days at three posts a week make three drafts for each of the two supported platforms,
    // six in all. The failed one is named in the answer and doesn't stop the plan.
    EXPECT_EQ(plan.value(u"drafts"_s).toArray().size(), 6);
    EXPECT_EQ(plan.value(u"failed_platforms"_s).toArray(), QJsonArray{u"myspace"_s});
    // The drafts are stored as posts, not just returned.
    EXPECT_EQ(runTask(ApiService::getSocialPosts(workspace, u"draft"_s)).size(), 6);
    const QList<QJsonObject> none;
    EXPECT_EQ(errorOf(ApiService::generateContentPlanDrafts(3, false, none, workspace)),
              "platforms must list at least one platform.");

    const auto velocity = runTask(ApiService::getContentVelocity());
    // No post is published in this test, so the six counted are the drafts just made.
    EXPECT_EQ(velocity.value(u"posts_last_7_days"_s).toInt(), 6);
    EXPECT_TRUE(velocity.contains(u"top_feature"_s));

    // The workspace has no connected account, so the sync is refused with a message that tells the
    // user what to do.
    EXPECT_EQ(errorOf(ApiService::syncLinkedInAnalytics(workspace)),
              "Connect a LinkedIn account to sync its analytics.");
}

TEST_F(PlanningApiLive, AnotherUsersWorkspaceIsRefused)
{
    const QJsonObject cadence{{u"platform"_s, u"x"_s}};
    const auto id = runTask(ApiService::createCadence(workspace, cadence)).value(u"id"_s).toString();
    // The new user takes over the session while the test keeps the first user's workspace and
    // cadence ids.
    switchToNewUser();

    // Reads come back empty, or without enough data, as they would for a workspace that has
    // nothing in it.
    EXPECT_TRUE(runTask(ApiService::getCadences(workspace)).isEmpty());
    EXPECT_TRUE(runTask(ApiService::getCadenceHistory(workspace, id)).isEmpty());
    EXPECT_TRUE(runTask(ApiService::getPostAnalytics(workspace)).isEmpty());
    EXPECT_FALSE(runTask(ApiService::getBestPostingTimes(workspace)).value(u"has_enough_data"_s).toBool());
    EXPECT_TRUE(runTask(ApiService::getLatestPostMortem(workspace)).isEmpty());
    // Changes, runs, exports and analyses fail instead. The message is that the workspace wasn't
    // found, so it doesn't tell the caller that the id exists.
    EXPECT_EQ(errorOf(ApiService::createCadence(workspace, cadence)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::runCadenceNow(workspace, id)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::toggleCadence(workspace, id, false)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::pauseCadenceUntil(workspace, id, std::nullopt)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::exportAnalyticsCSV(workspace)), "Workspace not found.");
    EXPECT_EQ(errorOf(ApiService::runPostMortem(workspace)), "Workspace not found.");
    const QList<QJsonObject> platforms{QJsonObject{{u"platform"_s, u"x"_s}}};
    EXPECT_EQ(errorOf(ApiService::generateContentPlanDrafts(1, false, platforms, workspace)), "Workspace not found.");
}
