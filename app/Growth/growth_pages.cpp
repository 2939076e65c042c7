#include "Growth/growth_pages.h"

#include "Growth/ab_hook_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerGrowthPages()
{
    registerPage(u"AbHookPage"_s, [](const PageArgs &args) -> QWidget * { return new AbHookPage(args.workspaceId); });
}

} // namespace pages
