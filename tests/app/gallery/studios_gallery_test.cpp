/*
 * Draws the studio pages as gallery pictures, each in a chosen state, with a scripted server
 * answering their requests. The fixture signs in a fake user and points ApiConfig at its own
 * server before a test body runs, so a page has to be built after that. A builder lambda creates
 * the widget, drives it through its own methods until the wanted state holds, and returns it to
 * gallery::render, whose result goes to gallery::expectWritten. Where a state depends on a request
 * or a task, the builder waits for it first, since the picture shows whatever the widget holds on
 * return.
 */
#include "Services/Backend/api_config.h"
#include "Studios/digital_twin_page.h"
#include "Studios/remake_error_box.h"
#include "Studios/shorts_factory_page.h"
#include "Studios/teleprompter_page.h"
#include "Studios/viral_video_cloner_page.h"
#include "Theme/app_theme.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Inputs/v_field.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// GoogleTest builds a new fixture for each test, so answers that a test body adds to the server
// end with that test, while those from SetUp are there for each one. The base URL and the theme
// are process-wide and need undoing by hand.
class StudiosGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        // The server is a member and so already exists here. Pages read their address through
        // ApiConfig, so this comes before any page is built.
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        // The two recipes differ in length, three steps against two, so the recipes tab has uneven
        // entries to lay out.
        const QJsonObject recipes{{u"recipes"_s, QJsonArray{
            QJsonObject{{u"name"_s, u"Quick tip"_s}, {u"description"_s, u"One useful tip with a hook and a follow prompt."_s},
                        {u"steps"_s, QJsonArray{u"scripting"_s, u"rendering"_s, u"packaging"_s}}},
            QJsonObject{{u"name"_s, u"Myth buster"_s}, {u"description"_s, u"Name a common myth, break it, show the better way."_s},
                        {u"steps"_s, QJsonArray{u"scripting"_s, u"storyboarding"_s}}}}}};
        server.answer("GET", u"/pipeline/recipes"_s,
                      ScriptedAnswer::json(200, QJsonDocument(recipes).toJson(QJsonDocument::Compact)));
        // The script holds two timed sections, 0:00 to 0:05 and 0:05 to 0:14, parted by a blank
        // line. Each has a heading line, a spoken line and a B-roll line, and a change to that
        // pattern changes what the result picture has to lay out.
        const QJsonObject package{
            {u"hooks"_s, QJsonArray{u"Still proofing dough the old way? Stop scrolling."_s,
                                    u"Nobody tells you this about proofing dough."_s,
                                    u"I tried proofing dough for 30 days so you do not have to."_s}},
            {u"script"_s, u"[0:00 - 0:05] Hook\nStill proofing dough the old way? Stop scrolling.\nB-roll: Fast push in\n\n"
                          "[0:05 - 0:14] The Problem\nMost people hit the same wall.\nB-roll: Handheld tracking"_s},
            {u"title"_s, u"Proofing dough at home (High-Energy)"_s},
            {u"description"_s, u"Three steps to an open crumb, without a proofing box."_s},
            {u"hashtags"_s, u"#sourdough #baking #bread"_s},
            {u"deliverable_saved"_s, true}};
        server.answer("POST", u"/pipeline/shorts-factory"_s,
                      ScriptedAnswer::json(200, QJsonDocument(package).toJson(QJsonDocument::Compact)));
    }
    void TearDown() override
    {
        // The address is set through a static call and outlives the fixture, while the server is
        // destroyed with it. Replacing it here keeps a later test from calling a server that is
        // gone.
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    // Only the height differs between pages: the shorts form takes 1300, and the same page with a
    // result below it takes 2300.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }

    // Members are destroyed in reverse order after TearDown has run, so the server still exists
    // while the base URL is being replaced.
    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
};

} // namespace

