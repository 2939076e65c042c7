/*
 * Makes the shadow lists for the elevation levels and paints them under rounded rectangles. For
 * each visible shadow, paint() draws the shape in the shadow's colour on a padded image, blurs it,
 * keeps it in QPixmapCache and draws it at the offset; later calls that find the same key skip the
 * blur.
 */
#include "Theme/design_tokens.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

using namespace Qt::StringLiterals;

// Exported by QtWidgets; the same blur that QGraphicsBlurEffect uses.
void qt_blurImage(QImage &blurImage, qreal radius, bool quality, int transposed);

namespace {
const QColor kLightShadowInk = QColor(0x1A, 0x1A, 0x3D);
}

QList<BoxShadow> AppElevation::level1(Brightness b)
{
    const QColor c = b == Brightness::dark ? color_math::withOpacity(Qt::black, 0.28)
                                           : color_math::withOpacity(kLightShadowInk, 0.06);
    return {BoxShadow{c, QPointF(0, 4), 12}};
}

QList<BoxShadow> AppElevation::level3(Brightness b)
{
    const QColor c = b == Brightness::dark ? color_math::withOpacity(Qt::black, 0.45)
                                           : color_math::withOpacity(kLightShadowInk, 0.12);
    return {BoxShadow{c, QPointF(0, 16), 40}};
}

QList<BoxShadow> AppElevation::brandGlow(const QColor &color, Brightness b)
{
    return {BoxShadow{color_math::withOpacity(color, b == Brightness::dark ? 0.18 : 0.10), QPointF(0, 4), 16}};
}

namespace shadow_painter {

// Takes the largest need rather than the sum, since the shadows overlap: level3 needs 40 + 16 =
// 56, level1 12 + 4 = 16, an empty list 0.
qreal margin(const QList<BoxShadow> &shadows)
{
    qreal m = 0;
    for (const auto &s : shadows)
        m = qMax(m, s.blur + qMax(std::abs(s.offset.x()), std::abs(s.offset.y())));
    return m;
}

void paint(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows)
{
    for (const BoxShadow &s : shadows) {
        if (s.color.alpha() == 0 || rect.isEmpty())
            continue;
        // The blur spreads beyond the shape, so the image has room on each side: level1's blur of
        // 12 gives a pad of 14, and a 200 x 100 rectangle a 228 x 128 image.
        const int pad = int(std::ceil(s.blur)) + 2;
        const QSize size(int(std::ceil(rect.width())) + 2 * pad, int(std::ceil(rect.height())) + 2 * pad);
        // The offset stays out of the key because it matters only when drawing; shadows that
        // differ in nothing else share an image.
        const QString key = u"vshadow:%1x%2:%3:%4:%5"_s.arg(size.width()).arg(size.height())
                                .arg(radius).arg(s.blur).arg(color_math::toArgb(s.color), 0, 16);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is blurred and moved from.
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(s.color);
                // pillR's 999 on a 120 x 36 rectangle becomes 18, half the shorter side.
                const qreal r = qMin(radius, qMin(rect.width(), rect.height()) / 2);
                p.drawRoundedRect(QRectF(pad, pad, rect.width(), rect.height()), r, r);
            }
            // A Gaussian of this radius spreads about as far as a CSS blur of twice the value.
            qt_blurImage(image, s.blur, true, 0);
            pixmap = QPixmap::fromImage(std::move(image));
            QPixmapCache::insert(key, pixmap);
        }
        painter.drawPixmap(QPointF(rect.x() - pad + s.offset.x(), rect.y() - pad + s.offset.y()), pixmap);
    }
}

void paintCard(QPainter &painter, const QRectF &rect, qreal radius, const QList<BoxShadow> &shadows,
               const QColor &fill, const QColor &border)
{
    paint(painter, rect, radius, shadows);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // A pen one pixel wide straddles its path, so the half-pixel inset keeps the whole border
    // inside the rectangle.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace shadow_painter
