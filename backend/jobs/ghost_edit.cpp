/*
 * Cuts pauses out of a video, punches in on its loud moments and lays short generated sounds over
 * the result. edit drives it: footageOf probes the source, pausesIn and a raw audio decode supply
 * silences and energy, plan turns these into pieces and sound times, and filterGraph writes them
 * as one ffmpeg filter graph for a single render. Spans, pieces and zooms are in seconds of the
 * source, while the whoosh and pop times are in seconds of the edit, with editTime converting
 * between the two. Failures are raised as std::runtime_error.
 */
#include "jobs/ghost_edit.h"

#include "jobs/editor_render.h"
#include "jobs/video_repurpose.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::ghost_edit {

namespace {

// What silencedetect counts as a pause: this quiet for this long.
const QString silenceFilter = u"silencedetect=noise=-35dB:d=0.5"_s;
// Of each cut pause, this much stays beside the speech.
constexpr double pauseMargin = 0.15;
// About 0.042 s. Cuts and leftover pieces shorter than this are dropped, so the graph is not
// filled with slivers.
constexpr double shortestSpan = 1.0 / 24;
constexpr double zoomFactor = 1.15;
// A punch-in starts a little before its loudest moment and holds a beat after it.
constexpr double zoomLead = 0.3;
constexpr double zoomHold = 1.2;
// One punch-in for every so many seconds of the edit, never closer than the gap.
constexpr double secondsPerZoom = 6;
constexpr double zoomGap = 3;
constexpr double whooshLead = 0.2;
constexpr int sampleRate = 16000;
constexpr double energyWindow = 0.25;
constexpr std::chrono::milliseconds probeLimit{30000};

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString tool(const QString &name)
{
    const auto path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        fail(u"Automatic editing needs %1 on the server, and it is not installed."_s.arg(name));
    return path;
}

// Times go to ffmpeg with a point as the decimal mark whatever the locale, to the millisecond and
// never below zero.
QString seconds(double value)
{
    return QString::number(qMax(0.0, value), 'f', 3);
}

// Rounds down to an even number of at least 2 (1079 gives 1078), because yuv420p stores colour at
// half the width and height.
int even(double value)
{
    return qMax(2, int(value) / 2 * 2);
}

// Where a moment of the source lands in the edit made of the kept spans.
double editTime(const QList<Span> &kept, double source)
{
    // With spans 0 to 2.15 and 3.85 to 10, source 5 lands at 2.15 + 1.15 = 3.3. A moment inside a
    // cut lands on the join, and one past the last span on the edit's end.
    double before = 0;
    for (const auto &span : kept) {
        if (source < span.end)
            return before + qMax(0.0, source - span.start);
        before += span.end - span.start;
    }
    return before;
}

} // namespace

Footage footageOf(const QString &path, const media_captions::Settings &settings)
{
    const auto run = editor_render::runProcess(
        tool(u"ffprobe"_s),
        {u"-v"_s, u"error"_s, u"-show_entries"_s, u"stream=codec_type,width,height:format=duration"_s, u"-of"_s,
         u"json"_s, u"--"_s, path},
        probeLimit, settings.stopRequested);
    if (run.exitCode != 0)
        fail(u"The footage could not be read as a video."_s);
    const auto object = QJsonDocument::fromJson(run.out).object();
    Footage probe;
    for (const auto &value : object.value(u"streams"_s).toArray()) {
        const auto stream = value.toObject();
        const auto type = stream.value(u"codec_type"_s).toString();
        // The first video stream with a usable size gives the frame; later ones are ignored.
        if (type == u"video"_s && probe.size.isEmpty())
            probe.size = QSize(stream.value(u"width"_s).toInt(), stream.value(u"height"_s).toInt());
        probe.hasSound = probe.hasSound || type == u"audio"_s;
    }
    probe.duration = object.value(u"format"_s).toObject().value(u"duration"_s).toString().toDouble();
    if (probe.size.isEmpty())
        fail(u"The footage has no picture to edit."_s);
    // Written as a negation so that a NaN is refused along with zero and negative lengths.
    if (!(probe.duration > 0))
        fail(u"The footage's length could not be read."_s);
    return probe;
}

