/*
 * Pins down the text and JSON rules behind the chat: what in a reply counts as an artifact, an
 * analytics card or a brand proposal, how stored messages are read back, and how actions, CSV,
 * drafts and short labels are worded. The tests mostly pass literal input to a function and
 * compare the result, often through a table whose case name is printed on failure. The connector
 * test at the end differs in that it works on the ConnectorPermissionService singleton, which it
 * has to set up first and reset afterwards.
 */
#include "Chat/analytics_card_model.h"
#include "Chat/artifact_model.h"
#include "Chat/chat_logic.h"
#include "Chat/chat_message.h"
#include "Chat/connector_keywords.h"
#include "Chat/social_post_mockups.h"
#include "Components/connector_approval_card.h"
#include "Models/workspace.h"
#include "Services/State/connector_permission_service.h"
#include "Utils/app_error.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace artifact_canvas_panel;

namespace {

// Builds the fenced block in which a reply carries data: the tag right after the backticks, the
// JSON on lines of its own and no newline after the closing fence. Callers add the surrounding
// newlines themselves.
QString fence(const QString &tag, const QString &json)
{
    return u"```"_s + tag + u"\n"_s + json + u"\n```"_s;
}

} // namespace

// The order of the rules matters. A readable artifact block is taken as it is, and a numbered
// series is preferred to a scene marker. A block that does not parse is no error: the message is
// still tried against the text rules.
TEST(ChatArtifacts, RecognitionRules)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> type;   // none: no artifact
        QString title;
        int items;
    };
    // Recognising a series and splitting it are separate steps. Post 1 and Post 2 without hash
    // marks are enough for a series but stay together as one item, while the two ## headings give
    // two items. A table needs its header and two more lines, so a header with only its rule below
    // is not yet a calendar.
    const Case cases[] = {
        {"empty", {}, std::nullopt, {}, 0},
        {"block with only items", fence(u"artifact"_s, uR"({"items":[{"title":"A","text":"one"}]})"_s), u"social_posts"_s,
         u"Generated Deliverable"_s, 1},
        {"broken block falls through to the rules", u"```artifact\n{oops\n```\nPost 1 hi\nPost 2 there"_s, u"social_posts"_s,
         u"Multi-Post Content Series"_s, 1},
        {"one heading is not a series", u"## Post 1\nhello"_s, std::nullopt, {}, 0},
        {"two headings are", u"## Post 1\nhello\n## Post 2\nworld"_s, u"social_posts"_s, u"Multi-Post Content Series"_s, 2},
        {"heading words in any case", u"TWEET 1 a\nslide 2 b"_s, u"social_posts"_s, u"Multi-Post Content Series"_s, 1},
        {"series wins over scenes", u"Post 1\nScene 1\nPost 2"_s, u"social_posts"_s, u"Multi-Post Content Series"_s, 1},
        {"scene marker", u"Intro\nScene 3 the end"_s, u"video_script"_s, u"Video / Reel Script Breakdown"_s, 1},
        {"hook marker is exact case", u"[hook] lower"_s, std::nullopt, {}, 0},
        {"hook marker", u"Open with [Hook] then"_s, u"video_script"_s, u"Video / Reel Script Breakdown"_s, 1},
        {"table with one more line", u"| Day | Topic |\n|---|"_s, std::nullopt, {}, 0},
        {"table with two more lines", u"| Day | Topic |\n|---|---|\n| Mon | A |"_s, u"calendar"_s, u"Content Calendar Matrix"_s, 1},
        {"table at the very start needs three lines", u"| Platform | x |\n| a |"_s, std::nullopt, {}, 0},
    };
    for (const Case &c : cases) {
        const auto found = detectArtifactFromMessage(u"m1"_s, c.text);
        // Ends the test on a mismatch, because the checks below dereference both the result and
        // the expected type.
        ASSERT_EQ(found.has_value(), c.type.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->type, *c.type) << c.name;
        EXPECT_EQ(found->title, c.title) << c.name;
        EXPECT_EQ(found->items.size(), c.items) << c.name;
        // An artifact found by the text rules is named after its message, art_ plus m1. The
        // readable block is left out of this check, but the broken one begins with {oops, does not
        // match the prefix and is checked.
        if (!c.text.startsWith(u"```artifact\n{\""_s))
            EXPECT_EQ(found->id, u"art_m1"_s) << c.name;
    }
}

