/*
 * Draws the long-form video flow, from picking a format through the wizard and plan review to
 * building and the timeline editor. The fixture scripts the answers that several pages share, and
 * individual tests add their own for build progress. Most factories wait for a visible sign that
 * data has arrived, and some then click through the page as a user would. Those clicks find
 * buttons by text, accessible name or object name, so the labels in the scripted answers are part
 * of how the tests work.
 */
#include "LongForm/building_video_page.h"
#include "LongForm/format_picker_page.h"
#include "LongForm/long_form_wizard_page.h"
#include "LongForm/plan_review_page.h"
#include "LongForm/timeline_editor_page.h"
#include "Theme/theme_controller.h"
#include "UI/Buttons/gradient_button.h"
#include "app/longform/long_form_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

// Base settings for all pictures in this suite; tests that need another height derive their own
// copy from it.
const auto kLongFormScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);

// The questions are spread over pages 2 to 4, which are the steps wizardAt walks through. The
// avatar question depends on use_avatar, whose default is true, so the avatar picker is in play
// without any extra click.
const QByteArray kLongFormQuestions = R"({
  "fixed_questions": [
    {"id": "scene_count", "label": "How many scenes?", "type": "slider", "page": 2, "min": 3, "max": 12, "default": 6},
    {"id": "scene_length", "label": "Seconds per scene", "type": "choice", "page": 2, "options": ["4", "6", "8"], "default": 6},
    {"id": "voice_style", "label": "Narration style", "type": "choice", "page": 3, "options": ["Documentary", "Calm", "Energetic"], "default": "Documentary"},
    {"id": "captions", "label": "Burn in captions", "type": "toggle", "page": 3, "default": true},
    {"id": "use_avatar", "label": "Add a presenter avatar", "type": "toggle", "page": 4, "default": true},
    {"id": "avatar_id", "label": "Avatar", "type": "avatar_picker", "page": 4, "depends_on": "use_avatar"}
  ],
  "ai_questions": ["Who is this video for?", "What should viewers remember about Roman aqueducts?"]
})";

// The scenes differ on purpose in what they carry: scene 3 is an avatar scene without a
// visual_prompt, and scene 4 has a prompt but no visual_type.
const char *kPlan = R"({"plan_id": "p1", "title": "The Roman Aqueducts",
  "platform_description": "A 6-scene video about how Roman engineers moved water across valleys with gravity alone.",
  "hashtags": "#history #engineering #facelessvideo",
  "scenes": [
    {"scene_num": 1, "narration": "Engineers, here is the story of the Roman aqueducts and the arches that still stand today across Europe.", "visual_prompt": "Cinematic shot of stone arches at dawn", "visual_type": "hero"},
    {"scene_num": 2, "narration": "Part 1: what made aqueducts worth building, step by step.", "visual_prompt": "Illustrated map of Rome", "visual_type": "still"},
    {"scene_num": 3, "narration": "A presenter explains the gradient of the channel.", "visual_type": "avatar"},
    {"scene_num": 4, "narration": "That is the Roman aqueduct in a nutshell. Subscribe for more stories like this.", "visual_prompt": "Sunset over the Pont du Gard"}]})";

// The durations add up to the stated total: 8 + 6 + 12.5 + 12 = 38.5. Keep the two in step when
// changing a scene. Scenes "b" and "d" leave out visual_type.
const QByteArray kTimeline = R"({"plan_status": "done", "total_duration_sec": 38.5, "scenes": [
    {"id": "a", "scene_num": 1, "narration": "Engineers, here is the story of the Roman aqueducts and the arches that still stand today.", "visual_type": "hero", "duration_sec": 8},
    {"id": "b", "scene_num": 2, "narration": "Part 1: what made aqueducts worth building, step by step.", "duration_sec": 6},
    {"id": "c", "scene_num": 3, "narration": "A presenter explains the gradient of the channel.", "visual_type": "avatar", "duration_sec": 12.5},
    {"id": "d", "scene_num": 4, "narration": "That is the Roman aqueduct in a nutshell.", "duration_sec": 12}]})";

