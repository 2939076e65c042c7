#include "engine/first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace engine {

namespace {

// Watches every widget, not only the given one: a widget covered by opaque children is never
// painted itself, and its first frame is theirs.
class PaintWatcher final : public QObject {
public:
    PaintWatcher(QWidget *widget, std::function<void()> done)
        : QObject(widget)
        , _widget(widget)
        , _done(std::move(done))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_seen && watched->isWidgetType()) {
            auto *painted = static_cast<QWidget *>(watched);
            if (painted == _widget || _widget->isAncestorOf(painted)) {
                _seen = true;
                qApp->removeEventFilter(this);
                // The rest of the window paints and is flushed in this same pass: done runs after.
                QTimer::singleShot(0, _widget, [done = std::move(_done)] { done(); });
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget *_widget;
    std::function<void()> _done;
    bool _seen = false;
};

} // namespace

void whenFirstPainted(QWidget *widget, std::function<void()> done)
{
    new PaintWatcher(widget, std::move(done));
}

void holdFillThreadsUntilFirstPainted(QWidget *widget)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    auto release = std::make_shared<std::function<void()>>([pool, threads] { pool->setMaxThreadCount(threads); });
    auto once = [release] {
        if (auto give = std::exchange(*release, {}))
            give();
    };
    whenFirstPainted(widget, once);
    QObject::connect(widget, &QObject::destroyed, once);
}

} // namespace engine
