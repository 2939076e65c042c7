/*
 * Holds the appearance choice (mode, preset, optional custom colours) in one object and turns it
 * into colour sets on request. init() fills the fields from the preferences; the setters change
 * them, emit changed() and then try to store them. No derived colours are kept: activeDarkColors()
 * and activeLightColors() work them out from the current fields through theme_derivation at each
 * call, so a listener of changed() has to ask for them again. Until init() has run, the fields
 * hold the built-in defaults.
 */
#include "Theme/theme_controller.h"

#include "Services/Storage/preferences.h"
#include "engine/log.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kDefaultPreset = "studio";

// The preset table gives plain RGB, so full alpha is put in: 0xF43F5E becomes 0xFFF43F5E.
QColor hex(quint32 rgb) { return color_math::fromArgb(0xFF000000u | rgb); }

std::vector<AppThemePreset> makePresets()
{
    return {
        {u"studio"_s, u"Vantrel AI"_s,
         u"Signature VantrelAI logo gradient (coral rose to magenta on deep carbon)"_s,
         hex(0xF43F5E), hex(0xBE3DDC), hex(0x0B0C0E), hex(0x171920), hex(0x232631)},
        {u"obsidian"_s, u"Obsidian"_s, u"Deep carbon canvas with high-contrast titanium accents"_s,
         hex(0xE2E8F0), hex(0x94A3B8), hex(0x08090A), hex(0x121316), hex(0x1F2126)},
        {u"slate"_s, u"Cool Slate"_s, u"Technical steel and cool slate — calm and focused"_s,
         hex(0x60A5FA), hex(0x93C5FD), hex(0x0B0F14), hex(0x121820), hex(0x1E2836)},
        {u"cyberpunk"_s, u"Midnight Electric"_s,
         u"Deep nocturnal blue with sapphire highlights — restrained and sleek"_s,
         hex(0x3B82F6), hex(0x60A5FA), hex(0x090D16), hex(0x101726), hex(0x1C283F)},
        {u"emerald"_s, u"Emerald"_s, u"Deep spruce and pine with balanced emerald accents"_s,
         hex(0x10B981), hex(0x34D399), hex(0x070E0B), hex(0x101B15), hex(0x1D3026)},
        {u"amber"_s, u"Amber"_s, u"Warm bronze and brass on charcoal"_s,
         hex(0xD97706), hex(0xF59E0B), hex(0x0E0C09), hex(0x181510), hex(0x2C251C)},
        {u"rose"_s, u"Rose"_s, u"Subtle editorial wine and dusted rose"_s,
         hex(0xE11D48), hex(0xFB7185), hex(0x0E080A), hex(0x1A1014), hex(0x331F27)},
        {u"minimal"_s, u"Monochrome"_s, u"Pure architectural greyscale — distraction-free"_s,
         hex(0xCBD5E1), hex(0x94A3B8), hex(0x0A0A0B), hex(0x141416), hex(0x242428)},
    };
}

// Empty when the key is absent or its value is not an integer, so the caller keeps what it has
// instead of taking a wrong colour.
std::optional<QColor> storedColor(const Preferences &prefs, const QString &key)
{
    if (!prefs.contains(key))
        return std::nullopt;
    bool ok = false;
    const qlonglong value = prefs.value(key).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Keeps the low 32 bits, so a colour stored as a signed 32-bit number reads the same: -770210
    // and 4294197086 both give 0xFFF43F5E.
    return color_math::fromArgb(quint32(quint64(value) & 0xFFFFFFFFu));
}

// Storage errors in setters are ignored: the new value stays in force for this run.
template<typename Write>
void tryWrite(Write &&write)
{
    // Preferences::instance() is called inside the try as well, so a failure to open the storage
    // is swallowed like a failed write.
    try {
        write(Preferences::instance());
    } catch (const std::exception &) {
    }
}

} // namespace

namespace theme_derivation {

const AppThemePreset &presetOrDefault(const QString &presetId)
{
    const auto &all = ThemeController::presets();
    for (const auto &preset : all) {
        if (preset.id == presetId)
            return preset;
    }
    // The fallback is the first entry, so "studio" has to stay at the head of makePresets(), which
    // must not be empty. The reference stays valid because the list is a static that is never
    // changed.
    return all.front();
}

// A custom primary replaces the preset's in primary, primaryDark and accent, while the secondary
// colour and the gradient's end stay the preset's. A custom background changes only background and
// surface.
AppColors darkColors(const QString &presetId, std::optional<QColor> customPrimary, std::optional<QColor> customBg)
{
    const AppThemePreset &preset = presetOrDefault(presetId);
    const QColor primary = customPrimary.value_or(preset.primary);
    AppColors::Changes changes;
    changes.background = customBg.value_or(preset.background);
    // With a custom background the preset's surface might not suit it, so the surface is derived
    // from it with a 4% white layer. Cards and their borders still come from the preset.
    changes.surface = customBg ? color_math::blendOver(color_math::withOpacity(Qt::white, 0.04), *customBg)
                               : preset.surface;
    changes.card = preset.surface;
    changes.cardBorder = preset.border;
    changes.secondary = preset.secondary;
    changes.accentGradientEnd = preset.secondary;
    changes.primary = primary;
    changes.primaryDark = primary;
    changes.accent = primary;
    return AppColors::darkBase().copyWith(changes);
}

// Only the primary colour is carried over: the presets' backgrounds, surfaces and borders are dark
// ones, so the light base keeps its own.
AppColors lightColors(const QString &presetId, std::optional<QColor> customPrimary)
{
    const QColor primary = customPrimary.value_or(presetOrDefault(presetId).primary);
    AppColors::Changes changes;
    changes.primary = primary;
    changes.primaryDark = primary;
    changes.accent = primary;
    return AppColors::lightBase().copyWith(changes);
}

// These names are what the preferences store, and modeFromName must read each of them back to the
// same mode; change both together.
QString modeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system: return u"system"_s;
    case ThemeMode::light: return u"light"_s;
    case ThemeMode::dark: break;
    }
    return u"dark"_s;
}

