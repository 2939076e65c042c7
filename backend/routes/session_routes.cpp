/*
 * Keeps track of the devices a user is signed in on and tells a device at once when its session is
 * revoked. Handlers check and change sessions through DeviceSessionStore, while RevocationStreams
 * holds the event streams that devices keep open. The revoking paths change the store first and
 * then pass the ended ids to the streams, so a device that reacts by asking again finds its
 * session already revoked. The end of a user's sign-ins, signalled by the identity service, takes
 * the same path.
 */
#include "routes/routes.h"

#include "clock.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/router.h"
#include "identity/identity_service.h"
#include "server_context.h"
#include "store/device_session_store.h"

#include <QJsonDocument>
#include <QMultiHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// The open revocation streams, by session id; a revoke pushes its event to them.
class RevocationStreams final : public QObject {
public:
    using QObject::QObject;

    // The stream stays listed until it closes or its session is revoked, whichever comes first.
    void add(const QString &sessionId, EventStream *stream)
    {
        _streams.insert(sessionId, stream);
        QObject::connect(stream, &EventStream::closed, this, [this, sessionId, stream] {
            // Removing by key and value drops this stream alone; other streams of the same session
            // stay listed.
            _streams.remove(sessionId, QPointer<EventStream>(stream));
        });
    }

    void revoked(const QString &sessionId)
    {
        // This is a copy, and the entries are removed before any stream is closed. Closing can run
        // the handler set in add(), which then finds nothing left to remove and cannot disturb the
        // loop.
        const auto streams = _streams.values(sessionId);
        _streams.remove(sessionId);
        for (const auto &stream : streams) {
            if (stream && stream->isOpen()) {
                sendRevoked(*stream, sessionId);
                stream->close();
            }
        }
    }

    static void sendRevoked(EventStream &stream, const QString &sessionId)
    {
        const QJsonObject event{{u"event"_s, u"revoked"_s}, {u"session_id"_s, sessionId}};
        stream.sendJson(u"revoked"_s, event);
    }

private:
    // One session may have several streams open, hence the multi hash. A QPointer turns null when
    // its stream is deleted, which revoked() tests before use.
    QMultiHash<QString, QPointer<EventStream>> _streams;
};

QString requiredText(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    // Text of blanks alone is refused, but accepted text is returned untrimmed: " a " stays " a ".
    if (!value.isString() || value.toString().trimmed().isEmpty())
        throw HttpError::badRequest(key + u" is required"_s);
    return value.toString();
}

QString optionalText(const QJsonObject &body, const QString &key, qsizetype limit = 200)
{
    const QJsonValue value = body.value(key);
    if (value.isUndefined() || value.isNull())
        return u""_s;  // stored as an empty text, never as a missing value
    if (!value.isString())
        throw HttpError::badRequest(key + u" must be text"_s);
    // Longer text is cut without an error: 250 characters become the first 200.
    return value.toString().left(limit);
}

} // namespace

