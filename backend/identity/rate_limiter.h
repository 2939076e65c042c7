#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

namespace backend {

class Clock;

// Counts events per key within a sliding window. Kept in memory: a restart forgets.
class RateLimiter {
public:
    explicit RateLimiter(const Clock &clock) : _clock(clock) {}

    bool reached(const QString &key, int limit, std::chrono::seconds window);
    void record(const QString &key);
    void clear(const QString &key);

private:
    const Clock &_clock;
    QHash<QString, QList<qint64>> _events;  // ms, oldest first
};

} // namespace backend
