/*
 * Turns a picture into a handful of numbers and those numbers into advice. measure makes one pass
 * over a reduced copy, gathering sums of brightness and colour and counting sharp steps, and
 * derives a Measures from them; predict reads only that struct and the title, so it never touches
 * pixels. The rating, the mood and the critique share cut-off values, so a change to one threshold
 * should be checked against the others. sample paints three fixed pictures by name that can be fed
 * to measure like any other image.
 */
#include "generate/thumbnail_measure.h"

#include "generate/picture.h"

#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace thumbnail_measure {

namespace {

// This width also fixes the scale at which neighbouring pixels are compared. The textEdges limits
// in predict belong to it, so changing it shifts what counts as much or little lettering.
constexpr int kMeasureWidth = 320;
// A luminance step this large between neighbours reads as the edge of a stroke.
constexpr int kEdgeStep = 70;

// The weights are those of Rec. 709 and add up to 1, so the result stays within 0 to 255 like the
// channels.
double luminance(QRgb pixel)
{
    return 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
}

// Tested from the top down, with each limit belonging to the higher rating: exactly 0.22 is
// "High". A contrast from measure can't exceed 0.5, the spread of a picture half black and half
// white.
QString contrastRating(double contrast)
{
    if (contrast >= 0.30)
        return u"Ultra"_s;
    if (contrast >= 0.22)
        return u"High"_s;
    if (contrast >= 0.14)
        return u"Medium"_s;
    return u"Low"_s;
}

// Colour strength is tested first, because the warm or cold lean of a nearly grey picture says
// little. After that warmth picks the pair and contrast the stronger word: warmth 0.10 gives
// "Excitement" at contrast 0.25 but "Warmth" at 0.15.
QString moodOf(const Measures &m)
{
    if (m.colourfulness < 20)
        return u"Neutral"_s;
    if (m.warmth > 0.08)
        return m.contrast >= 0.22 ? u"Excitement"_s : u"Warmth"_s;
    if (m.warmth < -0.08)
        return m.contrast >= 0.22 ? u"Intrigue"_s : u"Calm"_s;
    return u"Curiosity"_s;
}

} // namespace

Measures measure(const QImage &source)
{
    Measures m;
    // A null image keeps the defaults (zeros, centre third); going on would divide by a pixel
    // count of zero.
    if (source.isNull())
        return m;
    // Only wider pictures are scaled, with their proportions kept: 1280x720 becomes 320x180. A
    // narrower one is measured at its own size.
    QImage image = source.width() > kMeasureWidth ? source.scaledToWidth(kMeasureWidth, Qt::SmoothTransformation) : source;
    // The scan lines are read as QRgb below, which holds only for a format with 32 bits per pixel.
    image = image.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const double count = double(w) * h;
    double sumY = 0, sumY2 = 0, sumRg = 0, sumRg2 = 0, sumYb = 0, sumYb2 = 0, sumWarm = 0;
    qint64 edges = 0;
    std::array<qint64, 3> edgesByThird{};
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The last row has nothing below it; the null pointer switches off the downward comparison
        // there.
        const auto *below = y + 1 < h ? reinterpret_cast<const QRgb *>(image.constScanLine(y + 1)) : nullptr;
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const double lum = luminance(p);
            sumY += lum;
            sumY2 += lum * lum;
            const double rg = qRed(p) - qGreen(p);
            const double yb = 0.5 * (qRed(p) + qGreen(p)) - qBlue(p);
            sumRg += rg;
            sumRg2 += rg * rg;
            sumYb += yb;
            sumYb2 += yb * yb;
            sumWarm += qRed(p) - qBlue(p);
            // Looking only right and down compares each pair of neighbours once. A pixel with both
            // steps still counts as one edge, so textEdges stays a share of the pixels.
            const bool stepRight = x + 1 < w && std::abs(lum - luminance(line[x + 1])) >= kEdgeStep;
            const bool stepDown = below && std::abs(lum - luminance(below[x])) >= kEdgeStep;
            if (stepRight || stepDown) {
                ++edges;
                // Integer division sorts the columns: at width 320, x 0 to 106 gives 0, 107 to 213
                // gives 1 and 214 to 319 gives 2.
                ++edgesByThird[std::min(2, x * 3 / w)];
            }
        }
    }
    // Standard deviation from the running sums, so no second pass is needed. Rounding can leave a
    // flat picture with a tiny negative variance, and the square root of that would be NaN, hence
    // the floor at zero.
    const auto spread = [count](double sum, double sum2) {
        const double mean = sum / count;
        return std::sqrt(std::max(0.0, sum2 / count - mean * mean));
    };
    m.contrast = spread(sumY, sumY2) / 255.0;
    const double meanRg = sumRg / count;
    const double meanYb = sumYb / count;
    // Spread of the two opponent axes plus 0.3 of the mean's distance from grey. The second part
    // lets a flat colour count: pure red has no spread, but means of 255 and 127.5, which give
    // about 85.5.
    m.colourfulness = std::hypot(spread(sumRg, sumRg2), spread(sumYb, sumYb2)) + 0.3 * std::hypot(meanRg, meanYb);
    m.textEdges = double(edges) / count;
    m.warmth = sumWarm / count / 255.0;
    m.focusThird = int(std::max_element(edgesByThird.begin(), edgesByThird.end()) - edgesByThird.begin());
    // With three equal zero counts max_element returns the first, the left third; a picture
    // without edges is set to the centre instead.
    if (edges == 0)
        m.focusThird = 1;
    return m;
}

