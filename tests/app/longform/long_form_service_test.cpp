/*
 * Checks the long-form video client, from its records up to a complete run. Some cases parse JSON
 * or build a request body without a server, others script an endpoint and look at the request
 * sent, the value returned or the error raised. The last one walks a plan through the in-process
 * backend, where each step feeds a later one: the plan's id leads to approval and progress, the
 * approval's record id and table to the finished video, and the regeneration's job id to polling.
 */
#include "LongForm/long_form_video_service.h"
#include "Services/Api/zodezer_ovud_service.h"
#include "Utils/app_error.h"
#include "app/longform/long_form_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using testing_support::errorOf;
using testing_support::runTask;
using testing_support::ScriptedAnswer;
using testing_support::waitUntil;

namespace {

QList<int> firstOnly()
{
    return QList<int>() << 1;
}

// Text that does not parse gives an empty object and no error, so a typo in a literal shows up as
// absent keys.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

TEST(LongFormRecords, DefaultsAndRequiredKeys)
{
    // Everything except scene_num may be left out; the next checks pin the values that then apply.
    const auto scene = PlanScene::fromJson(json(R"({"scene_num": 2})"));
    EXPECT_EQ(scene.durationSec, 6.0);
    EXPECT_EQ(scene.visualType, u"still"_s);
    EXPECT_EQ(scene.status, u"pending"_s);
    EXPECT_EQ(PlanScene::fromJson(json(R"({"scene_num": 1, "duration_sec": 8})")).durationSec, 8.0);
    // Page 1 is the default, and the wizard tests show that a question on page 1 is sent but not
    // displayed.
    EXPECT_EQ(WizardQuestion::fromJson(json(R"({"id":"a","label":"A","type":"toggle"})")).page, 1);
    // A number among the AI questions is turned into text, and an absent list of fixed questions
    // becomes an empty one instead of an error.
    const auto questions = WizardQuestions::fromJson(json(R"({"ai_questions": [3, "Why?"]})"));
    EXPECT_EQ(questions.aiQuestions, (QStringList{u"3"_s, u"Why?"_s}));
    EXPECT_TRUE(questions.fixedQuestions.isEmpty());

    // Each row breaks a requirement of its record. The numeric id shows that ids are not converted
    // to text, unlike the 3 among the AI questions above.
    const struct {
        const char *name;
        std::function<void()> read;
    } failing[] = {
        {"plan without plan_id", [] { VideoPlan::fromJson(json(R"({"title": "x"})")); }},
        {"scene without scene_num", [] { VideoPlan::fromJson(json(R"({"plan_id": "p", "scenes": [{}]})")); }},
        {"timeline without plan_status", [] { TimelineData::fromJson(json(R"({"total_duration_sec": 3})")); }},
        {"timeline without total", [] { TimelineData::fromJson(json(R"({"plan_status": "done"})")); }},
        // Scenes alone do not say where the plan stands.
        {"timeline of scenes only", [] { TimelineData::fromJson(json(R"({"scenes": []})")); }},
        {"approval without table", [] { PlanApproval::fromJson(json(R"({"job_id": "j"})")); }},
        {"question with a numeric id", [] { WizardQuestion::fromJson(json(R"({"id": 1, "label": "A", "type": "x"})")); }},
    };
    for (const auto &c : failing)
        EXPECT_THROW(c.read(), AppError) << c.name;

    // An approval without records is valid and gives an empty id, so callers have to test for
    // that, as the road case below does.
    EXPECT_EQ(PlanApproval::fromJson(json(R"({"job_id": "j", "table": "user_projects", "records": []})")).firstRecordId(), u""_s);
    // A plan without scenes, as the backend answers it, is an empty timeline.
    const auto empty = TimelineData::fromJson(
        json(R"({"plan_status": "planned", "total_duration_sec": 0, "video_url": null, "scenes": []})"));
    EXPECT_EQ(empty.planStatus, u"planned"_s);
    EXPECT_TRUE(empty.scenes.isEmpty());
    EXPECT_FALSE(empty.videoUrl);
    // Passing one argument to copyWith must leave the visual prompt untouched.
    EXPECT_EQ(PlanScene::fromJson(json(R"({"scene_num": 1, "narration": "a", "visual_prompt": "b"})"))
                  .copyWith(u"new"_s)
                  .visualPrompt,
              u"b"_s);
}

TEST(LongFormRecords, UpdateBodySendsOnlyWhatWasGiven)
{
    LongFormVideoService::PlanUpdate titleOnly;
    titleOnly.title = u"Aqueducts"_s;
    // The scenes were not set, so their key is absent; sending an empty list or null would say
    // something different to the backend.
    EXPECT_EQ(LongFormVideoService::updateBody(titleOnly), json(R"({"title": "Aqueducts"})"));

    LongFormVideoService::PlanUpdate oneScene;
    auto scene = PlanScene::fromJson(json(R"({"scene_num": 3, "narration": "n", "visual_prompt": "v",
                                              "duration_sec": 9, "status": "done", "asset_url": "x"})"));
    oneScene.scenes = QList<PlanScene>{scene};
    // Duration, status and asset link are dropped from the scene. The visual type is sent although
    // the JSON above does not have it, because the record filled in its default, "still".
    EXPECT_EQ(LongFormVideoService::updateBody(oneScene),
              json(R"({"scenes": [{"scene_num": 3, "narration": "n", "visual_prompt": "v", "visual_type": "still"}]})"));
}

class LongFormClient : public Scripted {};

TEST_F(LongFormClient, FailedAnswersRaiseTheOperationsMessage)
{
    struct Case {
        QByteArray method;
        QString path;
        // Holds a function and not a running task, so that the request starts in the loop after
        // its answer has been scripted. The lambdas capture nothing and stay in the table while
        // their coroutines run.
        std::function<QCoro::Task<>()> run;
        const char *message;
    };
    const QString plan = u"/content-flow/plan/p1"_s;
    // All messages except the one for createPlan end with the status code in brackets.
    const Case cases[] = {
        {"POST", u"/content-flow/questions"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::getQuestions(u"x"_s, std::nullopt); },
         "Couldn't plan out that video (500)."},
        {"POST", u"/content-flow/plan"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::createPlan(u"x"_s, QJsonObject(), QJsonObject(), std::nullopt); },
         "Couldn't write the script — please try again."},
        {"PATCH", plan, [] () -> QCoro::Task<> { co_await LongFormVideoService::updatePlan(u"p1"_s, LongFormVideoService::PlanUpdate()); },
         "Couldn't save those changes (500)."},
        {"POST", plan + u"/approve"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::approvePlan(u"p1"_s); },
         "Couldn't start generation (500)."},
        {"GET", plan + u"/progress"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::getProgress(u"p1"_s); },
         "Couldn't check progress (500)."},
        {"GET", plan + u"/timeline"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::getTimeline(u"p1"_s); },
         "Couldn't load the timeline (500)."},
        {"POST", plan + u"/reorder"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::reorderScenes(u"p1"_s, firstOnly()); },
         "Couldn't save that order (500)."},
        {"POST", plan + u"/scenes/2/regenerate"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::regenerateScene(u"p1"_s, 2); },
         "Couldn't start regeneration (500)."},
        {"PATCH", plan + u"/scenes/2/trim"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::trimScene(u"p1"_s, 2, 3); },
         "Couldn't save that trim (500)."},
        {"POST", plan + u"/ask-ai"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::askAiForChanges(u"x"_s, u"p1"_s); },
         "Couldn't process that request (500)."},
        {"GET", u"/avatar/my"_s, [] () -> QCoro::Task<> { co_await LongFormVideoService::getAvatars(); },
         "Couldn't load avatars (500)."},
    };
    for (const auto &c : cases) {
        // The backend's own detail, "boom", does not appear in any expected message: the user sees
        // the text of the operation that failed.
        server.answer(c.method, c.path, ScriptedAnswer::json(500, R"({"detail": "boom"})"));
        EXPECT_EQ(errorOf(c.run()), std::string(c.message)) << c.path.toStdString();
    }
}

