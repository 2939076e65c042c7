/*
 * Drives the creative routes (shorts jobs, B-roll timelines, storyboards, briefs, voice clones,
 * profile audits) over HTTP against a backend running inside the test process, and checks the
 * timeline export helpers directly. One fixture makes three users with falling rights to one
 * workspace, and the tests send requests as each of them, reading mostly status codes and JSON.
 * Jobs depend on the backend's own clock, so a test starts a job, moves that clock with advance(),
 * then waits in ended() until the engine has caught up. Exports and generated texts are taken
 * apart again and compared with the scenes or topic they came from.
 */
#include "http_client.h"
#include "written_text.h"

#include "clock.h"
#include "generate/timeline_export.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/post_store.h"
#include "store/workspace_store.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// Owner made the workspace, reader holds a "read" share of it and stranger has no tie to it. Most
// permission checks below rest on these three roles, so a change to the share in SetUp() shifts
// the expected status codes.
class CreativeRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        const QJsonObject fields{{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s},
                                 {u"niche"_s, u"sourdough"_s}};
        // The name, brand and niche given here come back later: the audit test expects a bio
        // naming sourdough to score higher, and the topic test lists these words as brand nouns.
        workspace = call("POST", u"/workspaces/create"_s, owner, fields).object().value(u"id"_s).toString();
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs with an empty
        // id in its paths.
        ASSERT_FALSE(workspace.isEmpty());
        backend::WorkspaceStore(backend.server().database())
            .share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
        // The tick runs in real time while job progress follows the backend clock. A 5 ms tick
        // lets a job be finished soon after advance() has moved the clock past its end.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    }
    // Undoes what advance() did to the clock. gtest runs this after a fatal assertion in the test
    // body too.
    void TearDown() override { backend.server().clock().reset(); }

    // Signs each request with the user's own token. The body is sent for POST and PATCH alone and
    // ignored for other verbs; a POST without one still sends "{}" with a JSON content type, which
    // the export calls rely on.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        if (verb == "POST" || verb == "PATCH") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Builds the multipart form by hand, so a test controls the exact bytes. The part is declared
    // audio/mpeg whatever the sample holds, and its file name carries a directory path, so a route
    // must cope with both.
    Answer upload(const User &who, const QByteArray &name, const QByteArray &sample)
    {
        // This text must not occur in a sample, because the form would then be split at the wrong
        // place.
        const QByteArray boundary = "creative-boundary";
        QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n" + name + "\r\n";
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"sample_file\"; filename=\"../../x.mp3\"\r\n"
                "Content-Type: audio/mpeg\r\n\r\n" + sample + "\r\n--" + boundary + "--\r\n";
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("multipart/form-data; boundary=" + boundary))};
        return http.send("POST", backend.baseUrl() + u"/voice/clone"_s, body, headers);
    }
    // Uses EXPECT because gtest's ASSERT macros work only in functions returning void. After a
    // failed read the test goes on with whatever object the answer gives.
    QJsonObject job(const QString &id, const User &who)
    {
        const auto answer = call("GET", u"/jobs/"_s + id, who);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }
    // Waits, reading nothing through the API, until the job has ended on its own.
    QJsonObject ended(const QString &id, const User &who)
    {
        // The engine is asked directly inside the process, so the wait itself sends no request
        // that could push the job along. Call advance() far enough first, or the wait runs out;
        // the final record is then read through the API like any client would.
        auto &jobs = backend.server().context().jobs;
        EXPECT_TRUE(testing_support::waitUntil([&] {
            const auto found = jobs.find(id, who.uid);
            return found && backend::jobs::JobEngine::isEnded(found->value(u"status"_s).toString());
        })) << "job " << id.toStdString() << " did not end";
        return job(id, who);
    }
    // Moves only the backend's clock and returns at once; no real time passes. Work done by the
    // engine's tick may therefore still be pending afterwards, which is why finished jobs are
    // fetched through ended().
    void advance(int seconds) { backend.server().clock().advance(std::chrono::seconds(seconds)); }
    // Starts the job as the owner with saving switched on, so a finished job also leaves a draft.
    // If the answer has no "job_id", the returned string is empty.
    QString startShorts(const QString &topic)
    {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"topic"_s, topic}, {u"target_platform"_s, u"tiktok"_s},
                               {u"duration_seconds"_s, 30}, {u"auto_save_deliverable"_s, true}};
        const auto answer = call("POST", u"/pipeline/shorts-factory"_s, owner, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"job_id"_s).toString();
    }

    // Declared before the HTTP client, so the client is destroyed first and the backend outlives
    // it.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, reader, stranger;
    QString workspace;
};

} // namespace

TEST_F(CreativeRoutes, ShortsJobMovesThroughStagesToARealFile)
{
    const auto id = startShorts(u"proofing dough"_s);
    ASSERT_FALSE(id.isEmpty());
    auto record = job(id, owner);
    EXPECT_EQ(record.value(u"status"_s).toString(), u"queued"_s);
    EXPECT_EQ(record.value(u"stage"_s).toString(), u"queued"_s);
    // isNull() is false for a missing key, so the record must carry "result_url" with an explicit
    // null before there is a result.
    EXPECT_TRUE(record.value(u"result_url"_s).isNull());

    // Two seconds put the job inside its first working stage, where progress lies strictly between
    // 0 and 100. The further 30 below bring the clock to about 32 seconds after the start, past
    // the end of the job.
    advance(2);
    record = job(id, owner);
    EXPECT_EQ(record.value(u"status"_s).toString(), u"processing"_s);
    EXPECT_EQ(record.value(u"stage"_s).toString(), u"scripting"_s);
    const int early = record.value(u"progress"_s).toInt();
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 100);

    advance(30);
    record = ended(id, owner);
    EXPECT_EQ(record.value(u"status"_s).toString(), u"completed"_s);
    EXPECT_EQ(record.value(u"progress"_s).toInt(), 100);
    const auto result = record.value(u"meta"_s).toObject().value(u"result"_s).toObject();
    EXPECT_FALSE(result.value(u"caption"_s).toString().isEmpty());
    EXPECT_EQ(result.value(u"script"_s).toArray().size(), 4);
    // The result link is a painted picture the storage routes serve.
    const auto url = record.value(u"result_url"_s).toString();
    ASSERT_TRUE(url.startsWith(backend.baseUrl() + u"/uploads/"_s)) << url.toStdString();
    const auto file = http.get(url);
    EXPECT_EQ(file.status, 200);
    // The first four bytes of the PNG signature. Checking them shows that the link gives real
    // image data and not an error page sent with status 200.
    EXPECT_TRUE(file.body.startsWith("\x89PNG"));
    // The deliverable was saved as a draft of the workspace.
    EXPECT_FALSE(result.value(u"deliverable_post_id"_s).toString().isEmpty());
    // Reading again does not make the result twice.
    EXPECT_EQ(job(id, owner).value(u"result_url"_s).toString(), url);
}

