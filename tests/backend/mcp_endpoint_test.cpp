/*
 * Runs HTTP requests against an in-process backend to pin down how its MCP endpoint and the REST
 * routes behind its tools treat a developer key. A signed-in owner makes an app, the app's key
 * opens a session with the initialize handshake, and tool calls then carry both the key and the
 * session id. The tests read three layers of outcome separately: the HTTP status, the JSON-RPC
 * error, and the isError flag inside a successful result. Scopes, the workspace lock, approval and
 * the daily credit limit are checked over both ways in, so a change to one of them usually shows
 * in several tests.
 */
#include "http_client.h"
#include "log_capture.h"

#include "rag/url_fetch.h"
#include "routes/developer_families.h"
#include "server.h"
#include "store/database.h"
#include "support/task_runner.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

// GoogleTest builds a new fixture for each test, so apps, sessions, credits and workspaces do not
// carry over between tests through these members. The helpers are layered: rpc() sends one
// message, while open() and callTool() go through it; createApp() uses call(), which serves the
// plain REST routes.
class McpEndpoint : public ::testing::Test {
protected:
    // Both workspaces belong to the same owner. A key locked to the first is therefore refused at
    // the second because of its lock, not because the user lacks access.
    void SetUp() override
    {
        owner = backend.createUser();
        workspace = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Mine"_s}})
                        .object().value(u"id"_s).toString();
        other = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Other"_s}})
                    .object().value(u"id"_s).toString();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty workspace id in its paths and lock settings.
        ASSERT_FALSE(workspace.isEmpty());
    }

