#pragma once

#include <functional>

class QWidget;

// The moment a window first shows its content, for the start-up benchmark: with the variable
// set, the studio reports it and quits instead of running on.
namespace first_frame {

inline constexpr char kExitVariable[] = "VANTREL_EXIT_AFTER_FIRST_FRAME";
// The line the report starts with, followed by the steady clock's nanoseconds.
inline constexpr char kReportPrefix[] = "first-frame-ns ";

// Calls done once, from the event loop, after the first paint of the widget or of one of its
// children has reached the window.
void whenPainted(QWidget *widget, std::function<void()> done);
// Prints the report line on standard output and quits the application.
void reportAndQuit();

} // namespace first_frame
