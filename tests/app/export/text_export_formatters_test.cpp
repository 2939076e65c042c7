/*
 * Pins down the pure text functions behind the export choices: plain text, clean Markdown,
 * headline, teleprompter, LinkedIn, Unicode bold and Twitter threads, along with the lookup of
 * platform limits by name and the word count. Most tests run a table of inputs and exact outputs,
 * so blank lines and trimming count as much as the words. The thread tests build long inputs and
 * check rules that hold for each post, then join the posts again to see that nothing was lost.
 */
#include "Utils/social_platform_limit.h"
#include "Utils/text_export_formatters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using F = TextExportFormatters;

namespace {

// Lets the LinkedIn table state bold parts readably. It uses the function under test, so its
// correctness rests on the UnicodeBold test, which compares code points.
QString bold(const QString &text) { return F::toUnicodeBold(text); }

// "Sentence k." padded with words to exactly the given length.
QString sentenceOfLength(int k, int length)
{
    QString s = u"S%1"_s.arg(k);
    // Each step adds two characters and may overshoot by one, so the text is cut before the full
    // stop goes on. For length 100, "S0" grows to 100 characters, is cut to 99 and ends at exactly
    // 100.
    while (s.size() < length - 1)
        s += u" w"_s;
    s = s.left(length - 1) + u'.';
    return s;
}

struct Case {
    // Printed when a row fails, since the loop alone would not tell which one it was.
    const char *name;
    QString input;
    QString expected;
};

TEST(TextExportFormatters, PlainText)
{
    // Line ends are normalised to a plain newline, runs of blank lines shrink to one, and the
    // newline at the very end is dropped.
    const Case cases[] = {
        {"bold and italic", u"Some **bold** and *italic* words"_s, u"Some bold and italic words"_s},
        {"heading", u"## Title\nBody"_s, u"Title\nBody"_s},
        {"link keeps its text", u"See [the docs](https://example.com/a) now"_s, u"See the docs now"_s},
        {"code span keeps content", u"Run `make all` then ``x``"_s, u"Run make all then x"_s},
        {"bullets", u"- one\n* two\n• three"_s, u"one\ntwo\nthree"_s},
        {"five blank lines", u"a\n\n\n\n\n\nb"_s, u"a\n\nb"_s},
        {"crlf", u"a\r\nb\r\n"_s, u"a\nb"_s},
        {"empty", QString(), QString()},
        {"unicode kept", u"**Ünïcode** 😀 text"_s, u"Ünïcode 😀 text"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::toPlainText(c.input), c.expected) << c.name;
}

TEST(TextExportFormatters, CleanMarkdown)
{
    // Only the white space changes: the outer blanks go and four line breaks become two, while the
    // bold marks and the bullet stay.
    const Case cases[] = {
        {"keeps markdown", u"  **a**\r\n\r\n\r\n\r\n- b  "_s, u"**a**\n\n- b"_s},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::toCleanMarkdown(c.input), c.expected) << c.name;
}

TEST(TextExportFormatters, Headline)
{
    // A heading that ends in a colon counts as a label and is passed over for the next line with
    // content. If nothing follows, the label itself is used without its colon. A hash needs a
    // blank after it to be a heading, so hashtags survive.
    const Case cases[] = {
        {"a label heading gives way to the first item",
         u"## Titles:\n1. I Tried **Sourdough** So You Don't Have To\n2. Second"_s,
         u"I Tried Sourdough So You Don't Have To"_s},
        {"a heading with content is the title", u"\n# Winter menu\nBlood orange loaf"_s, u"Winter menu"_s},
        {"a plain first line", u"  Fresh loaves   every *Saturday*\r\nmore"_s, u"Fresh loaves every Saturday"_s},
        {"bullets and links lose their marks", u"- See [the class](https://example.com) now"_s, u"See the class now"_s},
        {"a hashtag is no heading", u"#Sourdough #Bread"_s, u"#Sourdough #Bread"_s},
        {"only a label", u"## Hooks:\n\n"_s, u"Hooks"_s},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::toHeadline(c.input), c.expected) << c.name;
}

TEST(TextExportFormatters, Teleprompter)
{
    // Each sentence gets a paragraph of its own and a blank line in the source becomes a pause
    // cue. Code spans vanish with their content, which is why two blanks remain in "Say  now.".
    const Case cases[] = {
        {"two paragraphs", u"One. Two!\n\nThree? Four."_s, u"One.\n\nTwo!\n\n[PAUSE]\n\nThree?\n\nFour."_s},
        {"trailing blank line gives a final cue", u"One. Two.\n\n"_s, u"One.\n\nTwo.\n\n[PAUSE]"_s},
        {"code spans go, bullets stay", u"Say `this` now.\n- item"_s, u"Say  now.\n\n- item"_s},
        {"markers stripped", u"# Intro\n**Big** idea."_s, u"Intro\nBig idea."_s},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::toTeleprompter(c.input), c.expected) << c.name;
}

TEST(TextExportFormatters, LinkedIn)
{
    // 39 letters and a colon make 40 characters, the longest line still treated as a label; the
    // next constant is one longer and stays plain.
    const QString fortyColon = QString(39, u'a') + u':';
    const QString fortyOneColon = QString(40, u'a') + u':';
    // A short line ending in a colon turns bold unless it contains a web address. Hashtags are
    // collected once each, in order of appearance, and added at the end, except when the text
    // already closes with a line of tags.
    const Case cases[] = {
        {"heading", u"# Two words"_s, bold(u"Two words"_s)},
        {"short label", u"Key points:"_s, bold(u"Key points:"_s)},
        {"forty characters", fortyColon, bold(fortyColon)},
        {"forty-one characters stay", fortyOneColon, fortyOneColon},
        {"http stays", u"See http://x.io:"_s, u"See http://x.io:"_s},
        {"bullets", u"- one\n* two"_s, u"• one\n\n• two"_s},
        {"inline bold", u"This is **big** news"_s, u"This is "_s + bold(u"big"_s) + u" news"_s},
        {"lines become paragraphs", u"a\nb\n\n\n\nc"_s, u"a\n\nb\n\nc"_s},
        {"hashtags once at the end", u"Love #AI and #Growth.\nMore #AI, more #Growth."_s,
         u"Love #AI and #Growth.\n\nMore #AI, more #Growth.\n\n#AI #Growth"_s},
        // A closing line of tags stays a plain tag line and is not repeated.
        {"tag line is not a heading", u"Great day.\n#AI #Growth"_s, u"Great day.\n\n#AI #Growth"_s},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(F::toLinkedIn(c.input), c.expected) << c.name;
}

TEST(TextExportFormatters, UnicodeBold)
{
    const QString all = u"AZaz09"_s;
    const QString mapped = F::toUnicodeBold(all);
    // The bold letters lie outside the 16-bit range, so each takes a surrogate pair: six
    // characters become twelve units.
    ASSERT_EQ(mapped.size(), 12);
    const QList<uint> points = mapped.toUcs4();
    // First and last of the capitals, small letters and digits in Unicode's sans-serif bold, so an
    // offset that is wrong for one of the ranges shows up.
    const QList<uint> expected = {0x1D5D4, 0x1D5ED, 0x1D5EE, 0x1D607, 0x1D7EC, 0x1D7F5};
    EXPECT_EQ(points, expected);

    // Only plain letters and digits have a bold form here; punctuation, blanks, accented letters
    // and emoji pass through unchanged.
    EXPECT_EQ(F::toUnicodeBold(u"a, b!"_s), bold(u"a"_s) + u", "_s + bold(u"b"_s) + u"!"_s);
    EXPECT_EQ(F::toUnicodeBold(u"é😀"_s), u"é😀"_s);
    // An unpaired surrogate is kept as it is and does not swallow the next letter.
    const QString lone = QString(QChar(0xD800)) + u"a"_s;
    EXPECT_EQ(F::toUnicodeBold(lone), QString(QChar(0xD800)) + bold(u"a"_s));
    EXPECT_EQ(F::toUnicodeBold(QString()), QString());
}

TEST(TextExportFormatters, TwitterThread)
{
    const QString p200(200, u'a');
    // Even a single post carries its number.
    EXPECT_EQ(F::toTwitterThread(p200), u"1/1\n"_s + p200);
    EXPECT_EQ(F::toTwitterThread(u"One\n\nTwo\n\nThree"_s), u"1/3\nOne\n\n---\n2/3\nTwo\n\n---\n3/3\nThree"_s);
    EXPECT_EQ(F::toTwitterThread(QString()), QString());
    // Blank paragraphs yield no posts, so the result is empty rather than a lone number.
    EXPECT_EQ(F::toTwitterThread(u"  \n\n  "_s), QString());

    // Six sentences of 100 characters pack two to a chunk (201 characters).
    QStringList sentences;
    for (int k = 0; k < 6; ++k)
        sentences << sentenceOfLength(k, 100);
    // Two sentences and the blank between them make 201 characters; a third would bring the chunk
    // to 302, which is past its limit, so six sentences give three posts.
    const QString thread = F::toTwitterThread(sentences.join(u' '));
    const QStringList blocks = thread.split(u"\n\n---\n"_s);
    ASSERT_EQ(blocks.size(), 3);
    // Post i holds sentences 2i and 2i + 1: for i = 1 the block starts with 2/3 and holds the
    // third and fourth sentence.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(blocks.at(i), u"%1/3\n"_s.arg(i + 1) + sentences.at(2 * i) + u' ' + sentences.at(2 * i + 1));
}

TEST(TextExportFormatters, ThreadPostsNeverPassTheXLimit)
{
    // One very long sentence, and a long run without blanks holding emoji (surrogate pairs).
    QString words;
    for (int i = 0; i < 200; ++i)
        words += u"word%1 "_s.arg(i);
    // Each of the 200 letters y becomes an emoji of two units, so the run is 700 units long and
    // has no blank to break at.
    const QString emojiRun = QString(300, u'x') + QString(200, u'y').replace(u"y"_s, u"😀"_s);
    const QStringList inputs = {QString(words.trimmed() + u'.'), emojiRun, QString(u"Short. "_s + words)};
    for (const QString &input : inputs) {
        const QString thread = F::toTwitterThread(input);
        const QStringList posts = thread.split(u"\n\n---\n"_s);
        EXPECT_GT(posts.size(), 1);
        QString rejoined;
        for (const QString &post : posts) {
            // The limit applies to the whole post, numbering line included, while the body has a
            // limit of its own.
            EXPECT_LE(post.size(), F::kXPostLimit);
            // Drops the numbering line and keeps everything after the first line break.
            const QString body = post.section(u'\n', 1);
            EXPECT_LE(body.size(), F::kThreadChunkLength);
            ASSERT_FALSE(body.isEmpty());
            // A body ending in the first half of a pair would mean that the cut went through an
            // emoji.
            EXPECT_FALSE(body.back().isHighSurrogate()) << "a surrogate pair was cut";
            rejoined += body;
        }
        // Splitting may swallow the blank at a cut, so both sides are compared without blanks.
        QString expected = input;
        expected.remove(u' ');
        rejoined.remove(u' ');
        EXPECT_EQ(rejoined, expected) << "no text is lost";
    }
}

TEST(SocialPlatformLimit, FromString)
{
    struct NameCase {
        std::optional<QString> name;
        SocialPlatformLimit expected;
    };
    // Case is ignored, and a missing or unknown name falls back to Twitter. YouTube means the
    // description unless the name also contains "title", in either order.
    const NameCase cases[] = {
        {std::nullopt, SocialPlatformLimit::twitter},
        {u"LinkedIn"_s, SocialPlatformLimit::linkedIn},
        {u"YouTube Title"_s, SocialPlatformLimit::youtubeTitle},
        {u"TITLE for youtube"_s, SocialPlatformLimit::youtubeTitle},
        {u"YouTube"_s, SocialPlatformLimit::youtubeDescription},
        {u"reddit"_s, SocialPlatformLimit::twitter},
        {u"X"_s, SocialPlatformLimit::twitter},
        {u"x / twitter"_s, SocialPlatformLimit::twitter},
        {u"instagram"_s, SocialPlatformLimit::instagram},
        {u"tiktok"_s, SocialPlatformLimit::tiktok},
        // The letter x inside another platform's name no longer means X.
        {u"linkedin text"_s, SocialPlatformLimit::linkedIn},
        {u"TikTok caption box"_s, SocialPlatformLimit::tiktok},
        {u"Instagram Reels extra"_s, SocialPlatformLimit::instagram},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(SocialPlatformLimit::fromString(c.name).value(), c.expected.value()) << c.name.value_or(u"<none>"_s).toStdString();
}

// Runs of blanks and line breaks separate words once, and text made only of them has no words.
TEST(SocialPlatformLimit, WordCount)
{
    EXPECT_EQ(platformWordCount(QString()), 0);
    EXPECT_EQ(platformWordCount(u"   \n "_s), 0);
    EXPECT_EQ(platformWordCount(u"one  two\nthree"_s), 3);
}

} // namespace
