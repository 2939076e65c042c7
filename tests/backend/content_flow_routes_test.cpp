/*
 * Asks a backend running in the test process to generate posts, carousels and videos, then reads
 * the results back the way a client would: from the project list, the workspace's drafts, the ZIP
 * download and the job socket. Text formats come back finished, while carousels and videos return
 * a job id that the tests poll until it reports "completed". What is stored depends on the
 * request: with a workspace it becomes a draft that is also a project, without one just a project
 * of the user. One test calls the slide painter directly, without a backend.
 */
#include "http_client.h"
#include "written_text.h"

#include "clock.h"
#include "generate/picture.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/workspace_store.h"

#include "Utils/zip_archive.h"

#include <QColor>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

class ContentFlowRoutes : public ::testing::Test {
protected:
    // Sets up the same three roles throughout: an owner, a reader with a read share and a stranger
    // with none. The workspace is called Studio, and that name comes up again in the text checks.
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        // The tick interval is cut to 5 ms before a job is started, so the tests that wait for
        // jobs spend less time between steps.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(60));
        workspace = call("POST", u"/workspaces/create"_s, owner, {{u"name"_s, u"Studio"_s}}).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
    }

    // Every verb but GET carries a JSON body, which is "{}" when no fields are given. This
    // includes DELETE.
    Answer call(const QByteArray &verb, const QString &path, const TestUser &who, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (verb != "GET") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Starts a generation and returns the answer. A null user means the owner; a default argument
    // cannot name a non-static member, hence the pointer. The status is checked with EXPECT, so
    // after a failure the caller goes on with whatever the answer held.
    QJsonObject generate(const QString &contentType, const QString &workspaceId = {}, const TestUser *who = nullptr)
    {
        QJsonObject body{{u"description"_s, u"Five habits of calm founders"_s},
                         {u"content_type"_s, contentType},
                         {u"answers"_s, QJsonObject{{u"tone"_s, u"Bold"_s}}},
                         {u"ai_answers"_s, QJsonObject{{u"Who is this for?"_s, u"First-time founders"_s}}}};
        // The key is left out when there is no workspace, and its absence is what makes the result
        // one of the user's own projects.
        if (!workspaceId.isEmpty())
            body.insert(u"workspace_id"_s, workspaceId);
        const auto answer = call("POST", u"/content-flow/generate"_s, who ? *who : owner, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // Asks as the owner, so it suits jobs that the owner started. An answer without a status gives
    // an empty string, which never equals "completed" and lets the wait run out.
    QString jobStatus(const QString &jobId)
    {
        return call("GET", u"/jobs/"_s + jobId, owner).object().value(u"status"_s).toString();
    }

    // Searches the owner's project list instead of fetching by id, so a hit also proves that the
    // project is listed. When nothing matches, the empty object makes later comparisons with real
    // values fail.
    QJsonObject projectRecord(const QString &id)
    {
        for (const auto &value : call("GET", u"/projects"_s, owner).array()) {
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        }
        return {};
    }

    // Looks in the same way among the workspace's drafts. An id found both here and in
    // projectRecord shows that one result is visible in both places.
    QJsonObject workspaceDraft(const QString &id)
    {
        for (const auto &value : call("GET", u"/social-posts?workspace_id="_s + workspace, owner).array()) {
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        }
        return {};
    }

    // The table name goes into the path unchanged, which lets a test send one that the server does
    // not know.
    QString zipPath(const QString &table, const QString &id) const
    {
        return u"/content-flow/records/%1/%2/download-zip"_s.arg(table, id);
    }

    // The path says whose jobs are wanted, while the token in the request header says who is
    // asking. The socket test sets the two against each other.
    QString wsUrl(const QString &uid)
    {
        return u"ws://127.0.0.1:"_s + QString::number(backend.server().port()) + u"/ws/jobs/"_s + uid;
    }

    testing_support::InProcessBackend backend;
    Http http;
    TestUser owner, reader, stranger;
    QString workspace;
};

} // namespace

// Each platform states how many formats it has. The test fetches the formats of each one and
// compares the numbers, so the two routes cannot drift apart.
TEST_F(ContentFlowRoutes, CatalogueListsPlatformsWhoseFormatCountsMatchTheirFormats)
{
    const auto platforms = call("GET", u"/content-flow/platforms"_s, owner).object().value(u"platforms"_s).toArray();
    ASSERT_FALSE(platforms.isEmpty());
    for (const auto &value : platforms) {
        const auto platform = value.toObject();
        // Checks the type and not the value: a missing key or a string would fail, while true and
        // false both pass.
        EXPECT_TRUE(platform.value(u"publish_supported"_s).isBool());
        const auto formats = call("GET", u"/content-flow/platforms/"_s + platform.value(u"id"_s).toString()
                                             + u"/formats"_s, owner)
                                 .object().value(u"formats"_s).toArray();
        EXPECT_EQ(platform.value(u"format_count"_s).toInt(), formats.size()) << platform.value(u"id"_s).toString().toStdString();
    }
    EXPECT_EQ(call("GET", u"/content-flow/platforms/myspace/formats"_s, owner).status, 404);
}

TEST_F(ContentFlowRoutes, TextFormatsAreDoneAtOnceAndStoredWhereTheWizardLooks)
{
    // Without a workspace: one of the user's projects, already generated.
    const auto own = generate(u"linkedin_post"_s);
    EXPECT_EQ(own.value(u"status"_s).toString(), u"done"_s);
    EXPECT_EQ(own.value(u"table"_s).toString(), u"user_projects"_s);
    // Without a job id there is nothing to wait for, so the record in the same answer must already
    // hold its text.
    EXPECT_FALSE(own.contains(u"job_id"_s));
    const auto record = own.value(u"records"_s).toArray().first().toObject();
    EXPECT_FALSE(record.value(u"text"_s).toString().trimmed().isEmpty());
    EXPECT_EQ(projectRecord(record.value(u"id"_s).toString()).value(u"generation_status"_s).toString(), u"done"_s);

    // In a workspace: one of its drafts, and under the same id a project of that workspace, in
    // its list and in the user's, and shareable.
    const auto drafted = generate(u"x_post"_s, workspace);
    EXPECT_EQ(drafted.value(u"table"_s).toString(), u"social_posts"_s);
    const auto id = drafted.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    const auto draft = workspaceDraft(id);
    EXPECT_EQ(draft.value(u"status"_s).toString(), u"draft"_s);
    // The content type is x_post, but the draft is stored under the platform name "twitter".
    EXPECT_EQ(draft.value(u"platform"_s).toString(), u"twitter"_s);
    EXPECT_FALSE(draft.value(u"text"_s).toString().trimmed().isEmpty());
    // Looks for the draft's id in the given list and reports whether that entry carries the
    // workspace's id. It is false both when the entry is missing and when it belongs elsewhere.
    const auto listedIn = [&](const QString &path) {
        for (const auto &project : call("GET", path, owner).array()) {
            if (project.toObject().value(u"id"_s).toString() == id)
                return project.toObject().value(u"workspace_id"_s).toString() == workspace;
        }
        return false;
    };
    EXPECT_TRUE(listedIn(u"/projects?workspace_id="_s + workspace));
    EXPECT_TRUE(listedIn(u"/projects"_s));
    EXPECT_EQ(projectRecord(id).value(u"generation_status"_s).toString(), u"done"_s);
    // Sharing goes through the projects route with the draft's id, which works just if the draft
    // really is a project as well.
    const auto share = call("POST", u"/projects/"_s + id + u"/public-share"_s, owner, QJsonObject{});
    EXPECT_EQ(share.status, 200) << share.body.toStdString();
}

TEST_F(ContentFlowRoutes, AWorkspaceCarouselIsADraftWithItsSlidesAndStaysAProject)
{
    const auto started = generate(u"instagram_carousel"_s, workspace);
    EXPECT_EQ(started.value(u"table"_s).toString(), u"social_posts"_s);
    const auto jobId = started.value(u"job_id"_s).toString();
    const auto id = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty());
    // This has to be read before the wait: once the job is completed, the same field says "done".
    EXPECT_EQ(projectRecord(id).value(u"generation_status"_s).toString(), u"running"_s);
    // The predicate asks over HTTP again each time it is tried, and the wait gives up after 60
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return jobStatus(jobId) == u"completed"_s; }, std::chrono::seconds(60)));

    const auto draft = workspaceDraft(id);
    EXPECT_EQ(draft.value(u"status"_s).toString(), u"draft"_s);
    const auto slides = draft.value(u"image_urls"_s).toArray();
    ASSERT_EQ(slides.size(), 5);
    // The first slide also serves as the draft's single picture, so the two fields must name the
    // same file.
    EXPECT_EQ(draft.value(u"image_url"_s), slides.first());
    const auto project = projectRecord(id);
    EXPECT_EQ(project.value(u"generation_status"_s).toString(), u"done"_s);
    EXPECT_EQ(project.value(u"image_urls"_s).toArray(), slides);

    // The wizard's result and the Projects list each get the archive of the same slides.
    for (const auto &table : {u"social_posts"_s, u"user_projects"_s}) {
        const auto zip = call("GET", zipPath(table, id), owner);
        ASSERT_EQ(zip.status, 200) << table.toStdString() << zip.body.toStdString();
        EXPECT_EQ(zip_archive::read(zip.body).entries.size(), 5) << table.toStdString();
        EXPECT_EQ(call("GET", zipPath(table, id), stranger).status, 404) << table.toStdString();
    }
}

