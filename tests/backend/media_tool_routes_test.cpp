/*
 * Tests the media tools at two levels. The plain tests call the image, caption, music and
 * voiceover functions directly and compare their results with small inputs whose answers can be
 * worked out by hand. The fixture tests go over HTTP to an in-process backend: an upload or JSON
 * body goes in, and the result is either in the answer itself or belongs to a job that is polled
 * until it ends and whose output is then downloaded. Pictures are painted in memory, while clips
 * and speech are made with ffmpeg and espeak-ng, so tests that need those programs skip when they
 * are missing.
 */
#include "http_client.h"

#include "jobs/job_engine.h"
#include "jobs/media_captions.h"
#include "jobs/media_images.h"
#include "jobs/media_music.h"
#include "jobs/media_voiceover.h"
#include "server.h"
#include "server_context.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;
namespace media_images = backend::media_images;
namespace media_captions = backend::media_captions;

namespace {

// Encodes in memory: the buffer writes straight into the returned array, so no temporary file is
// needed. PNG is lossless, which lets tests compare exact pixel colours after a round trip.
QByteArray pngOf(const QImage &image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A product shot: a red disc on a plain light background.
QImage productShot(int w = 120, int h = 90)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(240, 240, 236));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 40));
    // The disc is centred with a radius of a third of the height. At the default 120 by 90 that is
    // centre (60, 45) and radius 30, so the corners are plain background and the centre is pure
    // disc colour; the pixel checks in the tests rely on both.
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), h / 3.0, h / 3.0);
    return image;
}

// Both programs are looked up on the PATH: ffmpeg makes the test clips and ffprobe inspects the
// results. Callers skip their test when this is false.
bool haveTools()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty();
}

// A short clip made with ffmpeg; extra arguments add sound or a subtitle track.
QByteArray makeVideo(const QTemporaryDir &dir, const QStringList &inputs, const QStringList &outputOptions)
{
    // The name is fixed and -y overwrites, so a second call with the same folder replaces the
    // first clip.
    const auto target = QDir(dir.path()).filePath(u"clip.mp4"_s);
    // The generated test picture is input 0: 160 by 120 pixels, 10 frames a second, two seconds
    // long. The caller's inputs are appended after it and so count from 1, and the output options
    // must follow the last input because ffmpeg applies options to the file named next.
    QStringList arguments{u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                          u"testsrc=size=160x120:rate=10:duration=2"_s};
    arguments << inputs << u"-c:v"_s << u"libx264"_s << u"-pix_fmt"_s << u"yuv420p"_s << outputOptions << target;
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s, arguments);
    ffmpeg.waitForFinished(60000);
    QFile file(target);
    // When ffmpeg leaves no file behind the result is an empty array, which callers can assert on
    // before uploading.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives ffprobe's JSON answer as an object, with a "streams" array holding the codec types and a
// "format" object holding the duration as a string. The video goes through a temporary file
// because ffprobe is handed a path; output that is not JSON yields an empty object.
QJsonObject probeStreams(const QByteArray &video)
{
    QTemporaryDir dir;
    const auto path = QDir(dir.path()).filePath(u"probe.mp4"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(video);
    // Closing flushes QFile's buffer; without it the separate ffprobe process could read a
    // truncated file.
    file.close();
    QProcess ffprobe;
    ffprobe.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type:format=duration"_s,
                                 u"-of"_s, u"json"_s, path});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

// A probe without a "streams" entry reads as an empty array and gives false, so a failed probe
// shows up as a missing stream.
bool hasStream(const QJsonObject &probe, const QString &type)
{
    for (const auto &stream : probe.value(u"streams"_s).toArray())
        if (stream.toObject().value(u"codec_type"_s).toString() == type)
            return true;
    return false;
}

// Transcription tests need more than the clip tools: espeak-ng to produce the speech and a
// recogniser that reports itself available.
bool haveSpeechTools()
{
    return haveTools() && !QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty() && backend::media_speech::available();
}

// The sentence spoken by espeak-ng's American voice into a WAV file of the folder.
QString spoken(const QTemporaryDir &dir, const QString &sentence, int wordsPerMinute)
{
    // The file name is fixed, so a folder holds one spoken sentence at a time.
    const auto wav = QDir(dir.path()).filePath(u"speech.wav"_s);
    QProcess espeak;
    espeak.start(u"espeak-ng"_s, {u"-v"_s, u"en-us"_s, u"-s"_s, QString::number(wordsPerMinute), u"-w"_s, wav, sentence});
    // A timeout or a non-zero exit code gives an empty path, which callers assert against before
    // passing the file to ffmpeg.
    return espeak.waitForFinished(30000) && espeak.exitCode() == 0 ? wav : QString();
}

// A plain text part of a multipart form. Numbers and switches travel as text too, for example
// "0.35" or "true".
struct Field {
    QString name;
    QByteArray value;
};
// A file part of a multipart form: the form field it is sent under, the file name the server is
// told, and the raw content.
struct Upload {
    QString field, fileName;
    QByteArray bytes;
};

