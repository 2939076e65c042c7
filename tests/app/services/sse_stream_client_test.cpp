/*
 * Opens event streams against a scripted HTTP server and checks what the caller receives: a
 * status, a text stream and, for a refused request, a reader for the error page. open() runs the
 * request coroutine until it has a result, then readAll() asks the stream for pieces until none is
 * left. How the network groups the bytes is not fixed, so the tests compare the joined text and
 * not the single pieces. Failures come as exceptions, from opening when no connection is made and
 * from reading when the text is not valid UTF-8.
 */
#include "Services/Backend/event_stream_parser.h"
#include "Services/Backend/sse_stream_client.h"
#include "services_fixture.h"
#include "support/task_runner.h"

#include <QTcpServer>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Every piece of a stream until it ends.
QCoro::Task<QStringList> readAll(SseTextStream &stream)
{
    QStringList pieces;
    // Only an empty optional ends the loop; a piece that is an empty string would not. An error in
    // the stream leaves through co_await and drops the pieces gathered so far. The stream is held
    // by reference, so it must outlive this task.
    while (const auto piece = co_await stream.next())
        pieces << *piece;
    co_return pieces;
}

class SseStream : public BackendFixture {
protected:
    QUrl address(const QString &path) const { return QUrl(QString(server.baseUrl() + path)); }
    // Waits for the opening to finish, so a test holds a complete result while the body may still
    // be arriving. The token is passed by hand and matches the one the fixture signs in with. The
    // method stays POST when no body is given.
    SseOpenResult open(const QString &path, const QString &body = {}, const QByteArray &method = "POST")
    {
        return runTask(sse_stream_client::openSseStream(
            address(path), session_service::_authHeaders(u"token-1"_s), body, method));
    }
};

} // namespace