QJsonObject predict(const Measures &m, const QString &title)
{
    // A feed card is noticed for contrast first, then colour, then a readable word or two.
    const double edgeScore = std::min(1.0, m.textEdges / 0.06);
    // Example: contrast 0.25, colourfulness 55, textEdges 0.03 and a short title give 1.5 + 3.5 +
    // 1.5 + 1.0 = 7.5. Figures from measure land between 0.9 and 13.5, so the clamp acts only on a
    // Measures filled in some other way.
    const double ctr = std::clamp(1.5 + m.contrast * 14.0 + std::min(m.colourfulness, 110.0) / 110.0 * 3.0
                                      + edgeScore * 2.0 - (title.size() > 70 ? 0.6 : 0.0),
                                  0.8, 14.0);
    static const char16_t *const thirds[] = {u"left third", u"centre", u"right third"};
    // focusThird indexes the array unchecked, so it must be 0, 1 or 2.
    const QString where = QString::fromUtf16(thirds[m.focusThird]);
    const QString hierarchy = m.textEdges >= 0.02
                                  ? u"Text block (%1) -> Subject -> Background"_s.arg(where)
                                  : u"Subject (%1) -> Background -> Text"_s.arg(where);
    QString readability;
    if (m.textEdges >= 0.04)
        readability = u"Strong text-like edges: large lettering reads at phone size"_s;
    else if (m.textEdges >= 0.015)
        readability = u"Some text-like edges: lettering may blur below 200 px wide"_s;
    else
        readability = u"Few text-like edges: no lettering a glance would catch"_s;

    QJsonArray critique;
    // The tests are independent and may add several hints, in this order; only the two on
    // textEdges exclude each other.
    if (m.contrast < 0.22)
        critique.append(u"Raise the contrast between subject and background (contrast measured %1 of 100)."_s
                            .arg(qRound(m.contrast * 100)));
    if (m.colourfulness < 35)
        critique.append(u"Add one saturated accent colour: the picture reads as muted (colourfulness %1)."_s
                            .arg(qRound(m.colourfulness)));
    if (m.textEdges < 0.015)
        critique.append(u"Add two to four bold words with a dark outline so the promise reads at a glance."_s);
    else if (m.textEdges > 0.12)
        critique.append(u"Remove clutter: %1% of the picture is sharp detail, which competes with the subject."_s
                            .arg(qRound(m.textEdges * 100)));
    // This also applies to a picture without any edges, since measure reports the centre for it.
    if (m.focusThird == 1)
        critique.append(u"Move the subject to a third and leave the other side for text; centred detail hides the timestamp area less well."_s);
    // The same limit as the 0.6 deduction above. size() counts UTF-16 units, so most emoji count
    // as two or more.
    if (title.size() > 70)
        critique.append(u"Shorten the title to under 70 characters so it is not cut in the feed (now %1)."_s.arg(title.size()));
    if (critique.isEmpty())
        critique.append(u"Keep this layout and test one variant with a different accent colour."_s);

    const QString feedback = u"Measured contrast %1/100, colourfulness %2 and text-like edges on %3% of the picture; "
                             "the strongest detail sits in the %4."_s
                                 .arg(qRound(m.contrast * 100))
                                 .arg(qRound(m.colourfulness))
                                 .arg(m.textEdges * 100, 0, 'f', 1)
                                 .arg(where);
    return {
        {u"predicted_ctr"_s, u"%1%"_s.arg(ctr, 0, 'f', 1)},
        {u"contrast_score"_s, contrastRating(m.contrast)},
        {u"emotion_detected"_s, moodOf(m)},
        {u"visual_hierarchy"_s, hierarchy},
        {u"text_readability"_s, readability},
        {u"actionable_critique"_s, critique},
        {u"feedback"_s, feedback},
    };
}

