/*
 * Writes server-sent events over a connection taken from its request, for as long as the client
 * stays. The constructor sends the head, after which send(), sendJson() and comment() each write
 * straight to the connection. Closing, a disconnect and the socket's destruction all lead to
 * finish(), where the shared open flag lets the ending run once.
 */
#include "http/event_stream.h"

#include "http/request_context.h"
#include "http/request_log.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace backend {

EventStream *EventStream::open(RequestContext &context, QObject *parent)
{
    return new EventStream(context.takeResponder(), parent);
}

EventStream *EventStream::open(Responder responder, QObject *parent)
{
    return new EventStream(std::move(responder), parent);
}

EventStream::EventStream(Responder responder, QObject *parent)
    : QObject(parent), _responder(std::move(responder))
{
    if (!_responder.connected()) {
        _responder.logClientLeft();
        // After the caller has connected to clientGone().
        QMetaObject::invokeMethod(this, [this] { finish(true); }, Qt::QueuedConnection);
        return;
    }
    auto &out = _responder.get();
    out.writeStatusLine(QHttpServerResponder::StatusCode::Ok);
    out.writeHeader("Content-Type", "text/event-stream; charset=utf-8");
    out.writeHeader("Cache-Control", "no-cache");
    out.writeHeader("Connection", "close");
    out.writeBody("", 0); // ends the head so the client sees the answer begin
    auto *socket = _responder.socket();
    request_log::answered(socket, 200);
    connect(socket, &QTcpSocket::disconnected, this, [this] { finish(true); });
    // Covers a socket deleted without a disconnect first; when both signals arrive, the second
    // finds the stream already finished.
    connect(socket, &QObject::destroyed, this, [this] { finish(true); });
}

EventStream::~EventStream() = default;

bool EventStream::isOpen() const { return _open; }

QByteArray EventStream::frame(const QString &event, const QString &data)
{
    QByteArray out;
    if (!event.isEmpty())
        out += "event: " + event.toUtf8() + '\n';
    // "\r\n" comes first so that it counts as one break: "a\r\nb" gives two data lines, not three.
    // Empty data still gives one empty data line.
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    for (const auto &line : data.split(lineEnd))
        out += "data: " + line.toUtf8() + '\n';
    out += '\n';
    return out;
}

void EventStream::send(const QString &event, const QString &data)
{
    // The flag alone is not enough: a stream opened after its client left stays open until the
    // queued finish() runs.
    if (_open && _responder.connected())
        _responder.get().writeBody(frame(event, data));
}

void EventStream::sendJson(const QString &event, const QJsonValue &data)
{
    // QJsonDocument takes only an object or array at the top, so a plain value is wrapped and the
    // brackets are cut off again: 5 becomes [5], then 5.
    QByteArray text;
    if (data.isObject())
        text = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
    else if (data.isArray())
        text = QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact);
    else
        text = QJsonDocument(QJsonArray{data}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    send(event, QString::fromUtf8(text));
}

void EventStream::comment(const QString &text)
{
    if (_open && _responder.connected())
        _responder.get().writeBody(": " + text.toUtf8() + "\n\n");
}

void EventStream::close()
{
    if (!_open)
        return;
    if (auto *socket = _responder.socket())
        socket->disconnectFromHost(); // sends what is queued first
    finish(false);
}

void EventStream::finish(bool clientLeft)
{
    if (!_open)
        return;
    // Cleared before the signals go out, so a slot that calls send() or close() on this stream
    // does nothing.
    _open = false;
    if (auto *socket = _responder.socket())
        socket->disconnect(this);
    if (clientLeft)
        emit clientGone();
    emit closed();
    // Deferred because finish() can run inside a signal of the socket or a call from the route,
    // which may still touch the stream.
    deleteLater();
}

} // namespace backend
