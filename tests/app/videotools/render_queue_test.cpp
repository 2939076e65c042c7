/*
 * Checks the render queue in two layers. The plain tests call the functions that group, filter,
 * describe and update jobs held as JSON objects, with no page or server. The fixture tests open a
 * page against a live or a scripted backend, press its buttons and wait in the event loop until
 * its state or its requests show the result. Jobs reach the page by two paths, a list loaded over
 * HTTP and progress frames from a socket, and the tests check how the two combine. The page's
 * timing is static, so it is set before a page opens and cleared after the test.
 */
#include "../media/media_fixture.h"
#include "UI/Feedback/v_snack_bar.h"
#include "VideoTools/render_queue_jobs.h"
#include "VideoTools/render_queue_page.h"
#include "clock.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Holds an id and a status and nothing else, so a test that reads the progress or stage of such a
// job sees what the code under test wrote, or 0 where it wrote nothing.
QJsonObject job(const char *id, const char *status)
{
    return {{u"id"_s, QString::fromLatin1(id)}, {u"status"_s, QString::fromLatin1(status)}};
}

// An empty status stands for a frame that names none: the new status must then come from the
// progress and the stage alone.
render_queue::Frame frame(const char *id, int progress, const char *stage, const char *status = "")
{
    render_queue::Frame f;
    f.jobId = QString::fromLatin1(id);
    f.progress = progress;
    f.stage = QString::fromLatin1(stage);
    f.status = QString::fromLatin1(status);
    return f;
}

// page() only casts the fixture's window, so open() has to run before any helper that looks for
// cards, buttons or labels.
class RenderQueueTest : public media_testing::MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // Set after the base set-up and before a test opens its page. The short intervals let
        // several polls and reconnects happen within one wait.
        RenderQueuePage::setTimingForTesting(RenderQueuePage::Timing{.ping = 40ms, .poll = 30ms, .reconnect = 20ms});
    }
    void TearDown() override
    {
        // The override is static and would outlive this test; nullopt takes it away so that the
        // next test does not inherit it.
        RenderQueuePage::setTimingForTesting(std::nullopt);
        MediaTest::TearDown();
    }
    RenderQueuePage *open() { return show(new RenderQueuePage, QSize(900, 1200)); }
    RenderQueuePage *page() const { return static_cast<RenderQueuePage *>(window); }
    // Gives the ids in the order findChildren meets the cards. Cards that are no longer shown are
    // skipped, since a replaced card may still exist until the event loop deletes it and would
    // make a job count twice.
    QStringList cardIds() const
    {
        QStringList ids;
        for (auto *card : page()->findChildren<QWidget *>(u"jobCard"_s))
            if (isShown(card))
                ids << card->property("jobId").toString();
        return ids;
    }
    // Gives null both when no shown card has the id and when the card has no cancel button, so a
    // caller that cannot be sure of the card waits for a non-null answer first.
    QPushButton *cancelOf(const QString &id) const
    {
        for (auto *card : page()->findChildren<QWidget *>(u"jobCard"_s))
            if (isShown(card) && card->property("jobId").toString() == id)
                return card->findChild<QPushButton *>(u"cancelJobButton"_s);
        return nullptr;
    }
    // Rebuilt parts linger until the loop deletes them: the one in view.
    template<typename T>
    T *shown(const QString &name) const
    {
        for (auto *widget : page()->findChildren<T *>(name))
            if (isShown(widget))
                return widget;
        return nullptr;
    }
    // The path is compared whole and without its query, so a cancel sent to /jobs/j-1/cancel does
    // not count as a load of the list.
    int listRequests() const
    {
        int count = 0;
        for (const auto &request : scripted->requests())
            count += request.path == u"/jobs"_s ? 1 : 0;
        return count;
    }
};

} // namespace

