// The editors with real players: local MP4s decoded by QtMultimedia while clips change under
// the playhead, the window is resized between wide and narrow, a render runs and the page
// closes mid-playback. These find lifetime faults (a frame painted into a view that is gone, a
// player deleted under its own signal); they are strongest in the address-sanitizer build.

#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Timeline/media_pool.h"
#include "Timeline/multi_track_editor_page.h"
#include "Timeline/timeline_preview.h"
#include "Timeline/timeline_state.h"
#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/media_files.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

TimelineClip clipOn(const QString &track, const QString &id, const QString &path, double start, double length)
{
    TimelineClip clip;
    clip.id = id;
    clip.trackId = track;
    clip.title = id;
    clip.assetUrl = path;
    clip.timelineStart = start;
    clip.timelineDuration = length;
    clip.mediaDuration = length;
    return clip;
}

class RealMedia : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveFfmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
        QStandardPaths::setTestModeEnabled(true);
        paths = makeVideoClips(folder, 3);
        ASSERT_EQ(paths.size(), 3);
    }

    // Wide, narrow, wide, ... as a user drags the window's edge, with frames decoding between.
    void resizeBackAndForth(QWidget &window, int times)
    {
        for (int i = 0; i < times; ++i) {
            window.resize(i % 2 ? QSize(1440, 900) : QSize(700, 900));
            pump(15);
        }
    }

    // The multi-track editor in a wide window, its lanes holding only the given clips.
    MultiTrackTimelineEditorPage *openEditor(QWidget &window, QList<TimelineClip> v1, QList<TimelineClip> v2)
    {
        auto *page = new MultiTrackTimelineEditorPage(std::nullopt, &window);
        showAndWait(&window, QSize(1440, 900));
        TimelineProject project = page->timelineState()->project();
        project.tracks[0] = project.tracks[0].copyWith({.clips = std::move(v1)});
        project.tracks[1] = project.tracks[1].copyWith({.clips = std::move(v2)});
        page->timelineState()->loadProject(project);
        return page;
    }

    QTemporaryDir folder;
    QStringList paths;
};

TEST_F(RealMedia, MultiTrackPreviewFollowsClipsWhilePlayingResizingAndClosing)
{
    QWidget window;
    auto *page = openEditor(window,
                            {clipOn(u"v1"_s, u"a"_s, paths[0], 0, 2), clipOn(u"v1"_s, u"b"_s, paths[1], 2, 3),
                             clipOn(u"v1"_s, u"c"_s, paths[2], 5, 4)},
                            {clipOn(u"v2"_s, u"d"_s, paths[1], 1, 3)});
    MultiTrackTimelineNotifier *state = page->timelineState();
    auto *canvas = findWidget<NlePreviewCanvas>(page);
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(waitUntil([&] { return canvas->primaryReady(); }, 60s)) << "the local file never loaded";

    state->play();
    // Seeks that change the clip under the playhead replace players while they load and play.
    const double stops[] = {2.5, 0.5, 5.5, 1.5, 8.0, 2.1, 6.0, 0.2, 4.9, 1.0};
    for (const double at : stops) {
        state->seekTo(at);
        resizeBackAndForth(window, 2);
    }
    ASSERT_TRUE(waitUntil([&] { return canvas->primaryReady(); }, 60s));
    resizeBackAndForth(window, 6);
    EXPECT_TRUE(state->isPlaying());
    // Closed while the players decode.
    delete page;
    pump(50);
}

TEST_F(RealMedia, MediaPoolProbesSurviveThePoolClosingFirst)
{
    MultiTrackTimelineNotifier state;
    QWidget window;
    auto *pool = new NleMediaPoolBox(&state, &window);
    showAndWait(&window, QSize(300, 700));
    pool->importFiles(paths);
    // The first probe answers, the others are still loading when the pool goes.
    ASSERT_TRUE(waitUntil([&] { return pool->assets(MediaPoolTab::footage).first().mediaDuration.has_value()
                                    || pool->assets(MediaPoolTab::footage)[1].mediaDuration.has_value()
                                    || pool->assets(MediaPoolTab::footage)[2].mediaDuration.has_value(); },
                          60s));
    delete pool;
    pump(50);

    auto *again = new NleMediaPoolBox(&state, &window);
    again->importFiles(paths);
    ASSERT_TRUE(waitUntil([&] { return again->assets(MediaPoolTab::footage)[0].mediaDuration.has_value()
                                    && again->assets(MediaPoolTab::footage)[1].mediaDuration.has_value()
                                    && again->assets(MediaPoolTab::footage)[2].mediaDuration.has_value(); },
                          60s));
    EXPECT_NEAR(*again->assets(MediaPoolTab::footage)[0].mediaDuration, 4.0, 0.2) << "the last picked is probed";
    delete again;
}

TEST_F(RealMedia, SimpleEditorSwitchesClipsWhilePlayingAndCloses)
{
    QList<EditorClip> clips;
    for (int i = 0; i < paths.size(); ++i) {
        EditorClip clip;
        clip.id = u"clip%1"_s.arg(i);
        clip.assetUrl = paths[i];
        clip.order = i;
        clips << clip;
    }
    QWidget window;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, clips, std::nullopt, &window);
    showAndWait(&window, QSize(1440, 900));
    ASSERT_TRUE(waitUntil([&] { return page->isPlayerReady(); }, 60s));
    for (int round = 0; round < 6; ++round) {
        page->_togglePlayPause();
        pump(30);
        page->_onSelectClip((round + 1) % int(clips.size()));
        resizeBackAndForth(window, 2);
        waitUntil([&] { return page->isPlayerReady(); }, 10s);
    }
    ASSERT_TRUE(waitUntil([&] { return page->isPlayerReady(); }, 60s));
    page->_togglePlayPause();
    pump(60);
    delete page;
    pump(50);
}

