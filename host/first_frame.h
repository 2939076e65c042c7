#pragma once

// The moment the studio first shows its root view, for the start-up benchmark: with the
// variable set, the studio reports it and quits instead of running on.
namespace first_frame {

inline constexpr char kExitVariable[] = "VANTREL_EXIT_AFTER_FIRST_FRAME";
// The line the report starts with, followed by the steady clock's nanoseconds.
inline constexpr char kReportPrefix[] = "first-frame-ns ";

// With this variable set, each step of the start is logged on standard error as
// "start-step <steady clock ns> <thread id> <step>": which thread the first frame waits for,
// and how long, shows in the times.
inline constexpr char kStepVariable[] = "VANTREL_TRACE_START";

// Prints the report line on standard output and quits the application.
void reportAndQuit();

// Logs the step when the variable is set; costs a load and a branch when it is not.
void step(const char *name);

} // namespace first_frame
