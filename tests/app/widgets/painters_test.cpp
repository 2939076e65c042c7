/*
 * Paints the chart and logo painters into off-screen images, mostly at pixel ratios 1 and 2, and
 * samples single points, next to checks of geometry, repaint decisions and name lookup that need
 * no image. render and at belong together: render scales a logical size up to device pixels, and
 * at turns a logical point into a pixel using the ratio stored in the image, so one set of
 * coordinates serves both ratios. segments and line build the shared lists that the chart painters
 * take, and ringPoint gives the spot to probe on a ring.
 */
#include "UI/Charts/chart_painters.h"
#include "UI/Logos/brand_logo.h"
#include "UI/Logos/logo_painters.h"
#include "support/widget_helpers.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace Qt::StringLiterals;
using testing_support::nearColor;

namespace {

constexpr double kPi = std::numbers::pi;

// Paints at the logical size into an image of that size times the pixel ratio.
QImage render(const QSizeF &size, qreal dpr, const std::function<void(QPainter &)> &paint)
{
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    // The ratio must be set before the painter is opened: QPainter takes its scale from the image
    // when it begins, and paint then works in logical units.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p);
    return image;
}

// The colour at a logical point.
QColor at(const QImage &image, double x, double y)
{
    // Truncation picks the pixel that contains the point: (199, 8) at ratio 2 becomes (398, 16).
    // The point must lie inside the image.
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(int(x * dpr), int(y * dpr));
}

// Antialiased edges may leave a faint trace in neighbouring pixels, so an alpha below 20 counts as
// unpainted.
bool empty(const QColor &c) { return c.alpha() < 20; }

// Colours go by position, zero values included, so {1, 0, 3} gives red for the 1 and blue for the
// 3. Each call makes a new list, which the repaint test uses to get equal data under another
// pointer.
DonutSegments segments(std::initializer_list<double> values)
{
    QList<DonutSegment> list;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    int i = 0;
    for (double v : values)
        list << DonutSegment{.value = v, .color = colors[i++ % 4]};
    return std::make_shared<const QList<DonutSegment>>(list);
}

// A point on the ring's centre line at the angle (radians clockwise from three o'clock).
QPointF ringPoint(const QSizeF &size, double stroke, double angle)
{
    // The stroke is centred on its path, so half of it must fit inside the square: 100 x 80 with a
    // stroke of 10 gives (80 - 10) / 2 = 35. As y grows downwards, a positive angle turns
    // clockwise.
    const double r = (std::min(size.width(), size.height()) - stroke) / 2;
    return QPointF(size.width() / 2 + r * std::cos(angle), size.height() / 2 + r * std::sin(angle));
}

TEST(DonutPainter, ArcsSkipZeroSegmentsAndLeaveGaps)
{
    struct Case {
        const char *name;
        // The array behind this list lives as long as the cases because they are built by
        // aggregate initialisation; a constructor taking the list would leave it dangling.
        std::initializer_list<double> values;
        double total;
        QList<std::pair<double, double>> arcs;   // start, sweep
    };
    // Arcs start at twelve o'clock (-pi/2). In the first case 1 of 4 takes a quarter turn less the
    // 0.035 gap, and the next arc starts at 0, after the full quarter. In the third, the tiny
    // share is about 0.00006 radians, less than the gap, so its sweep stops at 0 while the next
    // start still moves on by the full share.
    const Case cases[] = {
        {"zero segment draws nothing", {1, 0, 3}, 4, {{-kPi / 2, kPi / 2 - 0.035}, {0, 3 * kPi / 2 - 0.035}}},
        {"single segment has no gap", {0, 5, 0}, 5, {{-kPi / 2, 2 * kPi}}},
        {"tiny share never sweeps backwards", {0.001, 100}, 100.001, {{-kPi / 2, 0}, {-kPi / 2 + 0.001 / 100.001 * 2 * kPi, 100 / 100.001 * 2 * kPi - 0.035}}},
        {"zero total", {0, 0}, 0, {}},
        {"negative total", {1}, -1, {}},
    };
    for (const Case &c : cases) {
        const _DonutPainter painter(segments(c.values), c.total, 10, Qt::gray);
        const auto arcs = painter.arcs();
        // A size mismatch has to end the test here, since the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(arcs.size(), c.arcs.size()) << c.name;
        for (qsizetype i = 0; i < arcs.size(); ++i) {
            EXPECT_NEAR(arcs[i].start, c.arcs[i].first, 1e-9) << c.name << " arc " << i;
            // The tight tolerance ties the painter's gap to the 0.035 written in the cases, so the
            // two must change together.
            EXPECT_NEAR(arcs[i].sweep, c.arcs[i].second, 1e-9) << c.name << " arc " << i;
        }
    }
}

TEST(DonutPainter, PaintsArcsEmptyRingAndFullRingAtAnyPixelRatio)
{
    const QSizeF size(100, 80);   // ring diameter: 80 - 10
    for (qreal dpr : {1.0, 2.0}) {
        const QImage split = render(size, dpr, [&](QPainter &p) {
            _DonutPainter(segments({1, 0, 3}), 4, 10, Qt::gray).paint(p, size);
        });
        EXPECT_TRUE(nearColor(at(split, ringPoint(size, 10, -kPi / 4).x(), ringPoint(size, 10, -kPi / 4).y()), Qt::red))
            << dpr;
        EXPECT_TRUE(nearColor(at(split, ringPoint(size, 10, kPi / 2).x(), ringPoint(size, 10, kPi / 2).y()), Qt::blue))
            << dpr;
        // The gap right before twelve o'clock and the untouched centre.
        const QPointF gap = ringPoint(size, 10, -kPi / 2 - 0.0175);
        // The point is half a gap before twelve o'clock. At radius 35 the whole gap is only about
        // 1.2 pixels wide, so an arc end reaching past its angle would fill it.
        EXPECT_TRUE(empty(at(split, gap.x(), gap.y()))) << dpr;
        EXPECT_TRUE(empty(at(split, 50, 40))) << dpr;

        const QImage none = render(size, dpr, [&](QPainter &p) {
            _DonutPainter(segments({0, 0}), 0, 10, Qt::gray).paint(p, size);
        });
        // With a total of 0 there are no arcs, and the whole ring takes the colour given as the
        // last constructor argument.
        for (double a : {0.0, kPi / 2, kPi, -kPi / 2})
            EXPECT_TRUE(nearColor(at(none, ringPoint(size, 10, a).x(), ringPoint(size, 10, a).y()), Qt::gray)) << dpr;

        const QImage whole = render(size, dpr, [&](QPainter &p) {
            _DonutPainter(segments({7}), 7, 10, Qt::gray).paint(p, size);
        });
        // 0.01 lies within the 0.035 that a gap would leave open, so this point would turn
        // transparent if a lone segment got one.
        const QPointF top = ringPoint(size, 10, -kPi / 2 - 0.01);
        EXPECT_TRUE(nearColor(at(whole, top.x(), top.y()), Qt::red)) << "closed ring, no gap " << dpr;
    }
}

TEST(DonutPainter, RepaintsOnNewListTotalOrWidthOnly)
{
    const auto list = segments({1, 2});
    const _DonutPainter old(list, 3, 10, Qt::gray);
    // The empty-ring colour alone doesn't count as a change, and lists are compared by pointer
    // rather than by content, so new data needs a new list.
    EXPECT_FALSE(_DonutPainter(list, 3, 10, Qt::black).shouldRepaint(old));
    EXPECT_TRUE(_DonutPainter(segments({1, 2}), 3, 10, Qt::gray).shouldRepaint(old));   // equal, but another list
    EXPECT_TRUE(_DonutPainter(list, 4, 10, Qt::gray).shouldRepaint(old));
    EXPECT_TRUE(_DonutPainter(list, 3, 12, Qt::gray).shouldRepaint(old));
}

LineData line(std::initializer_list<double> values)
{
    QList<LineDatum> list;
    for (double v : values)
        list << LineDatum{.label = QString::number(v), .value = v};
    return std::make_shared<const QList<LineDatum>>(list);
}

TEST(LineChartPainter, PlacesPointsInsideThePlotArea)
{
    const QSizeF size(200, 90);
    struct Case {
        const char *name;
        std::initializer_list<double> values;
        double max;
        QList<QPointF> points;
    };
    // y is 82 - share * 74, where 74 is the height of 90 less 8 at both ends and the share is held
    // to 0 to 1: -3 lands on 82, 30 on 8, and 5 of 10 on 82 - 37 = 45. Several points spread from
    // edge to edge, so three sit at x 0, 100 and 200.
    const Case cases[] = {
        {"one datum in the middle", {5}, 10, {{100, 90 - 8 - 0.5 * 74}}},
        {"zero and maximum 8 px inside", {0, 10}, 10, {{0, 82}, {200, 8}}},
        {"negative at the bottom, above max at the top", {-3, 30, 5}, 10, {{0, 82}, {100, 8}, {200, 45}}},
        {"not a number counts as the top", {std::nan("")}, 10, {{100, 8}}},
    };
    for (const Case &c : cases) {
        const auto pts = _LineChartPainter(line(c.values), c.max, Qt::blue, Qt::cyan).points(size);
        ASSERT_EQ(pts.size(), c.points.size()) << c.name;
        for (qsizetype i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(pts[i].x(), c.points[i].x(), 1e-9) << c.name;
            EXPECT_NEAR(pts[i].y(), c.points[i].y(), 1e-9) << c.name;
        }
    }
}

TEST(LineChartPainter, DrawsGridAreaCurveAndDots)
{
    const QSizeF size(200, 90);
    const QColor lineColor(0x33, 0x66, 0xFF);
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = render(size, dpr, [&](QPainter &p) {
            _LineChartPainter(line({0, 10}), 10, lineColor, QColor(0, 200, 0, 255)).paint(p, size);
        });
        EXPECT_TRUE(at(image, 100, 45).alpha() > 0) << "middle grid line " << dpr;
        // The last dot is centred on x 200, the image edge, so column 199 is the nearest one that
        // can be read.
        EXPECT_TRUE(nearColor(at(image, 199, 8), Qt::white, 60)) << "white dot core " << dpr;
        // The curve rises from (0, 82) to (200, 8), so this point is below it and (10, 20) above
        // it.
        EXPECT_TRUE(nearColor(at(image, 196, 85), QColor(0, 200, 0))) << "filled area under the curve " << dpr;
        EXPECT_TRUE(empty(at(image, 10, 20))) << "nothing above the curve " << dpr;
    }
    const QImage none = render(size, 1, [&](QPainter &p) { _LineChartPainter(line({}), 1, lineColor, lineColor).paint(p, size); });
    EXPECT_TRUE(empty(at(none, 100, 45)));
    EXPECT_TRUE(empty(at(none, 100, 0)));
}

