#include "http_client.h"

#include "jobs/job_engine.h"
#include "jobs/media_captions.h"
#include "jobs/media_speech.h"
#include "jobs/video_repurpose.h"
#include "server.h"
#include "server_context.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;
namespace media_captions = backend::media_captions;
namespace video_repurpose = backend::video_repurpose;

namespace {

bool haveSpeechTools()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty() && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty() && backend::media_speech::available();
}

QJsonObject probe(const QByteArray &video)
{
    QTemporaryDir dir;
    const auto path = QDir(dir.path()).filePath(u"probe.mp4"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(video);
    file.close();
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                                 u"stream=width,height:format=duration"_s, u"-of"_s, u"json"_s, path});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

class VideoToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = backend.createUser();
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(120));
    }
    Answer post(const QString &path, const QJsonObject &body)
    {
        return http.postJson(backend.baseUrl() + path, body, user.idToken);
    }
    QJsonObject finishedJob(const QString &jobId)
    {
        QJsonObject job;
        waitUntil(
            [&] {
                job = http.get(backend.baseUrl() + u"/jobs/"_s + jobId, user.idToken).object();
                const auto status = job.value(u"status"_s).toString();
                return status == u"completed"_s || status == u"failed"_s;
            },
            std::chrono::seconds(240));
        return job;
    }
    QString sample(const QString &path) const { return backend.baseUrl() + path; }

    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    Http http;
};

} // namespace

TEST(VideoRepurpose, LoudestWindowKeepsThirtyToSixtySecondsOfSpeech)
{
    const auto seconds = [](std::initializer_list<std::pair<int, double>> runs) {
        QList<double> energy;
        for (const auto &[count, level] : runs)
            for (int i = 0; i < count; ++i)
                energy.append(level);
        return energy;
    };
    struct Case {
        const char *name;
        QList<double> energy;
        double duration;
        double start;
        double length;
    };
    const Case cases[] = {
        {"a short video is kept whole", seconds({{45, 1.0}}), 45.0, 0, 45},
        {"exactly a minute is kept whole", seconds({{60, 1.0}}), 60.0, 0, 60},
        {"a loud 40 s run in quiet grows to its edges", seconds({{50, 0.05}, {40, 1.0}, {90, 0.05}}), 180, 50, 40},
        {"a long loud run stops at 60 s", seconds({{20, 0.05}, {100, 1.0}, {60, 0.05}}), 180, 20, 60},
        {"a loud 10 s burst still gives 30 s around it", seconds({{100, 0.01}, {10, 1.0}, {70, 0.01}}), 180, 80, 30},
        {"silence gives the opening", seconds({{120, 0.0}}), 120, 0, 30},
        {"no sound at all gives the first minute", {}, 200, 0, 60},
    };
    for (const auto &c : cases) {
        const auto window = video_repurpose::loudestWindow(c.energy, c.duration);
        EXPECT_DOUBLE_EQ(window.start, c.start) << c.name;
        EXPECT_DOUBLE_EQ(window.length, c.length) << c.name;
        EXPECT_GE(window.length, qMin(c.duration, 30.0)) << c.name;
        EXPECT_LE(window.length, 60.0) << c.name;
    }
}

TEST(VideoRepurpose, CropKeepsTheCentreAtTheRatio)
{
    struct Case {
        QSize source;
        const char *ratio;
        QRect crop;
    };
    const Case cases[] = {
        {{640, 360}, "9:16", {(640 - 202) / 2, 0, 202, 360}},
        {{640, 360}, "1:1", {140, 0, 360, 360}},
        {{640, 360}, "16:9", {0, 0, 640, 360}},
        {{360, 640}, "16:9", {0, (640 - 202) / 2, 360, 202}},
        {{1080, 1080}, "9:16", {(1080 - 606) / 2, 0, 606, 1080}},
    };
    for (const auto &c : cases) {
        const auto crop = video_repurpose::cropFor(c.source, QString::fromLatin1(c.ratio));
        EXPECT_EQ(crop, c.crop) << c.ratio << " of " << c.source.width() << "x" << c.source.height();
        EXPECT_EQ(crop.width() % 2, 0);
        EXPECT_EQ(crop.height() % 2, 0);
    }
    EXPECT_EQ(video_repurpose::outputFor(u"1:1"_s), QSize(480, 480));
    EXPECT_EQ(video_repurpose::outputFor(u"9:16"_s), QSize(360, 640));
}

