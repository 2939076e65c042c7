#include "UI/motion_effect.h"

#include "UI/kit_settings.h"

#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QWidget>

MotionEffect::MotionEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void MotionEffect::setMotionOpacity(qreal opacity)
{
    _opacity = std::clamp(opacity, 0.0, 1.0);
    update();
}

void MotionEffect::setScale(qreal scale)
{
    _scale = scale;
    update();
}

void MotionEffect::setOffsetY(qreal offset)
{
    _offsetY = offset;
    update();
}

namespace {

// Whether a widget inside the source carries an effect of its own. Such an effect cannot open a
// painter on the device while this one paints its source straight onto it.
bool holdsNestedEffects(const QObject *source)
{
    const auto widgets = source ? source->findChildren<QWidget *>() : QList<QWidget *>();
    return std::any_of(widgets.begin(), widgets.end(), [](const QWidget *w) { return w->graphicsEffect() != nullptr; });
}

} // namespace

void MotionEffect::draw(QPainter *painter)
{
    if (isIdentity() && !holdsNestedEffects(parent())) {
        drawSource(painter);
        return;
    }
    if (_opacity <= 0.0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * _opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->translate(0, _offsetY);
    painter->translate(centre);
    painter->scale(_scale, _scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

namespace motion {

MotionEffect *effectOf(QWidget *widget)
{
    if (auto *existing = qobject_cast<MotionEffect *>(widget->graphicsEffect()))
        return existing;
    auto *effect = new MotionEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

void entrance(QWidget *widget, int delayMs, int durationMs, qreal slideFraction)
{
    if (!widget || KitSettings::instance().reducedMotion())
        return;
    MotionEffect *effect = effectOf(widget);
    effect->setMotionOpacity(0.0);

    auto *group = new QSequentialAnimationGroup(effect);
    if (delayMs > 0)
        group->addPause(delayMs);
    auto *both = new QParallelAnimationGroup;
    auto *fade = new QPropertyAnimation(effect, "motionOpacity");
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    both->addAnimation(fade);
    QPointer<QWidget> target = widget;
    if (slideFraction != 0.0) {
        auto *rise = new QPropertyAnimation(effect, "offsetY");
        rise->setEndValue(0.0);
        rise->setDuration(durationMs);
        rise->setEasingCurve(QEasingCurve::OutCubic);
        both->addAnimation(rise);
        // Measured when the rise starts: a new label asked for its size here lays its text out
        // with a font it does not have yet, and again once it is in its window. Until then the
        // widget is fully transparent, so where it stands does not show.
        QObject::connect(rise, &QAbstractAnimation::stateChanged, rise,
                         [target, effect, rise, slideFraction](QAbstractAnimation::State state) {
                             if (state != QAbstractAnimation::Running || !target)
                                 return;
                             const qreal slide = slideFraction * qMax(target->sizeHint().height(), 24);
                             rise->setStartValue(slide);
                             effect->setOffsetY(slide);
                         });
    }
    group->addAnimation(both);
    QPointer<MotionEffect> done = effect;
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target, done] {
        // Drop the effect (and the animation it owns) once the signal has returned, so that the
        // widget paints directly again.
        QTimer::singleShot(0, target, [target, done] {
            if (target && done && target->graphicsEffect() == done)
                target->setGraphicsEffect(nullptr);
        });
    });
    group->start();
}

} // namespace motion
