/*
 * Runs the connections section inside the real detail page and checks that a link the section
 * finds missing also leaves the page's own workspace, and that the backup button opens a dialog
 * which loads a backup.
 */
#include "Workspace/Connections/workspace_backup_dialog.h"
#include "Workspace/Connections/workspace_connections_section.h"
#include "Workspace/Detail/workspace_home_tab.h"
#include "workspace_detail_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace workspace_detail_testing;
using namespace testing_support;

TEST_F(DetailPageTest, TheHubCarriesTheConnectionsAndOpensTheBackup)
{
    // Stored before the page opens and without a link on the backend, so the status read has a
    // wrong value to correct.
    runTask(ApiService::updateWorkspace(workspaceId, QJsonObject{{u"connected_accounts"_s, QJsonObject{{u"youtube"_s, true}}}}));
    open(workspaceRecord());
    WorkspaceConnectionsSection *section = page->connectionsSection();
    ASSERT_TRUE(section);
    EXPECT_TRUE(page->homeTab()->isAncestorOf(section));
    EXPECT_TRUE(waitUntil([&] { return !section->isLinkedInBusy(); }));

    // The opening status read finds YouTube unlinked; the page's workspace follows the section.
    EXPECT_TRUE(waitUntil([&] { return !page->currentWorkspace().connectedAccounts.value(u"youtube"_s, true); }));
    EXPECT_FALSE(section->isPlatformConnected(u"youtube"_s));

    findByObjectName<QToolButton>(page, u"backupAction"_s)->click();
    // The dialog is looked up on each try, since it appears after the click and still has to load.
    ASSERT_TRUE(waitUntil([&] {
        auto *dialog = WorkspaceBackupDialog::current(page);
        return dialog && !dialog->isLoading();
    }));
    EXPECT_TRUE(WorkspaceBackupDialog::current(page)->backup().has_value());
}
