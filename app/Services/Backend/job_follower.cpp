/*
 * Follows a backend job and reports its updates through callbacks, with one State shared by the
 * handle and the detached coroutines. follow() starts streamStep(), which reads the job's event
 * stream and, unless cancelled, hands over to a timer that runs pollOnce() once the stream ends or
 * fails. If the caller gives a socket watch, socketStep() opens a WebSocket beside it for progress
 * frames. No status ends the following by itself: it goes on until cancel() raises the shared flag
 * and shuts down stream, socket and timer.
 */
#include "Services/Backend/job_follower.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/Backend/event_stream_parser.h"
#include "Services/Backend/sse_stream_client.h"
#include "Services/Backend/web_socket.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Empty means JobFollower::kPollInterval applies. The value is read when a poll timer is made, so
// a timer already running keeps its interval.
std::optional<std::chrono::milliseconds> &pollOverride()
{
    static std::optional<std::chrono::milliseconds> interval;
    return interval;
}

struct Timeouts {
    std::optional<std::chrono::milliseconds> connect, idle, pollRequest;
};

Timeouts &timeoutOverride()
{
    static Timeouts timeouts;
    return timeouts;
}

} // namespace

// Held strongly by the handle, the running coroutines and the poll timer's lambda. The state owns
// that timer, so the two keep each other alive until cancel() breaks the circle. The socket's
// lambdas hold it weakly, so the socket adds no second circle.
struct JobPollHandle::State {
    QString jobId;
    JobUpdateCallback onUpdate;
    JobProgressCallback onProgress;
    bool cancelled = false;
    SseTextStream *stream = nullptr;     // while the stream is being read; owned by the reader
    std::unique_ptr<QTimer> pollTimer;   // at most one per handle
    bool pollInFlight = false;           // a tick's request is still unanswered
    JobSocketWatch socketWatch;
    std::unique_ptr<WebSocketClient> socket; // while the job socket is open
};

