/*
 * Checks how connector state is worked out and stored per workspace, with a scripted HTTP server
 * for the replies and a fake process list for the desktop editors. Three singletons hold the
 * state: the permission service under test, the editor bridge whose last scan can add
 * davinci_resolve, and the workspace context whose active workspace supplies accounts. They
 * outlive a single case, so the fixture resets them before and after each one. A case that fetches
 * scripts its answers first, runs the task to its end, and then reads the synchronous getters,
 * which report what was stored.
 */
#include "Models/workspace.h"
#include "Services/State/connector_permission_service.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Services/State/workspace_context_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The same id is written out in kList and in the per-connector status paths further down, so a
// change here must be made there too.
const QString kPermissionWs = u"ws-c"_s;
const QString kList = u"/workspaces/ws-c/connectors"_s;

class ConnectorPermissionServiceTest : public BackendFixture {
protected:
    // The base is set up first here and torn down last below, so the services are reset while the
    // base fixture is still up.
    void SetUp() override
    {
        BackendFixture::SetUp();
        service().resetForTesting();
        DesktopNleBridge::instance().resetForTesting();
        // Without this, an editor really running on the test machine could add davinci_resolve to
        // the sets compared below.
        DesktopNleBridge::instance().setProcessSourceForTesting([] { return QStringList{}; });
        WorkspaceContextService::instance().resetForTesting();
    }
    void TearDown() override
    {
        service().resetForTesting();
        DesktopNleBridge::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
    static ConnectorPermissionService &service() { return ConnectorPermissionService::instance(); }
    // Swapping the source changes nothing by itself: the bridge reports the editor only once a
    // scan has read the new list, so the scan is run to its end here.
    static void resolveRuns()
    {
        DesktopNleBridge::instance().setProcessSourceForTesting([] { return QStringList{u"resolve"_s}; });
        runTask(DesktopNleBridge::instance().scanRunningEditors());
    }
    // The HTTP status is fixed at 200, so a case that needs a failing list scripts the server
    // directly.
    void listAnswers(const QByteArray &json) { server.answer("GET", kList, ScriptedAnswer::json(200, json)); }
    QStringList pathsAsked() const
    {
        QStringList paths;
        for (const auto &request : server.requests())
            paths << request.path;
        return paths;
    }
};

QSet<QString> ids(std::initializer_list<QString> values)
{
    return QSet<QString>(values);
}

// Two sources are merged. The account google-drive comes back as google_drive, notion is left out
// because its flag is false, and davinci_resolve comes from the scan although no account names it.
TEST_F(ConnectorPermissionServiceTest, ConnectedIdsComeFromTheActiveWorkspaceAndTheRunningEditors)
{
    Workspace ws;
    ws.id = kPermissionWs;
    ws.connectedAccounts = {{u"google-drive"_s, true}, {u"notion"_s, false}};
    runTask(WorkspaceContextService::instance().setActive(ws));
    resolveRuns();

    EXPECT_EQ(service().getConnectedIds(kPermissionWs), ids({u"google_drive"_s, u"davinci_resolve"_s}));
    // Either spelling finds the connector, since the id is brought to the underscore form before
    // the lookup.
    EXPECT_TRUE(service().isToggledOn(kPermissionWs, u"google-drive"_s));
    EXPECT_TRUE(service().isToggledOn(kPermissionWs, u"google_drive"_s));
    EXPECT_FALSE(service().isToggledOn(kPermissionWs, u"notion"_s));
    // Another workspace does not borrow the active one's accounts, but a given record counts.
    EXPECT_EQ(service().getConnectedIds(u"other"_s), ids({u"davinci_resolve"_s}));
    Workspace other;
    other.id = u"other"_s;
    other.connectedAccounts = {{u"slack"_s, true}};
    EXPECT_EQ(service().getConnectedIds(u"other"_s, other), ids({u"slack"_s, u"davinci_resolve"_s}));
    // With an empty workspace id even the running editor is left out, so the result is empty
    // rather than davinci_resolve alone.
    EXPECT_TRUE(service().getConnectedIds({}).isEmpty());
}

// A connector counts as connected through the status text (google-sheets) or through is_connected
// alone (slack). The entry with an empty id and the plain string are skipped without spoiling the
// rest of the list.
TEST_F(ConnectorPermissionServiceTest, TheListDecidesStoresDetailsAndSkipsTheIndividualReads)
{
    listAnswers(R"({"connectors": [
        {"id": "google-sheets", "status": "connected", "account_name": "ann@example.com"},
        {"id": "notion", "status": "disconnected", "last_synced": "2024-05-01T10:00:00Z"},
        {"id": "slack", "is_connected": true},
        {"id": ""}, "not an object"]})");
    QSignalSpy changed(&service(), &ConnectorPermissionService::changed);
    const QSet<QString> found = runTask(service().fetchConnectedConnectors(kPermissionWs));
    EXPECT_EQ(found, ids({u"google_sheets"_s, u"slack"_s}));
    EXPECT_EQ(service().getConnectedIds(kPermissionWs), found);
    // One signal for the whole fetch, not one per connector.
    EXPECT_EQ(changed.count(), 1);
    // A usable list ends the fetch: the list path is the only one asked.
    EXPECT_EQ(pathsAsked(), QStringList{kList});
    EXPECT_EQ(server.requests().front().header("Authorization"), QByteArray("Bearer token-1"));

    const auto sheets = service().getConnectorMetadata(kPermissionWs, u"google-sheets"_s);
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->value(u"account_name"_s).toString(), u"ann@example.com"_s);
    // The list gave no last_synced for this connector, and it reads as null.
    EXPECT_TRUE(sheets->value(u"last_synced"_s).isNull());
    EXPECT_TRUE(sheets->value(u"is_connected"_s).toBool());
    const auto notion = service().getConnectorMetadata(kPermissionWs, u"notion"_s);
    ASSERT_TRUE(notion);
    // The default of true makes a missing key fail here, so the false must really have been
    // stored. Details are kept for disconnected connectors as well.
    EXPECT_FALSE(notion->value(u"is_connected"_s).toBool(true));
    EXPECT_EQ(notion->value(u"last_synced"_s).toString(), u"2024-05-01T10:00:00Z"_s);
    EXPECT_FALSE(service().getConnectorMetadata(u"other"_s, u"notion"_s));
}

