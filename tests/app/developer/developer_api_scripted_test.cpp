/*
 * Pins down ApiService's side of the exchange by scripting the answer for a method and path,
 * making the call, and checking the returned value, the raised message or the recorded request.
 * The answers include wrong shapes, error statuses and bodies that are not JSON, and one test
 * points the client at a port where nobody listens. An answer has to be registered before the call
 * that needs it. Requests are read back by position or as the latest one, so the order of calls
 * matters too.
 */
#include "Services/Api/api_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

// Exact answers forced by the scripted server: shapes, refusals and what goes out.
class DeveloperApiScripted : public BackendFixture {};

TEST_F(DeveloperApiScripted, TemplatesGoOutWithoutAToken)
{
    server.answer("GET", u"/api/custom-mcps/templates"_s, ScriptedAnswer::json(200, R"({"templates": [{"id": "t"}]})"));
    // With nobody signed in, a call that insisted on a token would fail before sending. The
    // recorded request proves this one went out, and without an Authorization header.
    identity->setSignedOut();
    EXPECT_EQ(runTask(ApiService::getCustomMcpTemplates()).size(), 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
}

// The workspace is std::nullopt in both calls, and the two recorded bodies are then compared with
// what the backend needs to see.
TEST_F(DeveloperApiScripted, LockedWorkspaceIsNullWithoutOneAndTheLimitGoesOut)
{
    server.answer("POST", u"/developer/apps"_s, ScriptedAnswer::json(200, R"({"id": "a", "api_key": "k"})"));
    server.answer("PATCH", u"/developer/apps/a"_s, ScriptedAnswer::json(200, R"({"id": "a"})"));
    EXPECT_EQ(runTask(ApiService::createDeveloperApp(false, 25, u"d"_s, std::nullopt, u"n"_s, {u"generate"_s}))
                  .value(u"api_key"_s).toString(), u"k"_s);
    runTask(ApiService::updateDeveloperApp(u"a"_s, true, 500, std::nullopt, {}));
    // Requests are kept in the order sent: index 0 is the creation and index 1 the update.
    const auto create = server.requests().at(0).jsonBody();
    EXPECT_TRUE(create.contains(u"locked_workspace_id"_s));
    EXPECT_TRUE(create.value(u"locked_workspace_id"_s).isNull());
    EXPECT_FALSE(create.value(u"approval_required"_s).toBool());
    EXPECT_EQ(create.value(u"daily_credit_limit"_s).toInt(), 25);
    const auto update = server.requests().at(1).jsonBody();
    // An absent key reads as undefined, not as null, so these checks demand an explicit null in
    // the body. The same call lifts an existing lock in the live tests.
    EXPECT_TRUE(update.contains(u"locked_workspace_id"_s));
    EXPECT_TRUE(update.value(u"locked_workspace_id"_s).isNull());
    EXPECT_EQ(update.value(u"daily_credit_limit"_s).toInt(), 500);
}

// Walks through failing answers for different calls. A detail text from the backend wins, and
// otherwise each call raises a sentence of its own.
TEST_F(DeveloperApiScripted, FailuresRaiseDetailOrTheirFallback)
{
    // Pairs a scripted answer with the call that meets it. The calls return different types, so
    // each is wrapped to yield only its error text and all can share one loop.
    struct Case {
        QByteArray method;
        QString path;
        QByteArray body;
        std::string expected;
        std::function<std::string()> run;
    };
    // The first body alone has a usable detail. The others are an array, HTML or an empty object,
    // which must lead to the fallback and not to an empty message or a parse error.
    const QList<Case> cases = {
        {"POST", u"/developer/apps"_s, R"({"detail": "Too many apps"})", "Too many apps",
         [] { return errorOf(ApiService::createDeveloperApp(true, 100, {}, std::nullopt, u"n"_s, {})); }},
        {"PATCH", u"/developer/apps/a"_s, R"([1])", "Failed to update developer application.",
         [] { return errorOf(ApiService::updateDeveloperApp(u"a"_s, true, 100, std::nullopt, {})); }},
        {"POST", u"/api/custom-mcps"_s, "<html>", "Failed to save custom MCP server.",
         [] { return errorOf(ApiService::createCustomMcpServer({}, {}, u"none"_s, {}, u"n"_s, u"http://x"_s, u"sse"_s)); }},
        {"POST", u"/api/custom-mcps/test-connection"_s, "{}", "Connection test failed.",
         [] { return errorOf(ApiService::testCustomMcpDraft({}, {}, u"none"_s, u"http://x"_s, u"sse"_s)); }},
        {"PUT", u"/api/custom-mcps/s"_s, "{}", "Failed to update custom MCP server.",
         [] { return errorOf(ApiService::updateCustomMcpServer(u"s"_s, true)); }},
        {"POST", u"/api/custom-mcps/s/sync"_s, "{}", "Failed to sync tools from MCP server.",
         [] { return errorOf(ApiService::syncCustomMcpServer(u"s"_s)); }},
        {"POST", u"/api/custom-mcps/s/call"_s, "{}", "Tool execution failed.",
         [] { return errorOf(ApiService::callCustomMcpTool(u"s"_s, {}, u"t"_s)); }},
        {"GET", u"/admin/dashboard/stats"_s, "{}", "Not authorised",
         [] { return errorOf(ApiService::getAdminStats()); }},
    };
    for (const auto &c : cases) {
        // The expectation below is one line for all cases, so the path is attached to tell which
        // of them failed.
        SCOPED_TRACE(c.path.toStdString());
        // Only the statistics path contains admin, so it gets 401 and the rest 400. Its body is
        // empty, which means that Not authorised is derived from the status.
        server.answer(c.method, c.path, ScriptedAnswer::json(c.path.contains(u"admin"_s) ? 401 : 400, c.body));
        EXPECT_EQ(c.run(), c.expected);
    }
}

TEST_F(DeveloperApiScripted, ConsoleFiguresAreNeverMadeUp)
{
    // A refusal and a breakdown must stay apart: 403 gives Not authorised, while 500 passes on the
    // backend's own db down.
    server.answer("GET", u"/admin/dashboard/stats"_s, ScriptedAnswer::json(403, R"({"detail": "Not authorised"})"));
    EXPECT_EQ(errorOf(ApiService::getAdminStats()), "Not authorised");
    server.answer("GET", u"/admin/dashboard/stats"_s, ScriptedAnswer::json(500, R"({"detail": "db down"})"));
    EXPECT_EQ(errorOf(ApiService::getAdminStats()), "db down");
    // Nor is an empty queue or user list made of a refusal or a failure.
    server.answer("GET", u"/admin/content/flags"_s, ScriptedAnswer::json(403, "{}"));
    // The body is an empty object, so the wording cannot have come from a detail.
    EXPECT_EQ(errorOf(ApiService::getAdminFlags()), "Not authorised");
    server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(502, "{}"));
    // A 502 is no refusal and brings no detail, so the call's own fallback is raised.
    EXPECT_EQ(errorOf(ApiService::getAdminUsers()), "Failed to load the users.");
}

