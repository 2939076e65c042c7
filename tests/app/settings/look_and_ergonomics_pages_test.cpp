/*
 * Drives the appearance and interface settings pages as a user would, by clicks and keys, and
 * compares what the page shows with what the services hold and what the preferences store. The
 * fixture resets the process-wide services around each test, puts a recorder in place of the
 * feedback platform and opens a page in its own navigator window. A click reaches a service, which
 * stores the choice and makes the page update; changes made directly on a service must reach the
 * page too. Controls are found by object name, accessible name or button text, so renaming those
 * breaks the tests. The last part opens both pages through the settings hub and covers entrance
 * motion and preferences that cannot be written.
 */
#include "Routes/page_registry.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Settings/appearance_page.h"
#include "Settings/interface_settings_page.h"
#include "Settings/settings_hub.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Layout/page_navigator.h"
#include "UI/kit_settings.h"
#include "UI/motion_effect.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace pages {
void registerBuiltInPages();   // page_catalogue.cpp
}

namespace {

// Appends each signal to a vector it does not own, so the order of the signals can be compared as
// well. The vector must outlive the recorder, which the feedback service owns once it is set as
// the platform.
class RecordedSignals final : public FeedbackPlatform {
public:
    explicit RecordedSignals(std::vector<FeedbackSignal> *log) : _log(log) {}
    void play(FeedbackSignal signal) override { _log->push_back(signal); }

private:
    std::vector<FeedbackSignal> *_log;
};

// The default look, ergonomics and drafts, fresh preferences, the theme applied as in the app
// and the feedback signals recorded.
class LookAndErgonomics : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // These services are singletons that live as long as the process, so state left by an
        // earlier test would otherwise carry over into this one. The theme is installed after the
        // resets and therefore starts from the default look.
        animations::resetForTesting();
        ThemeController::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        StudioErgonomicsService::instance().setPlatform(std::make_unique<RecordedSignals>(&given));
        DraftAutoSaveService::instance().resetForTesting();
        AppTheme::instance().install();
        // A page that asks for the generations gets a valid, empty list.
        server.answer("GET", u"/generations"_s, ScriptedAnswer::json(200, "[]"));
    }
    void TearDown() override
    {
        // The window goes first: its pages follow the services, and the resets below would
        // otherwise reach pages that are still open.
        window.reset();
        KitSettings::instance().setReducedMotion(false);
        pages::resetForTesting();
        AppTheme::instance().clearForTesting(true);
        qApp->setStyleSheet({});
        ThemeController::instance().resetForTesting();
        // Takes the recorder out of the singleton while the vector it points to still exists; the
        // service outlives this fixture.
        StudioErgonomicsService::instance().setPlatform(nullptr);
        StudioErgonomicsService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
        animations::resetForTesting();
        BackendFixture::TearDown();
    }
    template<typename Page>
    Page *open(QSize size = QSize(900, 1000))
    {
        // Replacing the window destroys the one before it along with its pages, so a pointer from
        // an earlier open must not be used after this.
        window = std::make_unique<PageNavigator>();
        auto *page = new Page;
        window->setRootPage(page);
        showAndWait(window.get(), size);
        return page;
    }
    // Asks whether the key exists, not what it holds. That tells a default never written, or a
    // choice removed again, from a default value that was stored.
    static bool stored(const char *key) { return Preferences::instance().contains(QString::fromLatin1(key)); }

    std::vector<FeedbackSignal> given;
    std::unique_ptr<PageNavigator> window;
};

// The page's controls of one kind that show themselves as chosen, by object name.
QStringList chosen(QWidget *page, const QString &prefix)
{
    QStringList names;
    for (QWidget *w : findAll(page)) {
        // A widget without a "chosen" property gives an invalid QVariant, which reads as false, so
        // controls that merely share the prefix are left out.
        if (w->objectName().startsWith(prefix) && w->property("chosen").toBool() && isShown(w))
            names << w->objectName();
    }
    return names;
}

// Clicks the shown control of that name; the page rebuilds, so it is looked up each time.
void tap(QWidget *page, const QString &name)
{
    QWidget *target = findWidget<QWidget>(page, [&](QWidget *w) { return w->objectName() == name && isShown(w); });
    // A fatal assertion in a helper returns from the helper alone. The test is marked as failed,
    // but the caller goes on with its next line.
    ASSERT_NE(target, nullptr) << name.toStdString();
    click(target);
    pump();
}

