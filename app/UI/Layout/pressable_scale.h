#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class MotionEffect;

// Wraps a child that shrinks while pressed and springs back on release; a tap gives the light
// haptic signal and then runs the action. Without an action it does not react at all.
class PressableScale final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPressMs = 80;
    static constexpr int kReleaseMs = 180;

    PressableScale(QWidget *child, std::function<void()> onTap = {}, qreal pressedScale = 0.97,
                   QWidget *parent = nullptr);

    // A child that has this property set to true draws itself at the scale it finds in
    // scaleProperty, so no graphics effect is put on it: an effect inside a widget that has one of
    // its own (a glow) paints at the wrong place.
    static constexpr const char *drawsOwnScaleProperty = "drawsOwnPressScale";
    static constexpr const char *scaleProperty = "pressScale";

    void setOnTap(std::function<void()> onTap);
    bool isInteractive() const { return bool(_onTap); }
    bool isPressed() const { return _pressed; }
    qreal currentScale() const;   // the scale the child is drawn at now
    qreal pressedScale() const { return _pressedScale; }
    QWidget *child() const { return _child; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPressed(bool pressed);
    void animateTo(qreal scale, int durationMs, bool overshoot);
    void tap();

    QPointer<QWidget> _child;
    std::function<void()> _onTap;
    qreal _pressedScale;
    bool _pressed = false;
    QVariantAnimation *_animation = nullptr;
    QPointer<MotionEffect> _effect;
    qreal _ownScale = 1.0;
};
