/*
 * Wires the sharing sheets, then registers the projects page, so the hooks are set before the
 * registry can create it.
 */
#include "Workspace/Projects/project_pages.h"

#include "Routes/page_registry.h"
#include "Workspace/Projects/project_hooks.h"
#include "Workspace/Projects/projects_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerProjectPages()
{
    project_hooks::wireSharingSheets();
    registerPage(u"ProjectsPage"_s, [](const PageArgs &) -> QWidget * { return new ProjectsPage; });
}

} // namespace pages
