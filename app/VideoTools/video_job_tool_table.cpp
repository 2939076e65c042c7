/*
 * Holds the settings of the four video job tools and the rules that turn them into status texts,
 * progress values and result links. Each accessor builds its column on the first call and hands
 * out the same constant object from then on. classify() sorts a job status; for a job being
 * processed, processingUpdate() takes the progress before the update and gives the next percent
 * and message. resultLinks() reads the text a finished job hands back. Apart from the columns
 * nothing is kept between calls, so the caller carries the progress from one update to the next.
 */
#include "VideoTools/video_job_tool_table.h"

#include "Services/Backend/api_config.h"
#include "build_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace video_job_tool {

namespace {

// The backend ends its jobs as "completed"; a tool that waited for "done" alone would follow a
// finished job for ever, so every tool takes both.
const QStringList kFinished{u"done"_s, u"completed"_s};

// Fields not set here keep the defaults of ToolColumn; with no resetTooltip, this tool has no
// refresh icon in the top bar.
ToolColumn makeKineticCaptions()
{
    ToolColumn c;
    c.screen = u"KineticCaptionsPage"_s;
    c.path = u"/captions/generate"_s;
    c.emptyLinkText = u"Please enter a video URL to caption."_s;
    // Unlike the other three tools, this one is not limited to http and https links.
    c.webSchemeOnly = false;
    c.timeout = 45s;
    c.submittingMessage = u"Submitting video to Remotion caption pipeline..."_s;
    c.signedOutText = u"Please sign in to burn kinetic captions."_s;
    c.queuedMessage = u"Caption job queued. Awaiting transcription worker..."_s;
    c.httpFailureText = u"Caption generation failed (HTTP %1). Please try again."_s;
    c.transportFailureText = u"Connection error: %1. Please verify network and backend connectivity."_s;
    // The error's text goes into the message as it came, with any "Exception: " left in.
    c.stripsException = false;
    c.finishedStatuses = kFinished;
    c.otherStatusMessage = u"Queued in worker pipeline..."_s;
    // A status of the "other" kind moves the bar to 25, just past the 20 of the queued step; the
    // other tools leave the progress where it is.
    c.otherStatusProgress = 25;
    // Each stage sets its own percent, so the step rule has no say here. From 20 the updates give
    // 45, 75 and 90; each value equals the bound of its stage, which makes the next update pick
    // the next one. At 90 the last stage matches again and the bar rests there until the job ends.
    c.processingStages = {
        {45, u"Transcribing phonemes with Gemini speech analysis..."_s, 45},
        {75, u"Generating dynamic kinetic typography with %1 preset..."_s, 75},
        {101, u"Compositing active word pop and exporting video deliverables..."_s, 90},
    };
    c.jobFailureFallback = u"Caption rendering failed in Remotion pipeline."_s;
    c.completionMessage = u"Kinetic captions successfully burned!"_s;
    c.resultIsJson = true;
    c.previewLoops = true;
    c.openFailureText = u"Could not open link: %1"_s;
    c.copyConfirmation = u"Video URL copied to clipboard."_s;
    c.copyConfirmationMs = 2000;
    c.resetKeepsProgressMessage = true;
    c.formAlwaysShown = true;
    return c;
}

ToolColumn makeRepurposing()
{
    ToolColumn c;
    c.screen = u"RepurposeVideoPage"_s;
    c.path = u"/repurposer/generate-shorts"_s;
    c.emptyLinkText = u"Please enter a YouTube or podcast video URL."_s;
    c.timeout = 30s;
    c.submittingMessage = u"Submitting video to repurposing pipeline..."_s;
    c.signedOutText = u"Please sign in to repurpose videos into Shorts."_s;
    c.queuedMessage = u"Job queued in background video worker..."_s;
    c.httpFailureText = u"Failed to start repurposing (HTTP %1). Please try again."_s;
    c.transportFailureText = u"Network error: %1"_s;
    c.finishedStatuses = kFinished;
    c.otherStatusMessage = u"Waiting in GPU worker pipeline..."_s;
    // No stage sets a percent, so the step rule moves the bar: from 20 it goes to 35, 50, 65, 80
    // and 92. The message follows the progress before the update, so 20 and 35 show the first
    // text, 50 and 65 the second, 80 and 92 the third.
    c.processingStages = {
        {40, u"Downloading source stream via yt-dlp..."_s, {}},
        {70, u"Extracting high-retention moments via Whisper transcription..."_s, {}},
        {101, u"Cropping to %1 & burning dynamic captions..."_s, {}},
    };
    c.jobFailureFallback = u"Video repurposing failed during video highlight extraction."_s;
    c.completionMessage = u"Shorts generation complete! Ready to view."_s;
    c.openFailureText = u"Could not open video URL in external browser."_s;
    c.copyConfirmation = u"Short video link copied to clipboard!"_s;
    c.resetTooltip = u"Repurpose Another Video"_s;
    return c;
}

ToolColumn makeDubbing()
{
    ToolColumn c;
    c.screen = u"DubbingPage"_s;
    c.path = u"/dubbing/generate"_s;
    c.emptyLinkText = u"Please enter a video URL to dub."_s;
    c.timeout = 30s;
    c.submittingMessage = u"Submitting video to dubbing pipeline..."_s;
    c.signedOutText = u"Please sign in to dub your video."_s;
    c.queuedMessage = u"Job queued in background rendering cluster..."_s;
    c.httpFailureText = u"Failed to queue dubbing (HTTP %1). Please try again."_s;
    c.transportFailureText = u"Network error: %1"_s;
    c.finishedStatuses = kFinished;
    c.otherStatusMessage = u"Waiting in GPU worker pipeline..."_s;
    // One stage with the bound 101 covers 0 to 100: the text stays the same while the step rule
    // moves the bar.
    c.processingStages = {{101, u"Extracting audio, cloning voice, and running lip-sync..."_s, {}}};
    c.jobFailureFallback = u"Dubbing job failed during neural speech synthesis."_s;
    c.completionMessage = u"Dubbing complete! Video ready."_s;
    c.openFailureText = u"Could not open video URL in external browser."_s;
    c.copyConfirmation = u"Dubbed video link copied to clipboard!"_s;
    c.resetTooltip = u"Dub Another Video"_s;
    return c;
}

ToolColumn makeGhostEditing()
{
    ToolColumn c;
    c.screen = u"GhostEditorPage"_s;
    c.path = u"/ghost-editor/process"_s;
    c.emptyLinkText = u"Please enter a video URL to process."_s;
    c.timeout = 30s;
    c.submittingMessage = u"Submitting footage to Ghost Editor pipeline..."_s;
    c.signedOutText = u"Please sign in to run Ghost Editor."_s;
    c.queuedMessage = u"Queued in worker rendering queue..."_s;
    c.httpFailureText = u"Failed to process video (HTTP %1). Please try again."_s;
    c.transportFailureText = u"Network error: %1"_s;
    c.finishedStatuses = kFinished;
    c.otherStatusMessage = u"Waiting in GPU worker pipeline..."_s;
    // The detail is the word list made by ghostEditDetail(), so the words here and there must stay
    // the same. An empty detail matches no word and counts as all modules off. This column has no
    // stages; its percent comes from the step rule alone.
    c.processingMessage = [](int progress, const QString &detail) {
        const auto on = detail.split(u' ');
        return ghostEditMessage(progress, on.contains(u"silence"_s), on.contains(u"zoom"_s), on.contains(u"sfx"_s));
    };
    c.jobFailureFallback = u"Ghost editing failed during video assembly."_s;
    c.completionMessage = u"Ghost editing complete! Video ready."_s;
    c.openFailureText = u"Could not open video in external browser."_s;
    c.copyConfirmation = u"Edited video link copied to clipboard!"_s;
    c.resetTooltip = u"Edit Another Video"_s;
    return c;
}

} // namespace

