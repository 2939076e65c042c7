#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Offline English recognition with pocketsphinx: audio goes in as 16-bit mono samples at any
// rate (resampled to the model's 16 kHz), words come out. One utterance at a time.
class SpeechDecoder final {
public:
    static constexpr int kModelRate = 16000;

    // The acoustic model folder: $VANTREL_SPEECH_MODEL_DIR, else Debian's English model.
    static QString modelDir();
    static bool modelInstalled();
    // Whether a locale id can be recognised here: English or the default (empty).
    static bool supportsLocale(const QString &localeId);

    SpeechDecoder();
    ~SpeechDecoder();
    SpeechDecoder(const SpeechDecoder &) = delete;
    SpeechDecoder &operator=(const SpeechDecoder &) = delete;

    // Loads the model; false (with the reason in error()) when it cannot be loaded.
    bool load();
    bool isLoaded() const { return _decoder != nullptr; }
    QString error() const { return _error; }

    void begin();
    void feed(const int16_t *samples, size_t count, int sampleRate);
    // The words heard so far in this utterance.
    QString partial() const;
    // Ends the utterance and answers its words.
    QString finish();
    bool inUtterance() const { return _inUtterance; }

    // A whole WAV file (PCM 16-bit, mono or the first channel) as one utterance; none when the
    // file cannot be read.
    std::optional<QString> recognizeWav(const QByteArray &wav);

private:
    struct ps_decoder_s *_decoder = nullptr;
    struct cmd_ln_s *_config = nullptr;
    QString _error;
    bool _inUtterance = false;
    double _resampleCarry = 0.0;
    std::vector<int16_t> _buffer;
};