TEST_F(DeveloperApiScripted, AdminUsersQueryAndShapes)
{
    // A bare array is accepted as a user list, and the entry 3, which is no object, is dropped:
    // two entries in, one user out.
    server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(200, R"([{"uid": "a"}, 3])"));
    EXPECT_EQ(runTask(ApiService::getAdminUsers()).size(), 1);
    // Without a search text the address has no query at all, not an empty q.
    EXPECT_TRUE(server.requests().last().rawQuery.isEmpty());

    server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(200, R"({"users": [{"uid": "a"}, {"uid": "b"}]})"));
    // The list may also sit under users. The search text holds a space and an ampersand, and an
    // ampersand sent unencoded would split it into two query items. One item that decodes to the
    // same text shows it was encoded.
    EXPECT_EQ(runTask(ApiService::getAdminUsers(u"ann & bob"_s)).size(), 2);
    const auto items = server.requests().last().queryItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().first, u"q"_s);
    EXPECT_EQ(items.first().second, u"ann & bob"_s);

    // A successful answer with text where the list belongs counts as empty, while the failed
    // statuses in the test above raise.
    server.answer("GET", u"/admin/users"_s, ScriptedAnswer::json(200, R"({"users": "none"})"));
    EXPECT_TRUE(runTask(ApiService::getAdminUsers()).isEmpty());
    server.answer("GET", u"/admin/content/flags"_s, ScriptedAnswer::json(200, R"([{"id": "f"}])"));
    EXPECT_EQ(runTask(ApiService::getAdminFlags()).size(), 1);
}