TEST_F(StudiosGallery, Teleprompter)
{
    gallery::expectWritten(gallery::render(u"studios-teleprompter"_s, [] { return new TeleprompterPage; }, screen(1400)));
    gallery::expectWritten(gallery::render(u"studios-teleprompter-script"_s,
                                  [] { return new TeleprompterPage(teleprompter::sampleScript()); }, screen(1400)));
    // Mirroring is switched off before the launch, so the prompter opens with that setting. The
    // launch happens inside the builder, which makes the prompter, and not the editing form, the
    // subject of the picture.
    gallery::expectWritten(gallery::render(u"studios-teleprompter-prompter"_s, [] {
        auto *page = new TeleprompterPage(teleprompter::sampleScript());
        page->setMirrorMode(false);
        page->_launchPrompter();
        return page;
    }, screen(800)));
}

TEST_F(StudiosGallery, ShortsFactory)
{
    // The recipes arrive asynchronously, so the builder waits for them; without the wait the
    // picture could catch the loading state. The result of the wait is dropped, so a timeout does
    // not fail the test at this point.
    gallery::expectWritten(gallery::render(u"studios-shorts"_s, [] {
        auto *page = new ShortsFactoryPage(u"ws-1"_s);
        (void)waitUntil([page] { return !page->loadingRecipes(); });
        return page;
    }, screen(1300)));
    gallery::expectWritten(gallery::render(u"studios-shorts-result"_s, [] {
        auto *page = new ShortsFactoryPage(u"ws-1"_s);
        page->setTopic(u"Proofing dough at home"_s);
        // The click takes the route a user takes, and the topic has to be set before it. The
        // recipes and the generated package come from two separate requests, so the wait covers
        // both flags.
        page->runButton()->click();
        (void)waitUntil([page] { return !page->isRunning() && !page->loadingRecipes(); });
        return page;
    }, screen(2300)));
    gallery::expectWritten(gallery::render(u"studios-shorts-recipes"_s, [] {
        auto *page = new ShortsFactoryPage(u"ws-1"_s);
        (void)waitUntil([page] { return !page->loadingRecipes(); });
        // The tab is switched only after the recipes have arrived, so it opens on the filled list.
        page->selectTab(1);
        return page;
    }, screen(900)));
}

