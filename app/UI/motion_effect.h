#pragma once

#include <QGraphicsEffect>

class QVariantAnimation;

// Draws its widget faded, scaled around the centre and shifted down; the one effect behind
// page fades, entrance slides and the pressed scale (a widget carries one effect at a time).
class MotionEffect final : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal motionOpacity READ motionOpacity WRITE setMotionOpacity)
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY)
public:
    explicit MotionEffect(QObject *parent = nullptr);

    qreal motionOpacity() const { return _opacity; }
    void setMotionOpacity(qreal opacity);
    qreal scale() const { return _scale; }
    void setScale(qreal scale);
    qreal offsetY() const { return _offsetY; }   // logical pixels, positive is down
    void setOffsetY(qreal offset);

    bool isIdentity() const { return _opacity >= 1.0 && _scale == 1.0 && _offsetY == 0.0; }

protected:
    void draw(QPainter *painter) override;

private:
    qreal _opacity = 1.0;
    qreal _scale = 1.0;
    qreal _offsetY = 0.0;
};

namespace motion {

// The widget's motion effect, created (and installed) when it has none.
MotionEffect *effectOf(QWidget *widget);
// Fades the widget in after a delay while it slides up from slideFraction of its height below;
// does nothing while reduced motion is on. The effect is removed when the animation ends.
void entrance(QWidget *widget, int delayMs, int durationMs, qreal slideFraction);

} // namespace motion
