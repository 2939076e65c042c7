/*
 * Saves editor projects, renders them and whole timelines to video, and serves the media involved.
 * Request bodies are rebuilt member by member into new objects, so projects and job inputs carry
 * known keys with checked values. A render route starts a job and answers at once with its id;
 * renderClips or renderLanes does the work on a worker thread and finishRender turns the file name
 * into a link. For a project, recordRenderEnd also writes the outcome back, and the status route
 * follows the project's last_job_id to the job. The links lead to the renders route, which sends
 * whole files or byte ranges.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "jobs/editor_render.h"
#include "jobs/editor_samples.h"
#include "jobs/job_engine.h"
#include "routes/multipart_form.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/editor_project_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Ties the registration of a job kind to the start of its jobs; both sides have to use the same
// name.
const QString renderFeature = u"editor_render"_s;
const QString timelineFeature = u"timeline_render"_s;
// Lanes of kind caption carry text and a position, the other kinds an asset_url; timelineOf makes
// that split, so a new kind without media needs a branch there.
const QStringList laneKinds = {u"video"_s, u"broll"_s, u"audio"_s, u"music"_s, u"caption"_s};
constexpr int maxLanes = 20;
// Holds for width and height alike, so 1920 by 1080 and 1080 by 1920 both fit.
constexpr int maxFrameSide = 1920;
constexpr double maxTimelineSeconds = 600;
// Counts the clips of a project, and for a timeline the clips of all its lanes together.
constexpr int maxClips = 100;
constexpr int maxTitleLength = 200;
constexpr int maxIdLength = 100;
constexpr int maxAssetUrlLength = 2048;
constexpr int maxCaptionLength = 500;
// 86,400 seconds, far above the 600 of a timeline, because trims are positions within a source,
// which may be much longer than the part used.
constexpr double maxSeconds = 24 * 3600;
constexpr std::chrono::minutes renderTimeLimit{10};

QList<jobs::Stage> renderStages()
{
    using std::chrono::milliseconds;
    return {
        {u"queued"_s, u"Queued"_s, milliseconds{300}},
        {u"preparing"_s, u"Fetching clips"_s, milliseconds{500}},
        {u"rendering"_s, u"Rendering clips"_s, milliseconds{700}},
        {u"encoding"_s, u"Encoding MP4"_s, milliseconds{500}},
    };
}

// On a worker thread: the render itself, from the clips the job was started with.
QJsonValue renderClips(const QJsonObject &input, const jobs::Workshop &workshop)
{
    // The stop callback holds its own copy of the workshop, so it does not depend on how long the
    // parameter lives.
    const editor_render::Settings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                           .timeLimit = renderTimeLimit,
                                           .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto result = editor_render::render(input.value(u"clips"_s).toArray(), settings);
    // These members travel on through finishRender to the status answer, which looks for the same
    // names; notes is left out when there are none.
    QJsonObject rendered{{u"file_name"_s, result.fileName}, {u"duration_seconds"_s, result.durationSeconds}};
    if (!result.notes.isEmpty())
        rendered.insert(u"notes"_s, QJsonArray::fromStringList(result.notes));
    return rendered;
}

// On a worker thread: every lane of a multi-track timeline composited into one video.
QJsonValue renderLanes(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const editor_render::Settings settings{.baseUrl = workshop.baseUrl, .uploadsDir = workshop.uploadsDir,
                                           .timeLimit = renderTimeLimit,
                                           .stopRequested = [workshop] { return workshop.stopRequested(); }};
    // Takes the whole input, since timelineOf has already put frame size, length and lanes into
    // one object.
    const auto result = editor_render::renderTimeline(input, settings);
    return QJsonObject{{u"file_name"_s, result.fileName}, {u"duration_seconds"_s, result.durationSeconds}};
}

// Runs on what a work function returned. Taking file_name out moves it from the result into the
// link: a.mp4 with 12 seconds leaves a result of duration_seconds 12 and a link ending in
// /editor/renders/a.mp4.
jobs::Outcome finishRender(ServerContext &context, const QJsonObject &, const QJsonValue &worked)
{
    auto summary = worked.toObject();
    const auto fileName = summary.take(u"file_name"_s).toString();
    return {.result = summary, .resultUrl = QString(context.baseUrl + u"/editor/renders/"_s + fileName)};
}

// The project shows how its latest render ended as soon as it has.
void recordRenderEnd(ServerContext &context, const QJsonObject &job)
{
    // The render route puts project_id into the job's input for this step. Timeline jobs have
    // none, which is why their kind is registered without this hook.
    const auto projectId = job.value(u"input"_s).toObject().value(u"project_id"_s).toString();
    const auto status = job.value(u"status"_s).toString();
    // A project calls a completed job "rendered"; any other final status is stored under the job's
    // own word.
    EditorProjectStore(context.database)
        .finishRender(projectId, job.value(u"id"_s).toString(), status == u"completed"_s ? u"rendered"_s : status,
                      job.value(u"result_url"_s).toString(), context.clock.now());
}

QString projectId(const RequestContext &request)
{
    // Built once and reused. An id that does not fit gets the same answer as a project that does
    // not exist.
    static const QRegularExpression pattern(u"^[A-Za-z0-9_-]{1,%1}$"_s.arg(maxIdLength));
    const auto id = request.param(u"id"_s);
    if (!pattern.match(id).hasMatch())
        throw HttpError::notFound(u"Project not found."_s);
    return id;
}

// Returns nothing for an absent or null member, so callers can tell "not given" from 0. As in the
// other checkers here, the code after refuse counts on it not returning.
std::optional<double> seconds(const QJsonObject &object, const QString &key, const QString &where)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > maxSeconds)
        refuse(u"%1: %2 must be a number of seconds from 0 to %3."_s.arg(where, key).arg(maxSeconds));
    return value.toDouble();
}

// Absent and null mean false, but a text such as "true" is refused instead of being read as false.
bool flag(const QJsonObject &object, const QString &key, const QString &where)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        refuse(u"%1: %2 must be true or false."_s.arg(where, key));
    return value.toBool();
}

QString boundedText(const QJsonObject &object, const QString &key, int maxLength, const QString &where)
{
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return u""_s;  // stored as an empty text, never as a missing value
    if (!value.isString())
        refuse(u"%1: %2 must be text."_s.arg(where, key));
    // The size counts UTF-16 units, so an emoji outside the basic plane takes two of the allowed
    // characters.
    if (value.toString().size() > maxLength)
        refuse(u"%1: %2 is longer than %3 characters."_s.arg(where, key).arg(maxLength));
    return value.toString();
}

QJsonObject overlayOf(const QJsonObject &overlay, const QString &where)
{
    // A missing start time becomes 0, whereas a missing end time is left out below, so that the
    // two cases stay apart for whoever reads the overlay.
    QJsonObject clean{{u"text"_s, boundedText(overlay, u"text"_s, maxCaptionLength, where)},
                      {u"start_time"_s, seconds(overlay, u"start_time"_s, where).value_or(0.0)}};
    if (const auto end = seconds(overlay, u"end_time"_s, where))
        clean.insert(u"end_time"_s, *end);
    const auto position = boundedText(overlay, u"position"_s, 40, where);
    // Any text of up to 40 characters is kept as the position; an empty or missing one becomes
    // "bottom".
    clean.insert(u"position"_s, position.isEmpty() ? u"bottom"_s : position);
    return clean;
}

// The type a stored video is served with, by its extension; empty for other names.
QByteArray videoTypeOf(const QString &name)
{
    // Keys are lower case because the suffix is lowered before the lookup: Clip.MP4 finds mp4. An
    // unknown suffix gives an empty type, which the renders route answers with 404.
    static const QHash<QString, QByteArray> types = {{u"mp4"_s, "video/mp4"},        {u"m4v"_s, "video/mp4"},
                                                     {u"mov"_s, "video/quicktime"}, {u"webm"_s, "video/webm"},
                                                     {u"mkv"_s, "video/x-matroska"}};
    return types.value(QFileInfo(name).suffix().toLower());
}

// A stored video, whole or the one byte range asked for. Players seek by asking for a range:
// given the whole file instead, a player that seeks back to the start after the end (a replay
// or a loop) gives the clip up as broken.
Response storedVideo(QFile &file, const QByteArray &type, const QByteArray &rangeHeader)
{
    const qint64 size = file.size();
    // Either number may be missing. "bytes=-" matches with both missing and is treated like no
    // range at all.
    static const QRegularExpression single(u"^bytes=(\\d*)-(\\d*)$"_s);
    const auto match = single.match(QString::fromLatin1(rangeHeader.trimmed()));
    // No range, or several (which no player asks for here): the whole file.
    if (!match.hasMatch() || (match.capturedLength(1) == 0 && match.capturedLength(2) == 0))
        return Response::bytes(file.readAll(), type).withHeader("Accept-Ranges", "bytes");
    // Both ends are inclusive. For a file of 1000 bytes, "bytes=200-" gives 200 to 999,
    // "bytes=-300" gives 700 to 999, and "bytes=900-5000" is cut to 900 to 999.
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.capturedLength(1) == 0) {
        // Asking for more bytes than the file has would make the start negative, so it stops at 0
        // and the whole file goes out as a range.
        first = qMax<qint64>(0, size - match.captured(2).toLongLong());   // the last n bytes
    } else {
        first = match.captured(1).toLongLong();
        if (match.capturedLength(2) > 0)
            last = qMin(last, match.captured(2).toLongLong());
    }
    // Reached by a start at or past the end, by a reversed range such as 500-400, and by any range
    // of an empty file. The size in the header tells the player what it may ask for.
    if (first >= size || first > last)
        return Response::empty(416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    file.seek(first);
    // The 1 is added because the last byte belongs to the range: 200 to 299 is 100 bytes.
    return Response::bytes(file.read(last - first + 1), type, 206)
        .withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                         + QByteArray::number(size));
}

// The clips as stored: only the keys the render knows, each of the right kind.
QJsonArray clipsOf(const QJsonObject &body)
{
    const auto value = body.value(u"clips"_s);
    // A project may be saved without clips; the render route is where an empty list is refused.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        refuse(u"clips must be a list of clips."_s);
    const auto array = value.toArray();
    if (array.size() > maxClips)
        refuse(u"A project holds at most %1 clips."_s.arg(maxClips));
    QJsonArray clips;
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Messages count clips from 1, while the loop counts from 0.
        const auto where = u"Clip %1"_s.arg(i + 1);
        if (!array.at(i).isObject())
            refuse(u"%1 must be an object."_s.arg(where));
        const auto clip = array.at(i).toObject();
        // A clip without an asset_url is accepted and stores an empty text, so a draft can be
        // saved before its media is chosen.
        QJsonObject clean{{u"asset_url"_s, boundedText(clip, u"asset_url"_s, maxAssetUrlLength, where)}};
        // The id is optional and is stored when it is not empty; it may be twice as long as a
        // project id.
        if (const auto id = boundedText(clip, u"id"_s, maxIdLength * 2, where); !id.isEmpty())
            clean.insert(u"id"_s, id);
        const auto order = clip.value(u"order"_s);
        if (!order.isUndefined() && !order.isNull() && !order.isDouble())
            refuse(u"%1: order must be a number."_s.arg(where));
        // A missing order becomes 0 and a fraction is cut off, so 2.7 is stored as 2.
        clean.insert(u"order"_s, static_cast<int>(order.toDouble()));
        // Each trim may stand alone. A missing one stays out of the stored clip instead of
        // becoming 0, since an end of 0 would mean something else than no end.
        const auto start = seconds(clip, u"trim_start_seconds"_s, where);
        const auto end = seconds(clip, u"trim_end_seconds"_s, where);
        if (start)
            clean.insert(u"trim_start_seconds"_s, *start);
        if (end)
            clean.insert(u"trim_end_seconds"_s, *end);
        // Compared when both are given. Equal values are refused too, because a clip from 5 to 5
        // has no length.
        if (start && end && *end <= *start)
            refuse(u"%1: trim_end_seconds must be after trim_start_seconds."_s.arg(where));
        clean.insert(u"fade_in"_s, flag(clip, u"fade_in"_s, where));
        clean.insert(u"fade_out"_s, flag(clip, u"fade_out"_s, where));
        // A missing or null overlay leaves the key out of the stored clip; any other value that is
        // not an object is refused.
        const auto overlay = clip.value(u"text_overlay"_s);
        if (overlay.isObject())
            clean.insert(u"text_overlay"_s, overlayOf(overlay.toObject(), where));
        else if (!overlay.isUndefined() && !overlay.isNull())
            refuse(u"%1: text_overlay must be an object."_s.arg(where));
        clips.append(clean);
    }
    return clips;
}

// A number of the body from min to max, or a refusal naming it.
double bounded(const QJsonObject &object, const QString &key, double min, double max, const QString &where)
{
    // Unlike seconds, this requires the member: an absent or null value is no number and is
    // refused. Callers with a default therefore test contains first.
    const auto value = object.value(key);
    if (!value.isDouble() || value.toDouble() < min || value.toDouble() > max)
        refuse(u"%1: %2 must be a number from %3 to %4."_s.arg(where, key).arg(min).arg(max));
    return value.toDouble();
}

// A multi-track timeline as the render takes it: only the keys it knows, each of the right kind.
QJsonObject timelineOf(const QJsonObject &body)
{
    const QString where = u"The timeline"_s;
    // The range is tested before the fraction is cut, so 1080.9 becomes 1080 and the result still
    // lies within 16 and 1920.
    QJsonObject clean{{u"width"_s, int(bounded(body, u"width"_s, 16, maxFrameSide, where))},
                      {u"height"_s, int(bounded(body, u"height"_s, 16, maxFrameSide, where))},
                      {u"duration"_s, bounded(body, u"duration"_s, 0.04, maxTimelineSeconds, where)}};
    // Lanes are required here, unlike the clips of a project, since a timeline is sent to be
    // rendered straight away.
    const auto lanes = body.value(u"lanes"_s);
    if (!lanes.isArray() || lanes.toArray().size() > maxLanes)
        refuse(u"lanes must be a list of at most %1 lanes."_s.arg(maxLanes));
    QJsonArray cleanLanes;
    // Runs on across lanes, so many lanes cannot get round the limit on clips.
    int clipCount = 0;
    for (const auto &laneValue : lanes.toArray()) {
        // Accepted lanes are appended before the next one is looked at, so the number kept so far
        // plus one is the position of this lane in the request.
        const auto laneWhere = u"Lane %1"_s.arg(cleanLanes.size() + 1);
        if (!laneValue.isObject())
            refuse(u"%1 must be an object."_s.arg(laneWhere));
        const auto lane = laneValue.toObject();
        const auto kind = boundedText(lane, u"kind"_s, 20, laneWhere);
        if (!laneKinds.contains(kind))
            refuse(u"%1: kind must be one of %2."_s.arg(laneWhere, laneKinds.join(u", "_s)));
        const auto clipsValue = lane.value(u"clips"_s);
        if (!clipsValue.isArray())
            refuse(u"%1: clips must be a list of clips."_s.arg(laneWhere));
        QJsonArray cleanClips;
        for (const auto &clipValue : clipsValue.toArray()) {
            const auto clipWhere = u"%1, clip %2"_s.arg(laneWhere).arg(cleanClips.size() + 1);
            // Counted before the test: the 100th clip passes and the next one is refused,
            // whichever lane it is in.
            if (++clipCount > maxClips)
                refuse(u"A timeline holds at most %1 clips."_s.arg(maxClips));
            if (!clipValue.isObject())
                refuse(u"%1 must be an object."_s.arg(clipWhere));
            const auto clip = clipValue.toObject();
            // Start and duration are each held to 600 seconds, while trim_in is a position in the
            // source and may go up to 86,400. Volume is 1 when absent, but a volume sent as null
            // is refused.
            QJsonObject cleanClip{{u"start"_s, bounded(clip, u"start"_s, 0, maxTimelineSeconds, clipWhere)},
                                  {u"duration"_s, bounded(clip, u"duration"_s, 0.04, maxTimelineSeconds, clipWhere)},
                                  {u"trim_in"_s, seconds(clip, u"trim_in"_s, clipWhere).value_or(0.0)},
                                  {u"volume"_s, clip.contains(u"volume"_s) ? bounded(clip, u"volume"_s, 0, 4, clipWhere) : 1.0},
                                  {u"fade_in"_s, flag(clip, u"fade_in"_s, clipWhere)},
                                  {u"fade_out"_s, flag(clip, u"fade_out"_s, clipWhere)}};
            if (kind == u"caption"_s) {
                cleanClip.insert(u"text"_s, boundedText(clip, u"text"_s, maxCaptionLength, clipWhere));
                // An empty position is passed on as it is, without the "bottom" that overlayOf
                // fills in.
                cleanClip.insert(u"position"_s, boundedText(clip, u"position"_s, 40, clipWhere));
            } else {
                cleanClip.insert(u"asset_url"_s, boundedText(clip, u"asset_url"_s, maxAssetUrlLength, clipWhere));
            }
            cleanClips.append(cleanClip);
        }
        // The lane gets a volume of its own beside those of its clips, also from 0 to 4 and 1 when
        // left out.
        cleanLanes.append(QJsonObject{
            {u"kind"_s, kind},
            {u"name"_s, boundedText(lane, u"name"_s, maxTitleLength, laneWhere)},
            {u"volume"_s, lane.contains(u"volume"_s) ? bounded(lane, u"volume"_s, 0, 4, laneWhere) : 1.0},
            {u"clips"_s, cleanClips}});
    }
    // Empty lanes are accepted one by one; the total is what must not be zero.
    if (clipCount == 0)
        refuse(u"The timeline has no clips to render."_s);
    clean.insert(u"lanes"_s, cleanLanes);
    return clean;
}

// What a project is saved from; clips are checked one by one below.
BodyFields projectFields()
{
    return {{field::name(u"workspace_id"_s), field::name(u"title"_s),
             field::list(u"clips"_s, limits::document)},
            limits::documentBody};
}

// The workspace named in the body; the routes check the caller's right to write in it.
QString workspaceOf(const QJsonObject &body)
{
    // A missing workspace gives an empty text, which the project render route replaces with the
    // project's own workspace.
    return boundedText(body, u"workspace_id"_s, maxIdLength, u"The project"_s);
}

// Reads a whole project, not a change to one: a title or clip list left out of the body comes out
// empty, with no sign that it was missing.
EditorProjectStore::Fields fieldsOf(const RequestContext &request)
{
    const auto body = request.jsonObject();
    EditorProjectStore::Fields fields;
    fields.workspaceId = workspaceOf(body);
    fields.title = boundedText(body, u"title"_s, maxTitleLength, u"The project"_s).trimmed();
    fields.clips = clipsOf(body);
    return fields;
}

// Returns a copy of the project or leaves with a 404, so callers can use the result without a
// test.
QJsonObject ownProject(ServerContext &context, const RequestContext &request, const QString &id)
{
    // Another user's project answers exactly as a missing one.
    const auto project = EditorProjectStore(context.database).find(id, request.user().uid);
    if (!project)
        throw HttpError::notFound(u"Project not found."_s);
    return *project;
}

} // namespace

void registerEditorRoutes(Router &router, ServerContext &context)
{
    // Renders of the user's own cuts, not AI work.
    jobs::JobEngine::registerKind(renderFeature, jobs::Kind{.stages = renderStages(), .work = renderClips,
                                                            .finish = finishRender, .ended = recordRenderEnd,
                                                            .keepsContent = true});
    // Shares stages and finishRender with project renders but has no ended step, because a
    // timeline belongs to no stored project.
    jobs::JobEngine::registerKind(timelineFeature, jobs::Kind{.stages = renderStages(), .work = renderLanes,
                                                              .finish = finishRender, .keepsContent = true});

    router.post(u"/editor/project"_s, projectFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto fields = fieldsOf(request);
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return Response::json(EditorProjectStore(context.database).save(id, request.user().uid, fields,
                                                                        context.clock.now()));
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    // Serves both update and creation: an id that nobody uses yet is saved under the name the
    // client chose.
    router.put(u"/editor/project/{id}"_s, projectFields(), withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto id = projectId(request);
        EditorProjectStore store(context.database);
        const auto uid = request.user().uid;
        // Without the exists test, an id that belongs to another user would look free and go on to
        // save. The answer does not reveal that it is taken.
        if (!store.find(id, uid) && store.exists(id))
            throw HttpError::notFound(u"Project not found."_s);
        const auto fields = fieldsOf(request);
        return Response::json(store.save(id, uid, fields, context.clock.now()));
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    const BodyFields renderBody{field::name(u"workspace_id"_s), field::name(u"output_format"_s)};
    router.post(u"/editor/project/{id}/render"_s, renderBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto id = projectId(request);
        const auto project = ownProject(context, request, id);
        const auto body = request.jsonObject();
        auto workspaceId = workspaceOf(body);
        if (workspaceId.isEmpty())
            workspaceId = project.value(u"workspace_id"_s).toString();
        // Leaving the format out means mp4, the one format accepted.
        const auto format = boundedText(body, u"output_format"_s, 20, u"The render"_s);
        if (!format.isEmpty() && format != u"mp4"_s)
            refuse(u"output_format must be \"mp4\"."_s);
        // The clips come from the saved project, not from the request, so edits have to be saved
        // before they can show in a render.
        const auto clips = project.value(u"clips"_s).toArray();
        if (clips.isEmpty())
            refuse(u"The project has no clips to render."_s);
        // The job gets its own copy of the clips, and project_id is what recordRenderEnd later
        // reads to find the project.
        const QJsonObject input{{u"project_id"_s, id}, {u"clips"_s, clips}};
        const auto title = project.value(u"title"_s).toString();
        const auto job = context.jobs.start(request.user().uid, workspaceId, renderFeature,
                                            title.isEmpty() ? u"Editor render"_s : title, input);
        const auto jobId = job.value(u"id"_s).toString();
        // Needs the job's id, so it can only follow the start of the job.
        EditorProjectStore(context.database).startRender(id, jobId, context.clock.now());
        return Response::json(QJsonObject{{u"job_id"_s, jobId}, {u"project_id"_s, id},
                                          {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    // A multi-track timeline rendered as a whole: every lane, its gaps, frame and length.
    const BodyFields timelineBody{{field::name(u"workspace_id"_s), field::text(u"title"_s, maxTitleLength),
                                   field::number(u"width"_s), field::number(u"height"_s), field::number(u"duration"_s),
                                   field::list(u"lanes"_s, limits::document)},
                                  limits::documentBody};
    router.post(u"/editor/timeline/render"_s, timelineBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspaceId = workspaceOf(body);
        const auto title = boundedText(body, u"title"_s, maxTitleLength, u"The timeline"_s).trimmed();
        // timelineOf runs while the arguments are built, before the call, so a refused timeline
        // starts no job. Nothing else is stored for it, and the client follows the render by the
        // job id.
        const auto job = context.jobs.start(request.user().uid, workspaceId, timelineFeature,
                                            title.isEmpty() ? u"Timeline render"_s : title, timelineOf(body));
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::Optional));

    router.get(u"/editor/project/{id}/status"_s, [&context](RequestContext &request) {
        const auto id = projectId(request);
        const auto project = ownProject(context, request, id);
        const auto jobId = project.value(u"last_job_id"_s).toString();
        // A conflict rather than a 404, so that a client can tell an unrendered project from a
        // missing one.
        if (jobId.isEmpty())
            throw HttpError::conflict(u"This project has not been rendered yet."_s);
        // Looked up with the user's id as well, as the project was.
        const auto job = context.jobs.find(jobId, request.user().uid);
        if (!job)
            throw HttpError::notFound(u"The project's render was not found."_s);
        const auto status = job->value(u"status"_s).toString();
        QJsonObject answer{
            {u"project_id"_s, id},
            {u"job_id"_s, jobId},
            {u"status"_s, status},
            {u"progress"_s, job->value(u"progress"_s)},
            {u"stage"_s, job->value(u"message"_s)},
            {u"result_url"_s, job->value(u"result_url"_s)},
            {u"error"_s, job->value(u"error"_s)},
            {u"updated_at"_s, job->value(u"updated_at"_s)},
        };
        // Until there is a result this chain of lookups yields an empty object, so the two members
        // below are just left out.
        const auto result = job->value(u"meta"_s).toObject().value(u"result"_s).toObject();
        if (result.contains(u"notes"_s))
            answer.insert(u"notes"_s, result.value(u"notes"_s));
        if (result.contains(u"duration_seconds"_s))
            answer.insert(u"duration_seconds"_s, result.value(u"duration_seconds"_s));
        return Response::json(answer);
    });

    // A local video or picture of the user's, stored so that clips can name it by link.
    router.post(u"/editor/media"_s, BodyFields::raw(uploads::maxVideoBytes + 1024 * 1024),
                [&context](RequestContext &request) {
        const auto part = filePart(request, u"file"_s);
        // The bytes of the upload decide whether it is a picture, not its file name; whatever is
        // not recognised goes to storeVideo.
        if (!uploads::imageTypeOf(part.data).isEmpty())
            return Response::json(QJsonObject{
                {u"url"_s, uploads::storeImage(part, context.uploadsDir, context.baseUrl)}, {u"kind"_s, u"image"_s}});
        // Uploaded videos share the route and the name check of rendered files, so the names
        // storeVideo makes must keep passing isStoredMediaName and end in a suffix that
        // videoTypeOf knows.
        const auto name = uploads::storeVideo(part, context.uploadsDir);
        return Response::json(QJsonObject{{u"url"_s, QString(context.baseUrl + u"/editor/renders/"_s + name)},
                                          {u"kind"_s, u"video"_s}});
    });

    // The demo timelines' media, made by this server on first use; public like the renders.
    router.get(u"/editor/samples/{name}"_s, [&context](RequestContext &request) {
        const auto name = request.param(u"name"_s);
        // Tested before the name is used for a path or handed to the sample maker.
        if (!editor_samples::isSampleName(name))
            throw HttpError::notFound();
        // Made with ffmpeg the first time, which takes seconds: nobody else waits for it.
        return answerOffThread(
            request, context.workers,
            [name, uploadsDir = context.uploadsDir]() -> std::optional<QByteArray> {
                // Runs off the request's thread, so it works on its own copies of the name and the
                // directory. An empty path or a file that cannot be opened is reported as no
                // value, which the second step turns into a 503.
                QFile file(editor_samples::samplePath(name, uploadsDir));
                if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
                    return std::nullopt;
                return file.readAll();
            },
            [name](std::optional<QByteArray> bytes) {
                if (!bytes)
                    throw HttpError(503, u"The sample media cannot be made: ffmpeg is not installed on the server."_s);
                return Response::bytes(*bytes, editor_samples::contentType(name))
                    .withHeader("Cache-Control", "public, max-age=86400");
            });
    }, Router::Access::Public);

    // Rendered files are public by their unguessable names, like uploaded images, so players
    // and downloads can open the link as it is.
    router.get(u"/editor/renders/{name}"_s, [&context](RequestContext &request) {
        const auto name = request.param(u"name"_s);
        const auto type = videoTypeOf(name);
        // Both tests come before the name is joined to the uploads directory, so a name that fails
        // either opens no file.
        if (!editor_render::isStoredMediaName(name) || type.isEmpty())
            throw HttpError::notFound();
        QFile file(QDir(context.uploadsDir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw HttpError::notFound();
        // Clients may keep the file for 365 days without asking again, so new content needs a new
        // name; a file replaced under its old name would not reach them.
        return storedVideo(file, type, request.header("Range"))
            .withHeader("Cache-Control", "public, max-age=31536000, immutable");
    }, Router::Access::Public);
}

} // namespace backend
