/*
 * Takes the storyboard studio through its life: a brief is sent, the answer opens the canvas, and
 * there scenes are regenerated, edited, played and turned into clips. The tests script the
 * backend, run the page's tasks to the end and compare its state with its cards and with the last
 * request. Two things need care throughout: an answer may arrive after the storyboard has changed,
 * and playback has to update the existing cards instead of building new ones. The workspace
 * service is shared, so the fixture clears it before and after each test.
 */
#include "ProductVideo/storyboard_scene_card.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Four scenes of 3, 6, 12 and 9 seconds, 30 in all, which the playback test counts in ticks. The
// first has all the fields the tests change; the third has no id, so its position must stand in.
QJsonArray sampleScenes()
{
    return QJsonArray{
        QJsonObject{{u"scene_id"_s, 1}, {u"role"_s, u"Hook"_s}, {u"duration_seconds"_s, 3}, {u"overlay_text"_s, u"stop"_s},
                    {u"visual_url"_s, u"http://127.0.0.1:9/one.png"_s}, {u"narration"_s, u"Still scrolling?"_s}},
        QJsonObject{{u"scene_id"_s, 2}, {u"role"_s, u"The Problem"_s}, {u"duration_seconds"_s, 6}},
        QJsonObject{{u"role"_s, u"The Solution"_s}, {u"duration_seconds"_s, 12}},
        QJsonObject{{u"scene_id"_s, 4}, {u"role"_s, u"Call to Action"_s}, {u"duration_seconds"_s, 9}},
    };
}

class StoryboardStudio : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // An active workspace left by another test would end up in the requests here.
        WorkspaceContextService::instance().resetForTesting();
        server.answer("GET", u"/voice/clones"_s, ScriptedAnswer::json(200, R"({"voices": []})"));
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    // Searches from the end, so that it finds the newest request to a path, or null if there was
    // none. The pointer leads into the server's own list, so read it before another request can
    // arrive.
    const ReceivedRequest *lastTo(const QString &path)
    {
        for (qsizetype i = server.requests().size() - 1; i >= 0; --i)
            if (server.requests().at(i).path == path)
                return &server.requests().at(i);
        return nullptr;
    }
    // No snack bar reads as an empty text, so a check for a message fails without a crash.
    static QString snack(QWidget *page)
    {
        auto *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
};

TEST_F(StoryboardStudio, SendsTheBriefWithoutAWorkspaceAsNullAndShowsTheAnswer)
{
    // The answer has no id, no topic and no lengths, so the checks further down see what the page
    // fills in by itself.
    server.answer("POST", u"/storyboard/generate"_s,
                  ScriptedAnswer::json(200, R"({"scenes": [{"role": "Hook"}, {"role": "Close"}]})"));
    StoryboardStudioPage page(u"router-id"_s);
    page.topicField()->setText(u"  cold brew at home  "_s);
    page.selectFramework(u"product_showcase"_s);
    page.selectPacing(u"dynamic"_s);
    page.selectAspectRatio(u"16:9"_s);
    runTask(page.generate());

    const auto *sent = lastTo(u"/storyboard/generate"_s);
    ASSERT_TRUE(sent);
    const QJsonObject body = sent->jsonBody();
    EXPECT_EQ(body.value(u"topic"_s).toString(), u"cold brew at home"_s);
    EXPECT_EQ(body.value(u"framework"_s).toString(), u"product_showcase"_s);
    EXPECT_EQ(body.value(u"pacing"_s).toString(), u"dynamic"_s);
    EXPECT_EQ(body.value(u"aspect_ratio"_s).toString(), u"16:9"_s);
    // Voice and scene count were not touched, so these are the values a new brief starts with.
    EXPECT_EQ(body.value(u"voice_id"_s).toString(), u"en_us_male_1"_s);
    EXPECT_EQ(body.value(u"scene_count"_s).toInt(), 4);
    // The key has to be present with an explicit null. Checking for it first tells a key that was
    // left out from one with a wrong value.
    ASSERT_TRUE(body.contains(u"workspace_id"_s));
    EXPECT_TRUE(body.value(u"workspace_id"_s).isNull());

    EXPECT_EQ(page.studioState(), StoryboardStudioPage::_StudioState::canvas);
    EXPECT_EQ(page.storyboardTopic(), u"cold brew at home"_s);
    // Not added up from the scenes: neither has a length, and at four seconds each they would come
    // to 0:08. This is what is shown when the answer gives no total.
    EXPECT_EQ(page.totalDurationDisplay(), u"0:30"_s);
    EXPECT_FALSE(page.storyboardId());
    EXPECT_EQ(findAll<storyboard::SceneCard>(&page).size(), 2);
    EXPECT_TRUE(findByText(&page, u"🎬 2 Scenes"_s));
}