// The colours of the preview card on show; the dark base when there is none, which no case expects.
AppColors previewColors(QWidget *page)
{
    auto *card = findWidget<_LivePreviewCard>(page, [](_LivePreviewCard *card) { return isShown(card); });
    EXPECT_NE(card, nullptr);
    return card ? card->colors() : AppColors{};
}

} // namespace

// ---- Appearance ----

TEST_F(LookAndErgonomics, CustomColoursUnmarkPresetsAndAPresetTapClearsThem)
{
    auto *page = open<AppearancePage>();
    ThemeController &theme = ThemeController::instance();
    EXPECT_EQ(chosen(page, u"preset_"_s), QStringList{u"preset_studio"_s});
    EXPECT_EQ(chosen(page, u"mode_"_s), QStringList{u"mode_dark"_s});

    tap(page, u"preset_emerald"_s);
    EXPECT_EQ(chosen(page, u"preset_"_s), QStringList{u"preset_emerald"_s});
    // QColor ignores the alpha byte of a plain RGB number and makes the colour opaque, so 0x10B981
    // can be written without one. This checks the colours applied to the app, while the chip
    // checks cover just the page.
    EXPECT_EQ(AppThemeContext::colors().primary, QColor(0x10B981));

    // A custom accent keeps the preset stored but no chip shows as chosen.
    tap(page, u"accent_4"_s);
    EXPECT_EQ(theme.presetId(), u"emerald"_s);
    EXPECT_EQ(Preferences::instance().stringValue(QString::fromLatin1(theme_keys::preset)), u"emerald"_s);
    EXPECT_TRUE(chosen(page, u"preset_"_s).isEmpty());
    EXPECT_EQ(chosen(page, u"accent_"_s), QStringList{u"accent_4"_s});
    EXPECT_EQ(previewColors(page).primary, QColor(0x8B5CF6));

    // A shade unmarks the presets too, and the accent keeps its mark.
    tap(page, u"shade_3"_s);
    EXPECT_EQ(chosen(page, u"shade_"_s), QStringList{u"shade_3"_s});
    EXPECT_EQ(chosen(page, u"accent_"_s), QStringList{u"accent_4"_s});
    EXPECT_TRUE(chosen(page, u"preset_"_s).isEmpty());
    // The shade changes the background alone as far as the marks go: accent_4 is still chosen, so
    // the two custom colours are held independently.
    EXPECT_EQ(previewColors(page).background, QColor(0x040D1A));

    // Tapping the same preset again clears both custom colours and marks it once more.
    tap(page, u"preset_emerald"_s);
    // The stored preset was emerald all along, so the mark cannot depend on the preset id alone;
    // it also needs both custom colours to be unset.
    EXPECT_EQ(chosen(page, u"preset_"_s), QStringList{u"preset_emerald"_s});
    EXPECT_TRUE(chosen(page, u"accent_"_s).isEmpty());
    EXPECT_TRUE(chosen(page, u"shade_"_s).isEmpty());
    // Clearing removes the keys instead of storing some neutral colour, so the next start finds no
    // custom colour.
    EXPECT_FALSE(stored(theme_keys::primary));
    EXPECT_FALSE(stored(theme_keys::background));
    EXPECT_EQ(previewColors(page).primary, QColor(0x10B981));
}

TEST_F(LookAndErgonomics, InLightModeAShadeIsMarkedButTheColoursStayLight)
{
    auto *page = open<AppearancePage>();
    tap(page, u"mode_light"_s);
    EXPECT_EQ(chosen(page, u"mode_"_s), QStringList{u"mode_light"_s});
    // Kept as a copy, to be compared after the shade has been tapped.
    const AppColors light = previewColors(page);
    EXPECT_EQ(light.brightness, Brightness::light);

    tap(page, u"shade_0"_s);
    EXPECT_EQ(chosen(page, u"shade_"_s), QStringList{u"shade_0"_s});
    // The controller does take the shade, here black, yet the preview and the app colours still
    // equal the light set from before. The choice is held without being applied in light mode.
    EXPECT_EQ(ThemeController::instance().customBg(), QColor(Qt::black));
    EXPECT_EQ(previewColors(page), light);
    EXPECT_EQ(AppThemeContext::colors(), light);
}

