/*
 * Keeps this device's session with the backend: registers it, stores its id, sends heartbeats,
 * lists and revokes sessions, and signs the user out after a revocation. A timer with heartbeats
 * and an event stream both watch for that, and both lead to endSignIn(true), as checkOnResume()
 * does. Timer, stream and listener number sit in one process-wide state, so separate
 * SessionService objects act on the same heartbeat. The heartbeat, the stream and the validity
 * check need a stored id, so registerSession() or fetchCurrentSessionIdFromBackend() has to save
 * one first.
 */
#include "Services/Session/session_service.h"

#include "Services/State/offline_cache_service.h"

#include "Services/Backend/backend_request.h"
#include "Services/Backend/event_stream_parser.h"
#include "Services/Backend/sse_stream_client.h"
#include "Services/Storage/preferences.h"
#include "Services/Storage/secure_storage_service.h"
#include "Utils/app_error.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using backend_request::Answer;
using backend_request::Request;

namespace {

// The one heartbeat of the process, shared by every SessionService.
struct HeartbeatState {
    // Turns null by itself when the timer is deleted, so a check never meets a dangling pointer.
    QPointer<QTimer> timer;
    // The listener coroutine holds a second reference, so a reset here does not destroy a stream
    // it is still waiting on.
    std::shared_ptr<SseTextStream> stream;
    bool listening = false;
    quint64 listenerGeneration = 0;   // a stopped listener's loop sees a newer number and ends
    std::chrono::milliseconds interval = SessionService::defaultHeartbeatInterval;
    bool endedElsewhere = false;   // the last sign-out was a revocation, not the user's own
};

HeartbeatState &state()
{
    static HeartbeatState heartbeat;
    return heartbeat;
}

void logError(const QString &prefix, std::exception_ptr error)
{
    qCWarning(lcSession).noquote() << prefix + describeError(error);
}

bool isRevocationText(QStringView text)
{
    // The revocation may be named inside the data instead of in the event field, so the raw text
    // is searched, with and without a space after the colon.
    return text.contains(u"\"event\": \"revoked\"") || text.contains(u"\"event\":\"revoked\"");
}

QJsonObject sessionBody(const QString &key, const QString &id)
{
    return QJsonObject{{key, id}};
}

} // namespace

QCoro::Task<std::optional<QString>> SessionService::registerSession()
{
    try {
        const QJsonObject body{{u"device_name"_s, session_service::_deviceName},
                               {u"device_type"_s, session_service::_deviceType},
                               {u"platform"_s, session_service::_platform}};
        const Request request{.method = "POST", .path = u"/auth/session/register"_s, .body = body,
                              .headers = backend_request::HeaderSet::Plain, .timeout = registerTimeout};
        const Answer answer = co_await backend_request::send(request);
        // A status other than 200 gives nullopt without a log line. An answer without a text id
        // throws into the catch below, which logs it and gives the same nullopt.
        if (answer.status != 200)
            co_return std::nullopt;
        const QJsonValue id = answer.object().value(u"sessionId"_s);
        if (!id.isString())
            throw AppError(u"the answer has no text \"sessionId\""_s);
        const QString sessionId = id.toString();
        // Stored before it is returned, so a caller that receives an id can start the heartbeat at
        // once; an exception while storing counts as a failed registration.
        co_await saveSessionId(sessionId);
        co_return sessionId;
    } catch (...) {
        logError(u"registerSession error: "_s, std::current_exception());
    }
    co_return std::nullopt;
}

void SessionService::startHeartbeat()
{
    HeartbeatState &heartbeat = state();
    // A repeated start replaces the timer instead of adding a second one.
    if (heartbeat.timer) {
        heartbeat.timer->stop();
        heartbeat.timer->deleteLater();
    }
    // Without a parent the timer belongs to the shared state: stopHeartbeat() or the next start
    // deletes it. The interval is read here, so a change takes effect at the next start.
    auto *timer = new QTimer();
    timer->setInterval(heartbeat.interval);
    QObject::connect(timer, &QTimer::timeout, timer, [] { SessionService()._sendHeartbeat(); });
    timer->start();
    heartbeat.timer = timer;
    // A stream still open from an earlier sign-in follows that session: its revocation would
    // sign out this one, and this one's would go unnoticed.
    stopRealtimeRevocationListener();
    // The task is not awaited: it runs to its first suspension and then goes on by itself while
    // startHeartbeat() returns.
    startRealtimeRevocationListener();
}

void SessionService::stopHeartbeat()
{
    HeartbeatState &heartbeat = state();
    if (heartbeat.timer) {
        heartbeat.timer->stop();
        heartbeat.timer->deleteLater();
    }
    heartbeat.timer = nullptr;
    stopRealtimeRevocationListener();
}

