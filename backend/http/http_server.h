#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>

class QHostAddress;

namespace backend {

class Responder;
class Router;
class WebSocketHub;
struct Response;

// Writes a complete answer; for handlers that took the responder and answer later. When the
// client has closed the connection meanwhile, the answer is dropped and the log says so.
void writeResponse(Responder &responder, const Response &response);

// Listens like QAbstractHttpServer::listen, on sockets that send without Nagle's delay: a
// kept-alive answer whose last segment is short otherwise waits for the client's delayed
// acknowledgement (40 ms on Linux). Returns the port, or 0 when it cannot listen.
quint16 listenWithoutDelay(QAbstractHttpServer &server, const QHostAddress &address, quint16 port);

// Qt's HTTP server with our router behind it; upgraded WebSocket connections go to the hub.
class HttpServer final : public QAbstractHttpServer {
    Q_OBJECT
public:
    HttpServer(const Router &router, WebSocketHub &hub, QObject *parent = nullptr);

    // Listens like QAbstractHttpServer::listen, on connections that refuse a request whose
    // declared body is over its route's limit (413) before the body is read. 0 on failure.
    quint16 listen(const QHostAddress &address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const Router &_router;
};

} // namespace backend
