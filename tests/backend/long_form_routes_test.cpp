/*
 * Drives the long-form video routes over HTTP against an in-process backend, and calls the
 * writing, caption and assembly functions behind them directly. The build tests follow one path:
 * write a plan, approve it, poll its progress until "done", then read the timeline, the stored
 * record and the video file back. Plan and record ids from earlier answers lead to the later
 * requests, so the steps of a test cannot be reordered. The direct tests mostly run tables of
 * inputs with their expected results.
 */
#include "http_client.h"
#include "written_text.h"
#include "support/media_files.h"

#include "clock.h"
#include "jobs/editor_render.h"
#include "jobs/job_engine.h"
#include "jobs/long_form_render.h"
#include "jobs/long_form_writer.h"
#include "server.h"
#include "server_context.h"
#include "store/avatar_store.h"
#include "store/long_form_store.h"
#include "store/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::probeMedia;
using testing_support::waitUntil;

namespace {

// GoogleTest builds a new fixture for each test, so no plan, workspace or avatar made through one
// backend object is carried to the next by the fixture. The second user serves to check what
// someone other than the owner may see and do.
class LongFormRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        other = backend.createUser();
        // Waiting tests poll for jobs to finish, so a tick of a few milliseconds keeps the engine
        // from adding idle time to each build.
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        http.setAnswerLimit(std::chrono::seconds(60));
    }

    Answer call(const QByteArray &verb, const QString &path, const testing_support::InProcessBackend::TestUser &who,
                const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8()))};
        QByteArray data;
        // A request other than GET carries JSON even when the caller gave no body: approving a
        // plan sends "{}" with its content type. A GET without a body sends neither.
        if (!body.isEmpty() || verb != "GET") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // A short plan: three scenes of two seconds, so a build takes a moment.
    QJsonObject writePlan(const QString &workspaceId = {})
    {
        // The count is a number but the length is text, "2". Tests rely on both values: three
        // scenes of two seconds give the six seconds expected of a finished video.
        QJsonObject body{{u"content_type"_s, u"faceless_video_long"_s},
                         {u"description"_s, u"The history of Roman aqueducts"_s},
                         {u"answers"_s, QJsonObject{{u"scene_count"_s, 3}, {u"scene_length"_s, u"2"_s}}},
                         {u"ai_answers"_s, QJsonObject{{u"Who is this video for?"_s, u"Engineers"_s}}}};
        if (!workspaceId.isEmpty())
            body.insert(u"workspace_id"_s, workspaceId);
        const auto answer = call("POST", u"/content-flow/plan"_s, owner, body);
        // ASSERT_EQ returns without a value, so it cannot be used in a function that returns an
        // object. After a failure here the caller goes on with whatever the answer held.
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // The rest is appended as it is and must bring its own leading slash, as in "/scenes/2/trim".
    // Without it the path is the plan itself, which is what PATCH uses.
    QString planPath(const QString &planId, const QString &rest = {}) const
    {
        return u"/content-flow/plan/"_s + planId + rest;
    }

    // An answer without a plan_status gives an empty text instead of a failure, so a poll simply
    // tries again.
    QString planStatus(const QString &planId)
    {
        return call("GET", planPath(planId, u"/progress"_s), owner).object().value(u"plan_status"_s).toString();
    }

    // Polls for exactly this status. A build that ends in another one never matches, so the wait
    // then lasts until the limit; callers assert the result before reading the video.
    bool waitForStatus(const QString &planId, const QString &status)
    {
        return waitUntil([&] { return planStatus(planId) == status; }, std::chrono::seconds(90));
    }

    // Keeps just the last part of the link's path and looks for it directly in the uploads folder.
    // This holds as long as videos are stored there without subfolders.
    QString localFileOf(const QString &link)
    {
        return QDir(backend.server().uploadsDir()).filePath(QUrl(link).fileName());
    }

    // Declared before the client, so it is destroyed after it: members go in reverse order, and
    // the server outlives what talks to it.
    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, other;
};

