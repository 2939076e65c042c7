/*
 * Checks how workspace summaries are cached: when a stored one is served, when it is refreshed
 * behind the caller, and which answer wins when requests overlap. Each scripted answer carries a
 * round number, so a test can tell which request filled the cache. The service reads its time from
 * the fixture's clock, so a test ages the cache by moving that clock and doesn't have to wait.
 * Slow answers keep a request open long enough for another event to happen meanwhile.
 */
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/local_user_scope.h"
#include "services_fixture.h"
#include "support/task_runner.h"

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kPath = u"/workspaces/ws-a/summary"_s;

// An answer that takes a little while, so that a second request can overtake it.
ScriptedAnswer slowRound(int round)
{
    // The JSON is sent in two parts with a pause of 150 ms, for round 1 as {"round": and then 1},
    // so it can't be parsed before the second part is in.
    return ScriptedAnswer::trickle(200, {"{\"round\": ", QByteArray::number(round) + "}"},
                                   std::chrono::milliseconds(150), "application/json");
}

ScriptedAnswer round(int value)
{
    return ScriptedAnswer::json(200, "{\"round\": " + QByteArray::number(value) + "}");
}

class WorkspaceSummaryCache : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        LocalUserScope::instance().resetForTesting();
        context.resetForTesting();
        // The service outlives the fixture and this function refers to the fixture's clock, so
        // TearDown() must reset the service before the fixture is gone.
        context.setClockForTesting([this] { return clock; });
    }
    void TearDown() override
    {
        context.resetForTesting();
        BackendFixture::TearDown();
    }
    // Counts requests for this summary only, so other calls the service may make to the server
    // don't disturb the numbers.
    qsizetype requests() const
    {
        qsizetype count = 0;
        for (const auto &request : server.requests())
            count += request.path == kPath ? 1 : 0;
        return count;
    }
    int cachedRound() const
    {
        const auto cached = context.cachedSummary(u"ws-a"_s);
        // Minus one means that nothing is cached; the scripted rounds start at 1, so the two can't
        // be confused.
        return cached ? cached->value(u"round"_s).toInt() : -1;
    }

    WorkspaceContextService &context = WorkspaceContextService::instance();
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
};

} // namespace

TEST_F(WorkspaceSummaryCache, AStaleSummaryIsRefreshedOnceHoweverOftenItIsAskedFor)
{
    // The second answer is slow so that the refresh is still open while the later loads and
    // setActive() ask for the same summary.
    server.answerInTurn("GET", kPath, {round(1), slowRound(2)});
    ASSERT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);
    clock = clock.addSecs(60);
    // Each answers the cached summary at once; only the first starts a refresh behind it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);
    Workspace active;
    active.id = u"ws-a"_s;
    context.setActive(active);   // its prefetch joins the same refresh
    EXPECT_TRUE(waitUntil([&] { return cachedRound() == 2; }));
    // One request filled the cache and one refreshed it; the repeated loads and the prefetch added
    // none.
    EXPECT_EQ(requests(), 2);

    // Fresh again: no request at all.
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 2);
    EXPECT_EQ(requests(), 2);
}

TEST_F(WorkspaceSummaryCache, AnAnswerOvertakenByALaterRequestDoesNotReplaceIt)
{
    server.answerInTurn("GET", kPath, {slowRound(1), round(2)});
    auto slow = context.loadSummary(u"ws-a"_s, true);
    // Answers are handed out in order of arrival. The first request must have reached the server
    // before the second is sent, or the slow answer could go to the wrong one.
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s, true))->value(u"round"_s).toInt(), 2);
    // The earlier request ends last: it answers the newer summary and keeps it cached.
    EXPECT_EQ(runTask(std::move(slow))->value(u"round"_s).toInt(), 2);
    EXPECT_EQ(cachedRound(), 2);
}

TEST_F(WorkspaceSummaryCache, ASummaryArrivingAfterAnotherAccountSignedInIsDropped)
{
    server.answer("GET", kPath, slowRound(1));
    auto pending = context.loadSummary(u"ws-a"_s, true);
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    emit LocalUserScope::instance().userChanged();
    // The caller of the dropped load gets an empty result, not an error and not the previous
    // user's data.
    EXPECT_FALSE(runTask(std::move(pending)));
    EXPECT_FALSE(context.cachedSummary(u"ws-a"_s));
    // The next user's load is not held back by the dropped one.
    server.answer("GET", kPath, round(3));
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 3);
}

TEST_F(WorkspaceSummaryCache, InvalidateKeepsTheMapButRefreshesBehindIt)
{
    server.answerInTurn("GET", kPath, {round(1), round(2)});
    runTask(context.loadSummary(u"ws-a"_s));
    context.invalidateSummary(u"ws-a"_s);
    EXPECT_EQ(cachedRound(), 1);
    // The clock has not moved since the first load, so only the invalidation can be the reason for
    // the refresh. The old value is still returned at once.
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);
    EXPECT_TRUE(waitUntil([&] { return cachedRound() == 2; }));
    EXPECT_EQ(requests(), 2);
}
