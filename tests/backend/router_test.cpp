/*
 * Tests HTTP routing in two ways: over real sockets against a backend running in the test's own
 * process, and by calling Router::dispatch on a bare Router with no network. The RouterTest
 * fixture adds small routes to the running server, one for each behaviour a test wants to provoke.
 * Ordinary requests go through the Http client, while the tests of the Host header and of
 * malformed input write their own bytes to a QTcpSocket. Where a test sends something that is
 * refused, it may finish with a plain request to show that the server still answers.
 */
#include "http_client.h"

#include "http/http_error.h"
#include "http/http_server.h"
#include "http/router.h"
#include "server.h"
#include "store/database.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QTimer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using backend::HttpError;
using backend::RequestContext;
using backend::Response;
using backend::Router;
using namespace backend_tests;

namespace {

// GoogleTest builds a new fixture for each TEST_F, so a test may register routes or lower a limit
// on its backend without the next test seeing it.
class RouterTest : public ::testing::Test {
protected:
    // The routes join the same router that serves the built-in ones such as /health. Routes that
    // pass Public need no token; the last one leaves the argument out to get the default access.
    void SetUp() override
    {
        auto &router = backend.server().router();
        const auto open = Router::Access::Public;
        router.get(u"/echo/{name}"_s, [](RequestContext &request) {
            return Response::json(QJsonObject{{u"name"_s, request.param(u"name"_s)},
                                              {u"q"_s, request.queryValue(u"q"_s)}});
        }, open);
        // GET /echo/fixed also fits /echo/{name}, which would answer "fixed". The different text
        // shows which of the two routes was picked.
        router.get(u"/echo/fixed"_s, [](RequestContext &) {
            return Response::json(QJsonObject{{u"name"_s, u"literal route"_s}});
        }, open);
        router.post(u"/echo"_s, backend::BodyFields::raw(backend::limits::jsonBody), [](RequestContext &request) {
            return Response::json(request.jsonObject());
        }, open);
        // The rest parameter takes what remains of the path, slashes included, where {name} takes
        // one segment.
        router.get(u"/files/{path...}"_s, [](RequestContext &request) {
            return Response::json(QJsonObject{{u"path"_s, request.param(u"path"_s)}});
        }, open);
        // The return type has to be written out: a lambda that only throws would be deduced to
        // return void. The exception is not an HttpError, so it stands for an unexpected failure
        // and must become a 500 that does not repeat its text.
        router.get(u"/boom"_s, [](RequestContext &) -> Response {
            throw std::runtime_error("a bug in a handler");
        }, open);
        // The object given here becomes the value of "detail" in the answer, in place of the usual
        // string.
        router.get(u"/rows"_s, [](RequestContext &) -> Response {
            throw HttpError::unprocessable(
                QJsonObject{{u"errors"_s, QJsonArray{u"row 2: no text"_s, u"row 5: bad date"_s}}});
        }, open);
        // A caller's value the stored data cannot take, as a statement reports it.
        router.get(u"/duplicate"_s, [this](RequestContext &) -> Response {
            auto &database = backend.server().database();
            database.exec(u"CREATE TABLE IF NOT EXISTS names (name TEXT PRIMARY KEY NOT NULL)"_s);
            // OR IGNORE makes sure the row exists, whether or not the route has run before. The
            // plain INSERT that follows then breaks the primary key, and the empty response is not
            // reached.
            database.exec(u"INSERT OR IGNORE INTO names (name) VALUES ('taken')"_s);
            database.exec(u"INSERT INTO names (name) VALUES ('taken')"_s);
            return Response::empty();
        }, open);
        router.get(u"/later"_s, [](RequestContext &request) {
            // The handler returns before the answer is written, so the responder moves to shared
            // ownership and the timer's lambda keeps it alive until it has run. Returning
            // takenOver() tells the router that the answer will come from elsewhere.
            auto responder = std::make_shared<backend::Responder>(request.takeResponder());
            // A zero timeout fires once control is back in the event loop, so the answer is
            // written after the handler has returned.
            QTimer::singleShot(0, [responder] {
                backend::writeResponse(*responder,
                                       Response::json(QJsonObject{{u"late"_s, true}}, 202));
            });
            return Response::takenOver();
        }, open);
        // Without an access argument the route asks for a signed-in user, which is what the 401
        // rows below rely on.
        router.get(u"/mine"_s, [](RequestContext &request) {
            return Response::json(QJsonObject{{u"uid"_s, request.user().uid}});
        });
    }

