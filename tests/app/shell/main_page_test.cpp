/*
 * Builds the main shell, the app bar and the workspace avatar as real widgets and checks what a
 * user would see: the rail or bottom bar chosen by width, the checked tab, the workspace card, the
 * feature tour and the logo. Tests find widgets by object name, click or resize them, and read
 * back text, visibility and geometry. A fake identity stands for the signed-in user, and a
 * scripted server answers the requests for workspaces and logos. Because preferences, the page
 * table and the workspace service are shared, they are prepared before a shell is built.
 */
#include "Components/vantrel_app_bar.h"
#include "Components/workspace_avatar.h"
#include "Components/workspace_switcher_chip.h"
#include "Models/workspace.h"
#include "Onboarding/feature_onboarding_guide.h"
#include "Routes/page_registry.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/main_page.h"
#include "app/services/services_fixture.h"
#include "support/fake_identity_client.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Gives null when no button has the name; the workspace card test uses that to show that the card
// is absent.
QToolButton *button(QWidget *root, const QString &name)
{
    return findWidget<QToolButton>(root, [&](QToolButton *b) { return b->objectName() == name; });
}

class MainPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the feature tour would be due for the signed-in user and could open over
        // the shell while a test clicks in it.
        FeatureOnboardingService::markGuideCompleted();
        identity->signInAs();
        pages::registerPage(u"ProjectsPage"_s, [](const pages::PageArgs &) {
            auto *page = new QWidget;
            page->setObjectName(u"ProjectsStandIn"_s);
            return page;
        });
    }
    void TearDown() override { pages::unregisterForTesting(u"ProjectsPage"_s); }

    // The page is shown because isVisible stays false for children of a hidden window, and the
    // visibility checks need a true answer. Ownership goes to the test, which may destroy the
    // shell early.
    std::unique_ptr<MainPage> shellAt(int width, int initial = 0)
    {
        auto page = std::make_unique<MainPage>(initial);
        page->resize(width, 700);
        page->show();
        return page;
    }
    // Both members exist before SetUp runs and outlive TearDown, so each shell built in a test
    // lives wholly within them.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
};

