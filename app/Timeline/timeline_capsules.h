#pragma once

#include <QHash>
#include <QPixmap>

class QColor;
class QPainter;
class QRectF;

namespace timeline_view {

// How far the selection halo reaches around a capsule.
inline constexpr int kCapsuleHalo = 3;

// A clip's capsule painted outright: the halo when selected, the translucent body and its
// outline, and the trim handles.
void paintCapsule(QPainter &painter, const QRectF &capsule, const QColor &base, bool selected, bool handles);

// Paints capsules by copying them. An antialiased, outlined rounded rectangle costs far more to
// fill than to copy, and with hundreds of clips on screen those fills made single frames miss
// 60 fps. The template of a colour and state is painted once per edge phase (a quarter of a
// device pixel); a capsule of any width is its two ends and its middle strip repeated.
class CapsulePainter {
public:
    void draw(QPainter &painter, const QRectF &capsule, const QColor &base, bool selected, bool handles);

private:
    QHash<quint64, QPixmap> _templates;
    qreal _dpr = 0;
};

} // namespace timeline_view
