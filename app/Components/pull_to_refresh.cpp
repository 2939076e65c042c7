/*
 * Runs a callback when the user wheels up at the top of a scroll area or presses F5. attach puts
 * an event filter on the viewport and gives the shortcut its own copy of the callback; the area
 * owns both.
 */
#include "Components/pull_to_refresh.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace pull_to_refresh {

namespace {

class PullWatcher final : public QObject {
public:
    PullWatcher(QScrollArea *area, std::function<void()> onRefresh)
        : QObject(area), _area(area), _onRefresh(std::move(onRefresh))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        QScrollBar *bar = _area->verticalScrollBar();
        // Only upward wheel steps taken at the top add up; any other wheel event resets the sum.
        // Two 120-unit notches reach 240 and fire once, and the sum restarts at zero.
        if (bar->value() == bar->minimum() && wheel->angleDelta().y() > 0) {
            _pulled += wheel->angleDelta().y();
            if (_pulled >= kPullDistance) {
                _pulled = 0;
                _onRefresh();
            }
        } else {
            _pulled = 0;
        }
        return false;
    }

private:
    QScrollArea *_area;
    std::function<void()> _onRefresh;
    int _pulled = 0;
};

} // namespace

void attach(QScrollArea *area, std::function<void()> onRefresh)
{
    auto *watcher = new PullWatcher(area, onRefresh);
    area->viewport()->installEventFilter(watcher);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), area, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(f5, &QShortcut::activated, area, [onRefresh] { onRefresh(); });
}

} // namespace pull_to_refresh