TEST(ChatArtifacts, BlockFieldsAndFallbacks)
{
    // The string in the list is dropped because it is no object, yet numbering follows the
    // original array. Only sits at position 1 and becomes item_1, and the empty object at position
    // 2 gets the title Item 3, counted from 1.
    const QString message = u"Here:\n"_s
        + fence(u"artifact"_s, uR"({"id": 42, "type": "calendar", "items": ["skip", {"title": "Only"}, {}, {"text": "t", "platform": "x", "day": "Mon"}]})"_s);
    const auto art = detectArtifactFromMessage(u"m9"_s, message);
    ASSERT_TRUE(art);
    // The block gives its id as a number, which is kept as text instead of falling back to an id
    // made from the message.
    EXPECT_EQ(art->id, u"42"_s);
    EXPECT_EQ(art->content, message) << "without content the whole message is the content";
    ASSERT_EQ(art->items.size(), 3);
    EXPECT_EQ(art->items[0].id, u"item_1"_s) << "positions count skipped elements";
    EXPECT_EQ(art->items[0].title, u"Only"_s);
    EXPECT_EQ(art->items[1].title, u"Item 3"_s);
    EXPECT_EQ(art->items[2].text, u"t"_s);
    EXPECT_EQ(art->items[2].platform, u"x"_s);
    // The day is written out for the item that came with one and is absent, not empty, for the
    // item that had none.
    EXPECT_EQ(art->items[2].toJson().value(u"day"_s).toString(), u"Mon"_s);
    EXPECT_FALSE(art->items[1].toJson().contains(u"day"_s));

    // A block with content but no items still yields one item, so the artifact is not left empty.
    const auto noItems = detectArtifactFromMessage(u"m2"_s, fence(u"artifact"_s, uR"({"content":"plain words"})"_s));
    ASSERT_TRUE(noItems);
    EXPECT_EQ(noItems->title, u"Generated Deliverable"_s);
    ASSERT_EQ(noItems->items.size(), 1);
    EXPECT_EQ(noItems->items[0].title, u"Deliverable"_s);
}

TEST(ChatArtifacts, ItemSplitting)
{
    // Headings with two or three hashes start a new item and lose the hashes in its title; one
    // with four is body text. What stands before the first heading becomes item_0, with that line
    // as both title and text, which is why Post 2 ends up as item_2.
    const auto items = parseItemsFromContent(u"Intro line\n## Post 1\nFirst body\n### Post 2\n\n#### Post 3 stays inside"_s,
                                             u"social_posts"_s, u"T"_s);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].title, u"Intro line"_s);
    EXPECT_EQ(items[0].text, u"Intro line"_s);
    EXPECT_EQ(items[1].title, u"Post 1"_s);
    EXPECT_EQ(items[1].text, u"First body"_s);
    EXPECT_EQ(items[2].title, u"Post 2"_s);
    EXPECT_EQ(items[2].text, u"#### Post 3 stays inside"_s);
    EXPECT_EQ(items[2].id, u"item_2"_s);

    // The heading's whole line, hashes included, serves as text here, so that the item has
    // something to show.
    const auto lone = parseItemsFromContent(u"### Post 1"_s + u"\n"_s + u"## Post 2"_s, u"social_posts"_s, u"T"_s);
    ASSERT_EQ(lone.size(), 2);
    EXPECT_EQ(lone[1].text, u"## Post 2"_s) << "a heading alone is its own text";
    EXPECT_TRUE(parseItemsFromContent({}, u"social_posts"_s, u"T"_s).isEmpty());
    // Splitting depends on the type: headings that would divide a series leave a document in one
    // piece.
    EXPECT_EQ(parseItemsFromContent(u"## Post 1\na\n## Post 2\nb"_s, u"document"_s, u"Doc"_s).size(), 1);
}

