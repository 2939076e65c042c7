#include "routes/routes.h"

#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/web_socket_hub.h"
#include "jobs/job_engine.h"
#include "server_context.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

constexpr int defaultListLimit = 50;
constexpr int maxListLimit = 200;
constexpr int maxTitleLength = 200;
// How often an open job stream sends the progress within a stage, and how long before it
// tells the follower to poll instead. Stage changes and the end go out as they happen.
constexpr std::chrono::milliseconds streamCheckInterval{1000};
constexpr int streamCheckLimit = 600;

QJsonObject updateOf(const QJsonObject &job)
{
    return QJsonObject{{u"job_id"_s, job.value(u"id"_s)},       {u"status"_s, job.value(u"status"_s)},
                       {u"stage"_s, job.value(u"stage"_s)},     {u"progress"_s, job.value(u"progress"_s)},
                       {u"message"_s, job.value(u"message"_s)}, {u"result_url"_s, job.value(u"result_url"_s)},
                       {u"error"_s, job.value(u"error"_s)}};
}

int listLimit(const RequestContext &request)
{
    if (!request.hasQuery(u"limit"_s))
        return defaultListLimit;
    bool ok = false;
    const int limit = request.queryValue(u"limit"_s).toInt(&ok);
    if (!ok || limit < 1 || limit > maxListLimit)
        throw HttpError::unprocessable(u"limit must be a number from 1 to %1."_s.arg(maxListLimit));
    return limit;
}

// One progress report of the per-user job socket.
QJsonObject progressFrame(const QJsonObject &job)
{
    return QJsonObject{{u"event"_s, u"job_progress"_s},
                       {u"job_id"_s, job.value(u"id"_s)},
                       {u"status"_s, job.value(u"status"_s)},
                       {u"stage"_s, job.value(u"stage"_s)},
                       {u"progress"_s, job.value(u"progress"_s)},
                       {u"message"_s, job.value(u"message"_s)},
                       {u"metadata"_s, QJsonObject{{u"feature"_s, job.value(u"feature"_s)},
                                                   {u"title"_s, job.value(u"title"_s)},
                                                   {u"result_url"_s, job.value(u"result_url"_s)}}}};
}

// The per-user job socket: every change of the user's jobs as a "job_progress" frame. The
// hub has checked the token; the path must name the token's own user.
void registerJobSocket(ServerContext &context)
{
    context.webSockets.add(u"/ws/jobs/{user_id}"_s, [&context](QWebSocket *socket, const AuthUser &user,
                                                               const QHash<QString, QString> &params) {
        if (params.value(u"user_id"_s) != user.uid) {
            // Closed from the event loop: the upgrade is still being finished on this socket.
            QTimer::singleShot(0, socket, [socket] {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated, u"Forbidden"_s);
            });
            return;
        }
        const QString uid = user.uid;
        QObject::connect(&context.jobs, &jobs::JobEngine::changed, socket, [&context, socket, uid](const QString &id) {
            if (const auto job = context.jobs.find(id, uid))
                socket->sendTextMessage(
                    QString::fromUtf8(QJsonDocument(progressFrame(*job)).toJson(QJsonDocument::Compact)));
        });
        // The render queue keeps the socket alive with "ping"; nothing else is read.
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket](const QString &text) {
            if (text == u"ping"_s)
                socket->sendTextMessage(u"pong"_s);
        });
    });
}

} // namespace