TEST_F(CreativeRoutes, CancelListAndActiveAreTheCallersOwn)
{
    const auto first = startShorts(u"first"_s);
    const auto second = startShorts(u"second"_s);
    auto active = call("GET", u"/jobs/active?feature=shorts_factory"_s, owner).object();
    // Both jobs are unfinished here, so the active one is the job started last.
    EXPECT_EQ(active.value(u"id"_s).toString(), second);

    // To a stranger a foreign job looks like one that does not exist: 404 for both reading and
    // cancelling. The owner's cancel just after succeeds, which shows the stranger's attempt
    // changed nothing.
    EXPECT_EQ(call("POST", u"/jobs/"_s + second + u"/cancel"_s, stranger).status, 404);
    EXPECT_EQ(call("GET", u"/jobs/"_s + second, stranger).status, 404);
    EXPECT_EQ(call("POST", u"/jobs/"_s + second + u"/cancel"_s, owner).status, 200);
    // A cancelled job counts as ended, so cancelling it again is a conflict and not a silent
    // success.
    EXPECT_EQ(call("POST", u"/jobs/"_s + second + u"/cancel"_s, owner).status, 409);
    // Sixty seconds would have completed either job. The cancelled one must stay cancelled without
    // a result, while the other runs to its end undisturbed.
    advance(60);
    EXPECT_EQ(job(second, owner).value(u"status"_s).toString(), u"cancelled"_s);
    EXPECT_TRUE(job(second, owner).value(u"result_url"_s).isNull());
    EXPECT_EQ(ended(first, owner).value(u"status"_s).toString(), u"completed"_s);
    // A finished job cannot be cancelled, and nothing runs any more.
    EXPECT_EQ(call("POST", u"/jobs/"_s + first + u"/cancel"_s, owner).status, 409);
    // With nothing running the route answers the JSON value null, which is no object, so the raw
    // body is compared.
    EXPECT_EQ(call("GET", u"/jobs/active?feature=shorts_factory"_s, owner).body.trimmed(), "null");

    // The first job ended after the second was cancelled, yet the second is listed first: the
    // order goes by when jobs were started, not when they ended.
    const auto list = call("GET", u"/jobs?limit=1"_s, owner).object().value(u"jobs"_s).toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value(u"id"_s).toString(), second);
    EXPECT_TRUE(call("GET", u"/jobs"_s, stranger).object().value(u"jobs"_s).toArray().isEmpty());
    // A limit of zero is refused as invalid input; it does not mean an empty list.
    EXPECT_EQ(call("GET", u"/jobs?limit=0"_s, owner).status, 422);

    const auto test = call("POST", u"/jobs/test-render"_s, owner,
                           QJsonObject{{u"feature"_s, u"shorts_factory"_s}, {u"title"_s, u"Queue check"_s}});
    EXPECT_EQ(test.status, 200);
    EXPECT_EQ(test.object().value(u"job"_s).toObject().value(u"title"_s).toString(), u"Queue check"_s);
    EXPECT_EQ(call("POST", u"/jobs/test-render"_s, owner, QJsonObject{{u"feature"_s, u"nope"_s}}).status, 422);
}

TEST_F(CreativeRoutes, EveryWorkspaceRouteChecksTheCallersRight)
{
    const QJsonObject shorts{{u"workspace_id"_s, workspace}, {u"topic"_s, u"x"_s}};
    const QJsonObject broll{{u"workspace_id"_s, workspace}, {u"script"_s, u"One. Two."_s}};
    // One request and the status it must get. The user is held as a pointer to a fixture member,
    // so rows carry no copies of the accounts.
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QJsonObject body;
        const User *who;
        int status;
    };
    const QString profile = u"/profile/"_s + workspace + u"/linkedin"_s;
    // A reader gets 200 for reading and 403 for changing, since the workspace is visible to them.
    // A stranger gets 404 in both cases, as if the workspace did not exist. The owner's rows keep
    // rights out of the way and test input: an unknown platform is 404 when it is part of the path
    // but 422 when it stands in the body.
    const Case cases[] = {
        {"reader starts shorts", "POST", u"/pipeline/shorts-factory"_s, shorts, &reader, 403},
        {"stranger starts shorts", "POST", u"/pipeline/shorts-factory"_s, shorts, &stranger, 404},
        {"reader assembles", "POST", u"/b-roll/assemble"_s, broll, &reader, 403},
        {"stranger lists timelines", "GET", u"/b-roll/timelines/"_s + workspace, {}, &stranger, 404},
        {"reader lists timelines", "GET", u"/b-roll/timelines/"_s + workspace, {}, &reader, 200},
        {"stranger audits", "GET", profile + u"/audit"_s, {}, &stranger, 404},
        {"reader audits", "GET", profile + u"/audit"_s, {}, &reader, 200},
        {"reader generates bios", "POST", profile + u"/generate"_s, {}, &reader, 403},
        {"reader applies", "POST", profile + u"/apply"_s, QJsonObject{{u"text"_s, u"Hi"_s}}, &reader, 403},
        {"unknown platform", "GET", u"/profile/"_s + workspace + u"/myspace/audit"_s, {}, &owner, 404},
        {"stranger's storyboard brand", "POST", u"/storyboard/generate"_s,
         QJsonObject{{u"topic"_s, u"t"_s}, {u"workspace_id"_s, workspace}}, &stranger, 404},
        {"storyboard without topic", "POST", u"/storyboard/generate"_s, {}, &owner, 422},
        {"brief with unknown platform", "POST", u"/pipeline/brief"_s,
         QJsonObject{{u"topic_or_brief"_s, u"t"_s}, {u"target_platforms"_s, QJsonArray{u"fax"_s}}}, &owner, 422},
    };
    for (const auto &c : cases)
        EXPECT_EQ(call(c.verb, c.path, *c.who, c.body).status, c.status) << c.name;

    // The table never assembles a timeline successfully, so the owner makes one here for the
    // export checks.
    const auto assembled = call("POST", u"/b-roll/assemble"_s, owner, broll);
    ASSERT_EQ(assembled.status, 200) << assembled.body.toStdString();
    const auto made = assembled.object().value(u"timeline"_s).toObject();
    const QString exportPath = u"/b-roll/timeline/"_s + made.value(u"id"_s).toString() + u"/export-edl"_s;
    EXPECT_EQ(call("POST", exportPath, stranger).status, 404);
    // Exporting is a POST but needs only the right to read, unlike assembling.
    EXPECT_EQ(call("POST", exportPath, reader).status, 200);
}

