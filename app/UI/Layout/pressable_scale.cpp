/*
 * Press, slide-off, release and hide all feed one pressed flag, and a change of that flag starts
 * an animation from the scale shown now to the new target. The steps reach the child in one of two
 * ways: as a property that the child reads in its own painting, or through a motion effect fetched
 * when needed and dropped at rest. Space and Enter run the action directly, without the pressed
 * state.
 */
#include "UI/Layout/pressable_scale.h"

#include "UI/kit_settings.h"
#include "UI/motion_effect.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

PressableScale::PressableScale(QWidget *child, std::function<void()> onTap, qreal pressedScale, QWidget *parent)
    : QWidget(parent), _child(child), _pressedScale(pressedScale)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    _animation = new QVariantAnimation(this);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!_child)
            return;
        const qreal scale = value.toReal();
        if (_child->property(drawsOwnScaleProperty).toBool()) {
            _ownScale = scale;
            _child->setProperty(scaleProperty, scale);
            _child->update();
            return;
        }
        // Qt deletes an effect that its widget gives up, which clears the QPointer, so the next
        // step away from 1.0 fetches one again.
        if (scale == 1.0 && _effect) {
            _child->setGraphicsEffect(nullptr);   // paints directly again when at rest
            return;
        }
        if (!_effect)
            _effect = motion::effectOf(_child);
        _effect->setScale(scale);
    });
    setOnTap(std::move(onTap));
}

void PressableScale::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        // Without an action the release handler passes the event on, so a press still held must
        // end here or the child would stay shrunk.
        setPressed(false);
    }
}

qreal PressableScale::currentScale() const
{
    if (_child && _child->property(drawsOwnScaleProperty).toBool())
        return _ownScale;
    return _effect ? _effect->scale() : 1.0;
}

void PressableScale::mousePressEvent(QMouseEvent *event)
{
    if (!isInteractive() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    setPressed(true);
}

void PressableScale::mouseMoveEvent(QMouseEvent *event)
{
    // Sliding off the wrapper cancels the press.
    if (_pressed && !rect().contains(event->position().toPoint()))
        setPressed(false);
    QWidget::mouseMoveEvent(event);
}

void PressableScale::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isInteractive() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // Read before the flag is cleared. A press that slid off and came back finds it already false
    // and does not tap.
    const bool wasPressed = _pressed;
    setPressed(false);
    if (wasPressed && rect().contains(event->position().toPoint()))
        tap();
}

void PressableScale::keyPressEvent(QKeyEvent *event)
{
    if (isInteractive() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PressableScale::hideEvent(QHideEvent *event)
{
    // The release may not arrive once the widget is hidden.
    setPressed(false);
    QWidget::hideEvent(event);
}

void PressableScale::setPressed(bool pressed)
{
    // Repeated calls, such as a hide during the spring back, leave the running animation alone.
    if (pressed == _pressed)
        return;
    _pressed = pressed;
    if (pressed)
        animateTo(_pressedScale, kPressMs, false);
    else
        animateTo(1.0, kReleaseMs, true);
}

void PressableScale::animateTo(qreal scale, int durationMs, bool overshoot)
{
    _animation->stop();
    if (KitSettings::instance().reducedMotion()) {
        // No scaling at all: the child stays at its size.
        if (_effect && _child)
            _child->setGraphicsEffect(nullptr);
        // Resets a scale left from before the setting was switched on. The stopped animation will
        // not bring it back to 1.0.
        if (_child && _ownScale != 1.0) {
            _ownScale = 1.0;
            _child->setProperty(scaleProperty, 1.0);
            _child->update();
        }
        return;
    }
    // Starting from the shown scale avoids a jump: released at 0.985 on the way to 0.97, the child
    // springs back from 0.985.
    _animation->setStartValue(currentScale());
    _animation->setEndValue(scale);
    _animation->setDuration(durationMs);
    QEasingCurve curve(overshoot ? QEasingCurve::OutBack : QEasingCurve::OutQuad);
    if (overshoot)
        curve.setOvershoot(1.2);
    _animation->setEasingCurve(curve);
    _animation->start();
}

void PressableScale::tap()
{
    KitSettings::instance().feedback(KitFeedback::light);
    if (_onTap)
        _onTap();
}
