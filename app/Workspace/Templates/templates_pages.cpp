/*
 * Registers one factory that settles which workspace is meant, then returns a new page for it with
 * no parent set.
 */
#include "Workspace/Templates/templates_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/Templates/recurring_templates_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerTemplatesPages()
{
    registerPage(u"RecurringTemplatesPage"_s, [](const PageArgs &args) -> QWidget * {
        Workspace workspace;
        const QVariant given = args.extra.value(u"workspace"_s);
        // A workspace with an empty id counts as none: the page then gets only the id from the
        // arguments.
        if (given.canConvert<Workspace>() && !given.value<Workspace>().id.isEmpty())
            workspace = given.value<Workspace>();
        else
            workspace.id = args.workspaceId;
        return new RecurringTemplatesPage(std::move(workspace));
    });
}

} // namespace pages
