/*
 * Checks what the planning calls of ApiService send and how they react to exact server answers:
 * success bodies of the wrong shape, refusals, unreadable bodies and silence. A test scripts an
 * answer for a method and path, runs the call to its end with runTask or takes its error text with
 * errorOf, and then looks at the result or at the requests the server recorded. The answer has to
 * be in place before the call is made. Time-outs and privacy switches live outside the fixture
 * object, so the code that sets them also puts them back.
 */
#include "Services/Api/api_service.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_privacy_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Scripted answers are looked up by method and path, so these ids have to match the "w-1" and
// "c-1" passed to the calls.
const QString cadencePath = u"/workspaces/w-1/cadences/c-1"_s;

} // namespace

// Exact answers forced by the scripted server, for the error texts and fallbacks.
class PlanningApiScripted : public BackendFixture {
protected:
    // The limits are set through a static call and outlive the fixture object. Clearing them here
    // keeps the 600 ms and 100 ms of the time-out test away from the tests that run after it.
    void TearDown() override
    {
        ApiService::setPlanningTimeoutsForTesting({}, {});
        BackendFixture::TearDown();
    }
};

// Three pauses go out against one scripted answer: a zoned time, a local time and no time at all.
// The recorded bodies are then compared in the order of the calls.
TEST_F(PlanningApiScripted, PauseEndGoesOutInUtcAndNullEndsThePause)
{
    server.answer("POST", cadencePath + u"/pause"_s, ScriptedAnswer::json(200, R"({"id":"c-1"})"));
    // Berlin is two hours ahead of UTC in July, so 12:30 there has to be sent as 10:30Z.
    const QDateTime inBerlinSummer(QDate(2026, 7, 1), QTime(12, 30), QTimeZone("Europe/Berlin"));
    runTask(ApiService::pauseCadenceUntil(u"w-1"_s, u"c-1"_s, inBerlinSummer));
    // The machine's own zone decides what this time is in UTC, so no fixed text can be expected.
    // The test asks for a closing Z and for the sent text to parse back to the same instant.
    const QDateTime local(QDate(2026, 7, 1), QTime(12, 30), Qt::LocalTime);
    runTask(ApiService::pauseCadenceUntil(u"w-1"_s, u"c-1"_s, local));
    runTask(ApiService::pauseCadenceUntil(u"w-1"_s, u"c-1"_s, std::nullopt));

    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests().at(0).jsonBody().value(u"paused_until"_s).toString(), u"2026-07-01T10:30:00.000Z"_s);
    const auto sentLocal = server.requests().at(1).jsonBody().value(u"paused_until"_s).toString();
    EXPECT_TRUE(sentLocal.endsWith(u'Z')) << sentLocal.toStdString();
    EXPECT_EQ(QDateTime::fromString(sentLocal, Qt::ISODateWithMs), local);
    const auto cleared = server.requests().at(2).jsonBody();
    // Ending a pause needs the key in the body with a JSON null. A body that simply left
    // paused_until out would fail here.
    EXPECT_TRUE(cleared.contains(u"paused_until"_s));
    EXPECT_TRUE(cleared.value(u"paused_until"_s).isNull());

    // A new answer for the same method and path takes the place of the earlier one. This one has
    // status 200 but holds a list where an object is expected, and that has to raise.
    server.answer("POST", cadencePath + u"/pause"_s, ScriptedAnswer::json(200, R"([1])"));
    EXPECT_FALSE(errorOf(ApiService::pauseCadenceUntil(u"w-1"_s, u"c-1"_s, std::nullopt)).empty());
}