// Paints anew on each call, so keeping the result is up to the caller.
QImage sample(const QString &name)
{
    QImage image(1280, 720, QImage::Format_RGB32);
    // Left without a device until a branch has matched a name, so an unknown name returns with no
    // painting begun.
    QPainter painter;
    QFont font(backend::picture::textFamily());
    font.setBold(true);
    font.setPixelSize(120);
    if (name == u"tech-experiment.png"_s) {
        image.fill(QColor(0x0B, 0x10, 0x20));
        painter.begin(&image);
        painter.setBrush(QColor(0x00, 0xE5, 0xFF));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(960, 360), 220, 220);
        painter.setFont(font);
        // The pen was switched off for the disc's outline; text is drawn with the pen, so it needs
        // one again.
        painter.setPen(QColor(0xFF, 0xE0, 0x00));
        painter.drawText(QRect(60, 200, 700, 320), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, u"5 AI BUSINESSES"_s);
    } else if (name == u"provocative-hook.png"_s) {
        QLinearGradient gradient(0, 0, 1280, 720);
        gradient.setColorAt(0, QColor(0xE5, 0x39, 0x35));
        gradient.setColorAt(1, QColor(0xFF, 0x98, 0x00));
        painter.begin(&image);
        painter.fillRect(image.rect(), gradient);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(640, 160, 600, 400), Qt::AlignCenter | Qt::TextWordWrap, u"99% REPLACED?"_s);
        painter.setBrush(QColor(0x20, 0x20, 0x20));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(300, 380), 180, 220);
    } else if (name == u"growth-playbook.png"_s) {
        // All three tones lie within about 30 luminance levels, well below kEdgeStep, so measure
        // finds no edges in this sample.
        image.fill(QColor(0xB8, 0xC4, 0xBC));
        painter.begin(&image);
        painter.setBrush(QColor(0x9A, 0xA8, 0xA0));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRect(380, 180, 520, 360), 40, 40);
        font.setPixelSize(64);
        painter.setFont(font);
        painter.setPen(QColor(0xA4, 0xB0, 0xA8));
        painter.drawText(QRect(380, 180, 520, 360), Qt::AlignCenter, u"0 to 100k"_s);
    } else {
        return {};
    }
    // The painter has to let go of the image before it is handed out.
    painter.end();
    return image;
}

} // namespace thumbnail_measure
