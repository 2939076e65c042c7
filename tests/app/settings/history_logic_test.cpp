/*
 * Checks the functions that turn stored generation records into what a history list displays:
 * subtitles, previews, count lines, relative dates, section splits and the sorted, filtered order.
 * A JSON record goes through itemFromRecord to become a HistoryItem, and the text functions then
 * read its type, result, meta and date. The tests share no state; itemOf builds the items that the
 * subtitle and sorting tests need. In the sorting test the order of calls matters, because
 * filteredPositions answers with positions in the list as sortNewestFirst left it.
 */
#include "Settings/history_logic.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace history;

namespace {

// Leaves id and createdAt at their defaults, so an item counts as undated until a test sets its
// date. Text that does not parse as a JSON object would silently give an empty meta, because
// fromJson is called without an error argument.
HistoryItem itemOf(GenType type, const char *meta, const QString &result = u"text"_s)
{
    HistoryItem item;
    item.type = type;
    item.result = result;
    item.meta = QJsonDocument::fromJson(meta).object();
    return item;
}

} // namespace

TEST(HistoryLogic, SubtitlesFollowTheKindAndWhatTheRecordHolds)
{
    struct Case {
        GenType type;
        const char *meta;
        QString expected;
    };
    // An empty value and an absent key are not the same for each type. For ideas, an empty
    // content_type gives an empty subtitle while a missing one gives "Content ideas"; for
    // description, an empty content_type still falls back to "Description". A count of 0 reads
    // like a missing count, and a null platform like none.
    const Case cases[] = {
        {GenType::script, R"({"platform":"youtube","content_type":""})", u"youtube"_s},
        {GenType::script, R"({"platform":"youtube","content_type":"Tutorial"})", u"youtube · Tutorial"_s},
        {GenType::script, R"({"platform":"","content_type":null})", u""_s},
        {GenType::hashtags, R"({})", u"Hashtags"_s},
        {GenType::hashtags, R"({"count":12})", u"12 hashtags"_s},
        {GenType::hashtags, R"({"count":0})", u"Hashtags"_s},
        {GenType::ideas, R"({"content_type":""})", u""_s},
        {GenType::ideas, R"({})", u"Content ideas"_s},
        {GenType::description, R"({"content_type":""})", u"Description"_s},
        {GenType::repurpose, R"({"platform":"LinkedIn"})", u"Repurposed for LinkedIn"_s},
        {GenType::repurpose, R"({"platform":null})", u"Content repurpose"_s},
        {GenType::title, R"({})", u"Title generation"_s},
        {GenType::hooks, R"({"platform":"TikTok"})", u"TikTok"_s},
        {GenType::editing, R"({})", u"Editing guide"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(subtitle(itemOf(c.type, c.meta)), c.expected) << c.meta;
}

TEST(HistoryLogic, PreviewCountLineAndOneLine)
{
    // 120 characters is the longest text shown whole. The 121st makes preview keep the first 120
    // and add the ellipsis, so the result is again 121 characters long.
    const QString exact(120, u'a');
    EXPECT_EQ(preview(exact), exact);
    EXPECT_EQ(preview(exact + u"b"_s), exact + u"…"_s);
    EXPECT_EQ(countLine(0), u"0 generations"_s);
    EXPECT_EQ(countLine(1), u"1 generation"_s);
    EXPECT_EQ(countLine(12), u"12 generations"_s);
    // Line breaks, "\r\n" included, become a single space, and the spaces at both ends go.
    EXPECT_EQ(oneLine(u"  Hook\nLine two\r\nthree  "_s), u"Hook Line two three"_s);
}

TEST(HistoryLogic, RelativeDatesCutTowardZero)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        qint64 secondsAgo;
        QString expected;
    };
    // The edges show whole units being cut, not rounded: 23 h 59 min is 86340 s, and 86340 / 3600
    // = 23.98 gives 23h. 47 hours is 1.96 days, so one day, "Yesterday"; 48 hours is the first "2d
    // ago".
    const Case cases[] = {
        {30, u"Just now"_s},
        {-3600, u"Just now"_s},   // in the future
        {59 * 60, u"59m ago"_s},
        {23 * 3600 + 59 * 60, u"23h ago"_s},
        {47 * 3600, u"Yesterday"_s},
        {48 * 3600, u"2d ago"_s},
        {6 * 86400 + 23 * 3600, u"6d ago"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDate(now.addSecs(-c.secondsAgo), now), c.expected) << c.secondsAgo;
    EXPECT_EQ(formatDate(std::nullopt, now), u"Just now"_s);
    // At 30 days the text is a plain date, day before month and without leading zeros: 5 March
    // 2025 gives "5/3/2025".
    const QDateTime old = QDateTime(QDate(2025, 3, 5), QTime(12, 0));
    EXPECT_EQ(formatDate(old, old.addDays(30)), u"5/3/2025"_s);
}

TEST(HistoryLogic, RecordsBecomeItemsWithoutTheirOwnKeys)
{
    const QJsonObject record = QJsonDocument::fromJson(
        R"({"id":42,"uid":"u","type":"other","result":"Hello","created_at":"2026-01-02T03:04:05Z","prompt":"bread","duration":30})")
                                   .object();
    const std::optional<HistoryItem> item = itemFromRecord(record, GenType::script);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, u"42"_s);
    // The type comes from the argument; the record's own "other" has no say.
    EXPECT_EQ(item->type, GenType::script);
    // id, uid, type, result and created_at are taken out of the meta. QJsonObject returns its keys
    // sorted, so duration comes before prompt although the record has them the other way round.
    EXPECT_EQ(item->meta.keys(), (QStringList{u"duration"_s, u"prompt"_s}));
    ASSERT_TRUE(item->createdAt);
    // Compared in UTC, so the machine's time zone cannot change the outcome.
    EXPECT_EQ(item->createdAt->toUTC().time(), QTime(3, 4, 5));
    // An empty result gives no item at all, whereas an unreadable date or a missing id still gives
    // one, with that field left empty.
    EXPECT_FALSE(itemFromRecord(QJsonObject{{u"result"_s, u""_s}}, GenType::hooks));
    const std::optional<HistoryItem> undated = itemFromRecord(QJsonObject{{u"result"_s, u"x"_s}, {u"created_at"_s, u"soon"_s}}, GenType::hooks);
    ASSERT_TRUE(undated);
    EXPECT_FALSE(undated->createdAt);
    EXPECT_TRUE(undated->id.isEmpty());
    EXPECT_EQ(undoKey(*item), u"history_42_script"_s);
    EXPECT_EQ(metaLabel(u"prompt"_s), u"Topic"_s);
    EXPECT_EQ(metaLabel(u"tone"_s), u"tone"_s);
    EXPECT_EQ(metaValueText(QJsonValue(30)), u"30"_s);
    EXPECT_EQ(metaValueText(QJsonValue()), u""_s);
}