void SessionService::stopRealtimeRevocationListener()
{
    HeartbeatState &heartbeat = state();
    heartbeat.listening = false;
    // Raised before cancel(), so a listener that the cancellation resumes already finds itself out
    // of date and leaves the shared fields alone.
    ++heartbeat.listenerGeneration;
    if (heartbeat.stream) {
        heartbeat.stream->cancel();
        heartbeat.stream.reset();
    }
}

QCoro::Task<> SessionService::startRealtimeRevocationListener()
{
    HeartbeatState &heartbeat = state();
    if (heartbeat.listening)
        co_return;
    const auto id = co_await getCurrentSessionId();
    // listening is tested again because another start may have got ahead while the id was being
    // read.
    if (!id || id->isEmpty() || heartbeat.listening)
        co_return;
    heartbeat.listening = true;
    if (heartbeat.stream) {
        heartbeat.stream->cancel();
        heartbeat.stream.reset();
    }
    // If this start takes number 5 and a stop raises it to 6, the coroutine holding 5 fails
    // current() after its next await. The captured reference stays good because the state is a
    // static object.
    const quint64 generation = ++heartbeat.listenerGeneration;
    const auto current = [&heartbeat, generation] { return heartbeat.listenerGeneration == generation; };

    std::shared_ptr<SseTextStream> stream;
    try {
        const QString token = co_await session_service::_getToken();
        // Returns without clearing listening: whoever raised the number has already cleared it, or
        // a newer listener has set it for itself.
        if (!current())
            co_return;
        backend_request::HeaderList headers = session_service::_authHeaders(token);
        headers.emplaceBack("Accept", "text/event-stream");
        const QUrl address = backend_request::url(u"/auth/session/stream"_s, {{u"session_id"_s, *id}});
        SseOpenResult opened = co_await sse_stream_client::openSseStream(address, headers, QString(), "GET");
        if (!current())
            co_return;
        if (opened.status != 200) {
            // Nothing retries here; clearing the flag lets a later start try again.
            heartbeat.listening = false;
            co_return;
        }
        stream = std::shared_ptr<SseTextStream>(std::move(opened.stream));
        heartbeat.stream = stream;
    } catch (...) {
        // An error that comes from being stopped is not logged, since it is the expected end of an
        // outdated listener.
        if (current()) {
            logError(u"startRealtimeRevocationListener error: "_s, std::current_exception());
            heartbeat.listening = false;
        }
        co_return;
    }

    bool revoked = false;
    try {
        EventStreamParser parser;
        while (!revoked) {
            const auto piece = co_await stream->next();
            // No piece means the stream has ended. The number is checked first, so data that
            // arrives after a stop is not acted on.
            if (!current() || !piece)
                break;
            for (const ServerSentEvent &event : parser.feed(*piece)) {
                if (event.event == u"revoked"_s || isRevocationText(event.data))
                    revoked = true;
            }
        }
    } catch (...) {
        if (current())
            logError(u"Real-time stream error: "_s, std::current_exception());
    }
    // An outdated listener must leave before the lines below, which would otherwise drop the
    // stream and the flag of its successor.
    if (!current())
        co_return;
    // A stream that ends without a revocation is not reopened here; the heartbeat timer keeps
    // running and still notices a revocation by its 410 answer.
    heartbeat.listening = false;
    heartbeat.stream.reset();
    if (revoked) {
        qCWarning(lcSession).noquote() << u"Real-time session revocation received — signing out immediately"_s;
        co_await endSignIn(true);
    }
}

QCoro::Task<> SessionService::_sendHeartbeat()
{
    try {
        const auto id = co_await getCurrentSessionId();
        // Without an id the tick sends nothing, but the timer runs on and the next tick looks
        // again.
        if (!id)
            co_return;
        const Request request{.method = "PATCH", .path = u"/auth/session/heartbeat"_s,
                              .body = sessionBody(u"session_id"_s, *id),
                              .headers = backend_request::HeaderSet::Plain};
        const Answer answer = co_await backend_request::send(request);
        // Only 410 signs the user out. Other statuses and transport errors leave the session
        // alone, so a server fault or a lost connection does not end it.
        if (answer.status == 410) {
            qCWarning(lcSession).noquote() << u"Session revoked remotely — signing out"_s;
            co_await endSignIn(true);
        }
    } catch (...) {
        logError(u"heartbeat error: "_s, std::current_exception());
    }
}

