#pragma once

#include <functional>

class QWidget;

namespace engine {

// Calls done once, from the event loop, after the first paint of the widget or of one of its
// children has reached the window: work that the first frame need not wait for starts there.
void whenFirstPainted(QWidget *widget, std::function<void()> done);

} // namespace engine