TEST_F(LookAndErgonomics, ResetAfterAnyMixLeavesDarkStudioAndNoCustomColours)
{
    auto *page = open<AppearancePage>();
    // The mix touches the mode, the preset, the accent and the shade, so reset has something to
    // undo in each of the four keys checked below.
    for (const QString &name : {u"mode_light"_s, u"preset_rose"_s, u"accent_9"_s, u"shade_5"_s, u"mode_system"_s})
        tap(page, name);
    // Shows that a key was really written; without this the check for missing keys after the reset
    // could pass on a store that was never used.
    EXPECT_TRUE(stored(theme_keys::mode));

    tap(page, u"resetToDefault"_s);
    const ThemeController &theme = ThemeController::instance();
    EXPECT_EQ(theme.mode(), ThemeMode::dark);
    EXPECT_EQ(theme.presetId(), u"studio"_s);
    EXPECT_FALSE(theme.customPrimary());
    EXPECT_FALSE(theme.customBg());
    EXPECT_EQ(chosen(page, u"mode_"_s), QStringList{u"mode_dark"_s});
    EXPECT_EQ(chosen(page, u"preset_"_s), QStringList{u"preset_studio"_s});
    EXPECT_TRUE(chosen(page, u"accent_"_s).isEmpty());
    EXPECT_TRUE(chosen(page, u"shade_"_s).isEmpty());
    // Reset leaves the keys absent instead of writing the defaults into them.
    for (const char *key : {theme_keys::mode, theme_keys::preset, theme_keys::primary, theme_keys::background})
        EXPECT_FALSE(stored(key)) << key;
    EXPECT_EQ(previewColors(page), ThemeController::instance().activeDarkColors());
}

TEST_F(LookAndErgonomics, TheChosenModeAndThePreviewButtonsChangeNothing)
{
    auto *page = open<AppearancePage>();
    QSignalSpy changes(&ThemeController::instance(), &ThemeController::changed);
    // Taken after opening, so the builds that belong to showing the page do not count.
    const int builds = page->rebuildCount();
    tap(page, u"mode_dark"_s);
    tap(page, u"previewPrimary"_s);
    tap(page, u"previewSecondary"_s);
    // Dark is already the mode, so tapping it emits no change, builds nothing and stores nothing.
    // The default therefore stays unstored until a different mode is picked.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(page->rebuildCount(), builds);
    EXPECT_FALSE(stored(theme_keys::mode));

    tap(page, u"mode_system"_s);
    EXPECT_EQ(Preferences::instance().stringValue(QString::fromLatin1(theme_keys::mode)), u"system"_s);
    EXPECT_EQ(page->rebuildCount(), builds + 1);   // the controller's change and the applied theme build once
    tap(page, u"mode_system"_s);
    // Still the one change from the first tap on system; the second tap finds the mode already
    // set.
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(LookAndErgonomics, AChangeMadeElsewhereShowsAtOnceAndTheFocusedControlKeepsTheFocus)
{
    auto *page = open<AppearancePage>();
    QWidget *chip = findByObjectName(page, u"preset_slate"_s);
    // The key press rebuilds the page, which may replace this chip. The checks after it therefore
    // go through QApplication::focusWidget() and the object name and do not use this pointer
    // again.
    chip->setFocus(Qt::TabFocusReason);
    pressKey(chip, Qt::Key_Space);
    pump();
    EXPECT_EQ(chosen(page, u"preset_"_s), QStringList{u"preset_slate"_s});
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"preset_slate"_s);
    EXPECT_TRUE(isShown(QApplication::focusWidget()));

    // No pump follows, so the page has to update within the call itself.
    ThemeController::instance().setMode(ThemeMode::light);   // as the palette's command does
    EXPECT_EQ(chosen(page, u"mode_"_s), QStringList{u"mode_light"_s});
    EXPECT_EQ(previewColors(page).brightness, Brightness::light);
}

// ---- Interface & Ergonomics ----

