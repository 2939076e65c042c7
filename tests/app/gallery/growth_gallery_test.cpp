/*
 * Draws the growth tools, from the carousel maker to the contract scanner, in a starting state, a
 * state after their work is done, or both. The fixture signs in a fake user, points ApiConfig at a
 * scripted server and registers the answers that several pages need; a test adds its own before it
 * renders. Most builders follow one path: create the page, fill its input, start the action, wait
 * until its busy state ends, and return it. The base URL and the theme are shared by the process,
 * so TearDown puts both back.
 */
#include "Growth/ab_hook_page.h"
#include "Growth/carousel_page.h"
#include "Growth/contract_scanner_page.h"
#include "Growth/competitor_radar_page.h"
#include "Growth/feed_explorer_pages.h"
#include "Growth/pitch_deck_page.h"
#include "Growth/publisher_page.h"
#include "Growth/thumbnail_predictor_page.h"
#include "Growth/trend_hacker_page.h"
#include "Services/Backend/api_config.h"
#include "Theme/app_theme.h"
#include "UI/Inputs/v_field.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Picks the array or object form, since QJsonDocument has a separate constructor for each. Other
// kinds of value fall to toObject(), so a plain number would come out as {}. The compact form has
// no line breaks, which the event stream in SetUp depends on.
QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

class GrowthGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        // Signing in precedes any page, so a page that asks for the user or token when built
        // already finds user-1.
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        // From here on requests built from ApiConfig go to the local scripted server.
        ApiConfig::setBaseUrlForTesting(server.baseUrl());

        QByteArray stream;
        // The second hook has no psychological_driver and no first_3s_action, so the results show
        // a full card and a sparse one.
        const QList<QJsonObject> hooks{
            {{u"hook"_s, u"Nobody in home baking talks about this part of proofing dough."_s}, {u"style"_s, u"Curiosity Gap"_s},
             {u"emoji"_s, u"🧠"_s}, {u"retention_score"_s, 95}, {u"score_grade"_s, u"A+"_s},
             {u"psychological_driver"_s, u"Curiosity Gap & Open Loop"_s},
             {u"first_3s_action"_s, u"Lean into the lens and pause for one beat."_s}},
            {{u"hook"_s, u"Everything you were told about proofing dough is backwards."_s}, {u"style"_s, u"Contrarian"_s},
             {u"emoji"_s, u"🔥"_s}, {u"retention_score"_s, 91}, {u"score_grade"_s, u"A"_s}},
        };
        // Server-sent events: a "data: " line carries one hook and the blank line ends the event.
        // With a single line break, a reader would join both hooks into one event that is not
        // valid JSON.
        for (const QJsonObject &hook : hooks)
            stream += "data: " + compact(hook) + "\n\n";
        server.answer("POST", u"/ab-hook/generate-stream"_s, ScriptedAnswer::text(200, stream, "text/event-stream"));

        // The second breakout lacks core_hook and opportunity. The first is complete, and the
        // radar test writes its counter-script for that one.
        const QJsonArray breakouts{
            QJsonObject{{u"handle"_s, u"@northwind.studio"_s}, {u"video_title"_s, u"Stop Making This Thumbnail Mistake"_s},
                        {u"views"_s, u"1.4M"_s}, {u"velocity"_s, u"6.2x"_s}, {u"viral_score"_s, 94},
                        {u"core_hook"_s, u"Holds up the bad example and crosses it out on screen."_s},
                        {u"opportunity"_s, u"Answer it from the home baking side."_s}},
            QJsonObject{{u"handle"_s, u"@dailyframe"_s}, {u"video_title"_s, u"What 100 Short Videos Taught Me About Hooks"_s},
                        {u"views"_s, u"380K"_s}, {u"velocity"_s, u"4.1x"_s}, {u"viral_score"_s, 86}}};
        server.answer("POST", u"/radar/scan"_s, ScriptedAnswer::json(200, compact(QJsonObject{{u"breakouts"_s, breakouts}})));
        server.answer("POST", u"/radar/counter-script"_s,
                      ScriptedAnswer::json(200, compact(QJsonObject{
                                                    {u"title"_s, u"The Truth Behind the Thumbnail Mistake"_s},
                                                    {u"hook"_s, u"Everyone is copying this. Here is why it will not work for you."_s},
                                                    {u"body"_s, u"1. Name the claim.\n2. Show where it breaks.\n3. Offer the counter-move."_s},
                                                    {u"pacing"_s, u"Fast (45-60s)"_s}})));
        server.answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"job-1"})"));
        // The job_id above and the path here must name the same job. The stream gives no answer,
        // so no progress or end arrives through it.
        server.answer("GET", u"/jobs/job-1/stream"_s, ScriptedAnswer::never());

        // The second item has only text and a like count, which draws a post without platform,
        // author or link.
        const QJsonArray items{
            QJsonObject{{u"platform"_s, u"instagram"_s}, {u"author"_s, u"quietmaker"_s}, {u"likes_count"_s, 12345},
                        {u"text"_s, u"Three proofing mistakes I made for a year, and the one habit that fixed my crumb."_s},
                        {u"url"_s, u"https://example.com/p/1"_s}},
            QJsonObject{{u"text"_s, u"A placeholder post without an author or a link."_s}, {u"likes_count"_s, 640}}};
        server.answer("POST", u"/apify/search-top-feeds"_s, ScriptedAnswer::json(200, compact(QJsonObject{{u"items"_s, items}})));
        // The first keyword carries a price, an intent and related questions; the second has just
        // volume and difficulty.
        const QJsonArray keywords{
            QJsonObject{{u"keyword"_s, u"ai content generator"_s}, {u"search_volume"_s, 12100}, {u"keyword_difficulty"_s, 61},
                        {u"cpc"_s, 1.5}, {u"intent"_s, u"Commercial"_s},
                        {u"related_questions"_s, QJsonArray{u"is ai content good for seo"_s, u"best free ai writer"_s}}},
            QJsonObject{{u"keyword"_s, u"ai caption writer"_s}, {u"search_volume"_s, 880}, {u"keyword_difficulty"_s, 34}}};
        server.answer("GET", u"/semrush/keywords"_s, ScriptedAnswer::json(200, compact(QJsonObject{{u"keywords"_s, keywords}})));
    }
    void TearDown() override
    {
        // Runs while the server member still exists, so the address is dropped before the server
        // it points to is destroyed.
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    // Widths stay at 700 and 1440 for this fixture; a caller chooses just the height to suit its
    // page.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }

    // Members are destroyed in reverse order: the server goes first, then the facilities, and the
    // fake identity last.
    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
};

} // namespace

TEST_F(GrowthGallery, Carousel)
{
    gallery::expectWritten(gallery::render(u"growth-carousel"_s, [] { return new CarouselPage(u"ws-1"_s); }, screen(1300)));
    // Takes a page through one full generation. Platform, palette and topic are set before it
    // starts, and the slide is chosen after the wait, when there are slides to show. It captures
    // nothing, so the builders below can copy it freely.
    const auto generated = [](const QString &platform, const QString &palette, int slide) {
        auto *page = new CarouselPage(u"ws-1"_s);
        page->setPlatform(platform);
        page->setPalette(palette);
        findByObjectName<VField>(page, u"topicField"_s)->setText(u"Five habits of calm founders"_s);
        page->_generateCarousel();
        (void)waitUntil([page] { return !page->isGenerating(); });
        page->showSlide(slide);
        return page;
    };
    gallery::expectWritten(gallery::render(u"growth-carousel-linkedin"_s,
                                  [generated] { return generated(u"linkedin"_s, u"Obsidian Violet"_s, 0); }, screen(2300)));
    gallery::expectWritten(gallery::render(u"growth-carousel-instagram"_s,
                                  [generated] { return generated(u"instagram"_s, u"Sunset Orange"_s, 4); }, screen(2500)));
    gallery::expectWritten(gallery::render(u"growth-carousel-palettes"_s, [generated] {
        auto *page = generated(u"linkedin"_s, u"Emerald Growth"_s, 2);
        // The palette changes after generation and nothing is generated again, so this picture
        // shows how existing slides take on new colours.
        page->setPalette(u"Minimal Dark"_s);
        return page;
    }, screen(2300)));
}

