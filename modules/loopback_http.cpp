// Everything that calls Qt HTTP Server, in a module of its own: the studio loads that library
// only when a sign-in in the browser starts.
#include "Platform/loopback_http_module.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <type_traits>

using loopback_http_module::Handler;
using loopback_http_module::Request;
using loopback_http_module::Response;

namespace {

// Answers HTTP requests on a loopback port by handing each one to a single handler and writing
// back the response it returns. vantrel_loopback_http_listen builds a LoopbackServer around a
// child HandlerServer and gives it out only once a port is bound. From then on each request is
// copied into a plain Request, the handler runs to its end, and status, headers and body go out
// before handleRequest returns, so a slow handler holds up the thread.
class HandlerServer final : public QAbstractHttpServer {
public:
    explicit HandlerServer(Handler handler) : _handler(std::move(handler)) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        Request incoming;
        switch (request.method()) {
        case QHttpServerRequest::Method::Get: incoming.method = "GET"; break;
        case QHttpServerRequest::Method::Post: incoming.method = "POST"; break;
        case QHttpServerRequest::Method::Options: incoming.method = "OPTIONS"; break;
        default: incoming.method = "OTHER"; break;
        }
        incoming.path = request.url().path();
        // Percent sequences are decoded here, so a%20b reaches the handler as "a b"; a plus sign
        // stays a plus. Repeated names are kept as separate pairs.
        for (const auto &item : QUrlQuery(request.url()).queryItems(QUrl::FullyDecoded))
            incoming.query.append({item.first, item.second});
        incoming.contentType = request.value("content-type");
        incoming.origin = request.value("origin");
        incoming.body = request.body();
        const Response outgoing = _handler(incoming);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode(outgoing.status));
        for (const auto &[name, value] : outgoing.headers)
            responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(outgoing.body.size()));
        responder.writeBody(outgoing.body);
        return true;
    }
    // Has to exist because the base declares it pure; handleRequest claims every request by
    // returning true.
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    Handler _handler;
};

class LoopbackServer final : public loopback_http_module::Server {
public:
    explicit LoopbackServer(Handler handler) : _server(new HandlerServer(std::move(handler)))
    {
        _server->setParent(this);
    }

    // Port 0 asks the system for a free port. The result is the port it picked, or 0 when binding
    // failed.
    quint16 listen() { return _server->listen(QHostAddress::LocalHost, 0); }

    bool isListening() const override { return !_server->servers().isEmpty(); }

    void stopListening() override
    {
        // Closing a listener refuses new connections but leaves already accepted sockets open.
        for (QTcpServer *listener : _server->servers())
            listener->close();
    }

private:
    HandlerServer *_server;   // a child
};

} // namespace

extern "C" Q_DECL_EXPORT loopback_http_module::Server *vantrel_loopback_http_listen(Handler handler, quint16 &port)
{
    auto *server = new LoopbackServer(std::move(handler));
    port = server->listen();
    if (port == 0) {
        delete server;
        return nullptr;
    }
    return server;
}

static_assert(std::is_same_v<decltype(vantrel_loopback_http_listen), loopback_http_module::Listen>);
