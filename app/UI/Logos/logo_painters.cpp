/*
 * Draws each logo from plain shapes placed in fractions of the canvas size, starting at the
 * painter's current origin, so the caller has to translate to the canvas's corner first. Each
 * paint method opens a Scope, which guards the painter's state, and a Canvas, which turns
 * fractions into points, then draws from back to front. Nothing is clipped to the canvas, and some
 * strokes reach past its edge on purpose.
 */
#include "UI/Logos/logo_painters.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// Maps fractions of the canvas to its pixels.
struct Canvas {
    double w = 0;
    double h = 0;
    // The axes scale separately: on a canvas of 17.6 by 22.4, (0.7, 0.2) is (12.32, 4.48).
    QPointF at(double fx, double fy) const { return QPointF(fx * w, fy * h); }
};

// Saves the painter with antialiasing on and no pen, restoring on exit.
class Scope {
public:
    // Has to be a named local: an unnamed temporary would restore the painter at the end of its
    // own statement. The pen is off, so a method that strokes must set one; the brush is still the
    // caller's.
    explicit Scope(QPainter &p) : _p(p)
    {
        _p.save();
        _p.setRenderHint(QPainter::Antialiasing);
        _p.setPen(Qt::NoPen);
    }
    ~Scope() { _p.restore(); }

private:
    QPainter &_p;
};

// Takes the corners in outline order and closes the last to the first.
QPainterPath polygon(const Canvas &c, std::initializer_list<QPointF> fractions)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &f : fractions) {
        const QPointF pt = c.at(f.x(), f.y());
        // Without the moveTo the outline would begin at (0, 0), where an empty path starts.
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// The radius is in painter units and the same on both axes, so the circle stays round on a canvas
// that is not square. The brush keeps this colour afterwards.
void fillCircle(QPainter &p, const QPointF &centre, double radius, const QColor &color)
{
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

// The shorter arc of a circle of radius r from `from` to `to`, counter-clockwise on screen,
// appended to the path (an SVG-style arc without rotation).
void arcToCounterClockwise(QPainterPath &path, const QPointF &from, const QPointF &to, double r)
{
    const QPointF mid = (from + to) / 2;
    const QPointF d = to - from;
    const double chord = std::hypot(d.x(), d.y());
    // Equal end points give no direction, and the divisions below would be by zero; nothing is
    // appended.
    if (chord <= 0)
        return;
    // A radius under half the chord cannot reach both points, so it grows to half the chord and
    // the arc becomes a half circle.
    r = std::max(r, chord / 2);
    const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4));
    // Turning counter-clockwise on screen along the smaller arc puts the centre on the
    // traveller's left, which on a y-down screen is mid + h * (d.y, -d.x) / chord.
    const QPointF n(d.y() / chord, -d.x() / chord);
    // With from (10, 13), to (5, 15) and r 4, the chord is 5.39 and h is 2.96, so the centre comes
    // to about (8.6, 16.75).
    const QPointF centre = mid + n * h;
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // Qt measures angles counter-clockwise with y up; screen y grows downward.
    const double a0 = std::atan2(-(from.y() - centre.y()), from.x() - centre.x()) * 180 / std::numbers::pi;
    const double a1 = std::atan2(-(to.y() - centre.y()), to.x() - centre.x()) * 180 / std::numbers::pi;
    // Qt's positive sweep turns counter-clockwise on screen; the centre was chosen for the
    // smaller arc, so the sweep lies in (0, 180].
    double sweep = a1 - a0;
    // atan2 jumps at 180 degrees, so the difference can be negative: from 170 to -170 gives -340,
    // and one full turn more gives the true 20.
    while (sweep <= 0)
        sweep += 360;
    while (sweep > 360)
        sweep -= 360;
    // arcTo first draws a line from the path's current position to the arc's start, so the path
    // has to end at `from` already; otherwise a stray line appears.
    path.arcTo(circle, a0, sweep);
}

} // namespace

