#include "http/http_server.h"

#include "http/loopback_host.h"
#include "http/request_context.h"
#include "http/request_log.h"
#include "http/responder.h"
#include "http/response.h"
#include "http/router.h"
#include "http/web_socket_hub.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

Method methodOf(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return Method::Get;
    case QHttpServerRequest::Method::Post: return Method::Post;
    case QHttpServerRequest::Method::Put: return Method::Put;
    case QHttpServerRequest::Method::Patch: return Method::Patch;
    case QHttpServerRequest::Method::Delete: return Method::Delete;
    case QHttpServerRequest::Method::Head: return Method::Head;
    case QHttpServerRequest::Method::Options: return Method::Options;
    default: return Method::Other;
    }
}

Method methodNamed(const QByteArray &name)
{
    for (const auto method : {Method::Get, Method::Post, Method::Put, Method::Patch, Method::Delete,
                              Method::Head, Method::Options}) {
        if (name == methodName(method).toLatin1())
            return method;
    }
    return Method::Other;
}

// An accepted connection that sends without Nagle delay: answers of some tens of KB would
// otherwise wait for the peer's delayed acknowledgement on kept-alive connections.
QTcpSocket *acceptWithoutDelay(QTcpServer *server, qintptr descriptor)
{
    auto *socket = new QTcpSocket(server);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return nullptr;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return socket;
}

class LowDelayTcpServer final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (auto *socket = acceptWithoutDelay(this, descriptor))
            addPendingConnection(socket);
    }
};

} // namespace

quint16 listenWithoutDelay(QAbstractHttpServer &server, const QHostAddress &address, quint16 port)
{
    auto *tcp = new LowDelayTcpServer(&server);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    server.bind(tcp);
    return tcp->serverPort();
}

namespace {

// Bodies past this go out a piece at a time as the connection takes them: copying tens of MB
// into the socket's buffer in one go held every other request up for a good part of a second.
constexpr qsizetype bodyPiece = 256 * 1024;

class BodyPump final : public QObject {
public:
    BodyPump(QTcpSocket *socket, QByteArray body, qsizetype from)
        : QObject(socket), _socket(socket), _body(std::move(body)), _at(from)
    {
        connect(socket, &QIODevice::bytesWritten, this, &BodyPump::more);
        more();
    }

private:
    void more()
    {
        while (_at < _body.size() && _socket->bytesToWrite() < bodyPiece) {
            const auto size = std::min(bodyPiece, _body.size() - _at);
            _socket->write(_body.constData() + _at, size);
            _at += size;
        }
        if (_at == _body.size()) {
            disconnect(_socket, nullptr, this, nullptr);
            deleteLater();
        }
    }

    QTcpSocket *_socket;  // the parent
    QByteArray _body;
    qsizetype _at;
};

// Only to a connection known to be there: Qt's responder reaches for its socket unchecked.
void write(QHttpServerResponder &responder, const Response &response)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    auto *socket = responder.socket();
    if (response.body.size() <= bodyPiece || !socket) {
        responder.writeBody(response.body);
    } else {
        responder.writeBody(response.body.constData(), bodyPiece);
        new BodyPump(socket, response.body, bodyPiece);
    }
    request_log::answered(socket, response.status);
}

} // namespace

void writeResponse(Responder &responder, const Response &response)
{
    if (responder.connected())
        write(responder.get(), response);
    else
        responder.logClientLeft();
}

namespace {

// Qt 6.4 offers every request to the handler first and then takes WebSocket upgrades over
// for its own handshake, so nothing may be written for them here.
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

// Reads the heads of the requests on one connection as they arrive, ahead of Qt's parser,
// and refuses one whose Content-Length is over its route's limit before its body is read. Gives up
// on a connection it cannot follow (chunked bodies, upgrades, an endless head): the router
// still checks the size of what was read.
class BodyLimitWatch {
public:
    // The largest body for a request line's method and target.
    using Limit = std::function<qint64(const QByteArray &method, const QByteArray &target)>;
    explicit BodyLimitWatch(Limit limit) : _limit(std::move(limit)) {}

    void bytesArrived(QTcpSocket *socket)
    {
        if (_stopped)
            return;
        // A body is only counted, never copied: uploads run to tens of MB.
        if (const auto available = socket->bytesAvailable(); _bodyLeft >= available) {
            _bodyLeft -= available;
            return;
        }
        auto data = socket->peek(socket->bytesAvailable());
        while (!data.isEmpty() && !_stopped) {
            if (_bodyLeft > 0) {
                const auto skipped = std::min<qint64>(_bodyLeft, data.size());
                _bodyLeft -= skipped;
                data.remove(0, skipped);
                continue;
            }
            _head.append(data);
            data.clear();
            const auto end = _head.indexOf("\r\n\r\n");
            if (end < 0) {
                _stopped = _head.size() > maxHeadBytes;
                return;
            }
            data = _head.mid(end + 4);
            const auto head = std::exchange(_head, {});
            if (!readHead(QByteArrayView(head).first(end))) {
                refuse(socket);
                return;
            }
        }
    }

private:
    static constexpr qsizetype maxHeadBytes = 64 * 1024;

