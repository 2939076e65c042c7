/*
 * Paints a rounded panel from a colour, two tint strengths and an opacity, all kept as members.
 * The setters only store values and ask for a repaint; paintEvent combines them with the current
 * theme, the "focused" class and the opacity.
 */
#include "Components/tint_panel.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"

#include <QPainter>
#include <QPainterPath>

TintPanel::TintPanel(std::optional<QColor> color, qreal fill, qreal border, int radius, QWidget *parent)
    : QFrame(parent)
    , _color(std::move(color))
    , _fill(fill)
    , _border(border)
    , _radius(radius)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void TintPanel::setTint(std::optional<QColor> color, qreal fill, qreal border)
{
    _color = std::move(color);
    _fill = fill;
    _border = border;
    update();
}

// Reaches only what paintEvent draws. Child widgets paint themselves and keep their own opacity.
void TintPanel::setOpacity(qreal opacity)
{
    _opacity = opacity;
    update();
}

void TintPanel::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QColor fill = c.card;
    QColor line = c.cardBorder;
    if (_color) {
        fill = *_color;
        // Replaces whatever alpha the colour came with; the strength of the tint is _fill alone.
        fill.setAlphaF(_fill);
        line = *_color;
        line.setAlphaF(_border);
    }
    // A borderless text field on the panel has the keyboard (v_field::cardTextFieldDecoration).
    if (style::hasClass(this, QStringLiteral("focused")))
        line = c.primary;
    // The fill scales with the opacity, while the outline drops to a fixed 0.4 of its strength at
    // any opacity below 1. At opacity 0.5 a fill of 0.2 becomes 0.1 and a border of 0.5 becomes
    // 0.2.
    fill.setAlphaF(fill.alphaF() * _opacity);
    line.setAlphaF(line.alphaF() * (_opacity < 1.0 ? 0.4 : 1.0));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tint goes over the card colour, so it reads the same on every page background.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    // Without a colour the fill is already the card colour. Painting the base as well would lay it
    // down twice, and at opacity 0.5 an opaque card colour would cover 0.75.
    if (_color) {
        QColor base = c.card;
        base.setAlphaF(_opacity);
        p.fillPath(shape, base);
    }
    p.fillPath(shape, fill);
    p.setPen(QPen(line, 1));
    p.drawPath(shape);
}