void registerJobRoutes(Router &router, ServerContext &context)
{
    registerJobSocket(context);

    router.get(u"/jobs"_s, [&context](RequestContext &request) {
        const auto jobs = context.jobs.list(request.user().uid, listLimit(request));
        return Response::json(QJsonObject{{u"jobs"_s, jobs}});
    });

    // The running job of a feature, or null when there is none.
    router.get(u"/jobs/active"_s, [&context](RequestContext &request) {
        const auto feature = request.queryValue(u"feature"_s);
        if (feature.isEmpty())
            throw HttpError::unprocessable(u"feature is required."_s);
        const auto job = context.jobs.active(request.user().uid, feature);
        return Response::json(job ? QJsonValue(*job) : QJsonValue());
    });

    // A developer key reads only the jobs it started (its scope was checked on the way in).
    router.get(u"/jobs/{id}"_s, [&context](RequestContext &request) {
        const auto &user = request.user();
        const auto job = user.claims.contains(u"developer_app_id"_s)
                             ? context.jobs.findStartedBy(request.param(u"id"_s), user.uid,
                                                          user.claims.value(u"developer_app_id"_s).toString())
                             : context.jobs.find(request.param(u"id"_s), user.uid);
        if (!job)
            throw HttpError::notFound(u"Job not found."_s);
        return Response::json(*job);
    });

    // A "job_update" whenever the job changes, until it ends; "timeout" when it runs too long.
    router.get(u"/jobs/{id}/stream"_s, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const auto id = request.param(u"id"_s);
        const auto first = context.jobs.find(id, uid);
        if (!first)
            throw HttpError::notFound(u"Job not found."_s);
        auto *stream = EventStream::open(request);
        stream->sendJson(u"job_update"_s, updateOf(*first));
        if (jobs::JobEngine::isEnded(first->value(u"status"_s).toString())) {
            stream->close();
            return Response::takenOver();
        }
        auto last = std::make_shared<QJsonObject>(updateOf(*first));
        const auto look = [&context, stream, uid, id, last] {
            const auto job = context.jobs.find(id, uid);
            if (!job) {
                stream->close();
                return;
            }
            const auto update = updateOf(*job);
            if (update != *last) {
                stream->sendJson(u"job_update"_s, update);
                *last = update;
            }
            if (jobs::JobEngine::isEnded(job->value(u"status"_s).toString()))
                stream->close();
        };
        QObject::connect(&context.jobs, &jobs::JobEngine::changed, stream, [id, look](const QString &changedId) {
            if (changedId == id)
                look();
        });
        auto *timer = new QTimer(stream);
        auto checks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, stream, [stream, id, look, checks] {
            look();
            if (stream->isOpen() && ++*checks >= streamCheckLimit) {
                stream->sendJson(u"timeout"_s, QJsonObject{{u"job_id"_s, id}});
                stream->close();
            }
        });
        timer->start(streamCheckInterval);
        return Response::takenOver();
    });

    router.post(u"/jobs/{id}/cancel"_s, {}, [&context](RequestContext &request) {
        const auto id = request.param(u"id"_s);
        switch (context.jobs.cancel(id, request.user().uid)) {
        case jobs::JobEngine::CancelResult::NotFound:
            throw HttpError::notFound(u"Job not found."_s);
        case jobs::JobEngine::CancelResult::AlreadyEnded:
            throw HttpError::conflict(u"This job has already ended."_s);
        case jobs::JobEngine::CancelResult::Cancelled:
            break;
        }
        return Response::json(QJsonObject{{u"status"_s, u"cancelled"_s},
                                          {u"job"_s, *context.jobs.find(id, request.user().uid)}});
    });

    // A short job of a known feature that the render queue starts to show itself working.
    const BodyFields testRenderBody{field::name(u"feature"_s).required(), field::name(u"title"_s)};
    router.post(u"/jobs/test-render"_s, testRenderBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto feature = body.value(u"feature"_s).toString();
        if (!jobs::JobEngine::hasKind(feature))
            throw HttpError::unprocessable(u"feature must name a kind of job."_s);
        const auto title = body.value(u"title"_s).toString().trimmed().left(maxTitleLength);
        const QString shown = title.isEmpty() ? u"Test render"_s : title;
        const QJsonObject input{{u"topic"_s, shown}, {u"test"_s, true}};
        const auto job = context.jobs.start(request.user().uid, {}, feature, shown, input);
        return Response::json(QJsonObject{{u"job"_s, job}});
    });
}

} // namespace backend