// GoogleTest builds a new fixture object for each test, so every test has its own backend, user
// and client and no jobs carry over. The helpers share these members: multipart and finishedJob
// sign in with the user's token, and spokenCues chains the two.
class MediaToolRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = backend.createUser();
        // A short tick lets jobs advance quickly, so the polling in finishedJob ends soon.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        // Some routes do their image or video work before answering, so a single request gets up
        // to a minute.
        http.setAnswerLimit(std::chrono::seconds(60));
    }

    Answer multipart(const QString &path, const QList<Field> &fields, const QList<Upload> &files,
                     const QString &token = QStringLiteral("user"))
    {
        QByteArray body;
        // Each part opens with "--" plus this boundary, and the body ends with the same text
        // followed by another "--". The boundary must not occur inside an uploaded file, or the
        // server would split the file there.
        const QByteArray boundary = "----media-boundary";
        for (const auto &f : fields)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name.toUtf8() + "\"\r\n\r\n"
                    + f.value + "\r\n";
        for (const auto &f : files)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.field.toUtf8()
                    + "\"; filename=\"" + f.fileName.toUtf8() + "\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                    + f.bytes + "\r\n";
        body += "--" + boundary + "--\r\n";
        Headers headers{{"Content-Type", "multipart/form-data; boundary=" + boundary}};
        // The token argument is a switch, not the token itself: the word "user" sends the fixture
        // user's real token, and any other value, such as the empty string of the signed-out case,
        // sends no Authorization header.
        if (token == u"user"_s)
            headers.append({"Authorization", "Bearer " + user.idToken.toUtf8()});
        return http.send("POST", backend.baseUrl() + path, body, headers);
    }

    // The cues the captions job heard in a video, or none (and a failure) when the job did not complete.
    QList<media_captions::Cue> spokenCues(const QString &fileName, const QByteArray &video, const QList<Field> &fields)
    {
        const auto started = multipart(u"/captions/generate"_s, fields, {{u"video"_s, fileName, video}});
        // ASSERT macros cannot be used here because they return without a value, and this method
        // returns a list. ADD_FAILURE records the failure, and the empty list tells the caller
        // that there is nothing to examine.
        if (started.status != 200) {
            ADD_FAILURE() << started.body.toStdString();
            return {};
        }
        const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
        if (job.value(u"status"_s).toString() != u"completed"_s) {
            ADD_FAILURE() << job.value(u"error"_s).toString().toStdString();
            return {};
        }
        // For a caption job result_url is not a link but JSON text holding several links, so it is
        // parsed a second time before the SRT address can be read.
        const auto links = QJsonDocument::fromJson(job.value(u"result_url"_s).toString().toUtf8()).object();
        return media_captions::parseSrt(QString::fromUtf8(http.get(links.value(u"srt_url"_s).toString()).body));
    }

    // Waits for the job to end and gives its record.
    QJsonObject finishedJob(const QString &jobId)
    {
        // Filled by reference on each poll, so it holds the latest record when the wait is over. A
        // job that has not ended within 90 seconds is returned with whatever status it last had,
        // which is why callers check the status themselves.
        QJsonObject job;
        waitUntil(
            [&] {
                job = http.get(backend.baseUrl() + u"/jobs/"_s + jobId, user.idToken).object();
                const auto status = job.value(u"status"_s).toString();
                // Failure ends the wait as well; otherwise a failed job would be polled until the
                // time limit.
                return status == u"completed"_s || status == u"failed"_s;
            },
            std::chrono::seconds(90));
        return job;
    }

    // Declared first so that it is constructed before the user and client and destroyed after
    // them.
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    Http http;
};

} // namespace