// The history names each timeline: the same opening words assembled again (another pacing or
// ratio) get a number, in the answer and in the list alike.
TEST_F(CreativeRoutes, TimelinesOfOneOpeningKeepTitlesOfTheirOwn)
{
    // Only the first sentence becomes the title, and the pacing is not part of it, so all three
    // timelines would be called the same without the numbering.
    const QString script = u"Meet the next generation creator system. Export it anywhere."_s;
    QStringList answered;
    for (const auto &pacing : {u"fast"_s, u"dynamic"_s, u"cinematic"_s}) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"pacing"_s, pacing}, {u"script"_s, script}};
        const auto assembled = call("POST", u"/b-roll/assemble"_s, owner, body);
        ASSERT_EQ(assembled.status, 200) << assembled.body.toStdString();
        answered.append(assembled.object().value(u"timeline"_s).toObject().value(u"title"_s).toString());
    }
    // The first keeps the bare title and counting starts at "(2)", so an earlier timeline is not
    // renamed when a later one arrives.
    EXPECT_EQ(answered, (QStringList{u"Meet the next generation creator system."_s,
                                     u"Meet the next generation creator system. (2)"_s,
                                     u"Meet the next generation creator system. (3)"_s}));
    QStringList listed;
    // The list comes newest first; prepending turns it round to the order in which the timelines
    // were made, so it can be compared with the answers.
    for (const auto &entry : call("GET", u"/b-roll/timelines/"_s + workspace, owner).object().value(u"timelines"_s).toArray())
        listed.prepend(entry.toObject().value(u"title"_s).toString());
    EXPECT_EQ(listed, answered);
}

TEST_F(CreativeRoutes, StoryboardScenesCoverTheWholeDuration)
{
    const QJsonObject body{{u"topic"_s, u"cold proofing"_s}, {u"pacing"_s, u"dynamic"_s}, {u"aspect_ratio"_s, u"9:16"_s},
                           {u"scene_count"_s, 5}, {u"workspace_id"_s, workspace}};
    const auto board = call("POST", u"/storyboard/generate"_s, owner, body).object();
    const auto scenes = board.value(u"scenes"_s).toArray();
    ASSERT_EQ(scenes.size(), 5);
    // Five dynamic scenes of 4 to 5 seconds each.
    EXPECT_DOUBLE_EQ(board.value(u"total_duration_seconds"_s).toDouble(), 22.7);
    // The display does not drop the fraction: 22.7 seconds shows as 0:23, where cutting it off
    // would give 0:22.
    EXPECT_EQ(board.value(u"total_duration_display"_s).toString(), u"0:23"_s);
    // Starts at 0 and then holds the end of the scene before, so the loop proves that the first
    // scene begins at zero and that no gap or overlap follows. The last end must equal the total.
    double previousEnd = 0;
    for (const auto &value : scenes) {
        const auto scene = value.toObject();
        EXPECT_DOUBLE_EQ(scene.value(u"start_seconds"_s).toDouble(), previousEnd);
        previousEnd = scene.value(u"end_seconds"_s).toDouble();
        // The picture is fetched without a token, so the link has to work on its own, as it would
        // in an image element.
        EXPECT_EQ(http.get(scene.value(u"visual_url"_s).toString()).status, 200);
    }
    EXPECT_DOUBLE_EQ(previousEnd, 22.7);
    EXPECT_EQ(scenes.first().toObject().value(u"role"_s).toString(), u"Hook"_s);
    EXPECT_EQ(scenes.last().toObject().value(u"role"_s).toString(), u"Call to Action"_s);
}

TEST_F(CreativeRoutes, RegeneratedSceneComesWithItsPicture)
{
    // With the target "visual" only the picture side may change: the narration has to come back
    // word for word, while the new prompt keeps the current one as its beginning and adds an
    // angle.
    const QJsonObject body{{u"scene_id"_s, 2}, {u"topic"_s, u"rye"_s}, {u"current_prompt"_s, u"a loaf"_s},
                           {u"current_narration"_s, u"Bake."_s}, {u"target"_s, u"visual"_s}};
    const auto answer = call("POST", u"/storyboard/regenerate-scene"_s, owner, body);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto scene = answer.object();
    EXPECT_EQ(scene.value(u"scene_id"_s).toInt(), 2);
    EXPECT_EQ(scene.value(u"narration"_s).toString(), u"Bake."_s);
    EXPECT_TRUE(scene.value(u"visual_prompt"_s).toString().startsWith(u"a loaf, new angle: "_s));
    EXPECT_TRUE(http.get(scene.value(u"visual_url"_s).toString()).body.startsWith("\x89PNG"));
    EXPECT_EQ(call("POST", u"/storyboard/regenerate-scene"_s, owner, QJsonObject{{u"topic"_s, u"rye"_s}}).status, 422);
}

