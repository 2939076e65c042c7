/*
 * Drives the trend scan page from submitting a niche, through following the job, to editing,
 * copying and reusing the scripts that come back. The pure helpers are checked without a window;
 * the other tests show a page and call its slots or click its buttons. Tests that start a scan
 * choose their backend before the page is shown: the live one runs a real job on a clock the test
 * can move, the scripted one returns answers fixed beforehand. Replies arrive through the event
 * loop, so a test waits for a state of the page before it reads anything that depends on one.
 */
#include "../media/media_fixture.h"
#include "Growth/trend_hacker_page.h"
#include "Routes/page_registry.h"
#include "Services/State/studio_ergonomics_service.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "clock.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class TrendHackerPageTest : public media_testing::MediaTest {
protected:
    // Gives an empty string when no bar is up, so a missing message fails the comparison instead
    // of dereferencing null.
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        return bar ? bar->message() : QString();
    }
    // Counts by path in the scripted server's log, so it is meant for tests that called
    // useScriptedBackend. It shows whether a refused start stayed on the client.
    int sentStarts() const
    {
        int count = 0;
        for (const auto &request : scripted->requests())
            count += request.path == u"/trend-hacker/analyze"_s ? 1 : 0;
        return count;
    }
    // findChildren also returns hidden labels, and isVisible is false for a label whose parent is
    // hidden, so the filter keeps what a user could see. The texts keep the order of the search,
    // which lets callers address a script by its index.
    QStringList visibleTexts(QWidget *page, const QString &name) const
    {
        QStringList texts;
        for (auto *label : page->findChildren<QLabel *>(name)) {
            if (label->isVisible())
                texts << label->text();
        }
        return texts;
    }
};

TEST(TrendHackerLogic, ProgressBandsAndScriptTexts)
{
    // Each result is fed back in: 20 gives 45, 45 gives 75, 75 gives 90, and 90 stays at 90. The
    // steps alone therefore never reach 100.
    int progress = 20;
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        progress = TrendHackerPage::processingStep(progress).first;
        seen << progress;
    }
    EXPECT_EQ(seen, (QList<int>{45, 75, 90, 90}));
    // 50 is not a value the chain above passes through, so the message has to be chosen by range
    // and not by exact match.
    EXPECT_EQ(TrendHackerPage::processingStep(50).second, u"Analyzing hook retention markers and viral angle patterns..."_s);

    const QJsonObject bare{{u"hook"_s, u"H"_s}};
    // The number in the fallback title is used as given, so it counts from one, while _replaceHook
    // and _copyScript below take an index from zero.
    EXPECT_EQ(TrendHackerPage::scriptTitle(bare, 1), u"Script #1"_s);
    EXPECT_EQ(TrendHackerPage::scriptCopyText(QJsonObject{{u"title"_s, u"T"_s}, {u"hook"_s, u"H"_s}, {u"body"_s, u"B"_s}, {u"cta"_s, u"C"_s}}, 2),
              u"TITLE: T\n\nHOOK (0-3s):\nH\n\nBODY (3-45s):\nB\n\nCTA:\nC"_s);
    EXPECT_TRUE(TrendHackerPage::defaultPortalLink().endsWith(u"/trends"_s));
}

