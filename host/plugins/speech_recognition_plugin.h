#pragma once

#include "engine/facilities.h"

// Dictation; registered now, reporting itself unavailable until the issue that needs it.
class SpeechRecognitionPlugin final : public engine::SpeechRecognizer {
    Q_OBJECT
public:
    static constexpr char kPluginName[] = "speech_recognition";

    using engine::SpeechRecognizer::SpeechRecognizer;
    QCoro::Task<bool> initialize() override;    // false: no recogniser on this platform
    bool isAvailable() const override;
    void startListening(QString localeId) override;   // reports errorOccurred
    void stopListening() override;
};
