/*
 * Pins down the text and data rules behind the growth pages without a window, backend or event
 * loop: cutting stream lines, reading and collecting hooks, building and editing carousel decks,
 * reading radar records, and wording prompts and request failures. Each test calls free functions
 * or static methods directly and compares whole strings, so a changed blank, emoji or line feed in
 * a text the user copies fails here. Tables of cases carry a name or print their input, which
 * tells a failing row from its neighbours.
 */
#include "Growth/carousel_deck.h"
#include "Growth/competitor_radar_page.h"
#include "Growth/feed_explorer_pages.h"
#include "Growth/hook_stream.h"
#include "Services/Backend/tool_request.h"
#include "Utils/app_error.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives all the pieces to one reader, because a line may begin in one piece and end in another and
// the reader has to hold the rest between calls. finish() comes last and hands over a final line
// that no line feed closed; without it "data: b" at the end of the input would be lost.
QStringList readAll(const QStringList &pieces)
{
    DataLineReader reader;
    QStringList payloads;
    for (const QString &piece : pieces)
        payloads += reader.feed(piece);
    payloads += reader.finish();
    return payloads;
}

TEST(DataLineReader, CutsPayloadsOutOfAnyPieces)
{
    struct Case {
        const char *name;
        QStringList pieces;
        QStringList payloads;
    };
    // Pieces may break anywhere, even inside the word "data" or between CR and LF, and the
    // payloads must come out the same. Lines whose payload is blank give nothing at all rather
    // than an empty string, and the field name counts only in lower case.
    const Case cases[] = {
        {"one line", {u"data: {\"hook\":1}\n"_s}, {u"{\"hook\":1}"_s}},
        {"a line split across pieces", {u"da"_s, u"ta: {\"ho"_s, u"ok\":1}\n"_s}, {u"{\"hook\":1}"_s}},
        {"CRLF, also split between CR and LF", {u"data: a\r"_s, u"\ndata: b\r\n"_s}, {u"a"_s, u"b"_s}},
        {"no blank after the colon", {u"data:a\n"_s}, {u"a"_s}},
        {"a last line without a line feed", {u"data: a\ndata: b"_s}, {u"a"_s, u"b"_s}},
        {"event, comment and empty data lines", {u"event: hook\n: keep-alive\ndata:   \n\ndata: x\n"_s}, {u"x"_s}},
        {"case matters", {u"Data: a\nDATA: b\n"_s}, {}},
        {"many lines in one piece", {u"data: 1\n\ndata: 2\n\ndata: 3\n\n"_s}, {u"1"_s, u"2"_s, u"3"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readAll(c.pieces), c.payloads) << c.name;
}

TEST(HookList, KeepsObjectsWithAHookOnceByTheirText)
{
    struct Case {
        const char *name;
        QString payload;
        bool isHook;
    };
    const Case cases[] = {
        {"an object with a hook", u"{\"hook\":\"A\"}"_s, true},
        {"a null hook still counts", u"{\"hook\":null}"_s, true},
        {"no hook key", u"{\"error\":\"quota\"}"_s, false},
        {"not JSON", u"[DONE]"_s, false},
        {"a list", u"[{\"hook\":\"A\"}]"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hooks::hookOf(c.payload).has_value(), c.isHook) << c.name;

    // Two hooks are the same when their texts match exactly. The second one differs in style and
    // is still refused, while "same" against "Same" goes in, which leaves two entries after three
    // calls.
    QList<QJsonObject> list;
    EXPECT_TRUE(hooks::append(list, {{u"hook"_s, u"Same"_s}}));
    EXPECT_FALSE(hooks::append(list, {{u"hook"_s, u"Same"_s}, {u"style"_s, u"Other"_s}}));
    EXPECT_TRUE(hooks::append(list, {{u"hook"_s, u"same"_s}})) << "letter case tells hooks apart";
    EXPECT_EQ(list.size(), 2);

    EXPECT_EQ(hooks::errorOf(u"{\"error\":{\"message\":\"Quota used up\"}}"_s), u"Quota used up"_s);
    EXPECT_EQ(hooks::errorOf(u"{\"detail\":\"Bad topic\"}"_s), u"Bad topic"_s);
    // An object that has a hook counts as a hook even when it also carries an error, so no error
    // text is read from it.
    EXPECT_FALSE(hooks::errorOf(u"{\"hook\":\"A\",\"error\":\"x\"}"_s));
    EXPECT_EQ(hooks::noHooksMessage(std::nullopt), u"No hooks received"_s);
    EXPECT_EQ(hooks::noHooksMessage(u"Quota used up"_s), u"No hooks received: Quota used up"_s);
}

// The card and the copied list fall back to different texts for the same bare hook: the card shows
// 💡 and "Hook Variant 3" for position 3, the list writes 🎯 and "Hook". Scores lose their fraction
// instead of being rounded, so 94.7 becomes 94.
TEST(HookList, CardDefaultsAndCopiedTexts)
{
    const QJsonObject bare{{u"hook"_s, u"Bare"_s}};
    EXPECT_EQ(hooks::styleOnCard(bare, 3), u"Hook Variant 3"_s);
    EXPECT_EQ(hooks::emojiOnCard(bare), u"💡"_s);
    EXPECT_EQ(hooks::retentionScore(bare), 92);
    EXPECT_EQ(hooks::grade(bare), u"A"_s);
    EXPECT_EQ(hooks::retentionScore({{u"retention_score"_s, 94.7}}), 94);
    const QList<QJsonObject> list{{{u"hook"_s, u"First"_s}, {u"style"_s, u"Story"_s}, {u"emoji"_s, u"📖"_s}}, bare};
    EXPECT_EQ(hooks::copyAllText(list, u"Bread"_s),
              u"Viral A/B Hooks for: Bread\n\n1. 📖 Story:\n\"First\"\n\n2. 🎯 Hook:\n\"Bare\"\n\n"_s);
    EXPECT_EQ(hooks::copyAllMessage(2), u"All 2 hook variants copied to clipboard!"_s);
    EXPECT_EQ(hooks::copyAllMessage(1), u"1 hook variant copied to clipboard!"_s);
    EXPECT_EQ(hooks::projectText(u"Go"_s, u"Bread"_s, u"Hook Variant 2"_s),
              u"Hook: \"Go\"\n\nTopic: Bread\nAngle: Hook Variant 2"_s);
}

TEST(CarouselDeck, OutlineFollowsTheSectionsInTurn)
{
    // The first slide takes the topic with its runs of white space made single, and the last is
    // the summary. Six sections fill the places between and then start again: index 6 holds the
    // sixth, so index 7 is back at "The Core Problem" and index 8 at the second one.
    const auto deck = carousel::outline(u"  Five\n calm   habits \t"_s, 10);
    ASSERT_EQ(deck.size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(deck.at(i).number, i + 1);
    EXPECT_EQ(deck.first().title, u"Five calm habits"_s);
    EXPECT_EQ(deck.at(1).title, u"The Core Problem"_s);
    EXPECT_EQ(deck.at(6).title, u"The 30-Day Blueprint"_s);
    EXPECT_EQ(deck.at(7).title, u"The Core Problem"_s);
    EXPECT_EQ(deck.at(8).title, u"The 80/20 Shift"_s);
    EXPECT_EQ(deck.last().title, u"Summary & Action Step"_s);
    const auto three = carousel::outline(u"x"_s, 3);
    EXPECT_EQ((QStringList{three.at(0).subtitle, three.at(1).title, three.at(2).title}),
              (QStringList{u"The Unspoken Truth in 2026"_s, u"The Core Problem"_s, u"Summary & Action Step"_s}));
}

// Each edit returns the index of the slide to show next. From 3 slides two copies make 5, the
// added one lands at index 5 and is titled by its number, 6. Deleting index 5 falls back to 4,
// since nothing follows it, while deleting index 1 stays at 1. Numbers must run from 1 without
// gaps after any of these.
TEST(CarouselDeck, EditsKeepTheNumbersInOrder)
{
    auto deck = carousel::outline(u"Topic"_s, 3);
    EXPECT_EQ(carousel::duplicateSlide(deck, 0), 1);
    EXPECT_EQ(deck.at(1).title, u"Topic (Copy)"_s);
    EXPECT_EQ(carousel::duplicateSlide(deck, 1), 2);
    EXPECT_EQ(deck.at(2).title, u"Topic (Copy) (Copy)"_s);
    EXPECT_EQ(carousel::addSlide(deck), 5);
    EXPECT_EQ(deck.last().title, u"Slide 6: Key Insight"_s);
    EXPECT_EQ(carousel::deleteSlide(deck, 5), 4) << "the new last slide shows after the last is deleted";
    EXPECT_EQ(carousel::deleteSlide(deck, 1), 1) << "any other keeps its index";
    for (int i = 0; i < deck.size(); ++i)
        EXPECT_EQ(deck.at(i).number, i + 1);
    // Deleting the first slide gives back index 0, so what is checked is whether an index came
    // back, not its value. At two slides none comes back and the deck is left as it was.
    while (deck.size() > 2)
        ASSERT_TRUE(carousel::deleteSlide(deck, 0));
    EXPECT_FALSE(carousel::deleteSlide(deck, 0)) << "two slides stay";
    EXPECT_EQ(deck.size(), 2);
}

// The second slide has no subtitle, and its line must vanish altogether instead of leaving a bare
// "Subtitle: " or an empty line. An unknown palette name falls back to Obsidian Violet.
TEST(CarouselDeck, CopiedTextAndScriptLeaveOutEmptySubtitles)
{
    QList<CarouselSlide> deck{{1, u"Open"_s, u"Eyebrow"_s, u"Line"_s}, {2, u"Close"_s, {}, u"End"_s}};
    EXPECT_EQ(carousel::copyText(deck, u"My topic"_s),
              u"Carousel Deck: My topic\n\n=== SLIDE 1: OPEN ===\nSubtitle: Eyebrow\nLine\n\n=== SLIDE 2: CLOSE ===\nEnd\n\n"_s);
    EXPECT_EQ(carousel::teleprompterScript(deck), u"Slide 1: Open\nEyebrow\nLine\n\nSlide 2: Close\nEnd\n\n"_s);
    EXPECT_EQ(carousel::palette(u"Emerald Growth"_s).accentColor, QColor(0xFF34D399));
    EXPECT_EQ(carousel::palette(u"nothing"_s).name, u"Obsidian Violet"_s);
}

// A missing or null field takes its default, but a value of the wrong type throws: a number for
// views or a text for the score is refused, not converted. A fractional score is cut, 87.9 to 87.
TEST(RadarRecords, ReadTheirDefaultsAndRefuseWrongTypes)
{
    const auto bare = CompetitorBreakout::fromJson({});
    EXPECT_EQ(bare.handle, u"@creator"_s);
    EXPECT_EQ(bare.viralScore, 80);
    EXPECT_EQ(CompetitorBreakout::fromJson({{u"viral_score"_s, 87.9}}).viralScore, 87);
    EXPECT_EQ(CompetitorBreakout::fromJson({{u"views"_s, QJsonValue::Null}}).views, u"0"_s);
    EXPECT_THROW(CompetitorBreakout::fromJson({{u"views"_s, 1200}}), AppError);
    EXPECT_THROW(CompetitorBreakout::fromJson({{u"viral_score"_s, u"90"_s}}), AppError);
    EXPECT_EQ(CounterScript::fromJson({}).pacing, u"Fast (45-60s)"_s);
    EXPECT_THROW(CounterScript::fromJson({{u"body"_s, QJsonArray()}}), AppError);
    const CounterScript script{u"T"_s, u"H"_s, u"B"_s, u"P"_s};
    EXPECT_EQ(script.completeText(), u"TITLE: T\n\nHOOK:\nH\n\nPACING: P\n\nBODY:\nB"_s);

    struct Case {
        QString typed;
        std::optional<QString> handle;
    };
    // Typed handles are trimmed and get an "@" unless they have one. Letter case and inner blanks
    // stay, a lone "@" passes as it is, and blank input gives no handle.
    const Case cases[] = {{u"  maker  "_s, u"@maker"_s}, {u"@Maker"_s, u"@Maker"_s}, {u"@"_s, u"@"_s},
                          {u"two words"_s, u"@two words"_s}, {u"   "_s, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(CompetitorRadarPage::normalisedHandle(c.typed), c.handle) << c.typed.toStdString();
}

TEST(FeedTexts, LikesAndPrompts)
{
    struct Case {
        int likes;
        QString text;
    };
    // The short form starts above 1000, not at it: 1000 stays in full and 1001 turns into "1.0k".
    for (const Case &c : {Case{0, u"0"_s}, Case{1000, u"1000"_s}, Case{1001, u"1.0k"_s}, Case{12345, u"12.3k"_s}})
        EXPECT_EQ(feed_explorer::likesText(c.likes), c.text) << c.likes;
    ApifyFeedItem item;
    item.text = u"Post"_s;
    EXPECT_EQ(feed_explorer::repurposePrompt(u"tiktok"_s, item), u"Repurpose this viral TIKTOK post by @Creator:\n\nPost"_s);
    SemrushKeyword keyword;
    keyword.keyword = u"reels"_s;
    keyword.searchVolume = 12100;
    EXPECT_EQ(feed_explorer::keywordPrompt(keyword),
              u"Generate a high-ranking post target keyword \"reels\" with monthly volume 12100 answering: "_s);
    keyword.relatedQuestions = {u"how long"_s, u"when"_s};
    EXPECT_TRUE(feed_explorer::keywordPrompt(keyword).endsWith(u" answering: how long, when"_s));
}

TEST(ToolRequestTexts, DetailUnlessTheStatusIsFixed)
{
    // Status 401 is listed as fixed, so its own wording wins even though the server sent a detail.
    // Other statuses show the detail and use the worded status only when there is none.
    const tool_request::FailureTexts texts{
        .refused = [](int status) { return u"Failed (%1)"_s.arg(status); },
        .transportPrefix = u"Network error: "_s,
        .fixedStatuses = {401},
    };
    EXPECT_EQ(tool_request::refusalText(500, u"Server says no"_s, texts), u"Server says no"_s);
    EXPECT_EQ(tool_request::refusalText(500, std::nullopt, texts), u"Failed (500)"_s);
    EXPECT_EQ(tool_request::refusalText(401, u"expired token"_s, texts), u"Failed (401)"_s);
    // The leading "Exception: " is dropped before the network prefix goes on, so the user doesn't
    // read both.
    const auto failure = std::make_exception_ptr(AppError(u"Exception: Connection refused"_s));
    EXPECT_EQ(tool_request::transportText(failure, texts), u"Network error: Connection refused"_s);
}

} // namespace
