/*
 * Opens screens in the navigator of a workspace fixture and writes one picture for each theme and
 * width. shoot() drives the loop and calls two lambdas from the test, one to open the view and one
 * to close it again. The navigator is shared by all rounds, so closing has to lead back to the
 * root page before the next round opens. The tests get their workspace from bakery(), and the
 * brief test later moves the API to a scripted server to show the error states.
 */
#include "../workspace/brand_fixture.h"

#include "Services/State/local_folder_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Inputs/v_field.h"
#include "Workspace/Brief/brief_intake_page.h"
#include "Workspace/Connections/nle_editor_cards.h"
#include "Workspace/Connections/workspace_backup_dialog.h"
#include "Workspace/Connections/workspace_connections_section.h"
#include "clock.h"
#include "server.h"
#include "store/connector_store.h"
#include "support/gallery.h"
#include "support/scripted_server.h"

#include <QFileInfo>
#include <QScrollArea>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The brief screen, the connections of a workspace, the editor guide and the backup dialog, in
// both themes at 1440 and 700 pixels wide, as a person sees them in the window.
class WorkspaceBriefGallery : public brand_testing::BrandScreenTest {
protected:
    void SetUp() override
    {
        BrandScreenTest::SetUp();
        // Pictures of the settled screens, not of their cross-fades.
        StudioErgonomicsService::instance().setReducedMotion(true);
    }
    // Unlinking runs for every test that made a workspace, whether or not it linked a folder; the
    // id is empty if bakery() was never called. The base fixture goes last.
    void TearDown() override
    {
        StudioErgonomicsService::instance().resetForTesting();
        if (!workspaceId.isEmpty())
            LocalFolderService::unlinkFolder(workspaceId);
        AppTheme::instance().clearForTesting();
        BrandScreenTest::TearDown();
    }

    Workspace bakery()
    {
        workspaceId = createWorkspace(
            u"Sweet Crumbs"_s,
            {{u"brand_name"_s, u"Sweet Crumbs Bakery & Café"_s}, {u"niche"_s, u"Artisan sourdough"_s},
             {u"tone"_s, u"Warm, playful"_s}, {u"brand_color"_s, u"#F97316"_s},
             {u"connected_accounts"_s, QJsonObject{{u"instagram"_s, true}, {u"linkedin"_s, true}, {u"youtube"_s, true},
                                                   {u"twitter"_s, true}}}});
        return fetch(workspaceId);
    }

    // Opens the view in each theme and width, writes the window's picture and closes it again.
    void shoot(const QString &name, const std::function<void()> &open, const std::function<void()> &close)
    {
        // Two themes times two widths give four pictures for each name. The theme is applied
        // before open() so that the view is built with it.
        for (bool dark : {true, false}) {
            const AppColors colors = dark ? ThemeController::instance().activeDarkColors()
                                          : ThemeController::instance().activeLightColors();
            AppTheme::instance().apply(AppTheme::build(colors));
            for (int width : {1440, 700}) {
                navigator->resize(width, 900);
                pump(20);
                open();
                pump(120);
                // The two-value arg() fills %1 and %2, then arg(width) fills what is left:
                // brief-form in the dark theme at 1440 becomes brief-form-dark-1440.
                const QString file = u"%1-%2-%3"_s.arg(name, dark ? u"dark"_s : u"light"_s).arg(width);
                // QFileInfo gives size 0 for a file that does not exist, so this catches a missing
                // picture as well as an almost empty one. EXPECT lets the round go on to close().
                EXPECT_GT(QFileInfo(gallery::snapshot(file, navigator)).size(), 500) << file.toStdString();
                close();
                pump(300);
            }
        }
    }
    void popPage()
    {
        navigator->pop();
        EXPECT_TRUE(waitUntil([this] { return navigator->topPage() == root; }));
    }
    void closeSheet()
    {
        // The search starts at the top window, so it also finds a sheet that is not a child of the
        // page. nullopt closes it with no choice made.
        for (VSheet *sheet : navigator->window()->findChildren<VSheet *>())
            if (sheet->isOpen())
                sheet->closeWith(std::nullopt);
    }