TEST(MediaImages, ExtendedCanvasGrowsOneSideOnly)
{
    struct Case {
        QSize source;
        const char *ratio;
        QSize expected;
    };
    // One side stays and the other grows to meet the ratio: 100 by 100 at 16:9 becomes 100 × 16 /
    // 9 = 177.8, rounded to 178 wide, and 200 by 100 at 4:5 becomes 200 × 5 / 4 = 250 high. A
    // source already in the ratio is unchanged, and so is one given a ratio that cannot be read,
    // such as "wide".
    const Case cases[] = {
        {{100, 100}, "16:9", {178, 100}}, {{100, 100}, "9:16", {100, 178}}, {{160, 90}, "16:9", {160, 90}},
        {{160, 90}, "1:1", {160, 160}},   {{200, 100}, "4:5", {200, 250}},  {{100, 100}, "wide", {100, 100}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(media_images::extendedCanvas(c.source, QString::fromLatin1(c.ratio)), c.expected) << c.ratio;
}

TEST(MediaImages, OutpaintKeepsTheSourceAndFillsTheNewArea)
{
    const QImage source = productShot(90, 90);
    QImage out;
    ASSERT_TRUE(out.loadFromData(media_images::outpaint(pngOf(source), u"16:9"_s)));
    // 90 × 16 / 9 = 160, so 70 columns are added, 35 on each side. The source's centre (45, 45)
    // therefore lands at (80, 45), and x = 2 lies well inside the left band.
    ASSERT_EQ(out.size(), QSize(160, 90));
    // The source sits untouched in the middle …
    EXPECT_EQ(out.pixelColor(80, 45).rgb(), source.pixelColor(45, 45).rgb());
    // … and the new side bands are opaque and carry the picture's background, not black.
    const QColor edge = out.pixelColor(2, 5);
    EXPECT_EQ(edge.alpha(), 255);
    // The source background has a lightness of 238, so 150 leaves room for blending or blurring
    // while still ruling out a dark fill.
    EXPECT_GT(edge.lightness(), 150);
}

TEST(MediaImages, CutOutMakesTheBackgroundTransparentAndKeepsTheSubject)
{
    QImage out;
    ASSERT_TRUE(out.loadFromData(media_images::cutOut(pngOf(productShot()))));
    // Checked before the pixels because an image without an alpha channel reports every pixel as
    // fully opaque.
    ASSERT_TRUE(out.hasAlphaChannel());
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(out.pixelColor(119, 89).alpha(), 0);
    EXPECT_EQ(out.pixelColor(60, 45).alpha(), 255);
    // Opacity alone is not enough: the subject must also keep its exact colour.
    EXPECT_EQ(out.pixelColor(60, 45).rgb(), QColor(200, 30, 40).rgb());
}

// A photo whose background is shaded top to bottom loses all of it, not only the band nearest
// the border's commonest colour; the subject stays whole. A large round subject's soft edge runs
// in small steps along its top and bottom, and the shading keeps the flood from climbing it.
TEST(MediaImages, CutOutTakesAShadedBackgroundWhole)
{
    struct Case {
        const char *name;
        int side;
        int radius;
        QColor top, bottom;
    } cases[] = {
        {"small subject", 200, 50, QColor(30, 60, 200), QColor(240, 140, 40)},
        {"large subject, soft edge", 800, 180, QColor(58, 123, 213), QColor(240, 194, 123)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage photo(c.side, c.side, QImage::Format_ARGB32);
        QPainter p(&photo);
        // The colour runs over the full height, so no single background colour fits the whole
        // picture. In the small case red climbs from 30 to 240 over 200 rows, about one level per
        // row.
        QLinearGradient shade(0, 0, 0, c.side);
        shade.setColorAt(0, c.top);
        shade.setColorAt(1, c.bottom);
        p.fillRect(photo.rect(), shade);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const double middle = c.side / 2.0;
        p.drawEllipse(QPointF(middle, middle), c.radius, c.radius);
        // Painting has to be finished before the image is encoded below.
        p.end();

        QImage out;
        ASSERT_TRUE(out.loadFromData(media_images::cutOut(pngOf(photo))));
        const int last = c.side - 1;
        // These points must be clear: spots near the borders at differing heights of the shading,
        // and one 10 pixels above the disc. In the small case that last one is (100, 40), with the
        // top of the disc at y = 50.
        for (const QPoint at : {QPoint(0, 0), QPoint(c.side / 2, 2), QPoint(last, c.side / 2), QPoint(c.side / 2, last - 2),
                                QPoint(5, last - 10), QPoint(c.side / 2, c.side / 2 - c.radius - 10)})
            EXPECT_EQ(out.pixelColor(at).alpha(), 0) << at.x() << "," << at.y();
        // These points must stay opaque: the centre and three spots 10 pixels inside the edge,
        // such as (100, 60) in the small case. They catch a flood that eats into the subject from
        // above, below or the left.
        for (const QPoint at : {QPoint(c.side / 2, c.side / 2), QPoint(c.side / 2, c.side / 2 - c.radius + 10),
                                QPoint(c.side / 2, c.side / 2 + c.radius - 10), QPoint(c.side / 2 - c.radius + 10, c.side / 2)})
            EXPECT_EQ(out.pixelColor(at).alpha(), 255) << at.x() << "," << at.y();
        // Counting every fully clear pixel catches leftover patches or bites that the sampled
        // points miss.
        int clear = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                clear += out.pixelColor(x, y).alpha() == 0 ? 1 : 0;
        // The area outside the disc: for the small case 40000 − 7854 = 32146 pixels. At least 95 %
        // of it, 30539, must be clear, which allows for partly transparent edge pixels. At most 8
        // × 50 = 400 more may be clear, a ring little over one pixel wide around a circumference
        // of about 314.
        const double outside = double(c.side) * c.side - 3.14159 * c.radius * c.radius;
        EXPECT_GT(clear, 0.95 * outside);
        EXPECT_LT(clear, outside + 8 * c.radius);
    }
}

TEST(MediaImages, CutOutRefusesAPictureWithoutABackground)
{
    // Every border pixel differs: nothing joined to the border can be background.
    QImage noise(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 97 + y * 31) % 256, (x * 13 + y * 151) % 256, (x * y * 7) % 256));
    EXPECT_THROW(media_images::cutOut(pngOf(noise)), std::runtime_error);
    // Bytes that do not decode as a picture raise the same exception type as a picture with no
    // background to remove.
    EXPECT_THROW(media_images::cutOut("not an image"), std::runtime_error);
}

TEST(MediaImages, GenerationIsDeterministicPerSeed)
{
    // The second argument is the length of the longer side here: 256 wide gives 256 × 9 / 16 = 144
    // high.
    const QSize frame = media_images::frameOf(u"16:9"_s, 256);
    EXPECT_EQ(frame, QSize(256, 144));
    // Prompt, style and frame are the same in all three calls, so the seed alone accounts for the
    // difference in the last one.
    const auto a = media_images::generate(u"a lighthouse"_s, u"cinematic"_s, u"42"_s, frame);
    EXPECT_EQ(a, media_images::generate(u"a lighthouse"_s, u"cinematic"_s, u"42"_s, frame));
    EXPECT_NE(a, media_images::generate(u"a lighthouse"_s, u"cinematic"_s, u"43"_s, frame));
}

TEST(MediaCaptions, SubtitleFilesAndTheirTimes)
{
    const QList<backend::media_speech::Word> words = {
        {u"hello"_s, 0.10, 0.40}, {u"world"_s, 0.45, 0.90},
        // A pause starts a new cue.
        {u"again"_s, 2.00, 2.50},
    };
    // The gap of 0.05 seconds between the first two words keeps them in one cue, while the 1.1
    // seconds before "again" split it off. A cue runs from its first word's start to its last
    // word's end, here 0.10 to 0.90.
    const auto cues = media_captions::cuesFromWords(words);
    ASSERT_EQ(cues.size(), 2);
    EXPECT_EQ(cues[0].text(), u"hello world"_s);
    const auto srt = media_captions::srtOf(cues);
    EXPECT_EQ(srt, u"1\n00:00:00,100 --> 00:00:00,900\nhello world\n\n2\n00:00:02,000 --> 00:00:02,500\nagain\n\n"_s);
    EXPECT_TRUE(media_captions::vttOf(cues).startsWith(u"WEBVTT\n\n00:00:00.100 --> 00:00:00.900\nhello world"_s));
    // What we write reads back, and tags in foreign files are dropped.
    const auto back = media_captions::parseSrt(srt + u"3\n01:02:03,004 --> 01:02:04,000\n<i>tagged</i> line\n"_s);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].text(), u"again"_s);
    // 01:02:03,004 is 3600 + 120 + 3 + 0.004 seconds. The comparison has a tolerance because the
    // value is a floating-point number.
    EXPECT_NEAR(back[2].start, 3723.004, 1e-6);
    EXPECT_EQ(back[2].text(), u"tagged line"_s);
}