// The count of 8 is the failed list plus seven single reads. A read that answers 500 (gsheets) or
// never (slack) leaves its connector out without failing the others, and the design read alone
// decides canva, figma and adobe_express.
TEST_F(ConnectorPermissionServiceTest, AFailedListFallsBackToTheSevenReadsWithinTheLimit)
{
    server.answer("GET", kList, ScriptedAnswer::json(500, R"({"detail": "down"})"));
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(200, R"({"configured": true})"));
    server.answer("GET", u"/integrations/gdrive/status/ws-c"_s, ScriptedAnswer::json(200, R"({"connected": true})"));
    server.answer("GET", u"/gsheets/status"_s, ScriptedAnswer::json(500, R"({})"));
    server.answer("GET", u"/gcalendar/status"_s, ScriptedAnswer::json(200, R"({"configured": false})"));
    server.answer("GET", u"/calendly/status"_s, ScriptedAnswer::json(200, R"({"configured": true})"));
    server.answer("GET", u"/integrations/slack/status/ws-c"_s, ScriptedAnswer::never());
    server.answer("GET", u"/integrations/design/status/ws-c"_s,
                  ScriptedAnswer::json(200, R"({"canva": true, "figma": false, "adobe_express": true})"));
    resolveRuns();
    // Shortened so that the slack read, which never answers, is given up soon. The 3000 ms bound
    // below leaves room for a slow machine but still catches a fetch that hangs.
    service().setFetchLimitForTesting(std::chrono::milliseconds(400));

    QElapsedTimer clock;
    clock.start();
    const QSet<QString> found = runTask(service().fetchConnectedConnectors(kPermissionWs));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(found, ids({u"notion"_s, u"google_drive"_s, u"calendly"_s, u"canva"_s, u"adobe_express"_s,
                          u"davinci_resolve"_s}));
    EXPECT_EQ(server.requestCount(), 8);
}