    QString url(const QString &path) const { return backend.baseUrl() + path; }

    // Declared before the client, so it is destroyed after it: members go in reverse order, and
    // the server outlives the client that talks to it.
    testing_support::InProcessBackend backend;
    Http http;
};

// Each row is one request with the refusal it must get. Whatever the cause, the answer has to be
// JSON with a readable "detail", so that a client needs one way of reading errors.
TEST_F(RouterTest, RefusalsAreJsonWithDetail)
{
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QByteArray body;
        Headers headers;
        int status;
        QString detail;
    };
    const Headers json{{"Content-Type", "application/json"}};
    // BREW is no HTTP method, yet it gets 405 and not 404 because the path exists. A missing token
    // and a scheme other than Bearer give the same detail, while a Bearer token that cannot be
    // read gets its own. The detail is compared whole, so the text of the exception thrown by
    // /boom would fail its row.
    const Case cases[] = {
        {"unknown path", "GET", u"/nothing/here"_s, {}, {}, 404, u"Not Found"_s},
        {"unknown top-level path", "GET", u"/nothing"_s, {}, {}, 404, u"Not Found"_s},
        {"wrong method", "DELETE", u"/health"_s, {}, {}, 405, u"Method Not Allowed"_s},
        {"unknown verb", "BREW", u"/health"_s, {}, {}, 405, u"Method Not Allowed"_s},
        {"malformed JSON", "POST", u"/echo"_s, "{\"a\": ", json, 400, u"Malformed JSON body"_s},
        {"JSON list for an object", "POST", u"/echo"_s, "[1, 2]", json, 400,
         u"The request body must be a JSON object"_s},
        {"handler bug", "GET", u"/boom"_s, {}, {}, 500, u"Internal Server Error"_s},
        {"no token", "GET", u"/mine"_s, {}, {}, 401, u"Not authenticated"_s},
        {"not a bearer", "GET", u"/mine"_s, {}, {{"Authorization", "Basic dTpw"}}, 401,
         u"Not authenticated"_s},
        {"garbage token", "GET", u"/mine"_s, {}, {{"Authorization", "Bearer abc.def"}}, 401,
         u"Invalid authentication token"_s},
    };
    for (const auto &c : cases) {
        const auto answer = http.send(c.verb, url(c.path), c.body, c.headers);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.header("content-type"), "application/json") << c.name;
        EXPECT_EQ(answer.detail(), c.detail) << c.name << ": " << answer.body.toStdString();
    }
    // A 405 has to name the methods the path does take.
    EXPECT_EQ(http.send("DELETE", url(u"/health"_s)).header("allow"), "GET");
    // Still serving after every refusal above.
    EXPECT_EQ(http.get(url(u"/health"_s)).object().value(u"status"_s).toString(), u"ok"_s);
}

TEST_F(RouterTest, DetailCanBeStructured)
{
    const auto answer = http.get(url(u"/rows"_s));
    EXPECT_EQ(answer.status, 422);
    const auto errors = answer.object().value(u"detail"_s).toObject().value(u"errors"_s).toArray();
    // A fatal check, since the next line indexes the second element.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[1].toString(), u"row 5: bad date"_s);
}

TEST_F(RouterTest, ConstraintFailuresAreConflicts)
{
    const auto answer = http.get(url(u"/duplicate"_s));
    EXPECT_EQ(answer.status, 409);
    EXPECT_FALSE(answer.detail().isEmpty());
    // SQLite words this failure as "UNIQUE constraint failed" with the table and column, which
    // would show the schema to the caller.
    EXPECT_FALSE(answer.body.contains("constraint")) << "the statement's text stays in the log";
}

TEST_F(RouterTest, OversizedBodyIsRefused)
{
    // The limit changes on a running server. The big body is 10 + 4096 + 2 = 4108 bytes, well over
    // 1024; the small one sent afterwards fits, so the refusal concerns one request and not the
    // route.
    backend.server().router().setMaxBodyBytes(1024);
    const QByteArray big = "{\"text\": \"" + QByteArray(4096, 'x') + "\"}";
    const auto refused = http.send("POST", url(u"/echo"_s), big, {{"Content-Type", "application/json"}});
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.detail(), u"Request body too large"_s);

    const auto small = http.postJson(url(u"/echo"_s), {{u"text"_s, u"short"_s}});
    EXPECT_EQ(small.status, 200);
    EXPECT_EQ(small.object().value(u"text"_s).toString(), u"short"_s);
}

