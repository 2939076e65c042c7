/*
 * Checks the four tools that send a video to the backend as a job: captions, shorts, dubbing and
 * automatic editing. The table tests call the shared functions that classify statuses, step the
 * progress and read results. The page tests script the server's answers first, open a page, fill
 * its form, press its button and wait for a status, then compare the requests sent and the widgets
 * shown. A job runs from the POST that returns its id, through polls of that id, to a result link
 * that is handed to a player. Fake players, made by a factory shared by the whole process, take
 * the place of real ones.
 */
#include "../media/media_fixture.h"
#include "Components/clip_player.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "Utils/file_content.h"
#include "Utils/web_link.h"
#include "VideoTools/dubbing_page.h"
#include "VideoTools/ghost_editor_page.h"
#include "VideoTools/kinetic_captions_page.h"
#include "VideoTools/repurpose_video_page.h"
#include "VideoTools/video_job_tool_table.h"
#include "Widgets/export_action_bar.h"
#include "support/widget_helpers.h"

#include "Utils/detached_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QToolButton>
#include <QClipboard>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using video_job_tool::JobStatus;

namespace {

// A player that loads at once, as a test asks.
class FakePlayer final : public ClipPlayer {
public:
    // The flag decides once, for the life of the player, whether initialise() ends in ready or in
    // failed.
    FakePlayer(bool loads, QObject *parent) : ClipPlayer(parent), _loads(loads) {}
    void initialise() override
    {
        // Queued, so the signal goes out from the event loop after initialise() has returned, as
        // it would from a player that needs time to load. With the player as context object, the
        // call is dropped if the player is deleted first.
        QMetaObject::invokeMethod(this, [this] { _loads ? emit ready(3.0) : emit failed(); }, Qt::QueuedConnection);
    }
    // The state is set before the signal, so a slot that asks isPlaying() sees the new value.
    void play() override { ++plays; _playing = true; emit playingChanged(true); }
    // Plays through to the end, as a real clip does.
    void finish() { _playing = false; emit playingChanged(false); emit ended(); }
    // Counts the calls of play(), whoever makes them, so a test can tell a restarted clip from one
    // that merely kept its state.
    int plays = 0;
    void pause() override { _playing = false; emit playingChanged(false); }
    void seek(qint64) override {}
    qint64 position() const override { return 0; }
    bool isPlaying() const override { return _playing; }
    // The view is a blank widget owned by its parent, enough for the page to lay out a preview.
    QWidget *createView(QWidget *parent) override { return new QWidget(parent); }

private:
    bool _loads;
    // finish() sets this to false before it emits ended(), so a slot that answers the end with
    // play() leaves it true again. The looping preview is checked that way.
    bool _playing = false;
};

// Base of the page tests. It always uses the scripted backend, so a test has to register its
// answers before it makes the page send anything.
class VideoJobToolTest : public media_testing::MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The service is a singleton: a workspace left by another test would end up in the
        // requests in place of "default".
        WorkspaceContextService::instance().resetForTesting();
        useScriptedBackend();
        // factory() returns a reference to one shared function, so the old one is kept here and
        // put back in TearDown().
        saved = ClipPlayer::factory();
        // Reads playersLoad each time a player is made, so a test can change it between two runs
        // of the same page. The function holds a pointer to this fixture and must not stay
        // installed once the test is over.
        ClipPlayer::factory() = [this](const QString &link, QObject *parent) -> ClipPlayer * {
            loaded.append(link);
            return new FakePlayer(playersLoad, parent);
        };
    }
    void TearDown() override
    {
        // Takes out the function that points to this fixture before the fixture goes away.
        ClipPlayer::factory() = saved;
        WorkspaceContextService::instance().resetForTesting();
        MediaTest::TearDown();
    }
    // Gives copies of the requests in the order received. The path must match exactly, so a job's
    // own path and its stream path are told apart.
    QList<ReceivedRequest> sent(const QString &path) const
    {
        QList<ReceivedRequest> out;
        for (const auto &request : scripted->requests())
            if (request.path == path)
                out.append(request);
        return out;
    }
    // Refuses the job's stream with a 404, which leaves the page to poll the job itself; the polls
    // are then answered one after another in the given order. Call it before the job is started.
    void followJob(const QString &id, QList<ScriptedAnswer> polls)
    {
        scripted->answer("GET", u"/jobs/"_s + id + u"/stream"_s, ScriptedAnswer::json(404, R"({"detail": "no"})"));
        scripted->answerInTurn("GET", u"/jobs/"_s + id, std::move(polls));
    }
    // Without a result the result_url key is left out and not sent empty, which is how a test
    // describes a finished job with no link. The result is always sent as a text, even when that
    // text is itself a JSON object.
    static ScriptedAnswer poll(const char *status, const char *result = nullptr)
    {
        QJsonObject object{{u"status"_s, QString::fromLatin1(status)}};
        if (result)
            object.insert(u"result_url"_s, QString::fromUtf8(result));
        return ScriptedAnswer::json(200, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    ClipPlayer::Factory saved;
    // The links players were made for, in order. It shows both which link the page loaded and that
    // it loaded it once.
    QStringList loaded;
    // Affects the players made after it is changed, not those that exist already.
    bool playersLoad = true;
};

class RepurposeTest : public VideoJobToolTest {
protected:
    // With no workspace id given, the page's requests carry "default".
    RepurposeVideoPage *open(const QString &workspaceId = {})
    {
        return show(new RepurposeVideoPage(workspaceId), QSize(900, 1100));
    }
    RepurposeVideoPage *page() const { return static_cast<RepurposeVideoPage *>(window); }
    // Presses the visible button and does not call the page's method, so the checks on the form
    // run as they do for a user.
    void generate() { findByObjectName<GradientButton>(page(), u"generateShortsButton"_s)->click(); }
};

class DubbingTest : public VideoJobToolTest {
protected:
    DubbingPage *open(const QString &workspaceId = {}) { return show(new DubbingPage(workspaceId), QSize(900, 1500)); }
    DubbingPage *page() const { return static_cast<DubbingPage *>(window); }
    // Returns right after the click. What the form refuses can be checked at once; what the server
    // answers has to be waited for.
    void start() { findByObjectName<GradientButton>(page(), u"startDubbingButton"_s)->click(); }
};

class GhostEditorTest : public VideoJobToolTest {
protected:
    GhostEditorPage *open(const QString &workspaceId = {})
    {
        return show(new GhostEditorPage(workspaceId), QSize(900, 1400));
    }
    GhostEditorPage *page() const { return static_cast<GhostEditorPage *>(window); }
    void process() { findByObjectName<GradientButton>(page(), u"processVideoButton"_s)->click(); }
};

class KineticTest : public VideoJobToolTest {
protected:
    KineticCaptionsPage *open(const QString &workspaceId = {})
    {
        return show(new KineticCaptionsPage(workspaceId), QSize(900, 1400));
    }
    KineticCaptionsPage *page() const { return static_cast<KineticCaptionsPage *>(window); }
    // The page opens on its file tab, so a test that wants to send a link clicks the link tab
    // before it calls this.
    void burn() { findByObjectName<GradientButton>(page(), u"burnCaptionsButton"_s)->click(); }
};

} // namespace