// A clause reads after "about" or "of" ("the story of why …"), not as an object elsewhere
// ("what why … really is", "the mistake people make with why …"). The line, where it does not.
std::string clauseMisplacedIn(const QString &line, const QString &clause)
{
    // Tested against the text before the clause, which must be empty or end in "about ", "of " or
    // ": ". "The story of why…" leaves "The story of " and passes; "what why…" leaves "what " and
    // the line is reported.
    static const QRegularExpression reads(u"(\\b(about|of)\\s|^|:\\s)$"_s, QRegularExpression::CaseInsensitiveOption);
    // Searching again from one character further on checks each occurrence, so a well placed first
    // one does not hide a bad second. A line without the clause gives an empty result, which
    // callers read as no fault.
    for (qsizetype at = line.indexOf(clause, 0, Qt::CaseInsensitive); at >= 0;
         at = line.indexOf(clause, at + 1, Qt::CaseInsensitive)) {
        if (!reads.match(line.left(at)).hasMatch())
            return line.toStdString();
    }
    return {};
}

} // namespace

TEST_F(LongFormRoutes, APlanTellsEveryTopicWholeAndTagsItsNouns)
{
    QList<TopicCase> topics = topicCases();
    // A long clause with a second verb, the shape a long-form topic often takes.
    topics.append({"long clause", u"why hydration matters for long-distance runners in hot weather and how to plan it"_s,
                   u"why hydration matters for long-distance runners in hot weather and how to plan it"_s,
                   TopicCase::AfterAbout, {u"hydration"_s, u"long"_s, u"distance"_s, u"runners"_s, u"weather"_s}});
    for (const TopicCase &c : topics) {
        // Each topic is planned without and with an answer about the audience, since the added
        // words must not spoil the text either.
        for (const auto &aiAnswers : {QJsonObject{}, QJsonObject{{u"Who is this video for?"_s, u"Home bakers"_s}}}) {
            const auto answer = call("POST", u"/content-flow/plan"_s, owner,
                                     {{u"content_type"_s, u"faceless_video_long"_s}, {u"description"_s, c.topic},
                                      {u"answers"_s, QJsonObject{{u"scene_count"_s, 4}}}, {u"ai_answers"_s, aiAnswers}});
            ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
            const auto plan = answer.object();
            QStringList narration;
            for (const auto &scene : plan.value(u"scenes"_s).toArray())
                narration << scene.toObject().value(u"narration"_s).toString();
            // The scenes are joined first, so the topic is judged over the whole narration and not
            // scene by scene. The narration is printed on failure because the list of faults alone
            // does not show where they are.
            EXPECT_EQ(listed(faultsOf(narration.join(u'\n'), c, 0)), "") << c.name << ":\n"
                                                                          << narration.join(u'\n').toStdString();
            // The placement rule concerns topics that read as a clause after "about"; other topics
            // may stand elsewhere in a sentence.
            if (c.reads == TopicCase::AfterAbout) {
                for (const auto &line : narration)
                    EXPECT_EQ(clauseMisplacedIn(line, c.said), "") << c.name;
            }
            // "Part 1: …", "Part 2: …" count as saying the same.
            QSet<QString> said;
            for (const auto &line : narration)
                said.insert(QString(line).remove(QRegularExpression(u"\\d+"_s)));
            // The set drops repeats, so its size falls below the number of scenes when two are
            // alike. Of four scenes, "Part 1: Water" and "Part 2: Water" both become "Part :
            // Water" and leave three entries.
            EXPECT_EQ(said.size(), narration.size()) << c.name << ": no two scenes say the same";
            const auto description = plan.value(u"platform_description"_s).toString();
            EXPECT_EQ(listed(faultsOf(description, c, 0)), "") << c.name << ": " << description.toStdString();
            // The hashtags arrive as one text separated by spaces and are split to be checked one
            // by one.
            EXPECT_EQ(listed(tagFaults(plan.value(u"hashtags"_s).toString().split(u' '), c)), "") << c.name;
        }
    }
}

