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
#include <QJsonDocument>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using TestUser = testing_support::InProcessBackend::TestUser;

namespace {

class DeveloperRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend::rag::setPrivateFetchAllowed(true);
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Mine"_s}})
                        .object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
    }
    void TearDown() override { backend::rag::setPrivateFetchAllowed(false); }

    Answer call(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        Headers headers;
        if (!bearer.isEmpty())
            headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toUtf8())));
        QByteArray data;
        if (!body.isEmpty()) {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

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
    ASSERT_TRUE(stored.next());
    const auto hash = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(stored.value(0).toString(), hash);
    EXPECT_FALSE(stored.value(1).toString().contains(key));
    const auto listed = call("GET", u"/developer/apps"_s, owner.idToken);
    ASSERT_EQ(listed.array().size(), 1);
    EXPECT_FALSE(listed.array().first().toObject().contains(u"api_key"_s));
    EXPECT_FALSE(listed.body.contains(key.toUtf8()));

    const auto workspaces = call("GET", u"/agent/workspaces"_s, key);
    ASSERT_EQ(workspaces.status, 200) << workspaces.body.toStdString();
    EXPECT_EQ(workspaces.object().value(u"workspaces"_s).toArray().first().toObject().value(u"id"_s).toString(), workspace);
    EXPECT_EQ(call("GET", u"/agent/me"_s, key).object().value(u"developer_app_id"_s).toString(), id);
    EXPECT_FALSE(call("GET", u"/developer/apps"_s, owner.idToken).array().first().toObject()
                     .value(u"last_used_at"_s).isNull());

    // A key is no identity token: the ordinary routes refuse it.
    EXPECT_EQ(call("GET", u"/developer/apps"_s, key).status, 401);
    EXPECT_EQ(call("GET", u"/workspaces/"_s + workspace, key).status, 401);

    const QJsonObject off{{u"is_active"_s, false}};
    ASSERT_EQ(call("PATCH", u"/developer/apps/"_s + id + u"/toggle"_s, owner.idToken, off).status, 200);
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, key).status, 401);
    const QJsonObject on{{u"is_active"_s, true}};
    ASSERT_EQ(call("PATCH", u"/developer/apps/"_s + id + u"/toggle"_s, owner.idToken, on).status, 200);
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, key).status, 200);

    ASSERT_EQ(call("DELETE", u"/developer/apps/"_s + id, owner.idToken).status, 200);
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, key).status, 401);
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, u"vak_made-up"_s).status, 401);
}