TEST_F(TrendHackerPageTest, AScanIsFollowedToItsSynthesisWhoseScriptsAreRemixedAndCopied)
{
    useLiveBackend();
    auto *page = show(new TrendHackerPage(u"default"_s));
    EXPECT_EQ(page->status(), TrendHackerPage::Status::idle);
    EXPECT_EQ(page->stageMessage(), u"Initializing"_s);
    page->_selectNiche(u"Fitness & Weight Loss"_s);
    auto *field = findByObjectName<QLineEdit>(page, u"nicheField"_s);
    EXPECT_EQ(field->text(), u"Fitness & Weight Loss"_s);
    page->_startTrendHacker();
    // Read without waiting: the status changes and the field locks within the call itself, before
    // a reply can have come.
    EXPECT_EQ(page->status(), TrendHackerPage::Status::submitting);
    EXPECT_FALSE(field->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return page->jobId().has_value(); }));
    EXPECT_TRUE(page->isFollowingJob());
    // setText works on a disabled field too. The summary further down must still show the niche
    // that was sent, so the page has to keep its own copy of it.
    field->setText(u"Something typed later"_s);
    // The job moves on with the server's clock, so advancing it by 30 seconds lets the job finish
    // without a real wait.
    live->server().clock().advance(std::chrono::seconds(30));
    ASSERT_TRUE(waitUntil([&] { return page->jobMetadata().has_value(); }));
    EXPECT_EQ(page->status(), TrendHackerPage::Status::completed);
    EXPECT_FALSE(page->isFollowingJob());
    EXPECT_EQ(page->progress(), 100);
    EXPECT_EQ(page->resultUrl(), live->baseUrl() + u"/trend-hacker/reports/"_s + *page->jobId());
    pump();
    EXPECT_EQ(findByObjectName<QLabel>(page, u"summaryNiche"_s)->toolTip(), u"Fitness & Weight Loss"_s)
        << "the niche that was sent, not the field's later text";
    EXPECT_EQ(visibleTexts(page, u"scriptsHeading"_s), QStringList{u"3 Ready-to-Record Winning Scripts"_s});
    EXPECT_EQ(visibleTexts(page, u"scriptHook"_s).size(), 3);
    EXPECT_TRUE(visibleTexts(page, u"mechanicsSummary"_s).value(0).contains(u"Fitness & Weight Loss"_s));

    // Index 1 is the second of the three scripts. The copy below must carry the new hook, which
    // proves that the edit reaches the stored script and not just the label.
    page->_replaceHook(1, u"A sharper hook."_s);
    pump();
    EXPECT_EQ(visibleTexts(page, u"scriptHook"_s).value(1), u"A sharper hook."_s);
    page->_copyScript(1);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"HOOK (0-3s):\nA sharper hook.\n"_s));
    EXPECT_TRUE(snackText().startsWith(u"Script \""_s) && snackText().endsWith(u"\" copied to clipboard!"_s)) << snackText().toStdString();
    page->_copyResultUrl();
    EXPECT_EQ(QApplication::clipboard()->text(), *page->resultUrl());
    page->_openResultUrl();
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first().toString(), *page->resultUrl());

    // Starting over clears the job and its result but leaves the field's text alone, so the later
    // text is still there for the next scan.
    findByObjectName<QPushButton>(page, u"scanAnotherButton"_s)->click();
    EXPECT_EQ(page->status(), TrendHackerPage::Status::idle);
    EXPECT_FALSE(page->jobId());
    EXPECT_FALSE(page->jobMetadata());
    EXPECT_EQ(field->text(), u"Something typed later"_s);
}

