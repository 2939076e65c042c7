/*
 * Drives the caption, music and voiceover pages through their own methods and checks what they
 * send, show and refuse. Most tests script an answer for a route, give a page a video, start the
 * work and wait until the page is no longer busy before they read its error or result. Jobs take
 * two steps: a POST that returns a job id, then repeated GETs of that job until it ends. Pages are
 * built after the backend is chosen, and where a fake preview player is used, after its factory is
 * installed.
 */
#include "media_fixture.h"

#include "Media/caption_generator_page.h"
#include "Media/media_client.h"
#include "Media/media_video_widgets.h"
#include "Media/music_suggester_page.h"
#include "Media/voiceover_generator_page.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QLabel>
#include <QSlider>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace testing_support;
using media_testing::MediaTest;

namespace {

// A player the test watches: it records what the page asks of it.
class FakePlayer final : public PreviewPlayer {
public:
    using PreviewPlayer::PreviewPlayer;
    void stop() override { calls.append(u"stop"_s); }
    // A link containing "broken" throws before anything is recorded, so a failed start leaves no
    // "play" entry in the calls.
    void playFrom(const QString &link) override
    {
        if (link.contains(u"broken"_s))
            throw AppError(u"cannot play"_s);
        calls.append(u"play "_s + link);
    }
    void pause() override { calls.append(u"pause"_s); }
    QStringList calls;
};

// Returns the first value stored under the name, or a null text when there is none, so a missing
// field fails a comparison with a non-empty value.
QString fieldOf(const QList<std::pair<QString, QString>> &fields, const QString &name)
{
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return {};
}

} // namespace

TEST_F(MediaTest, CaptionFormSendsTheSettingsAsTheBackendReadsThem)
{
    EXPECT_EQ(CaptionGeneratorPage::_hex(Qt::white), u"#ffffff"_s);
    EXPECT_EQ(CaptionGeneratorPage::_hex(QColor(0xffeb3b)), u"#ffeb3b"_s);
    EXPECT_EQ(CaptionGeneratorPage::_hex(QColor(0x1e1e30)), u"#1e1e30"_s);
    // Whole numbers keep one decimal, so 16 is sent as "16.0" and not as "16".
    EXPECT_EQ(media_video::decimalText(0.6), u"0.6"_s);
    EXPECT_EQ(media_video::decimalText(1.0), u"1.0"_s);
    EXPECT_EQ(media_video::decimalText(16), u"16.0"_s);
    // A language without a flag of its own gets the globe instead of an empty text.
    EXPECT_EQ(CaptionGeneratorPage::flagOf(u"Klingon"_s), u"🌐"_s);

    CaptionGeneratorPage page;
    const QList<std::pair<QString, QString>> defaults{
        {u"language"_s, u"English"_s}, {u"position"_s, u"bottom"_s},   {u"effect"_s, u"none"_s},
        {u"text_color"_s, u"#ffffff"_s}, {u"bg_color"_s, u"#000000"_s}, {u"show_bg"_s, u"true"_s},
        {u"bg_opacity"_s, u"0.6"_s},     {u"font_size"_s, u"16.0"_s}};
    // The lists are compared pair by pair, so the order of the fields counts as well as their
    // values.
    EXPECT_EQ(page.formFields(), defaults);
    // With the box switched off its colour and opacity still go along.
    findByObjectName<QAbstractButton>(&page, u"captionBackgroundToggle"_s)->click();
    EXPECT_EQ(fieldOf(page.formFields(), u"show_bg"_s), u"false"_s);
    EXPECT_EQ(fieldOf(page.formFields(), u"bg_opacity"_s), u"0.6"_s);
}

TEST_F(MediaTest, CaptionSubmissionFailuresShowTheirText)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString error;
    };
    // Only a detail that is plain text reaches the user. A detail that is a list, as in the 422
    // case, is replaced by the general submission message.
    const QList<Case> cases = {
        {"detail text", ScriptedAnswer::json(413, R"({"detail":"The video is larger than 200 MB."})"),
         u"The video is larger than 200 MB."_s},
        {"detail list", ScriptedAnswer::json(422, R"({"detail":[{"msg":"bad"}]})"), u"Submission failed. Please try again."_s},
        // A 200 without a job cannot be followed; the page says so instead of waiting.
        {"200 without job", ScriptedAnswer::json(200, R"({"status":"queued"})"),
         u"Something went wrong. Check your connection."_s},
    };
    // Each case builds a fresh page, so an error left by one case cannot satisfy the next.
    for (const auto &c : cases) {
        scripted->answer("POST", u"/captions/generate"_s, c.answer);
        CaptionGeneratorPage page;
        page.setVideo(u"clip.mp4"_s, "video", std::nullopt);
        page._generate();
        ASSERT_TRUE(waitUntil([&] { return !page.isGenerating(); })) << c.name;
        EXPECT_EQ(page.error(), c.error) << c.name;
        // No job was accepted in these cases, so the page must not be left asking for one.
        EXPECT_FALSE(page.isPolling()) << c.name;
    }
}

