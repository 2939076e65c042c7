#pragma once

#include <QColor>

// Which colour of the active theme a widget paints with; lets custom-painted widgets follow
// theme changes without keeping a colour of their own.
enum class ColorRole {
    background, surface, surfaceElevated, card, cardBorder, primary, primaryDark, secondary,
    accent, accentGradientEnd, textPrimary, textSecondary, textTertiary, textOnPrimary, success,
    warning, error, info, divider,
};
QColor colorFor(ColorRole role);