TEST(HistoryLogic, SortingAndFiltering)
{
    QList<HistoryItem> items;
    const QDateTime base = QDateTime::currentDateTime();
    HistoryItem undated = itemOf(GenType::hooks, "{}", u"undated hook"_s);
    HistoryItem older = itemOf(GenType::repurpose, R"({"platform":"X"})", u"a thread"_s);
    older.createdAt = base.addDays(-2);
    HistoryItem newer = itemOf(GenType::hooks, "{}", u"Stop scrolling"_s);
    newer.createdAt = base;
    // Added with the newest last, so the list has to be reordered to pass; the item without a date
    // ends up behind the dated ones.
    items << undated << older << newer;
    sortNewestFirst(items);
    EXPECT_EQ(items[0].result, u"Stop scrolling"_s);
    EXPECT_EQ(items[1].result, u"a thread"_s);
    EXPECT_EQ(items[2].result, u"undated hook"_s);

    EXPECT_EQ(filteredPositions(items, std::nullopt, {}), (QList<int>{0, 1, 2}));
    // The positions refer to the whole sorted list, not to the matches: the hooks sit at 0 and 2,
    // with the repurposed item between them.
    EXPECT_EQ(filteredPositions(items, GenType::hooks, {}), (QList<int>{0, 2}));
    EXPECT_EQ(filteredPositions(items, std::nullopt, u"REPURPOSED"_s), (QList<int>{1}));   // the subtitle is searched too
    EXPECT_EQ(filteredPositions(items, GenType::hooks, u"stop"_s), (QList<int>{0}));
    EXPECT_TRUE(filteredPositions(items, GenType::hooks, u"thread"_s).isEmpty());
    EXPECT_TRUE(filteredPositions(items, std::nullopt, u"stop  "_s).isEmpty());   // as typed, not trimmed
}

TEST(HistoryLogic, SectionsSplitAtHeadingsAndBoldLines)
{
    struct Case {
        QString text;
        QList<std::pair<std::optional<QString>, QString>> expected;
    };
    // Only the outer pair of asterisks is taken off a bold line, hence the title "a** and **b",
    // while bold marks inside a body are removed. A colon after the closing marks is dropped, one
    // inside them stays in the title. Text before the first heading becomes a section without a
    // title, and blank text still gives one empty section.
    const Case cases[] = {
        {u"## Hook\nStop scrolling.\n## Caption\nLine one\n\nLine two"_s,
         {{u"Hook"_s, u"Stop scrolling."_s}, {u"Caption"_s, u"Line one\n\nLine two"_s}}},
        {u"Intro line\n**Step 1**:\nCut the **silence**"_s, {{std::nullopt, u"Intro line"_s}, {u"Step 1"_s, u"Cut the silence"_s}}},
        {u"**Step 1:**\nbody"_s, {{u"Step 1:"_s, u"body"_s}}},
        {u"**a** and **b**\nx"_s, {{u"a** and **b"_s, u"x"_s}}},
        {u"### Not a heading\ntext"_s, {{std::nullopt, u"### Not a heading\ntext"_s}}},
        {u"## One\n## Two\nbody"_s, {{u"One"_s, u""_s}, {u"Two"_s, u"body"_s}}},
        {u"  \n \n"_s, {{std::nullopt, u""_s}}},
    };
    for (const Case &c : cases) {
        const QList<Section> sections = parseSections(c.text);
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // size of the first.
        ASSERT_EQ(sections.size(), c.expected.size()) << c.text.toStdString();
        for (qsizetype i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].title, c.expected[i].first) << c.text.toStdString();
            EXPECT_EQ(sections[i].body, c.expected[i].second) << c.text.toStdString();
        }
    }
}
