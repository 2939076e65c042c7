#pragma once

#include "Theme/app_colors.h"
#include "Theme/app_style_sheet.h"
#include "Theme/app_typography.h"

#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

class QApplication;

// What Qt paints with for one colour set: the palette and the one style sheet of the whole
// application, and the colour set itself for custom-painted widgets.
struct AppThemeData {
    AppColors colors;
    QPalette palette;
    QString styleSheet;
};

// Turns colour sets into themes and keeps the active one applied to the application.
class AppTheme final : public QObject {
    Q_OBJECT
public:
    static AppTheme &instance();

    static AppThemeData dark();    // from ThemeController::activeDarkColors
    static AppThemeData light();   // from ThemeController::activeLightColors
    static AppThemeData build(const AppColors &colors);

    // Loads the fonts, applies the theme of the controller's mode and re-applies it on every
    // change of the controller. Safe to call more than once. With Rules::firstScreen the sheet
    // holds the first screen's rules alone and its images are not written until completeSheet():
    // a first frame need not parse the rules of screens it does not show.
    void install(app_style_sheet::Rules rules = app_style_sheet::Rules::all);
    // Applies the whole sheet where only the first screen's is in; does nothing otherwise.
    void completeSheet();
    bool hasWholeSheet() const { return !_firstScreenOnly; }
    // Applies one theme to the application now (the gallery switches themes this way).
    void apply(const AppThemeData &theme);
    // The theme that the controller's mode selects now; system follows the desktop.
    static AppThemeData current();
    // The application's default font: Inter at 14 logical pixels.
    static void applyBaseFont();
    // The desktop portal's colour scheme once it has stated one, else the desktop's palette as
    // it was before the first theme was applied.
    static bool systemPrefersDark();

    const std::optional<AppColors> &activeColors() const { return _active; }
    // Forgets the applied theme; with `uninstall` also stops following the controller.
    void clearForTesting(bool uninstall = false);

Q_SIGNALS:
    // After a theme has been applied; custom-painted widgets repaint.
    void applied();

private:
    AppTheme() = default;
    // In the system mode, listens to the desktop's colour scheme from then on.
    void followDesktopScheme();

    bool _installed = false;
    bool _firstScreenOnly = false;
    bool _followingDesktop = false;
    QMetaObject::Connection _following;
    std::optional<AppColors> _active;
};

// The colour set and coloured text styles that screens read.
class AppThemeContext {
public:
    // The active colour set; the dark base when no theme has been applied.
    static AppColors colors(const QObject *context = nullptr);
    static AppTextStyles text(const QObject *context = nullptr);
};
