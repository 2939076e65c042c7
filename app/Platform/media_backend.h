#pragma once

// Playback and sound for the screens, without Qt Multimedia in the app: the media stack (and the
// codec and sound-server libraries behind it) lives in the media_support module, loaded the
// first time a player, a video sink or a sound is made. When the module cannot be loaded, the
// players made here fail the way a player of an unplayable file fails, and sounds stay silent.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class QIODevice;
class QUrl;

namespace media {

enum class PlaybackState { Stopped, Playing, Paused };
enum class MediaStatus { NoMedia, Loading, Loaded, Stalled, Buffering, Buffered, EndOfMedia, Invalid };

// Receives the decoded frames of a player whose output it is.
class VideoSink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    enum class Conversion {
        Standard,   // the media stack's own conversion
        // Planar 4:2:0 converted on the CPU: the standard conversion may first set up a GPU
        // context, which costs more than the conversion itself where one is emulated.
        Cpu420,
    };

    // Whether a frame has arrived since the sink was made or cleared.
    virtual bool hasFrame() const = 0;
    // The latest frame as a picture, converted on each call (null without a frame).
    virtual QImage picture(Conversion conversion = Conversion::Standard) const = 0;
    // Forgets the latest frame.
    virtual void clear() = 0;

signals:
    // A new frame arrived; the pipeline waits while the slots run, so they convert little.
    void frameChanged();
};

// One media source: a file, a link or a device, with sound and, through a sink, picture.
class Player : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static constexpr int kInfinite = -1;

    virtual void setSource(const QUrl &source) = 0;
    // The link names the device's content, so that its type is known.
    virtual void setSourceDevice(QIODevice *device, const QUrl &name) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0;   // milliseconds
    virtual void setPosition(qint64 positionMs) = 0;
    virtual qint64 duration() const = 0;   // milliseconds
    virtual PlaybackState playbackState() const = 0;
    virtual MediaStatus mediaStatus() const = 0;
    virtual bool hasError() const = 0;
    virtual QString errorString() const = 0;
    virtual void setLoops(int loops) = 0;
    // The video's own size, once loaded (empty when unknown).
    virtual QSize videoResolution() const = 0;
    // Sound goes to the default output from the first call on; a player without it needs no
    // audio device.
    virtual void enableAudioOutput() = 0;
    virtual void setVolume(float volume) = 0;   // 0 to 1, of the output enabled
    // Null detaches the sink; letting go of a sink hands it a last frame there and then.
    virtual void setVideoOutput(VideoSink *sink) = 0;
    virtual VideoSink *videoOutput() const = 0;

signals:
    void mediaStatusChanged(media::MediaStatus status);
    void playbackStateChanged(media::PlaybackState state);
    void positionChanged(qint64 positionMs);
    void errorOccurred(const QString &message);
};

// A short sound played on demand.
class SoundEffect : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setSource(const QUrl &source) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
};

Player *createPlayer(QObject *parent = nullptr);
VideoSink *createVideoSink(QObject *parent = nullptr);
SoundEffect *createSoundEffect(QObject *parent = nullptr);
// Whether the machine has somewhere to play sound.
bool hasAudioOutput();
// Whether the machine has a microphone to record from.
bool hasMicrophone();
// Whether the media module is loaded or could be loaded now.
bool isAvailable();

// Points the loading at another module file name (empty restores the real one); tests use a
// missing one to see the studio without its media stack.
void setModuleForTesting(const QByteArray &name);

} // namespace media
