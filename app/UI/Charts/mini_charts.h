#pragma once

#include "UI/Charts/chart_painters.h"

#include <QWidget>

#include <optional>

// The compact charts of dashboards and cards. They take lists prepared by their screen, fetch
// nothing and recompute their scale on every paint. Colours left unset follow the theme.

// One bar of a bar chart.
struct ChartDatum {
    QString label{};
    double value = 0;
    QString valueText{};
    QColor color{};
};

// One entry of a chart legend.
struct ChartLegendItem {
    QColor color{};
    QString label{};
    QString value{};
};

// A row of bars standing on a common baseline, the figure above each and its label below.
class MiniBarChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinBarHeight = 4;
    static constexpr int kColumnPadding = 6;

    MiniBarChart(QList<ChartDatum> data, double height = 84, double barWidth = 28, QWidget *parent = nullptr);

    void setData(QList<ChartDatum> data);
    void setLabelColor(QColor color);
    void setValueColor(QColor color);
    const QList<ChartDatum> &data() const { return _data; }

    // The largest value, or 1 when none is above 0.
    static double scaleMax(const QList<ChartDatum> &data);
    // A bar's height in a bar area `height` high, never below the minimum nor above the area.
    static double barHeight(double value, double max, double height);
    // The bars as drawn on the widget now, in data order.
    QList<QRectF> barRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont valueFont() const;
    QFont labelFont() const;
    int valueLineHeight() const;
    int labelLineHeight() const;

    QList<ChartDatum> _data;
    double _height;
    double _barWidth;
    std::optional<QColor> _labelColor;
    std::optional<QColor> _valueColor;
};

// A donut of `size` pixels with a figure and its label in the hole.
class MiniDonutChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 120;

    MiniDonutChart(QList<DonutSegment> segments, QString centerValue, QString centerLabel,
                   double strokeWidth = 10, QColor trackColor = chart_colors::faintGrey(),
                   QWidget *parent = nullptr);

    void setSegments(QList<DonutSegment> segments);
    // The side of the square chart.
    void setChartSize(int size);
    void setStrokeWidth(double width);
    void setCenterTexts(QString value, QString label);
    void setValueColor(QColor color);
    void setLabelColor(QColor color);
    void setTrackColor(QColor color);

    int chartSize() const { return _size; }
    QString centerValue() const { return _value; }
    QString centerLabel() const { return _label; }
    _DonutPainter painter() const;
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DonutSegments _segments;
    QString _value;
    QString _label;
    double _stroke;
    QColor _track;
    int _size = kDefaultSize;
    std::optional<QColor> _valueColor;
    std::optional<QColor> _labelColor;
};

// A line chart over the full width with each point's label in an equal share of the row below.
class MiniLineChart final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 90;
    static constexpr int kEmptyHeight = 90;
    static constexpr int kLabelGap = 8;

    MiniLineChart(QList<LineDatum> series, QColor lineColor, QWidget *parent = nullptr);

    // The height of the plot box; the labels come below it.
    void setPlotHeight(int height);
    void setLabelColor(QColor color);
    void setGridColor(QColor color);

    int plotHeight() const { return _plotHeight; }
    _LineChartPainter painter() const;
    // The share of the label row that each point's label is centred in.
    QList<QRectF> labelRects() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    int labelHeight() const;
    void updateHeight();

    LineData _data;
    QColor _color;
    QColor _grid = chart_colors::faintGrey();
    std::optional<QColor> _labelColor;
    int _plotHeight = kDefaultHeight;
};

// A radial progress gauge with a centre text over a caption.
class MiniRadialGauge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 64;

    MiniRadialGauge(double value, QColor color, QWidget *parent = nullptr);

    void setChartSize(int size);
    void setStrokeWidth(double width);
    void setTrackColor(QColor color);
    // The text in the middle; a percentage of the value until one is given.
    void setCenterText(QString text);
    void setCaption(QString caption);
    void setTextColor(QColor color);

    double value() const { return _value; }
    int chartSize() const { return _size; }
    QString centerText() const;
    QString caption() const { return _caption; }
    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _value;
    QColor _color;
    QColor _track = chart_colors::faintGrey();
    double _stroke = _RadialGaugePainter::kDefaultStroke;
    int _size = kDefaultSize;
    std::optional<QString> _centerText;
    QString _caption = QStringLiteral("Complete");
    std::optional<QColor> _textColor;
};

// A wrapping row of coloured dots, each followed by "<value> <label>".
class ChartLegend final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEntrySpacing = 18;
    static constexpr int kLineSpacing = 10;
    static constexpr int kDot = 8;
    static constexpr int kDotGap = 6;

    explicit ChartLegend(QList<ChartLegendItem> items, QWidget *parent = nullptr);

    void setItems(QList<ChartLegendItem> items);
    void setTextColor(QColor color);

    static QString entryText(const ChartLegendItem &item);
    // Where each entry sits when the legend is `width` wide.
    QList<QRect> entryRects(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QList<ChartLegendItem> _items;
    std::optional<QColor> _textColor;
};