TEST(RenderQueueJobs, GroupsCountsAndFiltersCompareTheStatusExactly)
{
    // Two jobs fall in no group: "g", whose status has a capital P, and "h", which has no status.
    // The three groups therefore add up to 6 while the count of all is 8.
    const QList<QJsonObject> jobs{job("a", "queued"),    job("b", "processing"), job("c", "done"),
                                  job("d", "completed"), job("e", "failed"),     job("f", "cancelled"),
                                  job("g", "Processing"), QJsonObject{{u"id"_s, u"h"_s}}};
    const auto counts = render_queue::countOf(jobs);
    EXPECT_EQ(counts.active, 2);
    // "done" and "completed" are one group, and so are "failed" and "cancelled" below.
    EXPECT_EQ(counts.finished, 2);
    EXPECT_EQ(counts.cancelled, 2);
    EXPECT_EQ(counts.all, 8);
    const auto ids = [](const QList<QJsonObject> &list) {
        QStringList out;
        for (const auto &j : list)
            out << j.value(u"id"_s).toString();
        return out;
    };
    struct Case {
        const char *filter;
        QStringList ids;
    };
    // The "failed" filter takes the cancelled job too, in step with the count above. A filter name
    // that is not known gives the whole list, just as "all" does.
    const Case cases[] = {{"active", {u"a"_s, u"b"_s}},
                          {"done", {u"c"_s, u"d"_s}},
                          {"failed", {u"e"_s, u"f"_s}},
                          {"all", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s}},
                          {"other", {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s}}};
    for (const auto &c : cases)
        EXPECT_EQ(ids(render_queue::filtered(jobs, QString::fromLatin1(c.filter))), c.ids) << c.filter;
}

TEST(RenderQueueJobs, CardsReadTheirTitleProgressStageAndLook)
{
    struct Case {
        const char *name;
        QByteArray json;
        QString title;
        int progress;
        QString stage;
        render_queue::Look look;
        QString shortId;
    };
    // A short id is the first 12 characters plus three dots, and the dots are added even when
    // nothing was cut: "x" gives "x..." and no id gives "...". A missing progress reads 10, or 100
    // for a done job, and 45.7 is cut to 45 and not rounded. The look differs from the counts in
    // two ways: "failed" and "cancelled" are told apart, and a status of "Processing" or none at
    // all still looks active.
    const Case cases[] = {
        {"meta title wins", R"({"id":"12345678","status":"queued","meta":{"title":"Dubbed into Japanese"},"feature":"dubbing"})",
         u"Dubbed into Japanese"_s, 10, u"Processing"_s, render_queue::Look::active, u"12345678..."_s},
        {"the feature without a title", R"({"id":"123456789012345678901234567890123456","status":"done","feature":"dubbing"})",
         u"dubbing"_s, 100, u"Completed"_s, render_queue::Look::finished, u"123456789012..."_s},
        {"neither", R"({"status":"cancelled","progress":45.7,"stage":"Cancelled"})", u"Render Task"_s, 45,
         u"Cancelled"_s, render_queue::Look::cancelled, u"..."_s},
        {"a capital status still runs", R"({"id":"x","status":"Processing","progress":30})", u"Render Task"_s, 30,
         u"Processing"_s, render_queue::Look::active, u"x..."_s},
        {"no status counts as running", R"({"id":"y"})", u"Render Task"_s, 10, u"Processing"_s,
         render_queue::Look::active, u"y..."_s},
        {"failed", R"({"id":"z","status":"failed"})", u"Render Task"_s, 10, u"Processing"_s, render_queue::Look::other,
         u"z..."_s},
    };
    for (const auto &c : cases) {
        const auto card = render_queue::cardOf(QJsonDocument::fromJson(c.json).object());
        EXPECT_EQ(card.title, c.title) << c.name;
        EXPECT_EQ(card.progress, c.progress) << c.name;
        EXPECT_EQ(card.stage, c.stage) << c.name;
        EXPECT_EQ(card.look, c.look) << c.name;
        EXPECT_EQ(card.shortId, c.shortId) << c.name;
    }
    // The number comes from the last argument of QTime, the milliseconds: 10:00:00.007 gives #7.
    EXPECT_EQ(render_queue::testRenderTitle(QTime(10, 0, 0, 7)), u"Mobile AI Short Render #7"_s);
}

