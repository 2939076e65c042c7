/*
 * Checks the plain functions behind the product-video pages, with no widgets and no backend: the
 * text and names made from a scene, the project made from a finished ad, the choice of workspace,
 * and the timeline clips made from storyboard scenes. Each takes JSON or simple values and returns
 * a new value, so the tests need no set order.
 */
#include "ProductVideo/product_video_client.h"
#include "ProductVideo/storyboard_studio_page.h"
#include "Services/State/workspace_context_service.h"
#include "Studios/viral_remake.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(ProductVideoResults, SceneTextAndNamesFollowTheCard)
{
    const QJsonObject named{{u"time_range"_s, u"0:00 - 0:06"_s}, {u"scene_name"_s, u"Hook"_s},
                            {u"voiceover"_s, u"Stop."_s}, {u"caption_overlay"_s, u"STOP"_s},
                            {u"visual_direction"_s, u"Push in."_s}};
    EXPECT_EQ(product_video::sceneText(named, 0),
              u"[0:00 - 0:06 - Hook]\nVoiceover: Stop.\nOn-Screen Text: STOP\nVisual Direction: Push in."_s);
    // With no name, the scene's own number is used: 3, although its index is 0.
    const QJsonObject numbered{{u"scene_number"_s, 3}};
    EXPECT_EQ(product_video::sceneName(numbered, 0), u"Scene 3"_s);
    EXPECT_EQ(product_video::sceneText(numbered, 0),
              u"[ - Scene 3]\nVoiceover: \nOn-Screen Text: \nVisual Direction: "_s);
    // With no number either, the position counts from one, so index 1 gives "2".
    EXPECT_EQ(product_video::sceneNumber(QJsonObject{}, 1), u"2"_s);
}

TEST(ProductVideoResults, SavedProjectNamesTheAd)
{
    struct Case {
        const char *name;
        QJsonObject result;
        QString projectName;
    };
    // The ad's title wins over the product's, which wins over a fixed text. The first case has
    // both titles to show the order.
    const Case cases[] = {
        {"ad title", {{u"ad_title"_s, u"Mug Magic"_s}, {u"product"_s, QJsonObject{{u"title"_s, u"Mug"_s}}}},
         u"Ad: Mug Magic"_s},
        {"product title", {{u"product"_s, QJsonObject{{u"title"_s, u"Mug"_s}}}}, u"Ad: Mug"_s},
        {"neither", {}, u"Ad: Product Ad"_s},
    };
    for (const auto &c : cases) {
        // The duration goes in as a number and comes out as text with its unit: 60 becomes "60 s".
        const auto project = product_video::projectFor(c.result, u"w1"_s, u"reels"_s, 60);
        EXPECT_EQ(project.value(u"project_name"_s).toString(), c.projectName) << c.name;
        EXPECT_EQ(project.value(u"platform"_s).toString(), u"reels"_s);
        EXPECT_EQ(project.value(u"time_duration"_s).toString(), u"60 s"_s);
        EXPECT_EQ(project.value(u"content_type"_s).toString(), u"product_ad"_s);
        EXPECT_EQ(project.value(u"workspace_id"_s).toString(), u"w1"_s);
    }
    // Opened without a workspace, the ad is saved as the user's own project: the backend knows
    // no workspace "default" and would refuse it.
    EXPECT_FALSE(product_video::projectFor({}, u"default"_s, u"reels"_s, 60).contains(u"workspace_id"_s));
    // Remakes keep the same rule, and a real workspace id still goes through.
    EXPECT_FALSE(viral_remake::projectFor({}, u"default"_s, u"tiktok"_s, u"30s"_s).contains(u"workspace_id"_s));
    EXPECT_EQ(viral_remake::projectFor({}, u"w2"_s, u"tiktok"_s, u"30s"_s).value(u"workspace_id"_s).toString(), u"w2"_s);
}

TEST(ProductVideoWorkspace, FallsBackToDefault)
{
    const auto &context = WorkspaceContextService::instance();
    // A given id is returned as it is; an empty one becomes "default".
    EXPECT_EQ(context.resolveWorkspaceId(u"w7"_s), u"w7"_s);
    EXPECT_EQ(context.resolveWorkspaceId({}), u"default"_s);
}

TEST(StoryboardHandOff, OneClipPerSceneInOrder)
{
    // The first scene is complete, the second lacks a length, and the third is shorter than a
    // caption's usual margins.
    const QList<QJsonObject> scenes = {
        {{u"visual_url"_s, u"http://127.0.0.1/uploads/a.png"_s}, {u"duration_seconds"_s, 6.0},
         {u"transition"_s, u"zoom_in"_s}, {u"overlay_text"_s, u"HOOK"_s}},
        {{u"transition"_s, u"cut"_s}},
        {{u"duration_seconds"_s, 0.3}},
    };
    const auto clips = StoryboardStudioPage::clipsFromScenes(scenes);
    ASSERT_EQ(clips.size(), 3);
    // Ids count from one, while a clip's order counts from zero, as the last check shows.
    EXPECT_EQ(clips[0].id, u"clip-sb-1"_s);
    EXPECT_EQ(clips[1].id, u"clip-sb-2"_s);
    // Zooming in starts with a fade, a plain cut does not.
    EXPECT_TRUE(clips[0].fadeIn);
    EXPECT_FALSE(clips[1].fadeIn);
    EXPECT_DOUBLE_EQ(*clips[0].trimEndSeconds, 6.0);
    EXPECT_DOUBLE_EQ(*clips[1].duration, 4.0) << "four seconds without a length";
    EXPECT_TRUE(clips[1].assetUrl.isEmpty());
    // The caption comes 0.2 seconds after the scene starts and goes 0.4 seconds before it ends:
    // 6.0 less 0.4 is 5.6.
    EXPECT_DOUBLE_EQ(clips[0].textOverlay->startTime, 0.2);
    EXPECT_DOUBLE_EQ(*clips[0].textOverlay->endTime, 5.6);
    // A very short scene keeps its caption inside it.
    EXPECT_LE(*clips[2].textOverlay->endTime, 0.3);
    EXPECT_EQ(clips[2].order, 2);
}

} // namespace
