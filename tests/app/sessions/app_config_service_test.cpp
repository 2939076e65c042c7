/*
 * Checks how the app learns from the backend's bootstrap answer which version is current and
 * whether an update is forced. Most tests set the app's own version and a base URL, run
 * initialize() and read the resulting fields; one uses a real in-process backend in place of
 * scripted answers. The service is shared by the whole process, so it is reset around each test
 * and again for each row of a table. An answer that fails or can't be read leaves the defaults in
 * place.
 */
#include "Services/Backend/api_config.h"
#include "Services/State/app_config_service.h"
#include "server.h"
#include "store/system_settings_store.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

TEST(AppConfigVersions, Comparison)
{
    struct Case {
        const char *a;
        const char *b;
        bool lower;
    };
    const Case cases[] = {
        {"1.2.9", "1.2.10", true},   {"1.2.10", "1.2.9", false}, {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},     {"1.2.3+45", "1.2.3", false}, {"1.2.3", "1.2.3+45", false},
        {"x.2.3", "0.2.3", false},   {"x.2.3", "1.0.0", true},   {"1.2.3.4", "1.2.3.9", false},
        {"1.9.9", "2.0.0", true},    {"", "0.0.1", true},       {" 1.0.0 ", "1.0.1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppConfigService::_isVersionLower(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.lower)
            << c.a << " < " << c.b;
    EXPECT_EQ(AppConfigService::_parseParts(u"7"_s), (QList<int>{7, 0, 0}));
}

class AppConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override { AppConfigService::instance().resetForTesting(); }
    void TearDown() override
    {
        AppConfigService::instance().resetForTesting();
        // The scripted servers are local to the tests, so the address of one that is gone must not
        // stay set for the next test.
        ApiConfig::setBaseUrlForTesting({});
    }
    AppConfigService &config = AppConfigService::instance();
};

TEST_F(AppConfigServiceTest, BootstrapAnswers)
{
    struct Case {
        const char *name;
        const char *current;
        QByteArray body;
        bool force;
        const char *min;
    };
    // Without a flag the versions decide: 1.9.9 is below 2.0.0, so the update is forced, while
    // 2.0.0+7 equals 2.0.0 and is not. A flag overrides the comparison in both directions. With a
    // numeric min_version reading stops there, so the force_update beside it has no effect and the
    // minimum stays 1.0.0.
    const Case cases[] = {
        {"minimum above current, no flag", "1.9.9", R"({"min_version": "2.0.0", "latest_version": "2.1.0"})", true, "2.0.0"},
        {"flag false wins", "1.9.9", R"({"min_version": "2.0.0", "force_update": false})", false, "2.0.0"},
        {"flag true wins", "3.0.0", R"({"min_version": "2.0.0", "force_update": true})", true, "2.0.0"},
        {"current at minimum", "2.0.0+7", R"({"min_version": "2.0.0"})", false, "2.0.0"},
        {"minimum as a number fails first", "1.0.0", R"({"min_version": 2, "force_update": true})", false, "1.0.0"},
        {"not an object", "1.0.0", R"([1])", false, "1.0.0"},
    };
    for (const Case &c : cases) {
        // Without this, values from the previous row would pass for the defaults that the last two
        // rows expect.
        config.resetForTesting();
        ScriptedServer server;
        server.answer("GET", u"/system/bootstrap"_s, ScriptedAnswer::json(200, c.body));
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
        config.setPackageVersionForTesting(QString::fromLatin1(c.current));
        QSignalSpy changed(&config, &AppConfigService::changed);
        runTask(config.initialize());
        EXPECT_EQ(config.forceUpdate(), c.force) << c.name;
        EXPECT_EQ(config.minVersion(), QString::fromLatin1(c.min)) << c.name;
        // One notification per run, also when the answer could not be used.
        EXPECT_EQ(changed.size(), 1) << c.name;
        EXPECT_FALSE(config.isLoading()) << c.name;
        ASSERT_EQ(server.requestCount(), 1);
        const ReceivedRequest &request = server.requests().first();
        EXPECT_EQ(request.header("X-App-Version"), QByteArray(c.current)) << c.name;
        EXPECT_EQ(request.header("X-App-Platform"), "windows");
        // The bootstrap request carries version and platform but no sign-in.
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
}

TEST_F(AppConfigServiceTest, ServerErrorKeepsDefaultsAndUpdateCheckUsesLatest)
{
    ScriptedServer server;
    // The first answer goes to initialize() and the second to checkForUpdates(), so the order here
    // must match the calls below.
    server.answerInTurn("GET", u"/system/bootstrap"_s,
                        {ScriptedAnswer::json(500, "{}"),
                         ScriptedAnswer::json(200, R"({"latest_version": "1.3.0", "changelog": "Faster.", "download_url": "http://x/d"})")});
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    config.setPackageVersionForTesting(u"1.2.0"_s);
    runTask(config.initialize());
    EXPECT_EQ(config.latestVersion(), u"1.0.0"_s);
    EXPECT_FALSE(config.forceUpdate());
    EXPECT_TRUE(config.downloadUrl().endsWith(u"/download/VantrelAI-Setup.exe"_s));

    const QVariantMap update = runTask(config.checkForUpdates());
    // 1.2.0 is lower than 1.3.0, so there is an update. The answer has neither a minimum nor a
    // flag, so it isn't forced.
    EXPECT_TRUE(update.value(u"hasUpdate"_s).toBool());
    EXPECT_FALSE(update.value(u"isForced"_s).toBool());
    EXPECT_EQ(update.value(u"latestVersion"_s).toString(), u"1.3.0"_s);
    EXPECT_EQ(update.value(u"changelog"_s).toString(), u"Faster."_s);
    EXPECT_EQ(update.value(u"downloadUrl"_s).toString(), u"http://x/d"_s);
}

TEST_F(AppConfigServiceTest, BackendSettingDemandsAnUpdate)
{
    InProcessBackend backend;
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    config.setPackageVersionForTesting(u"1.0.36+37"_s);
    runTask(config.initialize());
    EXPECT_FALSE(config.forceUpdate());

    // Writes straight into the running backend's database; the next initialize() must ask again to
    // see it.
    backend::SystemSettingsStore settings(backend.server().database());
    settings.set(u"min_version"_s, u"9.0.0"_s);
    settings.set(u"latest_version"_s, u"9.1.0"_s);
    settings.set(u"changelog"_s, u"A required release."_s);
    runTask(config.initialize());
    EXPECT_TRUE(config.forceUpdate());
    EXPECT_EQ(config.latestVersion(), u"9.1.0"_s);
    EXPECT_EQ(config.changelog(), u"A required release."_s);
    EXPECT_EQ(config.downloadUrl(), backend.baseUrl() + u"/download/VantrelAI-Setup.exe"_s);

    // The setting is stored as text. It has to arrive as a real false to win over the minimum of
    // 9.0.0, which alone would force the update.
    settings.set(u"force_update"_s, u"false"_s);
    runTask(config.initialize());
    EXPECT_FALSE(config.forceUpdate());
}

TEST_F(AppConfigServiceTest, SecondRunWhileLoadingReturnsAtOnce)
{
    ScriptedServer server;
    server.answer("GET", u"/system/bootstrap"_s, ScriptedAnswer::never());
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    // The coroutine runs at once up to its first wait, so the loading flag is already set on
    // return. The task is kept because its request stays open for the rest of the test.
    auto first = config.initialize();
    EXPECT_TRUE(config.isLoading());
    // The server never answers, so a second run that waited for the first would exceed the 100 ms.
    // It must also leave the loading flag to the run that set it.
    runTask(config.initialize(), std::chrono::milliseconds(100));
    EXPECT_TRUE(config.isLoading());
}

} // namespace
