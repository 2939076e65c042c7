/*
 * Tests event streams and WebSockets against a backend that runs inside the test process. A check
 * of the plain event framing comes first. One fixture then adds a stream route and reads it over
 * HTTP, and the other adds an echo handler and opens sockets to it. Frames, closes and deletions
 * arrive later than the call that causes them, so the tests wait on a condition before they
 * compare.
 */
#include "http_client.h"

#include "http/event_stream.h"
#include "http/router.h"
#include "http/web_socket_hub.h"
#include "server.h"
#include "support/task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using backend::EventStream;
using backend::RequestContext;
using backend::Response;
using namespace backend_tests;

namespace {

TEST(EventStreamFrame, SplitsEveryKindOfLineEnd)
{
    EXPECT_EQ(EventStream::frame(u"progress"_s, u"{\"p\":1}"_s), "event: progress\ndata: {\"p\":1}\n\n");
    // A \r\n pair is one line end, not two, so this text gives four data lines. An empty event
    // name leaves the event line out.
    EXPECT_EQ(EventStream::frame({}, u"a\r\nb\rc\nd"_s), "data: a\ndata: b\ndata: c\ndata: d\n\n");
    // A trailing line end is kept as an empty last data line, since the reader joins data lines
    // with a newline.
    EXPECT_EQ(EventStream::frame({}, u"ends\n"_s), "data: ends\ndata: \n\n");
    EXPECT_EQ(EventStream::frame(u"ping"_s, {}), "event: ping\ndata: \n\n");
}

class StreamingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mode picks the life of the stream: "finite" sends two events and closes, while
        // another value leaves it open for the test to drive through `opened`.
        backend.server().router().get(u"/stream/{mode}"_s, [this](RequestContext &request) {
            auto *stream = EventStream::open(request);
            opened = stream;
            QObject::connect(stream, &EventStream::clientGone, [this] { ++gone; });
            if (request.param(u"mode"_s) == u"finite"_s) {
                stream->send(u"progress"_s, u"line one\nline two"_s);
                // Later frames go out from the event loop, as a route's timer would send them.
                QTimer::singleShot(0, stream, [stream] {
                    // The stream is also the timer's context object, so this callback is dropped
                    // if the stream is deleted first.
                    stream->sendJson(u"done"_s, QJsonObject{{u"ok"_s, true}});
                    stream->close();
                });
            }
            return Response::takenOver();
        });
        user = backend.createUser();
    }

    // The caller owns the reply. The tests hold it in a local unique_ptr, which goes before the
    // fixture's `network`.
    QNetworkReply *open(const QString &mode)
    {
        QNetworkRequest request(QUrl(backend.baseUrl() + u"/stream/"_s + mode));
        request.setRawHeader("Authorization", "Bearer " + user.idToken.toLatin1());
        return network.get(request);
    }

    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    QNetworkAccessManager network;
    // Turns null by itself when the stream is deleted, which is how the tests see that it was
    // cleaned up.
    QPointer<EventStream> opened;
    int gone = 0;
};

TEST_F(StreamingTest, FramesArriveAndCloseEndsTheAnswer)
{
    std::unique_ptr<QNetworkReply> reply(open(u"finite"_s));
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(reply->rawHeader("Content-Type").startsWith("text/event-stream"));
    EXPECT_EQ(reply->readAll(),
              "event: progress\ndata: line one\ndata: line two\n\nevent: done\ndata: {\"ok\":true}\n\n");
    // A close from the server's side must not be counted as the client leaving.
    EXPECT_EQ(gone, 0);
    EXPECT_TRUE(testing_support::waitUntil([&] { return opened.isNull(); }));
}

TEST_F(StreamingTest, ClientLeavingIsNoticed)
{
    std::unique_ptr<QNetworkReply> reply(open(u"open"_s));
    // An open stream never finishes its reply, so the sign that the route has run is `opened`
    // being set.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !opened.isNull(); }));
    opened->send(u"progress"_s, u"first"_s);
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->bytesAvailable() > 0; }));
    EXPECT_EQ(reply->readAll(), "event: progress\ndata: first\n\n");

    reply->abort();
    ASSERT_TRUE(testing_support::waitUntil([&] { return gone == 1; }));
    // The stream may already be deleted by the time `gone` is counted, so the pointer is checked
    // before use.
    if (opened) {
        opened->send(u"progress"_s, u"nobody listens"_s); // harmless once the client left
        EXPECT_FALSE(opened->isOpen());
    }
    EXPECT_TRUE(testing_support::waitUntil([&] { return opened.isNull(); }));
    // The server must go on answering other requests after a client broke off.
    EXPECT_EQ(Http().get(backend.baseUrl() + u"/health"_s).status, 200);
}