TEST(RenderQueueJobs, FramesMoveRunningJobsAndNeverReviveEndedOnes)
{
    struct Case {
        const char *name;
        QJsonObject before;
        render_queue::Frame frame;
        QString status;
        int progress;
    };
    // Either progress 100 or the stage "Done" ends a running job, and the second keeps the frame's
    // own figure, 40. For jobs that had already ended, the expected 0 means that no progress was
    // written: the failed job ignores the 50 and the done job ignores the 20.
    const Case cases[] = {
        {"progress 100 finishes", job("j", "processing"), frame("j", 100, "Encoding"), u"done"_s, 100},
        {"stage Done finishes at its progress", job("j", "queued"), frame("j", 40, "Done"), u"done"_s, 40},
        {"a queued job starts processing", job("j", "queued"), frame("j", 30, "Rendering"), u"processing"_s, 30},
        {"a cancelled job stays cancelled", job("j", "cancelled"), frame("j", 0, "cancelled", "cancelled"),
         u"cancelled"_s, 0},
        {"a failed job stays failed", job("j", "failed"), frame("j", 50, "Rendering"), u"failed"_s, 0},
        {"a done job stays done", job("j", "done"), frame("j", 20, "Rendering"), u"done"_s, 0},
        {"a frame that says failed ends the job", job("j", "processing"), frame("j", 0, "failed", "failed"),
         u"failed"_s, 0},
    };
    for (const auto &c : cases) {
        // apply() changes the list in place, so each case gets a list of its own.
        QList<QJsonObject> jobs{c.before};
        // False means that the job was found and updated in place; true, further down, means that
        // a new one was added.
        EXPECT_FALSE(render_queue::apply(jobs, c.frame, QDateTime::currentDateTime())) << c.name;
        ASSERT_EQ(jobs.size(), 1) << c.name;
        EXPECT_EQ(jobs[0].value(u"status"_s).toString(), c.status) << c.name;
        EXPECT_EQ(jobs[0].value(u"progress"_s).toInt(), c.progress) << c.name;
    }
    // An unknown job goes on top, titled by its metadata.
    QList<QJsonObject> jobs{job("old", "done")};
    // No job has the id "new", so this frame has to create one. Its metadata supplies the title
    // and the result link, and the feature, which the metadata does not name, falls back to
    // "shorts_factory".
    auto added = frame("new", 100, "Done");
    added.metadata = {{u"title"_s, u"Ghost-edited footage"_s}, {u"result_url"_s, u"https://x/v.mp4"_s}};
    EXPECT_TRUE(render_queue::apply(jobs, added, QDateTime::currentDateTime()));
    ASSERT_EQ(jobs.size(), 2);
    const auto card = render_queue::cardOf(jobs.first());
    EXPECT_EQ(card.title, u"Ghost-edited footage"_s);
    EXPECT_EQ(card.resultUrl, u"https://x/v.mp4"_s);
    EXPECT_EQ(jobs.first().value(u"feature"_s).toString(), u"shorts_factory"_s);

    struct Text {
        const char *name;
        QString text;
        bool read;
    };
    // A frame is read only if it is a JSON object with the job_progress event and a job id. The
    // accepted one has a progress of 45.9, which is cut to 45, and no stage, which then reads
    // "Rendering".
    for (const auto &c : {Text{"a progress frame", uR"({"event":"job_progress","job_id":"a","progress":45.9})"_s, true},
                          Text{"another event", uR"({"event":"hello","job_id":"a"})"_s, false},
                          Text{"no job id", uR"({"event":"job_progress"})"_s, false},
                          Text{"not JSON", u"pong"_s, false}, Text{"a list", u"[1]"_s, false}}) {
        const auto read = render_queue::readFrame(c.text);
        EXPECT_EQ(read.has_value(), c.read) << c.name;
        if (read) {
            EXPECT_EQ(read->progress, 45) << c.name;
            EXPECT_EQ(read->stage, u"Rendering"_s) << c.name;
        }
    }
}