    // The bearer may be an identity token or a developer key; the tests pass either to see which
    // routes accept it. An empty one leaves the Authorization header out altogether, which the
    // requests carrying their key in the address rely on.
    Answer call(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        Headers headers;
        if (!bearer.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toUtf8())));
        QByteArray data;
        // An empty object means no body and no content type, so this helper cannot send a literal
        // {}. A test expecting 422 for an empty body is really sending a request without one.
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Returns the whole answer, since some tests need more than api_key. The check on the status
    // is an EXPECT because GoogleTest's fatal assertions can be used only in functions returning
    // void.
    QJsonObject createApp(const QJsonObject &extra = {})
    {
        QJsonObject body{{u"name"_s, u"Agent"_s},
                         {u"scopes"_s, QJsonArray{u"read:workspace"_s, u"write:drafts"_s, u"generate"_s}},
                         {u"approval_required"_s, false}};
        // insert() replaces the value under an existing name, so passing scopes swaps the whole
        // default array and does not add to it. With scopes set to just generate, the key loses
        // read:workspace and write:drafts.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            body.insert(it.key(), it.value());
        const auto answer = call("POST", u"/developer/apps"_s, owner.idToken, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // One JSON-RPC message to the endpoint, the key in the address.
    Answer rpc(const QString &key, const QJsonObject &message, const QByteArray &session = {},
               Headers headers = {})
    {
        // Streamable HTTP clients announce that they take both plain JSON and an event stream, so
        // both types are listed in Accept. Headers passed by the caller are kept and come first.
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json, text/event-stream")));
        // An empty session leaves the header out instead of sending it blank, so a test can tell a
        // missing session (400) from an unknown one (404).
        if (!session.isEmpty())
            headers.append(qMakePair(QByteArray("Mcp-Session-Id"), session));
        // The key is percent-encoded because it stands in a query string. An empty key still
        // yields "?key=", so the item is present but has no value.
        const QString url = backend.baseUrl() + u"/mcp?key="_s + QString::fromLatin1(QUrl::toPercentEncoding(key));
        return http.send("POST", url, QJsonDocument(message).toJson(QJsonDocument::Compact), headers);
    }

    // params is always written, as {} when the caller gives none. Messages that must lack a
    // member, such as notifications without an id, are built by hand instead.
    static QJsonObject request(int id, const QString &method, const QJsonObject &params = {})
    {
        return {{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
    }

    // initialize and the initialized notification; the session's id.
    QByteArray open(const QString &key)
    {
        // The session id comes back in a response header, not in the JSON body, so it has to be
        // taken from this answer before anything else can be sent. The notification that follows
        // must already carry it.
        const auto init = rpc(key, request(1, u"initialize"_s, {{u"protocolVersion"_s, u"2025-06-18"_s},
                                                                {u"capabilities"_s, QJsonObject{}},
                                                                {u"clientInfo"_s, QJsonObject{{u"name"_s, u"t"_s}}}}));
        EXPECT_EQ(init.status, 200) << init.body.toStdString();
        const auto session = init.header("Mcp-Session-Id");
        // A message without an id is a JSON-RPC notification and gets no reply object, hence 202
        // and not 200.
        const auto note = rpc(key, {{u"jsonrpc"_s, u"2.0"_s}, {u"method"_s, u"notifications/initialized"_s}}, session);
        EXPECT_EQ(note.status, 202);
        return session;
    }

    // Returns the full JSON-RPC envelope so that callers can tell "error" (the message or call was
    // refused by the endpoint) from "result" with isError (the tool ran into a refusal). The fixed
    // id is enough because each request is answered in its own HTTP exchange. status is written
    // only when a pointer is given.
    QJsonObject callTool(const QString &key, const QByteArray &session, const QString &tool,
                         const QJsonObject &arguments, int *status = nullptr)
    {
        const auto answer = rpc(key, request(7, u"tools/call"_s, {{u"name"_s, tool}, {u"arguments"_s, arguments}}),
                                session);
        if (status)
            *status = answer.status;
        return answer.object();
    }

    // Declared before the HTTP client, so it is destroyed after it: members go in reverse order,
    // and the client never outlives the server it talks to.
    testing_support::InProcessBackend backend;
    Http http;
    TestUser owner;
    QString workspace, other;
};

// A supported version is answered with itself, and an unsupported one with the newest of the three
// in the table: asking for 1999-01-01 yields 2025-06-18, not an error. The client is then expected
// to decide whether it can go on.
TEST_F(McpEndpoint, InitializeNegotiatesTheVersionAndOpensASession)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    const struct {
        QString asked;
        QString answered;
    } cases[] = {{u"2025-06-18"_s, u"2025-06-18"_s}, {u"2025-03-26"_s, u"2025-03-26"_s},
                 {u"2024-11-05"_s, u"2024-11-05"_s}, {u"1999-01-01"_s, u"2025-06-18"_s}};
    // Collects the ids in a set, so the size of 4 after the loop proves that each initialize
    // opened a session of its own, even though one key sent them all.
    QSet<QByteArray> sessions;
    for (const auto &c : cases) {
        const auto answer = rpc(key, request(1, u"initialize"_s, {{u"protocolVersion"_s, c.asked}}));
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto result = answer.object().value(u"result"_s).toObject();
        EXPECT_EQ(result.value(u"protocolVersion"_s).toString(), c.answered) << c.asked.toStdString();
        EXPECT_TRUE(result.value(u"capabilities"_s).toObject().contains(u"tools"_s));
        EXPECT_EQ(answer.object().value(u"id"_s).toInt(), 1);
        const auto session = answer.header("Mcp-Session-Id");
        EXPECT_FALSE(session.isEmpty());
        sessions.insert(session);
    }
    EXPECT_EQ(sessions.size(), 4);

    const auto session = open(key);
    const auto ping = rpc(key, request(2, u"ping"_s), session);
    EXPECT_EQ(ping.status, 200);
    EXPECT_TRUE(ping.object().value(u"result"_s).toObject().isEmpty());
    EXPECT_EQ(ping.object().value(u"id"_s).toInt(), 2);

    // Comparing string lists checks order as well as content, so adding, renaming or moving a tool
    // fails here. Each tool must also offer an object schema for its arguments.
    const auto list = rpc(key, request(3, u"tools/list"_s), session).object().value(u"result"_s).toObject();
    QStringList names;
    for (const auto &tool : list.value(u"tools"_s).toArray()) {
        names << tool.toObject().value(u"name"_s).toString();
        EXPECT_EQ(tool.toObject().value(u"inputSchema"_s).toObject().value(u"type"_s).toString(), u"object"_s);
    }
    EXPECT_EQ(names, (QStringList{u"generate_script"_s, u"generate_ideas"_s, u"generate_titles"_s,
                                  u"generate_hashtags"_s, u"get_job"_s, u"list_workspaces"_s, u"list_projects"_s,
                                  u"create_project"_s, u"list_brand_deals"_s, u"get_optimal_posting_times"_s}));
    // A nextCursor would tell a client to ask for another page; its absence means that the ten
    // names above are the complete list.
    EXPECT_FALSE(list.contains(u"nextCursor"_s));
}

// Each row departs in one respect from a request that works, so its status can be put down to that
// one change. Rows with a missing or wrong key still carry a live session and get 401, which shows
// that a valid session does not stand in for the key.
TEST_F(McpEndpoint, SessionsAndHeadersAreChecked)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    const auto otherKey = createApp().value(u"api_key"_s).toString();
    const auto session = open(key);
    const auto version = qMakePair(QByteArray("MCP-Protocol-Version"), QByteArray("2025-06-18"));
    const auto badVersion = qMakePair(QByteArray("MCP-Protocol-Version"), QByteArray("2000-01-01"));
    // A session of another key is answered with 404, exactly like an id that was never given out,
    // so the answer does not reveal that the session exists. The version header may be absent, but
    // an unsupported value is refused.
    const struct {
        const char *what;
        QString key;
        QByteArray session;
        Headers headers;
        int status;
    } cases[] = {
        {"known session", key, session, {version}, 200},
        {"no version header", key, session, {}, 200},
        {"no session", key, {}, {}, 400},
        {"unknown session", key, "not-a-session", {}, 404},
        {"another key's session", otherKey, session, {}, 404},
        {"unsupported version", key, session, {badVersion}, 400},
        {"foreign origin", key, session, {qMakePair(QByteArray("Origin"), QByteArray("https://evil.example"))}, 403},
        {"local origin", key, session, {qMakePair(QByteArray("Origin"), QByteArray("http://localhost:3000"))}, 200},
        {"no key", QString(), session, {}, 401},
        {"wrong key", u"vak_nothing"_s, session, {}, 401},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rpc(c.key, request(2, u"ping"_s), c.session, c.headers).status, c.status) << c.what;

    // The key also goes as a bearer; an identity token is no key.
    Headers bearer{qMakePair(QByteArray("Authorization"), "Bearer " + key.toUtf8()),
                   qMakePair(QByteArray("Mcp-Session-Id"), session),
                   qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    const auto ping = QJsonDocument(request(2, u"ping"_s)).toJson();
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/mcp"_s, ping, bearer).status, 200);
    // Overwrites the Authorization entry by position, so it has to stay first in the list above.
    // The session and body are unchanged, which leaves the kind of token as the sole difference
    // between 200 and 401.
    bearer[0].second = "Bearer " + owner.idToken.toUtf8();
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/mcp"_s, ping, bearer).status, 401);

    // The protocol lets a client open a listening stream with GET; 405 is the reply of a server
    // that offers none.
    EXPECT_EQ(http.send("GET", backend.baseUrl() + u"/mcp?key="_s + key).status, 405);

    // Ending the session comes last because every check above needs it alive. The first DELETE
    // gives 204; afterwards both a ping and a second DELETE find nothing and give 404.
    const Headers ending{qMakePair(QByteArray("Mcp-Session-Id"), session)};
    EXPECT_EQ(http.send("DELETE", backend.baseUrl() + u"/mcp?key="_s + key, {}, ending).status, 204);
    EXPECT_EQ(rpc(key, request(2, u"ping"_s), session).status, 404);
    EXPECT_EQ(http.send("DELETE", backend.baseUrl() + u"/mcp?key="_s + key, {}, ending).status, 404);
}

// The cap is counted per key. The neighbour belongs to another user and opens its session before
// all the others, so a cap or an eviction order shared by the whole server would end that one
// first.
TEST_F(McpEndpoint, SessionsPastTheCapEndTheLeastRecentlyUsedOfTheSameKeyOnly)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    const auto neighbour = backend.createUser();
    const auto neighbourKey = call("POST", u"/developer/apps"_s, neighbour.idToken,
                                   {{u"name"_s, u"Neighbour"_s}, {u"scopes"_s, QJsonArray{u"read:workspace"_s}}})
                                  .object().value(u"api_key"_s).toString();
    ASSERT_FALSE(neighbourKey.isEmpty());
    // Opened first and then left alone: the oldest session of the server.
    const auto theirs = open(neighbourKey);
    // Sends initialize alone, without the notification open() adds, so that each session is
    // touched once and the order of last use is simply the order of opening.
    const auto initialize = [&] {
        return rpc(key, request(1, u"initialize"_s, {{u"protocolVersion"_s, u"2025-06-18"_s}})).header("Mcp-Session-Id");
    };
    QList<QByteArray> mine;
    // Fills the key exactly to its cap, so nothing has been dropped yet and the next initialize is
    // the first to go past it.
    for (int i = 0; i < backend::maxMcpSessionsPerKey; ++i)
        mine.append(initialize());
    // The first is used again, so the second is now the one least recently used.
    ASSERT_EQ(rpc(key, request(2, u"ping"_s), mine.first()).status, 200);
    // With a cap of N, the ping moved session 0 to the back and the order of last use is 1, 2,
    // ..., N-1, 0. This extra session must therefore push out number 1.
    mine.append(initialize());

    EXPECT_EQ(rpc(neighbourKey, request(2, u"ping"_s), theirs).status, 200);
    EXPECT_EQ(rpc(key, request(2, u"ping"_s), mine.at(1)).status, 404);
    // Number 2 was next in line after the dropped one, so its survival shows that one session was
    // ended and no more. The first survives thanks to its ping, and the last is the newcomer.
    for (const auto &session : {mine.first(), mine.at(2), mine.last()})
        EXPECT_EQ(rpc(key, request(2, u"ping"_s), session).status, 200);
}

// The codes are those of JSON-RPC 2.0: -32700 for text that does not parse, -32600 for an invalid
// request, -32601 for an unknown method and -32602 for bad parameters. An unknown tool counts as a
// bad parameter, because the method, tools/call, does exist.
TEST_F(McpEndpoint, MalformedMessagesGetTheProtocolsErrorCodes)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    const auto session = open(key);
    const auto tool = [](const QJsonObject &params) { return request(4, u"tools/call"_s, params); };
    // Arguments are checked strictly against the tool's schema: a missing prompt, a number in
    // place of a string and a name the tool does not have are all refused. An extra argument is
    // not quietly ignored.
    const struct {
        const char *what;
        QJsonObject message;
        int code;
    } cases[] = {
        {"unknown method", request(4, u"resources/list"_s), -32601},
        {"no jsonrpc member", {{u"id"_s, 4}, {u"method"_s, u"ping"_s}}, -32600},
        {"unknown tool", tool({{u"name"_s, u"rm_rf"_s}}), -32602},
        {"missing argument", tool({{u"name"_s, u"generate_script"_s}, {u"arguments"_s, QJsonObject{}}}), -32602},
        {"wrong type", tool({{u"name"_s, u"generate_script"_s}, {u"arguments"_s, QJsonObject{{u"prompt"_s, 3}}}}),
         -32602},
        {"unknown argument",
         tool({{u"name"_s, u"list_workspaces"_s}, {u"arguments"_s, QJsonObject{{u"sql"_s, u"x"_s}}}}), -32602},
        {"tools/list with a made-up cursor", request(4, u"tools/list"_s, {{u"cursor"_s, u"abc"_s}}), -32602},
    };
    for (const auto &c : cases) {
        const auto answer = rpc(key, c.message, session).object();
        EXPECT_EQ(answer.value(u"error"_s).toObject().value(u"code"_s).toInt(), c.code) << c.what;
        // A reply holds either an error or a result. These refusals must not arrive as a result
        // with isError, which is the form used when a tool's route turns the call down.
        EXPECT_FALSE(answer.contains(u"result"_s)) << c.what;
    }

    Headers headers{qMakePair(QByteArray("Mcp-Session-Id"), session)};
    // Sent without rpc(), which serialises a JSON object and so cannot produce broken text. Here
    // the HTTP status is 400 as well.
    const auto garbled = http.send("POST", backend.baseUrl() + u"/mcp?key="_s + key, "{not json", headers);
    EXPECT_EQ(garbled.status, 400);
    EXPECT_EQ(garbled.object().value(u"error"_s).toObject().value(u"code"_s).toInt(), -32700);
}

