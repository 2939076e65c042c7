#include "Components/clip_player.h"
#include "Onboarding/introduction_heroes.h"
#include "Platform/media_backend.h"
#include "app/onboarding/onboarding_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

const QString kClip = QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4");

// The studio on a system where the media module cannot be loaded: whatever plays fails the way
// an unplayable file fails, and nothing crashes.
class WithoutMediaModule : public ::testing::Test {
protected:
    void SetUp() override { media::setModuleForTesting("no_such_media_module"); }
    void TearDown() override
    {
        media::setModuleForTesting({});
        LogoRevealVideoHero::setVideoPathForTesting({});
    }
};

TEST_F(WithoutMediaModule, PlayersFailSoundsStaySilentAndTheIntroShowsItsLogoCard)
{
    EXPECT_FALSE(media::isAvailable());
    EXPECT_FALSE(media::hasAudioOutput());
    std::unique_ptr<media::SoundEffect> sound(media::createSoundEffect());
    sound->setSource(QUrl(u"qrc:/sounds/click.wav"_s));
    sound->play();

    // A player reports its failure after the call that set the source, as a real one does.
    std::unique_ptr<media::Player> player(media::createPlayer());
    QSignalSpy errors(player.get(), &media::Player::errorOccurred);
    player->setSource(QUrl::fromLocalFile(kClip));
    EXPECT_TRUE(player->hasError());
    EXPECT_FALSE(player->errorString().isEmpty());
    EXPECT_EQ(errors.count(), 0);
    EXPECT_TRUE(waitUntil([&] { return errors.count() == 1; }));
    player->play();
    EXPECT_EQ(player->playbackState(), media::PlaybackState::Stopped);

    std::unique_ptr<ClipPlayer> clip(ClipPlayer::create(kClip, nullptr));
    bool ready = false;
    bool failed = false;
    QObject::connect(clip.get(), &ClipPlayer::ready, [&] { ready = true; });
    QObject::connect(clip.get(), &ClipPlayer::failed, [&] { failed = true; });
    clip->initialise();
    EXPECT_TRUE(waitUntil([&] { return failed; }));
    EXPECT_FALSE(ready);
    QWidget host;
    delete clip->createView(&host);

    LogoRevealVideoHero::setVideoPathForTesting(kClip);
    auto hero = std::make_unique<LogoRevealVideoHero>(true, true);
    hero->resize(hero->sizeHint());
    hero->show();
    EXPECT_TRUE(waitUntil([&] { return hero->isFailed(); }));
    EXPECT_FALSE(hero->isPlaying());
    EXPECT_FALSE(hero->hasPicture());
    hero->_togglePlayPause();
    hero->_toggleMute();
    EXPECT_FALSE(hero->isPlaying());
}

// The module plays the shipped clip into a sink; the intro's own CPU conversion of its frames
// looks like the media stack's.
TEST(MediaModule, PlaysTheShippedClipIntoASinkAndBothConversionsAgree)
{
    ASSERT_TRUE(media::isAvailable());
    std::unique_ptr<media::Player> player(media::createPlayer());
    std::unique_ptr<media::VideoSink> sink(media::createVideoSink());
    player->setVideoOutput(sink.get());
    EXPECT_EQ(player->videoOutput(), sink.get());
    int frames = 0;
    QObject::connect(sink.get(), &media::VideoSink::frameChanged, [&] { ++frames; });
    player->setSource(QUrl::fromLocalFile(kClip));
    ASSERT_TRUE(waitUntil([&] { return player->mediaStatus() == media::MediaStatus::Loaded; }, 60s));
    EXPECT_EQ(player->videoResolution(), QSize(552, 300));
    EXPECT_GT(player->duration(), 0);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return frames >= 3 && player->position() > 0; }, 60s));
    player->pause();
    const QImage standard = sink->picture();
    const QImage cpu = sink->picture(media::VideoSink::Conversion::Cpu420);
    ASSERT_FALSE(standard.isNull());
    ASSERT_EQ(cpu.size(), standard.size());
    EXPECT_LE(onboarding_tests::largestDifference(standard.convertToFormat(QImage::Format_RGB32), cpu.convertToFormat(QImage::Format_RGB32)), 8);

    // Letting go of the sink stops the output there: no frame reaches it afterwards.
    player->setVideoOutput(nullptr);
    EXPECT_EQ(player->videoOutput(), nullptr);
    const int before = frames;
    player->play();
    pump(300);
    EXPECT_LE(frames, before + 1) << "frames still reach a sink the player let go of";
    sink->clear();
    EXPECT_FALSE(sink->hasFrame());
    EXPECT_TRUE(sink->picture().isNull());
}

} // namespace
