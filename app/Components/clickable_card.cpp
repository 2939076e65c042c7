/*
 * A frame that acts as a button: a left release inside it, Space, Return or Enter emits the
 * clicked signal, and hover or keyboard focus lays a faint tint over its background.
 */
#include "Components/clickable_card.h"

#include "Theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ClickableCard::ClickableCard(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the card but a mouse click does not focus it, so clicking leaves no lasting
    // tint.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing after dragging off the card does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void ClickableCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        // Skipping the base handler keeps the key accepted, so it does not travel on to the
        // parent.
        return;
    }
    QFrame::keyPressEvent(event);
}

void ClickableCard::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QFrame::enterEvent(event);
}

void ClickableCard::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QFrame::leaveEvent(event);
}

void ClickableCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!_hovered && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors(this);
    p.setPen(Qt::NoPen);
    p.setBrush(color_math::withOpacity(c.textPrimary, 0.04));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}