TEST_F(StreamingTest, StreamRouteStillNeedsAToken)
{
    const auto answer = Http().get(backend.baseUrl() + u"/stream/finite"_s);
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.detail(), u"Not authenticated"_s);
}

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend.server().webSockets().add(
            u"/ws/echo/{job}"_s,
            [](QWebSocket *socket, const backend::AuthUser &caller, const QHash<QString, QString> &params) {
                // The message joins the caller's uid and the path parameter, so one comparison
                // proves both the sign-in and the route match.
                socket->sendTextMessage(caller.uid + u" "_s + params.value(u"job"_s));
            });
        user = backend.createUser();
    }

    struct Outcome {
        QStringList messages;
        // Stays -1 when no close was seen before the wait ended.
        int closeCode = -1;
    };

    // Waits for whichever comes first, a message or a close, and returns what was seen until then.
    Outcome connect(const QNetworkRequest &request)
    {
        QWebSocket socket;
        Outcome outcome;
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [&](const QString &text) { outcome.messages.append(text); });
        bool closed = false;
        QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
        socket.open(request);
        testing_support::waitUntil([&] { return closed || !outcome.messages.isEmpty(); });
        // Read before abort(), so that the test's own hang-up is not recorded as the server's
        // close.
        if (closed)
            outcome.closeCode = socket.closeCode();
        socket.abort();
        return outcome;
    }

    QString wsUrl(const QString &path)
    {
        return u"ws://127.0.0.1:"_s + QString::number(backend.server().port()) + path;
    }

    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
};

TEST_F(WebSocketTest, TokenInQueryOrHeaderReachesTheHandler)
{
    // The path holds "job", an encoded space (%20) and "1", so the handler must receive "job 1".
    const auto viaQuery = connect(QNetworkRequest(QUrl(wsUrl(u"/ws/echo/job%201?token="_s + user.idToken))));
    EXPECT_EQ(viaQuery.messages, QStringList{user.uid + u" job 1"_s});

    QNetworkRequest withHeader(QUrl(wsUrl(u"/ws/echo/j2"_s)));
    withHeader.setRawHeader("Authorization", "Bearer " + user.idToken.toLatin1());
    EXPECT_EQ(connect(withHeader).messages, QStringList{user.uid + u" j2"_s});
}

TEST_F(WebSocketTest, RefusedSocketsCloseWithPolicyViolation)
{
    const QString paths[] = {
        u"/ws/echo/j1"_s,                       // no token
        u"/ws/echo/j1?token=forged.token.x"_s,  // bad token
        u"/ws/elsewhere?token="_s + user.idToken,  // unknown path
    };
    for (const auto &path : paths) {
        const auto outcome = connect(QNetworkRequest(QUrl(wsUrl(path))));
        EXPECT_TRUE(outcome.messages.isEmpty()) << path.toStdString();
        EXPECT_EQ(outcome.closeCode, int(QWebSocketProtocol::CloseCodePolicyViolated)) << path.toStdString();
    }
    // Refused sockets must not stay in the hub's count either.
    EXPECT_TRUE(testing_support::waitUntil([&] { return backend.server().webSockets().openCount() == 0; }));
}

TEST_F(WebSocketTest, UpgradesAddressedToAnotherHostAreClosed)
{
    // A raw handshake, so that the Host header says what a rebinding page's would.
    const auto handshake = [this](const QByteArray &host) {
        QTcpSocket socket;
        // The connection goes to the local address whatever `host` says; only the header differs.
        // The write below is buffered by Qt until the socket is connected.
        socket.connectToHost(u"127.0.0.1"_s, backend.server().port());
        QByteArray received;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
        socket.write("GET /ws/echo/j3?token=" + user.idToken.toLatin1() + " HTTP/1.1\r\nHost: " + host
                     + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
        // The first frame after the switch: the handler's message, or the close.
        testing_support::waitUntil([&] {
            const auto end = received.indexOf("\r\n\r\n");
            // At least one byte past the blank line is needed, since the headers alone do not show
            // what the server did after the switch.
            return end >= 0 && received.size() > end + 4;
        });
        socket.abort();
        const auto end = received.indexOf("\r\n\r\n");
        // The first 12 characters hold the protocol and status, as in "HTTP/1.1 101"; the second
        // part is the raw frame bytes.
        return std::pair(received.left(12), end < 0 ? QByteArray() : received.mid(end + 4));
    };
    const auto local = handshake("127.0.0.1:" + QByteArray::number(backend.server().port()));
    EXPECT_EQ(local.first, "HTTP/1.1 101");
    // Frames from a server are not masked, so the text can be searched for in the raw bytes.
    EXPECT_TRUE(local.second.contains((user.uid + u" j3"_s).toLatin1()));

    const auto foreign = handshake("evil.example");
    ASSERT_FALSE(foreign.second.isEmpty());
    // 0x80 marks a final frame and 0x08 is the close opcode. The next byte is the length, so the
    // close code starts at offset 2: 0x03f0 is 3 * 256 + 240 = 1008.
    EXPECT_EQ(quint8(foreign.second.at(0)), 0x88) << "a close frame";
    EXPECT_EQ(foreign.second.mid(2, 2), QByteArray("\x03\xf0", 2)) << "policy violation";
    EXPECT_FALSE(foreign.second.contains(user.uid.toLatin1()));
}

} // namespace
