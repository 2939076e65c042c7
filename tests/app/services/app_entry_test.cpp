/*
 * Starts the application through its entry function against a fake host and a scripted server, and
 * checks the order in which start-up happens. The entry returns nothing, so the tests wait for the
 * host to receive a root view and then look at what kind of view it is and at the state recorded
 * at that moment. Work that has to wait for the first frame is provoked by showing the root, which
 * the host itself does not do. The services are process-wide singletons, so the fixture resets
 * them around each case.
 */
#include "Routes/app_router.h"
#include "Services/State/app_config_service.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Shell/my_app.h"
#include "Theme/app_theme.h"
#include "engine/engine.h"
#include "engine/identity_client.h"
#include "services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace testing_support;

extern "C" void vantrel_app_entry(engine::AppHost *host, const QStringList *arguments);

namespace {

// Records what the app had done when it showed its root view.
class RecordingHost final : public engine::AppHost {
public:
    QWidget *window() const override { return nullptr; }
    // Takes ownership of the view and deletes the one before it. The flags are sampled here,
    // inside the call, because by the time a waiting test looks again the services may have moved
    // on; a later view overwrites them.
    void setRootView(QWidget *view) override
    {
        root.reset(view);
        ++views;
        privacyLoadedFirst = StudioPrivacyService::instance().isLoaded();
        incognitoAtRoot = StudioPrivacyService::instance().incognitoMode();
        bootstrapStarted = AppConfigService::instance().isLoading();
        wholeSheetAtRoot = AppTheme::instance().hasWholeSheet();
    }
    std::unique_ptr<QWidget> root;
    // Tells a second error page from the first, which the type of the root alone cannot do.
    int views = 0;
    bool privacyLoadedFirst = false;
    bool incognitoAtRoot = false;
    bool bootstrapStarted = false;
    bool wholeSheetAtRoot = false;
};

// An identity client whose start fails until told otherwise.
class FailingIdentityClient final : public engine::IdentityClient {
public:
    using engine::IdentityClient::IdentityClient;
    bool failing = true;
    int initializeCalls = 0;
    // Counts before it throws, so failed attempts are included. The exception is kept in the
    // returned task and reaches whoever awaits it.
    QCoro::Task<> initialize() override
    {
        ++initializeCalls;
        if (failing)
            throw engine::IdentityError(u"network-request-failed"_s, u"The identity service cannot be reached."_s);
        co_return;
    }
    // Nobody is signed in. The operations below are there to make the class concrete and finish at
    // once with empty results.
    std::optional<engine::IdentityUser> currentUser() const override { return std::nullopt; }
    QCoro::Task<engine::UserCredential> signInWithEmailAndPassword(QString, QString) override { co_return {}; }
    QCoro::Task<engine::UserCredential> createUserWithEmailAndPassword(QString, QString) override { co_return {}; }
    QCoro::Task<engine::UserCredential> signInWithCustomToken(QString) override { co_return {}; }
    QCoro::Task<engine::UserCredential> signInWithCredential(engine::IdpCredential) override { co_return {}; }
    QCoro::Task<> reloadUser() override { co_return; }
    QCoro::Task<QString> idToken(bool) override { co_return QString(); }
    QCoro::Task<> sendEmailVerification() override { co_return; }
    QCoro::Task<> sendPasswordResetEmail(QString) override { co_return; }
    QCoro::Task<> updateProfile(std::optional<QString>, std::optional<QString>) override { co_return; }
    QCoro::Task<> updateEmail(QString) override { co_return; }
    QCoro::Task<> updatePassword(QString) override { co_return; }
    QCoro::Task<> deleteUser() override { co_return; }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<> reauthenticateWithPassword(QString, QString) override { co_return; }
    QCoro::Task<> reauthenticateWithCredential(engine::IdpCredential) override { co_return; }
    QCoro::Task<> verifyBeforeUpdateEmail(QString) override { co_return; }
    QCoro::Task<> linkWithEmailAndPassword(QString, QString) override { co_return; }
    QCoro::Task<QString> verifyPhoneNumber(QString) override { co_return QString(); }
    QCoro::Task<> linkPhoneNumber(QString, QString) override { co_return; }
    QCoro::Task<> updatePhoneNumber(QString, QString) override { co_return; }
};

// Gives each case freshly reset services, its own preferences file and a server whose bootstrap
// answer is a 503. Members are destroyed in reverse order, so the host and its view are gone
// before the server and the preferences.
class AppEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        AppConfigService::instance().resetForTesting();
        AppRouter::router().resetForTesting();
        ConnectivityService::instance().resetForTesting();
        OfflineCacheService::instance().resetForTesting();
        // The bootstrap goes to a server that answers nothing useful: the defaults stay.
        server.answer("GET", u"/system/bootstrap"_s, ScriptedAnswer::json(503, R"({"detail": "down"})"));
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
    }
    void TearDown() override
    {
        // The widgets go first, while the services they were built on still have their state; the
        // resets below would otherwise run under a living window.
        host.root.reset();
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
        AppRouter::router().resetForTesting();
        engine::Engine::instance().reset();
        AppConfigService::instance().resetForTesting();
        ConnectivityService::instance().resetForTesting();
        OfflineCacheService::instance().resetForTesting();
        DesktopNleBridge::instance().resetForTesting();
        AppTheme::instance().clearForTesting(true);
        // The style sheet belongs to the application object and outlives the window, so it would
        // carry over into the next case.
        qApp->setStyleSheet({});
    }
    void clickRetry()
    {
        // Looked up on each click, because a failed retry replaces the root and its button with
        // new ones. A failed assertion leaves just this helper; the calling test goes on and fails
        // at its next wait.
        auto *retry = findWidget<QPushButton>(host.root.get(), [](QPushButton *b) { return b->text() == u"Retry"_s; });
        ASSERT_NE(retry, nullptr);
        QTest::mouseClick(retry, Qt::LeftButton);
    }
    ScopedPreferencesFile preferences;
    ScriptedServer server;
    RecordingHost host;
    // Empty, which stands for a start without a link.
    const QStringList arguments;
};

} // namespace