// One key lacks a scope and the other is tied to a workspace with approval on, so each refusal
// below has a single cause. Refusals by scope or lock come back as a normal result with isError
// set.
TEST_F(McpEndpoint, ToolsRunTheirRoutesUnderTheKeysScopesAndLock)
{
    const auto narrow = createApp({{u"scopes"_s, QJsonArray{u"generate"_s}}}).value(u"api_key"_s).toString();
    const auto locked = createApp({{u"locked_workspace_id"_s, workspace}, {u"approval_required"_s, true}})
                            .value(u"api_key"_s).toString();
    const auto narrowSession = open(narrow);
    const auto lockedSession = open(locked);

    // The text must name the missing scope, so that whoever runs the agent can see what to grant.
    // The same key then generates a script, which shows that the session and key themselves are
    // fine.
    auto refused = callTool(narrow, narrowSession, u"list_workspaces"_s, {}).value(u"result"_s).toObject();
    EXPECT_TRUE(refused.value(u"isError"_s).toBool());
    EXPECT_TRUE(refused.value(u"content"_s).toArray().at(0).toObject().value(u"text"_s).toString().contains(u"read:workspace"_s));

    const auto script = callTool(narrow, narrowSession, u"generate_script"_s, {{u"prompt"_s, u"Baking bread"_s}})
                            .value(u"result"_s).toObject();
    EXPECT_FALSE(script.value(u"isError"_s).toBool()) << QJsonDocument(script).toJson().toStdString();
    EXPECT_FALSE(script.value(u"structuredContent"_s).toObject().value(u"job_id"_s).toString().isEmpty());

    // The locked key sees its workspace only and cannot reach the other one.
    const auto listed = callTool(locked, lockedSession, u"list_workspaces"_s, {}).value(u"result"_s).toObject();
    const auto items = listed.value(u"structuredContent"_s).toObject().value(u"items"_s).toArray();
    // Fatal because the next line reads the first element. The owner has two workspaces, so a
    // single item means that the lock filtered the list.
    ASSERT_EQ(items.size(), 1) << QJsonDocument(listed).toJson().toStdString();
    EXPECT_EQ(items.at(0).toObject().value(u"id"_s).toString(), workspace);
    EXPECT_TRUE(callTool(locked, lockedSession, u"list_projects"_s, {{u"workspace_id"_s, other}})
                    .value(u"result"_s).toObject().value(u"isError"_s).toBool());

    // A created item lands in the locked workspace, waiting for approval.
    const auto created = callTool(locked, lockedSession, u"create_project"_s, {{u"name"_s, u"From agent"_s}})
                             .value(u"result"_s).toObject().value(u"structuredContent"_s).toObject();
    // The call named no workspace, so the id can only have come from the key's lock.
    EXPECT_EQ(created.value(u"workspace_id"_s).toString(), workspace) << QJsonDocument(created).toJson().toStdString();
    EXPECT_EQ(created.value(u"status"_s).toString(), u"awaiting_approval"_s);

    // The route behind this tool has the workspace in its path, yet the call gives no arguments:
    // for a locked key the lock fills it in.
    const auto best = callTool(locked, lockedSession, u"get_optimal_posting_times"_s, {}).value(u"result"_s).toObject();
    EXPECT_FALSE(best.value(u"isError"_s).toBool()) << QJsonDocument(best).toJson().toStdString();

    // Switched off, the key opens nothing, not even its live session.
    const auto apps = call("GET", u"/developer/apps"_s, owner.idToken).array();
    // Only the keys were kept above, not the app ids, so every app of the owner is switched off.
    // The live session is then refused with 401, not 404, because the key itself no longer counts.
    for (const auto &app : apps)
        call("PATCH", u"/developer/apps/"_s + app.toObject().value(u"id"_s).toString() + u"/toggle"_s, owner.idToken,
             {{u"is_active"_s, false}});
    EXPECT_EQ(rpc(locked, request(2, u"ping"_s), lockedSession).status, 401);
}