// Statuses are compared with their exact case, so "Completed" and an empty text are of the kind
// "other", the same as "queued". The eight cases must hold for each of the four tools.
TEST(VideoJobToolTable, FinishedStatusesAndUpdateKinds)
{
    using video_job_tool::UpdateKind;
    struct Case {
        const char *status;
        UpdateKind kind;
    };
    // Both tools finish on "done" and on the "completed" the backend sends.
    const Case cases[] = {{"done", UpdateKind::finished},     {"completed", UpdateKind::finished},
                          {"failed", UpdateKind::failed},     {"processing", UpdateKind::processing},
                          {"queued", UpdateKind::other},      {"unknown", UpdateKind::other},
                          {"Completed", UpdateKind::other},   {"", UpdateKind::other}};
    // The tools are tables that live elsewhere, so the loop goes over their addresses and copies
    // nothing.
    for (const auto *tool : {&video_job_tool::kineticCaptions(), &video_job_tool::repurposing(),
                             &video_job_tool::dubbing(), &video_job_tool::ghostEditing()})
        for (const auto &c : cases)
            EXPECT_EQ(video_job_tool::classify(*tool, QString::fromLatin1(c.status)), c.kind)
                << tool->screen.toStdString() << " " << c.status;
}

TEST(VideoJobToolTable, ProcessingUpdatesStepThroughTheStages)
{
    // What detail means depends on the tool: the target format for shorts, the preset for
    // captions, the names of the enabled modules for the automatic editor, and nothing for
    // dubbing.
    struct Case {
        const video_job_tool::ToolColumn *tool;
        const char *detail;
        int start;
        QList<int> percents;
        QStringList messages;
    };
    const QString download = u"Downloading source stream via yt-dlp..."_s;
    const QString extract = u"Extracting high-retention moments via Whisper transcription..."_s;
    const QString crop = u"Cropping to 1:1 & burning dynamic captions..."_s;
    // Three of the tools add 15 each time and stop at 92: 20, 35, 50, 65, 80, then 92 where 95
    // would be next, and 92 again. They never give less than 35, so a start from 0 yields 35 and
    // not 15. The caption tool moves between the fixed marks 45, 75 and 90 and stays at 90. No
    // tool reaches 100 this way; that figure is left to a finished job.
    const Case cases[] = {
        {&video_job_tool::repurposing(), "1:1", 20, {35, 50, 65, 80, 92, 92},
         {download, download, extract, extract, crop, crop}},
        {&video_job_tool::kineticCaptions(), "kinetic-cyberpunk", 20, {45, 75, 90, 90},
         {u"Transcribing phonemes with Gemini speech analysis..."_s,
          u"Generating dynamic kinetic typography with kinetic-cyberpunk preset..."_s,
          u"Compositing active word pop and exporting video deliverables..."_s,
          u"Compositing active word pop and exporting video deliverables..."_s}},
        // After a "queued" update the caption tool stands at 25: the next update gives 45.
        {&video_job_tool::kineticCaptions(), "kinetic-dravik", 25, {45}, {u"Transcribing phonemes with Gemini speech analysis..."_s}},
        {&video_job_tool::repurposing(), "9:16", 0, {35}, {download}},
        {&video_job_tool::dubbing(), "", 20, {35, 50, 65, 80, 92, 92},
         QStringList(6, u"Extracting audio, cloning voice, and running lip-sync..."_s)},
        // The automatic editor's message follows the modules that are on and the progress before.
        {&video_job_tool::ghostEditing(), "silence zoom sfx", 20, {35, 50, 65, 80, 92},
         {u"Running silence detection (VAD) & cutting dead air..."_s,
          u"Running silence detection (VAD) & cutting dead air..."_s,
          u"Aligning transcript & keyframing 1.15x zooms..."_s, u"Aligning transcript & keyframing 1.15x zooms..."_s,
          u"Layering whoosh and pop sound effect accents..."_s}},
        {&video_job_tool::ghostEditing(), "zoom", 20, {35, 50, 65, 80, 92},
         {u"Aligning transcript & keyframing 1.15x zooms..."_s, u"Aligning transcript & keyframing 1.15x zooms..."_s,
          u"Aligning transcript & keyframing 1.15x zooms..."_s, u"Aligning transcript & keyframing 1.15x zooms..."_s,
          u"Finalizing multi-layer video assembly..."_s}},
        {&video_job_tool::ghostEditing(), "sfx", 20, {35}, {u"Layering whoosh and pop sound effect accents..."_s}},
    };
    for (const auto &c : cases) {
        // Each case begins at its own start and feeds every result into the next call, as a page
        // does when updates follow one another.
        int progress = c.start;
        QList<int> percents;
        QStringList messages;
        for (qsizetype i = 0; i < c.percents.size(); ++i) {
            const auto next = video_job_tool::processingUpdate(*c.tool, progress, QString::fromLatin1(c.detail));
            // The assignment inside the call matters: the new percentage is recorded and also
            // becomes the start of the next step.
            percents.append(progress = next.percent);
            messages.append(next.message);
        }
        EXPECT_EQ(percents, c.percents) << c.tool->screen.toStdString() << " from " << c.start;
        EXPECT_EQ(messages, c.messages) << c.tool->screen.toStdString() << " from " << c.start;
    }
}

