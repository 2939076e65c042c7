/*
 * Fills the page registry with a factory for each integration page, under the page's class name. A
 * factory runs only when its page is asked for: it reads what it needs from PageArgs, the
 * workspace id and the loosely typed extras, and returns a new widget. registerIntegrationPages()
 * has to run before any of these names is looked up. The factories pass no parent, so ownership
 * goes to whoever receives the widget.
 */
#include "Integrations/integration_pages.h"

#include "Integrations/apify_setup_page.h"
#include "Integrations/bio_link_editor_page.h"
#include "Integrations/calendly_setup_page.h"
#include "Integrations/design_integrations_page.h"
#include "Integrations/drive_setup_page.h"
#include "Integrations/gsheets_setup_page.h"
#include "Integrations/integrations_page.h"
#include "Integrations/linkedin_connected_app_page.h"
#include "Integrations/nle_setup_page.h"
#include "Integrations/notion_setup_page.h"
#include "Integrations/semrush_setup_page.h"
#include "Integrations/slack_setup_page.h"
#include "Integrations/social_channel_setup_page.h"
#include "Integrations/zapier_setup_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

namespace {
// A missing entry gives an empty string, not an error.
QString workspaceName(const PageArgs &args) { return args.extra.value(u"workspaceName"_s).toString(); }
} // namespace

// The names are plain strings that the compiler does not check, so renaming one means changing the
// places that open the page as well.
void registerIntegrationPages()
{
    registerPage(u"IntegrationsPage"_s, [](const PageArgs &) -> QWidget * { return new IntegrationsPage; });
    registerPage(u"NotionSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new NotionSetupPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"GSheetsSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new GSheetsSetupPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"CalendlySetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new CalendlySetupPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"GCalendarSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new GCalendarSetupPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"GoogleDriveSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new GoogleDriveSetupPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"ZapierSetupPage"_s, [](const PageArgs &args) -> QWidget * { return new ZapierSetupPage(args.workspaceId); });
    registerPage(u"SlackSetupPage"_s, [](const PageArgs &args) -> QWidget * { return new SlackSetupPage(args.workspaceId); });
    // Opened from a channel's connect sheet: "channelId", "initiallyConnected" and the callback
    // "onStatusChanged" (a std::function<void(bool)>) in the extra.
    registerPage(u"SocialChannelSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        const auto config = social_channels::find(args.extra.value(u"channelId"_s).toString());
        // Without a matching channel there is nothing to configure, so the factory answers null
        // and its caller must expect that.
        if (!config)
            return nullptr;
        // The stored value must hold exactly this function type; an absent one or another type
        // comes out as an empty std::function.
        auto onStatusChanged = args.extra.value(u"onStatusChanged"_s).value<std::function<void(bool)>>();
        // A missing "initiallyConnected" reads as false.
        return new SocialChannelSetupPage(*config, args.workspaceId, args.extra.value(u"initiallyConnected"_s).toBool(),
                                          std::move(onStatusChanged));
    });
    registerPage(u"LinkedinConnectedAppPage"_s, [](const PageArgs &) -> QWidget * { return new LinkedinConnectedAppPage; });
    // The tab to open on comes as the extra "provider" (a design tool's id).
    registerPage(u"DesignIntegrationsPage"_s, [](const PageArgs &args) -> QWidget * {
        // "all" applies only when the key is absent; an entry that is present but empty is passed
        // on as it is.
        return new DesignIntegrationsPage(args.workspaceId, workspaceName(args),
                                          args.extra.value(u"provider"_s, u"all"_s).toString());
    });
    registerPage(u"ApifySetupPage"_s, [](const PageArgs &args) -> QWidget * { return new ApifySetupPage(args.workspaceId); });
    registerPage(u"SemrushSetupPage"_s, [](const PageArgs &args) -> QWidget * { return new SemrushSetupPage(args.workspaceId); });
    registerPage(u"BioLinkEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        return new BioLinkEditorPage(args.workspaceId, workspaceName(args));
    });
    registerPage(u"NleSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        // This page depends on the editor key alone and takes no workspace.
        return new NleSetupPage(args.extra.value(u"editorKey"_s).toString());
    });
}

} // namespace pages