// A tool call's log line says which tool ran and the route it ran; a name the server does not
// know is not written out.
TEST_F(McpEndpoint, TheLogLineOfAToolCallNamesTheToolAndItsRoute)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    const auto session = open(key);
    LogCapture log;
    // Takes a new copy of the lines on every call, so that repeated polling sees what was added
    // since the last try.
    const auto logged = [&log](const QString &text) {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.contains(text); });
    };
    callTool(key, session, u"generate_script"_s, {{u"prompt"_s, u"Baking bread"_s}});
    // The line need not be there yet when the client gets its answer, so the test polls for it
    // instead of looking once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return logged(u"POST /mcp [generate_script: POST /generate/script] 200"_s); }))
        << log.lines().join(u'\n').toStdString();
    callTool(key, session, u"list_projects"_s, {{u"workspace_id"_s, workspace}});
    EXPECT_TRUE(testing_support::waitUntil([&] { return logged(u"POST /mcp [list_projects: GET /projects] 200"_s); }))
        << log.lines().join(u'\n').toStdString();
    // The line break in the name matters: written out as it stands, the rest of the name would
    // begin a line of its own and look like a separate log entry.
    callTool(key, session, u"no_such_tool\nforged line"_s, {});
    // Waiting for this call's own line comes first; otherwise the check for "forged" could pass
    // just because nothing had been logged yet. The earlier calls cannot satisfy it, since theirs
    // have the bracketed tool between "/mcp" and "200". The status is 200 because the refusal
    // travels in the JSON-RPC error.
    EXPECT_TRUE(testing_support::waitUntil([&] { return logged(u"POST /mcp 200"_s); })) << log.lines().join(u'\n').toStdString();
    EXPECT_FALSE(logged(u"forged"_s));
}

