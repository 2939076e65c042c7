/*
 * Adds up upward wheel movement while a scroll area sits at its top and starts an asynchronous
 * reload once enough has built up. The event filter leads to refresh(), as does F5, and refresh()
 * launches run(), which shows the spinner, awaits the callback and emits finished(). The
 * _refreshing flag, set and cleared in run(), keeps reloads from overlapping.
 */
#include "Widgets/pull_to_refresh.h"

#include "Theme/color_role.h"
#include "UI/Feedback/progress_spinner.h"
#include "Utils/detached_task.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {
constexpr int kSpinnerSize = 24;
constexpr int kSpinnerTop = 12;
}

PullToRefresh::PullToRefresh(QScrollArea *scroll, Reload reload)
    : QObject(scroll)
    , _scroll(scroll)
    , _reload(std::move(reload))
{
    setObjectName(u"pullToRefresh"_s);
    _spinner = new ProgressSpinner(kSpinnerSize, 2.5, ColorRole::primary, scroll);
    _spinner->setObjectName(u"pullToRefreshSpinner"_s);
    _spinner->hide();
    scroll->viewport()->installEventFilter(this);
    scroll->installEventFilter(this);
    // Keyboard users reload with F5 while the list (or anything in it) has focus.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), scroll, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &PullToRefresh::refresh);
}

PullToRefresh *PullToRefresh::attach(QScrollArea *scroll, Reload reload)
{
    return new PullToRefresh(scroll, std::move(reload));
}

void PullToRefresh::refresh()
{
    if (_refreshing || !_reload)
        return;
    detached_task::runDetached(run(), u"PullToRefresh.reload"_s);
}

QCoro::Task<> PullToRefresh::run()
{
    QPointer self = this;
    _refreshing = true;
    placeSpinner();
    _spinner->show();
    _spinner->raise();
    // The reload outlives nothing of ours: it is the page's own task.
    auto reload = _reload;
    // The local copy keeps the callable, and whatever it captured, alive through the await even if
    // this object is destroyed meanwhile; self then tells whether members may still be touched.
    co_await reload();
    if (!self)
        co_return;
    // The flag is cleared before the signal, so a slot connected to finished() can start another
    // reload.
    _refreshing = false;
    _spinner->hide();
    emit finished();
}

void PullToRefresh::placeSpinner()
{
    if (_scroll)
        _spinner->setGeometry((_scroll->width() - kSpinnerSize) / 2, kSpinnerTop, kSpinnerSize, kSpinnerSize);
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (!_scroll)
        return false;
    if (watched == _scroll && event->type() == QEvent::Resize)
        placeSpinner();
    if (watched == _scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *bar = _scroll->verticalScrollBar();
        // Two notches of 120 units reach 240 and trigger a reload; scrolling down, or a wheel
        // event away from the top, starts the count again.
        if (bar->value() == bar->minimum() && wheel->angleDelta().y() > 0) {
            _pulled += wheel->angleDelta().y();
            if (_pulled >= kPullDistance) {
                _pulled = 0;
                refresh();
            }
        } else {
            _pulled = 0;
        }
    }
    return false;
}