TEST(MediaCaptions, PresetsHighlightEachWordAndWrapInsideTheFrame)
{
    const QList<media_captions::Cue> cues = {
        {0.5, 2.5, {u"this"_s, u"idea"_s, u"makes"_s, u"money"_s}, {0.5, 1.0, 1.5, 2.0}}};
    for (const auto &preset : media_captions::presetIds()) {
        media_captions::Style style;
        style.effect = preset;
        style.showBg = true;
        const auto ass = media_captions::assOf(cues, style, QSize(360, 640));
        EXPECT_TRUE(ass.contains(u"WrapStyle: 0"_s)) << preset.toStdString();
        // Word by word: one event per spoken word.
        EXPECT_EQ(ass.count(u"Dialogue:"_s), 4) << preset.toStdString();
        // Side margins of at least a sixteenth of the width, so a wrapped line stays in the picture.
        const auto styleLine = ass.section(u"Style: Caption,"_s, 1).section(u'\n', 0, 0).split(u',');
        EXPECT_GE(styleLine.value(18).toInt(), 360 / 16) << preset.toStdString();
        EXPECT_GE(styleLine.value(19).toInt(), 360 / 16) << preset.toStdString();
        // The font fits the narrow side: at most an eighth of the width.
        EXPECT_LE(styleLine.value(1).toInt(), 360 / 8) << preset.toStdString();
        EXPECT_FALSE(ass.contains(u"💡"_s)) << "no emojis unless asked";

        style.showBg = false;
        EXPECT_EQ(media_captions::assOf(cues, style, QSize(360, 640)).count(u"Dialogue:"_s), 1) << preset.toStdString();
        style.autoEmojis = true;
        const auto withEmojis = media_captions::assOf(cues, style, QSize(360, 640));
        EXPECT_TRUE(withEmojis.contains(u"💡"_s) && withEmojis.contains(u"💰"_s)) << preset.toStdString();
    }
    EXPECT_EQ(media_captions::emojiFor(u"Viral!"_s), u"🔥"_s);
    EXPECT_EQ(media_captions::emojiFor(u"launch"_s), u"🚀"_s);
    EXPECT_EQ(media_captions::emojiFor(u"table"_s), QString());
}

TEST_F(VideoToolRoutes, RefusesLinksItDoesNotStoreOrServe)
{
    struct Case {
        const char *name;
        QString link;
        const char *detailPart;
    };
    const Case cases[] = {
        {"another site", u"https://www.youtube.com/watch?v=abc"_s, "does not download"},
        {"its own origin, not a stored file", backend.baseUrl() + u"/uploads/../secrets.key"_s, "does not download"},
        {"a file link", u"file:///etc/passwd"_s, "http or https"},
        {"no scheme", u"example.com/video.mp4"_s, "http or https"},
        {"an unknown sample", backend.baseUrl() + u"/watch?v=other"_s, "does not download"},
    };
    for (const auto &c : cases) {
        for (const auto &path : {u"/repurposer/generate-shorts"_s, u"/captions/generate"_s}) {
            const auto answer = post(path, {{u"workspace_id"_s, u"default"_s}, {u"video_url"_s, c.link},
                                            {u"target_format"_s, u"1:1"_s}});
            EXPECT_EQ(answer.status, 422) << c.name << " " << path.toStdString();
            EXPECT_TRUE(answer.object().value(u"detail"_s).toString().contains(QLatin1StringView(c.detailPart)))
                << c.name << ": " << answer.body.toStdString();
        }
    }
    const auto ratio = post(u"/repurposer/generate-shorts"_s,
                            {{u"video_url"_s, sample(u"/watch?v=vantrel-long-talk"_s)}, {u"target_format"_s, u"4:3"_s}});
    EXPECT_EQ(ratio.status, 422);
    const auto emojis = post(u"/captions/generate"_s,
                             {{u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
                              {u"auto_emojis"_s, u"yes"_s}});
    EXPECT_EQ(emojis.status, 422);
    const auto preset = post(u"/captions/generate"_s,
                             {{u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
                              {u"effect"_s, u"kinetic-unknown"_s}});
    EXPECT_EQ(preset.status, 422);
}

TEST_F(VideoToolRoutes, ChecksReadAccessToAGivenWorkspace)
{
    const auto other = backend.createUser(u"other@example.com"_s);
    const auto created = http.postJson(backend.baseUrl() + u"/workspaces/create"_s, {{u"name"_s, u"Theirs"_s}},
                                       other.idToken);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const auto theirs = created.object().value(u"id"_s).toString();
    ASSERT_FALSE(theirs.isEmpty());
    for (const auto &path : {u"/repurposer/generate-shorts"_s, u"/captions/generate"_s}) {
        const auto refused = post(path, {{u"workspace_id"_s, theirs},
                                         {u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)}});
        EXPECT_EQ(refused.status, 404) << path.toStdString();
        const auto allowed = post(path, {{u"workspace_id"_s, u"default"_s},
                                         {u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)}});
        EXPECT_EQ(allowed.status, 200) << path.toStdString() << allowed.body.toStdString();
        backend.server().context().jobs.cancel(allowed.object().value(u"job_id"_s).toString(), user.uid);
    }
}

