#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;

// The one clock behind the studio's ambient motion: a single timer that runs only while some
// view has asked for frames, so that every moving view of a window repaints in the same pass.
class FrameTicker final : public QObject {
    Q_OBJECT
public:
    // The cap: about thirty frames a second.
    static constexpr int kIntervalMs = 33;

    static FrameTicker &instance();

    // Calls `onFrame` with the clock's milliseconds on every tick until `client` unsubscribes
    // or is destroyed. A client that needs a frame only every `everyMs` says so: while every
    // client is as slow, the clock ticks that seldom (never faster than the cap).
    void subscribe(QObject *client, std::function<void(qint64)> onFrame, int everyMs = kIntervalMs);
    void unsubscribe(QObject *client);
    bool isSubscribed(const QObject *client) const { return _clients.contains(client); }
    bool isActive() const;
    // The time between ticks while active.
    int interval() const;
    qint64 now() const;

    // Tests replace the clock (empty restores it) and deliver ticks by hand.
    void setClockForTesting(std::function<qint64()> clock);
    void tickForTesting() { tick(); }

private:
    FrameTicker();
    void tick();
    void retime();

    struct Client {
        std::function<void(qint64)> onFrame;
        int everyMs = kIntervalMs;
    };

    QTimer *_timer = nullptr;
    QElapsedTimer _elapsed;
    std::function<qint64()> _clock;
    QHash<const QObject *, Client> _clients;
};

// Spaces frames out at least an interval apart, however often the ticks come; a tick that
// arrives a little early (timers are coarse) still counts.
class FramePacer final {
public:
    static constexpr int kSlackMs = 3;
    explicit FramePacer(int intervalMs = FrameTicker::kIntervalMs) : _interval(intervalMs) {}
    int interval() const { return _interval; }
    void setInterval(int ms) { _interval = qMax(ms, FrameTicker::kIntervalMs); }
    // Whether a frame is due at `nowMs`; when it is, the next one waits a full interval.
    bool due(qint64 nowMs);
    void reset() { _last = -1; }

private:
    int _interval;
    qint64 _last = -1;
};