// A result text is either a link or, for a tool that reads JSON, an object that holds several
// links. These cases fix which texts give which links.
TEST(VideoJobToolTable, ResultLinksLinksAndTexts)
{
    // The json flag says whether the tool looks for an object in the text at all.
    struct Case {
        const char *name;
        QString text;
        bool json;
        video_job_tool::ResultLinks links;
    };
    // With the flag on, a text that is not JSON is taken as the video link, while JSON that is no
    // object gives no links: "42" and a quoted address must not end up as a video. An object
    // without a video still gives its subtitle link. With the flag off, the whole text is the
    // video link, even when it looks like an object.
    const Case cases[] = {
        {"a plain link", u"https://x/v.mp4"_s, true, {u"https://x/v.mp4"_s, {}, {}}},
        {"an object of links", uR"({"video_url":"https://x/v.mp4","srt_url":"https://x/c.srt"})"_s, true,
         {u"https://x/v.mp4"_s, u"https://x/c.srt"_s, {}}},
        {"an object without a video", uR"({"srt_url":"https://x/c.srt"})"_s, true, {{}, u"https://x/c.srt"_s, {}}},
        {"a list", u"[1, 2]"_s, true, {}},
        {"a number", u"42"_s, true, {}},
        {"a JSON text", u"\"https://x\""_s, true, {}},
        {"empty", {}, true, {}},
        {"a plain tool reads text only", uR"({"video_url":"a"})"_s, false, {uR"({"video_url":"a"})"_s, {}, {}}},
    };
    for (const auto &c : cases) {
        const auto links = video_job_tool::resultLinks(c.text, c.json);
        EXPECT_EQ(links.video, c.links.video) << c.name;
        EXPECT_EQ(links.srt, c.links.srt) << c.name;
        EXPECT_EQ(links.vtt, c.links.vtt) << c.name;
    }
}

TEST(VideoJobToolTable, SmallTexts)
{
    // The id is cut to 18 characters and the dots are added in any case, so a 10-character id is
    // shown whole and still followed by dots.
    EXPECT_EQ(video_job_tool::shortJobId(u"abcdefghij"_s), u"abcdefghij..."_s);
    EXPECT_EQ(video_job_tool::shortJobId(u"123456789012345678901234567890123456"_s), u"123456789012345678..."_s);
    // A megabyte is 1048576 bytes here, with one decimal: 1572864 / 1048576 = 1.5.
    EXPECT_EQ(video_job_tool::megabytes(12 * 1048576), u"12.0 MB"_s);
    EXPECT_EQ(video_job_tool::megabytes(1572864), u"1.5 MB"_s);
    // The leading "kinetic-" is dropped and the rest put in capitals; a hyphen further on stays.
    EXPECT_EQ(KineticCaptionsPage::presetBadge(u"kinetic-karaoke-glow"_s), u"KARAOKE-GLOW"_s);
    EXPECT_EQ(KineticCaptionsPage::presetBadge(u"kinetic-cyberpunk"_s), u"CYBERPUNK"_s);
    struct Link {
        const char *text;
        bool web;
    };
    // The scheme has to be there and be http or https, in either case of letters. A bare host such
    // as "a.b/watch?v=1" is refused and not completed.
    for (const auto &c : {Link{"https://a.b/v", true}, Link{"HTTP://a.b/v", true}, Link{"ftp://a.b/v", false},
                          Link{"a.b/watch?v=1", false}, Link{"javascript:alert(1)", false}, Link{"", false}})
        EXPECT_EQ(web_link::isWebLink(QString::fromLatin1(c.text)), c.web) << c.text;
    // The two tools word the same failure differently: the shorts tool removes the "Exception: "
    // in front, the caption tool keeps it inside its sentence.
    EXPECT_EQ(video_job_tool::transportFailure(video_job_tool::repurposing(), u"Exception: gone"_s), u"Network error: gone"_s);
    EXPECT_EQ(video_job_tool::transportFailure(video_job_tool::kineticCaptions(), u"Exception: gone"_s),
              u"Connection error: Exception: gone. Please verify network and backend connectivity."_s);
}

TEST_F(RepurposeTest, RefusesEmptyAndNonWebLinksBeforeSending)
{
    open();
    struct Case {
        QString link;
        QString message;
    };
    // A link of spaces counts as no link and gets the first message. A link without a scheme and
    // one with a scheme other than HTTP both get the second.
    const Case cases[] = {{u"   "_s, u"Please enter a YouTube or podcast video URL."_s},
                          {u"www.youtube.com/watch?v=1"_s, u"Please enter a valid HTTP or HTTPS video URL."_s},
                          {u"ftp://host/video.mp4"_s, u"Please enter a valid HTTP or HTTPS video URL."_s}};
    for (const auto &c : cases) {
        // The same page serves all three cases, which works because a refused form leaves the
        // status idle.
        page()->urlField()->setText(c.link);
        generate();
        EXPECT_EQ(currentVSnackBar(page())->message(), c.message);
        EXPECT_EQ(page()->status(), JobStatus::idle);
    }
    // Gives a request that should not exist the time to reach the server; without the wait the
    // check below could pass too early.
    pump(30);
    EXPECT_TRUE(sent(u"/repurposer/generate-shorts"_s).isEmpty());
}

TEST_F(RepurposeTest, SendsTheFormWithPrivacyHeadersAndFinishesOnCompleted)
{
    // Covers a whole run, from the form to the reset after it, with one job id that the page must
    // follow.
    scripted->answer("POST", u"/repurposer/generate-shorts"_s, ScriptedAnswer::json(200, R"({"job_id": "job-1234567890"})"));
    // A "queued" between two "processing" answers must neither end the job nor stop the polling.
    followJob(u"job-1234567890"_s, {poll("processing"), poll("queued"), poll("processing"),
                                     poll("completed", "https://cdn.example/short.mp4")});
    // The setting is changed by a detached task, so the loop is pumped to let it finish before the
    // page sends its request.
    detached_task::runDetached(StudioPrivacyService::instance().setIncognitoMode(true), u"test"_s);
    pump(20);
    open();
    // The spaces around the link must be missing from the request, though the field itself may
    // keep them.
    page()->urlField()->setText(u"  https://www.youtube.com/watch?v=abc  "_s);
    findByObjectName<QPushButton>(page(), u"format-1:1"_s)->click();
    generate();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::completed; }));

    const auto requests = sent(u"/repurposer/generate-shorts"_s);
    ASSERT_EQ(requests.size(), 1);
    // Compares the whole object, so a key too many fails as surely as a wrong value. The workspace
    // is "default" because the page was opened without one.
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object(),
              (QJsonObject{{u"workspace_id"_s, u"default"_s},
                           {u"video_url"_s, u"https://www.youtube.com/watch?v=abc"_s},
                           {u"target_format"_s, u"1:1"_s}}));
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-1");
    EXPECT_EQ(requests[0].header("x-incognito-mode"), "true");
    EXPECT_EQ(page()->result().video, u"https://cdn.example/short.mp4"_s);
    // Processing updates stop at 92, so 100 shows that the job was really finished.
    EXPECT_EQ(page()->progress(), 100);
    EXPECT_EQ(page()->progressMessage(), u"Shorts generation complete! Ready to view."_s);
    // Once the result is in, the page must have let go of the job and ask for it no more.
    EXPECT_FALSE(page()->isFollowing());
    // One entry means one player: showing the result must not load the clip twice.
    EXPECT_EQ(loaded, QStringList{u"https://cdn.example/short.mp4"_s});
    // The status is completed before the player is ready, so the controller needs a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return page()->videoController() != nullptr; }));
    EXPECT_FALSE(page()->videoController()->isPlaying()) << "loaded, not started";
    EXPECT_TRUE(isShown(findLabel(page(), u"High-retention vertical clip cropped to 1:1"_s)));
    auto *toggle = findByObjectName<QWidget>(page(), u"previewPlayPause"_s);
    ASSERT_NE(toggle, nullptr);

    findByObjectName<QToolButton>(page(), u"copyVideoLinkButton"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://cdn.example/short.mp4"_s);
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Short video link copied to clipboard!"_s);

    // Going back to the form keeps the link and the format for another run but drops the job id
    // and its progress.
    findByObjectName<QPushButton>(page(), u"repurposeAnotherButton"_s)->click();
    EXPECT_EQ(page()->status(), JobStatus::idle);
    EXPECT_EQ(page()->urlField()->text().trimmed(), u"https://www.youtube.com/watch?v=abc"_s);
    EXPECT_EQ(page()->targetFormat(), u"1:1"_s);
    EXPECT_EQ(page()->progressMessage(), u"Initializing"_s);
    EXPECT_FALSE(page()->jobId());
}

