/*
 * Exercises the developer, agent, operator, MCP server, guide and account routes of an in-process
 * backend over real HTTP. The fixture creates two users and a workspace owned by the first; the
 * tests then act as the owner, the stranger, an operator or an API key by changing the bearer
 * given to one request helper. Where HTTP alone cannot set up or prove something, a test reaches
 * into the backend's database or settings store. The switch that lets the backend fetch from this
 * machine is shared beyond one test, so it is set before each test and put back after it.
 */
#include "http_client.h"

#include "rag/url_fetch.h"
#include "server.h"
#include "server_context.h"
#include "store/database.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"
#include "store/system_settings_store.h"
#include "store/workspace_store.h"
#include "support/mcp_test_server.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

// GoogleTest builds a new fixture object for each test, so users, apps, settings and flags made in
// one test are not seen by the next. Exact counts in the tests rely on this.
class DeveloperRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The MCP test server and the loopback addresses used below are refused while this switch
        // is off, so it has to be on before a test body runs.
        backend::rag::setPrivateFetchAllowed(true);
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Mine"_s}})
                        .object().value(u"id"_s).toString();
        // A failed creation leaves the id empty. Stopping here keeps the test body from running
        // and failing later with misleading path or lock errors.
        ASSERT_FALSE(workspace.isEmpty());
    }
    // The switch lives outside the fixture and would otherwise stay on for whatever test runs next
    // in the process.
    void TearDown() override { backend::rag::setPrivateFetchAllowed(false); }

    // The bearer may be a user's ID token or an app's API key; both travel in the same header,
    // which lets a test show that a route accepts one and refuses the other.
    Answer call(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        Headers headers;
        // An empty bearer sends no Authorization header at all, which is how the tests make a
        // request without a caller.
        if (!bearer.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toUtf8())));
        QByteArray data;
        // An empty object means no body and no content type, so this helper cannot send a literal
        // "{}". A route that has to be tested with one needs another way.
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Creates the app as the owner, with approval required and, unless told otherwise, no
    // workspace lock. The status check is an EXPECT because a fatal ASSERT cannot be used in a
    // function that returns a value; after a failure the caller goes on with whatever object the
    // answer held.
    QJsonObject createApp(const QJsonArray &scopes, const QJsonValue &locked = QJsonValue::Null)
    {
        const QJsonObject body{{u"name"_s, u"Agent"_s}, {u"description"_s, u"d"_s}, {u"scopes"_s, scopes},
                               {u"locked_workspace_id"_s, locked}, {u"approval_required"_s, true}};
        const auto answer = call("POST", u"/developer/apps"_s, owner.idToken, body);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    testing_support::InProcessBackend backend;
    Http http;
    TestUser owner, stranger;
    QString workspace;
};