TEST_F(AppEntryTest, LoadsThePrivacySwitchesBeforeTheRootViewAndSurvivesMissingFacilities)
{
    // Written before the entry runs, so incognitoAtRoot can be true only if the stored switch was
    // read before the view was handed over.
    Preferences::instance().setValue(u"vantrelai_privacy_incognito_mode"_s, true);
    ScopedFakeIdentity identity; // no Firebase core registered: that step logs and goes on

    vantrel_app_entry(&host, &arguments);

    ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
    EXPECT_EQ(identity->initializeCalls(), 1);
    EXPECT_TRUE(host.privacyLoadedFirst);
    EXPECT_TRUE(host.incognitoAtRoot);
    EXPECT_FALSE(host.bootstrapStarted) << "the bootstrap waits for the first frame";
    EXPECT_NE(qobject_cast<MyApp *>(host.root.get()), nullptr);
    // Lets the event loop run for a while with the root still hidden, so that a bootstrap sent too
    // early would show up in the request count.
    pump(20);
    EXPECT_EQ(server.requestCount(), 0);
    host.root->resize(900, 700);
    host.root->show();
    // Both halves are needed: isLoading() is also false before the bootstrap starts, and the
    // server counts the request before the app has dealt with its answer.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1 && !AppConfigService::instance().isLoading(); }));
    EXPECT_FALSE(AppConfigService::instance().forceUpdate()) << "a failed bootstrap keeps the defaults";
}

TEST_F(AppEntryTest, AFailingIdentityStartShowsRetryInsteadOfAnEmptyWindow)
{
    engine::Engine::instance().reset();
    auto owned = std::make_unique<FailingIdentityClient>();
    FailingIdentityClient *identity = owned.get();
    // Ownership passes to the engine, so the raw pointer taken before the move is what the test
    // uses to steer and count. It is valid until the engine is reset in TearDown.
    engine::Engine::instance().registrarForPlugin(u"firebase_auth"_s).publish(std::move(owned));

    vantrel_app_entry(&host, &arguments);
    ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
    EXPECT_NE(qobject_cast<StartupErrorPage *>(host.root.get()), nullptr);
    EXPECT_FALSE(AppConfigService::instance().isLoading()) << "no service starts without the identity client";
    EXPECT_EQ(server.requestCount(), 0);

    clickRetry();   // still failing: the page stays, with the reason
    // The old page is still the root during the retry, so a wait for a root would pass at once.
    // The call count rises before the failure is shown; the second view marks the end of the
    // attempt.
    ASSERT_TRUE(waitUntil([&] { return identity->initializeCalls == 2 && host.views == 2; }));
    EXPECT_NE(qobject_cast<StartupErrorPage *>(host.root.get()), nullptr);

    identity->failing = false;
    clickRetry();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MyApp *>(host.root.get()) != nullptr; }));
    // The first start, the failed retry and the successful one.
    EXPECT_EQ(identity->initializeCalls, 3);
}

