/*
 * Paints a label's text, and optionally a rounded box behind it, from one ink colour. All three
 * constructors end in the one that stores a function from theme colours to a colour, and
 * paintEvent calls that function afresh. A theme change therefore only has to schedule a repaint.
 * QLabel still supplies the text, font, alignment and margins, but its own painting is not used.
 */
#include "Components/tint_label.h"

#include "Theme/app_theme.h"
#include "Theme/color_mix.h"

#include <QPainter>

using namespace Qt::StringLiterals;

TintLabel::TintLabel(const QString &text, ColorOf colorOf, const Look &look, QWidget *parent)
    : QLabel(text, parent), _colorOf(std::move(colorOf)), _look(look)
{
    setTextFormat(Qt::PlainText);
    setAlignment(look.alignment);
    setContentsMargins(look.padding);
    // Only the type: the colours are painted below.
    if (look.fontSize > 0)
        setStyleSheet(u"QLabel { font-size: %1px; font-weight: %2; }"_s.arg(look.fontSize).arg(look.fontWeight));
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

TintLabel::TintLabel(const QString &text, ColorRole role, const Look &look, QWidget *parent)
    : TintLabel(text, [role](const AppColors &) { return colorFor(role); }, look, parent)
{
}

TintLabel::TintLabel(const QString &text, const QColor &color, const Look &look, QWidget *parent)
    : TintLabel(text, [color](const AppColors &) { return color; }, look, parent)
{
}

QColor TintLabel::color() const
{
    // An empty function falls back to the theme's secondary text colour instead of being called,
    // which would throw.
    return _colorOf ? _colorOf(AppThemeContext::colors(this)) : AppThemeContext::colors(this).textSecondary;
}

void TintLabel::paintEvent(QPaintEvent *)
{
    const QColor ink = color();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Caps the radius at half the height, so a large value gives a pill: radius 20 on a label 18
    // high becomes 9.
    const qreal radius = std::min<qreal>(_look.radius, height() / 2.0);
    if (_look.fill <= 0 && _look.border <= 0) {
        // Plain: no box.
    } else if (_look.border > 0) {
        p.setPen(QPen(color_math::withOpacity(ink, _look.border), 1));
        p.setBrush(color_math::withOpacity(ink, _look.fill));
        // The half-pixel inset puts the centre of the 1 px pen inside the widget; on the bare rect
        // half of the line would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(ink, _look.fill));
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}