TEST(MediaCaptions, AssStyleCarriesColoursPositionAndEffects)
{
    // One cue from second 1 to second 2, with its words and a start time for each word. The two
    // lists run in parallel, and the word times drive the per-word effects below.
    const QList<media_captions::Cue> cues = {{1.0, 2.0, {u"Your"_s, u"captions"_s, u"here"_s}, {1.0, 1.3, 1.6}}};
    media_captions::Style style;
    style.textColor = QColor(u"#ffeb3b"_s);
    style.bgColor = QColor(u"#1e1e30"_s);
    // ASS stores transparency rather than opacity, so 0.6 becomes (1 − 0.6) × 255 = 102, which is
    // 66 in hexadecimal.
    style.bgOpacity = 0.6;
    style.position = u"top"_s;
    const auto ass = media_captions::assOf(cues, style, QSize(1280, 720));
    // Text colour as &HAABBGGRR, the box at 60 % (alpha 66), top centre (8), boxed (3).
    EXPECT_TRUE(ass.contains(u"&H003BEBFF,&H003BEBFF,&H66301E1E,&H66301E1E"_s)) << ass.toStdString();
    EXPECT_TRUE(ass.contains(u",3,"_s));
    EXPECT_TRUE(ass.contains(u",8,"_s));
    style.effect = u"highlight"_s;
    const auto highlighted = media_captions::assOf(cues, style, QSize(1280, 720));
    // Highlighting writes one Dialogue line per word, each with a different word coloured, so
    // three words give three lines.
    EXPECT_EQ(highlighted.count(u"Dialogue:"_s), 3);
    // The inline colour has no alpha part, hence six digits in blue, green, red order: #ffeb3b
    // turns into 3BEBFF. The {\r} returns to the line's normal style, so the words after it are
    // not coloured.
    EXPECT_TRUE(highlighted.contains(u"{\\c&H3BEBFF&}captions{\\r}"_s));
    style.effect = u"typewriter"_s;
    // Words not yet reached are written but made fully transparent. They still take up their
    // space, so the line does not shift as more words appear.
    EXPECT_TRUE(media_captions::assOf(cues, style, QSize(1280, 720)).contains(u"Your{\\alpha&HFF&} captions here"_s));
}

TEST(MediaMusic, FootageEnergyPicksMatchingTracks)
{
    using namespace backend::media_music;
    struct Case {
        const char *name;
        Footage footage;
        QString firstMood;
        QString vibe;
    };
    const Case cases[] = {
        {"fast and loud", {30, 40, -8, true}, u"Intense"_s, u"Fast-paced & energetic"_s},
        {"one long quiet shot", {60, 0, -60, true}, u"Calm"_s, u"Calm & reflective"_s},
        {"steady cuts, no sound", {45, 12, -91, false}, u"Steady"_s, u"Relaxed & steady"_s},
    };
    for (const auto &c : cases) {
        // The host is passed in and becomes the start of each preview link, so the links are
        // complete addresses. Three tracks come back, with the best match first.
        const auto picks = suggest(c.footage, u"http://host"_s);
        ASSERT_EQ(picks.size(), 3) << c.name;
        EXPECT_EQ(picks.first().toObject().value(u"mood"_s).toString(), c.firstMood) << c.name;
        EXPECT_EQ(vibeOf(energyOf(c.footage)), c.vibe) << c.name;
        EXPECT_TRUE(picks.first().toObject().value(u"preview_url"_s).toString().startsWith(u"http://host/music/tracks/"_s));
    }
    // A clip is the same bytes on every run: a 12-second mono WAV.
    const auto &track = catalogue().first();
    const auto clip = renderClip(track);
    EXPECT_EQ(clip, renderClip(track));
    // A 44-byte WAV header, then 22050 samples a second for 12 seconds at 2 bytes each: 529244
    // bytes in total.
    EXPECT_EQ(clip.size(), 44 + 22050 * 12 * 2);
}

