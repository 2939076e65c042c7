/*
 * Drives the growth pages as a user would, through their fields, buttons and entry methods, and
 * checks what they show, copy and send. Tests run either against the live local backend or against
 * scripted answers, which allow refusals, slow streams and held replies to be staged. Work on the
 * pages is asynchronous, so the usual order is to choose the backend, script its answers, show the
 * page, start the action and wait for its busy flag to fall before looking at results. The
 * clipboard, the workspace context and the quiet limit are shared beyond a single page, so tests
 * set or reset them with care.
 */
#include "../media/media_fixture.h"
#include "Growth/ab_hook_page.h"
#include "Growth/carousel_page.h"
#include "Growth/competitor_radar_page.h"
#include "Growth/feed_explorer_pages.h"
#include "Growth/slide_preview.h"
#include "Routes/page_registry.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"
#include "Services/State/studio_ergonomics_service.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Adds to the media fixture what these pages need: an unpaced hook stream, a fresh workspace
// context and short ways to read sent requests and the snack bar.
class GrowthPagesTest : public media_testing::MediaTest {
protected:
    // The pace variable is set before the base set-up, so whatever that starts already finds it.
    // The workspace context is a single instance that outlives a test, hence the reset here as
    // well as in TearDown().
    void SetUp() override
    {
        qputenv("VANTREL_HOOK_STREAM_PACE_MS", "0");
        MediaTest::SetUp();
        WorkspaceContextService::instance().resetForTesting();
    }
    // Undoes SetUp() in reverse: the variable goes last, after the base class has finished its own
    // tear-down.
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        MediaTest::TearDown();
        qunsetenv("VANTREL_HOOK_STREAM_PACE_MS");
    }
    // Picks the recorded requests with exactly this path, in the order they were recorded. Tests
    // use the count to show that something was sent once, or that a refused action sent nothing
    // more.
    QList<ReceivedRequest> sentTo(const QString &path) const
    {
        QList<ReceivedRequest> sent;
        for (const auto &request : scripted->requests()) {
            if (request.path == path)
                sent.append(request);
        }
        return sent;
    }
    // Without a bar this gives an empty string, so a missing message fails as a plain text
    // mismatch instead of a null access.
    QString snackText() const
    {
        auto *bar = currentVSnackBar(window);
        return bar ? bar->message() : QString();
    }
    // The JSON has to be compact: the indented form contains line feeds, which would cut the
    // object into several lines, and only the first would begin with "data: ". The empty line
    // after it ends the event.
    static QByteArray dataLine(const QJsonObject &object)
    {
        return "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
    }
};

QJsonObject hook(const QString &text)
{
    return {{u"hook"_s, text}, {u"style"_s, u"Story"_s}, {u"retention_score"_s, 95}};
}

// ----- hooks -----