TEST_F(SseStream, DeliversTheTextOfA200AnswerInItsPieces)
{
    server.answer("POST", u"/chat/messages"_s,
                  ScriptedAnswer::trickle(200, {"data: {\"type\":\"token\"}\n\n", "data: {\"type\":\"done\"}\n\n"}, 30ms));
    SseOpenResult result = open(u"/chat/messages"_s, u"{\"message\":\"hi\"}"_s);

    ASSERT_EQ(result.status, 200);
    EXPECT_FALSE(result.readErrorBody);
    const QStringList pieces = runTask(readAll(*result.stream));
    EXPECT_EQ(pieces.join(QString()), u"data: {\"type\":\"token\"}\n\ndata: {\"type\":\"done\"}\n\n"_s);
    // The two writes are 30 ms apart but may still be read together, so one piece is as valid as
    // two.
    EXPECT_GE(pieces.size(), 1);
    EXPECT_TRUE(result.stream->atEnd());

    ASSERT_EQ(server.requestCount(), 1);
    const ReceivedRequest &got = server.requests()[0];
    EXPECT_EQ(got.method, QByteArray("POST"));
    EXPECT_EQ(got.body, QByteArray("{\"message\":\"hi\"}"));
    EXPECT_EQ(got.header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(got.header("Content-Type"), QByteArray("application/json"));
}

TEST_F(SseStream, MultiByteCharacterSplitAcrossPiecesArrivesWhole)
{
    // "é" is C3 A9 and "€" is E2 82 AC; each is cut between two pieces.
    server.answer("GET", u"/jobs/j1/stream"_s,
                  ScriptedAnswer::trickle(200, {"caf\xC3", "\xA9 \xE2\x82", "\xAC!"}, 30ms));
    SseOpenResult result = open(u"/jobs/j1/stream"_s, {}, "GET");

    const QStringList pieces = runTask(readAll(*result.stream));
    EXPECT_EQ(pieces.join(QString()), u"café €!"_s);
    // Decoding each piece on its own would turn the halves of a cut character into U+FFFD. The
    // decoder therefore has to hold C3 back until A9 arrives.
    for (const QString &piece : pieces)
        EXPECT_FALSE(piece.contains(QChar::ReplacementCharacter)) << piece.toStdString();
}

TEST_F(SseStream, MalformedUtf8IsAnErrorOnTheStream)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
    };
    // The byte FF can't occur anywhere in UTF-8, so it is wrong as soon as it is read. E2 82 is a
    // valid start of a three-byte character, so that case shows as an error only once the stream
    // ends without the third byte.
    const Case cases[] = {
        {"invalid byte", {"data: ok\n\n", "bad \xFF byte"}},
        {"cut off inside a character", {"data: ok\n\n", "euro \xE2\x82"}},
    };
    for (const Case &c : cases) {
        server.answer("POST", u"/s"_s, ScriptedAnswer::trickle(200, c.pieces, 20ms));
        SseOpenResult result = open(u"/s"_s);
        // Opening succeeds with status 200 in both cases; the error comes from reading, after good
        // text was already sent.
        const std::string error = errorOf(readAll(*result.stream));
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(SseStream, RefusedStreamIsEmptyAndItsReaderReturnsThePage)
{
    const QByteArray page = "<html><body><h1>404 Not Found</h1></body></html>";
    server.answer("POST", u"/chat/missing"_s, ScriptedAnswer::text(404, page, "text/html"));
    SseOpenResult result = open(u"/chat/missing"_s, u"{}"_s);

    EXPECT_EQ(result.status, 404);
    // A refused request still gives a stream object, one that is already at its end, so a caller
    // can read it without checking for null first. The page is reached only through readErrorBody.
    ASSERT_TRUE(result.stream);
    EXPECT_TRUE(result.stream->atEnd());
    EXPECT_EQ(runTask(result.stream->next()), std::nullopt);
    ASSERT_TRUE(result.readErrorBody);
    // The reader keeps the answer even when the caller has let go of the empty stream.
    result.stream.reset();
    EXPECT_EQ(runTask(result.readErrorBody()), QString::fromUtf8(page));
}

TEST_F(SseStream, EmptyBodySendsNoBodyEvenWithPost)
{
    server.answer("POST", u"/s"_s, ScriptedAnswer::text(200, "data: x\n\n", "text/event-stream"));
    SseOpenResult result = open(u"/s"_s);
    runTask(readAll(*result.stream));

    ASSERT_EQ(server.requestCount(), 1);
    const ReceivedRequest &got = server.requests()[0];
    EXPECT_EQ(got.method, QByteArray("POST"));
    EXPECT_TRUE(got.body.isEmpty());
    // HTTP allows a POST without content to leave the length out or to send zero, so both pass. A
    // Transfer-Encoding header would announce a body, even an empty one.
    EXPECT_TRUE(!got.hasHeader("Content-Length") || got.header("Content-Length") == "0");
    EXPECT_FALSE(got.hasHeader("Transfer-Encoding"));
}

TEST_F(SseStream, CancelAndDestructionEndTheStreamForAWaitingReader)
{
    server.answer("GET", u"/slow"_s, ScriptedAnswer::trickle(200, {"data: 1\n\n", "data: 2\n\n"}, 5s));

    SseOpenResult cancelled = open(u"/slow"_s, {}, "GET");
    auto waiting = cancelled.stream->next();
    cancelled.stream->cancel();
    // The script pauses five seconds between pieces and the wait is limited to one, so a reader
    // that ended only when the script ran out would miss the limit.
    EXPECT_EQ(runTask(std::move(waiting), 1s), std::nullopt);

    SseOpenResult dropped = open(u"/slow"_s, {}, "GET");
    // This task outlives the stream it was taken from. When it resumes it must not depend on the
    // destroyed object, and it ends like a cancelled one, with an empty optional and no error.
    auto orphaned = dropped.stream->next();
    dropped.stream.reset();
    EXPECT_EQ(runTask(std::move(orphaned), 1s), std::nullopt);
}

TEST_F(SseStream, ConnectionFailureWhileOpeningRaises)
{
    // Port 0 lets the system pick a free port. Closing the probe leaves a port number where the
    // connection is refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QUrl closed(u"http://127.0.0.1:%1/s"_s.arg(probe.serverPort()));
    probe.close();

    const std::string error = errorOf(sse_stream_client::openSseStream(closed, {}, {}));
    EXPECT_FALSE(error.empty());
}

TEST_F(SseStream, PiecesFedToTheParserGiveTheEvents)
{
    // The cuts fall inside an event name and between the CR and LF of one line end, so the parser
    // has to carry unfinished lines from one feed() to the next. "job_upd" and "ate" must join
    // into one name.
    server.answer("GET", u"/jobs/j2/stream"_s,
                  ScriptedAnswer::trickle(200, {"event: job_upd", "ate\r\ndata: {\"status\":\"running\"}\r", "\n\r\n",
                                                "event: timeout\ndata: {}"},
                                          20ms));
    SseOpenResult result = open(u"/jobs/j2/stream"_s, {}, "GET");

    EventStreamParser parser;
    QList<ServerSentEvent> events;
    for (const QString &piece : runTask(readAll(*result.stream)))
        events += parser.feed(piece);
    // The last event has no blank line after it, so the parser must be told that no more text
    // follows.
    events += parser.finish();

    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].event, u"job_update"_s);
    EXPECT_EQ(events[0].data, u"{\"status\":\"running\"}"_s);
    EXPECT_EQ(events[1].event, u"timeout"_s);
}
