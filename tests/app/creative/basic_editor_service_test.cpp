/*
 * Exercises the basic video editor from three sides: the JSON records by themselves, the client
 * calls against a server with scripted answers, and the same calls against a backend running
 * inside the test process. The record tests fix what is read, defaulted, rejected and written,
 * which the later groups rely on when clips and statuses travel over HTTP. A full render goes
 * through createProject, then renderProject, then repeated pollStatus calls until the status is
 * done or failed, and resultUrl then leads to the finished file. The client takes its base address
 * and its sign-in from shared state, so the fixtures set both before a call is made. Asset address
 * checks and caption layout are also called directly as functions of the render job, without HTTP.
 */
#include "Models/editor_records.h"
#include "Services/Api/basic_editor_service.h"
#include "Services/Backend/api_config.h"
#include "Utils/app_error.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "jobs/editor_render.h"
#include "server.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// Text that is not valid JSON, or whose top level is not an object, comes back as an empty object
// instead of an error. A typing slip in a literal would therefore test the record's defaults, so
// keep the literals well formed.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// ---- records ----

TEST(EditorRecords, ProjectIdFallsBackAndWrongKindsFail)
{
    // A missing id and an explicit null are treated alike, and both fall through to project_id.
    // When both keys hold strings, id wins, and with neither the id is empty rather than an error.
    EXPECT_EQ(EditorProject::fromJson(parse(R"({"project_id":"p-7"})")).id, u"p-7"_s);
    EXPECT_EQ(EditorProject::fromJson(parse(R"({"id":null,"project_id":"p-8"})")).id, u"p-8"_s);
    EXPECT_EQ(EditorProject::fromJson(parse(R"({"id":"a","project_id":"b"})")).id, u"a"_s);
    EXPECT_EQ(EditorProject::fromJson(parse(R"({"title":"t"})")).id, QString());

    // One wrong kind per entry, so that each check is proved by itself. The nested entries matter
    // too: a bad element or a bad asset_url inside clips has to fail the whole project, not just
    // drop that clip.
    const char *malformed[] = {
        R"({"id":5})",
        R"({"title":3})",
        R"({"clips":{}})",
        R"({"clips":[1]})",
        R"({"clips":[{"asset_url":7}]})",
        R"({"status":true})",
        R"({"updated_at":[]})",
    };
    for (const char *json : malformed)
        EXPECT_THROW(EditorProject::fromJson(parse(json)), AppError) << json;
}

TEST(EditorRecords, ClipReadsDefaultsAndWritesOnlyWhatIsSet)
{
    // The trim start is written as the whole number 3 on purpose, since JSON makes no difference
    // between 3 and 3.0 and the reader has to accept both as a real.
    const auto clip = EditorClip::fromJson(parse(R"({"asset_url":"a.mp4","trim_start_seconds":3})"));
    EXPECT_EQ(clip.id, u"a.mp4"_s) << "the asset link stands in for a missing id";
    ASSERT_TRUE(clip.trimStartSeconds);
    EXPECT_DOUBLE_EQ(*clip.trimStartSeconds, 3.0);
    EXPECT_FALSE(clip.trimEndSeconds);
    EXPECT_EQ(clip.order, 0);
    EXPECT_FALSE(clip.fadeIn);
    EXPECT_FALSE(clip.textOverlay);
    EXPECT_EQ(EditorClip::fromJson({}).id, QString());

    // The id and duration are set here but must not appear in the output, as they are not part of
    // what is sent. The unset trims and overlay are left out altogether instead of being written
    // as null, while order and both fades are written even at their defaults.
    EditorClip bare;
    bare.id = u"c1"_s;
    bare.assetUrl = u"x.mp4"_s;
    bare.duration = 9.0;
    const auto written = bare.toJson();
    // QJsonObject returns its keys sorted, so the expected list has to stay in alphabetical order.
    EXPECT_EQ(written.keys(), (QStringList{u"asset_url"_s, u"fade_in"_s, u"fade_out"_s, u"order"_s}));

    const auto full = EditorClip::fromJson(parse(
        R"({"id":"c","asset_url":"u","order":2.7,"trim_start_seconds":1.5,"trim_end_seconds":4,"fade_in":true,
            "fade_out":false,"text_overlay":{"text":"Hi","start_time":1,"end_time":2.5,"position":"top"}})"));
    // A fractional order is cut to its whole part, so 2.7 becomes 2 and not 3.
    EXPECT_EQ(full.order, 2);
    const auto json = full.toJson();
    // An id that was read from the server is still dropped on writing, so a read followed by a
    // write does not reproduce the same object.
    EXPECT_FALSE(json.contains(u"id"_s));
    EXPECT_EQ(json.value(u"trim_end_seconds"_s).toDouble(), 4.0);
    EXPECT_EQ(json.value(u"text_overlay"_s).toObject().value(u"position"_s).toString(), u"top"_s);

    // Numbers inside strings and 1 for true are refused, not converted. The last entry shows that
    // a wrong kind inside the overlay also fails the clip around it.
    const char *malformed[] = {
        R"({"asset_url":1})", R"({"order":"1"})", R"({"trim_start_seconds":"3"})",
        R"({"fade_in":1})",   R"({"text_overlay":"Hi"})", R"({"text_overlay":{"start_time":"0"}})",
    };
    for (const char *json : malformed)
        EXPECT_THROW(EditorClip::fromJson(parse(json)), AppError) << json;
}

