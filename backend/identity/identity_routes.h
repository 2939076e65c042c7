#pragma once

#include "http/response.h"

#include <QJsonObject>

#include <functional>

namespace backend {

class IdentityError;
class RequestContext;
class Router;
class WorkerPool;
struct ServerContext;
struct StagedOperation;

// Answers a staged identity operation, its password work off the request thread when it has
// any: `answer` shapes what it gives, `refused` what it raised as an IdentityError (either may
// throw what a handler throws).
Response answerStaged(RequestContext &request, WorkerPool &pool, const StagedOperation &operation,
                      std::function<Response(const QJsonObject &)> answer,
                      std::function<Response(const IdentityError &)> refused);

// Firebase Authentication's REST paths as its local emulator answers them, and the
// token-free action page that e-mailed links open.
void registerIdentityRoutes(Router &router, ServerContext &context);
void registerIdentityActionRoutes(Router &router, ServerContext &context);

} // namespace backend
