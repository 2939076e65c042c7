#pragma once

namespace backend {

class Router;
struct ServerContext;

// Registered by registerConnectorRoutes.
void registerBrandDealRoutes(Router &router, ServerContext &context);

} // namespace backend