TEST(ChatAnalytics, Extraction)
{
    // The flag tells whether the block is accepted; cleaned is the message text left once the
    // block is cut out.
    struct Case {
        const char *name;
        QString text;
        bool card;
        QString cleaned;
    };
    // The metrics key must be present, and null passes as well as a list, but an object does not.
    // A wrong type deeper down, such as impressions given as text, rejects the whole card. Cutting
    // out the block leaves the newlines around it, hence the blank line between Before and After.
    // The nested braces in the last case must not end the block early.
    const Case cases[] = {
        {"metrics null", u"Before\n"_s + fence(u"analytics_card"_s, uR"({"metrics": null})"_s) + u"\nAfter"_s, true,
         u"Before\n\nAfter"_s},
        {"no metrics key", fence(u"analytics_card"_s, uR"({"title": "x"})"_s), false, {}},
        {"capital fence word", fence(u"Analytics_card"_s, uR"({"metrics": []})"_s), false, {}},
        {"impressions as text", fence(u"analytics_card"_s, uR"({"metrics": [], "top_posts": [{"impressions": "1.2K"}]})"_s), false, {}},
        {"list of wrong type", fence(u"analytics_card"_s, uR"({"metrics": {}})"_s), false, {}},
        {"only the block", fence(u"analytics_card"_s, uR"({"metrics": [], "x": {"nested": 1}})"_s), true, {}},
    };
    for (const Case &c : cases) {
        const auto found = analytics_card_widget::extractAnalyticsCard(c.text);
        ASSERT_EQ(found.has_value(), c.card) << c.name;
        if (found)
            EXPECT_EQ(found->second, c.cleaned) << c.name;
    }

    // Reading fills gaps instead of failing. The bare 3 among the metrics is dropped, a metric
    // without a value shows 0 and a missing title gets a default. Impressions of 1500.9 lose their
    // fraction, and the platform is put in lower case while its label keeps the spelling received.
    const auto card = AnalyticsCardData::fromJson(QJsonDocument::fromJson(R"({
        "metrics": [{"label": "Reach", "value": 12.5}, {"label": "Posts"}, 3],
        "platform_breakdown": [{"platform": "LinkedIn", "impressions": 1500.9, "percentage": 40}],
        "top_posts": [{"likes": 2}],
        "follow_up_suggestions": ["why?", 7, null]})").object());
    EXPECT_EQ(card.title, u"Performance Analytics"_s);
    ASSERT_EQ(card.metrics.size(), 2);
    EXPECT_EQ(card.metrics[0].value, u"12.5"_s);
    EXPECT_EQ(card.metrics[1].value, u"0"_s);
    EXPECT_EQ(card.platformBreakdown[0].platform, u"linkedin"_s);
    EXPECT_EQ(card.platformBreakdown[0].label, u"LinkedIn"_s);
    EXPECT_EQ(card.platformBreakdown[0].impressions, 1500);
    // A post count that was not sent stays unset, which is not the same as zero.
    EXPECT_FALSE(card.platformBreakdown[0].posts);
    EXPECT_EQ(card.topPosts[0].title, u"Post"_s);
    // Suggestions of other types are turned into text rather than dropped, even null.
    EXPECT_EQ(card.followUpSuggestions, (QStringList{u"why?"_s, u"7"_s, u"null"_s}));
}

