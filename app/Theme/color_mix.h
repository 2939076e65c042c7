#pragma once

#include <QColor>

namespace color_math {

// The colour a fraction t (0..1) of the way from one colour to another, alpha included; an
// animated choice moves its fill and border with it.
inline QColor mix(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace color_math
