/*
 * Adds one stored millisecond offset to the system clock at every reading, so advance and setNow
 * shift a clock that keeps running instead of freezing it.
 */
#include "clock.h"

namespace backend {

QDateTime Clock::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(_offsetMs);
}

qint64 Clock::nowSecs() const { return nowMs() / 1000; }

qint64 Clock::nowMs() const { return QDateTime::currentMSecsSinceEpoch() + _offsetMs; }

void Clock::advance(std::chrono::seconds by) { _offsetMs += qint64(by.count()) * 1000; }

void Clock::setNow(const QDateTime &time)
{
    _offsetMs = time.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
}

void Clock::reset() { _offsetMs = 0; }

} // namespace backend