TEST_F(MediaTest, CaptionUploadThatStallsIsCancelled)
{
    useScriptedBackend();
    // The limit is a static shared by the caption pages, so it is set before the upload starts;
    // the fixture's TearDown puts 30000 back.
    CaptionGeneratorPage::uploadInactivityMs = 150;
    // The request is accepted but never answered, so only the inactivity limit can end the wait
    // below.
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::never());
    CaptionGeneratorPage page;
    page.setVideo(u"clip.mp4"_s, "video", std::nullopt);
    page._generate();
    ASSERT_TRUE(waitUntil([&] { return !page.isGenerating(); }));
    EXPECT_EQ(page.error(), u"Something went wrong. Check your connection."_s);
}

TEST_F(MediaTest, CaptionJobEndsOnCompletedAndShowsItsLinks)
{
    useScriptedBackend();
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"c1"})"));
    // The job's result_url is itself a JSON document inside a JSON string. The backslashes stay in
    // this raw literal, so the quotes are still escaped once it is placed in the answer below.
    const QByteArray links = R"({\"video_url\":\"http://x/v.mp4\",\"srt_url\":\"http://x/a.srt\"})";
    // The first poll finds the job running and a later one finds it completed, so the page has to
    // ask again after an unfinished answer.
    scripted->answerInTurn("GET", u"/jobs/c1"_s,
                           {ScriptedAnswer::json(200, R"({"status":"running"})"),
                            ScriptedAnswer::json(200, R"({"status":"completed","result_url":")" + links + R"("})")});
    auto *page = show(new CaptionGeneratorPage);
    page->setVideo(u"clip.mp4"_s, "video", std::nullopt);
    page->_generate();
    ASSERT_TRUE(waitUntil([&] { return !page->isGenerating(); }));
    EXPECT_EQ(page->videoUrl(), u"http://x/v.mp4"_s);
    EXPECT_EQ(page->srtUrl(), u"http://x/a.srt"_s);
    // The result names no vtt link, so the page holds no value for it and, further down, offers no
    // chip for it.
    EXPECT_FALSE(page->vttUrl());
    EXPECT_FALSE(page->isPolling());
    EXPECT_TRUE(findByText(page, u"Watch video"_s));
    EXPECT_TRUE(findByText(page, u"Download .srt"_s));
    EXPECT_FALSE(findByText(page, u"Download .vtt"_s));
    // The lookup by object name yields the chip for the video, as the launched address below
    // confirms.
    auto *watch = qobject_cast<media_video::ResultChip *>(findByObjectName<QWidget>(page, u"resultChip"_s));
    ASSERT_TRUE(watch);
    watch->tap();
    // The fake launcher records the address instead of opening a browser.
    ASSERT_EQ(facilities.urlLauncher->launched.size(), 1);
    EXPECT_EQ(facilities.urlLauncher->launched.first(), QUrl(u"http://x/v.mp4"_s));
}

TEST_F(MediaTest, CaptionJobEndingsWithoutAVideoAreErrors)
{
    useScriptedBackend();
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"c1"})"));
    struct Case {
        const char *name;
        QByteArray job;
        QString error;
    };
    // A job can end well and still bring nothing: the first result parses as an empty object and
    // counts as an error. A failed job shows its own error text if it has one and a general
    // sentence otherwise.
    const Case cases[] = {
        {"done without video", R"({"status":"done","result_url":"{}"})",
         u"The captions finished, but no captioned video came back. Please try again."_s},
        {"failed without error", R"({"status":"failed"})", u"Caption generation failed."_s},
        {"failed with error", R"({"status":"failed","error":"No speech could be recognised."})",
         u"No speech could be recognised."_s},
    };
    for (const auto &c : cases) {
        // The job id is the same in each case, so the answer is replaced before the page starts
        // polling.
        scripted->answer("GET", u"/jobs/c1"_s, ScriptedAnswer::json(200, c.job));
        CaptionGeneratorPage page;
        page.setVideo(u"clip.mp4"_s, "video", std::nullopt);
        page._generate();
        ASSERT_TRUE(waitUntil([&] { return !page.isGenerating(); })) << c.name;
        EXPECT_EQ(page.error(), c.error) << c.name;
        EXPECT_FALSE(page.videoUrl()) << c.name;
    }
}