TEST_F(GrowthPagesTest, HooksArriveFromTheLocalBackendAndCopyAllNamesHowMany)
{
    // No workspace is given here, and the topic has blanks around it on purpose: the copied
    // heading further down must show it trimmed.
    useLiveBackend();
    auto *page = show(new AbHookPage());
    findByObjectName<VField>(page, u"topicField"_s)->setText(u"  calm mornings  "_s);
    page->_generateHooks();
    // The flag has to be up as soon as the call returns. Otherwise the wait below could pass
    // before the work had begun and the checks would meet an empty list.
    EXPECT_TRUE(page->isGenerating());
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
    EXPECT_FALSE(page->errorMessage());
    ASSERT_EQ(page->hooks().size(), 5);
    // The counts of earlier renders go at the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] {
        return findByObjectName<QLabel>(page, u"variantCount"_s)->text() == u"Generated Variants (5)"_s;
    }));
    // Looks the card up by name on every call, so it reads the label as it stands after the latest
    // click. Card names count from 1 while hooks() counts from 0, so hookCard2 belongs to
    // hooks().at(1).
    const auto copyButtonText = [page](int position) {
        return findByObjectName<QPushButton>(findByObjectName<QWidget>(page, u"hookCard%1"_s.arg(position)),
                                             u"copyHookButton"_s)->text();
    };
    // The local backend's scores are invented, and each card says so.
    for (int position = 1; position <= 5; ++position)
        EXPECT_NE(findByObjectName<QWidget>(findByObjectName<QWidget>(page, u"hookCard%1"_s.arg(position)), u"sampleBadge"_s),
                  nullptr) << position;
    findByObjectName<QPushButton>(findByObjectName<QWidget>(page, u"hookCard1"_s), u"copyHookButton"_s)->click();
    findByObjectName<QPushButton>(findByObjectName<QWidget>(page, u"hookCard2"_s), u"copyHookButton"_s)->click();
    // copiedIndex() follows the card numbers, so 2 means the second card. Copying it has to take
    // the mark off the first.
    EXPECT_EQ(page->copiedIndex(), 2);
    EXPECT_EQ(copyButtonText(1), u"Copy Hook"_s) << "only the latest copy stays marked";
    EXPECT_EQ(copyButtonText(2), u"Copied"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), page->hooks().at(1).value(u"hook"_s).toString());
    // The position counts from 1 here too. The new text must reach the label, the card's own copy
    // button and the text that copies all the hooks, so a rewrite kept only in the label would
    // fail below.
    page->replaceHookText(1, u"A sharper opening line."_s);
    EXPECT_EQ(findByObjectName<QLabel>(findByObjectName<QWidget>(page, u"hookCard1"_s), u"hookText"_s)->text(),
              u"A sharper opening line."_s);
    findByObjectName<QPushButton>(findByObjectName<QWidget>(page, u"hookCard1"_s), u"copyHookButton"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"A sharper opening line."_s) << "the card copies its rewritten text";
    findByObjectName<QPushButton>(page, u"copyAllButton"_s)->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(u"Viral A/B Hooks for: calm mornings\n\n1. "_s));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(u"\"A sharper opening line.\""_s));
    EXPECT_EQ(snackText(), u"All 5 hook variants copied to clipboard!"_s);
}

// Runs one page for each way a stream can end. A refusal before the stream shows the server's
// detail or, without one, a text with the status; a stream that ends without a hook is an error
// even though its status was 200.
TEST_F(GrowthPagesTest, HookStreamEndingsAndRefusals)
{
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        qsizetype hooks;
        std::optional<QString> error;
    };
    // The bare JSON is needed without its "data: " frame so that the first case can cut it after
    // five bytes and close the line with CRLF.
    const QByteArray first = QJsonDocument(hook(u"One"_s)).toJson(QJsonDocument::Compact);
    // The first case must end with two hooks: One is put together from two pieces, its repeat adds
    // nothing, and Two stands on a last line that no line feed closes. The error object and
    // "[DONE]" are no hooks, and only the former has words to add to the message.
    const Case cases[] = {
        {"a line split across pieces, CRLF and a last line without a line feed",
         ScriptedAnswer::trickle(200, {"data: " + first.left(5), first.mid(5) + "\r\n\r\ndata:", dataLine(hook(u"One"_s)),
                                       "data: " + QJsonDocument(hook(u"Two"_s)).toJson(QJsonDocument::Compact)},
                                 std::chrono::milliseconds(5)),
         2, std::nullopt},
        {"only an error object", ScriptedAnswer::text(200, dataLine({{u"error"_s, u"Quota used up"_s}}), "text/event-stream"),
         0, u"No hooks received: Quota used up"_s},
        {"nothing at all", ScriptedAnswer::text(200, "data: [DONE]\n\n", "text/event-stream"), 0, u"No hooks received"_s},
        {"a refusal with a detail", ScriptedAnswer::json(400, R"({"detail":"Topic too long."})"), 0, u"Topic too long."_s},
        {"a refusal without one", ScriptedAnswer::json(502, R"({"detail":null})"), 0,
         u"Generation failed (HTTP 502). Please try again."_s},
    };
    for (const Case &c : cases) {
        // The checks below don't print the case, so the trace names it when one fails.
        SCOPED_TRACE(c.name);
        useScriptedBackend();
        scripted->answer("POST", u"/ab-hook/generate-stream"_s, c.answer);
        auto *page = show(new AbHookPage(u"w-1"_s));
        findByObjectName<VField>(page, u"topicField"_s)->setText(u"Bread"_s);
        page->_generateHooks();
        ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
        EXPECT_EQ(page->hooks().size(), c.hooks);
        EXPECT_EQ(page->errorMessage(), c.error);
        // Each round needs a page without hooks or errors from the last one. Clearing the pointer
        // after the delete keeps the fixture from holding a widget that is gone.
        delete window;
        window = nullptr;
    }
}