TEST_F(RouterTest, PathParametersAreDecodedAndLiteralsWin)
{
    struct Case {
        QString path;
        // Names the field of the JSON answer to look at, since the routes echo under "name", "q"
        // or "path".
        QString key;
        QString expected;
    };
    // Splitting has to come before decoding. Decoded first, a%2Fb%20c would become two segments
    // and end in 404 like /echo/a/b below, and q=a%26b would be cut at the ampersand and give "a".
    const Case cases[] = {
        {u"/echo/plain"_s, u"name"_s, u"plain"_s},
        {u"/echo/a%2Fb%20c"_s, u"name"_s, u"a/b c"_s},  // an encoded slash stays in its segment
        {u"/echo/%C3%A9t%C3%A9"_s, u"name"_s, u"été"_s},
        {u"/echo/fixed"_s, u"name"_s, u"literal route"_s},
        {u"/echo/x?q=a%26b"_s, u"q"_s, u"a&b"_s},
        {u"/files/logos/my%20logo.png"_s, u"path"_s, u"logos/my logo.png"_s},
    };
    for (const auto &c : cases) {
        const auto answer = http.get(url(c.path));
        EXPECT_EQ(answer.status, 200) << c.path.toStdString();
        EXPECT_EQ(answer.object().value(c.key).toString(), c.expected) << c.path.toStdString();
    }
    // A plain parameter does not stretch over two segments, and a rest parameter needs at least
    // one.
    EXPECT_EQ(http.get(url(u"/echo/a/b"_s)).status, 404);
    EXPECT_EQ(http.get(url(u"/files"_s)).status, 404);
}

