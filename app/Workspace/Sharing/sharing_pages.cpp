/*
 * Connects sharing screens to their callers through two callbacks, a page factory stored under a
 * name and a coroutine for the workspace list, so neither screen is built until its callback runs.
 */
#include "Workspace/Sharing/sharing_pages.h"

#include "Routes/page_registry.h"
#include "Workspace/Detail/workspace_list_page.h"
#include "Workspace/Sharing/public_project_preview_page.h"
#include "Workspace/Sharing/workspace_sharing_sheets.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerSharingPages()
{
    registerPage(u"PublicProjectPreviewPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new PublicProjectPreviewPage(args.token); });
    WorkspaceListPage::setJoinSheet([](QWidget *context) -> QCoro::Task<bool> {
        const std::optional<bool> joined = co_await workspace_sharing_sheets::showJoinWorkspaceSheet(context);
        // A sheet that completes without a value counts as not joined.
        co_return joined.value_or(false);
    });
}

} // namespace pages
