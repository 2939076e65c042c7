/*
 * Exercises StudioInsightsService, which keeps a list of creation records and derives counts,
 * streaks and weekly figures from it. Records come from local recordings, from projects in the
 * offline cache and from the backend's projects and generations; a sync merges them into one list,
 * newest first, without counting a creation twice. The fixtures differ in what answers the
 * service: nothing, an in-process backend, or a scripted server for slow and failing replies. They
 * share process-wide singletons, so state is reset before and after each test.
 */
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/studio_insights_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Utils/iso_time.h"
#include "app/services/services_fixture.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Builds an entry in the form the service stores, so a test varies only what matters to it: id,
// time, tool or title.
QJsonObject storedRecord(const QString &id, const QDateTime &createdAt, const QString &tool = u"hooks"_s,
                         const QString &title = u"Stored"_s)
{
    return QJsonObject{{u"id"_s, id},          {u"title"_s, title},
                       {u"assetType"_s, u"script"_s}, {u"tool"_s, tool},
                       {u"createdAt"_s, iso_time::format(createdAt)}, {u"words"_s, 3},
                       {u"durationSeconds"_s, 0.0}};
}

// Keeps the order of the list, so comparing ids checks sorting as well as membership.
QStringList idsOf(const QList<RealCreationRecord> &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids << record.id;
    return ids;
}

// Fresh preferences, prompt history, offline cache and insights; nobody signed in until a test
// signs someone in.
class InsightsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singletons outlive each test, so whatever an earlier one left in memory has to go
        // first.
        StudioPrivacyService::instance().resetForTesting();
        PromptHistoryService::instance().resetForTesting();
        cache.resetForTesting();
        // A temporary folder keeps the cache files of a test out of the real storage folder.
        cache.setStorageFolderForTesting(folder.path());
        insights.resetForTesting();
        identity->setSignedOut();
    }
    void TearDown() override
    {
        // A sync still running could write into the services after they were reset, so it has to
        // end first.
        waitUntil([this] { return !insights.isSyncing(); });
        insights.resetForTesting();
        cache.resetForTesting();
        cache.setStorageFolderForTesting({});
        PromptHistoryService::instance().resetForTesting();
        // Also undoes the address that the derived fixtures set in their SetUp().
        ApiConfig::setBaseUrlForTesting({});
    }
    void storeList(const QJsonArray &list)
    {
        // Goes straight to the preferences, past the service. The service sees the list only at
        // its next load, so call this before ensureLoaded() or after a reset.
        Preferences::instance().setValue(StudioInsightsService::storageKey,
                                         QString::fromUtf8(QJsonDocument(list).toJson()));
    }
    QJsonArray storedList() const
    {
        return QJsonDocument::fromJson(
                   Preferences::instance().stringValue(StudioInsightsService::storageKey).toUtf8())
            .array();
    }

    // Members are built in this order, so the scoped preferences and identity are in place before
    // the instance() calls below, which may create the singletons.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    QTemporaryDir folder;
    OfflineCacheService &cache = OfflineCacheService::instance();
    StudioInsightsService &insights = StudioInsightsService::instance();
};

using StudioInsightsLocal = InsightsFixture;

// A signed-in user of the in-process backend.
class StudioInsightsLive : public InsightsFixture {
protected:
    void SetUp() override
    {
        // The base SetUp() has to run first: it signs the user out and would undo a sign-in made
        // before it.
        InsightsFixture::SetUp();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
    }
    InProcessBackend backend;
    InProcessBackend::TestUser user;
};

// A signed-in user against the scripted server.
class StudioInsightsScripted : public InsightsFixture {
protected:
    void SetUp() override
    {
        // As above, the base signs out, so signing in comes after it.
        InsightsFixture::SetUp();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        identity->signInAs();
    }
    ScriptedServer server;
};

} // namespace

