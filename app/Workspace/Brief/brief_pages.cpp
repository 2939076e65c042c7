/*
 * Registers a factory that settles which workspace a new brief page starts with, then builds the
 * page with the initial brief from the arguments, empty if none was given.
 */
#include "Workspace/Brief/brief_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Workspace/Brief/brief_intake_page.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace pages {

void registerBriefPages()
{
    registerPage(u"BriefIntakePage"_s, [](const PageArgs &args) -> QWidget * {
        std::optional<Workspace> workspace;
        if (args.extra.value(u"workspace"_s).canConvert<Workspace>())
            workspace = args.extra.value(u"workspace"_s).value<Workspace>();
        else if (const auto active = WorkspaceContextService::instance().activeWorkspace();
                 active && !args.workspaceId.isEmpty() && active->id == args.workspaceId)
            workspace = active;
        // The page is created without a parent, so whoever receives the pointer has to take
        // ownership.
        return new BriefIntakePage(args.extra.value(u"initialBrief"_s).toString(), workspace);
    });
}

} // namespace pages