TEST_F(CreativeRoutes, TimelineExportsAreWellFormed)
{
    // The script is picked to be awkward for the exporters: "&" and "<basics>" need escaping in
    // XML, and the sentences end in a full stop, an exclamation mark and the end of the text. At
    // fast pacing each of the three becomes one scene.
    const QJsonObject body{{u"workspace_id"_s, workspace}, {u"pacing"_s, u"fast"_s}, {u"aspect_ratio"_s, u"16:9"_s},
                           {u"script"_s, u"Bread & butter <basics> matter. Score the loaf deep!\nBake it hot."_s}};
    const auto assembled = call("POST", u"/b-roll/assemble"_s, owner, body);
    ASSERT_EQ(assembled.status, 200) << assembled.body.toStdString();
    const auto timeline = assembled.object().value(u"timeline"_s).toObject();
    const auto scenes = timeline.value(u"scenes"_s).toArray();
    ASSERT_EQ(scenes.size(), 3);
    EXPECT_EQ(timeline.value(u"scene_count"_s).toInt(), 3);
    // Every clip is a picture of its own that the storage routes serve.
    QSet<QString> links;
    for (const auto &scene : scenes) {
        const auto link = scene.toObject().value(u"thumbnail_url"_s).toString();
        links.insert(link);
        EXPECT_TRUE(http.get(link).body.startsWith("\x89PNG")) << link.toStdString();
    }
    EXPECT_EQ(links.size(), 3);

    const auto exported = call("POST", u"/b-roll/timeline/"_s + timeline.value(u"id"_s).toString() + u"/export-edl"_s, owner).object();
    EXPECT_TRUE(exported.value(u"filename_edl"_s).toString().endsWith(u".edl"_s));
    EXPECT_TRUE(exported.value(u"filename_fcpxml"_s).toString().endsWith(u".fcpxml"_s));

    const auto edl = exported.value(u"edl"_s).toString();
    EXPECT_TRUE(edl.startsWith(u"TITLE: "_s));
    // One event line of the edit list: a three-digit number, the reel, V for video, C for a cut,
    // then source in, source out, record in and record out. Captures 4 and 5 are the record pair.
    // The multiline option lets ^ and $ match at each line and not just at the ends of the text.
    static const QRegularExpression event(
        u"^(\\d{3})  \\S+\\s+V     C        (\\d\\d:\\d\\d:\\d\\d:\\d\\d) (\\d\\d:\\d\\d:\\d\\d:\\d\\d) "
        "(\\d\\d:\\d\\d:\\d\\d:\\d\\d) (\\d\\d:\\d\\d:\\d\\d:\\d\\d)$"_s, QRegularExpression::MultilineOption);
    int events = 0;
    QString lastRecordOut;
    for (auto it = event.globalMatch(edl); it.hasNext();) {
        const auto match = it.next();
        ++events;
        EXPECT_EQ(match.captured(1).toInt(), events);
        // The first event has no predecessor, so its start is not compared with anything.
        if (!lastRecordOut.isEmpty()) {
            EXPECT_EQ(match.captured(4), lastRecordOut);  // cuts follow one another without a gap
        }
        lastRecordOut = match.captured(5);
    }
    // Without this count, a change in the column layout would leave the expression matching
    // nothing and the loop above passing without one check.
    EXPECT_EQ(events, 3);

    // One pass serves both formats: FCPXML names its clips "asset-clip" and the Premiere file
    // "clipitem", and the values found in FCPXML alone are checked only for that key.
    for (const auto &key : {u"fcpxml"_s, u"premiere_xml"_s}) {
        QXmlStreamReader xml(exported.value(key).toString());
        int clips = 0;
        QString notes, version, hook;
        QStringList markers;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && (xml.name() == u"asset-clip"_s || xml.name() == u"clipitem"_s))
                ++clips;
            // readElementText() returns the text with entities resolved and moves on to the
            // closing tag. A nested element inside the note would raise a reader error, which the
            // check after the loop reports.
            if (xml.isStartElement() && xml.name() == u"note"_s)
                notes += xml.readElementText();
            if (xml.isStartElement() && xml.name() == u"fcpxml"_s)
                version = xml.attributes().value(u"version"_s).toString();
            if (xml.isStartElement() && xml.name() == u"marker"_s)
                markers << xml.attributes().value(u"value"_s).toString();
            // In FCPXML a "text-style" with "ref" wraps the visible text of a title, while the one
            // inside a style definition has no "ref" and no words. Only the first kind adds to the
            // hook.
            if (xml.isStartElement() && xml.name() == u"text-style"_s && xml.attributes().hasAttribute(u"ref"_s))
                hook += xml.readElementText();
        }
        if (key == u"fcpxml"_s) {
            // What the setup guide promises: FCPXML 1.10 with markers and the hook as a title.
            EXPECT_EQ(version, u"1.10"_s);
            // Fatal on purpose, since markers[0] is read right after.
            ASSERT_EQ(markers.size(), 3);
            EXPECT_TRUE(markers[0].startsWith(u"Scene 1 · "_s)) << markers[0].toStdString();
            EXPECT_TRUE(markers[0].contains(u"SFX: "_s)) << markers[0].toStdString();
            EXPECT_EQ(hook, scenes[0].toObject().value(u"overlay_text"_s).toString());
        }
        // atEnd() also turns true when parsing fails, so the loop stops quietly on broken XML;
        // only hasError() tells the two endings apart.
        EXPECT_FALSE(xml.hasError()) << key.toStdString() << ": " << xml.errorString().toStdString();
        EXPECT_EQ(clips, 3) << key.toStdString();
        if (key == u"fcpxml"_s) {
            // The reader has already unescaped the text, so finding the original characters shows
            // they were escaped exactly once.
            EXPECT_TRUE(notes.contains(u"Bread & butter <basics> matter."_s));
        }
    }

    // Exporting must not store another timeline, and the reader sees the one the owner made.
    const auto listed = call("GET", u"/b-roll/timelines/"_s + workspace, reader).object().value(u"timelines"_s).toArray();
    ASSERT_EQ(listed.size(), 1);
}

// Each scene runs as long as the pacing's label promises ("Fast (2-3s)", "Dynamic (4-5s)",
// "Deep (6-8s)"), and the storyboard's runtime is the sum of its scenes.
TEST_F(CreativeRoutes, StoryboardRolesFollowTheFrameworkAndEveryPacingIsTaken)
{
    // A framework with its expected roles in order, and the bounds in seconds for each scene. With
    // four scenes at 2 to 3 seconds, for example, the whole board lies between 8 and 12.
    struct Case {
        const char *framework;
        const char *pacing;
        QStringList roles;
        double shortest, longest;
    };
    const Case cases[] = {
        {"hook_problem_solution_cta", "fast", {u"Hook"_s, u"The Problem"_s, u"The Solution"_s, u"Call to Action"_s}, 2, 3},
        {"product_showcase", "dynamic",
         {u"Unboxing Teaser"_s, u"Friction Contrast"_s, u"Hero Feature"_s, u"Call to Action"_s}, 4, 5},
        {"storytelling_arc", "cinematic",
         {u"Inciting Incident"_s, u"The Struggle"_s, u"The Breakthrough"_s, u"Transformation"_s}, 6, 8},
        {"educational_explainer", "fast", {u"The Myth"_s, u"The Truth"_s, u"The Mechanism"_s, u"The One Rule"_s}, 2, 3},
    };
    for (const auto &c : cases) {
        // The workspace is sent as an explicit null, which has to be accepted like a storyboard
        // without any brand.
        const QJsonObject body{{u"topic"_s, u"rye"_s}, {u"framework"_s, QString::fromLatin1(c.framework)},
                               {u"pacing"_s, QString::fromLatin1(c.pacing)}, {u"scene_count"_s, 4},
                               {u"workspace_id"_s, QJsonValue()}};
        const auto answer = call("POST", u"/storyboard/generate"_s, owner, body);
        ASSERT_EQ(answer.status, 200) << c.framework << answer.body.toStdString();
        QStringList roles;
        double total = 0;
        for (const auto &value : answer.object().value(u"scenes"_s).toArray()) {
            const auto scene = value.toObject();
            roles << scene.value(u"role"_s).toString();
            const double seconds = scene.value(u"duration_seconds"_s).toDouble();
            EXPECT_GE(seconds, c.shortest) << c.framework;
            EXPECT_LE(seconds, c.longest) << c.framework;
            // "total" still holds the sum of the scenes before this one, so it is the expected
            // start. The tolerance of 0.05 absorbs rounding in the sent numbers.
            EXPECT_NEAR(scene.value(u"start_seconds"_s).toDouble(), total, 0.05) << c.framework;
            total += seconds;
        }
        EXPECT_EQ(roles, c.roles) << c.framework;
        EXPECT_NEAR(answer.object().value(u"total_duration_seconds"_s).toDouble(), total, 0.05) << c.framework;
    }
    // An unknown pacing is refused, not replaced by a default.
    EXPECT_EQ(call("POST", u"/storyboard/generate"_s, owner,
                   QJsonObject{{u"topic"_s, u"rye"_s}, {u"pacing"_s, u"medium"_s}}).status, 422);
}

