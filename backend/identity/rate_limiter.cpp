/*
 * Keeps event times per key in memory and tells whether those within a window reach a limit,
 * dropping expired ones as it looks.
 */
#include "identity/rate_limiter.h"

#include "clock.h"

namespace backend {

bool RateLimiter::reached(const QString &key, int limit, std::chrono::seconds window)
{
    auto found = _events.find(key);
    if (found == _events.end())
        return false;
    const qint64 since = _clock.nowMs() - qint64(window.count()) * 1000;
    auto &events = found.value();
    // With a 60 s window at 100000 ms, an event at 40000 goes and one at 40001 stays.
    while (!events.isEmpty() && events.first() <= since)
        events.removeFirst();
    if (events.isEmpty()) {
        _events.erase(found);
        return false;
    }
    return events.size() >= limit;
}

void RateLimiter::record(const QString &key) { _events[key].append(_clock.nowMs()); }

void RateLimiter::clear(const QString &key) { _events.remove(key); }

} // namespace backend