TEST(LineChartPainter, RepaintsOnNewListMaximumOrLineColour)
{
    const auto data = line({1, 2});
    const _LineChartPainter old(data, 2, Qt::blue, Qt::cyan);
    // A new area colour alone brings no repaint, while a new line colour does.
    EXPECT_FALSE(_LineChartPainter(data, 2, Qt::blue, Qt::red).shouldRepaint(old));
    EXPECT_TRUE(_LineChartPainter(line({1, 2}), 2, Qt::blue, Qt::cyan).shouldRepaint(old));
    EXPECT_TRUE(_LineChartPainter(data, 3, Qt::blue, Qt::cyan).shouldRepaint(old));
    EXPECT_TRUE(_LineChartPainter(data, 2, Qt::green, Qt::cyan).shouldRepaint(old));
}

TEST(RadialGaugePainter, TrackAloneAtZeroQuarterArcAtAQuarter)
{
    const QSizeF size(64, 64);
    for (qreal dpr : {1.0, 2.0}) {
        const QImage zero = render(size, dpr, [&](QPainter &p) { _RadialGaugePainter(0, Qt::red).paint(p, size); });
        const QPointF right = ringPoint(size, 8, 0);
        // The track is #888888 at 12 %; premultiplied storage rounds its channels a little.
        const QColor track = at(zero, right.x(), right.y());
        // 12 % of 255 is 30.6, which rounds to 0x1F, or 31.
        EXPECT_EQ(track.alpha(), 0x1F) << dpr;
        // At alpha 31 the channel value 136 is stored as 16 or 17 and reads back as roughly 132 or
        // 140, hence the margin of 6.
        EXPECT_NEAR(track.red(), 0x88, 6) << dpr;
        EXPECT_EQ(track.red(), track.green()) << dpr;
        EXPECT_EQ(track.red(), track.blue()) << dpr;

        const QImage quarter = render(size, dpr, [&](QPainter &p) { _RadialGaugePainter(0.25, Qt::red).paint(p, size); });
        // A quarter runs from twelve to three o'clock: this is its middle, and six o'clock lies
        // outside it.
        const QPointF oneThirty = ringPoint(size, 8, -kPi / 4);
        const QPointF sixOClock = ringPoint(size, 8, kPi / 2);
        EXPECT_TRUE(nearColor(at(quarter, oneThirty.x(), oneThirty.y()), Qt::red)) << dpr;
        EXPECT_FALSE(nearColor(at(quarter, sixOClock.x(), sixOClock.y()), Qt::red)) << dpr;
    }
    EXPECT_FALSE(_RadialGaugePainter(0.5, Qt::red).shouldRepaint(_RadialGaugePainter(0.5, Qt::red)));
    EXPECT_TRUE(_RadialGaugePainter(0.6, Qt::red).shouldRepaint(_RadialGaugePainter(0.5, Qt::red)));
    EXPECT_TRUE(_RadialGaugePainter(0.5, Qt::blue).shouldRepaint(_RadialGaugePainter(0.5, Qt::red)));
}