// The route index must pick what trying every pattern picked: literals over parameters over a
// rest, the first registered among equals, and 404 or 405 with every allowed method.
TEST(RouterIndex, PicksTheRouteATryOfEveryPatternPicks)
{
    Router router;
    // Makes a handler that reports its own name and the parameters it was given, so the body shows
    // both which route was picked and what it captured. The lambda keeps just the pointer, which
    // is enough for string literals.
    const auto named = [](const char *name) {
        return [name](RequestContext &request) {
            QJsonObject body{{u"route"_s, QString::fromLatin1(name)}};
            for (const auto &key : {u"a"_s, u"b"_s, u"rest"_s}) {
                // Parameters the picked route does not have come back empty and are left out, so
                // an expected body lists only what was captured.
                if (!request.param(key).isEmpty())
                    body.insert(key, request.param(key));
            }
            return Response::json(body);
        };
    };
    const auto open = Router::Access::Public;
    router.get(u"/"_s, named("root"), open);
    // The patterns overlap on purpose: /items/new fits this route, the literal one and the rest
    // route, and each has to win for some path below.
    router.get(u"/items/{a}"_s, named("item"), open);
    router.get(u"/items/new"_s, named("new item"), open);
    router.get(u"/items/{a}/parts/{b}"_s, named("part"), open);
    router.get(u"/items/{a}/parts/latest"_s, named("latest part"), open);
    router.get(u"/items/{rest...}"_s, named("items rest"), open);
    router.put(u"/items/{a}"_s, {}, named("put item"), open);
    // This pattern has no literal first segment, so looking only among the routes under "items" or
    // "other" would miss it.
    router.get(u"/{a}/summary"_s, named("any summary"), open);  // starts with a parameter
    router.del(u"/{a}/summary"_s, named("delete summary"), open);
    router.get(u"/items/summary"_s, named("items summary"), open);
    router.post(u"/other/summary"_s, {}, named("post other summary"), open);

    using backend::Method;
    struct Case {
        Method method;
        QString path;
        int status;
        QJsonObject body;
        // Expected Allow header; empty means that none may be sent.
        QByteArray allow;
    };
    // The method counts before the literal does: PUT /items/new goes to /items/{a} with a = "new",
    // because the literal route takes GET only, and DELETE /items/summary falls to /{a}/summary in
    // the same way. GET /items/7/parts has three segments, which fits neither /items/{a} nor the
    // four-segment routes, so the rest route takes "7/parts". Allow names a method once though two
    // GET routes fit /items/7, in the order of registration: GET, DELETE, POST for /other/summary.
    const Case cases[] = {
        {Method::Get, u"/"_s, 200, {{u"route"_s, u"root"_s}}, {}},
        {Method::Get, u"/items/7"_s, 200, {{u"route"_s, u"item"_s}, {u"a"_s, u"7"_s}}, {}},
        {Method::Get, u"/items/new"_s, 200, {{u"route"_s, u"new item"_s}}, {}},
        {Method::Put, u"/items/new"_s, 200, {{u"route"_s, u"put item"_s}, {u"a"_s, u"new"_s}}, {}},
        {Method::Get, u"/items/7/parts/3"_s, 200,
         {{u"route"_s, u"part"_s}, {u"a"_s, u"7"_s}, {u"b"_s, u"3"_s}}, {}},
        {Method::Get, u"/items/7/parts/latest"_s, 200, {{u"route"_s, u"latest part"_s}, {u"a"_s, u"7"_s}}, {}},
        {Method::Get, u"/items/7/parts"_s, 200, {{u"route"_s, u"items rest"_s}, {u"rest"_s, u"7/parts"_s}}, {}},
        {Method::Get, u"/items/summary"_s, 200, {{u"route"_s, u"items summary"_s}}, {}},
        {Method::Get, u"/things/summary"_s, 200, {{u"route"_s, u"any summary"_s}, {u"a"_s, u"things"_s}}, {}},
        {Method::Get, u"/other/summary"_s, 200, {{u"route"_s, u"any summary"_s}, {u"a"_s, u"other"_s}}, {}},
        {Method::Post, u"/other/summary"_s, 200, {{u"route"_s, u"post other summary"_s}}, {}},
        {Method::Delete, u"/items/summary"_s, 200, {{u"route"_s, u"delete summary"_s}, {u"a"_s, u"items"_s}}, {}},
        {Method::Get, u"/things"_s, 404, {{u"detail"_s, u"Not Found"_s}}, {}},
        {Method::Get, u"/nothing/here/at/all"_s, 404, {{u"detail"_s, u"Not Found"_s}}, {}},
        {Method::Post, u"/items/7"_s, 405, {{u"detail"_s, u"Method Not Allowed"_s}}, "GET, PUT"},
        {Method::Put, u"/other/summary"_s, 405, {{u"detail"_s, u"Method Not Allowed"_s}}, "GET, DELETE, POST"},
        {Method::Post, u"/"_s, 405, {{u"detail"_s, u"Method Not Allowed"_s}}, "GET"},
    };
    for (const auto &c : cases) {
        // The request is filled in by hand, with the path still encoded as it would arrive. Nobody
        // is signed in, which is enough because the routes are public.
        RequestContext::Raw raw;
        raw.method = c.method;
        raw.encodedPath = c.path;
        RequestContext request(std::move(raw));
        const auto response = router.dispatch(request);
        const auto what = QString(backend::methodName(c.method) + u" "_s + c.path).toStdString();
        EXPECT_EQ(response.status, c.status) << what;
        // Compared as parsed objects, so the order of keys in the text does not matter.
        EXPECT_EQ(QJsonDocument::fromJson(response.body).object(), c.body) << what << ": "
                                                                           << response.body.toStdString();
        QByteArray allow;
        for (const auto &[name, value] : response.headers) {
            if (name == "Allow")
                allow = value;
        }
        EXPECT_EQ(allow, c.allow) << what;
    }
}

TEST_F(RouterTest, HandlerMayAnswerLater)
{
    const auto answer = http.get(url(u"/later"_s));
    // The status 202 is set only in the timer's lambda, so it proves that the late answer arrived.
    EXPECT_EQ(answer.status, 202);
    EXPECT_TRUE(answer.object().value(u"late"_s).toBool());
    EXPECT_EQ(http.get(url(u"/health"_s)).status, 200); // the connection is usable again
}

TEST_F(RouterTest, RouteRegisteredTwiceIsAProgrammingError)
{
    auto &router = backend.server().router();
    // The name of a parameter does not tell patterns apart: /echo/{other} matches the same paths
    // as the fixture's /echo/{name}. The same pattern under another method is a different route.
    EXPECT_THROW(router.get(u"/echo/{other}"_s, [](RequestContext &) { return Response::empty(); }),
                 std::logic_error);
    EXPECT_NO_THROW(router.post(u"/echo/{other}"_s, {}, [](RequestContext &) { return Response::empty(); }));
}

