/*
 * Tests the video tools on two levels. Plain functions that choose a window, a crop, caption
 * events, cuts or dub lines are checked against numbers worked out by hand. The routes are driven
 * over HTTP against an in-process server: a link is posted, the job id from the answer is polled
 * to its end, and the resulting video is fetched and measured with ffprobe or ffmpeg. Clips for
 * the routes are written directly into the server's uploads folder, so the link and the file name
 * must agree. Tests that render skip themselves where a needed program is not installed.
 */
#include "http_client.h"

#include "clock.h"

#include "jobs/ghost_edit.h"
#include "jobs/job_engine.h"
#include "jobs/media_captions.h"
#include "jobs/media_voiceover.h"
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
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;
namespace media_captions = backend::media_captions;
namespace video_repurpose = backend::video_repurpose;
namespace ghost_edit = backend::ghost_edit;
namespace media_voiceover = backend::media_voiceover;

namespace {

// espeak-ng counts as a video tool here because the dubbing tests need a voice, not just ffmpeg to
// cut and ffprobe to measure.
bool haveVideoTools()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty() && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty();
}

// Adds the speech decoder to the programs above, for the tests in which spoken words are turned
// into captions.
bool haveSpeechTools()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty() && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty() && backend::media_speech::available();
}

// The bytes go through a file because ffprobe is given a path. Asking for v:0 alone makes the
// picture the single entry in "streams", which lets sizeOf read entry 0 without looking at its
// type. Output that is not JSON gives an empty object.
QJsonObject probe(const QByteArray &video)
{
    // Removes the file with itself on return, which comes after ffprobe has been waited for.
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

// An empty probe gives 0x0, since a missing array entry reads as undefined and its numbers as 0.
QSize sizeOf(const QJsonObject &probed)
{
    const auto stream = probed.value(u"streams"_s).toArray().at(0).toObject();
    return {stream.value(u"width"_s).toInt(), stream.value(u"height"_s).toInt()};
}

// ffprobe writes the duration as a string, so asking the JSON value for a number directly would
// give 0.
double lengthOf(const QJsonObject &probed)
{
    return probed.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
}

// The loudest level (dB) of a stretch of a video's sound, as ffmpeg's volumedetect reads it.
double peakOf(const QByteArray &video, double from, double seconds)
{
    QTemporaryDir dir;
    const auto path = QDir(dir.path()).filePath(u"peak.mp4"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(video);
    file.close();
    QProcess ffmpeg;
    // Placed before -i, the start and length limit what is read, so just that stretch is measured.
    // The log level is left alone because volumedetect reports its result as an ordinary log
    // message, which "-v error" would suppress.
    ffmpeg.start(u"ffmpeg"_s, {u"-hide_banner"_s, u"-nostats"_s, u"-ss"_s, QString::number(from), u"-t"_s,
                               QString::number(seconds), u"-i"_s, path,
                               u"-af"_s, u"volumedetect"_s, u"-vn"_s, u"-f"_s, u"null"_s, u"-"_s});
    ffmpeg.waitForFinished(30000);
    const auto log = QString::fromUtf8(ffmpeg.readAllStandardError());
    // Takes what stands between "max_volume:" and the next "dB": from "max_volume: -23.5 dB" it
    // reads -23.5. Full scale is 0, and quieter sound is further below it.
    return log.section(u"max_volume:"_s, 1).section(u"dB"_s, 0, 0).trimmed().toDouble();
}

class VideoToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = backend.createUser();
        // A short tick lets the engine notice a job's progress quickly. The server's clock is not
        // moved by this fixture, so the jobs it waits for run in real time.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(120));
    }
    // Takes a path on the server and sends the request as the fixture's user; the answer is handed
    // back unchecked, as many callers expect a refusal.
    Answer post(const QString &path, const QJsonObject &body)
    {
        return http.postJson(backend.baseUrl() + path, body, user.idToken);
    }
    // Ends on "completed" or "failed". A cancelled job matches neither and would be waited for
    // until the 240 s are over, so tests that cancel read the job themselves.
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
    // Puts the path on the server's own origin. The same path on another host is refused, as the
    // youtube.com case below shows.
    QString sample(const QString &path) const { return backend.baseUrl() + path; }
    // A four-second clip stored by the server: a tone, a pause from 1.2 s to 2.6 s, the tone again.
    QString storedClip(const QString &size = u"320x180"_s, double seconds = 4,
                       const QString &sound = u"sine=f=440:d=4,volume=enable='between(t,1.2,2.6)':volume=0"_s)
    {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
        const QString target = QDir(backend.server().context().uploadsDir).filePath(name);
        QStringList arguments{u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                              u"color=c=0x1E3A8A:s=%1:r=24:d=%2"_s.arg(size).arg(seconds), u"-f"_s, u"lavfi"_s, u"-i"_s,
                              sound, u"-c:v"_s,
                              u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                              u"-c:a"_s, u"aac"_s, u"-shortest"_s};
        arguments.append(target);
        QProcess ffmpeg;
        ffmpeg.start(u"ffmpeg"_s, arguments);
        // The file has to be complete before its link is handed out, since a job may open it at
        // once.
        ffmpeg.waitForFinished(60000);
        return backend.baseUrl() + u"/uploads/"_s + name;
    }
    // The finished job's video, fetched.
    QByteArray madeVideo(const Answer &started)
    {
        EXPECT_EQ(started.status, 200) << started.body.toStdString();
        const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
        EXPECT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
        const auto made = http.get(job.value(u"result_url"_s).toString());
        EXPECT_EQ(made.status, 200);
        return made.body;
    }

    // Declared before the client, so the server outlives it when the fixture is torn down.
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    Http http;
};

} // namespace