QList<Span> pausesIn(const QString &videoPath, double duration, const media_captions::Settings &settings)
{
    // silencedetect reports through ffmpeg's log on the error output, so the log level is left at
    // its default here; with "-v error" there would be nothing to parse.
    const auto heard = editor_render::runProcess(
        tool(u"ffmpeg"_s), {u"-hide_banner"_s, u"-nostdin"_s, u"-nostats"_s, u"-i"_s, videoPath, u"-vn"_s, u"-af"_s,
                            silenceFilter, u"-f"_s, u"null"_s, u"-"_s},
        settings.timeLimit, settings.stopRequested);
    // A non-zero exit counts as no pauses, so the edit goes on without them; a stop or timeout
    // still raises.
    return heard.exitCode == 0 ? silencesOf(QString::fromUtf8(heard.err), duration) : QList<Span>{};
}

QList<Span> silencesOf(const QString &log, double duration)
{
    static const QRegularExpression mark(u"silence_(start|end): *(-?[0-9.]+)"_s);
    QList<Span> silences;
    double openedAt = 0;
    bool open = false;
    for (auto it = mark.globalMatch(log); it.hasNext();) {
        const auto match = it.next();
        // Clamped to the footage, since silencedetect can report a start slightly below zero.
        const double at = qBound(0.0, match.captured(2).toDouble(), duration);
        if (match.captured(1) == u"start"_s) {
            openedAt = at;
            open = true;
        } else if (open) {
            if (at > openedAt)
                silences.append({openedAt, at});
            open = false;
        }
    }
    // A pause still open when the log ends is taken to run to the end of the footage.
    if (open && duration > openedAt)
        silences.append({openedAt, duration});
    return silences;
}

// Walks the pauses in time order and collects what lies between the cuts. With a duration of 10, a
// pause from 2 to 4 is cut from 2.15 to 3.85, leaving 0 to 2.15 and 3.85 to 10; a pause from 0 to
// 1 is cut from 0 to 0.85.
QList<Span> keptSpans(const QList<Span> &silences, double duration)
{
    QList<Span> kept;
    double from = 0;
    for (const auto &silence : silences) {
        // A pause at the very start or end goes whole; between words its edges stay.
        const double cutFrom = silence.start <= 0 ? 0 : silence.start + pauseMargin;
        const double cutTo = silence.end >= duration ? duration : silence.end - pauseMargin;
        // A pause of 0.3 s or less between words has nothing left once both margins are kept, and
        // a cut starting before the last one ended is passed over.
        if (cutTo - cutFrom < shortestSpan || cutFrom < from)
            continue;
        if (cutFrom - from >= shortestSpan)
            kept.append({from, cutFrom});
        from = cutTo;
    }
    if (duration - from >= shortestSpan)
        kept.append({from, duration});
    return kept;
}

// Scores each window by its centre, so index 10 of 0.25 s windows stands for 2.625 s. Windows in
// cut parts or without energy are left out, which means silent footage yields no moments.
QList<double> loudestMoments(const QList<double> &energy, double window, const QList<Span> &kept, int count,
                             double minGap)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < energy.size(); ++i) {
        const double centre = (double(i) + 0.5) * window;
        const bool inside = std::any_of(kept.cbegin(), kept.cend(),
                                        [centre](const Span &s) { return centre >= s.start && centre < s.end; });
        if (inside && energy[i] > 0)
            order.append(i);
    }
    // Loudest first; of equals the earlier.
    std::stable_sort(order.begin(), order.end(), [&energy](qsizetype a, qsizetype b) { return energy[a] > energy[b]; });
    QList<double> moments;
    // Greedy choice: once 5.125 is taken, a quieter 7.125 is refused with a gap of 3. Fewer than
    // count moments may come back.
    for (const qsizetype i : order) {
        if (moments.size() >= count)
            break;
        const double centre = (double(i) + 0.5) * window;
        if (std::none_of(moments.cbegin(), moments.cend(), [&](double m) { return std::abs(m - centre) < minGap; }))
            moments.append(centre);
    }
    // Back into time order, because plan cuts each span from left to right.
    std::sort(moments.begin(), moments.end());
    return moments;
}

