#pragma once

namespace backend {

class Router;
struct ServerContext;

// The families that registerSharingRoutes brings in with the sharing routes.
void registerFeedbackRoutes(Router &router, ServerContext &context);
void registerPublishingRoutes(Router &router, ServerContext &context);

} // namespace backend
