/*
 * Drives the cadence runner against an in-process backend by creating cadences over HTTP, moving
 * the server's clock instead of waiting, and reading history, posts and the stored cadence back.
 * The fixture tests trigger a run themselves, through runDue or the run-now route, while the last
 * test leaves it to the backend's own scheduler and polls for the outcome. The next_run_at a
 * cadence reports on creation is the anchor: later expectations are written as that slot or as
 * whole days after it. A run is due once the clock reaches the slot minus the cadence's lead time,
 * so tests either advance the clock or give a lead longer than the wait.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/cadence_runner.h"
#include "server.h"
#include "store/publishing_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// Makes the cadence scheduler of the backend built next look every few milliseconds.
struct FastScheduler {
    // The setter is static and takes no backend, so the interval holds for the whole process; this
    // object has to exist before the backend that should use it.
    FastScheduler() { backend::CadenceScheduler::setIntervalForTesting(std::chrono::milliseconds(10)); }
    // Runs even when a failed assertion leaves the test early, so the ten milliseconds do not
    // carry over to backends built by later tests.
    ~FastScheduler() { backend::CadenceScheduler::setIntervalForTesting(std::chrono::milliseconds(0)); }
};

// GoogleTest builds a new fixture for each test, so backend, owner and workspace start fresh and
// the counts from runDue include no cadence of another test.
class CadenceRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The owner comes first because makeWorkspace goes through call, which signs the request
        // with the owner's token.
        owner = backend.createUser();
        workspace = makeWorkspace(u"Mine"_s);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths from an empty workspace id.
        ASSERT_FALSE(workspace.isEmpty());
    }

    // An answer without an id gives an empty string rather than an error, which is what SetUp
    // checks for.
    QString makeWorkspace(const QString &name)
    {
        return call("POST", u"/workspaces/create"_s, QJsonObject{{u"name"_s, name}}).object().value(u"id"_s).toString();
    }

    // An empty body means no payload and no content type, as the GET requests and run-now need; an
    // empty JSON object therefore cannot be sent through here.
    Answer call(const QByteArray &verb, const QString &path, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + owner.idToken.toUtf8()))};
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // A daily cadence of every day whose slot lies `ahead` from now, in UTC.
    QJsonObject dailyAt(std::chrono::minutes ahead, QJsonObject extra = {}) const
    {
        // Only the hour and minute of this moment reach the cadence. At 12:00:40 a slot ten
        // minutes ahead becomes 12:10:00, nine minutes and twenty seconds away, so tests advance
        // by eleven minutes to be past it. A slot beyond midnight needs no special care, because
        // all seven weekdays are listed.
        const auto slot = clock().now().addSecs(std::chrono::seconds(ahead).count());
        QJsonObject cadence{{u"title"_s, u"Daily"_s},
                            {u"platform"_s, u"linkedin"_s},
                            {u"cadence_type"_s, u"daily"_s},
                            {u"days_of_week"_s, QJsonArray{1, 2, 3, 4, 5, 6, 7}},
                            {u"hour"_s, slot.time().hour()},
                            {u"minute"_s, slot.time().minute()},
                            {u"timezone"_s, u"UTC"_s}};
        // Inserting replaces a key that is already there, so a test can override a default such as
        // platform or days_of_week as well as add fields.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            cadence.insert(it.key(), it.value());
        return cadence;
    }

    QJsonObject create(const QJsonObject &cadence)
    {
        const auto created = call("POST", cadencesPath(), cadence);
        // An ASSERT cannot be used in a function that returns a value. After a failure here the
        // caller goes on with whatever object the answer held.
        EXPECT_EQ(created.status, 200) << created.body.toStdString();
        return created.object();
    }

    // Reads the cadence list anew on each call, so it shows the state after the latest run. An
    // unknown id gives an empty object, whose fields then read as empty or zero.
    QJsonObject stored(const QString &id)
    {
        for (const auto &value : call("GET", cadencesPath()).array())
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        return {};
    }
    QJsonArray history(const QString &id) { return call("GET", cadencesPath() + u"/"_s + id + u"/history"_s).array(); }
    // The workspace is a parameter so that a test can also look into one where nothing should have
    // been posted.
    QJsonArray posts(const QString &workspaceId)
    {
        return call("GET", u"/social-posts?workspace_id="_s + workspaceId).array();
    }
    // Runs on the calling thread and returns the number of cadences run, a run that ends in
    // failure included, as the Instagram test expects.
    int runDue() { return backend::cadence_runner::runDue(backend.server().context()); }
    // The cast lets dailyAt stay const although the server is reached through a non-const backend.
    // The fixture object itself is not const, so casting the qualifier away is allowed.
    backend::Clock &clock() const { return const_cast<testing_support::InProcessBackend &>(backend).server().clock(); }
    QString cadencesPath() const { return u"/workspaces/"_s + workspace + u"/cadences"_s; }

    // Declared first so that it is built before the client and destroyed after it.
    testing_support::InProcessBackend backend;
    Http http;
    User owner;
    QString workspace;
};

// Bringing the times to UTC makes addDays a step of exactly 24 hours, with no daylight saving
// shift. Text that is not a date gives an invalid QDateTime, which is why a test may check isValid
// before comparing.
QDateTime utc(const QJsonValue &value) { return QDateTime::fromString(value.toString(), Qt::ISODateWithMs).toUTC(); }

} // namespace

TEST_F(CadenceRunner, ADueCadenceRunsOnceInItsOwnWorkspaceAndShowsInHistory)
{
    // Belongs to the same owner, so an empty post list there shows that the run kept to the
    // cadence's workspace and not merely to the member's.
    const QString other = makeWorkspace(u"Other"_s);
    const QJsonObject source{{u"mode"_s, u"pillar_rotation"_s}, {u"pillars"_s, QJsonArray{u"Alpha"_s, u"Beta"_s}}};
    const auto cadence = create(dailyAt(std::chrono::minutes(10), {{u"content_source"_s, source}}));
    const auto id = cadence.value(u"id"_s).toString();
    const auto slot = utc(cadence.value(u"next_run_at"_s));
    ASSERT_TRUE(slot.isValid());

    EXPECT_EQ(runDue(), 0) << "not before its time";
    clock().advance(std::chrono::minutes(11));
    EXPECT_EQ(runDue(), 1);
    // The clock has not moved; the first run carried next_run_at a day on, so nothing is due at
    // this moment.
    EXPECT_EQ(runDue(), 0) << "a slot runs once";

    const auto runs = history(id);
    ASSERT_EQ(runs.size(), 1);
    const auto run = runs.at(0).toObject();
    EXPECT_EQ(run.value(u"status"_s).toString(), u"success"_s);
    EXPECT_TRUE(utc(run.value(u"run_at"_s)).isValid());
    // Alpha is the pillar at index 0. Only the start is compared, which leaves room for more text
    // after the pillar's name.
    EXPECT_TRUE(run.value(u"topic_used"_s).toString().startsWith(u"Alpha"_s));
    EXPECT_FALSE(run.value(u"generated_text"_s).toString().isEmpty());
    // The key has to be present with a JSON null: a missing key reads as undefined, for which
    // isNull is false.
    EXPECT_TRUE(run.value(u"error_message"_s).isNull());
    // Despite its plural key this is one object, the post made by the run, and not an array.
    const auto post = run.value(u"social_posts"_s).toObject();
    EXPECT_EQ(post.value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_EQ(post.value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(post.value(u"text"_s).toString(), run.value(u"generated_text"_s).toString());

    const auto mine = posts(workspace);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.at(0).toObject().value(u"id"_s).toString(), post.value(u"id"_s).toString());
    // The planned date is the slot itself, although the clock stood past it when the run took
    // place.
    EXPECT_EQ(utc(mine.at(0).toObject().value(u"planned_date"_s)), slot);
    EXPECT_TRUE(posts(other).isEmpty());

    const auto after = stored(id);
    EXPECT_EQ(after.value(u"last_run_status"_s).toString(), u"success"_s);
    EXPECT_EQ(utc(after.value(u"next_run_at"_s)), slot.addDays(1));
    EXPECT_EQ(after.value(u"content_source"_s).toObject().value(u"current_pillar_index"_s).toInt(), 1);

    // The next day's run takes the next pillar.
    clock().advance(std::chrono::hours(24));
    // The clock is now 24 hours and 11 minutes past the start, just beyond the second slot at 24
    // hours and 10 minutes.
    EXPECT_EQ(runDue(), 1);
}

TEST_F(CadenceRunner, IdeasAdvanceAndTheLeadTimeRunsAheadOfTheSlot)
{
    const QJsonObject source{{u"mode"_s, u"idea_bank"_s}, {u"ideas"_s, QJsonArray{u"First idea"_s, u"Second idea"_s}}};
    const auto cadence = create(dailyAt(std::chrono::minutes(180), {{u"content_source"_s, source},
                                                                    {u"lead_time_hours"_s, 6},
                                                                    {u"automation_level"_s, u"auto_schedule"_s}}));
    const auto id = cadence.value(u"id"_s).toString();
    const auto slot = utc(cadence.value(u"next_run_at"_s));
    // The lead opens six hours before the slot, which was three hours ago, so the run is due
    // without moving the clock.
    EXPECT_EQ(runDue(), 1) << "three hours ahead is inside a six-hour lead";
    const auto run = history(id).at(0).toObject();
    EXPECT_EQ(run.value(u"topic_used"_s).toString(), u"First idea"_s);
    const auto post = posts(workspace).at(0).toObject();
    EXPECT_EQ(post.value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_EQ(utc(post.value(u"scheduled_at"_s)), slot) << "the post keeps the slot, not the run's time";
    EXPECT_EQ(stored(id).value(u"content_source"_s).toObject().value(u"current_idea_index"_s).toInt(), 1);
    // That slot is about 27 hours away and its lead opens about 21 hours from now.
    EXPECT_EQ(runDue(), 0) << "the next slot is a day on, outside the lead";
}

TEST_F(CadenceRunner, SwitchedOffOrPausedCadencesDoNotRun)
{
    const auto off = create(dailyAt(std::chrono::minutes(10))).value(u"id"_s).toString();
    ASSERT_EQ(call("POST", cadencesPath() + u"/"_s + off + u"/toggle"_s, {{u"is_active"_s, false}}).status, 200);
    const auto paused = create(dailyAt(std::chrono::minutes(10))).value(u"id"_s).toString();
    // The pause outlasts the eleven minutes the clock moves below, so the paused cadence's slot
    // passes while the pause still holds.
    const auto until = clock().now().addDays(3);
    ASSERT_EQ(call("POST", cadencesPath() + u"/"_s + paused + u"/pause"_s,
                   {{u"paused_until"_s, until.toString(Qt::ISODateWithMs)}})
                  .status,
              200);
    clock().advance(std::chrono::minutes(11));
    // Both slots have gone by, so a zero shows that the switch and the pause each held their
    // cadence back.
    EXPECT_EQ(runDue(), 0);
    EXPECT_TRUE(history(off).isEmpty());
    EXPECT_TRUE(history(paused).isEmpty());
    // Switching off clears the next run, while pausing moves it past the end of the pause, here to
    // about ten minutes after it.
    EXPECT_TRUE(stored(off).value(u"next_run_at"_s).isNull());
    EXPECT_GT(utc(stored(paused).value(u"next_run_at"_s)), until);
    EXPECT_TRUE(posts(workspace).isEmpty());
}

TEST_F(CadenceRunner, AutoPublishGoesThroughTheConnectedAccountOrFailsWithItsReason)
{
    struct Case {
        const char *name;
        QString platform;
        bool connected;
        QString runStatus, postStatus, error;
    };
    // The last case keeps the LinkedIn account connected while posting to x, so its failure comes
    // from the platform and not from a missing account.
    const Case cases[] = {
        {"not connected", u"linkedin"_s, false, u"failed"_s, u"failed"_s, u"The LinkedIn account is not connected."_s},
        {"connected", u"linkedin"_s, true, u"success"_s, u"published"_s, {}},
        {"no publishing for the platform", u"x"_s, true, u"failed"_s, u"failed"_s,
         u"Auto-publish is not available for x; connect LinkedIn, Reddit or YouTube."_s},
    };
    for (const auto &c : cases) {
        backend::PublishingStore publishing(backend.server().database());
        // The cases share one owner, so the connection is dropped first and made again only where
        // a case wants it; their order then does not matter.
        publishing.disconnect(owner.uid, u"linkedin"_s);
        if (c.connected)
            publishing.connect(owner.uid, u"linkedin"_s, u"Owner"_s, clock().now());
        const auto id = create(dailyAt(std::chrono::minutes(30), {{u"platform"_s, c.platform},
                                                                  {u"automation_level"_s, u"auto_publish"_s}}))
                            .value(u"id"_s).toString();
        const auto ran = call("POST", cadencesPath() + u"/"_s + id + u"/run-now"_s);
        // A failed publish still answers 200. The failure is told by post_status, the history
        // entry and the cadence's last_run_status.
        ASSERT_EQ(ran.status, 200) << c.name;
        EXPECT_EQ(ran.object().value(u"post_status"_s).toString(), c.postStatus) << c.name;
        const auto run = history(id).at(0).toObject();
        EXPECT_EQ(run.value(u"status"_s).toString(), c.runStatus) << c.name;
        // A successful run has no message, which reads as an empty string and so matches the
        // case's empty error.
        EXPECT_EQ(run.value(u"error_message"_s).toString(), c.error) << c.name;
        EXPECT_EQ(run.value(u"social_posts"_s).toObject().value(u"status"_s).toString(), c.postStatus) << c.name;
        EXPECT_EQ(stored(id).value(u"last_run_status"_s).toString(), c.runStatus) << c.name;
    }
}

TEST_F(CadenceRunner, TimedAutoPublishWaitsForItsSlotOnTheAccount)
{
    backend::PublishingStore(backend.server().database()).connect(owner.uid, u"linkedin"_s, u"Owner"_s, clock().now());
    const auto cadence = create(dailyAt(std::chrono::minutes(120), {{u"automation_level"_s, u"auto_publish"_s},
                                                                   {u"lead_time_hours"_s, 6}}));
    // The slot is two hours ahead within a six-hour lead, so the run happens now but the post must
    // wait as scheduled instead of being published at once.
    EXPECT_EQ(runDue(), 1);
    auto post = posts(workspace).at(0).toObject();
    EXPECT_EQ(post.value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_EQ(utc(post.value(u"scheduled_at"_s)), utc(cadence.value(u"next_run_at"_s)));
}

TEST_F(CadenceRunner, ACadencePostsOncePerSlotWhoeverRunsIt)
{
    // Three hours ahead lies inside the six-hour lead, so the scheduler takes the slot at once.
    enum class Step { scheduler, runNow, save };
    struct Case {
        const char *name;
        QList<Step> steps;
        int posts;
        int nextAfterDays;  // the stored next run, in days after the first slot
    };
    // In the first case the scheduler takes day 0, run-now takes day 1 ahead of time, and the
    // second scheduler pass finds day 2 some 51 hours off, outside the lead: two posts, next run
    // on day 2. In the last case saving must not hand back day 0, which run-now has already used.
    const Case cases[] = {
        {"scheduler, run now, scheduler", {Step::scheduler, Step::runNow, Step::scheduler}, 2, 2},
        {"run now, then the scheduler", {Step::runNow, Step::scheduler}, 1, 1},
        {"run now twice", {Step::runNow, Step::runNow}, 2, 2},
        {"run now, saved again, scheduler", {Step::runNow, Step::save, Step::scheduler}, 1, 1},
    };
    for (const auto &c : cases) {
        // Kept in a variable because the save step sends the very same fields again.
        const auto fields = dailyAt(std::chrono::minutes(180), {{u"title"_s, QString::fromUtf8(c.name)},
                                                                 {u"lead_time_hours"_s, 6},
                                                                 {u"automation_level"_s, u"auto_schedule"_s}});
        const auto cadence = create(fields);
        const auto id = cadence.value(u"id"_s).toString();
        const auto slot = utc(cadence.value(u"next_run_at"_s));
        for (const Step step : c.steps) {
            if (step == Step::scheduler) {
                // The count is not checked here, since in several of these orders the scheduler
                // rightly finds nothing to do.
                runDue();
            } else if (step == Step::runNow) {
                const auto ran = call("POST", cadencesPath() + u"/"_s + id + u"/run-now"_s);
                ASSERT_EQ(ran.status, 200) << c.name;
                EXPECT_EQ(utc(ran.object().value(u"next_run_at"_s)), utc(stored(id).value(u"next_run_at"_s)))
                    << c.name << ": run now answers where the cadence moved on to";
            } else {
                ASSERT_EQ(call("PUT", cadencesPath() + u"/"_s + id, fields).status, 200) << c.name;
            }
        }
        QList<QDateTime> postedFor;
        for (const auto &value : posts(workspace)) {
            const auto post = value.toObject();
            // Cadences of earlier cases have left posts in the same workspace, so the posts are
            // picked by the cadence id in their metadata.
            if (post.value(u"metadata"_s).toObject().value(u"recurring_template_id"_s).toString() == id)
                postedFor.append(utc(post.value(u"scheduled_at"_s)));
        }
        // Sorted so that the check by position does not depend on the order in which the route
        // lists posts.
        std::sort(postedFor.begin(), postedFor.end());
        ASSERT_EQ(postedFor.size(), c.posts) << c.name;
        for (qsizetype i = 0; i < postedFor.size(); ++i)
            EXPECT_EQ(postedFor.at(i), slot.addDays(i)) << c.name << ": one post per slot, in slot order";
        EXPECT_EQ(utc(stored(id).value(u"next_run_at"_s)), slot.addDays(c.nextAfterDays)) << c.name;
        EXPECT_EQ(history(id).size(), c.posts) << c.name;
    }
}

TEST_F(CadenceRunner, AFailedRunMovesOnToOneOfTheCadencesDays)
{
    // Instagram cannot be auto-published, so the run fails; a daily cadence of one weekday
    // moves on to that weekday a week later, not to tomorrow.
    const auto slot = clock().now().addSecs(30 * 60);
    // The weekday is taken from the slot and not from today, so the test also holds when half an
    // hour ahead is past midnight. The 24-hour lead makes the run due without moving the clock.
    const auto cadence = create(dailyAt(std::chrono::minutes(30), {{u"days_of_week"_s, QJsonArray{slot.date().dayOfWeek()}},
                                                                   {u"platform"_s, u"instagram"_s},
                                                                   {u"automation_level"_s, u"auto_publish"_s},
                                                                   {u"lead_time_hours"_s, 24}}));
    const auto id = cadence.value(u"id"_s).toString();
    const auto first = utc(cadence.value(u"next_run_at"_s));
    EXPECT_EQ(runDue(), 1);
    const auto after = stored(id);
    EXPECT_EQ(after.value(u"last_run_status"_s).toString(), u"failed"_s);
    EXPECT_EQ(utc(after.value(u"next_run_at"_s)), first.addDays(7));
}

// Not a fixture test: a fixture's backend is built before the test body runs, too early for the
// interval to be set first.
TEST(CadenceScheduler, RunsDueCadencesByItself)
{
    // Declared before the backend and so destroyed after it; the interval is reset once that
    // backend is gone.
    FastScheduler fast;
    testing_support::InProcessBackend backend;
    Http http;
    const auto owner = backend.createUser();
    const auto call = [&](const QByteArray &verb, const QString &path, const QJsonObject &body = {}) {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + owner.idToken.toUtf8())),
                        qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        const QByteArray data = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
        return http.send(verb, backend.baseUrl() + path, data, headers);
    };
    const auto workspace = call("POST", u"/workspaces/create"_s, {{u"name"_s, u"W"_s}}).object().value(u"id"_s).toString();
    const auto slot = backend.server().clock().now().addSecs(600);
    // No timezone is sent, so the test relies on the default reading hour and minute as the
    // clock's now() gives them.
    const QJsonObject cadence{{u"platform"_s, u"linkedin"_s}, {u"cadence_type"_s, u"daily"_s},
                              {u"days_of_week"_s, QJsonArray{1, 2, 3, 4, 5, 6, 7}},
                              {u"hour"_s, slot.time().hour()}, {u"minute"_s, slot.time().minute()}};
    const auto id = call("POST", u"/workspaces/"_s + workspace + u"/cadences"_s, cadence).object().value(u"id"_s).toString();
    const auto historyPath = u"/workspaces/"_s + workspace + u"/cadences/"_s + id + u"/history"_s;
    backend.server().clock().advance(std::chrono::minutes(11));
    // The scheduler works on its own time, so the history is polled until its entry shows up.
    EXPECT_TRUE(testing_support::waitUntil([&] { return call("GET", historyPath).array().size() == 1; }));
}