TEST_F(DeveloperRoutes, ApiKeyIsShownOnceStoredHashedAndWorksUntilRevoked)
{
    const auto app = createApp({u"read:workspace"_s});
    const auto key = app.value(u"api_key"_s).toString();
    const auto id = app.value(u"id"_s).toString();
    ASSERT_TRUE(key.startsWith(u"vak_"_s)) << key.toStdString();
    EXPECT_TRUE(key.startsWith(app.value(u"api_key_prefix"_s).toString()));
    EXPECT_TRUE(app.value(u"is_active"_s).toBool());

    // Only a hash is in the store, and the list never shows the key again.
    auto stored = backend.server().database().exec(u"SELECT key_hash, data FROM developer_apps"_s);
    // The query picks the two columns that could give the key away: the hash itself and the app's
    // remaining data.
    ASSERT_TRUE(stored.next());
    // The expected hash is worked out here from the key the caller received: SHA-256 over its
    // UTF-8 bytes, as lower-case hex. A change to the stored form would break the lookup of keys
    // already handed out.
    const auto hash = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(stored.value(0).toString(), hash);
    EXPECT_FALSE(stored.value(1).toString().contains(key));
    const auto listed = call("GET", u"/developer/apps"_s, owner.idToken);
    ASSERT_EQ(listed.array().size(), 1);
    EXPECT_FALSE(listed.array().first().toObject().contains(u"api_key"_s));
    // Searches the raw answer as well, so the key would be found under another field name too.
    EXPECT_FALSE(listed.body.contains(key.toUtf8()));

    const auto workspaces = call("GET", u"/agent/workspaces"_s, key);
    ASSERT_EQ(workspaces.status, 200) << workspaces.body.toStdString();
    EXPECT_EQ(workspaces.object().value(u"workspaces"_s).toArray().first().toObject().value(u"id"_s).toString(), workspace);
    EXPECT_EQ(call("GET", u"/agent/me"_s, key).object().value(u"developer_app_id"_s).toString(), id);
    // This has to come after the agent calls above, because it is the use of the key that fills
    // last_used_at.
    EXPECT_FALSE(call("GET", u"/developer/apps"_s, owner.idToken).array().first().toObject()
                     .value(u"last_used_at"_s).isNull());

    // A key is no identity token: the ordinary routes refuse it.
    EXPECT_EQ(call("GET", u"/developer/apps"_s, key).status, 401);
    EXPECT_EQ(call("GET", u"/workspaces/"_s + workspace, key).status, 401);

    const QJsonObject off{{u"is_active"_s, false}};
    ASSERT_EQ(call("PATCH", u"/developer/apps/"_s + id + u"/toggle"_s, owner.idToken, off).status, 200);
    const auto refusedOff = call("GET", u"/agent/workspaces"_s, key);
    EXPECT_EQ(refusedOff.status, 401);
    // A key that is only off is not called revoked.
    EXPECT_EQ(refusedOff.object().value(u"detail"_s).toString(),
              u"This API key is switched off. Switch it on again on the Developer page to use it."_s);
    const QJsonObject on{{u"is_active"_s, true}};
    ASSERT_EQ(call("PATCH", u"/developer/apps/"_s + id + u"/toggle"_s, owner.idToken, on).status, 200);
    // The same key works again, so switching an app off and on does not issue a new one.
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, key).status, 200);

    ASSERT_EQ(call("DELETE", u"/developer/apps/"_s + id, owner.idToken).status, 200);
    const auto refusedGone = call("GET", u"/agent/workspaces"_s, key);
    EXPECT_EQ(refusedGone.status, 401);
    // Deleting gives a different text from switching off, so the two refusals share the status 401
    // but tell the user whether the key can be brought back.
    EXPECT_EQ(refusedGone.object().value(u"detail"_s).toString(), u"This API key is not valid or has been revoked."_s);
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, u"vak_made-up"_s).status, 401);
}

TEST_F(DeveloperRoutes, KeysKeepToTheirScopesLockAndOwner)
{
    // The owner now has two workspaces. Without the second one, a list of size 1 would not show
    // that the lock does anything.
    const auto other = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Other"_s}});
    ASSERT_EQ(other.status, 200);
    const auto locked = createApp({u"read:workspace"_s}, workspace);
    const auto listed = call("GET", u"/agent/workspaces"_s, locked.value(u"api_key"_s).toString());
    ASSERT_EQ(listed.object().value(u"workspaces"_s).toArray().size(), 1);
    EXPECT_EQ(listed.object().value(u"workspaces"_s).toArray().first().toObject().value(u"id"_s).toString(), workspace);

    const auto noScope = createApp({u"write:drafts"_s});
    // The key itself is valid, so the missing scope gives 403 where an unknown key gives 401.
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, noScope.value(u"api_key"_s).toString()).status, 403);

    const auto id = noScope.value(u"id"_s).toString();
    EXPECT_EQ(call("GET", u"/developer/apps"_s, stranger.idToken).array().size(), 0);
    // A stranger gets 404 and not 403, for the deletion and the change alike, so the answer does
    // not confirm that the id exists.
    EXPECT_EQ(call("DELETE", u"/developer/apps/"_s + id, stranger.idToken).status, 404);
    const QJsonObject change{{u"scopes"_s, QJsonArray{u"read:workspace"_s}}, {u"approval_required"_s, false}};
    EXPECT_EQ(call("PATCH", u"/developer/apps/"_s + id, stranger.idToken, change).status, 404);
    const auto patched = call("PATCH", u"/developer/apps/"_s + id, owner.idToken, change);
    ASSERT_EQ(patched.status, 200);
    EXPECT_FALSE(patched.object().value(u"approval_required"_s).toBool());
    // The key is the one issued before the change. It went from 403 to 200 without being replaced,
    // so scopes have to be read from the app when the key is used.
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, noScope.value(u"api_key"_s).toString()).status, 200);

    // Locking to a workspace the caller cannot write is refused; unknown scopes too.
    const QJsonObject foreign{{u"name"_s, u"x"_s}, {u"scopes"_s, QJsonArray{}}, {u"locked_workspace_id"_s, workspace}};
    // The workspace belongs to the owner, so the stranger's request is well formed but not
    // permitted: 403, against 422 for the unknown scope below.
    EXPECT_EQ(call("POST", u"/developer/apps"_s, stranger.idToken, foreign).status, 403);
    const QJsonObject unknown{{u"name"_s, u"x"_s}, {u"scopes"_s, QJsonArray{u"root"_s}}};
    EXPECT_EQ(call("POST", u"/developer/apps"_s, owner.idToken, unknown).status, 422);
}