TEST(ChatAnalytics, ShortNumbers)
{
    // The unit is picked before rounding, so 999999 is still counted in thousands and reads
    // 1000.0k. One decimal is kept, and 1250 goes up to 1.3k. Negative numbers lie below the first
    // limit and are printed in full.
    const std::pair<qint64, const char *> cases[] = {{999, "999"},       {1000, "1.0k"},       {1250, "1.3k"},
                                                     {999999, "1000.0k"}, {1000000, "1.0M"},   {2345678, "2.3M"},
                                                     {-5000, "-5000"},   {1050, "1.1k"}};
    for (const auto &[n, text] : cases)
        EXPECT_EQ(analytics_card_widget::formatNumber(n), QString::fromLatin1(text)) << n;
}

TEST(ChatBrandProposal, ExtractionAndWhatIsApplied)
{
    // The result pairs the parsed proposal with the text around it. That text is trimmed, so the
    // two newlines before the block are gone.
    const auto found = chat_logic::extractBrandProposal(u"Sounds right.\n\n"_s + fence(u"brand_proposal"_s, uR"({"tone": "bold"})"_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->second, u"Sounds right."_s);
    ASSERT_EQ(chat_logic::brandProposalChips(found->first).size(), 1);
    EXPECT_EQ(chat_logic::brandProposalChips(found->first)[0].text, u"Tone: bold"_s);

    // When a reply repeats the block, both copies are cut out, and only the words between them
    // remain.
    const QString twice = fence(u"brand_proposal"_s, uR"({"tone": "a"})"_s) + u"\nmid\n"_s + fence(u"brand_proposal"_s, uR"({"tone": "a"})"_s);
    EXPECT_EQ(chat_logic::extractBrandProposal(twice)->second, u"mid"_s);
    // The fence is required, and what it holds must parse as a JSON object; an array or broken
    // JSON gives no proposal.
    EXPECT_FALSE(chat_logic::extractBrandProposal(u"brand_proposal {\"tone\": \"a\"}"_s));
    EXPECT_FALSE(chat_logic::extractBrandProposal(fence(u"brand_proposal"_s, u"[1, 2]"_s)));
    EXPECT_FALSE(chat_logic::extractBrandProposal(fence(u"brand_proposal"_s, u"{broken"_s)));

    // Only the shown brand fields that a workspace keeps are applied.
    const QJsonObject proposal = QJsonDocument::fromJson(R"({"brand_name": "  ", "tone": "calm", "niche": "bread",
        "banned_words": [], "name": "Renamed", "connected_accounts": {"x": true}, "brand_color": "#112233"})").object();
    // The blank brand_name and the empty word list count as not proposed. The keys name and
    // connected_accounts are left out too, so accepting a proposal neither renames the workspace
    // nor changes its connections. The niche gets neither a chip nor a place in the update.
    EXPECT_EQ(chat_logic::brandFieldsToApply(proposal),
              (QJsonObject{{u"tone"_s, u"calm"_s}, {u"brand_color"_s, u"#112233"_s}}));
    QStringList chips;
    for (const auto &chip : chat_logic::brandProposalChips(proposal))
        chips << chip.text;
    EXPECT_EQ(chips, (QStringList{u"Tone: calm"_s, u"Color: #112233"_s}));
}

TEST(ChatActions, KindsChipsAndResults)
{
    const QJsonObject action = QJsonDocument::fromJson(R"({"id": "a1", "params": {"quantity": 1, "platform": "linkedin"}})").object();
    // The action carries no type, so this title is the fallback.
    EXPECT_EQ(chat_logic::actionKindOf(action).title, u"Draft Social Content"_s);
    EXPECT_FALSE(chat_logic::actionKindOf(action).color.isValid()) << "the chat's accent";
    // A quantity of 1 adds no chip, which leaves the platform as the only one. With a quantity of
    // 3 the count comes first, followed by the banned words joined into one chip.
    ASSERT_EQ(chat_logic::actionChips(action).size(), 1);
    EXPECT_EQ(chat_logic::actionChips(action)[0].text, u"LINKEDIN"_s);
    const QJsonObject three = QJsonDocument::fromJson(R"({"params": {"quantity": 3, "banned_words": ["a", "b"]}})").object();
    EXPECT_EQ(chat_logic::actionChips(three)[0].text, u"3 posts"_s);
    EXPECT_EQ(chat_logic::actionChips(three)[1].text, u"Banned: a, b"_s);

    // An empty result is enough for these two texts. The count further down is read from the posts
    // list nested inside result, so two entries give 2 post(s).
    EXPECT_EQ(chat_logic::actionResultText(u"update_brand_profile"_s, {}),
              u"Done — successfully updated your workspace brand guidelines (settings)."_s);
    EXPECT_EQ(chat_logic::actionResultText(u"schedule_social_post"_s, {}),
              u"Done — scheduled your social post. You can view and manage it on your Content Calendar."_s);
    EXPECT_TRUE(chat_logic::actionResultText(u"create_social_posts"_s,
                                             QJsonObject{{u"result"_s, QJsonObject{{u"posts"_s, QJsonArray{1, 2}}}}})
                    .startsWith(u"Done — created 2 post(s)"_s));
}

