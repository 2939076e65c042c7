#include "routes/routes.h"

#include "identity/identity_routes.h"

namespace backend {

void registerRoutes(Router &router, ServerContext &context)
{
    registerIdentityRoutes(router, context);
    registerIdentityActionRoutes(router, context);
    registerHealthRoutes(router, context);
    registerWorkspaceRoutes(router, context);
}

} // namespace backend