// A cut runs about as long as its pacing says ("Fast (~2s)", "Dynamic (~3s)", "Cinematic (~5s)"),
// short sentences joining into one cut and long ones cut into several.
TEST_F(CreativeRoutes, BRollCutsRunAsLongAsThePacingSays)
{
    struct Case {
        const char *pacing;
        double seconds;
    };
    // Holds both extremes: a second sentence too long for one fast cut, and "It is fast. It is
    // simple.", which are too short to stand alone at a slower pacing.
    const QString script = u"Meet the next-generation creator operating system. Turn raw voiceover scripts into "
                           "synchronized multi-track B-roll edits in seconds. Export directly to Premiere Pro and "
                           "DaVinci Resolve. It is fast. It is simple. Try it today with your own team."_s;
    for (const Case &c : {Case{"fast", 2.0}, Case{"dynamic", 3.0}, Case{"cinematic", 5.0}}) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"script"_s, script},
                               {u"pacing"_s, QString::fromLatin1(c.pacing)}, {u"aspect_ratio"_s, u"16:9"_s}};
        const auto answer = call("POST", u"/b-roll/assemble"_s, owner, body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto scenes = answer.object().value(u"timeline"_s).toObject().value(u"scenes"_s).toArray();
        // With a single scene the loop below would check nothing, because it leaves out the last
        // one.
        ASSERT_GE(scenes.size(), 2) << c.pacing;
        double total = 0;
        for (const auto &scene : scenes)
            total += scene.toObject().value(u"duration"_s).toDouble();
        // Every cut but the last (which takes what is left) near the pacing's length.
        for (qsizetype i = 0; i + 1 < scenes.size(); ++i) {
            const double seconds = scenes.at(i).toObject().value(u"duration"_s).toDouble();
            // The bounds scale with the pacing. For 3 seconds a cut may last 1.8 to 4.8, for 2
            // seconds 1.2 to 3.2, and for 5 seconds 3 to 8.
            EXPECT_GE(seconds, c.seconds * 0.6) << c.pacing << " cut " << i;
            EXPECT_LE(seconds, c.seconds * 1.6) << c.pacing << " cut " << i;
        }
        // The mean includes the last cut and has the tighter bound, 1.95 to 4.05 seconds at a
        // pacing of 3. It catches cuts that each pass but lean to one side together.
        EXPECT_NEAR(total / double(scenes.size()), c.seconds, c.seconds * 0.35) << c.pacing;
    }
}

TEST_F(CreativeRoutes, AssembledTimelineCarriesEveryScenePartAndItsFrame)
{
    struct Case {
        const char *aspect;
        const char *pacing;
        int width, height;
    };
    // The order of the rows matters: the cinematic row is compared with the row just before it, so
    // a faster pacing has to stand there. The starting value of previousCuts is never compared,
    // since the first row is not cinematic.
    const Case cases[] = {{"9:16", "fast", 1080, 1920}, {"1:1", "cinematic", 1080, 1080}, {"16:9", "dynamic", 1920, 1080}};
    const QString script = u"Stop scrolling if you want to scale your content agency to seven figures in 90 days. "
                           "First, deploy an automated B-roll timeline assembler that cuts editing by 80%."_s;
    int previousCuts = 1000;
    for (const auto &c : cases) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"script"_s, script},
                               {u"pacing"_s, QString::fromLatin1(c.pacing)}, {u"aspect_ratio"_s, QString::fromLatin1(c.aspect)}};
        const auto answer = call("POST", u"/b-roll/assemble"_s, owner, body);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto timeline = answer.object().value(u"timeline"_s).toObject();
        const auto scenes = timeline.value(u"scenes"_s).toArray();
        ASSERT_FALSE(scenes.isEmpty());
        EXPECT_EQ(timeline.value(u"scene_count"_s).toInt(), scenes.size()) << c.aspect;
        double total = 0;
        for (const auto &value : scenes) {
            const auto scene = value.toObject();
            // Keys that each scene must carry. "overlay_text" is left out here because it is asked
            // of the first scene only.
            for (const auto &key : {u"scene_id"_s, u"timecode_in"_s, u"timecode_out"_s, u"duration"_s, u"shot_type"_s,
                                    u"thumbnail_url"_s, u"narration_chunk"_s, u"visual_description"_s,
                                    u"camera_movement"_s, u"sfx_cue"_s})
                EXPECT_TRUE(scene.contains(key)) << key.toStdString();
            // The expected timecode is worked out from the durations sent so far, so the numbers
            // and the timecodes in one answer must agree to the frame. For the first scene the sum
            // is 0.
            EXPECT_EQ(scene.value(u"timecode_in"_s).toString(), backend::timeline_export::timecode(total));
            total += scene.value(u"duration"_s).toDouble();
        }
        EXPECT_TRUE(scenes.first().toObject().contains(u"overlay_text"_s));
        EXPECT_NEAR(timeline.value(u"total_duration_sec"_s).toDouble(), total, 0.05);
        // Longer cuts for slower pacings; "fast" comes first in the table.
        if (QByteArray(c.pacing) == "cinematic") {
            EXPECT_LT(scenes.size(), previousCuts);
        }
        previousCuts = int(scenes.size());

        const auto exported =
            call("POST", u"/b-roll/timeline/"_s + timeline.value(u"id"_s).toString() + u"/export-edl"_s, owner).object();
        // Looks for both attributes side by side in this order, so swapping them in the exporter
        // fails here even though the XML would mean the same. The Premiere file has separate
        // elements, which are checked one by one.
        EXPECT_TRUE(exported.value(u"fcpxml"_s).toString().contains(
            u"width=\"%1\" height=\"%2\""_s.arg(c.width).arg(c.height))) << c.aspect;
        const auto premiere = exported.value(u"premiere_xml"_s).toString();
        EXPECT_TRUE(premiere.contains(u"<width>%1</width>"_s.arg(c.width))) << c.aspect;
        EXPECT_TRUE(premiere.contains(u"<height>%1</height>"_s.arg(c.height))) << c.aspect;
        // One clip name line for each scene, so a scene cannot drop out of the edit list
        // unnoticed.
        EXPECT_EQ(exported.value(u"edl"_s).toString().count(u"* FROM CLIP NAME: "_s), scenes.size());
    }
}

