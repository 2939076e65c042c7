/*
 * Runs ApiService calls against a real backend started in the same process, so the client's
 * requests, the backend's rules and the stored state are checked together. The fixture allows
 * fetches of private addresses and creates a workspace before each test, and withdraws the
 * permission afterwards. Tests drive the coroutines to their end with runTask, or turn a raised
 * failure into its message with errorOf, and mostly read the effect back through another call.
 * Steps within a test depend on each other: later ones use the records, switches and identity that
 * earlier ones left.
 */
#include "app/api/api_fixtures.h"

#include "Developer/developer_mcp_page.h"

#include "rag/url_fetch.h"
#include "server.h"
#include "store/system_settings_store.h"
#include "support/mcp_test_server.h"
#include "support/task_runner.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace Qt::StringLiterals;
using namespace testing_support;
using api_tests::LiveBackend;

// Every developer, MCP, bot, console and account operation against the in-process backend.
class DeveloperApiLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The base set-up comes first because createWorkspace below already talks to the running
        // backend.
        LiveBackend::SetUp();
        // This permission is set through a free function, not on the fixture's backend object, so
        // it would outlast the test. TearDown sets it back to false, or later tests in the same
        // process would inherit it.
        backend::rag::setPrivateFetchAllowed(true);
        workspace = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Agents"_s}}));
    }
    void TearDown() override
    {
        backend::rag::setPrivateFetchAllowed(false);
        LiveBackend::TearDown();
    }
    // Id of the workspace made in SetUp, used as the target of an application's lock and as the
    // owner of the bot settings.
    QString workspace;
};

// Carries one application through creation, listing, policy changes, switching off and deletion,
// reading the state back between steps. The key appears in the answer to the creation, while the
// list must leave it out.
TEST_F(DeveloperApiLive, DeveloperApplicationLifecycle)
{
    const QStringList scopes{u"generate"_s, u"read:workspace"_s};
    const auto created = runTask(ApiService::createDeveloperApp(true, 25, u"Posts for me"_s, std::nullopt, u"Bot"_s, scopes));
    const auto id = created.value(u"id"_s).toString();
    EXPECT_TRUE(created.value(u"api_key"_s).toString().startsWith(u"vak_"_s));
    EXPECT_TRUE(created.value(u"locked_workspace_id"_s).isNull());
    EXPECT_EQ(created.value(u"daily_credit_limit"_s).toInt(), 25);
    EXPECT_EQ(created.value(u"credits_used_today"_s).toInt(), 0);

    auto apps = runTask(ApiService::getDeveloperApps());
    ASSERT_EQ(apps.size(), 1);
    EXPECT_FALSE(apps.first().contains(u"api_key"_s));
    EXPECT_EQ(apps.first().value(u"scopes"_s).toArray().size(), 2);

    // The application starts with approval on, a limit of 25 and no lock. The approval, limit and
    // lock sent here all differ from that, so a field the backend ignored would show.
    const auto updated = runTask(ApiService::updateDeveloperApp(id, false, 250, workspace, {u"write:drafts"_s}));
    EXPECT_EQ(updated.value(u"locked_workspace_id"_s).toString(), workspace);
    EXPECT_FALSE(updated.value(u"approval_required"_s).toBool());
    EXPECT_EQ(updated.value(u"daily_credit_limit"_s).toInt(), 250);
    // Without a workspace the lock is lifted.
    const auto lifted = runTask(ApiService::updateDeveloperApp(id, true, 250, std::nullopt, {u"write:drafts"_s}));
    EXPECT_TRUE(lifted.value(u"locked_workspace_id"_s).isNull());

    // The result says whether the request succeeded, not what the new state is: switching to false
    // answers true, and the list then shows the application inactive.
    EXPECT_TRUE(runTask(ApiService::toggleDeveloperApp(id, false)));
    EXPECT_FALSE(runTask(ApiService::getDeveloperApps()).first().value(u"is_active"_s).toBool());
    EXPECT_TRUE(runTask(ApiService::deleteDeveloperApp(id)));
    // The second deletion finds no such application. That comes back as false and is not raised,
    // unlike the unnamed creation at the end of the test.
    EXPECT_FALSE(runTask(ApiService::deleteDeveloperApp(id)));
    EXPECT_TRUE(runTask(ApiService::getDeveloperApps()).isEmpty());

    EXPECT_EQ(errorOf(ApiService::createDeveloperApp(true, 100, {}, std::nullopt, QString(), scopes)),
              "The application needs a name.");
}