TEST_F(StudiosGallery, DigitalTwinStates)
{
    server.answer("POST", u"/digital-twin/train"_s, ScriptedAnswer::json(200, R"({"job_id": "job-5f2c9a7e-1b"})"));
    // The stream for the job id handed out above never answers, so the job cannot move on by
    // itself. The states in the pictures below come from direct calls to _onJobUpdate. The id in
    // this path must match the one in the training answer.
    server.answer("GET", u"/jobs/job-5f2c9a7e-1b/stream"_s, ScriptedAnswer::never());
    gallery::expectWritten(gallery::render(u"studios-twin"_s, [] { return new DigitalTwinPage(u"ws-1"_s); }, screen(1300)));
    // Brings a page to the point where training has begun: the sample handles go in first, then
    // runTask sees the start request through, so the job exists before an update is applied. The
    // pictures below each start from a page made here.
    const auto started = [] {
        auto *page = new DigitalTwinPage(u"ws-1"_s);
        page->_loadSampleHandles();
        runTask(page->_startTraining());
        return page;
    };
    gallery::expectWritten(gallery::render(u"studios-twin-progress"_s, [started] {
        auto *page = started();
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(1100)));
    gallery::expectWritten(gallery::render(u"studios-twin-completed"_s, [started] {
        auto *page = started();
        page->_onJobUpdate(u"completed"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(1200)));
    // The last argument is the error text. Of the three states only the failed one passes it; the
    // others send std::nullopt.
    gallery::expectWritten(gallery::render(u"studios-twin-failed"_s, [started] {
        auto *page = started();
        page->_onJobUpdate(u"failed"_s, std::nullopt, u"The YouTube channel @vantrelstudio has no public videos."_s);
        return page;
    }, screen(1000)));
}

TEST_F(StudiosGallery, RemakeErrorBox)
{
    gallery::expectWritten(gallery::render(u"studios-remake-error"_s, []() -> QWidget * {
        // Eight copies of a 36-character phrase, seven separators of two and a prefix of 15 make
        // 317 characters, far more than a short notice, so the picture shows how the box copes
        // with a long message.
        QWidget *longBox = new RemakeErrorBox(u"Network error: "_s
                                              + QStringList(8, u"the connection was reset by the peer"_s).join(u", "_s));
        QWidget *check = new RemakeErrorBox(u"Please paste a reference script or video description."_s);
        // This box is given no message. The caption above it marks its place even if it draws
        // nothing.
        QWidget *empty = new RemakeErrorBox;
        return gallery::column({gallery::caption(u"Long message"_s), longBox, gallery::caption(u"Check"_s), check,
                                gallery::caption(u"Empty"_s), empty});
    }));
}

TEST_F(StudiosGallery, RemakeStudio)
{
    gallery::expectWritten(gallery::render(u"studios-remake-form"_s, [] {
        auto *page = new ViralVideoClonerPage(u"w1"_s);
        page->_applyPreset(2);
        return page;
    }, screen(2200)));
    // Nothing is entered after the source tab is switched, so the attempt runs on an empty form.
    // runTask returns only when the attempt has ended, so the picture shows its outcome and not
    // the work in progress.
    gallery::expectWritten(gallery::render(u"studios-remake-error-state"_s, [] {
        auto *page = new ViralVideoClonerPage(u"w1"_s);
        page->_setSourceTab(1);
        runTask(page->_generateRemake());
        return page;
    }, screen(2200)));
    // The raw string needs its json delimiter because the text contains a closing bracket followed
    // by a quote, in "(1.5s cuts)", which would end a plain raw string early. The second scene
    // leaves out the camera, action, sound, caption and b-roll fields that the first one has, so
    // the picture covers a sparse scene as well.
    const QByteArray answer = R"json({
        "cloned_concept": "Contrarian Mythbuster: Late-night protein snack strategy for Gym Beginners",
        "video_type": "talking_head", "target_duration": "30s",
        "viral_blueprint": {"hook_archetype": "Contrarian Mythbuster", "cut_velocity": "High Velocity (1.5s cuts)",
            "psychological_trigger": "Cognitive Dissonance", "retention_hack": "Punch-in zoom every 2–3 s",
            "audio_recommendation": "Trending phonk at 140+ BPM, bass drop on the reveal"},
        "hook_variations": [{"hook_text": "Everything you've been told about late snacks is wrong.", "category": "Contrarian Challenge", "viral_score": 97},
            {"hook_text": "Nobody talks about this fitness trick.", "category": "Curiosity Gap", "viral_score": 93}],
        "scenes": [{"scene_number": 1, "scene_name": "The Hook", "time_range": "0:00 - 0:06",
            "camera_direction": "Medium close-up, fast push-in", "visual_action": "Bold text slams in",
            "sfx_cue": "Bass hit", "voiceover": "Everything you've been told about late snacks is wrong.",
            "caption_overlay": "WAIT FOR IT", "b_roll_prompt": "Vertical extreme close-up, dramatic rim light"},
            {"scene_number": 2, "scene_name": "Call to Action", "time_range": "0:06 - 0:30",
            "voiceover": "Comment SNACK and I'll send you the playbook."}],
        "social_caption": {"hook_headline": "Stop skipping the late snack", "body_text": "Here's the whole breakdown.",
            "call_to_action": "Comment SNACK", "pinned_comment": "Comment SNACK and the playbook is yours.",
            "hashtags": ["#FitnessFatLoss", "#fyp", "#viral"]},
        "pacing_notes": "Cut every 1.5 s across 5 scenes. The reference link is not fetched.",
        "full_script": "Everything you've been told about late snacks is wrong.\n\nComment SNACK."})json";
    gallery::expectWritten(gallery::render(u"studios-remake-results"_s, [answer] {
        auto *page = new ViralVideoClonerPage(u"w1"_s);
        page->_applyPreset(0);
        // The result goes straight to the page and needs no server answer. Text that is not valid
        // JSON would arrive here as an empty object, not as a parse error.
        page->showResult(QJsonDocument::fromJson(answer).object());
        return page;
    }, screen(4200)));
}
