/*
 * Describes text styles as plain values and offers the named ones in two layers. AppTypography
 * gives the scale without colour, mostly as references to shared styles; AppTextStyles gives it by
 * value in the colours of the set it was made with. A caller takes a style, adjusts it through the
 * copying setters if need be, and ends with font() or css().
 */
#pragma once

#include "Theme/app_colors.h"
#include "Theme/app_fonts.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

// One text style: typeface role, weight, size in logical pixels, optional line height (a
// factor of the size), letter spacing (logical pixels) and colour.
struct TextStyle {
    FontRole role = FontRole::body;
    int weight = 400;
    qreal size = 14;
    // Unset differs from 0: the style then says nothing about the value. A factor of 1.55 at size
    // 14 means lines of 21.7 pixels.
    std::optional<qreal> lineHeight;
    std::optional<qreal> letterSpacing;
    std::optional<QColor> color;

    QFont font() const;
    // font-family, font-size and font-weight (and color when set) for a style sheet rule.
    QString css() const;

    // The setters change a copy, so they can be chained on the shared styles: mono().withSize(12)
    // leaves mono() at 13.
    TextStyle withColor(const QColor &c) const { auto s = *this; s.color = c; return s; }
    TextStyle withSize(qreal px) const { auto s = *this; s.size = px; return s; }
    TextStyle withWeight(int w) const { auto s = *this; s.weight = w; return s; }
    // Compares the optionals too: a style with unset letter spacing is unequal to one with 0,
    // though font() treats both alike.
    bool operator==(const TextStyle &) const = default;
};

// Options of the monospaced variant; the first given of each pair wins.
struct MonoOptions {
    std::optional<qreal> size, fontSize;
    std::optional<int> weight, fontWeight;
    // Colour, height and letter spacing go into the result as given, so leaving one out means
    // unset, not a default number.
    std::optional<QColor> color;
    std::optional<qreal> height, letterSpacing;
    // Chainable setters: MonoOptions{}.withLabel(...).withIcon(...).
    MonoOptions withSize(decltype(size) value) const { auto copy = *this; copy.size = std::move(value); return copy; }
    // The parameter is the optional itself, so std::nullopt takes a choice back and lets the next
    // fallback apply.
    MonoOptions withFontSize(decltype(fontSize) value) const { auto copy = *this; copy.fontSize = std::move(value); return copy; }
    MonoOptions withWeight(decltype(weight) value) const { auto copy = *this; copy.weight = std::move(value); return copy; }
    MonoOptions withFontWeight(decltype(fontWeight) value) const { auto copy = *this; copy.fontWeight = std::move(value); return copy; }
    MonoOptions withColor(decltype(color) value) const { auto copy = *this; copy.color = std::move(value); return copy; }
    MonoOptions withHeight(decltype(height) value) const { auto copy = *this; copy.height = std::move(value); return copy; }
    MonoOptions withLetterSpacing(decltype(letterSpacing) value) const { auto copy = *this; copy.letterSpacing = std::move(value); return copy; }
};

// The uncoloured type scale.
class AppTypography {
public:
    static const TextStyle &displayLarge();
    static const TextStyle &displayMedium();
    static const TextStyle &headingXl();
    static const TextStyle &headingLg();
    static const TextStyle &headingMd();
    static const TextStyle &headingSm();
    static const TextStyle &titleLg();
    static const TextStyle &titleMd();
    static const TextStyle &titleSm();
    static const TextStyle &bodyLg();
    static const TextStyle &bodyLgMedium();
    static const TextStyle &bodyMd();
    static const TextStyle &bodyMdMedium();
    static const TextStyle &bodySm();
    static const TextStyle &bodySmMedium();
    static const TextStyle &labelMd();
    static const TextStyle &label();
    static const TextStyle &labelSm();
    static const TextStyle &overline();
    static const TextStyle &caption();
    static const TextStyle &captionMedium();
    static const TextStyle &button();
    static const TextStyle &buttonSm();
    static const TextStyle &mono();
    static TextStyle monoVariant(const MonoOptions &options);
    static TextStyle wordmarkScript(const QColor &color);

private:
    static TextStyle _body(int weight, qreal height, qreal size, std::optional<qreal> letterSpacing = std::nullopt);
    static TextStyle _display(int weight, qreal height, qreal letterSpacing, qreal size);
};

// The type scale in the colours of one colour set.
class AppTextStyles {
public:
    // Holds its own copy of the colours: an object kept across a theme change goes on giving the
    // old ones, so it has to be fetched anew.
    explicit AppTextStyles(AppColors colors) : _c(std::move(colors)) {}

    TextStyle displayLarge() const;
    TextStyle displayMedium() const;
    TextStyle headingXl() const;
    TextStyle headingLg() const;
    TextStyle headingMd() const;
    TextStyle headingSm() const;
    TextStyle titleLg() const;
    TextStyle titleMd() const;
    TextStyle titleSm() const;
    TextStyle bodyLg() const;
    TextStyle bodyLgMedium() const;
    TextStyle bodyMd() const;
    TextStyle bodyMdMedium() const;
    TextStyle bodySm() const;
    TextStyle bodySmMedium() const;
    TextStyle label() const;
    TextStyle labelSm() const;
    TextStyle overline() const;
    TextStyle caption() const;
    TextStyle captionMedium() const;
    TextStyle labelLarge() const;
    TextStyle labelMedium() const;
    TextStyle labelSmall() const;
    TextStyle button() const;
    TextStyle buttonSm() const;
    TextStyle code() const;

    // The reference lives no longer than this object; on a temporary, such as
    // AppThemeContext::text() returns, it must be copied or used within the same expression.
    const AppColors &colors() const { return _c; }

private:
    AppColors _c;
};
