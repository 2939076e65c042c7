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
void registerPlanningRoutes(Router &router, ServerContext &context);
void registerAnalyticsRoutes(Router &router, ServerContext &context);
void registerRagRoutes(Router &router, ServerContext &context);
void registerChatRoutes(Router &router, ServerContext &context);  // called by registerRagRoutes
void registerPromptRoutes(Router &router, ServerContext &context);
void registerDesktopAuthRoutes(Router &router, ServerContext &context);
void registerSharingRoutes(Router &router, ServerContext &context);  // with feedback and publishing
void registerJobRoutes(Router &router, ServerContext &context);
void registerCreativeRoutes(Router &router, ServerContext &context);  // with voices and profile bios
void registerDeveloperRoutes(Router &router, ServerContext &context);  // with MCP, bots, console, account record
void registerConnectorRoutes(Router &router, ServerContext &context);  // with brand deals
void registerStockImageRoutes(Router &router, ServerContext &context);
void registerIntegrationRoutes(Router &router, ServerContext &context);  // OAuth and key-based connectors
void registerAuthRoutes(Router &router, ServerContext &context);  // sign-up profile, identity e-mails, deletion
void registerEditorRoutes(Router &router, ServerContext &context);  // editor projects and MP4 renders
void registerProductVideoRoutes(Router &router, ServerContext &context);  // product page to ad storyboard
void registerSkillRoutes(Router &router, ServerContext &context);  // workspace skills
void registerMediaToolRoutes(Router &router, ServerContext &context);  // image, caption, music and voice-over tools
void registerLongFormRoutes(Router &router, ServerContext &context);  // content flow and long-form plans
void registerCreationRoutes(Router &router, ServerContext &context);  // prompt improvement, skills from results
void registerTextToolRoutes(Router &router, ServerContext &context);  // the writing tools' generations
void registerStudioRoutes(Router &router, ServerContext &context);  // digital twin training
void registerContentFlowRoutes(Router &router, ServerContext &context);  // wizard catalogue, generation, slides
void registerMotionRoutes(Router &router, ServerContext &context);  // motion graphics and faceless videos
void registerAvatarRoutes(Router &router, ServerContext &context);  // custom avatars and talking-head videos
void registerViralClonerRoutes(Router &router, ServerContext &context);  // remake blueprints and their voice-overs
void registerVideoToolRoutes(Router &router, ServerContext &context);  // repurposing and the tools' sample clips
void registerGrowthToolRoutes(Router &router, ServerContext &context);  // hooks, competitor radar
void registerSitePages(Router &router, ServerContext &context);  // the product site's pages the studio links to

} // namespace backend
