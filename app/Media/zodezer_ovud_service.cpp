/*
 * Follows a backend job by feeding two sources into one update callback: server-sent events first,
 * then repeated status requests. pollJob returns a handle and schedules followStream, which reads
 * until the stream ends, times out or fails and then calls startPolling; each timer tick launches
 * pollOnce. The handle is the shared state, and its cancelled flag is tested again after an await
 * because cancel can run while a coroutine is suspended. The streaming phase owns the handle,
 * while polling holds it weakly, so letting go of the last outside reference stops the polling but
 * not the stream.
 */
#include "Media/zodezer_ovud_service.h"

#include "Common/app_error_boundary.h"
#include "Services/backend_request.h"
#include "Services/event_stream_parser.h"
#include "Services/identity_token.h"
#include "Services/sse_stream_client.h"

#include <QJsonDocument>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

// Read once as a timer starts, so a change reaches jobs that begin polling later, not those
// already polling.
int ZodezerOvudService::pollIntervalMs = 6000;

namespace {

// Keeps an empty text apart from no text: "" stays an empty string, while an absent key, null or a
// number gives none.
std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

// Stream events and poll answers both pass through here, so the callback sees the same shape from
// either. A missing or non-text status becomes "unknown".
void report(const JobPollHandle::Update &onUpdate, const QJsonObject &object)
{
    onUpdate(object.value(u"status"_s).toString(u"unknown"_s), textOrNone(object.value(u"result_url"_s)),
             textOrNone(object.value(u"error"_s)));
}

} // namespace

QCoro::Task<> ZodezerOvudService::pollOnce(std::weak_ptr<JobPollHandle> weak, QString jobId,
                                           JobPollHandle::Update onUpdate)
{
    // The lock ends with this if statement, so no strong reference is held across the request and
    // the caller can still let the handle go meanwhile.
    if (auto held = weak.lock(); !held || held->isCancelled())
        co_return;
    try {
        backend_request::Request request{.path = backend_request::path(u"/jobs/%1"_s, jobId),
                                         .token = backend_request::TokenSource::Lenient,
                                         .headers = backend_request::HeaderSet::Plain};
        const auto answer = co_await backend_request::send(request);
        // Locked afresh, since the handle may have been dropped or cancelled during the request;
        // its answer is then discarded.
        auto held = weak.lock();
        if (answer.status == 200 && held && !held->isCancelled())
            report(onUpdate, answer.object());
    } catch (const std::exception &) {
        // A failed poll is ignored; the next one asks again.
    }
}

void JobPollHandle::cancel()
{
    // Set before the stream is cancelled, so code that wakes up because of that already sees the
    // flag.
    _cancelled = true;
    if (auto stream = _stream.lock())
        stream->cancel();
    if (_pollTimer) {
        _pollTimer->stop();
        // Deferred deletion permits a cancel from within the timer's own timeout. The QPointer
        // clears itself afterwards, which makes a second cancel harmless.
        _pollTimer->deleteLater();
    }
}

std::shared_ptr<JobPollHandle> ZodezerOvudService::pollJob(const QString &jobId, JobPollHandle::Update onUpdate)
{
    auto handle = std::make_shared<JobPollHandle>();
    // The stream is opened on a later turn of the loop, so the caller can keep the handle first.
    QTimer::singleShot(0, [handle, jobId, onUpdate] {
        // A cancel made before this turn of the loop means that nothing is sent at all.
        if (!handle->isCancelled())
            app_error_boundary::runDetached(followStream(handle, jobId, onUpdate), u"ZodezerOvudService::pollJob"_s);
    });
    return handle;
}

QCoro::Task<> ZodezerOvudService::followStream(std::shared_ptr<JobPollHandle> handle, QString jobId,
                                               JobPollHandle::Update onUpdate)
{
    try {
        const QString token = co_await identity_token::fetch(identity_token::WhenSignedOut::GiveEmpty);
        if (handle->isCancelled())
            co_return;
        backend_request::HeaderList headers;
        headers.append({QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())});
        const QUrl address = backend_request::url(backend_request::path(u"/jobs/%1/stream"_s, jobId));
        auto opened = co_await sse_stream_client::openSseStream(address, headers, QString(), QByteArray("GET"));
        if (handle->isCancelled())
            co_return;
        if (opened.status == 200) {
            std::shared_ptr<SseTextStream> stream(std::move(opened.stream));
            // The coroutine's local pointer keeps the stream alive; the handle gets a weak
            // reference, enough for cancel to reach it.
            handle->_stream = stream;
            EventStreamParser parser;
            bool timedOut = false;
            const auto handleEvents = [&](const QList<ServerSentEvent> &events) {
                for (const auto &event : events) {
                    if (event.event == u"timeout"_s) {
                        // Ends the reading loop but not this batch: a job_update after the timeout
                        // in the same piece is still reported.
                        timedOut = true;
                        continue;
                    }
                    if (event.event != u"job_update"_s)
                        continue;
                    const auto document = QJsonDocument::fromJson(event.data.toUtf8());
                    if (!document.isObject())
                        continue;   // an undecodable block is skipped
                    if (!handle->isCancelled())
                        report(onUpdate, document.object());
                }
            };
            while (!handle->isCancelled() && !timedOut) {
                const auto piece = co_await stream->next();
                if (!piece)
                    break;
                handleEvents(parser.feed(*piece));
            }
            // Events still held by the parser at the end of the input are delivered before polling
            // takes over.
            if (!handle->isCancelled())
                handleEvents(parser.finish());
        }
    } catch (const std::exception &) {
        // Falls back to polling below.
    }
    // Reached after a refused stream, a normal end, a timeout or an exception. Polling starts even
    // if the last event carried a final status, because statuses are not interpreted here.
    if (!handle->isCancelled())
        startPolling(handle, jobId, onUpdate);
}

void ZodezerOvudService::startPolling(const std::shared_ptr<JobPollHandle> &handle, const QString &jobId,
                                      const JobPollHandle::Update &onUpdate)
{
    // Has no parent: it is deleted by cancel or by the first tick that finds the handle gone.
    auto *timer = new QTimer;
    handle->_pollTimer = timer;
    // A strong capture would keep the handle alive as long as its timer, and the expiry test below
    // could not succeed.
    std::weak_ptr<JobPollHandle> weak = handle;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, weak, jobId, onUpdate] {
        // A handle nobody holds any more ends its polling.
        if (weak.expired()) {
            timer->deleteLater();
            return;
        }
        app_error_boundary::runDetached(pollOnce(weak, jobId, onUpdate), u"ZodezerOvudService::pollJob"_s);
    });
    // The first request goes out one full interval from now, not at once.
    timer->start(pollIntervalMs);
}

QCoro::Task<std::optional<QJsonObject>> ZodezerOvudService::fetchActiveJob(QString feature)
{
    try {
        backend_request::Request request;
        request.path = u"/jobs/active"_s;
        request.query.append({u"feature"_s, feature});
        request.headers = backend_request::HeaderSet::Plain;
        const auto answer = co_await backend_request::send(request);
        // An empty body and a bare null both mean that no job is running; surrounding whitespace
        // is ignored.
        if (answer.status != 200 || answer.body.trimmed().isEmpty() || answer.body.trimmed() == "null")
            co_return std::nullopt;
        const auto document = QJsonDocument::fromJson(answer.body);
        if (!document.isObject())
            co_return std::nullopt;
        co_return document.object();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