TEST_F(VideoToolRoutes, CutsASquareCaptionedShortFromTheLongSample)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe, espeak-ng and the speech decoder";
    // Until the sample is made its link answers at once, asking to come back.
    const auto early = http.get(sample(u"/watch?v=vantrel-long-talk"_s));
    EXPECT_TRUE(early.status == 503 || early.status == 200) << early.status;

    const auto started = post(u"/repurposer/generate-shorts"_s, {{u"workspace_id"_s, u"default"_s},
                                                                 {u"video_url"_s, sample(u"/watch?v=vantrel-long-talk"_s)},
                                                                 {u"target_format"_s, u"1:1"_s}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
    const auto link = job.value(u"result_url"_s).toString();
    ASSERT_TRUE(link.startsWith(backend.baseUrl() + u"/editor/renders/"_s)) << link.toStdString();

    const auto source = http.get(sample(u"/watch?v=vantrel-long-talk"_s));
    ASSERT_EQ(source.status, 200);
    const auto made = http.get(link);
    ASSERT_EQ(made.status, 200);
    const auto shortInfo = probe(made.body);
    const auto stream = shortInfo.value(u"streams"_s).toArray().at(0).toObject();
    EXPECT_EQ(stream.value(u"width"_s).toInt(), 480);
    EXPECT_EQ(stream.value(u"height"_s).toInt(), 480);
    const double shortLength = shortInfo.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    const double sourceLength = probe(source.body).value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    EXPECT_GT(sourceLength, 150.0) << "a few minutes long";
    EXPECT_GE(shortLength, 29.0);
    EXPECT_LE(shortLength, 61.0);
}

TEST_F(VideoToolRoutes, CaptionsASampleLinkInAPreset)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe, espeak-ng and the speech decoder";
    const auto started = post(u"/captions/generate"_s,
                              {{u"workspace_id"_s, u"default"_s},
                               {u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)},
                               {u"language"_s, u"English"_s},
                               {u"position"_s, u"bottom"_s},
                               {u"effect"_s, u"kinetic-karaoke-glow"_s},
                               {u"show_bg"_s, true},
                               {u"auto_emojis"_s, true}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
    const auto links = QJsonDocument::fromJson(job.value(u"result_url"_s).toString().toUtf8()).object();
    EXPECT_EQ(http.get(links.value(u"video_url"_s).toString()).status, 200);
    const auto srt = media_captions::parseSrt(QString::fromUtf8(http.get(links.value(u"srt_url"_s).toString()).body));
    EXPECT_FALSE(srt.isEmpty());
    // The sample stays for the next run: a job never removes what it did not store.
    EXPECT_EQ(http.get(sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)).status, 200);
}