TEST_F(LongFormRoutes, ApprovedPlanIsBuiltIntoAPlayableVideoAndStoredRecord)
{
    const auto plan = writePlan();
    const auto planId = plan.value(u"plan_id"_s).toString();
    ASSERT_EQ(plan.value(u"scenes"_s).toArray().size(), 3);
    EXPECT_EQ(plan.value(u"scenes"_s).toArray().at(0).toObject().value(u"duration_sec"_s).toDouble(), 2.0);

    // The edit lists scene 2 alone and gives no duration. The timeline checks further down show
    // that it is matched by scene_num, that the other scenes remain, and that its two seconds are
    // kept: the total is still 6.
    const auto edited = call("PATCH", planPath(planId), owner,
                             {{u"title"_s, u"Aqueducts"_s},
                              {u"scenes"_s, QJsonArray{QJsonObject{{u"scene_num"_s, 2},
                                                                   {u"narration"_s, u"Water moved by gravity."_s},
                                                                   {u"visual_prompt"_s, u"stone arches"_s},
                                                                   {u"visual_type"_s, u"still"_s}}}}});
    ASSERT_EQ(edited.status, 200) << edited.body.toStdString();

    // Approval does two things at once: it stores the record the user will see and starts the
    // build. Without a workspace the record goes to user_projects; the workspace test covers the
    // other table.
    const auto approval = call("POST", planPath(planId, u"/approve"_s), owner);
    ASSERT_EQ(approval.status, 200) << approval.body.toStdString();
    EXPECT_EQ(approval.object().value(u"table"_s).toString(), u"user_projects"_s);
    const auto approved = approval.object().value(u"records"_s).toArray().at(0).toObject();
    const auto recordId = approved.value(u"id"_s).toString();
    ASSERT_FALSE(recordId.isEmpty());
    // The Projects tab shows the record under the plan's title.
    EXPECT_EQ(approved.value(u"project_name"_s).toString(), u"Aqueducts"_s);
    // Its card follows the build in the words every project's job uses.
    EXPECT_EQ(approved.value(u"generation_status"_s).toString(), u"running"_s);
    // A second approval is refused as a conflict, so one plan does not end up with two records or
    // two builds.
    EXPECT_EQ(call("POST", planPath(planId, u"/approve"_s), owner).status, 409);

    ASSERT_TRUE(waitForStatus(planId, u"done"_s));
    const auto progress = call("GET", planPath(planId, u"/progress"_s), owner).object();
    EXPECT_EQ(progress.value(u"scenes_done"_s).toInt(), 3);

    const auto timeline = call("GET", planPath(planId, u"/timeline"_s), owner).object();
    EXPECT_EQ(timeline.value(u"total_duration_sec"_s).toDouble(), 6.0);
    const auto scenes = timeline.value(u"scenes"_s).toArray();
    // Index 1 is scene 2, because this plan was not reordered.
    EXPECT_EQ(scenes.at(1).toObject().value(u"narration"_s).toString(), u"Water moved by gravity."_s);
    EXPECT_FALSE(scenes.at(0).toObject().value(u"asset_url"_s).toString().isEmpty());

    // The stored record carries the link, and the link plays.
    QJsonObject record;
    for (const auto &value : call("GET", u"/projects"_s, owner).array()) {
        if (value.toObject().value(u"id"_s).toString() == recordId)
            record = value.toObject();
    }
    const auto link = record.value(u"video_url"_s).toString();
    // Asserted, not just expected, because the download and the probe below both depend on this
    // link.
    ASSERT_EQ(link, timeline.value(u"video_url"_s).toString());
    EXPECT_EQ(record.value(u"generation_status"_s).toString(), u"done"_s);
    // Fetched without the bearer token that call() adds, so the link has to work by itself, as it
    // would in a player.
    const auto served = http.get(link);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.header("Content-Type"), "video/mp4");
    const auto probed = probeMedia(localFileOf(link));
    EXPECT_TRUE(probed.video);
    EXPECT_TRUE(probed.audio);
    // Three scenes of two seconds. The half second of tolerance leaves room for encoding but not
    // for a lost scene, which would give about four.
    EXPECT_NEAR(probed.seconds, 6.0, 0.5);
}

