/*
 * Opens the growth screens through the page registry against a scripted backend and checks the
 * edges of their life: what they request on opening, what state they start in, and whether job
 * polling ends with the screen. A test opens a page by name, reads its state or the backend's
 * request log, and closes it before the next. The log keeps growing during a test, so requests are
 * picked out by a remembered position or by a path that belongs to one screen.
 */
#include "../media/media_fixture.h"
#include "Growth/carousel_page.h"
#include "Growth/competitor_radar_page.h"
#include "Growth/growth_pages.h"
#include "Growth/pitch_deck_page.h"
#include "Growth/publisher_page.h"
#include "Growth/trend_hacker_page.h"
#include "Routes/page_registry.h"
#include "UI/Inputs/v_field.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class GrowthScreenLifecycle : public media_testing::MediaTest {
protected:
    // Pages are looked up by name in open(), so they must be registered before a test body runs.
    // The scripted backend is also in place by then, which puts even the first request of a page
    // in the log.
    void SetUp() override
    {
        MediaTest::SetUp();
        pages::registerGrowthPages();
        useScriptedBackend();
    }
    // Opens a screen the way the router does, with the workspace it hands over.
    QWidget *open(const QString &name)
    {
        QWidget *page = pages::create(name, pages::PageArgs{.workspaceId = u"ws-9"_s});
        // This is a non-fatal check because a fatal one cannot be used in a function that returns
        // a value. The null result goes back to the caller, which has to assert on it before using
        // the page.
        EXPECT_NE(page, nullptr) << name.toStdString();
        return page ? show(page) : nullptr;
    }
    // The delete is immediate, not deferred, so the page's destructor has finished when this
    // returns. The fixture's window pointer is cleared with it so that it does not carry over to
    // the next screen.
    void close(QWidget *page)
    {
        delete page;
        window = nullptr;
    }
    // Both method and path must match exactly, so a request for a job's "/stream" path is not
    // counted as a poll of the job itself.
    int sentTo(const QByteArray &method, const QString &path) const
    {
        int count = 0;
        for (const auto &request : scripted->requests())
            count += request.method == method && request.path == path ? 1 : 0;
        return count;
    }
};

TEST_F(GrowthScreenLifecycle, OnlyTheFeedExplorerAndTheKeywordToolAskForAnythingWhenOpened)
{
    // An empty path marks a screen that must stay silent when opened. The other rows name the
    // single request that must be sent.
    const struct {
        QString page;
        QByteArray method;
        QString path;
    } screens[] = {
        {u"AbHookPage"_s, {}, {}},
        {u"CarouselPage"_s, {}, {}},
        {u"CompetitorRadarPage"_s, {}, {}},
        {u"ContractScannerPage"_s, {}, {}},
        {u"PitchDeckPage"_s, {}, {}},
        {u"PublisherPage"_s, {}, {}},
        {u"TrendHackerPage"_s, {}, {}},
        {u"ThumbnailPredictorPage"_s, {}, {}},
        {u"ApifyContentExplorerPage"_s, "POST", u"/apify/search-top-feeds"_s},
        {u"SemrushKeywordToolPage"_s, "GET", u"/semrush/keywords"_s},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.page.toStdString());
        // The screens share one log, so the position is taken before opening. When the keyword
        // tool opens, the feed search is already logged, and mid(1) leaves only the new request.
        const qsizetype before = scripted->requestCount();
        QWidget *page = open(screen.page);
        ASSERT_TRUE(page);
        // Without this wait, a request started just after construction could be missed and the
        // screen would wrongly pass as silent.
        pump(60);
        const QList<ReceivedRequest> sent = scripted->requests().mid(before);
        if (screen.path.isEmpty()) {
            // The streamed message is evaluated only when the check fails, so first() is not
            // called on an empty list.
            EXPECT_TRUE(sent.isEmpty()) << sent.first().path.toStdString();
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent.first().method, screen.method);
            EXPECT_EQ(sent.first().path, screen.path);
        }
        close(page);
    }

    // The two opening searches carry the fixed first query, platform and the handed workspace.
    const QList<ReceivedRequest> &all = scripted->requests();
    const auto feed = std::find_if(all.begin(), all.end(), [](const auto &r) { return r.path.startsWith(u"/apify"_s); });
    ASSERT_NE(feed, all.end());
    // The feed search carries its values in a JSON body, while the keyword search below carries
    // them in the query string.
    const QJsonObject body = QJsonDocument::fromJson(feed->body).object();
    EXPECT_EQ(body.value(u"query"_s).toString(), u"AI content creation"_s);
    EXPECT_EQ(body.value(u"platform"_s).toString(), u"instagram"_s);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"ws-9"_s);
    const auto keywords = std::find_if(all.begin(), all.end(), [](const auto &r) { return r.path.startsWith(u"/semrush"_s); });
    ASSERT_NE(keywords, all.end());
    const auto items = keywords->queryItems();
    EXPECT_TRUE(items.contains(std::pair{u"query"_s, u"ai content generator"_s}));
    EXPECT_TRUE(items.contains(std::pair{u"workspace_id"_s, u"ws-9"_s}));
}

