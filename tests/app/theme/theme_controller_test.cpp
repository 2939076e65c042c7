/*
 * Checks how the theme controller loads its choices from the preferences, stores and announces
 * changes, and falls back to defaults. Controller and preferences are single instances for the
 * whole process, so the fixture gives them a fresh file and a reset before each test. Stored
 * values must be written before load(), because a loaded controller does not read again. Signal
 * spies count the notifications.
 */
#include "Services/Storage/preferences.h"
#include "Theme/theme_controller.h"
#include "support/task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using color_math::fromArgb;

namespace {

// Taken from the controller's own key names, so the tests write where the controller reads.
const QString kMode = QString::fromLatin1(theme_keys::mode);
const QString kPreset = QString::fromLatin1(theme_keys::preset);
const QString kPrimary = QString::fromLatin1(theme_keys::primary);
const QString kBg = QString::fromLatin1(theme_keys::background);

// Leaves the controller reset but not loaded: each test calls load() itself, after storing what it
// wants found.
class ThemeControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The new file is opened before clear(), so clearing does not empty whichever store was
        // open until then.
        prefs().reopen(dir.filePath(u"preferences.ini"_s));
        prefs().clear();
        controller().resetForTesting();
    }
    static Preferences &prefs() { return Preferences::instance(); }
    static ThemeController &controller() { return ThemeController::instance(); }
    // init() is a task; running it to its end here lets a test check the result on the next line.
    void load() { testing_support::runTask(controller().init()); }

    QTemporaryDir dir;
};

TEST_F(ThemeControllerTest, NothingStoredGivesTheDarkStudioLook)
{
    // The spy must exist before load(), or the one notification would be missed.
    QSignalSpy spy(&controller(), &ThemeController::changed);
    load();
    EXPECT_TRUE(controller().loaded());
    EXPECT_EQ(controller().mode(), ThemeMode::dark);
    EXPECT_EQ(controller().presetId(), u"studio"_s);
    EXPECT_FALSE(controller().customPrimary());
    EXPECT_FALSE(controller().customBg());
    EXPECT_EQ(spy.count(), 1);   // one notification once loaded
}

TEST_F(ThemeControllerTest, StoredModeTextsAreMatchedExactly)
{
    struct Case { QString stored; ThemeMode mode; };
    // The match is case-sensitive: "System" is not "system". An unknown or empty text gives dark
    // rather than an error.
    const Case cases[] = {
        {u"system"_s, ThemeMode::system}, {u"light"_s, ThemeMode::light}, {u"dark"_s, ThemeMode::dark},
        {u"System"_s, ThemeMode::dark}, {u"LIGHT"_s, ThemeMode::dark}, {u""_s, ThemeMode::dark}, {u"auto"_s, ThemeMode::dark},
    };
    for (const auto &c : cases) {
        // Without this reset the second case would still show the first one's mode, as init()
        // reads once.
        controller().resetForTesting();
        prefs().setValue(kMode, c.stored);
        load();
        EXPECT_EQ(controller().mode(), c.mode) << c.stored.toStdString();
    }
}

TEST_F(ThemeControllerTest, LoadsPresetAndCustomColoursFromTheirIntegers)
{
    prefs().setValue(kPreset, u"emerald"_s);
    // Colours are stored as ARGB integers. 0xFF7C3AED is 4286331629, more than a signed 32-bit
    // integer holds, hence the 64-bit type.
    prefs().setValue(kPrimary, qlonglong(0xFF7C3AED));
    prefs().setValue(kBg, qlonglong(0x80202020));
    load();
    EXPECT_EQ(controller().presetId(), u"emerald"_s);
    ASSERT_TRUE(controller().customPrimary());
    EXPECT_EQ(color_math::toArgb(*controller().customPrimary()), 0xFF7C3AEDu);
    ASSERT_TRUE(controller().customBg());
    EXPECT_EQ(color_math::toArgb(*controller().customBg()), 0x80202020u);
    // The custom primary wins over emerald's own #10B981.
    EXPECT_EQ(color_math::hexText(controller().activeDarkColors().primary), u"#7C3AED"_s);
}

TEST_F(ThemeControllerTest, UnknownStoredPresetStaysSelectedWithStudioColours)
{
    prefs().setValue(kPreset, u"vaporwave"_s);
    load();
    // The stored id is kept as it is; the fallback to studio happens when the colours are derived.
    EXPECT_EQ(controller().presetId(), u"vaporwave"_s);
    EXPECT_EQ(controller().activeDarkColors(), theme_derivation::darkColors(u"studio"_s, std::nullopt, std::nullopt));
}

