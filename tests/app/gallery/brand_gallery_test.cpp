/*
 * Renders the brand settings page and the brand kit editor to gallery pictures, once for a sparse
 * workspace and once for a fully branded one. SetUp creates both in the in-process backend,
 * uploads a painted logo to the second, loads that logo ahead of time and then reads both
 * workspaces back. The settings page takes the models read back, while the kit editor takes only
 * an id and a name.
 */
#include "Models/workspace.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/network_image_loader.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "Workspace/Brand/brand_kit_editor_page.h"
#include "Workspace/Brand/brand_settings_page.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A signed-in owner of the in-process backend with two workspaces: a plain one and one with a
// logo, a palette and a custom brand colour.
class BrandGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        // These services are singletons, so what an earlier test left in them is dropped before
        // any data is created.
        WorkspaceContextService::instance().resetForTesting();
        installFakeFacilities();
        // Keeps downloaded images inside the temporary directory, so pictures come from this
        // test's backend and the cache vanishes with the directory.
        NetworkImageLoader::instance().setCacheDirectory(dir.filePath(u"images"_s));
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        const auto user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);

        // This workspace has no logo, colours, links or connected accounts, so the pages show
        // their empty variants for those.
        plainId = runTask(ApiService::createWorkspace(QJsonObject{
            {u"name"_s, u"Northwind Studio"_s}, {u"tone"_s, u"Inspirational"_s}, {u"niche"_s, u"Creator Economy"_s},
            {u"target_audience"_s, u"Indie founders building in public"_s}}));
        // The palette holds the three colours of paintedLogo() with the low three bits of each
        // channel cleared: 0x1E, 0x40, 0xAF becomes #1840A8. The first of them is also the brand
        // colour.
        brandedId = runTask(ApiService::createWorkspace(QJsonObject{
            {u"name"_s, u"Maya Creates"_s},
            {u"brand_name"_s, u"@maya.creates"_s},
            {u"niche"_s, u"Design, productivity"_s},
            {u"tone"_s, u"Witty"_s},
            {u"target_audience"_s, u"Freelance designers"_s},
            {u"brand_description"_s, u"Short, practical design tips with a wink."_s},
            {u"links"_s, u"https://maya.example\nhttps://example.social/@maya"_s},
            {u"brand_color"_s, u"#1840A8"_s},
            {u"brand_palette"_s, QJsonArray{u"#1840A8"_s, u"#F09808"_s, u"#D82020"_s}},
            {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}},
        }));
        // The upload needs the id of the branded workspace, and its result is the address that the
        // loader fetches next.
        const QString logo = runTask(ApiService::uploadWorkspaceLogo(paintedLogo(), u"image/png"_s, u"logo.png"_s, brandedId));
        // In the memory cache before the pictures are taken, so that the tile shows the logo.
        runTask(NetworkImageLoader::instance().load(logo));
        // The models are read only after the upload; a copy of the branded workspace taken earlier
        // would know nothing of its logo.
        plain = Workspace::fromJson(runTask(ApiService::getWorkspace(plainId)));
        branded = Workspace::fromJson(runTask(ApiService::getWorkspace(brandedId)));
        // Refreshed last, so the shared context is loaded when both workspaces are complete.
        runTask(WorkspaceContextService::instance().refresh());
    }
    void TearDown() override
    {
        // The context is reset before the address is cleared, and both happen while the backend
        // member still exists.
        WorkspaceContextService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
    }

    // Paints a logo of three flat colours: a rounded blue square filling the 120 by 120 image, an
    // amber disc of radius 30 and a red one of radius 12, both centred at 60, 60. The image has an
    // alpha channel, so the corners outside the rounding stay transparent.
    static QByteArray paintedLogo()
    {
        QImage image(120, 120, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1E, 0x40, 0xAF));
        p.drawRoundedRect(QRectF(0, 0, 120, 120), 28, 28);
        p.setBrush(QColor(0xF5, 0x9E, 0x0B));
        p.drawEllipse(QPointF(60, 60), 30, 30);
        p.setBrush(QColor(0xDC, 0x26, 0x26));
        p.drawEllipse(QPointF(60, 60), 12, 12);
        // Ends painting before the image is encoded, because the painter holds the image until
        // then.
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withFullPage(true).withNarrowWidth(700).withWideWidth(1440).withHeight(height);
    }
    // The screen once its opening checks have answered, as a person would see it.
    static QWidget *settled(BrandSettingsPage *page)
    {
        (void)waitUntil([page] { return !page->isLinkedInBusy(); });
        return page;
    }

    QTemporaryDir dir;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    QString plainId, brandedId;
    // Snapshots taken at the end of SetUp; later changes in the backend do not reach them.
    Workspace plain, branded;
};

} // namespace

TEST_F(BrandGallery, BrandSettingsWithoutAndWithLogo)
{
    // Each builder makes a new page from the stored model and waits for its LinkedIn check, so the
    // connection part is not pictured while busy.
    gallery::expectWritten(gallery::render(u"brand-settings-plain"_s, [this] { return settled(new BrandSettingsPage(plain)); },
                                  screen(3300)));
    gallery::expectWritten(gallery::render(u"brand-settings-logo"_s, [this] { return settled(new BrandSettingsPage(branded)); },
                                  screen(3350)));
}

TEST_F(BrandGallery, BrandKitEditor)
{
    // The editor is returned without waiting. The name is passed beside the id, so it has to be
    // kept the same as the one given to the workspace in SetUp.
    gallery::expectWritten(gallery::render(u"brand-kit-editor"_s,
                                  [this] { return new BrandKitEditorPage(plainId, u"Northwind Studio"_s); },
                                  screen(900)));
    // The logo was loaded in SetUp, so this picture can show it although nothing here waits for an
    // image.
    gallery::expectWritten(gallery::render(u"brand-kit-editor-logo"_s,
                                  [this] { return new BrandKitEditorPage(brandedId, u"Maya Creates"_s); },
                                  screen(900)));
}