QCoro::Task<SessionService::Validity> SessionService::validity()
{
    const auto id = co_await getCurrentSessionId();
    // Refused covers a missing id and any status other than 200 and 410; Unreachable covers an
    // exception, such as a request that got no answer.
    if (!id)
        co_return Validity::Refused;
    try {
        const Request request{.method = "PATCH", .path = u"/auth/session/heartbeat"_s,
                              .body = sessionBody(u"session_id"_s, *id),
                              .headers = backend_request::HeaderSet::Plain};
        const Answer answer = co_await backend_request::send(request);
        if (answer.status == 410) {
            // Forgets the id but does not sign out; checkOnResume() does that for its callers.
            co_await clearSession();
            co_return Validity::Revoked;
        }
        co_return answer.status == 200 ? Validity::Valid : Validity::Refused;
    } catch (...) {
        logError(u"checkSessionValid error: "_s, std::current_exception());
    }
    co_return Validity::Unreachable;
}

QCoro::Task<bool> SessionService::checkSessionValid()
{
    const Validity result = co_await validity();
    // Unreachable counts as valid, so a user without a connection is not treated as signed out.
    co_return result == Validity::Valid || result == Validity::Unreachable;
}

QCoro::Task<QList<SessionModel>> SessionService::listSessions()
{
    const std::optional<QList<SessionModel>> sessions = co_await readSessions();
    // Folds a failed read into an empty list; a caller that must tell failure from "no sessions"
    // needs readSessions().
    co_return sessions.value_or(QList<SessionModel>());
}

