/*
 * Ties page names to factories, so that the workspace list, the workspace detail page and the home
 * page can be created by name, with a new page built at each call.
 */
#include "Workspace/Detail/workspace_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/Detail/home_tab.h"
#include "Workspace/Detail/workspace_detail_page.h"
#include "Workspace/Detail/workspace_list_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerWorkspacePages()
{
    registerPage(u"WorkspaceListPage"_s, [](const PageArgs &) -> QWidget * { return new WorkspaceListPage; });
    registerPage(u"WorkspaceDetailPage"_s, [](const PageArgs &args) -> QWidget * {
        // Without a Workspace under that key, value() gives a default-built one.
        return new WorkspaceDetailPage(args.extra.value(u"workspace"_s).value<Workspace>());
    });
    registerPage(u"HomePage"_s, [](const PageArgs &) -> QWidget * {
        auto *home = new HomePage;
        // The console is Console's page, taken by name.
        home->setConsole(create(u"CreationConsole"_s));
        return home;
    });
}

} // namespace pages