// Encodes a 40 by 40 image in memory, so that the scripted server can serve a genuine PNG without
// a file on disk.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(MainPageTest, WideWindowsUseTheSideRail)
{
    // The smallest width that gets the rail; the next test uses 899 and gets the bottom bar. Both
    // sets of buttons exist at either width, and only their visibility differs.
    auto page = shellAt(900);
    EXPECT_TRUE(page->hasSideNav());
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Home"_s)->isVisible());
    EXPECT_FALSE(button(page.get(), u"BottomBarItem_Home"_s)->isVisible());

    QTest::mouseClick(button(page.get(), u"SideNavItem_Projects"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 1);
    auto *stack = findWidget<QStackedWidget>(page.get());
    // The search starts at the stack's current widget and goes down, so it fails if the page was
    // created but its tab isn't the one in front.
    EXPECT_NE(stack->currentWidget()->findChild<QWidget *>(u"ProjectsStandIn"_s), nullptr);
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Projects"_s)->isChecked());
    EXPECT_FALSE(button(page.get(), u"SideNavItem_Home"_s)->isChecked());
}

TEST_F(MainPageTest, NarrowWindowsUseTheBottomBarAndSettingsKeepsTheTab)
{
    auto page = shellAt(899);
    EXPECT_FALSE(page->hasSideNav());
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isVisible());
    // A tab's own floating button sits at its bottom edge: that edge is above the bar.
    auto *bar = page->findChild<QWidget *>(u"BottomBar"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(findWidget<QStackedWidget>(page.get())->geometry().bottom(), bar->geometry().top());

    QTest::mouseClick(button(page.get(), u"BottomBarItem_Calendar"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 3);
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isChecked());

    QTest::mouseClick(button(page.get(), u"BottomBarItem_Settings"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 3) << "Settings opens the dialog, not a tab";

    // Resizes the same shell instead of building another, to show that the tab chosen in the
    // bottom bar is still checked once the rail takes over.
    page->resize(1200, 700);
    EXPECT_TRUE(page->hasSideNav()) << "the layout follows the width";
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Calendar"_s)->isChecked());
}

TEST_F(MainPageTest, SelectionEdges)
{
    // The starting index 4 is kept as the selected index, but the visible one is held to 3, the
    // last tab. The two navigations then differ: the rail checks none of its items, while the
    // bottom bar checks Calendar.
    auto page = shellAt(1000, 4);
    EXPECT_EQ(page->visibleIndex(), 3) << "an index past the last tab shows Calendar";
    for (const char *name : {"SideNavItem_Home", "SideNavItem_Projects", "SideNavItem_Workspaces", "SideNavItem_Calendar"})
        EXPECT_FALSE(button(page.get(), QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isChecked());

    // Neither 7 nor -1 moves the selection away from 4, and a valid index afterwards still works,
    // so the odd starting value doesn't block later choices.
    page->_select(7);
    EXPECT_EQ(page->selectedIndex(), 4);
    page->_select(-1);
    EXPECT_EQ(page->selectedIndex(), 4);
    page->_select(2);
    EXPECT_EQ(page->selectedIndex(), 2);
}

TEST_F(MainPageTest, UnbuiltTabsShowACalmNoteAndTheProfileFallsBack)
{
    // Every tab is built now; one taken out of the page table stands for a build without it.
    pages::unregisterForTesting(u"ContentCalendarPage"_s);
    auto page = shellAt(1000);
    // Comes after the shell is built, since the shell has to be created while the calendar page is
    // out of the table.
    pages::resetForTesting();
    EXPECT_NE(findWidget<QLabel>(page->tabPage(3), [](QLabel *l) { return l->text() == u"Nothing to show here yet."_s; }), nullptr);

    // Signing out comes before the second shell is built, so its profile card has no user to name
    // and falls back to "Creator" with the initial C.
    identity->setSignedOut();
    MainPage anonymous(0);
    auto *profile = button(&anonymous, u"ProfileCard"_s);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->text(), u"Creator"_s);
    EXPECT_EQ(profile->property("initial").toString(), u"C"_s);
}

// A workspace made or renamed after the shell was built shows on the rail's card.
TEST_F(MainPageTest, TheRailsWorkspaceCardFollowsTheActiveWorkspace)
{
    ScriptedServer server;
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    WorkspaceContextService::instance().resetForTesting();
    // The empty list is scripted before the shell exists, so whatever is fetched early finds no
    // workspace and the card is absent at first.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
    auto page = shellAt(1600);
    EXPECT_EQ(button(page.get(), u"ActiveWorkspaceCard"_s), nullptr);

    // Replaces the earlier answer for the same path, so the refresh below brings in a first
    // workspace while the shell is already open.
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, R"([{"id": "ws-1", "name": "Salt & Pine"}])"));
    runTask(WorkspaceContextService::instance().refresh());
    auto *name = page->findChild<QLabel *>(u"ActiveWorkspaceName"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Salt & Pine"_s);
    EXPECT_TRUE(name->isVisible());

    // Works on a copy that keeps the id ws-1 and changes only the name, then hands it back as an
    // update to the same workspace.
    Workspace renamed = *WorkspaceContextService::instance().activeWorkspace();
    renamed.name = u"Salt & Pine Bakery"_s;
    WorkspaceContextService::instance().applyUpdate(renamed);
    // Looked up again because the update may rebuild the card and leave the old pointer dangling.
    // The count below shows that no earlier label stays behind.
    name = page->findChild<QLabel *>(u"ActiveWorkspaceName"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Salt & Pine Bakery"_s);
    EXPECT_EQ(page->findChildren<QLabel *>(u"ActiveWorkspaceName"_s).size(), 1);

    page->resize(1000, 700);   // collapsed rail: the name hides with the other labels
    EXPECT_FALSE(name->isVisible());
    // The shell goes first, so it isn't there to react when the service it follows is reset.
    page.reset();
    WorkspaceContextService::instance().resetForTesting();
    ApiConfig::setBaseUrlForTesting({});
}

TEST(ShellFeatureTour, OpensOnceAfterTheFirstFrameAndMapsStepsToTabs)
{
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    identity->signInAs();
    ASSERT_TRUE(FeatureOnboardingService::shouldShowGuide());

    // Shown and hidden with no event processing in between, so no frame can be drawn. The tour
    // waits for a first frame and therefore must not appear.
    MainPage hidden(0);
    hidden.show();
    hidden.hide();   // gone before its first frame was drawn: no tour
    QCoreApplication::processEvents();
    EXPECT_EQ(FeatureOnboardingGuide::current(), nullptr);

    {
        MainPage shell(0);
        shell.resize(1000, 700);
        shell.show();
        EXPECT_EQ(FeatureOnboardingGuide::current(), nullptr) << "not before the first frame";
        // The tour opens from the event loop, not from show, so the test has to wait for it.
        // Skipping it closes the guide and also records it as seen, which the third shell relies
        // on.
        ASSERT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() != nullptr; }));
        FeatureOnboardingGuide::current()->_onSkip();
        EXPECT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() == nullptr; }));
        EXPECT_FALSE(FeatureOnboardingService::shouldShowGuide());
    }

    MainPage again(0);
    again.resize(1000, 700);
    again.show();
    // Two rounds of events give work that was queued during the first round a chance to run, so a
    // tour opened late would still be noticed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(FeatureOnboardingGuide::current(), nullptr) << "the tour is offered once";

    // Pairs of tour step and tab: steps 0 and 6 belong to Home, 7 to Workspaces, and 8 and 9 both
    // to Calendar.
    const std::array<std::pair<int, int>, 5> table{{{0, 0}, {6, 0}, {7, 2}, {8, 3}, {9, 3}}};
    for (const auto &[step, tab] : table)
        EXPECT_EQ(MainPage::tabForTourStep(step), tab) << "step " << step;
}

