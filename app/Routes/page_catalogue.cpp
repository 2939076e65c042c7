#include "Routes/page_registry.h"
#include "Shell/shell_pages.h"

namespace pages {

// Every screen family adds its registration here, once.
void registerBuiltInPages()
{
    registerShellPages();
}

} // namespace pages
