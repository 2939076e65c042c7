/*
 * Follows render jobs from the HTTP request to the finished file, with shell scripts in place of
 * the video tools so that a test decides when a render ends. The fixture starts a render through
 * the API, then moves the server's clock to pass through the stages and drops marker files to
 * release or fail the tool. Its tests compare what the engine, the project store, the status route
 * and the job stream say about the same job. Two tests outside the fixture cover a job taken up by
 * a second server on the same data folder, and byte ranges of rendered files.
 */
#include "http_client.h"

#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/database.h"
#include "store/editor_project_store.h"
#include "support/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using backend::jobs::JobEngine;
using testing_support::waitUntil;

namespace {

// Stand-ins for ffmpeg and ffprobe, first on PATH. The fake ffmpeg offers no filters or
// encoders, marks that it runs and waits until the test lets it go (failing instead when told
// to), then writes its output file: a render can be held in any state without timing.
class FakeTools {
public:
    FakeTools()
    {
        const auto folder = QDir(_dir.path());
        // Queries for filters or encoders exit before any marker is written, so they never count
        // as a render. The pid is written before the started marker, so a test that has seen
        // started() can rely on the pid file. The empty loop over the arguments leaves the last
        // one, the output path, in $last. A single arg() call fills in every %1.
        write(u"ffmpeg"_s, u"#!/bin/sh\n"
                            "case \"$*\" in *-filters*|*-encoders*) exit 0;; esac\n"
                            "echo $$ > '%1/pid'\n"
                            ": > '%1/started'\n"
                            "while [ ! -e '%1/release' ]; do sleep 0.02; done\n"
                            "if [ -e '%1/fail' ]; then echo 'Invalid data found when processing input' >&2; exit 1; fi\n"
                            "for last; do :; done\n"
                            "printf 'rendered' > \"$last\"\n"_s.arg(_dir.path()));
        // Reports a one-second 64x64 video whatever it is asked about, so the clip's real content
        // does not matter.
        write(u"ffprobe"_s, u"#!/bin/sh\n"
                             "echo '{\"streams\":[{\"codec_type\":\"video\",\"width\":64,\"height\":64}],"
                             "\"format\":{\"duration\":\"1.000\"}}'\n"_s);
        _path = qgetenv("PATH");
        // The folder comes first so the scripts win over installed tools. The system folders stay
        // because the script needs sleep. This changes PATH for the whole process until the
        // destructor puts it back.
        qputenv("PATH", (_dir.path() + u":/usr/bin:/bin"_s).toUtf8());
    }
    ~FakeTools() { qputenv("PATH", _path); }

    bool started() const { return QFile::exists(file(u"started"_s)); }
    // The marker is not removed again, so any later run of the fake tool passes straight through.
    void release() { touch(u"release"_s); }
    // Has no effect on its own: the script looks for this marker once it has been released, so it
    // must be set before release().
    void failWhenReleased() { touch(u"fail"_s); }
    // Whether the fake ffmpeg that ran last is still alive.
    bool running() const
    {
        QFile pidFile(file(u"pid"_s));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const auto pid = pidFile.readAll().trimmed().toInt();
        // Signal 0 sends nothing and only asks whether the process exists. An empty or unreadable
        // pid becomes 0, which kill() would take as the caller's own process group, hence the
        // check. A process that has exited still counts until its parent has collected it.
        return pid > 0 && ::kill(pid, 0) == 0;
    }

private:
    QString file(const QString &name) const { return QDir(_dir.path()).filePath(name); }
    void touch(const QString &name)
    {
        QFile marker(file(name));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    void write(const QString &name, const QString &script)
    {
        QFile tool(file(name));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(script.toUtf8());
        tool.close();
        // Without the execute permission the file could not be started as a program. It is set
        // after close(), when the whole script has been written out.
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QTemporaryDir _dir;
    QByteArray _path;
};

// A job stream read as it arrives.
struct StreamReader {
    std::unique_ptr<QNetworkReply> reply;
    // Everything received so far. The reply hands out each byte once, so a piece split over two
    // arrivals is found only in the collected text.
    QByteArray text;
};

class RenderJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        other = backend.createUser();
        // How often the engine looks at its jobs in real time. The stages follow the server's
        // clock instead, which the tests move.
        jobs().setTickInterval(std::chrono::milliseconds(5));
    }

    JobEngine &jobs() { return backend.server().context().jobs; }

