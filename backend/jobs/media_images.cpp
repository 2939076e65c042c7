/*
 * Widens pictures to a new aspect ratio, cuts subjects out of their background, tints by style
 * preset, and paints or repaints from a prompt. Uploaded bytes go through decode, which throws on
 * unreadable input, are shrunk to a size cap, worked on as 32-bit pixels and encoded again by
 * picture::pngOf. The cut-out first takes the commonest border colour and a smooth shading model
 * from the border, then floods inward under both. Painted pictures come from picture::paint and
 * are graded last, so the tint covers the finished mix. Nothing is kept between calls except the
 * constant table of looks.
 */
#include "jobs/media_images.h"

#include "generate/picture.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::media_images {

namespace {

// Bounds the uploaded picture in outpaint and cutOut, and in outpaint the widened canvas too,
// which limits memory and the per-pixel work.
constexpr int maxCanvasSide = 2048;
// How near a pixel's colour must be to the border's to count as background, and the band above
// that which fades out for a soft edge (squared RGB distances).
constexpr int backgroundTolerance = 42;
constexpr int softEdgeTolerance = 72;
// How much the background may change from one pixel to the next, and how far it may stray from
// the smooth shading that its border describes.
constexpr int backgroundStep = 14;
constexpr int backgroundDrift = 90;
// The least share of the picture that must be background for a cut-out to mean anything.
constexpr double minBackgroundShare = 0.02;

// Throws instead of returning a null image, so callers can use the width and height without
// checking. The fixed format gives them one QRgb per pixel with alpha apart from colour.
QImage decode(const QByteArray &bytes)
{
    QImage image;
    if (!image.loadFromData(bytes))
        throw std::runtime_error("The upload is not an image this server can read.");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Width over height for text such as "16:9", which gives about 1.78. A missing or extra part, a
// non-number, zero or a negative gives no value; extendedCanvas then keeps the source size and
// frameOf falls back to a square.
std::optional<double> ratioOf(const QString &aspectRatio)
{
    const auto parts = aspectRatio.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const double w = parts[0].toDouble(&okW);
    const double h = parts[1].toDouble(&okH);
    if (!okW || !okH || w <= 0 || h <= 0)
        return std::nullopt;
    return w / h;
}

// The size is the target, not the source, so a picture of another shape is stretched to fill it. A
// canvas 1778 wide passes through 74 pixels; qMax keeps a side under 24 from becoming 0.
QImage blurred(const QImage &image, QSize size)
{
    // Down to a few pixels and smoothly back up: a soft wash of the picture's colours.
    const QImage tiny = image.scaled(qMax(1, size.width() / 24), qMax(1, size.height() / 24), Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    return tiny.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Alpha is ignored. The result stays squared to save a root, so limits must be squared before
// comparing; the largest value, 3 * 255 * 255 = 195075, fits an int.
int distance2(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Moves from a at t = 0 to b at t = 1 and keeps the alpha of a. t must stay within 0..1, since
// qRgba masks a channel beyond 255 instead of clamping it.
QRgb mixRgb(QRgb a, QRgb b, double t)
{
    const auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)), qAlpha(a));
}

} // namespace

// Grows one side at most and never shrinks, so the source fits whole: 1000x1000 at 16:9 becomes
// 1778x1000. A bad ratio or an empty source comes back unchanged, and the empty check also guards
// the division by height.
QSize extendedCanvas(QSize source, const QString &aspectRatio)
{
    const auto ratio = ratioOf(aspectRatio);
    if (!ratio || source.isEmpty())
        return source;
    const double current = double(source.width()) / source.height();
    QSize canvas = source;
    if (current < *ratio)
        canvas.setWidth(int(std::lround(source.height() * *ratio)));
    else if (current > *ratio)
        canvas.setHeight(int(std::lround(source.width() / *ratio)));
    return canvas;
}

QByteArray outpaint(const QByteArray &source, const QString &aspectRatio)
{
    QImage image = decode(source);
    if (qMax(image.width(), image.height()) > maxCanvasSide)
        image = image.scaled(maxCanvasSide, maxCanvasSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QSize canvas = extendedCanvas(image.size(), aspectRatio);
    // Widening can pass the cap even when the picture does not. 2048x1024 at 9:16 would need a
    // height of 3641, so the picture shrinks to 1151x575 and the canvas is worked out again as
    // 1151x2046. Recomputing from the rounded size keeps picture and canvas in step.
    if (qMax(canvas.width(), canvas.height()) > maxCanvasSide) {
        const double scale = double(maxCanvasSide) / qMax(canvas.width(), canvas.height());
        image = image.scaled(qMax(1, int(image.width() * scale)), qMax(1, int(image.height() * scale)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        canvas = extendedCanvas(image.size(), aspectRatio);
    }
    QImage out(canvas, QImage::Format_ARGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The wash covers the whole canvas first, because a new QImage holds uninitialised pixels and
    // the bands laid over it are partly transparent.
    p.drawImage(QRect(QPoint(0, 0), canvas), blurred(image, canvas));
    // The picture is centred. Only one side of the canvas grew, so at least one offset is 0 and at
    // most one pair of bands below is drawn.
    const QPoint origin((canvas.width() - image.width()) / 2, (canvas.height() - image.height()) / 2);
    const int w = image.width(), h = image.height();
    // Each new band shows the picture's own edge mirrored outward, fading into the wash.
    const auto band = [&](const QRect &target, const QImage &mirrored, const QPointF &from, const QPointF &to) {
        if (target.isEmpty())
            return;
        // The band is built on a transparent piece of its own, since fading it directly on the
        // canvas would erase the wash as well.
        QImage piece(target.size(), QImage::Format_ARGB32_Premultiplied);
        piece.fill(Qt::transparent);
        QPainter bp(&piece);
        bp.drawImage(QRect(QPoint(0, 0), target.size()), mirrored);
        // DestinationIn keeps the mirrored pixels and multiplies them by the gradient's alpha; the
        // gradient's own colour does not show.
        bp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // The callers give the gradient's ends in canvas coordinates, so the band's corner is
        // subtracted to place them inside the piece. The start lies at the picture's edge, where
        // the mirror is strongest.
        QLinearGradient fade(from - QPointF(target.topLeft()), to - QPointF(target.topLeft()));
        fade.setColorAt(0, QColor(0, 0, 0, 230));
        fade.setColorAt(1, QColor(0, 0, 0, 0));
        bp.fillRect(piece.rect(), fade);
        bp.end();
        p.drawImage(target.topLeft(), piece);
    };
    if (origin.x() > 0) {
        const int bw = origin.x();
        // Mirroring puts the picture's outermost column next to the picture, so the seam continues
        // without a jump. When the band is wider than the picture, the strip is limited to w
        // columns and band stretches it to fit.
        const QImage left = image.copy(0, 0, qMin(bw, w), h).mirrored(true, false);
        const QImage right = image.copy(qMax(0, w - bw), 0, qMin(bw, w), h).mirrored(true, false);
        band(QRect(0, origin.y(), bw, h), left, QPointF(bw, 0), QPointF(0, 0));
        // The width is what remains of the canvas, not bw, so an odd pixel left by halving the
        // offset is covered here.
        band(QRect(origin.x() + w, origin.y(), canvas.width() - origin.x() - w, h), right,
             QPointF(origin.x() + w, 0), QPointF(canvas.width(), 0));
    }
    if (origin.y() > 0) {
        const int bh = origin.y();
        const QImage top = image.copy(0, 0, w, qMin(bh, h)).mirrored(false, true);
        const QImage bottom = image.copy(0, qMax(0, h - bh), w, qMin(bh, h)).mirrored(false, true);
        band(QRect(origin.x(), 0, w, bh), top, QPointF(0, bh), QPointF(0, 0));
        band(QRect(origin.x(), origin.y() + h, w, canvas.height() - origin.y() - h), bottom,
             QPointF(0, origin.y() + h), QPointF(0, canvas.height()));
    }
    // The picture goes on last and unscaled, so its own pixels lie over the wash and the bands.
    p.drawImage(origin, image);
    p.end();
    return picture::pngOf(out);
}

// The commonest colour is used rather than the mean of the whole border, so a subject touching the
// edge does not pull the result towards itself. An image without pixels gives white.
QColor borderColour(const QImage &image)
{
    // Colours are counted in coarse bins; the fullest bin's pixels are averaged.
    QHash<int, QList<QRgb>> bins;
    const auto add = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        // The top four bits of each channel form a 12-bit key: (200, 100, 50) gives 12, 6, 3 and
        // so 0xC63. Nearby shades share a bin, while the full colours are stored for the average.
        bins[(qRed(c) >> 4) << 8 | (qGreen(c) >> 4) << 4 | (qBlue(c) >> 4)].append(c);
    };
    for (int x = 0; x < image.width(); ++x) {
        add(x, 0);
        add(x, image.height() - 1);
    }
    // Starts at 1 and stops before the last row because the loop above has already counted the
    // corners.
    for (int y = 1; y + 1 < image.height(); ++y) {
        add(0, y);
        add(image.width() - 1, y);
    }
    const QList<QRgb> *best = nullptr;
    // On a tie the first bin met wins, and QHash promises no order.
    for (const auto &bin : std::as_const(bins))
        if (!best || bin.size() > best->size())
            best = &bin;
    if (!best || best->isEmpty())
        return Qt::white;
    qint64 r = 0, g = 0, b = 0;
    for (const QRgb c : *best) {
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
    }
    const auto n = best->size();
    return QColor(int(r / n), int(g / n), int(b / n));
}

// The background's shading as a smooth surface over the picture, fitted to the border pixels:
// per channel a + b·x + c·y + d·x·y + e·x² + f·y² in coordinates scaled to 0..1. A plain colour,
// a gradient and a vignette all fit it; a subject does not. Border pixels far from the first fit
// (a subject that reaches the edge) are left out of the second.
class ShadingField {
public:
    // Fits twice: the first surface, drawn from the whole border, serves only to find the outliers
    // for the second.
    explicit ShadingField(const QImage &image) : _w(image.width()), _h(image.height())
    {
        QList<QPoint> border;
        for (int x = 0; x < _w; ++x)
            border << QPoint(x, 0) << QPoint(x, _h - 1);
        for (int y = 1; y + 1 < _h; ++y)
            border << QPoint(0, y) << QPoint(_w - 1, y);
        fit(image, border);
        QList<QPoint> kept;
        for (const QPoint &at : std::as_const(border)) {
            // Beyond a distance of 60 a pixel is left out: 30 off in each channel gives 2700 and
            // stays, 40 off gives 4800, above 3600, and goes.
            if (distance2(image.pixel(at), shadeAt(at.x(), at.y())) <= outlier * outlier)
                kept << at;
        }
        // With fewer than 24 pixels left, six terms would rest on too little, so the first fit
        // stands.
        if (kept.size() >= termCount * 4)
            fit(image, kept);
    }

    // The shading's colour at a pixel.
    QRgb shadeAt(int x, int y) const
    {
        const auto basis = terms(x, y);
        int channel[3];
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < termCount; ++k)
                v += _coefficients[c][k] * basis[k];
            // The polynomial is not bound to the colour range and can overshoot, so each channel
            // is clamped before packing.
            channel[c] = qBound(0, int(std::lround(v)), 255);
        }
        return qRgb(channel[0], channel[1], channel[2]);
    }

private:
    static constexpr int termCount = 6;
    static constexpr int outlier = 60;

    // fit and shadeAt both depend on this order of terms, as coefficient k belongs to term k.
    // Scaling to 0..1 keeps the sums of similar size whatever the picture's size, and the checks
    // avoid dividing by 0 for a side of one pixel.
    std::array<double, termCount> terms(int x, int y) const
    {
        const double u = _w > 1 ? double(x) / (_w - 1) : 0.0;
        const double v = _h > 1 ? double(y) / (_h - 1) : 0.0;
        return {1.0, u, v, u * v, u * u, v * v};
    }

    void fit(const QImage &image, const QList<QPoint> &points)
    {
        // Least squares through the normal equations, solved by elimination with pivoting; a
        // term the points cannot tell (a one-pixel-high picture) stays 0.
        double normal[termCount][termCount] = {};
        double right[3][termCount] = {};
        for (const QPoint &at : points) {
            const auto basis = terms(at.x(), at.y());
            const QRgb c = image.pixel(at);
            const double rgb[3] = {double(qRed(c)), double(qGreen(c)), double(qBlue(c))};
            for (int i = 0; i < termCount; ++i) {
                for (int j = 0; j < termCount; ++j)
                    normal[i][j] += basis[i] * basis[j];
                for (int ch = 0; ch < 3; ++ch)
                    right[ch][i] += basis[i] * rgb[ch];
            }
        }
        for (int ch = 0; ch < 3; ++ch) {
            // Elimination overwrites its matrix, so each channel works on a fresh copy of the
            // shared sums with its own right-hand column.
            double a[termCount][termCount + 1];
            for (int i = 0; i < termCount; ++i) {
                for (int j = 0; j < termCount; ++j)
                    a[i][j] = normal[i][j];
                a[i][termCount] = right[ch][i];
            }
            std::array<int, termCount> pivotRow;
            pivotRow.fill(-1);
            for (int col = 0, row = 0; col < termCount && row < termCount; ++col) {
                int pivot = row;
                for (int r = row + 1; r < termCount; ++r)
                    if (std::abs(a[r][col]) > std::abs(a[pivot][col]))
                        pivot = r;
                // Nothing usable is left in this column, so its term gets no pivot row. row does
                // not advance, which leaves it free for the next column.
                if (std::abs(a[pivot][col]) < 1e-9)
                    continue;
                std::swap(a[pivot], a[row]);
                // Rows above the pivot are cleared as well as those below, so each term can be
                // read off with one division and no back substitution.
                for (int r = 0; r < termCount; ++r) {
                    if (r == row)
                        continue;
                    const double f = a[r][col] / a[row][col];
                    for (int k = col; k <= termCount; ++k)
                        a[r][k] -= f * a[row][k];
                }
                pivotRow[col] = row;
                ++row;
            }
            for (int k = 0; k < termCount; ++k)
                _coefficients[ch][k] = pivotRow[k] < 0 ? 0.0 : a[pivotRow[k]][termCount] / a[pivotRow[k]][k];
        }
    }

    int _w, _h;
    double _coefficients[3][termCount] = {};
};

// Background becomes transparent, the rim of the subject fades and the rest keeps its alpha.
// Throws when the flood finds too little background or nothing else. An area of background colour
// enclosed by the subject is not reached from the border and stays.
QByteArray cutOut(const QByteArray &source)
{
    QImage image = decode(source);
    if (qMax(image.width(), image.height()) > maxCanvasSide)
        image = image.scaled(maxCanvasSide, maxCanvasSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int w = image.width(), h = image.height();
    const QRgb bg = borderColour(image).rgb();
    const int near = backgroundTolerance * backgroundTolerance;
    const int soft = softEdgeTolerance * softEdgeTolerance;

    // Flood from the border colour's pixels on the border through neighbours that change only a
    // little from pixel to pixel: a background shaded from one colour to another (a gradient, a
    // vignette) goes whole, and the subject's edge, a step of its own, stops it. A soft edge is a
    // ramp of small steps into the subject: the shading the border describes stops the flood
    // where a pixel leaves it.
    const int step = backgroundStep * backgroundStep;
    const int drift = backgroundDrift * backgroundDrift;
    const ShadingField shading(image);
    // One flag per pixel, row by row. A flag is set when the pixel is queued, not when it is taken
    // out, so no pixel enters the queue twice.
    std::vector<uint8_t> background(size_t(w) * h, 0);
    std::queue<QPoint> open;
    // Only border pixels within 42 of the border colour start the flood, so a subject that runs
    // off the edge is not a starting point unless its colour is that close.
    const auto seed = [&](int x, int y) {
        auto &cell = background[size_t(y) * w + x];
        if (!cell && distance2(image.pixel(x, y), bg) <= near) {
            cell = 1;
            open.push({x, y});
        }
    };
    const auto spread = [&](const QPoint &from, int x, int y) {
        auto &cell = background[size_t(y) * w + x];
        if (cell)
            return;
        const QRgb c = image.pixel(x, y);
        // Both limits must hold. A change of 8 in each channel gives 192 and passes the step limit
        // of 196, while 9 gives 243 and stops; the drift limit catches a chain of small steps that
        // has wandered off the shading.
        if (distance2(c, image.pixel(from)) <= step && distance2(c, shading.shadeAt(x, y)) <= drift) {
            cell = 1;
            open.push({x, y});
        }
    };
    for (int x = 0; x < w; ++x) {
        seed(x, 0);
        seed(x, h - 1);
    }
    // The corners come round again here, and the flag check in seed skips those already taken.
    for (int y = 0; y < h; ++y) {
        seed(0, y);
        seed(w - 1, y);
    }
    qint64 count = 0;
    while (!open.empty()) {
        const QPoint at = open.front();
        open.pop();
        ++count;
        if (at.x() > 0) spread(at, at.x() - 1, at.y());
        if (at.x() + 1 < w) spread(at, at.x() + 1, at.y());
        if (at.y() > 0) spread(at, at.x(), at.y() - 1);
        if (at.y() + 1 < h) spread(at, at.x(), at.y() + 1);
    }
    // A 100x100 picture needs at least 200 background pixels. A full count is refused too, as it
    // would leave an empty picture.
    if (count < qint64(minBackgroundShare * w * h) || count == qint64(w) * h)
        throw std::runtime_error("No background could be told apart from the subject in this picture.");

    QImage out(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (background[size_t(y) * w + x]) {
                // The colour stays under zero alpha, which this non-premultiplied format can hold.
                out.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), 0));
                continue;
            }
            int alpha = qAlpha(c);
            // Subject pixels that touch the background and are still close to its colour fade.
            const bool edge = (x > 0 && background[size_t(y) * w + x - 1]) || (x + 1 < w && background[size_t(y) * w + x + 1])
                || (y > 0 && background[size_t(y - 1) * w + x]) || (y + 1 < h && background[size_t(y + 1) * w + x]);
            if (edge) {
                // Against the background beside it, which a shaded one makes differ from the border's.
                int d = std::numeric_limits<int>::max();
                // The nearest of the background neighbours decides. The edge test guarantees at
                // least one, so d is always replaced.
                for (const QPoint &n : {QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1)}) {
                    if (n.x() >= 0 && n.x() < w && n.y() >= 0 && n.y() < h && background[size_t(n.y()) * w + n.x()])
                        d = std::min(d, distance2(c, image.pixel(n)));
                }
                // Alpha rises in a line from 0 at a squared distance of 1764 to its full value at
                // 5184; an opaque pixel at 3474 gets 127.
                if (d < soft)
                    alpha = alpha * qBound(0, d - near, soft - near) / (soft - near);
                // The floor keeps the rim partly visible even where its colour matches the
                // background.
                alpha = qMax(alpha, 96);
            }
            out.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), alpha));
        }
    }
    return picture::pngOf(out);
}

