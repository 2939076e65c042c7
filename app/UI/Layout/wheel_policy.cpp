#include "UI/Layout/wheel_policy.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class WheelPolicy final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!wheel_policy::changesValueOnWheel(widget))
            return false;
        if (event->type() == QEvent::Polish) {
            // Otherwise the wheel itself would hand it the focus before it reads the wheel.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        passToParents(widget, static_cast<QWheelEvent *>(event));
        return true;
    }

private:
    // Kept from the widget and handed up its parents, as the application hands on a wheel
    // nobody takes, until one takes it (the scroll area of the page).
    static void passToParents(QWidget *widget, QWheelEvent *wheel)
    {
        wheel->ignore();
        for (QWidget *w = widget; !w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation);) {
            QWidget *parent = w->parentWidget();
            if (!parent)
                return;
            QWheelEvent forwarded(widget->mapTo(parent, wheel->position()), wheel->globalPosition(),
                                  wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                  wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(parent, &forwarded);
            if (forwarded.isAccepted()) {
                wheel->accept();
                return;
            }
            w = parent;
        }
    }
};

} // namespace

namespace wheel_policy {

void install()
{
    static QPointer<QObject> policy;
    if (policy || !qApp)
        return;
    policy = new WheelPolicy(qApp);
    qApp->installEventFilter(policy);
}

bool changesValueOnWheel(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    // A scroll bar scrolls; that is what the wheel is for.
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

} // namespace wheel_policy