// Energy is one level for each second, and the window returned is a start and a length in seconds.
TEST(VideoRepurpose, LoudestWindowKeepsThirtyToSixtySecondsOfSpeech)
{
    // Writes out runs of equal level: {{50, 0.05}, {40, 1.0}, {90, 0.05}} becomes 180 values, loud
    // from second 50 to second 90.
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
    // A burst from 100 to 110 s fits into many 30 s windows. The earliest of them, 80 to 110, is
    // expected, so ties go to the front. The same holds for the 100 s run, where the window starts
    // at 20 and stops at 80. An empty list means that nothing could be measured and gives the
    // first 60 s, unlike measured silence, which gives 30.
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
        // Holds for the whole table: at least 30 s or the full length of a shorter video, and
        // never above a minute.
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
    // For 9:16 out of 640x360 the width is 360 * 9 / 16 = 202.5, taken down to 202, and starts at
    // (640 - 202) / 2 = 219. Out of 1080x1080 it is 607.5; 607 would be odd, so the width is 606
    // and the crop starts at 237.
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
        // yuv420p stores colour at half the width and height, so an odd side could not be encoded.
        EXPECT_EQ(crop.width() % 2, 0);
        EXPECT_EQ(crop.height() % 2, 0);
    }
}

TEST(MediaCaptions, PresetsHighlightEachWordAndWrapInsideTheFrame)
{
    // One cue from 0.5 to 2.5 s whose four words start half a second apart; the list of starts has
    // to run parallel to the words.
    const QList<media_captions::Cue> cues = {
        {0.5, 2.5, {u"this"_s, u"idea"_s, u"makes"_s, u"money"_s}, {0.5, 1.0, 1.5, 2.0}}};
    for (const auto &preset : media_captions::presetIds()) {
        media_captions::Style style;
        style.effect = preset;
        // With the background on, the count of events below follows the words: four words, four
        // events.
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

        // Without the background the whole cue is a single event, whatever the preset.
        style.showBg = false;
        EXPECT_EQ(media_captions::assOf(cues, style, QSize(360, 640)).count(u"Dialogue:"_s), 1) << preset.toStdString();
        // The emojis come from words in the cue, "idea" and "money", so both must show up once the
        // switch is on.
        style.autoEmojis = true;
        const auto withEmojis = media_captions::assOf(cues, style, QSize(360, 640));
        EXPECT_TRUE(withEmojis.contains(u"💡"_s) && withEmojis.contains(u"💰"_s)) << preset.toStdString();
    }
    // Capitals and punctuation do not hinder the lookup, and a word without an emoji gives an
    // empty string.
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
    // The link with "/../" begins like a stored upload but leaves the folder, so a look at its
    // beginning alone would take it for one. The detail tells two reasons apart: the scheme is not
    // http or https, or the address is not something this server stores.
    const Case cases[] = {
        {"another site", u"https://www.youtube.com/watch?v=abc"_s, "does not download"},
        {"its own origin, not a stored file", backend.baseUrl() + u"/uploads/../secrets.key"_s, "does not download"},
        {"a file link", u"file:///etc/passwd"_s, "http or https"},
        {"no scheme", u"example.com/video.mp4"_s, "http or https"},
        {"an unknown sample", backend.baseUrl() + u"/watch?v=other"_s, "does not download"},
    };
    for (const auto &c : cases) {
        for (const auto &path : {u"/repurposer/generate-shorts"_s, u"/captions/generate"_s, u"/dubbing/generate"_s,
                                 u"/ghost-editor/process"_s}) {
            // One body serves all four routes; the format is there for the shorts and does not
            // keep the others from refusing the link.
            const auto answer = post(path, {{u"workspace_id"_s, u"default"_s}, {u"video_url"_s, c.link},
                                            {u"target_format"_s, u"1:1"_s}});
            EXPECT_EQ(answer.status, 422) << c.name << " " << path.toStdString();
            EXPECT_TRUE(answer.object().value(u"detail"_s).toString().contains(QLatin1StringView(c.detailPart)))
                << c.name << ": " << answer.body.toStdString();
        }
    }
    // From here on the link is a good one, so the 422 must come from the other field: a ratio that
    // is not offered, text where a boolean is due, an unknown effect.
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
    struct Refusal {
        const char *name;
        const char *path;
        QJsonObject body;
    };
    const auto clip = sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s);
    // Switches have to be real JSON booleans: neither "on" nor 1 will do. Turning off all three
    // edits is refused too, because it leaves nothing to make.
    const Refusal refusals[] = {
        {"a language the tool does not offer", "/dubbing/generate", {{u"video_url"_s, clip}, {u"target_language"_s, u"xx"_s}}},
        {"a switch that is not true or false", "/dubbing/generate", {{u"video_url"_s, clip}, {u"lip_sync"_s, u"on"_s}}},
        {"every edit switched off", "/ghost-editor/process",
         {{u"video_url"_s, clip}, {u"auto_zoom"_s, false}, {u"remove_silence"_s, false}, {u"add_sfx"_s, false}}},
        {"an edit switch that is not true or false", "/ghost-editor/process", {{u"video_url"_s, clip}, {u"add_sfx"_s, 1}}},
    };
    for (const auto &c : refusals)
        EXPECT_EQ(post(QString::fromLatin1(c.path), c.body).status, 422) << c.name;
}

