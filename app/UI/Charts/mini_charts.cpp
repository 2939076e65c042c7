/*
 * Implements the compact bar, donut, line and gauge widgets and their legend. Setters store a
 * value and request a repaint, and painting then derives the geometry from the current data,
 * widget size, fonts and theme. The donut, line and gauge widgets build a short-lived painter
 * object for their shapes and add the text themselves, while the bars and the legend are drawn
 * here in full. Layout helpers such as barRects, labelRects and entryRects serve both painting and
 * callers, so a change to one moves what is drawn. Each widget also repaints when AppTheme signals
 * that a theme was applied.
 */
#include "UI/Charts/mini_charts.h"

#include "Theme/app_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr int kValueGap = 6;
constexpr int kBarLabelGap = 8;
constexpr double kBarRadius = 6;

// The search starts at 0, so negative values never set the scale. Falling back to 1 keeps the
// painter's division defined: a list of zeros gets ratio 0 throughout and lies along the bottom of
// the plot.
double largest(const QList<LineDatum> &data)
{
    double max = 0;
    for (const LineDatum &d : data)
        max = std::max(max, d.value);
    return max > 0 ? max : 1.0;
}

QFont styled(const TextStyle &style, qreal pixels, int weight)
{
    return style.withSize(pixels).withWeight(weight).font();
}

int lineHeight(const QFont &font)
{
    // Rounded up so that whole-pixel layout never cuts off part of a line.
    return int(std::ceil(QFontMetricsF(font).height()));
}

// Measures with the painter's current font, so callers set the font before calling; otherwise the
// text would be shortened for the wrong width.
void drawElided(QPainter &p, const QRectF &box, const QString &text, Qt::Alignment alignment)
{
    const QFontMetricsF fm(p.font());
    p.drawText(box, alignment | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, box.width()));
}

// A bar with its top corners rounded and its bottom corners square.
QPainterPath topRoundedBar(const QRectF &bar)
{
    // Half the width keeps the two corners from crossing, and the full height keeps them above the
    // baseline. A bar 28 wide and 4 high gets a radius of 4 instead of 6.
    const double r = std::min({kBarRadius, bar.width() / 2, bar.height()});
    QPainterPath path;
    path.moveTo(bar.bottomLeft());
    path.lineTo(bar.left(), bar.top() + r);
    // The square corner is the control point, so the curve leaves the side and meets the top edge
    // smoothly.
    path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
    path.lineTo(bar.right() - r, bar.top());
    path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
    path.lineTo(bar.bottomRight());
    path.closeSubpath();
    return path;
}

} // namespace

// --- MiniBarChart ---------------------------------------------------------------------------