TEST(ChatComposer, TriggersAndTheMentionSpan)
{
    struct Case {
        const char *name;
        QString text;
        int cursor;
        chat_logic::InputTrigger::Kind kind;
        QString query;
    };
    // A mention needs its @ at the start of the text or after a break, not inside a word, and a
    // space ends it. A slash counts only at the very start. The query is what stands between the
    // sign and the caret, in lower case. A caret past the end gives no trigger.
    const Case cases[] = {
        {"@ at the start", u"@Bra"_s, 4, chat_logic::InputTrigger::mention, u"bra"_s},
        {"@ after a line break", u"hi\n@x"_s, 5, chat_logic::InputTrigger::mention, u"x"_s},
        {"@ inside a word", u"me@mail"_s, 7, chat_logic::InputTrigger::none, {}},
        {"space ends the query", u"@doc "_s, 5, chat_logic::InputTrigger::none, {}},
        {"slash alone", u"/"_s, 1, chat_logic::InputTrigger::slash, {}},
        {"slash in capitals", u"/SUM"_s, 4, chat_logic::InputTrigger::slash, u"sum"_s},
        {"slash after text", u"hi /sum"_s, 7, chat_logic::InputTrigger::none, {}},
        {"caret past the end", u"@x"_s, 9, chat_logic::InputTrigger::none, {}},
    };
    for (const Case &c : cases) {
        const auto trigger = chat_logic::inputTriggerAt(c.text, c.cursor);
        EXPECT_EQ(trigger.kind, c.kind) << c.name;
        EXPECT_EQ(trigger.query, c.query) << c.name;
    }
    // Choosing a document removes only what was typed at the caret.
    const QString text = u"compare @rep and @other later"_s;
    // The @ is at index 8 and the caret at 12, just after rep. Characters 8 to 11 are removed and
    // the caret moves back to 8. The spaces on both sides stay, which leaves two in a row.
    const auto [after, caret] = chat_logic::removeMentionSpan(text, 12);
    EXPECT_EQ(after, u"compare  and @other later"_s);
    EXPECT_EQ(caret, 8);

    // An empty query lists the whole menu, so adding or removing a slash command changes this
    // count.
    EXPECT_EQ(chat_logic::filterSlashCommands({}).size(), 6);
    ASSERT_EQ(chat_logic::filterSlashCommands(u"sum"_s).size(), 1);
    EXPECT_EQ(chat_logic::filterSlashCommands(u"sum"_s)[0].command, u"summary"_s);
    EXPECT_TRUE(chat_logic::filterSlashCommands(u"zzz"_s).isEmpty());
    // The command is the word directly after the slash, in lower case, and the words behind it are
    // ignored. A space after the slash means there is no command.
    EXPECT_EQ(chat_logic::commandOf(u"/Hook three ideas"_s), u"hook"_s);
    EXPECT_FALSE(chat_logic::commandOf(u"/ hook"_s));
    EXPECT_FALSE(chat_logic::commandOf(u"hook"_s));

    // The type follows from the extension, whatever its case; a name without one gets the general
    // binary type.
    const std::pair<const char *, const char *> types[] = {{"a.JPG", "image/jpeg"}, {"b.md", "text/plain"},
                                                           {"README", "application/octet-stream"}, {"c.pdf", "application/pdf"}};
    for (const auto &[name, type] : types)
        EXPECT_EQ(chat_logic::contentTypeForFileName(QString::fromLatin1(name)), QString::fromLatin1(type)) << name;
}

