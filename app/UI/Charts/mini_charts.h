#pragma once

#include "UI/Charts/chart_painters.h"

#include <QWidget>

// A small donut with a value and caption in its middle.
class MiniDonutChart final : public QWidget {
    Q_OBJECT
public:
    MiniDonutChart(QList<DonutSegment> segments, QString centerValue, QString centerCaption,
                   double strokeWidth = 10, QColor emptyColor = chart_colors::faintGrey(),
                   QWidget *parent = nullptr);
    void setSegments(QList<DonutSegment> segments);
    _DonutPainter painter() const;
    QSize sizeHint() const override { return QSize(120, 120); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DonutSegments _segments;
    QString _value;
    QString _caption;
    double _stroke;
    QColor _empty;
};

// A small line chart, 90 pixels high, with the data labels below it.
class MiniLineChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPlotHeight = 90;

    MiniLineChart(QList<LineDatum> data, QColor color, QWidget *parent = nullptr);
    _LineChartPainter painter() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int labelHeight() const;
    LineData _data;
    QColor _color;
};

// A 64 x 64 progress gauge with the percentage and "Complete" in its middle.
class MiniRadialGauge final : public QWidget {
    Q_OBJECT
public:
    MiniRadialGauge(double value, QColor color, QWidget *parent = nullptr);
    double value() const { return _value; }
    QSize sizeHint() const override { return QSize(64, 64); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _value;
    QColor _color;
};