TEST_F(DeveloperRoutes, OperatorsConsoleIsOnlyForOperators)
{
    const auto operatorUser = backend.createUser(u"ops@example.test"_s);
    const auto unverified = backend.createUser(u"ops2@example.test"_s, u"secret-pass-1"_s, false);
    backend::SystemSettingsStore(backend.server().database())
        .set(u"operator_emails"_s, u"OPS@example.test, ops2@example.test"_s);

    struct Case {
        QByteArray verb;
        QString path;
        QJsonObject body;
    };
    // The flag f1 does not exist, so a 403 there shows that the caller is checked before the flag
    // is looked up. The cutoff entry would take the service down if it got through; the
    // maintenance_cutoff check further down shows that it did not.
    const QList<Case> cases = {
        {"GET", u"/admin/dashboard/stats"_s, {}},
        {"GET", u"/admin/users?q=ops"_s, {}},
        {"GET", u"/admin/content/flags"_s, {}},
        {"PATCH", u"/admin/content/flags/f1/resolve"_s, {{u"action"_s, u"dismiss"_s}}},
        {"POST", u"/admin/maintenance/cutoff"_s, {{u"cutoff"_s, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Three callers fail for different reasons: the owner is verified but not listed, the
        // second is listed but not verified, and the third sends no token, which alone gives 401.
        EXPECT_EQ(call(c.verb, c.path, owner.idToken, c.body).status, 403);
        EXPECT_EQ(call(c.verb, c.path, unverified.idToken, c.body).status, 403);
        EXPECT_EQ(call(c.verb, c.path, {}, c.body).status, 401);
    }
    const auto key = createApp({u"read:workspace"_s}).value(u"api_key"_s).toString();
    EXPECT_EQ(call("GET", u"/admin/dashboard/stats"_s, key).status, 401);

    const auto stats = call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken);
    ASSERT_EQ(stats.status, 200) << stats.body.toStdString();
    // The four are the owner and the stranger from SetUp plus the two accounts created in this
    // test.
    EXPECT_EQ(stats.object().value(u"total_users"_s).toInt(), 4);
    // No job has run, so the rate is expected as null; a zero would read as every job having
    // failed.
    EXPECT_TRUE(stats.object().value(u"job_success_rate"_s).isNull());
    EXPECT_FALSE(stats.object().value(u"maintenance_cutoff"_s).toBool());

    const QJsonObject cut{{u"cutoff"_s, true}, {u"reason"_s, u"Upgrade"_s}};
    ASSERT_EQ(call("POST", u"/admin/maintenance/cutoff"_s, operatorUser.idToken, cut).status, 200);
    const auto after = call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken).object();
    EXPECT_TRUE(after.value(u"maintenance_cutoff"_s).toBool());
    EXPECT_EQ(after.value(u"maintenance_reason"_s).toString(), u"Upgrade"_s);

    // "%25" decodes to "%", so the search text is "ops%". Passed on to a LIKE pattern unescaped,
    // it would match both ops accounts instead of none.
    const auto users = call("GET", u"/admin/users?q=ops%25"_s, operatorUser.idToken);
    EXPECT_EQ(users.object().value(u"users"_s).toArray().size(), 0);  // "%" is no wildcard
    const auto found = call("GET", u"/admin/users?q=ops2"_s, operatorUser.idToken).object().value(u"users"_s).toArray();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().toObject().value(u"email"_s).toString(), u"ops2@example.test"_s);
    // The operator passes the check that stopped the others at f1, so here the unknown flag itself
    // decides the answer.
    EXPECT_EQ(call("PATCH", u"/admin/content/flags/missing/resolve"_s, operatorUser.idToken,
                   QJsonObject{{u"action"_s, u"dismiss"_s}}).status, 404);
}

