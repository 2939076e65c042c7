/*
 * Feeds text to the event stream parser in pieces and compares the events that come out with the
 * expected ones. feed() gives the events completed by a blank line, and finish() gives what the
 * end of the stream still completes. Parser state such as the id and the retry time carries over
 * between pieces and events, so each case has a parser of its own.
 */
#include "Services/Backend/event_stream_parser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Expected {
    QString event;
    QString data;
    QString id;
};

struct Case {
    const char *name;
    QStringList pieces;            // fed one after the other
    QList<Expected> beforeEnd;     // the events that feed() gives
    QList<Expected> atEnd = {};    // the events that finish() adds
};

// Has to stand above kCases: both are set up at run time in the order of this file, and the table
// copies this string.
const QString message = u"message"_s;

// In the split CRLF row the first piece ends in CR, which closes the line with a, and the LF that
// opens the next piece belongs to that CR; counted alone it would be a blank line and send a too
// early, instead of a and b joined. In the id row, 7 stays for the second event, and a bare id
// line then empties it.
const Case kCases[] = {
    {"LF", {u"data: a\n\n"_s}, {{message, u"a"_s, {}}}},
    {"CRLF", {u"data: a\r\n\r\n"_s}, {{message, u"a"_s, {}}}},
    {"CR", {u"data: a\r\r"_s}, {{message, u"a"_s, {}}}},
    {"CRLF split between pieces is one line end",
     {u"data: a\r"_s, u"\ndata: b\r"_s, u"\n\r"_s, u"\n"_s}, {{message, u"a\nb"_s, {}}}},
    {"mixed line ends", {u"data: a\rdata: b\r\ndata: c\n\n"_s}, {{message, u"a\nb\nc"_s, {}}}},
    {"multi-line data joined with LF", {u"data: a\ndata:\ndata: c\n\n"_s}, {{message, u"a\n\nc"_s, {}}}},
    {"field split across pieces", {u"da"_s, u"ta: he"_s, u"llo\n"_s, u"\n"_s}, {{message, u"hello"_s, {}}}},
    {"event name", {u"event: job_update\ndata: {}\n\n"_s}, {{u"job_update"_s, u"{}"_s, {}}}},
    {"event name resets after dispatch", {u"event: x\ndata: 1\n\ndata: 2\n\n"_s},
     {{u"x"_s, u"1"_s, {}}, {message, u"2"_s, {}}}},
    {"id persists across events", {u"id: 7\ndata: a\n\ndata: b\n\nid\ndata: c\n\n"_s},
     {{message, u"a"_s, u"7"_s}, {message, u"b"_s, u"7"_s}, {message, u"c"_s, {}}}},
    {"id holding NUL is ignored", {u"id: 1\n\nid: a\u0000b\ndata: x\n\n"_s}, {{message, u"x"_s, u"1"_s}}},
    {"comments are skipped", {u": keep-alive\n\n:another\ndata: a\n\n"_s}, {{message, u"a"_s, {}}}},
    {"field without colon", {u"data\n\n"_s}, {{message, QString(), {}}}},
    {"event without colon gives the default name", {u"event\ndata: a\n\n"_s}, {{message, u"a"_s, {}}}},
    {"only one blank after the colon is dropped", {u"data:a\n\ndata:  b\n\n"_s},
     {{message, u"a"_s, {}}, {message, u" b"_s, {}}}},
    {"no data, no event", {u"event: ping\n\nid: 3\n\n"_s}, {}},
    {"extra blank lines dispatch nothing more", {u"data: a\n\n\n\n"_s}, {{message, u"a"_s, {}}}},
    {"unknown fields are ignored", {u"foo: bar\ndata: a\n\n"_s}, {{message, u"a"_s, {}}}},
    {"byte order mark at the start", {u"\uFEFFdata: a\n\n"_s}, {{message, u"a"_s, {}}}},
    {"last event without a blank line arrives at the end", {u"data: first\n\ndata: last"_s},
     {{message, u"first"_s, {}}}, {{message, u"last"_s, {}}}},
    {"last event ended by one line end", {u"event: done\ndata: {}\n"_s}, {}, {{u"done"_s, u"{}"_s, {}}}},
    {"trailing CR then end", {u"data: x\r"_s}, {}, {{message, u"x"_s, {}}}},
};

} // namespace

TEST(EventStreamParser, FramingVariants)
{
    for (const Case &c : kCases) {
        EventStreamParser parser;
        QList<ServerSentEvent> fed;
        for (const QString &piece : c.pieces)
            fed += parser.feed(piece);
        const QList<ServerSentEvent> finished = parser.finish();

        // An ASSERT in the lambda returns from the lambda only, so the other cases still run; it
        // also keeps the loop from indexing past a shorter list.
        auto check = [&c](const QList<ServerSentEvent> &got, const QList<Expected> &expected, const char *when) {
            ASSERT_EQ(got.size(), expected.size()) << c.name << " (" << when << ")";
            for (qsizetype i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].event, expected[i].event) << c.name << " #" << i;
                EXPECT_EQ(got[i].data, expected[i].data) << c.name << " #" << i;
                EXPECT_EQ(got[i].id, expected[i].id) << c.name << " #" << i;
            }
        };
        check(fed, c.beforeEnd, "feed");
        check(finished, c.atEnd, "finish");
    }
}

TEST(EventStreamParser, RetryTakesDigitsOnly)
{
    EventStreamParser parser;
    EXPECT_EQ(parser.retryMilliseconds(), std::nullopt);
    parser.feed(u"retry: 3000\n"_s);
    EXPECT_EQ(parser.retryMilliseconds(), 3000);
    // Neither 5s nor -1 is all digits, so the 3000 from before stays. A retry line counts from its
    // own line end, with no blank line needed.
    parser.feed(u"retry: 5s\nretry: -1\n"_s);
    EXPECT_EQ(parser.retryMilliseconds(), 3000);
}