void _LinkedInPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    const QColor white(0xFF, 0xFF, 0xFF);
    fillCircle(p, c.at(0.22, 0.18), 0.12 * c.w, white);
    p.setBrush(white);
    // The corner radius is 1 painter unit at each size, not a fraction of the canvas.
    p.drawRoundedRect(QRectF(c.at(0.12, 0.38), QSizeF(0.2 * c.w, 0.6 * c.h)), 1, 1);
    // One outline for the whole letter: the outer arch runs to the right leg, the inner arch comes
    // back to the left one. Both legs are 0.18 wide with a gap of 0.08 between them.
    QPainterPath n(c.at(0.44, 0.38));
    n.lineTo(c.at(0.62, 0.38));
    n.lineTo(c.at(0.62, 0.5));
    n.cubicTo(c.at(0.66, 0.38), c.at(0.88, 0.38), c.at(0.88, 0.62));
    n.lineTo(c.at(0.88, 0.98));
    n.lineTo(c.at(0.7, 0.98));
    n.lineTo(c.at(0.7, 0.65));
    n.cubicTo(c.at(0.7, 0.55), c.at(0.62, 0.55), c.at(0.62, 0.65));
    n.lineTo(c.at(0.62, 0.98));
    n.lineTo(c.at(0.44, 0.98));
    n.closeSubpath();
    p.drawPath(n);
}

void _InstagramPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    const QColor white(0xFF, 0xFF, 0xFF);
    p.setPen(QPen(white, 0.09 * c.w));
    // Clears the caller's brush, which would otherwise fill the frame and the lens.
    p.setBrush(Qt::NoBrush);
    // Stroked along the canvas edge: half the line lies outside, on the tile.
    p.drawRoundedRect(QRectF(0, 0, c.w, c.h), 0.28 * c.w, 0.28 * c.w);
    p.drawEllipse(c.at(0.5, 0.5), 0.24 * c.w, 0.24 * c.w);
    // With the pen still on, the dot would grow by half the line's width all round.
    p.setPen(Qt::NoPen);
    fillCircle(p, c.at(0.78, 0.22), 0.06 * c.w, white);
}

void _TrianglePainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    p.setBrush(_color);
    // The triangle fills the canvas, so the canvas's proportions decide how pointed it is.
    p.drawPath(polygon(c, {{0, 0}, {1, 0.5}, {0, 1}}));
}

bool _TrianglePainter::shouldRepaint(const LogoPainter &old) const
{
    // The pointer form of the cast gives null for another kind of painter, which counts as a
    // change.
    const auto *other = dynamic_cast<const _TrianglePainter *>(&old);
    return !other || other->_color != _color;
}

void _XPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    // The round caps reach 0.08 of the width past the canvas corners, onto the tile.
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 0.16 * c.w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c.at(0, 0), c.at(1, 1));
    p.drawLine(c.at(1, 0), c.at(0, 1));
}

void _TikTokPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    // The note is an open path and would be filled with the caller's brush.
    p.setBrush(Qt::NoBrush);
    // The fringe offsets stay one logical pixel at every size.
    const struct {
        QColor color;
        double d;
    } passes[] = {{QColor(0x25, 0xF4, 0xEE), -1}, {QColor(0xFE, 0x2C, 0x55), 1}, {QColor(0xFF, 0xFF, 0xFF), 0}};
    // Cyan is shifted left and red right; white comes last and covers the middle, leaving a
    // coloured fringe at either side.
    for (const auto &pass : passes) {
        QPainterPath note(QPointF(0.5 * c.w + pass.d, 0.1 * c.h));
        const QPointF stemEnd(0.5 * c.w + pass.d, 0.65 * c.h);
        note.lineTo(stemEnd);
        arcToCounterClockwise(note, stemEnd, QPointF(0.25 * c.w + pass.d, 0.75 * c.h), 0.2 * c.w);
        p.setPen(QPen(pass.color, 0.16 * c.w, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(note);
    }
}

void _FacebookPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    // Runs from the top of the hook down its outer curve, round the crossbar and stem, and back up
    // to the inner curve that ends at the hook's tip.
    QPainterPath f(c.at(0.7, 0.2));
    f.cubicTo(c.at(0.55, 0.2), c.at(0.45, 0.3), c.at(0.45, 0.45));
    for (const QPointF &pt : {QPointF(0.45, 0.6), QPointF(0.25, 0.6), QPointF(0.25, 0.8), QPointF(0.45, 0.8),
                              QPointF(0.45, 1), QPointF(0.7, 1), QPointF(0.7, 0.8), QPointF(0.9, 0.8),
                              QPointF(0.9, 0.6), QPointF(0.7, 0.6), QPointF(0.7, 0.45)})
        f.lineTo(c.at(pt.x(), pt.y()));
    f.cubicTo(c.at(0.7, 0.35), c.at(0.75, 0.35), c.at(0.9, 0.35));
    f.lineTo(c.at(0.9, 0.2));
    f.closeSubpath();
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(f);
}