// What a key generates it can follow to the result, over MCP and REST, and no other key can;
// the user's History lists it as it lists what the studio made, unless the call was incognito.
TEST_F(McpEndpoint, AKeyFollowsItsOwnJobsToTheirResultsAndTheHistoryListsThem)
{
    // All three keys belong to the same owner. The second has the same scopes as the first, so its
    // refusal is about who started the job; the third has only read:workspace, so its refusal is
    // about scope.
    const auto agent = createApp().value(u"api_key"_s).toString();
    const auto another = createApp().value(u"api_key"_s).toString();
    const auto reader = createApp({{u"scopes"_s, QJsonArray{u"read:workspace"_s}}}).value(u"api_key"_s).toString();
    const auto agentSession = open(agent);
    const auto anotherSession = open(another);
    const auto readerSession = open(reader);
    const auto jobOf = [](const QJsonObject &answer) {
        return answer.value(u"result"_s).toObject().value(u"structuredContent"_s).toObject().value(u"job_id"_s).toString();
    };
    const auto script = jobOf(callTool(agent, agentSession, u"generate_script"_s, {{u"prompt"_s, u"Baking rye bread"_s}}));
    ASSERT_FALSE(script.isEmpty());
    // Differs from call() in taking extra headers, needed for the incognito flag, and in sending a
    // body with everything but GET even when it is empty.
    const auto rest = [&](const QByteArray &verb, const QString &path, const QString &key, const QJsonObject &body = {},
                          Headers headers = {}) {
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + key.toUtf8())));
        if (verb != "GET")
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        return http.send(verb, backend.baseUrl() + path, verb == "GET" ? QByteArray() : QJsonDocument(body).toJson(),
                         headers);
    };
    const auto title = rest("POST", u"/generate/title"_s, agent, {{u"topic"_s, u"Sourdough starters"_s}})
                           .object().value(u"job_id"_s).toString();
    const auto hidden = rest("POST", u"/generate/title"_s, agent, {{u"topic"_s, u"A secret launch"_s}},
                             {qMakePair(QByteArray("x-incognito-mode"), QByteArray("true"))})
                            .object().value(u"job_id"_s).toString();
    // Both jobs must exist before the history is read. Otherwise the hidden one could be missing
    // from it simply because it was never started.
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(hidden.isEmpty());
    // Moves the server's own clock forward rather than sleeping for a minute, then waits until no
    // job is running, so the results below are read when they are final.
    backend.server().clock().advance(std::chrono::seconds(60));
    ASSERT_TRUE(testing_support::waitUntil([&] { return backend.server().context().jobs.runningCount() == 0; }));

    const auto followed = callTool(agent, agentSession, u"get_job"_s, {{u"job_id"_s, script}}).value(u"result"_s).toObject();
    const auto job = followed.value(u"structuredContent"_s).toObject();
    EXPECT_EQ(job.value(u"status"_s).toString(), u"completed"_s) << QJsonDocument(followed).toJson().toStdString();
    EXPECT_TRUE(job.value(u"result_text"_s).toString().contains(u"rye bread"_s, Qt::CaseInsensitive));
    const auto byRest = rest("GET", u"/jobs/"_s + title, agent);
    EXPECT_EQ(byRest.status, 200) << byRest.body.toStdString();
    EXPECT_EQ(byRest.object().value(u"status"_s).toString(), u"completed"_s);
    // The owner's sign-in may read a job started by one of the owner's keys, although a sibling
    // key may not.
    EXPECT_EQ(call("GET", u"/jobs/"_s + title, owner.idToken).status, 200);

    // Another key of the same user, or one without the scope, learns nothing of them.
    EXPECT_TRUE(callTool(another, anotherSession, u"get_job"_s, {{u"job_id"_s, script}})
                    .value(u"result"_s).toObject().value(u"isError"_s).toBool());
    // 404 gives the other key the same answer as for a job that does not exist. The key without
    // the scope gets 403 below, which speaks of the key and not of the job.
    EXPECT_EQ(rest("GET", u"/jobs/"_s + title, another).status, 404);
    const auto unscoped = callTool(reader, readerSession, u"get_job"_s, {{u"job_id"_s, script}}).value(u"result"_s).toObject();
    EXPECT_TRUE(unscoped.value(u"isError"_s).toBool());
    EXPECT_EQ(rest("GET", u"/jobs/"_s + title, reader).status, 403);

    // Read with the owner's sign-in, and compared as whole lists. Two titles were generated but
    // one prompt is expected, so an incognito entry slipping in would fail the test.
    const auto history = [&](const QString &type) {
        QStringList prompts;
        for (const auto &entry : call("GET", u"/generations?type="_s + type, owner.idToken).array())
            prompts.append(entry.toObject().value(u"prompt"_s).toString());
        return prompts;
    };
    EXPECT_EQ(history(u"script"_s), QStringList{u"Baking rye bread"_s});
    EXPECT_EQ(history(u"title"_s), QStringList{u"Sourdough starters"_s});
}

