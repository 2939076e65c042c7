/*
 * Renders the image, caption, music and voiceover tool pages to gallery pictures in chosen states.
 * A state is reached either by handing a page fixed data or by scripting server answers and
 * driving the page's own generate or analyse call until it settles. The fixture signs in a fake
 * user, points the backend address at the scripted server and replaces the music page's player.
 * Answers have to be scripted before the render that needs them, because the requests start inside
 * the builder lambda.
 */
#include "Components/image_tool_controls.h"
#include "Components/media_widgets.h"
#include "Components/shared_image_generator.h"
#include "Media/caption_generator_page.h"
#include "Media/image_tool_pages.h"
#include "Media/music_suggester_page.h"
#include "Media/voiceover_generator_page.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "Theme/app_theme.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Stands in for the music page's preview player. Its controls do nothing, so toggling a preview
// changes the page without fetching or playing the sample. The inherited constructors let the
// factory in SetUp pass on the parent.
class SilentPlayer final : public PreviewPlayer {
public:
    using PreviewPlayer::PreviewPlayer;
    void stop() override {}
    void playFrom(const QString &) override {}
    void pause() override {}
};

QByteArray picture(int w, int h, bool plainBackground)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // Both end points share the same x, so the blend runs straight down from blue at the top to
    // orange at the bottom.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 60, 140));
    sky.setColorAt(1, QColor(240, 140, 90));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (plainBackground)
        p.fillRect(image.rect(), Qt::transparent);
    else
        p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    // Position and radius scale with the picture, and using the height for both radii keeps the
    // disc round. A 640 by 360 picture gets a disc centred at (320, 198) with radius 90.
    p.drawEllipse(QPointF(w * 0.5, h * 0.55), h * 0.25, h * 0.25);
    // The painter has to let go of the image before it is encoded below.
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file suffix to choose a format from, so PNG is named explicitly. The bytes
    // land directly in the array that is returned.
    image.save(&buffer, "PNG");
    return out;
}

class MediaToolsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::applyBaseFont();
        facilities = installFakeFacilities();
        identity->signInAs(u"user-1"_s, u"token-1"_s);
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        // The factory is a static of the page class and outlives the test, so the current one is
        // kept before it is replaced and put back in TearDown.
        realPlayer = MusicSuggesterPage::playerFactory;
        MusicSuggesterPage::playerFactory = [](QObject *parent) -> PreviewPlayer * { return new SilentPlayer(parent); };
    }
    void TearDown() override
    {
        MusicSuggesterPage::playerFactory = realPlayer;   // later tests build the page with its own player
        // The scripted server is a member and goes away with the fixture, so its address must not
        // stay configured for later tests.
        ApiConfig::setBaseUrlForTesting({});
        AppTheme::instance().clearForTesting();
    }
    std::function<PreviewPlayer *(QObject *)> realPlayer;
    // Widths are the same throughout this suite; only the height is chosen to suit the content of
    // a picture.
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }

    ScopedFakeIdentity identity;
    FakeFacilities facilities;
    ScriptedServer server;
};

} // namespace

TEST_F(MediaToolsGallery, ImageToolsEmptyGeneratingResultAndError)
{
    gallery::expectWritten(gallery::render(u"media-text-to-image"_s, [] { return new TextToImagePage; }, screen(1500)));
    gallery::expectWritten(gallery::render(u"media-text-to-image-generating"_s, [] {
        auto *page = new SharedImageGeneratorPage({u"Text to Image"_s, u"Turn your words into stunning visuals with AI"_s,
                                                   {}, {}, {{AppIcon::edit, u"Write a detailed prompt"_s}}});
        // Busy, with no picture and no error. Setting the state directly shows the waiting view
        // without a request that would have to be held open.
        page->setState(true, std::nullopt, std::nullopt);
        return page;
    }, screen(700)));
    gallery::expectWritten(gallery::render(u"media-image-to-image-result"_s, [] {
        auto *page = new SharedImageGeneratorPage({u"Image to Image"_s, u"Re-imagine any photo guided by your own words"_s,
                                                   {new ImagePickerBox(picture(640, 360, false), {}, u"Upload Source Image"_s)},
                                                   {},
                                                   {{AppIcon::upload, u"Upload a source photo"_s},
                                                    {AppIcon::sparkles, u"Select style preset chips"_s}}});
        // Not busy, with a finished picture. Source (640 by 360) and result (1024 by 576) share
        // the 16:9 shape, as expected of a re-imagined photo.
        page->setState(false, picture(1024, 576, false), std::nullopt);
        return page;
    }, screen(1500)));
    gallery::expectWritten(gallery::render(u"media-aspect-ratio"_s, [] { return new AspectRatioPage; }, screen(1100)));
    gallery::expectWritten(gallery::render(u"media-remove-bg-error"_s, [] {
        auto *page = new RemoveBgPage;
        page->setSourceImage(picture(480, 320, false), u"photo.png"_s);
        return page;
    }, screen(1000)));
    gallery::expectWritten(gallery::render(u"media-remove-bg-result"_s, [] {
        auto *page = new SharedImageGeneratorPage({u"Remove Background"_s, u"Instantly isolate your subject with AI precision"_s,
                                                   {}, {}, {}});
        page->setState(false, picture(600, 400, true), u"Failed to remove background. Please try again."_s);
        return page;
    }, screen(1100)));
}

