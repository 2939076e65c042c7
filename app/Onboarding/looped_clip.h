#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

class QIODevice;

// The frames of a short clip kept from its one decoded pass, shown in a loop by position: the
// clip is decoded and converted once, however long the view stays on screen. Each frame is
// kept compressed, a few tens of kilobytes instead of a quarter megabyte, and is unpacked
// when it is shown.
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
    // The frames' size in pixels (empty while nothing is kept).
    QSize frameSize() const { return _frameSize; }
    // The memory the kept frames take, in bytes.
    qsizetype keptBytes() const;
    // The frame shown at a position of the loop, wrapped into its duration: the last one kept at
    // or before it (the first before the first one). -1 when nothing is kept.
    int indexAt(qint64 positionMs) const;
    // The frame unpacked, opaque; into `reuse` when it is of the same size (null on a bad index).
    QImage frame(int index) const;
    void frameInto(int index, QImage &reuse) const;

    // A closed clip written for a later run, and read back: false when the data is not a
    // closed clip of frames this class wrote.
    bool save(QIODevice &device) const;
    bool load(QIODevice &device);

private:
    struct Frame {
        qint64 positionMs = 0;
        QByteArray packed;   // JPEG, or the raw pixels when no encoder is available
        QImage raw;
    };
    static Frame pack(qint64 positionMs, const QImage &picture);
    QList<Frame> _frames;
    QSize _frameSize;
    qint64 _durationMs = 0;
    bool _closed = false;
};