TEST(EditorRecords, CopyWithReplacesOnlyGivenFields)
{
    EditorClip clip;
    clip.id = u"id-1"_s;
    clip.assetUrl = u"a.mp4"_s;
    clip.order = 1;
    clip.trimStartSeconds = 0.5;
    clip.fadeIn = true;

    // An empty set of changes has to give back an equal clip, including the optional trim start
    // and the fade that differs from its default.
    const auto same = clip.copyWith({});
    EXPECT_EQ(same.id, u"id-1"_s);
    EXPECT_EQ(same.assetUrl, u"a.mp4"_s);
    EXPECT_EQ(same.trimStartSeconds, 0.5);
    EXPECT_TRUE(same.fadeIn);

    // The changes cover three situations: order replaces a value, trimEndSeconds fills one that
    // was unset, and fadeIn goes from true to false. The last needs "not given" to be distinct
    // from false, or a fade could never be switched off.
    EditorClip::Changes changes;
    changes.order = 4;
    changes.trimEndSeconds = 2.0;
    changes.fadeIn = false;
    changes.duration = 8.0;
    const auto changed = clip.copyWith(changes);
    EXPECT_EQ(changed.id, u"id-1"_s);
    EXPECT_EQ(changed.order, 4);
    EXPECT_EQ(changed.trimStartSeconds, 0.5);
    EXPECT_EQ(changed.trimEndSeconds, 2.0);
    EXPECT_FALSE(changed.fadeIn);
    EXPECT_EQ(changed.duration, 8.0);
}

// An overlay without an end omits end_time rather than writing null or zero, and reading one
// without the key leaves it unset again. The position falls back to bottom in both directions.
TEST(EditorRecords, OverlayWritesStartAsRealAndEndOnlyWhenSet)
{
    TextOverlay overlay;
    overlay.text = u"Hello"_s;
    overlay.startTime = 2;
    const auto json = overlay.toJson();
    EXPECT_FALSE(json.contains(u"end_time"_s));
    EXPECT_EQ(json.value(u"position"_s).toString(), u"bottom"_s);
    // The compact form is checked as text because QJsonDocument prints a real with no fraction
    // without a decimal point, so 2.0 goes out as 2.
    const auto text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"start_time\":2")) << text.constData();

    const auto read = TextOverlay::fromJson(parse(R"({"text":"a","start_time":1})"));
    EXPECT_DOUBLE_EQ(read.startTime, 1.0);
    EXPECT_FALSE(read.endTime);
    EXPECT_EQ(read.position, u"bottom"_s);
}