// A tool's job is titled by the name the user knows its video by: an upload's own file name (not
// the stored link), a sample's name.
TEST_F(VideoToolRoutes, JobsAreTitledByTheirVideosFileName)
{
    const QByteArray boundary = "----clip";
    // In the multipart body a delimiter is the boundary with two more dashes in front, and the
    // last one has two behind it as well. The content is 2048 letters and no video, which is
    // enough because the titles are read without waiting for a render.
    const QByteArray upload = "--" + boundary
                              + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"harbor talk.mp4\""
                                "\r\nContent-Type: video/mp4\r\n\r\n"
                              + QByteArray(2048, 'v') + "\r\n--" + boundary + "--\r\n";
    const Answer stored = http.send("POST", backend.baseUrl() + u"/editor/media"_s, upload,
                                    {{"Authorization", "Bearer " + user.idToken.toUtf8()},
                                     {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    const auto uploaded = stored.object().value(u"url"_s).toString();
    // The upload is served under a renders link, so the title cannot be read off a path below
    // /uploads/.
    ASSERT_TRUE(uploaded.contains(u"/editor/renders/"_s)) << uploaded.toStdString();
    const auto blazes = sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s);
    // The same two videos go to both tools: shorts put "Short from" before the file name, captions
    // use the name alone.
    const struct {
        QString path, link, title;
    } cases[] = {
        {u"/repurposer/generate-shorts"_s, uploaded, u"Short from harbor talk.mp4"_s},
        {u"/repurposer/generate-shorts"_s, blazes, u"Short from ForBiggerBlazes.mp4"_s},
        {u"/captions/generate"_s, uploaded, u"harbor talk.mp4"_s},
        {u"/captions/generate"_s, blazes, u"ForBiggerBlazes.mp4"_s},
    };
    for (const auto &c : cases) {
        const auto started = post(c.path, {{u"workspace_id"_s, u"default"_s}, {u"video_url"_s, c.link}});
        ASSERT_EQ(started.status, 200) << c.path.toStdString() << started.body.toStdString();
        const auto id = started.object().value(u"job_id"_s).toString();
        const auto job = http.get(backend.baseUrl() + u"/jobs/"_s + id, user.idToken).object();
        EXPECT_EQ(job.value(u"meta"_s).toObject().value(u"title"_s).toString(), c.title) << c.path.toStdString();
        // The title is known as soon as the job is started, so the job is stopped here and not
        // left to work on the remaining cases' time.
        backend.server().context().jobs.cancel(id, user.uid);
    }
}

// The render queue shows a cancelled job where it stopped, after a refresh as before it.
TEST_F(VideoToolRoutes, ACancelledJobKeepsTheProgressItHadReached)
{
    using std::chrono::seconds;
    // Kinds are registered on the class and not on this server's engine, so the name is chosen to
    // stay clear of the real ones. The two stages last 10 s each on the server's clock, and the
    // work itself returns at once.
    backend::jobs::JobEngine::registerKind(
        u"test_slow_render"_s,
        {.stages = {{u"queued"_s, u"Queued"_s, seconds(10)}, {u"processing"_s, u"Rendering"_s, seconds(10)}},
         .work = [](const QJsonObject &, const backend::jobs::Workshop &) { return QJsonValue(); }});
    auto &jobs = backend.server().context().jobs;
    const auto id = jobs.start(user.uid, {}, u"test_slow_render"_s, u"Slow render"_s, {}).value(u"id"_s).toString();
    // Ten of twenty seconds have passed, which is the 50 expected below.
    backend.server().clock().advance(seconds(10));
    const auto running = http.get(backend.baseUrl() + u"/jobs/"_s + id, user.idToken).object();
    EXPECT_EQ(running.value(u"progress"_s).toInt(), 50);
    jobs.cancel(id, user.uid);
    // Time goes on after the cancel. Were progress still worked out from the clock, 15 of 20
    // seconds would now read 75.
    backend.server().clock().advance(seconds(5));
    const auto cancelled = http.get(backend.baseUrl() + u"/jobs/"_s + id, user.idToken).object();
    // Put back after the last read, since the answers above depend on the moved clock.
    backend.server().clock().reset();
    EXPECT_EQ(cancelled.value(u"status"_s).toString(), u"cancelled"_s);
    EXPECT_EQ(cancelled.value(u"progress"_s).toInt(), 50);
    // Its badge reads as the live view wrote it when the cancel was answered.
    EXPECT_EQ(cancelled.value(u"stage"_s).toString(), u"Cancelled"_s);
}

// A second user owns the workspace, and the first one asks for it. The answer is 404, the same as
// for something that does not exist.
TEST_F(VideoToolRoutes, ChecksReadAccessToAGivenWorkspace)
{
    const auto other = backend.createUser(u"other@example.com"_s);
    const auto created = http.postJson(backend.baseUrl() + u"/workspaces/create"_s, {{u"name"_s, u"Theirs"_s}},
                                       other.idToken);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const auto theirs = created.object().value(u"id"_s).toString();
    ASSERT_FALSE(theirs.isEmpty());
    for (const auto &path : {u"/repurposer/generate-shorts"_s, u"/captions/generate"_s, u"/dubbing/generate"_s,
                             u"/ghost-editor/process"_s}) {
        const auto refused = post(path, {{u"workspace_id"_s, theirs},
                                         {u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)}});
        EXPECT_EQ(refused.status, 404) << path.toStdString();
        // The same request with the user's own workspace goes through, which shows that the 404
        // came from the workspace and not from the link.
        const auto allowed = post(path, {{u"workspace_id"_s, u"default"_s},
                                         {u"video_url"_s, sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)}});
        EXPECT_EQ(allowed.status, 200) << path.toStdString() << allowed.body.toStdString();
        // Just the acceptance is of interest, so the started job is stopped before the next route
        // is tried.
        backend.server().context().jobs.cancel(allowed.object().value(u"job_id"_s).toString(), user.uid);
    }
}