TEST_F(LongFormClient, RequestsCarryTheirBodiesAndEncodedPaths)
{
    // The slash in the id "a/b" must arrive as %2F. Left as it is, it would split the id into two
    // path segments and address something else.
    server.answer("PATCH", u"/content-flow/plan/a%2Fb/scenes/4/trim"_s, ScriptedAnswer::json(200, R"({"ok": true})"));
    runTask(LongFormVideoService::trimScene(u"a/b"_s, 4, 4.5));
    ASSERT_EQ(requestsTo("PATCH", u"/content-flow/plan/a%2Fb/scenes/4/trim"_s).size(), 1);
    EXPECT_EQ(requestsTo("PATCH", u"/content-flow/plan/a%2Fb/scenes/4/trim"_s).first().jsonBody(), json(R"({"duration_sec": 4.5})"));

    server.answer("POST", u"/content-flow/plan"_s, ScriptedAnswer::json(200, R"({"plan_id": "p9"})"));
    // The null avatar has to survive into the body as null, and the empty AI answers as an empty
    // object. The content type is not passed in; the client adds it.
    const auto plan = runTask(LongFormVideoService::createPlan(u"Topic"_s, json(R"({"scene_count": 5, "avatar_id": null})"),
                                                               {}, u"w1"_s));
    EXPECT_EQ(plan.planId, u"p9"_s);
    EXPECT_EQ(requestsTo("POST", u"/content-flow/plan"_s).first().jsonBody(),
              json(R"({"content_type": "faceless_video_long", "description": "Topic",
                       "answers": {"scene_count": 5, "avatar_id": null}, "ai_answers": {}, "workspace_id": "w1"})"));
    EXPECT_EQ(requestsTo("POST", u"/content-flow/plan"_s).first().header("authorization"), "Bearer token-1");
}

