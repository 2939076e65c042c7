#include "Timeline/timeline_capsules.h"

#include "Theme/app_colors.h"
#include "Timeline/timeline_view.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace timeline_view {

namespace {

// Room around a cached capsule for the selection halo and the outline's antialiasing.
constexpr int kCapsuleMargin = kCapsuleHalo + 1;
// Each end of a capsule (corners and trim handle) is copied whole; between them a capsule is
// the same in every column, so a strip of it is repeated.
constexpr int kCapsuleEnd = 12;
constexpr int kCapsuleStrip = 64;
// Ends are cached at a quarter of a device pixel, so copies land where the shape would.
constexpr double kCapsuleSubPixels = 4;

} // namespace

void paintCapsule(QPainter &painter, const QRectF &capsule, const QColor &base, bool selected, bool handles)
{
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_math::withOpacity(base, 0.35));
        painter.drawRoundedRect(capsule.adjusted(-kCapsuleHalo, -kCapsuleHalo, kCapsuleHalo, kCapsuleHalo), 10, 10);
    }
    painter.setBrush(color_math::withOpacity(base, selected ? 0.55 : 0.3));
    painter.setPen(QPen(selected ? QColor(Qt::white) : base, selected ? 1.6 : 1.0));
    painter.drawRoundedRect(capsule, 8, 8);
    if (!handles)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    for (const QRectF handle : {QRectF(capsule.left(), capsule.top(), kHandleWidth, capsule.height()),
                                QRectF(capsule.right() - kHandleWidth, capsule.top(), kHandleWidth, capsule.height())}) {
        painter.drawRoundedRect(handle, 4, 4);
        painter.fillRect(QRectF(handle.center().x() - 1, handle.center().y() - 8, 2, 16), base.darker(160));
    }
}


void CapsulePainter::draw(QPainter &painter, const QRectF &capsule, const QColor &base, bool selected, bool handles)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int end = int(std::ceil(kCapsuleEnd * dpr));
    const double deviceLeft = capsule.left() * dpr;
    const double deviceRight = capsule.right() * dpr;
    // Where each edge falls: a whole device pixel and the quarter within it.
    const auto split = [](double edge) {
        double whole = std::floor(edge);
        int quarter = int(std::lround((edge - whole) * kCapsuleSubPixels));
        if (quarter == int(kCapsuleSubPixels)) {
            whole += 1;
            quarter = 0;
        }
        return std::pair{whole, quarter};
    };
    const auto [left, leftQuarter] = split(deviceLeft);
    const auto [right, rightQuarter] = split(deviceRight);
    if (right - left < 2 * end + 1 || painter.transform().type() > QTransform::TxTranslate) {
        paintCapsule(painter, capsule, base, selected, handles);
        return;
    }
    if (dpr != _dpr) {
        _templates.clear();
        _dpr = dpr;
    }
    const quint64 key = quint64(base.rgba()) << 32 | quint64(selected) << 31 | quint64(handles) << 30
                        | quint64(leftQuarter) << 4 | quint64(rightQuarter);
    // A template capsule with the same colours and edge phases: its ends and middle are what
    // any width of it is made of.
    const int margin = int(std::ceil(kCapsuleMargin * dpr));
    auto it = _templates.find(key);
    if (it == _templates.end()) {
        const QSize size(2 * margin + 2 * end + kCapsuleStrip + 1, int(std::ceil(kCapsuleHeight * dpr)) + 2 * margin);
        QPixmap pixmap(size);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter shape(&pixmap);
        shape.setRenderHint(QPainter::Antialiasing);
        const double templateLeft = margin + leftQuarter / kCapsuleSubPixels;
        const double templateRight = margin + 2 * end + kCapsuleStrip + rightQuarter / kCapsuleSubPixels;
        paintCapsule(shape,
                     QRectF(templateLeft / dpr, margin / dpr, (templateRight - templateLeft) / dpr, kCapsuleHeight),
                     base, selected, handles);
        shape.end();
        it = _templates.insert(key, pixmap);
    }
    const QPixmap &shape = *it;
    const double top = std::round(capsule.top() * dpr) - margin;
    const double rows = shape.height();
    const auto copy = [&](double x, double from, double width) {
        painter.drawPixmap(QRectF(x / dpr, top / dpr, width / dpr, rows / dpr), shape, QRectF(from, 0, width, rows));
    };
    copy(left - margin, 0, margin + end);
    for (double x = left + end; x < right - end; x += kCapsuleStrip)
        copy(x, margin + end, std::min(double(kCapsuleStrip), right - end - x));
    copy(right - end, margin + end + kCapsuleStrip, shape.width() - (margin + end + kCapsuleStrip));
}

} // namespace timeline_view
