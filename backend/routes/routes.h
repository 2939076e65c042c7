#pragma once

namespace backend {

class Router;
struct ServerContext;

// Registers every route family; the one place that lists them.
void registerRoutes(Router &router, ServerContext &context);

// One function per family, each in its own file beside this one.
void registerHealthRoutes(Router &router, ServerContext &context);
void registerWorkspaceRoutes(Router &router, ServerContext &context);

} // namespace backend
