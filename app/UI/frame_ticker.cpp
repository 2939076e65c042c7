#include "UI/frame_ticker.h"

#include <QTimer>

FrameTicker &FrameTicker::instance()
{
    static FrameTicker *ticker = new FrameTicker;   // lives as long as the process
    return *ticker;
}

FrameTicker::FrameTicker()
    : _timer(new QTimer(this))
{
    _timer->setInterval(kIntervalMs);
    // Frames are spaced by their pacers to the millisecond: a coarse timer's early ticks would
    // skip a slow client's frame and leave it a whole interval late.
    _timer->setTimerType(Qt::PreciseTimer);
    connect(_timer, &QTimer::timeout, this, &FrameTicker::tick);
    _elapsed.start();
}

void FrameTicker::subscribe(QObject *client, std::function<void(qint64)> onFrame, int everyMs)
{
    if (!client)
        return;
    if (!_clients.contains(client))
        connect(client, &QObject::destroyed, this, [this, client] { unsubscribe(client); });
    _clients.insert(client, Client{std::move(onFrame), qMax(everyMs, kIntervalMs)});
    retime();
    if (!_timer->isActive())
        _timer->start();
}

void FrameTicker::retime()
{
    int every = 0;
    for (const Client &client : std::as_const(_clients))
        every = every == 0 ? client.everyMs : qMin(every, client.everyMs);
    if (every > 0 && every != _timer->interval())
        _timer->setInterval(every);
}

int FrameTicker::interval() const
{
    return _timer->interval();
}

void FrameTicker::unsubscribe(QObject *client)
{
    if (!_clients.remove(client))
        return;
    disconnect(client, &QObject::destroyed, this, nullptr);
    if (_clients.isEmpty())
        _timer->stop();
    else
        retime();
}

bool FrameTicker::isActive() const
{
    return _timer->isActive();
}

qint64 FrameTicker::now() const
{
    return _clock ? _clock() : _elapsed.elapsed();
}

void FrameTicker::setClockForTesting(std::function<qint64()> clock)
{
    _clock = std::move(clock);
}

void FrameTicker::tick()
{
    const qint64 at = now();
    // A client may unsubscribe (or subscribe another) while being called.
    const auto clients = _clients;
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (_clients.contains(it.key()))
            it.value().onFrame(at);
    }
}

bool FramePacer::due(qint64 nowMs)
{
    if (_last >= 0 && nowMs - _last < _interval - kSlackMs)
        return false;
    _last = nowMs;
    return true;
}
