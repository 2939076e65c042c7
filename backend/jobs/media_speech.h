#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// English speech to words with their times, through the local pocketsphinx decoder.
namespace backend::media_speech {

struct Word {
    QString text{};
    double start = 0;   // seconds
    double end = 0;
};

// Whether this server was built with the decoder and its English model is installed.
bool available();

// The words heard in 16 kHz mono signed 16-bit little-endian samples. Raises
// std::runtime_error when the decoder cannot be set up.
QList<Word> transcribe(const QByteArray &samples);

} // namespace backend::media_speech
