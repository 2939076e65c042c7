#pragma once

// The entries of the media_support module (data/media_support.so, see app_module.h). The app
// reaches it through media_backend.h; the host's dictation, which links no app code, through
// the plain C entries for the microphone. Only Qt Core types cross here, so the host can
// include this file too.

#include <QtGlobal>

class QIODevice;
class QObject;
class QString;

namespace media {
class Player;
class SoundEffect;
class VideoSink;
} // namespace media

namespace media_module {

inline constexpr char name[] = "media_support";
inline constexpr char fileName[] = "media_support.so";

// What the app makes through the module; one instance lives in the module for the process.
class Backend {
public:
    virtual media::Player *createPlayer(QObject *parent) = 0;
    virtual media::VideoSink *createVideoSink(QObject *parent) = 0;
    virtual media::SoundEffect *createSoundEffect(QObject *parent) = 0;
    virtual bool hasAudioOutput() = 0;

protected:
    ~Backend() = default;
};

inline constexpr char backendSymbol[] = "vantrel_media_backend";
using BackendEntry = Backend &();

// Dictation's microphone. Whether a default input exists.
inline constexpr char hasMicrophoneSymbol[] = "vantrel_media_has_microphone";
using HasMicrophone = bool();

// Starts capturing 16-bit mono from the default input, at sampleRate when it can (rate says at
// which). Returns the capture, a child of parent whose deletion stops it, with the samples
// readable from input; null with a user-facing error when there is no microphone or it cannot
// be opened.
inline constexpr char openMicrophoneSymbol[] = "vantrel_media_open_microphone";
using OpenMicrophone = QObject *(int sampleRate, QObject *parent, int &rate, QIODevice *&input, QString &error);

} // namespace media_module