// What the server answers to one request written as given: the status and the body.
std::pair<int, QByteArray> rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, port);
    QByteArray received;
    // readyRead is emitted while events are processed, so the buffer grows during the waits below.
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    EXPECT_TRUE(testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(request);
    // The answer is complete once the blank line has arrived and as many bytes after it as
    // Content-Length says. With the head ending at index 90 and a length of 20, that is 90 + 4 +
    // 20 = 114 bytes. Without the header the length counts as 0.
    const auto complete = [&received] {
        const auto end = received.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        // The lowered copy has the same offsets, so an index found in it holds for the original.
        // The 15 is the length of "content-length:".
        const auto lengthAt = received.toLower().indexOf("content-length:");
        const auto length = lengthAt < 0 ? 0 : received.mid(lengthAt + 15, received.indexOf('\r', lengthAt) - lengthAt - 15).trimmed().toInt();
        return received.size() >= end + 4 + length;
    };
    EXPECT_TRUE(testing_support::waitUntil(complete)) << request.toStdString();
    socket.abort();
    const auto end = received.indexOf("\r\n\r\n");
    // The status is the second word of "HTTP/1.1 200 OK". value(1) gives an empty array where
    // there is no such word, so an empty answer yields status 0 and not an access out of range.
    return {received.split(' ').value(1).toInt(), end < 0 ? QByteArray() : received.mid(end + 4)};
}

TEST_F(RouterTest, OnlyRequestsAddressedToThisMachineAreAnswered)
{
    const auto port = QByteArray::number(backend.server().port());
    const struct {
        QByteArray host;
        bool answered;
    } cases[] = {
        {"127.0.0.1:" + port, true},    {"127.0.0.1", true},          {"127.8.9.10:80", true},
        {"localhost:" + port, true},    {"LocalHost", true},          {"[::1]:" + port, true},
        {"[::1]", true},                {"evil.example", false},      {"evil.example:" + port, false},
        {"127.0.0.1.evil.example", false}, {"localhost.evil.example", false}, {"127.0.0.1:80:80", false},
        {"128.0.0.1", false},           {"[::2]:" + port, false},     {"[::ffff:127.0.0.1]", false},
        {"2130706433", false},          {"192.0.2.2:" + port, false}, {"", false},
        {"127.0.0.10:" + port, true},   {"127.0.0.1:123456", false},  {"localhost:8o", false},
        {"localhostx", false},
    };
    for (const auto &c : cases) {
        // The route is public and exists, so a status other than 200 can come only from the Host
        // header.
        const auto [status, body] = rawExchange(backend.server().port(),
                                                "GET /echo/x HTTP/1.1\r\nHost: " + c.host + "\r\n\r\n");
        EXPECT_EQ(status, c.answered ? 200 : 421) << c.host.toStdString();
        if (!c.answered) {
            EXPECT_EQ(QJsonDocument::fromJson(body).object().value(u"detail"_s).toString(),
                      u"This server answers requests addressed to localhost, 127.0.0.1 or [::1] only."_s)
                << c.host.toStdString();
        }
    }
    // Differs from the row with an empty host: here the header line itself is missing.
    EXPECT_EQ(rawExchange(backend.server().port(), "GET /echo/x HTTP/1.1\r\n\r\n").first, 421) << "no Host at all";
    // What the studio and the tests send.
    EXPECT_EQ(http.get(url(u"/echo/x"_s)).status, 200);
    EXPECT_EQ(http.get(u"http://localhost:"_s + QString::fromLatin1(port) + u"/echo/x"_s).status, 200);
}

TEST_F(RouterTest, GarbageOnTheWireDoesNotStopTheServer)
{
    // The zero bytes need the sized constructor, because a string literal would end at the first
    // of them.
    const QByteArray inputs[] = {
        "NOT HTTP AT ALL\r\n\r\n",
        "GET /health HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        QByteArray(2048, '\0'),
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 3\r\n\r\n{{{",
    };
    for (const auto &input : inputs) {
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, backend.server().port());
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return socket.state() == QAbstractSocket::ConnectedState; }));
        socket.write(input);
        // The result is not checked. The server may answer, close the connection or go on waiting
        // for the rest of a request, and the short limit keeps that last case from stalling the
        // test.
        testing_support::waitUntil([&] {
            return socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState;
        }, std::chrono::milliseconds(100));
        socket.abort();
    }
    EXPECT_EQ(http.get(url(u"/health"_s)).status, 200);
}

} // namespace