// These reads feed views that can do without data, so a refusal or a body of the wrong shape gives
// an empty value and no error.
TEST_F(PlanningApiScripted, DegradingReadsGiveTheirEmptyValues)
{
    server.answer("GET", u"/workspaces/w-1/cadences"_s, ScriptedAnswer::json(500, R"({"detail":"x"})"));
    EXPECT_TRUE(runTask(ApiService::getCadences(u"w-1"_s)).isEmpty());

    // The status is fine here, but the history has to be a bare list. An object that wraps one
    // under "runs" counts as no history.
    server.answer("GET", cadencePath + u"/history"_s, ScriptedAnswer::json(200, R"({"runs":[]})"));
    EXPECT_TRUE(runTask(ApiService::getCadenceHistory(u"w-1"_s, u"c-1"_s)).isEmpty());

    // The best times do not degrade to an empty object: callers still find has_enough_data as
    // false and slots as an empty list. The same value is due for a 500 and for a 200 that holds a
    // list.
    const QJsonObject fallback{{u"has_enough_data"_s, false}, {u"slots"_s, QJsonArray()}};
    server.answer("GET", u"/analytics/workspace/w-1/best-times"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_EQ(runTask(ApiService::getBestPostingTimes(u"w-1"_s)), fallback);
    server.answer("GET", u"/analytics/workspace/w-1/best-times"_s, ScriptedAnswer::json(200, "[]"));
    EXPECT_EQ(runTask(ApiService::getBestPostingTimes(u"w-1"_s)), fallback);

    server.answer("GET", u"/analytics/workspace/w-1"_s, ScriptedAnswer::json(403, "{}"));
    EXPECT_TRUE(runTask(ApiService::getPostAnalytics(u"w-1"_s)).isEmpty());
    // This body is not JSON either, but under a 502 the read still gives its empty value. The last
    // check of this test covers an unreadable body under a 200.
    server.answer("GET", u"/analytics/velocity"_s, ScriptedAnswer::text(502, "<html>"));
    EXPECT_TRUE(runTask(ApiService::getContentVelocity()).isEmpty());
    server.answer("GET", u"/workspaces/w-1/post-mortem/latest"_s, ScriptedAnswer::json(404, "{}"));
    EXPECT_TRUE(runTask(ApiService::getLatestPostMortem(u"w-1"_s)).isEmpty());

    // A success body that is not JSON is still an error.
    server.answer("GET", u"/analytics/workspace/w-1"_s, ScriptedAnswer::text(200, "not json"));
    EXPECT_FALSE(errorOf(ApiService::getPostAnalytics(u"w-1"_s)).empty());
}

// Runs a table of failing changes and compares the exact message of each. A text in "detail"
// usually becomes the message, and otherwise the call falls back to a text of its own.
TEST_F(PlanningApiScripted, ErrorTextsOfTheChanges)
{
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        ScriptedAnswer answer;
        // A function and not a finished task: a QCoro task starts running as soon as it is
        // created, so the call may be made only after the row's answer has been scripted.
        std::function<QCoro::Task<>()> call;
        std::string message;
    };
    // The wrappers drop the results of the calls, so that calls with different return types fit
    // the one Task<> signature of the table.
    const auto plan = [] () -> QCoro::Task<> {
        // A local of the coroutine lives in its frame, so the list is still there while the
        // awaited call is suspended.
        const QList<QJsonObject> platforms{QJsonObject{{u"platform"_s, u"x"_s}}};
        co_await ApiService::generateContentPlanDrafts(7, false, platforms, u"w-1"_s);
    };
    const auto postMortem = [] () -> QCoro::Task<> { co_await ApiService::runPostMortem(u"w-1"_s); };
    const auto sync = [] () -> QCoro::Task<> { co_await ApiService::syncLinkedInAnalytics(u"w-1"_s); };
    // The planner puts the status into its fallback, so a 500 with an object as detail gives
    // "Content plan draft generation failed (500).". The post-mortem writes a list detail out as
    // text, turning [{"msg":"bad"}] into "[{msg: bad}]". A 204 on deleting a rule and a 201 on
    // creating a cadence count as failures, and the rule update drops the server's "no" for its
    // own text.
    const Case cases[] = {
        {"planner object detail", "POST", u"/content-plan/generate-drafts"_s,
         ScriptedAnswer::json(500, R"({"detail":{"code":1}})"), plan, "Content plan draft generation failed (500)."},
        {"planner text detail", "POST", u"/content-plan/generate-drafts"_s,
         ScriptedAnswer::json(400, R"({"detail":"Too many days."})"), plan, "Too many days."},
        {"planner html", "POST", u"/content-plan/generate-drafts"_s, ScriptedAnswer::text(502, "<html>"), plan,
         "Content plan draft generation failed (502)."},
        {"post-mortem detail", "POST", u"/workspaces/w-1/post-mortem/run"_s,
         ScriptedAnswer::json(422, R"({"detail":[{"msg":"bad"}]})"), postMortem, "[{msg: bad}]"},
        {"post-mortem empty object", "POST", u"/workspaces/w-1/post-mortem/run"_s, ScriptedAnswer::json(404, "{}"),
         postMortem, "Post-mortem failed"},
        {"sync detail", "POST", u"/analytics/sync-linkedin/w-1"_s,
         ScriptedAnswer::json(400, R"({"detail":"Connect LinkedIn."})"), sync, "Connect LinkedIn."},
        {"sync list", "POST", u"/analytics/sync-linkedin/w-1"_s, ScriptedAnswer::json(500, "[]"), sync, "Sync failed."},
        {"rule delete 204", "DELETE", u"/workspaces/w-1/learned-rules/r-1"_s, ScriptedAnswer::text(204, ""),
         [] () -> QCoro::Task<> { co_await ApiService::deleteLearnedRule(u"r-1"_s, u"w-1"_s); },
         "Failed to delete learned rule."},
        {"rule update ignores detail", "PATCH", u"/workspaces/w-1/learned-rules/r-1"_s,
         ScriptedAnswer::json(403, R"({"detail":"no"})"),
         [] () -> QCoro::Task<> { co_await ApiService::updateLearnedRule(false, u"r-1"_s, u"w-1"_s); },
         "Failed to update learned rule."},
        {"cadence delete fallback", "DELETE", cadencePath, ScriptedAnswer::json(500, "[]"),
         [] () -> QCoro::Task<> { co_await ApiService::deleteCadence(u"w-1"_s, u"c-1"_s); },
         "Failed to delete cadence."},
        {"cadence 201 is a failure", "POST", u"/workspaces/w-1/cadences"_s, ScriptedAnswer::json(201, "{}"),
         [] () -> QCoro::Task<> {
             const QJsonObject none;
             co_await ApiService::createCadence(u"w-1"_s, none);
         }, "Failed to create cadence."},
        {"export keeps detail", "GET", u"/workspaces/w-1/analytics/export-csv"_s,
         ScriptedAnswer::json(404, R"({"detail":"Workspace not found."})"),
         [] () -> QCoro::Task<> { co_await ApiService::exportAnalyticsCSV(u"w-1"_s); }, "Workspace not found."},
    };
    for (const auto &c : cases) {
        // Several rows share a method and path, so the answer has to be set right before the row's
        // call. Setting them all up front would leave just the last one for each path.
        server.answer(c.method, c.path, c.answer);
        EXPECT_EQ(errorOf(c.call()), c.message) << c.name;
    }
}