TEST(EditorRecords, JobStatusTable)
{
    // Each row gives the input and everything derived from it, so the fields absent from the JSON
    // show their defaults: status "processing", progress 0 and stage "Processing".
    struct Case {
        const char *json;
        QString status;
        int progress;
        QString stage;
        bool done;
        bool failed;
    };
    // Progress is cut toward zero and not clamped: 42.9 gives 42, and -3.7 gives -3 where rounding
    // down would give -4. Status words are matched exactly, so "completed" and "done" both end a
    // job but "Completed" and "FAILED" count as neither done nor failed, and a caller that polls
    // for an end would carry on.
    const Case cases[] = {
        {R"({"progress":42.9})", u"processing"_s, 42, u"Processing"_s, false, false},
        {R"({"status":"completed","progress":100,"stage":"Done"})", u"completed"_s, 100, u"Done"_s, true, false},
        {R"({"status":"done"})", u"done"_s, 0, u"Processing"_s, true, false},
        {R"({"status":"Completed"})", u"Completed"_s, 0, u"Processing"_s, false, false},
        {R"({"status":"failed","error":"x"})", u"failed"_s, 0, u"Processing"_s, false, true},
        {R"({"status":"FAILED"})", u"FAILED"_s, 0, u"Processing"_s, false, false},
        {R"({"progress":-3.7,"job_id":"j","project_id":"p","updated_at":"t"})", u"processing"_s, -3, u"Processing"_s,
         false, false},
    };
    for (const auto &c : cases) {
        const auto status = EditorJobStatus::fromJson(parse(c.json));
        EXPECT_EQ(status.status, c.status) << c.json;
        EXPECT_EQ(status.progress, c.progress) << c.json;
        EXPECT_EQ(status.stage, c.stage) << c.json;
        EXPECT_EQ(status.isDone(), c.done) << c.json;
        EXPECT_EQ(status.isFailed(), c.failed) << c.json;
    }
    // The lenient defaults are for missing keys only; a key that is present with the wrong kind
    // still throws.
    EXPECT_THROW(EditorJobStatus::fromJson(parse(R"({"progress":"5"})")), AppError);
    EXPECT_THROW(EditorJobStatus::fromJson(parse(R"({"error":false})")), AppError);
}

// ---- client against a scripted server (exact answers) ----

class EditorClientScripted : public BackendFixture {};