TEST_F(GrowthGallery, AbHooks)
{
    gallery::expectWritten(gallery::render(u"growth-hooks"_s, [] { return new AbHookPage(u"ws-1"_s); }, screen(1100)));
    gallery::expectWritten(gallery::render(u"growth-hooks-results"_s, [] {
        auto *page = new AbHookPage(u"ws-1"_s);
        findByObjectName<VField>(page, u"topicField"_s)->setText(u"Proofing dough at home"_s);
        page->_generateHooks();
        (void)waitUntil([page] { return !page->isGenerating(); });
        // Calling first() needs a non-empty list, so this comes after the wait; the scripted
        // stream supplies two hooks.
        page->_copyHookToClipboard(page->hooks().first().value(u"hook"_s).toString(), 1);
        return page;
    }, screen(1900)));
}

TEST_F(GrowthGallery, CompetitorRadar)
{
    gallery::expectWritten(gallery::render(u"growth-radar"_s, [] { return new CompetitorRadarPage(u"ws-1"_s); }, screen(1300)));
    gallery::expectWritten(gallery::render(u"growth-radar-results"_s, [] {
        auto *page = new CompetitorRadarPage(u"ws-1"_s);
        page->_scanCompetitorVelocity();
        (void)waitUntil([page] { return !page->isScanning(); });
        // A copy of the first breakout, which the wait below can hold by value. Unlike first(),
        // value(0) gives a default object if the list is empty.
        const CompetitorBreakout first = page->breakouts().value(0);
        // Writing is tracked by video title, so the wait that follows asks about "Stop Making This
        // Thumbnail Mistake" alone and not about the page as a whole.
        page->_generateCounterScript(first);
        (void)waitUntil([page, first] { return !page->isWriting(first.videoTitle); });
        return page;
    }, screen(2400)));
}

TEST_F(GrowthGallery, FeedExplorerAndKeywordTool)
{
    gallery::expectWritten(gallery::render(u"growth-feeds"_s, [] {
        // No action is started here: the page begins loading by itself, so waiting is enough.
        auto *page = new ApifyContentExplorerPage(u"ws-1"_s);
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }, screen(1100)));
    gallery::expectWritten(gallery::render(u"growth-keywords"_s, [] {
        auto *page = new SemrushKeywordToolPage(u"ws-1"_s);
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }, screen(1100)));
}

TEST_F(GrowthGallery, ThumbnailPredictor)
{
    const QJsonObject answer{{u"predicted_ctr"_s, u"8.4%"_s}, {u"contrast_score"_s, u"High"_s},
                             {u"emotion_detected"_s, u"Excitement"_s},
                             {u"visual_hierarchy"_s, u"Text block (left third) -> Subject -> Background"_s},
                             {u"text_readability"_s, u"Strong text-like edges: large lettering reads at phone size"_s},
                             {u"actionable_critique"_s, QJsonArray{u"Add one saturated accent colour."_s,
                                                                   u"Shorten the title to under 70 characters."_s}},
                             {u"feedback"_s, u"Measured contrast 31/100 and text-like edges on 4.2% of the picture."_s}};
    // Registered before both pictures, though only the second one starts an analysis and needs it.
    server.answer("POST", u"/thumbnail/predict-ctr"_s, ScriptedAnswer::json(200, compact(answer)));
    gallery::expectWritten(gallery::render(u"growth-thumbnail"_s, [] { return new ThumbnailPredictorPage(); }, screen(1200)));
    gallery::expectWritten(gallery::render(u"growth-thumbnail-result"_s, [] {
        auto *page = new ThumbnailPredictorPage();
        // The analysis works on the loaded sample, so loading comes first. The wait then ends on
        // whichever status follows analyzing, be it a result or an error.
        page->_loadSample(ThumbnailPredictorPage::samples().first());
        page->_analyzeThumbnail();
        (void)waitUntil([page] { return page->status() != ThumbnailPredictorPage::Status::analyzing; });
        return page;
    }, screen(2200)));
}