    // A one-clip project over a file the server stores, and its render started.
    void startRender()
    {
        const auto clip = QDir(backend.server().uploadsDir())
                              .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s);
        QFile source(clip);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("clip");
        source.close();
        const QJsonObject body{{u"title"_s, u"Cut"_s},
                               {u"clips"_s, QJsonArray{QJsonObject{{u"asset_url"_s, clip}, {u"order"_s, 0}}}}};
        const auto created = http.postJson(backend.baseUrl() + u"/editor/project"_s, body, owner.idToken);
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        projectId = created.object().value(u"id"_s).toString();
        const auto started = http.postJson(backend.baseUrl() + u"/editor/project/"_s + projectId + u"/render"_s, {},
                                           owner.idToken);
        ASSERT_EQ(started.status, 200) << started.body.toStdString();
        jobId = started.object().value(u"job_id"_s).toString();
        // Read from the job's row, because at() counts its offsets from the moment the server
        // recorded, not from when the test sent the request.
        startedMs = backend.server().database().scalar(u"SELECT started_ms FROM jobs WHERE id = ?"_s, {jobId})
                        .toLongLong();
    }

    // The job as the engine holds it, read without any route.
    QString storedStatus()
    {
        // The lookup is by job and owner together; if nothing is found the status is an empty
        // string.
        const auto job = jobs().find(jobId, owner.uid);
        return job ? job->value(u"status"_s).toString() : QString();
    }

    // Keeps the server's clock at a moment of the job's life while waiting for the condition.
    template<typename Condition>
    bool at(std::chrono::milliseconds sinceStart, Condition condition)
    {
        // The clock is set again before every look, so however long the wait takes, the job is
        // held at the same offset: with 550 ms each look happens 550 ms after its start. It needs
        // startedMs from startRender().
        return waitUntil([&] {
            backend.server().clock().setNow(QDateTime::fromMSecsSinceEpoch(startedMs + sinceStart.count(), Qt::UTC));
            return condition();
        });
    }

    bool ended()
    {
        // Waits for an end of whatever kind; the tests then check which one it was.
        return waitUntil([&] { return JobEngine::isEnded(storedStatus()); });
    }

    QJsonObject renderStatus()
    {
        const auto answer = http.get(backend.baseUrl() + u"/editor/project/"_s + projectId + u"/status"_s, owner.idToken);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    QString projectStatus()
    {
        // Goes to the store and not through the status route, so the tests can tell that the
        // project was updated without anyone asking.
        const auto project = backend::EditorProjectStore(backend.server().database()).find(projectId, owner.uid);
        return project ? project->value(u"status"_s).toString() : QString();
    }

    StreamReader openStream()
    {
        QNetworkRequest request(QUrl(backend.baseUrl() + u"/jobs/"_s + jobId + u"/stream"_s));
        request.setRawHeader("Authorization", "Bearer " + owner.idToken.toLatin1());
        // Returns at once with the request under way; the body comes in while later waits run. The
        // reader owns the reply, and as a local of the test it goes before the fixture's network
        // manager.
        StreamReader reader{std::unique_ptr<QNetworkReply>(network.get(request)), {}};
        return reader;
    }
    bool streamSays(StreamReader &reader, const QString &piece)
    {
        reader.text += reader.reply->readAll();
        return QString::fromUtf8(reader.text).contains(piece);
    }

    FakeTools tools;  // first, so PATH comes back only once the server has gone
    testing_support::InProcessBackend backend;
    Http http;
    QNetworkAccessManager network;
    testing_support::InProcessBackend::TestUser owner, other;
    QString projectId, jobId;
    qint64 startedMs = 0;
};

} // namespace

TEST_F(RenderJobs, OtherRequestsAreAnsweredWhileTheRenderRuns)
{
    startRender();
    // Nobody reads the job: the render gets going on its own.
    ASSERT_TRUE(waitUntil([&] { return tools.started(); }));

    // Only this test can release ffmpeg, so a server that blocked on the render could not answer
    // here. A second user asks, to show that others are not held up.
    const auto list = http.get(backend.baseUrl() + u"/workspaces"_s, other.idToken);
    EXPECT_EQ(list.status, 200) << list.body.toStdString();
    // The answer came while ffmpeg was still at work.
    EXPECT_TRUE(tools.running());
    EXPECT_FALSE(JobEngine::isEnded(storedStatus())) << storedStatus().toStdString();
    EXPECT_EQ(projectStatus(), u"rendering"_s);

    tools.release();
    // Ffmpeg being done is not enough for success: the job's stages must have passed on the
    // server's clock too, and ten seconds is beyond the last of them.
    backend.server().clock().advance(std::chrono::seconds(10));
    ASSERT_TRUE(ended());
    EXPECT_EQ(storedStatus(), u"completed"_s);
    // The project shows the end before anyone asks for its status.
    EXPECT_EQ(projectStatus(), u"rendered"_s);

    const auto status = renderStatus();
    EXPECT_EQ(status.value(u"status"_s).toString(), u"completed"_s);
    EXPECT_EQ(status.value(u"progress"_s).toInt(), 100);
    const auto url = status.value(u"result_url"_s).toString();
    ASSERT_TRUE(url.startsWith(backend.baseUrl() + u"/editor/renders/"_s)) << url.toStdString();
    // The body is the text the fake ffmpeg wrote to its output path, so the link leads to the file
    // of this very render. It is fetched without a token.
    EXPECT_EQ(http.get(url).body, "rendered");
}

