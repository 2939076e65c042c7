/*
 * Turns a scene plan into one video: each scene in turn gets a still, an optional spoken WAV and
 * timed captions, gathered as a JSON clip, and the whole list then goes to the editor's renderer
 * in a single call. The speech tool is looked up once before the loop, and a missing tool means
 * silence, not failure. The WAV files sit in the uploads folder until the render has finished or
 * failed, so they must outlive that call. An exception from any step leaves the caller without a
 * partial result.
 */
#include "jobs/long_form_render.h"

#include "generate/picture.h"
#include "jobs/editor_render.h"
#include "jobs/long_form_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend::long_form {

namespace {

// Small frames keep a build quick; the player scales them.
constexpr QSize defaultStillSize{640, 360};
constexpr std::chrono::milliseconds speechLimit{60000};
constexpr double minSeconds = 0.5;

// Spoken narration as a WAV file in the uploads folder, or an empty text when it cannot be made.
QString speak(const QString &program, const QString &text, const QDir &uploads, const AssembleSettings &settings)
{
    if (program.isEmpty() || text.trimmed().isEmpty())
        return {};
    const auto base = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The text goes through a file so that no narration is read as an option of the tool.
    const auto textPath = uploads.filePath(base + u".txt"_s);
    QFile textFile(textPath);
    if (!textFile.open(QIODevice::WriteOnly) || textFile.write(text.toUtf8()) < 0)
        return {};
    // Closing flushes Qt's buffer to disk; the tool opens this file by name and could otherwise
    // find it empty or cut short.
    textFile.close();
    const auto wavPath = uploads.filePath(base + u".wav"_s);
    int exitCode = -1;
    try {
        QStringList arguments{u"-w"_s, wavPath, u"-f"_s, textPath};
        if (!settings.voice.isEmpty())
            arguments = QStringList{u"-v"_s, settings.voice} + arguments;
        exitCode = editor_render::runProgram(program, arguments, speechLimit, settings.stopRequested);
    } catch (...) {
        // The exception goes on to the caller, but both files are removed first, since the caller
        // never learns their random names.
        QFile::remove(textPath);
        QFile::remove(wavPath);
        throw;
    }
    QFile::remove(textPath);
    // A plain PCM WAV header takes 44 bytes, so a file of that size or less holds no samples. A
    // missing file has size 0 and is treated the same way.
    if (exitCode != 0 || QFileInfo(wavPath).size() <= 44) {
        QFile::remove(wavPath);
        return {};
    }
    return wavPath;
}

bool isOwnStill(const QString &link, const AssembleSettings &settings)
{
    const editor_render::Settings render{.baseUrl = settings.baseUrl, .uploadsDir = settings.uploadsDir};
    return !link.isEmpty() && !editor_render::allowedAssetPath(link, render).isEmpty();
}

// The captions one after the other over the scene, each on screen for its share of the words.
QJsonArray timedCaptions(const QStringList &captions, double seconds)
{
    qsizetype letters = 0;
    for (const auto &caption : captions)
        letters += caption.size();
    QJsonArray timed;
    double from = 0;
    qsizetype shown = 0;
    for (qsizetype i = 0; i < captions.size(); ++i) {
        shown += captions.at(i).size();
        // Captions of 30 and 10 letters over 8 seconds run from 0 to 6 and from 6 to 8. The last
        // one ends exactly at `seconds`, so rounding cannot leave a gap at the scene's end.
        const double to = i + 1 == captions.size() ? seconds : seconds * double(shown) / double(qMax<qsizetype>(letters, 1));
        timed.append(QJsonObject{{u"text"_s, captions.at(i)},
                                 {u"start_time"_s, from},
                                 {u"end_time"_s, to},
                                 {u"position"_s, u"bottom"_s}});
        from = to;
    }
    return timed;
}

} // namespace

Assembled assemble(const QJsonArray &scenes, const AssembleSettings &settings, const QList<int> &repaint)
{
    if (scenes.isEmpty())
        throw std::runtime_error("The plan has no scenes to build.");
    const QDir uploads(settings.uploadsDir);
    const auto speech = settings.speechProgram.isEmpty() ? QStandardPaths::findExecutable(u"espeak-ng"_s)
                                                         : QStandardPaths::findExecutable(settings.speechProgram);
    Assembled result;
    if (speech.isEmpty())
        result.notes.append(u"Narration left silent: espeak-ng is not installed on the server."_s);

    QStringList spoken;
    QJsonArray clips;
    const auto cleanUp = [&spoken] {
        for (const auto &path : spoken)
            QFile::remove(path);
    };
    try {
        for (qsizetype i = 0; i < scenes.size(); ++i) {
            // Asked before each scene, as painting a picture is given no stop callback of its own.
            if (settings.stopRequested && settings.stopRequested())
                throw std::runtime_error("The build was stopped.");
            auto scene = scenes.at(i).toObject();
            const int number = scene.value(u"scene_num"_s).toInt();
            auto still = scene.value(u"asset_url"_s).toString();
            if (repaint.contains(number) || !isOwnStill(still, settings)) {
                // A repainted scene gets a new picture: its version goes into the prompt.
                const int version = scene.value(u"version"_s).toInt(0);
                const QString prompt = scene.value(u"visual_prompt"_s).toString() + u" #"_s + QString::number(version);
                still = picture::store(settings.uploadsDir, settings.baseUrl, prompt,
                                       settings.stillSize.isEmpty() ? defaultStillSize : settings.stillSize);
                // The new link is stored in the scene so that the caller can keep it and a later
                // build can reuse the still.
                scene.insert(u"asset_url"_s, still);
            }
            const auto narration = scene.value(u"narration"_s).toString();
            const auto audio = speak(speech, narration, uploads, settings);
            if (!audio.isEmpty()) {
                spoken.append(audio);
                result.narrated = true;
            }
            // A missing duration counts as 6 seconds, and one of 0.2 is raised to 0.5.
            const double seconds = qMax(minSeconds, scene.value(u"duration_sec"_s).toDouble(6.0));
            // A plan of one scene gets both fades, being first and last at once.
            QJsonObject clip{{u"asset_url"_s, still},
                             {u"order"_s, int(i)},
                             {u"trim_end_seconds"_s, seconds},
                             {u"fade_in"_s, i == 0},
                             {u"fade_out"_s, i == scenes.size() - 1}};
            if (!audio.isEmpty())
                clip.insert(u"audio_url"_s, audio);
            // Captions come from the text, not from the audio, so a scene without speech still
            // shows its narration.
            if (settings.captions && !narration.trimmed().isEmpty())
                clip.insert(u"text_overlays"_s, timedCaptions(captionsOf(narration), seconds));
            clips.append(clip);
            // Marked before the render, yet the caller sees it only when the render succeeds,
            // because a failure throws and `result` is lost.
            scene.insert(u"status"_s, u"done"_s);
            result.scenes.append(scene);
        }
        const editor_render::Settings render{.baseUrl = settings.baseUrl, .uploadsDir = settings.uploadsDir,
                                             .timeLimit = settings.timeLimit, .stopRequested = settings.stopRequested};
        const auto rendered = editor_render::render(clips, render);
        result.fileName = rendered.fileName;
        result.durationSeconds = rendered.durationSeconds;
        result.notes.append(rendered.notes);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
    return result;
}

} // namespace backend::long_form
