/*
 * Checks the chart widgets at two levels: the numbers their layout gives out, such as bar heights
 * and label rectangles, and the pixels they draw. Where rectangles depend on the widget's size, a
 * test resizes first and reads them afterwards; the legend takes a width as an argument instead.
 * Pixel tests run a painter through paintInto, or grab the widget, and sample points that lie
 * clearly inside or outside a shape.
 */
#include "UI/Charts/mini_charts.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

using namespace Qt::StringLiterals;
using testing_support::nearColor;

namespace {

QImage paintInto(const QSize &size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves new pixels uninitialised, so without this fill the unpainted parts would hold
    // arbitrary values and the alpha checks would mean nothing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p);
    return image;
}

TEST(MiniBarChart, BarsScaleToTheLargestValueWithinTheirLimits)
{
    struct Case {
        const char *name;
        QList<double> values;
        double height;
        QList<double> bars;
    };
    // A height is value / maximum * area height, raised to at least 4 and then held to the area
    // height. In the third case 0.01 / 100 * 70 = 0.007 becomes 4; in the fourth the minimum of 4
    // is cut to the area height of 3.
    const Case cases[] = {
        {"all zero sit at the minimum", {0, 0, 0}, 84, {4, 4, 4}},
        {"half of the maximum", {10, 5}, 84, {84, 42}},
        {"negative and tiny values keep the minimum", {-3, 0.01, 100}, 70, {4, 4, 70}},
        {"an area lower than the minimum caps the bar", {0, 1}, 3, {3, 3}},
        {"a single bar fills the area", {7}, 50, {50}},
    };
    for (const Case &c : cases) {
        QList<ChartDatum> data;
        for (double v : c.values)
            data << ChartDatum{.label = u"x"_s, .value = v, .valueText = QString::number(v), .color = Qt::red};
        const double max = MiniBarChart::scaleMax(data);
        QList<double> bars;
        for (double v : c.values)
            bars << MiniBarChart::barHeight(v, max, c.height);
        EXPECT_EQ(bars, c.bars) << c.name;
    }
    // With no data the maximum is 1 rather than 0, so it can still serve as a divisor.
    EXPECT_EQ(MiniBarChart::scaleMax({}), 1.0);
    EXPECT_EQ(MiniBarChart::barHeight(std::numeric_limits<double>::quiet_NaN(), 1, 84), 4.0);
}

TEST(MiniBarChart, BarsStandOnOneBaselineInEqualColumns)
{
    MiniBarChart chart({{.label = u"Mon"_s, .value = 10, .valueText = u"10"_s, .color = Qt::red},
                        {.label = u"Tue"_s, .value = 5, .valueText = u"5"_s, .color = Qt::green},
                        {.label = u"Wed"_s, .value = 0, .valueText = u"0"_s, .color = Qt::blue}},
                       84, 28);
    // Three columns share 300 pixels, so the middle one runs from 100 to 200 and its bar is
    // centred at 150.
    chart.resize(300, chart.height());
    const QList<QRectF> bars = chart.barRects();
    ASSERT_EQ(bars.size(), 3);
    for (const QRectF &bar : bars) {
        EXPECT_DOUBLE_EQ(bar.bottom(), bars[0].bottom());
        EXPECT_DOUBLE_EQ(bar.width(), 28);
    }
    EXPECT_DOUBLE_EQ(bars[0].height(), 84);
    EXPECT_DOUBLE_EQ(bars[1].height(), 42);
    EXPECT_DOUBLE_EQ(bars[2].height(), 4);
    EXPECT_DOUBLE_EQ(bars[1].center().x(), 150);   // centred in the middle column
    // The value line and the label line lie outside the bar area.
    EXPECT_GT(bars[0].top(), 6);
    EXPECT_LT(bars[0].bottom() + 8, chart.height());

    // Columns narrower than the bar keep the padding: the bar shrinks instead of overlapping.
    chart.resize(90, chart.height());
    // 90 / 3 = 30 pixels per column, and the padding comes off on both sides; the requested width
    // of 28 acts as an upper limit.
    for (const QRectF &bar : chart.barRects())
        EXPECT_DOUBLE_EQ(bar.width(), 30 - 2 * MiniBarChart::kColumnPadding);
}

TEST(MiniLineChart, HeightLabelsAndGrid)
{
    MiniLineChart empty({}, Qt::blue);
    empty.setPlotHeight(140);
    // Without data the plot height set above has no effect on the widget's height.
    EXPECT_EQ(empty.height(), MiniLineChart::kEmptyHeight);
    EXPECT_TRUE(empty.labelRects().isEmpty());

    MiniLineChart week({{.label = u"Mon"_s, .value = 1}, {.label = u"Tue"_s, .value = 3},
                        {.label = u"Wednesday, a long label"_s, .value = 2}, {.label = u"Thu"_s, .value = 0}},
                       Qt::blue);
    week.setPlotHeight(120);
    EXPECT_GT(week.height(), 120 + MiniLineChart::kLabelGap);
    week.resize(400, week.height());
    const QList<QRectF> labels = week.labelRects();
    ASSERT_EQ(labels.size(), 4);
    // Labels get equal columns, 400 / 4 = 100, whatever their text length, so the long third label
    // stays within 200 to 300.
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(labels[i].left(), i * 100.0);
        EXPECT_DOUBLE_EQ(labels[i].width(), 100.0);
        EXPECT_DOUBLE_EQ(labels[i].top(), 120.0 + MiniLineChart::kLabelGap);
    }