TEST(ChatMessages, StoredMessagesAndIds)
{
    // Messages made in a fast loop can share one clock tick, so ids built from the time alone
    // would repeat and the set would come out smaller.
    QSet<QString> ids;
    for (int i = 0; i < 500; ++i)
        ids.insert(ChatMessage(u"user"_s, u"x"_s).id);
    EXPECT_EQ(ids.size(), 500) << "ids made in one burst stay unique";

    // Stored attachments are read leniently: the bare 5 is dropped and a missing name gets a
    // default. A size counts only as a whole number, so both the text 12 and the number 1.5 leave
    // it unset.
    const auto m = ChatMessage::fromStored(QJsonDocument::fromJson(R"({"role": "assistant", "content": "hi", "used_kb": true,
        "attachments": [{"name": "a.png", "size": "12"}, 5, {"size": 1.5}, {"size": 300}],
        "pending_action_id": "a1", "action": {"id": "a1", "action_type": "schedule_social_post"}})").object());
    ASSERT_EQ(m.attachments.size(), 3);
    EXPECT_FALSE(m.attachments[0].size);
    EXPECT_FALSE(m.attachments[1].size);
    EXPECT_EQ(m.attachments[1].name, u"attachment"_s);
    EXPECT_EQ(m.attachments[2].size, 300);
    // No status was stored, only the pending action's id, and that makes the message pending. A
    // stored action_status, as in the next message, is taken as it is.
    EXPECT_EQ(m.pendingActionStatus, u"pending"_s);
    ASSERT_TRUE(m.action) << "a reloaded pending action can still be answered";
    const auto done = ChatMessage::fromStored(QJsonDocument::fromJson(R"({"role": "assistant", "action": {"id": "a1"},
        "action_status": "cancelled"})").object());
    EXPECT_EQ(done.pendingActionStatus, u"cancelled"_s);
    // A role of the wrong type is not smoothed over like the attachment fields; reading the
    // message throws.
    EXPECT_THROW(ChatMessage::fromStored(QJsonObject{{u"role"_s, 3}}), AppError);

    // QJsonObject keeps its keys sorted, which makes the compact bytes predictable. Neither the
    // unset optional field nor the raw bytes at the end are written out.
    ChatAttachmentPayload payload{u"a.txt"_s, u"text/plain"_s, u"eA=="_s, std::nullopt, 1, QByteArray("x")};
    EXPECT_EQ(QJsonDocument(payload.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"content_type":"text/plain","data_b64":"eA==","name":"a.txt","size":1})"));
    // The content type is the general one, so the file name's extension has to decide, in capitals
    // too.
    EXPECT_TRUE((ChatAttachmentPayload{u"photo.WEBP"_s, u"application/octet-stream"_s, {}, {}, {}, {}}).isImage());
}