// Sends requests that must each be refused with a reason, then checks that none of them left
// anything behind.
TEST_F(ContentFlowRoutes, GenerationRefusesWhatItCannotMakeAndReadersOfTheWorkspace)
{
    // The user is held as a pointer to a fixture member, so the table does not copy accounts. The
    // name is there just to label failures.
    struct Case {
        const char *name;
        QJsonObject body;
        const TestUser *who;
        int status;
    };
    const QJsonObject base{{u"description"_s, u"Topic"_s}, {u"content_type"_s, u"linkedin_post"_s}};
    // Copies a valid request and replaces or adds one key, so each case differs from a working
    // request in a single point.
    const auto with = [&base](const QString &key, const QJsonValue &value) {
        QJsonObject body = base;
        body.insert(key, value);
        return body;
    };
    const QList<Case> cases = {
        {"unknown type", with(u"content_type"_s, u"fax_memo"_s), &owner, 422},
        {"long video goes through plans", with(u"content_type"_s, u"faceless_video_long"_s), &owner, 422},
        {"blank description", with(u"description"_s, u"   "_s), &owner, 422},
        {"ai answer not text", with(u"ai_answers"_s, QJsonObject{{u"Q"_s, 3}}), &owner, 422},
        {"answers not an object", with(u"answers"_s, QJsonArray{1}), &owner, 422},
        {"read member", with(u"workspace_id"_s, workspace), &reader, 403},
        {"stranger", with(u"workspace_id"_s, workspace), &stranger, 404},
    };
    for (const auto &c : cases) {
        const auto answer = call("POST", u"/content-flow/generate"_s, *c.who, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
        EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    // The workspace must hold neither a draft nor a project afterwards, so a refusal has to come
    // before anything is stored.
    EXPECT_TRUE(call("GET", u"/social-posts?workspace_id="_s + workspace, owner).array().isEmpty());
    EXPECT_TRUE(call("GET", u"/projects?workspace_id="_s + workspace, owner).array().isEmpty());
}

// Runs a carousel without a workspace from start to finish: the answer says it is running, the job
// completes, the record gains its slides, and the archive holds the same number of pictures.
TEST_F(ContentFlowRoutes, CarouselJobPaintsSlidesIntoTheRecordAndItsZipHoldsThem)
{
    const auto started = generate(u"instagram_carousel"_s);
    EXPECT_EQ(started.value(u"status"_s).toString(), u"running"_s);
    const auto jobId = started.value(u"job_id"_s).toString();
    const auto recordId = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return jobStatus(jobId) == u"completed"_s; }, std::chrono::seconds(60)));
    const auto record = projectRecord(recordId);
    const auto slides = record.value(u"image_urls"_s).toArray();
    ASSERT_EQ(slides.size(), 5);
    // A slide's address opens without a token, unlike the archive checked further down.
    EXPECT_EQ(http.get(slides.first().toString()).status, 200);

    const auto zip = call("GET", zipPath(u"user_projects"_s, recordId), owner);
    ASSERT_EQ(zip.status, 200) << zip.body.toStdString();
    const auto contents = zip_archive::read(zip.body);
    ASSERT_EQ(contents.entries.size(), 5);
    // The number in the file name starts at one and is padded with a zero, so an ordinary sort by
    // name keeps the slides in order.
    EXPECT_EQ(contents.entries.first().name, u"slide_01.png"_s);
    EXPECT_TRUE(contents.entries.first().bytes.startsWith("\x89PNG"));

    // The archive needs the owner's sign-in; anyone else is told it does not exist.
    EXPECT_EQ(http.get(backend.baseUrl() + zipPath(u"user_projects"_s, recordId)).status, 401);
    EXPECT_EQ(call("GET", zipPath(u"user_projects"_s, recordId), stranger).status, 404);
    // A table name that the server does not know gets the same 404 as a missing record, even for
    // the owner of that record.
    EXPECT_EQ(call("GET", zipPath(u"projects; DROP TABLE projects"_s, recordId), owner).status, 404);
}

