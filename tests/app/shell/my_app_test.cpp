/*
 * Drives a whole MyApp window against a scripted HTTP server and a fake identity, and checks which
 * page sits at the navigator's root and what lies above it. Each fixture case starts from reset
 * process-wide services, builds its window through shown(), then changes the sign-in state, route,
 * bootstrap answer, connectivity or prompt flag and reads the result from the widget tree.
 * Destinations are mostly empty widgets carrying a page's name, while the shell is the real
 * MainPage. Navigation is awaited with waitUntil; root changes caused by the identity are read at
 * once, so they must happen within the notification.
 */
#include "Onboarding/feature_onboarding_guide.h"
#include "Onboarding/get_started_page.h"
#include "Routes/app_router.h"
#include "Routes/page_registry.h"
#include "Services/State/app_config_service.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/feedback_prompt_service.h"
#include "Shell/forced_update_screen.h"
#include "Shell/main_page.h"
#include "Shell/my_app.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Each name is both the registry key and the object name that rootName() reads back. MainPage is
// absent because the cases recognise it by its type.
const QStringList kStandIns = {u"VantrelOnboardingPage"_s, u"VerifyEmailScreen"_s, u"SettingsPage"_s};

// An empty page named as the page it stands in for.
void registerMyAppStandIn(const QString &name)
{
    // The name is captured by value because the factory runs after this function has returned,
    // when the caller's reference may be gone.
    pages::registerPage(name, [name](const pages::PageArgs &) {
        auto *page = new QWidget;
        page->setObjectName(name);
        return page;
    });
}

class MyAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &name : kStandIns)
            registerMyAppStandIn(name);
        // These services live as long as the process, so a location, status or version left by one
        // case would otherwise decide the first page of the next.
        AppRouter::router().resetForTesting();
        AppConfigService::instance().resetForTesting();
        // A fixed version makes the update check predictable: a minimum of 9.0.0 forces the
        // update, a minimum of 1.0.0 does not.
        AppConfigService::instance().setPackageVersionForTesting(u"1.0.0"_s);
        ConnectivityService::instance().resetForTesting();
        FeedbackPromptService::resetForTesting();
        animations::resetForTesting();
        ApiConfig::setBaseUrlForTesting(server.baseUrl());
    }
    void TearDown() override
    {
        for (const QString &name : kStandIns)
            pages::unregisterForTesting(name);
        // The fixture's members are destroyed only after TearDown, so the base URL is cleared
        // while the server it points to still exists.
        ApiConfig::setBaseUrlForTesting({});
        AppRouter::router().resetForTesting();
        AppConfigService::instance().resetForTesting();
        ConnectivityService::instance().resetForTesting();
        FeedbackPromptService::resetForTesting();
    }

    // The caller owns the window, so it dies with the case's scope, before TearDown resets the
    // services it uses.
    std::unique_ptr<MyApp> shown()
    {
        auto app = std::make_unique<MyApp>();
        app->resize(1000, 700);
        app->show();
        return app;
    }
    static QString rootName(MyApp &app) { return app.navigator()->pageAt(0)->objectName(); }

    // Members are built in this order and destroyed in reverse, so the preferences file is in
    // place before the identity and the server and outlasts both.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    ScriptedServer server;
};

} // namespace

TEST_F(MyAppTest, RoutesTheFirstPageByTheSignedInState)
{
    {
        // The inner block destroys this window before the router is reset, so the unverified state
        // is checked on a fresh window and not on one that has already changed pages.
        auto app = shown();
        EXPECT_EQ(rootName(*app), u"VantrelOnboardingPage"_s) << "signed out";

        identity->signInAs();
        EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->pageAt(0)), nullptr) << "verified";

        identity->setSignedOut();
        EXPECT_EQ(rootName(*app), u"VantrelOnboardingPage"_s) << "a sign-out anywhere ends on the first-run page";
    }
    AppRouter::router().resetForTesting();
    // The sign-in is run before the window exists, so MyApp meets the unverified user at its start
    // and not as a later change.
    runTask(identity->signInWithEmailAndPassword(u"new@example.com"_s, u"secret"_s));   // not verified
    auto app = shown();
    EXPECT_EQ(rootName(*app), u"VerifyEmailScreen"_s) << "unverified";
}

