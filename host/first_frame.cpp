#include "first_frame.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace first_frame {

void reportAndQuit()
{
    step("first frame");
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s%lld\n", kReportPrefix,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
    QCoreApplication::quit();
}

void step(const char *name)
{
    static const bool tracing = std::getenv(kStepVariable) != nullptr;
    if (!tracing)
        return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "start-step %lld %d %s\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                 static_cast<int>(::gettid()), name);
}

} // namespace first_frame