// ---- logos ----

const QColor kWhite(0xFF, 0xFF, 0xFF);

TEST(LogoPainters, GlyphsLandWhereTheirFractionsSayAtAnyPixelRatio)
{
    struct Probe {
        double fx, fy;
        QColor color;   // invalid: nothing painted there
    };
    struct Case {
        const char *name;
        // A factory is stored rather than a painter, because a unique_ptr can't be copied out of
        // the braces that fill the array.
        std::function<std::unique_ptr<LogoPainter>()> make;
        QSizeF size;
        QList<Probe> probes;
    };
    // Probe fractions are taken of the width and the height separately. On the 65 x 65 canvas
    // (0.22, 0.18) is the point (14.3, 11.7), which is pixel (14, 11) at ratio 1 and (28, 23) at
    // ratio 2.
    const Case cases[] = {
        {"linkedin", [] { return std::make_unique<_LinkedInPainter>(); }, {65, 65},
         {{0.22, 0.18, kWhite}, {0.22, 0.7, kWhite}, {0.79, 0.8, kWhite}, {0.38, 0.7, {}}, {0.66, 0.85, {}}}},
        {"instagram", [] { return std::make_unique<_InstagramPainter>(); }, {62, 62},
         {{0.5, 0.01, kWhite}, {0.78, 0.22, kWhite}, {0.5, 0.5, {}}, {0.5, 0.26, kWhite}}},
        {"youtube triangle on its flat canvas", [] { return std::make_unique<_TrianglePainter>(kWhite); }, {100, 40},
         {{0.1, 0.5, kWhite}, {0.9, 0.5, kWhite}, {0.9, 0.1, {}}, {0.5, 0.9, {}}}},
        {"x", [] { return std::make_unique<_XPainter>(); }, {60, 60},
         {{0.5, 0.5, kWhite}, {0.1, 0.1, kWhite}, {0.9, 0.1, kWhite}, {0.5, 0.1, {}}}},
        {"facebook f stretches on its tall canvas", [] { return std::make_unique<_FacebookPainter>(); }, {55, 140},
         {{0.57, 0.95, kWhite}, {0.3, 0.7, kWhite}, {0.8, 0.27, kWhite}, {0.3, 0.3, {}}, {0.85, 0.5, {}}}},
        {"reddit", [] { return std::make_unique<_RedditPainter>(); }, {65, 65},
         {{0.35, 0.55, QColor(0xFF, 0x45, 0x00)}, {0.5, 0.75, kWhite}, {0.15, 0.45, kWhite}, {0.5, 0.1, {}}}},
        {"google drive", [] { return std::make_unique<_GoogleDrivePainter>(); }, {65, 65},
         {{0.6, 0.2, QColor(0xFF, 0xBA, 0x00)}, {0.6, 0.9, QColor(0x26, 0x84, 0xFC)}, {0.27, 0.5, QColor(0x00, 0xAC, 0x47)}}},
        {"davinci", [] { return std::make_unique<_DaVinciPainter>(); }, {70, 70},
         {{0.2, 0.3, QColor(0xE1, 0x1D, 0x48)}, {0.8, 0.3, QColor(0x0E, 0xA5, 0xE9)}, {0.5, 0.82, QColor(0xEA, 0xB3, 0x08)}, {0.1, 0.9, {}}}},
        {"final cut", [] { return std::make_unique<_FinalCutPainter>(); }, {70, 70},
         {{0.2, 0.8, QColor(0x3B, 0x82, 0xF6)}, {0.5, 0.3, {}}, {0.5, 0.1, {}}}},
    };
    for (const Case &c : cases) {
        for (qreal dpr : {1.0, 2.0}) {
            const auto painter = c.make();
            const QImage image = render(c.size, dpr, [&](QPainter &p) { painter->paint(p, c.size); });
            for (const Probe &probe : c.probes) {
                const QColor got = at(image, probe.fx * c.size.width(), probe.fy * c.size.height());
                if (probe.color.isValid())
                    EXPECT_TRUE(nearColor(got, probe.color, 60)) << c.name << " at " << probe.fx << "," << probe.fy << " dpr " << dpr
                                                            << " got " << got.name(QColor::HexArgb).toStdString();
                else
                    EXPECT_TRUE(empty(got)) << c.name << " at " << probe.fx << "," << probe.fy << " dpr " << dpr;
            }
        }
    }
}