TEST_F(RenderQueueTest, GoesLiveOverTheSocketDispatchesCancelsAndFilters)
{
    useLiveBackend();
    open();
    // The page loads its list as soon as it opens; the empty text is looked for only after that
    // load has ended.
    ASSERT_TRUE(waitUntil([&] { return !page()->isLoading(); }));
    EXPECT_TRUE(waitUntil([&] { return visibleTexts(page()).contains(u"No render tasks in this view"_s); }));
    // The socket may already be up by now: the badge reads one of the two.
    const QString badge = shown<QLabel>(u"connectionBadge"_s)->text();
    EXPECT_TRUE(badge == u"Polling"_s || badge == u"Live"_s) << badge.toStdString();
    // Waits for each dispatch to end before the next click, and looks the button up again each
    // time because the page may have rebuilt it.
    for (int i = 0; i < 2; ++i) {
        shown<QPushButton>(u"dispatchButton"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return !page()->isDispatching() && page()->jobs().size() == i + 1; }));
    }
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Test render task dispatched to background worker!"_s);
    // The server's clock moves the jobs on; the socket tells the queue. The socket is waited for
    // first (its first answer to a ping makes the queue live): a frame sent while it is still
    // connecting never reaches it.
    ASSERT_TRUE(waitUntil([&] { return page()->isLive(); }));
    EXPECT_EQ(shown<QLabel>(u"connectionBadge"_s)->text(), u"Live"_s);
    live->server().clock().advance(2s);
    // The frames carry the stage the jobs reached, not a reload.
    ASSERT_TRUE(waitUntil([&] {
        // all_of is also true for an empty list, but the dispatch loop has already made sure that
        // two jobs are there.
        return std::all_of(page()->jobs().cbegin(), page()->jobs().cend(), [](const QJsonObject &j) {
            return j.value(u"status"_s).toString() == u"processing"_s && j.value(u"stage"_s).toString() == u"scripting"_s;
        });
    }));
    ASSERT_EQ(cardIds().size(), 2);
    EXPECT_EQ(shown<QPushButton>(u"filter-all"_s)->text(), u"All (2)"_s);

    // Kept as an id and not as a card, because the page may rebuild its cards once the job's
    // status changes.
    const QString first = cardIds().last();
    cancelOf(first)->click();
    // The page names the job being cancelled until the answer is in, so an empty value marks the
    // end of the request.
    ASSERT_TRUE(waitUntil([&] { return !page()->cancellingJobId(); }));
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Job cancelled"_s);
    pump(50);   // the socket's frame of the cancel arrives, and changes nothing
    const auto cancelled = std::find_if(page()->jobs().cbegin(), page()->jobs().cend(),
                                        [&](const QJsonObject &j) { return j.value(u"id"_s).toString() == first; });
    ASSERT_NE(cancelled, page()->jobs().cend());
    EXPECT_EQ(cancelled->value(u"status"_s).toString(), u"cancelled"_s);

    struct Chip {
        const char *value;
        int cards;
    };
    // One job is cancelled and the other still processing, so "failed" shows 1, "active" 1, "done"
    // 0 and "all" 2. "all" comes last on purpose: the steps below need the remaining job's card in
    // view, whatever its status becomes.
    for (const auto &c : {Chip{"failed", 1}, Chip{"active", 1}, Chip{"done", 0}, Chip{"all", 2}}) {
        shown<QPushButton>(u"filter-"_s + QString::fromLatin1(c.value))->click();
        EXPECT_EQ(page()->filter(), QString::fromLatin1(c.value));
        EXPECT_EQ(cardIds().size(), c.cards) << c.value;
    }

    // The other finishes; its result can be copied.
    live->server().clock().advance(60s);
    ASSERT_TRUE(waitUntil([&] { return shown<QToolButton>(u"copyResultButton"_s) != nullptr; }));
    shown<QToolButton>(u"copyResultButton"_s)->click();
    // Only the start of the link is checked, since the rest depends on the job the server made.
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(live->baseUrl()));
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Deliverable URL copied"_s);
    // The reload returns jobs the socket has already updated; the count must stay 2, with none of
    // them doubled.
    shown<QToolButton>(u"refreshButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !page()->isLoading(); }));
    EXPECT_EQ(page()->jobs().size(), 2);
}

