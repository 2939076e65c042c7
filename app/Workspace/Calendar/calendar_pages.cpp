/*
 * Registers the factory that builds the content calendar page under its name; the workspace is
 * worked out from the arguments each time a page is made.
 */
#include "Workspace/Calendar/calendar_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/Calendar/content_calendar_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerCalendarPages()
{
    registerPage(u"ContentCalendarPage"_s, [](const PageArgs &args) -> QWidget * {
        std::optional<Workspace> workspace;
        const QVariant given = args.extra.value(u"workspace"_s);
        if (given.canConvert<Workspace>() && !given.value<Workspace>().id.isEmpty()) {
            workspace = given.value<Workspace>();
        } else if (!args.workspaceId.isEmpty()) {
            // Only the id is filled in; the workspace's other fields keep their defaults.
            Workspace bare;
            bare.id = args.workspaceId;
            workspace = bare;
        }
        return new ContentCalendarPage(std::move(workspace));
    });
}

} // namespace pages
