#pragma once

namespace backend {

class Router;
struct ServerContext;

// Registers every route family; the one place that lists them.
void registerRoutes(Router &router, ServerContext &context);

// One function per family, each in its own file beside this one.
void registerHealthRoutes(Router &router, ServerContext &context);
void registerWorkspaceRoutes(Router &router, ServerContext &context);
void registerSocialPostRoutes(Router &router, ServerContext &context);
void registerProjectRoutes(Router &router, ServerContext &context);
void registerGenerationRoutes(Router &router, ServerContext &context);
void registerStorageRoutes(Router &router, ServerContext &context);
void registerSessionRoutes(Router &router, ServerContext &context);
void registerBootstrapRoutes(Router &router, ServerContext &context);
void registerLocalSettingsRoutes(Router &router, ServerContext &context);
void registerAccountRoutes(Router &router, ServerContext &context);

} // namespace backend