// The TikTok fringes stay one logical pixel wide whatever the size.
TEST(LogoPainters, TikTokFringesStayOneLogicalPixel)
{
    for (double side : {40.0, 200.0}) {
        for (qreal dpr : {1.0, 2.0}) {
            const QSizeF size(side, side);
            const QImage image = render(size, dpr, [&](QPainter &p) { _TikTokPainter().paint(p, size); });
            const int row = int(0.35 * side * dpr);
            int cyan = 0, pink = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, row);
                // Cyan means green and blue both clearly above red, pink means red clearly above
                // green. White has equal channels and counts for neither, and the alpha limit
                // leaves out faint edge pixels.
                if (c.alpha() > 100 && c.green() - c.red() > 60 && c.blue() - c.red() > 60)
                    ++cyan;
                if (c.alpha() > 100 && c.red() - c.green() > 60)
                    ++pink;
            }
            EXPECT_GE(cyan, 1) << side << " dpr " << dpr;
            EXPECT_GE(pink, 1) << side << " dpr " << dpr;
            // One logical pixel is 1 or 2 device pixels, and one more is allowed for a partly
            // covered edge. A fringe that grew with the logo would be five times as wide at 200 as
            // at 40.
            EXPECT_LE(cyan, int(std::ceil(1 * dpr)) + 1) << side << " dpr " << dpr;
            EXPECT_LE(pink, int(std::ceil(1 * dpr)) + 1) << side << " dpr " << dpr;
            EXPECT_TRUE(nearColor(at(image, 0.5 * side, 0.35 * side), kWhite)) << side;
        }
    }
}