TEST_F(EditorClientScripted, SendsTheBodiesOfTheConvention)
{
    // Answers are registered by method and path before the calls. The create answer carries only
    // project_id, so the client's result also passes through the fallback for the id.
    server.answer("POST", u"/editor/project"_s, ScriptedAnswer::json(200, R"({"project_id":"p1"})"));
    server.answer("PUT", u"/editor/project/p1"_s, ScriptedAnswer::json(200, R"({"id":"p1"})"));
    server.answer("POST", u"/editor/project/p1/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));

    EditorClip clip;
    clip.assetUrl = u"a.mp4"_s;
    EXPECT_EQ(runTask(BasicEditorService::createProject({clip}, u"Cut"_s, std::nullopt)).id, u"p1"_s);
    EXPECT_EQ(runTask(BasicEditorService::updateProject(u"p1"_s, {clip}, u"Cut 2"_s, std::nullopt)).id, u"p1"_s);
    EXPECT_EQ(runTask(BasicEditorService::renderProject(u"p1"_s, std::nullopt)), u"j1"_s);
    // The same render with a workspace given, made for the request it sends; its job id was
    // already checked by the call before.
    runTask(BasicEditorService::renderProject(u"p1"_s, u"w9"_s));

    const auto &requests = server.requests();
    // Has to be an ASSERT, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(requests.size(), 4);
    const auto created = requests[0].jsonBody();
    // Creating without a workspace sends the key with an explicit null, whereas updating and
    // rendering leave the key out. Presence is asserted first because a missing key reads as
    // undefined, which is not the same as null.
    ASSERT_TRUE(created.contains(u"workspace_id"_s));
    EXPECT_TRUE(created.value(u"workspace_id"_s).isNull());
    EXPECT_EQ(created.value(u"clips"_s).toArray().first().toObject().value(u"asset_url"_s).toString(), u"a.mp4"_s);
    EXPECT_FALSE(requests[1].jsonBody().contains(u"workspace_id"_s));
    EXPECT_EQ(requests[1].jsonBody().value(u"title"_s).toString(), u"Cut 2"_s);
    EXPECT_FALSE(requests[2].jsonBody().contains(u"workspace_id"_s));
    // No format is passed to renderProject, so the client itself has to add mp4 to the body.
    EXPECT_EQ(requests[2].jsonBody().value(u"output_format"_s).toString(), u"mp4"_s);
    EXPECT_EQ(requests[3].jsonBody().value(u"workspace_id"_s).toString(), u"w9"_s);
    // The token and content type have to be on every call, whichever method is used, so the
    // headers are checked over all four requests instead of one sample.
    for (const auto &request : requests) {
        EXPECT_EQ(request.header("authorization"), "Bearer token-1");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_FALSE(request.hasHeader("x-incognito-mode"));
    }
}

TEST_F(EditorClientScripted, FailuresCarryStatusAndDetailNeverTheBody)
{
    // Creating accepts 200 and treats 201 as a failure even though the body holds a usable id. The
    // other answers cover a body that is not JSON, a 200 without job_id, a 200 whose body is an
    // array, and an error with a detail field.
    server.answer("POST", u"/editor/project"_s, ScriptedAnswer::json(201, R"({"id":"p1"})"));
    server.answer("PUT", u"/editor/project/p1"_s, ScriptedAnswer::text(500, "boom"));
    server.answer("POST", u"/editor/project/p1/render"_s, ScriptedAnswer::json(200, R"({"job":"x"})"));
    server.answer("GET", u"/editor/project/p1/status"_s, ScriptedAnswer::json(200, R"([1])"));
    server.answer("GET", u"/editor/project/p2/status"_s, ScriptedAnswer::json(404, R"({"detail":"gone"})"));

    EXPECT_EQ(errorOf(BasicEditorService::createProject({}, u"t"_s, std::nullopt)),
              "Failed to create project (201): the server could not complete the request.");
    // The body "boom" must not reach the message; a general sentence takes its place. A JSON
    // detail is passed on, which is why the 404 below ends in "gone".
    EXPECT_EQ(errorOf(BasicEditorService::updateProject(u"p1"_s, {}, u"t"_s, u"w"_s)),
              "Failed to update project (500): the server could not complete the request.");
    // These two answers have status 200 but an unusable body, so the call has to fail while
    // reading the result. Only the presence of a message is checked, since the wording is left
    // open here.
    EXPECT_FALSE(errorOf(BasicEditorService::renderProject(u"p1"_s, std::nullopt)).empty());
    EXPECT_FALSE(errorOf(BasicEditorService::pollStatus(u"p1"_s)).empty());
    EXPECT_EQ(errorOf(BasicEditorService::pollStatus(u"p2"_s)), "Failed to get status (404): gone");
}

TEST_F(EditorClientScripted, SignedOutSendsNothing)
{
    identity->setSignedOut();
    EXPECT_EQ(errorOf(BasicEditorService::createProject({}, u"t"_s, std::nullopt)), "Not authenticated");
    EXPECT_EQ(errorOf(BasicEditorService::pollStatus(u"p"_s)), "Not authenticated");
    // The count proves that the sign-in is checked before anything goes out, and not by way of a
    // 401 from the server.
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- client and render against the in-process backend ----

bool haveFfmpeg()
{
    // Both programs are needed: ffmpeg makes the test clips and ffprobe measures the result. Tests
    // that make clips skip when either is absent, so a machine without them does not report
    // failures.
    return !QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty()
           && !QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty();
}

// Signs a fresh user in to a backend that lives in this process, so tests can reach its upload
// folder and move its clock directly.
class EditorBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The address is static state shared by the whole process. It has to be set before the
        // first client call, and TearDown clears it so that a later test does not call a backend
        // that is already gone.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
    }
    void TearDown() override { ApiConfig::setBaseUrlForTesting({}); }

    QString uploads() { return backend.server().uploadsDir(); }

    // A one-second 64x64 test clip stored where the server keeps its files.
    QString makeClip(bool withAudio)
    {
        // A random name keeps clips from overwriting each other, and the bare name is returned
        // because tests build both local paths and web addresses from it.
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
        const auto path = QDir(uploads()).filePath(name);
        // The picture comes from ffmpeg's own lavfi test source, so no media file has to be
        // shipped with the tests.
        QStringList arguments{u"-hide_banner"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s,
                              u"-i"_s, u"testsrc=duration=1:size=64x64:rate=30"_s};
        if (withAudio)
            arguments << u"-f"_s << u"lavfi"_s << u"-i"_s << u"sine=frequency=440:duration=1"_s;
        // ffmpeg applies options to the file that follows them, so the output options must come
        // after both inputs and directly before the output path.
        arguments << u"-pix_fmt"_s << u"yuv420p"_s << u"-shortest"_s << path;
        QProcess process;
        process.start(u"ffmpeg"_s, arguments);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns something. A failed ffmpeg run is therefore reported here, and the
        // test goes on with the name.
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return name;
    }

    // Polls, moving the server's clock on between polls, until the render has ended.
    EditorJobStatus pollUntilEnded(const QString &projectId)
    {
        EditorJobStatus status;
        bool polling = false;
        // The stages last seconds; moving the clock further would only expire the sign-in
        // while a slow machine renders.
        auto clockLeft = 60s;
        const bool ended = waitUntil(
            [&] {
                // A call that arrives while a poll is still running returns false at once. Without
                // the flag, a wait nested inside runTask could start a second poll and overwrite
                // status halfway.
                if (polling)
                    return false;
                polling = true;
                status = runTask(BasicEditorService::pollStatus(projectId), 120s);
                polling = false;
                // The clock moves one second per poll, at most 60 times; after that polling
                // continues in real time up to the 180 second limit.
                if (clockLeft > 0s) {
                    backend.server().clock().advance(1s);
                    clockLeft -= 1s;
                }
                return status.isDone() || status.isFailed();
            },
            180s);
        // After a timeout the last status seen is still returned, so the caller's own checks run
        // and add their detail to the failure.
        EXPECT_TRUE(ended) << "still " << status.status.toStdString();
        return status;
    }

    // Failure is not reported separately: if ffprobe gives no usable output, the JSON is empty,
    // the format stays empty and the duration is 0, which the caller's checks then reject.
    static double probedDuration(const QString &path, QString *format)
    {
        QProcess process;
        process.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration,format_name"_s,
                                     u"-of"_s, u"json"_s, path});
        process.waitForFinished(30000);
        const auto root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        const auto fmt = root.value(u"format"_s).toObject();
        *format = fmt.value(u"format_name"_s).toString();
        // ffprobe writes the duration as a JSON string, so it has to be read as text and then
        // converted; reading it directly as a number would give 0.
        return fmt.value(u"duration"_s).toString().toDouble();
    }

    // Members are built from top to bottom and destroyed in reverse, so the preferences and the
    // fake identity exist before the backend starts and outlive it.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