TEST_F(MyAppTest, VerifyingKeepsTheRoadTheVerificationScreenOpened)
{
    runTask(identity->signInWithEmailAndPassword(u"new@example.com"_s, u"secret"_s));   // not verified
    auto app = shown();
    ASSERT_EQ(rootName(*app), u"VerifyEmailScreen"_s);
    // The label is later looked up with findChild on the top page. That searches descendants only,
    // so the navigator's page is a holder around the widget, not the label itself.
    auto *next = new QLabel(u"Get started"_s);
    next->setObjectName(u"GetStartedStandIn"_s);
    animations::navigateTo(app->navigator()->topPage(), u"/GetStartedPage"_s, [next] { return next; });
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 2; }));

    // Only the root is exchanged here, VerifyEmailScreen for MainPage; the page above it stays, so
    // the depth is still 2. The sign-out below drops both and leaves a depth of 1.
    identity->signInAs();   // the address is now verified
    EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->pageAt(0)), nullptr) << "the shell waits beneath";
    EXPECT_EQ(app->navigator()->depth(), 2);
    EXPECT_NE(app->navigator()->topPage()->findChild<QWidget *>(u"GetStartedStandIn"_s), nullptr);

    identity->setSignedOut();
    EXPECT_EQ(app->navigator()->depth(), 1) << "a sign-out still clears everything";
    EXPECT_EQ(rootName(*app), u"VantrelOnboardingPage"_s);
}

// The verification screen may carry on to onboarding before the identity says the address is
// verified; leaving onboarding then still ends on Home alone, with no way back to those screens.
TEST_F(MyAppTest, LeavingOnboardingEndsOnHomeAlone)
{
    runTask(identity->signInWithEmailAndPassword(u"new@example.com"_s, u"secret"_s));   // not verified
    auto app = shown();
    ASSERT_EQ(rootName(*app), u"VerifyEmailScreen"_s);
    {
        // Signals emitted while the blocker lives are lost, not queued. After the block the
        // identity reports a verified user while the window still has VerifyEmailScreen at its
        // root.
        const QSignalBlocker quiet(&identity.client());
        identity->signInAs();   // verified, but no one has been told yet
    }
    auto *onboarding = new GetStartedPage;
    animations::navigateTo(app->navigator()->topPage(), onboarding);
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 2; }));

    onboarding->skipButton()->click();
    // A depth of 1 alone would also fit a plain step back to the verification screen, so the
    // root's type and the router's location are checked as well.
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 1; }));
    EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->pageAt(0)), nullptr);
    EXPECT_EQ(AppRouter::router().location(), u"/home"_s);
}

TEST_F(MyAppTest, SettingsRouteOpensTheHubAboveTheShell)
{
    identity->signInAs();
    auto app = shown();
    // The route is laid over the shell instead of replacing it: MainPage stays at index 0 and the
    // settings page comes in at index 1.
    AppRouter::router().go(u"/settings"_s);
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 2; }));
    EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->pageAt(0)), nullptr);
    EXPECT_NE(app->navigator()->topPage()->findChild<QWidget *>(u"SettingsPage"_s), nullptr);
}

TEST_F(MyAppTest, AToolLocationOpensAboveHomeSoBackLeadsThere)
{
    registerMyAppStandIn(u"TeleprompterPage"_s);
    identity->signInAs();
    auto app = shown();
    AppRouter::router().go(u"/tools/teleprompter"_s);   // the page table is reset after the case
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 2; }));
    EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->pageAt(0)), nullptr);
    EXPECT_NE(app->navigator()->topPage()->findChild<QWidget *>(u"TeleprompterPage"_s), nullptr);

    animations::safePop(app->navigator()->topPage());
    ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 1; }));
    EXPECT_NE(qobject_cast<MainPage *>(app->navigator()->topPage()), nullptr);
}

// Links handed to the running studio open over the shell the user has: it keeps its tab, and a
// tour the user closed without finishing does not come back with each link.
TEST_F(MyAppTest, HandedToolLinksOpenOverTheShellAlreadyThere)
{
    registerMyAppStandIn(u"TeleprompterPage"_s);
    identity->signInAs();
    auto app = shown();
    // The guide appears some time after the shell is shown, so it is awaited; the click below
    // needs its parent widget.
    ASSERT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() != nullptr; }));
    QWidget *barrier = FeatureOnboardingGuide::current()->parentWidget();
    // A point near the corner hits the barrier around the guide and not the guide itself.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() == nullptr; }));
    // The service would still offer the guide, which gives the check inside the loop its meaning:
    // a rebuilt shell could bring it back.
    ASSERT_TRUE(FeatureOnboardingService::shouldShowGuide()) << "closed, not finished";
    // A QPointer becomes null if the shell is deleted, so a new page that happens to reuse the old
    // address cannot pass for it.
    QPointer<QWidget> shell = app->navigator()->pageAt(0);
    ASSERT_NE(qobject_cast<MainPage *>(shell.data()), nullptr);

    // The second pass covers a link that arrives after an earlier one was opened and closed over
    // the same shell.
    for (int handed = 0; handed < 2; ++handed) {
        animations::resetForTesting();   // links apart in time, not a double tap
        AppRouter::router().openLink(u"/tools/teleprompter"_s);
        ASSERT_TRUE(waitUntil([&] {
            return app->navigator()->depth() == 2
                   && app->navigator()->topPage()->findChild<QWidget *>(u"TeleprompterPage"_s);
        })) << "link " << handed;
        EXPECT_EQ(app->navigator()->pageAt(0), shell.data()) << "link " << handed;
        animations::safePop(app->navigator()->topPage());
        ASSERT_TRUE(waitUntil([&] { return app->navigator()->depth() == 1; }));
        // Two rounds of the event loop give a guide queued by the return to the shell time to
        // appear; without them the check could pass too early.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(FeatureOnboardingGuide::current(), nullptr) << "link " << handed;
    }
}

