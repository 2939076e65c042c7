/*
 * Attaches the server's route families to one router, passing the same router and context to each.
 * The session and sharing handlers keep a reference to the context, so it must outlive the router.
 * A new family needs a declaration in routes.h and a call here before its addresses exist.
 */
#include "routes/routes.h"

#include "identity/identity_routes.h"

namespace backend {

void registerRoutes(Router &router, ServerContext &context)
{
    // The identity families are declared in identity_routes.h, not in routes.h like the others.
    registerIdentityRoutes(router, context);
    registerIdentityActionRoutes(router, context);
    registerHealthRoutes(router, context);
    registerWorkspaceRoutes(router, context);
    registerSocialPostRoutes(router, context);
    registerProjectRoutes(router, context);
    registerGenerationRoutes(router, context);
    registerStorageRoutes(router, context);
    registerSessionRoutes(router, context);
    registerBootstrapRoutes(router, context);
    registerLocalSettingsRoutes(router, context);
    registerAccountRoutes(router, context);
    registerPlanningRoutes(router, context);
    registerAnalyticsRoutes(router, context);
    registerRagRoutes(router, context);
    registerPromptRoutes(router, context);
    registerDesktopAuthRoutes(router, context);
    // This call also registers the feedback and publishing families, so listing them here as well
    // would register them twice.
    registerSharingRoutes(router, context);
    registerJobRoutes(router, context);
    registerCreativeRoutes(router, context);
    registerDeveloperRoutes(router, context);
    registerConnectorRoutes(router, context);  // with brand deals
    registerStockImageRoutes(router, context);
    registerIntegrationRoutes(router, context);
    registerAuthRoutes(router, context);
    registerEditorRoutes(router, context);
    registerProductVideoRoutes(router, context);
    registerSkillRoutes(router, context);
    registerMediaToolRoutes(router, context);
    registerLongFormRoutes(router, context);
    registerCreationRoutes(router, context);
    registerTextToolRoutes(router, context);
    registerStudioRoutes(router, context);
    registerContentFlowRoutes(router, context);
    registerMotionRoutes(router, context);
    registerAvatarRoutes(router, context);
    registerViralClonerRoutes(router, context);
    registerVideoToolRoutes(router, context);
    registerGrowthToolRoutes(router, context);
    registerSitePages(router, context);
}

} // namespace backend