TEST_F(RenderQueueTest, PollsWhileTheSocketIsDownAndOpensItAgain)
{
    useScriptedBackend();
    scripted->answer("GET", u"/jobs"_s, ScriptedAnswer::json(200, R"({"jobs": [{"id": "j-1", "status": "queued"}]})"));
    scripted->answer("POST", u"/jobs/j-1/cancel"_s, ScriptedAnswer::json(409, R"({"detail": "ended"})"));
    open();
    // The scripted server speaks no WebSocket: the socket fails, the list is polled and the
    // socket tried again after a wait.
    ASSERT_TRUE(waitUntil([&] { return listRequests() >= 3 && page()->connectionAttempts() >= 3; }));
    // Several attempts have failed by now, and none of them may have switched the page to live.
    EXPECT_FALSE(page()->isLive());
    EXPECT_EQ(shown<QLabel>(u"connectionBadge"_s)->text(), u"Polling"_s);
    // Checks the loads made by polling as well as the first one: they must carry the same limit.
    for (const auto &request : scripted->requests())
        if (request.path == u"/jobs"_s)
            EXPECT_EQ(request.rawQuery, u"limit=50"_s);
    // A cancel the server refuses says so.
    ASSERT_TRUE(waitUntil([&] { return cancelOf(u"j-1"_s) != nullptr; }));
    cancelOf(u"j-1"_s)->click();
    // There may be no snack bar yet while the answer is on its way, so the pointer is tested
    // before its message.
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(page()) && currentVSnackBar(page())->message() == u"Could not cancel job"_s; }));
    // The status changes only when the server agrees, so after the 409 the job is still queued.
    EXPECT_EQ(page()->jobs().first().value(u"status"_s).toString(), u"queued"_s);
}

TEST_F(RenderQueueTest, OnlyTheLatestLoadAppliesAndKeepsWhatTheSocketAdded)
{
    // Replaces the set-up's timing before the page opens. With 60 s between polls and reconnects,
    // the list is requested just twice here, by the opening and by the refresh, and the two
    // answers below meet the right requests.
    RenderQueuePage::setTimingForTesting(RenderQueuePage::Timing{.ping = 40ms, .poll = 60s, .reconnect = 60s});
    useScriptedBackend();
    // The first request is left hanging and the second is answered at once, so the older answer
    // arrives last.
    scripted->answerInTurn("GET", u"/jobs"_s,
                           {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"jobs": [{"id": "stale"}]})")),
                            ScriptedAnswer::json(200, R"({"jobs": [{"id": "fresh", "status": "done"}]})")});
    open();
    // The first request must have reached the server before the refresh is clicked, or the refresh
    // could take the held answer.
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 1; }));
    // Given to the page directly, as the scripted server has no socket to send it. Neither list
    // contains "live-1", so it can survive only if a load keeps jobs that came by frame.
    page()->_handleJobProgressUpdate(frame("live-1", 30, "Rendering"));
    shown<QToolButton>(u"refreshButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !page()->isLoading(); }));
    // The stale answer comes in now, after the fresh one was applied, and the pump gives the page
    // time to handle it.
    scripted->releaseHeld();
    pump(80);
    QStringList ids;
    for (const auto &j : page()->jobs())
        ids << j.value(u"id"_s).toString();
    // The order counts too: the job from the frame stays above the loaded one, and "stale" is
    // absent.
    EXPECT_EQ(ids, (QStringList{u"live-1"_s, u"fresh"_s}));
}
