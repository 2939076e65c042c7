// Everything that calls Qt Multimedia, in a module of its own: the studio loads the media stack
// (and the sound-server and codec libraries behind it) only when something first plays, sounds
// or listens.
#include "Platform/media_backend.h"
#include "Platform/media_module.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSource>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Puts Qt Multimedia behind the host's own media interfaces: players, video sinks, sound effects
// and microphone capture. vantrel_media_backend hands out one shared factory, and the objects it
// creates belong to the parent they are given. A player renders into a sink, which keeps the
// newest frame and turns it into an image only when picture is called; Qt's states are translated
// on the way out. The microphone functions stand apart from the factory and open the default input
// directly.
quint8 clampByte(int v)
{
    return quint8(std::clamp(v, 0, 255));
}

// Planar 4:2:0, BT.601 studio range, converted on the CPU; other formats as the stack converts them.
QImage cpuPicture(const QVideoFrame &source)
{
    // Mapping needs a frame that is not const. The copy is cheap, since both share the same pixel
    // buffer.
    QVideoFrame frame = source;
    // The format is tested before map, so a frame that takes the fallback is never left mapped.
    if (frame.pixelFormat() != QVideoFrameFormat::Format_YUV420P || !frame.map(QVideoFrame::ReadOnly))
        return frame.toImage();
    const int w = frame.width();
    const int h = frame.height();
    QImage image(w, h, QImage::Format_RGB32);
    const uchar *yPlane = frame.bits(0);
    const uchar *uPlane = frame.bits(1);
    const uchar *vPlane = frame.bits(2);
    // Rows can be padded, so the step from one row to the next is the stride and not the width.
    const int yStride = frame.bytesPerLine(0);
    const int uStride = frame.bytesPerLine(1);
    const int vStride = frame.bytesPerLine(2);
    for (int row = 0; row < h; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *y = yPlane + row * yStride;
        // One chroma sample covers a block of two by two pixels: rows 0 and 1 both read chroma row
        // 0, and columns 4 and 5 both read sample 2.
        const uchar *u = uPlane + (row / 2) * uStride;
        const uchar *v = vPlane + (row / 2) * vStride;
        for (int col = 0; col < w; ++col) {
            // Fixed-point arithmetic scaled by 256; the 128 added below rounds before the shift.
            // With neutral chroma (u and v 128), y 16 gives 0 and y 235 gives 298 * 219 + 128 =
            // 65390, which shifts down to 255. A y of 255 would give 278, hence the clamp.
            const int c = 298 * (y[col] - 16);
            const int d = u[col / 2] - 128;
            const int e = v[col / 2] - 128;
            out[col] = qRgb(clampByte((c + 409 * e + 128) >> 8), clampByte((c - 100 * d - 208 * e + 128) >> 8),
                            clampByte((c + 516 * d + 128) >> 8));
        }
    }
    // The plane pointers are dead after this; the image holds its own pixels.
    frame.unmap();
    return image;
}

// The switch has no default, so the compiler can warn when an enumerator is not handled. A value
// outside the list ends up as Invalid.
media::MediaStatus statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia: return media::MediaStatus::NoMedia;
    case QMediaPlayer::LoadingMedia: return media::MediaStatus::Loading;
    case QMediaPlayer::LoadedMedia: return media::MediaStatus::Loaded;
    case QMediaPlayer::StalledMedia: return media::MediaStatus::Stalled;
    case QMediaPlayer::BufferingMedia: return media::MediaStatus::Buffering;
    case QMediaPlayer::BufferedMedia: return media::MediaStatus::Buffered;
    case QMediaPlayer::EndOfMedia: return media::MediaStatus::EndOfMedia;
    case QMediaPlayer::InvalidMedia: return media::MediaStatus::Invalid;
    }
    return media::MediaStatus::Invalid;
}

media::PlaybackState stateOf(QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::PlayingState: return media::PlaybackState::Playing;
    case QMediaPlayer::PausedState: return media::PlaybackState::Paused;
    case QMediaPlayer::StoppedState: break;
    }
    return media::PlaybackState::Stopped;
}

class QtVideoSink final : public media::VideoSink {
public:
    // The Qt sink gets no parent, because the destructor has to delete it at a chosen moment,
    // before the members and connections go.
    explicit QtVideoSink(QObject *parent) : media::VideoSink(parent), _sink(new QVideoSink)
    {
        connect(_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // Stored before the signal, so a slot that calls picture() already gets the new frame.
            _frame = frame;
            emit frameChanged();
        });
    }
    // The Qt sink goes here, while this sink's connections and frame still live: a player that
    // still has it as its output hands it a last frame as it goes.
    ~QtVideoSink() override { delete _sink; }

    QVideoSink *qtSink() const { return _sink; }
    bool hasFrame() const override { return _frame.isValid(); }
    // Converts anew on every call and returns a null image while there is no frame. Cpu420 is only
    // a preference: cpuPicture falls back to Qt's conversion for other formats.
    QImage picture(Conversion conversion) const override
    {
        if (!_frame.isValid())
            return {};
        return conversion == Conversion::Cpu420 ? cpuPicture(_frame) : _frame.toImage();
    }
    // Emits no frameChanged, so listeners are not told that the picture is gone.
    void clear() override { _frame = QVideoFrame(); }

private:
    QVideoSink *_sink;
    QVideoFrame _frame;
};

