/*
 * Checks connectivity tracking, the offline cache with its queue of changes, and the cookie
 * choices, against a fake monitor, a scripted server and temporary files. Connectivity and cache
 * are process-wide objects, so their fixtures reset them before and after each test. The cache
 * tests follow data from memory to the boxes on disk and back through a simulated restart. In the
 * replay test the monitor going online sets off the queue, which sends each change to the server
 * and drops it once accepted.
 */
#include "Services/Backend/api_config.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/cookie_consent_service.h"
#include "Services/State/offline_cache_service.h"
#include "Services/Storage/local_box_store.h"
#include "Services/Storage/preferences.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ConnectivityServiceTest : public ::testing::Test {
protected:
    // The service outlives the test, so it is reset on both sides: against leftovers from earlier
    // tests and for the later ones.
    void SetUp() override { ConnectivityService::instance().resetForTesting(); }
    void TearDown() override { ConnectivityService::instance().resetForTesting(); }
    ScopedFakeIdentity identity;
    ConnectivityService &service = ConnectivityService::instance();
};

TEST_F(ConnectivityServiceTest, ReportsOfConnectionKinds)
{
    // The service starts online. The reports below go to offline, the same again, online, offline,
    // online: five reports but four changes, since a repeat emits nothing.
    QSignalSpy changes(&service, &ConnectivityService::onlineChanged);
    service._updateStatus(QStringList{u"none"_s});
    EXPECT_FALSE(service.isOnline());
    service._updateStatus(QStringList{u"none"_s});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_FALSE(changes[0][0].toBool());

    // One usable kind in the list is enough to be online.
    service._updateStatus(QStringList{u"wifi"_s, u"vpn"_s});
    EXPECT_TRUE(service.isOnline());
    // An empty list counts as offline, just like "none".
    service._updateStatus(QStringList{});
    EXPECT_FALSE(service.isOnline());
    // A value that is not a list is taken as online, so an unknown report does not cut the app
    // off.
    service._updateStatus(QVariant(u"unexpected"_s));
    EXPECT_TRUE(service.isOnline());
    EXPECT_EQ(changes.size(), 4);
}

TEST_F(ConnectivityServiceTest, FollowsTheMonitorAndRetriesWithoutOne)
{
    runTask(service.initialize());   // no monitor registered yet
    // Without a monitor the service stays uninitialized and assumes it is online, which lets the
    // second initialize call below do the real work.
    EXPECT_FALSE(service.isInitialized());
    EXPECT_TRUE(service.isOnline());

    const FakeFacilities facilities = installFakeFacilities();
    // Set before initialize, so the offline state must be read during that call and not come from
    // a later change.
    facilities.connectivity->setOnline(false);
    runTask(service.initialize());
    EXPECT_TRUE(service.isInitialized());
    EXPECT_FALSE(service.isOnline());
    facilities.connectivity->setOnline(true);
    // Checked without turning the event loop, so the change has to arrive within setOnline.
    EXPECT_TRUE(service.isOnline());
}

class OfflineCacheServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the folder is set, so boxes opened in an earlier test are not
        // carried into this one.
        cache.resetForTesting();
        cache.setStorageFolderForTesting(folder.path());
        ConnectivityService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs();
    }
    void TearDown() override
    {
        // The cache has to let go of the folder here, because the temporary folder is deleted with
        // the fixture right afterwards.
        cache.resetForTesting();
        cache.setStorageFolderForTesting({});
        ConnectivityService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
    }
    // A restart of the app: the boxes are opened again from the same folder.
    void restart()
    {
        cache.resetForTesting();
        runTask(cache.init());
    }

    // Lives as long as the test, so what is written before restart() is still there after it.
    QTemporaryDir folder;
    ScopedFakeIdentity identity;
    ScriptedServer server;
    OfflineCacheService &cache = OfflineCacheService::instance();
};

TEST_F(OfflineCacheServiceTest, ProjectListSurvivesARestart)
{
    runTask(cache.init());
    // Without boxes the list would be kept in memory only, and the restart would prove nothing
    // about the disk.
    ASSERT_TRUE(cache.hasBoxes());
    const QList<QVariantMap> projects{{{u"id"_s, u"p1"_s}, {u"project_name"_s, u"One"_s}}};
    runTask(cache.cacheProjects(projects));
    restart();
    EXPECT_EQ(runTask(cache.getCachedProjects()), projects);
}

