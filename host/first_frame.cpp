/*
 * Prints the steady clock's time, read before the output so that printing is not counted, then
 * asks the event loop to end.
 */
#include "first_frame.h"

#include "engine/first_frame.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

namespace first_frame {

void reportAndQuit()
{
    engine::traceStartStep("first frame reported");
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s%lld\n", kReportPrefix,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    // Standard output is buffered when it goes to a pipe.
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace first_frame