// The page keeps its column by reference, so the column has to outlive every page; a static local
// does, and it is built just once even if threads race for the first call.
const ToolColumn &dubbing()
{
    static const ToolColumn column = makeDubbing();
    return column;
}

const ToolColumn &ghostEditing()
{
    static const ToolColumn column = makeGhostEditing();
    return column;
}

// A module that is off is passed over, and the next one that is on speaks for it: at 20 with only
// zoom on, the zoom text shows. The sound effect text has no upper bound, so the finalizing text
// appears only when that module is off.
QString ghostEditMessage(int progress, bool removeSilence, bool autoZoom, bool addSfx)
{
    if (removeSilence && progress < 40)
        return u"Running silence detection (VAD) & cutting dead air..."_s;
    if (autoZoom && progress < 70)
        return u"Aligning transcript & keyframing 1.15x zooms..."_s;
    if (addSfx)
        return u"Layering whoosh and pop sound effect accents..."_s;
    return u"Finalizing multi-layer video assembly..."_s;
}

QString ghostEditDetail(bool removeSilence, bool autoZoom, bool addSfx)
{
    QStringList on;
    if (removeSilence)
        on << u"silence"_s;
    if (autoZoom)
        on << u"zoom"_s;
    if (addSfx)
        on << u"sfx"_s;
    return on.join(u' ');
}

bool isBusy(JobStatus status)
{
    return status == JobStatus::submitting || status == JobStatus::queued || status == JobStatus::processing;
}