TEST_F(MyAppTest, ForcedUpdateTakesOverAndResumeBringsThePageBack)
{
    identity->signInAs();
    auto app = shown();
    // The answers are served in order: the first demands more than the installed 1.0.0, the second
    // asks for exactly 1.0.0, which is enough.
    server.answerInTurn("GET", u"/system/bootstrap"_s,
                        {ScriptedAnswer::json(200, R"({"min_version": "9.0.0", "download_url": "https://example.com/dl", "changelog": "Faster."})"),
                         ScriptedAnswer::json(200, R"({"min_version": "1.0.0"})")});
    runTask(AppConfigService::instance().initialize());

    ASSERT_NE(app->forcedUpdateScreen(), nullptr);
    EXPECT_TRUE(app->forcedUpdateScreen()->isVisible());
    // The navigator is hidden, not destroyed, so the same object can be shown again at the end.
    EXPECT_FALSE(app->navigator()->isVisible()) << "nothing of the routed page shows";
    auto *required = app->forcedUpdateScreen()->findChild<QLabel *>(u"RequiredVersionChip"_s);
    ASSERT_NE(required, nullptr);
    EXPECT_EQ(required->text(), u"Required: v9.0.0"_s);
    EXPECT_NE(app->forcedUpdateScreen()->findChild<QWidget *>(u"WhatsNewBox"_s), nullptr);

    // The window goes to the background and comes back: the bootstrap runs again.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return app->forcedUpdateScreen() == nullptr; }));
    // The bootstrap twice; the Home tab's own loads do not count here.
    EXPECT_EQ(std::count_if(server.requests().begin(), server.requests().end(),
                            [](const auto &r) { return r.path == u"/system/bootstrap"_s; }),
              2);
    EXPECT_TRUE(app->navigator()->isVisible());
}

TEST(ForcedUpdateScreen, ShowsNoWhatsNewWithoutAChangelog)
{
    // The arguments are the current version, the required version, the download link and the
    // changelog. An empty changelog leaves out the whole box, not just its text.
    ForcedUpdateScreen screen(u"1.0.0"_s, u"2.0.0"_s, u"https://example.com"_s, QString());
    EXPECT_EQ(screen.findChild<QWidget *>(u"WhatsNewBox"_s), nullptr);
    EXPECT_EQ(screen.findChild<QLabel *>(u"CurrentVersionChip"_s)->text(), u"Current: v1.0.0"_s);
}

TEST_F(MyAppTest, OfflineBannerComesAndGoesWithoutRebuildingThePage)
{
    identity->signInAs();
    auto app = shown();
    // The address is kept to prove that going offline leaves the same page object in place.
    QWidget *page = app->navigator()->pageAt(0);
    auto *banner = findWidget<ConnectivityBanner>(app.get());
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->bannerShown());
    EXPECT_EQ(app->findChild<QWidget *>(u"OfflineBanner"_s), nullptr) << "made the first time it is needed";

    ConnectivityService::instance()._updateStatus(QStringList{u"none"_s});
    EXPECT_TRUE(banner->bannerShown());
    EXPECT_EQ(app->navigator()->pageAt(0), page);
    ConnectivityService::instance()._updateStatus(QStringList{u"wifi"_s});
    EXPECT_FALSE(banner->bannerShown());

    // A view made while offline shows the banner from its first frame.
    ConnectivityService::instance()._updateStatus(QStringList{u"none"_s});
    // The status is already offline when this window is built, so no change will announce it; the
    // banner has to read the current status itself.
    auto later = shown();
    auto *laterBanner = findWidget<ConnectivityBanner>(later.get());
    ASSERT_NE(laterBanner, nullptr);
    EXPECT_TRUE(laterBanner->bannerShown());
    EXPECT_GT(later->findChild<QWidget *>(u"OfflineBanner"_s)->width(), 0);
}

TEST_F(MyAppTest, FeedbackPromptScrimCountsAsNoThanks)
{
    auto app = shown();
    auto *gate = findWidget<FeedbackPromptGate>(app.get());
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->overlay(), nullptr);

    // Setting the notifier directly raises the overlay without going through the service's own
    // decision to ask.
    FeedbackPromptService::shouldShowNotifier().setValue(true);
    ASSERT_NE(gate->overlay(), nullptr);
    QTest::mouseClick(gate->overlay(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] { return gate->overlay() == nullptr; }));
    // Closing by the scrim is not stored as an opt-out. A key that was never written also reads as
    // false here.
    EXPECT_FALSE(Preferences::instance().value(FeedbackPromptService::optedOutKey).toBool());
}