TEST_F(StudioInsightsLocal, FirstLoadWithNothingStoredThenTheSyncAddsOnlyCachedProjects)
{
    identity->signInAs();   // the cached list belongs to the signed-in user
    runTask(cache.init());
    // Dates are deliberately out of order to make the sorting visible. The entries cover a named
    // project with an image, a reel without a name, a numeric id with little else, and a project
    // without an id.
    const QList<QVariantMap> projects{
        {{u"id"_s, u"p-image"_s}, {u"project_name"_s, u"Covers"_s}, {u"video_url"_s, u""_s},
         {u"image_urls"_s, QVariantList{u"a.png"_s}}, {u"created_at"_s, u"2025-03-01T10:00:00Z"_s}},
        {{u"id"_s, u"p-reel"_s}, {u"content_type"_s, u"Reel"_s}, {u"image_urls"_s, QVariantList{u"b"_s}},
         {u"created_at"_s, u"2025-03-02T10:00:00Z"_s}},
        {{u"id"_s, 42}, {u"created_at"_s, u"2025-02-01T10:00:00Z"_s}},
        {{u"project_name"_s, u"No id"_s}},
    };
    runTask(cache.cacheProjects(projects));

    QSignalSpy changes(&insights, &StudioInsightsService::changed);
    // The load reads only the stored list; the cached projects must not appear before a sync has
    // run.
    runTask(insights.ensureLoaded());
    EXPECT_TRUE(insights.isLoaded());
    EXPECT_TRUE(insights.creationRecords().isEmpty());
    EXPECT_EQ(insights.totalAssetsCreated(), 0);
    EXPECT_EQ(insights.heatmapDays().size(), creation_insights::heatmapDayCount);
    EXPECT_EQ(changes.count(), 1);

    // Forgetting the load lets ensureLoaded() run again. This time it also starts a sync in the
    // background, which is why the test waits afterwards.
    insights.resetForTesting();
    insights.setBackgroundSyncForTesting(true);
    runTask(insights.ensureLoaded());
    // Both conditions are needed: isSyncing() alone would also be false if the sync had not begun.
    ASSERT_TRUE(waitUntil([this] { return insights.creationRecords().size() == 3 && !insights.isSyncing(); }));
    const auto records = insights.creationRecords();
    // The project without an id is left out, and the number 42 becomes the text "42".
    EXPECT_EQ(idsOf(records), (QStringList{u"p-reel"_s, u"p-image"_s, u"42"_s}));  // newest first
    // The content type decides before the images do: "Reel" gives a video and, in lower case, the
    // tool. For the second project the empty video_url does not count, so its image list makes it
    // an image. The third has neither and falls back to script.
    EXPECT_EQ(records.at(0).assetType, u"video"_s);
    EXPECT_EQ(records.at(0).tool, u"reel"_s);
    EXPECT_EQ(records.at(0).title, u"Project"_s);
    EXPECT_EQ(records.at(1).assetType, u"image"_s);
    EXPECT_EQ(records.at(1).tool, u"Project"_s);
    EXPECT_EQ(records.at(2).assetType, u"script"_s);
    EXPECT_EQ(storedList().size(), 3);
    EXPECT_EQ(insights.videosCreated(), 1);
    EXPECT_EQ(insights.imagesCreated(), 1);
}

TEST_F(StudioInsightsLocal, StoredListIsReadOnceAndUnreadableListsGiveEmptyFigures)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The middle record has no id and is skipped by the load, while its neighbours stay.
    storeList(QJsonArray{storedRecord(u"a"_s, now), storedRecord(QString(), now),
                         storedRecord(u"b"_s, now.addDays(-1))});
    runTask(PromptHistoryService::instance().recordPrompt(u"a prompt"_s, u"general"_s));

    // Two callers at once share the one load.
    bool firstDone = false;
    bool secondDone = false;
    QSignalSpy loads(&insights, &StudioInsightsService::changed);
    // The coroutines start without being awaited, so the second call can arrive while the first
    // load is pending. Service and flag are passed as parameters, not captured: the lambda object
    // is a temporary that ends with the statement, while parameters live on in the coroutine
    // frame.
    [](StudioInsightsService &s, bool &done) -> QCoro::Task<> { co_await s.ensureLoaded(); done = true; }(insights, firstDone);
    [](StudioInsightsService &s, bool &done) -> QCoro::Task<> { co_await s.ensureLoaded(); done = true; }(insights, secondDone);
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(idsOf(insights.creationRecords()), (QStringList{u"a"_s, u"b"_s}));
    // One record today and one yesterday make two days in a row.
    EXPECT_EQ(insights.currentStreak(), 2);
    EXPECT_EQ(insights.promptsOptimized(), 1);

    storeList(QJsonArray{});
    runTask(insights.ensureLoaded());
    EXPECT_EQ(insights.creationRecords().size(), 2);  // not read again
    EXPECT_EQ(loads.count(), 1);

    // A failed read counts no prompts; text that is no list is simply no records.
    const struct {
        const char *name;
        QByteArray text;
        // One prompt was recorded above. A bad element in an array fails the whole read, so its
        // good neighbours are lost and prompts stay at 0. Text that is no array counts as an empty
        // list, the load goes on, and the prompt is counted as 1.
        int prompts;
    } unreadable[] = {
        {"wrong kind", R"([{"id":"x","title":"ok"},{"id":"y","words":"three"}])", 0},
        {"element not an object", R"([{"id":"x"}, 5])", 0},
        {"not a list", R"({"id":"x"})", 1},
        {"not json", "[{", 1},
    };
    for (const auto &c : unreadable) {
        // Without the reset, ensureLoaded() would keep the earlier list and never read the new
        // text.
        insights.resetForTesting();
        Preferences::instance().setValue(StudioInsightsService::storageKey, QString::fromUtf8(c.text));
        runTask(insights.ensureLoaded());
        EXPECT_TRUE(insights.creationRecords().isEmpty()) << c.name;
        EXPECT_EQ(insights.totalAssetsCreated(), 0) << c.name;
        EXPECT_EQ(insights.promptsOptimized(), c.prompts) << c.name;
        // The week has its seven entries even when there are no records.
        EXPECT_EQ(insights.weeklyActivity().size(), 7) << c.name;
    }
}

