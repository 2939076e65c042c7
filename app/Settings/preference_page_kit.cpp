/*
 * Draws line glyphs in code for settings pages that need pictures of their own. Calls nest:
 * glyphIcon() wraps the pixmap of glyph(), which scales a painter from the 24-unit grid to the
 * asked size, and paintGlyph() then strokes the shape in grid units. painted() owns both the
 * pixmap and the painter, so drawing code works in logical coordinates and leaves the pixel
 * density to it. Nothing is cached; a call paints afresh in the colour it is given.
 */
#include "Settings/preference_page_kit.h"

#include "UI/Layout/page_navigator.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace preference_kit {

namespace {

// Expects a painter already scaled so that 0 to 24 spans the picture. The pen and brush set here
// stay on the painter at return, so a caller that draws more after it has to set its own.
void paintGlyph(QPainter &p, Glyph glyph, const QColor &color)
{
    QPen pen(color, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::sun:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            // Without the save and restore the moves and turns would add up from ray to ray. Ray 2
            // is turned by 90 degrees, which carries the upward stroke round to the right side.
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(0, -7.5), QPointF(0, -9.5));
            p.restore();
        }
        break;
    case Glyph::moon: {
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        bite.addEllipse(QPointF(16.5, 8), 7, 7);
        p.drawPath(disc.subtracted(bite));
        break;
    }
    case Glyph::autoBrightness: {
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath half;
        half.moveTo(12, 3.5);
        // Qt counts arc angles counter-clockwise from three o'clock, so a start of 90 and a sweep
        // of 180 run from the top over the left to the bottom: the left half is the filled one.
        half.arcTo(QRectF(3.5, 3.5, 17, 17), 90, 180);
        half.closeSubpath();
        p.setBrush(color);
        p.drawPath(half);
        break;
    }
    case Glyph::palette: {
        QPainterPath shape;
        shape.moveTo(12, 3);
        shape.cubicTo(17.5, 3, 21, 6.8, 21, 11);
        shape.cubicTo(21, 14, 18.6, 15.5, 16.5, 15.5);
        shape.lineTo(14.8, 15.5);
        shape.cubicTo(13.6, 15.5, 13, 16.6, 13.6, 17.6);
        shape.cubicTo(14.4, 19, 13.6, 21, 12, 21);
        shape.cubicTo(7, 21, 3, 17, 3, 12);
        shape.cubicTo(3, 7, 7, 3, 12, 3);
        p.drawPath(shape);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const QPointF at : {QPointF(7.5, 11.5), QPointF(9.5, 7.5), QPointF(14.5, 7.5), QPointF(17, 11)})
            p.drawEllipse(at, 1.4, 1.4);
        break;
    }
    case Glyph::tune:
        for (int i = 0; i < 3; ++i) {
            const qreal y = 6 + 6 * i;
            p.drawLine(QPointF(4, y), QPointF(20, y));
            p.setBrush(color);
            p.drawEllipse(QPointF(i == 1 ? 15.5 : 8.5, y), 2, 2);
            p.setBrush(Qt::NoBrush);
        }
        break;
    case Glyph::play: {
        QPainterPath triangle;
        triangle.moveTo(8, 5.5);
        triangle.lineTo(18.5, 12);
        triangle.lineTo(8, 18.5);
        triangle.closeSubpath();
        p.setBrush(color);
        p.drawPath(triangle);
        break;
    }
    case Glyph::vibration:
        p.drawRoundedRect(QRectF(8, 4, 8, 16), 2, 2);
        p.drawLine(QPointF(4.8, 8.5), QPointF(4.8, 15.5));
        p.drawLine(QPointF(19.2, 8.5), QPointF(19.2, 15.5));
        p.drawLine(QPointF(2, 10.5), QPointF(2, 13.5));
        p.drawLine(QPointF(22, 10.5), QPointF(22, 13.5));
        break;
    case Glyph::rows:
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4, 6 + 4 * i), QPointF(20, 6 + 4 * i));
        break;
    case Glyph::agenda:
        p.drawRoundedRect(QRectF(4, 4, 16, 7), 2, 2);
        p.drawRoundedRect(QRectF(4, 13, 16, 7), 2, 2);
        break;
    case Glyph::note: {
        QPainterPath page;
        page.moveTo(14, 3.5);
        page.lineTo(6.5, 3.5);
        page.arcTo(QRectF(5, 3.5, 3, 3), 90, 90);
        page.lineTo(5, 19);
        page.arcTo(QRectF(5, 17.5, 3, 3), 180, 90);
        page.lineTo(17.5, 20.5);
        page.arcTo(QRectF(16, 17.5, 3, 3), 270, 90);
        page.lineTo(19, 8.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(9, 12.5), QPointF(15, 12.5));
        p.drawLine(QPointF(9, 16), QPointF(13.5, 16));
        break;
    }
    case Glyph::grid:
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRoundedRect(QRectF(4 + 9 * c, 4 + 9 * r, 7, 7), 1.5, 1.5);
        break;
    }
}

} // namespace

QPixmap painted(int size, const std::function<void(QPainter &)> &paint)
{
    constexpr qreal dpr = 2.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter would otherwise still be active on the pixmap while the return value is made.
    p.end();
    return pixmap;
}

QPixmap glyph(Glyph which, const QColor &color, int size)
{
    return painted(size, [&](QPainter &p) {
        // At size 18 the factor is 0.75, so the 2-unit pen comes out 1.5 logical units wide, or 3
        // device pixels.
        p.scale(size / 24.0, size / 24.0);
        paintGlyph(p, which, color);
    });
}

QIcon glyphIcon(Glyph which, const QColor &color, int size)
{
    return QIcon(glyph(which, color, size));
}


} // namespace preference_kit