Plan plan(const Options &options, double duration, const QList<Span> &silences, const QList<double> &energy,
          double window)
{
    Plan plan;
    QList<Span> kept = options.removeSilence ? keptSpans(silences, duration) : QList<Span>{};
    if (kept.isEmpty())
        kept = {{0, duration}};   // nothing but pause: there is nothing to cut down to
    double length = 0;
    for (const auto &span : kept)
        length += span.end - span.start;
    plan.duration = length;

    // An edit of 20 s asks for 3 punch-ins, and one shorter than 6 s still asks for 1.
    const int count = qMax(1, int(length / secondsPerZoom));
    const auto moments = loudestMoments(energy, window, kept, count, zoomGap);
    // Each moment's punch-in, inside the span that holds it.
    QList<Span> zooms;
    // Clamping to the span keeps a punch-in from reaching into a cut. Each lasts at most 1.5 s and
    // their moments are at least 3 s apart, so they cannot overlap. They are worked out without
    // autoZoom too, as the pops use them.
    for (const double moment : moments)
        for (const auto &span : kept)
            if (moment >= span.start && moment < span.end)
                zooms.append({qMax(span.start, moment - zoomLead), qMin(span.end, moment + zoomHold)});

    // A span from 0 to 10 with its moment at 5.125 becomes 0 to 4.825 plain, 4.825 to 6.325 zoomed
    // and 6.325 to 10 plain.
    for (const auto &span : kept) {
        double at = span.start;
        if (options.autoZoom) {
            for (const auto &zoom : zooms) {
                if (zoom.start < span.start || zoom.end > span.end)
                    continue;
                if (zoom.start - at >= shortestSpan)
                    plan.pieces.append({at, zoom.start, false});
                plan.pieces.append({zoom.start, zoom.end, true});
                at = zoom.end;
            }
        }
        if (span.end - at >= shortestSpan)
            plan.pieces.append({at, span.end, false});
    }

    if (!options.addSfx)
        return plan;
    // Each span after the first begins at a join, and its whoosh starts 0.2 s earlier: a join at
    // 2.15 gives 1.95. In the other branch nothing was cut, so source times serve as edit times
    // unchanged.
    if (kept.size() > 1) {
        for (qsizetype i = 1; i < kept.size(); ++i)
            plan.whooshAt.append(qMax(0.0, editTime(kept, kept[i].start) - whooshLead));
    } else if (!options.removeSilence) {
        // Nothing cut: the whooshes mark where the speech comes back after each pause.
        for (const auto &silence : silences)
            if (silence.start > 0 && silence.end < duration)
                plan.whooshAt.append(qMax(0.0, silence.end - whooshLead));
    }
    for (const auto &zoom : zooms)
        plan.popAt.append(editTime(kept, zoom.start));
    return plan;
}

QString filterGraph(const Plan &plan, QSize frame, const QString &soundInput)
{
    QStringList parts;
    QString joined;
    for (qsizetype i = 0; i < plan.pieces.size(); ++i) {
        const auto &piece = plan.pieces[i];
        // The crop is centred by default and kept even: 1920x1080 gives 1668x938, which the scale
        // after it enlarges to the full frame.
        const QString zoom = piece.zoomed
            ? u"crop=trunc(iw/%1/2)*2:trunc(ih/%1/2)*2,"_s.arg(zoomFactor, 0, 'f', 2)
            : QString();
        // Timestamps restart at zero for each piece, and size, pixel aspect and format are made
        // equal, because concat needs matching inputs.
        parts.append(u"[0:v]trim=start=%1:end=%2,setpts=PTS-STARTPTS,%3scale=%4:%5,setsar=1,format=yuv420p[v%6]"_s
                         .arg(seconds(piece.start), seconds(piece.end), zoom)
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(i));
        parts.append(u"[%1]atrim=start=%2:end=%3,asetpts=PTS-STARTPTS[a%4]"_s.arg(soundInput, seconds(piece.start),
                                                                               seconds(piece.end))
                         .arg(i));
        joined += u"[v%1][a%1]"_s.arg(i);
    }
    // concat reads its inputs piece by piece, picture then sound, which is why the labels were
    // joined as [v0][a0][v1][a1].
    parts.append(joined + u"concat=n=%1:v=1:a=1[v][cut]"_s.arg(plan.pieces.size()));

    QString sounds;
    int count = 0;
    // adelay counts in milliseconds, so 1.95 s becomes 1950. The counter runs on into the pops,
    // keeping every [s] label unique.
    for (const double at : plan.whooshAt) {
        parts.append(u"anoisesrc=d=0.35:c=pink:r=44100:a=0.5,highpass=f=400,lowpass=f=3500,afade=t=in:d=0.15,"
                     "afade=t=out:st=0.15:d=0.2,adelay=%1:all=1[s%2]"_s.arg(qRound64(at * 1000)).arg(count));
        sounds += u"[s%1]"_s.arg(count++);
    }
    for (const double at : plan.popAt) {
        parts.append(u"sine=f=1100:d=0.09:sample_rate=44100,volume=0.7,afade=t=out:st=0.005:d=0.085,"
                     "adelay=%1:all=1[s%2]"_s.arg(qRound64(at * 1000)).arg(count));
        sounds += u"[s%1]"_s.arg(count++);
    }
    // The label [a] must exist for the -map in edit, so a plan without sounds passes the cut
    // through anull. Otherwise the cut is the extra input and comes first, so duration=first ends
    // the mix with it, and normalize=0 keeps amix from lowering the speech.
    if (count == 0)
        parts.append(u"[cut]anull[a]"_s);
    else
        parts.append(u"[cut]%1amix=inputs=%2:duration=first:normalize=0[a]"_s.arg(sounds).arg(count + 1));
    return parts.join(u';');
}

