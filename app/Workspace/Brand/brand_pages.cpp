/*
 * Puts the builders of three screens into the page table by name, so that a caller can open one
 * knowing its name alone. A builder runs when its page is created and takes its values from the
 * arguments.
 */
#include "Workspace/Brand/brand_pages.h"

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Workspace/Brand/brand_kit_editor_page.h"
#include "Workspace/Brand/brand_settings_page.h"
#include "Workspace/Brand/create_workspace_page.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerBrandPages()
{
    registerPage(u"BrandKitEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        // An id in the extra values wins over the one the arguments carry themselves.
        const QString id = args.extra.value(u"workspaceId"_s, args.workspaceId).toString();
        return new BrandKitEditorPage(id, args.extra.value(u"workspaceName"_s).toString());
    });
    registerPage(u"BrandSettingsPage"_s, [](const PageArgs &args) -> QWidget * {
        // The listed copy holds what the brand kit saved after the caller took its own.
        Workspace workspace = args.extra.value(u"workspace"_s).value<Workspace>();
        // With no listed workspace of that id, the copy from the arguments is used as it came.
        for (const Workspace &listed : WorkspaceContextService::instance().workspaces()) {
            if (listed.id == workspace.id) {
                workspace = listed;
                break;
            }
        }
        return new BrandSettingsPage(workspace);
    });
    registerPage(u"CreateWorkspacePage"_s, [](const PageArgs &) -> QWidget * { return new CreateWorkspacePage; });
}

} // namespace pages
