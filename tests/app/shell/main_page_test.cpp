#include "Routes/page_registry.h"
#include "Shell/main_page.h"
#include "Models/workspace.h"
#include "support/fake_identity_client.h"
#include "support/widget_helpers.h"

#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

QToolButton *button(QWidget *root, const QString &name)
{
    return findWidget<QToolButton>(root, [&](QToolButton *b) { return b->objectName() == name; });
}

class MainPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        identity->signInAs();
        pages::registerPage(u"ProjectsPage"_s, [](const pages::PageArgs &) {
            auto *page = new QWidget;
            page->setObjectName(u"ProjectsStandIn"_s);
            return page;
        });
    }
    void TearDown() override { pages::unregisterForTesting(u"ProjectsPage"_s); }

    std::unique_ptr<MainPage> shellAt(int width, int initial = 0)
    {
        auto page = std::make_unique<MainPage>(initial);
        page->resize(width, 700);
        page->show();
        return page;
    }
    ScopedFakeIdentity identity;
};

} // namespace

TEST_F(MainPageTest, WideWindowsUseTheSideRail)
{
    auto page = shellAt(900);
    EXPECT_TRUE(page->hasSideNav());
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Home"_s)->isVisible());
    EXPECT_FALSE(button(page.get(), u"BottomBarItem_Home"_s)->isVisible());

    QTest::mouseClick(button(page.get(), u"SideNavItem_Projects"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 1);
    auto *stack = findWidget<QStackedWidget>(page.get());
    EXPECT_NE(stack->currentWidget()->findChild<QWidget *>(u"ProjectsStandIn"_s), nullptr);
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Projects"_s)->isChecked());
    EXPECT_FALSE(button(page.get(), u"SideNavItem_Home"_s)->isChecked());
}

TEST_F(MainPageTest, NarrowWindowsUseTheBottomBarAndSettingsKeepsTheTab)
{
    auto page = shellAt(899);
    EXPECT_FALSE(page->hasSideNav());
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isVisible());

    QTest::mouseClick(button(page.get(), u"BottomBarItem_Calendar"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 3);
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isChecked());

    QTest::mouseClick(button(page.get(), u"BottomBarItem_Settings"_s), Qt::LeftButton);
    EXPECT_EQ(page->selectedIndex(), 3) << "Settings opens the dialog, not a tab";

    page->resize(1200, 700);
    EXPECT_TRUE(page->hasSideNav()) << "the layout follows the width";
    EXPECT_TRUE(button(page.get(), u"SideNavItem_Calendar"_s)->isChecked());
}

TEST_F(MainPageTest, SelectionEdges)
{
    auto page = shellAt(1000, 4);
    EXPECT_EQ(page->visibleIndex(), 3) << "an index past the last tab shows Calendar";
    for (const char *name : {"SideNavItem_Home", "SideNavItem_Projects", "SideNavItem_Workspaces", "SideNavItem_Calendar"})
        EXPECT_FALSE(button(page.get(), QString::fromLatin1(name))->isChecked()) << name;
    EXPECT_TRUE(button(page.get(), u"BottomBarItem_Calendar"_s)->isChecked());

    page->_select(7);
    EXPECT_EQ(page->selectedIndex(), 4);
    page->_select(-1);
    EXPECT_EQ(page->selectedIndex(), 4);
    page->_select(2);
    EXPECT_EQ(page->selectedIndex(), 2);
}

TEST_F(MainPageTest, UnbuiltTabsShowACalmNoteAndTheProfileFallsBack)
{
    auto page = shellAt(1000);
    EXPECT_NE(findWidget<QLabel>(page->tabPage(0), [](QLabel *l) { return l->text() == u"Nothing to show here yet."_s; }), nullptr);

    identity->setSignedOut();
    MainPage anonymous(0);
    auto *profile = button(&anonymous, u"ProfileCard"_s);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->text(), u"Creator"_s);
    EXPECT_EQ(profile->property("initial").toString(), u"C"_s);
}

TEST(WorkspaceAvatar, FallsBackToTheDefaultColour)
{
    Workspace workspace;
    workspace.brandColor = u"not a colour"_s;
    EXPECT_EQ(WorkspaceAvatar(workspace, 20).colour(), QColor(0x7C, 0x5C, 0xFC));
    workspace.brandColor = u"#112233"_s;
    EXPECT_EQ(WorkspaceAvatar(workspace, 20).colour(), QColor(0x11, 0x22, 0x33));
}
