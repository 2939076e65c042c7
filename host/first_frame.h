#pragma once

// The moment the studio first shows its root view, for the start-up benchmark: with the
// variable set, the studio reports it and quits instead of running on.
namespace first_frame {

inline constexpr char kExitVariable[] = "VANTREL_EXIT_AFTER_FIRST_FRAME";
// The line the report starts with, followed by the steady clock's nanoseconds.
inline constexpr char kReportPrefix[] = "first-frame-ns ";

// Prints the report line on standard output and quits the application.
void reportAndQuit();

} // namespace first_frame
