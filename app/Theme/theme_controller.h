#pragma once

#include "Theme/app_colors.h"

#include <QCoroTask>
#include <QObject>

#include <optional>
#include <vector>

enum class ThemeMode { system, light, dark };

// A named colour preset of the appearance page.
struct AppThemePreset {
    QString id;
    QString name;
    QString description;
    QColor primary;
    QColor secondary;
    QColor background;
    QColor surface;
    QColor border;
};

namespace theme_keys {
inline constexpr char mode[] = "vantrelai_theme_mode";
inline constexpr char preset[] = "vantrelai_theme_preset";
inline constexpr char primary[] = "vantrelai_theme_primary";
inline constexpr char background[] = "vantrelai_theme_bg";
} // namespace theme_keys

// The colour maths of the controller, free of any state so that it can be tested by tables.
namespace theme_derivation {
// The preset with this id, or the first ("studio") when none has it.
const AppThemePreset &presetOrDefault(const QString &presetId);
AppColors darkColors(const QString &presetId, std::optional<QColor> customPrimary, std::optional<QColor> customBg);
AppColors lightColors(const QString &presetId, std::optional<QColor> customPrimary);
QString modeName(ThemeMode mode);
// "system", "light" or "dark" exactly; anything else is dark.
ThemeMode modeFromName(const QString &name);
} // namespace theme_derivation

// The process-wide appearance choice: mode, preset and custom colours, kept in the preferences.
// Every setter changes the fields and notifies before it writes, so screens follow at once.
class ThemeController final : public QObject {
    Q_OBJECT
public:
    static ThemeController &instance();
    static const std::vector<AppThemePreset> &presets();

    // Loads the stored choice once; later calls do nothing. Never fails.
    QCoro::Task<> init();

    ThemeMode mode() const { return _mode; }
    QString presetId() const { return _presetId; }
    std::optional<QColor> customPrimary() const { return _customPrimary; }
    std::optional<QColor> customBg() const { return _customBg; }
    bool loaded() const { return _loaded; }

    void setMode(ThemeMode mode);
    void setPreset(const QString &presetId);
    void setCustomPrimary(const QColor &color);
    void setCustomBg(const QColor &color);
    void resetToDefault();

    AppColors activeDarkColors() const;
    AppColors activeLightColors() const;

    // Forgets everything in memory (tests start each case from the initial values).
    void resetForTesting();

Q_SIGNALS:
    void changed();

private:
    ThemeController();
    void loadStored();

    ThemeMode _mode = ThemeMode::dark;
    QString _presetId;
    std::optional<QColor> _customPrimary;
    std::optional<QColor> _customBg;
    bool _loaded = false;
};
