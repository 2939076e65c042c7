#pragma once

namespace backend {

class Router;
struct ServerContext;

// The families that registerDeveloperRoutes brings in with the developer applications.
void registerMcpRoutes(Router &router, ServerContext &context);
void registerBotRoutes(Router &router, ServerContext &context);
void registerConsoleRoutes(Router &router, ServerContext &context);

} // namespace backend
