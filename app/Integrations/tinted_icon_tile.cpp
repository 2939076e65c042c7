/*
 * Paints a rounded tile in the stored colour at the given opacity, then lets QLabel draw its
 * pixmap or text on top.
 */
#include "Integrations/tinted_icon_tile.h"

#include "Theme/app_colors.h"

#include <QPainter>

TintedIconTile::TintedIconTile(const QColor &color, qreal alpha, qreal radius, QWidget *parent)
    : QLabel(parent)
    , _color(color)
    , _alpha(alpha)
    , _radius(radius)
{
    setAlignment(Qt::AlignCenter);
}

void TintedIconTile::setTint(const QColor &color)
{
    _color = color;
    update();
}

void TintedIconTile::paintEvent(QPaintEvent *event)
{
    {
        // The painter must end before QLabel opens its own on the same widget, hence the inner
        // block.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(_color, _alpha));
        p.drawRoundedRect(QRectF(rect()), _radius, _radius);
    }
    QLabel::paintEvent(event);
}