MiniBarChart::MiniBarChart(QList<ChartDatum> data, double height, double barWidth, QWidget *parent)
    : QWidget(parent), _data(std::move(data)), _height(std::max(0.0, height)), _barWidth(std::max(0.0, barWidth))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    // Passing this as the context ends the connection when the widget is destroyed. The empty
    // qOverload picks the update() that takes no arguments.
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniBarChart::setData(QList<ChartDatum> data)
{
    _data = std::move(data);
    // The hinted width depends on the number of bars, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void MiniBarChart::setLabelColor(QColor color)
{
    // From here on this colour wins over the theme's, which is used only while the optional is
    // empty.
    _labelColor = std::move(color);
    update();
}

void MiniBarChart::setValueColor(QColor color)
{
    _valueColor = std::move(color);
    update();
}

double MiniBarChart::scaleMax(const QList<ChartDatum> &data)
{
    double max = 0;
    for (const ChartDatum &d : data)
        max = std::max(max, d.value);
    return max > 0 ? max : 1.0;
}

// Zero, negative and tiny values still show as a stub. With a maximum of 200 and an area 84 high,
// 50 gives 21, while 1 gives 0.42 and is raised to 4.
double MiniBarChart::barHeight(double value, double max, double height)
{
    const double scaled = max > 0 ? value / max * height : 0;
    // Checked before clamping, because NaN passes through std::clamp unchanged.
    if (std::isnan(scaled))
        return std::min(kMinBarHeight, height);
    // The minimum is itself limited to the area's height: std::clamp needs its lower bound to be
    // no greater than its upper one, which would fail in an area under 4 high.
    return std::clamp(scaled, std::min(kMinBarHeight, height), height);
}

QFont MiniBarChart::valueFont() const
{
    return styled(AppThemeContext::text(this).labelSmall(), 11.5, 700);
}

QFont MiniBarChart::labelFont() const
{
    return styled(AppThemeContext::text(this).labelSmall(), 11, 500);
}

int MiniBarChart::valueLineHeight() const { return lineHeight(valueFont()); }
int MiniBarChart::labelLineHeight() const { return lineHeight(labelFont()); }

QSize MiniBarChart::sizeHint() const
{
    // An empty chart is measured as one column, so it still asks for some width. Five bars of
    // width 28 ask for 5 * (28 + 12) = 200.
    const int columns = std::max<qsizetype>(1, _data.size());
    const int columnWidth = int(_barWidth) + 2 * kColumnPadding;
    return QSize(columns * columnWidth,
                 valueLineHeight() + kValueGap + int(std::ceil(_height)) + kBarLabelGap + labelLineHeight());
}

QSize MiniBarChart::minimumSizeHint() const
{
    // Allows columns to shrink until 4 pixels remain for the bar between its paddings, so five
    // bars need at least 80.
    return QSize(std::max<qsizetype>(1, _data.size()) * (2 * kColumnPadding + 4), sizeHint().height());
}

QList<QRectF> MiniBarChart::barRects() const
{
    QList<QRectF> out;
    if (_data.isEmpty())
        return out;
    const double max = scaleMax(_data);
    const double columnWidth = double(width()) / double(_data.size());
    // The figures have a line of their own at the top, so even the tallest bar starts below them.
    const double areaTop = valueLineHeight() + kValueGap;
    const double baseline = areaTop + _height;
    // Bars keep their set width while the column has room and shrink after that. Five bars in a
    // widget 200 wide have columns of 40 and stay at 28; at 100 wide the columns are 20 and the
    // bars 8.
    const double bw = std::max(0.0, std::min(_barWidth, columnWidth - 2 * kColumnPadding));
    for (qsizetype i = 0; i < _data.size(); ++i) {
        const double h = barHeight(_data[i].value, max, _height);
        const double x = i * columnWidth + (columnWidth - bw) / 2;
        // Subtracting the height from the shared baseline makes bars grow upwards.
        out << QRectF(x, baseline - h, bw, h);
    }
    return out;
}

void MiniBarChart::paintEvent(QPaintEvent *)
{
    if (_data.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AppColors c = AppThemeContext::colors(this);
    // Holds one rectangle per datum in the same order, so one index serves both lists below.
    const QList<QRectF> bars = barRects();
    const double columnWidth = double(width()) / double(_data.size());
    const double valueLine = valueLineHeight();
    const double labelTop = valueLine + kValueGap + _height + kBarLabelGap;
    for (qsizetype i = 0; i < _data.size(); ++i) {
        const ChartDatum &d = _data[i];
        // The padding on both sides keeps the texts of neighbouring columns at least 12 pixels
        // apart, however long they are.
        const QRectF column(i * columnWidth + kColumnPadding, 0, std::max(0.0, columnWidth - 2 * kColumnPadding), height());
        p.setPen(Qt::NoPen);
        p.setBrush(d.color);
        p.drawPath(topRoundedBar(bars[i]));

        p.setFont(valueFont());
        // The theme colour is looked up on every paint, so a repaint is enough to follow a theme
        // change.
        p.setPen(_valueColor.value_or(c.textPrimary));
        drawElided(p, QRectF(column.left(), 0, column.width(), valueLine), d.valueText, Qt::AlignCenter);
        p.setFont(labelFont());
        p.setPen(_labelColor.value_or(c.textTertiary));
        drawElided(p, QRectF(column.left(), labelTop, column.width(), labelLineHeight()), d.label, Qt::AlignCenter);
    }
}

// --- MiniDonutChart -------------------------------------------------------------------------

MiniDonutChart::MiniDonutChart(QList<DonutSegment> segments, QString centerValue, QString centerLabel,
                               double strokeWidth, QColor trackColor, QWidget *parent)
    : QWidget(parent), _segments(std::make_shared<const QList<DonutSegment>>(std::move(segments))),
      _value(std::move(centerValue)), _label(std::move(centerLabel)), _stroke(strokeWidth),
      _track(std::move(trackColor))
{
    setFixedSize(_size, _size);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniDonutChart::setSegments(QList<DonutSegment> segments)
{
    // A new list object is made instead of changing the old one: painters compare lists by
    // pointer, and one built earlier still shares the previous list.
    _segments = std::make_shared<const QList<DonutSegment>>(std::move(segments));
    update();
}

void MiniDonutChart::setChartSize(int size)
{
    // At least 1, so the fixed size never becomes zero or negative.
    _size = std::max(1, size);
    setFixedSize(_size, _size);
    update();
}

void MiniDonutChart::setStrokeWidth(double width)
{
    _stroke = std::max(0.0, width);
    update();
}

void MiniDonutChart::setCenterTexts(QString value, QString label)
{
    _value = std::move(value);
    _label = std::move(label);
    update();
}

void MiniDonutChart::setValueColor(QColor color)
{
    _valueColor = std::move(color);
    update();
}

void MiniDonutChart::setLabelColor(QColor color)
{
    _labelColor = std::move(color);
    update();
}

void MiniDonutChart::setTrackColor(QColor color)
{
    _track = std::move(color);
    update();
}

_DonutPainter MiniDonutChart::painter() const
{
    // The slices are measured against their own sum, so positive values always fill the whole
    // ring. An empty or all-zero list gives 0, and the painter then draws a plain ring in the
    // track colour.
    double total = 0;
    for (const DonutSegment &s : *_segments)
        total += s.value;
    return _DonutPainter(_segments, total, _stroke, _track);
}

void MiniDonutChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF square(_size, _size);
    painter().paint(p, square);

    const AppColors c = AppThemeContext::colors(this);
    const QFont valueFont = styled(AppTypography::titleLg(), 20, 800);
    const QFont labelFont = styled(AppThemeContext::text(this).labelSmall(), 10, 500);
    const double valueH = QFontMetricsF(valueFont).height();
    // An empty label takes no height, which leaves the value centred alone.
    const double labelH = _label.isEmpty() ? 0 : QFontMetricsF(labelFont).height();
    // The value and its label form one column centred in the hole.
    const double inner = std::max(0.0, _size - 2 * _stroke - 4);
    // The text width is the hole's diameter less 4 spare pixels. At size 120 with a stroke of 10
    // that is 96, starting at x 12; longer text is elided.
    const double left = (_size - inner) / 2;
    const double top = (_size - valueH - labelH) / 2;
    p.setFont(valueFont);
    p.setPen(_valueColor.value_or(c.textPrimary));
    drawElided(p, QRectF(left, top, inner, valueH), _value, Qt::AlignCenter);
    if (labelH > 0) {
        p.setFont(labelFont);
        p.setPen(_labelColor.value_or(c.textTertiary));
        drawElided(p, QRectF(left, top + valueH, inner, labelH), _label, Qt::AlignCenter);
    }
}

// --- MiniLineChart --------------------------------------------------------------------------

MiniLineChart::MiniLineChart(QList<LineDatum> series, QColor lineColor, QWidget *parent)
    : QWidget(parent), _data(std::make_shared<const QList<LineDatum>>(std::move(series))), _color(std::move(lineColor))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateHeight();
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniLineChart::setPlotHeight(int height)
{
    _plotHeight = std::max(0, height);
    updateHeight();
    update();
}

void MiniLineChart::setLabelColor(QColor color)
{
    _labelColor = std::move(color);
    update();
}

void MiniLineChart::setGridColor(QColor color)
{
    _grid = std::move(color);
    update();
}

void MiniLineChart::updateHeight()
{
    // The hint includes the plot height and the label row, so this has to run after either input
    // changes.
    setFixedHeight(sizeHint().height());
}

_LineChartPainter MiniLineChart::painter() const
{
    QColor fill = _color;
    // The area under the line uses the line's own colour at 12 percent opacity.
    fill.setAlphaF(0.12f);
    // The painter shares the list through its pointer, so building one on each paint copies no
    // data.
    return _LineChartPainter(_data, largest(*_data), _color, fill, _grid);
}

QFont MiniLineChart::labelFont() const
{
    return styled(AppThemeContext::text(this).labelSmall(), 10, 500);
}

int MiniLineChart::labelHeight() const
{
    return _data->isEmpty() ? 0 : kLabelGap + lineHeight(labelFont());
}

QSize MiniLineChart::sizeHint() const
{
    // With no data the plot height is ignored and a fixed empty height is reserved, though nothing
    // is painted in it.
    if (_data->isEmpty())
        return QSize(240, kEmptyHeight);
    return QSize(240, _plotHeight + labelHeight());
}

QList<QRectF> MiniLineChart::labelRects() const
{
    QList<QRectF> out;
    if (_data->isEmpty())
        return out;
    // The row is divided evenly among the labels. At 240 wide, four labels get boxes of 60
    // starting at 0, 60, 120 and 180, and longer texts are elided within them.
    const double share = double(width()) / double(_data->size());
    const double top = _plotHeight + kLabelGap;
    for (qsizetype i = 0; i < _data->size(); ++i)
        out << QRectF(i * share, top, share, lineHeight(labelFont()));
    return out;
}

void MiniLineChart::paintEvent(QPaintEvent *)
{
    if (_data->isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The canvas ends at the plot height, which keeps the chart clear of the label row beneath it.
    painter().paint(p, QSizeF(width(), _plotHeight));
    p.setPen(_labelColor.value_or(AppThemeContext::colors(this).textTertiary));
    p.setFont(labelFont());
    const QList<QRectF> boxes = labelRects();
    for (qsizetype i = 0; i < boxes.size(); ++i)
        drawElided(p, boxes[i], _data->at(i).label, Qt::AlignHCenter | Qt::AlignTop);
}

// --- MiniRadialGauge ------------------------------------------------------------------------

MiniRadialGauge::MiniRadialGauge(double value, QColor color, QWidget *parent)
    : QWidget(parent), _value(std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0)), _color(std::move(color))
{
    setFixedSize(_size, _size);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void MiniRadialGauge::setChartSize(int size)
{
    _size = std::max(1, size);
    setFixedSize(_size, _size);
    update();
}

void MiniRadialGauge::setStrokeWidth(double width)
{
    _stroke = std::max(0.0, width);
    update();
}

void MiniRadialGauge::setTrackColor(QColor color)
{
    _track = std::move(color);
    update();
}

void MiniRadialGauge::setCenterText(QString text)
{
    _centerText = std::move(text);
    update();
}

void MiniRadialGauge::setCaption(QString caption)
{
    _caption = std::move(caption);
    update();
}

void MiniRadialGauge::setTextColor(QColor color)
{
    _textColor = std::move(color);
    update();
}

QString MiniRadialGauge::centerText() const
{
    // Being optional, the text can be set to an empty string to show nothing, which differs from
    // never being set.
    if (_centerText)
        return *_centerText;
    // Rounded to the nearest whole percent: 0.456 shows as 46%.
    return QString::number(qRound(_value * 100)) + u"%"_s;
}

void MiniRadialGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The constructor has already limited the value to 0 to 1 and turned NaN into 0, which matters
    // because the painter puts no limits on its fraction.
    _RadialGaugePainter(_value, _color, _stroke, _track).paint(p, QSizeF(_size, _size));

    const QColor text = _textColor.value_or(AppThemeContext::colors(this).textPrimary);
    // Both fonts grow with the gauge: at the default size of 64 they are 14.08 and 7.68.
    const QFont centerFont = styled(AppTypography::titleLg(), 0.22 * _size, 800);
    const QFont captionFont = styled(AppThemeContext::text(this).labelSmall(), 0.12 * _size, 500);
    const double centerH = QFontMetricsF(centerFont).height();
    const double captionH = _caption.isEmpty() ? 0 : QFontMetricsF(captionFont).height();
    const double inner = std::max(0.0, _size - 2 * _stroke);
    const double left = (_size - inner) / 2;
    const double top = (_size - centerH - captionH) / 2;
    p.setFont(centerFont);
    p.setPen(text);
    drawElided(p, QRectF(left, top, inner, centerH), centerText(), Qt::AlignCenter);
    if (captionH > 0) {
        QColor faded = text;
        // The alpha is multiplied, not replaced, so a translucent text colour still gives a
        // fainter caption.
        faded.setAlphaF(faded.alphaF() * 0.7f);
        p.setFont(captionFont);
        p.setPen(faded);
        drawElided(p, QRectF(left, top + centerH, inner, captionH), _caption, Qt::AlignCenter);
    }
}

// --- ChartLegend ----------------------------------------------------------------------------

ChartLegend::ChartLegend(QList<ChartLegendItem> items, QWidget *parent) : QWidget(parent), _items(std::move(items))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how many rows the entries wrap into. The flag has to be set before the
    // policy is handed over, since the widget keeps its own copy.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
}

void ChartLegend::setItems(QList<ChartLegendItem> items)
{
    _items = std::move(items);
    // New entries can change both the hinted width and the number of rows.
    updateGeometry();
    update();
}

void ChartLegend::setTextColor(QColor color)
{
    _textColor = std::move(color);
    update();
}

QString ChartLegend::entryText(const ChartLegendItem &item)
{
    return QString(item.value + u" "_s + item.label);
}

QFont ChartLegend::textFont() const
{
    return styled(AppThemeContext::text(this).labelSmall(), 12, 600);
}

// Places entries from left to right and wraps when the next would cross the right edge. With
// widths 60, 70 and 50 in a row of 160, the first two start at 0 and 78; the third would run from
// 166 to 216, so it starts the next row at x 0.
QList<QRect> ChartLegend::entryRects(int width) const
{
    QList<QRect> out;
    const QFontMetrics fm(textFont());
    // A row fits the taller of the dot and the text, so small fonts never clip the dots.
    const int h = std::max(kDot, fm.height());
    int x = 0;
    int y = 0;
    for (const ChartLegendItem &item : _items) {
        const int w = kDot + kDotGap + fm.horizontalAdvance(entryText(item));
        // An entry wider than the whole row still gets a line of its own.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + kLineSpacing;
        }
        out << QRect(x, y, w, h);
        // x already includes the spacing for a following entry, so it is above 0 everywhere except
        // at the start of a row, which is what the wrap test relies on.
        x += w + kEntrySpacing;
    }
    return out;
}