TEST_F(DeveloperRoutes, TheCutoffRefusesAllButTheConsoleIdentityAndHealth)
{
    const auto operatorUser = backend.createUser(u"ops@example.test"_s);
    backend::SystemSettingsStore(backend.server().database()).set(u"operator_emails"_s, u"ops@example.test"_s);
    const auto cutoff = [&](const QJsonObject &body) {
        return call("POST", u"/admin/maintenance/cutoff"_s, operatorUser.idToken, body).status;
    };
    ASSERT_EQ(cutoff({{u"cutoff"_s, true}, {u"reason"_s, u"Moving house"_s}}), 200);

    // The owner could normally create this workspace; the same request is sent again after the
    // cutoff is lifted and then succeeds.
    const auto refused = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Other"_s}});
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.object().value(u"detail"_s).toString(),
              u"The service is down for emergency maintenance (Moving house). Please try again later."_s);
    // Refused before the token is read: a caller without one hears of the maintenance too.
    EXPECT_EQ(call("GET", u"/workspaces"_s, {}).status, 503);

    EXPECT_EQ(call("GET", u"/health"_s, {}).status, 200);
    EXPECT_EQ(call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken).status, 200);
    const QJsonObject signIn{{u"email"_s, owner.email}, {u"password"_s, owner.password}, {u"returnSecureToken"_s, true}};
    // Sign-in has to stay open during the cutoff: an operator needs an ID token to reach the
    // console and lift it again.
    EXPECT_EQ(call("POST", u"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key="_s + backend.apiKey(),
                   {}, signIn).status, 200);
    // The console stays for operators only while the rest is down.
    EXPECT_EQ(call("GET", u"/admin/dashboard/stats"_s, owner.idToken).status, 403);

    ASSERT_EQ(cutoff({{u"cutoff"_s, false}}), 200);
    EXPECT_EQ(call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Other"_s}}).status, 200);
    ASSERT_EQ(cutoff({{u"cutoff"_s, true}}), 200);
    // The second cutoff gives no reason, so the message has no parentheses. It also shows that
    // "Moving house" from the first cutoff is not carried over.
    EXPECT_EQ(call("GET", u"/workspaces"_s, owner.idToken).object().value(u"detail"_s).toString(),
              u"The service is down for emergency maintenance. Please try again later."_s);
}

