/*
 * Tests the wizard that turns a request into generated content, from choosing a platform and a
 * format through questions and review to the generating and result pages. The rules are checked
 * first without widgets, then the client and the pages against scripted answers, and at last whole
 * runs against a backend inside the test process. Pages sit in a navigator and push one another
 * once a request has ended, so the tests wait for its depth or its top page. A scripted answer has
 * to be in place before the step that asks for it. Several tests drive a page directly through its
 * handlers instead of waiting for a job to move.
 */
#include "Components/long_form_common.h"
#include "ContentFlow/content_flow_logic.h"
#include "ContentFlow/estimate_page.h"
#include "ContentFlow/generating_page.h"
#include "ContentFlow/platform_picker_page.h"
#include "ContentFlow/questions_page.h"
#include "ContentFlow/result_export_buttons.h"
#include "ContentFlow/result_page.h"
#include "LongForm/format_picker_page.h"
#include "Routes/page_registry.h"
#include "Services/Backend/job_follower.h"
#include "Services/Integrations/gcalendar_service.h"
#include "Services/Integrations/notion_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Inputs/v_field.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/zip_archive.h"
#include "Workspace/Projects/projects_logic.h"
#include "app/longform/long_form_fixture.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

const ZodezerOvudType kPost{u"linkedin_post"_s, u"LinkedIn Post"_s, u"linkedin"_s};
const ZodezerOvudType kCarousel{u"instagram_carousel"_s, u"Carousel"_s, u"instagram"_s};
// Both members matter to the tests: the id is what requests carry, and the name appears in texts
// such as "Saved to Acme's drafts.".
const Workspace kWorkspace = [] {
    Workspace w;
    w.id = u"w1"_s;
    w.name = u"Acme"_s;
    return w;
}();

// Text that is not valid JSON becomes an empty object here without an error, so a typing mistake
// shows up as a question without its fields.
FixedQuestion question(const QByteArray &json)
{
    return FixedQuestion::fromJson(QJsonDocument::fromJson(json).object());
}

// Takes a task of whatever result type. It is moved on because a coroutine task cannot be copied.
std::string errorText(auto task)
{
    return errorOf(std::move(task));
}

// The page on top, also when the push wrapped it in an error boundary.
template<typename Page>
Page *topAs(PageNavigator *navigator)
{
    // The page itself is tried first, then its descendants. The result is null when there is no
    // page or one of another type, so callers assert on it before use.
    QWidget *top = navigator->topPage();
    if (auto *page = qobject_cast<Page *>(top))
        return page;
    return top ? top->findChild<Page *>() : nullptr;
}

QStringList shownTexts(QWidget *root)
{
    return visibleTexts(root);
}

} // namespace

// ---- rules without widgets