// One page goes through a blank topic, a good request and a request after sign-out. Only the
// middle one may reach the backend, which the two counts of 1 prove.
TEST_F(GrowthPagesTest, HookRequestCarriesTheSwitchedOnPrivacyHeadersAndNothingWhenSignedOut)
{
    useScriptedBackend();
    scripted->answer("POST", u"/ab-hook/generate-stream"_s,
                     ScriptedAnswer::text(200, dataLine(hook(u"One"_s)), "text/event-stream"));
    // The switch is turned on, and its task run to the end, before the page sends anything, so the
    // request below must carry the header.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    auto *page = show(new AbHookPage(u"w-1"_s));
    auto *field = findByObjectName<VField>(page, u"topicField"_s);
    field->setText(u"   "_s);
    // A topic of blanks is turned down with a snack bar before anything is sent, so the single
    // request counted further down is the one for "Bread".
    page->_generateHooks();
    EXPECT_EQ(snackText(), u"Please enter a topic or video idea first."_s);
    field->setText(u" Bread "_s);
    page->_generateHooks();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
    const auto sent = sentTo(u"/ab-hook/generate-stream"_s);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().header("Authorization"), "Bearer token-1");
    EXPECT_EQ(sent.first().header("x-incognito-mode"), "true");
    // Comparing the whole object also catches extra keys: the body holds the workspace and the
    // trimmed topic and nothing else.
    EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object(),
              (QJsonObject{{u"workspace_id"_s, u"w-1"_s}, {u"topic"_s, u"Bread"_s}}));

    // Signing out under an open page must be noticed at the next press. The error is there as soon
    // as the call returns, with no wait, and the count stays at 1 because the refusal happens
    // before sending.
    runTask(identity->signOut());
    page->_generateHooks();
    EXPECT_EQ(page->errorMessage(), u"Please sign in to generate hooks."_s);
    EXPECT_EQ(sentTo(u"/ab-hook/generate-stream"_s).size(), 1);
}

TEST_F(GrowthPagesTest, ClosingTheHookScreenMidStreamChangesNothing)
{
    useScriptedBackend();
    // The gap of 300 ms leaves room to close the window between the first hook and the second.
    scripted->answer("POST", u"/ab-hook/generate-stream"_s,
                     ScriptedAnswer::trickle(200, {dataLine(hook(u"One"_s)), dataLine(hook(u"Two"_s))},
                                             std::chrono::milliseconds(300)));
    auto *page = show(new AbHookPage(u"w-1"_s));
    findByObjectName<VField>(page, u"topicField"_s)->setText(u"Bread"_s);
    page->_generateHooks();
    ASSERT_TRUE(waitUntil([&] { return page->hooks().size() == 1; }));
    // The line names the hook being waited for, not the last one received: with one in the list it
    // speaks of variant 2.
    EXPECT_EQ(findByObjectName<QLabel>(page, u"streamingLine"_s)->text(), u"Streaming variant 2 of 5..."_s);
    delete window;
    window = nullptr;
    // The pump outlasts the 300 ms gap, so the second piece falls due while the page no longer
    // exists. There is nothing to compare; the test passes if the late piece touches no deleted
    // widget.
    pump(400);
}

TEST_F(GrowthPagesTest, AStreamThatFallsSilentEndsWithANetworkErrorAndKeepsItsHooks)
{
    useScriptedBackend();
    // The limit belongs to the class, not to one page, so it would stay in force for later tests
    // if it were not put back below. Seven steps of 100 ms lie between the two hooks, about 700 ms
    // of silence against a limit of 250 ms, so the stream is given up before Two is sent.
    AbHookPage::setQuietLimitForTesting(std::chrono::milliseconds(250));
    // The empty pieces send nothing: a long silence after the first hook.
    scripted->answer("POST", u"/ab-hook/generate-stream"_s,
                     ScriptedAnswer::trickle(200, {dataLine(hook(u"One"_s)), "", "", "", "", "", "", dataLine(hook(u"Two"_s))},
                                             std::chrono::milliseconds(100)));
    auto *page = show(new AbHookPage(u"w-1"_s));
    findByObjectName<VField>(page, u"topicField"_s)->setText(u"Bread"_s);
    page->_generateHooks();
    // The result is kept and the limit put back before the assertion, because a failing
    // ASSERT_TRUE leaves the test at once and would skip the reset.
    const bool ended = waitUntil([&] { return !page->isGenerating(); });
    AbHookPage::setQuietLimitForTesting(std::nullopt);
    ASSERT_TRUE(ended);
    // Hooks that came before the silence stay on the page next to the error; losing the connection
    // doesn't empty the list.
    EXPECT_EQ(page->hooks().size(), 1);
    ASSERT_TRUE(page->errorMessage());
    EXPECT_TRUE(page->errorMessage()->startsWith(u"Network error: "_s)) << page->errorMessage()->toStdString();
}