TEST_F(EditorBackend, CreateUpdateAndAnswers)
{
    EditorClip clip;
    // The file does not exist, yet creating and updating succeed: the asset is not looked at until
    // a render runs.
    clip.assetUrl = u"file:///nowhere.mp4"_s;
    clip.trimStartSeconds = 1;
    const auto project = runTask(BasicEditorService::createProject({clip}, u"My cut"_s, std::nullopt));
    ASSERT_FALSE(project.id.isEmpty());
    EXPECT_EQ(runTask(BasicEditorService::updateProject(project.id, {clip, clip}, u"Renamed"_s, std::nullopt)).id,
              project.id);
    // A PUT of an unknown id creates the project under it.
    EXPECT_EQ(runTask(BasicEditorService::updateProject(u"client-made-1"_s, {clip}, u"New"_s, std::nullopt)).id,
              u"client-made-1"_s);

    // The project exists but was never rendered, hence 409 and not 404. Comparing rfind(prefix, 0)
    // with 0 tests that the message starts with the prefix, which leaves the server free to word
    // the rest.
    EXPECT_EQ(errorOf(BasicEditorService::pollStatus(project.id)).rfind("Failed to get status (409): ", 0), 0u);
    EXPECT_EQ(errorOf(BasicEditorService::renderProject(u"missing"_s, std::nullopt))
                  .rfind("Failed to trigger render (404): ", 0),
              0u);
    EXPECT_EQ(errorOf(BasicEditorService::createProject({clip}, u"t"_s, u"no-such-workspace"_s))
                  .rfind("Failed to create project (404): ", 0),
              0u);
}

TEST_F(EditorBackend, AnotherUsersProjectIsOutOfReach)
{
    EditorClip clip;
    clip.assetUrl = u"x.mp4"_s;
    const auto project = runTask(BasicEditorService::createProject({clip}, u"Mine"_s, std::nullopt));
    // The second user is created on the same backend, and only the client's identity changes, so
    // the project id stays valid and ownership is the sole difference.
    const auto other = backend.createUser();
    identity->signInAs(other.uid, other.idToken);

    // Updating an id that nobody has would create the project, but an id owned by someone else
    // gives 404. The reply is the same as for a missing project and does not reveal that the id is
    // taken.
    EXPECT_EQ(errorOf(BasicEditorService::updateProject(project.id, {}, u"Taken"_s, std::nullopt))
                  .rfind("Failed to update project (404): ", 0),
              0u);
    EXPECT_EQ(errorOf(BasicEditorService::renderProject(project.id, std::nullopt))
                  .rfind("Failed to trigger render (404): ", 0),
              0u);
    EXPECT_EQ(errorOf(BasicEditorService::pollStatus(project.id)).rfind("Failed to get status (404): ", 0), 0u);

    // The owner's project is untouched.
    identity->signInAs(user.uid, user.idToken);
    // 409 rather than 404 shows that the owner still finds the project, and that the refused
    // render request did not start a job on it.
    EXPECT_EQ(errorOf(BasicEditorService::pollStatus(project.id)).rfind("Failed to get status (409): ", 0), 0u);
}

