#include "Pages/Settings/integration_pages.h"

#include "Pages/Settings/integrations_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerIntegrationPages()
{
    registerPage(u"IntegrationsPage"_s, [](const PageArgs &) -> QWidget * { return new IntegrationsPage; });
}

} // namespace pages