TEST_F(LongFormClient, AvatarsComeAsABareListOrUnderAvatars)
{
    // Three calls get three shapes: a bare list, a list under "avatars", and a text where the list
    // should be. The last must raise an error and not pass for a user without avatars.
    server.answerInTurn("GET", u"/avatar/my"_s,
                        {ScriptedAnswer::json(200, R"([{"id": "a1", "avatar_name": "Nova"}, {"id": "a2"}])"),
                         ScriptedAnswer::json(200, R"({"avatars": [{"id": "a3", "avatar_thumbnail": "http://x/a.png"}]})"),
                         ScriptedAnswer::json(200, R"({"avatars": "none"})")});
    const auto bare = runTask(LongFormVideoService::getAvatars());
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(bare[0].avatarName, u"Nova"_s);
    // The second avatar has no name in the answer and gets this fallback.
    EXPECT_EQ(bare[1].avatarName, u"Avatar"_s);
    const auto wrapped = runTask(LongFormVideoService::getAvatars());
    ASSERT_EQ(wrapped.size(), 1);
    EXPECT_EQ(wrapped[0].avatarThumbnail.value_or(QString()), u"http://x/a.png"_s);
    EXPECT_THROW(runTask(LongFormVideoService::getAvatars()), AppError);
}

TEST_F(LongFormClient, FetchRecordFindsTheFirstMatchingTextId)
{
    // Ids are compared as text, so the numeric 7 is passed over; had it matched, "n" would read as
    // 0. Of the two entries with "7", the first wins, giving 1.
    server.answer("GET", u"/projects"_s,
                  ScriptedAnswer::json(200, R"([{"id": 7}, {"id": "7", "n": 1}, {"id": "7", "n": 2}])"));
    const auto record = runTask(ZodezerOvudService::fetchRecord(u"7"_s, u"user_projects"_s, u"w1"_s));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->value(u"n"_s).toInt(), 1);
    // A record that is not in the list is an empty result, not an error.
    EXPECT_FALSE(runTask(ZodezerOvudService::fetchRecord(u"8"_s, u"user_projects"_s, std::nullopt)).has_value());

    server.answer("GET", u"/social-posts"_s, ScriptedAnswer::json(200, R"([{"id": "s1"}])"));
    // The table name decides the path: user_projects is read from /projects and social_posts from
    // /social-posts.
    EXPECT_TRUE(runTask(ZodezerOvudService::fetchRecord(u"s1"_s, u"social_posts"_s, u"w 1"_s)).has_value());
    const auto posts = requestsTo("GET", u"/social-posts"_s);
    ASSERT_EQ(posts.size(), 1);
    // The space in the workspace id must come through the query intact. value(0) gives an empty
    // pair if no query was sent, so that would be a failed comparison and not a crash.
    EXPECT_EQ(posts.first().queryItems().value(0).second, u"w 1"_s);
}

class LongFormRoad : public Live {};

// The whole road through the clients: a plan is written, approved, built into a video on the
// backend, and a scene regeneration followed as a job until the record holds a new video.
TEST_F(LongFormRoad, PlanToBuiltVideoAndRegeneration)
{
    const auto questions = runTask(LongFormVideoService::getQuestions(u"Roman aqueducts"_s, std::nullopt));
    ASSERT_FALSE(questions.fixedQuestions.isEmpty());
    // Asks for three scenes, which the size check below confirms and which makes scene 2 available
    // for the regeneration later.
    const auto plan = runTask(LongFormVideoService::createPlan(
        u"Roman aqueducts"_s, json(R"({"scene_count": 3, "scene_length": "2"})"), {}, std::nullopt));
    ASSERT_EQ(plan.scenes.size(), 3);
    const auto approval = runTask(LongFormVideoService::approvePlan(plan.planId));
    ASSERT_FALSE(approval.firstRecordId().isEmpty());
    // Each check of the condition runs a full progress request. The bound is 90 seconds because
    // the backend really builds the video here.
    ASSERT_TRUE(waitUntil([&] { return runTask(LongFormVideoService::getProgress(plan.planId)).planStatus == u"done"_s; },
                          90s));
    const auto built = runTask(ZodezerOvudService::fetchRecord(approval.firstRecordId(), approval.table, std::nullopt));
    ASSERT_TRUE(built.has_value());
    // Kept for the comparison at the end, which recognises a rebuilt video by its changed link.
    const auto firstLink = built->value(u"video_url"_s).toString();
    ASSERT_FALSE(firstLink.isEmpty());

    const auto jobId = runTask(LongFormVideoService::regenerateScene(plan.planId, 2));
    QStringList statuses;
    // The callback writes into a local list, so the handle has to be cancelled before that list
    // goes out of scope.
    auto handle = ZodezerOvudService::pollJob(jobId, [&](const QString &status, const auto &, const auto &) {
        statuses.append(status);
    });
    EXPECT_TRUE(statuses.isEmpty());  // never before pollJob has returned
    ASSERT_TRUE(waitUntil([&] { return statuses.contains(u"completed"_s); }, 90s)) << statuses.join(u',').toStdString();
    handle->cancel();
    // The record read earlier is a copy from before the regeneration, so it has to be fetched
    // again to show the new link.
    const auto after = runTask(ZodezerOvudService::fetchRecord(approval.firstRecordId(), approval.table, std::nullopt));
    EXPECT_NE(after->value(u"video_url"_s).toString(), firstLink);
}
