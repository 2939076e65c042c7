/*
 * Pictures the chat list, the chat page, its cards and sheets, and the artifact canvas. Sample
 * builders at the top make a workspace, a conversation, analytics data and an artifact in memory,
 * and the tests hand these to the widgets directly instead of loading them. The same conversation
 * feeds both the full page and the separate cards, so a change to it alters several pictures.
 */
#include "Chat/analytics_card_widget.h"
#include "Chat/artifact_canvas_panel.h"
#include "Chat/chat_cards.h"
#include "Chat/chat_list_page.h"
#include "Chat/chat_logic.h"
#include "Chat/chat_message.h"
#include "Chat/chat_page.h"
#include "Chat/chat_sheets.h"
#include "Models/workspace.h"
#include "Theme/theme_controller.h"
#include "support/gallery.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Full pages get a fixed height of 900; single widgets set only the two widths.
const auto kChatScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);
const auto kWidget = gallery::Options{}.withNarrowWidth(700).withWideWidth(1440);

// The brand colour equals the QColor(0xF9, 0x73, 0x16) that the card tests pass by hand, so change
// both together to keep pages and cards alike.
Workspace sampleWorkspace()
{
    Workspace w;
    w.id = u"w1"_s;
    w.name = u"Sunrise"_s;
    w.brandName = u"Sunrise Bakery"_s;
    w.brandColor = u"#F97316"_s;
    return w;
}

// Parsed both for the conversation and for the separate card. The entries differ on purpose in
// shape: values come as text and as numbers, one metric has no change or trend, one platform has
// no post count, and two posts lack an engagement rate. The platform impressions add up to the
// headline figure: 30500 + 17700 = 48200, shown as 48.2k. Keep it valid JSON, as a parse error
// would quietly give an empty object.
const char *kAnalytics = R"({"title": "Workspace Performance", "timeframe": "Last 30 days",
    "summary": "Your LinkedIn posts drove most of the reach; Instagram engagement is climbing.",
    "metrics": [{"label": "Impressions", "value": "48.2k", "change": "+12%", "trend": "up"},
                {"label": "Engagement rate", "value": "4.1%", "change": "-0.3%", "trend": "down"},
                {"label": "Published posts", "value": 18}, {"label": "Scheduled", "value": 6, "change": "steady"}],
    "platform_breakdown": [{"platform": "linkedin", "label": "LinkedIn", "impressions": 30500, "posts": 9, "percentage": 63.4},
                           {"platform": "instagram", "label": "Instagram", "impressions": 17700, "percentage": 36.6}],
    "top_posts": [{"title": "Why our sourdough rests for 36 hours", "platform": "linkedin", "impressions": 12400, "likes": 640,
                   "comments": 58, "shares": 31, "engagement_rate": "5.9%"},
                  {"title": "Behind the ovens at 4 am", "platform": "instagram", "impressions": 8100, "likes": 900, "comments": 40, "shares": 12},
                  {"title": "A croissant in 27 layers", "platform": "x", "impressions": 2300, "likes": 80, "comments": 4, "shares": 9}],
    "follow_up_suggestions": ["What should I post next?", "Which post performed best and why?"]})";

// Builds five messages in a fixed order: a question, a cited reply, a second question, a proposal
// and a connector request. The Cards test reads the proposal as messages[3], so inserting or
// removing a message before it breaks that test.
QList<ChatMessage> sampleConversation()
{
    QList<ChatMessage> messages;
    // A question sent with a slash command and a target document, so that the user's side of the
    // chat shows both extras.
    ChatMessage ask(u"user"_s, u"How is my content performing this month?"_s);
    ask.command = u"summary"_s;
    ask.targetDocTitles = {u"Brand guidelines"_s};
    messages << ask;
    ChatMessage reply(u"assistant"_s, u"Here is what your knowledge base says:\n\n- From **Brand guidelines**: warm, practical, never pushy.\n"
                                      "- Your best posts tell the story behind the bread.\n\n## Next steps\n\n1. Post twice a week on LinkedIn\n"
                                      "2. Reuse the 4 am oven photos on Instagram"_s);
    reply.usedKb = true;
    // The two citations differ in shape: the first has title and similarity, the second uses
    // document_title and has no similarity.
    reply.citations = {QJsonObject{{u"title"_s, u"Brand guidelines"_s}, {u"source_type"_s, u"pdf"_s}, {u"similarity"_s, 0.876}},
                       QJsonObject{{u"document_title"_s, u"Launch notes"_s}, {u"source_type"_s, u"notes"_s}}};
    reply.analyticsCard = AnalyticsCardData::fromJson(QJsonDocument::fromJson(kAnalytics).object());
    reply.feedback = 1;
    messages << reply;
    messages << ChatMessage(u"user"_s, u"Describe my brand voice and write a LinkedIn post about it"_s);
    ChatMessage proposal(u"assistant"_s, u"Here is a brand profile that matches what I see."_s);
    // This one message carries both a brand proposal and a pending action, which lets the Cards
    // test build both kinds of card from it.
    proposal.brandProposal = QJsonDocument::fromJson(R"({"tone": "Warm and practical", "target_audience": "Busy parents who love real bread",
        "brand_description": "A neighbourhood bakery baking slow-fermented bread every morning.", "banned_words": ["cheap", "fast"]})").object();
    proposal.brandProposalStatus = u"idle"_s;
    proposal.action = QJsonDocument::fromJson(R"({"id": "a1", "action_type": "schedule_social_post",
        "params": {"platform": "linkedin", "topic": "Our slow-fermented sourdough", "scheduled_time": "2025-06-02T09:00:00Z"}})").object();
    proposal.pendingActionStatus = u"pending"_s;
    messages << proposal;
    ChatMessage gate(u"assistant"_s, u"I noticed your request can use the **Slack** connector. To access its functions securely, please select an approval option below:"_s);
    ConnectorApprovalRequest request;
    request.connectorId = u"slack"_s;
    request.connectorName = u"Slack"_s;
    request.action = u"Send Workspace Updates & Alerts"_s;
    request.description = u"The RAG agent needs permission to deliver this draft to your connected Slack channel."_s;
    request.parameters = {{u"channel"_s, u"#content-approvals"_s}};
    // The request is copied into shared storage, so it outlives this function's local variable.
    gate.pendingConnectorApproval = std::make_shared<ConnectorApprovalRequest>(request);
    messages << gate;
    return messages;
}