TEST_F(ContentFlowRoutes, ZipOfARecordWithoutStoredSlidesIsNotFound)
{
    const auto done = generate(u"linkedin_post"_s);
    const auto id = done.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    const auto answer = call("GET", zipPath(u"user_projects"_s, id), owner);
    EXPECT_EQ(answer.status, 404);
    // The text is compared as well as the status, because a record that does not exist would also
    // answer 404. Here the record exists and merely has no slides.
    EXPECT_EQ(answer.detail(), u"This record has no slides to download."_s);
}

TEST_F(ContentFlowRoutes, JobSocketReportsOnlyTheTokenOwnersJobsAndRefusesOtherPaths)
{
    QWebSocket socket;
    QStringList frames;
    // The handlers are attached before the socket is opened, so neither an early frame nor the
    // connected signal can be missed.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString &text) { frames.append(text); });
    QNetworkRequest request(QUrl(wsUrl(owner.uid)));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    bool connected = false;
    QObject::connect(&socket, &QWebSocket::connected, [&] { connected = true; });
    socket.open(request);
    // The jobs may start just after the connection stands, otherwise their first progress frames
    // could be sent before anyone is listening.
    ASSERT_TRUE(waitUntil([&] { return connected; }));

    // Another user's job must not reach this socket.
    generate(u"tiktok_video"_s, {}, &stranger);
    const auto mine = generate(u"instagram_carousel"_s).value(u"job_id"_s).toString();
    ASSERT_TRUE(waitUntil([&] { return jobStatus(mine) == u"completed"_s; }, std::chrono::seconds(60)));
    // The job's status comes over HTTP and the frames over the socket, so the job can be seen as
    // completed before the first frame has been read here.
    ASSERT_TRUE(waitUntil([&] { return !frames.isEmpty(); }));
    QStringList stages;
    for (const auto &text : frames) {
        const auto frame = QJsonDocument::fromJson(text.toUtf8()).object();
        EXPECT_EQ(frame.value(u"event"_s).toString(), u"job_progress"_s);
        EXPECT_EQ(frame.value(u"job_id"_s).toString(), mine);
        EXPECT_TRUE(frame.value(u"progress"_s).isDouble());
        EXPECT_EQ(frame.value(u"metadata"_s).toObject().value(u"feature"_s).toString(), u"content_flow_carousel"_s);
        stages << frame.value(u"stage"_s).toString();
    }
    // Says that the job reported this stage at some point, without fixing how many frames there
    // are or in what order they come.
    EXPECT_TRUE(stages.contains(u"painting"_s)) << stages.join(u',').toStdString();
    // Cuts the first connection while the locals that its handlers write to still exist.
    socket.abort();

    // A valid token for a path of someone else is closed as a policy violation.
    QWebSocket foreign;
    bool closed = false;
    QObject::connect(&foreign, &QWebSocket::disconnected, [&] { closed = true; });
    QNetworkRequest other(QUrl(wsUrl(stranger.uid)));
    other.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    foreign.open(other);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // This code, 1008, travels in a WebSocket close frame. The upgrade itself is therefore
    // accepted, and the refusal follows on the open connection.
    EXPECT_EQ(foreign.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
}

TEST_F(ContentFlowRoutes, ProjectResultsCanTeachASkill)
{
    const auto done = generate(u"linkedin_post"_s);
    const auto id = done.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    // The table name is taken from the generation's own answer, so the two routes have to agree on
    // it. The stranger sends the same values below and must be told that the record does not
    // exist.
    const auto skill = call("POST", u"/content-flow/records/create-skill"_s, owner,
                            {{u"table"_s, done.value(u"table"_s)}, {u"record_id"_s, id}});
    EXPECT_EQ(skill.status, 200) << skill.body.toStdString();
    EXPECT_EQ(call("POST", u"/content-flow/records/create-skill"_s, stranger,
                   {{u"table"_s, done.value(u"table"_s)}, {u"record_id"_s, id}}).status, 404);
}

// Sends a description with attached material and skill instructions appended to it, and checks
// that just the user's request and answers shape the post.
TEST_F(ContentFlowRoutes, TheWizardsAnswersShapeThePostAndScaffoldingNeverReachesIt)
{
    const QString request = u"Create a 30s viral TikTok breakdown from this product demo with fast-paced cuts"_s;
    // What follows the request is the kind of text added around it: a file's content and a block
    // of instructions. Words from both parts are looked for in the finished post.
    const QString described = request
        + u"\n\n--- Attached Reference Materials ---\n\n[File: notes.txt (TXT)]\nContent:\nSECRET_PLAN draft\n"_s
          u"\n\n\n---\n# Active Skills & Authoritative Instructions\n## Skill: Brand Voice\nAlways shout\n"_s;
    const auto post = [&](const QJsonObject &answers, const QJsonObject &aiAnswers) {
        const auto answer = call("POST", u"/content-flow/generate"_s, owner,
                                 {{u"description"_s, described}, {u"content_type"_s, u"instagram_post"_s},
                                  {u"answers"_s, answers}, {u"ai_answers"_s, aiAnswers}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"records"_s).toArray().first().toObject();
    };

    // Hashtags are switched off here, which is what allows "#" to stand among the forbidden
    // strings below.
    const auto plain = post({{u"tone"_s, u"Professional"_s}, {u"include_hashtags"_s, false}},
                            {{u"Who is this for?"_s, u"busy shop owners"_s}});
    const QString text = plain.value(u"text"_s).toString();
    // The title may begin with the request's own words. The hook, the first line of the text, is
    // held to a stricter rule below.
    EXPECT_TRUE(plain.value(u"title"_s).toString().startsWith(u"Create a 30s viral TikTok"_s));
    for (const char *leak : {"Attached", "SECRET_PLAN", "Active Skills", "Always shout", "notes.txt", "---", "#"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(leak))) << leak << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(u"busy shop owners"_s)) << text.toStdString();
    // The hook names the subject; it does not repeat the request.
    const QString hook = text.section(u'\n', 0, 0);
    EXPECT_FALSE(hook.contains(request)) << hook.toStdString();
    EXPECT_LT(hook.size(), 80) << hook.toStdString();

    // Tags on: short one-word tags, as many as the platform takes, none from the attachments.
    const auto tagged = post({{u"tone"_s, u"Bold"_s}, {u"include_hashtags"_s, true}}, {});
    // The tags are expected on the last line of the text. Splitting without empty parts tolerates
    // extra spaces between them.
    const QString tags = tagged.value(u"text"_s).toString().section(u'\n', -1);
    const QStringList list = tags.split(u' ', Qt::SkipEmptyParts);
    ASSERT_FALSE(list.isEmpty()) << tagged.value(u"text"_s).toString().toStdString();
    EXPECT_LE(list.size(), 6);
    for (const QString &tag : list) {
        EXPECT_TRUE(tag.startsWith(u'#')) << tag.toStdString();
        // 21 characters are the "#" and a tag of up to 20.
        EXPECT_LE(tag.size(), 21) << tag.toStdString();
        // Case is ignored because a tag may change it: SECRET_PLAN could otherwise slip through as
        // #SecretPlan.
        EXPECT_FALSE(tag.contains(u"Secret"_s, Qt::CaseInsensitive)) << tag.toStdString();
    }
    // A bold tone speaks differently from a professional one.
    EXPECT_NE(tagged.value(u"text"_s).toString().section(u'\n', 0, 0), hook);
}

TEST_F(ContentFlowRoutes, EveryTopicReadsWholeInPostsAndCarousels)
{
    // Each topic is generated in three formats, so one request is made per pair. The status is
    // asserted, which ends the whole test at the first request that fails.
    for (const TopicCase &c : topicCases()) {
        for (const auto &type : {u"instagram_post"_s, u"linkedin_carousel"_s, u"x_post"_s}) {
            const auto answer = call("POST", u"/content-flow/generate"_s, owner,
                                     {{u"description"_s, c.topic}, {u"content_type"_s, type}, {u"workspace_id"_s, workspace}});
            ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
            const auto record = answer.object().value(u"records"_s).toArray().first().toObject();
            const auto text = record.value(u"text"_s).toString();
            // The list of faults is compared with an empty string, so a failing check prints the
            // faults themselves along with the text. The word "studio" is the fixture's workspace
            // name in lower case.
            EXPECT_EQ(listed(faultsOf(text, c, 1, {u"studio"_s})), "") << c.name << " " << type.toStdString() << ":\n"
                                                                          << text.toStdString();
        }
    }
}

TEST_F(ContentFlowRoutes, AShortVideoIsUpright)
{
    // Both tools are looked up on the path first, and without them the test is skipped rather than
    // failed.
    if (QStandardPaths::findExecutable(u"ffmpeg"_s).isEmpty() || QStandardPaths::findExecutable(u"ffprobe"_s).isEmpty())
        GTEST_SKIP() << "needs ffmpeg and ffprobe";
    const auto started = generate(u"tiktok_video"_s);
    const auto jobId = started.value(u"job_id"_s).toString();
    const auto recordId = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());
    // The wait is twice as long as for a carousel, as the video has to be encoded.
    ASSERT_TRUE(waitUntil([&] { return jobStatus(jobId) == u"completed"_s; }, std::chrono::seconds(120)));
    const QUrl link(projectRecord(recordId).value(u"video_url"_s).toString());
    QProcess probe;
    // Asks for the width and height of the first video stream alone. The csv form without a
    // section name prints them as bare numbers joined by a comma.
    probe.start(QStandardPaths::findExecutable(u"ffprobe"_s),
                {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s, u"stream=width,height"_s,
                 u"-of"_s, u"csv=p=0"_s, QDir(backend.server().uploadsDir()).filePath(link.fileName())});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // Width comes before height: 720 by 1280 is upright, in a ratio of 9 to 16.
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "720,1280");
}

