/*
 * Runs the studio's client services against two kinds of server: a real backend living in the test
 * process, with a newly created account, and a scripted one that returns canned answers and logs
 * what it received. Most cases follow the email notification settings through reading, changing,
 * pushing and failing; the rest cover transcript polishing, saving a file and warming images. The
 * services are singletons that outlive a case, so each case that depends on their state resets
 * them first. Requests run as coroutines, which runTask drives to their end and errorOf turns into
 * the message they failed with.
 */
#include "Services/State/email_notification_settings_service.h"
#include "Services/State/studio_image_cache_service.h"
#include "Services/Storage/save_file_io.h"
#include "Utils/app_error.h"
#include "local_fixture.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The studio's clients against the real backend, signed in as a fresh account.
class AgainstBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        // What an earlier case left in the singletons is dropped before the new backend's address
        // and account are put in place, so no old state meets the new user.
        LocalUserScope::instance().resetForTesting();
        EmailNotificationSettingsService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        // The token comes from the backend that will receive the requests, so the fake identity
        // stands for an account that backend has created.
        const auto user = backend.createUser(u"creator@example.test"_s);
        identity->signInAs(u"creator"_s, user.idToken);
    }
    void TearDown() override
    {
        // The backend is a member and is destroyed only after this body has run, so its address
        // must be taken out of ApiConfig here or later cases would inherit a dead one.
        ApiConfig::setBaseUrlForTesting({});
        EmailNotificationSettingsService::instance().resetForTesting();
        VoiceSettingsService::instance().resetForTesting();
    }

    // Members are built top to bottom and destroyed in reverse: the preferences file is in place
    // before the backend and the identity, and outlives both.
    ScopedPreferencesFile preferences;
    InProcessBackend backend;
    ScopedFakeIdentity identity;
    EmailNotificationSettingsService &email = EmailNotificationSettingsService::instance();
};

} // namespace

TEST_F(AgainstBackend, PolishIsDeterministicOnTheServer)
{
    auto &voice = VoiceSettingsService::instance();
    // One sentence covers several steps: "um" and "like" are dropped, the space before the comma
    // closes up, "so" and "i" become capitals, and a full stop is added.
    EXPECT_EQ(runTask(voice.polishTranscript(u"um so i think , like, we ship it today"_s)), u"So I think, we ship it today."_s);
}

TEST_F(AgainstBackend, EmailPreferencesRoundTripThroughTheBackend)
{
    runTask(email.ensureLoaded());
    // A fresh account starts with the digest on and the product tips off, so the digest has to be
    // switched off below for the change to show.
    EXPECT_TRUE(email.weeklyGrowthDigest());
    EXPECT_FALSE(email.productUpdatesAndTips());

    EmailPreferenceChange change;
    change.weeklyGrowthDigest = false;
    runTask(email.updatePreference(change));
    EXPECT_FALSE(email.weeklyGrowthDigest());
    EXPECT_TRUE(email.videoRenderReady());
    // Awaited so that the backend holds the change before the local copy is wiped; the sync below
    // has no other source for it.
    runTask(email._pushToBackend());

    // Another machine: nothing local, the backend's record wins.
    Preferences::instance().clear();
    // Clearing the preferences leaves the values held in memory, so the service is reset too.
    // Otherwise the digest could read false without the backend's help.
    email.resetForTesting();
    runTask(email.syncWithBackend());
    EXPECT_FALSE(email.weeklyGrowthDigest());
    EXPECT_TRUE(email.socialPostFailed());
    // The fallback is true, so a missing key would fail here: the sync has to write the backend's
    // value to the preferences as well as to memory.
    EXPECT_FALSE(Preferences::instance().boolValue(u"email_pref_weekly_growth_digest"_s, true));
}

TEST_F(AgainstBackend, SampleEmailsGoToTheOutboxAndNeedASignedInUser)
{
    const auto answer = runTask(email.sendTestWeeklyDigest());
    EXPECT_EQ(answer.value(u"kind"_s).toString(), u"send-weekly-digest"_s);
    EXPECT_TRUE(runTask(email.sendTestWorkspaceInvite()).value(u"success"_s).toBool());

    identity->setSignedOut();
    EXPECT_EQ(errorOf(email.sendTestBrandVoiceEmail()), "Please sign in to send a test email.");
}