// Runs the real detector on a message instead of filling ArtifactData by hand. The result is
// dereferenced at once, so the text must remain one the detector accepts; its three "## Post"
// headings also give the items tab something to split.
ArtifactData sampleArtifact()
{
    const QString content = u"A week of posts about slow bread.\n\n## Post 1\nWhy our sourdough rests for 36 hours — and why you can taste it.\n\n"
                            "## Post 2\nThe 4 am shift: what happens before the doors open.\n\n## Post 3\nThree ways to keep a loaf fresh for days."_s;
    return *artifact_canvas_panel::detectArtifactFromMessage(u"m1"_s, content);
}

class ChatGallery : public ::testing::Test {
protected:
    void SetUp() override { ThemeController::instance().resetForTesting(); }
};

} // namespace

// All three states go through showLoaded: an empty list, a filled list, and an empty list with an
// error text.
TEST_F(ChatGallery, ChatList)
{
    gallery::expectWritten(gallery::render(u"chat-list-empty"_s, [] {
        auto *page = new ChatListPage(sampleWorkspace(), nullptr, false);
        page->showLoaded({});
        return page;
    }, kChatScreen));
    gallery::expectWritten(gallery::render(u"chat-list-loaded"_s, [] {
        auto *page = new ChatListPage(sampleWorkspace(), nullptr, false);
        // Times are counted back from now, five minutes and three days, so any age shown in the
        // list stays the same from run to run.
        const QString now = QDateTime::currentDateTimeUtc().addSecs(-300).toString(Qt::ISODate);
        const QString old = QDateTime::currentDateTimeUtc().addDays(-3).toString(Qt::ISODate);
        // The records cover incomplete data: the first is dated by last_message_at, the second by
        // updated_at and has a long title, the third has nothing but an id, and the fourth has no
        // date.
        page->showLoaded({QJsonObject{{u"id"_s, u"1"_s}, {u"title"_s, u"Spring menu launch plan"_s}, {u"conversation_summary"_s, u"x"_s},
                                      {u"last_message_at"_s, now}},
                          QJsonObject{{u"id"_s, u"2"_s}, {u"title"_s, u"A very long conversation title that has to be cut somewhere sensible"_s},
                                      {u"updated_at"_s, old}},
                          QJsonObject{{u"id"_s, u"3"_s}}, QJsonObject{{u"id"_s, u"4"_s}, {u"title"_s, u"Brand voice"_s}}});
        return page;
    }, kChatScreen));
    gallery::expectWritten(gallery::render(u"chat-list-error"_s, [] {
        auto *page = new ChatListPage(sampleWorkspace(), nullptr, false);
        page->showLoaded({}, u"Could not reach the assistant."_s);
        return page;
    }, kChatScreen));
}