// Both calls read the body as JSON, and a body that cannot be read raises an error of its own and
// not the usual fallback text.
TEST_F(PlanningApiScripted, JsonFormatErrorsOfTheSyncAndThePostMortem)
{
    // The status is 200, so it is the empty body alone that makes the call fail.
    server.answer("POST", u"/analytics/sync-linkedin/w-1"_s, ScriptedAnswer::text(200, ""));
    const auto empty = errorOf(ApiService::syncLinkedInAnalytics(u"w-1"_s));
    EXPECT_NE(empty, "Sync failed.");
    EXPECT_FALSE(empty.empty());
    // Compare the 404 with "{}" in the table above: there the body can be read and "Post-mortem
    // failed" is raised. Here the HTML fails to parse, and that error comes through even though
    // the status is 500.
    server.answer("POST", u"/workspaces/w-1/post-mortem/run"_s, ScriptedAnswer::text(500, "<html>"));
    EXPECT_NE(errorOf(ApiService::runPostMortem(u"w-1"_s)), "Post-mortem failed");
}

// The server takes both requests and never answers, so the time limit is the only way out of the
// calls.
TEST_F(PlanningApiScripted, PlannerAndPostMortemTimeOut)
{
    // The planner's limit leaves its body time to arrive whole on a busy machine: the request
    // is checked below.
    ApiService::setPlanningTimeoutsForTesting(600ms, 100ms);
    server.answer("POST", u"/content-plan/generate-drafts"_s, ScriptedAnswer::never());
    server.answer("POST", u"/workspaces/w-1/post-mortem/run"_s, ScriptedAnswer::never());
    // The two platforms differ on purpose: one has a null goal and a filled pillar list, the other
    // a text goal and an empty list. Both have to reach the server unchanged, with the null and
    // the empty list kept.
    const QJsonObject x{{u"platform"_s, u"x"_s}, {u"posts_per_week"_s, 2}, {u"goal"_s, QJsonValue::Null},
                        {u"content_pillars"_s, QJsonArray{u"Tips"_s}}};
    const QJsonObject linkedin{{u"platform"_s, u"linkedin"_s}, {u"posts_per_week"_s, 5}, {u"goal"_s, u"Hiring"_s},
                               {u"content_pillars"_s, QJsonArray{}}};
    const QList<QJsonObject> platforms{x, linkedin};
    EXPECT_THROW(runTask(ApiService::generateContentPlanDrafts(3, true, platforms, u"w-1"_s)),
                 backend_request::RequestTimeout);
    EXPECT_THROW(runTask(ApiService::runPostMortem(u"w-1"_s)), backend_request::RequestTimeout);
    // The planner was called first, so its request is at index 0. The server records a request
    // even when it never answers it.
    const auto body = server.requests().at(0).jsonBody();
    // The whole body is compared, so an extra key would fail the test just as a missing one would.
    EXPECT_EQ(body, (QJsonObject{{u"workspace_id"_s, u"w-1"_s}, {u"days"_s, 3},
                                 {u"platforms"_s, QJsonArray{x, linkedin}}, {u"generate_images"_s, true}}));
}

