/*
 * Runs two loopback listeners over one JSON-RPC core. A QHttpServer takes posts to /mcp and puts
 * the reply in the response; a plain QTcpServer, whose requests readSse() parses by hand, sends
 * replies over a separate, long-lived event stream. Both pass each message to answerTo(), which
 * records the method and builds the reply, so methods() mixes the two transports in order of
 * arrival. The bearer token and the event-stream switch apply to /mcp alone.
 */
#include "support/mcp_test_server.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace testing_support {

namespace {

// The names must match the branches for tools/call in answerTo(). The schemas say only that the
// arguments are an object.
QJsonArray toolList()
{
    const auto tool = [](const QString &name, const QString &description) {
        return QJsonObject{{u"name"_s, name}, {u"description"_s, description},
                           {u"inputSchema"_s, QJsonObject{{u"type"_s, u"object"_s}}}};
    };
    return {tool(u"echo"_s, u"Gives the text back."_s), tool(u"add"_s, u"Adds a and b."_s),
            tool(u"fail"_s, u"Always fails."_s)};
}

// A tool that fails still yields a JSON-RPC result, marked by isError; the "error" member is kept
// for calls that could not be carried out at all.
QJsonObject textResult(const QString &text, bool isError = false)
{
    return QJsonObject{{u"content"_s, QJsonArray{QJsonObject{{u"type"_s, u"text"_s}, {u"text"_s, text}}}},
                       {u"isError"_s, isError}};
}

} // namespace

// The handlers capture this, so the object must stay where it is while they can run. Port 0 asks
// the system for a free port, which url() and sseUrl() then report.
McpTestServer::McpTestServer()
    : _server(std::make_unique<QHttpServer>())
{
    _server->route(u"/mcp"_s, QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
        // Kept before the token check, so a test can also see the header of a refused request. The
        // method of such a request is not recorded, as its body is never parsed.
        _lastAuthorization = request.value("Authorization");
        if (!_token.isEmpty() && _lastAuthorization != "Bearer " + _token.toUtf8())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
        const auto message = QJsonDocument::fromJson(request.body()).object();
        const auto json = answerTo(message);
        // An empty reply means the message was a notification, which is accepted with 202 and no
        // body.
        if (json.isEmpty())
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Accepted);
        const auto method = message.value(u"method"_s).toString();
        QHttpServerResponse response = _eventStream
            ? QHttpServerResponse("text/event-stream", QByteArray("event: message\ndata: " + json + "\n\n"))
            : QHttpServerResponse("application/json", json);
        // Only the reply to initialize carries a session id; later requests are not checked for
        // it.
        if (method == u"initialize"_s)
            response.setHeader("Mcp-Session-Id", "test-session");
        return response;
    });
    _port = _server->listen(QHostAddress::LocalHost, 0);
    _sseServer = std::make_unique<QTcpServer>();
    _sseServer->listen(QHostAddress::LocalHost, 0);
    QObject::connect(_sseServer.get(), &QTcpServer::newConnection, _sseServer.get(), [this] {
        // One newConnection signal may stand for several waiting connections, hence the loop.
        while (auto *socket = _sseServer->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readSse(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                // Sockets that only posted end here as well, so the stream is forgotten only when
                // it is the one that closed. A later answer is then not written to a deleted
                // socket.
                if (_sseStream == socket)
                    _sseStream = nullptr;
                socket->deleteLater();
            });
        }
    });
}

QByteArray McpTestServer::answerTo(const QJsonObject &message)
{
    const auto method = message.value(u"method"_s).toString();
    // Recorded before the id is looked at, so notifications are listed as well.
    _methods.append(method);
    if (!message.contains(u"id"_s))
        return {};
    // The id is copied as a JSON value, so a number comes back as a number and a string as a
    // string.
    QJsonObject answer{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, message.value(u"id"_s)}};
    const auto params = message.value(u"params"_s).toObject();
    if (method == u"initialize"_s) {
        // Agrees to whichever protocol version the client asked for.
        answer.insert(u"result"_s, QJsonObject{{u"protocolVersion"_s, params.value(u"protocolVersion"_s)},
                                               {u"capabilities"_s, QJsonObject{{u"tools"_s, QJsonObject{}}}},
                                               {u"serverInfo"_s, QJsonObject{{u"name"_s, u"test"_s}}}});
    } else if (method == u"tools/list"_s) {
        answer.insert(u"result"_s, QJsonObject{{u"tools"_s, toolList()}});
    } else if (method == u"tools/call"_s) {
        const auto name = params.value(u"name"_s).toString();
        const auto arguments = params.value(u"arguments"_s).toObject();
        if (name == u"echo"_s)
            answer.insert(u"result"_s, textResult(arguments.value(u"text"_s).toString()));
        else if (name == u"add"_s)
            answer.insert(u"result"_s, textResult(QString::number(arguments.value(u"a"_s).toDouble()
                                                                  + arguments.value(u"b"_s).toDouble())));
        else if (name == u"fail"_s)
            answer.insert(u"result"_s, textResult(u"The tool broke."_s, true));
        else
            answer.insert(u"error"_s, QJsonObject{{u"code"_s, -32602}, {u"message"_s, QString(u"Unknown tool: "_s + name)}});
    } else {
        answer.insert(u"error"_s, QJsonObject{{u"code"_s, -32601}, {u"message"_s, u"Method not found"_s}});
    }
    // Compact output has no line breaks, which the event streams depend on: the whole reply must
    // fit on one "data:" line.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// A request may arrive in several reads, so the bytes so far are kept in a property of the socket
// and parsed again from the start each time, until head and body are complete.
void McpTestServer::readSse(QTcpSocket *socket)
{
    const QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const auto headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const auto head = buffer.left(headEnd);
    const auto lines = head.split('\n');
    const auto requestLine = lines.first().trimmed().split(' ');
    qsizetype length = 0;
    for (const auto &line : lines) {
        // Header names are compared in lower case; 15 is the length of "content-length:". Without
        // that header the body counts as empty.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes and a body of 20 need 124 bytes.
    if (buffer.size() < headEnd + 4 + length)
        return;
    const auto body = buffer.mid(headEnd + 4, length);
    socket->setProperty("buffer", QByteArray());
    if (requestLine.value(0) == "GET" && requestLine.value(1) == "/sse") {
        // The response has no length and stays open for later events. A newer GET takes over as
        // the stream that answers go to.
        _sseStream = socket;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n\r\n"
                      "event: endpoint\ndata: " + _sseEndpoint + "\n\n");
        return;
    }
    if (requestLine.value(0) == "POST" && requestLine.value(1).startsWith("/messages")) {
        ++_ssePosts;
        const auto answer = answerTo(QJsonDocument::fromJson(body).object());
        // The post itself gets only an empty 202; the answer travels on the stream, and is dropped
        // when no stream is open.
        socket->write("HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n");
        if (!answer.isEmpty() && _sseStream)
            _sseStream->write("event: message\ndata: " + answer + "\n\n");
        return;
    }
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

McpTestServer::~McpTestServer() = default;

QString McpTestServer::sseUrl() const
{
    return u"http://127.0.0.1:%1/sse"_s.arg(_sseServer->serverPort());
}

QString McpTestServer::url() const
{
    return u"http://127.0.0.1:%1/mcp"_s.arg(_port);
}

} // namespace testing_support
