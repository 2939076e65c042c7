#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QHttpServer;
class QJsonObject;
class QTcpServer;
class QTcpSocket;

namespace testing_support {

// A small MCP server on loopback speaking JSON-RPC over HTTP at "/mcp". Its tools:
// "echo" (gives back arguments.text), "add" (a + b) and "fail" (a tool error). With a
// required token, requests without "Authorization: Bearer <token>" get 401.
class McpTestServer {
public:
    McpTestServer();
    ~McpTestServer();
    McpTestServer(const McpTestServer &) = delete;
    McpTestServer &operator=(const McpTestServer &) = delete;

    QString url() const;  // "http://127.0.0.1:PORT/mcp"
    // The same tools over the older HTTP+SSE transport: a GET of this address opens an event
    // stream whose first event names where messages are posted ("/messages?session=1" unless
    // named otherwise); posts are accepted with 202 and answered on the stream.
    QString sseUrl() const;   // "http://127.0.0.1:PORT2/sse"
    void nameSseEndpoint(const QByteArray &endpoint) { _sseEndpoint = endpoint; }
    // The posts the SSE transport received.
    int ssePosts() const { return _ssePosts; }
    void requireBearer(const QString &token) { _token = token; }
    // Answers as an event stream instead of plain JSON.
    void answerAsEventStream(bool on) { _eventStream = on; }
    // The JSON-RPC methods received, in order.
    const QList<QString> &methods() const { return _methods; }
    // The Authorization header of the last request.
    const QByteArray &lastAuthorization() const { return _lastAuthorization; }

private:
    // The JSON-RPC answer to a message, or nothing for a notification.
    QByteArray answerTo(const QJsonObject &message);
    void readSse(QTcpSocket *socket);

    std::unique_ptr<QHttpServer> _server;
    std::unique_ptr<QTcpServer> _sseServer;
    QTcpSocket *_sseStream = nullptr;
    QByteArray _sseEndpoint = "/messages?session=1";
    int _ssePosts = 0;
    quint16 _port = 0;
    QString _token;
    bool _eventStream = false;
    QList<QString> _methods;
    QByteArray _lastAuthorization;
};

} // namespace testing_support