// The page must never show the source video as if it were the result, so an answer with nothing to
// show counts as a failure, even with status 200.
TEST_F(RepurposeTest, AnswersWithoutAResultEndOnTheFailedCard)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QString error;
    };
    // An empty error marks the case whose exact text depends on the JSON parser; there, only the
    // "Network error: " in front is checked. The shorts tool refuses a job id that is a number,
    // unlike the caption tool, which follows job 77 further down.
    const Case cases[] = {
        {"a 200 without job or result", 200, "{}", u"The server returned no result."_s},
        {"a job id that is not a text", 200, R"({"job_id": 12})", u"Network error: job_id is not a text"_s},
        {"a body that is not JSON", 200, "<html>", {}},
        {"a refusal with a detail", 422, R"({"detail": "That link is not served here."})", u"That link is not served here."_s},
        {"a refusal without one", 500, "oops", u"Failed to start repurposing (HTTP 500). Please try again."_s},
    };
    open();
    page()->urlField()->setText(u"https://www.youtube.com/watch?v=abc"_s);
    for (const auto &c : cases) {
        scripted->answer("POST", u"/repurposer/generate-shorts"_s, ScriptedAnswer::json(c.status, c.body));
        // The page is reused, so the failed status of the previous case has to be cleared first.
        // Otherwise the wait below would be met at once by the old failure.
        page()->_resetForm();
        generate();
        ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::failed; })) << c.name;
        if (!c.error.isEmpty())
            EXPECT_EQ(page()->errorMessage().value_or(QString()), c.error) << c.name;
        else
            EXPECT_TRUE(page()->errorMessage().value_or(QString()).startsWith(u"Network error: "_s)) << c.name;
        EXPECT_TRUE(page()->result().video.isEmpty()) << c.name << ": the source is never the result";
    }
    // A finished job without a link fails the same way.
    scripted->answer("POST", u"/repurposer/generate-shorts"_s, ScriptedAnswer::json(200, R"({"job_id": "j-2"})"));
    // The job itself succeeds here, and it is the missing result_url in its last answer that makes
    // the page fail.
    followJob(u"j-2"_s, {poll("done")});
    page()->_resetForm();
    generate();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::failed; }));
    EXPECT_EQ(page()->errorMessage().value_or(QString()), u"The server returned no result."_s);
    EXPECT_TRUE(isShown(findLabel(page(), u"Repurposing Failed"_s)));
}

TEST_F(RepurposeTest, AFailedPreviewShowsTheNoticeAndARetryClearsIt)
{
    // Set before the page asks for a player, so the first one made reports failed.
    playersLoad = false;
    // The answer holds a result and no job id, so the page finishes without following anything and
    // no polls need to be scripted.
    scripted->answer("POST", u"/repurposer/generate-shorts"_s,
                     ScriptedAnswer::json(200, R"({"result_url": "https://cdn.example/a.mp4"})"));
    open();
    page()->urlField()->setText(u"https://www.youtube.com/watch?v=abc"_s);
    generate();
    // The job has succeeded and only its preview has not, so the page offers the clip for another
    // player and does not show the failed card.
    ASSERT_TRUE(waitUntil([&] { return page()->videoFailed(); }));
    EXPECT_TRUE(isShown(findLabel(page(), u"Short ready — open in external player"_s)));
    // The player that failed is not revived: the next run makes a new one, which reads this value.
    playersLoad = true;
    findByObjectName<QPushButton>(page(), u"repurposeAnotherButton"_s)->click();
    EXPECT_FALSE(page()->videoFailed());
    generate();
    ASSERT_TRUE(waitUntil([&] { return page()->videoController() != nullptr; }));
    EXPECT_FALSE(page()->videoFailed());
}

TEST_F(RepurposeTest, ClosingWhileAJobRunsStopsFollowingIt)
{
    scripted->answer("POST", u"/repurposer/generate-shorts"_s, ScriptedAnswer::json(200, R"({"job_id": "j-3"})"));
    // The stream request is left without an answer, so the page is still following the job when it
    // is closed.
    scripted->answer("GET", u"/jobs/j-3/stream"_s, ScriptedAnswer::never());
    open();
    page()->urlField()->setText(u"https://www.youtube.com/watch?v=abc"_s);
    generate();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::queued; }));
    EXPECT_TRUE(page()->isFollowing());
    EXPECT_TRUE(isShown(findLabel(page(), u"Job ID: j-3..."_s)));
    // Deletes the page in mid-job. The pointer is cleared so that nothing reaches for the deleted
    // page through it afterwards.
    delete window;
    window = nullptr;
    // Lets pending timers and replies run. There is no value to compare: the test passes if none
    // of them touches the deleted page.
    pump(60);
    SUCCEED();
}

