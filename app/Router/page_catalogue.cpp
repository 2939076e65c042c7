#include "Router/page_registry.h"

namespace pages {

// Every screen family adds its registration here, once.
void registerBuiltInPages()
{
}

} // namespace pages