void _RedditPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    const QColor white(0xFF, 0xFF, 0xFF);
    p.setBrush(white);
    // drawEllipse takes radii, so the head's full width and height are halved.
    p.drawEllipse(c.at(0.5, 0.55), 0.85 * c.w / 2, 0.6 * c.h / 2);
    fillCircle(p, c.at(0.15, 0.45), 0.12 * c.w, white);
    fillCircle(p, c.at(0.85, 0.45), 0.12 * c.w, white);
    // The same orange as the badge background in _buildReddit, so the eyes look like holes; change
    // both together.
    const QColor eye(0xFF, 0x45, 0x00);
    fillCircle(p, c.at(0.35, 0.55), 0.08 * c.w, eye);
    fillCircle(p, c.at(0.65, 0.55), 0.08 * c.w, eye);
}

void _GoogleDrivePainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    p.setBrush(QColor(0xFF, 0xBA, 0x00));
    p.drawPath(polygon(c, {{0.35, 0}, {0.65, 0}, {1, 0.6}, {0.7, 0.6}}));
    p.setBrush(QColor(0x26, 0x84, 0xFC));
    p.drawPath(polygon(c, {{0.15, 1}, {0.85, 1}, {1, 0.6}, {0.3, 0.6}}));
    // Drawn last because it overlaps the blue band at the lower left and has to cover it.
    p.setBrush(QColor(0x00, 0xAC, 0x47));
    p.drawPath(polygon(c, {{0.15, 1}, {0.35, 0}, {0.5, 0.3}, {0.3, 0.7}}));
}

void _DaVinciPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    // The centres are closer together than two radii, 0.36 against 0.44 for the upper pair, so the
    // discs overlap and each later one lies on top.
    const double r = 0.22 * c.w;
    fillCircle(p, c.at(0.32, 0.35), r, QColor(0xE1, 0x1D, 0x48));
    fillCircle(p, c.at(0.68, 0.35), r, QColor(0x0E, 0xA5, 0xE9));
    fillCircle(p, c.at(0.5, 0.68), r, QColor(0xEA, 0xB3, 0x08));
}

void _FinalCutPainter::paint(QPainter &p, const QSizeF &size) const
{
    const Scope scope(p);
    const Canvas c{size.width(), size.height()};
    // Runs across the canvas and not the shape's bounds, so the outline's corners, which lie
    // inside the canvas, do not reach the pure end colours.
    QLinearGradient shader(QPointF(0, 0), QPointF(c.w, c.h));
    shader.setColorAt(0.0, QColor(0x06, 0xB6, 0xD4));
    shader.setColorAt(0.5, QColor(0x3B, 0x82, 0xF6));
    shader.setColorAt(1.0, QColor(0x8B, 0x5C, 0xF6));
    shader.setSpread(QGradient::PadSpread);
    p.setBrush(shader);
    // Two peaks of unequal height with a valley between them, on a flat base at 0.85.
    p.drawPath(polygon(c, {{0.1, 0.85}, {0.4, 0.2}, {0.6, 0.6}, {0.8, 0.3}, {0.9, 0.85}}));
}
