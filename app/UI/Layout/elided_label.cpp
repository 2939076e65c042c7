#include "UI/Layout/elided_label.h"

#include <QFontMetricsF>

#include <cmath>

ElidedLabel::ElidedLabel(QString text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    _full = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    _mode = mode;
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // Rounded up: a text of fractional advances (an emoji from a fallback font) given its width
    // rounded down would be cut by a pixel.
    const int whole = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(_full)));
    return QSize(whole + m.left() + m.right(), QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(_full, _mode, contentsRect().width());
    if (shown != text())
        setText(shown);
}