TEST_F(StudioInsightsLocal, RecordingClassifiesTheKindAndStoresTheList)
{
    const struct {
        // "shorts_script" counts as video although it also names a script, and the capitals in
        // "Voice over" and "TTS" do not prevent a match.
        const char *kind;
        const char *assetType;
    } kinds[] = {{"shorts_script", "video"}, {"Voice over", "audio"}, {"Thumbnail", "image"},
                 {"hooks", "script"},        {"avatar", "video"},     {"TTS", "audio"}};
    for (const auto &k : kinds)
        EXPECT_EQ(StudioInsightsService::assetTypeOf(QString::fromUtf8(k.kind)), QString::fromUtf8(k.assetType)) << k.kind;

    QSignalSpy changes(&insights, &StudioInsightsService::changed);
    // The third argument is the kind that gets classified. Without an id as the last argument, the
    // record gets a generated one beginning with "gen_".
    runTask(insights.recordActivity(u"Spring hooks"_s, u"hooks"_s, u"shorts_script"_s, 12, 3.5));
    runTask(insights.recordActivity(u"Saved"_s, u"script"_s, u"script"_s, 0, 0, u"backend-7"_s));
    EXPECT_EQ(changes.count(), 3);  // the load and two recordings

    const auto records = insights.creationRecords();
    ASSERT_EQ(records.size(), 2);
    // New records go to the front, so the second recording comes first.
    EXPECT_EQ(records.at(0).id, u"backend-7"_s);
    EXPECT_TRUE(records.at(1).id.startsWith(u"gen_"_s)) << records.at(1).id.toStdString();
    EXPECT_EQ(records.at(1).assetType, u"video"_s);
    EXPECT_EQ(records.at(1).words, 12);
    EXPECT_EQ(insights.totalAssetsCreated(), 2);
    EXPECT_EQ(insights.currentStreak(), 1);

    const auto stored = storedList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).toObject().value(u"durationSeconds"_s).toDouble(), 3.5);

    // A later run reads the same list back.
    insights.resetForTesting();
    runTask(insights.ensureLoaded());
    EXPECT_EQ(idsOf(insights.creationRecords()), idsOf(records));
    // Equality after the round trip requires the stored text to keep the full precision of the
    // time held in memory.
    EXPECT_EQ(insights.creationRecords().at(1).createdAt, records.at(1).createdAt);
}