TEST_F(KineticTest, SendsALinkAsJsonAndShowsTheRenderedPreset)
{
    // This tool accepts a job id that is a number and follows it as the text "77", hence the path
    // scripted below.
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id": 77})"));
    // The result_url here is a text that contains a JSON object, from which the page has to take
    // the video and subtitle links.
    followJob(u"77"_s, {poll("processing"),
                        poll("completed", R"({"video_url":"https://cdn.example/c.mp4","srt_url":"https://cdn.example/c.srt"})")});
    open(u"ws-9"_s);
    findByObjectName<QPushButton>(page(), u"urlTab"_s)->click();
    // Pressed while the link field is still empty, to get the refusal. The single request counted
    // below shows that this click sent nothing.
    burn();
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Please enter a video URL to caption."_s);
    findByObjectName<QPushButton>(page(), u"preset-kinetic-karaoke-glow"_s)->click();
    findByObjectName<QPushButton>(page(), u"sampleChip"_s)->click();
    EXPECT_TRUE(page()->urlField()->text().endsWith(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s));
    burn();
    // Checked right after the click, before any answer: the button must be off from that moment,
    // or a second click would start a second job.
    EXPECT_FALSE(findByObjectName<GradientButton>(page(), u"burnCaptionsButton"_s)->isActionable());
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::completed; }));

    const auto requests = sent(u"/captions/generate"_s);
    ASSERT_EQ(requests.size(), 1);
    const auto body = QJsonDocument::fromJson(requests[0].body).object();
    // The count of keys catches a field that is missing or added, while the values below are
    // checked only where the test has something to say about them.
    EXPECT_EQ(body.keys().size(), 7);
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"ws-9"_s);
    EXPECT_EQ(body.value(u"effect"_s).toString(), u"kinetic-karaoke-glow"_s);
    EXPECT_TRUE(body.value(u"show_bg"_s).isBool());
    EXPECT_TRUE(body.value(u"auto_emojis"_s).toBool());
    EXPECT_EQ(page()->result().srt, u"https://cdn.example/c.srt"_s);
    // A download button is shown just for the links the result holds: it has an SRT link and no
    // VTT link, so one button exists and the other does not.
    EXPECT_NE(findByObjectName<QWidget>(page(), u"downloadSrtButton"_s), nullptr);
    EXPECT_EQ(findByObjectName<QWidget>(page(), u"downloadVttButton"_s), nullptr);
    ASSERT_TRUE(waitUntil([&] { return page()->videoController() != nullptr; }));
    EXPECT_TRUE(page()->videoController()->isPlaying()) << "the caption preview plays at once";
    // At its end it plays again: the preview loops.
    auto *player = static_cast<FakePlayer *>(page()->videoController());
    // Taken after the preview has started by itself, so the difference counts the restart alone.
    // Nothing is waited for, because the page answers the player's end within the finish() call.
    const int plays = player->plays;
    player->finish();
    EXPECT_EQ(player->plays, plays + 1);
    EXPECT_TRUE(player->isPlaying());
    // The badge names what was rendered, not what is picked afterwards.
    findByObjectName<QPushButton>(page(), u"preset-kinetic-cyberpunk"_s)->click();
    // The preset was changed after the run, but the finished card must still name the one that was
    // sent.
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"presetBadge"_s)->text(), u"KARAOKE-GLOW"_s);
}

// The form stays above the job's card here, so the page scrolls the card into view when it comes:
// a failure is seen without looking for it.
TEST_F(KineticTest, AFailureBelowTheFormIsScrolledIntoView)
{
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(500, R"({"detail": "Renderer offline"})"));
    // At 600 pixels the window is much lower than in the other tests, which leaves the card below
    // the visible part unless the page scrolls.
    show(new KineticCaptionsPage(u"ws-9"_s), QSize(900, 600));
    findByObjectName<QPushButton>(page(), u"urlTab"_s)->click();
    findByObjectName<QPushButton>(page(), u"sampleChip"_s)->click();
    burn();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::failed; }));
    QWidget *card = nullptr;
    // The card appears only after the failure, and scrolling may take a few turns of the loop, so
    // both are looked for again on each try.
    ASSERT_TRUE(waitUntil([&] {
        card = findByObjectName<QWidget>(page(), u"errorCard"_s);
        if (!card)
            return false;
        auto *scroll = page()->findChild<QScrollArea *>();
        // Turns the card's top left corner into the viewport's coordinates: 0 is the upper edge, a
        // negative value is scrolled past, and a value of the viewport's height or more is still
        // below.
        const QPoint top = card->mapTo(scroll->viewport(), QPoint(0, 0));
        return top.y() >= 0 && top.y() < scroll->viewport()->height();
    })) << "the failed card stays below the window";
}

