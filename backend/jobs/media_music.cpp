/*
 * Holds a fixed list of tracks, synthesises their audio from arithmetic alone and picks the ones
 * that suit a video. measure runs ffprobe and ffmpeg to fill a Footage, energyOf reduces that to
 * one number from 0 to 1, and suggest ranks the list by distance from it. renderClip turns a Track
 * into WAV bytes without touching a file. A track's energy both shapes its sound and decides its
 * rank, so changing it alters both.
 */
#include "jobs/media_music.h"

#include "jobs/editor_render.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::media_music {

namespace {

constexpr int sampleRate = 22050;
constexpr double clipSeconds = 12.0;
constexpr int suggestionCount = 3;
// How much of a long video is looked at for its cuts.
constexpr int sampledSeconds = 90;

// Writes the lowest byte first, as WAV fields need, whatever the machine's own byte order.
void putLe(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// Rounds before splitting, so 59.6 seconds gives 1:00 and not 0:60. Hours are not split off: 3605
// seconds gives 60:05.
QString duration(double seconds)
{
    const int s = int(std::lround(seconds));
    return u"%1:%2"_s.arg(s / 60).arg(s % 60, 2, 10, QChar(u'0'));
}

} // namespace

// Built on first use and kept until the program ends, so the pointers that findTrack and suggest
// take into it stay valid.
const QList<Track> &catalogue()
{
    static const QList<Track> tracks = {
        {u"morning-drift"_s, u"Morning Drift"_s, u"Ambient"_s, u"Calm"_s, 70, 0.10, {u"ambient"_s, u"soft"_s, u"focus"_s}},
        {u"paper-lanterns"_s, u"Paper Lanterns"_s, u"Lo-fi"_s, u"Dreamy"_s, 80, 0.22, {u"lofi"_s, u"chill"_s, u"vlog"_s}},
        {u"quiet-harbour"_s, u"Quiet Harbour"_s, u"Acoustic"_s, u"Warm"_s, 90, 0.30, {u"acoustic"_s, u"story"_s}},
        {u"sunday-market"_s, u"Sunday Market"_s, u"Indie Pop"_s, u"Cheerful"_s, 105, 0.45, {u"pop"_s, u"bright"_s, u"lifestyle"_s}},
        {u"city-lines"_s, u"City Lines"_s, u"Chillhop"_s, u"Steady"_s, 95, 0.40, {u"hiphop"_s, u"urban"_s}},
        {u"glass-horizon"_s, u"Glass Horizon"_s, u"Corporate"_s, u"Confident"_s, 115, 0.55, {u"business"_s, u"tech"_s}},
        {u"neon-sprint"_s, u"Neon Sprint"_s, u"Synthwave"_s, u"Driving"_s, 125, 0.72, {u"synth"_s, u"retro"_s, u"night"_s}},
        {u"pulse-runner"_s, u"Pulse Runner"_s, u"EDM"_s, u"Energetic"_s, 128, 0.85, {u"edm"_s, u"workout"_s, u"hype"_s}},
        {u"thunder-step"_s, u"Thunder Step"_s, u"Trap"_s, u"Intense"_s, 140, 0.95, {u"trap"_s, u"bass"_s, u"sports"_s}},
    };
    return tracks;
}

const Track *findTrack(const QString &id)
{
    for (const auto &track : catalogue())
        if (track.id == id)
            return &track;
    // An unknown id gives null, so callers must check the result.
    return nullptr;
}

QByteArray renderClip(const Track &track)
{
    // A four-chord loop (I–V–vi–IV), the root chosen from the id so each track has its own key.
    int key = 0;
    for (const QChar c : track.id)
        key += c.unicode();
    // The character sum modulo 7 raises 196 Hz by 0 to 6 semitones: city-lines sums to 1025, which
    // leaves 3, so its root is about 233 Hz. Changing an id therefore changes its sound.
    const double root = 196.0 * std::pow(2.0, double(key % 7) / 12.0);
    const double chords[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    const int total = int(sampleRate * clipSeconds);
    // bpm must be above 0 because it divides here. At 80 BPM a beat lasts 0.75 s and a bar 3 s, so
    // the four chords fill the 12 seconds exactly.
    const double beat = 60.0 / track.bpm;
    const double bar = beat * 4;
    QByteArray pcm;
    pcm.reserve(total * 2);
    for (int i = 0; i < total; ++i) {
        const double t = double(i) / sampleRate;
        const int chord = int(t / bar) % 4;
        double pad = 0;
        for (const double step : chords[chord]) {
            const double f = root * std::pow(2.0, step / 12.0);
            pad += std::sin(2 * std::numbers::pi * f * t) + 0.3 * std::sin(4 * std::numbers::pi * f * t);
        }
        pad *= 0.08 * (1.0 - 0.5 * track.energy);
        // A kick on each beat, stronger and shorter with energy.
        const double sinceBeat = std::fmod(t, beat);
        // sinceBeat is 0 at each beat, where the sine is 0 too, so the kick starts without a jump.
        const double kick = std::exp(-sinceBeat * (18 + 20 * track.energy))
            * std::sin(2 * std::numbers::pi * (55 + 60 * std::exp(-sinceBeat * 30)) * sinceBeat) * (0.2 + 0.5 * track.energy);
        // A hat on the off-beats for the livelier tracks.
        const double sinceHalf = std::fmod(t + beat / 2, beat);
        const double hat = track.energy > 0.35
            ? std::exp(-sinceHalf * 80) * std::sin(2 * std::numbers::pi * 7000 * t + 3 * std::sin(t * 9000)) * 0.06 * track.energy
            : 0;
        // Fades in over the first 0.5 s and out over the last 0.8 s: t = 0.25 and t = 11.6 both
        // give 0.5.
        const double fade = std::min({1.0, t / 0.5, (clipSeconds - t) / 0.8});
        // tanh keeps the sum inside -1 to 1 however loud the parts add up, so 30000 times it fits
        // a signed 16-bit sample.
        const double v = std::tanh((pad + kick + hat) * 1.2) * fade;
        putLe(pcm, quint16(qint16(std::lround(v * 30000))), 2);
    }
    QByteArray wav;
    wav.append("RIFF");
    // The RIFF size leaves out the file's first 8 bytes: 36 header bytes plus 529200 of samples
    // gives 529236.
    putLe(wav, quint32(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    putLe(wav, 16, 4);
    putLe(wav, 1, 2);   // PCM
    putLe(wav, 1, 2);   // mono
    putLe(wav, sampleRate, 4);
    putLe(wav, sampleRate * 2, 4);
    putLe(wav, 2, 2);
    putLe(wav, 16, 2);
    wav.append("data");
    putLe(wav, quint32(pcm.size()), 4);
    wav.append(pcm);
    return wav;
}

// Runs up to three processes in turn: ffprobe for streams and length, ffmpeg for cuts, and ffmpeg
// again for loudness if there is sound. timeLimit is passed whole to each run, so the total can be
// longer.
Footage measure(const QString &videoPath, std::chrono::milliseconds timeLimit, const std::function<bool()> &stop)
{
    const auto ffmpeg = QStandardPaths::findExecutable(u"ffmpeg"_s);
    const auto ffprobe = QStandardPaths::findExecutable(u"ffprobe"_s);
    if (ffmpeg.isEmpty() || ffprobe.isEmpty())
        throw std::runtime_error("Music suggestions need ffmpeg and ffprobe on the server, and they are not installed.");
    Footage footage;
    const auto probed = editor_render::runProcess(
        ffprobe,
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration:stream=codec_type"_s, u"-of"_s, u"default=nw=1"_s,
         u"--"_s, videoPath},
        timeLimit, stop);
    const auto probeText = QString::fromUtf8(probed.out);
    if (probed.exitCode != 0 || !probeText.contains(u"codec_type=video"_s))
        throw std::runtime_error("The upload could not be read as a video.");
    footage.hasAudio = probeText.contains(u"codec_type=audio"_s);
    static const QRegularExpression durationLine(u"duration=([0-9.]+)"_s);
    footage.durationSeconds = durationLine.match(probeText).captured(1).toDouble();

    // -t stands before -i, so at most the first 90 seconds are read. metadata=print logs one
    // lavfi.scene_score for each frame that scores above 0.3, and no output file is written.
    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-t"_s, QString::number(sampledSeconds), u"-i"_s,
                          videoPath, u"-map"_s, u"0:v:0"_s, u"-vf"_s,
                          u"scale=160:-2,select='gt(scene,0.3)',metadata=print"_s, u"-f"_s, u"null"_s, u"-"_s};
    const auto scenes = editor_render::runProcess(ffmpeg, arguments, timeLimit, stop);
    const auto cuts = QString::fromUtf8(scenes.err).count(u"lavfi.scene_score"_s);
    // The rate covers only the part looked at: 12 cuts in a 180 s video give 12 * 60 / 90 = 8 a
    // minute. The floor of 1 second avoids dividing by 0 when the length is unknown.
    const double looked = qMin<double>(qMax(footage.durationSeconds, 1.0), sampledSeconds);
    footage.cutsPerMinute = cuts * 60.0 / looked;
    if (footage.hasAudio) {
        const auto volume = editor_render::runProcess(
            ffmpeg,
            {u"-hide_banner"_s, u"-nostdin"_s, u"-t"_s, QString::number(sampledSeconds), u"-i"_s, videoPath, u"-map"_s,
             u"0:a:0"_s, u"-af"_s, u"volumedetect"_s, u"-f"_s, u"null"_s, u"-"_s},
            timeLimit, stop);
        static const QRegularExpression meanLine(u"mean_volume:\\s*(-?[0-9.]+|-inf) dB"_s);
        const auto found = meanLine.match(QString::fromUtf8(volume.err));
        if (found.hasMatch() && found.captured(1) != u"-inf"_s)
            footage.meanVolumeDb = found.captured(1).toDouble();
    }
    return footage;
}

double energyOf(const Footage &footage)
{
    // About 30 cuts a minute reads as fast; -10 dB mean loudness as loud.
    const double pace = qBound(0.0, footage.cutsPerMinute / 30.0, 1.0);
    // -45 dB or less counts as 0 and -10 dB or more as 1; a video with no sound gets 0.3. With 15
    // cuts a minute and -27.5 dB both parts are 0.5, and so is the result.
    const double loudness = footage.hasAudio ? qBound(0.0, (footage.meanVolumeDb + 45.0) / 35.0, 1.0) : 0.3;
    return qBound(0.0, 0.65 * pace + 0.35 * loudness, 1.0);
}

QString vibeOf(double energy)
{
    if (energy >= 0.7)
        return u"Fast-paced & energetic"_s;
    if (energy >= 0.45)
        return u"Upbeat & lively"_s;
    if (energy >= 0.25)
        return u"Relaxed & steady"_s;
    return u"Calm & reflective"_s;
}

QJsonArray suggest(const Footage &footage, const QString &baseUrl)
{
    const double energy = energyOf(footage);
    QList<const Track *> ranked;
    for (const auto &track : catalogue())
        ranked.append(&track);
    // Nearest energy first; stable, so equal distances keep catalogue order. An energy of 0.5 puts
    // Sunday Market (0.45) and Glass Horizon (0.55) ahead of City Lines (0.40).
    std::stable_sort(ranked.begin(), ranked.end(), [energy](const Track *a, const Track *b) {
        return std::abs(a->energy - energy) < std::abs(b->energy - energy);
    });
    QJsonArray out;
    for (int i = 0; i < suggestionCount && i < ranked.size(); ++i) {
        const Track &track = *ranked[i];
        const QString pace = footage.cutsPerMinute >= 1
            ? u"%1 cuts a minute"_s.arg(int(std::lround(footage.cutsPerMinute)))
            : u"long, unbroken shots"_s;
        const QString reason = u"%1 at %2 BPM suits the %3 feel of this %4 video (%5)."_s.arg(
            track.mood, QString::number(track.bpm), vibeOf(energy).toLower(), duration(footage.durationSeconds), pace);
        QJsonObject suggestion;
        suggestion.insert(u"title"_s, track.title);
        suggestion.insert(u"genre"_s, track.genre);
        suggestion.insert(u"mood"_s, track.mood);
        suggestion.insert(u"tempo"_s, QString(QString::number(track.bpm) + u" BPM"_s));
        suggestion.insert(u"reason"_s, reason);
        suggestion.insert(u"preview_url"_s, QString(baseUrl + u"/music/tracks/"_s + track.id + u".wav"_s));
        suggestion.insert(u"tags"_s, QJsonArray::fromStringList(track.tags));
        out.append(suggestion);
    }
    return out;
}

} // namespace backend::media_music
