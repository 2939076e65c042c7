/*
 * Follows the faceless video page from its form, through the job it starts, to a link or an error
 * text. The page posts the form, receives a job id and keeps asking for that job until an answer
 * ends it; the scripted tests supply those answers and compare the request body, the state and the
 * shown texts. A backend has to be selected before the page is hosted. The last test has the local
 * backend build a real video.
 */
#include "motion_fixture.h"

#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Inputs/v_dropdown.h"

#include <QPlainTextEdit>
#include <QSlider>

using namespace Qt::StringLiterals;
using namespace testing_support;
using motion_testing::StudioTest;
using FacelessState = FacelessVideoPage::_PageState;

namespace {

class FacelessPageTest : public StudioTest {
protected:
    // The backend is selected before the page exists, so requests made at start-up already reach
    // it. A test that needs an answer ready for those requests does these two steps itself and
    // registers it in between.
    FacelessVideoPage *open()
    {
        useScriptedBackend();
        return host(new FacelessVideoPage);
    }
    // Returns right after the click, while the request may still be under way, so callers wait for
    // the state they expect.
    void submit(FacelessVideoPage *page, const QString &topic)
    {
        auto *field = findByObjectName<QPlainTextEdit>(page, u"topicField"_s);
        field->setPlainText(topic);
        findByObjectName<GradientButton>(page, u"generateButton"_s)->click();
    }
};

} // namespace

TEST(FacelessRequest, HeroClipsFollowTheVideoModel)
{
    // The models fall into groups of 2, 4 and 3 clips, and a name that is not known gets 3, the
    // same as minimax.
    const QList<std::pair<QString, int>> cases{{u"wan-2.1"_s, 2}, {u"ltx"_s, 2},      {u"draft"_s, 2},
                                               {u"kling-2.1"_s, 4}, {u"veo-3.1"_s, 4}, {u"cinematic"_s, 4},
                                               {u"minimax"_s, 3}, {u"unknown"_s, 3}};
    for (const auto &[model, clips] : cases)
        EXPECT_EQ(FacelessVideoPage::heroClipsFor(model), clips) << model.toStdString();
    // The value is width divided by height: 9 / 16 = 0.5625, so portrait lies below 1 and
    // landscape above it.
    EXPECT_DOUBLE_EQ(FacelessVideoPage::aspectValue(u"9:16"_s), 0.5625);
    EXPECT_DOUBLE_EQ(FacelessVideoPage::aspectValue(u"1:1"_s), 1.0);
    EXPECT_DOUBLE_EQ(FacelessVideoPage::aspectValue(u"16:9"_s), 16.0 / 9.0);
}