TEST_F(RenderJobs, StreamAndStatusReportEveryStage)
{
    using std::chrono::milliseconds;
    startRender();
    auto stream = openStream();
    struct Step {
        milliseconds at;
        // The two reports use the same key for different things: "stage" holds the short word in
        // the stream, but the readable message in the status answer.
        QString stage, message;
    };
    // Each time falls inside its stage, and they only go forward. At 100 ms the job still counts
    // as queued; from 550 ms on it is processing.
    const Step steps[] = {
        {milliseconds(100), u"queued"_s, u"Queued"_s},
        {milliseconds(550), u"preparing"_s, u"Fetching clips"_s},
        {milliseconds(1150), u"rendering"_s, u"Rendering clips"_s},
        {milliseconds(1750), u"encoding"_s, u"Encoding MP4"_s},
    };
    for (const auto &step : steps) {
        EXPECT_TRUE(at(step.at, [&] { return streamSays(stream, u"\"stage\":\"%1\""_s.arg(step.stage)); }))
            << step.stage.toStdString() << ": " << stream.text.toStdString();
        const auto status = renderStatus();
        EXPECT_EQ(status.value(u"stage"_s).toString(), step.message);
        EXPECT_EQ(status.value(u"status"_s).toString(), step.at < milliseconds(300) ? u"queued"_s : u"processing"_s);
        EXPECT_LT(status.value(u"progress"_s).toInt(), 100);
    }

    // Past its last stage with ffmpeg still at work, the job waits there short of 100.
    EXPECT_TRUE(at(milliseconds(5000), [&] { return streamSays(stream, u"\"progress\":99"_s); }))
        << stream.text.toStdString();
    EXPECT_EQ(storedStatus(), u"processing"_s);
    EXPECT_EQ(renderStatus().value(u"stage"_s).toString(), u"Encoding MP4"_s);

    tools.release();
    // The clock still stands past the last stage, so releasing ffmpeg is all the job needs to
    // complete, and its end closes the stream.
    ASSERT_TRUE(waitUntil([&] { return stream.reply->isFinished(); }));
    // Called only to take in the bytes that arrived last; the empty piece asks for nothing.
    streamSays(stream, {});
    EXPECT_TRUE(stream.text.contains("\"status\":\"completed\"")) << stream.text.toStdString();
    EXPECT_TRUE(stream.text.contains("/editor/renders/")) << stream.text.toStdString();
}

TEST_F(RenderJobs, AFailedRenderIsReportedAsFailed)
{
    // Set before the render starts, so the marker is there whenever the script looks for it.
    tools.failWhenReleased();
    startRender();
    auto stream = openStream();
    ASSERT_TRUE(waitUntil([&] { return tools.started(); }));
    tools.release();

    // It fails as soon as ffmpeg does, without waiting for the stages to run out.
    ASSERT_TRUE(ended());
    EXPECT_EQ(storedStatus(), u"failed"_s);
    EXPECT_EQ(projectStatus(), u"failed"_s);
    // The second half is the line the script prints to its error output, so this shows the tool's
    // own message reaching the user. The clip was sent with order 0 and is reported as number 1.
    const QString reason = u"Clip 1 could not be rendered: Invalid data found when processing input"_s;

    const auto status = renderStatus();
    EXPECT_EQ(status.value(u"status"_s).toString(), u"failed"_s);
    EXPECT_EQ(status.value(u"error"_s).toString(), reason);
    // A missing key would be undefined in Qt and fail this check, so the answer must hold
    // result_url with an explicit null.
    EXPECT_TRUE(status.value(u"result_url"_s).isNull());
    const auto job = http.get(backend.baseUrl() + u"/jobs/"_s + jobId, owner.idToken).object();
    EXPECT_EQ(job.value(u"status"_s).toString(), u"failed"_s);
    EXPECT_EQ(job.value(u"error"_s).toString(), reason);

    ASSERT_TRUE(waitUntil([&] { return stream.reply->isFinished(); }));
    streamSays(stream, {});
    EXPECT_TRUE(stream.text.contains("\"status\":\"failed\"")) << stream.text.toStdString();
    EXPECT_TRUE(stream.text.contains(reason.toUtf8())) << stream.text.toStdString();
}