// One JSON-RPC message to the backend's MCP endpoint as an agent sends it; the answer's body
// and its session header.
std::pair<QJsonObject, QByteArray> developerApiLiveMcp(const QString &base, const QString &key, const QJsonObject &message,
                                                       const QByteArray &session = {})
{
    // The manager is local and owns the reply it creates, so the body and the header are copied
    // out before the function returns.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + u"/mcp"_s));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json, text/event-stream");
    // The first message of a conversation has no session yet, and the header is then left off
    // altogether instead of being sent empty.
    if (!session.isEmpty())
        request.setRawHeader("Mcp-Session-Id", session);
    QNetworkReply *reply = network.post(request, QJsonDocument(message).toJson(QJsonDocument::Compact));
    // The reply is a parameter because parameters are copied into the coroutine's frame, while a
    // capture would live in the temporary lambda. Once the wait ends the reply is finished and
    // readAll returns the whole body.
    runTask([](QNetworkReply *r) -> QCoro::Task<> { co_await r; }(reply));
    // A body that is not a JSON object becomes an empty object here, so a bad answer shows up in
    // the caller's expectations.
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    const QByteArray header = reply->rawHeader("Mcp-Session-Id");
    reply->deleteLater();
    return {body, header};
}

// Ties the page's own list of tools to what the endpoint reports. QStringList equality compares
// order as well as names, so a tool added, removed or moved on one side alone fails the test.
TEST_F(DeveloperApiLive, TheDeveloperPageAdvertisesTheToolsTheEndpointServes)
{
    const auto created = runTask(ApiService::createDeveloperApp(false, 25, {}, std::nullopt, u"Agent"_s,
                                                                {u"generate"_s, u"read:workspace"_s, u"write:drafts"_s}));
    const QString key = created.value(u"api_key"_s).toString();
    // The handshake has to come first: its answer carries the session header that the tools/list
    // message must send back.
    const QJsonObject initialize{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, 1}, {u"method"_s, u"initialize"_s},
                                 {u"params"_s, QJsonObject{{u"protocolVersion"_s, u"2025-03-26"_s},
                                                           {u"capabilities"_s, QJsonObject{}},
                                                           {u"clientInfo"_s, QJsonObject{{u"name"_s, u"test"_s}, {u"version"_s, u"1"_s}}}}}};
    const QByteArray session = developerApiLiveMcp(backend.baseUrl(), key, initialize).second;
    // Stops here because the helper would drop an empty session, and the next failure would then
    // point at the tool list instead of the handshake.
    ASSERT_FALSE(session.isEmpty());
    const QJsonObject list = developerApiLiveMcp(backend.baseUrl(), key,
                                                 {{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, 2}, {u"method"_s, u"tools/list"_s}}, session)
                                 .first;
    // An error answer has no result, and the chained value() calls then end in an empty array. The
    // list stays empty and the comparison below reports it.
    QStringList served;
    for (const auto &tool : list.value(u"result"_s).toObject().value(u"tools"_s).toArray())
        served << tool.toObject().value(u"name"_s).toString();
    EXPECT_EQ(DeveloperMcpPage::advertisedTools(), served);
}

// Being signed out shows in two ways: the lists and the creation raise the reason, while the
// toggle, which has only a bool to give, answers false.
TEST_F(DeveloperApiLive, SignedOutDeveloperCalls)
{
    identity->setSignedOut();
    // A list that cannot be read is not an empty one.
    EXPECT_EQ(errorOf(ApiService::getDeveloperApps()), "Not authenticated");
    EXPECT_EQ(errorOf(ApiService::getCustomMcpServers()), "Not authenticated");
    EXPECT_FALSE(runTask(ApiService::toggleDeveloperApp(u"a"_s, true)));
    EXPECT_EQ(errorOf(ApiService::createDeveloperApp(true, 100, {}, std::nullopt, u"x"_s, {})), "Not authenticated");
    // The templates need no token at all.
    EXPECT_EQ(runTask(ApiService::getCustomMcpTemplates()).size(), 4);
}

