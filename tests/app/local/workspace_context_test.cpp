/*
 * Runs the process-wide workspace context against a scripted HTTP server, and once against an
 * in-process backend. The context is a singleton that outlives each test, so the tests reset it
 * around their work and drive its time through a clock they set themselves. A test scripts the
 * answers, runs a task to its end with runTask, then reads the context, the stored id or the
 * requests the server recorded. Where the context carries on working after its task has returned,
 * waitUntil polls for the outcome instead.
 */
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/local_user_scope.h"
#include "local_fixture.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The order matters to the tests: ws-a is the one picked when no stored id matches, and ws-b sits
// at index 1.
const QByteArray kTwoWorkspaces = R"([{"id": "ws-a", "name": "Alpha"}, {"id": "ws-b", "name": "Beta"}])";

Workspace workspaceNamed(const QString &id, const QString &name)
{
    Workspace workspace;
    workspace.id = id;
    workspace.name = name;
    return workspace;
}

// Compares the whole path and ignores the method, so a request to /workspaces/ws-a/summary does
// not count towards /workspaces.
qsizetype requestsTo(const ScriptedServer &server, const QString &path)
{
    qsizetype count = 0;
    for (const auto &request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

class WorkspaceContextScripted : public LocalFixture {
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        context.resetForTesting();
        // The lambda reads the field at each call, so a test moves time by assigning to clock. It
        // captures the fixture and must not be called after the fixture is gone.
        context.setClockForTesting([this] { return clock; });
    }
    void TearDown() override
    {
        context.resetForTesting();
        LocalFixture::TearDown();
    }

    WorkspaceContextService &context = WorkspaceContextService::instance();
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
};

} // namespace

TEST_F(WorkspaceContextScripted, LoadPicksTheStoredIdElseTheFirst)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kTwoWorkspaces));
    struct Case { QVariant stored; QString expected; };
    // ws-b is in the list and is picked; "gone" matches nothing and falls back to the first entry,
    // ws-a. An invalid QVariant means that no id is stored at all, which ends in the same
    // fallback.
    const QList<Case> cases{{u"ws-b"_s, u"ws-b"_s}, {u"gone"_s, u"ws-a"_s}, {QVariant(), u"ws-a"_s}};
    for (const Case &c : cases) {
        // Without the reset, the workspace picked in the previous case would still be active, and
        // ensureLoaded would treat the list as already loaded.
        context.resetForTesting();
        // The key has to be removed in the last case, because the case before it left "gone" in
        // the store.
        if (c.stored.isValid())
            store().setValue(WorkspaceContextService::activeWorkspaceKey, c.stored);
        else
            store().remove(WorkspaceContextService::activeWorkspaceKey);
        runTask(context.ensureLoaded());
        ASSERT_TRUE(context.activeWorkspace()) << c.stored.toString().toStdString();
        EXPECT_EQ(context.activeWorkspace()->id, c.expected);
        EXPECT_TRUE(context.hasLoaded());
        EXPECT_FALSE(context.isLoading());
        EXPECT_EQ(context.workspaces().size(), 2);
    }
}

TEST_F(WorkspaceContextScripted, EmptyListLeavesNothingActiveAndFailedLoadKeepsTheList)
{
    // Three answers serve four refreshes, because the signed-out one must not send a request. If
    // it used up the 500, the refresh after signing in would get the empty list and the size check
    // of 2 would fail.
    server.answerInTurn("GET", u"/workspaces"_s, {ScriptedAnswer::json(200, kTwoWorkspaces), ScriptedAnswer::json(500, "{}"),
                                                  ScriptedAnswer::json(200, "[]")});
    runTask(context.refresh());
    ASSERT_EQ(context.workspaces().size(), 2);

    identity->setSignedOut();
    runTask(context.refresh());
    EXPECT_EQ(context.workspaces().size(), 2);
    EXPECT_FALSE(context.isLoading());

    identity->signInAs();
    runTask(context.refresh());   // a server error is a failed load too, not an empty list
    EXPECT_EQ(context.workspaces().size(), 2);
    EXPECT_TRUE(context.activeWorkspace());

    // A 200 with an empty array is a real answer, unlike the two failures above, so it clears the
    // list, and with it the active workspace and its brand kit.
    runTask(context.refresh());
    EXPECT_TRUE(context.workspaces().isEmpty());
    EXPECT_FALSE(context.activeWorkspace());
    EXPECT_FALSE(context.brandKit());
}

