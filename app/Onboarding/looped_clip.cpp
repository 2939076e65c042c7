/*
 * Stores a clip's frames as JPEG bytes, or as 16-bit pixels when encoding fails, and decodes one
 * on request. Frames enter through keep in rising order of position until close fixes the
 * duration; after that keep is ignored until clear. To play the loop, indexAt turns a position
 * into an index and frameInto unpacks that frame. The rising positions are what the binary search,
 * close and load all rely on.
 */
#include "Onboarding/looped_clip.h"

#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace {

// Dark, soft gradients from a 4:2:0 source: at this quality the frames look as decoded.
constexpr int kQuality = 92;
const QByteArray kFormat = QByteArrayLiteral("jpeg");
constexpr quint32 kMagic = 0x564c4350;   // "VLCP"
constexpr quint16 kVersion = 1;
// A few seconds of frames; more in a file is not a file this class wrote.
constexpr quint32 kMostFrames = 2000;

bool encoderAvailable()
{
    static const bool available = QImageWriter::supportedImageFormats().contains(kFormat);
    return available;
}

} // namespace

LoopedClip::Frame LoopedClip::pack(qint64 positionMs, const QImage &picture)
{
    Frame frame{positionMs, {}, {}};
    if (encoderAvailable()) {
        QBuffer buffer(&frame.packed);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kFormat);
        writer.setQuality(kQuality);
        // JPEG holds no alpha, so the picture is made opaque before it is encoded.
        if (writer.write(picture.convertToFormat(QImage::Format_RGB32)))
            return frame;
        // A failed write can leave some bytes behind, and frameInto takes any non-empty packed
        // data for a JPEG.
        frame.packed.clear();
    }
    frame.raw = picture.convertToFormat(QImage::Format_RGB16);
    return frame;
}

void LoopedClip::keep(qint64 positionMs, const QImage &picture)
{
    if (_closed || picture.isNull())
        return;
    if (!_frames.isEmpty()) {
        if (positionMs < _frames.last().positionMs)
            return;
        if (positionMs == _frames.last().positionMs) {
            _frames.last() = pack(positionMs, picture);
            _frameSize = picture.size();
            return;
        }
    }
    _frames.append(pack(positionMs, picture));
    _frameSize = picture.size();
}

void LoopedClip::close(qint64 durationMs)
{
    if (_closed || _frames.isEmpty())
        return;
    _closed = true;
    // The last frame gets at least 1 ms of the loop: with it at 2960, a duration of 2900 becomes
    // 2961. load demands the same margin.
    _durationMs = std::max(durationMs, _frames.last().positionMs + 1);
}

void LoopedClip::clear()
{
    _frames.clear();
    _frameSize = {};
    _durationMs = 0;
    _closed = false;
}

qsizetype LoopedClip::keptBytes() const
{
    qsizetype total = 0;
    for (const Frame &frame : _frames)
        total += frame.packed.size() + frame.raw.sizeInBytes();
    return total;
}

int LoopedClip::indexAt(qint64 positionMs) const
{
    if (_frames.isEmpty())
        return -1;
    // The second remainder brings negative positions into range: with a duration of 1000, -250
    // stays -250 at first, then becomes 750. Before close the duration is 0 and the position is
    // used as it is.
    const qint64 wrapped = _durationMs > 0 ? ((positionMs % _durationMs) + _durationMs) % _durationMs : positionMs;
    const auto after = std::upper_bound(_frames.begin(), _frames.end(), wrapped,
                                        [](qint64 at, const Frame &frame) { return at < frame.positionMs; });
    // With frames at 0, 40 and 80, position 50 finds the one at 80, so the answer is index 1.
    return after == _frames.begin() ? 0 : int(after - _frames.begin()) - 1;
}

void LoopedClip::frameInto(int index, QImage &reuse) const
{
    if (index < 0 || index >= _frames.size()) {
        reuse = QImage();
        return;
    }
    const Frame &frame = _frames.at(index);
    if (frame.packed.isEmpty()) {
        reuse = frame.raw;
        return;
    }
    QBuffer buffer;
    buffer.setData(frame.packed);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kFormat);
    // QImageReader decodes into the memory of reuse when its size and format fit, which spares an
    // allocation per frame.
    if (!reader.read(&reuse))
        reuse = QImage();
}

QImage LoopedClip::frame(int index) const
{
    QImage picture;
    frameInto(index, picture);
    return picture;
}

bool LoopedClip::save(QIODevice &device) const
{
    // The file has room for packed bytes only, so one frame kept raw makes the whole clip
    // unsaveable.
    if (!_closed || std::any_of(_frames.begin(), _frames.end(), [](const Frame &f) { return f.packed.isEmpty(); }))
        return false;
    QDataStream out(&device);
    // Pins how Qt encodes QSize and QByteArray; load must set the same version.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << _frameSize << qint64(_durationMs) << quint32(_frames.size());
    for (const Frame &frame : _frames)
        out << qint64(frame.positionMs) << frame.packed;
    return out.status() == QDataStream::Ok;
}

bool LoopedClip::load(QIODevice &device)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    QSize size;
    qint64 duration = 0;
    in >> magic >> version >> size >> duration >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || size.isEmpty() || count == 0
        || count > kMostFrames)
        return false;
    QList<Frame> frames;
    frames.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        Frame frame;
        in >> frame.positionMs >> frame.packed;
        if (in.status() != QDataStream::Ok || frame.packed.isEmpty()
            || (!frames.isEmpty() && frame.positionMs <= frames.last().positionMs))
            return false;
        frames.append(std::move(frame));
    }
    if (duration <= frames.last().positionMs)
        return false;
    // The members change only after every check has passed, so a failed load leaves the clip as it
    // was.
    _frames = std::move(frames);
    _frameSize = size;
    _durationMs = duration;
    _closed = true;
    return true;
}