ThemeMode modeFromName(const QString &name)
{
    if (name == u"system"_s)
        return ThemeMode::system;
    if (name == u"light"_s)
        return ThemeMode::light;
    return ThemeMode::dark;
}

} // namespace theme_derivation

ThemeController::ThemeController()
    : _presetId(QString::fromLatin1(kDefaultPreset))
{
}

ThemeController &ThemeController::instance()
{
    // Never deleted, so objects torn down late at exit can still reach it.
    static ThemeController *controller = new ThemeController;   // lives for the process
    return *controller;
}

const std::vector<AppThemePreset> &ThemeController::presets()
{
    static const std::vector<AppThemePreset> list = makePresets();
    return list;
}

QCoro::Task<> ThemeController::init()
{
    if (_loaded)
        co_return;
    // Nothing is awaited, so the load is done within this call. The flag is set even if the read
    // failed, which means a failed load is not tried again.
    loadStored();
    _loaded = true;
}

// Writes the fields directly instead of through the setters: setPreset() would clear the stored
// custom colours, and each setter would write back what was just read. Listeners get one changed()
// after all four keys.
void ThemeController::loadStored()
{
    try {
        const Preferences &prefs = Preferences::instance();
        if (!prefs.isReadable())
            return;   // keeps the defaults; counts as loaded
        const QString modeKey = QString::fromLatin1(theme_keys::mode);
        if (prefs.contains(modeKey))
            _mode = theme_derivation::modeFromName(prefs.stringValue(modeKey));
        const QString presetKey = QString::fromLatin1(theme_keys::preset);
        // The id is not checked here; an unknown one is resolved to the first preset when colours
        // are derived.
        if (prefs.contains(presetKey))
            _presetId = prefs.stringValue(presetKey);
        if (auto primary = storedColor(prefs, QString::fromLatin1(theme_keys::primary)))
            _customPrimary = primary;
        if (auto bg = storedColor(prefs, QString::fromLatin1(theme_keys::background)))
            _customBg = bg;
        Q_EMIT changed();
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << u"Could not read the stored theme: "_s
                                              + QString::fromUtf8(e.what());
    }
}

void ThemeController::setMode(ThemeMode mode)
{
    // Choosing the current mode again neither notifies nor writes.
    if (mode == _mode)
        return;
    _mode = mode;
    Q_EMIT changed();
    tryWrite([&](Preferences &p) { p.setValue(QString::fromLatin1(theme_keys::mode), theme_derivation::modeName(mode)); });
}

void ThemeController::setPreset(const QString &presetId)
{
    _presetId = presetId;
    // A preset replaces earlier custom colours, in memory and in the storage. If their keys stayed
    // stored, the next start would lay them over the new preset.
    _customPrimary.reset();
    _customBg.reset();
    Q_EMIT changed();
    tryWrite([&](Preferences &p) {
        p.setValue(QString::fromLatin1(theme_keys::preset), presetId);
        p.remove(QString::fromLatin1(theme_keys::primary));
        p.remove(QString::fromLatin1(theme_keys::background));
    });
}

void ThemeController::setCustomPrimary(const QColor &color)
{
    _customPrimary = color;
    Q_EMIT changed();
    tryWrite([&](Preferences &p) {
        // Stored as a 64-bit integer because an opaque colour does not fit a signed 32-bit one:
        // 0xFFF43F5E is 4294197086, above 2147483647.
        p.setValue(QString::fromLatin1(theme_keys::primary), qlonglong(color_math::toArgb(color)));
    });
}

void ThemeController::setCustomBg(const QColor &color)
{
    _customBg = color;
    Q_EMIT changed();
    tryWrite([&](Preferences &p) {
        p.setValue(QString::fromLatin1(theme_keys::background), qlonglong(color_math::toArgb(color)));
    });
}

void ThemeController::resetToDefault()
{
    _presetId = QString::fromLatin1(kDefaultPreset);
    _customPrimary.reset();
    _customBg.reset();
    _mode = ThemeMode::dark;
    Q_EMIT changed();
    tryWrite([](Preferences &p) {
        // The keys are removed rather than set to the defaults, so the next load finds none of
        // them and keeps the built-in values.
        p.remove(QString::fromLatin1(theme_keys::mode));
        p.remove(QString::fromLatin1(theme_keys::preset));
        p.remove(QString::fromLatin1(theme_keys::primary));
        p.remove(QString::fromLatin1(theme_keys::background));
    });
}

AppColors ThemeController::activeDarkColors() const
{
    return theme_derivation::darkColors(_presetId, _customPrimary, _customBg);
}

AppColors ThemeController::activeLightColors() const
{
    return theme_derivation::lightColors(_presetId, _customPrimary);
}

// Neither emits changed() nor touches the preferences. Clearing _loaded lets the next init() read
// the storage again.
void ThemeController::resetForTesting()
{
    _mode = ThemeMode::dark;
    _presetId = QString::fromLatin1(kDefaultPreset);
    _customPrimary.reset();
    _customBg.reset();
    _loaded = false;
}
