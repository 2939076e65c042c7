/*
 * Draws a donut, a line chart and a radial gauge with a QPainter supplied by the caller, each
 * scaled to the canvas size passed to its paint call. The donut and the line chart first turn
 * their data into geometry, through arcs() and points(), and paint() draws from that result, so
 * callers can inspect the same positions that appear on screen. The two round charts share
 * centredCircle and strokeArc, which work in clockwise radians and leave the conversion to Qt's
 * angles to arcPath. A painter's values are fixed at construction, and shouldRepaint compares two
 * painters to decide whether a redraw is due.
 */
#include "UI/Charts/chart_painters.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Zero points right and angles grow clockwise, so minus a quarter turn points straight up.
constexpr double kTwelveOClock = -std::numbers::pi / 2;
constexpr double kPlotInset = 8;
constexpr double kLineWidth = 2.5;
constexpr double kDotRadius = 4;
constexpr double kDotCoreRadius = 2;

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// The circle whose diameter is the shorter side less the inset, centred in the canvas.
QRectF centredCircle(const QSizeF &size, double inset)
{
    // A pen is centred on its path, so taking one stroke width off the diameter keeps the outer
    // edge of the ring inside the canvas. A 120 by 120 canvas with a stroke of 10 gives a diameter
    // of 110, and the ring covers radii 50 to 60.
    const double d = std::max(0.0, std::min(size.width(), size.height()) - inset);
    return QRectF((size.width() - d) / 2, (size.height() - d) / 2, d, d);
}

// An open arc path; angles in radians, clockwise (the painters' convention; Qt's is counter-clockwise).
QPainterPath arcPath(const QRectF &circle, double start, double sweep)
{
    QPainterPath path;
    // Moving to the start of the arc first matters: arcTo would otherwise join the path's origin
    // to the arc with a straight line.
    path.arcMoveTo(circle, -degrees(start));
    path.arcTo(circle, -degrees(start), -degrees(sweep));
    return path;
}

void strokeArc(QPainter &p, const QRectF &circle, double start, double sweep, const QColor &color,
               double width, Qt::PenCapStyle cap)
{
    QPen pen(color, width, Qt::SolidLine, cap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A gauge at fraction 1, or a lone slice equal to the total, gives exactly kTwoPi and lands
    // here; the start angle then has no effect.
    if (sweep >= kTwoPi)
        p.drawEllipse(circle);   // a closed ring, no seam at the start
    else
        p.drawPath(arcPath(circle, start, sweep));
}

} // namespace

_DonutPainter::_DonutPainter(DonutSegments segments, double total, double strokeWidth, QColor emptyColor)
    : _segments(std::move(segments)), _total(total), _strokeWidth(strokeWidth), _emptyColor(std::move(emptyColor))
{
}

QList<DonutArc> _DonutPainter::arcs() const
{
    QList<DonutArc> out;
    // Written as a negated comparison so that a NaN total is turned away along with zero and
    // negative ones.
    if (!(_total > 0) || !_segments)
        return out;
    // Slices of zero or less are dropped before the loop, so that kept.size() counts only the
    // slices that take up room and a single one is drawn without a gap.
    QList<DonutSegment> kept;
    for (const DonutSegment &s : *_segments) {
        if (s.value > 0)
            kept << s;
    }
    double start = kTwelveOClock;
    for (const DonutSegment &s : kept) {
        const double share = s.value / _total * kTwoPi;
        // The gap comes off the end of the sweep while start advances by the full share, so gaps
        // never add up. Values 1 and 3 of a total of 4 have shares 1.571 and 4.712, sweeps 1.536
        // and 4.677, and the second arc starts at 0. A share below the gap gives a sweep of 0,
        // which stays in the list but is not drawn.
        const double sweep = kept.size() == 1 ? share : std::max(0.0, share - kGap);
        out << DonutArc{.start = start, .sweep = sweep, .color = s.color};
        start += share;
    }
    return out;
}

void _DonutPainter::paint(QPainter &p, const QSizeF &size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = centredCircle(size, _strokeWidth);
    if (_total > 0) {
        for (const DonutArc &arc : arcs()) {
            if (arc.sweep > 0)
                strokeArc(p, circle, arc.start, arc.sweep, arc.color, _strokeWidth, Qt::FlatCap);
        }
    } else {
        strokeArc(p, circle, 0, kTwoPi, _emptyColor, _strokeWidth, Qt::FlatCap);
    }
    p.restore();
}

