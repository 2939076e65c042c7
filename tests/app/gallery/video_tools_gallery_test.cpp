/*
 * Renders pictures of four video tools when idle, in progress, completed and failed, and of the
 * render queue with a loaded list. The fixture points the API at a scripted server whose POST
 * answers hand out job ids and whose job streams stay unanswered, so a started job goes no further
 * by itself. Small helpers build a page and start its job. The tests then feed the page status
 * updates by hand and pass it to the gallery, which writes the picture.
 */
#include "Components/clip_player.h"
#include "Services/Backend/api_config.h"
#include "Theme/app_theme.h"
#include "VideoTools/dubbing_page.h"
#include "VideoTools/ghost_editor_page.h"
#include "VideoTools/kinetic_captions_page.h"
#include "VideoTools/render_queue_page.h"
#include "VideoTools/repurpose_video_page.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class VideoToolsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        // factory() gives a reference to shared state, so the current value is kept before the
        // next statement overwrites it; TearDown puts it back.
        saved = ClipPlayer::factory();
        // No media stack in the pictures: the preview shows its notice.
        ClipPlayer::factory() = [](const QString &, QObject *) -> ClipPlayer * { return nullptr; };
        // The job id in this answer has to match the one in the stream path below, or the stream
        // request would find no scripted answer; the same holds for the three pairs after it. The
        // unanswered stream keeps the page in its started state until a test calls _onJobUpdate.
        server.answer("POST", u"/repurposer/generate-shorts"_s, ScriptedAnswer::json(200, R"({"job_id": "5f2c9a7e-1b44-4c1e-9a55-0d2b7e11aa90"})"));
        server.answer("GET", u"/jobs/5f2c9a7e-1b44-4c1e-9a55-0d2b7e11aa90/stream"_s, ScriptedAnswer::never());
        server.answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id": "c-42"})"));
        server.answer("GET", u"/jobs/c-42/stream"_s, ScriptedAnswer::never());
        server.answer("POST", u"/dubbing/generate"_s, ScriptedAnswer::json(200, R"({"job_id": "d-7f3a2c91-5b2e-4d1a-8c77-2f9e0b6a1d44"})"));
        server.answer("GET", u"/jobs/d-7f3a2c91-5b2e-4d1a-8c77-2f9e0b6a1d44/stream"_s, ScriptedAnswer::never());
        server.answer("POST", u"/ghost-editor/process"_s, ScriptedAnswer::json(200, R"({"job_id": "g-11"})"));
        server.answer("GET", u"/jobs/g-11/stream"_s, ScriptedAnswer::never());
        // The four jobs differ in status and in the fields they carry. The queued and cancelled
        // ones have no message, the cancelled one has no meta and so no title, and the completed
        // one alone has a result_url, so the picture also shows rows where these are absent.
        server.answer("GET", u"/jobs"_s, ScriptedAnswer::json(200, R"({"jobs": [
            {"id": "5f2c9a7e-1b44-4c1e-9a55-0d2b7e11aa90", "status": "processing", "stage": "rendering", "progress": 62,
             "message": "Painting the cover", "feature": "shorts_factory", "meta": {"title": "Mobile AI Short Render #412"}},
            {"id": "a81c", "status": "queued", "stage": "queued", "progress": 4, "feature": "dubbing",
             "meta": {"title": "Dubbed into Japanese"}},
            {"id": "c3d9e0f1-2222-4a4a-9b9b-777777777777", "status": "completed", "stage": "completed", "progress": 100,
             "message": "Done", "feature": "ghost_editor", "result_url": "http://127.0.0.1:8710/editor/renders/e.mp4",
             "meta": {"title": "Ghost-edited footage"}},
            {"id": "f00d", "status": "cancelled", "stage": "Cancelled", "progress": 0, "feature": "repurpose"}
        ]})"));
        // With five minutes for ping, poll and reconnect, no timer should fire while a picture is
        // being made, so the list stays as first loaded.
        RenderQueuePage::setTimingForTesting(RenderQueuePage::Timing{.ping = std::chrono::minutes(5),
                                                                     .poll = std::chrono::minutes(5),
                                                                     .reconnect = std::chrono::minutes(5)});
    }
    // The factory, the timing, the base URL and the theme outlive the fixture, so later tests in
    // the same process would inherit them if they were not put back. This runs before the members
    // are destroyed, so the API address is cleared while the scripted server still exists.
    void TearDown() override
    {
        ClipPlayer::factory() = saved;
        RenderQueuePage::setTimingForTesting(std::nullopt);
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    // The widths are the same for the whole set; the caller picks just the height to suit the
    // page's state, from 700 for a short failure view to 1800 for finished captions.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }

    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
    ClipPlayer::Factory saved;
};

// The sample link and the format are set first because the request is made from them. runTask
// holds until the coroutine ends, so the page is ready for _onJobUpdate on return. The caller gets
// a bare pointer and passes it on to the gallery.
RepurposeVideoPage *startedRepurpose()
{
    auto *page = new RepurposeVideoPage(u"ws-1"_s);
    page->_loadSampleUrl();
    page->setTargetFormat(u"1:1"_s);
    runTask(page->_generateShorts());
    return page;
}

KineticCaptionsPage *startedCaptions()
{
    auto *page = new KineticCaptionsPage(u"ws-1"_s);
    page->setSelectedPreset(u"kinetic-karaoke-glow"_s);
    // sampleLinks() must not be empty, as first() on an empty list is an error; the second half of
    // the pair is what gets loaded.
    page->_loadSample(KineticCaptionsPage::sampleLinks().first().second);
    runTask(page->_generateKineticCaptions());
    return page;
}

