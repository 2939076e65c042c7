/*
 * Renders a B-roll timeline page to image files and checks that they were written. A hand-built
 * JSON timeline goes straight into the page through showTimeline, and the gallery helper returns
 * the image paths for the size check.
 */
#include "Theme/theme_controller.h"
#include "VideoTools/broll_assembler_page.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kBrollAssemblerScreen = gallery::Options{}.withFullPage(true).withHeight(1500).withNarrowWidth(700).withWideWidth(1440);

// Scene i runs from i * 3 to i * 3 + 3 seconds, so i = 2 gives 00:00:06:00 to 00:00:09:00. The
// literal 0 before %1 suits one digit; a fourth scene would end at 00:00:012:00.
QJsonObject timeline()
{
    QJsonArray scenes;
    const char *chunks[] = {"Stop scrolling if you want to scale your content agency", "to seven figures in 90 days.",
                            "First, deploy an automated B-roll timeline assembler"};
    for (int i = 0; i < 3; ++i) {
        QJsonObject scene{{u"scene_id"_s, i + 1},
                          {u"timecode_in"_s, u"00:00:0%1:00"_s.arg(i * 3)},
                          {u"timecode_out"_s, u"00:00:0%1:00"_s.arg(i * 3 + 3)},
                          {u"duration"_s, 3.0},
                          {u"shot_type"_s, u"Medium Close-Up"_s},
                          {u"narration_chunk"_s, QString::fromUtf8(chunks[i])},
                          {u"visual_description"_s, u"stock footage of agency editing timeline"_s},
                          {u"camera_movement"_s, u"Slow dolly in"_s},
                          {u"sfx_cue"_s, u"Whoosh riser"_s}};
        // Optional keys vary by scene: the first has overlay text, the second a thumbnail key, the
        // third neither.
        if (i == 0)
            scene.insert(u"overlay_text"_s, u"STOP SCROLLING"_s);
        if (i == 1)
            scene.insert(u"thumbnail_url"_s, QString());
        scenes.append(scene);
    }
    // Count and total are typed by hand (3 scenes of 3.0 s make 9.0), so change them together with
    // the loop.
    return {{u"id"_s, u"t-1"_s}, {u"title"_s, u"Stop scrolling if you want to"_s}, {u"scene_count"_s, 3},
            {u"total_duration_sec"_s, 9.0}, {u"aspect_ratio"_s, u"9:16"_s}, {u"scenes"_s, scenes}};
}

class BRollAssemblerGallery : public ::testing::Test {
protected:
    void SetUp() override { ThemeController::instance().resetForTesting(); }
    void TearDown() override { ThemeController::instance().resetForTesting(); }
};

TEST_F(BRollAssemblerGallery, FormTimelineAndStrip)
{
    const auto paths = gallery::render(u"broll-assembler"_s, [] {
        auto *page = new BRollAssemblerPage(u"w1"_s);
        page->showTimeline(timeline());
        return page;
    }, kBrollAssemblerScreen);
    ASSERT_EQ(paths.size(), 4);
    // QFileInfo reports size 0 for a missing file, so this also catches an image that was not
    // written.
    for (const QString &path : paths)
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
}

} // namespace