// The same approval with a workspace stores the record in social_posts instead of user_projects.
// The test follows one id through the drafts and the projects to show that both lists present the
// same video.
TEST_F(LongFormRoutes, AVideoMadeInAWorkspaceIsOneOfItsDraftsAndStaysAProject)
{
    const auto workspace = call("POST", u"/workspaces/create"_s, owner, {{u"name"_s, u"Studio"_s}})
                               .object().value(u"id"_s).toString();
    const auto planId = writePlan(workspace).value(u"plan_id"_s).toString();
    const auto approval = call("POST", planPath(planId, u"/approve"_s), owner);
    ASSERT_EQ(approval.status, 200) << approval.body.toStdString();
    EXPECT_EQ(approval.object().value(u"table"_s).toString(), u"social_posts"_s);
    const auto id = approval.object().value(u"records"_s).toArray().at(0).toObject().value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty());
    // Gives an empty object when the id is not in the list. The comparisons with non-empty texts
    // below then fail, so a missing record cannot pass unnoticed.
    const auto find = [&](const QString &path) {
        for (const auto &value : call("GET", path, owner).array()) {
            if (value.toObject().value(u"id"_s).toString() == id)
                return value.toObject();
        }
        return QJsonObject();
    };
    const auto draftsPath = u"/social-posts?workspace_id="_s + workspace;
    // Read before waiting for the build, because the finished build fills the link in.
    const auto building = find(draftsPath);
    EXPECT_EQ(building.value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(building.value(u"platform"_s).toString(), u"youtube"_s);
    // isNull() is false for a missing key, so the field has to be present as JSON null while there
    // is no video yet.
    EXPECT_TRUE(building.value(u"video_url"_s).isNull());

    ASSERT_TRUE(waitForStatus(planId, u"done"_s));
    const auto link = call("GET", planPath(planId, u"/timeline"_s), owner).object().value(u"video_url"_s).toString();
    ASSERT_FALSE(link.isEmpty());
    const auto draft = find(draftsPath);
    EXPECT_EQ(draft.value(u"status"_s).toString(), u"draft"_s);
    EXPECT_EQ(draft.value(u"video_url"_s).toString(), link);
    EXPECT_FALSE(draft.value(u"text"_s).toString().isEmpty());
    // The project must appear both in the user's whole list and in the list narrowed to the
    // workspace.
    for (const QString &path : {u"/projects"_s, QString(u"/projects?workspace_id="_s + workspace)}) {
        const auto project = find(path);
        EXPECT_EQ(project.value(u"workspace_id"_s).toString(), workspace) << path.toStdString();
        EXPECT_EQ(project.value(u"video_url"_s).toString(), link) << path.toStdString();
        EXPECT_EQ(project.value(u"generation_status"_s).toString(), u"done"_s) << path.toStdString();
    }
}

