/*
 * Registers three video tools (shorts, dubbing and ghost edit) as job kinds, with the POST routes
 * that start them, and two public GET routes that serve sample clips. A POST handler checks its
 * options, turns the link into job input with videoSourceOf, starts the job and answers with its
 * id and status. The job's work function then reads the keys the handler wrote and returns an
 * object whose "url" becomes the job's result link. Sample clips are made by the job that needs
 * them or, for a GET, by a task run aside while the caller is told to retry.
 */
#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "jobs/ghost_edit.h"
#include "jobs/job_engine.h"
#include "jobs/media_voiceover.h"
#include "jobs/video_repurpose.h"
#include "jobs/video_tool_samples.h"
#include "log.h"
#include "routes/video_source.h"
#include "server_context.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Despite its name this limit goes to all three tools, through toolSettings and cutShort.
constexpr std::chrono::minutes repurposeTimeLimit{10};

// The dubbing tool's target languages by the code it sends, named as the voice-over knows them.
const QHash<QString, QString> &dubbingLanguages()
{
    // Built on first use and constant afterwards, so route handlers and jobs can read it from
    // different threads without a lock. The dubbing route accepts exactly the codes listed here,
    // so adding a pair also opens it to callers.
    static const QHash<QString, QString> languages{
        {u"es"_s, u"Spanish"_s}, {u"fr"_s, u"French"_s},     {u"de"_s, u"German"_s},  {u"hi"_s, u"Hindi"_s},
        {u"ja"_s, u"Japanese"_s}, {u"pt"_s, u"Portuguese"_s}, {u"it"_s, u"Italian"_s}, {u"ko"_s, u"Korean"_s},
        {u"ar"_s, u"Arabic"_s},  {u"zh"_s, u"Chinese"_s},    {u"ru"_s, u"Russian"_s}, {u"nl"_s, u"Dutch"_s},
    };
    return languages;
}

// Shared by dubbing and ghost edit. The stop check captures the workshop by value, so it stays
// usable after the reference passed in is gone.
media_captions::Settings toolSettings(const jobs::Workshop &workshop)
{
    return {.uploadsDir = workshop.uploadsDir, .timeLimit = repurposeTimeLimit,
            .stopRequested = [workshop] { return workshop.stopRequested(); }};
}

// Every stretch of speech gets a line in the target language; the voice is espeak-ng's,
// nothing is translated from the video and no lips are moved.
QJsonValue dubVideo(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const auto settings = toolSettings(workshop);
    media_voiceover::Request request;
    // The stop check is handed over here as well, so that a job asked to stop while its sample
    // clip is still being made can notice it.
    request.videoPath = videoSourcePath(input, workshop.uploadsDir, settings.stopRequested);
    // Turns the stored code into a language name, "de" into "German". The route lets only listed
    // codes through, so Spanish is the fallback for an input with a missing or unknown code.
    request.language = dubbingLanguages().value(input.value(u"target_language"_s).toString(), u"Spanish"_s);
    // Empty for a stored video, as videoSourceOf sets this key for sample clips only.
    request.title = input.value(u"sample"_s).toString();
    request.keepOriginalSound = input.value(u"preserve_background"_s).toBool(true);
    // The voice-over has a settings type of its own, so the shared values are carried over field
    // by field.
    const media_voiceover::Settings dubSettings{.uploadsDir = settings.uploadsDir, .timeLimit = settings.timeLimit,
                                          .stopRequested = settings.stopRequested};
    const auto name = media_voiceover::dub(request, dubSettings);
    return QJsonObject{{u"url"_s, renderLink(workshop.baseUrl, name)},
                       {u"language"_s, request.language},
                       {u"background_kept"_s, request.keepOriginalSound}};
}