TEST(ContentFlowRules, SliderTextRangeAndShownValue)
{
    // Below 60 the text counts seconds alone. From 60 on it gives minutes with the total in
    // brackets, and the seconds part appears when there is a remainder: 90 is 1 min 30 sec.
    const struct {
        int seconds;
        const char *text;
    } texts[] = {{45, "45 seconds"}, {59, "59 seconds"}, {60, "1 min (60 s)"}, {120, "2 min (120 s)"},
                 {90, "1 min 30 sec (90 s)"}};
    for (const auto &c : texts)
        EXPECT_EQ(content_flow::secondsText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // A slider that names no limits gets 10 to 180. With 34 divisions each step is (180 - 10) / 34
    // = 5 seconds.
    const auto bare = content_flow::sliderRange(question(R"({"id":"len","label":"Length","type":"slider"})"));
    EXPECT_EQ(bare.min, 10);
    EXPECT_EQ(bare.max, 180);
    EXPECT_EQ(bare.divisions(), 34);
    // Anything but a number shows the minimum, even the text "90". Numbers are rounded and held
    // within the range: 44.6 shows 45 and 300 shows 180.
    EXPECT_EQ(content_flow::sliderShownValue(QJsonValue(), bare), 10);
    EXPECT_EQ(content_flow::sliderShownValue(u"90"_s, bare), 10);
    EXPECT_EQ(content_flow::sliderShownValue(300, bare), 180);
    EXPECT_EQ(content_flow::sliderShownValue(44.6, bare), 45);
}

TEST(ContentFlowRules, VisibilityFollowsOnlyBooleanAnswers)
{
    const auto dependent = question(R"({"id":"voice","label":"Voice","type":"choice","depends_on":"narrate"})");
    const auto opposite = question(R"({"id":"music","label":"Music","type":"toggle","depends_on_not":"silent"})");
    // A question that depends on another stays hidden until that answer is the boolean true. No
    // answer is not enough, and neither is the text "true".
    EXPECT_FALSE(content_flow::isVisible(dependent, {}));
    EXPECT_TRUE(content_flow::isVisible(dependent, {{u"narrate"_s, true}}));
    EXPECT_FALSE(content_flow::isVisible(dependent, {{u"narrate"_s, u"true"_s}}));
    EXPECT_TRUE(content_flow::isVisible(opposite, {{u"silent"_s, false}}));
    EXPECT_FALSE(content_flow::isVisible(opposite, {{u"silent"_s, true}}));
}

TEST(ContentFlowRules, VideoModelsFollowQualityAndRatio)
{
    const auto models = question(R"({"id":"video_model","label":"Model","type":"choice",
        "options":["Veo 3","Kling 2","LTX Fast","Kling Pro Veo","Sora"]})");
    struct Case {
        const char *name;
        QJsonObject answers;
        QStringList expected;
    };
    // The filters go by words in the option names and are applied together. In the last case
    // "ultra" drops Kling 2, LTX Fast and Sora, and the 4:5 ratio then drops Veo 3, so one model
    // remains.
    const QList<Case> cases = {
        {"no answers", {}, models.options},
        {"4k keeps veo", {{u"video_quality"_s, u"4K Ultra HD"_s}}, {u"Veo 3"_s, u"Kling Pro Veo"_s}},
        {"1080p drops ltx", {{u"video_quality"_s, u"1080p"_s}}, {u"Veo 3"_s, u"Kling 2"_s, u"Kling Pro Veo"_s, u"Sora"_s}},
        {"4:5 keeps kling", {{u"video_quality"_s, u"high"_s}, {u"aspect_ratio"_s, u"4:5"_s}},
         {u"Kling 2"_s, u"Kling Pro Veo"_s}},
        {"nothing left keeps all", {{u"video_quality"_s, u"ultra"_s}, {u"aspect_ratio"_s, u"4:5 portrait"_s}},
         {u"Kling Pro Veo"_s}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(content_flow::choiceOptions(models, c.answers), c.expected) << c.name;

    const auto none = question(R"({"id":"video_model","label":"Model","type":"choice","options":["Sora","Runway"]})");
    // Neither model passes the 4K filter. An empty choice could not be answered, so the full list
    // is offered instead.
    EXPECT_EQ(content_flow::choiceOptions(none, {{u"video_quality"_s, u"4K"_s}}), none.options);
    // A stored model that is not on offer, or no model at all, is replaced by the first option.
    // nullopt means that the answer may stay.
    EXPECT_EQ(content_flow::correctedVideoModel(none.options, u"Veo 3"_s), u"Sora"_s);
    EXPECT_EQ(content_flow::correctedVideoModel(none.options, QJsonValue()), u"Sora"_s);
    EXPECT_EQ(content_flow::correctedVideoModel(none.options, u"Runway"_s), std::nullopt);
}

TEST(ContentFlowRules, SocketFramesAreTakenOnlyForTheJobAndWithTheRightTypes)
{
    struct Case {
        const char *name;
        QString text;
        bool taken;
        std::optional<QString> stage;
        std::optional<int> progress;
        std::optional<QString> message;
    };
    // One field of the wrong type rejects the whole frame: progress 40.5 is refused and not
    // rounded. A null field counts as absent, so the frame is taken and the field stays empty.
    const QList<Case> cases = {
        {"full", uR"({"event":"job_progress","job_id":"j1","stage":"rendering","progress":40,"message":"Hi"})"_s, true,
         u"rendering"_s, 40, u"Hi"_s},
        {"message only", uR"({"event":"job_progress","job_id":"j1","message":"Hi"})"_s, true, {}, {}, u"Hi"_s},
        {"other job", uR"({"event":"job_progress","job_id":"j2","progress":40})"_s, false, {}, {}, {}},
        {"other event", uR"({"event":"job_done","job_id":"j1","progress":40})"_s, false, {}, {}, {}},
        {"fraction", uR"({"event":"job_progress","job_id":"j1","progress":40.5})"_s, false, {}, {}, {}},
        {"stage not text", uR"({"event":"job_progress","job_id":"j1","stage":3})"_s, false, {}, {}, {}},
        {"not json", u"pong"_s, false, {}, {}, {}},
        {"null fields kept", uR"({"event":"job_progress","job_id":"j1","stage":null,"progress":null})"_s, true, {}, {}, {}},
    };
    for (const auto &c : cases) {
        const auto frame = JobFollower::readSocketFrame(c.text, u"j1"_s);
        // Stops the test when the outcome differs. Past this point an empty frame is an expected
        // one, and the fields are read for taken frames only.
        ASSERT_EQ(frame.has_value(), c.taken) << c.name;
        if (!frame)
            continue;
        EXPECT_EQ(frame->stage, c.stage) << c.name;
        EXPECT_EQ(frame->progress, c.progress) << c.name;
        EXPECT_EQ(frame->message, c.message) << c.name;
    }
    // The socket follows the scheme of the backend address, https to wss and http to ws, and keeps
    // the port. The id is percent-encoded, so its space becomes %20.
    EXPECT_EQ(JobFollower::socketUrl(u"https://api.example.com"_s, u"u 1"_s), u"wss://api.example.com/ws/jobs/u%201"_s);
    EXPECT_EQ(JobFollower::socketUrl(u"http://127.0.0.1:8"_s, u"u"_s), u"ws://127.0.0.1:8/ws/jobs/u"_s);
}

TEST(ContentFlowRules, TilesAndColumns)
{
    EXPECT_EQ(_PlatformTile::formatCountText(1), u"1 format available"_s);
    EXPECT_EQ(_PlatformTile::formatCountText(0), u"0 formats available"_s);
    EXPECT_EQ(_PlatformTile::formatCountText(3), u"3 formats available"_s);
    // The limits belong to the wider layout: 720 already gives two columns and 1000 three.
    EXPECT_EQ(PlatformPickerPage::columnsFor(719), 1);
    EXPECT_EQ(PlatformPickerPage::columnsFor(720), 2);
    EXPECT_EQ(PlatformPickerPage::columnsFor(999), 2);
    EXPECT_EQ(PlatformPickerPage::columnsFor(1000), 3);
}

// ---- the client

class ContentFlowClient : public Scripted {};

TEST_F(ContentFlowClient, PlatformsReadTolerantlyButFailOnAMissingNameOrAWrongType)
{
    server.answer("GET", u"/content-flow/platforms"_s,
                  ScriptedAnswer::json(200, R"({"platforms":[{"id":"x","display_name":"X"},
                      {"id":"linkedin","display_name":"LinkedIn","format_count":3,"publish_supported":true}]})"));
    const auto platforms = runTask(ZodezerOvudService::getPlatforms());
    ASSERT_EQ(platforms.size(), 2);
    // The first platform was sent without a format count. It reads as 0 instead of failing the
    // whole list.
    EXPECT_EQ(platforms.at(0).formatCount, 0);
    EXPECT_EQ(platforms.at(1).formatCount, 3);
    const auto request = server.requests().last();
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // An ordinary request leaves this header out altogether rather than sending it with a negative
    // value.
    EXPECT_FALSE(request.hasHeader("x-incognito-mode"));

    server.answer("GET", u"/content-flow/platforms"_s, ScriptedAnswer::json(200, R"({"platforms":[{"id":"x"}]})"));
    EXPECT_THROW(runTask(ZodezerOvudService::getPlatforms()), std::exception);
    // Absent and wrong are treated differently. The first answer above left publish_supported out
    // and was accepted, while the text "yes" in place of a boolean fails the call.
    server.answer("GET", u"/content-flow/platforms"_s,
                  ScriptedAnswer::json(200, R"({"platforms":[{"id":"x","display_name":"X","publish_supported":"yes"}]})"));
    EXPECT_THROW(runTask(ZodezerOvudService::getPlatforms()), std::exception);
    server.answer("GET", u"/content-flow/platforms"_s, ScriptedAnswer::json(503, "{}"));
    EXPECT_EQ(errorText(ZodezerOvudService::getPlatforms()), "Couldn't load platforms (503).");
}

TEST_F(ContentFlowClient, GenerateSendsItsBodyAndReadsTheAnswer)
{
    server.answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(200, R"({"status":"done","table":"user_projects"})"));
    const auto result = runTask(ZodezerOvudService::generate({}, {{u"tone"_s, u"Bold"_s}}, kPost, u"About"_s, std::nullopt));
    // The answer held a status and a table, nothing else. Records then read as an empty list and
    // the job id as nullopt.
    EXPECT_EQ(result.status, u"done"_s);
    EXPECT_TRUE(result.records.isEmpty());
    EXPECT_EQ(result.jobId, std::nullopt);
    const auto body = server.requests().last().jsonBody();
    // Without a workspace the key is missing from the body, whereas empty AI answers are still
    // sent as an empty object.
    EXPECT_FALSE(body.contains(u"workspace_id"_s));
    EXPECT_EQ(body.value(u"ai_answers"_s), QJsonValue(QJsonObject()));
    EXPECT_EQ(body.value(u"content_type"_s).toString(), u"linkedin_post"_s);
    EXPECT_EQ(body.value(u"answers"_s).toObject().value(u"tone"_s).toString(), u"Bold"_s);

    server.answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(500, R"({"detail":"boom"})"));
    // The message carries the status code, and the backend's own detail "boom" does not appear in
    // it. The request was recorded although it failed, so its workspace id can be checked next.
    EXPECT_EQ(errorText(ZodezerOvudService::generate({}, {}, kPost, u"About"_s, u"w1"_s)), "Generation failed (500).");
    EXPECT_EQ(server.requests().last().jsonBody().value(u"workspace_id"_s).toString(), u"w1"_s);
}

