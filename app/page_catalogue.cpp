/*
 * Fills the page registry in one pass: the screen families add their own pages through their
 * registration functions, four single pages are added here by name, and an opener for the tour
 * comes last. The lambdas written here only describe how to build a page or start the tour; their
 * bodies run when they are called, not during registration. No value passes from one call to the
 * next.
 */
#include "Authentication/Account/account_pages.h"
#include "Authentication/authentication_pages.h"
#include "Chat/chat_pages.h"
#include "Console/console_pages.h"
#include "ContentFlow/content_flow_pages.h"
#include "Developer/developer_pages.h"
#include "Growth/BrandDeals/brand_deal_pages.h"
#include "Growth/growth_pages.h"
#include "Integrations/integration_pages.h"
#include "LongForm/long_form_pages.h"
#include "Media/media_pages.h"
#include "Onboarding/feature_onboarding_guide.h"
#include "Onboarding/onboarding_pages.h"
#include "ProductVideo/video_studio_pages.h"
#include "Publishing/Posts/posts_pages.h"
#include "Publishing/publishing_pages.h"
#include "Routes/page_registry.h"
#include "Settings/account_data_pages.h"
#include "Settings/appearance_page.h"
#include "Settings/interface_settings_page.h"
#include "Settings/studio_safety_page.h"
#include "Settings/support_pages.h"
#include "Settings/voice_dictation_page.h"
#include "Shell/shell_pages.h"
#include "Studios/studio_pages.h"
#include "TextTools/text_tool_pages.h"
#include "Timeline/multi_track_editor_page.h"
#include "Utils/detached_task.h"
#include "VideoStudio/avatar_pages.h"
#include "VideoStudio/motion_pages.h"
#include "VideoTools/broll_pages.h"
#include "VideoTools/video_tool_pages.h"
#include "Workspace/Analytics/analytics_pages.h"
#include "Workspace/Brand/brand_pages.h"
#include "Workspace/Brief/brief_pages.h"
#include "Workspace/Calendar/calendar_pages.h"
#include "Workspace/Calendar/content_plan_pages.h"
#include "Workspace/Detail/workspace_pages.h"
#include "Workspace/KnowledgeBase/knowledge_pages.h"
#include "Workspace/ProfileOptimizer/profile_pages.h"
#include "Workspace/Projects/project_pages.h"
#include "Workspace/Sharing/sharing_pages.h"
#include "Workspace/Skills/skills_pages.h"
#include "Workspace/Templates/templates_pages.h"

using namespace Qt::StringLiterals;

namespace pages {

// Every screen family adds its registration here, once.
void registerBuiltInPages()
{
    // A call left out of this list still compiles, so a missing family shows up only when one of
    // its pages is asked for.
    registerShellPages();
    registerAuthenticationPages();
    registerAccountPages();
    registerOnboardingPages();
    registerWorkspacePages();
    registerBrandPages();
    registerSharingPages();
    registerBriefPages();
    registerProjectPages();
    registerVideoStudioPages();
    registerTimelinePages();
    registerBrandDealPages();
    registerPublishingPages();
    registerPostsPages();
    registerCalendarPages();
    registerTemplatesPages();
    registerContentPlanPages();
    registerChatPages();
    registerMediaPages();
    registerLongFormPages();
    registerContentFlowPages();
    registerConsolePages();
    registerTextToolPages();
    registerStudioPages();
    registerMotionStudioPages();
    registerAvatarPages();
    registerVideoToolPages();
    registerBRollPages();
    registerAccountDataPages();
    // The name is plain text that the compiler does not tie to the class: renaming the class
    // leaves it as it was, and code that asks for the page by name must use this exact spelling.
    // The page takes nothing from the arguments, so they stay unnamed.
    registerPage(u"StudioSafetySettingsPage"_s, [](const PageArgs &) -> QWidget * { return new StudioSafetySettingsPage; });
    registerPage(u"VoiceDictationSettingsPage"_s, [](const PageArgs &) -> QWidget * { return new VoiceDictationSettingsPage; });
    registerGrowthPages();
    registerKnowledgeBasePages();
    registerSkillsPages();
    registerAnalyticsPages();
    registerProfileOptimizerPages();
    registerIntegrationPages();
    registerDeveloperPages();
    // No parent is passed, so the caller of the factory has to give the page an owner.
    registerPage(u"AppearancePage"_s, [](const PageArgs &) -> QWidget * { return new AppearancePage; });
    registerPage(u"InterfaceSettingsPage"_s, [](const PageArgs &) -> QWidget * { return new InterfaceSettingsPage; });
    registerSupportPages();

    // The tour opens over the page of whatever asks for it: the shell on a first start, the app
    // bar's tour button.
    registerOpener(u"FeatureOnboardingGuide"_s, [](QWidget *context, const OpenArgs &args) {
        // The stored answer matters only to a first-time request. With onlyFirstTime true and
        // shouldShowGuide() false nothing opens; with onlyFirstTime false the check is skipped and
        // the tour opens even for a user who would not be shown it on a first start.
        if (args.onlyFirstTime && !FeatureOnboardingService::shouldShowGuide())
            return;
        // An opener returns nothing its caller could await, so the tour's task is handed over to
        // run on its own, with a name to identify it.
        detached_task::runDetached(FeatureOnboardingGuide::show(context, args.onStep),
                                   u"FeatureOnboardingGuide.show"_s);
    });
}

} // namespace pages
