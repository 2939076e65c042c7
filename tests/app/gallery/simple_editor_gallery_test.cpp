/*
 * Draws the clip editor, the product-to-video page and the storyboard studio, each before and
 * after it has content. Results are not requested from a service: the tests build JSON in the form
 * the pages read and pass it to showResult or showStoryboard. For the length of a test the fixture
 * swaps the clip player factory for one that returns null, so the pages are drawn without a real
 * player.
 */
#include "Components/clip_player.h"
#include "ProductVideo/product_to_video_page.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Theme/theme_controller.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kSimpleEditorScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);

// Builds a finished result with five scenes of six seconds each. The times are padded to two
// digits: i = 1 gives "0:06 - 0:12" and the last scene ends at 0:30. The scene with i = 2 has an
// empty caption overlay, so the page is also drawn with one missing.
QJsonObject productResult()
{
    QJsonArray scenes;
    const char *names[] = {"Scroll-Stopping Hook", "The Problem", "The Solution", "Proof", "Call to Action"};
    for (int i = 0; i < 5; ++i)
        scenes.append(QJsonObject{{u"scene_number"_s, i + 1},
                                  {u"scene_name"_s, QString::fromUtf8(names[i])},
                                  {u"time_range"_s, u"0:%1 - 0:%2"_s.arg(i * 6, 2, 10, QChar(u'0')).arg((i + 1) * 6, 2, 10, QChar(u'0'))},
                                  {u"voiceover"_s, u"Still putting up with a cold coffee every single morning?"_s},
                                  {u"visual_direction"_s, u"Fast push-in on a frustrated face, bold colour contrast."_s},
                                  {u"caption_overlay"_s, i == 2 ? QString() : u"STOP SCROLLING"_s}});
    return {{u"product"_s, QJsonObject{{u"title"_s, u"Ember Smart Temperature Mug 2, 10 oz"_s},
                                       {u"brand"_s, u"Ember"_s}, {u"price"_s, u"$129.99"_s}, {u"rating"_s, 4.6}}},
            {u"ad_title"_s, u"Ember Mug: Coffee at the Perfect Temperature"_s},
            {u"music_recommendation"_s, u"Energetic Commercial Pop"_s},
            {u"full_script"_s, u"Still putting up with a cold coffee?"_s},
            {u"scenes"_s, scenes}};
}

// Builds four scenes whose timing text advances by seven seconds, so i = 2 reads "0:14 - 0:21".
// The duration is a separate field with a fractional value, 7.5, which shows how the page prints a
// number that is not whole.
QJsonObject storyboard()
{
    QJsonArray scenes;
    const char *roles[] = {"Hook", "The Problem", "The Solution", "Call to Action"};
    for (int i = 0; i < 4; ++i)
        scenes.append(QJsonObject{{u"scene_id"_s, i + 1}, {u"role"_s, QString::fromUtf8(roles[i])},
                                  {u"timing"_s, u"0:%1 - 0:%2"_s.arg(i * 7).arg((i + 1) * 7)},
                                  {u"duration_seconds"_s, 7.5},
                                  {u"narration"_s, u"Still batching content the old way? Stop scrolling."_s},
                                  {u"visual_prompt"_s, u"Hook shot, cinematic lighting, 9:16 frame"_s}});
    return {{u"storyboard_id"_s, u"sb_1"_s}, {u"scenes"_s, scenes}};
}

class SimpleEditorGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeController::instance().resetForTesting();
        // The current factory has to be saved before the next line replaces it. factory() gives
        // access to the stored function itself, so the assignment applies to the whole process
        // until TearDown puts the old one back.
        saved = ClipPlayer::factory();
        ClipPlayer::factory() = [](const QString &, QObject *) -> ClipPlayer * { return nullptr; };
    }
    void TearDown() override
    {
        ClipPlayer::factory() = saved;
        ThemeController::instance().resetForTesting();
    }
    ClipPlayer::Factory saved;
};

TEST_F(SimpleEditorGallery, ClipEditor)
{
    gallery::expectWritten(gallery::render(u"simple-editor-samples"_s, [] { return new SimpleTimelineEditorPage; }, kSimpleEditorScreen));
    gallery::expectWritten(gallery::render(u"simple-editor-empty"_s, [] {
        auto *page = new SimpleTimelineEditorPage;
        // A new page starts with sample clips. The condition reads the list afresh on each turn,
        // so the loop ends only because every call removes a clip.
        while (!page->clips().isEmpty())
            page->_deleteActiveClip();
        return page;
    }, kSimpleEditorScreen));
}

TEST_F(SimpleEditorGallery, ProductToVideo)
{
    gallery::expectWritten(gallery::render(u"product-to-video-brief"_s, [] { return new ProductToVideoPage(u"w1"_s); }, kSimpleEditorScreen));
    gallery::expectWritten(gallery::render(u"product-to-video-results"_s, [] {
        auto *page = new ProductToVideoPage(u"w1"_s);
        // The page is taller with results, hence the height of 1600 in place of the shared 900.
        page->showResult(productResult());
        return page;
    }, kSimpleEditorScreen.withHeight(1600)));
}

TEST_F(SimpleEditorGallery, StoryboardStudio)
{
    gallery::expectWritten(gallery::render(u"storyboard-brief"_s, [] { return new StoryboardStudioPage(u"w1"_s); }, kSimpleEditorScreen));
    gallery::expectWritten(gallery::render(u"storyboard-canvas"_s, [] {
        auto *page = new StoryboardStudioPage(u"w1"_s);
        page->showStoryboard(storyboard());
        return page;
    }, kSimpleEditorScreen));
    gallery::expectWritten(gallery::render(u"storyboard-grid-playing"_s, [] {
        auto *page = new StoryboardStudioPage(u"w1"_s);
        page->showStoryboard(storyboard());
        // The storyboard must be loaded first, so that the grid and the sequence have scenes to
        // show. Both calls are toggles: they rely on a new page starting in the canvas view and
        // not playing, and a second call would undo them.
        page->toggleViewMode();
        page->toggleSequence();
        return page;
    }, kSimpleEditorScreen));
}

} // namespace
