/*
 * Draws the content-flow screens, from picking a platform to the finished post, and passes each
 * drawing to gallery::expectWritten. Each test gives gallery::render a picture name, a builder
 * that returns a page, and size options. The fixture scripts the backend answers in SetUp, before
 * a builder runs, so the platform list and the state of job j1 are fixed. The other pages get
 * their content through constructor arguments or a direct call. Theme state is shared by the
 * process, so the fixture resets it before and after each test.
 */
#include "ContentFlow/estimate_page.h"
#include "ContentFlow/generating_page.h"
#include "ContentFlow/platform_picker_page.h"
#include "ContentFlow/questions_page.h"
#include "ContentFlow/result_page.h"
#include "Services/Backend/job_follower.h"
#include "Theme/theme_controller.h"
#include "app/longform/long_form_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

const auto kContentFlowScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);
// The questions, review, generating and result pictures share this post type, so they read as one
// run through the flow.
const ZodezerOvudType kPost{u"linkedin_post"_s, u"LinkedIn Post"_s, u"linkedin"_s};

// The id w1 is also the workspace_id of the post in the Result test, so post and workspace belong
// together there.
Workspace sunrise()
{
    Workspace w;
    w.id = u"w1"_s;
    w.name = u"Sunrise Coffee"_s;
    return w;
}

// Covers the choice, toggle, slider and text types. The slider default lies on a step: 15 + 5 * 15
// = 90, within 15 to 180. The video_model and cta entries have no default, so they show how an
// unanswered question looks.
const QByteArray kQuestions = R"([
  {"id": "tone", "label": "Tone", "type": "choice", "options": ["Friendly", "Professional", "Bold"], "default": "Friendly"},
  {"id": "include_hashtags", "label": "Add hashtags", "type": "toggle", "default": true, "subtitle": "Up to five, from your niche"},
  {"id": "length", "label": "Video length", "type": "slider", "min": 15, "max": 180, "step": 15, "default": 90},
  {"id": "video_quality", "label": "Quality", "type": "choice", "options": ["720p", "1080p High", "4K Ultra HD"], "default": "1080p High"},
  {"id": "video_model", "label": "Video model", "type": "choice", "options": ["Veo 3", "Kling 2.1", "LTX Fast", "Runway Gen-4", "Sora Turbo", "Hailuo"]},
  {"id": "cta", "label": "Call to action", "type": "text", "subtitle": "e.g. Book a tasting"}
])";

class ContentFlowGallery : public Scripted {
protected:
    void SetUp() override
    {
        Scripted::SetUp();
        ThemeController::instance().resetForTesting();
        server.answer("GET", u"/content-flow/platforms"_s, ScriptedAnswer::json(200, R"json({"platforms": [
            {"id": "instagram", "display_name": "Instagram", "format_count": 3},
            {"id": "linkedin", "display_name": "LinkedIn", "format_count": 3},
            {"id": "youtube", "display_name": "YouTube", "format_count": 3},
            {"id": "tiktok", "display_name": "TikTok", "format_count": 1},
            {"id": "twitter", "display_name": "X (Twitter)", "format_count": 2}]})json"));
        // The stream is refused and the plain lookup reports "processing", so nothing scripted
        // here finishes job j1 while the generating page is drawn.
        server.answer("GET", u"/jobs/j1/stream"_s, ScriptedAnswer::json(404, "{}"));
        server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status": "processing"})"));
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the theme first, then the base fixture.
        ThemeController::instance().resetForTesting();
        Scripted::TearDown();
    }
};

} // namespace

TEST_F(ContentFlowGallery, PlatformPicker)
{
    gallery::expectWritten(gallery::render(u"content-flow-platform-picker"_s, [] {
        auto *page = new PlatformPickerPage(std::nullopt, std::nullopt);
        // The list arrives through a request, so the page is handed over only after the wait;
        // drawn sooner, it could lack the five platforms.
        waitUntil([page] { return page->platforms().has_value(); });
        return page;
    }, kContentFlowScreen));
}

TEST_F(ContentFlowGallery, Questions)
{
    QList<FixedQuestion> questions;
    // Goes through the same fromJson parsing as a JSON question object, so the picture also
    // depends on the keys used in kQuestions.
    for (const auto &value : QJsonDocument::fromJson(kQuestions).array())
        questions.append(FixedQuestion::fromJson(value.toObject()));
    gallery::expectWritten(gallery::render(u"content-flow-questions"_s, [questions] {
        return new ZodezerOvudQuestionsPage(u"Our autumn menu launch"_s, kPost, sunrise(), questions,
                                            {u"Who is this for?"_s, u"Anything we must mention?"_s});
    }, kContentFlowScreen));
}

TEST_F(ContentFlowGallery, ReviewAndGenerating)
{
    gallery::expectWritten(gallery::render(u"content-flow-review"_s, [] {
        // Adjacent literals are joined before the _s suffix applies, so the two pieces form one
        // QString; the space that ends the first piece keeps "loaf" and "baked" apart.
        return new ZodezerOvudEstimatePage(
            u"Announcing our autumn menu: three new single-origin pour-overs, a maple oat latte and a pumpkin loaf "
            "baked every morning. Focus on the tasting evening on Friday and the loyalty card double stamps."_s,
            kPost, sunrise(), {}, {});
    }, kContentFlowScreen));
    gallery::expectWritten(gallery::render(u"content-flow-generating"_s, [] {
        auto *page = new ZodezerOvudGeneratingPage(kPost, sunrise(), u"social_posts"_s, u"r1"_s, u"j1"_s);
        // Feeds one progress frame straight into the page, so the picture stands at 62 in the
        // painting stage without a socket.
        page->_onSocketFrame({.stage = u"painting"_s, .progress = 62, .message = u"Painting your slides"_s});
        return page;
    }, kContentFlowScreen));
}

TEST_F(ContentFlowGallery, Result)
{
    const QJsonObject post{{u"id"_s, u"r1"_s}, {u"title"_s, u"Autumn menu"_s},
                           {u"text"_s, u"Autumn just landed at Sunrise Coffee. ☕\n\nThree new single-origin pour-overs, "
                                       "a maple oat latte and a pumpkin loaf baked every morning.\n\nJoin us Friday for "
                                       "the tasting evening — double stamps all week.\n\n#coffee #autumn #sunrisecoffee"_s},
                           {u"workspace_id"_s, u"w1"_s}};
    gallery::expectWritten(gallery::render(u"content-flow-result"_s, [post] {
        return new ZodezerOvudResultPage(kPost, {post}, sunrise(), u"social_posts"_s);
    }, kContentFlowScreen));
    // As the projects screen shows it, in its narrow detail panel.
    gallery::expectWritten(gallery::render(u"content-flow-result-panel"_s, [post] {
        auto *page = new ZodezerOvudResultPage(kPost, {post}, sunrise(), u"social_posts"_s);
        // Only the widths differ from the shared options: 300 and 420 instead of 700 and 1440.
        // Full page and height 900 carry over.
        page->setEmbedded(true);
        return page;
    }, kContentFlowScreen.withNarrowWidth(300).withWideWidth(420)));
    // The empty case: no posts and no workspace, which the page must accept through std::nullopt.
    gallery::expectWritten(gallery::render(u"content-flow-result-empty"_s, [] {
        return new ZodezerOvudResultPage(kPost, {}, std::nullopt, u"user_projects"_s);
    }, kContentFlowScreen));
}
