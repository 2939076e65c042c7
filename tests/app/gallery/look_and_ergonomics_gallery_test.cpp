/*
 * Renders the appearance and interface settings pages to gallery pictures and checks that each
 * picture was written. Pages are created inside builder lambdas, while the theme and ergonomics
 * choices they show live in process-wide singletons, so the fixture resets those before and after
 * a test.
 */
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Settings/appearance_page.h"
#include "Settings/interface_settings_page.h"
#include "Theme/theme_controller.h"
#include "app/services/services_fixture.h"
#include "support/gallery.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class LookAndErgonomicsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting here as well as in TearDown means a test does not depend on earlier suites
        // having cleaned up the shared singletons.
        ThemeController::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    void TearDown() override
    {
        ThemeController::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    static gallery::Options screen(int height)
    {
        return gallery::Options{}.withNarrowWidth(700).withWideWidth(1150).withHeight(height).withFullPage(true);
    }
    ScopedPreferencesFile preferences;
};

} // namespace

TEST_F(LookAndErgonomicsGallery, AppearanceDefaultAndCustomised)
{
    gallery::expectWritten(gallery::render(u"appearance-page"_s, [] { return new AppearancePage; }, screen(1900)), 0);
    // A preset, then an accent and a shade over it: no chip marked, both customs marked.
    ThemeController::instance().setPreset(u"emerald"_s);
    ThemeController::instance().setCustomPrimary(QColor(0x3B82F6));
    ThemeController::instance().setCustomBg(QColor(0x0D070E));
    gallery::expectWritten(gallery::render(u"appearance-page-custom"_s, [] { return new AppearancePage; }, screen(1900)), 0);
}

TEST_F(LookAndErgonomicsGallery, InterfaceSpaciousAndCompact)
{
    gallery::expectWritten(gallery::render(u"interface-settings"_s, [] { return new InterfaceSettingsPage; }, screen(1350)), 0);
    // This render comes second because its changes stay in the service until TearDown. On the
    // first build the switches are flipped after the page exists, so the picture depends on the
    // page following the service, not only on what it read while being constructed.
    gallery::expectWritten(gallery::render(u"interface-settings-compact"_s, [] {
        auto *page = new InterfaceSettingsPage;
        StudioErgonomicsService::instance().setCompactAssetGrid(true);
        StudioErgonomicsService::instance().setHapticFeedback(false);
        return page;
    }, screen(1350)), 0);
}
