/*
 * Puts the integration pages into the page registry by name, each with a factory that runs when a
 * page is wanted, not at registration. Most factories pass on the workspace id and a workspace
 * name read from the loosely typed extra arguments. The registered strings and the extra keys must
 * match what callers use, since the compiler checks neither.
 */
#include "Pages/Settings/integration_pages.h"

#include "Pages/Settings/bio_link_editor_page.h"
#include "Pages/Settings/calendly_setup_page.h"
#include "Pages/Settings/gsheets_setup_page.h"
#include "Pages/Settings/integrations_page.h"
#include "Pages/Settings/messaging_bot_settings_page.h"
#include "Pages/Settings/nle_setup_page.h"
#include "Pages/Settings/notion_setup_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

namespace {
// A missing workspaceName gives an empty string rather than an error, so the page is still built.
QString workspaceName(const PageArgs &args) { return args.extra.value(u"workspaceName"_s).toString(); }
} // namespace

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
    registerPage(u"BioLinkEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        return new BioLinkEditorPage(args.workspaceId, workspaceName(args));
    });
    // Keyed by editor instead of workspace: editorKey comes from extra, and the workspace id is
    // not passed on.
    registerPage(u"NleSetupPage"_s, [](const PageArgs &args) -> QWidget * {
        return new NleSetupPage(args.extra.value(u"editorKey"_s).toString());
    });
    registerPage(u"MessagingBotSettingsPage"_s, [](const PageArgs &args) -> QWidget * {
        return new MessagingBotSettingsPage(args.workspaceId);
    });
}

} // namespace pages
