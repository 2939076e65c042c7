#pragma once

#include "engine/facilities.h"

#include <QElapsedTimer>

#include <chrono>
#include <memory>

class QIODevice;
class QObject;
class QTimer;
class SpeechDecoder;

// Dictation: the default microphone through the media module, recognised offline by pocketsphinx
// (English). Other languages report an error. Listening ends on stop, after a pause of ten
// seconds without speech or after five minutes.
class SpeechRecognitionPlugin final : public engine::SpeechRecognizer {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "speech_recognition";
    static constexpr std::chrono::milliseconds kPauseLimit{10000};
    static constexpr std::chrono::milliseconds kListenLimit{300000};
    static constexpr std::chrono::milliseconds kPartialEvery{400};

    explicit SpeechRecognitionPlugin(QObject *parent = nullptr);
    ~SpeechRecognitionPlugin() override;

    QCoro::Task<bool> initialize() override;   // the model loads and a microphone exists
    bool isAvailable() const override;
    void startListening(QString localeId) override;
    void stopListening() override;

    // Audio as the microphone would deliver it (16-bit mono at the given rate); the tests feed
    // recorded speech through here.
    void feedPcm(const QByteArray &pcm, int sampleRate);
    // Starts an utterance without a microphone, for feeding.
    bool beginWithoutMicrophone(const QString &localeId);
    bool isListening() const { return _listening; }

private:
    void finish(const QString &status);
    void emitPartial();

    std::unique_ptr<SpeechDecoder> _decoder;
    QObject *_source = nullptr;   // the microphone's capture, stopped when deleted
    QIODevice *_input = nullptr;
    QTimer *_partialTimer = nullptr;
    QElapsedTimer _listeningFor;
    QElapsedTimer _sinceSpeech;
    QString _lastPartial;
    int _rate = 16000;
    bool _listening = false;
    bool _available = false;
};
