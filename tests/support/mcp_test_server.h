#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QHttpServer;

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
    void requireBearer(const QString &token) { _token = token; }
    // Answers as an event stream instead of plain JSON.
    void answerAsEventStream(bool on) { _eventStream = on; }
    // The JSON-RPC methods received, in order.
    const QList<QString> &methods() const { return _methods; }
    // The Authorization header of the last request.
    const QByteArray &lastAuthorization() const { return _lastAuthorization; }

private:
    std::unique_ptr<QHttpServer> _server;
    quint16 _port = 0;
    QString _token;
    bool _eventStream = false;
    QList<QString> _methods;
    QByteArray _lastAuthorization;
};

} // namespace testing_support