TEST_F(ThemeControllerTest, SecondInitDoesNotReadAgain)
{
    load();
    // Changed behind the controller's back, so a second read would show up as light mode.
    prefs().setValue(kMode, u"light"_s);
    QSignalSpy spy(&controller(), &ThemeController::changed);
    load();
    EXPECT_EQ(controller().mode(), ThemeMode::dark);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(ThemeControllerTest, SettersNotifyAndStore)
{
    load();
    QSignalSpy spy(&controller(), &ThemeController::changed);
    controller().setMode(ThemeMode::light);
    EXPECT_EQ(prefs().stringValue(kMode), u"light"_s);
    controller().setCustomPrimary(fromArgb(0xFF112233));
    controller().setCustomBg(fromArgb(0xFF202020));
    EXPECT_EQ(prefs().value(kPrimary).toLongLong(), qlonglong(0xFF112233));
    EXPECT_EQ(prefs().value(kBg).toLongLong(), qlonglong(0xFF202020));
    // One notification for each of the three setters.
    EXPECT_EQ(spy.count(), 3);

    // The same mode again does nothing at all.
    prefs().remove(kMode);
    // With the key removed first, a needless write would show, because the key would be back.
    controller().setMode(ThemeMode::light);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_FALSE(prefs().contains(kMode));

    // Back from storage in a new run.
    controller().resetForTesting();
    // The mode key was removed above and has to be put back; the two colours are still stored from
    // their setters.
    prefs().setValue(kMode, u"light"_s);
    load();
    EXPECT_EQ(controller().mode(), ThemeMode::light);
    EXPECT_EQ(color_math::toArgb(*controller().customPrimary()), 0xFF112233u);
    EXPECT_EQ(color_math::hexText(controller().activeDarkColors().background), u"#202020"_s);
}

TEST_F(ThemeControllerTest, ChoosingAPresetClearsCustomColoursInMemoryAndStorage)
{
    load();
    controller().setCustomPrimary(fromArgb(0xFF112233));
    controller().setCustomBg(fromArgb(0xFF202020));
    // Created after the custom colours are set, so it counts setPreset() alone: one notification,
    // though the preset and both colours change.
    QSignalSpy spy(&controller(), &ThemeController::changed);
    controller().setPreset(u"emerald"_s);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(controller().customPrimary());
    EXPECT_FALSE(controller().customBg());
    EXPECT_FALSE(prefs().contains(kPrimary));
    EXPECT_FALSE(prefs().contains(kBg));
    EXPECT_EQ(prefs().stringValue(kPreset), u"emerald"_s);
    EXPECT_EQ(color_math::hexText(controller().activeDarkColors().primary), u"#10B981"_s);
    // Also when the preset is already the current one.
    controller().setPreset(u"emerald"_s);
    // Unlike setting the same mode, choosing the same preset notifies again.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ThemeControllerTest, ResetTurnsALightUserBackToDarkAndRemovesTheKeys)
{
    load();
    controller().setMode(ThemeMode::light);
    controller().setPreset(u"rose"_s);
    // Set after the preset, since choosing a preset would clear it.
    controller().setCustomPrimary(fromArgb(0xFF112233));
    controller().resetToDefault();
    EXPECT_EQ(controller().mode(), ThemeMode::dark);
    EXPECT_EQ(controller().presetId(), u"studio"_s);
    EXPECT_FALSE(controller().customPrimary());
    // The keys are removed, not overwritten with defaults, so the next load finds nothing stored.
    for (const QString &key : {kMode, kPreset, kPrimary, kBg})
        EXPECT_FALSE(prefs().contains(key)) << key.toStdString();
}

TEST_F(ThemeControllerTest, UnwritableStoreKeepsTheNewValueForTheRun)
{
    load();
    const QString blocked = dir.filePath(u"blocked"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    // A folder where the file should be cannot be written.
    prefs().reopen(blocked);
    // The value in memory must change even though it cannot be saved, and no exception may reach
    // the caller.
    EXPECT_NO_THROW(controller().setMode(ThemeMode::light));
    EXPECT_EQ(controller().mode(), ThemeMode::light);
    EXPECT_NO_THROW(controller().setPreset(u"slate"_s));
    EXPECT_EQ(controller().presetId(), u"slate"_s);
}

} // namespace