TEST(ShellSideRail, CollapsedRailHidesTheProductName)
{
    ScopedPreferencesFile preferences;
    FeatureOnboardingService::markGuideCompleted();
    ScopedFakeIdentity identity;
    identity->signInAs();
    MainPage shell(0);
    shell.resize(1000, 700);   // side rail, not expanded
    shell.show();
    ASSERT_TRUE(shell.hasSideNav());
    auto *name = shell.findChild<QLabel *>(u"RailProductName"_s);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->isVisible());
    // The same label must come back when the rail expands. Its right edge is then compared with
    // the rail's width, so a name that runs out of the rail fails.
    shell.resize(1600, 900);
    EXPECT_TRUE(name->isVisible());
    EXPECT_LE(name->geometry().right(), shell.findChild<QWidget *>(u"SideNav"_s)->width());
}

TEST(ShellAppBar, ActionsComeBeforeTheTourAndTheSwitcherAndTheWordmarkFits)
{
    ScopedPreferencesFile preferences;
    FeatureOnboardingService::markGuideCompleted();
    auto *extra = new QToolButton;
    extra->setObjectName(u"ExtraAction"_s);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new VantrelAppBar(false, {extra});
    // The layout gives the bar to the window as a child, so the window deletes it at the end of
    // the test.
    layout->addWidget(bar);
    layout->addStretch();
    window.resize(900, 300);
    window.show();
    // Lets the pending layout run; before that, the positions compared below wouldn't be settled.
    QCoreApplication::processEvents();

    EXPECT_EQ(bar->height(), VantrelAppBar::kHeight);
    EXPECT_FALSE(bar->isCompact());
    auto *tour = bar->findChild<QToolButton *>(u"FeatureTourButton"_s);
    auto *chip = bar->findChild<WorkspaceSwitcherChip *>();
    ASSERT_NE(tour, nullptr);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(tour->toolTip(), u"Feature Tour & Guide"_s);
    EXPECT_LT(extra->geometry().left(), tour->geometry().left());
    EXPECT_LT(tour->geometry().left(), chip->geometry().left());
    EXPECT_EQ(chip->shownName(), u"No workspace"_s);
    EXPECT_EQ(bar->findChild<QLabel *>(u"AppBarWordmark"_s)->property("wordmarkPixels").toInt(), 30);

    window.resize(360, 300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isCompact());
    // The compact size depends on the room left, so the test accepts a range from 12 to 22 pixels,
    // against the fixed 30 of the wide bar.
    const int compactPixels = bar->findChild<QLabel *>(u"AppBarWordmark"_s)->property("wordmarkPixels").toInt();
    EXPECT_LE(compactPixels, 22);
    EXPECT_GE(compactPixels, 12);
    // Going compact rebuilds the switcher, so it is searched for again and the old chip pointer
    // isn't used any more. The tour button pointer is still clicked below, so that button has to
    // survive the change.
    EXPECT_NE(bar->findChild<WorkspaceSwitcherChip *>(), nullptr) << "one switcher, rebuilt compact";
    EXPECT_EQ(bar->findChildren<WorkspaceSwitcherChip *>().size(), 1);

    QTest::mouseClick(tour, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() != nullptr; }));
    FeatureOnboardingGuide::current()->_onSkip();
    EXPECT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() == nullptr; }));
}