TEST_F(EditorBackend, RendersTrimmedClipsToAnMp4)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    // One clip is silent and the other has sound, so the render has to join inputs with different
    // sets of streams.
    const auto first = makeClip(false);
    const auto second = makeClip(true);

    EditorClip a;
    // The two clips also use different kinds of address: a file URL here and the backend's own
    // uploads link for the other.
    a.assetUrl = QUrl::fromLocalFile(QDir(uploads()).filePath(first)).toString();
    a.order = 0;
    a.trimStartSeconds = 0.2;
    a.trimEndSeconds = 0.8;
    a.fadeIn = true;
    a.fadeOut = true;
    TextOverlay caption;
    // Colon, quote and percent sign all have a meaning in ffmpeg's filter or drawtext syntax, so
    // the render only succeeds if the caption is escaped properly.
    caption.text = u"Hello: 'world' 100%"_s;
    caption.endTime = 0.4;
    a.textOverlay = caption;
    EditorClip b;
    b.assetUrl = backend.baseUrl() + u"/uploads/"_s + second;
    b.order = 1;

    // Sent out of order: the render follows "order".
    const auto project = runTask(BasicEditorService::createProject({b, a}, u"Two clips"_s, std::nullopt));
    const auto jobId = runTask(BasicEditorService::renderProject(project.id, std::nullopt));
    EXPECT_FALSE(jobId.isEmpty());

    const auto status = pollUntilEnded(project.id);
    // The server's error text is attached because a failed render otherwise shows only that isDone
    // was false. The ASSERT also stops the test before resultUrl is used.
    ASSERT_TRUE(status.isDone()) << (status.error ? status.error->toStdString() : std::string());
    EXPECT_EQ(status.progress, 100);
    ASSERT_TRUE(status.resultUrl);
    const QString prefix = backend.baseUrl() + u"/editor/renders/"_s;
    ASSERT_TRUE(status.resultUrl->startsWith(prefix)) << status.resultUrl->toStdString();

    QString format;
    const double duration =
        probedDuration(QDir(uploads()).filePath(status.resultUrl->mid(prefix.size())), &format);
    EXPECT_TRUE(format.contains(u"mp4"_s)) << format.toStdString();
    // The first clip keeps 0.8 - 0.2 = 0.6 seconds and the second its full 1.0, which makes 1.6.
    // The tolerance leaves room for cuts falling on whole video and audio frames.
    EXPECT_NEAR(duration, 1.6, 0.15);

    // The link is served by the backend itself, and a rendered file can be cut again.
    EditorClip again;
    again.assetUrl = *status.resultUrl;
    again.trimEndSeconds = 0.5;
    const auto second_project = runTask(BasicEditorService::createProject({again}, u"Again"_s, std::nullopt));
    runTask(BasicEditorService::renderProject(second_project.id, std::nullopt));
    const auto recut = pollUntilEnded(second_project.id);
    EXPECT_TRUE(recut.isDone()) << (recut.error ? recut.error->toStdString() : std::string());
}

TEST_F(EditorBackend, DisallowedAssetAddressesFailTheRender)
{
    // The list covers local paths outside the uploads, another host, encoded parent steps, a route
    // of the right host that serves no assets, a bare name and a scheme that is not supported.
    const QString addresses[] = {
        u"/etc/hostname"_s,
        u"file:///etc/hostname"_s,
        u"http://example.com/clip.mp4"_s,
        backend.baseUrl() + u"/uploads/..%2F..%2Fetc%2Fhostname"_s,
        backend.baseUrl() + u"/api/secret"_s,
        u"clip.mp4"_s,
        u"ftp://127.0.0.1/clip.mp4"_s,
    };
    for (const auto &address : addresses) {
        EditorClip clip;
        clip.assetUrl = address;
        const auto project = runTask(BasicEditorService::createProject({clip}, u"Bad"_s, std::nullopt));
        // Starting the job is expected to succeed even here; the refusal appears later as a failed
        // status, so it has to be fetched by polling.
        runTask(BasicEditorService::renderProject(project.id, std::nullopt));
        const auto status = pollUntilEnded(project.id);
        EXPECT_TRUE(status.isFailed()) << address.toStdString();
        ASSERT_TRUE(status.error) << address.toStdString();
        EXPECT_TRUE(status.error->contains(u"only files stored by this server"_s)) << status.error->toStdString();
    }
}