TEST_F(StudioInsightsLocal, StoresTheFirstFiveHundredAndAfterASyncTheNewest)
{
    // Stored oldest first, so list order and time order disagree.
    const QDateTime start = QDateTime::currentDateTime().addDays(-700);
    QJsonArray list;
    // Ids rise with the date: r0 is 700 days old, r599 is 101 days old.
    for (int i = 0; i < 600; ++i)
        list.append(storedRecord(u"r%1"_s.arg(i), start.addDays(i)));
    storeList(list);
    runTask(insights.ensureLoaded());
    // Loading does not trim; the limit applies to what is written.
    ASSERT_EQ(insights.creationRecords().size(), 600);

    // The list is now the new record, then r0 to r599. Saving takes the first 500 in list order,
    // so index 499 holds r498, although r599 is far newer.
    runTask(insights.recordActivity(u"New"_s, u"hooks"_s, u"script"_s));
    auto stored = storedList();
    ASSERT_EQ(stored.size(), StudioInsightsService::maxStoredRecords);
    EXPECT_TRUE(stored.at(0).toObject().value(u"id"_s).toString().startsWith(u"gen_"_s));
    EXPECT_EQ(stored.at(499).toObject().value(u"id"_s).toString(), u"r498"_s);

    // The sync sorts by time before saving. After the new record, index i holds r(600 - i), so
    // index 1 is r599 and index 499 is r101. Memory still holds all 601.
    runTask(insights.syncWithRealData());
    EXPECT_EQ(insights.creationRecords().size(), 601);
    stored = storedList();
    ASSERT_EQ(stored.size(), StudioInsightsService::maxStoredRecords);
    EXPECT_TRUE(stored.at(0).toObject().value(u"id"_s).toString().startsWith(u"gen_"_s));
    EXPECT_EQ(stored.at(1).toObject().value(u"id"_s).toString(), u"r599"_s);
    EXPECT_EQ(stored.at(499).toObject().value(u"id"_s).toString(), u"r101"_s);
}

TEST_F(StudioInsightsLive, SyncMergesBackendProjectsAndHistoryCountingEachCreationOnce)
{
    // Forty characters is the longest title taken whole from a prompt. One more, as in longPrompt,
    // is cut to forty and gets "..." appended.
    const QString forty(40, u'p');
    const QJsonObject reel{{u"project_name"_s, u"Spring reel"_s}, {u"content_type"_s, u"Reel"_s}};
    // The project is recorded under the id the backend returned, which lets a later sync recognise
    // it.
    const QString projectId = runTask(insights.createAndRecordProject(reel));
    ApiService::GenerationToSave longPrompt{.type = u"hooks"_s, .prompt = QString(forty + u"q"_s),
                                            .result = u"one  two\nthree"_s};
    runTask(insights.saveAndRecordGeneration(longPrompt));
    ApiService::GenerationToSave exact{.type = u"ideas"_s, .prompt = forty, .result = u"idea"_s};
    runTask(insights.saveAndRecordGeneration(exact));
    // With no prompt to take a title from, the type serves as the title.
    ApiService::GenerationToSave noPrompt{.type = u"editing"_s, .result = u"cut here"_s};
    runTask(insights.saveAndRecordGeneration(noPrompt));
    ASSERT_EQ(insights.creationRecords().size(), 4);
    // The newest record is first, so the project, recorded before the others, is last.
    const QString localProjectId = insights.creationRecords().last().id;
    EXPECT_EQ(localProjectId, projectId);

    runTask(insights.syncWithRealData(true));
    EXPECT_FALSE(insights.isSyncing());
    const auto records = insights.creationRecords();
    // The backend now reports the same four creations that were recorded locally; a count above
    // four would mean that one was added twice.
    ASSERT_EQ(records.size(), 4) << idsOf(records).join(u',').toStdString();
    // Looked up by tool because the four tools differ, while the order of records made almost
    // together is not worth relying on.
    QHash<QString, RealCreationRecord> byTool;
    for (const auto &record : records)
        byTool.insert(record.tool, record);
    EXPECT_EQ(byTool.value(u"hooks"_s).title, QString(forty + u"..."_s));
    // A run of spaces or a line break separates words just once, so "one  two\nthree" has three.
    EXPECT_EQ(byTool.value(u"hooks"_s).words, 3);
    EXPECT_EQ(byTool.value(u"ideas"_s).title, forty);
    EXPECT_EQ(byTool.value(u"editing"_s).title, u"editing"_s);
    EXPECT_EQ(byTool.value(u"reel"_s).id, projectId);
    EXPECT_EQ(byTool.value(u"reel"_s).assetType, u"video"_s);
    EXPECT_EQ(insights.qualityUpscales(), 1);  // "editing"

    // The history alone, with nothing local, gives the same four.
    insights.resetForTesting();
    runTask(insights.syncWithRealData());
    EXPECT_EQ(insights.creationRecords().size(), 4);
}

