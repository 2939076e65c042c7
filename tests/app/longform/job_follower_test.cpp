/*
 * Checks how a backend job is followed: over an event stream, by polling once that stream fails,
 * falls silent or reports a timeout, and over a web socket that carries progress frames. The
 * fixture's follow() starts a follower and stores what its callback receives in a list that the
 * cases wait on. Answers must be scripted before following starts, and the returned handle is
 * cancelled before the case ends, because the callbacks write into objects of the fixture or the
 * test. Timeouts are set through static functions, so cases that change them also put them back.
 */
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "app/longform/long_form_fixture.h"

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using testing_support::pump;
using testing_support::ScriptedAnswer;
using testing_support::waitUntil;

namespace {

// One call of the follower's callback. The optionals keep a value that was not sent apart from an
// empty text.
struct Update {
    QString status;
    std::optional<QString> resultUrl;
    std::optional<QString> error;
};

class JobFollowing : public Scripted {
protected:
    // The callback captures the fixture, so the follower has to be cancelled before the fixture
    // goes away.
    std::shared_ptr<JobPollHandle> follow(const QString &jobId = u"j1"_s)
    {
        return JobFollower::follow(jobId, [this](const QString &status, const std::optional<QString> &url,
                                                 const std::optional<QString> &error) {
            updates.append({status, url, error});
        });
    }
    QList<Update> updates;
};

} // namespace

TEST_F(JobFollowing, StreamBlocksBecomeUpdatesInOrderAcrossPieces)
{
    // Pieces do not match blocks: the first holds three whole blocks, while the fourth is cut
    // inside the word "data", with "da" in one piece and "ta:" in the next. The follower has to
    // keep the unfinished text until the blank line that ends the block arrives.
    server.answer("GET", u"/jobs/j1/stream"_s,
                  ScriptedAnswer::trickle(200,
                                          {"event: job_update\ndata: {\"status\":\"queued\"}\n\n"
                                           "event: job_update\ndata: {}\n\n"
                                           "event: job_update\ndata: {\"status\":\"processing\"}\n\n",
                                           "event: job_update\nda", "ta: {\"status\":\"done\",\"result_url\":\"http://x/v.mp4\"}\n\n",
                                           "event: job_update\ndata: [1]\n\n"},
                                          5ms));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status": "done"})"));
    auto handle = follow();
    ASSERT_TRUE(waitUntil([&] { return updates.size() >= 4; }));
    EXPECT_EQ(updates[0].status, u"queued"_s);
    EXPECT_EQ(updates[1].status, u"unknown"_s);  // a block without a status
    EXPECT_FALSE(updates[1].resultUrl.has_value());
    EXPECT_EQ(updates[2].status, u"processing"_s);
    EXPECT_EQ(updates[3].status, u"done"_s);
    EXPECT_EQ(updates[3].resultUrl.value_or(QString()), u"http://x/v.mp4"_s);
    handle->cancel();
}

TEST_F(JobFollowing, AnUnusableStreamFallsBackToPolling)
{
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, R"({"detail": "Job not found."})"));
    // The first two answers must neither deliver an update nor stop the polling, so the first
    // update seen is the third answer. An empty stream block differs here: it is delivered with
    // the status "unknown".
    server.answerInTurn("GET", u"/jobs/j1"_s,
                        {ScriptedAnswer::json(200, R"({"id": "j1"})"),  // no status: nothing delivered
                         ScriptedAnswer::json(500, R"({"detail": "x"})"),
                         ScriptedAnswer::json(200, R"({"status": "failed", "error": "No frames"})")});
    auto handle = follow();
    ASSERT_TRUE(waitUntil([&] { return !updates.isEmpty(); }));
    EXPECT_TRUE(handle->polling());
    EXPECT_EQ(updates.first().status, u"failed"_s);
    EXPECT_EQ(updates.first().error.value_or(QString()), u"No frames"_s);
    handle->cancel();
    // Counted after the cancel, so that growth beyond this number comes from later requests. The
    // 200 ms below are room for about ten ticks.
    const auto polls = requestsTo("GET", u"/jobs/j1"_s).size();
    // Ticks every 20 ms would send several in this time; only a tick begun before the cancel
    // (it may still be waiting for its token) can reach the server now.
    pump(200);
    EXPECT_LE(requestsTo("GET", u"/jobs/j1"_s).size(), polls + 1);
}