TEST_F(EditorBackend, AssetPathsStayInsideTheServersFolders)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    const auto stored = makeClip(false);
    QTemporaryDir outside;
    QFile secret(outside.filePath(u"secret.mp4"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("x");
    secret.close();
    const QString linkName = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    // The link lies in the uploads folder but its target does not. Comparing path prefixes would
    // accept it, so the check must resolve links first.
    ASSERT_TRUE(QFile::link(secret.fileName(), QDir(uploads()).filePath(linkName)));

    backend::editor_render::Settings settings;
    settings.baseUrl = backend.baseUrl();
    settings.uploadsDir = uploads();
    // The canonical form has links and parent steps resolved, so the comparison also holds if the
    // temporary folder is itself reached through a link. Every accepted spelling must lead to this
    // one path.
    const auto storedPath = QFileInfo(QDir(uploads()).filePath(stored)).canonicalFilePath();
    struct Case {
        QString address;
        bool allowed;
    };
    // The uploads and renders addresses map to the same folder. A path that leaves the folder and
    // comes back is accepted, since the resolved place counts and not the spelling. An added
    // query, another port or scheme, and an empty address are all refused.
    const Case cases[] = {
        {QDir(uploads()).filePath(stored), true},
        {QUrl::fromLocalFile(QDir(uploads()).filePath(stored)).toString(), true},
        {backend.baseUrl() + u"/uploads/"_s + stored, true},
        {backend.baseUrl() + u"/editor/renders/"_s + stored, true},
        {QDir(uploads()).filePath(u"../"_s + QFileInfo(uploads()).fileName() + u"/"_s + stored), true},
        {QDir(uploads()).filePath(linkName), false},
        {backend.baseUrl() + u"/uploads/"_s + linkName, false},
        {secret.fileName(), false},
        {backend.baseUrl() + u"/uploads/"_s + stored + u"?x=1"_s, false},
        {u"http://localhost:1/uploads/"_s + stored, false},
        {u"https://127.0.0.1/uploads/"_s + stored, false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        // An empty path is how the function says no, so allowed and refused cases can share one
        // check.
        const auto path = backend::editor_render::allowedAssetPath(c.address, settings);
        EXPECT_EQ(!path.isEmpty(), c.allowed) << c.address.toStdString();
        if (c.allowed) {
            EXPECT_EQ(path, storedPath);
        }
    }
}

// drawtext neither shrinks nor wraps: on a vertical frame a caption of a few words used to run
// off both sides of the picture.
TEST(EditorRender, CaptionsAreSizedAndWrappedToTheFrame)
{
    using backend::editor_render::fitCaption;
    // 1080 / 14 is about 77.1, cut to 77, and at that size the caption fits on one line of the
    // wide frame.
    const auto wide = fitCaption(u"This AI changes everything..."_s, 1920, 1080);
    EXPECT_EQ(wide.fontSize, 77) << "a fourteenth of the height, as on a wide frame before";
    EXPECT_EQ(wide.text, u"This AI changes everything..."_s);

    struct Case {
        QString caption;
        QStringList lines;
    } cases[] = {
        {u"This AI changes everything..."_s, {u"This AI changes"_s, u"everything..."_s}},
        {u"  STOP   SCROLLING "_s, {u"STOP SCROLLING"_s}},
        {u"Line one\nline two"_s, {u"Line one"_s, u"line two"_s}},
    };
    for (const Case &c : cases) {
        // By height alone the size would be 1280 / 14, about 91, so the 60 found here shows the
        // width setting the limit. Runs of spaces shrink to one and the ends are trimmed, while a
        // line break in the caption is kept.
        const auto vertical = fitCaption(c.caption, 720, 1280);
        EXPECT_EQ(vertical.fontSize, 60) << "bound by the width";
        EXPECT_EQ(vertical.text.split(u'\n'), c.lines) << c.caption.toStdString();
    }
    EXPECT_TRUE(fitCaption(u"   "_s, 720, 1280).text.isEmpty());

    // Every line fits the frame as the default sans face draws it, capitals and wide letters too.
    const QFont face(u"DejaVu Sans"_s);
    // Qt silently substitutes another family when the one asked for is missing, and widths
    // measured with that would prove nothing. The checks above do not depend on a font and have
    // already run.
    if (QFontInfo(face).family() != u"DejaVu Sans"_s)
        GTEST_SKIP() << "the default sans face of drawtext is not installed";
    struct Frame {
        int width, height;
    } frames[] = {{720, 1280}, {1080, 1920}, {1080, 1080}, {1920, 1080}, {360, 640}};
    // Chosen to strain the fit: the widest letters in both cases, a single long word with no space
    // to break at, an emoji, and accented letters with a dash.
    const QString captions[] = {u"WWW MMM WORKFLOW AUTOMATION WINS"_s, u"Supercalifragilisticexpialidocious"_s,
                                u"LOWER THIRD: JANE DOE, HEAD OF GROWTH \U0001F680"_s,
                                u"mmmm wwww mmmm wwww mmmm wwww"_s, u"Café déjà vu — über naïve façade"_s};
    for (const Frame &f : frames) {
        for (const QString &caption : captions) {
            const auto fitted = fitCaption(caption, f.width, f.height);
            QFont sized = face;
            // The size is set in pixels because point sizes depend on the screen's resolution,
            // while the frame is measured in pixels.
            sized.setPixelSize(fitted.fontSize);
            const QFontMetricsF metrics(sized);
            // Each line is measured separately, since fitCaption puts its breaks into the text.
            // Four pixels are kept spare, so on the 360 wide frame a line may take 356 at most.
            for (const QString &line : fitted.text.split(u'\n'))
                EXPECT_LE(metrics.horizontalAdvance(line) + 4, f.width)
                    << line.toStdString() << " at " << f.width << "x" << f.height;
        }
    }
}

// drawtext has one face and no fallback: a character the face lacks comes out as a box.
TEST(EditorRender, CaptionsLeaveOutWhatTheirFaceCannotDraw)
{
    using backend::editor_render::drawableCaption;
    // Only the characters are removed, and the spaces around them stay, hence the trailing space.
    // A hand with a skin tone is two code points and both must go; the family is joined by
    // invisible joiners, which must not be left behind either. Line breaks are kept.
    struct Case {
        QString caption;
        QString drawn;
    } cases[] = {
        {u"STOP SCROLLING 🛑"_s, u"STOP SCROLLING "_s},
        {u"Click Link In Bio 👇🏽"_s, u"Click Link In Bio "_s},
        {u"Line one 🚀\nline two"_s, u"Line one \nline two"_s},
        {u"👨‍👩‍👧"_s, QString()},
        {u"Café déjà vu & naïve 100%"_s, u"Café déjà vu & naïve 100%"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(drawableCaption(c.caption), c.drawn) << c.caption.toStdString();
    // Filtering comes first and fitting second, so the space left by the removed sign is trimmed
    // along with the others.
    EXPECT_EQ(backend::editor_render::fitCaption(drawableCaption(u"STOP SCROLLING 🛑"_s), 720, 1280).text,
              u"STOP SCROLLING"_s);
}

TEST_F(EditorBackend, MissingFfmpegFailsWithAClearError)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is needed to make the clip";
    // The clip has to be made while PATH is still intact, because makeClip needs ffmpeg itself.
    const auto stored = makeClip(false);
    EditorClip clip;
    clip.assetUrl = QDir(uploads()).filePath(stored);
    const auto project = runTask(BasicEditorService::createProject({clip}, u"No tools"_s, std::nullopt));

    // The render looks for its tools as soon as it starts.
    QTemporaryDir empty;
    const auto path = qgetenv("PATH");
    // The backend runs in this process and shares its environment, so pointing PATH at an empty
    // folder hides the tools from the render as well.
    qputenv("PATH", empty.path().toUtf8());
    runTask(BasicEditorService::renderProject(project.id, std::nullopt));
    const auto status = pollUntilEnded(project.id);
    // PATH is put back before the ASSERTs, since a failing ASSERT leaves the test at once and
    // would keep the tools hidden from every later test. It must also wait until polling has
    // ended, so that the render cannot find them midway.
    qputenv("PATH", path);
    ASSERT_TRUE(status.isFailed());
    ASSERT_TRUE(status.error);
    EXPECT_TRUE(status.error->contains(u"ffmpeg"_s)) << status.error->toStdString();
}

} // namespace