QJsonValue ghostEdit(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const auto settings = toolSettings(workshop);
    const auto source = videoSourcePath(input, workshop.uploadsDir, settings.stopRequested);
    // A missing switch counts as off here but as on in the route. The route therefore writes all
    // three into the input, and this default is not reached for jobs it starts.
    const ghost_edit::Options options{.removeSilence = input.value(u"remove_silence"_s).toBool(),
                                      .autoZoom = input.value(u"auto_zoom"_s).toBool(),
                                      .addSfx = input.value(u"add_sfx"_s).toBool()};
    const auto made = ghost_edit::edit(source, options, settings);
    // Counts the pieces shown zoomed: a plan of zoomed, plain, zoomed reports 2. The "sounds"
    // figure below adds both effect lists, so 2 whooshes and 3 pops report 5.
    qsizetype zooms = 0;
    for (const auto &piece : made.plan.pieces)
        zooms += piece.zoomed ? 1 : 0;
    return QJsonObject{{u"url"_s, renderLink(workshop.baseUrl, made.videoName)},
                       {u"duration"_s, made.plan.duration},
                       {u"source_duration"_s, made.sourceDuration},
                       {u"zooms"_s, zooms},
                       {u"sounds"_s, made.plan.whooshAt.size() + made.plan.popAt.size()}};
}

QJsonValue cutShort(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const media_captions::Settings settings{.uploadsDir = workshop.uploadsDir, .timeLimit = repurposeTimeLimit,
                                            .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto source = videoSourcePath(input, workshop.uploadsDir, settings.stopRequested);
    media_captions::Style style;
    style.effect = u"kinetic-vexo-bounce"_s;
    style.fontSize = 20;
    // The target format is passed on without a fallback, because the route has already set the
    // default and checked it against ratios(). The result also tells which window of the source
    // was taken, by its start and length.
    const auto made = video_repurpose::cut(source, input.value(u"target_format"_s).toString(), style, settings);
    // The short's captions stay beside it; the link is the video's.
    return QJsonObject{{u"url"_s, QString(workshop.baseUrl + u"/editor/renders/"_s + made.captions.videoName)},
                       {u"start"_s, made.window.start},
                       {u"length"_s, made.window.length}};
}

// The finishing step of all three kinds: keeps the whole object and copies its "url" out as the
// job's link. A work function must return an object with that key; a value that is no object
// becomes an empty result with an empty link.
jobs::Outcome videoOutcome(ServerContext &, const QJsonObject &, const QJsonValue &worked)
{
    const auto object = worked.toObject();
    return {.result = object, .resultUrl = object.value(u"url"_s).toString()};
}

// Serves a sample clip once it is made. Making one takes seconds, so a request never waits for
// it: the first asks for it to be made aside and is told to come back.
Response sampleAnswer(ServerContext &context, const QString &name)
{
    // An empty name means the link matched no sample, and is refused before a path or key is built
    // from it.
    if (name.isEmpty())
        throw HttpError::notFound();
    const auto path = video_tool_samples::readyPath(name, context.uploadsDir);
    if (path.isEmpty()) {
        // Statics are shared by both sample routes and by requests on different threads, so asked
        // may be touched only while guard is held.
        static QMutex guard;
        static QSet<QString> asked;   // samples being made, by their uploads folder and name
        // The folder is part of the key so that contexts with different uploads folders do not
        // block each other: clip "a" under /one and /two gives "/one/a" and "/two/a".
        const QString key = context.uploadsDir + u'/' + name;
        QMutexLocker lock(&guard);
        // Looking up and inserting happen under one lock, so ten requests for the same missing
        // clip start one task and all ten get the 503. The lock is still held during runAside, and
        // QMutex is not recursive, so the callback below must not run inside that call.
        if (!asked.contains(key)) {
            asked.insert(key);
            // Copied so that the task does not reach into the context from another thread.
            const auto uploadsDir = context.uploadsDir;
            context.jobs.runAside(
                [name, uploadsDir] {
                    video_tool_samples::ensure(name, uploadsDir);
                    return QJsonValue();
                },
                [name, key](const QJsonValue &, std::exception_ptr failure) {
                    {
                        // The key goes away after success and failure alike. Without that, a clip
                        // that failed once would answer 503 for good, as no later request could
                        // ask for it again. The inner block releases the lock before anything is
                        // logged.
                        QMutexLocker again(&guard);
                        asked.remove(key);
                    }
                    if (!failure)
                        return;
                    try {
                        // An exception_ptr gives up its message only when rethrown. The failure
                        // ends in the log; the waiting caller learns of it only by getting another
                        // 503.
                        std::rethrow_exception(failure);
                    } catch (const std::exception &error) {
                        qCWarning(lcBackend) << "video tools: sample" << name << "could not be made:" << error.what();
                    }
                });
        }
        // Sent to the request that started the task and to those that found it running.
        return Response::error(503, u"The sample clip is being made; try again in a few seconds."_s)
            .withHeader("Retry-After", "5");
    }
    // The clip can vanish between the readiness check and this open, which then counts as not
    // found.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HttpError::notFound();
    // The clip is read into memory whole. Clients and proxies may keep it for 86400 seconds, that
    // is 24 hours.
    return Response::bytes(file.readAll(), "video/mp4").withHeader("Cache-Control", "public, max-age=86400");
}

// Titled by the source's file name, so the render queue tells one short from another.
QString shortTitle(const QString &link)
{
    // With the name clip.mp4 the title is "Short from clip.mp4"; a link whose path ends in a slash
    // names no file and leaves plain "Short".
    const auto name = videoSourceName(link);
    return name.isEmpty() ? u"Short"_s : u"Short from "_s + name;
}

} // namespace

