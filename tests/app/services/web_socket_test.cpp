/*
 * Runs the WebSocket client against a real local server and follows one connection from its
 * opening headers to its close, then tries a port that refuses. The server side greets each new
 * connection with a text, so receiving that text also proves that the handshake is over. Results
 * arrive as signals, so the test spies on the client and runs the event loop through waitUntil().
 */
#include "Services/Backend/web_socket.h"
#include "support/task_runner.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using testing_support::waitUntil;

namespace {

TEST(WebSocketModule, TheClientSendsItsHeadersReceivesTextAndReportsABrokenConnection)
{
    QWebSocketServer server(u"test"_s, QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray authorization;
    // The server creates the socket as its own child. Declared after the server, this pointer is
    // destroyed first and takes the socket out of the server's children, so it is not deleted
    // twice.
    std::unique_ptr<QWebSocket> peer;
    QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
        peer.reset(server.nextPendingConnection());
        authorization = peer->request().rawHeader("Authorization");
        peer->sendTextMessage(u"{\"event\":\"job_progress\"}"_s);
    });

    QObject owner;
    WebSocketClient *client = WebSocketClient::create(&owner);
    ASSERT_EQ(client->parent(), &owner);
    // Both spies are attached before open(), so no early text or failure can be missed.
    QSignalSpy texts(client, &WebSocketClient::textMessageReceived);
    QSignalSpy failures(client, &WebSocketClient::failed);
    client->open(QUrl(u"ws://127.0.0.1:%1/ws/u1"_s.arg(server.serverPort())), {{"Authorization", "Bearer token"}});
    ASSERT_TRUE(waitUntil([&] { return !texts.isEmpty(); }));
    EXPECT_EQ(texts.first().first().toString(), u"{\"event\":\"job_progress\"}"_s);
    // The server stores the header before it sends the greeting, so once the text has arrived the
    // value is set.
    EXPECT_EQ(authorization, "Bearer token");
    EXPECT_TRUE(failures.isEmpty());

    // Text goes out on the open connection, and the peer's close is told.
    QString received;
    QObject::connect(peer.get(), &QWebSocket::textMessageReceived, [&](const QString &text) { received = text; });
    client->sendTextMessage(u"ping"_s);
    ASSERT_TRUE(waitUntil([&] { return received == u"ping"_s; }));
    // Attached only now, right before the peer closes, so it counts this close alone.
    QSignalSpy closes(client, &WebSocketClient::closed);
    peer->close();
    EXPECT_TRUE(waitUntil([&] { return !closes.isEmpty(); }));

    // Nothing listens on a port just closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    WebSocketClient *refused = WebSocketClient::create(&owner);
    QSignalSpy refusals(refused, &WebSocketClient::failed);
    refused->sendTextMessage(u"ping"_s);   // not open: nothing is sent, nothing breaks
    refused->open(QUrl(u"ws://127.0.0.1:%1/ws/u1"_s.arg(port)), {});
    EXPECT_TRUE(waitUntil([&] { return !refusals.isEmpty(); }));
}

} // namespace