class QtPlayer final : public media::Player {
public:
    explicit QtPlayer(QObject *parent) : media::Player(parent), _player(new QMediaPlayer(this))
    {
        connect(_player, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) { emit mediaStatusChanged(statusOf(status)); });
        connect(_player, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState state) { emit playbackStateChanged(stateOf(state)); });
        connect(_player, &QMediaPlayer::positionChanged, this, &media::Player::positionChanged);
        connect(_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &message) {
            if (error != QMediaPlayer::NoError)
                emit errorOccurred(message);
        });
    }

    void setSource(const QUrl &source) override { _player->setSource(source); }
    void setSourceDevice(QIODevice *device, const QUrl &name) override { _player->setSourceDevice(device, name); }
    void play() override { _player->play(); }
    void pause() override { _player->pause(); }
    void stop() override { _player->stop(); }
    qint64 position() const override { return _player->position(); }
    void setPosition(qint64 positionMs) override { _player->setPosition(positionMs); }
    qint64 duration() const override { return _player->duration(); }
    media::PlaybackState playbackState() const override { return stateOf(_player->playbackState()); }
    media::MediaStatus mediaStatus() const override { return statusOf(_player->mediaStatus()); }
    bool hasError() const override { return _player->error() != QMediaPlayer::NoError; }
    QString errorString() const override { return _player->errorString(); }
    // The interface has its own value for endless looping, which is translated to Qt's; other
    // counts pass through unchanged.
    void setLoops(int loops) override { _player->setLoops(loops == kInfinite ? int(QMediaPlayer::Infinite) : loops); }
    // Comes from the metadata, so the size is invalid until the player has read a resolution.
    QSize videoResolution() const override { return _player->metaData().value(QMediaMetaData::Resolution).toSize(); }
    void enableAudioOutput() override
    {
        // A repeated call keeps the existing output and the volume set on it.
        if (_audio)
            return;
        _audio = new QAudioOutput(this);
        _player->setAudioOutput(_audio);
    }
    void setVolume(float volume) override
    {
        // A volume set before enableAudioOutput is dropped and not remembered, so the output has
        // to be enabled first.
        if (_audio)
            _audio->setVolume(volume);
    }
    void setVideoOutput(media::VideoSink *sink) override
    {
        // Null, or a sink of another class, gives null here and detaches the current output. The
        // cast on the null arm makes both arms a QObject pointer, which selects that overload of
        // setVideoOutput.
        auto *ours = dynamic_cast<QtVideoSink *>(sink);
        _output = ours;
        _player->setVideoOutput(ours ? ours->qtSink() : static_cast<QObject *>(nullptr));
    }
    // Two things can end the link: the sink may be deleted, which clears the QPointer, or the
    // player may have come to use a different Qt sink, which the comparison catches. Either way
    // the answer is null.
    media::VideoSink *videoOutput() const override { return _output && _player->videoSink() == _output->qtSink() ? _output.data() : nullptr; }

private:
    QMediaPlayer *_player;
    QAudioOutput *_audio = nullptr;
    QPointer<QtVideoSink> _output;
};

class QtSoundEffect final : public media::SoundEffect {
public:
    explicit QtSoundEffect(QObject *parent) : media::SoundEffect(parent), _effect(new QSoundEffect(this)) {}
    void setSource(const QUrl &source) override { _effect->setSource(source); }
    void setVolume(double volume) override { _effect->setVolume(float(volume)); }
    void play() override { _effect->play(); }

private:
    QSoundEffect *_effect;
};

class QtBackend final : public media_module::Backend {
public:
    media::Player *createPlayer(QObject *parent) override { return new QtPlayer(parent); }
    media::VideoSink *createVideoSink(QObject *parent) override { return new QtVideoSink(parent); }
    media::SoundEffect *createSoundEffect(QObject *parent) override { return new QtSoundEffect(parent); }
    bool hasAudioOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }
};

} // namespace

extern "C" Q_DECL_EXPORT media_module::Backend &vantrel_media_backend()
{
    // Built on the first call and shared by all callers, who get a reference and must not delete
    // it.
    static QtBackend backend;
    return backend;
}

extern "C" Q_DECL_EXPORT bool vantrel_media_has_microphone()
{
    // Asks for the same default input that vantrel_media_open_microphone opens.
    return !QMediaDevices::defaultAudioInput().isNull();
}

extern "C" Q_DECL_EXPORT QObject *vantrel_media_open_microphone(int sampleRate, QObject *parent, int &rate,
                                                                QIODevice *&input, QString &error)
{
    // Cleared first, so every failure leaves it null. On failure error is set and rate is
    // untouched; on success error is untouched.
    input = nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        error = u"No microphone was found"_s;
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // The requested rate is only a wish. If 16000 mono is refused and the device prefers 48000
    // stereo float, the format becomes 48000, and the next step turns it back into 16-bit mono.
    // Callers therefore get fixed samples but must go by the returned rate.
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    if (format.sampleFormat() != QAudioFormat::Int16 || format.channelCount() != 1) {
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
    }
    auto *source = new QAudioSource(device, format, parent);
    // Started without a device, the source returns one to read the samples from. That device
    // belongs to the source, so input must not be used after the source is deleted.
    input = source->start();
    if (!input) {
        delete source;
        error = u"The microphone could not be opened (permission denied?)"_s;
        return nullptr;
    }
    rate = format.sampleRate();
    return source;
}
