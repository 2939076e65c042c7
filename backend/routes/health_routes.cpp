#include "routes/routes.h"

#include "http/router.h"

using namespace Qt::StringLiterals;

namespace backend {

void registerHealthRoutes(Router &router, ServerContext &)
{
    router.get(u"/health"_s, [](RequestContext &) {
        return Response::json(QJsonObject{{u"status"_s, u"ok"_s}});
    }, Router::Access::Public);
}

} // namespace backend