TEST_F(LongFormRoutes, EditorRoutesReorderTrimAndReassemble)
{
    const auto planId = writePlan().value(u"plan_id"_s).toString();
    // Nothing to regenerate or ask about before the video exists.
    EXPECT_EQ(call("POST", planPath(planId, u"/scenes/1/regenerate"_s), owner).status, 409);
    EXPECT_EQ(call("POST", planPath(planId, u"/ask-ai"_s), owner, {{u"instruction"_s, u"scene 1 darker"_s}}).status, 409);
    ASSERT_EQ(call("POST", planPath(planId, u"/approve"_s), owner).status, 200);
    ASSERT_TRUE(waitForStatus(planId, u"done"_s));
    const auto firstLink = call("GET", planPath(planId, u"/timeline"_s), owner).object().value(u"video_url"_s).toString();

    struct OrderCase {
        const char *name;
        QJsonArray order;
    };
    // An order must name each of the plan's scenes exactly once, as whole numbers. The last two
    // cases come close to the valid 1, 2, 3 and would pass if 3.5 were cut to 3 or the text "3"
    // were converted.
    const OrderCase refused[] = {
        {"a scene left out", QJsonArray{1, 2}},
        {"a scene twice", QJsonArray{1, 2, 2}},
        {"an unknown scene", QJsonArray{1, 2, 9}},
        {"a fraction", QJsonArray{1, 2, 3.5}},
        {"a text", QJsonArray{1, 2, u"3"_s}},
    };
    for (const auto &c : refused) {
        const auto answer = call("POST", planPath(planId, u"/reorder"_s), owner, {{u"scene_order"_s, c.order}});
        EXPECT_EQ(answer.status, 422) << c.name;
        EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    // Scenes keep their numbers when they move. After this, scene 2 plays first, and the trim and
    // regenerate paths below still address it as 2.
    ASSERT_EQ(call("POST", planPath(planId, u"/reorder"_s), owner, {{u"scene_order"_s, QJsonArray{2, 3, 1}}}).status, 200);

    // A length that is too short is an invalid value, 422, while a scene the plan does not have is
    // an unknown path, 404.
    EXPECT_EQ(call("PATCH", planPath(planId, u"/scenes/2/trim"_s), owner, {{u"duration_sec"_s, 0.1}}).status, 422);
    EXPECT_EQ(call("PATCH", planPath(planId, u"/scenes/7/trim"_s), owner, {{u"duration_sec"_s, 3}}).status, 404);
    // Lengthens scene 2 from 2 to 3.5 seconds, a change large enough to show in the length of the
    // new video.
    ASSERT_EQ(call("PATCH", planPath(planId, u"/scenes/2/trim"_s), owner, {{u"duration_sec"_s, 3.5}}).status, 200);

    const auto job = call("POST", planPath(planId, u"/scenes/2/regenerate"_s), owner);
    ASSERT_EQ(job.status, 200) << job.body.toStdString();
    const auto jobId = job.object().value(u"job_id"_s).toString();
    // A job ends as "completed", whereas a plan ends as "done", so waitForStatus cannot be used
    // here. The plan was "done" before this job too and would tell nothing about it.
    ASSERT_TRUE(waitUntil([&] {
        return call("GET", u"/jobs/"_s + jobId, owner).object().value(u"status"_s).toString() == u"completed"_s;
    }, std::chrono::seconds(90)));

    // The new video plays the new order and length.
    const auto timeline = call("GET", planPath(planId, u"/timeline"_s), owner).object();
    QList<int> order;
    for (const auto &scene : timeline.value(u"scenes"_s).toArray())
        order.append(scene.toObject().value(u"scene_num"_s).toInt());
    EXPECT_EQ(order, (QList<int>{2, 3, 1}));
    const auto link = timeline.value(u"video_url"_s).toString();
    // The rebuilt video gets its own link, so this comparison shows that the timeline no longer
    // points to the first build.
    EXPECT_NE(link, firstLink);
    // 3.5 + 2 + 2 seconds. The untrimmed 6 seconds lie outside the tolerance, so the old file
    // would fail.
    EXPECT_NEAR(probeMedia(localFileOf(link)).seconds, 7.5, 0.5);
}

TEST_F(LongFormRoutes, AskAiNamesTheScenesItWillRework)
{
    const auto plan = writePlan();
    const auto planId = plan.value(u"plan_id"_s).toString();
    // Taken as built without running the tools: only the instruction is under test here.
    backend::LongFormStore store(backend.server().database());
    // Asking is refused with 409 until the video exists, so the plan is written back unchanged
    // under the status "done". The result of find is used without a check, which relies on the
    // same user having just written this plan.
    store.save(planId, u"done"_s, *store.find(planId, owner.uid), backend.server().clock().now());

    // Keyed by scene number, so the comparison before and after does not depend on the order of
    // the timeline.
    const auto narrations = [&] {
        QMap<int, QString> byScene;
        for (const auto &scene : call("GET", planPath(planId, u"/timeline"_s), owner).object().value(u"scenes"_s).toArray())
            byScene.insert(scene.toObject().value(u"scene_num"_s).toInt(), scene.toObject().value(u"narration"_s).toString());
        return byScene;
    };
    const auto before = narrations();
    const auto named = call("POST", planPath(planId, u"/ask-ai"_s), owner,
                            {{u"instruction"_s, u"make scenes 3 and 1 more dramatic"_s}});
    ASSERT_EQ(named.status, 200);
    // The scenes come back in the order the instruction names them, 3 before 1, not in plan order.
    EXPECT_EQ(named.object().value(u"affected_scenes"_s).toArray(), (QJsonArray{3, 1}));
    // The named scenes' words change as asked, the others' stay.
    const auto after = narrations();
    // The timeline is read straight after the answer with no wait for a job, so the new words have
    // to be stored before the route replies.
    for (const int scene : {1, 3}) {
        EXPECT_NE(after.value(scene), before.value(scene)) << scene;
        EXPECT_TRUE(after.value(scene).startsWith(u"Picture this."_s)) << after.value(scene).toStdString();
    }
    EXPECT_EQ(after.value(2), before.value(2));

    struct Case {
        const char *instruction;
        QString narration;
        QString reworked;
    };
    // The second case feeds the first one's result back in: the opening and the exclamation mark
    // must not pile up when the same wish is repeated. "calmer" takes both away again. "darker
    // picture" concerns the image, so the words stay as they were.
    const Case cases[] = {
        {"more dramatic", u"Here is the story of bridges."_s, u"Picture this. Here is the story of bridges!"_s},
        {"even more dramatic", u"Picture this. Here is the story of bridges!"_s, u"Picture this. Here is the story of bridges!"_s},
        {"shorter", u"Here is the story. It starts at dawn, with rain."_s, u"Here is the story."_s},
        {"calmer", u"Picture this. Here is the story of bridges!"_s, u"Here is the story of bridges."_s},
        {"a bit funnier", u"Bridges carry us."_s, u"Bridges carry us. Yes, really."_s},
        {"darker picture", u"Bridges carry us."_s, u"Bridges carry us."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backend::long_form::reworkedNarration(c.narration, QString::fromLatin1(c.instruction)), c.reworked) << c.instruction;
    // An instruction that names no scene and no known change is accepted and simply affects
    // nothing. One made of spaces is refused, as the next check shows.
    const auto unmatched = call("POST", planPath(planId, u"/ask-ai"_s), owner, {{u"instruction"_s, u"nicer please"_s}});
    EXPECT_TRUE(unmatched.object().value(u"affected_scenes"_s).toArray().isEmpty());
    EXPECT_EQ(call("POST", planPath(planId, u"/ask-ai"_s), owner, {{u"instruction"_s, u"   "_s}}).status, 422);
}

TEST_F(LongFormRoutes, PlansBelongToTheirWriterAndWorkspaceRights)
{
    const auto planId = writePlan().value(u"plan_id"_s).toString();
    // Another user's plan is answered with 404 and not 403, so the reply does not reveal that the
    // plan exists.
    EXPECT_EQ(call("GET", planPath(planId, u"/timeline"_s), other).status, 404);
    EXPECT_EQ(call("PATCH", planPath(planId), other, {{u"title"_s, u"Mine now"_s}}).status, 404);
    EXPECT_EQ(call("POST", planPath(planId, u"/approve"_s), other).status, 404);
    // An id that climbs the path gets the same answer as an unknown plan and must not lead to the
    // jobs routes.
    EXPECT_EQ(call("GET", planPath(u"../../jobs"_s, u"/timeline"_s), owner).status, 404);

    const auto workspace = call("POST", u"/workspaces/create"_s, owner, {{u"name"_s, u"Studio"_s}})
                               .object().value(u"id"_s).toString();
    // Shared directly through the store with the read right alone. That is enough to ask for the
    // questions in this workspace, 200, but not to write a plan into it, 403.
    backend::WorkspaceStore(backend.server().database())
        .share(workspace, other.uid, u"read"_s, backend.server().clock().now());
    const QJsonObject body{{u"description"_s, u"Bridges"_s}, {u"workspace_id"_s, workspace}};
    EXPECT_EQ(call("POST", u"/content-flow/plan"_s, other, body).status, 403);
    EXPECT_EQ(call("POST", u"/content-flow/questions"_s, other,
                   {{u"description"_s, u"Bridges"_s}, {u"content_type"_s, u"faceless_video_long"_s},
                    {u"workspace_id"_s, workspace}}).status, 200);

    // The plan has three scenes. An unknown scene number inside the body is an invalid value, 422,
    // unlike one in the path, which gives 404 when trimming.
    EXPECT_EQ(call("PATCH", planPath(planId), owner, {{u"scenes"_s, QJsonArray{QJsonObject{{u"scene_num"_s, 40}}}}}).status, 422);
    EXPECT_EQ(call("POST", u"/content-flow/plan"_s, owner, {{u"description"_s, 5}}).status, 422);
}

TEST_F(LongFormRoutes, ContentFlowQuestionsFormatsAndAvatars)
{
    const auto questions = call("POST", u"/content-flow/questions"_s, owner,
                                {{u"description"_s, u"Roman aqueducts"_s}, {u"content_type"_s, u"faceless_video_long"_s}});
    ASSERT_EQ(questions.status, 200);
    const auto fixed = questions.object().value(u"fixed_questions"_s).toArray();
    ASSERT_FALSE(fixed.isEmpty());
    for (const auto &q : fixed) {
        EXPECT_TRUE(q.toObject().value(u"id"_s).isString());
        // toInt() gives 0 for a missing or non-numeric page, so this also fails when the page is
        // left out.
        EXPECT_GE(q.toObject().value(u"page"_s).toInt(), 2);
    }
    EXPECT_EQ(questions.object().value(u"ai_questions"_s).toArray().size(), 2);

    const auto formats = call("GET", u"/content-flow/platforms/youtube/formats"_s, owner).object();
    EXPECT_EQ(formats.value(u"formats"_s).toArray().at(0).toObject().value(u"content_type"_s).toString(),
              u"faceless_video_long"_s);
    EXPECT_EQ(call("GET", u"/content-flow/platforms/myspace/formats"_s, owner).status, 404);

    // Stock avatars are everyone's; only the user's own ones differ.
    const auto ownAvatars = [&](const testing_support::InProcessBackend::TestUser &who) {
        QJsonArray own;
        for (const auto &avatar : call("GET", u"/avatar/my"_s, who).object().value(u"avatars"_s).toArray()) {
            if (avatar.toObject().value(u"avatar_type"_s).toString() == u"custom"_s)
                own.append(avatar);
        }
        return own;
    };
    EXPECT_TRUE(ownAvatars(owner).isEmpty());
    // Put straight into the store under the owner's id, so the test needs no upload. The other
    // user's list must stay empty afterwards.
    backend::AvatarStore(backend.server().database())
        .addAvatar(owner.uid, u"Nova"_s, {}, backend.server().clock().now());
    const auto avatars = ownAvatars(owner);
    ASSERT_EQ(avatars.size(), 1);
    EXPECT_EQ(avatars.at(0).toObject().value(u"avatar_name"_s).toString(), u"Nova"_s);
    EXPECT_TRUE(ownAvatars(other).isEmpty());
}

// Calls the assembly directly with a speech program that does not exist. The build must still
// finish and report the lack, not fail.
TEST(LongFormAssembly, WithoutSpeechToolTheVideoIsSilentButComplete)
{
    QTemporaryDir uploads;
    // The lengths differ, 1 and 1.5 seconds, and their sum of 2.5 is what the finished file is
    // measured against.
    const QJsonArray scenes{QJsonObject{{u"scene_num"_s, 1}, {u"narration"_s, u"Hello there."_s},
                                        {u"visual_prompt"_s, u"sky"_s}, {u"duration_sec"_s, 1.0}},
                            QJsonObject{{u"scene_num"_s, 2}, {u"narration"_s, u"Goodbye."_s},
                                        {u"visual_prompt"_s, u"sea"_s}, {u"duration_sec"_s, 1.5}}};
    const backend::long_form::AssembleSettings settings{.baseUrl = u"http://127.0.0.1:9"_s,
                                                        .uploadsDir = uploads.path(),
                                                        .timeLimit = std::chrono::seconds(60),
                                                        .speechProgram = u"no-such-speech-tool"_s};
    const auto built = backend::long_form::assemble(scenes, settings);
    EXPECT_FALSE(built.narrated);
    // The note names the tool a user would have to install, not the program name given in the
    // settings.
    EXPECT_TRUE(built.notes.join(u' ').contains(u"espeak-ng"_s));
    const auto probed = probeMedia(QDir(uploads.path()).filePath(built.fileName));
    EXPECT_TRUE(probed.video);
    EXPECT_TRUE(probed.audio);  // a silent track, so every player treats it alike
    // The accepted range is 2.1 to 2.9 seconds, so a video holding just one of the two scenes
    // would fail.
    EXPECT_NEAR(probed.seconds, 2.5, 0.4);
    // Only the video and the stills are left behind: no narration files.
    EXPECT_TRUE(QDir(uploads.path()).entryList({u"*.wav"_s, u"*.txt"_s}, QDir::Files).isEmpty());
}

TEST(LongFormWriter, ScenesNamedInAnInstruction)
{
    struct Case {
        const char *instruction;
        QList<int> expected;
    };
    const QList<int> plan{1, 2, 3, 4, 5};
    // Numbers come back in order of first mention and without repeats: "scene 5, scene 2 and scene
    // 5 again" gives 5, 2. A number the plan lacks is left out, "last" takes the plan's final
    // entry, and "every" takes them all.
    const Case cases[] = {
        {"make scene 3 more dramatic", {3}},
        {"Scenes 2 and 5 need warmer light", {2, 5}},
        {"scene 5, scene 2 and scene 5 again", {5, 2}},
        {"scenes 4, 1 & 2", {4, 1, 2}},
        {"scene 9 is missing", {}},
        {"brighten the last scene", {5}},
        {"change every scene", {1, 2, 3, 4, 5}},
        {"no numbers here", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backend::long_form::scenesNamedIn(QString::fromUtf8(c.instruction), plan), c.expected) << c.instruction;
}

// The narration reaches the screen whole, in captions shown one after the other; each goes to
// the render as one run of words, which the render wraps to the frame: lines broken beforehand
// were broken again there, each leaving a short line of a word or two behind.
TEST(LongFormWriter, CaptionsCarryTheWholeNarrationWrappedOnceToTheirFrame)
{
    struct Case {
        const char *narration;
        QStringList captions;
    };
    // The first caption of the second case has 79 characters, and "system" would bring it to 86.
    // In the hydration case "Drink" would bring 68 to just 74, yet it moves to the next caption,
    // because the sentence end is preferred to a fuller caption.
    const Case cases[] = {
        {"  Short   and sweet. ", {u"Short and sweet."_s}},
        {"Every creator starts with one idea, but the ones who grow turn that idea into a system "
         "they can repeat every single week.",
         {u"Every creator starts with one idea, but the ones who grow turn that idea into a"_s,
          u"system they can repeat every single week."_s}},
        // A caption ends after a sentence rather than cutting the next one short.
        {"Hydration starts the night before a long run, not the morning of it. Drink steadily and "
         "check the colour.",
         {u"Hydration starts the night before a long run, not the morning of it."_s,
          u"Drink steadily and check the colour."_s}},
        {"Supercalifragilisticexpialidocious", {u"Supercalifragilisticexpialidocious"_s}},
        {"", {}},
    };
    for (const Case &c : cases) {
        const QStringList captions = backend::long_form::captionsOf(QString::fromUtf8(c.narration));
        EXPECT_EQ(captions, c.captions) << c.narration;
        // Joining the captions with single spaces must give the narration back with its white
        // space tidied. This catches lost, doubled and reordered words at once; for the empty
        // narration both sides are empty.
        EXPECT_EQ(captions.join(u' '), QString::fromUtf8(c.narration).simplified()) << "nothing left out";
        // A closing ellipsis would mean that text was cut to fit instead of carried on in the next
        // caption.
        for (const QString &caption : captions)
            EXPECT_FALSE(caption.endsWith(u"\u2026"_s)) << caption.toStdString();
    }

    // Uses the second case by its index, so keep a long narration there: its first caption is
    // nearly full and gives the wrapping something to do.
    const QString caption = backend::long_form::captionsOf(QString::fromUtf8(cases[1].narration)).first();
    const QStringList words = caption.split(u' ');
    struct Frame {
        int width, height;
    } frames[] = {{640, 360}, {1280, 720}, {720, 1280}};
    // Two landscape sizes and an upright one, since the width decides where the lines break.
    for (const Frame &f : frames) {
        const QStringList lines = backend::editor_render::fitCaption(caption, f.width, f.height).text.split(u'\n');
        // Line breaks are turned back into spaces before comparing, so a word split across two
        // lines would show up as two entries and fail.
        EXPECT_EQ(lines.join(u' ').split(u' '), words) << "broken only between words, at " << f.width;
        qsizetype longest = 0;
        for (const QString &line : lines)
            longest = std::max(longest, line.size());
        // Each line but the last must be longer than half the longest: with a longest line of 30
        // characters, 16 pass and 15 fail. The last line is exempt because it holds whatever words
        // remain, and a caption on one line has nothing to compare.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_GT(lines[i].size() * 2, longest) << "a short line before the end: " << lines[i].toStdString();
    }
}