// Adds nothing to LocalFixture; it gives these cases a suite name of their own.
class EmailWithScriptedServer : public LocalFixture {};

TEST_F(EmailWithScriptedServer, SyncKeepsAbsentTopicsAndStopsAtANonBoolean)
{
    auto &email = EmailNotificationSettingsService::instance();
    email.resetForTesting();
    // Three outcomes in one record: video_render_ready is a boolean and is applied,
    // social_post_failed is a string and ends the sync, and workspace_invites comes too late to
    // count. The published topic is absent and keeps its value.
    server.answer("GET", u"/api/user/email-preferences"_s,
                  ScriptedAnswer::json(200, R"({"video_render_ready":false,"social_post_failed":"no","workspace_invites":false})"));
    runTask(email.syncWithBackend());
    EXPECT_FALSE(email.videoRenderReady());
    EXPECT_TRUE(email.socialPostPublished());
    EXPECT_TRUE(email.workspaceInvites());   // after the member that stopped the sync
    // A sync that stops partway changes memory only: the member it did apply is not written to the
    // store.
    EXPECT_FALSE(store().contains(u"email_pref_video_render_ready"_s));
    EXPECT_FALSE(server.requests().first().hasHeader("x-ai-data-retention"));

    // The body would be a valid record, so only the status keeps workspace_invites from turning
    // false.
    server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(500, R"({"workspace_invites":false})"));
    runTask(email.syncWithBackend());
    EXPECT_TRUE(email.workspaceInvites());

    server.answer("POST", u"/send-weekly-digest"_s, ScriptedAnswer::json(400, R"({"detail":"bad"})"));
    // A sample email's failure quotes the whole response body, whereas a failed read of the
    // settings shows only its detail.
    EXPECT_EQ(errorOf(email.sendTestWeeklyDigest()), R"(Failed to send test weekly digest: {"detail":"bad"})");
    email.resetForTesting();
}

TEST_F(EmailWithScriptedServer, PushSendsEveryMemberWithSecurityAlerts)
{
    auto &email = EmailNotificationSettingsService::instance();
    email.resetForTesting();
    server.answer("POST", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, "{}"));
    EmailPreferenceChange change;
    change.weeklyGrowthDigest = false;
    runTask(email.updatePreference(change));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    const QJsonObject sent = QJsonDocument::fromJson(server.requests().first().body).object();
    // One switch was changed, yet the push carries the complete record of eight members, including
    // those still at their defaults.
    EXPECT_EQ(sent.size(), 8);
    EXPECT_TRUE(sent.value(u"security_alerts"_s).toBool());
    EXPECT_FALSE(sent.value(u"weekly_growth_digest"_s).toBool());
    EXPECT_FALSE(sent.value(u"product_updates_and_tips"_s).toBool());
    EXPECT_FALSE(store().boolValue(u"email_pref_weekly_growth_digest"_s, true));
    email.resetForTesting();
}

TEST_F(EmailWithScriptedServer, AChangeTheBackendRefusedIsPushedBeforeTheNextSyncTakesItsRecord)
{
    auto &email = EmailNotificationSettingsService::instance();
    email.resetForTesting();
    // Counts over the server's whole log at each call, so the totals below add up across both
    // syncs.
    const auto readsOfRecord = [&] {
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [](const ReceivedRequest &request) { return request.method == "GET"; });
    };
    server.answer("POST", u"/api/user/email-preferences"_s, ScriptedAnswer::json(503, "{}"));
    server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, R"({"weekly_growth_digest":true})"));
    EmailPreferenceChange change;
    change.weeklyGrowthDigest = false;
    runTask(email.updatePreference(change));
    EXPECT_FALSE(email.weeklyGrowthDigest());

    // Still refused: the backend's older record does not undo the change.
    runTask(email.syncWithBackend());
    EXPECT_FALSE(email.weeklyGrowthDigest());
    // The sync pushes the pending change first and, when that is refused, ends without reading.
    // Had it read, the scripted record would have turned the digest back on.
    EXPECT_EQ(readsOfRecord(), 0);

    // Taken now: pushed first, then the record is read.
    server.answer("POST", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, R"({"weekly_growth_digest":false})"));
    runTask(email.syncWithBackend());
    EXPECT_EQ(readsOfRecord(), 1);
    EXPECT_FALSE(email.weeklyGrowthDigest());
    // With true as the fallback, a missing key would count as pending; the flag has to be stored
    // as false once the push is accepted.
    EXPECT_FALSE(store().boolValue(u"email_pref_push_pending"_s, true));
    email.resetForTesting();
}