// Follows one tool server from draft test to deletion. The tool server demands the bearer token,
// so each successful contact also shows that the token was passed on.
TEST_F(DeveloperApiLive, CustomMcpServerRoundTrip)
{
    McpTestServer mcp;
    mcp.requireBearer(u"tool-key"_s);
    const auto tested = runTask(ApiService::testCustomMcpDraft({}, u"tool-key"_s, u"bearer"_s, mcp.url(), u"streamable_http"_s));
    EXPECT_EQ(tested.value(u"status"_s).toString(), u"connected"_s);
    EXPECT_EQ(tested.value(u"tools_count"_s).toInt(), 3);

    const auto server = runTask(ApiService::createCustomMcpServer({}, u"tool-key"_s, u"bearer"_s, u"Mine"_s,
                                                                  u"Calculator"_s, mcp.url(), u"streamable_http"_s));
    const auto id = server.value(u"id"_s).toString();
    // The token is not handed back, yet the sync on the next line still gets past the bearer
    // check, so the backend must have kept it.
    EXPECT_FALSE(server.contains(u"auth_token"_s));
    EXPECT_EQ(runTask(ApiService::syncCustomMcpServer(id)).value(u"tools_count"_s).toInt(), 3);
    const auto servers = runTask(ApiService::getCustomMcpServers());
    // One entry, although the address was sent twice: testing a draft leaves no server in the
    // list.
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers.first().value(u"status"_s).toString(), u"connected"_s);

    const QJsonObject arguments{{u"a"_s, 2}, {u"b"_s, 3}};
    const auto sum = runTask(ApiService::callCustomMcpTool(id, arguments, u"add"_s));
    EXPECT_TRUE(sum.value(u"success"_s).toBool());
    // The tool's answer is a list of content parts, and the sum of 2 and 3 arrives as the text 5,
    // not as a number.
    EXPECT_EQ(sum.value(u"content"_s).toArray().first().toObject().value(u"text"_s).toString(), u"5"_s);
    // A tool the server does not know gives an ordinary result with success false and an error
    // text. Only the switched-off server below makes the same call raise.
    const auto unknown = runTask(ApiService::callCustomMcpTool(id, {}, u"nothing"_s));
    EXPECT_FALSE(unknown.value(u"success"_s).toBool());
    EXPECT_TRUE(unknown.value(u"error"_s).toString().contains(u"Unknown tool"_s));

    // The flag passed is the server's active state. The add call that worked above is then
    // repeated unchanged, so the switch alone explains the refusal.
    EXPECT_FALSE(runTask(ApiService::updateCustomMcpServer(id, false)).value(u"is_active"_s).toBool());
    EXPECT_EQ(errorOf(ApiService::callCustomMcpTool(id, arguments, u"add"_s)), "This MCP server is switched off.");
    EXPECT_TRUE(runTask(ApiService::deleteCustomMcpServer(id)));
    EXPECT_EQ(errorOf(ApiService::syncCustomMcpServer(id)), "Custom MCP server not found.");
    EXPECT_EQ(errorOf(ApiService::createCustomMcpServer({}, {}, u"none"_s, {}, u"Bad"_s, u"ftp://host/x"_s,
                                                        u"streamable_http"_s)),
              "Only http and https addresses can be added.");
}