TEST(BrandLogo, LooseNamesFindTheirGlyph)
{
    // Case, spaces and underscores don't matter, and further words may follow a brand, as in
    // "YouTube Shorts". The x glyph is stricter: "X" matches, but "Xero" must not.
    const std::pair<QString, std::optional<BrandGlyph>> cases[] = {
        {u"LinkedIn"_s, BrandGlyph::linkedin}, {u"twitter"_s, BrandGlyph::x}, {u"X"_s, BrandGlyph::x},
        {u"Google Drive"_s, BrandGlyph::googleDrive}, {u"google_drive"_s, BrandGlyph::googleDrive},
        {u"DaVinci Resolve"_s, BrandGlyph::davinci}, {u"final_cut_pro"_s, BrandGlyph::finalCut},
        {u"YouTube Shorts"_s, BrandGlyph::youtube}, {u"tiktok"_s, BrandGlyph::tiktok},
        {u"Notion"_s, std::nullopt}, {u"Xero"_s, std::nullopt}, {u""_s, std::nullopt},
    };
    for (const auto &[name, glyph] : cases)
        EXPECT_EQ(brand_logo::glyphFor(name), glyph) << name.toStdString();
    EXPECT_EQ(brand_logo::canvasFraction(BrandGlyph::facebook), QSizeF(0.55, 0.7));
    EXPECT_EQ(brand_logo::canvasFraction(BrandGlyph::youtube), QSizeF(0.5, 0.4));
}

TEST(BrandLogo, TileCentresTheGlyphAndUnknownNamesGetALetter)
{
    for (qreal dpr : {1.0, 2.0}) {
        const QImage yt = render({100, 100}, dpr, [](QPainter &p) { BrandLogo::paintTile(p, QRectF(0, 0, 100, 100), u"youtube"_s); });
        EXPECT_TRUE(nearColor(at(yt, 50, 50), kWhite)) << "white triangle in the middle";
        // Row 10 lies above the centred glyph, so it shows the tile itself.
        EXPECT_TRUE(nearColor(at(yt, 50, 10), Qt::red)) << "red tile";
        EXPECT_TRUE(empty(at(yt, 0.5, 0.5))) << "rounded corner";
        const QImage letter = render({100, 100}, dpr, [](QPainter &p) { BrandLogo::paintTile(p, QRectF(0, 0, 100, 100), u"Notion"_s); });
        // Only opacity is read here, near the top edge, so the check depends neither on the tile's
        // colour nor on the font of the letter.
        EXPECT_GT(at(letter, 50, 10).alpha(), 200);
    }
}

} // namespace