TEST_F(CreativeRoutes, TimelinesMadeWithoutAWorkspaceStayWithTheirMaker)
{
    // "default" stands for no workspace. There are no shared rights to check then, so access goes
    // by who made the timeline: the stranger's own "default" list is simply empty, and exporting
    // the owner's timeline by its id gives 404.
    const QJsonObject body{{u"workspace_id"_s, u"default"_s}, {u"script"_s, u"One line. Two lines."_s}};
    const auto made = call("POST", u"/b-roll/assemble"_s, owner, body);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const auto id = made.object().value(u"timeline"_s).toObject().value(u"id"_s).toString();
    EXPECT_EQ(call("GET", u"/b-roll/timelines/default"_s, owner).object().value(u"timelines"_s).toArray().size(), 1);
    EXPECT_TRUE(call("GET", u"/b-roll/timelines/default"_s, stranger).object().value(u"timelines"_s).toArray().isEmpty());
    const QString exportPath = u"/b-roll/timeline/"_s + id + u"/export-edl"_s;
    EXPECT_EQ(call("POST", exportPath, owner).status, 200);
    EXPECT_EQ(call("POST", exportPath, stranger).status, 404);
}

TEST(TimelineExport, FrameFollowsTheAspectRatio)
{
    using backend::timeline_export::frameFor;
    EXPECT_EQ(frameFor(u"9:16"_s), QSize(1080, 1920));
    EXPECT_EQ(frameFor(u"1:1"_s), QSize(1080, 1080));
    EXPECT_EQ(frameFor(u"16:9"_s), QSize(1920, 1080));
    // An unknown ratio falls back to the 16:9 frame.
    EXPECT_EQ(frameFor(u"odd"_s), QSize(1920, 1080));
}