TEST_F(AppEntryTest, NoIdentityClientAtAllShowsTheStartUpErrorPage)
{
    engine::Engine::instance().reset();
    vantrel_app_entry(&host, &arguments);
    ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
    EXPECT_NE(qobject_cast<StartupErrorPage *>(host.root.get()), nullptr);

    ScopedFakeIdentity identity;   // the plugin is there now
    clickRetry();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<MyApp *>(host.root.get()) != nullptr; }));
    // One call, because the first start had no client to call.
    EXPECT_EQ(identity->initializeCalls(), 1);
}

TEST_F(AppEntryTest, TheNetworkMonitorAndTheLocalBoxesStartOnceTheRootViewHasPainted)
{
    ScopedFakeIdentity identity;   // first: it starts from an empty engine
    const FakeFacilities fakes = installFakeFacilities();
    // Set before the entry so that the monitor finds the offline state when it starts, with no
    // change of state to report later.
    fakes.connectivity->setOnline(false);

    vantrel_app_entry(&host, &arguments);
    ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ConnectivityService::instance().isInitialized()) << "not before the first frame";
    EXPECT_FALSE(OfflineCacheService::instance().isInitialized());
    // The banner widget is part of the root from the start, while its visible child is created on
    // demand. The pointer stays usable below because the root is not replaced.
    auto *banner = findWidget<ConnectivityBanner>(host.root.get());
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->findChild<QWidget *>(u"OfflineBanner"_s), nullptr) << "made only when needed";

    host.root->resize(900, 640);
    host.root->show();
    ASSERT_TRUE(waitUntil([] {
        return ConnectivityService::instance().isInitialized() && OfflineCacheService::instance().isInitialized();
    }));
    EXPECT_TRUE(banner->bannerShown()) << "offline at start: the banner follows the monitor";
    EXPECT_NE(DesktopNleBridge::instance().scanTimerForTesting(), nullptr) << "the editor scan runs";
}

// The introduction's first frame is drawn before the feature rules are in; a start that shows
// any other screen first has them before that screen is built.
TEST_F(AppEntryTest, OnlyTheIntroductionIsShownBeforeTheWholeStyleSheetIsIn)
{
    ScopedFakeIdentity identity;
    {
        vantrel_app_entry(&host, &arguments);
        ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
        // Without a link and with a freshly reset router, the start lands on the introduction.
        EXPECT_EQ(AppRouter::router().location(), u"/onboarding"_s);
        EXPECT_FALSE(host.wholeSheetAtRoot) << "the introduction is drawn with its own rules";
        EXPECT_FALSE(AppTheme::instance().hasWholeSheet());
        host.root->resize(900, 700);
        host.root->show();
        EXPECT_TRUE(waitUntil([] { return AppTheme::instance().hasWholeSheet(); })) << "in once it is painted";
    }
    // The second start needs a clean slate: with the old root in place the wait below would pass
    // at once, and a sheet that is already whole would make wholeSheetAtRoot true whatever the
    // entry does.
    host.root.reset();
    AppRouter::router().resetForTesting();
    AppTheme::instance().clearForTesting(true);
    {
        // The scheme and host are dropped and the path becomes the location. The list is passed by
        // address, so it has to outlive the start; it lives until the end of this block.
        const QStringList link{u"https://app.example/preview/tok"_s};
        vantrel_app_entry(&host, &link);
        ASSERT_TRUE(waitUntil([&] { return host.root != nullptr; }));
        EXPECT_EQ(AppRouter::router().location(), u"/preview/tok"_s);
        EXPECT_TRUE(host.wholeSheetAtRoot) << "a link's screen is built under the whole sheet";
    }
}