// Each call uses credits from the app's allowance for the day. Hitting the limit is reported
// differently from a tool's own refusal: HTTP 429 with a JSON-RPC error, and no result to read
// isError from.
TEST_F(McpEndpoint, TheDailyCreditLimitRefusesCallsPastIt)
{
    const auto app = createApp({{u"daily_credit_limit"_s, 25}});
    EXPECT_EQ(app.value(u"daily_credit_limit"_s).toInt(), 25);
    EXPECT_EQ(app.value(u"credits_used_today"_s).toInt(), 0);
    const auto key = app.value(u"api_key"_s).toString();
    const auto session = open(key);
    // A script costs five credits: five fit in 25, the sixth does not.
    for (int i = 0; i < 5; ++i) {
        int status = 0;
        const auto answer = callTool(key, session, u"generate_script"_s, {{u"prompt"_s, u"Run %1"_s.arg(i)}}, &status);
        ASSERT_EQ(status, 200) << i;
        ASSERT_FALSE(answer.value(u"result"_s).toObject().value(u"isError"_s).toBool()) << i;
    }
    int status = 0;
    const auto refused = callTool(key, session, u"generate_script"_s, {{u"prompt"_s, u"One more"_s}}, &status);
    EXPECT_EQ(status, 429);
    // -32000 lies in the range JSON-RPC leaves to servers for their own errors.
    EXPECT_EQ(refused.value(u"error"_s).toObject().value(u"code"_s).toInt(), -32000);
    // Reading costs nothing and still works.
    EXPECT_FALSE(callTool(key, session, u"list_workspaces"_s, {}).value(u"result"_s).toObject()
                     .value(u"isError"_s).toBool());

    // The owner made one app in this test, so the first entry is the one meant. It shows exactly
    // 25 used: five scripts at 5 each, with nothing added for the refused sixth or for the list
    // call.
    const auto listed = call("GET", u"/developer/apps"_s, owner.idToken).array().at(0).toObject();
    EXPECT_EQ(listed.value(u"credits_used_today"_s).toInt(), 25);
    // The list shows the credits used, but the day they are counted for is kept out of it.
    EXPECT_FALSE(listed.contains(u"credits_day"_s));

    // Raising the limit lets the key go on.
    const auto id = listed.value(u"id"_s).toString();
    // The 25 already used still count after the change. The next script brings the total to 30,
    // which would be refused under the old limit and fits under 50. The session opened earlier
    // goes on working.
    EXPECT_EQ(call("PATCH", u"/developer/apps/"_s + id, owner.idToken, {{u"daily_credit_limit"_s, 50}}).status, 200);
    callTool(key, session, u"generate_script"_s, {{u"prompt"_s, u"Again"_s}}, &status);
    EXPECT_EQ(status, 200);
}

TEST_F(McpEndpoint, CreditLimitsMustBeWholePositiveNumbers)
{
    // Zero and -5 are not positive, 2.5 is not whole, and "100" and true are of the wrong type:
    // neither text nor a boolean is converted to a number.
    const QJsonValue refused[] = {0, -5, 2.5, u"100"_s, true};
    for (const auto &value : refused) {
        QJsonObject body{{u"name"_s, u"A"_s}, {u"daily_credit_limit"_s, value}};
        EXPECT_EQ(call("POST", u"/developer/apps"_s, owner.idToken, body).status, 422)
            << QJsonDocument(QJsonArray{value}).toJson().toStdString();
    }
    // Leaving the field out is allowed and gives 100, so a new app has a limit even if nobody set
    // one.
    EXPECT_EQ(createApp().value(u"daily_credit_limit"_s).toInt(), 100);
}

TEST_F(McpEndpoint, OpenApiDocumentDescribesExactlyTheToolsRoutes)
{
    // Fetched without a key or token: the description of the API is open to read, while using it
    // is not.
    const auto answer = http.get(backend.baseUrl() + u"/mcp/openapi.json"_s);
    ASSERT_EQ(answer.status, 200);
    const auto document = answer.object();
    EXPECT_EQ(document.value(u"openapi"_s).toString(), u"3.1.0"_s);
    EXPECT_FALSE(document.value(u"info"_s).toObject().value(u"title"_s).toString().isEmpty());

    const struct {
        QString path;
        QString method;
        QString operationId;
    } expected[] = {
        {u"/generate/script"_s, u"post"_s, u"generate_script"_s},
        {u"/generate/ideas"_s, u"post"_s, u"generate_ideas"_s},
        {u"/generate/title"_s, u"post"_s, u"generate_titles"_s},
        {u"/generate/hashtags"_s, u"post"_s, u"generate_hashtags"_s},
        {u"/jobs/{id}"_s, u"get"_s, u"get_job"_s},
        {u"/workspaces"_s, u"get"_s, u"list_workspaces"_s},
        {u"/projects"_s, u"get"_s, u"list_projects"_s},
        {u"/projects/create"_s, u"post"_s, u"create_project"_s},
        {u"/brand-deals"_s, u"get"_s, u"list_brand_deals"_s},
        {u"/analytics/workspace/{workspace}/best-times"_s, u"get"_s, u"get_optimal_posting_times"_s},
    };
    const auto paths = document.value(u"paths"_s).toObject();
    int operations = 0;
    // A path may hold several methods, so the methods are counted, not the paths. An equal count
    // here and a match for every expected row below together leave no room for an operation that
    // is not in the table.
    for (auto it = paths.begin(); it != paths.end(); ++it)
        operations += int(it.value().toObject().size());
    EXPECT_EQ(operations, int(std::size(expected)));
    for (const auto &e : expected) {
        const auto operation = paths.value(e.path).toObject().value(e.method).toObject();
        EXPECT_EQ(operation.value(u"operationId"_s).toString(), e.operationId) << e.path.toStdString();
        // Every operation must announce 429, as the key's credit limit applies on all of these
        // routes.
        EXPECT_TRUE(operation.value(u"responses"_s).toObject().contains(u"429"_s)) << e.path.toStdString();
        // Every {name} of a path is declared as a path parameter.
        for (const auto &segment : e.path.split(u'/')) {
            // Segments without a leading brace are literal text. For "{id}" the size is 4, so
            // mid(1, 2) leaves "id", the name to look for among the parameters.
            if (!segment.startsWith(u'{'))
                continue;
            const auto name = segment.mid(1, segment.size() - 2);
            // Name, place and the required flag have to match on the same parameter; a query item
            // of the same name would not count.
            bool declared = false;
            for (const auto &parameter : operation.value(u"parameters"_s).toArray())
                declared |= parameter.toObject().value(u"name"_s).toString() == name
                            && parameter.toObject().value(u"in"_s).toString() == u"path"_s
                            && parameter.toObject().value(u"required"_s).toBool();
            EXPECT_TRUE(declared) << e.path.toStdString();
        }
    }
    // Bodies come from the fields the router checks; a tool's required argument stays required.
    const auto script = paths.value(u"/generate/script"_s).toObject().value(u"post"_s).toObject()
                            .value(u"requestBody"_s).toObject().value(u"content"_s).toObject()
                            .value(u"application/json"_s).toObject().value(u"schema"_s).toObject();
    EXPECT_EQ(script.value(u"properties"_s).toObject().value(u"prompt"_s).toObject().value(u"type"_s).toString(),
              u"string"_s);
    EXPECT_TRUE(script.value(u"required"_s).toArray().contains(u"prompt"_s));

    const auto schemes = document.value(u"components"_s).toObject().value(u"securitySchemes"_s).toObject();
    // Compares the whole object, so an added member would fail too. It describes the same key item
    // in the address that rpc() uses.
    EXPECT_EQ(schemes.value(u"apiKey"_s).toObject(),
              (QJsonObject{{u"type"_s, u"apiKey"_s}, {u"in"_s, u"query"_s}, {u"name"_s, u"key"_s}}));
    EXPECT_EQ(schemes.value(u"bearer"_s).toObject().value(u"scheme"_s).toString(), u"bearer"_s);
}