class LongFormGallery : public Scripted {
protected:
    // The base fixture comes first, since it provides the server that the answers are registered
    // on. Registering them here means they are ready before any page is built.
    void SetUp() override
    {
        Scripted::SetUp();
        ThemeController::instance().resetForTesting();
        server.answer("POST", u"/content-flow/questions"_s, ScriptedAnswer::json(200, kLongFormQuestions));
        // wizardAt looks for the name "Nova" when it picks an avatar. If it were renamed here
        // alone, no button would match and the wizard would go on with no avatar chosen.
        server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [{"id": "a1", "avatar_name": "Nova"},
            {"id": "a2", "avatar_name": "Marcus Aurelius the Presenter"}, {"id": "a3", "avatar_name": "Iris"}]})"));
        // The format picker test waits until a button reads "Sunrise Coffee", so this name has to
        // stay the same in both places.
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id": "w1", "name": "Sunrise Coffee"}, {"id": "w2", "name": "Personal Brand Hub"}])"));
        // "Faceless Video" is the label the format picker test looks for and clicks.
        server.answer("GET", u"/content-flow/platforms/youtube/formats"_s, ScriptedAnswer::json(200, R"({"formats": [
            {"content_type": "faceless_video_long", "label": "Faceless Video", "kind": "video"},
            {"content_type": "youtube_short", "label": "Short", "kind": "video"},
            {"content_type": "community_post", "label": "Community post", "kind": "text"}]})"));
        server.answer("GET", u"/content-flow/plan/p1/timeline"_s, ScriptedAnswer::json(200, kTimeline));
    }
    void TearDown() override
    {
        ThemeController::instance().resetForTesting();
        Scripted::TearDown();
    }
};

// Builds a wizard and brings it to the given step by pressing Next page - 2 times. wizardAt(2)
// presses nothing, wizardAt(4) presses twice, and wizardAt(5) presses three times and picks an
// avatar before the last press.
LongFormWizardPage *wizardAt(int page)
{
    auto *wizard = new LongFormWizardPage(std::nullopt, u"The history of the Roman aqueducts"_s);
    // The steps can be walked only once the wizard has reached its wizard stage. Before that, the
    // button looked up in the loop may not be there, and its pointer is used unchecked.
    waitUntil([wizard] { return wizard->stage() == LongFormWizardPage::Stage::wizard; });
    for (int i = 2; i < page; ++i) {
        if (page > 4 && i == 4) {
            // The picker's pointer is used without a check, so step 4 must already have created
            // it. Its avatars have to load before their buttons can be found.
            auto *picker = wizard->findChild<AvatarPickerField *>();
            waitUntil([picker] { return !picker->loading(); });
            // The avatar is chosen before the Next press that leaves step 4. The search covers the
            // whole wizard and does not stop at the first match.
            for (auto *button : wizard->findChildren<QToolButton *>()) {
                if (button->accessibleName() == u"Nova"_s)
                    button->click();
            }
        }
        wizard->findChild<GradientButton *>(u"nextButton"_s)->click();
    }
    // If the wizard holds an avatar picker at this point, its list is awaited too, so the picture
    // does not catch it half loaded. Without a picker there is nothing to wait for.
    if (auto *picker = wizard->findChild<AvatarPickerField *>())
        waitUntil([picker] { return !picker->loading(); });
    return wizard;
}

} // namespace

TEST_F(LongFormGallery, FormatPicker)
{
    gallery::expectWritten(gallery::render(u"long-form-format-picker"_s, [] {
        auto *page = new FormatPickerPage(ContentPlatform{u"youtube"_s, u"YouTube"_s, 3}, std::nullopt,
                                          u"The history of the Roman aqueducts"_s);
        // First waits for a sign of life, either a chosen format or any tool button. The second
        // wait is stricter and holds until the workspace button has appeared, as the workspaces
        // come from a separate answer.
        waitUntil([page] { return page->selectedFormat().has_value() || page->findChild<QToolButton *>() != nullptr; });
        waitUntil([page] {
            for (auto *b : page->findChildren<QToolButton *>())
                if (b->text() == u"Sunrise Coffee"_s)
                    return true;
            return false;
        });
        // Chooses the format by its label and stops after one click, so a second button with the
        // same text could not be pressed as well.
        for (auto *b : page->findChildren<QToolButton *>()) {
            if (b->text() == u"Faceless Video"_s) {
                b->click();
                break;
            }
        }
        return page;
    }, kLongFormScreen));
}

