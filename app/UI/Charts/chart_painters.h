#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

// One slice of a donut chart.
struct DonutSegment {
    double value = 0;
    QColor color{};
};

// One point of a line chart.
struct LineDatum {
    QString label{};
    double value = 0;
};

// Lists are handed over as shared objects: a painter repaints when it gets another list object,
// so a chart that changes its data hands over a new list.
using DonutSegments = std::shared_ptr<const QList<DonutSegment>>;
using LineData = std::shared_ptr<const QList<LineDatum>>;

namespace chart_colors {
// The faint grey of grid lines and the gauge's track.
inline QColor faintGrey() { return QColor::fromRgba(0x1F888888); }
} // namespace chart_colors

// One arc of a donut, angles in radians clockwise from the positive x axis.
struct DonutArc {
    double start = 0;
    double sweep = 0;
    QColor color{};
};

class _DonutPainter {
public:
    _DonutPainter(DonutSegments segments, double total, double strokeWidth, QColor emptyColor);

    // The arcs drawn when the total is above zero; empty otherwise.
    QList<DonutArc> arcs() const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const _DonutPainter &old) const;

    static constexpr double kGap = 0.035;

private:
    DonutSegments _segments;
    double _total = 0;
    double _strokeWidth = 0;
    QColor _emptyColor;
};

class _LineChartPainter {
public:
    _LineChartPainter(LineData data, double maxValue, QColor lineColor, QColor fillColor,
                      QColor gridColor = chart_colors::faintGrey());

    // Where each datum sits on a canvas of that size.
    QList<QPointF> points(const QSizeF &size) const;
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const _LineChartPainter &old) const;

private:
    LineData _data;
    double _max = 1;
    QColor _lineColor;
    QColor _fillColor;
    QColor _gridColor;
};

class _RadialGaugePainter {
public:
    static constexpr double kDefaultStroke = 8;

    _RadialGaugePainter(double fraction, QColor arcColor, double strokeWidth = kDefaultStroke,
                        QColor trackColor = chart_colors::faintGrey());

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const _RadialGaugePainter &old) const;

private:
    double _fraction = 0;
    QColor _arcColor;
    double _strokeWidth = kDefaultStroke;
    QColor _trackColor;
};