// Saves the settings, sends out a review, answers it as the client would, and then looks at the
// same workspace as somebody else.
TEST_F(DeveloperApiLive, MessagingBotsOfAWorkspace)
{
    const QJsonObject settings{{u"whatsapp_enabled"_s, true}, {u"whatsapp_access_token"_s, u"EAAB-long-secret-9876"_s},
                               {u"default_client_phone"_s, u"+4915112345678"_s}};
    const auto saved = runTask(ApiService::updateMessagingBotSettings(workspace, settings));
    ASSERT_TRUE(saved);
    // The mask is four bullets and the last four characters of the token, here 9876. The full
    // value is not returned under its own name, and a later read gives the same mask as the save.
    EXPECT_EQ(saved->value(u"whatsapp_access_token_masked"_s).toString(), u"••••9876"_s);
    EXPECT_FALSE(saved->contains(u"whatsapp_access_token"_s));
    EXPECT_EQ(runTask(ApiService::getMessagingBotSettings(workspace))->value(u"whatsapp_access_token_masked"_s).toString(),
              u"••••9876"_s);

    const QJsonObject review{{u"workspace_id"_s, workspace}, {u"resource_title"_s, u"Reel"_s},
                             {u"recipient_phone"_s, QString()}, {u"channel"_s, u"whatsapp"_s}, {u"custom_note"_s, QString()}};
    const auto dispatched = runTask(ApiService::dispatchMessagingBotReview(review));
    ASSERT_TRUE(dispatched);
    // The token from the dispatch answer ties this reply to its review, so the dispatch has to
    // succeed first. The action reject then becomes the review status rejected.
    const QJsonObject message{{u"channel"_s, u"whatsapp"_s}, {u"token"_s, dispatched->value(u"token"_s)},
                              {u"action"_s, u"reject"_s}, {u"comment"_s, u"Redo"_s}, {u"sender_phone_or_user"_s, u"+49151"_s}};
    const auto incoming = runTask(ApiService::simulateMessagingBotIncoming(message));
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->value(u"review_status"_s).toString(), u"rejected"_s);
    // The review sent out and the reply that came in make up the two entries.
    EXPECT_EQ(runTask(ApiService::getMessagingBotHistory(workspace)).size(), 2);

    // Another user's workspace: refusals are none and empty, not errors.
    switchToNewUser();
    EXPECT_FALSE(runTask(ApiService::getMessagingBotSettings(workspace)));
    EXPECT_FALSE(runTask(ApiService::simulateMessagingBotIncoming(message)));
    EXPECT_TRUE(runTask(ApiService::getMessagingBotHistory(workspace)).isEmpty());
}

// The reads raise the refusal, so a caller cannot take it for zero users or an empty queue. The
// two actions answer false.
TEST_F(DeveloperApiLive, ConsoleRefusesAnOrdinaryUserWithoutInventedFigures)
{
    EXPECT_EQ(errorOf(ApiService::getAdminStats()), "Not authorised");
    EXPECT_EQ(errorOf(ApiService::getAdminUsers(u"a"_s)), "Not authorised");
    EXPECT_EQ(errorOf(ApiService::getAdminFlags()), "Not authorised");
    EXPECT_FALSE(runTask(ApiService::resolveAdminFlag(u"f"_s, u"dismiss"_s)));
    EXPECT_FALSE(runTask(ApiService::toggleAdminMaintenance(true)));
}

TEST_F(DeveloperApiLive, ConsoleForAnOperator)
{
    // The address goes straight into the settings store. The signed-in user is the one the
    // previous test saw refused, and this entry is what makes the console open up.
    backend::SystemSettingsStore(backend.server().database()).set(u"operator_emails"_s, user.email);
    const auto stats = runTask(ApiService::getAdminStats());
    // The fixture's own account is the only one, so the figure must come from this test's
    // database.
    EXPECT_EQ(stats.value(u"total_users"_s).toInt(), 1);
    EXPECT_TRUE(runTask(ApiService::toggleAdminMaintenance(true, u"Moving house"_s)));
    // The toggle's true says only that the request went through, so the cutoff itself is read from
    // a fresh set of figures.
    EXPECT_TRUE(runTask(ApiService::getAdminStats()).value(u"maintenance_cutoff"_s).toBool());
    const auto users = runTask(ApiService::getAdminUsers(user.email));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().value(u"uid"_s).toString(), user.uid);
    EXPECT_TRUE(runTask(ApiService::getAdminFlags()).isEmpty());
}

TEST_F(DeveloperApiLive, AccountRecord)
{
    const QJsonObject fields{{u"country_code"_s, u"+49"_s}, {u"phone"_s, u"15112345678"_s}};
    // The update returns no value, so its effect can be seen only by reading the record again.
    runTask(ApiService::updateCredentials(fields));
    const auto record = runTask(ApiService::getCredentials());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value(u"phone"_s).toString(), u"15112345678"_s);
    EXPECT_EQ(record->value(u"email"_s).toString(), user.email);
    // A refused change is not reported.
    runTask(ApiService::updateCredentials(QJsonObject{{u"name"_s, 12}}));
    // The name was sent as the number 12 where text belongs. It was never set before, so null
    // shows that nothing was stored.
    EXPECT_TRUE(runTask(ApiService::getCredentials())->value(u"name"_s).isNull());
    EXPECT_EQ(runTask(ApiService::exportUserData()).value(u"account"_s).toObject().value(u"phone"_s).toString(),
              u"15112345678"_s);
}
