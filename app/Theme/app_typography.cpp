/*
 * Defines the type scale and turns a style into what Qt takes: a QFont, or text for a style sheet
 * rule. AppTypography keeps one uncoloured style per name, built on first use and shared from then
 * on. AppTextStyles copies such a style and sets a colour on the copy, so the shared one stays as
 * it was.
 */
#include "Theme/app_typography.h"

using namespace Qt::StringLiterals;

QFont TextStyle::font() const
{
    QFont f(AppFonts::family(role));
    // Qt ignores a pixel size of zero or less, so a size that rounds to 0, such as 0.4, becomes 1;
    // 12.5 becomes 13.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setWeight(QFont::Weight(weight));
    // Absolute spacing is in pixels added to each letter, where the percentage kind would scale
    // it; unset and 0 both leave the font's own spacing.
    if (letterSpacing && *letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Names the family without loading it: a rule is read only when its widget is laid out.
QString TextStyle::css() const
{
    // Letter spacing and line height are not part of the rule; a caller that needs the spacing
    // takes font().
    QString rule = u"font-family: \"%1\"; font-size: %2px; font-weight: %3;"_s
                       .arg(AppFonts::familyName(role))
                       .arg(qRound(size))
                       .arg(weight);
    if (color)
        rule += u" color: %1;"_s.arg(color_math::css(*color));
    return rule;
}

// Height comes before size and both are qreal, so swapped arguments still compile. An omitted
// letter spacing means -0.1, not none: titleLg gets -0.1 while label passes 0.2.
TextStyle AppTypography::_body(int weight, qreal height, qreal size, std::optional<qreal> letterSpacing)
{
    return TextStyle{FontRole::body, weight, size, height, letterSpacing.value_or(-0.1), std::nullopt};
}

// Takes letter spacing before size, unlike _body: displayLarge's (700, 1.1, -0.5, 40) is 40 pixels
// at weight 700, with a line height of 44 pixels and letters half a pixel closer.
TextStyle AppTypography::_display(int weight, qreal height, qreal letterSpacing, qreal size)
{
    return TextStyle{FontRole::display, weight, size, height, letterSpacing, std::nullopt};
}

// The function-local static is built once, on the first call, even with several threads, and the
// returned reference stays valid until the program's statics are destroyed. An expression with
// commas outside parentheses must be wrapped in them, as mono's is, or the preprocessor splits it.
#define VANTREL_STYLE(name, expr)                \
    const TextStyle &AppTypography::name()       \
    {                                            \
        static const TextStyle style = expr;     \
        return style;                            \
    }

VANTREL_STYLE(displayLarge, _display(700, 1.1, -0.5, 40))
VANTREL_STYLE(displayMedium, _display(700, 1.15, -0.3, 32))
VANTREL_STYLE(headingXl, _display(600, 1.2, -0.3, 28))
VANTREL_STYLE(headingLg, _display(600, 1.25, -0.2, 24))
VANTREL_STYLE(headingMd, _display(600, 1.3, -0.1, 20))
VANTREL_STYLE(headingSm, _display(600, 1.35, 0, 17))
VANTREL_STYLE(titleLg, _body(600, 1.3, 17))
VANTREL_STYLE(titleMd, _body(600, 1.35, 15))
VANTREL_STYLE(titleSm, _body(600, 1.35, 13))
VANTREL_STYLE(bodyLg, _body(400, 1.55, 16))
VANTREL_STYLE(bodyLgMedium, _body(500, 1.55, 16))
VANTREL_STYLE(bodyMd, _body(400, 1.55, 14))
VANTREL_STYLE(bodyMdMedium, _body(500, 1.55, 14))
VANTREL_STYLE(bodySm, _body(400, 1.5, 13))
VANTREL_STYLE(bodySmMedium, _body(500, 1.5, 13))
VANTREL_STYLE(labelMd, _body(600, 1.3, 13, 0.1))
VANTREL_STYLE(label, _body(600, 1.3, 11, 0.2))
VANTREL_STYLE(labelSm, _body(600, 1.3, 11, 0.2))
VANTREL_STYLE(overline, _body(600, 1.3, 11, 0.8))
VANTREL_STYLE(caption, _body(400, 1.45, 12))
VANTREL_STYLE(captionMedium, _body(500, 1.45, 12))
VANTREL_STYLE(button, _body(600, 1.0, 15))
VANTREL_STYLE(buttonSm, _body(600, 1.0, 13))
VANTREL_STYLE(mono, (TextStyle{FontRole::mono, 600, 13, std::nullopt, std::nullopt, std::nullopt}))

#undef VANTREL_STYLE

TextStyle AppTypography::monoVariant(const MonoOptions &o)
{
    TextStyle s = mono();
    // size beats fontSize, and 13 stands in when neither is given: 12 and 11 give 12, fontSize 11
    // alone gives 11.
    s.size = o.size ? *o.size : o.fontSize.value_or(13);
    s.weight = o.weight ? *o.weight : o.fontWeight.value_or(600);
    s.color = o.color;
    s.lineHeight = o.height;
    s.letterSpacing = o.letterSpacing;
    return s;
}

TextStyle AppTypography::wordmarkScript(const QColor &color)
{
    return TextStyle{FontRole::script, 600, 17, std::nullopt, std::nullopt, color};
}

TextStyle AppTextStyles::displayLarge() const { return AppTypography::displayLarge().withColor(_c.textPrimary); }
TextStyle AppTextStyles::displayMedium() const { return AppTypography::displayMedium().withColor(_c.textPrimary); }
TextStyle AppTextStyles::headingXl() const { return AppTypography::headingXl().withColor(_c.textPrimary); }
TextStyle AppTextStyles::headingLg() const { return AppTypography::headingLg().withColor(_c.textPrimary); }
TextStyle AppTextStyles::headingMd() const { return AppTypography::headingMd().withColor(_c.textPrimary); }
TextStyle AppTextStyles::headingSm() const { return AppTypography::headingSm().withColor(_c.textPrimary); }
TextStyle AppTextStyles::titleLg() const { return AppTypography::titleLg().withColor(_c.textPrimary); }
TextStyle AppTextStyles::titleMd() const { return AppTypography::titleMd().withColor(_c.textPrimary); }
TextStyle AppTextStyles::titleSm() const { return AppTypography::titleSm().withColor(_c.textPrimary); }
TextStyle AppTextStyles::bodyLg() const { return AppTypography::bodyLg().withColor(_c.textPrimary); }
TextStyle AppTextStyles::bodyLgMedium() const { return AppTypography::bodyLgMedium().withColor(_c.textPrimary); }
// Regular body text at this size and in bodySm takes the secondary colour, while the medium weight
// takes the primary one; bodyLg is primary in both weights.
TextStyle AppTextStyles::bodyMd() const { return AppTypography::bodyMd().withColor(_c.textSecondary); }
TextStyle AppTextStyles::bodyMdMedium() const { return AppTypography::bodyMdMedium().withColor(_c.textPrimary); }
TextStyle AppTextStyles::bodySm() const { return AppTypography::bodySm().withColor(_c.textSecondary); }
TextStyle AppTextStyles::bodySmMedium() const { return AppTypography::bodySmMedium().withColor(_c.textPrimary); }
TextStyle AppTextStyles::label() const { return AppTypography::label().withColor(_c.textTertiary); }
TextStyle AppTextStyles::labelSm() const { return AppTypography::labelSm().withColor(_c.textTertiary); }
TextStyle AppTextStyles::overline() const { return AppTypography::overline().withColor(_c.textTertiary); }
TextStyle AppTextStyles::caption() const { return AppTypography::caption().withColor(_c.textTertiary); }
TextStyle AppTextStyles::captionMedium() const { return AppTypography::captionMedium().withColor(_c.textTertiary); }

// Has no entry in AppTypography, so its numbers stand here and a change to the shared scale does
// not reach it.
TextStyle AppTextStyles::labelLarge() const
{
    return TextStyle{FontRole::body, 600, 14, 1.3, -0.1, _c.textPrimary};
}

TextStyle AppTextStyles::labelMedium() const
{
    return TextStyle{FontRole::body, 600, 12, 1.3, -0.1, _c.textPrimary};
}

TextStyle AppTextStyles::labelSmall() const
{
    return TextStyle{FontRole::body, 500, 11, 1.3, -0.1, _c.textTertiary};
}

// White in every colour set: neither button style reads _c.
TextStyle AppTextStyles::button() const { return AppTypography::button().withColor(Qt::white); }
TextStyle AppTextStyles::buttonSm() const { return AppTypography::buttonSm().withColor(Qt::white); }
TextStyle AppTextStyles::code() const { return AppTypography::mono().withSize(12).withColor(_c.textPrimary); }
