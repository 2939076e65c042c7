/*
 * Turns microphone audio into text events by passing each chunk to a SpeechDecoder while an
 * utterance is open. startListening opens the utterance through beginWithoutMicrophone and then
 * connects the capture, whose readyRead signal drives feedPcm; audio can also be fed directly
 * after beginWithoutMicrophone. A timer reports partial text in between, and finish closes the
 * utterance with the final text, whether it is reached from stopListening or from a time limit in
 * feedPcm. The _listening flag ties these together: outside an utterance, feeding, partials and
 * stopping do nothing.
 */
#include "speech_recognition_plugin.h"

#include "engine/log.h"
#include "host_module.h"
#include "speech_decoder.h"

#include "app/Platform/media_module.h"

#include <QIODevice>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Below this level (decibels of full scale) a chunk counts as silence.
constexpr double kSpeechLevelDb = -45.0;

// Root mean square of the chunk relative to 32768, in decibels. A chunk held at 16384 has a ratio
// of 0.5 and gives about -6 dB; the speech threshold of -45 dB corresponds to an RMS of about 184.
// Empty and all-zero chunks give -100, because the division or the logarithm would otherwise yield
// no finite number.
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

// The microphone lives in the app's media module, so the host does not load the media stack
// before it listens.
template <typename Function>
Function *mediaEntry(const char *symbol)
{
    // The result may be null, so callers must test it before the call; the reason is logged here
    // only.
    QString error;
    auto *entry = host_module::function<Function>(media_module::fileName, symbol, error);
    if (!entry)
        qCWarning(lcSpeech).noquote() << "the media module cannot be loaded:" << error;
    return entry;
}

bool hasMicrophone()
{
    auto *has = mediaEntry<media_module::HasMicrophone>(media_module::hasMicrophoneSymbol);
    return has && has();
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
    // Still set only when an utterance is open; finish clears it after scheduling its own
    // deletion, so the capture is not deleted twice.
    delete _source;
}

QCoro::Task<bool> SpeechRecognitionPlugin::initialize()
{
    if (!_decoder->load()) {
        qCWarning(lcSpeech) << "dictation unavailable:" << _decoder->error();
        _available = false;
        co_return false;
    }
    _available = hasMicrophone();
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
    // An utterance may begin without initialize having run, so the model is requested here as
    // well.
    if (!_decoder->load()) {
        Q_EMIT errorOccurred(_decoder->error());
        return false;
    }
    _decoder->begin();
    _listening = true;
    _lastPartial.clear();
    _listeningFor.start();
    // The pause clock starts with the utterance, so ten seconds of silence at the very beginning
    // also count as a pause.
    _sinceSpeech.start();
    Q_EMIT statusChanged(u"listening"_s);
    return true;
}

void SpeechRecognitionPlugin::startListening(QString localeId)
{
    if (_listening)
        return;
    if (!hasMicrophone()) {
        Q_EMIT errorOccurred(u"No microphone was found"_s);
        return;
    }
    // The reason for a refusal has already been emitted in there, so nothing is added here.
    if (!beginWithoutMicrophone(localeId))
        return;
    auto *open = mediaEntry<media_module::OpenMicrophone>(media_module::openMicrophoneSymbol);
    // This text is reported as it stands when the module's entry point cannot be loaded, since
    // then nothing else fills it in.
    QString error = u"The microphone could not be opened (permission denied?)"_s;
    _source = open ? open(SpeechDecoder::kModelRate, this, _rate, _input, error) : nullptr;
    if (!_source) {
        _input = nullptr;
        // Closes the utterance begun above; its words are dropped because no audio was fed.
        _decoder->finish();
        _listening = false;
        Q_EMIT errorOccurred(error);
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
    // Two bytes make one sample: 3200 bytes are 1600 samples, a tenth of a second at 16000 Hz.
    const size_t count = size_t(pcm.size() / 2);
    const double db = levelDb(samples, count);
    Q_EMIT soundLevelChanged(db);
    if (db > kSpeechLevelDb)
        _sinceSpeech.restart();
    _decoder->feed(samples, count, sampleRate);
    // Checked after feeding, so the chunk that reaches a limit still counts towards the final
    // text.
    if (_sinceSpeech.elapsed() >= kPauseLimit.count() || _listeningFor.elapsed() >= kListenLimit.count())
        finish(u"done"_s);
}

void SpeechRecognitionPlugin::emitPartial()
{
    if (!_listening)
        return;
    const QString words = _decoder->partial();
    // The timer fires every 400 ms whether or not new words came, so unchanged text is not sent
    // again.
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
    // Cleared before any signal goes out: a receiver that calls stopListening from its handler
    // then returns early instead of finishing twice.
    _listening = false;
    _partialTimer->stop();
    if (_source) {
        // Deleting stops it; later, since this may run inside the capture's own signal.
        _input->disconnect(this);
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