// Replacing the video must detach the page from the job it was following, even if that job
// finishes later.
TEST_F(MediaTest, ANewVideoDuringACaptionJobNeverShowsTheOldResult)
{
    useScriptedBackend();
    scripted->answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"old"})"));
    scripted->answer("GET", u"/jobs/old"_s, ScriptedAnswer::json(200, R"({"status":"running"})"));
    CaptionGeneratorPage page;
    page.setVideo(u"first.mp4"_s, "video one", std::nullopt);
    page._generate();
    // Waiting for the polling to begin makes sure that the old job is really being followed when
    // the second video arrives; otherwise the test would cover only the upload.
    ASSERT_TRUE(waitUntil([&] { return page.isPolling(); }));
    page.setVideo(u"second.mp4"_s, "video two", std::nullopt);
    // These hold directly after setVideo, with no event loop run in between, so the page lets go
    // of the job at once.
    EXPECT_FALSE(page.isGenerating());
    EXPECT_FALSE(page.isPolling());
    const QByteArray links = R"({\"video_url\":\"http://x/old.mp4\"})";
    // The old job now finishes with a link, which would show up if the page were still listening.
    scripted->answer("GET", u"/jobs/old"_s,
                     ScriptedAnswer::json(200, R"({"status":"done","result_url":")" + links + R"("})"));
    // At the fixture's 20 ms poll interval this leaves time for about five polls, enough for a
    // late result to appear.
    pump(100);
    EXPECT_FALSE(page.videoUrl());
    // The new video can be submitted without waiting for the old job to end.
    EXPECT_TRUE(page.generateButton()->isActionable());
}

TEST_F(MediaTest, MusicSuggestionsColoursAndErrors)
{
    useScriptedBackend();
    // The page's own player comes back even when the test stops early.
    const auto restore = qScopeGuard([real = MusicSuggesterPage::playerFactory] { MusicSuggesterPage::playerFactory = real; });
    // The factory is replaced before a page is built, because a page already owns its player once
    // it has been constructed.
    MusicSuggesterPage::playerFactory = [](QObject *parent) -> PreviewPlayer * { return new FakePlayer(parent); };
    QJsonArray four;
    // Four tracks are the fewest that show the colours starting again, which the comparison of the
    // fourth with the first relies on.
    for (int i = 0; i < 4; ++i)
        four.append(QJsonObject{{u"title"_s, u"Track %1"_s.arg(i)}, {u"preview_url"_s, u"http://x/%1.wav"_s.arg(i)}});
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        _PageState state;
        QString error;
    };
    // The answers after the first fail at different stages: the status code, the kind of a field
    // inside a suggestion, and a missing list. Each has its own message.
    const QList<Case> cases = {
        {"four tracks", ScriptedAnswer::json(200, QJsonDocument(QJsonObject{{u"vibe"_s, u"Calm"_s}, {u"suggestions"_s, four}}).toJson()),
         _PageState::done, {}},
        {"server error", ScriptedAnswer::json(500, "{}"), _PageState::error, u"Server error: 500."_s},
        {"a title that is a number", ScriptedAnswer::json(200, R"({"suggestions":[{"title":3}]})"), _PageState::error,
         u"Type 'title' is not a text."_s},
        {"no list", ScriptedAnswer::json(200, R"({"vibe":"x"})"), _PageState::error, u"Type 'suggestions' is not a list."_s},
    };
    for (const auto &c : cases) {
        scripted->answer("POST", u"/music/suggest"_s, c.answer);
        MusicSuggesterPage page;
        page.setVideo(u"clip.mp4"_s, QByteArray("video"), std::nullopt);
        // Runs the analysis to its end before going on, so state and error can be read directly
        // without a wait.
        runTask(page._analyze());
        EXPECT_EQ(page.state(), c.state) << c.name;
        EXPECT_EQ(page.error(), c.error) << c.name;
        if (c.state == _PageState::done) {
            ASSERT_EQ(page.suggestions().size(), 4);
            // The fourth track has the first one's colour again while the second differs, which
            // fits colours handed out in turn from three.
            EXPECT_EQ(page.suggestions()[3].color, page.suggestions()[0].color);
            EXPECT_NE(page.suggestions()[1].color, page.suggestions()[0].color);
            // A suggestion without a genre is accepted with an empty one, whereas a title of the
            // wrong kind rejects the answer.
            EXPECT_EQ(page.suggestions()[0].genre, QString());
            EXPECT_EQ(page.vibe(), u"Calm"_s);
        }
    }
    // The last request is the upload of the last case. Its part must carry the file's name and a
    // video type, although the bytes are just the word "video".
    const auto &upload = scripted->requests().last();
    EXPECT_TRUE(upload.body.contains("name=\"video\"; filename=\"clip.mp4\"\r\nContent-Type: video/mp4"));
}