TEST(ShellAppBar, TheTourButtonOpensTheTourByNameOverTheBar)
{
    VantrelAppBar bar;
    auto *tour = bar.findChild<QToolButton *>(u"FeatureTourButton"_s);
    ASSERT_NE(tour, nullptr);
    QList<QWidget *> openedOver;
    // The opener takes the place of the real tour and holds a reference to the local list, so it
    // must be unregistered before the list goes out of scope.
    pages::registerOpener(u"FeatureOnboardingGuide"_s,
                          [&](QWidget *context, const pages::OpenArgs &) { openedOver << context; });
    tour->click();
    EXPECT_EQ(openedOver, QList<QWidget *>{&bar});

    pages::unregisterForTesting(u"FeatureOnboardingGuide"_s);
    tour->click();   // a build without the tour: the button does nothing
    EXPECT_EQ(openedOver.size(), 1);
    // Asking for a name without an opener returns false, which is what lets the button do nothing.
    EXPECT_FALSE(pages::open(u"FeatureOnboardingGuide"_s, &bar));
}

TEST(WorkspaceAvatar, ShowsTheLogoOrFallsBackWhenItFails)
{
    QTemporaryDir cache;
    // An empty directory of its own makes sure that the logo comes from the scripted server and
    // not from an earlier run's cache.
    NetworkImageLoader::instance().setCacheDirectory(cache.path());
    ScriptedServer server;
    server.answer("GET", u"/logo.png"_s, ScriptedAnswer::text(200, pngBytes(Qt::red), "image/png"));
    server.answer("GET", u"/missing.png"_s, ScriptedAnswer::json(404, R"({"detail":"gone"})"));

    Workspace workspace;
    workspace.logoUrl = QString(server.baseUrl() + u"/logo.png"_s);
    WorkspaceAvatar withLogo(workspace, 20);
    // Loading starts in the constructor and can finish only once events are processed, so it must
    // still be under way here.
    EXPECT_TRUE(withLogo.isLoadingLogo());
    ASSERT_TRUE(waitUntil([&] { return !withLogo.isLoadingLogo(); }));
    EXPECT_TRUE(withLogo.showsLogo());

    workspace.logoUrl = QString(server.baseUrl() + u"/missing.png"_s);
    WorkspaceAvatar broken(workspace, 20);
    // A failed download also ends the loading state, so the wait returns in both cases and
    // showsLogo tells them apart.
    ASSERT_TRUE(waitUntil([&] { return !broken.isLoadingLogo(); }));
    EXPECT_FALSE(broken.showsLogo());

    // The rows fit two and a half times the size, held between 64 and 256: 20 would give 50 and is
    // raised to 64, 40 gives 100, and 200 would give 500 and is cut to 256.
    const std::array<std::pair<int, int>, 4> decode{{{10, 64}, {20, 64}, {40, 100}, {200, 256}}};
    for (const auto &[size, pixels] : decode)
        EXPECT_EQ(WorkspaceAvatar::decodeSizeFor(size), pixels) << size;
}

TEST(WorkspaceAvatar, FallsBackToTheDefaultColour)
{
    Workspace workspace;
    // Text that isn't a colour must lead to the default violet, while a valid value such as
    // #112233 is taken exactly as written.
    workspace.brandColor = u"not a colour"_s;
    EXPECT_EQ(WorkspaceAvatar(workspace, 20).colour(), QColor(0x7C, 0x5C, 0xFC));
    workspace.brandColor = u"#112233"_s;
    EXPECT_EQ(WorkspaceAvatar(workspace, 20).colour(), QColor(0x11, 0x22, 0x33));
}
