/*
 * Files four page factories under string names, so a page is constructed when its factory is
 * called and not at registration. The bot settings factory passes on the workspace from its
 * arguments; the other three ignore theirs and build with defaults.
 */
#include "Developer/developer_pages.h"

#include "Developer/admin_console_page.h"
#include "Developer/custom_mcp_page.h"
#include "Developer/developer_mcp_page.h"
#include "Developer/messaging_bot_settings_page.h"
#include "Routes/page_registry.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerDeveloperPages()
{
    registerPage(u"AdminConsolePage"_s, [](const PageArgs &) -> QWidget * { return new AdminConsolePage; });
    registerPage(u"DeveloperMcpPage"_s, [](const PageArgs &) -> QWidget * { return new DeveloperMcpPage; });
    registerPage(u"CustomMcpPage"_s, [](const PageArgs &) -> QWidget * { return new CustomMcpPage; });
    registerPage(u"MessagingBotSettingsPage"_s, [](const PageArgs &args) -> QWidget * {
        return new MessagingBotSettingsPage(args.workspaceId);
    });
}

} // namespace pages