TEST_F(DeveloperRoutes, GenerationsHoldingAModerationTermAreFlaggedAndRemovable)
{
    const auto operatorUser = backend.createUser(u"ops@example.test"_s);
    auto settings = backend::SystemSettingsStore(backend.server().database());
    settings.set(u"operator_emails"_s, u"ops@example.test"_s);
    // Saves a generation as the owner and returns its id. If the save fails the id comes back
    // empty, which shows up later as a flag missing from the map.
    const auto save = [&](const QString &result) {
        const QJsonObject body{{u"type"_s, u"caption"_s}, {u"result"_s, result}, {u"prompt"_s, u"Spring sale"_s}};
        return call("POST", u"/generations"_s, owner.idToken, body).object().value(u"id"_s).toString();
    };
    save(u"Fresh flowers for spring."_s);
    // No moderation terms have been set at this point, so the match comes from the terms the
    // backend starts with, and it ignores case.
    const QString flagged = save(u"Win big in our FAKE GIVEAWAY today"_s);
    // Setting terms replaces the earlier list. The value splits at the comma into " miracle cure "
    // and an empty piece: the first has to be trimmed to match, and the second dropped, because an
    // empty term is contained in every text and would flag the next save as well.
    settings.set(u"moderation_terms"_s, u" miracle cure ,"_s);
    save(u"A scam no more: the terms were replaced."_s);
    const QString cure = save(u"This miracle cure works"_s);

    auto flags = call("GET", u"/admin/content/flags"_s, operatorUser.idToken).object().value(u"flags"_s).toArray();
    // Four generations were saved and two are flagged, which also proves that the plain text and
    // the one saved after the replacement were left alone.
    ASSERT_EQ(flags.size(), 2);
    // Keyed by generation id, so the checks do not depend on the order in which the flags are
    // listed.
    QHash<QString, QJsonObject> byGeneration;
    for (const auto &flag : flags)
        byGeneration.insert(flag.toObject().value(u"generation_id"_s).toString(), flag.toObject());
    ASSERT_TRUE(byGeneration.contains(flagged));
    // The reason quotes the term in its stored lower case, while the snippet keeps the capitals of
    // the text itself.
    EXPECT_EQ(byGeneration[flagged].value(u"reason"_s).toString(), u"Flagged Generation: \"fake giveaway\""_s);
    EXPECT_TRUE(byGeneration[flagged].value(u"content_snippet"_s).toString().contains(u"FAKE GIVEAWAY"_s));
    EXPECT_EQ(byGeneration[cure].value(u"reason"_s).toString(), u"Flagged Generation: \"miracle cure\""_s);
    EXPECT_EQ(call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken).object().value(u"open_flags"_s).toInt(), 2);

    const auto resolve = [&](const QJsonObject &flag, const QString &action) {
        return call("PATCH", u"/admin/content/flags/"_s + flag.value(u"id"_s).toString() + u"/resolve"_s,
                    operatorUser.idToken, QJsonObject{{u"action"_s, action}}).status;
    };
    // Both actions close the flag, but only "remove" deletes the generation; "dismiss" leaves it
    // in the owner's list, as the next checks show.
    ASSERT_EQ(resolve(byGeneration[flagged], u"remove"_s), 200);
    ASSERT_EQ(resolve(byGeneration[cure], u"dismiss"_s), 200);
    const auto kept = call("GET", u"/generations?type=caption"_s, owner.idToken).body;
    EXPECT_FALSE(kept.contains("GIVEAWAY")) << kept.toStdString();
    EXPECT_TRUE(kept.contains("miracle cure"));
    // Resolved flags have left the queue.
    EXPECT_TRUE(call("GET", u"/admin/content/flags"_s, operatorUser.idToken).object().value(u"flags"_s).toArray().isEmpty());
}

