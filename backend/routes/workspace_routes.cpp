#include "routes/routes.h"

#include "http/router.h"
#include "identity/identity_service.h"
#include "server_context.h"
#include "store/workspace_store.h"

using namespace Qt::StringLiterals;

namespace backend {

void registerWorkspaceRoutes(Router &router, ServerContext &context)
{
    router.get(u"/workspaces"_s, [&context](RequestContext &request) {
        return Response::json(WorkspaceStore(context.database).listFor(request.user().uid));
    });

    QObject::connect(&context.identity, &IdentityService::userDeleted, &context.identity,
                     [&context](const QString &uid) {
                         WorkspaceStore(context.database).removeUser(uid);
                     });
}

} // namespace backend