    // The grid takes the given colour.
    const QColor grid(0, 200, 0);
    const auto data = std::make_shared<const QList<LineDatum>>(QList<LineDatum>{{.label = u"a"_s, .value = 5}});
    // The fill is transparent so that it can't tint the grid, and the single datum sits mid-width
    // at x 50, which keeps column 10 clear of its dot.
    const QImage image = paintInto(QSize(100, 90), [&](QPainter &p) {
        _LineChartPainter(data, 5, Qt::blue, Qt::transparent, grid).paint(p, QSizeF(100, 90));
    });
    // A 1-pixel line on a pixel boundary is shared by two rows, each at part strength.
    const QColor line = image.pixelColor(10, 44).alpha() > image.pixelColor(10, 45).alpha() ? image.pixelColor(10, 44)
                                                                                          : image.pixelColor(10, 45);
    // pixelColor undoes the premultiplication, so green stays near 200 even where half coverage
    // brings alpha down to about 128.
    EXPECT_GT(line.alpha(), 60);
    EXPECT_TRUE(line.green() > 150 && line.red() < 60 && line.blue() < 60);
}

TEST(MiniRadialGauge, ClampsValueAndTakesItsParameters)
{
    EXPECT_EQ(MiniRadialGauge(1.4, Qt::red).value(), 1.0);
    EXPECT_EQ(MiniRadialGauge(-0.2, Qt::red).value(), 0.0);
    EXPECT_EQ(MiniRadialGauge(std::numeric_limits<double>::quiet_NaN(), Qt::red).value(), 0.0);

    MiniRadialGauge gauge(0.72, Qt::red);
    EXPECT_EQ(gauge.size(), QSize(64, 64));
    EXPECT_EQ(gauge.centerText(), u"72%"_s);
    EXPECT_EQ(gauge.caption(), u"Complete"_s);
    gauge.setCenterText(u"3/4"_s);
    gauge.setCaption(u"Done"_s);
    gauge.setChartSize(96);
    EXPECT_EQ(gauge.centerText(), u"3/4"_s);
    EXPECT_EQ(gauge.size(), QSize(96, 96));

    // A wider stroke in its own track colour; an empty gauge shows only the track.
    const QColor track(0, 0, 230);
    const QImage empty = paintInto(QSize(96, 96), [&](QPainter &p) {
        _RadialGaugePainter(0, Qt::red, 16, track).paint(p, QSizeF(96, 96));
    });
    EXPECT_TRUE(nearColor(empty.pixelColor(48, 3), track));
    EXPECT_TRUE(nearColor(empty.pixelColor(48, 13), track));   // inside a 16-pixel ring, outside an 8-pixel one
    const QImage full = paintInto(QSize(96, 96), [&](QPainter &p) {
        _RadialGaugePainter(1, Qt::red, 16, track).paint(p, QSizeF(96, 96));
    });
    // At three o'clock the 16-pixel ring covers columns 80 to 96, so column 93 lies in it.
    EXPECT_TRUE(nearColor(full.pixelColor(93, 48), Qt::red));
    EXPECT_TRUE(_RadialGaugePainter(0.5, Qt::red, 16).shouldRepaint(_RadialGaugePainter(0.5, Qt::red, 8)));
}

