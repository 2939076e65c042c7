/*
 * Feeds pieces of bytes to a UTF-8 decoder that carries an unfinished character over to the next
 * piece. Each stream needs its own decoder: decode for every piece in order, then finish, after
 * which a character still incomplete counts as an error.
 */
#include "Utils/utf8_chunk_decoder.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Utf8ChunkDecoder, PiecesAndErrors)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        QString text;
        bool error;
    };
    // Literals such as "a\xFF" "b" are split because b is a hex digit and would join the escape.
    const Case cases[] = {
        {"ASCII", {"abc", "def"}, u"abcdef"_s, false},
        {"two-byte split", {"caf\xC3", "\xA9"}, u"café"_s, false},
        {"three-byte split twice", {"\xE2", "\x82", "\xAC"}, u"€"_s, false},
        {"four-byte split", {"\xF0\x9F", "\x98\x80!"}, u"😀!"_s, false},
        {"byte order mark kept as text", {"\xEF\xBB\xBFx"}, u"\uFEFFx"_s, false},
        {"invalid byte", {"a\xFF" "b"}, {}, true},
        {"stray continuation byte", {"a\x80" "b"}, {}, true},
        {"incomplete at the end", {"ok\xE2\x82"}, u"ok"_s, true},
    };
    for (const Case &c : cases) {
        Utf8ChunkDecoder decoder;
        QString text;
        for (const QByteArray &piece : c.pieces)
            text += decoder.decode(piece);
        decoder.finish();
        EXPECT_EQ(decoder.hasError(), c.error) << c.name;
        // Error rows without an expected text leave the text open. The incomplete row still
        // demands "ok", so what came before the fault is kept.
        if (!c.error || !c.text.isEmpty()) {
            EXPECT_EQ(text, c.text) << c.name;
        }
    }
}

TEST(Utf8ChunkDecoder, SplitCharacterIsHeldBackUntilComplete)
{
    Utf8ChunkDecoder decoder;
    // The x comes out at once, while two of the three bytes of the euro sign wait.
    EXPECT_EQ(decoder.decode("x\xE2\x82"), u"x"_s);
    EXPECT_EQ(decoder.decode("\xAC"), u"€"_s);
    EXPECT_FALSE(decoder.hasError());
}