// The result grows by its preview once the player is ready: the page brings the whole card into
// view where it fits, and its top to the top where it does not.
TEST_F(KineticTest, AResultBelowTheFormIsBroughtWhollyIntoView)
{
    // Runs with a taller and a lower window. Which of the two rules below applies is decided by
    // the measured heights, not by these numbers.
    for (const int height : {700, 420}) {
        SCOPED_TRACE(height);
        scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id": 78})"));
        // The first poll already reports the end, so the test gets to the result without
        // processing steps.
        followJob(u"78"_s, {poll("completed", R"({"video_url":"https://cdn.example/c.mp4","srt_url":"https://cdn.example/c.srt"})")});
        show(new KineticCaptionsPage(u"ws-9"_s), QSize(900, height));
        findByObjectName<QPushButton>(page(), u"urlTab"_s)->click();
        findByObjectName<QPushButton>(page(), u"sampleChip"_s)->click();
        burn();
        ASSERT_TRUE(waitUntil([&] { return page()->videoController() != nullptr; }));
        auto *scroll = page()->findChild<QScrollArea *>();
        // Gives the card's rectangle in the viewport's coordinates, or an empty one while there is
        // no card. It measures afresh on each call, as the card moves and grows.
        const auto place = [&] {
            auto *card = findByObjectName<QWidget>(page(), u"completedCard"_s);
            return card ? QRect(card->mapTo(scroll->viewport(), QPoint()), card->size()) : QRect();
        };
        ASSERT_TRUE(waitUntil([&] {
            auto *preview = findByObjectName<QWidget>(page(), u"previewView"_s);
            const QRect card = place();
            // Judged once the card is laid out with its preview's picture (200 high at least) in it.
            if (!preview || card.isEmpty() || preview->height() < 200)
                return false;
            // A card lower than the viewport must lie inside it from top to bottom. One that is as
            // high or higher cannot, so its top has to stand within the first 40 pixels, where the
            // reader starts.
            if (card.height() < scroll->viewport()->height())
                return card.top() >= 0 && card.bottom() < scroll->viewport()->height();
            return card.top() >= 0 && card.top() < 40;
        })) << "the card stands at " << place().top() << ".." << place().bottom() << " in a viewport of "
            << scroll->viewport()->height();
        // The next height opens a page of its own, so this one is removed first and its pointer
        // cleared.
        delete window;
        window = nullptr;
    }
}

// The pick area's hint has the area's width, so it stays on one line where it fits.
TEST_F(KineticTest, ThePickAreaHintStaysOnOneLineWhereItFits)
{
    open();
    pump(20);
    QLabel *hint = nullptr;
    // The label is found by how its text begins.
    for (auto *label : page()->findChildren<QLabel *>())
        if (label->text().startsWith(u"MP4, MOV up to 80MB"_s))
            hint = label;
    ASSERT_NE(hint, nullptr);
    // Makes sure that the text fits the label's width in the first place; if it did not, a second
    // line would be right and the next check would say nothing.
    ASSERT_GT(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text()));
    // Less than two line spacings means one line: with a spacing of 16, say, any height below 32
    // passes.
    EXPECT_LT(hint->height(), 2 * hint->fontMetrics().lineSpacing());
}

// The form sends a file as multipart data and not as JSON, so the checks look for pieces of the
// raw body.
TEST_F(KineticTest, UploadsStreamTheFileWithItsTypeAndEmojiChoice)
{
    QTemporaryDir dir;
    const auto path = dir.filePath(u"clip.mov"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The job id is present but empty, which must count the same as none.
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id": ""})"));
    open();
    // Pressed before a file is picked: the page opens on the file tab and asks for a file, not for
    // a link.
    burn();
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Please select a video file to caption."_s);
    // Stands in for the user's choice in the file dialog that the next click opens.
    facilities.fileSelector->openAnswer = path;
    findByObjectName<QPushButton>(page(), u"pickVideoArea"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page()->selectedFile().has_value(); }));
    // 4096 bytes are about 0.004 MB, shown with one decimal as 0.0.
    EXPECT_TRUE(isShown(findLabel(page(), u"0.0 MB"_s)));
    findByObjectName<QCheckBox>(page(), u"autoEmojiSwitch"_s)->setChecked(false);
    burn();
    // An empty job id with no result: nothing was made, and nothing is shown as made.
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::failed; }));
    EXPECT_EQ(page()->errorMessage().value_or(QString()), u"The server returned no result."_s);
    const auto requests = sent(u"/captions/generate"_s);
    ASSERT_EQ(requests.size(), 1);
    const QByteArray body = requests[0].body;
    EXPECT_TRUE(requests[0].header("Content-Type").startsWith("multipart/form-data"));
    // In multipart data an empty line parts a field's headers from its value. Looking for name,
    // empty line and value together proves that "false" belongs to this field.
    EXPECT_TRUE(body.contains("name=\"auto_emojis\"\r\n\r\nfalse"));
    EXPECT_TRUE(body.contains("name=\"show_bg\"\r\n\r\ntrue"));
    EXPECT_TRUE(body.contains("filename=\"clip.mov\""));
    // The type follows from the .mov ending, as the content is nothing but the letter x.
    EXPECT_TRUE(body.contains("Content-Type: video/quicktime"));
    // The 4096 bytes must arrive in one unbroken run, with nothing added or lost.
    EXPECT_TRUE(body.contains(QByteArray(4096, 'x')));

    // Larger than the backend takes: refused before anything is sent.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file grows by resizing, with no need to write its content. It was picked while it was
    // small, so the page can refuse it only if it looks at the size again when the button is
    // pressed. One byte over the limit is enough.
    ASSERT_TRUE(file.resize(video_job_tool::maxUploadBytes + 1));
    file.close();
    burn();
    EXPECT_TRUE(currentVSnackBar(page())->message().contains(u"the server takes videos up to 200.0 MB"_s));
    pump(30);
    // Still the one request from before: the oversized file was stopped in the page.
    EXPECT_EQ(sent(u"/captions/generate"_s).size(), 1);
}