TEST(MiniDonutChart, SizeStrokeAndCentreTexts)
{
    MiniDonutChart donut({{.value = 3, .color = Qt::red}, {.value = 1, .color = Qt::blue}}, u"4"_s, u"posts"_s, 16);
    donut.setChartSize(116);
    EXPECT_EQ(donut.size(), QSize(116, 116));
    EXPECT_EQ(donut.centerValue(), u"4"_s);
    EXPECT_EQ(donut.centerLabel(), u"posts"_s);
    const QList<DonutArc> arcs = donut.painter().arcs();
    ASSERT_EQ(arcs.size(), 2);
    // The values are 3 and 1 of 4, so the first arc spans 3/4 of a turn, 1.5 pi, less one gap.
    EXPECT_NEAR(arcs[0].sweep, 1.5 * std::numbers::pi - _DonutPainter::kGap, 1e-9);

    // The ring is drawn across the whole square of the chosen size, in the chosen stroke.
    donut.setCenterTexts({}, {});
    const QImage image = donut.grab().toImage();
    // grab() renders at the widget's pixel ratio, so logical points must be scaled: at ratio 2 the
    // image is 232 wide and the factor is 2.
    const double scale = image.width() / 116.0;
    // The red arc starts at twelve o'clock (x 58) and runs clockwise, so x 61 is just past its
    // start. Rows 3 and 14 lie near the two edges of the 16-pixel stroke.
    EXPECT_TRUE(nearColor(image.pixelColor(int(61 * scale), int(3 * scale)), Qt::red));
    EXPECT_TRUE(nearColor(image.pixelColor(int(61 * scale), int(14 * scale)), Qt::red));
    EXPECT_FALSE(nearColor(image.pixelColor(int(58 * scale), int(58 * scale)), Qt::red));   // the hole
}

TEST(ChartLegend, EntryTextAndWrapping)
{
    EXPECT_EQ(ChartLegend::entryText({.color = Qt::red, .label = u"published"_s, .value = u"12"_s}), u"12 published"_s);

    ChartLegend legend({{.color = Qt::red, .label = u"published"_s, .value = u"12"_s},
                        {.color = Qt::green, .label = u"scheduled"_s, .value = u"3"_s},
                        {.color = Qt::blue, .label = u"drafts"_s, .value = u"7"_s}});
    const QList<QRect> wide = legend.entryRects(2000);
    ASSERT_EQ(wide.size(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(wide[i].top(), 0);
        // QRect::right() is left + width - 1, so the + 1 gives the true edge before the spacing is
        // added.
        EXPECT_EQ(wide[i].left(), wide[i - 1].right() + 1 + ChartLegend::kEntrySpacing);
    }
    const int lineHeight = wide[0].height();
    EXPECT_EQ(legend.heightForWidth(2000), lineHeight);

    // Just too narrow for all three: the third starts the next line, 10 pixels down.
    const int twoFit = wide[1].right() + 1;
    // The width equals the right edge of the second entry, so an exact fit must still count as
    // fitting.
    const QList<QRect> wrapped = legend.entryRects(twoFit);
    EXPECT_EQ(wrapped[1].top(), 0);
    EXPECT_EQ(wrapped[2].topLeft(), QPoint(0, lineHeight + ChartLegend::kLineSpacing));
    EXPECT_EQ(legend.heightForWidth(twoFit), 2 * lineHeight + ChartLegend::kLineSpacing);

    // Narrower than any entry: one entry per line, none placed on an empty line of its own.
    const QList<QRect> narrow = legend.entryRects(10);
    // An entry wider than the line is still placed, and a break comes only after a line that
    // already holds something, so the first entry stays at the top.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(narrow[i].topLeft(), QPoint(0, i * (lineHeight + ChartLegend::kLineSpacing)));

    ChartLegend none({});
    EXPECT_EQ(none.heightForWidth(300), 0);
}

} // namespace
