/*
 * Ties the page name to a factory that returns a new parentless page, with a default-constructed
 * Workspace when the argument is absent.
 */
#include "Workspace/Analytics/analytics_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Workspace/Analytics/analytics_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerAnalyticsPages()
{
    registerPage(u"AnalyticsPage"_s, [](const PageArgs &args) -> QWidget * {
        return new AnalyticsPage(args.extra.value(u"workspace"_s).value<Workspace>());
    });
}

} // namespace pages
