#include "http/http_server.h"

#include "http/request_context.h"
#include "http/response.h"
#include "http/router.h"
#include "http/web_socket_hub.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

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

class LowDelayTcpServer final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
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

void writeResponse(QHttpServerResponder &responder, const Response &response)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(response.status));
    for (const auto &[name, value] : response.headers)
        responder.writeHeader(name, value);
    if (!response.contentType.isEmpty())
        responder.writeHeader("Content-Type", response.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeBody(response.body);
}

namespace {

// Qt 6.4 offers every request to the handler first and then takes WebSocket upgrades over
// for its own handshake, so nothing may be written for them here.
bool isWebSocketUpgrade(const QHttpServerRequest &request)
{
    return request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
}

} // namespace

HttpServer::HttpServer(const Router &router, WebSocketHub &hub, QObject *parent)
    : QAbstractHttpServer(parent), _router(router)
{
    connect(this, &QAbstractHttpServer::newWebSocketConnection, &hub, [this, &hub] {
        while (hasPendingWebSocketConnections())
            hub.accept(nextPendingWebSocketConnection());
    });
}

bool HttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (isWebSocketUpgrade(request))
        return true;
    RequestContext::Raw raw;
    raw.method = methodOf(request.method());
    raw.encodedPath = request.url().path(QUrl::FullyEncoded);
    raw.query = request.query();
    raw.headers = request.headers();
    raw.body = request.body();
    raw.remoteAddress = request.remoteAddress();
    RequestContext context(std::move(raw), [&request, socket] {
        return std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    });
    const auto response = _router.dispatch(context);
    if (context.responderTaken())
        return true; // the handler answers on its own, now or later
    auto responder = makeResponder(request, socket);
    writeResponse(responder, response);
    return true;
}

void HttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (isWebSocketUpgrade(request))
        return;
    auto responder = makeResponder(request, socket);
    writeResponse(responder, Response::error(404, u"Not Found"_s));
}

} // namespace backend