// Each tool that takes a link also takes the user's own file: it goes up to the backend, whose
// link then stands in the field for the tool to read.
TEST_F(VideoJobToolTest, UploadsTheUsersOwnVideoAndPutsItsStoredLinkInTheField)
{
    QTemporaryDir dir;
    const auto path = dir.filePath(u"my talk.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An MP4's opening box, then the picture's bytes.
    const QByteArray video = QByteArray::fromHex("00000018667479706d703432000000006d70343269736f6d") + QByteArray(2048, 'v');
    file.write(video);
    file.close();
    // The name ends like a video's but the content is plain text, so only a look at the content
    // can refuse it.
    const auto notVideo = dir.filePath(u"notes.mp4"_s);
    QFile text(notVideo);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some notes, no picture\n");
    text.close();
    const QString stored = u"http://127.0.0.1:1/editor/renders/abc.mp4"_s;
    // Holds functions and not pages, so that each page is made in its own pass, after the answers
    // for it are set.
    const std::pair<const char *, std::function<QWidget *()>> tools[] = {
        {"dubbing", [] { return new DubbingPage(u"ws-1"_s); }},
        {"ghost editor", [] { return new GhostEditorPage(u"ws-1"_s); }},
        {"repurpose", [] { return new RepurposeVideoPage(u"ws-1"_s); }},
    };
    for (const auto &[name, make] : tools) {
        // Set anew for each tool, because the end of the pass replaces it with a refusal.
        scripted->answer("POST", u"/editor/media"_s,
                         ScriptedAnswer::json(200, QJsonDocument(QJsonObject{{u"url"_s, stored}, {u"kind"_s, u"video"_s}})
                                                       .toJson(QJsonDocument::Compact)));
        delete window;
        // Cast to the common base, which is all the checks need: the upload button and the link
        // field are the same for the three tools.
        auto *page = static_cast<VideoJobToolPage *>(show(make(), QSize(900, 1400)));
        // The server keeps its requests over all passes, so each tool is measured against the
        // count before it.
        const auto before = sent(u"/editor/media"_s).size();
        facilities.fileSelector->openAnswer = path;
        findByObjectName<QPushButton>(page, u"uploadVideoButton"_s)->click();
        // The stored link from the answer must replace the local path; the backend cannot read a
        // file by its path on the user's machine.
        ASSERT_TRUE(waitUntil([&] { return page->urlField()->text() == stored; })) << name;
        EXPECT_EQ(currentVSnackBar(page)->message(), u"my talk.mp4 uploaded."_s) << name;
        const auto uploads = sent(u"/editor/media"_s);
        ASSERT_EQ(uploads.size(), before + 1) << name;
        // The body is searched for the whole content, opening bytes included, to show that the
        // file went up unchanged.
        EXPECT_TRUE(uploads.last().body.contains(video)) << name;
        // The button has to be usable again, as the steps below press it three more times.
        EXPECT_TRUE(findByObjectName<QPushButton>(page, u"uploadVideoButton"_s)->isEnabled()) << name;

        // One clear button, the field's own, stands at the end of a filled link field.
        EXPECT_TRUE(page->urlField()->clearButtonVisible()) << name;
        // Counts visible buttons that are named "Clear" to assistive tools. The field's own is
        // checked above, and any counted here would be a second one beside it.
        int otherClears = 0;
        for (auto *button : findAll<QAbstractButton>(page))
            otherClears += button->isVisibleTo(page) && button->accessibleName() == u"Clear"_s ? 1 : 0;
        EXPECT_EQ(otherClears, 0) << name;

        // A file named like a video that holds text is refused before anything is sent.
        facilities.fileSelector->openAnswer = notVideo;
        findByObjectName<QPushButton>(page, u"uploadVideoButton"_s)->click();
        // The message of the successful upload may still be showing, so the wait is for it to
        // change and not for a snack bar to appear.
        ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(page)->message() != u"my talk.mp4 uploaded."_s; })) << name;
        EXPECT_EQ(currentVSnackBar(page)->message(), file_content::refusalText(u"notes.mp4"_s, file_content::Kind::video))
            << name;
        EXPECT_EQ(sent(u"/editor/media"_s).size(), before + 1) << name;
        // A file refused in the page must not disturb the link stored by the upload before.
        EXPECT_EQ(page->urlField()->text(), stored) << name;
        // Back to the proper video, so that the next refusal comes from the server and not from
        // the check of the content.
        facilities.fileSelector->openAnswer = path;

        // A refused file leaves the field as it was and says why.
        scripted->answer("POST", u"/editor/media"_s, ScriptedAnswer::json(413, R"({"detail": "The video is too large."})"));
        // Differs from the stored link, so a field overwritten by a failed upload would be
        // noticed.
        page->urlField()->setText(u"https://example.com/kept.mp4"_s);
        findByObjectName<QPushButton>(page, u"uploadVideoButton"_s)->click();
        ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(page)->message().startsWith(u"Upload failed: "_s); })) << name;
        EXPECT_TRUE(currentVSnackBar(page)->message().contains(u"The video is too large."_s)) << name;
        EXPECT_EQ(page->urlField()->text(), u"https://example.com/kept.mp4"_s) << name;

        // Closing the dialog uploads nothing.
        facilities.fileSelector->openAnswer = std::nullopt;
        // Counted again here, since the refused upload above did reach the server and added a
        // request.
        const auto sentSoFar = sent(u"/editor/media"_s).size();
        findByObjectName<QPushButton>(page, u"uploadVideoButton"_s)->click();
        pump(30);
        EXPECT_EQ(sent(u"/editor/media"_s).size(), sentSoFar) << name;
    }
}