TEST_F(LookAndErgonomics, SwitchRowsFollowTheServiceAndCallItsSetters)
{
    // Ties one switch to its getter, setter and preference key through member pointers, so a
    // single loop can check the rows in both directions: from the click to the service, and from
    // the service to the box.
    struct Row {
        QString title;
        bool (StudioErgonomicsService::*value)() const;
        void (StudioErgonomicsService::*set)(bool);
        const char *key;
        bool initially;
    };
    const Row rows[] = {
        {u"Reduced Motion / Performance Mode"_s, &StudioErgonomicsService::reducedMotion,
         &StudioErgonomicsService::setReducedMotion, ergonomics_keys::reducedMotion, false},
        {u"Compact Asset Grid"_s, &StudioErgonomicsService::compactAssetGrid, &StudioErgonomicsService::setCompactAssetGrid,
         ergonomics_keys::compactGrid, false},
        {u"UI Sound Chimes"_s, &StudioErgonomicsService::uiSoundEffects, &StudioErgonomicsService::setUiSoundEffects,
         ergonomics_keys::soundEffects, true},
        {u"Tactile Haptic Feedback"_s, &StudioErgonomicsService::hapticFeedback, &StudioErgonomicsService::setHapticFeedback,
         ergonomics_keys::hapticFeedback, true},
        {u"Auto-Scroll to Generated Output"_s, &StudioErgonomicsService::autoScrollOutput,
         &StudioErgonomicsService::setAutoScrollOutput, ergonomics_keys::autoScroll, true},
    };
    // A stored choice of an earlier run shows once the service has loaded.
    Preferences::instance().setValue(QString::fromLatin1(ergonomics_keys::autoScroll), false);
    // The stored value above has to be written before this line, since the service must be loaded
    // by the time the page is open.
    auto *page = open<InterfaceSettingsPage>();
    auto &ergonomics = StudioErgonomicsService::instance();
    ASSERT_TRUE(ergonomics.loaded());
    for (const Row &row : rows) {
        auto *box = findWidget<QCheckBox>(page, [&](QCheckBox *b) { return b->accessibleName() == row.title; });
        ASSERT_NE(box, nullptr) << row.title.toStdString();
        // Auto-scroll defaults to true but was stored as false above, so its box has to start
        // unchecked. The comparison is between pointers, not texts; it works because the row holds
        // the very same key constant.
        const bool before = row.key == ergonomics_keys::autoScroll ? false : row.initially;
        EXPECT_EQ(box->isChecked(), before) << row.title.toStdString();
        click(box);
        EXPECT_EQ((ergonomics.*row.value)(), !before) << row.title.toStdString();
        // The fallback passed is the opposite of the expected value, so a key that was not written
        // makes the check fail. For reduced motion, before is false: a missing key would read
        // false where true is expected.
        EXPECT_EQ(Preferences::instance().boolValue(QString::fromLatin1(row.key), before), !before) << row.title.toStdString();
        (ergonomics.*row.set)(before);   // a change made elsewhere
        // Read straight after the setter, without an event loop turn. Setting the old value back
        // also leaves the next row with its starting state.
        EXPECT_EQ(box->isChecked(), before) << row.title.toStdString();
    }
}

TEST_F(LookAndErgonomics, TheCompactSwitchSwapsThePreviewInTheSameRebuild)
{
    auto *page = open<InterfaceSettingsPage>();
    // A QPointer turns null when its widget is destroyed, which makes the removal of the old
    // preview testable. A raw pointer would be left dangling after the click.
    QPointer<QWidget> spacious = page->preview();
    ASSERT_NE(spacious, nullptr);
    EXPECT_EQ(spacious->objectName(), u"spaciousPreview"_s);
    EXPECT_NE(findLabel(spacious, u"PREVIEW: SPACIOUS CARD VIEW"_s), nullptr);
    EXPECT_NE(findLabel(spacious, u"YouTube Tech Script"_s), nullptr);

    auto *box = findWidget<QCheckBox>(page, [](QCheckBox *b) { return b->accessibleName() == u"Compact Asset Grid"_s; });
    click(box);
    // No event loop turn in between: the old preview is gone and the compact row is there.
    EXPECT_TRUE(spacious.isNull());
    ASSERT_NE(page->preview(), nullptr);
    EXPECT_EQ(page->preview()->objectName(), u"compactPreview"_s);
    EXPECT_NE(findLabel(page->preview(), u"PREVIEW: HIGH DENSITY COMPACT ROW"_s), nullptr);
    EXPECT_NE(findLabel(page->preview(), u"Script"_s), nullptr);
    pump();
    EXPECT_TRUE(isShown(page->preview()));

    // The way back is driven by the service instead of the box and has to swap the preview just as
    // directly.
    StudioErgonomicsService::instance().setCompactAssetGrid(false);
    EXPECT_EQ(page->preview()->objectName(), u"spaciousPreview"_s);
}

