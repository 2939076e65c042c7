/*
 * Turns raw speech samples into timed words with pocketsphinx when the build has it; otherwise
 * available returns false and transcribe throws. transcribe feeds one decoder chunk by chunk, ends
 * an utterance at each silence after speech, and has collect append that utterance's words to one
 * growing list.
 */
#include "jobs/media_speech.h"

#include <QFileInfo>
#include <QMutex>

#include <stdexcept>

#ifdef VANTREL_HAVE_POCKETSPHINX
#include <pocketsphinx.h>
#endif

using namespace Qt::StringLiterals;

namespace backend::media_speech {

namespace {

#ifdef VANTREL_HAVE_POCKETSPHINX
const QString modelDir = u"/usr/share/pocketsphinx/model/en-us"_s;
constexpr double framesPerSecond = 100.0;
constexpr int chunkSamples = 4096;

// Silence and noise marks come out of the decoder as tokens too; their first character tells them
// from spoken words.
bool isWord(const QString &token)
{
    return !token.isEmpty() && !token.startsWith(u'<') && !token.startsWith(u'[') && !token.startsWith(u'+');
}

// Segment frames count from the start of the stream, not of the utterance.
void collect(ps_decoder_t *decoder, QList<Word> &words)
{
    for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        QString token = QString::fromUtf8(ps_seg_word(seg));
        if (const auto paren = token.indexOf(u'('); paren > 0)
            token.truncate(paren);   // "read(2)": an alternative pronunciation of "read"
        if (!isWord(token))
            continue;
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        // last is inclusive, hence the + 1: frames 50 to 99 give 0.5 s to 1.0 s.
        words.append({token, first / framesPerSecond, (last + 1) / framesPerSecond});
    }
}
#endif

} // namespace

bool available()
{
#ifdef VANTREL_HAVE_POCKETSPHINX
    return QFileInfo::exists(modelDir + u"/en-us/mdef"_s) && QFileInfo::exists(modelDir + u"/en-us.lm.bin"_s)
        && QFileInfo::exists(modelDir + u"/cmudict-en-us.dict"_s);
#else
    return false;
#endif
}

QList<Word> transcribe(const QByteArray &samples)
{
#ifdef VANTREL_HAVE_POCKETSPHINX
    // The decoder's set-up touches process-wide logging state; one decoder at a time.
    static QMutex oneAtATime;
    // Held until the function returns, so a second call waits for the whole decoding of the first.
    QMutexLocker lock(&oneAtATime);
    const QByteArray hmm = (modelDir + u"/en-us"_s).toUtf8();
    const QByteArray lm = (modelDir + u"/en-us.lm.bin"_s).toUtf8();
    const QByteArray dict = (modelDir + u"/cmudict-en-us.dict"_s).toUtf8();
    // The option list is variadic and must end with nullptr.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                                   dict.constData(), "-logfn", "/dev/null", nullptr);
    if (!config)
        throw std::runtime_error("The speech recogniser could not be set up.");
    ps_decoder_t *decoder = ps_init(config);
    if (!decoder) {
        cmd_ln_free_r(config);
        throw std::runtime_error("The speech recogniser could not load its English model.");
    }
    QList<Word> words;
    const auto *data = reinterpret_cast<const int16 *>(samples.constData());
    // Counts whole samples only: an odd last byte is left out.
    const qsizetype total = samples.size() / qsizetype(sizeof(int16));
    // Utterances are cut where the decoder hears silence, as a live recogniser does.
    bool inSpeech = false;
    ps_start_utt(decoder);
    for (qsizetype at = 0; at < total; at += chunkSamples) {
        const auto n = qMin<qsizetype>(chunkSamples, total - at);
        ps_process_raw(decoder, data + at, size_t(n), FALSE, FALSE);
        const bool speaking = ps_get_in_speech(decoder);
        if (speaking && !inSpeech)
            inSpeech = true;
        // Words are read after ps_end_utt has settled the result and before ps_start_utt begins a
        // new one.
        if (!speaking && inSpeech) {
            ps_end_utt(decoder);
            collect(decoder, words);
            ps_start_utt(decoder);
            inSpeech = false;
        }
    }
    // Speech that runs up to the last sample has met no silence yet, so the open utterance is
    // closed and read here.
    ps_end_utt(decoder);
    collect(decoder, words);
    ps_free(decoder);
    cmd_ln_free_r(config);
    return words;
#else
    Q_UNUSED(samples);
    throw std::runtime_error("This server was built without speech recognition.");
#endif
}

} // namespace backend::media_speech