TEST_F(JobFollowing, TimeoutEventHandsOverToPolling)
{
    // If the timeout event without data were obeyed, the stream would be left at once and the
    // first update would be "completed" from the poll instead of "processing".
    server.answer("GET", u"/jobs/j1/stream"_s,
                  ScriptedAnswer::trickle(200, {"event: timeout\n\n",  // no data: ignored
                                                "event: job_update\ndata: {\"status\":\"processing\"}\n\n",
                                                "event: timeout\ndata: {\"job_id\":\"j1\"}\n\n"},
                                          5ms));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status": "completed"})"));
    auto handle = follow();
    ASSERT_TRUE(waitUntil([&] { return updates.size() >= 2; }));
    EXPECT_EQ(updates[0].status, u"processing"_s);
    EXPECT_EQ(updates[1].status, u"completed"_s);
    EXPECT_TRUE(handle->polling());
    handle->cancel();
}

TEST_F(JobFollowing, CancelInsideTheCallbackDropsTheRest)
{
    // Both blocks travel in one piece, so the second has normally been received already when the
    // callback cancels during the first.
    server.answer("GET", u"/jobs/j1/stream"_s,
                  ScriptedAnswer::trickle(200, {"event: job_update\ndata: {\"status\":\"done\"}\n\n"
                                                "event: job_update\ndata: {\"status\":\"later\"}\n\n"},
                                          5ms));
    // Declared before the call because the callback uses it. This relies on the callback not
    // running until follow() has returned and the handle is assigned.
    std::shared_ptr<JobPollHandle> handle;
    QStringList seen;
    handle = JobFollower::follow(u"j1"_s, [&](const QString &status, const auto &, const auto &) {
        seen.append(status);
        handle->cancel();
        handle->cancel();  // harmless twice
    });
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
    // Long enough for about three poll ticks of 20 ms, so a follower that carried on after the
    // cancel would have time to show it.
    pump(60);
    EXPECT_EQ(seen, QStringList{u"done"_s});
    // Cancelling is not a failed stream and must not start the fallback.
    EXPECT_FALSE(handle->polling());
}

TEST_F(JobFollowing, AStreamThatDoesNotAnswerOrFallsSilentIsLeftForPolling)
{
    struct Case {
        const char *name;
        ScriptedAnswer stream;
    };
    const Case cases[] = {
        {"no answer", ScriptedAnswer::never()},
        // One update, then silence longer than the idle bound.
        {"silent", ScriptedAnswer::trickle(200, {"event: job_update\ndata: {\"status\":\"processing\"}\n\n", ": late\n\n"},
                                           5000ms)},
    };
    // The first two bounds concern the stream and the third a single poll. At 60 ms, the stream
    // that pauses for 5000 ms is given up long before its second piece.
    JobFollower::setTimeoutsForTesting(60ms, 60ms, std::nullopt);
    for (const auto &c : cases) {
        // The list is shared by both rounds. Left filled, the "completed" of the first round would
        // satisfy the wait of the second at once.
        updates.clear();
        server.answer("GET", u"/jobs/j1/stream"_s, c.stream);
        server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status": "completed"})"));
        auto handle = follow();
        EXPECT_TRUE(waitUntil([&] {
            // Searches the whole list, because the silent stream delivers "processing" before the
            // poll answers.
            return std::any_of(updates.begin(), updates.end(), [](const Update &u) { return u.status == u"completed"_s; });
        })) << c.name;
        EXPECT_TRUE(handle->polling()) << c.name;
        handle->cancel();
    }
    // The fixture's TearDown restores the poll interval but not these bounds. The loop uses
    // EXPECT, so a failed check still reaches this line.
    JobFollower::setTimeoutsForTesting(std::nullopt, std::nullopt, std::nullopt);
}