TEST_F(StoryboardStudio, WorksForTheGivenWorkspaceElseTheActiveOneNeverTheRouterId)
{
    server.answer("POST", u"/storyboard/generate"_s, ScriptedAnswer::json(200, R"({"scenes": []})"));
    Workspace given;
    given.id = u"w-given"_s;
    // The router id and the given workspace differ, so the request shows which of the two was
    // used.
    StoryboardStudioPage withWorkspace(u"router-id"_s, given);
    withWorkspace.topicField()->setText(u"bread"_s);
    runTask(withWorkspace.generate());
    EXPECT_EQ(lastTo(u"/storyboard/generate"_s)->jsonBody().value(u"workspace_id"_s).toString(), u"w-given"_s);

    Workspace active;
    active.id = u"w-active"_s;
    // Run to its end before the second page is built, so that the page finds the active workspace
    // in place.
    runTask(WorkspaceContextService::instance().setActive(active));
    StoryboardStudioPage withActive(u"router-id"_s);
    withActive.topicField()->setText(u"bread"_s);
    runTask(withActive.generate());
    EXPECT_EQ(lastTo(u"/storyboard/generate"_s)->jsonBody().value(u"workspace_id"_s).toString(), u"w-active"_s);
}

TEST_F(StoryboardStudio, AFailedGenerationReturnsToTheBriefWithItsReasonAndNoSample)
{
    StoryboardStudioPage page;
    page.topicField()->setText(u"   "_s);
    runTask(page.generate());
    EXPECT_EQ(snack(&page), u"Please enter a video topic or prompt concept."_s);
    // No request at all: the blank topic is stopped on the page.
    EXPECT_FALSE(lastTo(u"/storyboard/generate"_s));

    struct Case {
        const char *name;
        ScriptedAnswer answer;
    };
    // The second case succeeds as a request but has a 7 among its scenes. The whole answer is
    // refused; the good scene before it is not kept.
    const Case cases[] = {
        {"refused", ScriptedAnswer::json(500, R"({"detail": "Renderer offline"})")},
        {"scene that is no object", ScriptedAnswer::json(200, R"({"scenes": [{"role": "Hook"}, 7]})")},
    };
    for (const auto &c : cases) {
        // The same page goes through both cases, so it must also be able to start again after a
        // failure.
        server.answer("POST", u"/storyboard/generate"_s, c.answer);
        page.topicField()->setText(u"rye"_s);
        page.selectPacing(u"cinematic"_s);
        runTask(page.generate());
        EXPECT_EQ(page.studioState(), StoryboardStudioPage::_StudioState::brief) << c.name;
        // Only the start is fixed, since the reason after it differs from case to case. The full
        // text is printed when the check fails.
        EXPECT_TRUE(snack(&page).startsWith(u"Failed to generate storyboard: "_s)) << c.name << snack(&page).toStdString();
        EXPECT_TRUE(page.scenes().isEmpty()) << c.name;
        // The user's input outlives the failure, so the brief can be sent again without typing.
        EXPECT_EQ(page.topicField()->text(), u"rye"_s);
        EXPECT_EQ(page.selectedPacing(), u"cinematic"_s);
    }
}