TEST_F(DeveloperRoutes, McpServersTestSyncAndCallToolsOnARealServer)
{
    testing_support::McpTestServer mcp;
    // From here on the test server wants this token, so a successful connection proves that the
    // backend passed it on.
    mcp.requireBearer(u"mcp-secret"_s);
    QJsonObject draft{{u"server_url"_s, mcp.url()}, {u"transport"_s, u"streamable_http"_s},
                      {u"auth_type"_s, u"bearer"_s}, {u"auth_header_name"_s, QString()}, {u"auth_token"_s, u"mcp-secret"_s}};
    const auto tested = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, draft);
    ASSERT_EQ(tested.status, 200) << tested.body.toStdString();
    EXPECT_EQ(tested.object().value(u"status"_s).toString(), u"connected"_s);
    EXPECT_EQ(tested.object().value(u"tools_count"_s).toInt(), 3);
    // The MCP handshake opens with initialize, so it has to be the first method the server saw,
    // before the tools are counted.
    EXPECT_EQ(mcp.methods().first(), u"initialize"_s);
    EXPECT_EQ(mcp.lastAuthorization(), "Bearer mcp-secret");

    auto wrongToken = draft;
    wrongToken.insert(u"auth_token"_s, u"nope"_s);
    const auto refused = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, wrongToken);
    // The MCP server's refusal is read from the answer's fields: an "error" status and a text that
    // holds the server's own 401.
    EXPECT_EQ(refused.object().value(u"status"_s).toString(), u"error"_s);
    EXPECT_TRUE(refused.object().value(u"error"_s).toString().contains(u"401"_s));

    // Two schemes other than http and https and one text that is no address. Saving and testing
    // both have to refuse them, so a bad address cannot slip in through the route that does not
    // connect.
    for (const auto &bad : {u"ftp://127.0.0.1/mcp"_s, u"file:///etc/passwd"_s, u"not a url"_s}) {
        auto body = draft;
        body.insert(u"server_url"_s, bad);
        body.insert(u"name"_s, u"Bad"_s);
        EXPECT_EQ(call("POST", u"/api/custom-mcps"_s, owner.idToken, body).status, 422) << bad.toStdString();
        EXPECT_EQ(call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, body).status, 422);
    }

    auto server = draft;
    server.insert(u"name"_s, u"Tools"_s);
    server.insert(u"description"_s, u"Mine"_s);
    const auto created = call("POST", u"/api/custom-mcps"_s, owner.idToken, server);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    EXPECT_FALSE(created.body.contains("mcp-secret"));
    // Saving does not count as a connection: the server stays "untested" until the sync below
    // reaches it, after which the list shows "connected".
    EXPECT_EQ(created.object().value(u"status"_s).toString(), u"untested"_s);
    const auto id = created.object().value(u"id"_s).toString();

    const auto synced = call("POST", u"/api/custom-mcps/"_s + id + u"/sync"_s, owner.idToken);
    ASSERT_EQ(synced.status, 200) << synced.body.toStdString();
    EXPECT_EQ(synced.object().value(u"tools_count"_s).toInt(), 3);
    const auto listed = call("GET", u"/api/custom-mcps"_s, owner.idToken);
    EXPECT_FALSE(listed.body.contains("mcp-secret"));
    EXPECT_EQ(listed.object().value(u"servers"_s).toArray().first().toObject().value(u"status"_s).toString(), u"connected"_s);

    // Streamable HTTP lets a server answer a POST with plain JSON or with an event stream. The
    // calls so far ran before this switch; the ones below have to read their result from a stream.
    mcp.answerAsEventStream(true);
    const QJsonObject echo{{u"tool_name"_s, u"echo"_s}, {u"arguments"_s, QJsonObject{{u"text"_s, u"hello"_s}}}};
    const auto called = call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, echo);
    ASSERT_EQ(called.status, 200) << called.body.toStdString();
    EXPECT_TRUE(called.object().value(u"success"_s).toBool());
    EXPECT_EQ(called.object().value(u"content"_s).toArray().first().toObject().value(u"text"_s).toString(), u"hello"_s);
    const QJsonObject fail{{u"tool_name"_s, u"fail"_s}, {u"arguments"_s, QJsonObject{}}};
    const auto failed = call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, fail).object();
    // A tool that fails is a result and not a transport error, so it arrives as success false with
    // the tool's own text.
    EXPECT_FALSE(failed.value(u"success"_s).toBool());
    EXPECT_EQ(failed.value(u"error"_s).toString(), u"The tool broke."_s);

    EXPECT_EQ(call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, stranger.idToken, echo).status, 404);
    EXPECT_EQ(call("DELETE", u"/api/custom-mcps/"_s + id, stranger.idToken).status, 404);
    ASSERT_EQ(call("PUT", u"/api/custom-mcps/"_s + id, owner.idToken, QJsonObject{{u"is_active"_s, false}}).status, 200);
    // The owner is still allowed to see this server, so a switched-off one answers 409, unlike the
    // 404 a stranger gets.
    EXPECT_EQ(call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, echo).status, 409);
}

