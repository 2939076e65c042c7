/*
 * Cuts a captioned short out of a longer video. cut() probes the source, has ffmpeg decode its
 * sound to raw samples, and turns these into one loudness value per second. loudestWindow() picks
 * the stretch to keep from those values and cropFor() the part of the picture; both go to the
 * captions' burn step, which makes the video. Loudness stands in for speech here: the words
 * themselves play no part in the choice.
 */
#include "jobs/video_repurpose.h"

#include "jobs/editor_render.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::video_repurpose {

namespace {

constexpr int shortestSeconds = 30;
constexpr int longestSeconds = 60;
// Must equal the rate given to ffmpeg in cut(); otherwise the loudness values would no longer
// stand for one second each.
constexpr int sampleRate = 16000;
// A second still counts as speech when it is this loud against the loudest stretch's average.
constexpr double speechShare = 0.35;
constexpr std::chrono::milliseconds probeLimit{30000};

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString tool(const QString &name)
{
    const auto path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        fail(u"Shorts need %1 on the server, and it is not installed."_s.arg(name));
    return path;
}

struct Probe {
    QSize size{};
    double duration = 0;
};

// Reads the first video stream's size and the container's length. Missing JSON fields turn into
// zeros, which the checks below report as errors, so a returned probe has a real size and a
// positive length.
Probe probe(const QString &path, const media_captions::Settings &settings)
{
    const auto run = editor_render::runProcess(
        tool(u"ffprobe"_s),
        {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s, u"stream=width,height:format=duration"_s,
         u"-of"_s, u"json"_s, u"--"_s, path},
        probeLimit, settings.stopRequested);
    if (run.exitCode != 0)
        fail(u"The source could not be read as a video."_s);
    const auto object = QJsonDocument::fromJson(run.out).object();
    const auto stream = object.value(u"streams"_s).toArray().at(0).toObject();
    // ffprobe writes the duration as a JSON string, hence the detour through toString().
    Probe probe{QSize(stream.value(u"width"_s).toInt(), stream.value(u"height"_s).toInt()),
                object.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble()};
    if (probe.size.isEmpty())
        fail(u"The source has no picture to cut a short from."_s);
    if (probe.duration <= 0)
        fail(u"The source's length could not be read."_s);
    return probe;
}

int even(double value)
{
    return qMax(2, int(value) / 2 * 2);
}

} // namespace

const QStringList &ratios()
{
    static const QStringList list{u"9:16"_s, u"1:1"_s, u"16:9"_s};
    return list;
}

// Expects one loudness value per second. It finds the loudest 30 seconds first, then widens them
// up to 60 while the sound next to them is loud enough.
Window loudestWindow(const QList<double> &energy, double duration)
{
    // With too little to choose from, including no sound at all, the opening is taken, up to 60
    // seconds.
    if (duration <= longestSeconds || energy.size() <= shortestSeconds)
        return {0, qMin(duration, double(longestSeconds))};
    const qsizetype n = energy.size();
    double sum = std::accumulate(energy.begin(), energy.begin() + shortestSeconds, 0.0);
    double best = sum;
    qsizetype first = 0;
    for (qsizetype start = 1; start + shortestSeconds <= n; ++start) {
        // Slides the sum by one second, adding the one that enters and dropping the one that
        // leaves, instead of adding up 30 values again. Only a strictly larger sum wins, so the
        // earliest of equal windows is kept.
        sum += energy[start + shortestSeconds - 1] - energy[start - 1];
        if (sum > best) {
            best = sum;
            first = start;
        }
    }
    qsizetype last = first + shortestSeconds;   // one past the window's last second
    // If the best window averages 1000, the threshold is 350: a neighbouring second at 400 is
    // taken in, while 300 on the louder side ends the growth.
    const double threshold = best / shortestSeconds * speechShare;
    while (last - first < longestSeconds) {
        // A side with no seconds left counts as -1, below every real loudness, so the window never
        // grows past either end.
        const double before = first > 0 ? energy[first - 1] : -1;
        const double after = last < n ? energy[last] : -1;
        // A threshold of 0 means silence throughout. Without this test silent neighbours would
        // pass and stretch the window for nothing.
        if (threshold <= 0 || qMax(before, after) < threshold)
            break;
        if (after >= before)
            ++last;
        else
            --first;
    }
    const double start = double(first);
    // The last value may cover only part of a second, so the length is cut back to where the video
    // ends.
    return {start, qMin(double(last - first), duration - start)};
}