    QString workspaceId;
    ScriptedServer scripted;
};

} // namespace

TEST_F(WorkspaceBriefGallery, BriefIntakeFormErrorAndResults)
{
    const Workspace workspace = bakery();
    BriefIntakePage *page = nullptr;
    shoot(u"brief-form"_s, [&] {
        page = push(new BriefIntakePage(u"Launch our new rye loaf for the autumn market"_s, workspace));
    }, [&] { popPage(); });

    shoot(u"brief-results"_s, [&] {
        page = push(new BriefIntakePage(u"Launch our new rye loaf for the autumn market"_s, workspace));
        runTask(page->generate());
        page->selectTab(0);
    }, [&] { popPage(); });

    // From here on requests go to the scripted server, so the two sets above must come first. Its
    // 404 makes generate() fail for the pictures that follow.
    ApiConfig::setBaseUrlForTesting(scripted.baseUrl());
    scripted.answer("POST", u"/pipeline/brief"_s, ScriptedAnswer::text(404, "nothing here"));
    shoot(u"brief-error"_s, [&] {
        page = push(new BriefIntakePage(u"Launch our new rye loaf"_s, std::nullopt));
        runTask(page->generate());
    }, [&] { popPage(); });
    shoot(u"brief-offline-templates"_s, [&] {
        page = push(new BriefIntakePage(u"Launch our new rye loaf"_s, std::nullopt));
        runTask(page->generate());
        clickShown(page, u"offlineTemplatesButton"_s);
    }, [&] { popPage(); });
}

TEST_F(WorkspaceBriefGallery, ConnectionsSectionAndEditorGuide)
{
    const Workspace workspace = bakery();
    const auto openSection = [&] {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(24, 16, 24, 24);
        auto *title = new QLabel(u"Connected Accounts"_s);
        style::addClass(title, u"title-md"_s);
        column->addWidget(title);
        column->addWidget(new WorkspaceConnectionsSection(workspace));
        // Qt wants the layout in place before the widget goes into the scroll area, which then
        // owns it; with setWidgetResizable(true) the section follows the window's width.
        scroll->setWidget(inner);
        push(scroll);
        return scroll;
    };
    shoot(u"workspace-connections"_s, [&] { openSection(); }, [&] { popPage(); });

    QWidget *holder = nullptr;
    shoot(u"nle-setup-guide"_s, [&] {
        holder = openSection();
        nle_editors::showNleSetupGuideDialog(holder);
    }, [&] {
        closeSheet();
        pump(300);
        popPage();
    });
}

TEST_F(WorkspaceBriefGallery, BackupDialog)
{
    const Workspace workspace = bakery();
    QTemporaryDir folder;
    LocalFolderService::setLinkedFolder(workspaceId, folder.path());
    backend::ConnectorStore(backend.server().database())
        .connect(workspaceId, u"gdrive"_s, owner.uid, QJsonObject{{u"folder_path"_s, u"/Backups"_s}}, u"2030-01-01T00:00:00Z"_s);
    runTask(ApiService::createSocialPost(QJsonObject{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                                                     {u"text"_s, u"Fresh rye"_s}, {u"status"_s, u"draft"_s}}));
    shoot(u"workspace-backup"_s, [&] {
        // The lambda captures nothing and takes its values as parameters, because those are copied
        // into the coroutine's frame while captures would die with the temporary lambda. The task
        // is not waited for, since the test must go on while the dialog is open.
        [](QWidget *root, Workspace workspace) -> QCoro::Task<> { co_await WorkspaceBackupDialog::show(root, workspace); }(
            root, workspace);
        EXPECT_TRUE(waitUntil([&] {
            auto *d = WorkspaceBackupDialog::current(root);
            return d && !d->isLoading();
        }));
    }, [&] {
        if (auto *d = WorkspaceBackupDialog::current(root))
            clickShown(d, u"backupClose"_s);
        // Waits until no dialog is left, or current(root) in the next round could return the old
        // one.
        EXPECT_TRUE(waitUntil([&] { return root->window()->findChildren<WorkspaceBackupDialog *>().isEmpty(); }));
    });
}
