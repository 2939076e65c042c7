#pragma once

namespace backend {

class Router;
struct ServerContext;

// Firebase Authentication's REST paths as its local emulator answers them, and the
// token-free action page that e-mailed links open.
void registerIdentityRoutes(Router &router, ServerContext &context);
void registerIdentityActionRoutes(Router &router, ServerContext &context);

} // namespace backend