TEST_F(FacelessPageTest, SubmitsTheFormAndFollowsTheJobToItsVideo)
{
    auto *page = open();
    // The slash in the job id is deliberate. It must be sent as %2F to stay within one path
    // segment, while the page shows the id unencoded.
    scripted->answer("POST", u"/generate/faceless-video"_s, ScriptedAnswer::json(200, R"({"job_id":"f/1"})"));
    // A server error, an answer without a status and "processing" must all leave the page asking;
    // the fourth answer is the one that ends the job.
    scripted->answerInTurn("GET", u"/jobs/f%2F1"_s,
                           {ScriptedAnswer::json(500, R"({"detail":"busy"})"), ScriptedAnswer::json(200, R"({"progress":3})"),
                            ScriptedAnswer::json(200, R"({"status":"processing"})"),
                            ScriptedAnswer::json(200, R"({"status":"completed","result_url":"http://x/f.mp4"})")});
    page->setVideoModel(u"kling-2.1"_s);
    page->setQuality(u"High Definition (1080p)"_s);
    page->setAspectRatio(u"9:16"_s);
    findByObjectName<QSlider>(page, u"durationSlider"_s)->setValue(6);
    EXPECT_EQ(textOf(findByObjectName<QWidget>(page, u"durationValue"_s)), u"6 minutes"_s);
    submit(page, u"  Deep sea life  "_s);
    ASSERT_TRUE(waitUntil([&] { return page->state() == FacelessState::processing; }));
    auto *skeleton = findWidget<VideoGenerationSkeleton>(page);
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(skeleton->statusText(), u"Job ID: f/1"_s);
    EXPECT_FALSE(skeleton->isLandscape());

    const auto sent = requestsTo("POST", u"/generate/faceless-video"_s);
    ASSERT_EQ(sent.size(), 1);
    // The topic is sent trimmed, hero_clips is the 4 that belongs to kling-2.1, and the model goes
    // out under two keys. Voice and music were not touched, so their values are the page's
    // defaults.
    EXPECT_EQ(sent.first().jsonBody(),
              (QJsonObject{{u"topic"_s, u"Deep sea life"_s}, {u"voice_id"_s, u"en_us_male_1"_s},
                           {u"music_mood"_s, u"cinematic"_s}, {u"duration_mins"_s, 6}, {u"hero_clips"_s, 4},
                           {u"model_tier"_s, u"kling-2.1"_s}, {u"video_model"_s, u"kling-2.1"_s},
                           {u"aspect_ratio"_s, u"9:16"_s}, {u"quality"_s, u"High Definition (1080p)"_s}}));
    EXPECT_EQ(sent.first().header("Authorization"), "Bearer token-1");

    // The job service's "completed" ends it like "done".
    ASSERT_TRUE(waitUntil([&] { return page->state() == FacelessState::done; }));
    EXPECT_EQ(page->resultUrl(), u"http://x/f.mp4"_s);
    EXPECT_TRUE(isShown(findLabel(page, u"Video Ready!"_s)));
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"facelessForm"_s)));
    EXPECT_FALSE(findButton(page, u"Make another"_s));
    EXPECT_FALSE(feedback.empty());  // the end of the generation is signalled
}

TEST_F(FacelessPageTest, EndingsThatGiveNoVideoAreErrorsWithRetry)
{
    struct Case {
        const char *name;
        ScriptedAnswer start;
        // The job's status answer, left empty where the start already fails and no job is
        // followed.
        QByteArray status;
        QString message;
    };
    // A refusal or a missing job id gives the submission text; an id of the wrong type or a body
    // that is not JSON gives the general one. Once a job runs, its own error text is shown if it
    // has one, and a fixed text if not.
    const QList<Case> cases{
        {"refused", ScriptedAnswer::json(422, R"({"detail":"topic is required."})"), {},
         u"Submission failed. Please try again."_s},
        {"accepted without a job id", ScriptedAnswer::json(200, R"({"status":"queued"})"), {},
         u"Submission failed. Please try again."_s},
        {"job id not text", ScriptedAnswer::json(200, R"({"job_id":5})"), {},
         u"Something went wrong. Check your connection."_s},
        {"not JSON", ScriptedAnswer::text(200, "ok"), {}, u"Something went wrong. Check your connection."_s},
        {"completed without a link", ScriptedAnswer::json(200, R"({"job_id":"j"})"), R"({"status":"completed"})",
         u"The video finished without a link to it. Please try again."_s},
        {"failed", ScriptedAnswer::json(200, R"({"job_id":"j"})"), R"({"status":"failed","error":"No clips"})",
         u"No clips"_s},
        {"failed silently", ScriptedAnswer::json(200, R"({"job_id":"j"})"), R"({"status":"failed"})",
         u"Video generation failed."_s},
    };
    // One page serves all the cases, so each after the first is submitted from the error state
    // left by the one before.
    auto *page = open();
    for (const auto &c : cases) {
        scripted->answer("POST", u"/generate/faceless-video"_s, c.start);
        scripted->answer("GET", u"/jobs/j"_s, ScriptedAnswer::json(200, c.status));
        submit(page, u"Tides"_s);
        ASSERT_TRUE(waitUntil([&] { return page->state() == FacelessState::error; })) << c.name;
        EXPECT_EQ(page->errorMessage(), c.message) << c.name;
        EXPECT_TRUE(isShown(findLabel(page, c.message))) << c.name;
        EXPECT_TRUE(isShown(findByObjectName<GradientButton>(page, u"generateButton"_s))) << c.name;
    }
}