TEST_F(StudioInsightsLive, LocalActivityMatchingABackendGenerationIsDropped)
{
    ApiService::GenerationToSave saved{.type = u"hooks"_s, .prompt = u"Coffee hooks"_s, .result = u"a b"_s};
    runTask(insights.saveAndRecordGeneration(saved));
    const QString backendId = insights.creationRecords().first().id;

    // The same save recorded once more without the backend's id, one far older of the same
    // tool and title, and one of another title.
    insights.resetForTesting();
    const QDateTime now = QDateTime::currentDateTime();
    // Replaces the stored list, including the record of the save above, so backendId can return
    // only through the sync. The first entry agrees in tool and title and is 30 seconds old, so it
    // is taken for the same save and dropped. At 600 seconds the second is a separate creation,
    // and the third differs in title.
    storeList(QJsonArray{storedRecord(u"gen_1_1"_s, now.addSecs(-30), u"hooks"_s, u"Coffee hooks"_s),
                         storedRecord(u"gen_2_2"_s, now.addSecs(-600), u"hooks"_s, u"Coffee hooks"_s),
                         storedRecord(u"gen_3_3"_s, now.addSecs(-20), u"hooks"_s, u"Tea hooks"_s)});
    runTask(insights.ensureLoaded());
    runTask(insights.syncWithRealData());
    auto ids = idsOf(insights.creationRecords());
    // Sorted by text, so the expected list has the backend's id comparing lower than "gen_".
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QStringList{backendId, u"gen_2_2"_s, u"gen_3_3"_s}));
}

TEST_F(StudioInsightsScripted, FailingBackendKeepsLocalRecordsAndActivitiesDuringASyncStay)
{
    // The pause between the two pieces holds the sync open long enough to record something in the
    // middle of it.
    server.answer("GET", u"/projects"_s,
                  ScriptedAnswer::trickle(200, {"[{\"id\":\"bp\",", "\"content_type\":\"shorts\"}]"}, 150ms,
                                          "application/json"));
    server.answer("GET", u"/generations"_s, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    runTask(insights.recordActivity(u"Before"_s, u"hooks"_s, u"script"_s));

    bool done = false;
    // Started without being awaited: control returns once the coroutine first suspends, with the
    // sync under way.
    [](StudioInsightsService &s, bool &flag) -> QCoro::Task<> { co_await s.syncWithRealData(); flag = true; }(insights, done);
    EXPECT_TRUE(insights.isSyncing());
    runTask(insights.syncWithRealData());  // returns at once: one is running
    // The second call must not clear the flag that belongs to the first sync.
    EXPECT_TRUE(insights.isSyncing());
    // The running sync has to merge into the list as it stands at the end; working from a copy
    // taken at the start would lose this record.
    runTask(insights.recordActivity(u"During"_s, u"ideas"_s, u"script"_s));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(insights.isSyncing());

    QStringList titles;
    for (const auto &record : insights.creationRecords())
        titles << record.title;
    // Two local records and the backend project, titled "Project" for want of a name. The failed
    // generations request does not discard the projects that did arrive.
    EXPECT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles.contains(u"Before"_s));
    EXPECT_TRUE(titles.contains(u"During"_s));
    EXPECT_TRUE(titles.contains(u"Project"_s));
    EXPECT_EQ(insights.videosCreated(), 1);
    EXPECT_EQ(storedList().size(), 3);

    // An unreadable projects answer skips the backend part; the local records stay.
    server.answer("GET", u"/projects"_s, ScriptedAnswer::text(200, "not json"));
    runTask(insights.syncWithRealData(true));
    EXPECT_EQ(insights.creationRecords().size(), 3);
    EXPECT_FALSE(insights.isSyncing());

    // Generations without a result text are not counted; no projects yet is no failure.
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(404, R"({"detail":"Not Found"})"));
    // g1 has no result and g2 an empty one, so only g3 joins the three records already there.
    server.answer("GET", u"/generations"_s,
                  ScriptedAnswer::json(200, R"([{"id":"g1","prompt":"p"},{"id":"g2","result":""},)"
                                            R"({"id":"g3","result":"x y","prompt":"p"}])"));
    runTask(insights.syncWithRealData(true));
    const auto ids = idsOf(insights.creationRecords());
    EXPECT_EQ(ids.size(), 4) << ids.join(u',').toStdString();
    EXPECT_TRUE(ids.contains(u"g3"_s));
    EXPECT_FALSE(ids.contains(u"g1"_s));
    // The project stays although the backend no longer lists it: a sync adds records and does not
    // remove those it fails to find.
    EXPECT_TRUE(ids.contains(u"bp"_s));
    EXPECT_FALSE(insights.syncFailure());
}
