/*
 * Sends editor timelines to the render route of a server running inside the test process and
 * examines the video that comes back. Source clips are made by ffmpeg straight in the server's
 * uploads folder, named by link in JSON lanes and posted. The answer holds a job id, which is
 * polled while the server's clock moves on; the finished video is then downloaded, probed and
 * sampled for brightness. Other tests post broken timelines and fetch the sample media. The tests
 * that make or read media skip themselves where the tools are not installed.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/job_engine.h"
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

#include <chrono>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using namespace std::chrono_literals;
using testing_support::waitUntil;

namespace {

// Both programs are needed: ffmpeg makes the sources and reads pixels, ffprobe reads the streams
// and the length.
bool haveTools()
{
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty()
        && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty();
}

// An empty result stands for a failure: the program did not start, ran past 60 s or ended with a
// nonzero exit code.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

class TimelineRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = backend.createUser();
        backend.server().context().jobs.setTickInterval(5ms);
        http.setAnswerLimit(60s);
    }

    // A file made by ffmpeg from lavfi sources, stored under a name of the server's own.
    QString stored(const QString &extension, const QStringList &sources)
    {
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' + extension;
        const auto path = QDir(backend.server().uploadsDir()).filePath(name);
        QStringList arguments{u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-y"_s};
        for (const auto &source : sources)
            arguments << u"-f"_s << u"lavfi"_s << u"-i"_s << source;
        // Only mp4 is treated as video, where -shortest ends the file with its shorter input.
        // Another extension gets a single frame, since a colour source given without a length
        // never ends.
        if (extension == u"mp4"_s)
            arguments << u"-c:v"_s << u"libx264"_s << u"-pix_fmt"_s << u"yuv420p"_s << u"-shortest"_s;
        else
            arguments << u"-frames:v"_s << u"1"_s;
        arguments << path;
        run(u"ffmpeg"_s, arguments);
        return backend.baseUrl() + u"/uploads/"_s + name;
    }

    Answer render(const QJsonObject &body) { return http.postJson(backend.baseUrl() + u"/editor/timeline/render"_s, body, user.idToken); }

    // Waits for the job's end, moving the server's clock through its stages (and no further,
    // so the user's sign-in stays valid while the tools run).
    QJsonObject finished(const QString &jobId)
    {
        // Lives outside the polling lambda so that the last answer is still there when the 120 s
        // run out; the caller then finds an unfinished status in it.
        QJsonObject job;
        int advanced = 0;
        waitUntil(
            [&] {
                // The first ten polls move the clock by 1 s each, 10 s in total; later polls only
                // wait for the tools.
                if (advanced++ < 10)
                    backend.server().clock().advance(1s);
                job = http.get(backend.baseUrl() + u"/jobs/"_s + jobId, user.idToken).object();
                const auto status = job.value(u"status"_s).toString();
                return status == u"completed"_s || status == u"failed"_s;
            },
            120s);
        return job;
    }

    // Declared first so that it is destroyed last, after the client that talks to it.
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    Http http;
};

QJsonObject lane(const QString &kind, const QJsonArray &clips, double volume = 1.0)
{
    return {{u"kind"_s, kind}, {u"name"_s, kind.toUpper()}, {u"volume"_s, volume}, {u"clips"_s, clips}};
}

QJsonObject clip(const QString &link, double start, double duration)
{
    return {{u"asset_url"_s, link}, {u"start"_s, start}, {u"duration"_s, duration}};
}

// The brightness (0-255) of the frame's centre at a time.
int brightnessAt(const QString &video, double seconds)
{
    // Crop without a position takes the middle 4x4 pixels and the scale blends them into one, so a
    // gray raw frame is exactly one byte on standard output.
    const auto pixel = run(u"ffmpeg"_s, {u"-v"_s, u"error"_s, u"-ss"_s, QString::number(seconds), u"-i"_s, video,
                                         u"-frames:v"_s, u"1"_s, u"-vf"_s, u"crop=4:4,scale=1:1"_s, u"-f"_s, u"rawvideo"_s,
                                         u"-pix_fmt"_s, u"gray"_s, u"-"_s});
    // The cast matters where char is signed: a brightness of 200 would otherwise come back as -56.
    // The -1 lies outside 0-255 and means that no single pixel was read.
    return pixel.size() == 1 ? static_cast<unsigned char>(pixel.at(0)) : -1;
}

} // namespace

// Every lane goes in: pictures over pictures, captions, sounds; gaps stay black and the result
// has the timeline's own frame and length.
TEST_F(TimelineRender, EveryLaneIsCompositedInTheTimelinesFrameAndLength)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    // Landscape footage goes into a portrait frame, so the render has to fit 160x90 into 90x160
    // and still be white at the centre.
    const auto footage = stored(u"mp4"_s, {u"color=c=white:s=160x90:r=25:d=2"_s, u"sine=f=440:d=2"_s});
    const auto still = stored(u"png"_s, {u"color=c=gray:s=64x64"_s});
    const auto voice = stored(u"mp4"_s, {u"color=c=black:s=32x32:r=5:d=3"_s, u"sine=f=300:d=3"_s});
    ASSERT_FALSE(footage.isEmpty());
    // The picture lanes show the footage from 0 to 1.5 s with the still over it from 0.5 to 1.0,
    // nothing from 1.5 to 3.0, then the still up to 4.0. The voice runs from 0.5 to 3.5, across
    // the gap, and the music through the whole length.
    const QJsonObject body{
        {u"title"_s, u"Vertical cut"_s}, {u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 4.0},
        {u"lanes"_s,
         QJsonArray{lane(u"video"_s, {clip(footage, 0, 1.5), clip(still, 3.0, 1.0)}),
                    lane(u"broll"_s, {clip(still, 0.5, 0.5)}),
                    lane(u"audio"_s, {clip(voice, 0.5, 3.0)}),
                    lane(u"music"_s, {clip(backend.baseUrl() + u"/editor/samples/music.wav"_s, 0, 4.0)}, 0.35),
                    lane(u"caption"_s, {QJsonObject{{u"text"_s, u"Hello there"_s}, {u"start"_s, 0}, {u"duration"_s, 1.0}}})}}};
    const auto started = render(body);
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto job = finished(started.object().value(u"job_id"_s).toString());
    ASSERT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << job.value(u"error"_s).toString().toStdString();

    const auto video = http.get(job.value(u"result_url"_s).toString());
    ASSERT_EQ(video.status, 200);
    QTemporaryDir dir;
    const auto path = QDir(dir.path()).filePath(u"out.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(video.body);
    file.close();
    const auto probe = QJsonDocument::fromJson(run(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s,
                                                                  u"stream=codec_type,width,height:format=duration"_s,
                                                                  u"-of"_s, u"json"_s, path}))
                           .object();
    QStringList types;
    for (const auto &stream : probe.value(u"streams"_s).toArray()) {
        types << stream.toObject().value(u"codec_type"_s).toString();
        if (types.last() == u"video"_s) {
            EXPECT_EQ(stream.toObject().value(u"width"_s).toInt(), 90);
            EXPECT_EQ(stream.toObject().value(u"height"_s).toInt(), 160);
        }
    }
    EXPECT_TRUE(types.contains(u"video"_s) && types.contains(u"audio"_s)) << types.join(u',').toStdString();
    // ffprobe writes the length as a JSON string, so it is read as text first. The 0.15 s allows
    // for a last frame or sound packet that passes the mark.
    EXPECT_NEAR(probe.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble(), 4.0, 0.15);

    // The white footage, the grey cutaway over it, the black gap, then the grey still.
    EXPECT_GT(brightnessAt(path, 0.2), 200);
    // Mid grey is about 128, so the range 80-180 tells the still from the white footage beneath it
    // and from black.
    const int cutaway = brightnessAt(path, 0.75);
    EXPECT_GT(cutaway, 80);
    EXPECT_LT(cutaway, 180);
    EXPECT_LT(brightnessAt(path, 2.2), 30) << "the gap stays in, black";
    EXPECT_GT(brightnessAt(path, 3.5), 80);
}

// There are two ways to fail. A fault visible in the body is refused at once with 422, while a
// link's origin is judged by the job, so that request is answered 200 and the job ends as failed
// with the reason in its error.
TEST_F(TimelineRender, BadTimelinesAreRefusedAndOutsideLinksFailTheJob)
{
    // A well-formed lane for the cases whose fault lies elsewhere, so that the refusal has a
    // single cause.
    const QJsonArray oneLane{lane(u"video"_s, {clip(u"/uploads/a.mp4"_s, 0, 1)})};
    struct Case {
        const char *name;
        QJsonObject body;
    };
    const Case cases[] = {
        {"no frame", QJsonObject{{u"duration"_s, 1}, {u"lanes"_s, oneLane}}},
        {"frame too large", QJsonObject{{u"width"_s, 4000}, {u"height"_s, 90}, {u"duration"_s, 1}, {u"lanes"_s, oneLane}}},
        {"no length", QJsonObject{{u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 0}, {u"lanes"_s, oneLane}}},
        {"no clips", QJsonObject{{u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 1}, {u"lanes"_s, QJsonArray{}}}},
        {"unknown lane", QJsonObject{{u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 1},
                                     {u"lanes"_s, QJsonArray{lane(u"3d"_s, {clip(u"/a.mp4"_s, 0, 1)})}}}},
        {"negative start", QJsonObject{{u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 1},
                                       {u"lanes"_s, QJsonArray{lane(u"video"_s, {clip(u"/a.mp4"_s, -1, 1)})}}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render(c.body).status, 422) << c.name;

    const auto started = render(QJsonObject{
        {u"width"_s, 90}, {u"height"_s, 160}, {u"duration"_s, 1},
        {u"lanes"_s, QJsonArray{lane(u"video"_s, {clip(u"https://cdn.example/a.mp4"_s, 0, 1)})}}});
    ASSERT_EQ(started.status, 200);
    const auto job = finished(started.object().value(u"job_id"_s).toString());
    EXPECT_EQ(job.value(u"status"_s).toString(), u"failed"_s);
    EXPECT_TRUE(job.value(u"error"_s).toString().contains(u"only files stored by this server"_s))
        << job.value(u"error"_s).toString().toStdString();
}

TEST_F(TimelineRender, SampleMediaAreServedByTheServer)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto music = http.get(backend.baseUrl() + u"/editor/samples/music.wav"_s);
    ASSERT_EQ(music.status, 200);
    EXPECT_EQ(music.header("Content-Type"), "audio/wav");
    EXPECT_TRUE(music.body.startsWith("RIFF"));
    const auto video = http.get(backend.baseUrl() + u"/editor/samples/hook.mp4"_s);
    ASSERT_EQ(video.status, 200);
    EXPECT_EQ(video.header("Content-Type"), "video/mp4");
    // An MP4 begins with a four-byte box size followed by the box type, so the type stands at
    // offset 4.
    EXPECT_EQ(video.body.mid(4, 4), "ftyp");
    for (const auto *name : {"other.mp4", "..%2Fsecret.wav", ".hook.mp4"})
        EXPECT_EQ(http.get(backend.baseUrl() + u"/editor/samples/"_s + QLatin1StringView(name)).status, 404) << name;
}
