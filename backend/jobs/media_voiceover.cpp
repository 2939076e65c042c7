/*
 * Makes two kinds of MP4 from a video: render lays a spoken introduction over it, and dub speaks
 * lines into the stretches taken as speech. Both get their words from narration, have espeak-ng
 * speak them to WAV files in a temporary folder, and build an ffmpeg filter graph that runMixing
 * executes. They return only the new file's name inside uploadsDir, not its path. Failures found
 * here are raised as std::runtime_error through fail.
 */
#include "jobs/media_voiceover.h"

#include "jobs/editor_render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::media_voiceover {

namespace {

constexpr int normalWordsPerMinute = 165;
constexpr std::chrono::milliseconds probeLimit{30000};
// Used both for the result's length and for the filter's delay, which must agree or the end of the
// speech is cut off.
constexpr double voiceDelaySeconds = 0.5;

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The names match the keys in narration, and both fall back to English. A language added to one
// table only would pair a voice with text in another tongue. Matching is exact, including
// capitals.
QString languageCode(const QString &language)
{
    static const QHash<QString, QString> codes = {
        {u"English"_s, u"en-us"_s}, {u"Hindi"_s, u"hi"_s},  {u"Spanish"_s, u"es"_s},  {u"French"_s, u"fr"_s},
        {u"German"_s, u"de"_s},     {u"Portuguese"_s, u"pt-br"_s}, {u"Arabic"_s, u"ar"_s}, {u"Japanese"_s, u"ja"_s},
        {u"Korean"_s, u"ko"_s},     {u"Italian"_s, u"it"_s},   {u"Chinese"_s, u"cmn"_s},  {u"Russian"_s, u"ru"_s},
        {u"Dutch"_s, u"nl"_s},
    };
    return codes.value(language, u"en-us"_s);
}

// A stretch shorter than this is a cough or a click, not speech to dub.
constexpr double shortestSpeech = 0.4;
// How far a line is sped up or slowed down to fit its stretch (what ffmpeg's atempo takes at once).
constexpr double slowestTempo = 0.5;
constexpr double fastestTempo = 2.0;
// About how fast espeak-ng speaks at its normal pace.
constexpr double spokenCharactersPerSecond = 14.0;
QString dubbingTool(const QString &name)
{
    const auto path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        fail(u"Dubbing needs %1 on the server, and it is not installed."_s.arg(name));
    return path;
}

double secondsOf(const QString &ffprobe, const QString &path, const Settings &settings)
{
    const auto run = editor_render::runProcess(
        ffprobe, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s, u"-of"_s, u"csv=p=0"_s, u"--"_s, path},
        probeLimit, settings.stopRequested);
    bool ok = false;
    const double seconds = QString::fromUtf8(run.out).trimmed().toDouble(&ok);
    return ok && std::isfinite(seconds) ? qMax(0.0, seconds) : 0.0;
}

// Runs ffmpeg to make `target`; a failed run leaves no half-written file. `failure` takes the
// tool's last error line as its %1.
void runMixing(const QString &ffmpeg, const QStringList &arguments, const QString &target, const Settings &settings,
               const QString &failure)
{
    // The fail call sits inside the try, so a bad exit code and an exception from runProcess take
    // the same path: the target is removed and the exception passed on unchanged.
    try {
        const auto run = editor_render::runProcess(ffmpeg, arguments, settings.timeLimit, settings.stopRequested);
        if (run.exitCode != 0)
            fail(failure.arg(editor_render::lastErrorLine(run.err)));
    } catch (...) {
        QFile::remove(target);
        throw;
    }
}

} // namespace

QString espeakVoice(const QString &voiceId, const QString &language)
{
    // English voices carry their accent in the id.
    static const QHash<QString, QString> english = {
        {u"en_us_male_1"_s, u"en-us"_s}, {u"en_us_female_1"_s, u"en-us"_s},
        {u"en_uk_female_1"_s, u"en-gb"_s}, {u"en_au_male_1"_s, u"en-gb-x-rp"_s},
    };
    // A listed id beats the language: en_uk_female_1 with German still gives en-gb+f3. An unlisted
    // id takes the language's code, so the empty id that dub passes gives de+m3 for German.
    const QString code = english.value(voiceId, languageCode(language));
    // The test is for female because male is contained in it and would match both.
    return voiceId.contains(u"female"_s) ? code + u"+f3"_s : code + u"+m3"_s;
}