TEST_F(DeveloperRoutes, McpServersOverTheOlderSseTransportPostWhereTheStreamSaysAndReadAnswersFromIt)
{
    testing_support::McpTestServer mcp;
    QJsonObject server{{u"name"_s, u"Legacy"_s}, {u"server_url"_s, mcp.sseUrl()}, {u"transport"_s, u"sse"_s},
                       {u"auth_type"_s, u"none"_s}};
    const auto tested = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, server).object();
    EXPECT_EQ(tested.value(u"status"_s).toString(), u"connected"_s) << tested.value(u"error"_s).toString().toStdString();
    EXPECT_EQ(tested.value(u"tools_count"_s).toInt(), 3);
    // The protocol wants initialize, then the initialized notification, before other requests.
    // Taking the first three methods checks this order and ignores whatever follows.
    EXPECT_EQ(mcp.methods().mid(0, 3), (QList<QString>{u"initialize"_s, u"notifications/initialized"_s, u"tools/list"_s}));

    const auto created = call("POST", u"/api/custom-mcps"_s, owner.idToken, server).object();
    const auto id = created.value(u"id"_s).toString();
    // The sync is what fills tools_cache, which the list then returns without asking the MCP
    // server in this test again.
    ASSERT_EQ(call("POST", u"/api/custom-mcps/"_s + id + u"/sync"_s, owner.idToken).status, 200);
    const auto listed = call("GET", u"/api/custom-mcps"_s, owner.idToken).object().value(u"servers"_s).toArray();
    const auto cached = listed.first().toObject().value(u"tools_cache"_s).toArray();
    ASSERT_EQ(cached.size(), 3);
    EXPECT_TRUE(cached.first().toObject().value(u"inputSchema"_s).isObject());
    const QJsonObject add{{u"tool_name"_s, u"add"_s}, {u"arguments"_s, QJsonObject{{u"a"_s, 2}, {u"b"_s, 3}}}};
    const auto called = call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, add).object();
    EXPECT_TRUE(called.value(u"success"_s).toBool());
    // The tool adds 2 and 3 and answers with the text "5", so the arguments went out by POST and
    // the result came back over the stream.
    EXPECT_EQ(called.value(u"content"_s).toArray().first().toObject().value(u"text"_s).toString(), u"5"_s);

    // An endpoint on another origin would carry the token somewhere nobody checked.
    const int postsBefore = mcp.ssePosts();
    // In this transport the stream tells the client where to post. The host and port named here
    // differ from those of the stream, which makes it another origin.
    mcp.nameSseEndpoint("http://127.0.0.2:1/messages");
    const auto foreign = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, server).object();
    EXPECT_EQ(foreign.value(u"status"_s).toString(), u"error"_s);
    EXPECT_TRUE(foreign.value(u"error"_s).toString().contains(u"another origin"_s));
    // The count is unchanged, so the client did not fall back to posting to the stream's own
    // server after refusing the endpoint.
    EXPECT_EQ(mcp.ssePosts(), postsBefore);
}

TEST_F(DeveloperRoutes, McpServerAddressesAreHttpsOrThisMachineAndPresetsCarryTheirLook)
{
    // Plain http is refused for a public host but accepted for this machine, because SetUp has
    // turned private fetching on. Nothing needs to listen at these addresses, since saving a
    // server leaves it untested.
    const struct {
        QString url;
        int status;
    } cases[] = {{u"http://mcp.example.com/mcp"_s, 422}, {u"https://mcp.example.com/mcp"_s, 200},
                 {u"http://localhost:9/mcp"_s, 200},     {u"http://127.0.0.1:9/mcp"_s, 200}};
    for (const auto &c : cases) {
        const QJsonObject body{{u"name"_s, u"S"_s}, {u"server_url"_s, c.url}, {u"transport"_s, u"sse"_s},
                               {u"auth_type"_s, u"none"_s}};
        EXPECT_EQ(call("POST", u"/api/custom-mcps"_s, owner.idToken, body).status, c.status) << c.url.toStdString();
    }
    const auto presets = call("GET", u"/api/custom-mcps/templates"_s, owner.idToken).object().value(u"templates"_s).toArray();
    ASSERT_FALSE(presets.isEmpty());
    for (const auto &entry : presets) {
        const auto preset = entry.toObject();
        for (const auto &key : {u"category"_s, u"color"_s, u"default_url"_s, u"token_hint"_s})
            EXPECT_TRUE(preset.value(key).isString()) << key.toStdString();
        // The colour must be "#" and exactly six digits with capital letters: "#1A2B3C" passes,
        // while "#1a2b3c" and "#FFF" do not.
        EXPECT_TRUE(QRegularExpression(u"^#[0-9A-F]{6}$"_s).match(preset.value(u"color"_s).toString()).hasMatch());
    }
}