TEST_F(DeveloperApiScripted, MaintenanceReasonOnlyWhenGiven)
{
    server.answer("POST", u"/admin/maintenance/cutoff"_s, ScriptedAnswer::json(200, "{}"));
    EXPECT_TRUE(runTask(ApiService::toggleAdminMaintenance(true)));
    // The whole body is compared, so even an empty reason would fail. The extra parentheses stop
    // the macro from splitting the braces at their comma.
    EXPECT_EQ(server.requests().last().jsonBody(), (QJsonObject{{u"cutoff"_s, true}}));
    EXPECT_TRUE(runTask(ApiService::toggleAdminMaintenance(false, u"done"_s)));
    EXPECT_EQ(server.requests().last().jsonBody().value(u"reason"_s).toString(), u"done"_s);
}

// These calls do not raise on a failure or an odd shape. They give an empty list, no value, or an
// object describing the error, so callers have to check what they got.
TEST_F(DeveloperApiScripted, BotAndAccountReadsDegrade)
{
    // The history is not read from a bare array, so even this 200 yields no entries.
    server.answer("GET", u"/bot-webhooks/history/w"_s, ScriptedAnswer::json(200, R"([{"id": 1}])"));
    EXPECT_TRUE(runTask(ApiService::getMessagingBotHistory(u"w"_s)).isEmpty());
    server.answer("GET", u"/bot-webhooks/settings/w"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_FALSE(runTask(ApiService::getMessagingBotSettings(u"w"_s)));
    server.answer("GET", u"/user/credentials"_s, ScriptedAnswer::json(200, "[]"));
    EXPECT_FALSE(runTask(ApiService::getCredentials()));
    server.answer("PATCH", u"/user/credentials"_s, ScriptedAnswer::json(500, "{}"));
    // An empty text means nothing was raised: a failed update of the account record passes
    // silently, and only a later read can show it.
    EXPECT_EQ(errorOf(ApiService::updateCredentials(QJsonObject{{u"name"_s, u"x"_s}})), "");
    server.answer("GET", u"/user/export-data"_s, ScriptedAnswer::json(500, "{}"));
    // The export reports its failure inside the returned object, under error and with the status
    // in brackets.
    EXPECT_EQ(runTask(ApiService::exportUserData()).value(u"error"_s).toString(), u"Failed to export cloud data (500)"_s);
}

TEST_F(DeveloperApiScripted, GuardedActionsAnswerFalseWithoutAConnection)
{
    // Listening lets the system pick a free port, and closing gives it up again, so a connection
    // to it is refused. The port is read before close because a closed server reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(port));
    // The actions turn the failed connection into false. The lists raise instead, because an empty
    // result would look like a user who has nothing.
    EXPECT_FALSE(runTask(ApiService::toggleDeveloperApp(u"a"_s, true)));
    EXPECT_FALSE(runTask(ApiService::deleteCustomMcpServer(u"s"_s)));
    EXPECT_FALSE(errorOf(ApiService::getDeveloperApps()).empty()) << "a list that could not be read is no empty list";
    EXPECT_FALSE(errorOf(ApiService::getCustomMcpServers()).empty());
}

TEST_F(DeveloperApiScripted, ListReadsTheBackendRefusedFailWithItsReason)
{
    // Only the first of these bodies is JSON with a detail, so only that reason comes through. The
    // two plain texts give each list its own fallback sentence and are not shown themselves.
    server.answer("GET", u"/developer/apps"_s, ScriptedAnswer::json(500, R"({"detail":"Database unavailable"})"));
    server.answer("GET", u"/api/custom-mcps"_s, ScriptedAnswer::text(502, "Bad Gateway"));
    server.answer("GET", u"/api/custom-mcps/templates"_s, ScriptedAnswer::text(503, "Unavailable"));
    EXPECT_EQ(errorOf(ApiService::getDeveloperApps()), "Database unavailable");
    EXPECT_EQ(errorOf(ApiService::getCustomMcpServers()), "Failed to load custom MCP servers.");
    EXPECT_EQ(errorOf(ApiService::getCustomMcpTemplates()), "Failed to load MCP server templates.");
}
