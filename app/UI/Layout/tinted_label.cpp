/*
 * Draws the label's text itself, asking a function for the colour at each paint, so a changed
 * colour shows at the next repaint.
 */
#include "UI/Layout/tinted_label.h"

#include <QPainter>

TintedLabel::TintedLabel(const QString &text, const QColor &color, QWidget *parent)
    : TintedLabel(text, std::function<QColor()>([color] { return color; }), parent)
{
}

TintedLabel::TintedLabel(const QString &text, std::function<QColor()> color, QWidget *parent)
    : QLabel(text, parent)
    , _color(std::move(color))
{
    // paintEvent draws the raw string, so markup would appear as typed.
    setTextFormat(Qt::PlainText);
}

void TintedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(_color());
    p.setFont(font());
    p.drawText(contentsRect(), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
}
