/*
 * Builds the JSON body of a render from a timeline project, makes each clip's media reachable for
 * the backend, and posts the job. withStoredMedia comes first: it swaps local links for what the
 * upload function returns and throws on links it can't use. start then runs the resulting project
 * through requestBody and returns the job id from the answer. requestBody copies asset links as
 * they stand, so a project that skipped the first step would send local paths. Hidden lanes are
 * left out by both steps.
 */
#include "Timeline/timeline_render.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace timeline_render {

namespace {

// The order lanes are drawn in, bottom first; the backend lays them in the order sent.
constexpr TrackType kDrawOrder[] = {TrackType::video, TrackType::bRoll, TrackType::audio, TrackType::music,
                                    TrackType::caption};

// Gives the "kind" text a lane carries in the request. The switch has no default, so a compiler
// can warn when a track type is added without a text; the last return only serves values outside
// the enum.
QString kindOf(TrackType type)
{
    switch (type) {
    case TrackType::video: return u"video"_s;
    case TrackType::bRoll: return u"broll"_s;
    case TrackType::audio: return u"audio"_s;
    case TrackType::music: return u"music"_s;
    case TrackType::caption: return u"caption"_s;
    }
    return u"video"_s;
}

QJsonObject timing(const TimelineClip &clip)
{
    return {{u"start"_s, clip.timelineStart}, {u"duration"_s, clip.timelineDuration}};
}

// Shared by caption lanes and by text overlays on picture clips, so both reach the backend in one
// shape. Start is in timeline seconds, not relative to a clip, and an empty position becomes
// "bottom".
QJsonObject caption(const QString &text, const QString &position, double start, double duration)
{
    return {{u"start"_s, start},
            {u"duration"_s, duration},
            {u"text"_s, text},
            {u"position"_s, position.isEmpty() ? u"bottom"_s : position}};
}

// A Windows path such as C:/clips/a.mp4 holds ":/" but not "://", so it still counts as local.
bool isLocalPath(const QString &link)
{
    if (link.startsWith(u"file://"_s))
        return true;
    return QDir::isAbsolutePath(link) && !link.contains(u"://"_s);
}

// Joins the action, the status and the backend's own detail, as in "Failed to queue the render
// (500): ...", with a general sentence when the answer has no detail.
AppError failure(const QString &what, const backend_request::Answer &answer)
{
    return AppError(what + u" ("_s + QString::number(answer.status) + u"): "_s
                    + backend_request::detailOf(answer).value_or(u"the server could not complete the request."_s));
}

} // namespace

QJsonObject requestBody(const TimelineProject &project)
{
    QJsonArray lanes;
    // Text overlays of picture clips, drawn with the caption lanes.
    QJsonArray overlays;
    // The outer loop runs over types, so lanes are grouped by draw order whatever their order in
    // the project; lanes of one type keep their project order.
    for (const TrackType type : kDrawOrder) {
        for (const TimelineTrack &track : project.tracks) {
            if (track.type != type || !track.isVisible)
                continue;
            QJsonArray clips;
            for (const TimelineClip &clip : track.clips) {
                if (type == TrackType::caption) {
                    // A caption clip shows its overlay text, or its title when the overlay is
                    // missing or empty.
                    const QString text = clip.textOverlay && !clip.textOverlay->text.isEmpty() ? clip.textOverlay->text
                                                                                                : clip.title;
                    clips.append(caption(text, clip.textOverlay ? clip.textOverlay->position : QString(),
                                         clip.timelineStart, clip.timelineDuration));
                    continue;
                }
                QJsonObject json = timing(clip);
                json.insert(u"asset_url"_s, clip.assetUrl);
                json.insert(u"trim_in"_s, clip.sourceTrimIn);
                json.insert(u"volume"_s, clip.volume);
                json.insert(u"fade_in"_s, clip.fadeIn);
                json.insert(u"fade_out"_s, clip.fadeOut);
                clips.append(json);
                if (clip.textOverlay && !clip.textOverlay->text.trimmed().isEmpty()) {
                    const TextOverlay &overlay = *clip.textOverlay;
                    // Overlay times count from the clip's start and are cut to its length. For a
                    // clip at 10 s lasting 4 s, an overlay from 1 to 9 gives from 1 and to 4, sent
                    // as start 11, duration 3. An overlay without an end runs to the clip's end.
                    const double from = std::clamp(overlay.startTime, 0.0, clip.timelineDuration);
                    const double to = std::clamp(overlay.endTime.value_or(clip.timelineDuration), from,
                                                 clip.timelineDuration);
                    // An overlay that ends before it starts was clamped to zero length above and
                    // is dropped here.
                    if (to > from)
                        overlays.append(caption(overlay.text, overlay.position, clip.timelineStart + from, to - from));
                }
            }
            lanes.append(QJsonObject{{u"kind"_s, kindOf(type)},
                                     {u"name"_s, track.name},
                                     {u"volume"_s, track.isMuted ? 0.0 : track.volume},
                                     {u"clips"_s, clips}});
        }
    }
    // Added after the other lanes, so overlay text is laid over the pictures and follows the
    // caption lanes.
    if (!overlays.isEmpty())
        lanes.append(QJsonObject{{u"kind"_s, u"caption"_s}, {u"name"_s, u"Clip text"_s}, {u"clips"_s, overlays}});
    const QSize frame = timeline::frameSize(project.aspectRatio);
    return {{u"title"_s, project.title},
            {u"width"_s, frame.width()},
            {u"height"_s, frame.height()},
            {u"duration"_s, project.totalDuration()},
            {u"lanes"_s, lanes}};
}

// Takes the project and the upload function by value, so both stay alive in the coroutine while it
// is suspended on an upload.
QCoro::Task<TimelineProject> withStoredMedia(TimelineProject project, Uploader upload)
{
    const QString ownBase = ApiConfig::baseUrl();
    QHash<QString, QString> uploaded;
    for (TimelineTrack &track : project.tracks) {
        if (!track.isVisible || track.type == TrackType::caption)
            continue;
        for (TimelineClip &clip : track.clips) {
            const QString link = clip.assetUrl;
            if (isLocalPath(link)) {
                // The backend never opens the user's paths: the file goes up first.
                const QString path = link.startsWith(u"file://"_s) ? QUrl(link).toLocalFile() : link;
                if (!uploaded.contains(path))
                    uploaded.insert(path, co_await upload(path));
                clip.assetUrl = uploaded.value(path);
                continue;
            }
            // The added slash makes the match end at a path boundary; without it, a longer address
            // that merely begins with the same text would pass. With no base set, no link can be
            // recognised as the backend's own.
            if (ownBase.isEmpty() || !link.startsWith(ownBase + u'/'))
                throw AppError(u"\"%1\" on %2 has no usable media: only local files and the studio's own media "
                               "can be rendered."_s.arg(clip.title, track.name));
        }
    }
    co_return project;
}

QCoro::Task<QString> start(TimelineProject project, std::optional<QString> workspaceId)
{
    QJsonObject body = requestBody(project);
    // The key is left out entirely when there is no workspace, rather than sent empty.
    if (workspaceId)
        body.insert(u"workspace_id"_s, *workspaceId);
    const backend_request::Request request{.method = "POST", .path = u"/editor/timeline/render"_s, .body = body,
                                           .headers = backend_request::HeaderSet::Plain};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw failure(u"Failed to queue the render"_s, answer);
    co_return answer.textAt(u"job_id"_s);
}

} // namespace timeline_render
