/*
 * Supplies the dark and light base colour sets and the arithmetic for deriving further colours.
 * Each base is built on first use and handed out by const reference, and copyWith works on a copy,
 * so deriving a set leaves the base as it was. The color_math functions work on straight 8-bit
 * channels and round to the nearest step, so a colour has the same value in a blend, in a style
 * sheet and as an integer.
 */
#include "Theme/app_colors.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The literals are 0xAARRGGBB: 0xCC0B0C0E is the dark background colour at alpha 204, or 80
// percent.
QColor argb(quint32 value) { return color_math::fromArgb(value); }

AppColors makeDarkBase()
{
    AppColors c;
    c.brightness = Brightness::dark;
    c.background = argb(0xFF0B0C0E);
    c.surface = argb(0xFF13151A);
    c.surfaceElevated = argb(0xFF1B1E26);
    c.card = argb(0xFF171920);
    c.cardBorder = argb(0xFF232631);
    c.backgroundGlass = argb(0xCC0B0C0E);
    c.primary = argb(0xFFF43F5E);
    c.primaryDark = argb(0xFFE11D48);
    c.secondary = argb(0xFFBE3DDC);
    c.accent = argb(0xFFFF5B79);
    c.accentGradientEnd = argb(0xFFBE3DDC);
    c.textPrimary = argb(0xFFF1F3F7);
    c.textSecondary = argb(0xFF949DAF);
    c.textTertiary = argb(0xFF94A3B8);
    c.textOnPrimary = argb(0xFFFFFFFF);
    c.success = argb(0xFF10B981);
    c.warning = argb(0xFFF59E0B);
    c.error = argb(0xFFEF4444);
    c.info = argb(0xFFF43F5E);
    c.divider = argb(0xFF1F222C);
    c.skeletonBase = argb(0xFF171920);
    c.skeletonHighlight = argb(0xFF232631);
    c.shadow = argb(0xB3000000);
    return c;
}

AppColors makeLightBase()
{
    AppColors c;
    c.brightness = Brightness::light;
    c.background = argb(0xFFF8F9FA);
    c.surface = argb(0xFFFFFFFF);
    c.surfaceElevated = argb(0xFFFFFFFF);
    c.card = argb(0xFFFFFFFF);
    c.cardBorder = argb(0xFFE5E7EB);
    c.backgroundGlass = argb(0xF2FFFFFF);
    c.primary = argb(0xFFE11D48);
    c.primaryDark = argb(0xFFBE123C);
    c.secondary = argb(0xFFA21CAF);
    c.accent = argb(0xFFE11D48);
    c.accentGradientEnd = argb(0xFFA21CAF);
    c.textPrimary = argb(0xFF0F172A);
    c.textSecondary = argb(0xFF475569);
    c.textTertiary = argb(0xFF475569);
    c.textOnPrimary = argb(0xFFFFFFFF);
    c.success = argb(0xFF059669);
    c.warning = argb(0xFFD97706);
    c.error = argb(0xFFDC2626);
    c.info = argb(0xFFE11D48);
    c.divider = argb(0xFFE5E7EB);
    c.skeletonBase = argb(0xFFF1F3F5);
    c.skeletonHighlight = argb(0xFFF8F9FA);
    c.shadow = argb(0x66000000);
    return c;
}

} // namespace

const AppColors &AppColors::darkBase()
{
    static const AppColors colors = makeDarkBase();
    return colors;
}

const AppColors &AppColors::lightBase()
{
    static const AppColors colors = makeLightBase();
    return colors;
}

AppColors AppColors::copyWith(const Changes &changes) const
{
    AppColors c = *this;
    // An unset optional keeps the current value, so an empty Changes gives an equal copy. Nothing
    // is derived: replacing primary leaves primaryDark and info alone.
    if (changes.primary) c.primary = *changes.primary;
    if (changes.primaryDark) c.primaryDark = *changes.primaryDark;
    if (changes.accent) c.accent = *changes.accent;
    if (changes.background) c.background = *changes.background;
    if (changes.surface) c.surface = *changes.surface;
    if (changes.card) c.card = *changes.card;
    if (changes.cardBorder) c.cardBorder = *changes.cardBorder;
    if (changes.secondary) c.secondary = *changes.secondary;
    if (changes.accentGradientEnd) c.accentGradientEnd = *changes.accentGradientEnd;
    return c;
}

QLinearGradient AppColors::brandGradient(const QRectF &rect) const
{
    // The end points are the rectangle's own corners, so a moved or resized area needs a new
    // gradient.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, accent);
    gradient.setColorAt(1, accentGradientEnd);
    return gradient;
}

namespace color_math {

QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    // Out-of-range opacities are clamped; 0.08 gives 20.4, stored as 20.
    c.setAlpha(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
    return c;
}

QColor blendOver(const QColor &foreground, const QColor &background)
{
    const int fa = foreground.alpha();
    if (fa == 0)
        return background;
    const int ba = background.alpha();
    const int inv = 255 - fa;
    // Over an opaque background a weighted mean is enough. White at alpha 26 over a red channel of
    // 244 gives (26 * 255 + 229 * 244) / 255 = 245.1, so 245.
    if (ba == 255) {
        auto mix = [&](int f, int b) { return int(std::lround((fa * f + inv * b) / 255.0)); };
        return QColor(mix(foreground.red(), background.red()), mix(foreground.green(), background.green()),
                      mix(foreground.blue(), background.blue()), 255);
    }
    // General source-over with straight (not premultiplied) channels.
    const double outA = fa / 255.0 + (ba / 255.0) * (1.0 - fa / 255.0);
    if (outA <= 0)
        return QColor(0, 0, 0, 0);
    // Each channel is weighted by its coverage, then divided by the result's alpha to get back to
    // a straight value. Alpha 128 over alpha 128 gives an outA of about 0.752, stored as 192.
    auto mix = [&](int f, int b) {
        const double v = (f * fa / 255.0 + b * (ba / 255.0) * (1.0 - fa / 255.0)) / outA;
        return int(std::lround(v));
    };
    return QColor(mix(foreground.red(), background.red()), mix(foreground.green(), background.green()),
                  mix(foreground.blue(), background.blue()), int(std::lround(outA * 255.0)));
}

QString hexText(const QColor &color)
{
    // The mask drops the alpha byte, and the zero fill keeps leading zeros, as in #06D6A0.
    if (color.alpha() == 255)
        return u"#%1"_s.arg(color.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return u"#%1"_s.arg(toArgb(color), 8, 16, QLatin1Char('0')).toUpper();
}

QString css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Alpha is written as 0 to 255, as in the sheets' own rgba(105, 240, 174, 89).
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

quint32 toArgb(const QColor &color) { return quint32(color.rgba()); }

// fromRgba keeps the alpha byte; fromRgb would make the colour opaque.
QColor fromArgb(quint32 argb) { return QColor::fromRgba(QRgb(argb)); }

} // namespace color_math