TEST(ChatCanvas, CsvAndPosts)
{
    const QList<ArtifactItem> items = {
        {u"item_0"_s, u"Say \"hi\""_s, u"line one\nline \"two\""_s, u"linkedin"_s, {}, {}},
        {u"item_1"_s, u"=HYPERLINK(\"x\")"_s, u"+1 more"_s, u""_s, {}, {}},
    };
    // Quotes are doubled, and line breaks become spaces so that a record stays on one line. A
    // leading = or + gets an apostrophe in front, because a spreadsheet would otherwise take the
    // cell for a formula. Numbering starts at 1, and no newline follows the last record.
    EXPECT_EQ(chat_logic::itemsCsv(items), u"Index,Platform,Title,Content,Status\n"
                                          "1,\"linkedin\",\"Say \"\"hi\"\"\",\"line one line \"\"two\"\"\",draft\n"
                                          "2,\"\",\"'=HYPERLINK(\"\"x\"\")\",\"'+1 more\",draft"_s);

    // An item without text posts its title instead, and one without a platform takes the platform
    // passed in.
    const auto drafts = chat_logic::draftPosts({{u"i"_s, u"Title only"_s, QString(), QString(), {}, {}}}, u"twitter"_s);
    EXPECT_EQ(drafts[0], (QJsonObject{{u"platform"_s, u"twitter"_s}, {u"text"_s, u"Title only"_s}, {u"status"_s, u"draft"_s}}));

    // The 30th of a 30-day month, one hour ahead of UTC: the first item goes to the 1st at 10:00 local.
    const QTimeZone zone(3600);
    const QDateTime now(QDate(2025, 4, 30), QTime(15, 0), zone);
    const auto scheduled = chat_logic::scheduledPosts(items, u"linkedin"_s, now.toTimeZone(QTimeZone::systemTimeZone()));
    // Worked out from the machine's own local date, which may already be 1 May in zones far to the
    // east, so the check holds wherever it runs.
    const QDateTime expected = QDateTime(now.toLocalTime().date().addDays(1), QTime(10, 0)).toUTC();
    // The custom format prints no zone, so the Z that marks UTC is added by hand.
    EXPECT_EQ(scheduled[0].value(u"scheduled_at"_s).toString(), expected.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s);
    EXPECT_EQ(scheduled[1].value(u"platform"_s).toString(), u"linkedin"_s);

    EXPECT_EQ(chat_logic::canvasStats({}, 0), u"0 words • 0 chars • 0 item(s)"_s);
    // Runs of blanks make no extra words, but the characters are counted untrimmed: eight letters,
    // three spaces and a newline make 12.
    EXPECT_EQ(chat_logic::canvasStats(u" two  words\n"_s, 1), u"2 words • 12 chars • 1 item(s)"_s);
    // The second value tells whether the text is too long: 280 characters still fit and 281 do
    // not.
    EXPECT_EQ(social_post_mockups::xCounter(QString(280, u'a')).second, false);
    EXPECT_EQ(social_post_mockups::xCounter(QString(281, u'a')).second, true);
    EXPECT_EQ(social_post_mockups::handleOf(u"Sunrise  Bakery Co"_s), u"sunrisebakeryco"_s);
    EXPECT_EQ(social_post_mockups::initialOf({}), u"W"_s);
}

