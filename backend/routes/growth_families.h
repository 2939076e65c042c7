#pragma once

namespace backend {

class Router;
struct ServerContext;

// The business tools that registerGrowthToolRoutes brings in: trend research, the sponsor
// pitch deck and the contract scanner, with the public pages of the first two.
void registerBusinessToolRoutes(Router &router, ServerContext &context);

} // namespace backend