TEST_F(MediaTest, MusicPreviewsPlayOneAtATime)
{
    // The page's own player comes back even when the test stops early.
    const auto restore = qScopeGuard([real = MusicSuggesterPage::playerFactory] { MusicSuggesterPage::playerFactory = real; });
    MusicSuggesterPage::playerFactory = [](QObject *parent) -> PreviewPlayer * { return new FakePlayer(parent); };
    useLiveBackend();
    MusicSuggesterPage page;
    // The player is a child of the page, so it is found there and lives no longer than the page.
    auto *player = page.findChild<FakePlayer *>();
    ASSERT_TRUE(player);
    // The live backend's suggestions need a real video; the list is given directly here.
    QJsonArray list{QJsonObject{{u"title"_s, u"A"_s}, {u"preview_url"_s, u"http://x/a.wav"_s}},
                    QJsonObject{{u"title"_s, u"B"_s}, {u"preview_url"_s, u"http://x/b.wav?token=secret"_s}},
                    QJsonObject{{u"title"_s, u"C"_s}, {u"preview_url"_s, u"http://x/broken.wav"_s}}};
    // The scripted server takes over from the live one here. Moving the base address sends the
    // requests that follow to it, while the signed-in user stays the same.
    scripted = std::make_unique<ScriptedServer>();
    ApiConfig::setBaseUrlForTesting(scripted->baseUrl());
    scripted->answer("POST", u"/music/suggest"_s,
                     ScriptedAnswer::json(200, QJsonDocument(QJsonObject{{u"suggestions"_s, list}}).toJson()));
    page.setVideo(u"clip.mp4"_s, QByteArray("video"), std::nullopt);
    runTask(page._analyze());
    ASSERT_EQ(page.suggestions().size(), 3);
    page._togglePlay(0);
    EXPECT_EQ(page.playingIndex(), 0);
    page._togglePlay(1);
    EXPECT_EQ(page.playingIndex(), 1);
    // Starting a preview stops the player first, even when nothing was playing, so two starts give
    // four calls. The link reaches the player with its query intact.
    EXPECT_EQ(player->calls, (QStringList{u"stop"_s, u"play http://x/a.wav"_s, u"stop"_s, u"play http://x/b.wav?token=secret"_s}));
    // Toggling the track that is playing pauses it and clears the mark, instead of starting it
    // again.
    page._togglePlay(1);
    EXPECT_FALSE(page.playingIndex());
    EXPECT_EQ(player->calls.last(), u"pause"_s);
    page._togglePlay(2);   // a preview that cannot play clears the mark
    EXPECT_FALSE(page.playingIndex());
    page._togglePlay(0);
    // A preview that reaches its end by itself must clear the mark too, without a call from the
    // user.
    emit player->completed();
    EXPECT_FALSE(page.playingIndex());
}