bool _DonutPainter::shouldRepaint(const _DonutPainter &old) const
{
    return old._segments != _segments || old._total != _total || old._strokeWidth != _strokeWidth;
}

_LineChartPainter::_LineChartPainter(LineData data, double maxValue, QColor lineColor, QColor fillColor,
                                     QColor gridColor)
    : _data(std::move(data)), _max(maxValue), _lineColor(std::move(lineColor)), _fillColor(std::move(fillColor)),
      _gridColor(std::move(gridColor))
{
}

QList<QPointF> _LineChartPainter::points(const QSizeF &size) const
{
    QList<QPointF> out;
    if (!_data || _data->isEmpty())
        return out;
    const double w = size.width();
    const double h = size.height();
    const qsizetype count = _data->size();
    for (qsizetype i = 0; i < count; ++i) {
        // A single datum sits in the middle, which also avoids dividing by zero.
        const double x = count == 1 ? w / 2 : double(i) * w / double(count - 1);
        double ratio = _data->at(i).value / _max;
        // NaN, as from 0 / 0, has to be caught first because std::clamp would return it unchanged;
        // it is placed at the top of the plot.
        ratio = std::isnan(ratio) ? 1.0 : std::clamp(ratio, 0.0, 1.0);
        // Y grows downwards, so larger ratios give smaller y. At a height of 90, ratios 0, 0.5 and
        // 1 land at 82, 45 and 8; the inset leaves room for the dots at both ends.
        out << QPointF(x, h - kPlotInset - ratio * (h - 2 * kPlotInset));
    }
    return out;
}

void _LineChartPainter::paint(QPainter &p, const QSizeF &size) const
{
    const QList<QPointF> pts = points(size);
    if (pts.isEmpty())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();

    p.setPen(QPen(_gridColor, 1));
    for (double y : {0.0, h / 2, h})
        p.drawLine(QPointF(0, y), QPointF(w, y));

    QPainterPath curve(pts.front());
    for (qsizetype i = 1; i < pts.size(); ++i) {
        const QPointF prev = pts[i - 1];
        const QPointF next = pts[i];
        // Both control points sit halfway across, each at the height of its own end, so the curve
        // is level at every datum and never rises or dips beyond the two values it joins.
        const double mid = (prev.x() + next.x()) / 2;
        curve.cubicTo(QPointF(mid, prev.y()), QPointF(mid, next.y()), next);
    }

    QPainterPath area(QPointF(pts.front().x(), h));
    area.lineTo(pts.front());
    // The area already stands on the curve's first point, so joining adds no visible edge. It is
    // filled before the line and dots are drawn, which keeps them on top.
    area.connectPath(curve);
    area.lineTo(QPointF(pts.back().x(), h));
    area.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(_fillColor);
    p.drawPath(area);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(_lineColor, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);

    p.setPen(Qt::NoPen);
    for (const QPointF &pt : pts) {
        p.setBrush(_lineColor);
        p.drawEllipse(pt, kDotRadius, kDotRadius);
        p.setBrush(Qt::white);
        p.drawEllipse(pt, kDotCoreRadius, kDotCoreRadius);
    }
    p.restore();
}

bool _LineChartPainter::shouldRepaint(const _LineChartPainter &old) const
{
    return old._data != _data || old._max != _max || old._lineColor != _lineColor || old._gridColor != _gridColor;
}

_RadialGaugePainter::_RadialGaugePainter(double fraction, QColor arcColor, double strokeWidth, QColor trackColor)
    : _fraction(fraction), _arcColor(std::move(arcColor)), _strokeWidth(strokeWidth), _trackColor(std::move(trackColor))
{
}

void _RadialGaugePainter::paint(QPainter &p, const QSizeF &size) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = centredCircle(size, _strokeWidth);
    strokeArc(p, circle, 0, kTwoPi, _trackColor, _strokeWidth, Qt::RoundCap);
    // Round caps extend past the ends of an arc, so a zero fraction draws nothing and leaves the
    // bare track.
    if (_fraction > 0)
        strokeArc(p, circle, kTwelveOClock, _fraction * kTwoPi, _arcColor, _strokeWidth, Qt::RoundCap);
    p.restore();
}

bool _RadialGaugePainter::shouldRepaint(const _RadialGaugePainter &old) const
{
    return old._fraction != _fraction || old._arcColor != _arcColor || old._strokeWidth != _strokeWidth
           || old._trackColor != _trackColor;
}