int wordsPerMinute(double speed)
{
    // A speed of 1.0 gives 165. Speed is first held to 0.5 to 2.0, so 0.1 gives 82.5, rounded to
    // 83, and 5 gives 330; the limits of 80 and 450 matter only if the normal rate is changed.
    return qBound(80, int(std::lround(normalWordsPerMinute * qBound(0.5, speed, 2.0))), 450);
}

QString narration(const QString &language, const QString &title)
{
    static const QHash<QString, QString> intros = {
        {u"English"_s, u"Welcome. Here is %1. Stay with us until the end."_s},
        {u"Hindi"_s, u"स्वागत है। यह है %1। अंत तक हमारे साथ बने रहें।"_s},
        {u"Spanish"_s, u"Bienvenidos. Esto es %1. Quédate con nosotros hasta el final."_s},
        {u"French"_s, u"Bienvenue. Voici %1. Restez avec nous jusqu'à la fin."_s},
        {u"German"_s, u"Willkommen. Das ist %1. Bleib bis zum Ende dabei."_s},
        {u"Portuguese"_s, u"Bem-vindos. Este é %1. Fique com a gente até o final."_s},
        {u"Arabic"_s, u"مرحبا بكم. هذا هو %1. ابقوا معنا حتى النهاية."_s},
        {u"Japanese"_s, u"ようこそ。これは %1 です。最後までご覧ください。"_s},
        {u"Korean"_s, u"환영합니다. 이것은 %1 입니다. 끝까지 함께해 주세요."_s},
        {u"Italian"_s, u"Benvenuti. Questo è %1. Restate con noi fino alla fine."_s},
        {u"Chinese"_s, u"欢迎。这是 %1。请一直看到最后。"_s},
        {u"Russian"_s, u"Добро пожаловать. Это %1. Оставайтесь с нами до конца."_s},
        {u"Dutch"_s, u"Welkom. Dit is %1. Blijf bij ons tot het einde."_s},
    };
    QString name = title;
    name.replace(u'_', u' ').replace(u'-', u' ');
    // summer_trip--final ends up as summer trip final, since simplified trims and merges the
    // spaces. Keeping 80 characters bounds how long the title takes to speak.
    name = name.simplified().left(80);
    if (name.isEmpty())
        name = u"video"_s;
    return intros.value(language, intros.value(u"English"_s)).arg(name);
}