TEST_F(MediaToolsGallery, CaptionGeneratorStates)
{
    gallery::expectWritten(gallery::render(u"media-captions"_s, [] { return new CaptionGeneratorPage; }, screen(2000)));
    // The id returned here ties the two answers together: the job is then polled under the path
    // ending in c1, which is scripted below.
    server.answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"c1"})"));
    // The result link of a caption job is itself JSON text holding three links. It sits inside a
    // JSON string, so its quotes carry backslashes, which the raw literal keeps as they are.
    // Decoding the outer answer once strips them and leaves an object that can be parsed again.
    const QByteArray links = R"({\"video_url\":\"http://x/v.mp4\",\"srt_url\":\"http://x/a.srt\",\"vtt_url\":\"http://x/a.vtt\"})";
    // The first piece ends with the opening quote of the result_url value and the last begins with
    // its closing quote, so the escaped links become one string value.
    server.answer("GET", u"/jobs/c1"_s, ScriptedAnswer::json(200, R"({"status":"done","result_url":")" + links + R"("})"));
    // Polling every 10 ms lets the job finish quickly inside the builder. The setting is static,
    // so it is dropped again at the end of the test.
    JobFollower::setPollIntervalForTesting(std::chrono::milliseconds(10));
    gallery::expectWritten(gallery::render(u"media-captions-ready"_s, [] {
        auto *page = new CaptionGeneratorPage;
        // The long file name shows how the page fits a name wider than its usual space.
        page->setVideo(u"summer_trip_final_cut_with_a_very_long_file_name.mp4"_s, "video", std::nullopt);
        // The call starts the job and the result arrives through later polls, so the builder waits
        // for the busy flag to clear before giving the page to the renderer.
        page->_generate();
        (void)waitUntil([page] { return !page->isGenerating(); });
        return page;
    }, screen(2000)));
    JobFollower::setPollIntervalForTesting(std::nullopt);
}

TEST_F(MediaToolsGallery, MusicSuggesterWithSuggestions)
{
    gallery::expectWritten(gallery::render(u"media-music"_s, [] { return new MusicSuggesterPage; }, screen(1100)));
    QJsonArray list;
    const QStringList titles{u"Neon Sprint"_s, u"Sunday Market"_s, u"City Lines"_s};
    // The three entries differ only in their title, which keeps the rows easy to compare.
    for (const auto &title : titles)
        list.append(QJsonObject{{u"title"_s, title}, {u"genre"_s, u"Synthwave"_s}, {u"mood"_s, u"Driving"_s},
                                {u"tempo"_s, u"125 BPM"_s},
                                {u"reason"_s, u"Driving at 125 BPM suits the upbeat & lively feel of this 0:42 video."_s},
                                {u"preview_url"_s, u"http://x/a.wav"_s},
                                {u"tags"_s, QJsonArray{u"synth"_s, u"retro"_s}}});
    // The empty page has already been rendered, so this answer affects only the second picture.
    server.answer("POST", u"/music/suggest"_s,
                  ScriptedAnswer::json(200, QJsonDocument(QJsonObject{{u"vibe"_s, u"Upbeat & lively"_s},
                                                                      {u"suggestions"_s, list}})
                                                .toJson()));
    gallery::expectWritten(gallery::render(u"media-music-suggestions"_s, [] {
        auto *page = new MusicSuggesterPage;
        page->setVideo(u"launch_teaser.mp4"_s, QByteArray("video"), std::nullopt);
        // The analysis has to finish first, because the rows come from its answer and the toggle
        // below addresses row 0.
        runTask(page->_analyze());
        page->_togglePlay(0);
        return page;
    }, screen(1300)));
}

TEST_F(MediaToolsGallery, VoiceoverGenerator)
{
    gallery::expectWritten(gallery::render(u"media-voiceover"_s, [] { return new VoiceoverGeneratorPage; }, screen(1700)));
    server.answer("POST", u"/voiceover/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"v1"})"));
    // This job ends with "completed" while the caption job ends with "done"; the two tests rely on
    // both words being taken as finished.
    server.answer("GET", u"/jobs/v1"_s, ScriptedAnswer::json(200, R"({"status":"completed","result_url":"http://x/v.mp4"})"));
    gallery::expectWritten(gallery::render(u"media-voiceover-ready"_s, [] {
        auto *page = new VoiceoverGeneratorPage;
        page->setVideo(u"product_walkthrough.mp4"_s, QByteArray("video"), std::nullopt);
        // Voice 1 is selected while voice 0 is previewed, so the selected and the playing marks
        // fall on different voices. This needs at least two voices in the current list.
        page->_selectVoice(page->_currentVoices()[1]);
        page->_togglePreview(page->_currentVoices()[0]);
        page->setSpeed(1.25);
        page->_generate();
        (void)waitUntil([page] { return !page->isGenerating(); });
        return page;
    }, screen(1700)));
}
