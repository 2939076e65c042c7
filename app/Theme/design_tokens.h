#pragma once

#include "Theme/app_colors.h"

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;
class QRectF;

// Corner radii, in logical pixels.
struct AppRadius {
    static constexpr int xsR() { return 8; }
    static constexpr int smR() { return 12; }
    static constexpr int mdR() { return 16; }
    static constexpr int lgR() { return 20; }
    static constexpr int xlR() { return 24; }
    static constexpr int pillR() { return 999; }
};

// One box shadow without spread.
struct BoxShadow {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    bool operator==(const BoxShadow &) const = default;
};

struct AppElevation {
    static QList<BoxShadow> level1(Brightness brightness);
    static QList<BoxShadow> level3(Brightness brightness);
    static QList<BoxShadow> brandGlow(const QColor &color, Brightness brightness);
};

namespace shadow_painter {
// Paints the shadows of a rounded rectangle (drawn beneath it; the rectangle itself is not
// filled). Blurred images are cached by size, radius and colour.
void paint(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows);
// The space a shadow needs around its rectangle.
qreal margin(const QList<BoxShadow> &shadows);
// A floating card: its shadows, then the rounded rectangle filled and outlined (a hairline
// drawn inside the rectangle).
void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows,
               const QColor &fill, const QColor &border);
} // namespace shadow_painter