TEST_F(OfflineCacheServiceTest, WithoutBoxesWorksFromMemoryForTheRun)
{
    // A plain file cannot hold box files, so opening the boxes is bound to fail on any platform.
    QFile blocker(folder.filePath(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
    blocker.close();
    cache.setStorageFolderForTesting(blocker.fileName());
    runTask(cache.init());
    // Failing to open the boxes still counts as initialized; hasBoxes tells the two states apart.
    EXPECT_TRUE(cache.isInitialized());
    EXPECT_FALSE(cache.hasBoxes());
    const QList<QVariantMap> projects{{{u"id"_s, u"p2"_s}}};
    runTask(cache.cacheProjects(projects));
    EXPECT_EQ(runTask(cache.getCachedProjects()), projects);
    // Drops the memory copy. As nothing reached the disk, the list is empty after the next init.
    cache.resetForTesting();
    runTask(cache.init());
    EXPECT_TRUE(runTask(cache.getCachedProjects()).isEmpty());
}

TEST_F(OfflineCacheServiceTest, UnreadableStoredListGivesTheMemoryCopy)
{
    runTask(cache.init());
    const QList<QVariantMap> projects{{{u"id"_s, u"p3"_s}}};
    runTask(cache.cacheProjects(projects));
    // A second store on the same folder overwrites the entry behind the cache's back, leaving the
    // cache's memory copy intact.
    LocalBoxStore raw;
    raw.init(folder.path());
    raw.openBox(OfflineCacheService::projectsBox)->put(u"cached_projects_list"_s, u"not json"_s);
    EXPECT_EQ(runTask(cache.getCachedProjects()), projects);
}

TEST_F(OfflineCacheServiceTest, QueuedChangesReplayWhenOnlineAgainAndAreRemovedOnceSent)
{
    // Answers go out in the order of the requests: the first change sent meets the 503, the second
    // the 200.
    server.answerInTurn("PATCH", u"/projects/update"_s,
                        {ScriptedAnswer::json(503, "{}"), ScriptedAnswer::json(200, "{}")});
    const FakeFacilities facilities = installFakeFacilities();
    // Offline before the service initializes, so queueing below cannot send anything at once.
    facilities.connectivity->setOnline(false);
    runTask(ConnectivityService::instance().initialize());
    runTask(cache.init());

    runTask(cache.queueOfflineMutation({{u"type"_s, u"update_project"_s}, {u"projectId"_s, u"p1"_s},
                                        {u"data"_s, QVariantMap{{u"is_favorite"_s, true}}}}));
    // Brings its own mutationId, which must be kept; the first change has none and gets a
    // generated one starting with "mut_".
    runTask(cache.queueOfflineMutation({{u"type"_s, u"update_project"_s}, {u"projectId"_s, u"p2"_s},
                                        {u"mutationId"_s, u"own-id"_s},
                                        {u"data"_s, QVariantMap{{u"is_favorite"_s, false}}}}));
    const QList<QVariantMap> queued = cache.queuedMutations();
    ASSERT_EQ(queued.size(), 2);
    EXPECT_TRUE(queued[0].value(u"mutationId"_s).toString().startsWith(u"mut_"_s));
    EXPECT_EQ(queued[1].value(u"mutationId"_s).toString(), u"own-id"_s);
    EXPECT_TRUE(queued[0].contains(u"queuedAt"_s));
    EXPECT_EQ(server.requestCount(), 0);

    // Back online: the first change meets a server failure and stays; the second goes out.
    facilities.connectivity->setOnline(true);
    // Both conditions are needed: the second request is counted before its answer has come back
    // and its change has been removed. One entry left shows that a failure neither stops the
    // replay nor loses the change.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2 && cache.queuedMutations().size() == 1; }));
    const QJsonObject sent = QJsonDocument::fromJson(server.requests()[1].body).object();
    EXPECT_EQ(sent.value(u"project_id"_s).toString(), u"p2"_s);
    EXPECT_EQ(sent.value(u"data"_s).toObject().value(u"is_favorite"_s).toBool(), false);

    // The one left is still queued after a restart, and goes out on the next replay.
    restart();
    // Read right after the restart, before the event loop turns again, so the replay has not yet
    // emptied the queue.
    ASSERT_EQ(cache.queuedMutations().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return cache.queuedMutations().isEmpty(); }));
    // The second restart reads the queue from disk again, which shows that the removal was stored
    // too and the change will not be sent twice.
    restart();
    EXPECT_TRUE(cache.queuedMutations().isEmpty());
}

TEST(CookieConsentServiceTest, DefaultsAndStoredChoices)
{
    // Keeps the choices in a file of the test's own, so the defaults are seen with nothing stored.
    ScopedPreferencesFile preferences;
    runTask(CookieConsentService::init());
    EXPECT_TRUE(CookieConsentService::functional());
    EXPECT_TRUE(CookieConsentService::analytics());
    // With nothing stored the defaults already count as a choice made.
    EXPECT_TRUE(CookieConsentService::hasChosenNotifier().value());

    Preferences::instance().setValue(CookieConsentService::analyticsKey, false);
    // Init runs again to load the stored value; only the analytics choice changes, and functional
    // keeps its default.
    runTask(CookieConsentService::init());
    EXPECT_TRUE(CookieConsentService::functional());
    EXPECT_FALSE(CookieConsentService::analytics());
}

} // namespace
