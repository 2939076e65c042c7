/*
 * Renders the command palette and the settings dialog, both on their own and over the application
 * window. Stand-alone pictures go through the gallery renderer; window pictures apply a theme by
 * hand, open the overlay, let events run and then take a snapshot. The set-up builds on the
 * palette fixture, which supplies the window, navigator, identity and workspaces. An overlay is
 * closed after its snapshot so that the next one starts from a plain window.
 */
#include "../palette/palette_fixture.h"

#include "Theme/app_theme.h"
#include "support/gallery.h"
#include "support/hand_input.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace palette_testing;

namespace {

} // namespace

class PaletteGallery : public PaletteFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because the steps below use the workspaces and the identity that the
        // base fixture provides.
        PaletteFixture::SetUp();
        for (const QString &page : {u"ScriptGeneratorPage"_s, u"RemoveBgPage"_s, u"IdeasGeneratorPage"_s,
                                    u"SkillsHubPage"_s, u"InsightsPage"_s, u"SettingsPage"_s, u"ContentCalendarPage"_s,
                                    u"VoiceDictationSettingsPage"_s, u"StudioSafetySettingsPage"_s, u"IntegrationsPage"_s,
                                    u"HistoryPage"_s, u"EmailNotificationsPage"_s, u"ChangePasswordScreen"_s,
                                    u"PrivacySettingsPage"_s, u"LegalHubPage"_s, u"DeveloperMcpPage"_s, u"AboutPage"_s})
            registerStandIn(page);
        // Works on a copy of the second workspace. The connected accounts reach the service only
        // when the copy is made active below.
        Workspace nike = WorkspaceContextService::instance().workspaces().at(1);
        nike.connectedAccounts = {{u"instagram"_s, true}, {u"youtube"_s, true}};
        runTask(WorkspaceContextService::instance().setActive(nike));
        runTask(identity->updateProfile(u"ada Lovelace"_s, std::nullopt));
    }
};

TEST_F(PaletteGallery, CommandPalette)
{
    const auto options = gallery::Options{}.withHeight(600).withNarrowWidth(430).withWideWidth(700);
    gallery::expectWritten(gallery::render(u"palette-all"_s, [] { return new GlobalCommandPalette; }, options), 0, 500);
    gallery::expectWritten(gallery::render(u"palette-filtered"_s, [] {
        auto *palette = new GlobalCommandPalette;
        palette->searchField()->setText(u"switch"_s);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        // The handler is called directly, so the key needs neither focus nor a visible window. The
        // filter text is set first so that Down moves within the filtered list.
        palette->_onKeyDown(&down);
        return palette;
    }, options.withHeight(360)), 0, 500);
    gallery::expectWritten(gallery::render(u"palette-empty"_s, [] {
        auto *palette = new GlobalCommandPalette;
        // Text that is meant to match no command, which brings up the empty view.
        palette->searchField()->setText(u"zzzz"_s);
        return palette;
    }, options.withHeight(300)), 0, 500);
}

TEST_F(PaletteGallery, CommandPaletteOverTheWindow)
{
    for (bool dark : {true, false}) {
        AppTheme::instance().apply(dark ? AppTheme::dark() : AppTheme::light());
        GlobalCommandPalette::show(navigator);
        pump(300);
        // The snapshot gives back the path of its picture. A missing file has size 0, so this
        // check catches a failed write as well as a nearly empty picture.
        EXPECT_GT(QFileInfo(gallery::snapshot(dark ? u"palette-window-dark"_s : u"palette-window-light"_s, window.get())).size(), 500);
        closeAnyPalette();
    }
}

TEST_F(PaletteGallery, FilteredByKeysAndSettingsAtSevenHundred)
{
    for (bool dark : {true, false}) {
        AppTheme::instance().apply(dark ? AppTheme::dark() : AppTheme::light());
        const QString theme = dark ? u"dark"_s : u"light"_s;
        window->resize(1024, 700);
        // Focus starts in an ordinary field of the window, so the shortcut has to open the palette
        // from there.
        homeField->setFocus();
        handKey(homeField, Qt::Key_K, Qt::ControlModifier);
        pump(300);
        handType(window.get(), u"sc"_s);
        // Typing "sc" and deleting one letter leaves "s" as the query, so the list has been
        // narrowed and widened again before Down moves the selection.
        handKey(window.get(), Qt::Key_Backspace);
        handKey(window.get(), Qt::Key_Down);
        pump(200);
        EXPECT_GT(QFileInfo(gallery::snapshot(QString(u"palette-window-keys-"_s + theme), window.get())).size(), 500);
        closeAnyPalette();

        window->resize(700, 760);
        // Lets the window take on its new width before the dialog opens over it.
        pump(20);
        SettingsModalDialog::show(navigator);
        pump(300);
        // Stops the test here if no dialog opened, since the next line uses the pointer.
        ASSERT_NE(SettingsModalDialog::current(), nullptr);
        SettingsModalDialog::current()->selectTab(SettingsTab::models);
        pump(100);
        EXPECT_GT(QFileInfo(gallery::snapshot(QString(u"settings-window-700-"_s + theme), window.get())).size(), 500);
        closeAnyPalette();
    }
    // The loop ends with the light theme applied; clearing it keeps that choice out of later
    // tests.
    AppTheme::instance().clearForTesting();
}

TEST_F(PaletteGallery, SettingsDialogTabs)
{
    // Pairs a tab with the word that ends its picture's name, so the second tab is written as
    // settings-models.
    const std::pair<SettingsTab, QString> tabs[] = {
        {SettingsTab::general, u"general"_s}, {SettingsTab::models, u"models"_s},
        {SettingsTab::platforms, u"platforms"_s}, {SettingsTab::workspace, u"workspace"_s},
        {SettingsTab::account, u"account"_s}, {SettingsTab::advanced, u"advanced"_s},
    };
    const auto options = gallery::Options{}.withHeight(580).withNarrowWidth(390).withWideWidth(860).withPadding(0);
    for (const auto &[tab, key] : tabs) {
        gallery::expectWritten(gallery::render(QString(u"settings-"_s + key), [tab] {
            return new SettingsModalDialog(nullptr, tab);
        }, options), 0, 500);
    }
}