// The tools' routes take the key directly, as the key query item or the bearer, under the
// same scopes, lock, approval gate and credit cap as a tool call.
TEST_F(McpEndpoint, TheToolsRoutesTakeTheKeyDirectly)
{
    // A limit of 6 is chosen for the end of the test: it holds one script at 5 and one title at 1,
    // with nothing to spare.
    const auto locked = createApp({{u"locked_workspace_id"_s, workspace}, {u"approval_required"_s, true},
                                   {u"daily_credit_limit"_s, 6}})
                            .value(u"api_key"_s).toString();
    const auto narrow = createApp({{u"scopes"_s, QJsonArray{u"generate"_s}}}).value(u"api_key"_s).toString();
    // A path that already has a query, such as "/projects?workspace_id=...", gets the key after
    // "&"; a plain one gets it after "?".
    const auto inAddress = [](const QString &path, const QString &key) -> QString {
        return path + (path.contains(u'?') ? u"&key="_s : u"?key="_s) + QString::fromLatin1(QUrl::toPercentEncoding(key));
    };

    const QString otherProjects = u"/projects?workspace_id="_s + other;
    const QString otherTimes = u"/analytics/workspace/"_s + other + u"/best-times"_s;
    const QString ownTimes = u"/analytics/workspace/"_s + workspace + u"/best-times"_s;
    const QString ownDeals = u"/brand-deals?workspace_id="_s + workspace;
    const QJsonObject prompt{{u"prompt"_s, u"Bread"_s}};
    struct Case {
        QByteArray verb;
        QString path;
        QString key;
        bool asBearer;
        QJsonObject body;
        int status;
    };
    // 401 means that the key is not accepted as a credential there, 403 that it is known but not
    // allowed to do this. The locked key only reads in this table, and the one script that runs is
    // charged to the other key, so its 6 credits are still whole for the check of the limit.
    const QList<Case> cases = {
        {"GET", u"/workspaces"_s, locked, false, {}, 200},
        {"GET", u"/workspaces"_s, locked, true, {}, 200},
        {"GET", u"/workspaces"_s, narrow, false, {}, 403},  // lacks read:workspace
        {"GET", otherProjects, locked, false, {}, 403},
        {"GET", otherTimes, locked, true, {}, 403},
        {"GET", ownTimes, locked, false, {}, 200},
        {"GET", ownDeals, locked, false, {}, 403},  // lacks finance:deals
        {"POST", u"/generate/script"_s, narrow, true, prompt, 200},
        {"POST", u"/generate/script"_s, narrow, false, {}, 422},
        // Not one of the tools' routes: the key opens nothing else.
        {"GET", u"/developer/apps"_s, locked, true, {}, 401},
        {"GET", u"/developer/apps"_s, locked, false, {}, 401},
        // Unknown keys, and sign-in tokens in the address, are refused.
        {"GET", u"/workspaces"_s, u"vak_nothing"_s, false, {}, 401},
        {"GET", u"/workspaces"_s, owner.idToken, false, {}, 401},
    };
    for (const auto &c : cases) {
        // In the address form the bearer is left empty, so no Authorization header is sent and the
        // key in the query must be enough by itself.
        const auto answer = c.asBearer ? call(c.verb, c.path, c.key, c.body)
                                       : call(c.verb, inAddress(c.path, c.key), {}, c.body);
        EXPECT_EQ(answer.status, c.status) << c.verb.toStdString() << ' ' << c.path.toStdString() << ' '
                                           << answer.body.toStdString();
    }

    // A locked key sees only its workspace, and what it creates lands there, waiting for approval.
    const auto listed = call("GET", inAddress(u"/workspaces"_s, locked), {}).array();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.at(0).toObject().value(u"id"_s).toString(), workspace);
    const auto created = call("POST", inAddress(u"/projects/create"_s, locked), {}, {{u"name"_s, u"By REST"_s}});
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_EQ(created.object().value(u"workspace_id"_s).toString(), workspace);
    EXPECT_EQ(created.object().value(u"status"_s).toString(), u"awaiting_approval"_s);
    // Naming another workspace is refused outright. The project is not silently moved to the
    // locked one, as happens when no workspace is named.
    EXPECT_EQ(call("POST", inAddress(u"/projects/create"_s, locked), {},
                   {{u"name"_s, u"Elsewhere"_s}, {u"workspace_id"_s, other}}).status,
              403);

    // The cap counts REST calls too: one script (5) fits in 6, a second does not; a title (1) does.
    EXPECT_EQ(call("POST", u"/generate/script"_s, locked, {{u"prompt"_s, u"One"_s}}).status, 200);
    // The second script would bring the total to 10, over the limit of 6. The refused call is not
    // charged, so the total stays at 5 and the title just fits, making 6. It also shows that
    // creating projects above cost nothing.
    EXPECT_EQ(call("POST", u"/generate/script"_s, locked, {{u"prompt"_s, u"Two"_s}}).status, 429);
    EXPECT_EQ(call("POST", u"/generate/title"_s, locked, {{u"topic"_s, u"Three"_s}}).status, 200);

    // A web page elsewhere cannot drive the key.
    Headers foreign{qMakePair(QByteArray("Origin"), QByteArray("https://evil.example"))};
    // The same address with the same key gave 200 in the table, so the 403 is due to the Origin
    // header alone.
    EXPECT_EQ(http.send("GET", backend.baseUrl() + inAddress(u"/workspaces"_s, locked), {}, foreign).status, 403);
    // The owner's own sign-in still reaches every workspace.
    EXPECT_EQ(call("GET", u"/workspaces"_s, owner.idToken).array().size(), 2);
}