TEST_F(ChatGallery, ChatPage)
{
    gallery::expectWritten(gallery::render(u"chat-page-empty"_s, [] {
        auto *page = new ChatPage(sampleWorkspace(), u"c1"_s, u"New conversation"_s, std::nullopt, nullptr, false);
        page->showMessagesForTesting({});
        return page;
    }, kChatScreen));
    gallery::expectWritten(gallery::render(u"chat-page-conversation"_s, [] {
        auto *page = new ChatPage(sampleWorkspace(), u"c1"_s, u"Spring menu launch plan"_s, std::nullopt, nullptr, false);
        page->showMessagesForTesting(sampleConversation());
        return page;
    }, kChatScreen));
    gallery::expectWritten(gallery::render(u"chat-page-streaming"_s, [] {
        // Puts the page into the middle of a reply. The user's message goes in first, then
        // beginReplyForTesting opens the answer, and no text follows, so the picture shows a reply
        // that has just begun. The file is attached last, to show the input area in use meanwhile.
        auto *page = new ChatPage(sampleWorkspace(), u"c1"_s, u"Spring menu"_s, std::nullopt, nullptr, false);
        QList<ChatMessage> messages{ChatMessage(u"user"_s, u"/hook sourdough"_s)};
        messages[0].command = u"hook"_s;
        page->showMessagesForTesting(messages);
        page->beginReplyForTesting();
        // The 48'000 is given separately from the content, which is just the five bytes "%PDF-";
        // the file does not need to be a readable PDF.
        page->_handleFilesAttached({PlatformFile{u"menu-spring.pdf"_s, 48'000, QByteArray("%PDF-")}});
        return page;
    }, kChatScreen));
}

TEST_F(ChatGallery, Cards)
{
    gallery::expectWritten(gallery::render(u"chat-analytics-card"_s, [] {
        return new AnalyticsCardWidget(AnalyticsCardData::fromJson(QJsonDocument::fromJson(kAnalytics).object()), QColor(0xF9, 0x73, 0x16), {});
    }, kWidget));
    gallery::expectWritten(gallery::render(u"chat-action-and-proposal-cards"_s, [] {
        const auto messages = sampleConversation();
        // A copy with another status, so the same action is shown once as pending and once as
        // executed.
        ChatMessage done = messages[3];
        done.pendingActionStatus = u"executed"_s;
        return gallery::column({new ActionConfirmCard(messages[3], QColor(0xF9, 0x73, 0x16), {}, {}),
                                new ActionConfirmCard(done, QColor(0xF9, 0x73, 0x16), {}, {}),
                                new ApplyToWorkspaceCard(*messages[3].brandProposal, u"idle"_s, {}, {}),
                                new ApplyToWorkspaceCard(*messages[3].brandProposal, u"applied"_s, {}, {}),
                                new ApplyToWorkspaceCard(*messages[3].brandProposal, u"failed"_s, {}, {})});
    }, kWidget));
    gallery::expectWritten(gallery::render(u"chat-sheets"_s, [] {
        // The first sheet has a full citation with similarity close to 1, the second an empty
        // object, which shows how the sheet copes when every field is absent.
        return gallery::column({new CitationInspectionSheet(QJsonObject{{u"title"_s, u"Brand guidelines"_s}, {u"source_type"_s, u"pdf"_s},
                                                                         {u"similarity"_s, 0.999},
                                                                         {u"content"_s, u"Warm, practical and never pushy."_s}},
                                                             sampleWorkspace(), QColor(0xF9, 0x73, 0x16), {}),
                                new CitationInspectionSheet(QJsonObject{}, sampleWorkspace(), QColor(0xF9, 0x73, 0x16), {}),
                                new ThreadMemoryInspectionSheet(u"6 messages. Asked about: spring menu; brand voice."_s, QColor(0xF9, 0x73, 0x16))});
    }, kWidget));
}

TEST_F(ChatGallery, Canvas)
{
    // Returns a builder rather than a widget, since render expects something it can call. The
    // inner lambda captures by value, so it keeps its own copy of the platform text and not a
    // reference to the caller's temporary.
    const auto panel = [](int tab, const QString &platform, bool editing) {
        return [tab, platform, editing] {
            auto *p = new ArtifactCanvasPanel(sampleWorkspace(), sampleArtifact(), {}, false, [] {}, {});
            p->setActiveTab(tab);
            p->setPreviewPlatform(platform);
            p->setEditing(editing);
            // kWidget sets no height, so the panel asks for its own.
            p->setMinimumHeight(760);
            return p;
        };
    };
    // The first two pictures differ only in the editing flag: tab 0 shows the document when it is
    // off and the source when it is on. Tab 1 is the preview, drawn once per platform, with X
    // selected by the key "twitter". Tab 2 lists the items.
    gallery::expectWritten(gallery::render(u"chat-canvas-document"_s, panel(0, u"linkedin"_s, false), kWidget));
    gallery::expectWritten(gallery::render(u"chat-canvas-source"_s, panel(0, u"linkedin"_s, true), kWidget));
    gallery::expectWritten(gallery::render(u"chat-canvas-linkedin"_s, panel(1, u"linkedin"_s, false), kWidget));
    gallery::expectWritten(gallery::render(u"chat-canvas-x"_s, panel(1, u"twitter"_s, false), kWidget));
    gallery::expectWritten(gallery::render(u"chat-canvas-instagram"_s, panel(1, u"instagram"_s, false), kWidget));
    gallery::expectWritten(gallery::render(u"chat-canvas-items"_s, panel(2, u"linkedin"_s, false), kWidget));
}