QCoro::Task<std::optional<QList<SessionModel>>> SessionService::readSessions()
{
    try {
        const Request request{.path = u"/auth/sessions"_s, .headers = backend_request::HeaderSet::Plain};
        const Answer answer = co_await backend_request::send(request);
        if (answer.status != 200)
            co_return std::nullopt;
        QList<SessionModel> sessions;
        // One item that fromJson() refuses discards the whole list: the exception leads to
        // nullopt, not to a shortened list.
        for (const QJsonObject &item : answer.list())
            sessions.append(SessionModel::fromJson(item));
        co_return sessions;
    } catch (...) {
        logError(u"listSessions error: "_s, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SessionService::revokeSession(QString sessionId)
{
    try {
        const Request request{.method = "POST", .path = u"/auth/session/revoke"_s,
                              .body = sessionBody(u"session_id"_s, sessionId),
                              .headers = backend_request::HeaderSet::Plain};
        const Answer answer = co_await backend_request::send(request);
        co_return answer.status == 200;
    } catch (...) {
        logError(u"revokeSession error: "_s, std::current_exception());
    }
    co_return false;
}

QCoro::Task<bool> SessionService::revokeOtherSessions()
{
    const auto id = co_await getCurrentSessionId();
    // Without its own id the request could not say which session to spare, so nothing is sent.
    if (!id)
        co_return false;
    try {
        const Request request{.method = "POST", .path = u"/auth/session/revoke-others"_s,
                              .body = sessionBody(u"current_session_id"_s, *id),
                              .headers = backend_request::HeaderSet::Plain};
        const Answer answer = co_await backend_request::send(request);
        co_return answer.status == 200;
    } catch (...) {
        logError(u"revokeOtherSessions error: "_s, std::current_exception());
    }
    co_return false;
}

QCoro::Task<> SessionService::revokeCurrentAndClear()
{
    // Stops first, so that neither the timer nor the stream answers the revocation made below with
    // a second sign-out.
    stopHeartbeat();
    try {
        const auto id = co_await getCurrentSessionId();
        if (id) {
            const Request request{.method = "POST", .path = u"/auth/session/revoke"_s,
                                  .body = sessionBody(u"session_id"_s, *id),
                                  .headers = backend_request::HeaderSet::Plain, .timeout = revokeCurrentTimeout};
            // The status is not looked at and an exception is only logged: the local id is cleared
            // either way.
            co_await backend_request::send(request);
        }
    } catch (...) {
        logError(u"revokeCurrentAndClear error: "_s, std::current_exception());
    }
    co_await clearSession();
}

QCoro::Task<std::optional<QString>> SessionService::fetchCurrentSessionIdFromBackend()
{
    try {
        // Finds the session by platform and device name instead of by a stored id, and saves what
        // it finds.
        const Request request{.path = u"/auth/session/current"_s,
                              .query = {{u"platform"_s, session_service::_platform},
                                        {u"device_name"_s, session_service::_deviceName}},
                              .headers = backend_request::HeaderSet::Plain, .timeout = currentLookupTimeout};
        const Answer answer = co_await backend_request::send(request);
        if (answer.status != 200)
            co_return std::nullopt;
        const QJsonValue id = answer.object().value(u"session_id"_s);
        // A null or absent id means no session: toString() then gives an empty text and the result
        // is nullopt without a log line. Any other kind, such as a number, is an error.
        if (!id.isString() && !id.isNull() && !id.isUndefined())
            throw AppError(u"\"session_id\" is not text"_s);
        const QString sessionId = id.toString();
        if (sessionId.isEmpty())
            co_return std::nullopt;
        co_await saveSessionId(sessionId);
        co_return sessionId;
    } catch (...) {
        logError(u"fetchCurrentSessionIdFromBackend error: "_s, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SessionService::getCurrentSessionId()
{
    const auto stored = co_await SecureStorageService::instance().read();
    // Secure storage wins; the old preferences key is consulted only when it holds nothing or an
    // empty text.
    if (stored && !stored->isEmpty())
        co_return stored;
    Preferences &preferences = Preferences::instance();
    const QString legacy = preferences.stringValue(session_service::legacySessionIdKey);
    if (!legacy.isEmpty()) {
        // Written to secure storage before the old entry is removed, so a failure in between
        // leaves the id in at least one place.
        co_await SecureStorageService::instance().write(legacy);
        // A failed removal does not lose the id: the next call finds the copy in secure storage
        // and returns before this point.
        try {
            preferences.remove(session_service::legacySessionIdKey);
        } catch (const std::exception &e) {
            qCWarning(lcSession).noquote() << u"Legacy session id not removed: "_s + QString::fromUtf8(e.what());
        }
        co_return legacy;
    }
    co_return std::nullopt;
}

QCoro::Task<> SessionService::saveSessionId(QString sessionId)
{
    co_await SecureStorageService::instance().write(sessionId);
}

QCoro::Task<> SessionService::clearSession()
{
    co_await SecureStorageService::instance().remove();
    // The old key has to go too, or getCurrentSessionId() would copy the cleared id back into
    // secure storage.
    try {
        Preferences::instance().remove(session_service::legacySessionIdKey);
    } catch (const std::exception &e) {
        qCWarning(lcSession).noquote() << u"Legacy session id not removed: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> SessionService::signOut()
{
    co_await endSignIn(false);
}

bool SessionService::takeEndedElsewhere()
{
    // Reads and resets in one step, so each revocation is reported once.
    return std::exchange(state().endedElsewhere, false);
}

// The common end of the user's own sign-out (false) and of a revocation noticed by timer, stream
// or resume check (true).
QCoro::Task<> SessionService::endSignIn(bool endedElsewhere)
{
    // Set before the identity signs out: the sign-in screen is built as it does.
    state().endedElsewhere = endedElsewhere;
    // revokeCurrentAndClear bounds its request and clears the id whatever happens.
    co_await revokeCurrentAndClear();
    // The project list on disk is the signed-out user's: the next one on the machine sees none.
    OfflineCacheService::instance().clearProjects();
    // A failure here is only logged: the session id and the cached projects have been dealt with
    // by then.
    try {
        co_await engine::facility<engine::IdentityClient>().signOut();
    } catch (...) {
        logError(u"signOut error: "_s, std::current_exception());
    }
}

QCoro::Task<> SessionService::resumeRestoredSession()
{
    // An identity client that throws is treated as having no user, so nothing is resumed.
    try {
        if (!engine::facility<engine::IdentityClient>().currentUser())
            co_return;
    } catch (...) {
        co_return;
    }
    // startHeartbeat() would replace a running timer and reopen its stream, so a live heartbeat is
    // left as it is.
    if (isHeartbeatRunning())
        co_return;
    const auto id = co_await getCurrentSessionId();
    if (id)
        startHeartbeat();
}

QCoro::Task<bool> SessionService::checkOnResume()
{
    const Validity result = co_await validity();
    // validity() has already cleared the id, so the sign-out that follows finds none and sends no
    // further revoke request.
    if (result == Validity::Revoked) {
        qCWarning(lcSession).noquote() << u"Session revoked remotely — signing out"_s;
        co_await endSignIn(true);
    }
    co_return result == Validity::Valid || result == Validity::Unreachable;
}

bool SessionService::isHeartbeatRunning()
{
    return state().timer && state().timer->isActive();
}

bool SessionService::isListening()
{
    return state().listening;
}

void SessionService::setHeartbeatIntervalForTesting(std::chrono::milliseconds interval)
{
    state().interval = interval;
}

void SessionService::resetForTesting()
{
    // Also raises the listener number, so a listener left from an earlier test ends itself instead
    // of acting on the next one.
    SessionService().stopHeartbeat();
    state().interval = defaultHeartbeatInterval;
    state().endedElsewhere = false;
    SecureStorageService::instance().resetForTesting();
}
