/*
 * Registers a factory that works out the workspace from the page arguments and hands it to a new
 * planner page.
 */
#include "Workspace/Calendar/content_plan_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Workspace/Calendar/content_plan_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerContentPlanPages()
{
    registerPage(u"ContentPlanPage"_s, [](const PageArgs &args) -> QWidget * {
        std::optional<Workspace> workspace;
        const QVariant given = args.extra.value(u"workspace"_s);
        // A given workspace with an empty id counts as none, so the lookup by workspaceId still
        // gets its turn.
        if (given.canConvert<Workspace>() && !given.value<Workspace>().id.isEmpty()) {
            workspace = given.value<Workspace>();
        } else if (!args.workspaceId.isEmpty()) {
            // An id that is not listed leaves the optional empty.
            for (const Workspace &listed : WorkspaceContextService::instance().workspaces()) {
                if (listed.id == args.workspaceId)
                    workspace = listed;
            }
        }
        return new ContentPlanPage(std::move(workspace));
    });
}

} // namespace pages
