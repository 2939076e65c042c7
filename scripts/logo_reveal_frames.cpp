// Paints the studio's logo (assets/logo.png, with --logo) and the frames of the introduction's
// logo-reveal video (assets/logo_reveal.mp4) as PNG files: the gradient ring draws itself, the logo tile grows in with its "V" traced, the
// wordmark rises, a band of light sweeps the tile, and all fades back to the dark so the
// clip loops without a seam. scripts/make-logo-reveal builds this and encodes the frames.
#include <QByteArray>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 552;   // the hero's 1.84 aspect
constexpr int kHeight = 300;
constexpr int kFps = 15;   // enough for slow fades; each frame costs the studio a repaint
constexpr double kSeconds = 4.0;
const QColor kNearBlack(0x05, 0x05, 0x0D);
const QColor kPurple(0x7C, 0x3A, 0xED);
const QColor kMagenta(0xE0, 0x40, 0xFB);
const QColor kCyan(0x06, 0xB6, 0xD4);

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// Progress of a step that runs from `from` to `to` seconds.
double span(double t, double from, double to) { return clamp01((t - from) / (to - from)); }
double easeOut(double x) { return 1 - std::pow(1 - x, 3); }
double easeOutBack(double x)
{
    const double c = 1.6;
    return 1 + (c + 1) * std::pow(x - 1, 3) + c * std::pow(x - 1, 2);
}
QColor faded(QColor c, double a)
{
    c.setAlphaF(float(clamp01(a)));
    return c;
}

void glow(QPainter &p, QPointF centre, double radius, const QColor &c, double opacity)
{
    QRadialGradient g(centre, radius);
    g.setColorAt(0, faded(c, opacity));
    g.setColorAt(1, faded(c, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// The part of the V's stroke traced so far (0..1 of its length).
QPainterPath tracedV(const QRectF &tile, double traced)
{
    const double w = tile.width();
    const QPointF a(tile.left() + w * 0.26, tile.top() + w * 0.28);
    const QPointF b(tile.left() + w * 0.5, tile.top() + w * 0.74);
    const QPointF c(tile.left() + w * 0.74, tile.top() + w * 0.28);
    QPainterPath path(a);
    if (traced <= 0.5) {
        path.lineTo(a + (b - a) * (traced * 2));
    } else {
        path.lineTo(b);
        path.lineTo(b + (c - b) * ((traced - 0.5) * 2));
    }
    return path;
}

// The logo tile: a purple-to-magenta rounded square.
void paintTile(QPainter &p, const QRectF &tile)
{
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, kPurple);
    fill.setColorAt(1, kMagenta);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, tile.width() * 0.24, tile.width() * 0.24);
}

void paintV(QPainter &p, const QRectF &tile, double traced)
{
    QPen pen(Qt::white, tile.width() * 0.11);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tracedV(tile, traced));
}

void paintFrame(QPainter &p, double t)
{
    p.fillRect(QRect(0, 0, kWidth, kHeight), kNearBlack);
    // Everything fades back to the dark in the last 0.6 s, so the loop starts where it ends.
    const double out = 1 - span(t, kSeconds - 0.6, kSeconds);
    const QPointF centre(kWidth / 2.0, 124);

    glow(p, centre, 60 + 170 * easeOut(span(t, 0.0, 1.6)), kPurple, 0.42 * out);
    glow(p, centre + QPointF(70, 30), 40 + 120 * easeOut(span(t, 0.5, 2.0)), kMagenta, 0.22 * out);
    glow(p, centre + QPointF(-80, 40), 30 + 90 * easeOut(span(t, 0.8, 2.2)), kCyan, 0.12 * out);

    // The ring draws itself clockwise, then widens and fades as the tile lands.
    const double sweep = easeOut(span(t, 0.1, 1.1));
    const double ringFade = 1 - span(t, 1.2, 2.0);
    if (sweep > 0 && ringFade > 0) {
        const double r = 66 + 26 * span(t, 1.0, 2.0);
        QConicalGradient ring(centre, 90);
        ring.setColorAt(0, kPurple);
        ring.setColorAt(0.5, kMagenta);
        ring.setColorAt(1, kPurple);
        QPen pen(QBrush(ring), 3.0 * ringFade + 0.5);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.setOpacity(ringFade * out);
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 90 * 16, int(-sweep * 360 * 16));
        p.setOpacity(1);
    }

    // The tile grows in with a slight overshoot.
    const double grow = span(t, 0.7, 1.5);
    if (grow > 0) {
        const double size = 96 * (0.55 + 0.45 * easeOutBack(grow));
        const QRectF tile(centre.x() - size / 2, centre.y() - size / 2, size, size);
        p.setOpacity(easeOut(grow) * out);
        paintTile(p, tile);

        // A band of light crosses the tile once it has landed.
        const double shine = span(t, 2.1, 2.8);
        if (shine > 0 && shine < 1) {
            QPainterPath clip;
            clip.addRoundedRect(tile, size * 0.24, size * 0.24);
            p.save();
            p.setClipPath(clip);
            const double x = tile.left() - size + shine * 3 * size;
            QLinearGradient band(QPointF(x, tile.top()), QPointF(x + size * 0.6, tile.bottom()));
            band.setColorAt(0, faded(Qt::white, 0));
            band.setColorAt(0.5, faded(Qt::white, 0.35));
            band.setColorAt(1, faded(Qt::white, 0));
            p.fillRect(tile, band);
            p.restore();
        }

        const double traced = easeOut(span(t, 1.1, 1.9));
        if (traced > 0)
            paintV(p, tile, traced);
        p.setOpacity(1);
    }

    // The wordmark rises under the tile.
    const double rise = easeOut(span(t, 1.6, 2.4));
    if (rise > 0) {
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(34);
        font.setWeight(QFont::ExtraBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QString lead = QStringLiteral("Vantrel");
        const QString tail = QStringLiteral("AI");
        const double total = metrics.horizontalAdvance(lead) + metrics.horizontalAdvance(tail);
        const double x = kWidth / 2.0 - total / 2;
        const double y = 232 + 14 * (1 - rise);
        p.setOpacity(rise * out);
        p.setPen(Qt::white);
        p.drawText(QPointF(x, y), lead);
        p.setPen(kMagenta.lighter(115));
        p.drawText(QPointF(x + metrics.horizontalAdvance(lead), y), tail);
        p.setOpacity(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--logo") {
        // The still logo, the tile as it lands in the clip, on a clear ground.
        constexpr int kLogo = 256;
        QImage logo(kLogo, kLogo, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(0, 0, kLogo, kLogo);
        paintTile(p, tile);
        paintV(p, tile, 1);
        p.end();
        return logo.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER | --logo FILE\n", argv[0]);
        return 2;
    }
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/inter/Inter-ExtraBold.otf"));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int frames = int(kSeconds * kFps);
    for (int i = 0; i < frames; ++i) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintFrame(p, double(i) / kFps);
        p.end();
        if (!image.save(out.filePath(QStringLiteral("frame%1.png").arg(i, 3, 10, QLatin1Char('0')))))
            return 1;
    }
    return 0;
}