TEST_F(DeveloperRoutes, KeysKeepToTheirScopesLockAndOwner)
{
    const auto other = call("POST", u"/workspaces/create"_s, owner.idToken, QJsonObject{{u"name"_s, u"Other"_s}});
    ASSERT_EQ(other.status, 200);
    const auto locked = createApp({u"read:workspace"_s}, workspace);
    const auto listed = call("GET", u"/agent/workspaces"_s, locked.value(u"api_key"_s).toString());
    ASSERT_EQ(listed.object().value(u"workspaces"_s).toArray().size(), 1);
    EXPECT_EQ(listed.object().value(u"workspaces"_s).toArray().first().toObject().value(u"id"_s).toString(), workspace);

    const auto noScope = createApp({u"write:drafts"_s});
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, noScope.value(u"api_key"_s).toString()).status, 403);

    const auto id = noScope.value(u"id"_s).toString();
    EXPECT_EQ(call("GET", u"/developer/apps"_s, stranger.idToken).array().size(), 0);
    EXPECT_EQ(call("DELETE", u"/developer/apps/"_s + id, stranger.idToken).status, 404);
    const QJsonObject change{{u"scopes"_s, QJsonArray{u"read:workspace"_s}}, {u"approval_required"_s, false}};
    EXPECT_EQ(call("PATCH", u"/developer/apps/"_s + id, stranger.idToken, change).status, 404);
    const auto patched = call("PATCH", u"/developer/apps/"_s + id, owner.idToken, change);
    ASSERT_EQ(patched.status, 200);
    EXPECT_FALSE(patched.object().value(u"approval_required"_s).toBool());
    EXPECT_EQ(call("GET", u"/agent/workspaces"_s, noScope.value(u"api_key"_s).toString()).status, 200);

    // Locking to a workspace the caller cannot write is refused; unknown scopes too.
    const QJsonObject foreign{{u"name"_s, u"x"_s}, {u"scopes"_s, QJsonArray{}}, {u"locked_workspace_id"_s, workspace}};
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
    const QList<Case> cases = {
        {"GET", u"/admin/dashboard/stats"_s, {}},
        {"GET", u"/admin/users?q=ops"_s, {}},
        {"GET", u"/admin/content/flags"_s, {}},
        {"PATCH", u"/admin/content/flags/f1/resolve"_s, {{u"action"_s, u"dismiss"_s}}},
        {"POST", u"/admin/maintenance/cutoff"_s, {{u"cutoff"_s, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(call(c.verb, c.path, owner.idToken, c.body).status, 403);
        EXPECT_EQ(call(c.verb, c.path, unverified.idToken, c.body).status, 403);
        EXPECT_EQ(call(c.verb, c.path, {}, c.body).status, 401);
    }
    const auto key = createApp({u"read:workspace"_s}).value(u"api_key"_s).toString();
    EXPECT_EQ(call("GET", u"/admin/dashboard/stats"_s, key).status, 401);

    const auto stats = call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken);
    ASSERT_EQ(stats.status, 200) << stats.body.toStdString();
    EXPECT_EQ(stats.object().value(u"total_users"_s).toInt(), 4);
    EXPECT_TRUE(stats.object().value(u"job_success_rate"_s).isNull());
    EXPECT_FALSE(stats.object().value(u"maintenance_cutoff"_s).toBool());

    const QJsonObject cut{{u"cutoff"_s, true}, {u"reason"_s, u"Upgrade"_s}};
    ASSERT_EQ(call("POST", u"/admin/maintenance/cutoff"_s, operatorUser.idToken, cut).status, 200);
    const auto after = call("GET", u"/admin/dashboard/stats"_s, operatorUser.idToken).object();
    EXPECT_TRUE(after.value(u"maintenance_cutoff"_s).toBool());
    EXPECT_EQ(after.value(u"maintenance_reason"_s).toString(), u"Upgrade"_s);

    const auto users = call("GET", u"/admin/users?q=ops%25"_s, operatorUser.idToken);
    EXPECT_EQ(users.object().value(u"users"_s).toArray().size(), 0);  // "%" is no wildcard
    const auto found = call("GET", u"/admin/users?q=ops2"_s, operatorUser.idToken).object().value(u"users"_s).toArray();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().toObject().value(u"email"_s).toString(), u"ops2@example.test"_s);
    EXPECT_EQ(call("PATCH", u"/admin/content/flags/missing/resolve"_s, operatorUser.idToken,
                   QJsonObject{{u"action"_s, u"dismiss"_s}}).status, 404);
}