// Escape, Alt+Left and the mouse's back button do what the back arrow does: from the canvas they
// return to the brief with the storyboard's topic kept; only from the brief do they leave.
TEST_F(StoryboardStudio, WaysBackLeaveTheCanvasForTheBriefBeforeTheStudio)
{
    server.answer("POST", u"/storyboard/generate"_s, ScriptedAnswer::json(200, R"({"scenes": [{"role": "Hook"}]})"));
    struct Way {
        const char *name;
        std::function<void(StoryboardStudioPage *)> press;
    };
    const Way ways[] = {
        {"Escape", [](StoryboardStudioPage *p) { QTest::keyClick(p, Qt::Key_Escape); }},
        {"Alt+Left on the view switch",
         [](StoryboardStudioPage *p) {
             // The key goes to a focused button on the canvas rather than to the page, so the way
             // back must also work while a child has the focus.
             auto *toggle = p->findChild<QToolButton *>(u"viewToggle"_s);
             toggle->setFocus();
             QTest::keyClick(toggle, Qt::Key_Left, Qt::AltModifier);
         }},
        {"mouse back", [](StoryboardStudioPage *p) { QTest::mousePress(p, Qt::BackButton, {}, QPoint(5, 5)); }},
    };
    for (const Way &way : ways) {
        PageNavigator navigator;
        navigator.setRootPage(new QLabel(u"home"_s));
        showAndWait(&navigator, QSize(1100, 800));
        auto *page = new StoryboardStudioPage(u"w1"_s);
        pushPage(&navigator, page, u"/StoryboardStudioPage"_s);
        // Home and the studio make two. Without this, the check for a depth of one at the end
        // could pass with no page ever pushed.
        ASSERT_EQ(navigator.depth(), 2) << way.name;
        page->topicField()->setText(u"bread"_s);
        runTask(page->generate());
        ASSERT_EQ(page->studioState(), StoryboardStudioPage::_StudioState::canvas) << way.name;

        way.press(page);
        // The depth stays at two: the first press is used up by leaving the canvas.
        EXPECT_EQ(navigator.depth(), 2) << way.name;
        EXPECT_EQ(page->studioState(), StoryboardStudioPage::_StudioState::brief) << way.name;
        EXPECT_EQ(page->topicField()->text(), u"bread"_s) << way.name;
        // The second press is Escape in each case; it now starts from the brief and leaves the
        // studio. The page is not touched after this, as the navigator may have deleted it.
        QTest::keyClick(page, Qt::Key_Escape);
        EXPECT_EQ(navigator.depth(), 1) << way.name;
    }
}

// Under the app's sheet, every pacing segment is wide enough for its bold label, on a small
// window as on a large one.
TEST_F(StoryboardStudio, PacingLabelsFitTheirSegmentsAtEveryWidth)
{
    // The sheet sets the fonts and paddings that are measured here. It is cleared at the end,
    // after the inner block has destroyed the page.
    AppTheme::instance().apply(AppTheme::dark());
    {
        StoryboardStudioPage page(u"w1"_s);
        for (const int width : {1440, 700}) {
            showAndWait(&page, QSize(width, 900));
            for (const QString &id : {u"fast"_s, u"dynamic"_s, u"cinematic"_s}) {
                // Each segment is selected in turn, so that it is measured in its chosen look; the
                // short pump lets style and layout settle first.
                page.selectPacing(id);
                pump(20);
                auto *segment = findByObjectName<QPushButton>(&page, u"pacing_"_s + id);
                ASSERT_NE(segment, nullptr);
                // The label's width in the segment's own font, plus eight pixels of room: a label
                // of 60 pixels needs a segment of at least 68.
                EXPECT_GE(segment->width(), segment->fontMetrics().horizontalAdvance(segment->text()) + 8)
                    << width << " " << id.toStdString();
            }
        }
    }
    AppTheme::instance().clearForTesting();
}

TEST_F(StoryboardStudio, ClonedVoicesJoinTheMenuBehindTheBuiltInOnes)
{
    // Four kinds of clone: one with the id of a built-in voice, one with its id under another key
    // and no name, one with a blank id, and one with no id.
    server.answer("GET", u"/voice/clones"_s, ScriptedAnswer::json(200, R"({"voices": [
        {"id": "en_us_male_1", "name": "Me"}, {"voice_id": "v-9"}, {"id": "", "name": "Nameless"}, {"name": "No id"}]})"));
    StoryboardStudioPage page;
    runTask(page._loadClonedVoices());
    const auto &options = page.voiceOptions();
    ASSERT_EQ(options.size(), 6);
    EXPECT_EQ(options.first().first, u"en_us_male_1"_s);
    EXPECT_EQ(options.first().second, u"🎙️ Me (My Cloned Voice)"_s);
    EXPECT_EQ(options.last().first, u"v-9"_s);
    EXPECT_EQ(options.last().second, u"🎙️ Cloned Voice (My Cloned Voice)"_s);
    // Loading the clones leaves the selection as it was.
    EXPECT_EQ(page.selectedVoiceId(), u"en_us_male_1"_s);
    auto *menu = findByObjectName<QComboBox>(&page, u"voiceMenu"_s);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->count(), 6);
    page.selectVoice(u"v-9"_s);
    // The menu entries carry the voice id as their data, which is how a selection made in code
    // finds its entry.
    EXPECT_EQ(menu->currentData().toString(), u"v-9"_s);
}