TEST_F(TrendHackerPageTest, StartFailuresAreWordedAndAReplyWithoutAJobIsOne)
{
    useScriptedBackend();
    // The answers are handed out in this order, one for each start, and must stay in step with the
    // rows of the cases table below.
    scripted->answerInTurn("POST", u"/trend-hacker/analyze"_s,
                           {ScriptedAnswer::json(200, R"({"status":"queued"})"),
                            ScriptedAnswer::json(503, R"({"detail":"Scraper pool is full."})"),
                            ScriptedAnswer::text(500, "oops", "text/plain"),
                            ScriptedAnswer::text(200, "not json", "text/plain")});
    auto *page = show(new TrendHackerPage(u"ws-1"_s));
    auto *field = findByObjectName<QLineEdit>(page, u"nicheField"_s);
    // Blanks alone count as no niche. This attempt must send nothing, which the total of 4
    // requests after the loop confirms.
    field->setText(u"   "_s);
    page->_startTrendHacker();
    EXPECT_EQ(snackText(), u"Please enter a content niche or topic to scrape."_s);
    EXPECT_EQ(page->status(), TrendHackerPage::Status::idle);
    field->setText(u"Home baking"_s);
    // Errors are compared by their beginning, because the last one carries more text after
    // "Connection error: ". Its fixed ending is checked once after the loop, while that failure is
    // still the current one.
    const struct {
        const char *name;
        QString error;
    } cases[] = {{"200 without job id", u"The trend engine answered without a job to follow. Please try again."_s},
                 {"503 with detail", u"Scraper pool is full."_s},
                 {"500 without detail", u"Failed to initiate trend scraping (HTTP 500)."_s},
                 {"200 not JSON", u"Connection error: "_s}};
    // The same page is used for the four rounds, so a failure must also leave it ready to start
    // again.
    for (const auto &c : cases) {
        page->_startTrendHacker();
        ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); })) << c.name;
        EXPECT_EQ(page->status(), TrendHackerPage::Status::failure) << c.name;
        ASSERT_TRUE(page->errorDetail()) << c.name;
        EXPECT_TRUE(page->errorDetail()->startsWith(c.error)) << c.name << ": " << page->errorDetail()->toStdString();
    }
    EXPECT_TRUE(page->errorDetail()->endsWith(u". Please verify backend connectivity."_s));
    EXPECT_EQ(sentStarts(), 4);
    const QJsonObject body = QJsonDocument::fromJson(scripted->requests().last().body).object();
    EXPECT_EQ(body, (QJsonObject{{u"workspace_id"_s, u"ws-1"_s}, {u"niche"_s, u"Home baking"_s}}));

    page->_selectNiche(u"AI SaaS & Tools"_s);
    EXPECT_EQ(page->status(), TrendHackerPage::Status::idle) << "a chosen niche takes the error card away";
    EXPECT_FALSE(page->errorDetail());

    // The sign-in check comes before any request: the error is there without waiting and the count
    // stays at 4.
    identity->signOut();
    page->_startTrendHacker();
    EXPECT_EQ(page->errorDetail(), u"Please sign in to launch Autonomous Trend Hacker."_s);
    EXPECT_EQ(sentStarts(), 4);
}

TEST_F(TrendHackerPageTest, JobReportsMoveTheBarOnlyForwardAndClosingStopsTheFollow)
{
    useLiveBackend();
    auto *page = show(new TrendHackerPage());
    findByObjectName<QLineEdit>(page, u"nicheField"_s)->setText(u"Woodworking"_s);
    page->_startTrendHacker();
    ASSERT_TRUE(waitUntil([&] { return page->isFollowingJob(); }));
    // The bar moves on "processing" alone: 45, then 75, then 90, where it stays. "queued" in
    // between keeps 45 instead of falling back, and a status the page does not know is treated as
    // queued and keeps 75.
    const struct {
        QString status;
        int progress;
        TrendHackerPage::Status state;
    } reports[] = {{u"processing"_s, 45, TrendHackerPage::Status::processing}, {u"queued"_s, 45, TrendHackerPage::Status::queued},
                   {u"processing"_s, 75, TrendHackerPage::Status::processing}, {u"unknown"_s, 75, TrendHackerPage::Status::queued},
                   {u"processing"_s, 90, TrendHackerPage::Status::processing}, {u"processing"_s, 90, TrendHackerPage::Status::processing}};
    for (const auto &r : reports) {
        page->_applyJobUpdate(r.status, std::nullopt, std::nullopt);
        EXPECT_EQ(page->progress(), r.progress) << r.status.toStdString();
        EXPECT_EQ(page->status(), r.state) << r.status.toStdString();
    }
    // With no error text in the report the page uses its own wording, and a failed job is no
    // longer followed.
    page->_applyJobUpdate(u"failed"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page->errorDetail(), u"Trend scraping failed in worker pipeline."_s);
    EXPECT_FALSE(page->isFollowingJob());

    page->_startTrendHacker();
    ASSERT_TRUE(waitUntil([&] { return page->isFollowingJob(); }));
    // The page goes away in the middle of a follow. The fixture's pointer is cleared next so that
    // nothing uses the deleted widget.
    delete page;
    window = nullptr;
    // Lets the job run on and handles what still arrives. There is nothing to compare: a callback
    // that still held the page would touch freed memory here.
    live->server().clock().advance(std::chrono::seconds(30));
    pump(100);
}