TEST_F(ContentFlowClient, ExportsRaiseNotAuthenticatedWhenSignedOutAndSendNothing)
{
    identity->setSignedOut();
    // Counted beforehand so that the comparison at the end proves both calls gave up before
    // sending.
    const int before = server.requestCount();
    EXPECT_EQ(errorText(NotionService::exportRecord(u"t"_s, u"r"_s, u"social_posts"_s, u"w1"_s)), "Not authenticated");
    // The time lies a day ahead, so the missing sign-in is the sole reason to refuse.
    EXPECT_EQ(errorText(GCalendarService::scheduleEvent(u"t"_s, QDateTime::currentDateTime().addDays(1), u"T"_s, u"w1"_s)),
              "Not authenticated");
    EXPECT_EQ(server.requestCount(), before);
}

// ---- screens against a scripted backend

class ContentFlowScreens : public Scripted {};

TEST_F(ContentFlowScreens, PlatformPickerShowsTilesOrItsErrorAndOpensFormats)
{
    server.answer("GET", u"/content-flow/platforms"_s,
                  ScriptedAnswer::json(200, R"({"platforms":[{"id":"linkedin","display_name":"LinkedIn","format_count":1}]})"));
    server.answer("GET", u"/content-flow/platforms/linkedin/formats"_s,
                  ScriptedAnswer::json(200, R"({"formats":[{"content_type":"linkedin_post","label":"Post","kind":"text"}]})"));
    auto *page = host(new PlatformPickerPage(std::nullopt, u"Start here"_s));
    ASSERT_TRUE(waitUntil([&] { return page->platforms().has_value(); }));
    EXPECT_TRUE(shownTexts(page).contains(u"1 format available"_s));
    // Three columns mean that the default host size gives the page at least 1000 pixels. The
    // failing page below is hosted at 700, where one column would do.
    EXPECT_EQ(page->columns(), 3);
    click(findByObjectName<QWidget>(page, u"platformTile:linkedin"_s));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *formats = topAs<FormatPickerPage>(navigator.get());
    ASSERT_TRUE(formats);
    EXPECT_EQ(navigator->routeNameAt(1), u"/FormatPickerPage"_s);
    // The picker was opened without a workspace, so the format page must leave the choice of one
    // open.
    EXPECT_FALSE(formats->_isWorkspaceLocked());

    server.answer("GET", u"/content-flow/platforms"_s, ScriptedAnswer::json(500, "{}"));
    auto *failed = host(new PlatformPickerPage(std::nullopt, std::nullopt), QSize(700, 600));
    ASSERT_TRUE(waitUntil([&] { return failed->error().has_value(); }));
    EXPECT_TRUE(isShown(findLabel(failed, u"Couldn't load platforms — please try again."_s)));
}