DubbingPage *startedDubbing()
{
    auto *page = new DubbingPage(u"ws-1"_s);
    page->_loadSampleVideo();
    page->selectLanguage(u"ja"_s);
    runTask(page->_startDubbing());
    return page;
}

GhostEditorPage *startedGhostEdit()
{
    auto *page = new GhostEditorPage(u"ws-1"_s);
    page->_loadSampleVideo();
    page->setModules(false, true, true);
    runTask(page->_processVideo());
    return page;
}

} // namespace

TEST_F(VideoToolsGallery, Dubbing)
{
    gallery::expectWritten(gallery::render(u"video-tools-dubbing"_s, [] {
        auto *page = new DubbingPage(u"ws-1"_s);
        page->selectLanguage(u"ja"_s);
        return page;
    }, screen(1700)));
    gallery::expectWritten(gallery::render(u"video-tools-dubbing-progress"_s, [] {
        auto *page = startedDubbing();
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(700)));
    gallery::expectWritten(gallery::render(u"video-tools-dubbing-completed"_s, [] {
        auto *page = startedDubbing();
        page->_onJobUpdate(u"completed"_s, ApiConfig::baseUrl() + u"/editor/renders/dubbed.mp4"_s, std::nullopt);
        return page;
    }, screen(1000)));
    gallery::expectWritten(gallery::render(u"video-tools-dubbing-failed"_s, [] {
        auto *page = startedDubbing();
        // Both optional values are empty, so the page gets neither a result nor a reason and has
        // to show the failure on the status alone.
        page->_onJobUpdate(u"failed"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(700)));
}

TEST_F(VideoToolsGallery, GhostEditor)
{
    gallery::expectWritten(gallery::render(u"video-tools-ghost-editor"_s, [] { return new GhostEditorPage(u"ws-1"_s); }, screen(1400)));
    gallery::expectWritten(gallery::render(u"video-tools-ghost-editor-progress"_s, [] {
        auto *page = startedGhostEdit();
        // Two equal updates in a row, so the picture shows the page after a repeated status and
        // not just its first change.
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(900)));
    gallery::expectWritten(gallery::render(u"video-tools-ghost-editor-completed"_s, [] {
        auto *page = startedGhostEdit();
        page->_onJobUpdate(u"completed"_s, ApiConfig::baseUrl() + u"/editor/renders/edited.mp4"_s, std::nullopt);
        return page;
    }, screen(1100)));
    gallery::expectWritten(gallery::render(u"video-tools-ghost-editor-failed"_s, [] {
        auto *page = startedGhostEdit();
        page->_onJobUpdate(u"failed"_s, std::nullopt, u"The footage has no picture to edit."_s);
        return page;
    }, screen(700)));
}

TEST_F(VideoToolsGallery, RenderQueue)
{
    gallery::expectWritten(gallery::render(u"video-tools-render-queue"_s, [] {
        auto *page = new RenderQueuePage;
        // Without this wait the picture could catch the page still loading instead of showing the
        // four scripted jobs.
        waitUntil([page] { return !page->isLoading(); });
        return page;
    }, screen(1300)));
}

TEST_F(VideoToolsGallery, RepurposeVideo)
{
    gallery::expectWritten(gallery::render(u"video-tools-repurpose"_s, [] { return new RepurposeVideoPage(u"ws-1"_s); }, screen(1300)));
    gallery::expectWritten(gallery::render(u"video-tools-repurpose-progress"_s, [] {
        auto *page = startedRepurpose();
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(700)));
    gallery::expectWritten(gallery::render(u"video-tools-repurpose-completed"_s, [] {
        auto *page = startedRepurpose();
        page->_onJobUpdate(u"completed"_s, ApiConfig::baseUrl() + u"/editor/renders/short.mp4"_s, std::nullopt);
        return page;
    }, screen(1100)));
    gallery::expectWritten(gallery::render(u"video-tools-repurpose-failed"_s, [] {
        auto *page = startedRepurpose();
        page->_onJobUpdate(u"failed"_s, std::nullopt, u"No speech could be recognised in this video."_s);
        return page;
    }, screen(700)));
}

TEST_F(VideoToolsGallery, KineticCaptions)
{
    gallery::expectWritten(gallery::render(u"video-tools-captions"_s, [] { return new KineticCaptionsPage(u"ws-1"_s); }, screen(1500)));
    gallery::expectWritten(gallery::render(u"video-tools-captions-progress"_s, [] {
        auto *page = startedCaptions();
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        page->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(1700)));
    gallery::expectWritten(gallery::render(u"video-tools-captions-completed"_s, [] {
        auto *page = startedCaptions();
        // For captions the result is a JSON text with three addresses, for the video and two
        // subtitle files, where the other tools pass one plain URL. The addresses are fixed text
        // and not built from ApiConfig::baseUrl().
        page->_onJobUpdate(u"completed"_s,
                           uR"({"video_url":"http://127.0.0.1:8710/editor/renders/c.mp4","srt_url":"http://127.0.0.1:8710/captions/files/c.srt","vtt_url":"http://127.0.0.1:8710/captions/files/c.vtt"})"_s,
                           std::nullopt);
        return page;
    }, screen(1800)));
    gallery::expectWritten(gallery::render(u"video-tools-captions-failed"_s, [] {
        auto *page = startedCaptions();
        page->_onJobUpdate(u"failed"_s, std::nullopt, std::nullopt);
        return page;
    }, screen(1700)));
}
