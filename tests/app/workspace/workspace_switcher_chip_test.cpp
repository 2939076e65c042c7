/*
 * Runs two chips, one normal and one compact, against an in-process backend and follows what they
 * show. Both sit in the home page of the fixture's window and draw on the one shared workspace
 * context, so a refresh or a pick made through either must show on both. The tests change the
 * backend or the screen, pump events, then read look, title, tooltip and width.
 */
#include "workspace_switcher_fixture.h"

#include "Components/workspace_switcher_chip.h"
#include "support/hand_input.h"

#include <QAbstractButton>

using namespace Qt::StringLiterals;
using namespace workspace_testing;

class WorkspaceSwitcherChipTest : public SheetWindowFixture {
protected:
    void SetUp() override
    {
        // The base goes first: it builds homeLayout, which the chips are added to. Through that
        // layout they become children of the home page, so TearDown destroys them with the window
        // and the raw pointers need no delete.
        SheetWindowFixture::SetUp();
        auto *row = new QHBoxLayout;
        normal = new WorkspaceSwitcherChip(false);
        compact = new WorkspaceSwitcherChip(true);
        row->addWidget(normal);
        row->addWidget(compact);
        row->addStretch();
        homeLayout->addLayout(row);
        homeLayout->addStretch();
    }
    static WorkspaceContextService &context() { return WorkspaceContextService::instance(); }

    WorkspaceSwitcherChip *normal = nullptr;
    WorkspaceSwitcherChip *compact = nullptr;
};

TEST_F(WorkspaceSwitcherChipTest, ShowsNothingThenWorkspaceThenThePillAsTheContextLoads)
{
    // Nothing loaded yet: no room taken, nothing to tap.
    EXPECT_EQ(normal->look(), WorkspaceSwitcherChip::Look::nothing);
    EXPECT_EQ(normal->sizeHint(), QSize(0, 0));
    EXPECT_EQ(compact->sizeHint(), QSize(0, 0));
    EXPECT_EQ(normal->shownName(), u"No workspace"_s);

    // Shown, the chips ask for the list themselves: this user has none.
    showWindow();
    // A finished load and no load in progress are both needed, or the looks below could be read in
    // the middle of a reload.
    ASSERT_TRUE(waitUntil([] { return context().hasLoaded() && !context().isLoading(); }));
    pump(10);
    EXPECT_EQ(normal->look(), WorkspaceSwitcherChip::Look::noWorkspace);
    EXPECT_NE(findLabel(normal, u"Workspace"_s), nullptr);
    EXPECT_GT(normal->width(), 40);
    EXPECT_EQ(compact->look(), WorkspaceSwitcherChip::Look::noWorkspace);
    EXPECT_EQ(findLabel(compact, u"Workspace"_s), nullptr) << "an icon button in compact mode";
    EXPECT_EQ(compact->toolTip(), u"Workspace"_s);

    // An active workspace: a pill of bounded width, the title only in normal mode.
    createWorkspace({{u"name"_s, u"internal"_s}, {u"brand_name"_s, u"A brand with a rather long display name"_s}});
    // createWorkspace writes to the backend alone; the chips learn of it through this refresh. No
    // setActive call follows, so the sole workspace has to become active by itself.
    runTask(context().refresh());
    pump(10);
    EXPECT_EQ(normal->look(), WorkspaceSwitcherChip::Look::pill);
    EXPECT_EQ(normal->shownName(), u"A brand with a rather long display name"_s);
    EXPECT_LE(normal->width(), WorkspaceSwitcherChip::kMaxWidth);
    // The name is too long for the bounded width, so the title ends in an ellipsis while
    // shownName() keeps the full text.
    EXPECT_TRUE(normal->shownTitle().endsWith(u"…"_s)) << normal->shownTitle().toStdString();
    EXPECT_LE(compact->width(), WorkspaceSwitcherChip::kCompactMaxWidth);
    EXPECT_TRUE(compact->shownTitle().isEmpty()) << "avatar and arrow only";
    EXPECT_EQ(compact->toolTip(), u"A brand with a rather long display name"_s);
}

TEST_F(WorkspaceSwitcherChipTest, TappingOpensTheSheetAndThePickShowsOnEveryChip)
{
    createWorkspace({{u"name"_s, u"Alpha"_s}});
    createWorkspace({{u"name"_s, u"Beta"_s}});
    runTask(context().refresh());
    showWindow();
    pump(10);
    // Alpha was created first and nothing has been picked, so it is the active one.
    EXPECT_EQ(normal->shownTitle(), u"Alpha"_s);

    handClick(normal);
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    EXPECT_EQ(openSheet()->accessibleName(), u"Switch workspace"_s);
    QAbstractButton *beta = nullptr;
    for (auto *row : openSheet()->findChildren<QAbstractButton *>(u"workspaceSwitcherItem"_s)) {
        if (row->accessibleName() == u"Beta"_s)
            beta = row;
    }
    ASSERT_NE(beta, nullptr);
    handClick(beta);
    // This waits until the sheet object is gone, not merely closed, so the next openSheet() can't
    // find the old one.
    ASSERT_TRUE(waitUntil([this] { return noSheetLeft(); }));
    EXPECT_EQ(normal->shownTitle(), u"Beta"_s);
    EXPECT_EQ(compact->toolTip(), u"Beta"_s);

    // The compact chip opens it too; dismissing leaves the chips as they were.
    handClick(compact);
    ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
    handKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return noSheetLeft(); }));
    EXPECT_EQ(normal->shownTitle(), u"Beta"_s);
}