// Speaks the narration before building the filters, because the held picture and the output length
// depend on how long the speech turned out.
QString render(const Request &request, const Settings &settings)
{
    const auto espeak = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (espeak.isEmpty())
        fail(u"Voice-overs need espeak-ng on the server, and it is not installed."_s);
    const auto ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    const auto ffprobe = QStandardPaths::findExecutable(u"ffprobe"_s);
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        fail(u"Voice-overs need ffmpeg and ffprobe on the server, and they are not installed."_s);
    // The destructor deletes the folder, so the text and the speech are removed after a return or
    // an exception alike.
    QTemporaryDir work(QDir::temp().filePath(u"vantrel-voiceover-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The voice-over could not prepare its working folder."_s);
    const QDir dir(work.path());

    // The text goes in a file, so nothing the user named reaches a command line.
    QFile text(dir.filePath(u"narration.txt"_s));
    const auto words = narration(request.language, request.title).toUtf8();
    if (!text.open(QIODevice::WriteOnly) || text.write(words) != words.size())
        fail(u"The voice-over could not prepare its working folder."_s);
    // Closing flushes the text; espeak-ng, a separate process, could otherwise read a partial
    // file.
    text.close();
    const auto speech = dir.filePath(u"speech.wav"_s);
    const auto spoken = editor_render::runProcess(
        espeak,
        {u"-v"_s, espeakVoice(request.voiceId, request.language), u"-s"_s,
         QString::number(wordsPerMinute(request.speed)), u"-w"_s, speech, u"-f"_s, text.fileName()},
        settings.timeLimit, settings.stopRequested);
    if (spoken.exitCode != 0 || !QFileInfo::exists(speech))
        fail(u"The voice could not be spoken: %1"_s.arg(editor_render::lastErrorLine(spoken.err)));

    const auto probed = editor_render::runProcess(
        ffprobe, {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type"_s, u"-of"_s, u"csv=p=0"_s, u"--"_s,
                  request.videoPath},
        probeLimit, settings.stopRequested);
    const auto streams = QString::fromUtf8(probed.out);
    if (probed.exitCode != 0 || !streams.contains(u"video"_s))
        fail(u"The upload could not be read as a video."_s);
    // The graph may name [0:a] only when the video has sound, since ffmpeg refuses a graph whose
    // input stream is missing.
    const bool keepsSound = request.keepOriginalSound && streams.contains(u"audio"_s);
    const double videoSeconds = secondsOf(ffprobe, request.videoPath, settings);
    // The whole narration is heard: a video shorter than it holds its last frame, so a faster
    // voice gives a shorter result.
    const double total = qMax(videoSeconds, voiceDelaySeconds + secondsOf(ffprobe, speech, settings));
    // A 5 s video with 7.2 s of speech gives a total of 0.5 + 7.2 = 7.7 and holds the last frame
    // for 2.7 s. With a 10 s video the total stays 10 and nothing is held.
    const double held = total - videoSeconds;

    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    const auto target = QDir(settings.uploadsDir).filePath(name);
    // The voice starts half a second in; the video's own sound stays underneath, quieter, unless
    // the voice is to be heard alone.
    const QString picture = held > 0.01
        ? u"[0:v:0]tpad=stop_mode=clone:stop_duration=%1[pic];"_s.arg(held, 0, 'f', 3)
        : u"[0:v:0]null[pic];"_s;
    // adelay takes milliseconds, here 500. apad follows the voice with endless silence, so the -t
    // in the arguments is what ends the output.
    const QString voice = u"[1:a]adelay=%1:all=1,apad"_s.arg(int(voiceDelaySeconds * 1000));
    const QString mix = picture
        + (keepsSound ? voice + u"[v];[0:a]volume=0.3,apad[bed];[bed][v]amix=inputs=2:duration=longest:normalize=0[a]"_s
                    : voice + u"[a]"_s);
    const QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s,
                                request.videoPath, u"-i"_s, speech, u"-filter_complex"_s, mix, u"-map"_s, u"[pic]"_s,
                                u"-map"_s, u"[a]"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s, u"veryfast"_s, u"-crf"_s,
                                u"23"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, u"-t"_s,
                                QString::number(total, 'f', 3), u"-movflags"_s, u"+faststart"_s, target};
    runMixing(ffmpeg, arguments, target, settings, u"The voice-over could not be mixed in: %1"_s);
    return name;
}

QStringList sentencesOf(const QString &text)
{
    // Each match is a run of other characters with the end marks after it, so punctuation stays
    // with its sentence; text without an end mark still counts as one.
    static const QRegularExpression sentence(u"[^.!?。！？]+[.!?。！？]*"_s);
    QStringList sentences;
    for (auto it = sentence.globalMatch(text); it.hasNext();)
        if (const auto found = it.next().captured().trimmed(); !found.isEmpty())
            sentences.append(found);
    return sentences;
}

// Shares the sentences out over the speech spans, starting again from the first when they run out.
// At 14 characters a second, "Welcome." (0.57 s) is too short for a 1.2 s span, so "Here is Demo."
// (0.93 s) joins it, and the next span goes on with the third sentence. charactersPerSecond must
// be above 0.
QList<DubLine> dubLines(const QList<ghost_edit::Span> &speech, const QStringList &sentences, double charactersPerSecond)
{
    QList<DubLine> lines;
    // Also guards the modulo below against a size of 0.
    if (sentences.isEmpty())
        return lines;
    qsizetype next = 0;
    for (const auto &span : speech) {
        const double length = span.end - span.start;
        if (length < shortestSpeech)
            continue;
        QStringList said;
        double spoken = 0;
        // Even the shortest kept span gets one sentence; the limit of 50 bounds the text when
        // sentences are tiny and the span is long.
        do {
            const auto &sentence = sentences[next++ % sentences.size()];
            said.append(sentence);
            spoken += double(sentence.size()) / charactersPerSecond;
        } while (spoken < length && said.size() < 50);
        lines.append({span.start, length, said.join(u' ')});
    }
    return lines;
}