TEST(MediaLinks, DiagnosticsNeverCarryALinksQuery)
{
    struct Case {
        const char *link, *shown;
    };
    // Only scheme, host and path remain: the query, the fragment and the user with password are
    // cut. Text that is no full address, such as an asset path or an empty one, is replaced as a
    // whole.
    const Case cases[] = {
        {"https://cdn.example.com/a.wav?X-Amz-Signature=abc&token=t", "https://cdn.example.com/a.wav"},
        {"https://user:pw@cdn.example.com/a.wav#t=3", "https://cdn.example.com/a.wav"},
        {"assets/audio/marcus_preview.mp3", "(link)"},
        {"", "(link)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(media_client::redactedLink(QString::fromLatin1(c.link)), QString::fromLatin1(c.shown)) << c.link;
}

TEST_F(MediaTest, VoiceoverChoicesFollowTheLanguageAndSpeed)
{
    struct Speed {
        double value;
        const char *shown;
    };
    // The number is shown with one decimal and halves go up, so 0.75 reads 0.8 and 1.25 reads 1.3.
    // The word follows the real speed: 1.5 is still Fast and 1.75 is already Very Fast.
    const Speed speeds[] = {{0.5, "0.5× · Slow"},   {0.75, "0.8× · Slow"},      {1.0, "1.0× · Normal"},
                            {1.25, "1.3× · Fast"},  {1.5, "1.5× · Fast"},       {1.75, "1.8× · Very Fast"},
                            {2.0, "2.0× · Very Fast"}};
    for (const auto &s : speeds)
        EXPECT_EQ(VoiceoverGeneratorPage::speedText(s.value), QString::fromUtf8(s.shown)) << s.value;

    useScriptedBackend();
    VoiceoverGeneratorPage page;
    EXPECT_EQ(page._currentVoices().size(), 4);
    EXPECT_EQ(page._availableLanguages().size(), 10);
    // The voice chosen here belongs to the first language, so changing the language has to drop
    // the choice.
    page._selectVoice(page._currentVoices().first());
    page._onLanguageChanged(u"Hindi"_s);
    EXPECT_FALSE(page.selectedVoice());
    QStringList names;
    for (const auto &v : page._currentVoices())
        names.append(v.name);
    EXPECT_EQ(names, (QStringList{u"Arjun"_s, u"Priya"_s}));
    page._togglePreview(page._currentVoices()[0]);
    page._togglePreview(page._currentVoices()[1]);
    // The second preview takes the place of the first, so one id is enough to tell which voice is
    // playing.
    EXPECT_EQ(page.previewVoiceId(), u"hi_female_1"_s);

    // A cloned voice may come with a numeric id and nothing else: 7 becomes the text "7", and name
    // and description get defaults.
    const auto cloned = _VoiceModel::fromCloned(QJsonObject{{u"id"_s, 7}});
    EXPECT_EQ(cloned.id, u"7"_s);
    EXPECT_EQ(cloned.name, u"My Cloned Voice"_s);
    EXPECT_EQ(cloned.description, u"Custom · Cloned"_s);
}

TEST_F(MediaTest, VoiceoverSpeedSliderJumpsWhereClicked)
{
    useScriptedBackend();
    auto *page = show(new VoiceoverGeneratorPage, QSize(1200, 900));
    auto *slider = page->findChild<QSlider *>(u"speedSlider"_s);
    ASSERT_NE(slider, nullptr);
    // The slider counts steps, not speeds. Its ends are 0 for 0.5× and 6 for 2.0×, so in steps of
    // 0.25 the starting value 2 stands for 1.0×.
    ASSERT_EQ(slider->value(), 2);
    // A press near either end of the groove lands there, not one step towards it.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
    EXPECT_EQ(slider->value(), 6);
    // The chip is compared through speedText, so it has to follow the slider and use the same
    // wording as the labels tested above.
    EXPECT_EQ(page->findChild<QLabel *>(u"speedChip"_s)->text(), VoiceoverGeneratorPage::speedText(2.0));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(3, slider->height() / 2));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(page->findChild<QLabel *>(u"speedChip"_s)->text(), VoiceoverGeneratorPage::speedText(0.5));
}

TEST_F(MediaTest, VoiceoverIsReadyOnlyWithAResult)
{
    useScriptedBackend();
    scripted->answer("POST", u"/voiceover/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"v1"})"));
    struct Case {
        const char *name;
        QByteArray job;
        bool ready;
        // An empty optional demands that there is no error at all, which is not the same as an
        // empty text.
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"done without a video", R"({"status":"completed"})", false,
         u"The voiceover finished, but no video came back. Please try again."_s},
        {"failed", R"({"status":"failed","error":"espeak-ng is missing"})", false, u"espeak-ng is missing"_s},
        {"done", R"({"status":"completed","result_url":"http://x/voiced.mp4"})", true, std::nullopt},
    };
    for (const auto &c : cases) {
        scripted->answer("GET", u"/jobs/v1"_s, ScriptedAnswer::json(200, c.job));
        VoiceoverGeneratorPage page;
        page.setVideo(u"trip.mp4"_s, QByteArray("video"), std::nullopt);
        // The second voice is picked rather than the first, so the voice_id checked below cannot
        // come from a default that takes the first in the list.
        page._selectVoice(page._currentVoices()[1]);
        page.setSpeed(1.25);
        page._generate();
        // The page must be busy as soon as _generate returns. Otherwise the wait below could
        // succeed before the work had begun.
        EXPECT_TRUE(page.isGenerating());
        ASSERT_TRUE(waitUntil([&] { return !page.isGenerating(); })) << c.name;
        EXPECT_EQ(page.isGenerated(), c.ready) << c.name;
        EXPECT_EQ(page.error(), c.error) << c.name;
        // Only a finished result turns the button into a repeat; after an error it still offers
        // the first attempt.
        EXPECT_EQ(page.generateButton()->label(), c.ready ? u"Regenerate Voiceover"_s : u"Generate Voiceover"_s);
    }
    // The server also logged the GETs that polled the job, so the loop picks out the uploads by
    // path. The speed goes out as 1.25, not as the rounded number on the chip.
    const auto &sent = scripted->requests();
    bool found = false;
    for (const auto &request : sent)
        if (request.path == u"/voiceover/generate"_s) {
            found = true;
            EXPECT_TRUE(request.body.contains("name=\"voice_id\"\r\n\r\nen_uk_female_1"));
            EXPECT_TRUE(request.body.contains("name=\"speed\"\r\n\r\n1.25"));
        }
    // Without this the test would pass when no upload had been sent, because the checks inside the
    // loop would never run.
    EXPECT_TRUE(found);
}

