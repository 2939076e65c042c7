/*
 * Application-wide event filters detect a window's first frame: one runs a callback after it, the
 * other logs the stages leading to it. Both accept a paint event of the given widget or a
 * descendant, then take themselves off the application. The thread pool hold builds on the
 * callback, with the widget's destruction as its second way out. Steps are logged through one
 * function, which puts the process's start ahead of the first. A watch needs the QApplication to
 * exist; logging a step does not.
 */
#include "engine/first_frame.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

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
                // Deferred because this object is still inside its own eventFilter call.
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

long long nanoseconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void logStartStep(long long steadyNs, const char *step)
{
    // One call writes the whole line, so lines from several threads do not mix. The thread id and
    // CPU time are the caller's.
    std::fprintf(stderr, "%s%lld %d %lld %s\n", kTraceStartPrefix, steadyNs, static_cast<int>(::gettid()),
                 nanoseconds(CLOCK_THREAD_CPUTIME_ID), step);
}

// The process's start on the steady clock: the kernel keeps it since boot, in clock ticks.
void logProcessStart()
{
    std::ifstream in("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may hold spaces, start after its ")" with the
    // third; the start is the 22nd.
    const std::size_t fields = text.rfind(')');
    if (fields == std::string::npos)
        return;
    std::istringstream rest(text.substr(fields + 1));
    std::string field;
    // Skips fields 3 to 21, nineteen reads, so that the next read is field 22.
    for (int index = 3; index < 22 && rest >> field; ++index) {
    }
    long long ticks = 0;
    if (!(rest >> ticks))
        return;
    // At 100 ticks a second a tick is 10,000,000 ns, so 250 ticks give 2,500,000,000 ns.
    const long long sinceBoot = ticks * (1000000000LL / ::sysconf(_SC_CLK_TCK));
    const long long steadyNow = nanoseconds(CLOCK_MONOTONIC);
    // Boot time counts suspend and the steady clock does not, so the start is carried over as an
    // age: 2.6 s since boot with a start at 2.5 s puts it 0.1 s before steadyNow.
    logStartStep(steadyNow - (nanoseconds(CLOCK_BOOTTIME) - sinceBoot), "process started (in clock ticks)");
}

class FirstFrameTrace final : public QObject {
public:
    explicit FirstFrameTrace(QWidget *window)
        : QObject(window)
        , _window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == _window && type == QEvent::Polish && !std::exchange(_polished, true))
            traceStartStep("window polishing");
        if (watched == _window && type == QEvent::UpdateRequest && !std::exchange(_updated, true))
            traceStartStep("window repainting");
        if (type == QEvent::Paint && watched->isWidgetType() && !_painted) {
            auto *painted = static_cast<QWidget *>(watched);
            if (painted == _window || _window->isAncestorOf(painted)) {
                _painted = true;
                traceStartStep("first paint event");
                qApp->removeEventFilter(this);
            }
        }
        return false;
    }

private:
    QWidget *_window;
    bool _polished = false;
    bool _updated = false;
    bool _painted = false;
};

} // namespace

void traceStartStep(const char *step)
{
    static const bool tracing = std::getenv(kTraceStartVariable) != nullptr;
    if (!tracing)
        return;
    // Runs once, with concurrent first callers waiting for it, so the process's start is handled
    // before any step is logged.
    static const bool startLogged = [] {
        logProcessStart();
        return true;
    }();
    (void)startLogged;
    logStartStep(nanoseconds(CLOCK_MONOTONIC), step);
}

void traceFirstFrame(QWidget *window)
{
    if (std::getenv(kTraceStartVariable))
        new FirstFrameTrace(window);
}

void whenFirstPainted(QWidget *widget, std::function<void()> done)
{
    // The widget owns the watcher: if it is destroyed unpainted, done is never called.
    new PaintWatcher(widget, std::move(done));
}

void holdFillThreadsUntilFirstPainted(QWidget *widget)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    // Read before the limit drops, or the release would give back 1.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    auto release = std::make_shared<std::function<void()>>([pool, threads] { pool->setMaxThreadCount(threads); });
    // The paint and the destruction share one function; whichever comes first empties it, so the
    // other changes nothing.
    auto once = [release] {
        if (auto give = std::exchange(*release, {}))
            give();
    };
    whenFirstPainted(widget, once);
    QObject::connect(widget, &QObject::destroyed, once);
}

} // namespace engine
