/*
 * Checks the loopback server that receives the sign-in callback, using real HTTP requests from a
 * client in the same process. Each test starts a fresh server on the port it picked, sends
 * callbacks carrying the server's expected state or a wrong one, then runs waitForResult to see
 * what the app would receive. A callback may arrive before waitForResult is called, so the server
 * has to keep its result until then. The wait ends with the first accepted callback or with the
 * timeout, and the server stops listening either way.
 */
#include "Services/Session/desktop_sign_in.h"
#include "support/task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray allowOrigin;
};

// A real HTTP client against the loopback server.
class DesktopAuthServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the server starts; the preflight test depends on this exact origin.
        server.setAllowedOrigin(u"http://127.0.0.1:8710"_s);
        port = server.start();
        // Port 0 means the server did not start. A fatal failure in SetUp keeps the test body from
        // running.
        ASSERT_NE(port, 0);
    }
    Reply send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {},
               const QByteArray &contentType = {}, const QByteArray &origin = {})
    {
        QNetworkRequest request(QUrl(u"http://127.0.0.1:%1%2"_s.arg(port).arg(pathAndQuery)));
        // An empty argument leaves the header unset, which differs from sending it empty.
        if (!contentType.isEmpty())
            request.setRawHeader("Content-Type", contentType);
        if (!origin.isEmpty())
            request.setRawHeader("Origin", origin);
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
        // The server lives in this process too, so the event loop must keep turning for it to
        // answer.
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // The values are copied out before the reply is deleted on return. Without an HTTP answer
        // the status is 0, which matches no expected code.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                reply->rawHeader("Content-Type"), reply->rawHeader("Access-Control-Allow-Origin")};
    }

    DesktopAuthServer server;
    QNetworkAccessManager network;
    quint16 port = 0;
};

TEST_F(DesktopAuthServerTest, StateIsRandomHex)
{
    EXPECT_EQ(server.expectedState().size(), 32);
    // Compares with a second server, as a fixed value of the right length would pass the check
    // above.
    EXPECT_NE(server.expectedState(), DesktopAuthServer().expectedState());
}

TEST_F(DesktopAuthServerTest, GoodCallbackEndsTheWaitAndLaterOnesChangeNothing)
{
    const QString state = server.expectedState();
    const Reply page = send("GET", u"/callback?idToken=g-1&accessToken=a-1&state="_s + state);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.contentType.startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("Authentication Successful!"));
    // Carries the right state but another token: it is answered with 200, yet the result below
    // keeps "g-1". Here format=json swaps the page for a JSON answer.
    const Reply again = send("GET", u"/callback?idToken=other&format=json&state="_s + state);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body, R"({"status": "ok"})");

    const DesktopAuthResult result = runTask(server.waitForResult());
    EXPECT_TRUE(result.isSuccess());
    EXPECT_EQ(result.idToken, u"g-1"_s);
    EXPECT_EQ(result.accessToken, u"a-1"_s);
    EXPECT_FALSE(server.isListening());
}

TEST_F(DesktopAuthServerTest, JsonPostWithCharsetAnswersJson)
{
    // The raw literal ends inside the open quote of the state value, and the last piece closes it.
    const QByteArray body = R"({"firebaseIdToken": "f-1", "state": ")" + server.expectedState().toUtf8() + "\"}";
    // The charset parameter must not keep the body from being read as JSON.
    const Reply reply = send("POST", u"/callback"_s, body, "application/json; charset=utf-8");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"status": "ok"})");
    const DesktopAuthResult result = runTask(server.waitForResult());
    EXPECT_EQ(result.firebaseIdToken, u"f-1"_s);
}

TEST_F(DesktopAuthServerTest, WrongStateIsRefusedAndTheWaitGoesOn)
{
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QByteArray body;
        QByteArray contentType;
        // True where the refusal itself is JSON. That follows the JSON request body: the second
        // case asks for format=json and still gets the page.
        bool json;
    };
    const Case cases[] = {
        {"no state", "GET", u"/callback?idToken=x"_s, {}, {}, false},
        {"wrong state, format json", "GET", u"/callback?idToken=x&format=json&state=0123"_s, {}, {}, false},
        {"wrong state as json", "POST", u"/callback"_s, R"({"idToken": "x", "state": "nope"})", "application/json", true},
        {"form without state", "POST", u"/callback"_s, "idToken=x", "application/x-www-form-urlencoded", false},
    };
    // All cases hit the same server, so one refusal that ended the wait would spoil the final
    // result.
    for (const Case &c : cases) {
        const Reply reply = send(c.verb, c.path, c.body, c.contentType);
        EXPECT_EQ(reply.status, 403) << c.name;
        if (c.json)
            EXPECT_EQ(reply.body, R"({"error": "state_mismatch"})") << c.name;
        else
            EXPECT_TRUE(reply.body.contains("State verification failed (CSRF mismatch).")) << c.name;
    }
    EXPECT_EQ(send("GET", u"/elsewhere"_s).status, 404);
    // The real callback still decides the result.
    send("POST", u"/callback"_s, "idToken=real+one&state=" + server.expectedState().toUtf8(),
         "application/x-www-form-urlencoded");
    const DesktopAuthResult result = runTask(server.waitForResult());
    // In a form body the plus sign stands for a space, so "real+one" arrives as "real one".
    EXPECT_EQ(result.idToken, u"real one"_s);
}

TEST_F(DesktopAuthServerTest, PreflightAnswersOnlyTheHostedPageOrigin)
{
    const Reply hosted = send("OPTIONS", u"/callback"_s, {}, {}, "http://127.0.0.1:8710");
    EXPECT_EQ(hosted.status, 204);
    EXPECT_EQ(hosted.allowOrigin, "http://127.0.0.1:8710");
    const Reply foreign = send("OPTIONS", u"/callback"_s, {}, {}, "http://evil.example");
    EXPECT_EQ(foreign.status, 204);
    // The status is the same for both origins; it is the missing header that makes a browser block
    // the foreign page.
    EXPECT_TRUE(foreign.allowOrigin.isEmpty());
}

TEST_F(DesktopAuthServerTest, NoCallbackWithinTheWaitIsCancelled)
{
    // Nothing is sent in this test, so the timeout alone produces the result.
    server.setWaitForTesting(50ms);
    const DesktopAuthResult result = runTask(server.waitForResult());
    EXPECT_EQ(result.error, u"cancelled"_s);
    EXPECT_FALSE(result.isSuccess());
    EXPECT_FALSE(server.isListening());
}

} // namespace