TEST_F(ContentFlowScreens, FilesAttachedInTheConsoleReachTheFormatPage)
{
    server.answer("GET", u"/content-flow/platforms"_s,
                  ScriptedAnswer::json(200, R"({"platforms":[{"id":"linkedin","display_name":"LinkedIn","format_count":1}]})"));
    server.answer("GET", u"/content-flow/platforms/linkedin/formats"_s,
                  ScriptedAnswer::json(200, R"({"formats":[{"content_type":"linkedin_post","label":"Post","kind":"text"}]})"));
    // The directory object deletes the file when the test ends, so it has to live until the format
    // page has taken the attachment.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"brief.txt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Launch on Monday");
    // Closing writes the buffered text to disk before a page can read it.
    file.close();
    auto *page = host(new PlatformPickerPage(std::nullopt, u"Start here"_s, {path}));
    ASSERT_TRUE(waitUntil([&] { return page->platforms().has_value(); }));
    click(findByObjectName<QWidget>(page, u"platformTile:linkedin"_s));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *formats = topAs<FormatPickerPage>(navigator.get());
    ASSERT_TRUE(formats);
    // The attachment can arrive after the page is already on top, so it gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return formats->attachments().size() == 1; }));
    EXPECT_EQ(formats->attachments().first().name(), u"brief.txt"_s);
}

TEST_F(ContentFlowScreens, APlatformChosenInTheConsoleOpensItsFormats)
{
    // The raw string needs its own delimiter j: the name "X (Twitter)" contains a bracket followed
    // by a quote, which would end a plain raw string too early.
    server.answer("GET", u"/content-flow/platforms"_s,
                  ScriptedAnswer::json(200, R"j({"platforms":[{"id":"linkedin","display_name":"LinkedIn","format_count":1},
                      {"id":"twitter","display_name":"X (Twitter)","format_count":1}]})j"));
    server.answer("GET", u"/content-flow/platforms/twitter/formats"_s,
                  ScriptedAnswer::json(200, R"({"formats":[{"content_type":"x_post","label":"Post","kind":"text"}]})"));
    pages::PageArgs args;
    args.extra.insert(u"initialPrompt"_s, u"Launch day"_s);
    // The platform is given by its display name, while the formats are requested under the id
    // "twitter", so the page has to match it against the loaded list.
    args.extra.insert(u"platform"_s, u"X (Twitter)"_s);
    auto *page = host(pages::create(u"PlatformPickerPage"_s, args));
    // Nothing is clicked here. The page opens the formats by itself once the platform is known.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    ASSERT_TRUE(topAs<FormatPickerPage>(navigator.get()));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"platformTile:linkedin"_s))) << "back leaves the list to choose from";

    args.extra.insert(u"platform"_s, u"All Platforms"_s);   // no such platform: the list alone
    auto *all = host(pages::create(u"PlatformPickerPage"_s, args));
    ASSERT_TRUE(waitUntil([&] { return static_cast<PlatformPickerPage *>(all)->platforms().has_value(); }));
    // Gives a mistaken push the chance to happen before the depth is read. Without it the check
    // could pass too early.
    pump(5);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(ContentFlowScreens, TheReviewShowsTheRequestWithoutTheStudiosAdditions)
{
    // The request ends at the heading of the attached materials. The heading, the file's content
    // and the blank lines before them must not appear in the review.
    auto *page = host(new ZodezerOvudEstimatePage(
        u"Five calm habits\n\n--- Attached Reference Materials ---\n\n[File: a.txt (TXT)]\nContent:\nsecret\n"_s, kPost,
        std::nullopt, {}, {}));
    auto *text = findByObjectName<ClippedLabel>(page, u"descriptionText"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fullText(), u"Five calm habits"_s);
}

TEST_F(ContentFlowScreens, QuestionsCollectAnswersForTheReview)
{
    // "voice" depends on a toggle that starts off, and the default length of 300 lies above its
    // maximum of 180, so both rules have something to act on.
    const QList<FixedQuestion> fixed = {
        question(R"({"id":"narrate","label":"Narrate","type":"toggle","default":false})"),
        question(R"({"id":"voice","label":"Voice","type":"choice","options":["Warm","Crisp"],"depends_on":"narrate"})"),
        question(R"({"id":"length","label":"Length","type":"slider","max":180,"default":300})"),
        question(R"({"id":"notes","label":"Notes","type":"text"})"),
    };
    auto *page = host(new ZodezerOvudQuestionsPage(u"About"_s, kPost, std::nullopt, fixed,
                                                   {u"Who is it for?"_s, u"Any links?"_s}));
    auto *voice = findByObjectName<QWidget>(page, u"question:voice"_s);
    auto *voiceControl = voice->findChild<QWidget *>(u"choiceChips"_s);
    // The chips exist from the start and are merely hidden, which is why they can be looked up
    // before the toggle is switched on.
    EXPECT_FALSE(isShown(voiceControl));
    // A real click rather than a call into the page, so that the way from the checkbox to the
    // stored answer is tested as well.
    findByObjectName<QCheckBox>(findByObjectName<QWidget>(page, u"question:narrate"_s), u"toggle"_s)->click();
    EXPECT_TRUE(isShown(voiceControl));
    // Shown at the maximum while the stored answer stays as the backend sent it.
    EXPECT_EQ(findByObjectName<TintBadge>(page, u"sliderValue"_s)->text(), u"3 min (180 s)"_s);
    EXPECT_EQ(page->answers().value(u"length"_s).toInt(), 300);
    auto fields = findAll<VField>(page);
    // The fields for the AI questions are recognised by their accessible name, which is the
    // question itself.
    for (auto *field : fields) {
        if (field->accessibleName() == u"Who is it for?"_s)
            field->setText(u"  Founders  "_s);
        if (field->accessibleName() == u"Any links?"_s)
            field->setText(u"   "_s);
    }
    findByObjectName<GradientButton>(page, u"continueButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto *review = topAs<ZodezerOvudEstimatePage>(navigator.get());
    ASSERT_TRUE(review);
    // toString() also gives empty text for a missing key, so this holds whether the untouched
    // question was stored as empty or not stored.
    EXPECT_EQ(page->answers().value(u"notes"_s).toString(), QString());
    EXPECT_EQ(page->answers().value(u"narrate"_s).toBool(), true);

    // The answer can be set this late because the review page has not generated anything yet. Its
    // task is started by hand on the next line.
    server.answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(200, R"({"status":"done","table":"user_projects"})"));
    runTask(review->_generate());
    const auto body = server.requests().last().jsonBody();
    // Comparing the whole object shows two things at once: "  Founders  " was trimmed, and the
    // question answered with blanks alone was left out.
    EXPECT_EQ(body.value(u"ai_answers"_s).toObject(), (QJsonObject{{u"Who is it for?"_s, u"Founders"_s}}));
    EXPECT_EQ(body.value(u"answers"_s).toObject().value(u"notes"_s).toString(), QString());
}

