/*
 * Paints one icon across a fixed square, choosing its colour at each paint: the fixed colour while
 * that is valid, otherwise the role's current one.
 */
#include "UI/icon_view.h"

#include <QPainter>

IconView::IconView(AppIcon icon, ColorRole role, int size, QWidget *parent)
    : QWidget(parent), _icon(icon), _role(role), _size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconView::setIcon(AppIcon icon)
{
    if (icon != _icon) {
        _icon = icon;
        update();
    }
}

void IconView::setRole(ColorRole role)
{
    _role = role;
    // An invalid colour hands the choice back to the role in paintEvent.
    _fixed = QColor();
    update();
}

void IconView::setFixedColor(const QColor &color)
{
    _fixed = color;
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    icons::paint(p, QRectF(rect()), _icon, _fixed.isValid() ? _fixed : colorFor(_role));
}