TEST_F(DeveloperRoutes, McpServersTestSyncAndCallToolsOnARealServer)
{
    testing_support::McpTestServer mcp;
    mcp.requireBearer(u"mcp-secret"_s);
    QJsonObject draft{{u"server_url"_s, mcp.url()}, {u"transport"_s, u"streamable_http"_s},
                      {u"auth_type"_s, u"bearer"_s}, {u"auth_header_name"_s, QString()}, {u"auth_token"_s, u"mcp-secret"_s}};
    const auto tested = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, draft);
    ASSERT_EQ(tested.status, 200) << tested.body.toStdString();
    EXPECT_EQ(tested.object().value(u"status"_s).toString(), u"connected"_s);
    EXPECT_EQ(tested.object().value(u"tools_count"_s).toInt(), 3);
    EXPECT_EQ(mcp.methods().first(), u"initialize"_s);
    EXPECT_EQ(mcp.lastAuthorization(), "Bearer mcp-secret");

    auto wrongToken = draft;
    wrongToken.insert(u"auth_token"_s, u"nope"_s);
    const auto refused = call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, wrongToken);
    EXPECT_EQ(refused.object().value(u"status"_s).toString(), u"error"_s);
    EXPECT_TRUE(refused.object().value(u"error"_s).toString().contains(u"401"_s));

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
    EXPECT_EQ(created.object().value(u"status"_s).toString(), u"untested"_s);
    const auto id = created.object().value(u"id"_s).toString();

    const auto synced = call("POST", u"/api/custom-mcps/"_s + id + u"/sync"_s, owner.idToken);
    ASSERT_EQ(synced.status, 200) << synced.body.toStdString();
    EXPECT_EQ(synced.object().value(u"tools_count"_s).toInt(), 3);
    const auto listed = call("GET", u"/api/custom-mcps"_s, owner.idToken);
    EXPECT_FALSE(listed.body.contains("mcp-secret"));
    EXPECT_EQ(listed.object().value(u"servers"_s).toArray().first().toObject().value(u"status"_s).toString(), u"connected"_s);

    mcp.answerAsEventStream(true);
    const QJsonObject echo{{u"tool_name"_s, u"echo"_s}, {u"arguments"_s, QJsonObject{{u"text"_s, u"hello"_s}}}};
    const auto called = call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, echo);
    ASSERT_EQ(called.status, 200) << called.body.toStdString();
    EXPECT_TRUE(called.object().value(u"success"_s).toBool());
    EXPECT_EQ(called.object().value(u"content"_s).toArray().first().toObject().value(u"text"_s).toString(), u"hello"_s);
    const QJsonObject fail{{u"tool_name"_s, u"fail"_s}, {u"arguments"_s, QJsonObject{}}};
    const auto failed = call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, fail).object();
    EXPECT_FALSE(failed.value(u"success"_s).toBool());
    EXPECT_EQ(failed.value(u"error"_s).toString(), u"The tool broke."_s);

    EXPECT_EQ(call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, stranger.idToken, echo).status, 404);
    EXPECT_EQ(call("DELETE", u"/api/custom-mcps/"_s + id, stranger.idToken).status, 404);
    ASSERT_EQ(call("PUT", u"/api/custom-mcps/"_s + id, owner.idToken, QJsonObject{{u"is_active"_s, false}}).status, 200);
    EXPECT_EQ(call("POST", u"/api/custom-mcps/"_s + id + u"/call"_s, owner.idToken, echo).status, 409);
}

TEST_F(DeveloperRoutes, McpAddressesOfThisMachineAreRefusedByDefault)
{
    backend::rag::setPrivateFetchAllowed(false);
    const QJsonObject draft{{u"server_url"_s, u"http://127.0.0.1:9/mcp"_s}, {u"transport"_s, u"streamable_http"_s},
                            {u"auth_type"_s, u"none"_s}};
    EXPECT_EQ(call("POST", u"/api/custom-mcps/test-connection"_s, owner.idToken, draft).status, 422);
}

TEST_F(DeveloperRoutes, AccountRecordAndExportHoldOnlyTheCallersData)
{
    const QJsonObject fields{{u"name"_s, u"Ada"_s}, {u"dob"_s, u"1990-01-02"_s}};
    ASSERT_EQ(call("PATCH", u"/user/credentials"_s, owner.idToken, fields).status, 200);
    const auto record = call("GET", u"/user/credentials"_s, owner.idToken).object();
    EXPECT_EQ(record.value(u"name"_s).toString(), u"Ada"_s);
    EXPECT_EQ(record.value(u"dob"_s).toString(), u"1990-01-02"_s);
    EXPECT_EQ(record.value(u"email"_s).toString(), owner.email);
    EXPECT_TRUE(call("GET", u"/user/credentials"_s, stranger.idToken).object().value(u"name"_s).isNull());
    EXPECT_EQ(call("PATCH", u"/user/credentials"_s, owner.idToken, QJsonObject{{u"phone"_s, 5}}).status, 422);

    const auto key = createApp({u"read:workspace"_s}).value(u"api_key"_s).toString();
    const auto exported = call("GET", u"/user/export-data"_s, owner.idToken);
    ASSERT_EQ(exported.status, 200);
    EXPECT_EQ(exported.object().value(u"account"_s).toObject().value(u"name"_s).toString(), u"Ada"_s);
    EXPECT_EQ(exported.object().value(u"developer_apps"_s).toArray().size(), 1);
    EXPECT_FALSE(exported.body.contains(key.toUtf8()));
    EXPECT_EQ(call("GET", u"/user/export-data"_s, stranger.idToken).object().value(u"developer_apps"_s).toArray().size(), 0);
}

} // namespace