namespace {

using State = JobPollHandle::State;

// A missing or non-numeric progress is reported as 0, and a fraction is cut off: 41.9 becomes 41.
// The callback may cancel the handle, so deliver(), which runs next, tests the flag again.
void deliverProgress(const std::shared_ptr<State> &state, const QJsonObject &update)
{
    if (state->cancelled || !state->onProgress)
        return;
    const auto progress = update.value(u"progress"_s);
    const auto message = update.value(u"message"_s);
    try {
        state->onProgress(progress.isDouble() ? int(progress.toDouble()) : 0,
                          message.isString() ? message.toString() : QString());
    } catch (...) {
    }
}

void deliver(const std::shared_ptr<State> &state, const QString &status, const std::optional<QString> &resultUrl,
             const std::optional<QString> &error)
{
    if (state->cancelled || !state->onUpdate)
        return;
    try {
        state->onUpdate(status, resultUrl, error);
    } catch (...) {
        // A callback's own failure must not end the following.
    }
}

// "key" as text or none; nullopt-of-nullopt when it holds another kind.
std::optional<std::optional<QString>> optionalTextAt(const QJsonObject &object, const QString &key)
{
    // Tells three cases apart: absent or null gives a filled outer optional with an empty inner
    // one, "abc" fills both, and a number such as 7 gives an empty outer one, on which the callers
    // drop the whole update.
    const auto value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>{};
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>{value.toString()};
}

QCoro::Task<> pollOnce(std::shared_ptr<State> state)
{
    // Cleared however the tick ends, so a failed request never stops the polling.
    struct InFlight {
        // A plain reference is enough, since the coroutine's own shared_ptr parameter outlives
        // this local.
        State &state;
        explicit InFlight(State &s) : state(s) { state.pollInFlight = true; }
        ~InFlight() { state.pollInFlight = false; }
    } inFlight(*state);
    try {
        backend_request::Request request;
        request.path = u"/jobs/"_s + backend_request::segment(state->jobId);
        request.headers = backend_request::HeaderSet::Plain;
        request.timeout = timeoutOverride().pollRequest.value_or(JobFollower::kPollRequestTimeout);
        const auto answer = co_await backend_request::send(request);
        // The handle may have been cancelled during the wait, so the flag is looked at before the
        // answer is used.
        if (state->cancelled || answer.status != 200)
            co_return;
        const auto json = QJsonDocument::fromJson(answer.body);
        if (!json.isObject())
            co_return;
        const auto object = json.object();
        if (!object.value(u"status"_s).isString())
            co_return;
        // Both fields are checked before anything is delivered, so a malformed answer does not
        // report progress without its status.
        const auto resultUrl = optionalTextAt(object, u"result_url"_s);
        const auto error = optionalTextAt(object, u"error"_s);
        if (!resultUrl || !error)
            co_return;
        deliverProgress(state, object);
        deliver(state, object.value(u"status"_s).toString(), *resultUrl, *error);
    } catch (...) {
        // A failed tick delivers nothing; the next one tries again.
    }
}

void startFallbackPolling(const std::shared_ptr<State> &state)
{
    // A second call changes nothing, which keeps one timer per handle and stops a cancelled handle
    // from gaining a new one.
    if (state->cancelled || state->pollTimer)
        return;
    state->pollTimer = std::make_unique<QTimer>();
    state->pollTimer->setInterval(pollOverride().value_or(JobFollower::kPollInterval));
    // The timer keeps the state alive until the handle is cancelled, as an unfinished follow must.
    QObject::connect(state->pollTimer.get(), &QTimer::timeout, state->pollTimer.get(), [state] {
        // Ticks are skipped while a request is unanswered, so requests never pile up. If an answer
        // takes two and a half intervals, the two ticks in between send nothing.
        if (!state->cancelled && !state->pollInFlight)
            detached_task::runDetached(pollOnce(state), u"JobFollower.poll"_s);
    });
    state->pollTimer->start();
}

// One block of the stream; false when the stream must be left for polling.
bool handleEvent(const std::shared_ptr<State> &state, const ServerSentEvent &event)
{
    // A malformed update is skipped with true: one bad block does not cost the stream. A missing
    // or null status is still delivered, as "unknown".
    if (event.event == u"job_update"_s) {
        const auto json = QJsonDocument::fromJson(event.data.toUtf8());
        if (!json.isObject())
            return true;
        const auto object = json.object();
        const auto status = optionalTextAt(object, u"status"_s);
        const auto resultUrl = optionalTextAt(object, u"result_url"_s);
        const auto error = optionalTextAt(object, u"error"_s);
        if (!status || !resultUrl || !error)
            return true;
        deliverProgress(state, object);
        deliver(state, status->value_or(u"unknown"_s), *resultUrl, *error);
        return true;
    }
    // Only a "timeout" event that carries data ends the reading; with an empty data line it is
    // passed over like an event of any other name.
    if (event.event == u"timeout"_s && !event.data.isEmpty())
        return false;
    return true;
}

QCoro::Task<> streamStep(std::shared_ptr<State> state)
{
    // The first call of the callback comes on a later turn of the event loop than follow().
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (state->cancelled)
        co_return;
    // Declared outside the try so that the stream is still alive when an exception leads to the
    // clearing of state->stream below; cancel() thus never meets a dangling pointer.
    std::unique_ptr<SseTextStream> stream;
    try {
        const auto token = co_await session_service::_getToken();
        const auto address = backend_request::url(u"/jobs/"_s + backend_request::segment(state->jobId) + u"/stream"_s);
        const backend_request::HeaderList headers{{"Authorization", "Bearer " + token.toUtf8()}};
        const sse_stream_client::StreamTimeouts timeouts{
            timeoutOverride().connect.value_or(JobFollower::kStreamConnectTimeout),
            timeoutOverride().idle.value_or(JobFollower::kStreamIdleTimeout)};
        auto opened = co_await sse_stream_client::openSseStream(address, headers, QString(), "GET", timeouts);
        // state->stream is not set yet, so a cancel() during the opening could not reach this
        // stream; it is ended here instead.
        if (state->cancelled) {
            if (opened.stream)
                opened.stream->cancel();
            co_return;
        }
        if (opened.status != 200 || !opened.stream) {
            startFallbackPolling(state);
            co_return;
        }
        stream = std::move(opened.stream);
        state->stream = stream.get();
        EventStreamParser parser;
        bool leave = false;
        while (!leave) {
            const auto piece = co_await stream->next();
            if (!piece || state->cancelled)
                break;
            // Leaving stops the next read, not this loop: events that came in the same piece after
            // the "timeout" are still handled.
            for (const auto &event : parser.feed(*piece)) {
                if (!handleEvent(state, event))
                    leave = true;
            }
        }
        // An unfinished last event counts only when the stream ended by itself. The result of
        // handleEvent() can be ignored here, because polling follows in either case.
        if (!leave && !state->cancelled) {
            for (const auto &event : parser.finish())
                handleEvent(state, event);
        }
        stream->cancel();
    } catch (...) {
    }
    // Also reached when taking the token or opening the stream throws, so such a failure leads to
    // polling as well.
    state->stream = nullptr;
    if (!state->cancelled)
        startFallbackPolling(state);
}

void socketLost(const std::shared_ptr<State> &state)
{
    if (!state->cancelled && state->socketWatch.onLost)
        state->socketWatch.onLost();
}

QCoro::Task<> socketStep(std::shared_ptr<State> state)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    // Without a signed-in user the step ends quietly, and onLost is not called. A failed token, a
    // failed creation and the socket's own failure do report through socketLost().
    if (state->cancelled || !user)
        co_return;
    QString token;
    try {
        token = co_await identity->idToken();
    } catch (...) {
        socketLost(state);
        co_return;
    }
    if (state->cancelled)
        co_return;
    try {
        // Created without a parent, so the unique_ptr is the sole owner until cancel() releases
        // it.
        state->socket.reset(WebSocketClient::create(nullptr));
    } catch (const AppError &error) {
        qCWarning(lcJobs).noquote() << error.message();
        socketLost(state);
        co_return;
    }
    // The socket dies with the handle; its signals never outlive the state they reach through.
    std::weak_ptr<State> weak = state;
    // Both signals are connected before open(), so that no early frame or failure is missed.
    QObject::connect(state->socket.get(), &WebSocketClient::textMessageReceived, state->socket.get(),
                     [weak](const QString &text) {
                         const auto state = weak.lock();
                         if (!state || state->cancelled || !state->socketWatch.onFrame)
                             return;
                         // The socket's address names the user and not the job, so frames are
                         // matched against this job's id before they are passed on.
                         if (const auto frame = JobFollower::readSocketFrame(text, state->jobId))
                             state->socketWatch.onFrame(*frame);
                     });
    QObject::connect(state->socket.get(), &WebSocketClient::failed, state->socket.get(), [weak] {
        if (const auto state = weak.lock())
            socketLost(state);
    });
    // The token travels as a header, so it does not land in any address log.
    state->socket->open(QUrl(JobFollower::socketUrl(ApiConfig::baseUrl(), user->uid)),
                        {{"Authorization", "Bearer " + token.toUtf8()}});
}

} // namespace

