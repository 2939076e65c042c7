/*
 * Puts three page names into the page registry, each with a factory that ignores its PageArgs and
 * builds a new page from constructor defaults, so registerDeveloperPages() must run before these
 * names can be looked up.
 */
#include "Pages/Settings/developer_pages.h"

#include "Pages/Settings/admin_console_page.h"
#include "Pages/Settings/custom_mcp_page.h"
#include "Pages/Settings/developer_mcp_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerDeveloperPages()
{
    registerPage(u"AdminConsolePage"_s, [](const PageArgs &) -> QWidget * { return new AdminConsolePage; });
    registerPage(u"DeveloperMcpPage"_s, [](const PageArgs &) -> QWidget * { return new DeveloperMcpPage; });
    registerPage(u"CustomMcpPage"_s, [](const PageArgs &) -> QWidget * { return new CustomMcpPage; });
}

} // namespace pages
