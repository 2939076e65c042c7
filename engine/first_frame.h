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

} // namespace engine