TEST_F(JobFollowing, OnePollIsInFlightAtATime)
{
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(500, R"({"detail": "x"})"));
    // The first poll hangs until its own bound; ticks meanwhile send nothing.
    server.answerInTurn("GET", u"/jobs/j1"_s,
                        {ScriptedAnswer::never(), ScriptedAnswer::json(200, R"({"status": "done"})")});
    // Longer than the 120 ms pumped below, so the first poll is still open while the ticks pass,
    // yet short enough for the case to see polling resume.
    JobFollower::setTimeoutsForTesting(std::nullopt, std::nullopt, 200ms);
    auto handle = follow();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", u"/jobs/j1"_s).size() == 1; }));
    pump(120);  // six ticks of 20 ms while the first poll is unanswered
    EXPECT_EQ(requestsTo("GET", u"/jobs/j1"_s).size(), 1);
    // Once the hung poll gives up, polling goes on.
    EXPECT_TRUE(waitUntil([&] { return !updates.isEmpty(); }));
    EXPECT_EQ(updates.first().status, u"done"_s);
    handle->cancel();
    JobFollower::setTimeoutsForTesting(std::nullopt, std::nullopt, std::nullopt);
}

TEST_F(JobFollowing, TheJobSocketMovesProgressOfItsJobOnlyAndALostOneIsSaid)
{
    QWebSocketServer sockets(u"jobs"_s, QWebSocketServer::NonSecureMode);
    // Port 0 lets the system choose a free port, which is read back for the base URL.
    ASSERT_TRUE(sockets.listen(QHostAddress::LocalHost, 0));
    QString path;
    QByteArray authorization;
    // Declared after the server and therefore destroyed before it. The server is the parent of its
    // sockets, so the other order would delete this one twice.
    std::unique_ptr<QWebSocket> peer;
    QObject::connect(&sockets, &QWebSocketServer::newConnection, [&] {
        peer.reset(sockets.nextPendingConnection());
        path = peer->requestUrl().path();
        authorization = peer->request().rawHeader("Authorization");
        // The frame of the other job is sent first. Once the frame for j1 has arrived, this one
        // has already passed, so a count of one shows that it was dropped.
        peer->sendTextMessage(uR"({"event":"job_progress","job_id":"j2","progress":80})"_s);
        peer->sendTextMessage(uR"({"event":"job_progress","job_id":"j1","stage":"rendering","progress":40})"_s);
    });
    // The stream and the polls find nothing there and go on polling; the socket is what counts.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(sockets.serverPort()));
    QList<JobSocketFrame> frames;
    int lost = 0;
    auto handle = JobFollower::follow(
        u"j1"_s, [](const QString &, const std::optional<QString> &, const std::optional<QString> &) {}, {},
        {.onFrame = [&](const JobSocketFrame &frame) { frames.append(frame); }, .onLost = [&] { ++lost; }});
    ASSERT_TRUE(waitUntil([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(path, u"/ws/jobs/user-1"_s);
    EXPECT_EQ(authorization, "Bearer token-1");
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].stage, u"rendering"_s);
    EXPECT_EQ(frames[0].progress, 40);
    EXPECT_EQ(lost, 0);

    // Cancelled, it tells nothing more.
    handle->cancel();
    // Carries the followed job's id, so a follower still listening would deliver it.
    peer->sendTextMessage(uR"({"event":"job_progress","job_id":"j1","progress":90})"_s);
    pump(50);
    EXPECT_EQ(frames.size(), 1);

    // A socket that cannot be opened is said to be lost.
    sockets.close();
    // The base URL still names the port that was just closed, so this connection is refused.
    auto refused = JobFollower::follow(
        u"j1"_s, [](const QString &, const std::optional<QString> &, const std::optional<QString> &) {}, {},
        {.onFrame = [&](const JobSocketFrame &frame) { frames.append(frame); }, .onLost = [&] { ++lost; }});
    EXPECT_TRUE(waitUntil([&] { return lost > 0; }));
    refused->cancel();
    // The override outlives the handles, so the scripted server's address is put back before the
    // fixture's TearDown.
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
}
