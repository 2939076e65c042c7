#include "Platform/media_backend.h"

#include "Platform/app_module.h"
#include "Platform/media_module.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace media {

namespace {

// A function-local static, so it exists by its first use; the reference lets setModuleForTesting()
// write it. Empty means media_module::name.
QByteArray &moduleOverride()
{
    static QByteArray name;
    return name;
}

// The module's backend, loaded on the first call; null when it cannot be loaded (said once).
media_module::Backend *backend()
{
    static QByteArray triedFor;
    static media_module::Backend *loaded = nullptr;
    static bool tried = false;
    const QByteArray wanted = moduleOverride().isEmpty() ? QByteArray(media_module::name) : moduleOverride();
    // The outcome is kept per name, failure included: after a failed load the next call returns
    // null without another attempt. A name changed by setModuleForTesting() misses here and is
    // tried afresh.
    if (tried && triedFor == wanted)
        return loaded;
    tried = true;
    triedFor = wanted;
    // Cleared before the attempt, so that a throw leaves null and not the backend of the previous
    // name.
    loaded = nullptr;
    try {
        loaded = &app_module::function<media_module::BackendEntry>(wanted.constData(), media_module::backendSymbol)();
    } catch (const AppError &error) {
        qCWarning(lcMedia).noquote() << u"Media playback is unavailable: "_s + error.message();
    }
    return loaded;
}

// Stands in for a player when the module is missing: every source fails as an unplayable file
// does, after the call that set it.
class UnavailablePlayer final : public Player {
public:
    using Player::Player;

    void setSource(const QUrl &) override { failLater(); }
    void setSourceDevice(QIODevice *, const QUrl &) override { failLater(); }
    void play() override {}
    void pause() override {}
    void stop() override {}
    qint64 position() const override { return 0; }
    void setPosition(qint64) override {}
    qint64 duration() const override { return 0; }
    PlaybackState playbackState() const override { return PlaybackState::Stopped; }
    MediaStatus mediaStatus() const override { return _failed ? MediaStatus::Invalid : MediaStatus::NoMedia; }
    bool hasError() const override { return _failed; }
    QString errorString() const override { return _failed ? kError : QString(); }
    void setLoops(int) override {}
    QSize videoResolution() const override { return {}; }
    void enableAudioOutput() override {}
    void setVolume(float) override {}
    void setVideoOutput(VideoSink *sink) override { _sink = sink; }
    VideoSink *videoOutput() const override { return _sink; }

private:
    static inline const QString kError = u"Media playback is not available on this system."_s;

    // The state changes at once but the signals wait for the event loop, so a caller may connect
    // after setSource() and still hear them. With this as the context, a player deleted in the
    // meantime emits nothing.
    void failLater()
    {
        _failed = true;
        QTimer::singleShot(0, this, [this] {
            emit mediaStatusChanged(MediaStatus::Invalid);
            emit errorOccurred(kError);
        });
    }

    // Not owned; reads as null once the sink is deleted.
    QPointer<VideoSink> _sink;
    bool _failed = false;
};

class UnavailableSink final : public VideoSink {
public:
    using VideoSink::VideoSink;
    bool hasFrame() const override { return false; }
    QImage picture(Conversion) const override { return {}; }
    void clear() override {}
};

class SilentSoundEffect final : public SoundEffect {
public:
    using SoundEffect::SoundEffect;
    void setSource(const QUrl &) override {}
    void setVolume(double) override {}
    void play() override {}
};

} // namespace

Player *createPlayer(QObject *parent)
{
    if (auto *loaded = backend())
        return loaded->createPlayer(parent);
    return new UnavailablePlayer(parent);
}

VideoSink *createVideoSink(QObject *parent)
{
    if (auto *loaded = backend())
        return loaded->createVideoSink(parent);
    return new UnavailableSink(parent);
}

SoundEffect *createSoundEffect(QObject *parent)
{
    if (auto *loaded = backend())
        return loaded->createSoundEffect(parent);
    return new SilentSoundEffect(parent);
}

bool hasAudioOutput()
{
    auto *loaded = backend();
    return loaded && loaded->hasAudioOutput();
}

bool hasMicrophone()
{
    // The same entry the host's dictation asks, so both agree on what a microphone is.
    if (!backend())
        return false;
    // A second lookup, separate from the backend's: an AppError here counts as no microphone and
    // leaves the loaded backend in use.
    try {
        const QByteArray wanted = moduleOverride().isEmpty() ? QByteArray(media_module::name) : moduleOverride();
        return app_module::function<media_module::HasMicrophone>(wanted.constData(), media_module::hasMicrophoneSymbol)();
    } catch (const AppError &) {
        return false;
    }
}

bool isAvailable()
{
    return backend() != nullptr;
}

void setModuleForTesting(const QByteArray &name)
{
    moduleOverride() = name;
}

} // namespace media
