/*
 * Paints a short label on a rounded tag that sizes itself to its text. The colour is looked up at
 * paint time, a valid fixed colour winning over the role, so a theme change needs only a repaint.
 * Changing the text also changes the size, while changing the colour doesn't.
 */
#include "UI/Feedback/tint_badge.h"

#include "Theme/app_theme.h"
#include "Theme/color_role.h"

#include <QPainter>

TintBadge::TintBadge(QString text, ColorRole role, int fontSize, Look look, QWidget *parent)
    : QWidget(parent), _text(std::move(text)), _role(role), _fontSize(fontSize), _look(look)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

// The role passed on is only a placeholder, unused while the fixed colour is valid.
TintBadge::TintBadge(QString text, const QColor &color, int fontSize, QWidget *parent)
    : TintBadge(std::move(text), ColorRole::primary, fontSize, Look::tinted, parent)
{
    _fixed = color;
}

void TintBadge::setRole(ColorRole role)
{
    _role = role;
    // Without this reset an earlier fixed colour would keep hiding the new role.
    _fixed = QColor();
    update();
}

void TintBadge::setColor(const QColor &color)
{
    _fixed = color;
    update();
}

void TintBadge::setText(const QString &text)
{
    _text = text;
    // Tells a surrounding layout about the new size hint; adjustSize covers a tag that no layout
    // manages.
    updateGeometry();
    adjustSize();
    update();
}

QFont TintBadge::labelFont() const
{
    QFont f = font();
    f.setPixelSize(_fontSize);
    f.setBold(true);
    return f;
}

QSize TintBadge::sizeHint() const
{
    const QFontMetrics fm(labelFont());
    const int h = fm.height() + (_look == Look::filled ? 2 : 6);
    // Never narrower than high, so a short count stays round: with a font height of 12 and a digit
    // 6 wide, the filled look gives 14 by 14.
    return QSize(std::max(h, fm.horizontalAdvance(_text) + (_look == Look::filled ? 8 : 14)), h);
}

void TintBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = _fixed.isValid() ? _fixed : colorFor(_role);
    // Half a pixel in, so the one-pixel outline falls on whole pixels and stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = _look == Look::filled ? box.height() / 2 : 6;
    if (_look == Look::filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    } else {
        p.setPen(QPen(color_math::withOpacity(color, 0.4), 1));
        p.setBrush(color_math::withOpacity(color, 0.12));
    }
    p.drawRoundedRect(box, radius, radius);
    p.setFont(labelFont());
    p.setPen(_look == Look::filled ? QColor(Qt::white) : color);
    p.drawText(rect(), Qt::AlignCenter, _text);
}