// Further calls do nothing. The flag is raised before anything is shut down, so whatever the
// shutdown wakes already finds it set and delivers nothing.
void JobPollHandle::cancel()
{
    if (_state->cancelled)
        return;
    _state->cancelled = true;
    if (_state->stream)
        _state->stream->cancel();
    if (_state->socket) {
        _state->socket->abort();
        // Not from inside one of its own signals.
        _state->socket.release()->deleteLater();
    }
    if (_state->pollTimer) {
        _state->pollTimer->stop();
        // Deleting the timer drops the state it holds; not from inside its own signal.
        _state->pollTimer.release()->deleteLater();
    }
}

bool JobPollHandle::cancelled() const
{
    return _state->cancelled;
}

bool JobPollHandle::polling() const
{
    // True from the hand-over to polling until cancel(), which empties the pointer; false while
    // the stream is still being read.
    return bool(_state->pollTimer);
}

std::shared_ptr<JobPollHandle> JobFollower::follow(const QString &jobId, JobUpdateCallback onUpdate)
{
    return follow(jobId, std::move(onUpdate), {});
}

std::shared_ptr<JobPollHandle> JobFollower::follow(const QString &jobId, JobUpdateCallback onUpdate,
                                                   JobProgressCallback onProgress)
{
    return follow(jobId, std::move(onUpdate), std::move(onProgress), {});
}