TEST_F(DubbingTest, SendsTheLanguageAndTheSwitchesAndFinishesOnCompleted)
{
    // The id has 36 characters, long enough for the job card to shorten it to 18 and three dots.
    scripted->answer("POST", u"/dubbing/generate"_s,
                     ScriptedAnswer::json(200, R"({"job_id": "123456789012345678901234567890123456"})"));
    followJob(u"123456789012345678901234567890123456"_s,
              {poll("processing"), poll("completed", "https://cdn.example/dubbed.mp4")});
    detached_task::runDetached(StudioPrivacyService::instance().setIncognitoMode(true), u"test"_s);
    pump(20);
    open(u"ws-7"_s);
    struct Refused {
        QString link;
        QString message;
    };
    // One page goes through all three refusals in turn; each must leave it idle and able to start.
    for (const auto &c : {Refused{u"   "_s, u"Please enter a video URL to dub."_s},
                          Refused{u"ftp://host/video.mp4"_s, u"Please enter a valid HTTP or HTTPS video URL."_s},
                          Refused{u"video.mp4"_s, u"Please enter a valid HTTP or HTTPS video URL."_s}}) {
        page()->urlField()->setText(c.link);
        start();
        EXPECT_EQ(currentVSnackBar(page())->message(), c.message);
        EXPECT_EQ(page()->status(), JobStatus::idle);
    }
    // Spanish is chosen before the user picks anything; the badge and the text on voice cloning
    // must then follow the new choice.
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"languageBadge"_s)->text(), u"🇪🇸 Spanish"_s);
    findByObjectName<QPushButton>(page(), u"sampleVideoButton"_s)->click();
    findByObjectName<QPushButton>(page(), u"language-ja"_s)->click();
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"languageBadge"_s)->text(), u"🇯🇵 Japanese"_s);
    EXPECT_TRUE(isShown(findLabel(page(), u"<b>Neural Voice Cloning: </b>Generates natural translated speech in Japanese."_s)));
    // The one switch that is changed. The other two keep their starting value, so the body below
    // expects true for them.
    findByObjectName<QCheckBox>(page(), u"lipSyncSwitch"_s)->setChecked(false);
    start();
    // Either status will do: the first poll may already have moved the job from queued to
    // processing when the test looks.
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::queued || page()->status() == JobStatus::processing; }));
    EXPECT_TRUE(isShown(findLabel(page(), u"Job ID: 123456789012345678..."_s)));
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::completed; }));

    const auto requests = sent(u"/dubbing/generate"_s);
    ASSERT_EQ(requests.size(), 1);
    const auto body = QJsonDocument::fromJson(requests[0].body).object();
    // Compared as a whole, so the language code, the three switches and the absence of other keys
    // are checked together.
    EXPECT_EQ(body, (QJsonObject{{u"workspace_id"_s, u"ws-7"_s},
                                 {u"video_url"_s, video_job_tool::sampleLink(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
                                 {u"target_language"_s, u"ja"_s},
                                 {u"voice_cloning"_s, true},
                                 {u"lip_sync"_s, false},
                                 {u"preserve_background"_s, true}}));
    EXPECT_EQ(requests[0].header("x-incognito-mode"), "true");
    EXPECT_EQ(page()->progressMessage(), u"Dubbing complete! Video ready."_s);
    EXPECT_TRUE(isShown(findLabel(page(), u"Successfully dubbed to 🇯🇵 Japanese"_s)));
    findByObjectName<QToolButton>(page(), u"copyVideoLinkButton"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://cdn.example/dubbed.mp4"_s);
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Dubbed video link copied to clipboard!"_s);
    findByObjectName<QPushButton>(page(), u"dubAnotherButton"_s)->click();
    EXPECT_EQ(page()->status(), JobStatus::idle);
    // Language and switches belong to the form, not to the job, so another run starts with the
    // same choices.
    EXPECT_EQ(page()->selectedLanguage().languageCode, u"ja"_s);
    EXPECT_FALSE(page()->lipSync()) << "a reset keeps the switches";
}

TEST_F(DubbingTest, FailuresShowTheirTextOnTheFailedCard)
{
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QString error;
    };
    // A detail from the server is shown as it is. Without one the tool's own sentence is used with
    // the HTTP status in it, and a job id of the wrong type is reported as a network error.
    const Case cases[] = {
        {"a refusal with a detail", 422, R"({"detail": "This server reads only videos it stores."})",
         u"This server reads only videos it stores."_s},
        {"a refusal without one", 500, "oops", u"Failed to queue dubbing (HTTP 500). Please try again."_s},
        {"a job id that is a number", 200, R"({"job_id": 5})", u"Network error: job_id is not a text"_s},
    };
    open();
    page()->urlField()->setText(u"https://cdn.example/talk.mp4"_s);
    for (const auto &c : cases) {
        scripted->answer("POST", u"/dubbing/generate"_s, ScriptedAnswer::json(c.status, c.body));
        // Clears the failure of the case before, so that the wait below is met by the new one.
        page()->_resetForm();
        start();
        ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::failed; })) << c.name;
        EXPECT_EQ(page()->errorMessage().value_or(QString()), c.error) << c.name;
        EXPECT_TRUE(isShown(findLabel(page(), u"Dubbing Failed"_s))) << c.name;
    }
    // A job that fails without its own text shows the tool's.
    scripted->answer("POST", u"/dubbing/generate"_s, ScriptedAnswer::json(200, R"({"job_id": "d-1"})"));
    // The last answer says "failed" and gives no reason, so the page has to supply the text
    // itself.
    followJob(u"d-1"_s, {poll("failed")});
    // The failed card's button sends the form again without a call of start(), which leads to the
    // scripted job above.
    findByObjectName<QPushButton>(page(), u"tryAgainButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] {
        // The page already shows a failure, so the text is awaited and not the status. While there
        // is no error text, the comparison is simply false.
        return page()->errorMessage() == u"Dubbing job failed during neural speech synthesis."_s;
    }));
}

TEST_F(GhostEditorTest, ChecksTheLinkBeforeTheModulesAndSendsEverySwitch)
{
    scripted->answer("POST", u"/ghost-editor/process"_s, ScriptedAnswer::json(200, R"({"job_id": "g-1"})"));
    followJob(u"g-1"_s, {poll("processing"), poll("done", "https://cdn.example/edited.mp4")});
    open();
    // Switches off the three modules while the link is empty too, so the form has two faults at
    // once.
    for (const char *name : {"removeSilenceBox", "autoZoomBox", "addSfxBox"})
        findByObjectName<QCheckBox>(page(), QString::fromLatin1(name))->setChecked(false);
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"modulesCounter"_s)->text(), u"0 of 3 active"_s);
    process();
    // With both faults present the message about the link wins. After the sample link is filled
    // in, the same click brings up the one about the modules.
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Please enter a video URL to process."_s);
    findByObjectName<QPushButton>(page(), u"sampleVideoButton"_s)->click();
    process();
    EXPECT_EQ(currentVSnackBar(page())->message(),
              u"Please enable at least one editing feature (Silence removal, Auto-zoom, or SFX)."_s);
    // Time for a wrongly sent request to arrive, so that the empty list below means something.
    pump(30);
    EXPECT_TRUE(sent(u"/ghost-editor/process"_s).isEmpty());

    // The whole row toggles its module.
    QTest::mouseClick(findByObjectName<QWidget>(page(), u"addSfxBoxRow"_s), Qt::LeftButton);
    EXPECT_TRUE(page()->addSfx());
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"modulesCounter"_s)->text(), u"1 of 3 active"_s);
    process();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == JobStatus::completed; }));
    const auto requests = sent(u"/ghost-editor/process"_s);
    ASSERT_EQ(requests.size(), 1);
    // Modules that are off are sent as false and not left out, so the server sees a value for each
    // of them.
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object(),
              (QJsonObject{{u"workspace_id"_s, u"default"_s},
                           {u"video_url"_s, video_job_tool::sampleLink(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
                           {u"auto_zoom"_s, false},
                           {u"remove_silence"_s, false},
                           {u"add_sfx"_s, true}}));
    EXPECT_EQ(page()->progressMessage(), u"Ghost editing complete! Video ready."_s);
    // One badge, the one for the module that ran.
    QStringList badges;
    // Hidden badges are passed over, so that only what the user sees on the finished card is
    // compared.
    for (auto *badge : page()->findChildren<QLabel *>(u"appliedBadge"_s))
        if (isShown(badge))
            badges << badge->text();
    EXPECT_EQ(badges, QStringList{u"🔊 Whoosh & Pop SFX"_s});
    auto *bar = findByObjectName<ExportActionBar>(page(), u"exportActionBar"_s);
    ASSERT_NE(bar, nullptr);
    bar->button(u"Copy"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), u"https://cdn.example/edited.mp4"_s);
    // The module chosen for the first run is still on after the return to the form, so the counter
    // stays at 1.
    findByObjectName<QPushButton>(page(), u"processAnotherButton"_s)->click();
    EXPECT_EQ(page()->status(), JobStatus::idle);
    EXPECT_EQ(findByObjectName<QLabel>(page(), u"modulesCounter"_s)->text(), u"1 of 3 active"_s);
}