TEST_F(StoryboardStudio, RegenerationMergesTheAnswerAndKeepsWhatItLacks)
{
    StoryboardStudioPage page;
    page.showStoryboard(QJsonObject{{u"storyboard_id"_s, u"sb_1"_s}, {u"scenes"_s, sampleScenes()}});
    // The held answer stays on the server until it is released, which leaves time to look at the
    // busy state. Its null url and the missing caption are there to test the merge.
    server.answer("POST", u"/storyboard/regenerate-scene"_s,
                  ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"narration": "New line.", "visual_url": null,
                      "visual_prompt": "Fresh angle"})")));
    auto *cards = &page;
    auto task = page._regenerateScene(0);
    // The busy mark holds until the answer is handled.
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // The set holds scene ids, not positions: the card at index 0 is busy under id 1.
    EXPECT_TRUE(page.regeneratingSceneIds().contains(1));
    // The same pointer is read again after the answer, so the page must update this card in place.
    // Replacing it during a regeneration would leave the pointer dangling.
    auto *card = findAll<storyboard::SceneCard>(cards).first();
    EXPECT_TRUE(card->isRegenerating());
    EXPECT_FALSE(findByObjectName<QPushButton>(card, u"regenButton"_s)->isEnabled());
    server.releaseHeld();
    runTask(std::move(task));

    const QJsonObject scene = page.scenes().first();
    EXPECT_EQ(scene.value(u"narration"_s).toString(), u"New line."_s);
    EXPECT_EQ(scene.value(u"visual_prompt"_s).toString(), u"Fresh angle"_s);
    // A null counts as missing, so the old picture stays. The same goes for the caption, which the
    // answer does not mention.
    EXPECT_EQ(scene.value(u"visual_url"_s).toString(), u"http://127.0.0.1:9/one.png"_s);
    EXPECT_EQ(scene.value(u"overlay_text"_s).toString(), u"stop"_s);
    EXPECT_FALSE(page.regeneratingSceneIds().contains(1));
    EXPECT_FALSE(card->isRegenerating());
    EXPECT_EQ(snack(&page), u"Scene 1 regenerated"_s);
    const QJsonObject sent = lastTo(u"/storyboard/regenerate-scene"_s)->jsonBody();
    EXPECT_EQ(sent.value(u"scene_id"_s).toInt(), 1);
    // Without an override the key is sent as null, and the target covers the whole scene.
    EXPECT_TRUE(sent.value(u"prompt_override"_s).isNull());
    EXPECT_EQ(sent.value(u"target"_s).toString(), u"all"_s);

    // The third scene has no id of its own: its position stands in. Overrides go as given.
    server.answer("POST", u"/storyboard/regenerate-scene"_s, ScriptedAnswer::json(200, R"({})"));
    runTask(page._regenerateScene(2, u"Wide dolly"_s, u"Say it"_s));
    const QJsonObject third = lastTo(u"/storyboard/regenerate-scene"_s)->jsonBody();
    // Index 2 gives the id 3, counted from one.
    EXPECT_EQ(third.value(u"scene_id"_s).toInt(), 3);
    EXPECT_EQ(third.value(u"prompt_override"_s).toString(), u"Wide dolly"_s);
    EXPECT_EQ(third.value(u"narration_override"_s).toString(), u"Say it"_s);
}

TEST_F(StoryboardStudio, AFailedRegenerationLeavesTheSceneAndSaysWhy)
{
    StoryboardStudioPage page;
    page.showStoryboard(QJsonObject{{u"scenes"_s, sampleScenes()}});
    // A full copy of the scene, so that the comparison after the failure covers each of its
    // fields.
    const QJsonObject before = page.scenes().at(1);
    server.answer("POST", u"/storyboard/regenerate-scene"_s, ScriptedAnswer::json(503, R"({"detail": "Busy"})"));
    runTask(page._regenerateScene(1));
    EXPECT_EQ(page.scenes().at(1), before);
    // The busy mark must go on failure too, or the scene could not be tried again.
    EXPECT_TRUE(page.regeneratingSceneIds().isEmpty());
    EXPECT_TRUE(snack(&page).startsWith(u"Could not regenerate scene: "_s)) << snack(&page).toStdString();
}