const ToolColumn &kineticCaptions()
{
    static const ToolColumn column = makeKineticCaptions();
    return column;
}

const ToolColumn &repurposing()
{
    static const ToolColumn column = makeRepurposing();
    return column;
}

// Statuses are compared exactly, including case. A status not known here becomes "other", not a
// failure.
UpdateKind classify(const ToolColumn &tool, const QString &status)
{
    if (tool.finishedStatuses.contains(status))
        return UpdateKind::finished;
    if (status == u"failed"_s)
        return UpdateKind::failed;
    if (status == u"processing"_s)
        return UpdateKind::processing;
    return UpdateKind::other;
}

// 10 gives 35, 50 gives 65 and 85 gives 92. The cap keeps the bar below the 100 that belongs to
// completion; an input above 92 also comes back as 92.
int stepProgress(int progress)
{
    return std::clamp(progress + 15, 35, 92);
}

Progress processingUpdate(const ToolColumn &tool, int progress, const QString &detail)
{
    // The first match wins, so the stages must be listed with rising bounds; a low bound after a
    // higher one would not be reached.
    const auto stage = std::find_if(tool.processingStages.cbegin(), tool.processingStages.cend(),
                                    [progress](const ProgressStage &s) { return progress < s.below; });
    Progress next{progress, {}};
    if (stage != tool.processingStages.cend()) {
        // The check for "%1" matters because arg() on a text without a place marker logs a
        // warning.
        next.message = stage->message.contains(u"%1"_s) ? stage->message.arg(detail) : stage->message;
        next.percent = stage->progressTo.value_or(stepProgress(progress));
    } else {
        // Reached when the tool has no stages or the progress lies at or above the last bound; the
        // message is then empty unless the tool picks its own below.
        next.percent = stepProgress(progress);
    }
    // Replaces just the text. It is given the progress before the update, not the percent worked
    // out above.
    if (tool.processingMessage)
        next.message = tool.processingMessage(progress, detail);
    return next;
}

QString httpFailure(const ToolColumn &tool, int status)
{
    return tool.httpFailureText.arg(status);
}

QString transportFailure(const ToolColumn &tool, const QString &errorText)
{
    QString text = errorText;
    // Cuts the first "Exception: ", 11 characters with its space, wherever it stands: "Exception:
    // timed out" becomes "timed out".
    if (tool.stripsException) {
        const auto at = text.indexOf(u"Exception: "_s);
        if (at >= 0)
            text.remove(at, 11);
    }
    return tool.transportFailureText.arg(text);
}

ResultLinks resultLinks(const QString &resultText, bool resultIsJson)
{
    ResultLinks links;
    if (resultText.isEmpty())
        return links;
    if (!resultIsJson) {
        links.video = resultText;
        return links;
    }
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(resultText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // Not JSON at all: the text is the link itself. A bare number or text is JSON that is
        // not an object, and gives no link.
        QJsonParseError wrapped;
        // The parser takes only an object or an array at the top level, so a lone value is tested
        // inside brackets. "42" becomes "[42]", a list of one, and gives no link; a plain web
        // address does not parse and is taken as the link. The size check catches text such as
        // "1,2", which parses as two items and so is not a single value.
        const auto list = QJsonDocument::fromJson(u"[%1]"_s.arg(resultText).toUtf8(), &wrapped);
        if (wrapped.error != QJsonParseError::NoError || list.array().size() != 1)
            links.video = resultText;
        return links;
    }
    if (!document.isObject())
        return links;
    const auto object = document.object();
    // A missing key, null, boolean or nested value gives an empty link, while a number is turned
    // into its text.
    const auto text = [&object](const char *key) {
        const auto value = object.value(QLatin1StringView(key));
        if (value.isString())
            return value.toString();
        if (value.isDouble())
            return QString::number(value.toDouble());
        return QString();
    };
    links.video = text("video_url");
    links.srt = text("srt_url");
    links.vtt = text("vtt_url");
    return links;
}

QString sampleLink(const QString &path)
{
    QString host = QString::fromUtf8(build_settings::sampleMediaUrl);
    if (host.isEmpty())
        host = ApiConfig::baseUrl();
    // The path brings its own leading slash, so all trailing ones of the host go; otherwise the
    // link would hold a double slash.
    while (host.endsWith(u'/'))
        host.chop(1);
    return host + path;
}

QString shortJobId(const QString &jobId)
{
    return jobId.left(18) + u"..."_s;
}

// Divides by 1024 * 1024, the unit maxUploadBytes is built from, so that limit of 209715200 bytes
// reads "200.0 MB".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + u" MB"_s;
}

} // namespace video_job_tool
