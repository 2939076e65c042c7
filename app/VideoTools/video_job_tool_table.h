#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// The values in which the video job tools differ, one column per tool, and the rules of the
// common flow that read them. Nothing here knows a widget: the pages and the tests share it.
namespace video_job_tool {

enum class JobStatus { idle, submitting, queued, processing, completed, failed };

// Busy while a request or a job runs: the start button stays locked.
bool isBusy(JobStatus status);

// What a "processing" update shows, chosen by the progress before it: the first stage whose
// bound lies above the progress. "%1" in a message stands for the tool's detail (the preset,
// the target ratio).
struct ProgressStage {
    int below = 101;
    QString message{};
    std::optional<int> progressTo{};   // set the progress to this; otherwise the step rule runs
};

// One tool's column of the table. Texts with "%1" take the value named beside them.
struct ToolColumn {
    QString screen{};
    QString path{};                 // backend path of the submission
    QString emptyLinkText{};
    bool webSchemeOnly = true;      // the link must be http or https
    std::chrono::milliseconds timeout{30000};
    QString submittingMessage{};    // with 10 %
    QString signedOutText{};
    QString queuedMessage{};        // with 20 %, once the answer names a job
    QString httpFailureText{};      // %1: the status code
    QString transportFailureText{}; // %1: the error's text
    bool stripsException = true;    // the transport text loses its first "Exception: "
    QStringList finishedStatuses{};
    QString otherStatusMessage{};
    std::optional<int> otherStatusProgress{};   // none keeps the progress
    QList<ProgressStage> processingStages{};
    // Picks the processing message itself when set (options of a tool, given as the detail,
    // decide it); the stages still give the progress.
    std::function<QString(int progress, const QString &detail)> processingMessage{};
    QString jobFailureFallback{};
    QString completionMessage{};    // with 100 %
    bool resultIsJson = false;      // the result text may be a JSON object of links
    bool previewLoops = false;      // the preview loops and starts playing once loaded
    QString openFailureText{};      // %1: the error's text
    QString copyConfirmation{};
    int copyConfirmationMs = 4000;
    QString resetTooltip{};         // empty: no refresh icon in the top bar
    bool resetKeepsProgressMessage = false;
    bool formAlwaysShown = false;   // the form stays above the cards in every status
};

const ToolColumn &kineticCaptions();
const ToolColumn &repurposing();
const ToolColumn &dubbing();
const ToolColumn &ghostEditing();

// The automatic editing tool's processing message, by the progress before the update and the
// modules that are on.
QString ghostEditMessage(int progress, bool removeSilence, bool autoZoom, bool addSfx);
// The modules as the detail of the automatic editing tool's messages, and back.
QString ghostEditDetail(bool removeSilence, bool autoZoom, bool addSfx);

// How an update of the followed job ends or moves the run.
enum class UpdateKind { finished, failed, processing, other };
UpdateKind classify(const ToolColumn &tool, const QString &status);

struct Progress {
    int percent = 0;
    QString message{};
};
// The progress card after a "processing" update, from the progress before it.
Progress processingUpdate(const ToolColumn &tool, int progress, const QString &detail);
// The step rule: 15 more, at least 35, at most 92.
int stepProgress(int progress);

// The failure text of an answer other than 200, when it carries no detail.
QString httpFailure(const ToolColumn &tool, int status);
// The failure text of a transport error with its raw text.
QString transportFailure(const ToolColumn &tool, const QString &errorText);

// The links a finished caption job hands back. A JSON object gives its three links; a text that
// is not JSON is the video link itself; any other JSON gives none.
struct ResultLinks {
    QString video{};
    QString srt{};
    QString vtt{};
};
ResultLinks resultLinks(const QString &resultText, bool resultIsJson);

// A sample clip's link: the path on the sample host, a build setting that defaults to the
// backend, which makes the clips itself.
QString sampleLink(const QString &path);
// The sample clip the dubbing and automatic editing tools offer.
inline constexpr char16_t sampleClipPath[] = u"/gtv-videos-bucket/sample/ForBiggerBlazes.mp4";

// The first 18 characters of a job id (all of a shorter one) and "...".
QString shortJobId(const QString &jobId);

// The largest upload the backend takes (its limit for a video).
inline constexpr qint64 maxUploadBytes = qint64(200) * 1024 * 1024;
// How long an upload may make no progress before it is given up.
inline constexpr std::chrono::milliseconds uploadInactivity{60000};

// "12.0 MB": the byte count in MiB with one decimal.
QString megabytes(qint64 bytes);

} // namespace video_job_tool