TEST_F(TrendHackerPageTest, OnlyAWebLinkWithAHostIsOpened)
{
    auto *page = show(new TrendHackerPage());
    const struct {
        QString link;
        bool opens;
    } cases[] = {
        {u"https://studio.example/report/orbitly"_s, true},
        {u"javascript:alert(1)"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"https://"_s, false},
        {u"ftp://studio.example/report"_s, false},
    };
    for (const auto &c : cases) {
        facilities.urlLauncher->launched.clear();
        // The update is handed in directly, so no job is needed. Each round relies on the new link
        // replacing that of the round before, even though the page is already completed.
        page->_applyJobUpdate(u"completed"_s, c.link, std::nullopt);
        page->_openResultUrl();
        EXPECT_EQ(facilities.urlLauncher->launched.size(), c.opens ? 1 : 0) << c.link.toStdString();
    }
}

TEST_F(TrendHackerPageTest, ARemixedHookKeepsTheFocusAndGoesIntoTheNewProject)
{
    useScriptedBackend();
    const QByteArray record = R"({"id":"job-1","status":"completed","result_url":"https://studio.example/trends/job-1",
        "meta":{"synthesis":{"scripts":[{"title":"Fast fixes","hook":"Old hook","body":"B","cta":"C"}]}}})";
    scripted->answer("POST", u"/trend-hacker/analyze"_s, ScriptedAnswer::json(200, R"({"job_id":"job-1"})"));
    // The stream is refused, so the scripts can only come from the plain job record answered
    // below.
    scripted->answer("GET", u"/jobs/job-1/stream"_s, ScriptedAnswer::json(404, "{}"));
    scripted->answer("GET", u"/jobs/job-1"_s, ScriptedAnswer::json(200, record));
    QString prompt;
    // Puts a bare widget in place of the picker page. Its builder runs when the page is opened and
    // stores the prompt passed along, which is what this test needs from it.
    pages::registerPage(u"PlatformPickerPage"_s, [&prompt](const pages::PageArgs &args) -> QWidget * {
        prompt = args.extra.value(u"initialPrompt"_s).toString();
        return new QWidget;
    });
    StudioErgonomicsService::instance().setReducedMotion(true);
    auto *navigator = new PageNavigator;
    auto *page = new TrendHackerPage();
    navigator->setRootPage(page);
    // The helpers of the fixture look in window, so it has to be the navigator that is shown and
    // not the page inside it.
    window = navigator;
    showAndWait(navigator, QSize(1100, 900));
    findByObjectName<QLineEdit>(page, u"nicheField"_s)->setText(u"Bike repair"_s);
    page->_startTrendHacker();
    ASSERT_TRUE(waitUntil([&] { return visibleTexts(page, u"scriptHook"_s) == QStringList{u"Old hook"_s}; }));

    auto *remix = findByObjectName<QWidget>(page, u"hookRemix"_s);
    remix->setFocus();
    page->_replaceHook(0, u"New hook"_s);
    pump();
    EXPECT_EQ(visibleTexts(page, u"scriptHook"_s), QStringList{u"New hook"_s});
    // The same pointer as before the edit means the hook was changed in place. A rebuilt card
    // would destroy the focused widget, and someone working by keyboard would lose their place.
    EXPECT_EQ(findByObjectName<QWidget>(page, u"hookRemix"_s), remix) << "the card is not rebuilt";
    EXPECT_TRUE(remix->hasFocus());

    findByObjectName<QPushButton>(page, u"newProjectButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !prompt.isEmpty(); }));
    EXPECT_TRUE(prompt.contains(u"HOOK (0-3s):\nNew hook\n"_s)) << prompt.toStdString();
}

} // namespace