std::shared_ptr<JobPollHandle> JobFollower::follow(const QString &jobId, JobUpdateCallback onUpdate,
                                                   JobProgressCallback onProgress, JobSocketWatch socket)
{
    auto state = std::make_shared<State>();
    state->jobId = jobId;
    state->onUpdate = std::move(onUpdate);
    state->onProgress = std::move(onProgress);
    state->socketWatch = std::move(socket);
    detached_task::runDetached(streamStep(state), u"JobFollower.stream"_s);
    // Either callback alone is enough to open the socket; with neither, the job is followed by
    // stream and polling only.
    if (state->socketWatch.onFrame || state->socketWatch.onLost)
        detached_task::runDetached(socketStep(state), u"JobFollower.socket"_s);
    return std::make_shared<JobPollHandle>(state);
}

std::optional<JobSocketFrame> JobFollower::readSocketFrame(const QString &text, const QString &jobId)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject frame = document.object();
    // toString() gives an empty text for a value that is no string, so with an empty jobId a
    // numeric "job_id" would compare equal; the isString() test rules that out.
    if (frame.value(u"event"_s).toString() != u"job_progress"_s || frame.value(u"job_id"_s).toString() != jobId
        || !frame.value(u"job_id"_s).isString())
        return std::nullopt;
    // Absent and null fields are left as JobSocketFrame starts them, while one field of the wrong
    // kind rejects the whole frame.
    const auto present = [](const QJsonValue &value) { return !value.isUndefined() && !value.isNull(); };
    JobSocketFrame read;
    const QJsonValue stage = frame.value(u"stage"_s);
    if (present(stage)) {
        if (!stage.isString())
            return std::nullopt;
        read.stage = stage.toString();
    }
    const QJsonValue progress = frame.value(u"progress"_s);
    if (present(progress)) {
        // Only whole numbers pass: 40 and 40.0 are taken, 40.5 rejects the frame, unlike
        // deliverProgress(), which cuts the fraction off. The -1 is never stored for a non-number,
        // as isDouble() is tested too.
        const double number = progress.toDouble(-1);
        if (!progress.isDouble() || number != std::floor(number))
            return std::nullopt;
        read.progress = int(number);
    }
    const QJsonValue message = frame.value(u"message"_s);
    if (present(message)) {
        if (!message.isString())
            return std::nullopt;
        read.message = message.toString();
    }
    return read;
}

QString JobFollower::socketUrl(const QString &baseUrl, const QString &uid)
{
    QString address = baseUrl;
    const qsizetype at = address.indexOf(u"http"_s);
    if (at >= 0)
        address.replace(at, 4, u"ws"_s);
    return address + u"/ws/jobs/"_s + QString::fromUtf8(QUrl::toPercentEncoding(uid));
}

void JobFollower::setPollIntervalForTesting(std::optional<std::chrono::milliseconds> interval)
{
    pollOverride() = interval;
}

void JobFollower::setTimeoutsForTesting(std::optional<std::chrono::milliseconds> connect,
                                        std::optional<std::chrono::milliseconds> idle,
                                        std::optional<std::chrono::milliseconds> pollRequest)
{
    // All three are replaced together, so an empty argument brings back that time-out's default
    // even if an earlier call had set it.
    timeoutOverride() = {connect, idle, pollRequest};
}