// The handlers keep a reference to the context, so it must outlive the router. The kind names
// registered here are the strings the handlers pass to start, and the two must stay equal.
void registerVideoToolRoutes(Router &router, ServerContext &context)
{
    // Each tool's job: a short queue, its work, then its finishing step.
    const auto videoKind = [](const QString &working, const QString &finishing, jobs::Work work) {
        using std::chrono::milliseconds;
        // The kinds differ only in their work and two stage labels; stage keys, stage times and
        // the finishing step are common to them.
        return jobs::Kind{.stages = {{u"queued"_s, u"Queued"_s, milliseconds{200}},
                                     {u"processing"_s, working, milliseconds{600}},
                                     {u"finishing"_s, finishing, milliseconds{400}}},
                          .work = std::move(work),
                          .finish = videoOutcome};
    };
    jobs::JobEngine::registerKind(u"repurpose"_s,
                                  videoKind(u"Finding the strongest moment"_s, u"Cropping and captioning"_s, cutShort));
    jobs::JobEngine::registerKind(u"dubbing"_s,
                                  videoKind(u"Speaking the narration"_s, u"Mixing it over the picture"_s, dubVideo));
    jobs::JobEngine::registerKind(u"ghost_editor"_s, videoKind(u"Listening for pauses and peaks"_s,
                                                               u"Cutting, zooming and mixing"_s, ghostEdit));

    // Only the link is required; the handler fills in what else is left out.
    const BodyFields shortsBody{field::name(u"workspace_id"_s), field::text(u"video_url"_s, 2048).required(),
                                field::name(u"target_format"_s)};
    // The right to read the workspace is declared with the route, at the end of this call, so the
    // handler only maps the id with jobWorkspace and makes no access check of its own.
    router.post(u"/repurposer/generate-shorts"_s, shortsBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        // The default stands in for a missing value only; an empty string that was sent is kept
        // and goes through the check below.
        const auto ratio = body.value(u"target_format"_s).toString(u"9:16"_s);
        if (!video_repurpose::ratios().contains(ratio))
            throw HttpError::unprocessable(
                u"target_format must be one of: %1."_s.arg(video_repurpose::ratios().join(u", "_s)));
        const auto &uid = request.user().uid;
        const auto workspaceId = jobWorkspace(body.value(u"workspace_id"_s).toString());
        const auto link = body.value(u"video_url"_s).toString();
        // Throws for a link that is refused, so no job is started for it.
        QJsonObject input = videoSourceOf(link, context);
        input.insert(u"target_format"_s, ratio);
        const auto job = context.jobs.start(uid, workspaceId, u"repurpose"_s, shortTitle(link), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // The switches the studio sends are kept with the job; cloning and lip-sync are not done here.
    const BodyFields dubbingBody{field::name(u"workspace_id"_s), field::text(u"video_url"_s, 2048).required(),
                                 field::name(u"target_language"_s), field::flag(u"voice_cloning"_s),
                                 field::flag(u"lip_sync"_s), field::flag(u"preserve_background"_s)};
    router.post(u"/dubbing/generate"_s, dubbingBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto code = body.value(u"target_language"_s).toString(u"es"_s);
        if (!dubbingLanguages().contains(code)) {
            auto codes = dubbingLanguages().keys();
            // QHash keeps its keys in no fixed order; sorting gives the message the same wording
            // each time.
            codes.sort();
            throw HttpError::unprocessable(u"target_language must be one of: %1."_s.arg(codes.join(u", "_s)));
        }
        const auto &uid = request.user().uid;
        const auto workspaceId = jobWorkspace(body.value(u"workspace_id"_s).toString());
        QJsonObject input = videoSourceOf(body.value(u"video_url"_s).toString(), context);
        input.insert(u"target_language"_s, code);
        // A switch left out is stored as on. Of the three, dubVideo reads only
        // preserve_background.
        for (const auto &key : {u"voice_cloning"_s, u"lip_sync"_s, u"preserve_background"_s})
            input.insert(key, body.value(key).toBool(true));
        const auto title = u"Dubbed into %1"_s.arg(dubbingLanguages().value(code));
        const auto job = context.jobs.start(uid, workspaceId, u"dubbing"_s, title, input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    const BodyFields ghostBody{field::name(u"workspace_id"_s), field::text(u"video_url"_s, 2048).required(),
                               field::flag(u"auto_zoom"_s), field::flag(u"remove_silence"_s), field::flag(u"add_sfx"_s)};
    router.post(u"/ghost-editor/process"_s, ghostBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        QJsonObject switches;
        // A switch left out counts as on, so a body with only a link gets all three edits, and the
        // refusal below needs all three sent as false.
        for (const auto &key : {u"auto_zoom"_s, u"remove_silence"_s, u"add_sfx"_s})
            switches.insert(key, body.value(key).toBool(true));
        if (!switches.value(u"auto_zoom"_s).toBool() && !switches.value(u"remove_silence"_s).toBool()
            && !switches.value(u"add_sfx"_s).toBool())
            throw HttpError::unprocessable(u"Turn on at least one of remove_silence, auto_zoom and add_sfx."_s);
        const auto &uid = request.user().uid;
        const auto workspaceId = jobWorkspace(body.value(u"workspace_id"_s).toString());
        QJsonObject input = videoSourceOf(body.value(u"video_url"_s).toString(), context);
        // The switches were gathered apart from the input so that they could be checked before the
        // link is looked at; here they join it under the keys ghostEdit reads.
        for (auto it = switches.begin(); it != switches.end(); ++it)
            input.insert(it.key(), it.value());
        const auto job = context.jobs.start(uid, workspaceId, u"ghost_editor"_s, u"Ghost-edited footage"_s, input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    }, WorkspaceIn::Body, WorkspaceNamed::OptionalOrDefault));

    // The sample links, public like every other served video.
    router.get(u"/gtv-videos-bucket/sample/{name}"_s, [&context](RequestContext &request) {
        // The route yields only the last part, so the full path is put together again for
        // nameForPath to match.
        return sampleAnswer(context, video_tool_samples::nameForPath(
                                         u"/gtv-videos-bucket/sample/"_s + request.param(u"name"_s)));
    }, Router::Access::Public);
    router.get(u"/watch"_s, [&context](RequestContext &request) {
        // Here the path is the same for each clip, and the "v" query value picks which one.
        return sampleAnswer(context, video_tool_samples::nameForPath(u"/watch"_s, request.queryValue(u"v"_s)));
    }, Router::Access::Public);
}

} // namespace backend
