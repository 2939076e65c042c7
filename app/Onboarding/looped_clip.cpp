#include "Onboarding/looped_clip.h"

#include <algorithm>

void LoopedClip::keep(qint64 positionMs, const QImage &picture)
{
    if (_closed || picture.isNull())
        return;
    if (!_frames.isEmpty()) {
        if (positionMs < _frames.last().positionMs)
            return;
        if (positionMs == _frames.last().positionMs) {
            _frames.last().picture = picture;
            return;
        }
    }
    _frames.append(Frame{positionMs, picture});
}

void LoopedClip::close(qint64 durationMs)
{
    if (_closed || _frames.isEmpty())
        return;
    _closed = true;
    _durationMs = std::max(durationMs, _frames.last().positionMs + 1);
}

void LoopedClip::clear()
{
    _frames.clear();
    _durationMs = 0;
    _closed = false;
}

int LoopedClip::indexAt(qint64 positionMs) const
{
    if (_frames.isEmpty())
        return -1;
    const qint64 wrapped = _durationMs > 0 ? ((positionMs % _durationMs) + _durationMs) % _durationMs : positionMs;
    const auto after = std::upper_bound(_frames.begin(), _frames.end(), wrapped,
                                        [](qint64 at, const Frame &frame) { return at < frame.positionMs; });
    return after == _frames.begin() ? 0 : int(after - _frames.begin()) - 1;
}