TEST(MediaVoiceover, VoiceSpeedAndNarration)
{
    using namespace backend::media_voiceover;
    // The voice id supplies both the accent and the gender: en_uk with female gives en-gb and the
    // f3 variant after the plus sign. An id that names neither, like the cloned voice below, falls
    // back to en-us+m3.
    EXPECT_EQ(espeakVoice(u"en_uk_female_1"_s, u"English"_s), u"en-gb+f3"_s);
    EXPECT_EQ(espeakVoice(u"hi_male_1"_s, u"Hindi"_s), u"hi+m3"_s);
    EXPECT_EQ(espeakVoice(u"clone-7"_s, u"✨ My Cloned Voices"_s), u"en-us+m3"_s);
    EXPECT_EQ(wordsPerMinute(1.0), 165);
    // Only the direction is checked away from normal speed, so limits on very slow or fast speech
    // can change without touching this test.
    EXPECT_LT(wordsPerMinute(0.5), wordsPerMinute(2.0));
    // The narration is built around the video's name, with underscores and hyphens turned into
    // spaces so that they are not read aloud.
    EXPECT_TRUE(narration(u"French"_s, u"my_trip-2024"_s).contains(u"my trip 2024"_s));
}

TEST_F(MediaToolRoutes, RemoveBackgroundAnswersACutOutPng)
{
    // This route answers with the finished picture itself, so there is no job to wait for.
    const auto answer = multipart(u"/edit/remove-background"_s, {{u"model"_s, "birefnet"}},
                                  {{u"image"_s, u"shot.png"_s, pngOf(productShot())}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(answer.header("Content-Type"), "image/png");
    QImage out;
    ASSERT_TRUE(out.loadFromData(answer.body));
    EXPECT_EQ(out.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(out.pixelColor(60, 45).alpha(), 255);
}

TEST_F(MediaToolRoutes, ChangeAspectRatioAnswersTheExtendedCanvas)
{
    const auto answer = multipart(u"/edit/change-aspect-ratio"_s, {{u"aspect_ratio"_s, "9:16"}, {u"model"_s, "flux-fill-dev"}},
                                  {{u"image"_s, u"shot.png"_s, pngOf(productShot(90, 90))}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    QImage out;
    ASSERT_TRUE(out.loadFromData(answer.body));
    // The width stays at 90 and the height grows to 90 × 16 / 9 = 160.
    EXPECT_EQ(out.size(), QSize(90, 160));
}

TEST_F(MediaToolRoutes, ImageUploadsAreChecked)
{
    struct Case {
        const char *name;
        QString path;
        QList<Field> fields;
        QList<Upload> files;
        QString token;
        int status;
    };
    const auto png = pngOf(productShot());
    // Missing or unusable fields give 422, a file that is not a picture gives 415 even though it
    // is named a.png, and a request without a token gives 401. A prompt made only of spaces counts
    // as missing.
    const QList<Case> cases = {
        {"no image", u"/edit/remove-background"_s, {}, {}, u"user"_s, 422},
        {"not an image", u"/edit/remove-background"_s, {}, {{u"image"_s, u"a.png"_s, "hello"}}, u"user"_s, 415},
        {"unknown ratio", u"/edit/change-aspect-ratio"_s, {{u"aspect_ratio"_s, "21:9"}},
         {{u"image"_s, u"a.png"_s, png}}, u"user"_s, 422},
        {"signed out", u"/edit/change-aspect-ratio"_s, {}, {{u"image"_s, u"a.png"_s, png}}, {}, 401},
        {"image to image without prompt", u"/generate/image-to-image"_s, {{u"prompt"_s, "  "}},
         {{u"image"_s, u"a.png"_s, png}}, u"user"_s, 422},
        {"strength out of range", u"/generate/image-to-image"_s, {{u"prompt"_s, "x"}, {u"strength"_s, "3"}},
         {{u"image"_s, u"a.png"_s, png}}, u"user"_s, 422},
    };
    for (const auto &c : cases)
        EXPECT_EQ(multipart(c.path, c.fields, c.files, c.token).status, c.status) << c.name;
}

TEST_F(MediaToolRoutes, TextToImageJobPaintsAPictureOfTheChosenShape)
{
    const QJsonObject body{{u"prompt"_s, u"  neon city at night "_s}, {u"aspect_ratio"_s, u"16:9"_s},
                           {u"model"_s, u"flux-schnell"_s}, {u"quality"_s, u"Standard (1K)"_s},
                           {u"style_preset"_s, u"cyberpunk"_s}, {u"seed"_s, 42}};
    const auto started = http.postJson(backend.baseUrl() + u"/generate/text-to-image"_s, body, user.idToken);
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto jobId = started.object().value(u"job_id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());
    // This has to be asked before finishedJob, while the job still counts as active. The feature
    // filter must find the job just started.
    const auto active = http.get(backend.baseUrl() + u"/jobs/active?feature=text_to_image"_s, user.idToken);
    EXPECT_EQ(active.object().value(u"id"_s).toString(), jobId);

    const auto job = finishedJob(jobId);
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << QJsonDocument(job).toJson().toStdString();
    // The result link is fetched without a token, as a browser's image element would do.
    const auto image = http.get(job.value(u"result_url"_s).toString());
    ASSERT_EQ(image.status, 200);
    QImage out;
    ASSERT_TRUE(out.loadFromData(image.body));
    // The standard quality makes the longer side 1024, and 1024 × 9 / 16 = 576.
    EXPECT_EQ(out.size(), QSize(1024, 576));
}

TEST_F(MediaToolRoutes, TextToImageRefusesBadInput)
{
    const auto other = backend.createUser();
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
    };
    // Each row breaks one thing and is otherwise a minimal valid request. A workspace the user
    // cannot use is answered with 404, the same as one that does not exist.
    const Case cases[] = {
        {"blank prompt", {{u"prompt"_s, u"   "_s}}, 422},
        {"negative seed", {{u"prompt"_s, u"x"_s}, {u"seed"_s, -1}}, 422},
        {"fractional seed", {{u"prompt"_s, u"x"_s}, {u"seed"_s, 1.5}}, 422},
        {"unknown ratio", {{u"prompt"_s, u"x"_s}, {u"aspect_ratio"_s, u"7:3"_s}}, 422},
        {"unknown style", {{u"prompt"_s, u"x"_s}, {u"style_preset"_s, u"vapour"_s}}, 422},
        {"someone else's workspace", {{u"prompt"_s, u"x"_s}, {u"workspace_id"_s, u"not-yours"_s}}, 404},
    };
    for (const auto &c : cases)
        EXPECT_EQ(http.postJson(backend.baseUrl() + u"/generate/text-to-image"_s, c.body, user.idToken).status, c.status)
            << c.name;
    Q_UNUSED(other);
}

TEST_F(MediaToolRoutes, ImageToImageJobReimaginesTheSource)
{
    const auto started = multipart(u"/generate/image-to-image"_s,
                                   {{u"prompt"_s, "watercolour"}, {u"strength"_s, "0.35"}, {u"model"_s, "flux-dev"},
                                    {u"quality"_s, "Standard (1K)"}, {u"style_preset"_s, "anime"}},
                                   {{u"image"_s, u"shot.png"_s, pngOf(productShot())}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s);
    QImage out;
    ASSERT_TRUE(out.loadFromData(http.get(job.value(u"result_url"_s).toString()).body));
    // The result keeps the size of the uploaded picture, 120 by 90, rather than taking a frame
    // from the quality setting.
    EXPECT_EQ(out.size(), QSize(120, 90));
}

TEST_F(MediaToolRoutes, CaptionsComeFromTheSubtitleTrackWhenSpeechCannotBeTranscribed)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    QFile srt(QDir(dir.path()).filePath(u"track.srt"_s));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,200 --> 00:00:01,500\nNamaste duniya\n\n");
    // The subtitle file must be flushed and closed before ffmpeg reads it as the clip's second
    // input.
    srt.close();
    // MP4 carries text subtitles as mov_text, so the SRT track is converted. The clip has no sound
    // at all, so the words can only come from this track.
    const auto video = makeVideo(dir, {u"-i"_s, srt.fileName()},
                                 {u"-c:s"_s, u"mov_text"_s, u"-metadata:s:s:0"_s, u"language=hin"_s});
    ASSERT_FALSE(video.isEmpty());
    const auto started = multipart(u"/captions/generate"_s,
                                   {{u"language"_s, "Hindi"}, {u"position"_s, "top"}, {u"effect"_s, "fadeIn"},
                                    {u"text_color"_s, "#ffeb3b"}, {u"bg_color"_s, "#1e1e30"}, {u"show_bg"_s, "true"},
                                    {u"bg_opacity"_s, "0.6"}, {u"font_size"_s, "16.0"}},
                                   {{u"video"_s, u"clip.mp4"_s, video}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
    // The caption job leaves three files, and their links are packed as JSON inside result_url.
    const auto links = QJsonDocument::fromJson(job.value(u"result_url"_s).toString().toUtf8()).object();
    const auto subtitles = http.get(links.value(u"srt_url"_s).toString());
    EXPECT_TRUE(subtitles.body.contains("Namaste duniya")) << subtitles.body.toStdString();
    EXPECT_TRUE(http.get(links.value(u"vtt_url"_s).toString()).body.startsWith("WEBVTT"));
    const auto burned = http.get(links.value(u"video_url"_s).toString());
    ASSERT_EQ(burned.status, 200);
    // The captions are drawn into the picture, so this only confirms that the result is still a
    // playable video; the wording is checked through the SRT file above.
    EXPECT_TRUE(hasStream(probeStreams(burned.body), u"video"_s));
}

TEST_F(MediaToolRoutes, CaptionsWithoutAnyTranscriptFailWithAClearMessage)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const auto video = makeVideo(dir, {}, {});
    struct Case {
        QByteArray language;
        QString says;
    };
    // The same silent clip serves both rows. For Japanese the job must give the language limit as
    // its reason, although the clip has no sound either, because that is what the user can act on.
    const Case cases[] = {{"English", u"no sound"_s}, {"Japanese", u"English only"_s}};
    for (const auto &c : cases) {
        const auto started = multipart(u"/captions/generate"_s, {{u"language"_s, c.language}},
                                       {{u"video"_s, u"silent.mp4"_s, video}});
        // The upload itself is accepted; the lack of a transcript is found by the job and reported
        // in its record. The bad colour and the unknown language further down are refused at once
        // with 422.
        ASSERT_EQ(started.status, 200);
        const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
        EXPECT_EQ(job.value(u"status"_s).toString(), u"failed"_s);
        EXPECT_TRUE(job.value(u"error"_s).toString().contains(c.says)) << job.value(u"error"_s).toString().toStdString();
    }
    EXPECT_EQ(multipart(u"/captions/generate"_s, {{u"text_color"_s, "yellow"}}, {{u"video"_s, u"a.mp4"_s, video}}).status,
              422);
    EXPECT_EQ(multipart(u"/captions/generate"_s, {{u"language"_s, "Klingon"}}, {{u"video"_s, u"a.mp4"_s, video}}).status,
              422);
}

TEST_F(MediaToolRoutes, EnglishSpeechIsTranscribedIntoCaptions)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "ffmpeg, espeak-ng or the English speech model is not installed";
    QTemporaryDir dir;
    const auto wav = spoken(dir, u"hello world. this is a short test of the captions."_s, 140);
    ASSERT_FALSE(wav.isEmpty());
    // The picture lasts two seconds and -shortest stops the clip with the shorter stream, so
    // speech that runs longer is cut there.
    const auto video = makeVideo(dir, {u"-i"_s, wav}, {u"-c:a"_s, u"aac"_s, u"-shortest"_s});
    ASSERT_FALSE(video.isEmpty());
    // Only the presence of cues is checked, since the exact words depend on how the model hears
    // the synthetic voice.
    EXPECT_FALSE(spokenCues(u"talk.mp4"_s, video, {{u"language"_s, "English"}, {u"effect"_s, "highlight"}}).isEmpty());
}

// Each cue starts when its words are spoken: a sentence after a long pause is not pushed later by
// the time that went before it, and no cue runs past the clip's end.
TEST_F(MediaToolRoutes, CaptionCuesFollowTheSpokenTimes)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "ffmpeg, espeak-ng or the English speech model is not installed";
    QTemporaryDir dir;
    const auto wav = spoken(dir, u"This is a test of the caption generator for our studio"_s, 150);
    ASSERT_FALSE(wav.isEmpty());
    // The second sentence starts here, in seconds. The filter takes milliseconds, so it is passed
    // on as 7000.
    constexpr double secondStart = 7.0;
    constexpr double clipLength = 12.0;
    const auto target = QDir(dir.path()).filePath(u"twice.mp4"_s);
    QProcess ffmpeg;
    // The same recording is laid down twice, at 0.5 and 7 seconds, with a delay given for each
    // channel. Turning off normalisation keeps amix from lowering the volume, and apad adds
    // endless silence so that -shortest ends the clip with the 12-second picture; without it the
    // clip would stop when the speech does.
    ffmpeg.start(u"ffmpeg"_s,
                 {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                  u"color=c=black:s=160x120:r=10:d=%1"_s.arg(clipLength), u"-i"_s, wav, u"-i"_s, wav,
                  u"-filter_complex"_s,
                  u"[1]adelay=500|500[a];[2]adelay=%1|%1[b];[a][b]amix=inputs=2:normalize=0,apad[m]"_s.arg(
                      int(secondStart * 1000)),
                  u"-map"_s, u"0:v"_s, u"-map"_s, u"[m]"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                  u"-c:a"_s, u"aac"_s, u"-shortest"_s, target});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto cues = spokenCues(u"twice.mp4"_s, file.readAll(), {{u"language"_s, "English"}});
    ASSERT_FALSE(cues.isEmpty());
    // The first sentence is placed at 0.5 seconds, which leaves one second of slack for the
    // recogniser.
    EXPECT_LT(cues.first().start, 1.5);
    bool heardSecond = false;
    // Cues may not begin between 5.0 and 6.7 seconds, and at least one must begin between 6.7 and
    // 8.5. Together these show that the pause is neither swallowed nor added to the second
    // sentence's times.
    for (const auto &cue : cues) {
        EXPECT_LE(cue.end, clipLength + 0.05) << cue.start;
        // Nothing is heard in the silence between the two sentences.
        EXPECT_FALSE(cue.start > 5.0 && cue.start < secondStart - 0.3) << cue.start;
        heardSecond = heardSecond || (cue.start >= secondStart - 0.3 && cue.start < secondStart + 1.5);
    }
    EXPECT_TRUE(heardSecond);
}

// The recogniser hears a source's speech the same whatever its sample rate: the sound reaches it
// resampled to the 16 kHz mono it expects.
TEST_F(MediaToolRoutes, SpeechIsHeardAlikeAtEverySampleRate)
{
    if (!haveSpeechTools())
        GTEST_SKIP() << "ffmpeg, espeak-ng or the English speech model is not installed";
    QTemporaryDir dir;
    const auto wav = spoken(dir, u"This is a test of the caption generator for our studio"_s, 150);
    ASSERT_FALSE(wav.isEmpty());
    QStringList heard;
    // The first rate is the reference with which the other two are compared after the loop.
    for (const int rate : {22050, 44100, 48000}) {
        // Lossless sound, so only the rate differs between the three sources.
        const auto target = QDir(dir.path()).filePath(u"talk_%1.mkv"_s.arg(rate));
        QProcess ffmpeg;
        // The sound is written as stereo, so mixing down to one channel is exercised along with
        // the change of rate.
        ffmpeg.start(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                                   u"color=c=black:s=160x120:r=10:d=8"_s, u"-i"_s, wav, u"-c:v"_s, u"libx264"_s,
                                   u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"pcm_s16le"_s, u"-ar"_s,
                                   QString::number(rate), u"-ac"_s, u"2"_s, u"-shortest"_s, target});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << rate;
        // Words are joined across cues and lowered in case, so a different split into cues does
        // not count as a difference. One entry is added per rate even when nothing was heard,
        // which keeps the indexes below valid.
        QStringList words;
        for (const auto &cue : spokenCues(u"talk.mkv"_s, file.readAll(), {{u"language"_s, "English"}}))
            words << cue.words;
        heard << words.join(u' ').toLower();
    }
    EXPECT_EQ(heard[1], heard[0]) << heard[0].toStdString() << " / " << heard[1].toStdString();
    EXPECT_EQ(heard[2], heard[0]) << heard[0].toStdString() << " / " << heard[2].toStdString();
    // The model hears this synthetic voice only in part; its closing words come through.
    EXPECT_TRUE(heard[0].contains(u"studio"_s)) << heard[0].toStdString();
}

TEST_F(MediaToolRoutes, MusicSuggestionsComeWithClipsThatPlay)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const auto video = makeVideo(dir, {}, {});
    const auto answer = multipart(u"/music/suggest"_s, {}, {{u"video"_s, u"clip.mp4"_s, video}});
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto suggestions = answer.object().value(u"suggestions"_s).toArray();
    ASSERT_EQ(suggestions.size(), 3);
    EXPECT_FALSE(answer.object().value(u"vibe"_s).toString().isEmpty());
    const auto first = suggestions.first().toObject();
    for (const auto *key : {"title", "genre", "mood", "tempo", "reason", "preview_url"})
        EXPECT_FALSE(first.value(QLatin1String(key)).toString().isEmpty()) << key;
    // The reason reads as a sentence: "... suits the calm & reflective feel of this 0:02 video ...".
    const auto reason = first.value(u"reason"_s).toString();
    // The vibe is lowered in case because it stands in the middle of the sentence there, while the
    // answer's own field keeps its capital.
    EXPECT_TRUE(reason.contains(answer.object().value(u"vibe"_s).toString().toLower() + u" feel of this "_s))
        << reason.toStdString();
    const auto clip = http.get(first.value(u"preview_url"_s).toString());
    ASSERT_EQ(clip.status, 200);
    EXPECT_EQ(clip.header("Content-Type"), "audio/wav");
    EXPECT_TRUE(clip.body.startsWith("RIFF"));
    // A full clip is about 529 kB, so this limit tells real sound from a bare header or a short
    // error text.
    EXPECT_GT(clip.body.size(), 100000);
    EXPECT_EQ(multipart(u"/music/suggest"_s, {}, {}).status, 422);
    // %2F is an encoded slash, so the name decodes to ../secret.wav. It is no track of the
    // catalogue and must be answered as not found.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/music/tracks/..%2Fsecret.wav"_s).status, 404);
}

TEST_F(MediaToolRoutes, AFasterVoiceoverIsShorterAndNeverCutOff)
{
    if (!haveTools() || QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
        GTEST_SKIP() << "ffmpeg or espeak-ng is not installed";
    QTemporaryDir dir;
    const auto video = makeVideo(dir, {}, {});   // two seconds, shorter than the narration
    // Runs the whole job at one speed and gives the result's length in seconds. The long file name
    // matters, because the narration is built from it. EXPECT is used rather than ASSERT since the
    // lambda returns a value, and a failed probe reads as 0.
    const auto lengthAt = [&](const QByteArray &speed) {
        const auto started = multipart(u"/voiceover/generate"_s, {{u"voice_id"_s, "en_us_male_1"}, {u"speed"_s, speed}},
                                       {{u"video"_s, u"a_long_journey_through_the_mountains.mp4"_s, video}});
        EXPECT_EQ(started.status, 200) << started.body.toStdString();
        const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
        EXPECT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
        const auto probe = probeStreams(http.get(job.value(u"result_url"_s).toString()).body);
        return probe.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    };
    const double normal = lengthAt("1.0");
    // The upload is identical apart from the speed, so the shorter length comes from the faster
    // speech. It must differ by more than half a second, well beyond rounding in the container.
    const double fast = lengthAt("1.5");
    EXPECT_GT(normal, 2.5);            // the whole narration, past the video's end
    EXPECT_LT(fast, normal - 0.5) << fast << " vs " << normal;
}

TEST_F(MediaToolRoutes, VoiceoverJobAddsSpokenSoundToTheVideo)
{
    if (!haveTools() || QStandardPaths::findExecutable(u"espeak-ng"_s).isEmpty())
        GTEST_SKIP() << "ffmpeg or espeak-ng is not installed";
    QTemporaryDir dir;
    // The clip is made without sound, so an audio stream in the result can only be the voiceover.
    const auto video = makeVideo(dir, {}, {});
    const auto started = multipart(u"/voiceover/generate"_s,
                                   {{u"voice_id"_s, "fr_female_1"}, {u"language"_s, "French"}, {u"speed"_s, "1.25"}},
                                   {{u"video"_s, u"voyage.mp4"_s, video}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finishedJob(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();
    // Unlike the caption job, this one puts a plain link to the video in result_url.
    const auto result = http.get(job.value(u"result_url"_s).toString());
    ASSERT_EQ(result.status, 200);
    const auto probe = probeStreams(result.body);
    EXPECT_TRUE(hasStream(probe, u"video"_s));
    EXPECT_TRUE(hasStream(probe, u"audio"_s));
    // The request is refused in the upload's own answer, so no job is started and there is nothing
    // to poll.
    EXPECT_EQ(multipart(u"/voiceover/generate"_s, {{u"voice_id"_s, "x"}, {u"speed"_s, "9"}},
                        {{u"video"_s, u"v.mp4"_s, video}})
                  .status,
              422);
}