TEST_F(GrowthGallery, Publisher)
{
    // Used by the second picture alone; the first stops at the loaded sample post.
    server.answer("POST", u"/publisher/schedule"_s, ScriptedAnswer::json(200, R"({"job_id":"job-7"})"));
    gallery::expectWritten(gallery::render(u"growth-publisher"_s, [] {
        auto *page = new PublisherPage();
        page->_loadSamplePost();
        return page;
    }, screen(1300)));
    gallery::expectWritten(gallery::render(u"growth-publisher-scheduled"_s, [] {
        auto *page = new PublisherPage();
        page->_loadSamplePost();
        page->_schedulePost();
        (void)waitUntil([page] { return !page->isScheduling(); });
        return page;
    }, screen(1000)));
}

TEST_F(GrowthGallery, TrendHacker)
{
    // The second script has no title, call to action, duration or score, so the page must draw it
    // from hook and body alone.
    const QJsonArray scripts{
        QJsonObject{{u"title"_s, u"Home baking: Mistake reveal in the first second"_s},
                    {u"hook"_s, u"Stop. This one mistake is quietly killing your home baking results."_s},
                    {u"body"_s, u"Name the mistake on screen, show the before, then the two-step fix."_s},
                    {u"cta"_s, u"Comment \"FIX\" and I'll send you the checklist."_s},
                    {u"target_duration"_s, u"35s"_s}, {u"estimated_retention_score"_s, 91}},
        QJsonObject{{u"hook"_s, u"I tried home baking every day for 30 days."_s}, {u"body"_s, u"Day 1, day 10, day 17."_s}}};
    const QJsonObject synthesis{
        {u"viral_pattern_summary"_s, u"Across 12 short videos about \"Home baking\", the strongest open with a mistake reveal."_s},
        {u"key_retention_triggers"_s, QJsonArray{u"Mistake reveal in the first second"_s, u"Personal experiment with a deadline"_s}},
        {u"scripts"_s, scripts}};
    server.answer("POST", u"/trend-hacker/analyze"_s, ScriptedAnswer::json(200, R"({"job_id":"job-t1"})"));
    server.answer("GET", u"/jobs/job-t1/stream"_s, ScriptedAnswer::never());
    // The job still says "processing" but already carries the synthesis under meta, so the scripts
    // can be read from this lookup while the end of the job is reported by hand below.
    server.answer("GET", u"/jobs/job-t1"_s,
                  ScriptedAnswer::json(200, compact(QJsonObject{{u"id"_s, u"job-t1"_s}, {u"status"_s, u"processing"_s},
                                                                {u"meta"_s, QJsonObject{{u"synthesis"_s, synthesis}}}})));
    gallery::expectWritten(gallery::render(u"growth-trend"_s, [] { return new TrendHackerPage(u"ws-1"_s); }, screen(1100)));
    gallery::expectWritten(gallery::render(u"growth-trend-done"_s, [] {
        auto *page = new TrendHackerPage(u"ws-1"_s);
        page->_selectNiche(u"Creator Economy & YouTube Growth"_s);
        page->_startTrendHacker();
        (void)waitUntil([page] { return page->isFollowingJob(); });
        // The scripted stream stays silent, so completion is applied directly. It has to wait
        // until the page follows the job, and the metadata is awaited afterwards because it is not
        // there as soon as this call returns.
        page->_applyJobUpdate(u"completed"_s, u"http://127.0.0.1:8710/trend-hacker/reports/job-t1"_s, std::nullopt);
        (void)waitUntil([page] { return page->jobMetadata().has_value(); });
        return page;
    }, screen(2600)));
}