// The walk that once ended in a heap fault: local files on the timeline, a render by the local
// backend, its result offered, then the window narrowed and widened again and again.
class RealRender : public RealMedia {
protected:
    void SetUp() override
    {
        RealMedia::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        backend.server().context().jobs.setTickInterval(5ms);
        JobFollower::setPollIntervalForTesting(50ms);
    }
    void TearDown() override
    {
        JobFollower::setPollIntervalForTesting(std::nullopt);
        ApiConfig::setBaseUrlForTesting({});
    }

    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

TEST_F(RealRender, MultiTrackRenderOfLocalFilesThenResizes)
{
    QWidget window;
    auto *page = openEditor(window, {clipOn(u"v1"_s, u"a"_s, paths[0], 0, 2), clipOn(u"v1"_s, u"b"_s, paths[1], 2, 3)},
                            {clipOn(u"v2"_s, u"d"_s, paths[2], 0.5, 1.5)});
    MultiTrackTimelineNotifier *state = page->timelineState();
    auto *canvas = findWidget<NlePreviewCanvas>(page);
    ASSERT_TRUE(waitUntil([&] { return canvas->primaryReady(); }, 60s));
    // Playing: the players change with the clips while the render keeps the event loop busy.
    state->play();

    runTask(page->_handleStartRender(), 120s);
    ASSERT_FALSE(page->followedJobId().isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] {
            backend.server().clock().advance(1s);
            return !page->isRendering();
        },
        120s));
    QDialog *done = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (done = findByObjectName<QDialog>(page, u"renderSuccessDialog"_s)) != nullptr; }, 10s));
    resizeBackAndForth(window, 4);
    done->close();
    pump(20);
    state->seekTo(2.5);
    resizeBackAndForth(window, 8);
    delete page;
    pump(50);
}

} // namespace

namespace {

// A clip of one colour, so that what the preview shows tells which clip it is.
QString solidClip(const QTemporaryDir &folder, const QString &colour)
{
    const QString path = folder.filePath(colour + u".mp4"_s);
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, {u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                               u"color=c=%1:size=320x180:rate=25:duration=4"_s.arg(colour), u"-c:v"_s, u"libx264"_s,
                               u"-pix_fmt"_s, u"yuv420p"_s, path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? path : QString();
}

// The colour in the middle of the primary picture; nothing when no picture is shown.
std::optional<QColor> shownColour(NlePreviewCanvas *canvas)
{
    auto *view = canvas->findChild<QWidget *>(u"primaryVideoView"_s);
    if (!view || !view->isVisible())
        return std::nullopt;
    QImage image(view->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view->render(&image, {}, {}, QWidget::DrawChildren);
    const QColor centre = image.pixelColor(image.rect().center());
    if (centre.alpha() == 0)
        return std::nullopt;
    return centre;
}

bool near(const std::optional<QColor> &shown, QColor wanted)
{
    return shown && std::abs(shown->red() - wanted.red()) < 40 && std::abs(shown->green() - wanted.green()) < 40
           && std::abs(shown->blue() - wanted.blue()) < 40;
}

} // namespace

// The editor stays paused throughout: every player loads without ever playing, from local files
// and over HTTP (as the local backend serves its media, which a paused pipeline does not preroll).
TEST_F(RealMedia, PausedPreviewShowsTheClipUnderThePlayheadAfterEdits)
{
    const QString redFile = solidClip(folder, u"red"_s);
    const QString blueFile = solidClip(folder, u"blue"_s);
    ASSERT_FALSE(redFile.isEmpty());
    ASSERT_FALSE(blueFile.isEmpty());
    ScriptedServer server;
    for (const QString &file : {redFile, blueFile}) {
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        server.answer("GET", u"/"_s + QFileInfo(file).fileName(),
                      ScriptedAnswer::text(200, bytes.readAll(), "video/mp4"));
    }
    const std::pair<QString, QString> sources[] = {
        {redFile, blueFile}, {server.baseUrl() + u"/red.mp4"_s, server.baseUrl() + u"/blue.mp4"_s}};
    for (const auto &[red, blue] : sources) {
        QWidget window;
        auto *page = openEditor(window, {clipOn(u"v1"_s, u"a"_s, red, 0, 2), clipOn(u"v1"_s, u"b"_s, blue, 2, 3)}, {});
        MultiTrackTimelineNotifier *state = page->timelineState();
        state->toggleSnap();
        auto *canvas = findWidget<NlePreviewCanvas>(page);
        ASSERT_TRUE(canvas);
        const auto shows = [&](QColor colour) {
            return waitUntil([&] { return near(shownColour(canvas), colour); }, 20s);
        };
        const std::string from = red.toStdString();

        state->seekTo(1.0);
        EXPECT_TRUE(shows(Qt::red)) << "loaded under a paused playhead, " << from;
        state->seekTo(2.5);
        EXPECT_TRUE(shows(Qt::blue)) << "another clip's media, " << from;
        state->moveClip(u"b"_s, 0.5);   // over a, which is drawn under it
        state->seekTo(1.0);
        EXPECT_TRUE(shows(Qt::blue)) << "the clip drawn on top, " << from;
        state->trimClipIn(u"b"_s, 1.5);
        EXPECT_TRUE(shows(Qt::red)) << "trimmed off the playhead, the clip under it again, " << from;
        EXPECT_FALSE(state->isPlaying());
        EXPECT_FALSE(canvas->primaryPlayer()->isPlaying()) << "held on its picture, " << from;
        delete page;
        pump(50);
    }
}