// Words are painted in a family the machine has: a missing one draws every letter as the same
// box, so two words of one length would give one picture.
TEST(CarouselSlidePainter, WritesItsWordsInAFontTheMachineHas)
{
    EXPECT_TRUE(QFontDatabase::hasFamily(backend::picture::textFamily())) << backend::picture::textFamily().toStdString();
    const QSize size(540, 675);
    const auto slide = [&](const QString &heading, const QString &text) {
        return QImage::fromData(backend::picture::paintSlide({.heading = heading, .text = text}, size));
    };
    // A slide without words serves as the baseline. Differing from it proves that something was
    // written, and the two worded slides differing from each other proves that the letters matter.
    const auto blank = slide({}, {});
    const auto tides = slide(u"Tides"_s, u"Rock pools fill twice a day"_s);
    const auto waves = slide(u"Waves"_s, u"Kelp beds calm every swell"_s);
    // Bytes that cannot be decoded give a null image, so this comes before the comparisons, which
    // would otherwise say nothing about the words.
    ASSERT_FALSE(blank.isNull() || tides.isNull() || waves.isNull());
    EXPECT_NE(tides, blank);
    EXPECT_NE(tides, waves);
}

// Each slide carries its words on the workspace's brand colour, and no two slides are alike.
TEST_F(ContentFlowRoutes, CarouselSlidesCarryTheirTextOnTheBrandsColour)
{
    const QColor brand(0xFF, 0x6A, 0x00);
    // The colour is sent as "#ff6a00", the form that name() gives, and it has to be set before the
    // carousel is generated.
    ASSERT_EQ(call("PATCH", u"/workspaces/"_s + workspace, owner, {{u"brand_color"_s, brand.name()}}).status, 200);
    const auto started = generate(u"instagram_carousel"_s, workspace);
    const auto jobId = started.value(u"job_id"_s).toString();
    const auto recordId = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
    // The server's clock moves on by a minute while the job is under way, and the job must still
    // complete.
    backend.server().clock().advance(std::chrono::seconds(60));
    ASSERT_TRUE(waitUntil([&] { return jobStatus(jobId) == u"completed"_s; }, std::chrono::seconds(60)));
    const auto zip = call("GET", zipPath(u"social_posts"_s, recordId), owner);
    ASSERT_EQ(zip.status, 200) << zip.body.toStdString();
    const auto slides = zip_archive::read(zip.body).entries;
    ASSERT_EQ(slides.size(), 5);
    QList<QByteArray> seen;
    for (const auto &slide : slides) {
        // In this format each pixel is a 32-bit value with its alpha set to 0xff, so it can be
        // compared directly with brand.rgb() and with the white from qRgb().
        const QImage image = QImage::fromData(slide.bytes).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(1080, 1350));
        qint64 onBrand = 0;
        qint64 ink = 0;
        // Reads every second pixel in both directions, which gives 540 * 675 = 364,500 samples for
        // a slide of 1080 by 1350.
        for (int y = 0; y < image.height(); y += 2) {
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); x += 2) {
                // Each comparison adds 0 or 1. Just exact matches count, so the blended pixels at
                // the edges of letters belong to neither sum.
                onBrand += line[x] == brand.rgb();
                ink += line[x] == qRgb(255, 255, 255);
            }
        }
        const qint64 sampled = qint64(image.width() / 2) * (image.height() / 2);
        // More than half of the samples must be exactly the brand colour, which means more than
        // 182,250 of them.
        EXPECT_GT(onBrand * 2, sampled) << slide.name.toStdString();
        // Glyphs: far more than a stray pixel, far less than a filled box.
        EXPECT_GT(ink * 200, sampled) << slide.name.toStdString();
        EXPECT_LT(ink * 4, sampled) << slide.name.toStdString();
        // Compares the encoded files byte for byte with the slides before this one, so a repeated
        // slide is caught wherever it stands.
        EXPECT_FALSE(seen.contains(slide.bytes)) << slide.name.toStdString();
        seen.append(slide.bytes);
    }
}