// ----- competitor radar -----

TEST_F(GrowthPagesTest, RadarScansWritesScriptsForTwoCardsAtOnceAndCopiesTheWholeScript)
{
    useLiveBackend();
    auto *page = show(new CompetitorRadarPage());
    // The tagline stands under the title, in the bar.
    EXPECT_EQ(findByObjectName<QLabel>(page, u"appBarSubtitle"_s)->text(), u"Viral Velocity & Counter-Scripting"_s);
    ASSERT_EQ(page->handles().size(), 3);
    // Adding trims the name, puts "@" in front and appends it at the end. One in and one out
    // leaves the count at 3, which the scan button must show in its label.
    page->_addHandle(u"  harborlight "_s);
    page->_removeHandle(page->handles().first());
    EXPECT_EQ(page->handles().last(), u"@harborlight"_s);
    EXPECT_EQ(findByObjectName<GradientButton>(page, u"scanButton"_s)->label(), u"Scan Tracked Channels (3)"_s);
    page->_scanCompetitorVelocity();
    ASSERT_TRUE(waitUntil([&] { return !page->isScanning(); }));
    ASSERT_FALSE(page->scanError());
    ASSERT_EQ(page->breakouts().size(), 3);
    // Lets the cards for the new breakouts be built before their badges are counted.
    pump();
    EXPECT_EQ(page->findChildren<QWidget *>(u"sampleBadge"_s).size(), 3) << "each invented breakout says it is a sample";

    // Copies, not references, so the titles used through the rest of the test don't depend on the
    // page keeping the same list.
    const CompetitorBreakout first = page->breakouts().at(0);
    const CompetitorBreakout second = page->breakouts().at(1);
    // Scripts are tracked by video title, which lets two be written side by side. The busy flags
    // are checked straight after the calls, before the event loop can bring an answer.
    page->_generateCounterScript(first);
    page->_generateCounterScript(second);
    page->_generateCounterScript(first);   // a second press while it is being written sends nothing
    EXPECT_TRUE(page->isWriting(first.videoTitle));
    EXPECT_TRUE(page->isWriting(second.videoTitle));
    pump();
    // Counts cards by title instead of expecting exactly two: breakouts that share a title are all
    // being written at once, so the number may be higher. Buttons that are not visible are left
    // out, and the spinners must match the cards one for one.
    int loading = 0;
    int writingCards = 0;
    for (const CompetitorBreakout &b : page->breakouts())
        writingCards += page->isWriting(b.videoTitle) ? 1 : 0;
    for (auto *button : page->findChildren<GradientButton *>(u"counterScriptButton"_s))
        loading += button->isLoading() && button->isVisible() ? 1 : 0;
    EXPECT_GE(writingCards, 2);
    EXPECT_EQ(loading, writingCards) << "each card being written shows its spinner";
    ASSERT_TRUE(waitUntil([&] { return !page->isWriting(first.videoTitle) && !page->isWriting(second.videoTitle); }));
    ASSERT_TRUE(page->counterScripts().contains(first.videoTitle));
    findByObjectName<QPushButton>(page, u"copyCompleteScript"_s)->click();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(u"TITLE: "_s));
    EXPECT_EQ(snackText(), u"Complete Script copied to clipboard!"_s);
}