TEST_F(LookAndErgonomics, TheDraftSwitchFollowsTheDraftServiceAndDropsPendingSaves)
{
    // Turned off in an earlier run: shown off once the draft service has loaded.
    Preferences::instance().setValue(DraftAutoSaveService::enabledKey, false);
    auto *page = open<InterfaceSettingsPage>();
    auto &drafts = DraftAutoSaveService::instance();
    // The draft service may finish loading after the page is shown, so the box is not read until
    // it has.
    ASSERT_TRUE(waitUntil([&] { return drafts.isLoaded(); }));
    auto *box = findWidget<QCheckBox>(page, [](QCheckBox *b) {
        return b->accessibleName() == u"Instant Auto-Save & Crash Recovery"_s;
    });
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());

    click(box);
    pump();
    EXPECT_TRUE(drafts.isEnabled());
    // Read with false as the fallback, so true can come from the store alone.
    EXPECT_TRUE(Preferences::instance().boolValue(DraftAutoSaveService::enabledKey, false));
    EXPECT_TRUE(box->isChecked());

    drafts.autoSave(u"script"_s, u"an unsaved hook"_s);
    // Makes sure a save is really waiting; otherwise the check after the click would pass without
    // anything having been dropped.
    ASSERT_TRUE(drafts.hasPending(u"script"_s));
    click(box);
    pump();
    EXPECT_FALSE(drafts.isEnabled());
    EXPECT_FALSE(drafts.hasPending(u"script"_s));
    EXPECT_FALSE(box->isChecked());
}

TEST_F(LookAndErgonomics, TheTestButtonsGiveOnlyTheSignalsTheSwitchesAllow)
{
    using Signals = std::vector<FeedbackSignal>;
    struct Case {
        bool haptics;
        bool sounds;
        Signals chime;
        Signals haptic;
    };
    // The shorter lists are not simply the first one with signals struck out. With haptics off and
    // sounds on, Test Chime gives alertSound alone, without the clickSound it gives when both are
    // on, while Test Haptics gives clickSound. With both off, neither button gives anything.
    const Case cases[] = {
        {true, true,
         {FeedbackSignal::selectionClick, FeedbackSignal::alertSound, FeedbackSignal::mediumImpact, FeedbackSignal::clickSound},
         {FeedbackSignal::selectionClick, FeedbackSignal::mediumImpact, FeedbackSignal::clickSound}},
        {false, true, {FeedbackSignal::alertSound}, {FeedbackSignal::clickSound}},
        {true, false, {FeedbackSignal::selectionClick, FeedbackSignal::mediumImpact},
         {FeedbackSignal::selectionClick, FeedbackSignal::mediumImpact}},
        {false, false, {}, {}},
    };
    auto *page = open<InterfaceSettingsPage>();
    auto &ergonomics = StudioErgonomicsService::instance();
    for (const Case &c : cases) {
        ergonomics.setHapticFeedback(c.haptics);
        ergonomics.setUiSoundEffects(c.sounds);
        // Emptied after both setters have run, so whatever changing a switch may signal is not
        // counted as coming from the button.
        given.clear();
        click(findButton(page, u"Test Chime"_s));
        EXPECT_EQ(given, c.chime) << c.haptics << c.sounds;
        given.clear();
        click(findButton(page, u"Test Haptics"_s));
        EXPECT_EQ(given, c.haptic) << c.haptics << c.sounds;
    }
    // The desktop's own platform, with no audio device here: nothing plays and nothing fails.
    ergonomics.setPlatform(nullptr);
    ergonomics.setHapticFeedback(true);
    ergonomics.setUiSoundEffects(true);
    click(findButton(page, u"Test Chime"_s));
    click(findButton(page, u"Test Haptics"_s));
    pump(50);
    EXPECT_TRUE(isShown(page));
}

// ---- In the settings hub ----

