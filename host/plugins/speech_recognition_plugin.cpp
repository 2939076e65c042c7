#include "speech_recognition_plugin.h"

#include "speech_decoder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSpeech, "vantrel.speech")

namespace {

// Below this level (decibels of full scale) a chunk counts as silence.
constexpr double kSpeechLevelDb = -45.0;

double levelDb(const int16_t *samples, size_t count)
{
    if (count == 0)
        return -100.0;
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * samples[i];
    const double rms = std::sqrt(sum / double(count)) / 32768.0;
    return rms > 0 ? 20.0 * std::log10(rms) : -100.0;
}

} // namespace

SpeechRecognitionPlugin::SpeechRecognitionPlugin(QObject *parent)
    : engine::SpeechRecognizer(parent), _decoder(std::make_unique<SpeechDecoder>())
{
    _partialTimer = new QTimer(this);
    _partialTimer->setInterval(kPartialEvery);
    connect(_partialTimer, &QTimer::timeout, this, &SpeechRecognitionPlugin::emitPartial);
}

SpeechRecognitionPlugin::~SpeechRecognitionPlugin()
{
    if (_source)
        _source->stop();
}

QCoro::Task<bool> SpeechRecognitionPlugin::initialize()
{
    if (!_decoder->load()) {
        qCWarning(lcSpeech) << "dictation unavailable:" << _decoder->error();
        _available = false;
        co_return false;
    }
    _available = !QMediaDevices::defaultAudioInput().isNull();
    if (!_available)
        qCWarning(lcSpeech) << "dictation unavailable: no microphone";
    co_return _available;
}

bool SpeechRecognitionPlugin::isAvailable() const
{
    return _available;
}

bool SpeechRecognitionPlugin::beginWithoutMicrophone(const QString &localeId)
{
    if (!SpeechDecoder::supportsLocale(localeId)) {
        Q_EMIT errorOccurred(u"Speech recognition for %1 is not available offline"_s.arg(localeId));
        return false;
    }
    if (!_decoder->load()) {
        Q_EMIT errorOccurred(_decoder->error());
        return false;
    }
    _decoder->begin();
    _listening = true;
    _lastPartial.clear();
    _listeningFor.start();
    _sinceSpeech.start();
    Q_EMIT statusChanged(u"listening"_s);
    return true;
}

void SpeechRecognitionPlugin::startListening(QString localeId)
{
    if (_listening)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        Q_EMIT errorOccurred(u"No microphone was found"_s);
        return;
    }
    if (!beginWithoutMicrophone(localeId))
        return;
    QAudioFormat format;
    format.setSampleRate(SpeechDecoder::kModelRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        format = device.preferredFormat();
    if (format.sampleFormat() != QAudioFormat::Int16 || format.channelCount() != 1) {
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
    }
    _rate = format.sampleRate();
    _source = new QAudioSource(device, format, this);
    _input = _source->start();
    if (!_input) {
        _decoder->finish();
        _listening = false;
        Q_EMIT errorOccurred(u"The microphone could not be opened (permission denied?)"_s);
        return;
    }
    connect(_input, &QIODevice::readyRead, this, [this] {
        if (_input)
            feedPcm(_input->readAll(), _rate);
    });
    _partialTimer->start();
}

void SpeechRecognitionPlugin::feedPcm(const QByteArray &pcm, int sampleRate)
{
    if (!_listening)
        return;
    const auto *samples = reinterpret_cast<const int16_t *>(pcm.constData());
    const size_t count = size_t(pcm.size() / 2);
    const double db = levelDb(samples, count);
    Q_EMIT soundLevelChanged(db);
    if (db > kSpeechLevelDb)
        _sinceSpeech.restart();
    _decoder->feed(samples, count, sampleRate);
    if (_sinceSpeech.elapsed() >= kPauseLimit.count() || _listeningFor.elapsed() >= kListenLimit.count())
        finish(u"done"_s);
}

void SpeechRecognitionPlugin::emitPartial()
{
    if (!_listening)
        return;
    const QString words = _decoder->partial();
    if (!words.isEmpty() && words != _lastPartial) {
        _lastPartial = words;
        Q_EMIT resultReceived(words, false);
    }
}

void SpeechRecognitionPlugin::stopListening()
{
    if (_listening)
        finish(u"done"_s);
}

void SpeechRecognitionPlugin::finish(const QString &status)
{
    _listening = false;
    _partialTimer->stop();
    if (_source) {
        _source->stop();
        _source->deleteLater();
        _source = nullptr;
        _input = nullptr;
    }
    const QString words = _decoder->finish();
    if (!words.isEmpty())
        Q_EMIT resultReceived(words, true);
    Q_EMIT statusChanged(status);
    Q_EMIT statusChanged(u"notListening"_s);
}