// Changes the image in place: saturation first, then a tint, then optional posterising. An unknown
// preset leaves it untouched.
void grade(QImage &image, const QString &stylePreset)
{
    struct Look {
        QRgb shadows, highlights;
        double amount, saturation;
        int levels;   // posterise to this many levels per channel, 0 for none
    };
    static const QHash<QString, Look> looks = {
        {u"photorealistic"_s, {qRgb(30, 30, 30), qRgb(250, 245, 235), 0.08, 1.0, 0}},
        {u"cinematic"_s, {qRgb(10, 50, 60), qRgb(255, 180, 110), 0.30, 0.9, 0}},
        {u"high_contrast_yt"_s, {qRgb(0, 0, 40), qRgb(255, 230, 0), 0.20, 1.5, 0}},
        {u"cyberpunk"_s, {qRgb(40, 0, 80), qRgb(0, 255, 230), 0.40, 1.3, 0}},
        {u"3d_render"_s, {qRgb(40, 40, 90), qRgb(255, 240, 220), 0.15, 1.2, 10}},
        {u"anime"_s, {qRgb(60, 40, 120), qRgb(255, 230, 240), 0.20, 1.3, 6}},
        {u"minimalist"_s, {qRgb(220, 224, 232), qRgb(255, 255, 255), 0.35, 0.4, 0}},
        {u"fantasy"_s, {qRgb(40, 10, 70), qRgb(255, 215, 120), 0.30, 1.2, 0}},
    };
    const auto found = looks.constFind(stylePreset);
    if (found == looks.constEnd())
        return;
    const Look look = *found;
    // The row cast below needs 32-bit pixels, and the colour sums need channels not multiplied by
    // alpha.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb c = line[x];
            const int grey = qGray(c);
            // Scales the distance from grey: with grey 100 and a channel of 200, saturation 1.5
            // gives 250 and 0.4 gives 140. The clamp catches results outside the byte range.
            const auto sat = [&](int v) { return qBound(0, int(grey + (v - grey) * look.saturation), 255); };
            c = qRgba(sat(qRed(c)), sat(qGreen(c)), sat(qBlue(c)), qAlpha(c));
            // The brightness taken before saturation picks the tint between shadows and
            // highlights. Under "cinematic" black moves 30% towards (10, 50, 60) and becomes (3,
            // 15, 18).
            c = mixRgb(c, mixRgb(look.shadows, look.highlights, grey / 255.0), look.amount);
            if (look.levels > 1) {
                // Rounds to the nearest multiple of the step: six levels give a step of 51, so 100
                // becomes 102. The test for more than one level also prevents a division by 0.
                const int step = 255 / (look.levels - 1);
                const auto q = [step](int v) { return qBound(0, (v + step / 2) / step * step, 255); };
                c = qRgba(q(qRed(c)), q(qGreen(c)), q(qBlue(c)), qAlpha(c));
            }
            line[x] = c;
        }
    }
}

