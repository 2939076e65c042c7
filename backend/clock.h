#pragma once

#include <QDateTime>

#include <chrono>

namespace backend {

// The server's notion of now. Tests move it forward instead of waiting.
class Clock {
public:
    QDateTime now() const;   // UTC
    qint64 nowSecs() const;  // seconds since the epoch
    qint64 nowMs() const;    // milliseconds since the epoch

    void advance(std::chrono::seconds by);
    void setNow(const QDateTime &time);
    void reset();

private:
    qint64 _offsetMs = 0;
};

} // namespace backend