TEST_F(MediaTest, CrossingTheDesktopWidthKeepsHiddenBlocksHidden)
{
    useScriptedBackend();
    // The page starts below the desktop width, so the first resize already crosses it.
    auto *page = show(new VoiceoverGeneratorPage, QSize(700, 900));
    auto *row = findByObjectName<QWidget>(page, u"downloadRow"_s);
    auto *banner = findByObjectName<QWidget>(page, u"errorBanner"_s);
    ASSERT_TRUE(row && banner);
    // The widths cross the limit in both directions, 700 to 1300, down to 799 and up to 800,
    // because rearranging the blocks must not show one that was hidden.
    for (const QSize size : {QSize(1300, 900), QSize(799, 900), QSize(800, 900)}) {
        page->resize(size);
        pump(20);
        EXPECT_FALSE(isShown(row)) << size.width();
        EXPECT_FALSE(isShown(banner)) << size.width();
    }
    auto *layout = page->findChild<media_video::AdaptiveToolLayout *>();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->isDesktop());   // exactly 800 is the desktop layout
    page->resize(799, 900);
    pump(20);
    // One pixel less than the limit switches back, so 800 is the smallest desktop width.
    EXPECT_FALSE(layout->isDesktop());
}

// Generate pressed before its input sends nothing and says what is missing.
TEST_F(MediaTest, GenerateWithoutItsInputSaysWhatIsMissing)
{
    useScriptedBackend();
    struct Case {
        const char *name;
        // The page is made by a function, so it is not built until its case runs, when the
        // scripted backend is already in place.
        std::function<QWidget *()> make;
        QString button;
        QString message;
    };
    const Case cases[] = {
        {"voiceover without a video", [] { return new VoiceoverGeneratorPage; }, u"generateVoiceoverButton"_s,
         u"Please upload a video first."_s},
        {"voiceover without a voice",
         [] {
             // This page has its video, which leaves the voice as the one missing input and shows
             // that the video is checked before it.
             auto *page = new VoiceoverGeneratorPage;
             page->setVideo(u"trip.mp4"_s, QByteArray("video"), std::nullopt);
             return page;
         },
         u"generateVoiceoverButton"_s, u"Please pick a voice first."_s},
        {"captions", [] { return new CaptionGeneratorPage; }, u"generateCaptionsButton"_s,
         u"Please upload a video first."_s},
        {"music", [] { return new MusicSuggesterPage; }, u"findMusicButton"_s, u"Please upload a video first."_s},
    };
    for (const Case &c : cases) {
        auto *page = show(c.make());
        auto *button = page->findChild<GradientButton *>(c.button);
        ASSERT_TRUE(button) << c.name;
        button->click();
        const VSnackBar *snack = nullptr;
        // The bar is looked up again on each try and kept in snack, so its message can be read
        // after the wait.
        ASSERT_TRUE(waitUntil([&] { return (snack = currentVSnackBar(page)) != nullptr; })) << c.name;
        EXPECT_EQ(snack->message(), c.message) << c.name;
        delete page;
        // The fixture would otherwise delete the same page a second time in TearDown.
        window = nullptr;
    }
    // Pages may load data by GET on their own; a request of another method would mean that
    // Generate had sent something.
    for (const auto &request : scripted->requests())
        EXPECT_EQ(request.method, "GET") << "sent " << request.path.toStdString();
}
