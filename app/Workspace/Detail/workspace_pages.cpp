#include "Workspace/Detail/workspace_pages.h"

#include "Console/creation_console.h"
#include "Models/workspace.h"
#include "ProductVideo/video_studio_pages.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Timeline/multi_track_editor_page.h"
#include "Workspace/Brand/brand_kit_editor_page.h"
#include "Workspace/Brand/brand_settings_page.h"
#include "Workspace/Brand/create_workspace_page.h"
#include "Workspace/Brief/brief_intake_page.h"
#include "Workspace/Detail/home_tab.h"
#include "Workspace/Detail/workspace_detail_page.h"
#include "Workspace/Detail/workspace_list_page.h"
#include "Workspace/Projects/project_hooks.h"
#include "Workspace/Projects/projects_page.h"
#include "Workspace/Sharing/sharing_pages.h"

using namespace Qt::StringLiterals;

namespace pages {

void registerWorkspacePages()
{
    registerPage(u"BrandKitEditorPage"_s, [](const PageArgs &args) -> QWidget * {
        const QString id = args.extra.value(u"workspaceId"_s, args.workspaceId).toString();
        return new BrandKitEditorPage(id, args.extra.value(u"workspaceName"_s).toString());
    });
    registerPage(u"BrandSettingsPage"_s, [](const PageArgs &args) -> QWidget * {
        // The listed copy holds what the brand kit saved after the caller took its own.
        Workspace workspace = args.extra.value(u"workspace"_s).value<Workspace>();
        for (const Workspace &listed : WorkspaceContextService::instance().workspaces()) {
            if (listed.id == workspace.id) {
                workspace = listed;
                break;
            }
        }
        return new BrandSettingsPage(workspace);
    });
    registerPage(u"WorkspaceListPage"_s, [](const PageArgs &) -> QWidget * { return new WorkspaceListPage; });
    registerPage(u"CreateWorkspacePage"_s, [](const PageArgs &) -> QWidget * { return new CreateWorkspacePage; });
    registerPage(u"WorkspaceDetailPage"_s, [](const PageArgs &args) -> QWidget * {
        return new WorkspaceDetailPage(args.extra.value(u"workspace"_s).value<Workspace>());
    });
    registerSharingPages();
    registerPage(u"BriefIntakePage"_s, [](const PageArgs &args) -> QWidget * {
        std::optional<Workspace> workspace;
        if (args.extra.value(u"workspace"_s).canConvert<Workspace>())
            workspace = args.extra.value(u"workspace"_s).value<Workspace>();
        else if (const auto active = WorkspaceContextService::instance().activeWorkspace();
                 active && !args.workspaceId.isEmpty() && active->id == args.workspaceId)
            workspace = active;
        return new BriefIntakePage(args.extra.value(u"initialBrief"_s).toString(), workspace);
    });
    project_hooks::wireSharingSheets();
    registerPage(u"HomePage"_s, [](const PageArgs &) -> QWidget * {
        auto *home = new HomePage;
        home->setConsole(new CreationConsole);
        return home;
    });
    registerPage(u"ProjectsPage"_s, [](const PageArgs &) -> QWidget * { return new ProjectsPage; });
    registerVideoStudioPages();
    registerTimelinePages();
}

} // namespace pages