TEST_F(StoryboardStudio, ALateRegenerationAnswerDoesNotTouchANewStoryboard)
{
    StoryboardStudioPage page;
    page.showStoryboard(QJsonObject{{u"scenes"_s, sampleScenes()}});
    server.answer("POST", u"/storyboard/regenerate-scene"_s,
                  ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"narration": "Stale"})")));
    auto task = page._regenerateScene(0);
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // The new scene has the id of the one being regenerated, so matching ids alone would not keep
    // the late answer out.
    QJsonArray fresh{QJsonObject{{u"scene_id"_s, 1}, {u"narration"_s, u"Fresh"_s}}};
    page.showStoryboard(QJsonObject{{u"scenes"_s, fresh}});
    server.releaseHeld();
    runTask(std::move(task));
    EXPECT_EQ(page.scenes().first().value(u"narration"_s).toString(), u"Fresh"_s);
    // The mark of the old request must not stay on the new storyboard's scene 1, and the success
    // message must not appear either.
    EXPECT_TRUE(page.regeneratingSceneIds().isEmpty());
    EXPECT_NE(snack(&page), u"Scene 1 regenerated"_s);
}

TEST_F(StoryboardStudio, SavedEditsAreTrimmedAndAnEmptyCaptionRemovesTheBox)
{
    StoryboardStudioPage page;
    page.showStoryboard(QJsonObject{{u"scenes"_s, sampleScenes()}});
    // The texts go in as picture prompt, narration and caption; the last is nothing but blanks.
    page.saveScene(0, u"  Macro shot  "_s, u" Hello. "_s, u"   "_s);
    const QJsonObject scene = page.scenes().first();
    EXPECT_EQ(scene.value(u"visual_prompt"_s).toString(), u"Macro shot"_s);
    EXPECT_EQ(scene.value(u"narration"_s).toString(), u"Hello."_s);
    EXPECT_EQ(scene.value(u"overlay_text"_s).toString(), QString());
    auto *card = findAll<storyboard::SceneCard>(&page).first();
    // The page is not shown, so the caption's visibility is asked relative to its card.
    EXPECT_FALSE(findByObjectName<QLabel>(card, u"sceneCaption"_s)->isVisibleTo(card));
    // The clip still has an overlay, only with an empty text, so code that reads the overlay finds
    // one.
    EXPECT_EQ(StoryboardStudioPage::clipsFromScenes(page.scenes()).first().textOverlay->text, QString());
}

// Counts the ticks until playback stops by itself, checking on the way that a tick never
// rebuilds the canvas or its cards.
int ticksToTheEnd(StoryboardStudioPage &page)
{
    // Both are taken before the first tick and compared by pointer, so a canvas or card that was
    // rebuilt would show up as a different one.
    const auto cards = findAll<storyboard::SceneCard>(&page);
    auto *canvas = page.findChild<QWidget *>(u"storyboardCanvas"_s);
    int ticks = 0;
    // The cap ends the loop if playback does not stop. The caller then gets 10,000, which matches
    // none of the expected counts.
    while (page.isSequencePlaying() && ticks < 10000) {
        page._playbackTick();
        ++ticks;
        EXPECT_EQ(page.findChild<QWidget *>(u"storyboardCanvas"_s), canvas);
    }
    EXPECT_EQ(findAll<storyboard::SceneCard>(&page), cards);
    return ticks;
}