TEST_F(GrowthScreenLifecycle, FreshScreensHoldTheirFixedFirstState)
{
    // The clock is read before opening and again after, which brackets the chosen time without a
    // tolerance. A page opened at 10:00:00 must hold a time from 12:00:00 up to two hours after
    // the second reading.
    const QDateTime before = QDateTime::currentDateTime();
    auto *publisher = qobject_cast<PublisherPage *>(open(u"PublisherPage"_s));
    ASSERT_TRUE(publisher);
    const QDateTime chosen = publisher->scheduledTime();
    EXPECT_GE(chosen, before.addSecs(2 * 3600));
    EXPECT_LE(chosen, QDateTime::currentDateTime().addSecs(2 * 3600));
    EXPECT_EQ(publisher->selectedPlatforms(), (QStringList{u"instagram"_s, u"tiktok"_s}));
    pump(30);
    EXPECT_EQ(publisher->scheduledTime(), chosen) << "taken once, when the page opens";
    close(publisher);

    auto *radar = qobject_cast<CompetitorRadarPage *>(open(u"CompetitorRadarPage"_s));
    ASSERT_TRUE(radar);
    ASSERT_EQ(radar->handles().size(), 3);
    for (const QString &handle : radar->handles())
        EXPECT_TRUE(handle.startsWith(u'@') && handle.size() > 1) << handle.toStdString();
    close(radar);

    auto *deck = qobject_cast<PitchDeckPage *>(open(u"PitchDeckPage"_s));
    ASSERT_TRUE(deck);
    EXPECT_EQ(deck->status(), PitchDeckPage::Status::idle);
    EXPECT_EQ(deck->progressMessage(), u"Initializing"_s);
    EXPECT_EQ(deck->selectedDeliverables(), (QStringList{u"YouTube Dedicated"_s, u"Reels / Shorts"_s}));
    close(deck);
}

TEST_F(GrowthScreenLifecycle, ClosingAScreenThatFollowsAJobStopsItsPolls)
{
    // Each row fills the one field its screen needs and then calls the start method directly. The
    // topic field is a VField and the other two are QLineEdits, so the lookups differ in type.
    const struct {
        QString page;
        QString startPath;
        std::function<void(QWidget *)> start;
    } screens[] = {
        {u"PitchDeckPage"_s, u"/pitch-deck/generate"_s,
         [](QWidget *page) {
             findByObjectName<QLineEdit>(page, u"brandField"_s)->setText(u"Orbitly"_s);
             qobject_cast<PitchDeckPage *>(page)->_createPitchDeck();
         }},
        {u"CarouselPage"_s, u"/content-flow/generate"_s,
         [](QWidget *page) {
             findByObjectName<VField>(page, u"topicField"_s)->setText(u"Calm founders"_s);
             qobject_cast<CarouselPage *>(page)->_generateCarousel();
         }},
        {u"TrendHackerPage"_s, u"/trend-hacker/analyze"_s,
         [](QWidget *page) {
             findByObjectName<QLineEdit>(page, u"nicheField"_s)->setText(u"Woodworking"_s);
             qobject_cast<TrendHackerPage *>(page)->_startTrendHacker();
         }},
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.page.toStdString());
        // A job of its own for each screen, and no event stream, so the follow polls every 20 ms.
        const QString job = u"job-"_s + screen.page;
        // For the first row this is "/jobs/job-PitchDeckPage", so polls of one screen cannot be
        // mistaken for those of another.
        const QString poll = u"/jobs/"_s + job;
        scripted->answer("GET", poll + u"/stream"_s, ScriptedAnswer::json(404, R"({"detail":"Not found"})"));
        // The job stays in processing for good, so the page gets no finished or failed status that
        // would end the polling by itself.
        scripted->answer("GET", poll, ScriptedAnswer::json(200, R"({"status":"processing"})"));
        scripted->answer("POST", screen.startPath,
                         ScriptedAnswer::json(200, QJsonDocument(QJsonObject{{u"job_id"_s, job}}).toJson()));
        QWidget *page = open(screen.page);
        ASSERT_TRUE(page);
        screen.start(page);
        // Two polls show that the polling repeats. After only one, silence later on would prove
        // nothing about the close.
        ASSERT_TRUE(waitUntil([&] { return sentTo("GET", poll) >= 2; }));
        close(page);
        // A poll already under way at the close may still reach the log, so the baseline is read
        // after a short pause.
        pump(40);
        const int atClose = sentTo("GET", poll);
        // At one poll every 20 ms, this leaves room for about ten more if the follow had survived
        // the page.
        pump(200);
        EXPECT_EQ(sentTo("GET", poll), atClose) << "no poll after the screen closed";
    }
}

} // namespace