TEST_F(ContentFlowScreens, ReviewShowsFailuresAndHandsOverToTheNextStep)
{
    auto *review = host(new ZodezerOvudEstimatePage(u"About"_s, kPost, kWorkspace, {}, {}));
    server.answer("POST", u"/content-flow/generate"_s, ScriptedAnswer::json(502, "{}"));
    runTask(review->_generate());
    EXPECT_EQ(review->error(), u"Generation failed (502)."_s);
    // The page must be free again after a failure, because the same page generates twice more
    // below.
    EXPECT_FALSE(review->busy());

    // A job without a record to follow is refused here rather than waited on for ever.
    server.answer("POST", u"/content-flow/generate"_s,
                  ScriptedAnswer::json(200, R"({"status":"running","table":"social_posts","job_id":"j1"})"));
    runTask(review->_generate());
    EXPECT_TRUE(review->error().has_value());

    server.answer("POST", u"/content-flow/generate"_s,
                  ScriptedAnswer::json(200, R"({"status":"running","table":"social_posts","job_id":"j1","records":[{"id":"r1"}]})"));
    // The stream is refused and the job stays at "processing", so nothing moves the wizard past
    // the generating page while the test waits for it.
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    runTask(review->_generate());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudGeneratingPage *>(navigator->topPage()); }));
}

TEST_F(ContentFlowScreens, GeneratingFollowsFramesThenOpensTheFetchedRecord)
{
    // The backend never reports progress in this test. Each change below comes from calling the
    // page's handlers directly.
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    auto *page = host(new ZodezerOvudGeneratingPage(kPost, std::nullopt, u"user_projects"_s, u"r1"_s, u"j1"_s));
    EXPECT_EQ(page->stage(), u"Initializing"_s);
    // A maximum of 0 makes a Qt progress bar show a moving busy state, which suits a job whose
    // progress is not known yet.
    EXPECT_EQ(page->findChild<QProgressBar *>()->maximum(), 0);
    EXPECT_TRUE(shownTexts(page).join(u' ').contains(u"your projects either way."_s));
    // Progress is in whole percent: 1 must read as 1% and not as a finished fraction of 1.0.
    page->_onSocketFrame({.stage = u"rendering"_s, .progress = 1});
    EXPECT_EQ(testing_support::textOf(page->findChild<QLabel *>(u"stageLabel"_s)), u"RENDERING"_s);
    EXPECT_EQ(testing_support::textOf(page->findChild<QLabel *>(u"percentLabel"_s)), u"1%"_s);
    EXPECT_EQ(page->findChild<QProgressBar *>()->value(), 1);
    // A frame changes just the fields it carries. This one has no stage, so "rendering" has to
    // survive it.
    page->_onSocketFrame({.message = u"Almost"_s});
    EXPECT_EQ(page->stage(), u"rendering"_s);
    EXPECT_EQ(page->message(), u"Almost"_s);

    // For the user_projects table the finished record comes from the list of projects, where r1 is
    // picked out by its id. The answer must be there before the completion below asks for it.
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, R"([{"id":"r1","text":"Made it"}])"));
    page->_onUpdate(u"completed"_s, std::nullopt, std::nullopt);
    EXPECT_TRUE(page->finished());
    // The first final state wins. A failure that arrives after completion is ignored and must not
    // put an error over the result.
    page->_onUpdate(u"failed"_s, std::nullopt, u"late"_s);
    EXPECT_FALSE(page->error().has_value());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudResultPage *>(navigator->topPage()); }));
    EXPECT_TRUE(shownTexts(navigator->topPage()).contains(u"Made it"_s));
}

// An incognito result is stored nowhere: the page takes it from the ended job itself and says
// that nothing was saved, offering nothing that would read a stored record.
TEST_F(ContentFlowScreens, AnUnsavedResultComesFromTheJobAndSaysSo)
{
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    auto *page = host(new ZodezerOvudGeneratingPage(kPost, kWorkspace, u"social_posts"_s, u"r1"_s, u"j1"_s,
                                                    ZodezerOvudKept::NotSaved));
    EXPECT_TRUE(shownTexts(page).join(u' ').contains(u"nothing is saved"_s));
    // The job's answer changes while the page is already following it. The record now travels in
    // the job's meta, the one place where an unsaved result can be read.
    server.answer("GET", u"/jobs/j1"_s,
                  ScriptedAnswer::json(200, R"({"status":"completed","meta":{"record":{"id":"r1","text":"From the job"}}})"));
    // The check at the end goes through every request, so what was sent before completion is
    // dropped here.
    server.clearRequests();
    page->_onUpdate(u"completed"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudResultPage *>(navigator->topPage()); }));
    auto *result = navigator->topPage();
    const auto texts = shownTexts(result);
    EXPECT_TRUE(texts.contains(u"From the job"_s));
    EXPECT_TRUE(texts.contains(u"Incognito mode is on: this was not saved."_s));
    // A workspace was given, so this line would appear if the page looked at the workspace alone
    // and not at whether the result was kept.
    EXPECT_FALSE(texts.contains(u"Saved to Acme's drafts."_s));
    EXPECT_FALSE(texts.contains(u"Create Skill from this"_s));
    EXPECT_FALSE(texts.contains(u"Export to Notion"_s));
    // A null pointer means that the button was not built at all, which is stricter than being
    // hidden.
    EXPECT_EQ(result->findChild<QWidget *>(u"shareButton"_s), nullptr);
    // The table is social_posts, so reading a stored record would show up as a request under this
    // path.
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.path.startsWith(u"/social-posts"_s)) << request.path.toStdString();
}

