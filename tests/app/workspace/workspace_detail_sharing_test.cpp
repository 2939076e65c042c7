/*
 * Drives the sharing sheets of the workspace page through its app bar, first as the user who
 * creates a share link, then as a second user who joined by that link with read access and leaves
 * again. The link made in the first half is what lets the reader in later, so the order of the
 * halves matters. Every sheet must be gone before the next one opens, because the lookup returns
 * the first open sheet it finds.
 */
#include "workspace_detail_fixture.h"

#include "Services/Api/workspace_sharing_service.h"
#include "UI/Feedback/v_sheet.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace workspace_detail_testing;

namespace {

// Null means that no sheet is open yet, which lets waitUntil poll it.
VSheet *openSheet(QWidget *window)
{
    for (VSheet *sheet : window->findChildren<VSheet *>()) {
        if (sheet->isOpen())
            return sheet;
    }
    return nullptr;
}

} // namespace

// The app bar's Share and Activity actions open the sharing sheets of this workspace.
TEST_F(DetailPageTest, ShareAndActivityOpenTheSheetsAndLeavingClosesThePage)
{
    Workspace mine = workspaceRecord();
    mine.access.reset();
    open(mine);
    page->findChild<QToolButton *>(u"activityAction"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return openSheet(window.get()) != nullptr; }));
    EXPECT_NE(findLabel(openSheet(window.get()), u"What happened in this workspace."_s), nullptr);
    openSheet(window.get())->closeWith(std::nullopt);
    // Waits until no sheet object is left, not just none open.
    ASSERT_TRUE(waitUntil([this] { return window->findChildren<VSheet *>().isEmpty(); }));

    page->findChild<QToolButton *>(u"shareAction"_s)->click();
    ASSERT_TRUE(waitUntil([this] { return openSheet(window.get()) != nullptr; }));
    EXPECT_NE(findLabel(openSheet(window.get()), u"Share workspace"_s), nullptr);
    EXPECT_NE(findLabel(openSheet(window.get()), u"Anyone with the link can open “Sunrise Bakery” with the access you choose."_s),
              nullptr);
    openSheet(window.get())->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return window->findChildren<VSheet *>().isEmpty(); }));
    // Created while the first user is still signed in.
    const QString url = runTask(WorkspaceSharingService::createShareLink(workspaceId, u"read"_s)).value(u"url"_s).toString();
    window.reset();

    // A reader who leaves: the list no longer holds the workspace and the page goes.
    const auto reader = backend.createUser();
    signIn(reader);
    runTask(WorkspaceSharingService::join(url));
    const Workspace shared = workspaceRecord();
    ASSERT_EQ(shared.access, std::optional<QString>(u"read"_s));
    open(shared);
    page->findChild<QToolButton *>(u"shareAction"_s)->click();
    ASSERT_TRUE(waitUntil([this] {
        VSheet *sheet = openSheet(window.get());
        // The click below needs a visible button, so the wait covers that too.
        return sheet && findButton(sheet, u"Leave workspace"_s) && isShown(findButton(sheet, u"Leave workspace"_s));
    }));
    EXPECT_NE(findLabel(openSheet(window.get()), u"Workspace access"_s), nullptr);
    click(findButton(openSheet(window.get()), u"Leave workspace"_s));
    ASSERT_TRUE(waitUntil([this] { return window->topPage() != page.data(); }));
    // An empty record shows that the reader's access ended on the backend as well.
    EXPECT_TRUE(runTask(ApiService::getWorkspace(workspaceId)).isEmpty());
}