void registerSessionRoutes(Router &router, ServerContext &context)
{
    // The identity service is the parent and so deletes this object. The handlers below keep the
    // bare pointer, so they must not run after that service is gone.
    auto *streams = new RevocationStreams(&context.identity);

    const auto deviceBody = BodyFields{field::name(u"device_name"_s), field::name(u"device_type"_s),
                                         field::name(u"platform"_s)}.refusedWith(400);
    const auto sessionBody = BodyFields{field::name(u"session_id"_s).required()}.refusedWith(400);

    router.post(u"/auth/session/register"_s, deviceBody, [&context](RequestContext &request) {
        const QJsonObject body = request.jsonObject();
        DeviceSessionStore::Device device;
        device.deviceName = optionalText(body, u"device_name"_s);
        device.deviceType = optionalText(body, u"device_type"_s);
        device.platform = optionalText(body, u"platform"_s);
        device.ipAddress = request.remoteAddress().toString();
        device.location = request.remoteAddress().isLoopback() ? u"This computer"_s : QString();
        const QString id = DeviceSessionStore(context.database).create(request.user().uid, device, context.clock.now());
        // The same id is given under both spellings, so a client may read either.
        return Response::json(QJsonObject{{u"sessionId"_s, id}, {u"session_id"_s, id}});
    });

    router.patch(u"/auth/session/heartbeat"_s, sessionBody, [&context](RequestContext &request) {
        const QString id = requiredText(request.jsonObject(), u"session_id"_s);
        DeviceSessionStore store(context.database);
        // The state is checked before the touch, so a revoked session is not refreshed. A client
        // can tell 404, an id this user does not have, from 410, a session that was ended.
        switch (store.stateOf(request.user().uid, id)) {
        case DeviceSessionStore::State::Unknown:
            throw HttpError::notFound(u"Session not found"_s);
        case DeviceSessionStore::State::Revoked:
            throw HttpError(410, u"Session revoked"_s);
        case DeviceSessionStore::State::Active:
            break;
        }
        store.touch(request.user().uid, id, context.clock.now());
        return Response::json(QJsonObject{{u"status"_s, u"ok"_s}});
    });

    router.get(u"/auth/session/stream"_s, [&context, streams](RequestContext &request) {
        const QString id = request.queryValue(u"session_id"_s);
        if (id.isEmpty())
            throw HttpError::badRequest(u"session_id is required"_s);
        const auto state = DeviceSessionStore(context.database).stateOf(request.user().uid, id);
        if (state == DeviceSessionStore::State::Unknown)
            throw HttpError::notFound(u"Session not found"_s);
        EventStream *stream = EventStream::open(request, streams);
        // A device that connects after the revoke gets the same event at once, then the stream
        // closes. It is not added to the list, as no later revoke would concern it.
        if (state == DeviceSessionStore::State::Revoked) {
            RevocationStreams::sendRevoked(*stream, id);
            stream->close();
        } else {
            stream->comment(u"listening"_s);
            streams->add(id, stream);
        }
        return Response::takenOver();
    });

    router.get(u"/auth/sessions"_s, [&context](RequestContext &request) {
        return Response::json(DeviceSessionStore(context.database).listActive(request.user().uid));
    });

    router.get(u"/auth/session/current"_s, [&context](RequestContext &request) {
        const auto id = DeviceSessionStore(context.database)
                            .currentFor(request.user().uid, request.queryValue(u"platform"_s),
                                        request.queryValue(u"device_name"_s));
        // With no matching session the id is null and the status is still a success.
        return Response::json(QJsonObject{{u"session_id"_s, id ? QJsonValue(*id) : QJsonValue()}});
    });

    router.post(u"/auth/session/revoke"_s, sessionBody, [&context, streams](RequestContext &request) {
        const QString id = requiredText(request.jsonObject(), u"session_id"_s);
        // The streams are told only when the store has revoked a session under this user's uid;
        // otherwise the answer is 404.
        if (!DeviceSessionStore(context.database).revoke(request.user().uid, id))
            throw HttpError::notFound(u"Session not found"_s);
        streams->revoked(id);
        return Response::json(QJsonObject{{u"status"_s, u"revoked"_s}});
    });

    const auto revokeOthersBody = BodyFields{field::name(u"current_session_id"_s).required()}.refusedWith(400);
    router.post(u"/auth/session/revoke-others"_s, revokeOthersBody, [&context, streams](RequestContext &request) {
        const QString keep = requiredText(request.jsonObject(), u"current_session_id"_s);
        DeviceSessionStore store(context.database);
        // The session to keep must be active. With an unknown or ended id there would be no live
        // session to spare, and the caller's own would go with the rest.
        if (store.stateOf(request.user().uid, keep) != DeviceSessionStore::State::Active)
            throw HttpError::notFound(u"Session not found"_s);
        const QStringList revoked = store.revokeOthers(request.user().uid, keep);
        for (const QString &id : revoked)
            streams->revoked(id);
        return Response::json(QJsonObject{{u"revoked"_s, int(revoked.size())}});
    });

    // The devices' tokens no longer sign anything, so they could not revoke their own sessions.
    QObject::connect(&context.identity, &IdentityService::signInsEnded, streams, [&context, streams](const QString &uid) {
        // The streams object is the connection's context, so the connection ends when that object
        // is deleted.
        for (const QString &id : DeviceSessionStore(context.database).revokeAll(uid))
            streams->revoked(id);
    });
}

} // namespace backend