TEST_F(ContentFlowScreens, GeneratingShowsAnErrorViewForFailuresAndForNothingToFollow)
{
    server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
    server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    auto *page = host(new ZodezerOvudGeneratingPage(kPost, kWorkspace, u"social_posts"_s, u"r1"_s, u"j1"_s));
    EXPECT_TRUE(shownTexts(page).join(u' ').contains(u"the workspace's drafts either way."_s));
    // The failure brings no message of its own, so the page falls back to its general one.
    page->_onUpdate(u"failed"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page->error(), u"Generation failed — please try again."_s);
    EXPECT_TRUE(isShown(findLabel(page, u"Something went wrong"_s)));

    // With neither a record nor a job id there is nothing to wait for. The error has to be there
    // at once, so no waiting comes before the checks.
    auto *empty = host(new ZodezerOvudGeneratingPage(kPost, std::nullopt, u"user_projects"_s, QString(), QString()));
    EXPECT_TRUE(empty->error().has_value());
    EXPECT_TRUE(isShown(findLabel(empty, u"Something went wrong"_s)));
}

TEST_F(ContentFlowScreens, ResultShowsRecordsByWhatTheyHold)
{
    const auto record = [](const QByteArray &json) { return QJsonDocument::fromJson(json).object(); };
    struct Case {
        const char *name;
        QList<QJsonObject> records;
        std::optional<Workspace> workspace;
        QStringList shown;
        QStringList absent;
        ZodezerOvudKept kept = ZodezerOvudKept::Saved;
    };
    // Blank text counts as no text, and both "text" and "result_text" are read. The archive of
    // slides is offered from two usable images on, and empty addresses do not stand in its way.
    // With a video present, the video is offered. Several records are numbered as versions.
    const QList<Case> cases = {
        {"nothing", {}, std::nullopt,
         {u"Saved to your projects."_s},
         {u"Copy"_s, u"Export to Notion"_s, u"Repurpose for other platforms"_s}},
        {"blank text", {record(R"({"id":"r1","text":"   "})")}, kWorkspace,
         {u"Saved to Acme's drafts."_s, u"Post this"_s},
         {u"Copy"_s, u"Export to Notion"_s, u"Schedule to Calendar"_s, u"Version 1 of 1"_s}},
        {"text in a workspace", {record(R"({"id":"r1","result_text":"Hello"})")}, kWorkspace,
         {u"Hello"_s, u"Export to Notion"_s, u"Schedule to Calendar"_s, u"Create Skill from this"_s},
         {u"Download all slides (.zip)"_s}},
        {"versions", {record(R"({"id":"a","text":"A"})"), record(R"({"id":"b","text":"B"})"),
                      record(R"({"id":"c","text":"C"})")}, std::nullopt,
         {u"Version 1 of 3"_s, u"Version 3 of 3"_s},
         {u"Export to Notion"_s}},
        {"one slide", {record(R"({"id":"r","image_urls":["http://127.0.0.1:1/uploads/a.png"]})")}, std::nullopt,
         {u"Post this"_s}, {u"Download all slides (.zip)"_s}},
        {"slides", {record(R"({"id":"r","image_urls":["http://127.0.0.1:1/a.png","","http://127.0.0.1:1/b.png"]})")},
         std::nullopt, {u"Download all slides (.zip)"_s}, {}},
        {"video wins over slides", {record(R"({"id":"r","video_url":"http://127.0.0.1:1/v.mp4","image_urls":["a","b"]})")},
         std::nullopt, {u"Watch & download"_s}, {}},
        // The backend holds an unsaved result's media only for a while: no post links to it.
        {"unsaved slides", {record(R"({"id":"r","text":"Hi","image_urls":["http://127.0.0.1:1/a.png"]})")},
         std::nullopt, {u"Incognito mode is on: this was not saved."_s, u"Copy"_s}, {u"Post this"_s},
         ZodezerOvudKept::NotSaved},
        {"unsaved video", {record(R"({"id":"r","video_url":"http://127.0.0.1:1/v.mp4"})")}, kWorkspace,
         {u"Incognito mode is on: this was not saved."_s}, {u"Post this"_s, u"Saved to Acme's drafts."_s},
         ZodezerOvudKept::NotSaved},
        {"unsaved text", {record(R"({"id":"r","text":"Hi"})")}, std::nullopt,
         {u"Incognito mode is on: this was not saved."_s, u"Post this"_s}, {}, ZodezerOvudKept::NotSaved},
    };
    for (const auto &c : cases) {
        auto *page = host(new ZodezerOvudResultPage(kPost, c.records, c.workspace, u"user_projects"_s, c.kept));
        // Whole texts are compared, not parts of them, so the expected entries must match the
        // labels to the letter.
        const auto texts = shownTexts(page);
        for (const auto &text : c.shown)
            EXPECT_TRUE(texts.contains(text)) << c.name << ": " << text.toStdString();
        for (const auto &text : c.absent)
            EXPECT_FALSE(texts.contains(text)) << c.name << ": " << text.toStdString();
        // Sharing needs something stored to point to: at least one record, and one that was saved.
        EXPECT_EQ(page->findChild<QWidget *>(u"shareButton"_s) != nullptr,
                  !c.records.isEmpty() && c.kept == ZodezerOvudKept::Saved) << c.name;
        EXPECT_TRUE(isShown(page->findChild<QWidget *>(u"doneButton"_s))) << c.name;
    }
}

// In a narrow panel every action of the result stays inside its card, and a label longer than
// the card is wide wraps onto more lines rather than running past the edge.
TEST_F(ContentFlowScreens, ActionsFitANarrowPanel)
{
    const QJsonObject record = QJsonDocument::fromJson(R"({"id":"r1","result_text":"Hello"})").object();
    auto *page = host(new ZodezerOvudResultPage(kPost, {record}, kWorkspace, u"user_projects"_s), QSize(320, 800));
    page->setEmbedded(true);
    auto *card = findByObjectName<QWidget>(page, u"actionsCard"_s);
    // The narrow width takes effect once the layout has run, so it is waited for before positions
    // are measured.
    ASSERT_TRUE(waitUntil([&] { return card->width() <= 320; })) << card->width();
    for (const auto *button : card->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        // Buttons may sit in nested layouts. Their position is carried over into the card's
        // coordinates, otherwise it could not be compared with the card's own rectangle.
        const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << button->text().toStdString();
    }
    auto *repurpose = findByObjectName<QPushButton>(page, u"Repurpose for other platforms"_s);
    // Lines taller than the button's least height, so that its height shows the wrap.
    QFont large = repurpose->font();
    // At this size the label on one line is wider than the button can be in the panel, which
    // forces the wrap to be tested.
    large.setPixelSize(30);
    repurpose->setFont(large);
    const int oneLine = repurpose->fontMetrics().horizontalAdvance(repurpose->text());
    // The least width has to be smaller than the unwrapped label. Otherwise the layout would have
    // to widen the button and push it out of the card.
    EXPECT_LT(repurpose->minimumSizeHint().width(), oneLine);
    ASSERT_TRUE(waitUntil([&] { return repurpose->width() < oneLine; })) << repurpose->width();
    EXPECT_TRUE(waitUntil([&] { return repurpose->height() >= 2 * repurpose->fontMetrics().height(); }))
        << repurpose->width() << " x " << repurpose->height();
}

TEST_F(ContentFlowScreens, DoneClosesTheWizardWithTrueAtItsAnchor)
{
    auto *root = host(new QWidget);
    std::optional<QVariant> result;
    bool closed = false;
    // A push does not finish until its page is closed, so it runs detached, or the test would hang
    // here. The pointers are passed as parameters because a coroutine keeps its parameters, while
    // captures would be gone with the temporary lambda.
    detached_task::runDetached(
        [](PageNavigator *nav, std::optional<QVariant> *out, bool *flag) -> QCoro::Task<> {
            *out = co_await nav->push(new QWidget, u"/PlatformPickerPage"_s, 0);
            *flag = true;
        }(navigator.get(), &result, &closed),
        u"test"_s);
    // Lets the detached push take effect before the next one starts, so the pages lie on the stack
    // in the intended order.
    pump();
    const auto pushDetached = [](PageNavigator *nav, QWidget *next, QString name) -> QCoro::Task<> {
        co_await nav->push(next, name, 0);
    };
    detached_task::runDetached(pushDetached(navigator.get(), new QWidget, u"/FormatPickerPage"_s), u"test"_s);
    pump();
    auto *page = new ZodezerOvudResultPage(kPost, {}, std::nullopt, u"user_projects"_s);
    detached_task::runDetached(pushDetached(navigator.get(), page, u"/ZodezerOvudResultPage"_s), u"test"_s);
    pump();
    // Root, platform picker, format picker and result. Done must close the upper three in one go.
    ASSERT_EQ(navigator->depth(), 4);
    findByObjectName<GradientButton>(page, u"doneButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->topPage(), root);
    // The value arrives at the push of the first wizard page, so whoever opened the wizard learns
    // that it was completed.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->toBool());
}

TEST_F(ContentFlowScreens, CalendarRefusesATimeThatHasPassed)
{
    auto *root = host(new QWidget);
    auto *button = new _GCalendarScheduleButton(u"w1"_s, u"T"_s, u"Text"_s, root);
    button->show();
    const int before = server.requestCount();
    // Two minutes ago is refused by the button itself: no request goes out, and the button can
    // still be used for a later time.
    runTask(button->scheduleAt(QDateTime::currentDateTime().addSecs(-120)));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_FALSE(button->scheduled());

    server.answer("POST", u"/gcalendar/schedule-event"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    runTask(button->scheduleAt(QDateTime::currentDateTime().addDays(1)));
    EXPECT_TRUE(button->scheduled());
    EXPECT_EQ(button->labelText(), u"Scheduled on Calendar"_s);
    // Once scheduled the button takes no more taps, so the same content is not put on the calendar
    // twice.
    EXPECT_FALSE(button->isEnabledForTap());
}

TEST_F(ContentFlowScreens, NotionShowsTheBackendsDetailAndThenItsSuccess)
{
    auto *root = host(new QWidget);
    auto *button = new _NotionExportButton(u"w1"_s, u"r1"_s, u"social_posts"_s, u"Text"_s, root);
    button->show();
    server.answer("POST", u"/notion/export-record"_s, ScriptedAnswer::json(400, R"({"detail":"Choose a Notion database first."})"));
    // After the refusal the button stays usable, because the user can choose a database and try
    // again. The second export below goes through the same button.
    runTask(button->_export());
    EXPECT_FALSE(button->exported());
    EXPECT_TRUE(button->isEnabledForTap());
    server.answer("POST", u"/notion/export-record"_s, ScriptedAnswer::json(200, R"({"success":true})"));
    runTask(button->_export());
    EXPECT_TRUE(button->exported());
    EXPECT_EQ(button->labelText(), u"Exported to Notion"_s);
}

// ---- end to end against the in-process backend

class ContentFlowLive : public Live {};

TEST_F(ContentFlowLive, CarouselRunsFromReviewToResultWithItsPaintedSlides)
{
    // A short tick lets the backend's jobs finish quickly. It is set before generating, and the 60
    // seconds below are merely an upper limit for a slow machine.
    backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    auto *review = host(new ZodezerOvudEstimatePage(u"Five habits of calm founders"_s, kCarousel, std::nullopt, {}, {}));
    runTask(review->_generate());
    // The generating page comes in between and closes itself, so the wait is for the type of the
    // top page and not for a change of depth.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudResultPage *>(navigator->topPage()); },
                          std::chrono::seconds(60)));
    auto *result = navigator->topPage();
    EXPECT_TRUE(shownTexts(result).contains(u"Download all slides (.zip)"_s));
    EXPECT_TRUE(shownTexts(result).contains(u"Carousel generated"_s));
    int slides = 0;
    // Adds 1 for each label that is a result image and 0 for the others, so other labels on the
    // page do not disturb the count.
    for (auto *image : findAll<QLabel>(result))
        slides += image->objectName() == u"resultImage"_s;
    EXPECT_EQ(slides, 5);
}

TEST_F(ContentFlowLive, AWorkspaceCarouselIsInItsDraftsWithItsSlidesAndInProjects)
{
    backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    Workspace workspace;
    // The id comes from the backend, which must know the workspace for the draft to be stored. The
    // name is set by hand to match, since the page prints it.
    workspace.id = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Acme"_s}}));
    workspace.name = u"Acme"_s;
    auto *review = host(new ZodezerOvudEstimatePage(u"Five habits of calm founders"_s, kCarousel, workspace, {}, {}));
    runTask(review->_generate());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudResultPage *>(navigator->topPage()); },
                          std::chrono::seconds(60)));
    EXPECT_TRUE(shownTexts(navigator->topPage()).contains(u"Saved to Acme's drafts."_s));

    // What the page says holds: the carousel is a draft of the workspace, its slides the draft's media.
    const auto posts = runTask(ApiService::getSocialPosts(workspace.id));
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject draft = posts.first();
    EXPECT_EQ(draft.value(u"status"_s).toString(), u"draft"_s);
    const auto slides = draft.value(u"image_urls"_s).toArray();
    ASSERT_EQ(slides.size(), 5);
    // The single image of a draft has to be its first slide, so places that show one picture agree
    // with those that show all of them.
    EXPECT_EQ(draft.value(u"image_url"_s), slides.first());
    const QString id = draft.value(u"id"_s).toString();
    // The archive is built from the table and the id together. The same id is used again further
    // down for the project, under its other table.
    EXPECT_EQ(zip_archive::read(runTask(ZodezerOvudService::downloadSlidesZip(u"social_posts"_s, id))).entries.size(), 5);

    // Projects still lists it as a finished result, whose own archive holds the same slides.
    std::optional<QJsonObject> project;
    // Searched by the draft's id, because the draft and the project entry are the same piece of
    // content under one id.
    for (const QJsonObject &listed : runTask(ApiService::getProjects())) {
        if (listed.value(u"id"_s).toString() == id)
            project = listed;
    }
    ASSERT_TRUE(project);
    EXPECT_TRUE(projects::isGenerated(*project));
    // Arrays are equal if they hold the same addresses in the same order, so a reordered carousel
    // would fail as well.
    EXPECT_EQ(project->value(u"image_urls"_s).toArray(), slides);
    EXPECT_EQ(zip_archive::read(runTask(ZodezerOvudService::downloadSlidesZip(u"user_projects"_s, id))).entries.size(), 5);
}

TEST_F(ContentFlowLive, SlidesZipIsFetchedWithTheTokenAndHoldsEverySlide)
{
    backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    const auto started = runTask(ZodezerOvudService::generate({}, {}, kCarousel, u"Calm founders"_s, std::nullopt));
    // The record exists as soon as generating has started, before its slides do. That is why its
    // id can be used for polling.
    ASSERT_EQ(started.records.size(), 1);
    const QString id = started.records.first().value(u"id"_s).toString();
    // Fetches the record afresh on each call. A record that is not there yet counts as 0 slides,
    // so the wait goes on instead of failing.
    const auto slideCount = [&] {
        const auto record = runTask(ZodezerOvudService::fetchRecord(id, started.table, std::nullopt));
        return record ? record->value(u"image_urls"_s).toArray().size() : 0;
    };
    ASSERT_TRUE(waitUntil([&] { return slideCount() == 5; }, std::chrono::seconds(60)));
    const auto archive = runTask(ZodezerOvudService::downloadSlidesZip(started.table, id));
    const auto contents = zip_archive::read(archive);
    ASSERT_EQ(contents.entries.size(), 5);
    // Names count from 1 and are padded to two digits, which keeps the slides in order when the
    // files are sorted by name.
    EXPECT_EQ(contents.entries.last().name, u"slide_05.png"_s);

    // Another user is told the record does not exist.
    switchToNewUser();
    // Table and id are those of the download that has just succeeded, so the changed user is the
    // one difference. The wording does not reveal that the record exists.
    EXPECT_EQ(errorText(ZodezerOvudService::downloadSlidesZip(started.table, id)), "Record not found.");
}