// Sends the same plan twice, first with both privacy switches on and then with both off, and
// compares the headers.
TEST_F(PlanningApiScripted, ThePlanCarriesThePrivacySwitches)
{
    server.answer("POST", u"/content-plan/generate-drafts"_s, ScriptedAnswer::json(200, R"({"drafts":[]})"));
    const QList<QJsonObject> platforms{QJsonObject{{u"platform"_s, u"x"_s}}};
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(true));
    runTask(ApiService::generateContentPlanDrafts(7, false, platforms, u"w-1"_s));
    runTask(StudioPrivacyService::instance().setIncognitoMode(false));
    runTask(StudioPrivacyService::instance().setAiTrainingOptOut(false));
    runTask(ApiService::generateContentPlanDrafts(7, false, platforms, u"w-1"_s));
    // The service is a singleton, so its state would reach later tests. The reset stands before
    // the ASSERT because a failed ASSERT leaves the test at once and would skip it.
    StudioPrivacyService::instance().resetForTesting();
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_EQ(server.requests().at(0).header("x-incognito-mode"), "true");
    EXPECT_EQ(server.requests().at(0).header("x-ai-data-retention"), "none");
    // A switch that is off leaves its header out altogether; sending it with a value such as
    // "false" would fail here.
    EXPECT_FALSE(server.requests().at(1).hasHeader("x-incognito-mode"));
    EXPECT_FALSE(server.requests().at(1).hasHeader("x-ai-data-retention"));
}

// Best times and velocity fall back quietly when the server fails, but being signed out has to
// raise. The request count shows that the check comes before anything is sent.
TEST_F(PlanningApiScripted, SignedOutSendsNothing)
{
    identity->setSignedOut();
    EXPECT_EQ(errorOf(ApiService::getBestPostingTimes(u"w-1"_s)), "Not authenticated");
    EXPECT_EQ(errorOf(ApiService::getContentVelocity()), "Not authenticated");
    EXPECT_EQ(server.requestCount(), 0);
}