// Sends the same kind of failure to the scan and to the script, since the two word it differently.
// For 429 the scan has a fixed text while the script shows "Server detail"; for 401 both ignore
// the detail. A body that is no object, such as "[]" or "oops", counts as having no detail.
TEST_F(GrowthPagesTest, RadarFailuresAreWordedByStatus)
{
    struct Case {
        const char *name;
        ScriptedAnswer scan;
        ScriptedAnswer script;
        QString scanError;
        QString scriptError;
    };
    const auto bad = R"({"detail":"Server detail"})";
    const Case cases[] = {
        {"401 keeps its fixed text", ScriptedAnswer::json(401, bad), ScriptedAnswer::json(401, bad),
         u"Authentication session expired. Please sign in again."_s,
         u"Authentication session expired. Please sign in again."_s},
        {"429 is fixed for the scan only", ScriptedAnswer::json(429, bad), ScriptedAnswer::json(429, bad),
         u"Radar rate limit reached (10 scans/minute). Please wait a moment."_s, u"Server detail"_s},
        {"other statuses without a detail", ScriptedAnswer::json(500, "[]"), ScriptedAnswer::json(503, "oops"),
         u"Scan request failed (500)"_s, u"Script generation failed (503)"_s},
        {"a field of the wrong type", ScriptedAnswer::json(200, R"({"breakouts":[{"views":12}]})"),
         ScriptedAnswer::json(200, R"({"title":3})"), u"Network error scanning competitor radar: 'views' is not a text"_s,
         u"Network error generating counter-script: 'title' is not a text"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useScriptedBackend();
        scripted->answer("POST", u"/radar/scan"_s, c.scan);
        scripted->answer("POST", u"/radar/counter-script"_s, c.script);
        auto *page = show(new CompetitorRadarPage(u"w-1"_s));
        page->_scanCompetitorVelocity();
        ASSERT_TRUE(waitUntil([&] { return !page->isScanning(); }));
        EXPECT_EQ(page->scanError(), c.scanError);
        // The breakout is made by hand, as the scan in each case fails and leaves no card to
        // press. Its title is the key under which the busy flag and the error are looked up.
        CompetitorBreakout breakout;
        breakout.videoTitle = u"Clip"_s;
        page->_generateCounterScript(breakout);
        ASSERT_TRUE(waitUntil([&] { return !page->isWriting(u"Clip"_s); }));
        EXPECT_EQ(page->scriptErrors().value(u"Clip"_s), c.scriptError);
        const auto sent = sentTo(u"/radar/counter-script"_s);
        ASSERT_EQ(sent.size(), 1);
        // The angle has to be sent as an empty text. A key left out would read as an undefined
        // value, which doesn't equal an empty string, so this also checks that the key is there.
        EXPECT_EQ(QJsonDocument::fromJson(sent.first().body).object().value(u"competitor_angle"_s), u""_s);
        delete window;
        window = nullptr;
    }
}

// ----- carousel -----

TEST_F(GrowthPagesTest, CarouselFailureShowsTheErrorAboveTheOutlineDeck)
{
    // Here the generator fails, yet the user still gets a deck: the outline made from the topic
    // stays usable beneath the error. The rest of the test edits and copies that deck.
    useScriptedBackend();
    scripted->answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(500, R"({"detail":"Generator offline."})"));
    auto *page = show(new CarouselPage());
    findByObjectName<QToolButton>(page, u"platform:instagram"_s)->click();
    findByObjectName<QToolButton>(page, u"count:3"_s)->click();
    findByObjectName<VField>(page, u"topicField"_s)->setText(u" Calm\n  founders "_s);
    page->_generateCarousel();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
    EXPECT_EQ(page->error(), u"Generator offline."_s);
    ASSERT_EQ(page->slides().size(), 3);
    // The slide title has its white space made single, but the topic the page remembers is only
    // trimmed and keeps its line feed. The copied heading below uses the latter.
    EXPECT_EQ(page->slides().first().title, u"Calm founders"_s);
    EXPECT_EQ(page->generatedTopic(), u"Calm\n  founders"_s);
    pump();
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"carouselErrorCard"_s)->isVisible());
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"slideEditor"_s)->isVisible());
    const QJsonObject body = QJsonDocument::fromJson(sentTo(u"/content-flow/generate"_s).first().body).object();
    EXPECT_EQ(body.value(u"content_type"_s), u"instagram_carousel"_s);
    // A page opened without a workspace sends "default" instead of leaving the field out.
    EXPECT_EQ(body.value(u"workspace_id"_s), u"default"_s);
    EXPECT_EQ(body.value(u"answers"_s).toObject().value(u"slide_count"_s), 3);

    auto *preview = findByObjectName<SlidePreview>(page, u"slidePreview"_s);
    // Instagram slides are shown at 4 to 5, which gives 0.8, and LinkedIn ones as squares.
    // Switching the platform reshapes the preview and must not rebuild the deck.
    EXPECT_DOUBLE_EQ(preview->aspectRatio(), 0.8);
    findByObjectName<QToolButton>(page, u"platform:linkedin"_s)->click();
    EXPECT_DOUBLE_EQ(preview->aspectRatio(), 1.0);
    EXPECT_EQ(page->slides().size(), 3) << "the deck stays when the platform changes";

    auto *remove = findByObjectName<QPushButton>(page, u"deleteSlide"_s);
    EXPECT_TRUE(remove->isEnabled());
    // From three slides one may go. At two the button turns itself off, in step with
    // carousel::deleteSlide(), which refuses to go lower.
    remove->click();
    EXPECT_EQ(page->slides().size(), 2);
    EXPECT_FALSE(remove->isEnabled());
    findByObjectName<VField>(page, u"editSlideSubtitle"_s)->setText({});
    findByObjectName<QPushButton>(page, u"copyAllSlides"_s)->click();
    EXPECT_FALSE(QApplication::clipboard()->text().contains(u"Subtitle: The Unspoken"_s));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(u"Carousel Deck: Calm\n  founders\n\n=== SLIDE 1: "_s));

    // The error left by the failed request must give way to the sign-in message as soon as the
    // call returns, without a wait.
    runTask(identity->signOut());
    page->_generateCarousel();
    EXPECT_EQ(page->error(), u"Please sign in to generate carousels."_s);
}