// The backend's own client for outside servers speaks to its own endpoint as to any other:
// a session, the negotiated version on every later request, and the tools of every page.
TEST_F(McpEndpoint, TheCustomServerClientTalksToThisEndpoint)
{
    // The address tested belongs to this backend itself, which the fetching code would not reach
    // by default. The switch is a free function, not a setting of this fixture's backend, so it is
    // turned back before the first ASSERT: a failure there leaves the test at once and would
    // otherwise keep it on for later tests.
    backend::rag::setPrivateFetchAllowed(true);
    const auto key = createApp().value(u"api_key"_s).toString();
    const QString address = backend.baseUrl() + u"/mcp"_s;
    const QJsonObject draft{{u"server_url"_s, address}, {u"transport"_s, u"streamable_http"_s},
                            {u"auth_type"_s, u"bearer"_s}, {u"auth_token"_s, key}};
    // Two credentials are at work: the identity token signs the owner in to this route, while the
    // developer key sits in the draft for the client to present to the endpoint.
    const auto tested = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, draft);
    backend::rag::setPrivateFetchAllowed(false);
    ASSERT_EQ(tested.status, 200) << tested.body.toStdString();
    EXPECT_EQ(tested.object().value(u"status"_s).toString(), u"connected"_s) << tested.body.toStdString();
    // The same ten tools that the first test lists by name; adding a tool means changing that
    // list, this number and the table of routes for the OpenAPI document.
    EXPECT_EQ(tested.object().value(u"tools_count"_s).toInt(), 10);
}

// A key's requests note when it was last used; no list shows that, so the lists already built
// are kept for the next reader, and a change of what they show still drops them.
TEST_F(McpEndpoint, AKeysLastUseKeepsTheListsAlreadyBuilt)
{
    const auto key = createApp().value(u"api_key"_s).toString();
    auto &database = backend.server().database();
    // Has to match, character for character, the name under which the backend keeps this user's
    // workspace list; otherwise keptRead() would look for a different entry.
    const auto listKey = u"workspaces\n"_s + owner.uid;
    ASSERT_EQ(call("GET", u"/workspaces"_s, owner.idToken).status, 200);
    // The list must be kept before the key is used, or finding it later would prove nothing. The
    // app is created earlier still, so that its own write cannot interfere.
    ASSERT_TRUE(database.keptRead(listKey));

    const auto session = open(key);
    EXPECT_EQ(rpc(key, request(3, u"tools/list"_s), session).status, 200);
    EXPECT_EQ(callTool(key, session, u"list_workspaces"_s, {}).value(u"result"_s).toObject().value(u"isError"_s).toBool(), false);
    EXPECT_TRUE(database.keptRead(listKey));
    // Confirms that the time of last use really was written. Without this, the list could have
    // survived simply because nothing touched the database. No filter is needed, as this test
    // makes one app.
    EXPECT_FALSE(database.scalar(u"SELECT last_used_at FROM developer_apps"_s).toString().isEmpty());

    ASSERT_EQ(call("POST", u"/workspaces/create"_s, owner.idToken, {{u"name"_s, u"Third"_s}}).status, 200);
    // The counterpart: a new workspace changes what the list shows, so the kept copy must go. The
    // next read then gives 3, the two from SetUp and this one.
    EXPECT_FALSE(database.keptRead(listKey));
    EXPECT_EQ(call("GET", u"/workspaces"_s, owner.idToken).array().size(), 3);
}

} // namespace