// The longer side gets longestSide and the other follows the ratio: 1024 at 16:9 gives 1024x576,
// at 9:16 576x1024. The shorter side is held at 16 or more for extreme ratios.
QSize frameOf(const QString &aspectRatio, int longestSide)
{
    const double ratio = ratioOf(aspectRatio).value_or(1.0);
    if (ratio >= 1.0)
        return {longestSide, qMax(16, int(std::lround(longestSide / ratio)))};
    return {qMax(16, int(std::lround(longestSide * ratio))), longestSide};
}

QByteArray generate(const QString &prompt, const QString &stylePreset, const QString &seedText, QSize frame)
{
    // The unit separator keeps the fields apart, so moving text from the prompt to the seed yields
    // a different key.
    const QString key = prompt + u'\x1f' + stylePreset + u'\x1f' + seedText;
    QImage image;
    image.loadFromData(picture::paint(key, frame));
    image = image.convertToFormat(QImage::Format_ARGB32);
    grade(image, stylePreset);
    return picture::pngOf(image);
}

// Blends a painting made for the prompt into the upload, then grades the blend. The upload is
// shrunk to longestSide when larger but never enlarged, and its alpha survives the blend.
QByteArray reimagine(const QByteArray &source, const QString &prompt, const QString &stylePreset, double strength,
                     int longestSide)
{
    QImage image = decode(source);
    if (qMax(image.width(), image.height()) > longestSide)
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage painted;
    painted.loadFromData(picture::paint(prompt + u'\x1f' + stylePreset, image.size()));
    // Matching size and pixel format let the loop below walk both images with the same row and
    // column.
    painted = painted.convertToFormat(QImage::Format_ARGB32).scaled(image.size());
    // At 0 the upload's colours remain and at 1 the painting replaces them, with grading applied
    // in either case. The clamp keeps mixRgb within its range.
    const double t = qBound(0.0, strength, 1.0);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *over = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = mixRgb(line[x], over[x], t);
    }
    grade(image, stylePreset);
    return picture::pngOf(image);
}

} // namespace backend::media_images