TEST_F(GrowthPagesTest, CarouselFollowsItsJobAndLetsGoOfTheHandleWhenItEnds)
{
    // The live backend is asked for a workspace first, so the page works with an id that the
    // backend itself handed out.
    useLiveBackend();
    backend_request::Request create;
    create.method = "POST";
    create.path = u"/workspaces/create"_s;
    create.body = QJsonObject{{u"name"_s, u"Harbor Bakery"_s}};
    const QString workspaceId = runTask(backend_request::send(create)).textAt(u"id"_s);
    ASSERT_FALSE(workspaceId.isEmpty());
    auto *page = show(new CarouselPage(workspaceId));
    findByObjectName<VField>(page, u"topicField"_s)->setText(u"Five habits of calm founders"_s);
    page->_generateCarousel();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
    EXPECT_FALSE(page->error());
    // No slide count was chosen, so this also fixes the default of 5.
    ASSERT_EQ(page->slides().size(), 5);
    // Generation is over before the job is: the deck can already be read while the page goes on
    // following the job. The second wait has a longer limit of its own, and once following ends
    // the first slide must have its result link.
    EXPECT_TRUE(page->isFollowingJob());
    ASSERT_TRUE(waitUntil([&] { return !page->isFollowingJob(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(page->slides().first().resultUrl.has_value());
}

// ----- feed explorer and keyword tool -----

TEST_F(GrowthPagesTest, OnlyTheLatestFeedSearchShowsAndPlaceholderLinksStayClosed)
{
    // The first answer is held back so that the replies arrive in the wrong order: the newer
    // search finishes first and the older one comes after it.
    useScriptedBackend();
    const QByteArray older = R"({"items":[{"author":"old"}]})";
    const QByteArray newer = R"({"items":[{"author":"new","likes_count":1500,"url":"#"}]})";
    scripted->answerInTurn("POST", u"/apify/search-top-feeds"_s,
                           {ScriptedAnswer::heldBack(ScriptedAnswer::json(200, older)), ScriptedAnswer::json(200, newer)});
    auto *page = show(new ApifyContentExplorerPage(u"w-1"_s));
    // The page searches by itself when shown. Waiting until that request is held makes sure it
    // takes the first scripted answer; otherwise the TikTok search might get it.
    ASSERT_TRUE(waitUntil([&] { return scripted->heldCount() == 1; }));
    page->selectPlatform(u"tiktok"_s);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    scripted->releaseHeld();
    // Gives the released answer time to arrive. The page must drop it, or the author would turn
    // back to "old".
    pump(100);
    ASSERT_EQ(page->items().size(), 1);
    EXPECT_EQ(page->items().first().author, u"new"_s);
    // The item's link is "#", a placeholder that leads nowhere, so its button stays off.
    EXPECT_FALSE(findByObjectName<QToolButton>(page, u"openLinkButton"_s)->isEnabled());
    EXPECT_EQ(findByObjectName<QLabel>(page, u"itemCount"_s)->text(), u"1 items"_s);
}

// The server's refusal reads as its words, and the note of a repurposed post shows on the
// wizard it went to, not on the explorer hidden beneath it.
TEST_F(GrowthPagesTest, TheExplorerSaysTheRefusalPlainlyAndTheRepurposeNoteWhereTheUserIs)
{
    useScriptedBackend();
    scripted->answerInTurn("POST", u"/apify/search-top-feeds"_s,
                           {ScriptedAnswer::json(400, R"({"detail":"Connect your Apify account first."})"),
                            ScriptedAnswer::json(200, R"({"items":[{"author":"maker","text":"Three tips"}]})")});
    // A plain widget takes the wizard's route, so that the repurpose button has a page to open and
    // the test doesn't depend on the real one.
    pages::registerPage(u"PlatformPickerPage"_s, [](const pages::PageArgs &) -> QWidget * {
        auto *wizard = new QWidget;
        wizard->setObjectName(u"wizardStandIn"_s);
        return wizard;
    });
    StudioErgonomicsService::instance().setReducedMotion(true);
    auto *navigator = new PageNavigator;
    auto *page = new ApifyContentExplorerPage(u"w-1"_s);
    // The explorer has to sit inside a navigator here, because the test is about what happens when
    // another page is pushed over it. The navigator therefore becomes the fixture's window in
    // place of the page.
    navigator->setRootPage(page);
    window = navigator;
    showAndWait(navigator, QSize(1100, 900));
    // Waits for the label as well as the flag, since the flag may fall before the error has been
    // drawn.
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && findByObjectName<QLabel>(page, u"feedError"_s); }));
    EXPECT_EQ(findByObjectName<QLabel>(page, u"feedError"_s)->text(),
              u"Failed to fetch feeds: Failed to search top feeds: Connect your Apify account first."_s);

    // Choosing a platform starts another search, which takes the second scripted answer and gives
    // the card whose button is pressed next.
    page->selectPlatform(u"tiktok"_s);
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->items().size() == 1; }));
    findByObjectName<QPushButton>(page, u"repurposeButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    VSnackBar *bar = currentVSnackBar(navigator);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), u"Viral feed content copied into AI Generator prompt!"_s);
    // Finding the bar through the navigator doesn't say which page carries it, so its ancestors
    // are checked both ways: inside the top page and not inside the explorer below.
    EXPECT_TRUE(navigator->topPage()->isAncestorOf(bar)) << "on the wizard";
    EXPECT_FALSE(page->isAncestorOf(bar));
}