TEST(TimelineExport, Timecodes)
{
    struct Case {
        double seconds;
        const char *expected;
    };
    // The last field counts frames at 30 per second: 1.5 seconds is 1 second and 15 frames. 59.99
    // seconds is 1799.7 frames, which rounds to 1800 and carries over to a full minute. 3723.1 is
    // 1 h, 2 min, 3 s and 3 frames. Negative times are held at zero.
    const Case cases[] = {{0, "00:00:00:00"}, {1.5, "00:00:01:15"}, {59.99, "00:01:00:00"},
                          {3723.1, "01:02:03:03"}, {-4, "00:00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(backend::timeline_export::timecode(c.seconds), QString::fromLatin1(c.expected)) << c.seconds;
}

TEST_F(CreativeRoutes, VoiceClonesKeepTheirSamplePrivate)
{
    // upload() declares audio/mpeg here too, so the refusal can only come from looking at the
    // bytes themselves.
    EXPECT_EQ(upload(owner, "Not audio", "<html>hello</html>").status, 415);
    EXPECT_EQ(upload(owner, "", "ID3\x03\x00 audio").status, 422);

    // The length 10 is passed because a QByteArray made from a plain C string would end at the
    // first zero byte. With the 64 filler bytes the sample is 74 bytes long, and the download
    // below must return each of them, zeros included.
    const QByteArray sample = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray(64, 'a');
    const auto made = upload(owner, "My voice", sample);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    const auto voice = made.object().value(u"voice"_s).toObject();
    const auto id = voice.value(u"id"_s).toString();
    EXPECT_EQ(voice.value(u"name"_s).toString(), u"My voice"_s);
    // The stand-in knows no accent or gender of a sample, and says none rather than "".
    for (const auto &label : voice.value(u"labels"_s).toObject())
        EXPECT_FALSE(label.toString().isEmpty());

    const QString path = u"/voice/clones/"_s + id + u"/sample"_s;
    const auto heard = call("GET", path, owner);
    EXPECT_EQ(heard.status, 200);
    EXPECT_EQ(heard.body, sample);
    EXPECT_EQ(call("GET", path, stranger).status, 404);
    EXPECT_TRUE(call("GET", u"/voice/clones"_s, stranger).object().value(u"voices"_s).toArray().isEmpty());
    // The order counts: the stranger's attempt comes first, and the owner's success after it
    // proves the voice was still there. Deleting the voice must then take the sample with it.
    EXPECT_EQ(call("DELETE", u"/voice/clones/"_s + id, stranger).status, 404);
    EXPECT_EQ(call("DELETE", u"/voice/clones/"_s + id, owner).status, 200);
    EXPECT_EQ(call("GET", path, owner).status, 404);
}

TEST_F(CreativeRoutes, BioJobStoresOptionsAndApplyKeepsTheLimit)
{
    const QString profile = u"/profile/"_s + workspace + u"/instagram"_s;
    const auto started = call("POST", profile + u"/generate"_s, owner, QJsonObject{{u"current_bio"_s, u"Old"_s}});
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto id = started.object().value(u"job_id"_s).toString();
    // Shows that the work is not done within the request; nothing is complete before the clock has
    // moved.
    EXPECT_NE(job(id, owner).value(u"status"_s).toString(), u"completed"_s);
    advance(10);
    const auto done = ended(id, owner);
    EXPECT_EQ(done.value(u"status"_s).toString(), u"completed"_s);
    // For this kind of job the result is an array of options, where a shorts job stores an object.
    const auto options = done.value(u"meta"_s).toObject().value(u"result"_s).toArray();
    ASSERT_EQ(options.size(), 3);
    for (const auto &option : options)
        EXPECT_LE(option.toObject().value(u"text"_s).toString().size(), 150);

    const auto chosen = options.first().toObject();
    // Asks the history afresh on each call, so the same question can be put before and after the
    // confirmation. It asks as the reader, who may see the history without being able to apply.
    const auto appliedCount = [&] {
        int count = 0;
        for (const auto &variant : call("GET", profile + u"/history"_s, reader).object().value(u"variants"_s).toArray())
            count += variant.toObject().value(u"is_applied"_s).toBool() ? 1 : 0;
        return count;
    };
    // Before the user confirms the paste, nothing is recorded and nothing claims to be applied.
    const QJsonObject apply{{u"text"_s, chosen.value(u"text"_s)}, {u"variant_id"_s, chosen.value(u"id"_s)}};
    // Without "confirmed_manually" the route only hands out the text and a link for pasting it by
    // hand; neither the audit nor the history may change yet.
    const auto offered = call("POST", profile + u"/apply"_s, owner, apply);
    ASSERT_EQ(offered.status, 200) << offered.body.toStdString();
    // Compared with a JSON false, because toBool() would also give false for a missing key.
    EXPECT_EQ(offered.object().value(u"applied"_s), QJsonValue(false));
    EXPECT_TRUE(offered.object().value(u"audit"_s).toObject().value(u"fields"_s).toObject().isEmpty());
    EXPECT_TRUE(offered.object().value(u"edit_url"_s).toString().startsWith(u"https://"_s));
    EXPECT_EQ(appliedCount(), 0);

    auto confirmedApply = apply;
    confirmedApply.insert(u"confirmed_manually"_s, true);
    const auto applied = call("POST", profile + u"/apply"_s, owner, confirmedApply);
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    // Still false after the confirmation: the field does not become true just because the user
    // pasted the text. The confirmation shows up in the audit's bio and in the one variant marked
    // in the history.
    EXPECT_EQ(applied.object().value(u"applied"_s), QJsonValue(false));
    EXPECT_EQ(applied.object().value(u"audit"_s).toObject().value(u"fields"_s).toObject().value(u"bio"_s),
              chosen.value(u"text"_s));
    ASSERT_EQ(call("GET", profile + u"/history"_s, reader).object().value(u"variants"_s).toArray().size(), 3);
    EXPECT_EQ(appliedCount(), 1);

    // One character over the limit of 150 is refused, not shortened. In the next request the text
    // is fine, but the unknown variant id gives 404.
    EXPECT_EQ(call("POST", profile + u"/apply"_s, owner, QJsonObject{{u"text"_s, QString(151, u'a')}}).status, 422);
    EXPECT_EQ(call("POST", profile + u"/apply"_s, owner,
                   QJsonObject{{u"text"_s, u"Hi"_s}, {u"variant_id"_s, u"missing"_s}}).status, 404);
}

TEST_F(CreativeRoutes, StreamOfAnEndedJobSendsItsLastUpdate)
{
    const auto id = startShorts(u"stream me"_s);
    // The job is over before the stream is opened, so a late listener must still be told the final
    // state.
    advance(60);
    ended(id, owner);
    const auto streamed = call("GET", u"/jobs/"_s + id + u"/stream"_s, owner);
    ASSERT_EQ(streamed.status, 200);
    const auto text = QString::fromUtf8(streamed.body);
    EXPECT_TRUE(text.contains(u"event: job_update"_s)) << text.toStdString();
    // Matches the raw text, so the JSON in the event has to stay compact, with no space after the
    // colon.
    EXPECT_TRUE(text.contains(u"\"status\":\"completed\""_s)) << text.toStdString();
    EXPECT_EQ(call("GET", u"/jobs/"_s + id + u"/stream"_s, stranger).status, 404);
}

TEST_F(CreativeRoutes, BriefAnswersEditablePackagesForEveryPlatformOfTheScreen)
{
    const QJsonObject body{{u"topic_or_brief"_s, u"Cold proofing. Why it works."_s},
                           {u"workspace_id"_s, workspace},
                           {u"target_platforms"_s, QJsonArray{u"instagram"_s, u"threads"_s, u"pinterest"_s, u"youtube"_s}}};
    // The reader may ask for a brief, though starting a shorts job with the same right is refused.
    const auto answer = call("POST", u"/pipeline/brief"_s, reader, body);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject platforms = answer.object().value(u"platforms"_s).toObject();
    // keys() returns the names sorted, so the expected list is alphabetical and not in the order
    // of the request.
    EXPECT_EQ(platforms.keys(), (QStringList{u"instagram"_s, u"pinterest"_s, u"threads"_s, u"youtube"_s}));
    for (const QString &key : platforms.keys()) {
        const QJsonArray list = platforms.value(key).toArray();
        ASSERT_FALSE(list.isEmpty()) << key.toStdString();
        for (const auto &item : list) {
            const QJsonObject package = item.toObject();
            // isString() also fails on a missing key or an array, which toString() would hide
            // behind an empty text.
            EXPECT_TRUE(package.value(u"format"_s).isString()) << key.toStdString();
            EXPECT_TRUE(package.value(u"hashtags"_s).isString()) << "the studio reads hashtags as one text";
            EXPECT_TRUE(package.value(u"caption"_s).toString().contains(u"cold proofing"_s, Qt::CaseInsensitive))
                << key.toStdString();
        }
    }
    EXPECT_TRUE(platforms.value(u"youtube"_s).toArray().first().toObject().value(u"script"_s).isString());
    EXPECT_EQ(call("POST", u"/pipeline/brief"_s, stranger, body).status, 404);
}

TEST_F(CreativeRoutes, ShortsAndBriefsKeepEveryTopicWholeWithOneLineOfTags)
{
    // Lower-case words from the niche and brand name set in SetUp(). They are passed along where
    // brand words may appear in a text; the hooks and the brief's summary are checked without
    // them.
    const QStringList brandNouns = {u"sourdough"_s, u"sunrise"_s, u"bakery"_s};
    for (const TopicCase &c : topicCases()) {
        const QJsonObject body{{u"workspace_id"_s, workspace}, {u"topic"_s, c.topic}, {u"target_platform"_s, u"tiktok"_s},
                               {u"duration_seconds"_s, 30}, {u"auto_save_deliverable"_s, true}};
        // The texts and the draft's id are read from the answer that starts the job, so this test
        // neither moves the clock nor waits.
        const auto shorts = call("POST", u"/pipeline/shorts-factory"_s, owner, body).object();
        QStringList hooks;
        for (const auto &hook : shorts.value(u"hooks"_s).toArray()) {
            // The faults are turned into one text and compared with an empty one, so a failing run
            // prints which faults were found.
            EXPECT_EQ(listed(faultsOf(hook.toString(), c, 0)), "") << c.name << ": " << hook.toString().toStdString();
            hooks << hook.toString();
            // A topic that reads inside a sentence is woven into each hook, never pasted as one.
            static const QRegularExpression sentenceEnd(u"(?<=[.?!])\\s+"_s);
            // Splits at the space after a full stop, question mark or exclamation mark, keeping
            // the mark with its sentence. The mark is then removed, so a sentence "Rye bread."
            // would count as equal to a topic said as "rye bread". Topics marked Alone are exempt
            // from the comparison.
            for (QString sentence : hook.toString().split(sentenceEnd)) {
                sentence.remove(QRegularExpression(u"[.?!]$"_s));
                if (c.reads != TopicCase::Alone)
                    EXPECT_NE(sentence.compare(c.said, Qt::CaseInsensitive), 0) << c.name << ": " << hook.toString().toStdString();
            }
        }
        EXPECT_EQ(hooks.size(), 3) << c.name;
        // A set drops duplicates, so equal sizes mean that the three hooks all differ.
        EXPECT_EQ(QSet<QString>(hooks.begin(), hooks.end()).size(), hooks.size()) << c.name;
        for (const auto &key : {u"title"_s, u"description"_s, u"script"_s}) {
            const auto text = shorts.value(key).toString();
            EXPECT_EQ(listed(faultsOf(text, c, 0, brandNouns)), "") << c.name << " " << key.toStdString() << ":\n"
                                                                      << text.toStdString();
        }
        // Split at single spaces, so a double space or a line break between tags would yield a
        // malformed tag and not be passed over.
        EXPECT_EQ(listed(tagFaults(shorts.value(u"hashtags"_s).toString().split(u' '), c, brandNouns)), "") << c.name;
        // The saved draft is the caption and one line of its tags.
        const auto draft = backend::PostStore(backend.server().database())
                               .get(shorts.value(u"deliverable_post_id"_s).toString())
                               .value(u"text"_s)
                               .toString();
        // The 1 goes with the single line of tags a draft ends in; the other texts are checked
        // with 0 because their tags travel in a field of their own.
        EXPECT_EQ(listed(faultsOf(draft, c, 1, brandNouns)), "") << c.name << ":\n" << draft.toStdString();

        const QJsonObject asked{{u"topic_or_brief"_s, c.topic}, {u"workspace_id"_s, workspace},
                                {u"target_platforms"_s, QJsonArray{u"instagram"_s, u"linkedin"_s, u"pinterest"_s, u"youtube"_s}}};
        const auto brief = call("POST", u"/pipeline/brief"_s, owner, asked).object();
        const auto platforms = brief.value(u"platforms"_s).toObject();
        for (const QString &platform : platforms.keys()) {
            for (const auto &item : platforms.value(platform).toArray()) {
                const auto package = item.toObject();
                const QString where = u"%1 %2 %3"_s.arg(QString::fromUtf8(c.name), platform,
                                                        package.value(u"format"_s).toString());
                // The studio sets the tags under the caption, so the caption holds none.
                for (const auto &key : {u"title"_s, u"caption"_s, u"script"_s}) {
                    // Not each format has all three texts. A missing one is skipped, since
                    // toString() would turn it into an empty text and have that judged.
                    if (!package.contains(key))
                        continue;
                    const auto text = package.value(key).toString();
                    EXPECT_EQ(listed(faultsOf(text, c, 0, brandNouns)), "") << where.toStdString() << " " << key.toStdString()
                                                                              << ":\n" << text.toStdString();
                }
                EXPECT_EQ(listed(tagFaults(package.value(u"hashtags"_s).toString().split(u' '), c, brandNouns)), "")
                    << where.toStdString();
            }
        }
        const auto summary = brief.value(u"brief"_s).toObject().value(u"summary"_s).toString();
        EXPECT_EQ(listed(faultsOf(summary, c, 0)), "") << c.name << ": " << summary.toStdString();
    }
}

TEST_F(CreativeRoutes, StoryboardNarrationReadsForEveryTopic)
{
    for (const TopicCase &c : topicCases()) {
        const auto answer = call("POST", u"/storyboard/generate"_s, owner,
                                 {{u"workspace_id"_s, workspace}, {u"topic"_s, c.topic}, {u"scene_count"_s, 5}});
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        QStringList narration;
        for (const auto &scene : answer.object().value(u"scenes"_s).toArray())
            narration << scene.toObject().value(u"narration"_s).toString();
        // The scenes are joined before the check, so the narration is judged as one text from hook
        // to closing line and not scene by scene.
        EXPECT_EQ(listed(faultsOf(narration.join(u'\n'), c, 0)), "") << c.name << ":\n"
                                                                        << narration.join(u'\n').toStdString();
    }
}

TEST_F(CreativeRoutes, ProfileAuditJudgesTheBioItWasGiven)
{
    const QString profile = u"/profile/"_s + workspace + u"/instagram"_s;
    // Joins the statuses in the order of the checks, so that order is part of what the rows below
    // expect. Each check must also explain itself with a label, a reason and a remedy, even when
    // it passes.
    const auto statuses = [](const QJsonObject &audit) {
        QStringList found;
        for (const auto &check : audit.value(u"checks"_s).toArray()) {
            const auto object = check.toObject();
            EXPECT_FALSE(object.value(u"label"_s).toString().isEmpty());
            EXPECT_FALSE(object.value(u"why"_s).toString().isEmpty());
            EXPECT_FALSE(object.value(u"fix"_s).toString().isEmpty());
            found << object.value(u"status"_s).toString();
        }
        return found.join(u' ');
    };
    const auto empty = call("GET", profile + u"/audit"_s, reader).object();
    EXPECT_EQ(empty.value(u"connected"_s), QJsonValue(false));
    const auto capability = empty.value(u"capability"_s).toObject();
    EXPECT_EQ(capability.value(u"bio_char_limit"_s).toInt(), 150);
    EXPECT_EQ(capability.value(u"bio_label"_s).toString(), u"Bio"_s);
    EXPECT_EQ(capability.value(u"can_write_bio"_s), QJsonValue(false));
    // Without a bio the score is a flat 0, although one of the four checks passes and two only
    // warn.
    EXPECT_EQ(empty.value(u"score"_s).toInt(), 0);
    EXPECT_EQ(statuses(empty), u"fail pass warn warn"_s);

    struct Case {
        const char *name;
        QString bio;
        const char *statuses;
        int score;
    };
    // The scores fit a pass counting 1, a warning one half and a failure 0, averaged over four
    // checks and rounded down: 3.5 of 4 gives 87 and 2.5 of 4 gives 62. The last bio has 10 + 150
    // = 160 characters, ten over the limit.
    const Case cases[] = {
        {"niche and a next step", u"Sourdough classes in Leeds. Follow for bakes."_s, "pass pass pass pass", 100},
        {"niche only", u"Sourdough every morning"_s, "pass pass pass warn", 87},
        {"too long", u"Sourdough "_s + QString(150, u'a'), "pass fail pass warn", 62},
    };
    // Each row replaces the bio saved by the one before, so the audit has to follow the latest
    // text.
    for (const auto &c : cases) {
        // The manual route answers the new audit itself.
        const auto saved = call("POST", profile + u"/manual"_s, owner, QJsonObject{{u"bio"_s, c.bio}});
        ASSERT_EQ(saved.status, 200) << c.name;
        EXPECT_EQ(statuses(saved.object()), QString::fromLatin1(c.statuses)) << c.name;
        EXPECT_EQ(saved.object().value(u"score"_s).toInt(), c.score) << c.name;
        EXPECT_EQ(saved.object().value(u"fields"_s).toObject().value(u"bio"_s).toString(), c.bio) << c.name;
    }
    EXPECT_EQ(call("POST", profile + u"/manual"_s, reader, QJsonObject{{u"bio"_s, u"x"_s}}).status, 403);

    // The account is stored under "x" while the audit is asked for "twitter"; both names must lead
    // to the same connection.
    ASSERT_EQ(call("PATCH", u"/workspaces/"_s + workspace, owner,
                   QJsonObject{{u"connected_accounts"_s, QJsonObject{{u"x"_s, true}}}}).status, 200);
    EXPECT_EQ(call("GET", u"/profile/"_s + workspace + u"/twitter/audit"_s, owner).object().value(u"connected"_s),
              QJsonValue(true));
}
