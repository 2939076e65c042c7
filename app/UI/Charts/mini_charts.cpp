#include "UI/Charts/mini_charts.h"

#include "Theme/app_theme.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

double largest(const QList<LineDatum> &data)
{
    double max = 0;
    for (const LineDatum &d : data)
        max = std::max(max, d.value);
    return max > 0 ? max : 1.0;
}

QFont sized(QFont font, qreal pixels, QFont::Weight weight)
{
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

} // namespace

MiniDonutChart::MiniDonutChart(QList<DonutSegment> segments, QString centerValue, QString centerCaption,
                               double strokeWidth, QColor emptyColor, QWidget *parent)
    : QWidget(parent), _segments(std::make_shared<const QList<DonutSegment>>(std::move(segments))),
      _value(std::move(centerValue)), _caption(std::move(centerCaption)), _stroke(strokeWidth),
      _empty(std::move(emptyColor))
{
    setMinimumSize(64, 64);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniDonutChart::setSegments(QList<DonutSegment> segments)
{
    _segments = std::make_shared<const QList<DonutSegment>>(std::move(segments));
    update();
}

_DonutPainter MiniDonutChart::painter() const
{
    double total = 0;
    for (const DonutSegment &s : *_segments)
        total += s.value;
    return _DonutPainter(_segments, total, _stroke, _empty);
}

void MiniDonutChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    painter().paint(p, size());
    const AppColors c = AppThemeContext::colors(this);
    const QRectF r(rect());
    p.setPen(c.textPrimary);
    p.setFont(sized(font(), 18, QFont::Bold));
    p.drawText(r.adjusted(0, 0, 0, -14), Qt::AlignCenter, _value);
    p.setPen(c.textTertiary);
    p.setFont(sized(font(), 10.5, QFont::Medium));
    p.drawText(r.adjusted(0, 22, 0, 0), Qt::AlignCenter, _caption);
}

MiniLineChart::MiniLineChart(QList<LineDatum> data, QColor color, QWidget *parent)
    : QWidget(parent), _data(std::make_shared<const QList<LineDatum>>(std::move(data))), _color(std::move(color))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

_LineChartPainter MiniLineChart::painter() const
{
    QColor fill = _color;
    fill.setAlphaF(0.12f);
    return _LineChartPainter(_data, largest(*_data), _color, fill);
}

int MiniLineChart::labelHeight() const
{
    return _data->isEmpty() ? 0 : 22;
}

QSize MiniLineChart::sizeHint() const
{
    return QSize(240, kPlotHeight + labelHeight());
}

void MiniLineChart::paintEvent(QPaintEvent *)
{
    if (_data->isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    painter().paint(p, QSizeF(width(), kPlotHeight));
    // Labels sit under their points, the outer ones kept inside the widget.
    const QList<QPointF> pts = painter().points(QSizeF(width(), kPlotHeight));
    p.setPen(AppThemeContext::colors(this).textTertiary);
    p.setFont(sized(font(), 10.5, QFont::Medium));
    const QFontMetricsF fm(p.font());
    for (qsizetype i = 0; i < pts.size(); ++i) {
        const QString label = _data->at(i).label;
        const double w = fm.horizontalAdvance(label);
        const double x = std::clamp(pts[i].x() - w / 2, 0.0, std::max(0.0, width() - w));
        p.drawText(QPointF(x, kPlotHeight + 6 + fm.ascent()), label);
    }
}

MiniRadialGauge::MiniRadialGauge(double value, QColor color, QWidget *parent)
    : QWidget(parent), _value(std::clamp(value, 0.0, 1.0)), _color(std::move(color))
{
    setFixedSize(64, 64);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniRadialGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _RadialGaugePainter(_value, _color).paint(p, size());
    const AppColors c = AppThemeContext::colors(this);
    p.setPen(c.textPrimary);
    p.setFont(sized(font(), 13, QFont::Bold));
    p.drawText(QRectF(0, 0, 64, 40).translated(0, 4), Qt::AlignHCenter | Qt::AlignBottom,
               QString::number(int(_value * 100)) + u"%"_s);
    p.setPen(c.textTertiary);
    p.setFont(sized(font(), 8, QFont::Medium));
    p.drawText(QRectF(0, 38, 64, 14), Qt::AlignHCenter | Qt::AlignTop, u"Complete"_s);
}