TEST_F(WorkspaceContextScripted, SetActiveStoresTheIdAndReplacesOrPrepends)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kTwoWorkspaces));
    server.answer("GET", u"/workspaces/ws-b/summary"_s, ScriptedAnswer::json(200, R"({"posts": 1})"));
    server.answer("GET", u"/workspaces/ws-new/summary"_s, ScriptedAnswer::json(200, "{}"));
    runTask(context.ensureLoaded());
    const QList<Workspace> earlier = context.workspaces();

    int notified = 0;
    QObject::connect(&context, &WorkspaceContextService::changed, &server, [&notified] { ++notified; });
    Workspace edited = workspaceNamed(u"ws-b"_s, u"Beta renamed"_s);
    edited.tone = u"warm"_s;
    runTask(context.setActive(edited));
    // One signal is the minimum asked for; setActive may send more on the way.
    EXPECT_GE(notified, 1);
    EXPECT_EQ(store().stringValue(WorkspaceContextService::activeWorkspaceKey), u"ws-b"_s);
    // An id that is already listed is replaced in its place, so the size stays 2 and ws-b stays at
    // index 1.
    ASSERT_EQ(context.workspaces().size(), 2);
    EXPECT_EQ(context.workspaces().at(1).name, u"Beta renamed"_s);
    EXPECT_EQ(earlier.at(1).name, u"Beta"_s);   // a list handed out earlier is not changed
    EXPECT_EQ(context.activeWorkspace()->name, u"Beta renamed"_s);
    EXPECT_EQ(context.brandKit()->value(u"tone"_s).toString(), u"warm"_s);
    EXPECT_EQ(context.brandKit()->value(u"niche"_s).toString(), u""_s);
    // The summary can arrive after setActive has returned, so it is waited for rather than read at
    // once.
    EXPECT_TRUE(waitUntil([&] { return context.cachedSummary(u"ws-b"_s).has_value(); }));

    runTask(context.setActive(workspaceNamed(u"ws-new"_s, u"New"_s)));
    // An id that is not in the list is added in front, which takes the list from 2 to 3 entries.
    ASSERT_EQ(context.workspaces().size(), 3);
    EXPECT_EQ(context.workspaces().first().id, u"ws-new"_s);
    EXPECT_EQ(store().stringValue(WorkspaceContextService::activeWorkspaceKey), u"ws-new"_s);

    // A reload keeps the active workspace whose id is listed, taking the listed object.
    runTask(context.setActive(workspaceNamed(u"ws-a"_s, u"Stale copy"_s)));
    runTask(context.refresh());
    EXPECT_EQ(context.activeWorkspace()->name, u"Alpha"_s);
}

TEST_F(WorkspaceContextScripted, EnsureLoadedJoinsALoadInFlight)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kTwoWorkspaces));
    auto first = context.ensureLoaded();   // starts the load and suspends on the request
    EXPECT_TRUE(context.isLoading());
    runTask(context.ensureLoaded());       // returns at once without a request of its own
    EXPECT_FALSE(context.hasLoaded());
    // The task is moved because a coroutine task has a single owner. The load began when
    // ensureLoaded was called; this only runs it to its end.
    runTask(std::move(first));
    EXPECT_TRUE(context.hasLoaded());
    EXPECT_EQ(requestsTo(server, u"/workspaces"_s), 1);

    runTask(context.ensureLoaded());       // after a load: a silent reload in the background
    // The count rises when the request arrives, before its answer has been handled, so the wait
    // also asks that no load is marked as running.
    EXPECT_TRUE(waitUntil([&] { return requestsTo(server, u"/workspaces"_s) == 2 && !context.isLoading(); }));
}