TEST_F(GrowthPagesTest, AFailedKeywordLookupSaysSoAboveTheLastCards)
{
    // The first answer feeds the search the page makes on its own when shown, the second the one
    // started by hand. The latter has status 200 but a text where the list should be, so the
    // failure comes from reading the body.
    useScriptedBackend();
    scripted->answerInTurn("GET", u"/semrush/keywords"_s,
                           {ScriptedAnswer::json(200, R"({"keywords":[{"keyword":"reels","keyword_difficulty":61}]})"),
                            ScriptedAnswer::json(200, R"({"keywords":"broken"})")});
    auto *page = show(new SemrushKeywordToolPage(u"w-1"_s));
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->keywords().size() == 1; }));
    EXPECT_FALSE(page->error());
    EXPECT_EQ(findByObjectName<QWidget>(page, u"sampleBadge"_s), nullptr) << "figures not marked as samples carry no tag";
    findByObjectName<QLineEdit>(page, u"queryField"_s)->setText(u"shorts"_s);
    page->_search();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
    EXPECT_TRUE(page->error().has_value());
    // A failed lookup reports its error and leaves the earlier result alone. After the pump both
    // the error and the old card must be visible, not merely present.
    EXPECT_EQ(page->keywords().size(), 1) << "the old cards stay";
    pump();
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"keywordError"_s)->isVisible());
    EXPECT_TRUE(findByObjectName<QWidget>(page, u"keywordCard"_s)->isVisible());
}

} // namespace
