/*
 * Registers a factory under one page name, which builds a new assembler page for the workspace in
 * its arguments.
 */
#include "VideoTools/broll_pages.h"

#include "Routes/page_registry.h"
#include "VideoTools/broll_assembler_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerBRollPages()
{
    registerPage(u"BRollAssemblerPage"_s,
                 [](const PageArgs &args) -> QWidget * { return new BRollAssemblerPage(args.workspaceId); });
}

} // namespace pages
