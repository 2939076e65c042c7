#pragma once

#include <functional>

class QWidget;

namespace engine {

// Calls done once, from the event loop, after the first paint of the widget or of one of its
// children has reached the window: work that the first frame need not wait for starts there.
void whenFirstPainted(QWidget *widget, std::function<void()> done);

// Qt spreads large gradient and pixmap fills over the global thread pool, which starts a thread
// per core for the first of them, and a first frame waits until every one has been scheduled.
// This keeps the pool to one thread until the widget's first paint has reached the window (or
// the widget goes unpainted), then gives it its size back.
void holdFillThreadsUntilFirstPainted(QWidget *widget);

// With this variable set, each step of a start is logged on standard error as
// "start-step <steady clock ns> <thread id> <thread CPU ns> <step>": which thread the first frame
// waits for, and how long, shows in the times (bench/first_frame --trace collects them).
inline constexpr char kTraceStartVariable[] = "VANTREL_TRACE_START";
inline constexpr char kTraceStartPrefix[] = "start-step ";

// Logs the step when the variable is set; a load and a branch when it is not. Its first call
// also logs the process's start as the kernel gives it (in clock ticks).
void traceStartStep(const char *step);

// Under the trace, logs when the window is first polished, first repaints and first sends a
// widget its paint event.
void traceFirstFrame(QWidget *window);

} // namespace engine