TEST_F(LongFormGallery, Wizard)
{
    // Built without a topic and returned without waiting, so the picture shows the wizard's
    // opening stage and not the steps wizardAt reaches.
    gallery::expectWritten(gallery::render(u"long-form-wizard-intro"_s, [] {
        return new LongFormWizardPage(std::nullopt, {});
    }, kLongFormScreen.withHeight(600)));
    // The three calls show steps 2, 4 and 5; step 3 is passed through on the way but has no
    // picture of its own.
    gallery::expectWritten(gallery::render(u"long-form-wizard-format"_s, [] { return wizardAt(2); }, kLongFormScreen.withHeight(700)));
    gallery::expectWritten(gallery::render(u"long-form-wizard-visuals"_s, [] { return wizardAt(4); }, kLongFormScreen.withHeight(700)));
    gallery::expectWritten(gallery::render(u"long-form-wizard-details"_s, [] { return wizardAt(5); }, kLongFormScreen.withHeight(700)));
}

TEST_F(LongFormGallery, PlanReview)
{
    gallery::expectWritten(gallery::render(u"long-form-plan-review"_s, [] {
        auto *page = new PlanReviewPage(VideoPlan::fromJson(QJsonDocument::fromJson(kPlan).object()), std::nullopt);
        // The card lookup must succeed, as its result is used straight away. Only the header is
        // checked, and without one the page is pictured with no click.
        if (auto *header = page->findChild<QWidget *>(u"sceneCard1"_s)->findChild<QWidget *>(u"sceneHeader"_s))
            click(header);
        return page;
    }, kLongFormScreen.withHeight(1000)));
}

TEST_F(LongFormGallery, Building)
{
    // Three scenes are done, which agrees with scenes_done. The others cover rendering, failed and
    // pending, and scenes 5 and 6 have no status at all.
    server.answer("GET", u"/content-flow/plan/p1/progress"_s, ScriptedAnswer::json(200, R"({"plan_status": "building",
        "scenes_done": 3, "scenes_total": 8, "scenes": [
        {"scene_num": 1, "status": "done"}, {"scene_num": 2, "status": "done"}, {"scene_num": 3, "status": "done"},
        {"scene_num": 4, "status": "rendering"}, {"scene_num": 5}, {"scene_num": 6}, {"scene_num": 7, "status": "failed"},
        {"scene_num": 8, "status": "pending"}]})"));
    gallery::expectWritten(gallery::render(u"long-form-building"_s, [] {
        auto *page = new BuildingVideoPage(u"p1"_s, std::nullopt, u"user_projects"_s, u"r1"_s, 8);
        // Waits for the first progress report and not for the end of the build, since this plan
        // always answers "building".
        waitUntil([page] { return page->progress().has_value(); });
        return page;
    }, kLongFormScreen.withHeight(1000)));
    // Plan "p2" is finished at its first report, so the page moves past building. The answer for
    // /projects is a success whose body holds only "broken", and the factory below waits until the
    // page reports an error.
    server.answer("GET", u"/content-flow/plan/p2/progress"_s, ScriptedAnswer::json(200, R"({"plan_status": "done"})"));
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, R"({"broken": true})"));
    gallery::expectWritten(gallery::render(u"long-form-building-record-error"_s, [] {
        auto *page = new BuildingVideoPage(u"p2"_s, std::nullopt, u"user_projects"_s, u"r1"_s, 4);
        waitUntil([page] { return !page->error().isEmpty(); });
        return page;
    }, kLongFormScreen.withHeight(700)));
}

TEST_F(LongFormGallery, TimelineEditor)
{
    gallery::expectWritten(gallery::render(u"long-form-timeline-editor"_s, [] {
        // Uses plan "p1", whose timeline answer the fixture has already registered, so the test
        // adds none of its own.
        auto *page = new TimelineEditorPage(u"p1"_s, std::nullopt, std::nullopt, u"user_projects"_s, u"r1"_s, {});
        waitUntil([page] { return !page->loading(); });
        return page;
    }, kLongFormScreen));
}