    // Takes the declared body length; false when it is over the limit.
    // Read in place, line by line: this runs for every request.
    bool readHead(QByteArrayView head)
    {
        qint64 length = 0;
        auto end = head.indexOf('\n');
        const auto requestLine = head.first(end < 0 ? head.size() : end).trimmed();
        while (end >= 0) {
            const auto start = end + 1;
            end = head.indexOf('\n', start);
            const auto line = head.sliced(start, (end < 0 ? head.size() : end) - start);
            const auto colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const auto name = line.first(colon).trimmed();
            const auto named = [&name](const char *wanted) {
                return name.compare(QByteArrayView(wanted), Qt::CaseInsensitive) == 0;
            };
            if (named("transfer-encoding") || named("upgrade"))
                _stopped = true;
            else if (named("content-length"))
                length = line.sliced(colon + 1).trimmed().toLongLong();
        }
        if (length <= 0) {
            _bodyLeft = 0;
            return true;
        }
        const auto words = requestLine.toByteArray().split(' ');
        if (words.size() >= 2 && length > _limit(words[0], words[1]))
            return false;
        _bodyLeft = length;
        return true;
    }

    void refuse(QTcpSocket *socket)
    {
        _stopped = true;
        // Qt's parser reads no further: the connection ends after the answer.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        const auto body = QJsonDocument(QJsonObject{{u"detail"_s, u"Request body too large"_s}})
                              .toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    Limit _limit;
    QByteArray _head;
    qint64 _bodyLeft = 0;
    bool _stopped = false;
};

class LimitedTcpServer final : public QTcpServer {
public:
    LimitedTcpServer(BodyLimitWatch::Limit limit, QObject *parent)
        : QTcpServer(parent), _limit(std::move(limit))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = acceptWithoutDelay(this, descriptor);
        if (!socket)
            return;
        // Connected before Qt's parser, so each arrival is seen before it is read.
        auto watch = std::make_shared<BodyLimitWatch>(_limit);
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, watch] { watch->bytesArrived(socket); });
        addPendingConnection(socket);
    }

private:
    BodyLimitWatch::Limit _limit;
};

} // namespace

HttpServer::HttpServer(const Router &router, WebSocketHub &hub, QObject *parent)
    : QAbstractHttpServer(parent), _router(router)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, &hub, [this, &hub] {
        while (hasPendingWebSocketConnections())
            hub.accept(nextPendingWebSocketConnection());
    });
}

quint16 HttpServer::listen(const QHostAddress &address, quint16 port)
{
    auto limit = [this](const QByteArray &method, const QByteArray &target) {
        RequestContext::Raw raw;
        raw.method = methodNamed(method);
        const auto query = target.indexOf('?');
        raw.encodedPath = QString::fromLatin1(query < 0 ? target : target.left(query));
        return _router.maxBodyBytesFor(RequestContext(std::move(raw)));
    };
    auto *server = new LimitedTcpServer(limit, this);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const auto received = request_log::nowMs();
    if (isWebSocketUpgrade(request)) {
        // the hub refuses those of another host
        request_log::write(u"GET "_s + request.url().path(), 101, received);
        return true;
    }
    if (!isLoopbackHost(request.value("host"))) {
        auto responder = makeResponder(request, socket);
        request_log::write(methodName(methodOf(request.method())) + u' ' + request.url().path(), 421, received);
        write(responder, Response::error(421, foreignHostDetail()));
        return true;
    }
    RequestContext::Raw raw;
    raw.method = methodOf(request.method());
    raw.encodedPath = request.url().path(QUrl::FullyEncoded);
    raw.query = request.query();
    raw.headers = request.headers();
    raw.body = request.body();
    raw.remoteAddress = request.remoteAddress();
    raw.receivedMs = received;
    RequestContext context(std::move(raw), [&request, socket] {
        return std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    });
    const auto response = _router.dispatch(context);
    if (context.responderTaken())
        return true; // the handler answers on its own, now or later
    auto responder = makeResponder(request, socket);
    request_log::hold(socket, context.logLine(), received);
    write(responder, response);
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (isWebSocketUpgrade(request))
        return;
    auto responder = makeResponder(request, socket);
    write(responder, Response::error(404, u"Not Found"_s));
}

} // namespace backend
