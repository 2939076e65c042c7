/*
 * Renders the workspace list and the page for creating a workspace in their main states. The list
 * page is fed directly through showLoaded, so its empty, loaded and error pictures depend on the
 * arguments alone, and its loading picture comes from leaving that call out. The creation page
 * does load from the backend, so its factory waits for the connections before a preset is applied
 * or a picture taken.
 */
#include "Models/workspace.h"
#include "Models/workspace_template_preset.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "Workspace/Brand/create_workspace_page.h"
#include "Workspace/Detail/workspace_list_page.h"
#include "app/workspace/workspace_list_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const auto kWorkspaceListScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);

// Text that does not parse gives an empty object here, not an error, so a slip in a sample shows
// up as a workspace with missing fields.
Workspace workspace(const char *json)
{
    return Workspace::fromJson(QJsonDocument::fromJson(json).object());
}

QList<Workspace> sampleList()
{
    // The four entries cover owner, write and read access, with and without a brand color, niche
    // or tone. Connected accounts range from none to four, and the first entry also has one set to
    // false.
    return {
        workspace(R"({"id":"1","name":"Sunrise","brand_name":"Sunrise Coffee Co","niche":"Speciality coffee & cafés",
                      "tone":"Witty","brand_color":"#F59E0B","access":"owner",
                      "connected_accounts":{"instagram":true,"linkedin":true,"tiktok":true,"x":true,"youtube":false}})"),
        workspace(R"({"id":"2","name":"Personal Brand Hub","niche":"AI, Solopreneurship & Career Growth",
                      "tone":"Inspirational","access":"owner","connected_accounts":{}})"),
        workspace(R"({"id":"3","name":"Northwind Agency","brand_color":"#10B981","access":"write",
                      "owner_name":"Ada Lovelace with a rather long display name","niche":"B2B marketing",
                      "connected_accounts":{"linkedin":true,"reddit":true}})"),
        workspace(R"({"id":"4","name":"The Weekly Dispatch","access":"read","tone":"Professional",
                      "connected_accounts":{"mastodon":true}})"),
    };
}

class WorkspaceListGallery : public workspace_list_tests::WorkspaceLive {
protected:
    void SetUp() override
    {
        WorkspaceLive::SetUp();
        ThemeController::instance().resetForTesting();
    }
};

} // namespace

TEST_F(WorkspaceListGallery, WorkspaceList)
{
    gallery::expectWritten(gallery::render(u"workspace-list-empty"_s, [] {
        auto *page = new WorkspaceListPage(nullptr, false);
        // An empty list means loaded with nothing in it, which is a different state from the
        // nullopt used for the failure below.
        page->showLoaded(QList<Workspace>());
        return page;
    }, kWorkspaceListScreen));
    gallery::expectWritten(gallery::render(u"workspace-list-loaded"_s, [] {
        auto *page = new WorkspaceListPage(nullptr, false);
        page->showLoaded(sampleList());
        return page;
    }, kWorkspaceListScreen));
    gallery::expectWritten(gallery::render(u"workspace-list-error"_s, [] {
        auto *page = new WorkspaceListPage(nullptr, false);
        // No list at all plus a message selects the error state. The height of 600 applies to this
        // picture only; the shared options are const and keep 900.
        page->showLoaded(std::nullopt, u"Could not load workspaces."_s);
        return page;
    }, kWorkspaceListScreen.withHeight(600)));
    // Without a call to showLoaded the page stays in the state it is constructed in.
    gallery::expectWritten(gallery::render(u"workspace-list-loading"_s, [] { return new WorkspaceListPage(nullptr, false); },
                                  kWorkspaceListScreen.withHeight(600)));
}

TEST_F(WorkspaceListGallery, CreateWorkspace)
{
    // Created before any page opens, so that the connections being loaded include a workspace with
    // two linked accounts.
    make({{u"name"_s, u"Sunrise"_s}, {u"connected_accounts"_s, QJsonObject{{u"instagram"_s, true}, {u"tiktok"_s, true}}}});
    // Shared by the three pictures below. Two of them apply a preset to the page it returns, which
    // must happen after loading so that the connections arriving cannot alter the picture halfway.
    auto ready = [] {
        auto *page = new CreateWorkspacePage;
        waitUntil([page] { return !page->isLoadingConnections(); });
        return page;
    };
    gallery::expectWritten(gallery::render(u"create-workspace-blank"_s, ready, kWorkspaceListScreen.withHeight(1500)));
    gallery::expectWritten(gallery::render(u"create-workspace-preset"_s, [ready] {
        CreateWorkspacePage *page = ready();
        page->_applyPreset(workspace_template_presets::byId(u"ecommerce"_s));
        return page;
    }, kWorkspaceListScreen.withHeight(1500)));
    // The last preset chosen: on a narrow window the row scrolls to it.
    gallery::expectWritten(gallery::render(u"create-workspace-preset-picker"_s, [ready] {
        CreateWorkspacePage *page = ready();
        page->_applyPreset(workspace_template_presets::byId(u"creator_newsletter"_s));
        return page;
    }, kWorkspaceListScreen.withHeight(520)));
}
