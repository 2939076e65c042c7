/*
 * Ties two page names to functions that build a new page on each call.
 */
#include "Workspace/Skills/skills_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/Skills/skills_hub_page.h"
#include "Workspace/Skills/skills_tab.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerSkillsPages()
{
    registerPage(u"SkillsPage"_s, [](const PageArgs &args) -> QWidget * {
        // Without a "workspace" argument this yields a default Workspace with an empty id; the
        // page then gets at least the id it needs to load skills.
        Workspace workspace = args.extra.value(u"workspace"_s).value<Workspace>();
        if (workspace.id.isEmpty())
            workspace.id = args.workspaceId;
        return new SkillsPage(workspace);
    });
    registerPage(u"SkillsHubPage"_s, [](const PageArgs &) -> QWidget * { return new SkillsHubPage; });
}

} // namespace pages