// A record read before a change and answered after the change reached the backend is older than it.
TEST_F(EmailWithScriptedServer, ARecordAnsweredAfterAChangeWasPushedDoesNotUndoIt)
{
    auto &email = EmailNotificationSettingsService::instance();
    email.resetForTesting();
    server.answer("GET", u"/api/user/email-preferences"_s,
                  ScriptedAnswer::heldBack(ScriptedAnswer::json(200, R"({"weekly_growth_digest":true})")));
    server.answer("POST", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, "{}"));
    bool read = false;
    // Started without waiting, since its answer is held back. The service and the flag are
    // parameters, not captures: the lambda object is gone after this statement, while the
    // suspended coroutine keeps its parameters.
    [](EmailNotificationSettingsService &s, bool &flag) -> QCoro::Task<> { co_await s.syncWithBackend(); flag = true; }(email, read);
    // The read must have reached the server before the change is made, or the order under test
    // would not occur.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EmailPreferenceChange change;
    change.weeklyGrowthDigest = false;
    runTask(email.updatePreference(change));
    // Nothing is pending any more when the old record arrives, so the pending flag alone cannot be
    // what protects the change.
    ASSERT_FALSE(store().boolValue(u"email_pref_push_pending"_s, true));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return read; }));
    EXPECT_FALSE(email.weeklyGrowthDigest());
    EXPECT_FALSE(store().boolValue(u"email_pref_weekly_growth_digest"_s, true));
    email.resetForTesting();
}

