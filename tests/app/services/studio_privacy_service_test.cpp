/*
 * Checks how the privacy switches load from the preference store, reach the request headers, and
 * are announced and saved when they change. The service is one object for the whole process, so
 * the fixture resets it around each test and gives the store a file of its own. A test that needs
 * stored values writes them before ensureLoaded(), because a loaded service doesn't look at the
 * store again. Resetting the service leaves the store alone, which lets a test play the next run
 * of the program.
 */
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "services_fixture.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The tests write and read the store directly under these keys, so they must equal the keys the
// service uses.
const QString kIncognito = u"vantrelai_privacy_incognito_mode"_s;
const QString kOptOut = u"vantrelai_privacy_ai_training_opt_out"_s;

class PrivacyService : public ::testing::Test {
protected:
    void SetUp() override { service.resetForTesting(); }
    void TearDown() override { service.resetForTesting(); }

    // Members are built before SetUp() and destroyed after TearDown(), so both resets run while
    // the store still points at the temporary file.
    ScopedPreferencesFile preferences;
    StudioPrivacyService &service = StudioPrivacyService::instance();
};

} // namespace

TEST_F(PrivacyService, DefaultsWithoutStoredKeysGiveOnlyTheRetentionHeader)
{
    EXPECT_FALSE(service.isLoaded());
    QSignalSpy changed(&service, &StudioPrivacyService::changed);
    runTask(service.ensureLoaded());

    EXPECT_TRUE(service.isLoaded());
    EXPECT_FALSE(service.incognitoMode());
    EXPECT_TRUE(service.aiTrainingOptOut());
    EXPECT_EQ(changed.count(), 1);
    // The opt-out is on by default and gives the retention header; incognito is off by default and
    // its header is left out entirely, not sent as false.
    const auto headers = supabase_service::_headers(u"t"_s);
    EXPECT_TRUE(headers.contains(std::pair<QByteArray, QByteArray>("x-ai-data-retention", "none")));
    EXPECT_FALSE(headers.contains(std::pair<QByteArray, QByteArray>("x-incognito-mode", "true")));
}

TEST_F(PrivacyService, StoredValuesAreReadOnceAndUnreadableOnesKeepTheDefault)
{
    Preferences::instance().setValue(kIncognito, true);
    Preferences::instance().setValue(kOptOut, false);
    runTask(service.ensureLoaded());
    EXPECT_TRUE(service.incognitoMode());
    EXPECT_FALSE(service.aiTrainingOptOut());

    // A second load in the same run reads nothing.
    Preferences::instance().setValue(kIncognito, false);
    QSignalSpy changed(&service, &StudioPrivacyService::changed);
    runTask(service.ensureLoaded());
    EXPECT_TRUE(service.incognitoMode());
    EXPECT_EQ(changed.count(), 0);

    service.resetForTesting();
    // "maybe" is no boolean, so incognito falls back to its default, false. The text "false" is
    // readable and must win over the opt-out's default, true.
    Preferences::instance().setValue(kIncognito, u"maybe"_s);
    Preferences::instance().setValue(kOptOut, u"false"_s);
    runTask(service.ensureLoaded());
    EXPECT_FALSE(service.incognitoMode());
    EXPECT_FALSE(service.aiTrainingOptOut());
}

TEST_F(PrivacyService, SettersNotifyBeforeTheyWriteTheirKeys)
{
    // Starts as true so that the check below also fails if the signal never comes.
    bool storedWhenNotified = true;
    QObject::connect(&service, &StudioPrivacyService::changed, &service,
                     [&] { storedWhenNotified = Preferences::instance().contains(kIncognito); });

    runTask(service.setIncognitoMode(true));
    EXPECT_TRUE(service.incognitoMode());
    EXPECT_FALSE(storedWhenNotified);
    EXPECT_TRUE(Preferences::instance().boolValue(kIncognito, false));

    // The service outlives this test and the slot refers to a local variable, so the connection
    // must be gone before the test returns. It is also no longer needed for the second setter.
    QObject::disconnect(&service, &StudioPrivacyService::changed, &service, nullptr);
    runTask(service.setAiTrainingOptOut(false));
    EXPECT_FALSE(service.aiTrainingOptOut());
    EXPECT_FALSE(Preferences::instance().boolValue(kOptOut, true));

    // The next run reads what the setters wrote.
    service.resetForTesting();
    runTask(service.ensureLoaded());
    EXPECT_TRUE(service.incognitoMode());
    EXPECT_FALSE(service.aiTrainingOptOut());
}

TEST_F(PrivacyService, FailedWriteReachesTheCallerAndTheValueStaysInForce)
{
    // A store whose folder is a file cannot be written.
    const QString blocker = QDir(QFileInfo(preferences.path()).absolutePath()).filePath(u"blocker"_s);
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path asks for a file below "blocker", which is itself a plain file, so no folder can be
    // made there and the write must fail.
    Preferences::instance().reopen(QString(blocker + u"/preferences.ini"_s));

    // Through a valued task: runTask of a void task that fails synchronously does not rethrow.
    auto setAndReport = [](StudioPrivacyService &privacy) -> QCoro::Task<int> {
        co_await privacy.setIncognitoMode(true);
        co_return 0;
    };
    EXPECT_THROW(runTask(setAndReport(service)), AppError);
    // The setter changes the value before it writes, so a failed write is reported but doesn't
    // undo the user's choice for this run.
    EXPECT_TRUE(service.incognitoMode());
}
