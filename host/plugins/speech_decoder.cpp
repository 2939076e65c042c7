/*
 * Recognises English speech with pocketsphinx, either from chunks of live samples or from a whole
 * WAV file. load() has to succeed first; until then begin() and feed() do nothing and the results
 * are empty. An utterance runs from begin() through any number of feed() calls to finish(), with
 * partial() giving the words so far. recognizeWav() takes the same path itself, so it ends any
 * utterance already open on this decoder.
 */
#include "speech_decoder.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <pocketsphinx.h>

#include <cstring>

using namespace Qt::StringLiterals;

QString SpeechDecoder::modelDir()
{
    const QString configured = qEnvironmentVariable("VANTREL_SPEECH_MODEL_DIR");
    return configured.isEmpty() ? u"/usr/share/pocketsphinx/model/en-us"_s : configured;
}

// Looks for one file of the acoustic model, the language model and the dictionary, at the paths
// load() uses; the two have to change together.
bool SpeechDecoder::modelInstalled()
{
    const QDir dir(modelDir());
    return QFileInfo::exists(dir.filePath(u"en-us/mdef"_s)) && QFileInfo::exists(dir.filePath(u"en-us.lm.bin"_s))
        && QFileInfo::exists(dir.filePath(u"cmudict-en-us.dict"_s));
}

bool SpeechDecoder::supportsLocale(const QString &localeId)
{
    // Only the start of the id is compared, so "en", "en-US" and "EN_gb" pass and "de" does not.
    return localeId.isEmpty() || localeId.startsWith(u"en"_s, Qt::CaseInsensitive);
}

SpeechDecoder::SpeechDecoder() = default;

SpeechDecoder::~SpeechDecoder()
{
    // The decoder holds a reference of its own to the settings, so freeing it does not free
    // _config; the second call gives up this object's reference.
    if (_decoder)
        ps_free(_decoder);
    if (_config)
        cmd_ln_free_r(_config);
}

bool SpeechDecoder::load()
{
    if (_decoder)
        return true;
    if (!modelInstalled()) {
        _error = u"The English speech model is not installed."_s;
        return false;
    }
    const QDir dir(modelDir());
    const QByteArray hmm = QFile::encodeName(dir.filePath(u"en-us"_s));
    const QByteArray lm = QFile::encodeName(dir.filePath(u"en-us.lm.bin"_s));
    const QByteArray dict = QFile::encodeName(dir.filePath(u"cmudict-en-us.dict"_s));
    // The arguments are name and value pairs ended by a null pointer, without which the call would
    // read past them. Sending "-logfn" to /dev/null silences the library's own log.
    _config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                          dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!_config) {
        _error = u"The speech model's settings could not be read."_s;
        return false;
    }
    _decoder = ps_init(_config);
    if (!_decoder) {
        _error = u"The speech model could not be loaded."_s;
        return false;
    }
    return true;
}

void SpeechDecoder::begin()
{
    if (!_decoder)
        return;
    // pocketsphinx does not start an utterance while another is open, so the old one is ended
    // first and its words are dropped.
    if (_inUtterance)
        ps_end_utt(_decoder);
    ps_start_utt(_decoder);
    _inUtterance = true;
    _resampleCarry = 0.0;
}

void SpeechDecoder::feed(const int16_t *samples, size_t count, int sampleRate)
{
    // A count of 0 must stop here, because count - 1 below is unsigned and would wrap round to a
    // huge value. A rate of 0 would give a step that never advances.
    if (!_decoder || !_inUtterance || count == 0 || sampleRate <= 0)
        return;
    if (sampleRate == kModelRate) {
        // The two flags say that the search is not to be put off and that this is not the whole
        // utterance, so partial() can follow the speech.
        ps_process_raw(_decoder, samples, count, FALSE, FALSE);
        return;
    }
    // Linear interpolation to 16 kHz; the fractional position carries over between chunks.
    const double step = double(sampleRate) / kModelRate;
    _buffer.clear();
    double position = _resampleCarry;
    // Stopping before the last sample keeps samples[i + 1] inside the chunk. At 8 kHz the step is
    // 0.5, so between samples 100 and 200 the position 0.5 gives 150.
    while (position < double(count - 1)) {
        const size_t i = size_t(position);
        const double fraction = position - double(i);
        _buffer.push_back(int16_t(samples[i] * (1.0 - fraction) + samples[i + 1] * fraction));
        position += step;
    }
    // Restates the position as an index into the next chunk. At 48 kHz the step is 3; a chunk of
    // 101 samples stops at 102, so the next starts at its index 1.
    _resampleCarry = position - double(count - 1) - 1.0;
    if (_resampleCarry < 0)
        _resampleCarry = 0;
    if (!_buffer.empty())
        ps_process_raw(_decoder, _buffer.data(), _buffer.size(), FALSE, FALSE);
}

QString SpeechDecoder::partial() const
{
    if (!_decoder || !_inUtterance)
        return {};
    int32 score = 0;
    const char *hyp = ps_get_hyp(_decoder, &score);
    return hyp ? QString::fromUtf8(hyp) : QString();
}

QString SpeechDecoder::finish()
{
    if (!_decoder || !_inUtterance)
        return {};
    ps_end_utt(_decoder);
    // Cleared so that a second finish() gives an empty string; the final words can still be
    // fetched from the decoder after the utterance has ended.
    _inUtterance = false;
    int32 score = 0;
    const char *hyp = ps_get_hyp(_decoder, &score);
    return hyp ? QString::fromUtf8(hyp) : QString();
}

std::optional<QString> SpeechDecoder::recognizeWav(const QByteArray &wav)
{
    // The smallest plain file has 44 bytes: 12 for the RIFF header, 24 for the "fmt " chunk and 8
    // for the head of the "data" chunk.
    if (!load() || wav.size() < 44 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return std::nullopt;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= wav.size()) {
            const quint16 format = qFromLittleEndian<quint16>(wav.constData() + body);
            channels = qFromLittleEndian<quint16>(wav.constData() + body + 2);
            rate = int(qFromLittleEndian<quint32>(wav.constData() + body + 4));
            bits = qFromLittleEndian<quint16>(wav.constData() + body + 14);
            if (format != 1)
                return std::nullopt;
        } else if (id == "data") {
            // The format is known only from an earlier "fmt " chunk; if "data" comes first, bits
            // is still 0 and the file is turned down.
            if (bits != 16 || channels < 1 || rate <= 0)
                return std::nullopt;
            // espeak-ng and other streaming writers leave the size open.
            const qsizetype available = wav.size() - body;
            const qsizetype length = (size == 0 || size == 0xFFFFFFFFu || qsizetype(size) > available) ? available : qsizetype(size);
            // A frame holds one 2-byte sample for each channel, and the loop takes the first: in
            // stereo, frame 3 starts at byte 12. An incomplete frame at the end is dropped.
            const qsizetype frames = length / (2 * channels);
            std::vector<int16_t> mono(static_cast<size_t>(frames));
            for (qsizetype f = 0; f < frames; ++f)
                mono[size_t(f)] = qFromLittleEndian<qint16>(wav.constData() + body + f * 2 * channels);
            begin();
            feed(mono.data(), mono.size(), rate);
            // Audio with no recognised words gives an empty string here, which callers can tell
            // from none.
            return finish();
        }
        // RIFF chunks start at even offsets, so an odd size is followed by a padding byte: a
        // 5-byte body at 20 puts the next chunk at 26.
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}
