#include "Components/clip_player.h"
#include "Platform/media_backend.h"
#include "Services/Backend/api_config.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// A video player of the shipped clip, loaded, showing into a view and playing; its sink was its
// output from the start.
struct PlayingVideo {
    QWidget host;
    std::unique_ptr<ClipPlayer> player;
    QPointer<QWidget> view;
    QPointer<media::Player> media;
    QPointer<media::VideoSink> sink;

    bool start()
    {
        player.reset(ClipPlayer::create(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"), nullptr));
        bool ready = false;
        QObject::connect(player.get(), &ClipPlayer::ready, [&ready] { ready = true; });
        player->initialise();
        if (!waitUntil([&] { return ready; }, 60s))
            return false;
        showAndWait(&host, QSize(320, 200));
        view = player->createView(&host);
        view->setGeometry(host.rect());
        view->show();
        media = player->findChild<media::Player *>();
        sink = player->findChild<media::VideoSink *>();
        if (!media || !sink)
            return false;
        player->play();
        if (waitUntil([&] { return player->isPlaying() && player->position() > 0; }, 60s))
            return true;
        ADD_FAILURE() << "state " << int(media->playbackState()) << ", status " << int(media->mediaStatus())
                      << ", at " << player->position() << " ms";
        return false;
    }
};

// A playing pipeline still writes its frames into its sink: destroying the sink under it broke
// the heap (seen when the preview swapped clips while playing). The sink is the player's: a view
// may go first and the clip plays on; the player stops and lets go before its sink goes.
TEST(ClipPlayerLifetime, ThePlayerStopsAndLetsGoBeforeTheSinkGoes)
{
    enum class First { view, player };
    for (const First first : {First::view, First::player}) {
        const char *name = first == First::view ? "view first" : "player first";
        PlayingVideo video;
        ASSERT_TRUE(video.start()) << name << ": the shipped clip did not play";
        std::optional<media::PlaybackState> whenSinkWent;
        bool playerWasAlive = false;
        QObject::connect(video.sink, &QObject::destroyed, [&] {
            playerWasAlive = bool(video.media);
            if (video.media)
                whenSinkWent = video.media->playbackState();
        });
        if (first == First::view) {
            delete video.view;
            pump(30);
            EXPECT_TRUE(video.sink) << name << ": the sink stays with its player";
            EXPECT_TRUE(video.player->isPlaying()) << name;
        }
        video.player.reset();
        ASSERT_TRUE(playerWasAlive) << name;
        ASSERT_TRUE(whenSinkWent) << name;
        EXPECT_EQ(*whenSinkWent, media::PlaybackState::Stopped) << name << ": the sink went under a running pipeline";
        EXPECT_FALSE(video.sink) << name;
        pump(30);
        delete video.view;   // a view that outlived its player only stops showing frames
        pump(30);
    }
}

// The sink is the player's output before the source is set, so frames reach a view made once
// the clip has loaded (attached later, the pipeline played but handed over no frame).
TEST(ClipPlayerLifetime, FramesReachTheSinkOfAClipPlayedAfterLoading)
{
    PlayingVideo video;
    ASSERT_TRUE(video.start()) << "the shipped clip did not play";
    EXPECT_TRUE(waitUntil([&] { return video.sink->hasFrame(); }, 30s));
}

// The silent start holds on its first picture; played from there, the clip runs on (held from
// inside the picture's delivery, the pipeline broke with a stream error on its next start).
TEST(ClipPlayerLifetime, AClipHeldOnItsFirstPicturePlaysOnFromIt)
{
    QWidget host;
    std::unique_ptr<ClipPlayer> player(ClipPlayer::create(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"), nullptr));
    bool ready = false;
    QObject::connect(player.get(), &ClipPlayer::ready, [&ready] { ready = true; });
    player->initialise();
    ASSERT_TRUE(waitUntil([&] { return ready; }, 60s));
    showAndWait(&host, QSize(320, 200));
    auto *view = player->createView(&host);
    view->setGeometry(host.rect());
    view->show();
    auto *media = player->findChild<media::Player *>();
    auto *sink = player->findChild<media::VideoSink *>();
    ASSERT_TRUE(media && sink);
    ASSERT_TRUE(waitUntil([&] { return sink->hasFrame() && media->playbackState() == media::PlaybackState::Paused; }, 60s));
    player->seek(0);
    player->play();
    EXPECT_TRUE(waitUntil([&] { return player->position() > 300; }, 30s))
        << "at " << player->position() << " ms, " << media->errorString().toStdString();
    EXPECT_FALSE(media->hasError());
}

// A clip played to its end says so, and Play starts it again from the beginning: the pipeline
// stays at its end otherwise, and Play did nothing there.
TEST(ClipPlayerLifetime, PlayAfterTheEndStartsOverFromTheBeginning)
{
    PlayingVideo video;
    ASSERT_TRUE(video.start()) << "the shipped clip did not play";
    bool ended = false;
    QObject::connect(video.player.get(), &ClipPlayer::ended, [&ended] { ended = true; });
    const qint64 length = video.media->duration();
    ASSERT_GT(length, 600);
    video.player->seek(length - 300);
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60s));
    video.player->play();
    EXPECT_TRUE(waitUntil([&] { return video.player->isPlaying() && video.player->position() < length / 2; }, 60s))
        << "at " << video.player->position() << " of " << length << " ms";
}

// A network clip whose load failed is loaded again a few times before it counts as failed: the
// media stack gives up reading after 15 s, and the local backend makes its samples on first use,
// which takes longer on a loaded machine (the preview then stayed dark for good).
TEST(ClipPlayerLoading, ANetworkClipIsLoadedAgainBeforeItFails)
{
    QFile clip(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const ScriptedAnswer video = ScriptedAnswer::text(200, clip.readAll(), "video/mp4");
    const ScriptedAnswer busy = ScriptedAnswer::json(503, R"({"detail":"still making it"})");
    struct Case {
        const char *name;
        QList<ScriptedAnswer> answers;
        bool plays;
    };
    for (const Case &c : {Case{"answered on the third load", {busy, busy, video}, true},
                          Case{"never answered", {busy}, false}}) {
        ScriptedServer server;
        server.answerInTurn("GET", u"/clip.mp4"_s, c.answers);
        std::unique_ptr<ClipPlayer> player(ClipPlayer::create(server.baseUrl() + u"/clip.mp4"_s, nullptr));
        bool ready = false;
        bool failed = false;
        QObject::connect(player.get(), &ClipPlayer::ready, [&ready] { ready = true; });
        QObject::connect(player.get(), &ClipPlayer::failed, [&failed] { failed = true; });
        player->initialise();
        ASSERT_TRUE(waitUntil([&] { return ready || failed; }, 60s)) << c.name;
        EXPECT_EQ(ready, c.plays) << c.name;
        if (!c.plays) {
            pump(100);
            EXPECT_EQ(server.requestCount(), 3) << c.name << ": loaded three times, then no more";
        }
    }
}

} // namespace

// The editor's preview plays the samples the backend serves and a clip from the user's disk:
// the time moves once play is pressed after the first picture showed. The picture and the time
// are the current clip's: the clip swapped out leaves a paused player with a picture and its time.
TEST(SimpleEditorPlayback, TimeMovesForTheSamplesAndALocalClip)
{
    testing_support::InProcessBackend backend;
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    const auto reset = qScopeGuard([] { ApiConfig::setBaseUrlForTesting({}); });
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
    showAndWait(&host, QSize(1100, 800));
    page->resize(host.size());
    for (const char *clip : {"sample", "local file"}) {
        if (std::string_view(clip) == "local file")
            page->_addNewClip(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"), std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return page->isPlayerReady(); }, 60s)) << clip;
        ASSERT_TRUE(waitUntil([&] {
            ClipPlayer *player = page->player();
            auto *media = player ? player->findChild<media::Player *>() : nullptr;
            auto *sink = player ? player->findChild<media::VideoSink *>() : nullptr;
            return media && sink && sink->hasFrame() && media->playbackState() == media::PlaybackState::Paused;
        }, 60s)) << clip;
        page->_togglePlayPause();
        const qint64 pressedAt = page->positionMs();
        EXPECT_TRUE(waitUntil([&] { return page->positionMs() > pressedAt + 300; }, 30s))
            << clip << ": at " << page->positionMs() << " ms from " << pressedAt << ", playing " << page->isPlaying();
        if (page->isPlaying())
            page->_togglePlayPause();
    }
}
