/*
 * Registers no page, so calling this leaves the page registry unchanged.
 */
#include "Workspace/workspace_pages.h"

#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerWorkspacePages()
{
}

} // namespace pages