TEST_F(VideoToolRoutes, CutsASquareCaptionedShortFromTheLongSample)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe, espeak-ng and the speech decoder";
    // Until the sample is made its link answers at once, asking to come back.
    const auto early = http.get(sample(u"/watch?v=vantrel-long-talk"_s));
    // Both answers are right, because the sample may already have been made when this test runs.
    EXPECT_TRUE(early.status == 503 || early.status == 200) << early.status;

    const auto started = post(u"/repurposer/generate-shorts"_s, {{u"workspace_id"_s, u"default"_s},
                                                                 {u"video_url"_s, sample(u"/watch?v=vantrel-long-talk"_s)},
                                                                 {u"target_format"_s, u"1:1"_s}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
    const auto link = job.value(u"result_url"_s).toString();
    ASSERT_TRUE(link.startsWith(backend.baseUrl() + u"/editor/renders/"_s)) << link.toStdString();

    // Fetched after the job has ended, when the sample it was cut from must exist, so here 200 is
    // the one good answer.
    const auto source = http.get(sample(u"/watch?v=vantrel-long-talk"_s));
    ASSERT_EQ(source.status, 200);
    const auto made = http.get(link);
    ASSERT_EQ(made.status, 200);
    const auto shortInfo = probe(made.body);
    const auto stream = shortInfo.value(u"streams"_s).toArray().at(0).toObject();
    // The square is cut from the source at its own size, not scaled down.
    const auto sourceHeight = probe(source.body).value(u"streams"_s).toArray().at(0).toObject().value(u"height"_s).toInt();
    // The source is wider than high, so the largest square has the source's height on both sides.
    EXPECT_EQ(stream.value(u"width"_s).toInt(), sourceHeight);
    EXPECT_EQ(stream.value(u"height"_s).toInt(), sourceHeight);
    const double shortLength = shortInfo.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    const double sourceLength = probe(source.body).value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    // The source has to be much longer than a minute for the next two checks to show a cut. They
    // allow one second around the 30 to 60 s that the window may last.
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
    // For captions the result is not a plain link but JSON text holding two, the captioned video
    // and its subtitle file.
    const auto links = QJsonDocument::fromJson(job.value(u"result_url"_s).toString().toUtf8()).object();
    EXPECT_EQ(http.get(links.value(u"video_url"_s).toString()).status, 200);
    // Read back with the module's own parser: at least one cue must come out, and its wording is
    // left open because it depends on the speech decoder.
    const auto srt = media_captions::parseSrt(QString::fromUtf8(http.get(links.value(u"srt_url"_s).toString()).body));
    EXPECT_FALSE(srt.isEmpty());
    // The sample stays for the next run: a job never removes what it did not store.
    EXPECT_EQ(http.get(sample(u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4"_s)).status, 200);
}

// Two steps in a row: silencesOf turns the detector's log into pauses, and keptSpans turns those
// into the stretches that stay.
TEST(GhostEdit, SilencesAndKeptSpansFromTheDetectorsLog)
{
    struct Case {
        const char *name;
        const char *log;
        double duration;
        QList<ghost_edit::Span> silences;
        QList<ghost_edit::Span> kept;
    };
    // A cut leaves 0.15 s of the pause beside speech: 1.2 to 2.6 is cut from 1.35 to 2.45. At the
    // start or end of the video there is no speech to protect, so a pause up to 0.8 is cut from 0
    // to 0.65. A pause of 0.3 s is used up by its two margins and nothing is cut. A start without
    // an end lasts until the video is over, and a video that is all pause keeps no span.
    const Case cases[] = {
        {"one pause between words", "[silencedetect @ 0x1] silence_start: 1.2\n[silencedetect @ 0x1] silence_end: 2.6 | silence_duration: 1.4",
         4.0, {{1.2, 2.6}}, {{0, 1.35}, {2.45, 4.0}}},
        {"pauses at both ends go whole", "silence_start: 0\nsilence_end: 0.8\nsilence_start: 3.1\n", 4.0,
         {{0, 0.8}, {3.1, 4.0}}, {{0.65, 3.25}}},
        {"a start before zero is the start", "silence_start: -0.02\nsilence_end: 1\n", 3.0, {{0, 1}}, {{0.85, 3.0}}},
        {"a pause too short to cut keeps the video whole", "silence_start: 1.0\nsilence_end: 1.3\n", 3.0,
         {{1.0, 1.3}}, {{0, 3.0}}},
        {"no pause", "", 2.5, {}, {{0, 2.5}}},
        {"all pause", "silence_start: 0\n", 2.0, {{0, 2.0}}, {}},
    };
    for (const auto &c : cases) {
        const auto silences = ghost_edit::silencesOf(QString::fromLatin1(c.log), c.duration);
        EXPECT_EQ(silences, c.silences) << c.name;
        const auto kept = ghost_edit::keptSpans(silences, c.duration);
        // The sizes must agree before the loop, which indexes both lists with the same number.
        ASSERT_EQ(kept.size(), c.kept.size()) << c.name;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            EXPECT_NEAR(kept[i].start, c.kept[i].start, 1e-9) << c.name;
            EXPECT_NEAR(kept[i].end, c.kept[i].end, 1e-9) << c.name;
        }
    }
}

TEST(GhostEdit, PlansCutsZoomsAndSoundsOnlyForTheSwitchesOn)
{
    // Twelve seconds in quarter-second windows, quiet but for a peak at 2.1 s and a louder one at 9.1 s.
    QList<double> energy(48, 100.0);
    // Window 8 covers 2.0 to 2.25 s and window 36 covers 9.0 to 9.25 s, so their middles are 2.125
    // and 9.125.
    energy[8] = 900;
    energy[36] = 1200;
    const QList<ghost_edit::Span> silences{{4.0, 6.0}};
    struct Case {
        const char *name;
        ghost_edit::Options options;
        double duration;
        int zoomed;
        int whooshes;
        int pops;
    };
    // The options stand in the order silence removal, zoom, sounds. The pause from 4.0 to 6.0
    // loses all but 0.15 s at each edge, 1.7 s in all, which makes the edit 10.3 s long. In the
    // shorter edit one pop is left of the two, and the whoosh marks the pause even when it is not
    // cut out.
    const Case cases[] = {
        // Ten seconds of edit take one punch-in, twelve take two.
        {"everything", {true, true, true}, 12.0 - 1.7, 1, 1, 1},
        {"sound effects alone mark the pause and the peaks", {false, false, true}, 12.0, 0, 1, 2},
        {"silence removal alone", {true, false, false}, 12.0 - 1.7, 0, 0, 0},
        {"zooms alone", {false, true, false}, 12.0, 2, 0, 0},
    };
    for (const auto &c : cases) {
        // The last argument is the length of one energy window, which ties the 48 values to the 12
        // s of video.
        const auto plan = ghost_edit::plan(c.options, 12.0, silences, energy, 0.25);
        EXPECT_NEAR(plan.duration, c.duration, 1e-9) << c.name;
        double total = 0;
        int zoomed = 0;
        for (const auto &piece : plan.pieces) {
            total += piece.end - piece.start;
            zoomed += piece.zoomed ? 1 : 0;
            EXPECT_GT(piece.end, piece.start) << c.name;
        }
        // Pieces are given in source time but have to add up to the length of the edit, so a gap
        // or an overlap between them would show here.
        EXPECT_NEAR(total, plan.duration, 1e-9) << c.name << ": the pieces make up the edit";
        EXPECT_EQ(zoomed, c.zoomed) << c.name;
        EXPECT_EQ(plan.whooshAt.size(), c.whooshes) << c.name;
        EXPECT_EQ(plan.popAt.size(), c.pops) << c.name;
        // The graph is text for ffmpeg in which each effect has a filter of its own: crop for a
        // zoom, anoisesrc for a whoosh, sine for a pop. Counting them shows that what was planned
        // is also drawn and played, and nothing more.
        const auto graph = ghost_edit::filterGraph(plan, QSize(320, 180), u"0:a"_s);
        EXPECT_EQ(graph.count(u"crop="_s), c.zoomed) << c.name;
        EXPECT_EQ(graph.count(u"anoisesrc"_s), c.whooshes) << c.name;
        EXPECT_EQ(graph.count(u"sine="_s), c.pops) << c.name;
    }
    // The cut lands where the speech resumes in the edit: 4.15 s, the whoosh just before it.
    const auto cut = ghost_edit::plan({true, false, true}, 12.0, silences, energy, 0.25);
    ASSERT_EQ(cut.whooshAt.size(), 1);
    EXPECT_NEAR(cut.whooshAt.first(), 4.15 - 0.2, 1e-9);
    // The louder peak, 1.7 s of pause earlier in the edit, and its punch-in before it.
    ASSERT_EQ(cut.popAt.size(), 1);
    // Worked out, the pop is at 7.125 s of the edit. The quieter peak at 2.1 s is the one that had
    // to give way.
    EXPECT_NEAR(cut.popAt.last(), 9.125 - 0.3 - 1.7, 1e-9);
}

TEST_F(VideoToolRoutes, GhostEditCutsThePauseOnlyWhenAsked)
{
    if (!haveVideoTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe and espeak-ng";
    // A full-size clip, so that the size check at the end would notice an edit made at a smaller
    // scale.
    const auto clip = storedClip(u"1920x1080"_s);
    const auto sfxOnly = madeVideo(post(u"/ghost-editor/process"_s, {{u"workspace_id"_s, u"default"_s},
                                                                    {u"video_url"_s, clip},
                                                                    {u"auto_zoom"_s, false},
                                                                    {u"remove_silence"_s, false},
                                                                    {u"add_sfx"_s, true}}));
    // Sent without a workspace, which the route accepts as well.
    const auto cut = madeVideo(post(u"/ghost-editor/process"_s, {{u"video_url"_s, clip},
                                                                {u"auto_zoom"_s, true},
                                                                {u"remove_silence"_s, true},
                                                                {u"add_sfx"_s, true}}));
    const auto whole = lengthOf(probe(sfxOnly));
    const auto shorter = lengthOf(probe(cut));
    EXPECT_NEAR(whole, 4.0, 0.15);
    // The 1.4 s pause loses all but its two edges.
    EXPECT_NEAR(shorter, 4.0 - 1.1, 0.2);
    EXPECT_EQ(sizeOf(probe(cut)), QSize(1920, 1080));
}

// The source speaks (a tone) from 0.8 s to 2.6 s and from 5 s to 7.5 s over a quiet hum that the
// pause detector does not count as speech.
const QString twoStretchesOfSpeech =
    u"sine=f=440:d=8,volume=0.05,volume=enable='between(t,0.8,2.6)+between(t,5,7.5)':volume=8"_s;

TEST_F(VideoToolRoutes, DubbingKeepsTheOriginalSoundOnlyWhenAsked)
{
    if (!haveVideoTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe and espeak-ng";
    // The sound is as long as the picture, 8 s, so -shortest does not cut the clip.
    const auto clip = storedClip(u"320x180"_s, 8, twoStretchesOfSpeech);
    const auto kept = madeVideo(post(u"/dubbing/generate"_s, {{u"workspace_id"_s, u"default"_s},
                                                             {u"video_url"_s, clip},
                                                             {u"target_language"_s, u"ja"_s},
                                                             {u"voice_cloning"_s, true},
                                                             {u"lip_sync"_s, false},
                                                             {u"preserve_background"_s, true}}));
    const auto started = post(u"/dubbing/generate"_s, {{u"video_url"_s, clip},
                                                       {u"target_language"_s, u"ja"_s},
                                                       {u"preserve_background"_s, false}});
    // Read right after the start, without waiting: the title is there from the beginning and names
    // the language in words, although the request gave its code.
    const auto job = http.get(backend.baseUrl() + u"/jobs/"_s + started.object().value(u"job_id"_s).toString(),
                              user.idToken).object();
    EXPECT_EQ(job.value(u"meta"_s).toObject().value(u"title"_s).toString(), u"Dubbed into Japanese"_s);
    // The same answer is used again, so the job whose title was just read is the one whose video
    // is measured.
    const auto replaced = madeVideo(started);
    // Before anyone speaks only the kept hum is heard, and nothing once it is not kept.
    EXPECT_GT(peakOf(kept, 0, 0.5), -60.0);
    // The first half second lies before the speech begins at 0.8 s, so no dubbed voice can cover
    // the difference between the two videos.
    EXPECT_LT(peakOf(replaced, 0, 0.5), -80.0);
}

// The dub speaks wherever the source does, to its end, and keeps the source's size and length.
TEST_F(VideoToolRoutes, DubbingSpeaksOverEveryStretchOfSpeech)
{
    if (!haveVideoTools())
        GTEST_SKIP() << "needs ffmpeg, ffprobe and espeak-ng";
    // Full size once more, now to show that replacing the sound leaves the picture's size alone.
    const auto clip = storedClip(u"1920x1080"_s, 8, twoStretchesOfSpeech);
    const auto dubbed = madeVideo(post(u"/dubbing/generate"_s, {{u"video_url"_s, clip},
                                                               {u"target_language"_s, u"fr"_s},
                                                               {u"preserve_background"_s, false}}));
    const auto probed = probe(dubbed);
    EXPECT_EQ(sizeOf(probed), QSize(1920, 1080));
    EXPECT_NEAR(lengthOf(probed), 8.0, 0.2);
    // The measured stretches lie inside the speech: 1.0 to 2.4 within 0.8 to 2.6, and 5.4 to 7.2
    // within 5 to 7.5. The original sound is not kept, so what is heard there is the dub.
    EXPECT_GT(peakOf(dubbed, 1.0, 1.4), -30.0);
    EXPECT_GT(peakOf(dubbed, 5.4, 1.8), -30.0);
    // Nothing is said in the pause between.
    EXPECT_LT(peakOf(dubbed, 3.0, 1.6), -60.0);
}

// Each stretch of speech becomes one line with its start, its length and as many sentences as it
// takes to fill it.
TEST(MediaDub, LinesFillEachStretchOfSpeechInTurn)
{
    const QStringList sentences{u"One two."_s, u"Three four five six."_s, u"Seven."_s};
    struct Case {
        const char *name;
        QList<ghost_edit::Span> speech;
        QList<media_voiceover::DubLine> lines;
    };
    // At ten characters a second: "One two." takes 0.8 s, "Three four five six." 2 s, "Seven." 0.6 s.
    const Case cases[] = {
        {"a short stretch takes one sentence", {{1, 1.5}}, {{1, 0.5, u"One two."_s}}},
        {"a long stretch takes sentences until it is full",
         {{0, 3}},
         {{0, 3, u"One two. Three four five six. Seven."_s}}},
        {"the next stretch goes on with the next sentence",
         {{0, 0.5}, {2, 4}, {5, 5.2}, {6, 7}},
         {{0, 0.5, u"One two."_s}, {2, 2, u"Three four five six."_s}, {6, 1, u"Seven. One two."_s}}},
        {"no speech, no lines", {}, {}},
    };
    // In the long stretch 0.8 + 2 s leave 0.2 s open, so "Seven." is taken too, although it runs
    // over. In the third case the 2 s sentence fills its stretch exactly, the stretch of 0.2 s
    // gets no line and uses up no sentence, and the last one takes "Seven." and begins again with
    // "One two." because the list has run out.
    for (const auto &c : cases) {
        const auto lines = media_voiceover::dubLines(c.speech, sentences, 10.0);
        // Stops here on a different count, as the loop reads both lists at the same index.
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(lines[i].start, c.lines[i].start) << c.name;
            EXPECT_DOUBLE_EQ(lines[i].length, c.lines[i].length) << c.name;
            EXPECT_EQ(lines[i].text, c.lines[i].text) << c.name;
        }
    }
    // A sentence keeps its closing mark, also with a space before it as in French, and a rest
    // without a mark still counts as a sentence.
    EXPECT_EQ(media_voiceover::sentencesOf(u"Bienvenue. Voici ça ! Restez"_s),
              (QStringList{u"Bienvenue."_s, u"Voici ça !"_s, u"Restez"_s}));
    // The Japanese full stop ends a sentence with no space after it, while a space inside a
    // sentence does not divide it.
    EXPECT_EQ(media_voiceover::sentencesOf(u"ようこそ。これは です。"_s), (QStringList{u"ようこそ。"_s, u"これは です。"_s}));
}
