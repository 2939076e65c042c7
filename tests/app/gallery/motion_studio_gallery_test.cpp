/*
 * Renders the motion graphics and faceless video pages through their form, rendering, done and
 * error states. The pages run their real request and polling code against a scripted server, and a
 * state is chosen by what the status path answers at that moment. Within a test the same paths are
 * scripted again between renders, so the order of the steps matters. The fixture shortens the
 * polling intervals and supplies the workspace list that the motion page loads first.
 */
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "Theme/app_theme.h"
#include "UI/Buttons/gradient_button.h"
#include "VideoStudio/faceless_video_page.h"
#include "VideoStudio/motion_graphics_page.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The two adjacent literals join into one JSON array. The first workspace carries full branding,
// while the second has only an id and a name, so the optional fields are seen both present and
// absent.
const QByteArray kWorkspaces =
    R"([{"id":"ws-1","name":"acme","brand_name":"Acme Studio","brand_color":"#10B981","logo_url":"http://127.0.0.1:1/logo.png"},)"
    R"({"id":"ws-2","name":"Beta Lab"}])";

class MotionStudioGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        MotionGraphicsPage::setPollIntervalForTesting(std::chrono::milliseconds(10));
        JobFollower::setPollIntervalForTesting(std::chrono::milliseconds(10));
        // Scripted before a test body runs, because the motion page needs the list as soon as it
        // loads.
        server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kWorkspaces));
    }
    void TearDown() override
    {
        // These intervals are static, so without dropping the overrides later suites would go on
        // polling every 10 ms.
        MotionGraphicsPage::setPollIntervalForTesting(std::nullopt);
        JobFollower::setPollIntervalForTesting(std::nullopt);
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // Returns a page whose initial load has ended, so that template choices and generate calls
    // made by the builders act on a page that already has its workspaces.
    static MotionGraphicsPage *loadedMotionPage()
    {
        auto *page = new MotionGraphicsPage;
        (void)waitUntil([page] { return !page->isLoading(); });
        return page;
    }

    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
};

} // namespace

TEST_F(MotionStudioGallery, MotionGraphicsStates)
{
    gallery::expectWritten(gallery::render(u"motion-graphics-form"_s, [] { return loadedMotionPage(); }, screen(1100)));
    gallery::expectWritten(gallery::render(u"motion-graphics-stat"_s, [] {
        auto *page = loadedMotionPage();
        page->_selectTemplate(u"stat-callout"_s);
        return page;
    }, screen(1000)));
    server.answer("POST", u"/motion-graphics/render"_s, ScriptedAnswer::json(200, R"({"job_id":"r1"})"));
    // A job that stays queued never reaches an end state, so the page is still rendering when its
    // picture is taken.
    server.answer("GET", u"/motion-graphics/status/r1"_s, ScriptedAnswer::json(200, R"({"status":"queued"})"));
    gallery::expectWritten(gallery::render(u"motion-graphics-rendering"_s, [] {
        auto *page = loadedMotionPage();
        page->_selectTemplate(u"outro-cta"_s);
        runTask(page->_generate());
        return page;
    }, screen(700)));
    // Scripts the path of the queued job again. The start answer above stays in use, so the next
    // page gets the same id r1 but sees its job finish.
    server.answer("GET", u"/motion-graphics/status/r1"_s,
                  ScriptedAnswer::json(200, R"({"status":"done","result_url":"http://x/clip.mp4"})"));
    gallery::expectWritten(gallery::render(u"motion-graphics-done"_s, [] {
        auto *page = loadedMotionPage();
        runTask(page->_generate());
        (void)waitUntil([page] { return page->state() == MotionGraphicsPage::_PageState::done; });
        // Keeps the event loop running a little after the state changes, so the done view can
        // settle before the picture.
        pump(500);
        return page;
    }, screen(800)));
    server.answer("GET", u"/motion-graphics/status/r1"_s, ScriptedAnswer::json(200, R"({"status":"failed"})"));
    gallery::expectWritten(gallery::render(u"motion-graphics-error"_s, [] {
        auto *page = loadedMotionPage();
        page->_selectTemplate(u"brand-showcase-loop"_s);
        runTask(page->_generate());
        (void)waitUntil([page] { return page->state() == MotionGraphicsPage::_PageState::error; });
        return page;
    }, screen(1100)));
    // Comes last because it takes the place of the fixture's workspace list, which the earlier
    // renders in this test need.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
    gallery::expectWritten(gallery::render(u"motion-graphics-no-workspace"_s, [] { return loadedMotionPage(); }, screen(700)));
}

TEST_F(MotionStudioGallery, FacelessVideoStates)
{
    server.answer("GET", u"/voice/clones"_s, ScriptedAnswer::json(200, R"({"voices":[{"voice_id":"v1","name":"Studio Me"}]})"));
    gallery::expectWritten(gallery::render(u"faceless-video-form"_s, [] {
        // Six voices are expected once the scripted clone is among them; waiting for that count
        // keeps the form from being pictured before the clone has arrived.
        auto *page = new FacelessVideoPage;
        (void)waitUntil([page] { return page->voices().size() == 6; });
        return page;
    }, screen(1500)));
    server.answer("POST", u"/generate/faceless-video"_s, ScriptedAnswer::json(200, R"({"job_id":"f-204"})"));
    server.answer("GET", u"/jobs/f-204"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    // Shared by the three renders below. It fills in the topic and then submits, without waiting
    // for the job to end, so the state a page reaches depends on the status scripted when the
    // builder runs.
    const auto submitted = [] {
        auto *page = new FacelessVideoPage;
        findByObjectName<QPlainTextEdit>(page, u"topicField"_s)->setPlainText(u"How AI is changing creative work"_s);
        runTask(page->_submit());
        return page;
    };
    gallery::expectWritten(gallery::render(u"faceless-video-rendering"_s, submitted, screen(1000)));
    server.answer("GET", u"/jobs/f-204"_s,
                  ScriptedAnswer::json(200, R"({"status":"completed","result_url":"http://x/faceless.mp4"})"));
    gallery::expectWritten(gallery::render(u"faceless-video-done"_s, [submitted] {
        auto *page = submitted();
        (void)waitUntil([page] { return page->state() == FacelessVideoPage::_PageState::done; });
        pump(500);
        return page;
    }, screen(800)));
    // The job reports success but carries no result link. The page has nothing to show and is
    // expected to end in its error state, which the wait below looks for.
    server.answer("GET", u"/jobs/f-204"_s, ScriptedAnswer::json(200, R"({"status":"completed"})"));
    gallery::expectWritten(gallery::render(u"faceless-video-error"_s, [submitted] {
        auto *page = submitted();
        (void)waitUntil([page] { return page->state() == FacelessVideoPage::_PageState::error; });
        return page;
    }, screen(1500)));
}