// A record that could not be read is no record of defaults: the service says why, and refuses a
// change that would push every switch over the user's record.
TEST_F(EmailWithScriptedServer, AFailedReadCarriesItsReasonAndRefusesAChangeUntilARetryReads)
{
    auto &email = EmailNotificationSettingsService::instance();
    struct Case {
        const char *name;
        bool backendDown;
        ScriptedAnswer answer;
        // Empty where the wording is left open; the case then asks only for some message.
        QString reason;
    };
    const QList<Case> cases = {
        {"backend down", true, ScriptedAnswer::json(200, "{}"), {}},
        {"refused with a detail", false, ScriptedAnswer::json(503, R"({"detail":"Preferences store is offline"})"),
         u"Preferences store is offline"_s},
        {"refused without one", false, ScriptedAnswer::text(500, "Internal Server Error"),
         u"Failed to read your email notification settings"_s},
        {"not an object", false, ScriptedAnswer::json(200, "[1]"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        email.resetForTesting();
        server.clearRequests();
        // When the backend is down the address points at a closed port, so the scripted answer is
        // not used.
        ApiConfig::setBaseUrlForTesting(c.backendDown ? u"http://127.0.0.1:%1"_s.arg(closedPort()) : server.baseUrl());
        server.answer("GET", u"/api/user/email-preferences"_s, c.answer);
        runTask(email.syncWithBackend());
        EXPECT_FALSE(email.isReading());
        ASSERT_TRUE(email.readFailure());
        if (!c.reason.isEmpty())
            EXPECT_EQ(*email.readFailure(), c.reason);
        else
            EXPECT_FALSE(email.readFailure()->isEmpty());

        EmailPreferenceChange change;
        change.weeklyGrowthDigest = false;
        // The refused change fails with the same text the read failure shows.
        EXPECT_EQ(errorOf(email.updatePreference(change)), email.readFailure()->toStdString());
        EXPECT_TRUE(email.weeklyGrowthDigest());
        // The refused change leaves neither a value nor a pending mark, so a later sync has
        // nothing to push over the user's record.
        EXPECT_FALSE(store().contains(u"email_pref_weekly_growth_digest"_s));
        EXPECT_FALSE(store().contains(u"email_pref_push_pending"_s));
        for (const ReceivedRequest &request : server.requests())
            EXPECT_NE(request.method, "POST");

        // Read on a retry: the user's record shows and a change goes out again.
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        server.answer("GET", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, R"({"weekly_growth_digest":false})"));
        runTask(email.syncWithBackend());
        EXPECT_FALSE(email.readFailure());
        EXPECT_FALSE(email.weeklyGrowthDigest());
        server.answer("POST", u"/api/user/email-preferences"_s, ScriptedAnswer::json(200, "{}"));
        // The record just read says false, so setting true is a visible change.
        change.weeklyGrowthDigest = true;
        runTask(email.updatePreference(change));
        EXPECT_TRUE(email.weeklyGrowthDigest());
        EXPECT_EQ(server.requests().last().method, "POST");
        // The accepted change was stored, and the next case expects these keys to be absent.
        store().clear();
    }
    email.resetForTesting();
}

TEST(SaveFileIo, WritesReplacesCancelsAndReportsAMissingDialog)
{
    ScopedFakeIdentity identity;   // a fresh engine, emptied afterwards
    // No file selector is installed yet, so saving fails with a message instead of doing nothing.
    EXPECT_EQ(errorOf(save_file_io::saveFileBytes("x", u"a.json"_s)), "Saving files is not available on this system.");

    const FakeFacilities fakes = installFakeFacilities();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.json"_s);
    fakes.fileSelector->saveAnswer = path;
    runTask(save_file_io::saveFileBytes(QByteArray("old contents that are longer"), u"a.json"_s));
    // The second text is shorter, 11 bytes against 28, so a write that did not truncate the file
    // would leave the old tail behind it.
    runTask(save_file_io::saveFileBytes(u"größe ✓"_s.toUtf8(), u"a.json"_s));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), u"größe ✓"_s);
    EXPECT_EQ(fakes.fileSelector->requests.last().title, u"Save export file"_s);
    EXPECT_EQ(fakes.fileSelector->requests.last().suggestedName, u"a.json"_s);

    // No answer stands for a dismissed dialog: the save ends without an error and writes nothing.
    fakes.fileSelector->saveAnswer.reset();
    const QString other = dir.filePath(u"never.json"_s);
    runTask(save_file_io::saveFileBytes("x", u"never.json"_s));
    EXPECT_FALSE(QFile::exists(other));
}

TEST(ImageCache, EachImageIsWarmedOncePerRun)
{
    auto &cache = StudioImageCacheService::instance();
    cache.resetForTesting();
    int assetDecodes = 0;
    QStringList loads;
    cache.setLoadersForTesting(
        [&](const QString &) {
            ++assetDecodes;
            QImage image(8, 8, QImage::Format_ARGB32);
            image.fill(Qt::red);
            return image;
        },
        [&](QString address) -> QCoro::Task<QImage> {
            loads << address;
            // The failure stays inside the cache: precacheThumbnail completes although the loader
            // throws.
            if (address.contains(u"broken"_s))
                throw AppError(u"404"_s);
            QImage image(1024, 512, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            co_return image;
        });
    runTask(cache.precacheAppCoreAssets(nullptr));
    runTask(cache.precacheAppCoreAssets(nullptr));
    EXPECT_TRUE(cache.isConfigured());
    EXPECT_EQ(assetDecodes, 1);

    for (const QString &address : {u"https://cdn.example/logo.png"_s, u"  https://cdn.example/logo.png  "_s, u"  "_s,
                                   u"https://cdn.example/broken.png"_s, u"https://cdn.example/broken.png"_s})
        runTask(cache.precacheThumbnail(nullptr, address));
    // Five calls make two loads. The padded address is trimmed to the first one, the blank one
    // never reaches the loader, and the broken one is not tried again after failing.
    EXPECT_EQ(loads, (QStringList{u"https://cdn.example/logo.png"_s, u"https://cdn.example/broken.png"_s}));
    cache.resetForTesting();
}