int ChartLegend::heightForWidth(int width) const
{
    const QList<QRect> rects = entryRects(width);
    // QRect's bottom() is top + height - 1, hence the added 1. Rows only move down, so the last
    // entry has the lowest edge.
    return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

QSize ChartLegend::sizeHint() const
{
    // A width no real legend reaches keeps the entries in one row, so the last one's right edge
    // gives the full unwrapped width.
    const QList<QRect> rects = entryRects(std::numeric_limits<int>::max() / 2);
    if (rects.isEmpty())
        return QSize(0, 0);
    return QSize(rects.last().right() + 1, rects.last().bottom() + 1);
}

QSize ChartLegend::minimumSizeHint() const
{
    int widest = 0;
    // At width 0 each entry after the first wraps, but only the widths are used here. The minimum
    // height stays 0 because the needed height comes from heightForWidth.
    for (const QRect &r : entryRects(0))
        widest = std::max(widest, r.width());
    return QSize(widest, 0);
}

void ChartLegend::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(textFont());
    const QColor text = _textColor.value_or(AppThemeContext::colors(this).textSecondary);
    // Uses the same layout as heightForWidth, so the rows painted match the height reported for
    // this width. The rectangles follow the order of the items, which lets one index serve both.
    const QList<QRect> rects = entryRects(width());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRect &r = rects[i];
        p.setPen(Qt::NoPen);
        p.setBrush(_items[i].color);
        // QRect's centre is a whole pixel, so half a pixel is added to reach its middle. For a row
        // 15 high at y 0 the centre is 7, the middle 7.5, and the dot's top edge 3.5.
        p.drawEllipse(QRectF(r.left(), r.center().y() + 0.5 - kDot / 2.0, kDot, kDot));
        p.setPen(text);
        const QRect textBox = r.adjusted(kDot + kDotGap, 0, 0, 0);
        const QFontMetrics fm(p.font());
        // Text is shortened only at the widget's right edge. Entries that fit their row stay
        // whole, and one wider than the entire row ends in an ellipsis.
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(entryText(_items[i]), Qt::ElideRight, std::max(0, width() - textBox.left())));
    }
}
