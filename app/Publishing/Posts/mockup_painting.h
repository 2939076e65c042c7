#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QPainter;
class QPointF;
class QSize;

// Drawing steps the post mock-ups share.
namespace mockup_painting {

// Lays the text out in lines of the width, at most maxLines of them (0: no limit), the last one
// cut with an ellipsis; the first boldPrefix characters are drawn bold. Paints when a painter is
// given; answers the height either way.
qreal wrappedText(QPainter *painter, const QPointF &topLeft, qreal width, const QString &text, const QFont &font,
                  const QColor &color, int maxLines = 0, int boldPrefix = 0, const QColor &prefixColor = {});

// The picture scaled to cover the box and cut to it.
QPixmap cover(const QPixmap &source, const QSize &box);

// A bookmark ribbon outlined in the rectangle.
void bookmark(QPainter &painter, const QRectF &rect, const QColor &color);

QFont mockupFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace mockup_painting