TEST_F(RenderJobs, CancellingStopsFfmpeg)
{
    startRender();
    ASSERT_TRUE(waitUntil([&] { return tools.started(); }));
    // Makes sure there is a live process to stop; otherwise the wait for it to be gone could pass
    // without cancelling anything.
    ASSERT_TRUE(tools.running());

    const auto cancelled = http.postJson(backend.baseUrl() + u"/jobs/"_s + jobId + u"/cancel"_s, {}, owner.idToken);
    EXPECT_EQ(cancelled.status, 200) << cancelled.body.toStdString();
    // The script is never released here and would loop on, so it can only disappear by being
    // stopped.
    EXPECT_TRUE(waitUntil([&] { return !tools.running(); }));
    EXPECT_EQ(storedStatus(), u"cancelled"_s);
    EXPECT_EQ(projectStatus(), u"cancelled"_s);
    EXPECT_EQ(jobs().runningCount(), 0);
    EXPECT_EQ(renderStatus().value(u"status"_s).toString(), u"cancelled"_s);
}

TEST(JobEngineRestart, JobsLeftUnfinishedEndAfterTheServerStartsAgain)
{
    // Declared outside the block so the folder outlives the first server. That one is destroyed at
    // the end of the block, with its job unfinished, before the second opens the same data.
    QTemporaryDir data;
    backend::Server::Options options;
    options.dataDir = data.path();
    QString jobId;
    {
        backend::Server first;
        ASSERT_TRUE(first.start(options));
        const QJsonObject input{{u"topic"_s, u"left behind"_s}, {u"target_platform"_s, u"tiktok"_s}};
        jobId = first.context().jobs.start(u"someone"_s, {}, u"shorts_factory"_s, u"Left behind"_s, input)
                    .value(u"id"_s).toString();
    }

    backend::Server second;
    ASSERT_TRUE(second.start(options));
    auto &jobs = second.context().jobs;
    jobs.setTickInterval(std::chrono::milliseconds(5));
    // Nothing was started on this server, so the one running job is the one taken over from the
    // data folder.
    EXPECT_EQ(jobs.runningCount(), 1);
    // Carries the job past all its stages at once; the loop below then waits for the engine to
    // notice.
    second.clock().advance(std::chrono::minutes(1));
    ASSERT_TRUE(waitUntil([&] { return jobs.runningCount() == 0; }));
    const auto job = jobs.find(jobId, u"someone"_s);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value(u"status"_s).toString(), u"completed"_s);
    // Takes the part of the link after the last slash as the file name, and checks that the file
    // lies in the second server's uploads folder.
    EXPECT_TRUE(QFile::exists(QDir(second.uploadsDir()).filePath(job->value(u"result_url"_s).toString().section(u'/', -1))));
}

// Players seek by asking for byte ranges; a replay from the start after the end is one.
TEST(RenderedFiles, AnswerTheByteRangeAsked)
{
    testing_support::InProcessBackend backend;
    Http http;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    QFile file(QDir(backend.server().uploadsDir()).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    const QString link = backend.baseUrl() + u"/editor/renders/"_s + name;

    struct Case {
        const char *range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    };
    // The file has ten bytes, at offsets 0 to 9. "bytes=-3" means the last three, 7 to 9;
    // "bytes=8-100" is cut off at 9. A start at 10 lies past the end, and 5-2 ends before it
    // begins; both get 416 with only the total size in Content-Range.
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
        {"bytes=4-", 206, "456789", "bytes 4-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        {"bytes=5-2", 416, "", "bytes */10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.range);
        Headers headers;
        // The empty case sends no Range header at all and expects the whole file with status 200.
        if (*c.range)
            headers.append(qMakePair(QByteArray("Range"), QByteArray(c.range)));
        const auto answer = http.send("GET", link, {}, headers);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.header("Content-Range"), c.contentRange);
        if (c.status != 416)
            EXPECT_EQ(answer.header("Accept-Ranges"), "bytes");
    }
}