TEST_F(GrowthGallery, PitchDeck)
{
    gallery::expectWritten(gallery::render(u"growth-pitch"_s, [] {
        auto *page = new PitchDeckPage(u"ws-1"_s);
        page->_loadSampleProposal();
        return page;
    }, screen(1300)));
    // One builder for two outcomes: it waits until the status leaves loading, and the page it
    // returns depends on the answer scripted at that moment.
    const auto answered = [] {
        auto *page = new PitchDeckPage(u"ws-1"_s);
        page->_loadSampleProposal();
        page->_createPitchDeck();
        (void)waitUntil([page] { return page->status() != PitchDeckPage::Status::loading; });
        return page;
    };
    // A published deck is an answer with a url.
    server.answer("POST", u"/pitch-deck/generate"_s,
                  ScriptedAnswer::json(200, R"({"url":"http://127.0.0.1:8710/pitch/notewell-3fa9c1"})"));
    gallery::expectWritten(gallery::render(u"growth-pitch-published"_s, answered, screen(900)));
    // Answers the same route again between the two renders, so the unchanged builder now meets a
    // reply without a url and ends in the private alpha state.
    server.answer("POST", u"/pitch-deck/generate"_s, ScriptedAnswer::json(200, R"({"status":"private_alpha","available":false})"));
    gallery::expectWritten(gallery::render(u"growth-pitch-alpha"_s, answered, screen(1000)));
}

TEST_F(GrowthGallery, ContractScanner)
{
    // One flag for each of high, medium and low severity, so the three can be compared in one
    // picture.
    const QJsonArray flags{
        QJsonObject{{u"clause"_s, u"Perpetual Likeness & AI Rights"_s}, {u"severity"_s, u"high"_s},
                    {u"description"_s, u"“Creator grants Brand a perpetual license to Creator's likeness and voice for AI "
                                       "training.” It grants rights with no end date."_s}},
        QJsonObject{{u"clause"_s, u"Payment Gates (Net-60/90)"_s}, {u"severity"_s, u"medium"_s},
                    {u"description"_s, u"“Payment is due net 60 from the invoice date.” You carry the brand's cash flow."_s}},
        QJsonObject{{u"clause"_s, u"Minor wording"_s}, {u"severity"_s, u"low"_s}, {u"description"_s, u"A small note."_s}}};
    server.answer("POST", u"/contract-scanner/analyze"_s,
                  ScriptedAnswer::json(200, compact(QJsonObject{
                                                {u"status"_s, u"high_risk"_s}, {u"red_flags"_s, flags},
                                                {u"negotiation_suggestions"_s, u"Reply with these changes before signing:\n1. Limit usage "
                                                                               "rights to 12 months.\n2. Ask for Net-30."_s}})));
    // Static, so the folder outlives the test body and is removed when the program ends; the page
    // is given a path inside it.
    static QTemporaryDir dir;
    QFile file(dir.filePath(u"Sponsorship Agreement - Notewell.pdf"_s));
    // Stops the test at once if the file cannot be created, since the later steps need it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The 9 bytes of PDF header and 180000 spaces make 180009 bytes, about 176 KB. The scripted
    // answer does not depend on the content.
    file.write(QByteArray("%PDF-1.4\n") + QByteArray(180000, ' '));
    // Closing flushes the data, so the page finds the whole file when it takes it.
    file.close();
    const QString path = file.fileName();
    gallery::expectWritten(gallery::render(u"growth-contract"_s, [] { return new ContractScannerPage(u"ws-1"_s); }, screen(1100)));
    gallery::expectWritten(gallery::render(u"growth-contract-results"_s, [path] {
        auto *page = new ContractScannerPage(u"ws-1"_s);
        // Hands the path over directly, with no file dialog, and must come before the analysis
        // that uses the file.
        page->_takeFile(path);
        page->_analyzeContract();
        (void)waitUntil([page] { return !page->isAnalyzing(); });
        return page;
    }, screen(1500)));
}