Result edit(const QString &videoPath, const Options &options, const media_captions::Settings &settings)
{
    if (!options.removeSilence && !options.autoZoom && !options.addSfx)
        fail(u"Choose at least one edit: silence removal, auto-zoom or sound effects."_s);
    const auto ffmpeg = tool(u"ffmpeg"_s);
    const auto source = footageOf(videoPath, settings);

    QList<Span> silences;
    QList<double> energy;
    // Without a sound track both lists stay empty, so plan keeps the whole footage and finds no
    // punch-ins.
    if (source.hasSound) {
        silences = pausesIn(videoPath, source.duration, settings);
        const auto sound = editor_render::runProcess(
            ffmpeg, {u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-i"_s, videoPath, u"-vn"_s, u"-ac"_s,
                     u"1"_s, u"-ar"_s, QString::number(sampleRate), u"-f"_s, u"s16le"_s, u"-"_s},
            settings.timeLimit, settings.stopRequested);
        // Energy is measured over 16000 * 0.25 = 4000 mono samples at a time. If the decode fails
        // the list stays empty and only the punch-ins and pops are lost.
        if (sound.exitCode == 0)
            energy = video_repurpose::energyPerWindow(sound.out, qsizetype(sampleRate * energyWindow));
    }

    Result result;
    result.sourceDuration = source.duration;
    result.plan = plan(options, source.duration, silences, energy, energyWindow);
    const QSize frame(even(source.size.width()), even(source.size.height()));

    QStringList arguments{u"-hide_banner"_s, u"-nostdin"_s, u"-v"_s, u"error"_s, u"-y"_s, u"-i"_s, videoPath};
    QString soundInput = u"0:a"_s;
    // The generated silence is the second input, hence 1:a, and runs a second longer than the
    // footage so that the last atrim does not come up short.
    if (!source.hasSound) {
        // Silence to cut along with the picture, so sounds have a track to land on.
        arguments << u"-f"_s << u"lavfi"_s << u"-t"_s << seconds(source.duration + 1) << u"-i"_s
                  << u"anullsrc=r=44100:cl=stereo"_s;
        soundInput = u"1:a"_s;
    }
    result.videoName = QUuid::createUuid().toString(QUuid::WithoutBraces) + u".mp4"_s;
    const auto target = QDir(settings.uploadsDir).filePath(result.videoName);
    arguments << u"-filter_complex"_s << filterGraph(result.plan, frame, soundInput) << u"-map"_s << u"[v]"_s
              << u"-map"_s << u"[a]"_s << u"-c:v"_s << u"libx264"_s << u"-preset"_s << u"veryfast"_s << u"-crf"_s
              << u"23"_s << u"-pix_fmt"_s << u"yuv420p"_s << u"-c:a"_s << u"aac"_s << u"-movflags"_s
              << u"+faststart"_s << target;
    // A failed, stopped or timed-out render can leave a partial file; it is removed before the
    // same error goes on to the caller.
    try {
        const auto run = editor_render::runProcess(ffmpeg, arguments, settings.timeLimit, settings.stopRequested);
        if (run.exitCode != 0)
            fail(u"The edit could not be rendered: %1"_s.arg(editor_render::lastErrorLine(run.err)));
    } catch (...) {
        QFile::remove(target);
        throw;
    }
    return result;
}

} // namespace backend::ghost_edit