TEST_F(LookAndErgonomics, TheHubOpensBothPagesInItsPaneAndPushedEachWithABackArrowThatClosesIt)
{
    // The hub opens pages through the registry, so it has to be filled before a tile is tapped;
    // TearDown empties it again.
    pages::registerBuiltInPages();
    KitSettings::instance().setReducedMotion(true);   // pages come and go without their transitions
    struct Case {
        QString tile;
        QString page;
    };
    const Case cases[] = {{u"Appearance"_s, u"AppearancePage"_s}, {u"Interface & Ergonomics"_s, u"InterfaceSettingsPage"_s}};
    for (const Case &c : cases) {
        const int index = settings::_tileIndex(c.tile);
        ASSERT_TRUE(settings::isOffered(index)) << c.tile.toStdString();

        // Each case starts with a new window and hub, so a pane or pushed page of the case before
        // cannot affect it.
        window = std::make_unique<PageNavigator>();
        window->setRootPage(new SettingsPage);
        showAndWait(window.get(), QSize(1440, 900));
        auto *hub = qobject_cast<SettingsPage *>(window->topPage());
        // The flag selects how the page opens: true puts it in the hub's pane, as here in the 1440
        // wide window, and false further down pushes it over the hub in the 700 wide one.
        hub->_onTileTap(index, true);
        pump();
        ASSERT_NE(hub->pane(), nullptr);
        QWidget *inPane = hub->pane()->topPage();
        ASSERT_EQ(inPane->objectName(), c.page);
        // The pane's first page closes the pane with its arrow.
        auto *back = findByObjectName<QToolButton>(inPane, u"backButton"_s);
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(isShown(back)) << c.tile.toStdString();
        // This closes the pane, so inPane and back must not be used afterwards; back is looked up
        // afresh for the pushed page.
        click(back);
        pump();
        EXPECT_EQ(hub->pane(), nullptr) << c.tile.toStdString();

        window->resize(700, 900);
        pump();
        hub->_onTileTap(index, false);
        pump();
        // A pushed page sits inside the error boundary that navigation wraps it in.
        QWidget *pushed = findByObjectName(window->topPage(), c.page);
        ASSERT_NE(pushed, nullptr) << c.tile.toStdString();
        back = findByObjectName<QToolButton>(pushed, u"backButton"_s);
        EXPECT_TRUE(isShown(back)) << c.tile.toStdString();
        click(back);
        pump();
        // The same hub object is on top again: going back removed the pushed page and did not
        // build a new hub.
        EXPECT_EQ(window->topPage(), hub);
    }
}

TEST_F(LookAndErgonomics, TheAppearanceBlocksFadeInOnceUnlessMotionIsReduced)
{
    // Lists the blocks that carry a MotionEffect at this moment. A block that is missing, hidden
    // or has another effect or none is skipped, so the size of 6 below means that each listed name
    // was found fading.
    const auto fading = [](QWidget *page) {
        QStringList names;
        for (const QString &name : {u"mode_system"_s, u"preset_studio"_s, u"accentCard"_s, u"shadeCard"_s, u"livePreview"_s,
                                    u"resetToDefault"_s}) {
            QWidget *block = findWidget<QWidget>(page, [&](QWidget *w) { return w->objectName() == name && isShown(w); });
            if (block && qobject_cast<MotionEffect *>(block->graphicsEffect()))
                names << name;
        }
        return names;
    };
    auto *page = open<AppearancePage>();
    // Counted right after opening, while the entrance effects are still attached to the blocks.
    EXPECT_EQ(fading(page).size(), 6);
    // A rebuild during or after the entrance brings no second one.
    ThemeController::instance().setPreset(u"amber"_s);
    // Read without a pump: the preset change has already replaced the blocks, and the new ones
    // carry no effect.
    EXPECT_TRUE(fading(page).isEmpty());

    KitSettings::instance().setReducedMotion(true);
    // Needs a new page, because the first one has already had its entrance and would show no
    // effect whatever the motion setting.
    page = open<AppearancePage>();
    EXPECT_TRUE(fading(page).isEmpty());
}

TEST_F(LookAndErgonomics, ASwitchThatCannotBeStoredStaysFlippedForTheRun)
{
    auto *page = open<InterfaceSettingsPage>();
    QTemporaryDir dir;
    // A folder where the preference file should be cannot be written.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"blocked"_s)));
    // Done after the page has opened, so the switches start from the values loaded earlier and
    // just the writes caused by the clicks meet the blocked path.
    Preferences::instance().reopen(dir.filePath(u"blocked"_s));
    for (const QString &title : {u"Reduced Motion / Performance Mode"_s, u"Instant Auto-Save & Crash Recovery"_s}) {
        auto *box = findWidget<QCheckBox>(page, [&](QCheckBox *b) { return b->accessibleName() == title; });
        const bool before = box->isChecked();
        click(box);
        pump();
        EXPECT_EQ(box->isChecked(), !before) << title.toStdString();
    }
    // The services themselves hold the flipped values, not just the boxes: one switch goes from
    // off to on, the other from on to off, so both directions hold without a working store.
    EXPECT_TRUE(StudioErgonomicsService::instance().reducedMotion());
    EXPECT_FALSE(DraftAutoSaveService::instance().isEnabled());
}