TEST(ChatTexts, RelativeTimesAndCitations)
{
    // The present moment is passed in, so the wording does not depend on the clock.
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    // Parts of a unit are dropped: 30 hours is a day, 45 days about a month and 400 days about a
    // year.
    const std::pair<qint64, const char *> cases[] = {
        {10, "a moment ago"},        {60, "a minute ago"},        {5 * 60, "5 minutes ago"},  {60 * 60, "about an hour ago"},
        {5 * 3600, "5 hours ago"},   {30 * 3600, "a day ago"},    {3 * 86400, "3 days ago"},  {45 * 86400, "about a month ago"},
        {90 * 86400, "3 months ago"}, {400 * 86400, "about a year ago"}, {3 * 365 * 86400, "3 years ago"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(chat_logic::relativeTime(now.addSecs(-seconds), now), QString::fromUtf8(text)) << seconds;

    EXPECT_EQ(chat_logic::citationTitle({}, u"Source"_s), u"Source"_s);
    EXPECT_EQ(chat_logic::citationTitle(QJsonObject{{u"document_title"_s, u"D"_s}}, u"Source"_s), u"D"_s);
    // The percentage is cut, not rounded, so 0.999 does not claim a full 100. Without a similarity
    // there is no value at all, rather than 0.
    EXPECT_EQ(chat_logic::similarityPercent(QJsonObject{{u"similarity"_s, 0.876}}), 87);
    EXPECT_EQ(chat_logic::similarityPercent(QJsonObject{{u"similarity"_s, 0.999}}), 99);
    EXPECT_FALSE(chat_logic::similarityPercent({}));

    // This reply meets none of the recognition rules, yet the canvas still gets an artifact: the
    // reply becomes a document with one item, and its id is formed as for a recognised one.
    const auto fallback = chat_logic::artifactForCanvas(u"m3"_s, u"Just a plain reply."_s);
    EXPECT_EQ(fallback.id, u"art_m3"_s);
    EXPECT_EQ(fallback.type, u"document"_s);
    EXPECT_EQ(fallback.title, u"Deliverable Output"_s);
    EXPECT_EQ(fallback.items.size(), 1);

    Workspace plain;
    plain.name = u"Plain"_s;
    // This does not parse as a colour, so the default accent has to be used.
    plain.brandColor = u"nothex"_s;
    EXPECT_EQ(chat_logic::accentOf(plain), QColor(0x7C, 0x5C, 0xFC));
    EXPECT_EQ(chat_logic::displayNameOf(plain), u"Plain"_s);
}

TEST(ChatConnectors, KeywordTableOrderAndSwitches)
{
    using namespace std::chrono_literals;
    // One instance serves the whole process, so whatever an earlier test left is cleared first.
    // The short limit keeps the fetch below from holding up the run.
    auto &permissions = ConnectorPermissionService::instance();
    permissions.resetForTesting();
    permissions.setFetchLimitForTesting(300ms);
    Workspace workspace;
    workspace.id = u"w-conn"_s;
    // Drive is written with a hyphen here, while detection answers google_drive, so the two
    // spellings have to be brought together on the way.
    workspace.connectedAccounts = {{u"notion"_s, true}, {u"slack"_s, true}, {u"google-drive"_s, true}};
    // No backend answers here: the set is the workspace record's.
    testing_support::runTask(permissions.fetchConnectedConnectors(workspace.id, workspace));
    // Turns no match into an empty string, so that the cases can be compared by id alone.
    const auto detect = [](const QString &text, const QString &id) -> QString {
        const auto found = connector_keywords::detectRelevantConnector(text, id, connector_keywords::chatDescriptions());
        return found ? found->connectorId : QString();
    };
    struct Case {
        const char *name;
        QString text;
        QString connector;
    };
    // Keywords match in any case, but only for connected accounts: figma is named without being
    // connected, so nothing is found.
    const Case cases[] = {
        {"first row wins", u"post the notion page to slack"_s, u"notion"_s},
        {"capitals", u"Grab it from GDRIVE"_s, u"google_drive"_s},
        {"not connected", u"open figma"_s, QString()},
        {"plain substring", u"let's zap it to slack"_s, u"slack"_s},
        {"nothing", u"hello"_s, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detect(c.text, workspace.id), c.connector) << c.name;
    EXPECT_EQ(detect(u"notion"_s, QString()), QString()) << "no workspace, no connectors";

    // Switched off for the assistant, Notion is passed over for the next match.
    permissions.setToggled(workspace.id, u"notion"_s, false);
    EXPECT_EQ(detect(u"the notion brief, then slack"_s, workspace.id), u"slack"_s);
    const auto request = connector_keywords::detectRelevantConnector(u"slack"_s, workspace.id, connector_keywords::chatDescriptions());
    ASSERT_TRUE(request);
    // The message says nothing but slack, so the action, the channel and the status are what the
    // request is filled in with by itself.
    EXPECT_EQ(request->action, u"Send Workspace Updates & Alerts"_s);
    EXPECT_EQ(request->parameters.value(u"channel"_s).toString(), u"#content-approvals"_s);
    EXPECT_EQ(request->status, u"pending"_s);
    // Leaves no connections or switches of this workspace behind for the tests that follow.
    permissions.resetForTesting();
}