TEST_F(FacelessPageTest, BlankTopicSendsNothing)
{
    auto *page = open();
    // Spaces and a line break trim to nothing. The page then stays idle and shows no error, as if
    // the button had not been clicked.
    submit(page, u"   \n "_s);
    pump(50);
    EXPECT_EQ(page->state(), FacelessState::idle);
    EXPECT_FALSE(page->errorMessage());
    EXPECT_TRUE(requestsTo("POST", u"/generate/faceless-video"_s).isEmpty());
}

TEST_F(FacelessPageTest, ClonedVoicesJoinTheListAndAReportedOneIsChosen)
{
    useScriptedBackend();
    scripted->answer("GET", u"/voice/clones"_s,
                     ScriptedAnswer::json(200, R"({"voices":[{"voice_id":"v1","name":"Studio Me"},{"voice_id":"v2"},)"
                                               R"({"name":"No id"},{"voice_id":"en_uk_female_1","name":"Sophie"}]})"));
    auto *page = host(new FacelessVideoPage);
    // Five built-in voices plus v1 and v2 make seven. The entry without an id is dropped, and the
    // one whose id is already listed relabels the voice at index 1 instead of adding another.
    ASSERT_TRUE(waitUntil([&] { return page->voices().size() == 7; }));
    const auto &voices = page->voices();
    EXPECT_EQ(voices[1], std::make_pair(u"en_uk_female_1"_s, FacelessVideoPage::clonedVoiceLabel(u"Sophie"_s)));
    EXPECT_EQ(voices[5], std::make_pair(u"v1"_s, u"🎙️ Studio Me (My Cloned Voice)"_s));
    // v2 came without a name, so a general one takes its place in the label.
    EXPECT_EQ(voices[6], std::make_pair(u"v2"_s, u"🎙️ Cloned Voice (My Cloned Voice)"_s));

    // The cloning sheet reports the voice under "id"; some answers name it "voice_id" only.
    runTask(page->takeClonedVoice({{u"id"_s, u"v2"_s}}));
    EXPECT_EQ(page->voice(), u"v2"_s);
    runTask(page->takeClonedVoice({{u"voice_id"_s, u"v1"_s}}));
    EXPECT_EQ(page->voice(), u"v1"_s);
    // The dropdown holds the label, not the id, so it is compared with the second half of the
    // pair.
    EXPECT_EQ(findByObjectName<VDropdown>(page, u"voiceDropdown"_s)->value(), voices[5].second);
}

// Uses StudioTest directly, because open() would select the scripted backend.
TEST_F(StudioTest, FacelessVideoIsBuiltOnTheLocalBackend)
{
    useLiveBackend();
    auto *page = host(new FacelessVideoPage);
    page->setVideoModel(u"ltx"_s);
    page->setDuration(1); // the shortest: the local backend renders the whole minute
    page->setAspectRatio(u"1:1"_s); // and the smallest frame, so the render stays cheap under load
    findByObjectName<QPlainTextEdit>(page, u"topicField"_s)->setPlainText(u"Why the sky is blue"_s);
    findByObjectName<GradientButton>(page, u"generateButton"_s)->click();
    // Either ending stops the wait, so a failed render is reported at once with its message
    // instead of after the full 240 seconds.
    ASSERT_TRUE(waitUntil([&] { return page->state() == FacelessState::done || page->state() == FacelessState::error; },
                          std::chrono::seconds(240)));
    ASSERT_EQ(page->state(), FacelessState::done) << page->errorMessage().value_or(QString()).toStdString();
    EXPECT_TRUE(page->resultUrl()->startsWith(live->baseUrl() + u"/editor/renders/"_s));
}
