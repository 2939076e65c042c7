#include "routes/routes.h"

#include "http/router.h"

using namespace Qt::StringLiterals;

namespace backend {

void registerHealthRoutes(Router &router, ServerContext &)
{
    // Asked for again and again: its bytes are made once.
    router.get(u"/health"_s, [ok = QByteArrayLiteral(R"({"status":"ok"})")](RequestContext &) {
        return Response::bytes(ok, QByteArrayLiteral("application/json"));
    }, Router::Access::Public);
}

} // namespace backend