TEST_F(StoryboardStudio, PlaybackPlaysEverySceneOnceInTenthsOfASecondAndStops)
{
    StoryboardStudioPage page;
    page.showStoryboard(QJsonObject{{u"scenes"_s, sampleScenes()}});
    auto *bar = page.findChild<storyboard::SequencePreviewBar *>();
    ASSERT_TRUE(bar);
    page.toggleSequence();
    EXPECT_TRUE(page.isSequencePlaying());
    EXPECT_TRUE(bar->isVisibleTo(&page));
    EXPECT_TRUE(findAll<storyboard::SceneCard>(&page).first()->isPlaying());
    EXPECT_TRUE(findButton(&page, u"Stop"_s));
    // A tick is a tenth of a second: 15 ticks are 1.5 of the first scene's 3 seconds, hence 500 of
    // 1000. The next 15 finish it and move on to the second scene.
    for (int i = 0; i < 15; ++i)
        page._playbackTick();
    EXPECT_EQ(bar->progressPermille(), 500);
    EXPECT_EQ(page.playingSceneIndex(), 0);
    for (int i = 0; i < 15; ++i)
        page._playbackTick();
    EXPECT_EQ(page.playingSceneIndex(), 1);
    EXPECT_FALSE(findAll<storyboard::SceneCard>(&page).first()->isPlaying());
    EXPECT_TRUE(findAll<storyboard::SceneCard>(&page).at(1)->isPlaying());
    // The scenes take 300 ticks together, and 30 have been used above.
    EXPECT_EQ(ticksToTheEnd(page), 270);   // 30 seconds in all
    EXPECT_FALSE(bar->isVisibleTo(&page));
    EXPECT_TRUE(findButton(&page, u"Play Sequence"_s));
    // After the end the index stays on the last scene; it goes back to the first when playback
    // starts again.
    EXPECT_EQ(page.playingSceneIndex(), 3);

    // Stop in the middle, then play again from the first scene.
    page.toggleSequence();
    // Playback runs for one tick, is stopped and is started again, and must then be at scene 0.
    page._playbackTick();
    page.toggleSequence();
    page.toggleSequence();
    EXPECT_EQ(page.playingSceneIndex(), 0);
    page.toggleSequence();

    struct Case {
        QJsonObject scene;
        int ticks;
    };
    // No length means four seconds, so 40 ticks. 2.26 seconds are 22.6 tenths and take 23. A
    // length of zero is taken as given and not replaced by the four seconds, but like 0.05 it
    // still lasts one tick, so each scene moves playback forward.
    const Case cases[] = {
        {QJsonObject{}, 40}, {QJsonObject{{u"duration_seconds"_s, 2.26}}, 23},
        {QJsonObject{{u"duration_seconds"_s, 0}}, 1}, {QJsonObject{{u"duration_seconds"_s, 0.05}}, 1}};
    for (const auto &c : cases) {
        page.showStoryboard(QJsonObject{{u"scenes"_s, QJsonArray{c.scene}}});
        page.toggleSequence();
        EXPECT_EQ(ticksToTheEnd(page), c.ticks) << QJsonDocument(c.scene).toJson().toStdString();
    }
    page.showStoryboard(QJsonObject{{u"scenes"_s, QJsonArray{}}});
    // With no scenes there is nothing to step through, so playback does not start.
    page.toggleSequence();
    EXPECT_FALSE(page.isSequencePlaying());
}

TEST(StoryboardClips, CaptionsAndFadesFollowTheScene)
{
    // The first scene is empty, so its clip is made of defaults alone; the others differ in their
    // transitions, and the second is also very short.
    const QList<QJsonObject> scenes = {QJsonObject{}, QJsonObject{{u"duration_seconds"_s, 0.8}, {u"transition"_s, u"whip_pan"_s}},
                                       QJsonObject{{u"transition"_s, u"crossfade"_s}}, QJsonObject{{u"transition"_s, u"zoom_in"_s}}};
    const auto clips = StoryboardStudioPage::clipsFromScenes(scenes);
    ASSERT_EQ(clips.size(), 4);
    EXPECT_EQ(clips[0].duration, 4.0);
    // 4.0 less the 0.4 seconds at the end gives 3.6. The -1 makes a missing end fail the
    // comparison instead of being read as a value.
    EXPECT_DOUBLE_EQ(clips[0].textOverlay->endTime.value_or(-1), 3.6);
    EXPECT_FALSE(clips[0].fadeIn);
    EXPECT_DOUBLE_EQ(clips[1].textOverlay->startTime, 0.2);
    // Taking 0.4 from 0.8 would leave 0.4, but the caption ends at 0.5, which gives it at least
    // 0.3 seconds on screen after its start at 0.2.
    EXPECT_DOUBLE_EQ(clips[1].textOverlay->endTime.value_or(-1), 0.5);
    EXPECT_FALSE(clips[1].fadeIn);
    // Crossfade and zoom-in start with a fade; a whip pan or no transition does not.
    EXPECT_TRUE(clips[2].fadeIn);
    EXPECT_TRUE(clips[3].fadeIn);
    EXPECT_EQ(clips[3].id, u"clip-sb-4"_s);
    // A second call starts again at one: the ids come from the position in the list, not from a
    // running count.
    EXPECT_EQ(StoryboardStudioPage::clipsFromScenes(scenes).first().id, u"clip-sb-1"_s);
}

} // namespace