TEST_F(DeveloperRoutes, McpAddressRefusalsSayWhatIsAcceptedWhereThisMachineIsRefused)
{
    // Undoes what SetUp switched on. TearDown sets the same value, so nothing has to be restored
    // here.
    backend::rag::setPrivateFetchAllowed(false);
    const struct {
        QString url;
        QString detail;
    } cases[] = {
        {u"http://127.0.0.1:9/mcp"_s, u"Addresses on this machine or a private network cannot be fetched."_s},
        // Plain http of this machine is not open either, so the refusal promises only https.
        {u"http://mcp.example.com/mcp"_s, u"An MCP server address must use https."_s},
    };
    for (const auto &c : cases) {
        const QJsonObject draft{{u"server_url"_s, c.url}, {u"transport"_s, u"streamable_http"_s},
                                {u"auth_type"_s, u"none"_s}};
        const auto answer = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, draft);
        EXPECT_EQ(answer.status, 422) << c.url.toStdString();
        // The wording is compared in full because it depends on the switch: the loopback address
        // saved with 200 in the test above is refused here with a reason of its own.
        EXPECT_EQ(answer.object().value(u"detail"_s).toString(), c.detail) << c.url.toStdString();
    }
}

TEST_F(DeveloperRoutes, TheGuidesTheStudioLinksToAreServedWithoutSignIn)
{
    // The MCP guide has to name the address of the backend that serves it, so baseUrl() is part of
    // the expected text and not a fixed host.
    const struct {
        QString path;
        QStringList holds;
    } cases[] = {
        {u"/docs/mcp"_s,
         {u"id=\"client-mode\""_s, backend.baseUrl() + u"/mcp/openapi.json"_s, u"list_workspaces"_s,
          u"plain http is accepted only for this machine"_s}},
        {u"/product"_s, {u"id=\"scheduler\""_s, u"YouTube"_s}},
    };
    for (const auto &c : cases) {
        const auto page = call("GET", c.path, {});
        EXPECT_EQ(page.status, 200) << c.path.toStdString();
        for (const auto &text : c.holds)
            EXPECT_TRUE(QString::fromUtf8(page.body).contains(text)) << c.path.toStdString() << ": " << text.toStdString();
    }
    // Where this machine's addresses are refused, the guide promises no plain http.
    backend::rag::setPrivateFetchAllowed(false);
    // The guide is fetched again from the same running backend, so its text has to follow the
    // switch as it stands at the time of the request.
    const auto guide = QString::fromUtf8(call("GET", u"/docs/mcp"_s, {}).body);
    EXPECT_FALSE(guide.contains(u"plain http"_s));
    EXPECT_TRUE(guide.contains(u"a public host"_s));
}

TEST_F(DeveloperRoutes, AccountRecordAndExportHoldOnlyTheCallersData)
{
    const QJsonObject fields{{u"name"_s, u"Ada"_s}, {u"dob"_s, u"1990-01-02"_s}};
    ASSERT_EQ(call("PATCH", u"/user/credentials"_s, owner.idToken, fields).status, 200);
    const auto record = call("GET", u"/user/credentials"_s, owner.idToken).object();
    EXPECT_EQ(record.value(u"name"_s).toString(), u"Ada"_s);
    EXPECT_EQ(record.value(u"dob"_s).toString(), u"1990-01-02"_s);
    EXPECT_EQ(record.value(u"email"_s).toString(), owner.email);
    // The stranger's record has no name of its own; a null here shows that the owner's change did
    // not reach it.
    EXPECT_TRUE(call("GET", u"/user/credentials"_s, stranger.idToken).object().value(u"name"_s).isNull());
    EXPECT_EQ(call("PATCH", u"/user/credentials"_s, owner.idToken, QJsonObject{{u"phone"_s, 5}}).status, 422);

    // The app gives the export something to hold: it must list the app but not the key, which was
    // shown once at creation.
    const auto key = createApp({u"read:workspace"_s}).value(u"api_key"_s).toString();
    const auto exported = call("GET", u"/user/export-data"_s, owner.idToken);
    ASSERT_EQ(exported.status, 200);
    EXPECT_EQ(exported.object().value(u"account"_s).toObject().value(u"name"_s).toString(), u"Ada"_s);
    EXPECT_EQ(exported.object().value(u"developer_apps"_s).toArray().size(), 1);
    EXPECT_FALSE(exported.body.contains(key.toUtf8()));
    EXPECT_EQ(call("GET", u"/user/export-data"_s, stranger.idToken).object().value(u"developer_apps"_s).toArray().size(), 0);
}

} // namespace