// Speaks each line on its own, fits it to its span and mixes them all in one ffmpeg run. The sound
// and speech checks come first, so a video with nothing to dub fails before espeak-ng runs.
QString dub(const Request &request, const Settings &settings)
{
    const auto espeak = dubbingTool(u"espeak-ng"_s);
    const auto ffmpeg = dubbingTool(u"ffmpeg"_s);
    const auto ffprobe = dubbingTool(u"ffprobe"_s);
    const media_captions::Settings heard{.uploadsDir = settings.uploadsDir, .timeLimit = settings.timeLimit,
                                         .stopRequested = settings.stopRequested};
    const auto source = ghost_edit::footageOf(request.videoPath, heard);
    if (!source.hasSound)
        fail(u"This video has no sound, so there is no speech to dub."_s);
    const auto speech = ghost_edit::keptSpans(ghost_edit::pausesIn(request.videoPath, source.duration, heard),
                                              source.duration);
    const auto lines = dubLines(speech, sentencesOf(narration(request.language, request.title)),
                                spokenCharactersPerSecond);
    // Also reached when spans were found but all are shorter than shortestSpeech.
    if (lines.isEmpty())
        fail(u"No speech was heard in this video, so there is nothing to dub."_s);

    QTemporaryDir work(QDir::temp().filePath(u"vantrel-dub-XXXXXX"_s));
    if (!work.isValid())
        fail(u"The dub could not prepare its working folder."_s);
    const QDir dir(work.path());
    const auto voice = espeakVoice({}, request.language);
    // The video must stay input 0: line i is then input i + 1, which the filter labels below count
    // on.
    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, request.videoPath};
    QStringList graph;
    QString voices;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        // The text goes in a file, so nothing of the title reaches a command line.
        QFile text(dir.filePath(u"line%1.txt"_s.arg(i)));
        const auto words = line.text.toUtf8();
        if (!text.open(QIODevice::WriteOnly) || text.write(words) != words.size())
            fail(u"The dub could not prepare its working folder."_s);
        text.close();
        const auto wav = dir.filePath(u"line%1.wav"_s.arg(i));
        // No -s is given: the line is spoken at the normal pace that dubLines estimated with, and
        // atempo makes up the difference.
        const auto spoken = editor_render::runProcess(espeak, {u"-v"_s, voice, u"-w"_s, wav, u"-f"_s, text.fileName()},
                                                      settings.timeLimit, settings.stopRequested);
        if (spoken.exitCode != 0 || !QFileInfo::exists(wav))
            fail(u"The voice could not be spoken: %1"_s.arg(editor_render::lastErrorLine(spoken.err)));
        const double said = secondsOf(ffprobe, wav, settings);
        // A 6 s line in a 4 s span plays at 1.5. A 1 s line asks for 0.25 but is held at 0.5, so
        // it fills 2 s; a 10 s line is held at 2.0, lasts 5 s and is cut at 4 s by atrim.
        const double tempo = qBound(slowestTempo, said / qMax(0.1, line.length), fastestTempo);
        arguments << u"-i"_s << wav;
        // Paced to its stretch and never past it, so one line does not run into the next.
        graph.append(u"[%1:a]atempo=%2,atrim=0:%3,aresample=44100,adelay=%4:all=1[d%5]"_s.arg(i + 1)
                         .arg(tempo, 0, 'f', 4)
                         .arg(line.length, 0, 'f', 3)
                         .arg(qRound64(line.start * 1000))
                         .arg(i));
        voices += u"[d%1]"_s.arg(i);
    }
    const auto count = lines.size();
    // amix takes the bed and one input per line, so three lines make inputs=4. duration=first ties
    // the result's length to the bed, which must therefore come first.
    if (request.keepOriginalSound) {
        graph.append(u"[0:a]volume=0.3,aresample=44100[bed]"_s);
        graph.append(u"[bed]%1amix=inputs=%2:duration=first:normalize=0[a]"_s.arg(voices).arg(count + 1));
    } else {
        // A silent bed as long as the video carries the voices to its end.
        graph.append(u"anullsrc=r=44100:cl=stereo,atrim=0:%1[bed]"_s.arg(source.duration, 0, 'f', 3));
        graph.append(u"[bed]%1amix=inputs=%2:duration=first:normalize=0[a]"_s.arg(voices).arg(count + 1));
    }

    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    const auto target = QDir(settings.uploadsDir).filePath(name);
    // The picture keeps the source's size; only its encoding is the MP4's.
    arguments << u"-filter_complex"_s << graph.join(u';') << u"-map"_s << u"0:v:0"_s << u"-map"_s << u"[a]"_s
              << u"-c:v"_s << u"libx264"_s << u"-preset"_s << u"veryfast"_s << u"-crf"_s << u"20"_s << u"-pix_fmt"_s
              << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-movflags"_s << u"+faststart"_s << target;
    runMixing(ffmpeg, arguments, target, settings, u"The dub could not be mixed in: %1"_s);
    return name;
}

} // namespace backend::media_voiceover