// Keeps the full height or the full width and trims the other side around the centre. A 1920 by
// 1080 source at 9:16 gives a width of 606 and a left edge of 657. The ratio has to be one of
// ratios(); cut() checks that.
QRect cropFor(QSize source, const QString &ratio)
{
    const auto parts = ratio.split(u':');
    const double target = parts.value(0).toDouble() / qMax(1.0, parts.value(1).toDouble());
    const double current = double(source.width()) / qMax(1, source.height());
    int width = source.width();
    int height = source.height();
    if (current > target)
        width = even(source.height() * target);
    else
        height = even(source.width() / target);
    // An odd source side is also brought down to an even one, so the crop never exceeds the
    // picture.
    width = qMin(width, source.width() / 2 * 2);
    height = qMin(height, source.height() / 2 * 2);
    return {(source.width() - width) / 2, (source.height() - height) / 2, width, height};
}

QList<double> energyPerSecond(const QByteArray &samples)
{
    return energyPerWindow(samples, sampleRate);
}

// Gives the root mean square of each window of 16-bit mono samples; a stray last byte is ignored.
// At 16000 samples per window, 40000 samples give three values.
QList<double> energyPerWindow(const QByteArray &samples, qsizetype windowSamples)
{
    QList<double> energy;
    const auto *data = reinterpret_cast<const qint16 *>(samples.constData());
    const qsizetype count = samples.size() / 2;
    // A window of 0 would keep the loop from advancing, so at least one sample is taken.
    const qsizetype window = qMax<qsizetype>(1, windowSamples);
    for (qsizetype at = 0; at < count; at += window) {
        const qsizetype end = qMin(count, at + window);
        double squares = 0;
        for (qsizetype i = at; i < end; ++i)
            squares += double(data[i]) * data[i];
        // A short last window is divided by its own number of samples, so it does not look quieter
        // than it is.
        energy.append(std::sqrt(squares / double(qMax<qsizetype>(1, end - at))));
    }
    return energy;
}

// The ratio is checked before a tool is started, so a wrong one fails at once.
Result cut(const QString &videoPath, const QString &ratio, const media_captions::Style &style,
           const media_captions::Settings &settings)
{
    if (!ratios().contains(ratio))
        fail(u"target_format must be one of: %1."_s.arg(ratios().join(u", "_s)));
    const auto source = probe(videoPath, settings);
    // Mono signed 16-bit samples are written to standard output, the layout energyPerWindow()
    // reads directly from memory.
    const auto sound = editor_render::runProcess(tool(u"ffmpeg"_s),
                                                 {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s,
                                                  videoPath, u"-vn"_s, u"-ac"_s, u"1"_s, u"-ar"_s, u"16000"_s, u"-f"_s,
                                                  u"s16le"_s, u"-"_s},
                                                 settings.timeLimit, settings.stopRequested);
    // A video without sound has no speech to choose by: its opening is taken.
    const auto energy = sound.exitCode == 0 ? energyPerSecond(sound.out) : QList<double>{};
    Result result;
    result.window = loudestWindow(energy, source.duration);
    // The short keeps the source's pixels: its frame is the crop, not scaled down.
    const auto crop = cropFor(source.size, ratio);
    const media_captions::Cut cut{.start = result.window.start,
                                  .length = result.window.length,
                                  .crop = crop,
                                  .output = crop.size()};
    result.captions = media_captions::burn(videoPath, style, settings, cut);
    return result;
}

} // namespace backend::video_repurpose
