#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QString>

#include <optional>

enum class Brightness { dark, light };

// One colour set of one brightness, read by role. Screens read it through
// AppThemeContext::colors(); the controller derives the active sets from the two bases.
struct AppColors {
    Brightness brightness = Brightness::dark;
    QColor background;
    QColor surface;
    QColor surfaceElevated;
    QColor card;
    QColor cardBorder;
    QColor backgroundGlass;
    QColor primary;
    QColor primaryDark;
    QColor secondary;
    QColor accent;
    QColor accentGradientEnd;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textOnPrimary;
    QColor success;
    QColor warning;
    QColor error;
    QColor info;
    QColor divider;
    QColor skeletonBase;
    QColor skeletonHighlight;
    QColor shadow;

    static const AppColors &darkBase();
    static const AppColors &lightBase();

    // The roles a copy may replace; textOnPrimary and the rest always stay.
    struct Changes {
        std::optional<QColor> primary, primaryDark, accent, background, surface, card, cardBorder,
            secondary, accentGradientEnd;
    };
    AppColors copyWith(const Changes &changes) const;

    bool isDark() const { return brightness == Brightness::dark; }

    // Top-left to bottom-right, accent to accentGradientEnd, over the given rectangle.
    QLinearGradient brandGradient(const QRectF &rect) const;

    bool operator==(const AppColors &other) const = default;
};

namespace color_math {

// The colour with its alpha replaced by the opacity (0..1), quantised to 8 bits.
QColor withOpacity(const QColor &color, double opacity);
// Source-over composition of a (possibly translucent) colour over another.
QColor blendOver(const QColor &foreground, const QColor &background);
// #RRGGBB when opaque, #AARRGGBB otherwise.
QString hexText(const QColor &color);
// The colour for a style sheet: #rrggbb or rgba(r, g, b, a).
QString css(const QColor &color);
// 32-bit ARGB integer and back.
quint32 toArgb(const QColor &color);
QColor fromArgb(quint32 argb);

} // namespace color_math