TEST_F(WorkspaceContextScripted, SummaryIsCachedFor45Seconds)
{
    // The round number tells which fetch a summary came from: 1 from the first load, 2 from the
    // refresh at 45 seconds, and the 500 meets the forced fetch.
    server.answerInTurn("GET", u"/workspaces/ws-a/summary"_s,
                        {ScriptedAnswer::json(200, R"({"round": 1})"), ScriptedAnswer::json(200, R"({"round": 2})"),
                         ScriptedAnswer::json(500, "{}")});
    const QString path = u"/workspaces/ws-a/summary"_s;
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);

    clock = clock.addSecs(44);
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);
    EXPECT_EQ(requestsTo(server, path), 1);

    clock = clock.addSecs(1);   // exactly 45 seconds is stale: the cached one now, a refresh behind it
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s))->value(u"round"_s).toInt(), 1);
    // Dereferencing the cached summary relies on round 1 being there already: a refresh replaces
    // it and does not empty the cache first.
    EXPECT_TRUE(waitUntil([&] { return context.cachedSummary(u"ws-a"_s)->value(u"round"_s).toInt() == 2; }));

    // A forced fetch that fails gives the previous summary; none when nothing was cached.
    EXPECT_EQ(runTask(context.loadSummary(u"ws-a"_s, true))->value(u"round"_s).toInt(), 2);
    server.answer("GET", u"/workspaces/ws-x/summary"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_FALSE(runTask(context.loadSummary(u"ws-x"_s, true)));

    // Invalidating does not drop the summary, so there is still something to show until a new one
    // arrives.
    context.invalidateSummary(u"ws-a"_s);
    EXPECT_TRUE(context.cachedSummary(u"ws-a"_s));
}

TEST_F(WorkspaceContextScripted, AnotherAccountSigningInForgetsTheWorkspaces)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kTwoWorkspaces));
    runTask(context.ensureLoaded());
    ASSERT_TRUE(context.activeWorkspace());
    // The state is checked straight after the signal with no wait, so the context has to clear
    // itself inside its handler and not in a later event.
    emit LocalUserScope::instance().userChanged();
    EXPECT_TRUE(context.workspaces().isEmpty());
    EXPECT_FALSE(context.activeWorkspace());
    EXPECT_FALSE(context.hasLoaded());
}

// Uses no fixture, so it sets up the scope, preferences, identity and base URL itself and puts the
// context and URL back at the end.
TEST(WorkspaceContextBackend, LoadsTheListAndExportsTheCallersData)
{
    LocalUserScope::instance().resetForTesting();
    ScopedPreferencesFile preferences;
    InProcessBackend backend;
    ScopedFakeIdentity identity;
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    const auto user = backend.createUser(u"owner@example.test"_s);
    // The backend issued this uid and token, so the requests below are made as a user it knows.
    identity->signInAs(user.uid, user.idToken);
    auto &context = WorkspaceContextService::instance();
    context.resetForTesting();

    QJsonObject first{{u"name"_s, u"First"_s}};
    QJsonObject second{{u"name"_s, u"Second"_s}};
    const QString firstId = runTask(ApiService::createWorkspace(first));
    const QString secondId = runTask(ApiService::createWorkspace(second));
    // Has to be stored before the load, since ensureLoaded reads it to choose the active
    // workspace.
    Preferences::instance().setValue(WorkspaceContextService::activeWorkspaceKey, secondId);
    runTask(context.ensureLoaded());
    ASSERT_EQ(context.workspaces().size(), 2);
    EXPECT_EQ(context.activeWorkspace()->id, secondId);

    const QJsonObject exported = runTask(ApiService::exportUserData());
    QStringList ids;
    for (const auto &workspace : exported.value(u"workspaces"_s).toArray())
        ids << workspace.toObject().value(u"id"_s).toString();
    // Checks membership only, so the export may list the workspaces in whatever order it likes.
    EXPECT_TRUE(ids.contains(firstId) && ids.contains(secondId));
    // The user has created nothing but workspaces, yet these keys must still hold arrays;
    // isArray() is false for a missing key.
    EXPECT_TRUE(exported.value(u"generations"_s).isArray());
    EXPECT_TRUE(exported.value(u"projects"_s).isArray());
    EXPECT_TRUE(exported.value(u"posts"_s).isArray());

    context.resetForTesting();
    ApiConfig::setBaseUrlForTesting({});
}

TEST_F(WorkspaceContextScripted, TheNextAccountStartsWithoutTheLastOnesWorkspaces)
{
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, kTwoWorkspaces));
    runTask(context.ensureLoaded());
    ASSERT_TRUE(context.activeWorkspace());

    // Nothing else looked at the account in between: the context notices the change itself.
    identity->setSignedOut();
    identity->signInAs(u"user-2"_s, u"token-2"_s);
    // Takes the place of the earlier answer for this path, so a workspace seen below could only be
    // left over from the first account.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
    // For the same account this call would return at once and reload behind the scenes. Here the
    // checks follow directly, so the old list must be gone by the time it returns.
    runTask(context.ensureLoaded());
    EXPECT_FALSE(context.activeWorkspace());
    EXPECT_TRUE(context.workspaces().isEmpty());
}
