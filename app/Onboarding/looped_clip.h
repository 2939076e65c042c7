#pragma once

#include <QImage>
#include <QList>

// The frames of a short clip kept from its one decoded pass, shown in a loop by position: the
// clip is decoded and converted once, however long the view stays on screen.
class LoopedClip final {
public:
    // Keeps a frame shown at a position of the pass. A position before the last one kept is
    // dropped (the clip started over); the same position replaces its frame.
    void keep(qint64 positionMs, const QImage &picture);
    // Ends the pass: the clip repeats every durationMs from now on, never before its last frame.
    void close(qint64 durationMs);
    void clear();

    bool isClosed() const { return _closed; }
    int frameCount() const { return int(_frames.size()); }
    qint64 duration() const { return _durationMs; }
    // The frame shown at a position of the loop, wrapped into its duration: the last one kept at
    // or before it (the first before the first one). -1 when nothing is kept.
    int indexAt(qint64 positionMs) const;
    const QImage &frame(int index) const { return _frames.at(index).picture; }

private:
    struct Frame {
        qint64 positionMs = 0;
        QImage picture;
    };
    QList<Frame> _frames;
    qint64 _durationMs = 0;
    bool _closed = false;
};
