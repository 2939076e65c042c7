#include "routes/routes.h"

#include "http/http_error.h"
#include "http/router.h"
#include "jobs/job_engine.h"
#include "jobs/video_repurpose.h"
#include "jobs/video_tool_samples.h"
#include "log.h"
#include "routes/video_source.h"
#include "server_context.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr std::chrono::minutes repurposeTimeLimit{10};

QJsonValue cutShort(const QJsonObject &input, const jobs::Workshop &workshop)
{
    const media_captions::Settings settings{.uploadsDir = workshop.uploadsDir, .timeLimit = repurposeTimeLimit,
                                            .stopRequested = [workshop] { return workshop.stopRequested(); }};
    const auto source = videoSourcePath(input, workshop.uploadsDir, settings.stopRequested);
    media_captions::Style style;
    style.effect = u"kinetic-vexo-bounce"_s;
    style.fontSize = 20;
    const auto made = video_repurpose::cut(source, input.value(u"target_format"_s).toString(), style, settings);
    // The short's captions stay beside it; the link is the video's.
    return QJsonObject{{u"url"_s, QString(workshop.baseUrl + u"/editor/renders/"_s + made.captions.videoName)},
                       {u"start"_s, made.window.start},
                       {u"length"_s, made.window.length}};
}

jobs::Outcome shortOutcome(ServerContext &, const QJsonObject &, const QJsonValue &worked)
{
    const auto object = worked.toObject();
    return {.result = object, .resultUrl = object.value(u"url"_s).toString()};
}

// Serves a sample clip once it is made. Making one takes seconds, so a request never waits for
// it: the first asks for it to be made aside and is told to come back.
Response sampleAnswer(ServerContext &context, const QString &name)
{
    if (name.isEmpty())
        throw HttpError::notFound();
    const auto path = video_tool_samples::readyPath(name, context.uploadsDir);
    if (path.isEmpty()) {
        static QMutex guard;
        static QSet<QString> asked;   // samples being made, by their uploads folder and name
        const QString key = context.uploadsDir + u'/' + name;
        QMutexLocker lock(&guard);
        if (!asked.contains(key)) {
            asked.insert(key);
            const auto uploadsDir = context.uploadsDir;
            context.jobs.runAside(
                [name, uploadsDir] {
                    video_tool_samples::ensure(name, uploadsDir);
                    return QJsonValue();
                },
                [name, key](const QJsonValue &, std::exception_ptr failure) {
                    {
                        QMutexLocker again(&guard);
                        asked.remove(key);
                    }
                    if (!failure)
                        return;
                    try {
                        std::rethrow_exception(failure);
                    } catch (const std::exception &error) {
                        qCWarning(lcBackend) << "video tools: sample" << name << "could not be made:" << error.what();
                    }
                });
        }
        return Response::error(503, u"The sample clip is being made; try again in a few seconds."_s)
            .withHeader("Retry-After", "5");
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw HttpError::notFound();
    return Response::bytes(file.readAll(), "video/mp4").withHeader("Cache-Control", "public, max-age=86400");
}

} // namespace

void registerVideoToolRoutes(Router &router, ServerContext &context)
{
    using std::chrono::milliseconds;
    jobs::JobEngine::registerKind(
        u"repurpose"_s,
        jobs::Kind{.stages = {{u"queued"_s, u"Queued"_s, milliseconds{200}},
                              {u"processing"_s, u"Finding the strongest moment"_s, milliseconds{600}},
                              {u"finishing"_s, u"Cropping and captioning"_s, milliseconds{400}}},
                   .work = cutShort,
                   .finish = shortOutcome});

    const BodyFields shortsBody{field::name(u"workspace_id"_s), field::text(u"video_url"_s, 2048).required(),
                                field::name(u"target_format"_s)};
    router.post(u"/repurposer/generate-shorts"_s, shortsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto ratio = body.value(u"target_format"_s).toString(u"9:16"_s);
        if (!video_repurpose::ratios().contains(ratio))
            throw HttpError::unprocessable(
                u"target_format must be one of: %1."_s.arg(video_repurpose::ratios().join(u", "_s)));
        const auto &uid = request.user().uid;
        const auto workspaceId = readableWorkspace(context, body.value(u"workspace_id"_s).toString(), uid);
        const auto link = body.value(u"video_url"_s).toString();
        QJsonObject input = videoSourceOf(link, context);
        input.insert(u"target_format"_s, ratio);
        const auto job = context.jobs.start(uid, workspaceId, u"repurpose"_s, u"Short from "_s + link.left(100), input);
        return Response::json(QJsonObject{{u"job_id"_s, job.value(u"id"_s)}, {u"status"_s, job.value(u"status"_s)}});
    });

    // The sample links, public like every other served video.
    router.get(u"/gtv-videos-bucket/sample/{name}"_s, [&context](RequestContext &request) {
        return sampleAnswer(context, video_tool_samples::nameForPath(
                                         u"/gtv-videos-bucket/sample/"_s + request.param(u"name"_s)));
    }, Router::Access::Public);
    router.get(u"/watch"_s, [&context](RequestContext &request) {
        return sampleAnswer(context, video_tool_samples::nameForPath(u"/watch"_s, request.queryValue(u"v"_s)));
    }, Router::Access::Public);
}

} // namespace backend
