/*
 * Looks a role up in the active colour set at the moment of the call, so a widget that asks on
 * each paint follows theme changes.
 */
#include "Theme/color_role.h"

#include "Theme/app_theme.h"

QColor colorFor(ColorRole role)
{
    // colors() returns by value; binding it to a const reference keeps that copy alive until the
    // function returns.
    const AppColors &c = AppThemeContext::colors();
    switch (role) {
    case ColorRole::background: return c.background;
    case ColorRole::surface: return c.surface;
    case ColorRole::surfaceElevated: return c.surfaceElevated;
    case ColorRole::card: return c.card;
    case ColorRole::cardBorder: return c.cardBorder;
    case ColorRole::primary: return c.primary;
    case ColorRole::primaryDark: return c.primaryDark;
    case ColorRole::secondary: return c.secondary;
    case ColorRole::accent: return c.accent;
    case ColorRole::accentGradientEnd: return c.accentGradientEnd;
    case ColorRole::textPrimary: return c.textPrimary;
    case ColorRole::textSecondary: return c.textSecondary;
    case ColorRole::textTertiary: return c.textTertiary;
    case ColorRole::textOnPrimary: return c.textOnPrimary;
    case ColorRole::success: return c.success;
    case ColorRole::warning: return c.warning;
    case ColorRole::error: return c.error;
    case ColorRole::info: return c.info;
    case ColorRole::divider: return c.divider;
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new role lacks its case.
    return c.textPrimary;
}