// These replies all have status 200, so the fallback is decided by the shape of the body:
// connectors as an object, text that is not JSON, and an array at the top level.
TEST_F(ConnectorPermissionServiceTest, AListOfTheWrongShapeAlsoFallsBack)
{
    for (const QByteArray &body : {QByteArray(R"({"connectors": {}})"), QByteArray("not json"), QByteArray("[]")}) {
        // Each round starts clean: nothing found for the previous body can carry over, and the
        // count of 8 covers this round alone.
        service().resetForTesting();
        server.clearRequests();
        listAnswers(body);
        server.answer("GET", u"/calendly/status"_s, ScriptedAnswer::json(200, R"({"configured": true})"));
        EXPECT_EQ(runTask(service().fetchConnectedConnectors(kPermissionWs)), ids({u"calendly"_s})) << body.constData();
        EXPECT_EQ(server.requestCount(), 8) << body.constData();
    }
}

// An empty list is a valid answer, unlike the wrong shapes above: it gives an empty set and starts
// no fallback, hence the single request.
TEST_F(ConnectorPermissionServiceTest, SignedOutTheListGoesWithoutAuthorization)
{
    identity->setSignedOut();
    listAnswers(R"({"connectors": []})");
    EXPECT_TRUE(runTask(service().fetchConnectedConnectors(kPermissionWs)).isEmpty());
    // Stops the case before front() is called on an empty request list.
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.requests().front().hasHeader("Authorization"));
    EXPECT_EQ(server.requests().front().header("Content-Type"), QByteArray("application/json"));
}

TEST_F(ConnectorPermissionServiceTest, SwitchingOneOffLeavesTheOthersOn)
{
    listAnswers(R"({"connectors": [{"id": "slack", "status": "connected"}, {"id": "notion", "status": "connected"}]})");
    runTask(service().fetchConnectedConnectors(kPermissionWs));
    EXPECT_TRUE(service().isToggledOn(kPermissionWs, u"slack"_s));
    // Created after the fetch, so its signal is not counted with that of the switch.
    QSignalSpy changed(&service(), &ConnectorPermissionService::changed);
    service().setToggled(kPermissionWs, u"slack"_s, false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(service().isToggledOn(kPermissionWs, u"slack"_s));
    EXPECT_TRUE(service().isToggledOn(kPermissionWs, u"notion"_s));
    service().setToggled(kPermissionWs, u"slack"_s, true);
    EXPECT_TRUE(service().isToggledOn(kPermissionWs, u"slack"_s));
    // Switched on but not connected still reads as off.
    service().setToggled(kPermissionWs, u"figma"_s, true);
    EXPECT_FALSE(service().isToggledOn(kPermissionWs, u"figma"_s));

    // An empty workspace id changes nothing and tells nobody.
    changed.clear();
    service().setToggled({}, u"slack"_s, false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(service().isToggledOn({}, u"notion"_s));
    // Drops the list request made earlier in this case, so the zero below shows that an empty id
    // sends nothing.
    server.clearRequests();
    EXPECT_TRUE(runTask(service().fetchConnectedConnectors({})).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);
}

// Asking does not spend the grant: isAllowed answers true and the status is still allowedOnce
// afterwards. Only useForRun uses it up, so the first call answers true and the second false.
TEST_F(ConnectorPermissionServiceTest, DecisionsStartAtPromptAndAllowOnceIsSpentByOneRun)
{
    EXPECT_EQ(service().getPermission(kPermissionWs, u"notion"_s), ConnectorPermissionStatus::prompt);
    EXPECT_FALSE(service().isAllowed(kPermissionWs, u"notion"_s));
    service().grantAllowOnce(kPermissionWs, u"notion"_s);
    EXPECT_TRUE(service().isAllowed(kPermissionWs, u"notion"_s));
    EXPECT_EQ(connectorPermissionStatusText(service().getPermission(kPermissionWs, u"notion"_s)),
              u"ConnectorPermissionStatus.allowedOnce"_s);
    EXPECT_TRUE(service().useForRun(kPermissionWs, u"notion"_s));
    EXPECT_FALSE(service().useForRun(kPermissionWs, u"notion"_s));
    service().deny(kPermissionWs, u"slack"_s);
    EXPECT_FALSE(service().isAllowed(kPermissionWs, u"slack"_s));
    // Ids are matched exactly for decisions.
    service().grantAlwaysAllow(kPermissionWs, u"google_drive"_s);
    // Unlike isToggledOn, which takes either spelling, a decision made for google_drive does not
    // cover google-drive, so granting and asking must use the same form.
    EXPECT_FALSE(service().isAllowed(kPermissionWs, u"google-drive"_s));
}

} // namespace
