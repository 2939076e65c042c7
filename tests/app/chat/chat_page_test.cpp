/*
 * Drives the chat page, the conversation list and their cards as real widgets and checks what they
 * show against what the backend has stored. The fixture starts a backend in the test process,
 * makes a user, a workspace and a conversation there, and points the studio's services at it. A
 * test then opens a page, sends prompts through its composer, waits for the reply to settle and
 * compares the page's messages with the rows in the database. Singletons such as the connector
 * permissions, the theme and the undo coordinator outlive a test, so what a test sets on them has
 * to be put back. The card, Markdown and mockup tests at the end of the chat tests need no backend
 * and build their widget directly.
 */
#include "Chat/artifact_canvas_panel.h"
#include "Chat/artifact_model.h"
#include "Chat/chat_cards.h"
#include "Chat/chat_input.h"
#include "Chat/chat_list_page.h"
#include "Chat/chat_page.h"
#include "Chat/chat_widgets.h"
#include "Chat/message_bubble.h"
#include "Chat/social_post_mockups.h"
#include "Components/connector_approval_card.h"
#include "Components/markdown_view.h"
#include "Components/optimistic_action_coordinator.h"
#include "Services/Api/rag_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/connector_permission_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Theme/app_theme.h"
#include "UI/Layout/elided_label.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "server.h"
#include "store/connector_store.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/workspace_store.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QVBoxLayout>
#include <QAbstractButton>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// A signed-in owner of one workspace on the in-process backend, and a chat page on it.
class ChatScreen : public ::testing::Test {
protected:
    // The order matters: the singletons are cleared first, then the base URL and the sign-in are
    // set, because createConversation goes through the studio's service and needs both an address
    // and a user.
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        ConnectorPermissionService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        // The workspace row is written straight into the database, while the Workspace struct
        // below is filled by hand. The two must carry the same id and names, since the page reads
        // the struct and the backend reads the row.
        const auto id = backend::WorkspaceStore(backend.server().database())
                            .create(user.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s}},
                                    backend.server().clock().now());
        workspace.id = id;
        workspace.name = u"Sunrise"_s;
        workspace.brandName = u"Sunrise Bakery"_s;
        conversation = runTask(RagService::createConversation(id)).value(u"id"_s).toString();
    }
    void TearDown() override
    {
        // The page goes while the backend is still running and the base URL still points to it;
        // the fixture's members are destroyed after this method.
        page.reset();
        ConnectorPermissionService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
    }

    // Builds a page on the fixture's conversation and returns once it has loaded. A second call
    // replaces the page with a new one that reads the stored history, which is how a test plays a
    // reload. An initial prompt may still be streaming on return, as the wait covers loading and
    // not sending.
    ChatPage &open(std::optional<QString> prompt = std::nullopt)
    {
        page = std::make_unique<ChatPage>(workspace, conversation, u"New conversation"_s, prompt);
        showAndWait(page.get(), QSize(1200, 800));
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this method
        // returns a reference.
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        return *page;
    }
    // Sends as the composer would and waits for the whole reply. A message held for a connector
    // decision is not counted as sending, so for such a prompt this returns at once with nothing
    // stored. A failed ASSERT here leaves this helper, not the test that called it.
    void send(const QString &text)
    {
        page->input()->setText(text);
        page->_send();
        ASSERT_TRUE(waitUntil([&] { return !page->isSending(); }));
    }
    // Slack linked on the backend only; the page finds it out by itself once shown.
    void openWithSlackLinked()
    {
        backend::ConnectorStore(backend.server().database())
            .connect(workspace.id, u"slack"_s, user.uid, QJsonObject{{u"webhook_url"_s, u"https://hooks.example.com/a"_s}},
                     u"2026-01-01T00:00:00Z"_s);
        // Set before the page opens, since showing the page starts the look-up that this limit
        // applies to.
        ConnectorPermissionService::instance().setFetchLimitForTesting(2s);
        open();
        // A prompt sent before the look-up has answered would find no linked connector to ask
        // about, so the tests start from here.
        ASSERT_TRUE(waitUntil([&] { return ConnectorPermissionService::instance().isToggledOn(workspace.id, u"slack"_s); }));
    }
    // Reads the rows anew at each call, so it can be polled inside waitUntil. A plain exchange
    // adds two rows: after one exchange, index 0 is the prompt and index 1 the reply.
    QJsonArray stored()
    {
        return backend::ChatStore(backend.server().database()).messages(conversation);
    }

    // Members are built from top to bottom and destroyed in reverse, so the page, declared last,
    // goes before the backend it talks to even when TearDown has not reset it.
    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
    Workspace workspace;
    QString conversation;
    std::unique_ptr<ChatPage> page;
};

// The local backend paces its replies, set before the backend of the fixture starts.
struct PacedReplies {
    PacedReplies() { qputenv("VANTREL_CHAT_STREAM_PACE_MS", "15"); }
    // The environment belongs to the whole process; left set, it would slow the replies of the
    // tests that run later.
    ~PacedReplies() { qunsetenv("VANTREL_CHAT_STREAM_PACE_MS"); }
};

// Base classes are built in the order they are listed. PacedReplies therefore sets the variable
// before the backend inside ChatScreen is constructed, and clears it after that backend is gone.
// Swapping the two bases would start the backend unpaced.
class PacedChatScreen : private PacedReplies, public ChatScreen {};

} // namespace

// Stops a reply midway and follows it through three places: the page's message, the row the
// backend keeps, and the same row after regenerating. The pacing is what leaves time to click
// while text is still arriving.
TEST_F(PacedChatScreen, AStoppedReplyKeepsWhatArrivedAndTheHistoryStaysInStep)
{
    open();
    // A widget has keyboard focus only in an active window, so without this the focus check after
    // the click could not pass.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->input()->setText(u"Describe my brand voice and audience"_s);
    page->_send();
    // More than 20 characters have arrived, so the stop falls inside the text and not before its
    // start.
    ASSERT_TRUE(waitUntil([&] { return page->isSending() && page->messages().last().content.size() > 20; }));
    auto *sendButton = findByObjectName<QAbstractButton>(page.get(), u"sendButton"_s);
    ASSERT_TRUE(sendButton);
    sendButton->setFocus(Qt::MouseFocusReason);  // what a real click on it does
    QTest::mouseClick(sendButton, Qt::LeftButton);

    // Checked without a wait: the click itself must end the sending state.
    ASSERT_FALSE(page->isSending());
    // A copy, so that regenerating later does not change what the stored text is compared with.
    const ChatMessage reply = page->messages().last();
    EXPECT_FALSE(reply.streaming);
    EXPECT_FALSE(reply.brandProposal) << "the card of a reply that never finished is not shown";
    EXPECT_TRUE(page->input()->hasFocus()) << "typing goes on in the composer";
    ASSERT_TRUE(page->messages()[0].serverId && reply.serverId) << "the ids arrive before the text";

    // The backend keeps the part it had sent when the studio hung up, not the whole answer.
    ASSERT_TRUE(waitUntil([&] {
        // The text "brand_proposal" serves as the mark of the whole answer to this prompt. A
        // stored row without it is one that was cut short.
        return stored().size() == 2 && !stored()[1].toObject().value(u"content"_s).toString().contains(u"brand_proposal"_s);
    }));
    const QString kept = stored()[1].toObject().value(u"content"_s).toString();
    // A prefix and not equality, because the backend may have sent a little more than the page had
    // taken in. With "Your brand" on the page, a stored "Your brand voice" still passes.
    EXPECT_TRUE(kept.startsWith(reply.content)) << kept.toStdString() << " | " << reply.content.toStdString();

    // Regenerating the stopped reply rewrites it in place: no second copy of the prompt.
    page->_regenerateResponse();
    // The regenerated reply is paced too and runs to its end this time, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return !page->isSending(); }, 10s));
    EXPECT_EQ(stored().size(), 2);
    EXPECT_EQ(page->messages().size(), 2);
    EXPECT_TRUE(page->messages()[1].brandProposal);
}

// Three things overlap here: a prompt held for approval, a second question that streams meanwhile,
// and the approval given during that stream. The held prompt may go out only after the stream has
// ended, or two replies would run at once.
TEST_F(PacedChatScreen, APromptApprovedWhileAReplyStreamsGoesOutWhenThatReplyIsStopped)
{
    openWithSlackLinked();
    page->input()->setText(u"notify team about the rye loaf"_s);
    page->_send();
    ASSERT_TRUE(waitUntil([&] { return findWidget<ConnectorApprovalCard>(page.get()) != nullptr; }));
    // The approval message is no reply yet: it offers nothing to regenerate and regenerating it does nothing.
    EXPECT_FALSE(findWidget<QToolButton>(page->bubbleFor(page->messages()[1].id),
                                         [](QToolButton *b) { return b->text() == u"Regenerate"_s; }));
    page->_regenerateResponse();
    EXPECT_FALSE(page->isSending());
    EXPECT_EQ(stored().size(), 0);

    // Another question streams while the decision is made; the approved prompt waits for it.
    page->input()->setText(u"Describe my brand voice and audience"_s);
    page->_send();
    // The second question has to be streaming with some text before the decision is made;
    // otherwise the approved prompt would have nothing to wait for.
    ASSERT_TRUE(waitUntil([&] { return page->isSending() && !page->messages().last().content.isEmpty(); }));
    runTask(findWidget<ConnectorApprovalCard>(page.get())->_handleDecision(u"allow"_s));
    // Five messages in this order: the held prompt, its approval card, the second question, the
    // streaming reply, and at index 4 the result of the Slack run.
    ASSERT_TRUE(waitUntil([&] { return page->messages().size() == 5 && !page->messages()[4].streaming; }));
    ASSERT_TRUE(page->isSending()) << "the reply was still arriving";
    // The two rows are the second question and its unfinished reply. The approved prompt is not
    // among them yet.
    EXPECT_EQ(stored().size(), 2);
    page->_stopGenerating();
    // Stopping releases the held prompt, which adds its own two rows. It is stored at index 2
    // although the page shows it first, because the backend saves in the order of sending.
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 4 && !page->isSending(); }, 10s));
    EXPECT_EQ(stored()[2].toObject().value(u"content"_s).toString(), u"notify team about the rye loaf"_s);
}

// The prompt is passed with spaces around it and must arrive trimmed. The reply must come from the
// one document in the workspace's knowledge base, so the check looks for "seven" and for exactly
// one citation.
TEST_F(ChatScreen, AnInitialPromptIsSentOnceAndTheReplyStreamsIn)
{
    const QString hours = backend::KnowledgeStore(backend.server().database())
        .create(workspace.id, user.uid, {.title = u"Hours"_s, .sourceType = u"notes"_s, .text = u"The bakery opens at seven."_s},
             backend.server().clock().now());
    // The backend indexes a new document from its event loop; the answer can cite it once it has.
    ASSERT_TRUE(waitUntil([&] {
        return backend.server().database().scalar(u"SELECT status FROM kb_document_index WHERE document_id = ?"_s, {hours})
                   .toString()
               == u"indexed"_s;
    }));
    open(u"  When does the bakery open?  "_s);
    // open() has waited only for the history, so the exchange that the page starts by itself is
    // awaited here.
    ASSERT_TRUE(waitUntil([&] { return page->messages().size() == 2 && !page->isSending(); }));
    const ChatMessage &reply = page->messages()[1];
    EXPECT_EQ(page->messages()[0].content, u"When does the bakery open?"_s);
    EXPECT_TRUE(reply.content.contains(u"seven"_s)) << reply.content.toStdString();
    EXPECT_TRUE(reply.usedKb);
    ASSERT_EQ(reply.citations.size(), 1);
    EXPECT_NE(page->title(), u"New conversation"_s) << "the title event renamed the page";
    EXPECT_TRUE(page->input()->text().isEmpty());
    EXPECT_EQ(stored().size(), 2);
    ASSERT_TRUE(page->messages()[1].serverId);
    // A message has two ids: the page's own, by which its bubble is found, and the backend's,
    // which must be that of the stored row.
    EXPECT_EQ(*page->messages()[1].serverId, stored()[1].toObject().value(u"id"_s).toString());
    auto *bubble = page->bubbleFor(reply.id);
    ASSERT_TRUE(bubble && bubble->markdownView());
    EXPECT_EQ(bubble->markdownView()->markdown(), reply.content);
}

// A conversation built under the dark theme is drawn again after a switch to light: its replies
// take the light theme's ink, not the white of the dark theme on the light ground.
TEST_F(ChatScreen, RepliesFollowASwitchOfTheTheme)
{
    // Applied before the page is built, so that the bubbles are made with the dark theme's colours
    // and the later switch has something to change.
    AppTheme::instance().apply(AppTheme::dark());
    open();
    send(u"first question"_s);
    ASSERT_EQ(page->messages().size(), 2);
    const QString reply = page->messages()[1].id;
    // The darkest ink of the reply's text, 0 for black to 1 for white.
    const auto darkestInk = [&] {
        // Looked up at each poll, since a change of theme may replace the bubble. While there is
        // nothing visible to measure the result is -1, which the caller rejects; 0 would pass for
        // black ink.
        MessageBubble *bubble = page->bubbleFor(reply);
        if (!bubble || !bubble->markdownView() || !bubble->markdownView()->isVisible())
            return -1.0;
        // Measures the drawn pixels rather than a colour property. On a light ground, dark text
        // brings the minimum down, while text left white would keep it close to 1 and fail the 0.4
        // limit.
        const QImage shot = bubble->markdownView()->grab().toImage();
        qreal darkest = 1.0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x)
                darkest = std::min(darkest, qreal(shot.pixelColor(x, y).lightnessF()));
        }
        return darkest;
    };
    AppTheme::instance().apply(AppTheme::light());
    EXPECT_TRUE(waitUntil([&] { return darkestInk() >= 0 && darkestInk() < 0.4; }))
        << "the reply's text keeps the dark theme's light ink: " << darkestInk();
    // The theme is shared by the whole process, so the tests that follow get the dark one back.
    AppTheme::instance().apply(AppTheme::dark());
}

// Three exchanges give six rows, with prompts at 0, 2 and 4 and replies at 1, 3 and 5.
// Regenerating index 3 must leave the count at six, while editing index 0 must cut it to two.
TEST_F(ChatScreen, EditingAndRegeneratingKeepTheStoredHistoryInStep)
{
    open();
    send(u"first question"_s);
    send(u"/hook sourdough"_s);
    send(u"third question"_s);
    ASSERT_EQ(stored().size(), 6);

    // Regenerating the middle reply rewrites it where it is, with its command again.
    const QString before = stored()[3].toObject().value(u"content"_s).toString();
    // The index is the reply's place in the page's list, not that of its prompt. The instruction
    // is passed beside it, yet the "/hook" command of the prompt at index 2 has to be sent again
    // as well, which the "### Post 1" heading shows.
    page->_regenerateResponse(u"Make it punchier, bolder, and more engaging with high-converting hooks."_s, 3);
    ASSERT_TRUE(waitUntil([&] { return !page->isSending(); }));
    EXPECT_EQ(page->messages().size(), 6);
    EXPECT_EQ(stored().size(), 6);
    EXPECT_TRUE(stored()[3].toObject().value(u"content"_s).toString().contains(u"### Post 1"_s)) << "the hook command went again";
    EXPECT_NE(stored()[3].toObject().value(u"content"_s).toString(), before) << "rewritten where it stood";
    EXPECT_EQ(page->messages()[5].content, stored()[5].toObject().value(u"content"_s).toString());

    // Editing the first prompt branches: the page and the backend both drop what came after.
    page->_startEditing(0);
    ASSERT_EQ(page->editingIndex(), 0);
    page->input()->setText(u"first question, better"_s);
    page->_send();
    ASSERT_TRUE(waitUntil([&] { return !page->isSending(); }));
    EXPECT_EQ(page->messages().size(), 2);
    ASSERT_EQ(stored().size(), 2);
    EXPECT_EQ(stored()[0].toObject().value(u"content"_s).toString(), u"first question, better"_s);
}

TEST_F(ChatScreen, TheRegenerateMenuReadsAsWrittenAndRewritesTheReply)
{
    open();
    send(u"/hook sourdough"_s);
    const QString before = stored()[1].toObject().value(u"content"_s).toString();
    auto *menu = findByObjectName<QMenu>(page.get(), u"regenerateChoices"_s);
    ASSERT_TRUE(menu);
    QAction *punchier = nullptr;
    for (QAction *action : menu->actions()) {
        // One line per item, and an "&" shows as itself rather than underlining the next letter.
        EXPECT_FALSE(action->text().contains(u'\n')) << action->text().toStdString();
        // In a menu text "&&" is drawn as one "&", and a single "&" marks a shortcut letter. With
        // the pairs removed, "More energetic && hook-driven" has none left and passes, while "A &
        // B" would fail.
        EXPECT_FALSE(QString(action->text()).remove(u"&&"_s).contains(u'&')) << action->text().toStdString();
        if (action->text().contains(u"punchier"_s))
            punchier = action;
    }
    ASSERT_TRUE(punchier);
    EXPECT_TRUE(punchier->text().contains(u"More energetic && hook-driven"_s)) << punchier->text().toStdString();
    punchier->trigger();
    // Both conditions are needed: just after the trigger the page may not be sending yet, so an
    // idle page alone does not show that the rewrite has happened.
    EXPECT_TRUE(waitUntil([&] {
        return !page->isSending() && stored()[1].toObject().value(u"content"_s).toString() != before;
    })) << "the punchier instruction rewrote the reply";
    EXPECT_EQ(stored().size(), 2);
}

// Below 900 pixels the window shows only the conversation column; widened again, the open canvas
// returns. The bubbles' cap follows the window either way.
TEST_F(ChatScreen, ANarrowWindowShowsOnlyTheConversation)
{
    open();
    send(u"/repurpose our spring menu"_s);
    const auto reply = stored()[1].toObject();
    // The artifact is taken from the stored reply, with the backend's id and the text as saved,
    // and then opened by hand.
    const auto artifact = artifact_canvas_panel::detectArtifactFromMessage(reply.value(u"id"_s).toString(), reply.value(u"content"_s).toString());
    ASSERT_TRUE(artifact.has_value());
    page->_openCanvas(*artifact);
    // Being open and being visible are separate: isCanvasOpen is the page's state, while this asks
    // whether the panel exists and is on screen. The narrow window changes only the second.
    const auto canvasShown = [&] {
        auto *canvas = page->findChild<ArtifactCanvasPanel *>();
        return canvas && canvas->isVisible();
    };
    ASSERT_TRUE(waitUntil(canvasShown));

    page->resize(700, 800);
    EXPECT_TRUE(waitUntil([&] { return !canvasShown(); })) << "the canvas went below 900 pixels";
    EXPECT_TRUE(page->isCanvasOpen()) << "the canvas stays open for a wider window";
    const auto frames = page->findChildren<BubbleFrame *>();
    ASSERT_FALSE(frames.isEmpty());
    // A minimum size could keep the window wider than asked, and the narrow rule would then go
    // untested.
    ASSERT_LT(page->width(), 900);
    // Below 900 pixels the cap is 82 percent of the page's width, cut to a whole number: 574 for a
    // page of 700. From 900 on it is a fixed 760, as checked after the window is widened.
    for (auto *frame : frames)
        EXPECT_EQ(frame->maximumWidth(), int(0.82 * page->width()));

    page->resize(1200, 800);
    EXPECT_TRUE(waitUntil(canvasShown));
    for (auto *frame : page->findChildren<BubbleFrame *>())
        EXPECT_EQ(frame->maximumWidth(), 760);
}

TEST_F(ChatScreen, TheConnectorGateHoldsTheMessageAndSendsItAfterTheDecision)
{
    auto &permissions = ConnectorPermissionService::instance();
    permissions.setFetchLimitForTesting(2s);
    // The link is marked in the studio's copy of the workspace alone. That is enough for the gate
    // to ask, while the backend, having no such link, makes the allowed run fail.
    Workspace linked = workspace;
    linked.connectedAccounts = {{u"slack"_s, true}};
    runTask(permissions.fetchConnectedConnectors(workspace.id, linked));
    ASSERT_TRUE(permissions.isToggledOn(workspace.id, u"slack"_s));
    // The page takes the workspace when it is built, so the linked copy has to be in place before
    // open().
    workspace = linked;
    open();
    page->input()->setText(u"notify team about the spring menu"_s);
    page->_send();
    // Gives a message that wrongly slipped past the gate time to reach the backend; without it,
    // the empty store below would prove little.
    pump(50);
    ASSERT_EQ(page->messages().size(), 2);
    EXPECT_FALSE(page->isSending());
    EXPECT_EQ(stored().size(), 0) << "nothing goes out before the decision";
    auto *card = findWidget<ConnectorApprovalCard>(page.get());
    ASSERT_TRUE(card);

    // The backend has no Slack link for this workspace: the run fails and says so, then the
    // held message goes out.
    runTask(card->_handleDecision(u"allow"_s));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2 && !page->isSending(); }));
    QStringList contents;
    for (const ChatMessage &m : page->messages())
        contents << m.content.left(40);
    // The held prompt, its approval card, the failure notice and the reply. A failed run does not
    // swallow the prompt.
    ASSERT_EQ(page->messages().size(), 4) << contents.join(u" | "_s).toStdString();
    EXPECT_TRUE(page->messages()[2].content.startsWith(u"⚠️ **Slack Action Failed**"_s)) << contents[2].toStdString();
    EXPECT_EQ(stored()[0].toObject().value(u"content"_s).toString(), u"notify team about the spring menu"_s);
    EXPECT_FALSE(page->messages()[3].content.isEmpty());

    // Allowed now: the next such message goes straight out.
    send(u"notify team again"_s);
    // Had the gate asked again, send() would have returned at once and the count would still be 2.
    EXPECT_EQ(stored().size(), 4);
}

TEST_F(ChatScreen, AConnectedConnectorIsAskedAboutWithoutAnEarlierLookUp)
{
    // Nothing in the studio has looked the workspace's connectors up before the page opens.
    openWithSlackLinked();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    page->input()->setFocus();
    page->input()->setText(u"Post a note to our slack channel about the spring menu"_s);
    QTest::keyClick(page->input(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return findWidget<ConnectorApprovalCard>(page.get()) != nullptr; }));
    EXPECT_EQ(stored().size(), 0);
    // Lets the page finish any change of focus that showing the card brings before the composer is
    // checked.
    pump(50);
    EXPECT_TRUE(page->input()->hasFocus()) << "typing goes on in the composer while the decision waits";

    // Allowed, the run succeeds on the linked account and the held prompt goes out after it.
    runTask(findWidget<ConnectorApprovalCard>(page.get())->_handleDecision(u"allow"_s));
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 2 && !page->isSending(); }));
    ASSERT_EQ(page->messages().size(), 4);
    EXPECT_FALSE(page->messages()[2].content.startsWith(u"⚠️"_s)) << page->messages()[2].content.toStdString();
}

// Covers two kinds of extras on a reply, a brand proposal and a pending action. The proposal is
// applied before the reload and the action is answered after it, so both a finished and an open
// state have to come back from the stored history.
TEST_F(ChatScreen, ProposalsAndActionsSurviveAReload)
{
    open();
    send(u"Describe my brand voice and audience"_s);
    const ChatMessage reply = page->messages().last();
    ASSERT_TRUE(reply.brandProposal);
    // The proposal is taken out of the text and kept in its own field, so its raw block must not
    // show in the bubble.
    EXPECT_FALSE(reply.content.contains(u"brand_proposal"_s));
    runTask(page->_applyBrandProposal(reply.id));
    EXPECT_EQ(page->messages().last().brandProposalStatus, u"applied"_s);
    // Read from the backend's store, since the page's "applied" status alone would not show that
    // the workspace has changed.
    const auto record = backend::WorkspaceStore(backend.server().database()).getFor(workspace.id, user.uid);
    EXPECT_EQ(record.value(u"tone"_s).toString(), reply.brandProposal->value(u"tone"_s).toString());

    send(u"Write a LinkedIn post about our rye loaf"_s);
    ASSERT_EQ(page->messages().last().pendingActionStatus, u"pending"_s);

    // A new page on the same conversation: whatever it knows about the proposal and the action now
    // comes from the backend.
    open();
    ASSERT_EQ(page->messages().size(), 4);
    EXPECT_EQ(page->messages()[1].brandProposalStatus, u"applied"_s) << "an applied proposal stays applied";
    const ChatMessage action = page->messages()[3];
    ASSERT_TRUE(action.action) << "a reloaded pending action can still be answered";
    runTask(page->_confirmAction(action.id));
    EXPECT_EQ(page->messages()[3].pendingActionStatus, u"executed"_s);
    // Confirming adds the outcome as a fifth message and updates the status of the fourth in
    // place.
    ASSERT_EQ(page->messages().size(), 5);
    EXPECT_TRUE(page->messages()[4].content.startsWith(u"Done — created 1 post(s)"_s));
}

TEST_F(ChatScreen, FeedbackIsKeptAndAttachmentsAreCapped)
{
    open();
    send(u"hello"_s);
    const QString replyId = page->messages()[1].id;
    page->_toggleFeedback(replyId, 1);
    ASSERT_TRUE(waitUntil([&] { return stored()[1].toObject().value(u"feedback"_s).toInt() == 1; }));
    // The same rating given twice takes it back. The stored row then has no "feedback" key at all,
    // rather than a zero.
    page->_toggleFeedback(replyId, 1);
    ASSERT_TRUE(waitUntil([&] { return !stored()[1].toObject().contains(u"feedback"_s); }));
    EXPECT_FALSE(page->messages()[1].feedback);

    // Three cases at once: a small named file, a 6 MiB file that comes without its bytes and is
    // left out, and a file without an extension, which is staged as application/octet-stream.
    page->_handleFilesAttached({PlatformFile{u"notes.txt"_s, 3, QByteArray("abc")},
                                PlatformFile{u"huge.mov"_s, 6 * 1024 * 1024, std::nullopt},
                                PlatformFile{u"README"_s, 10, QByteArray("0123456789")}});
    ASSERT_EQ(page->stagedAttachments().size(), 2);
    auto *chip = findWidget<ElidedLabel>(page.get(), [](ElidedLabel *label) { return label->fullText() == u"notes.txt"_s; });
    ASSERT_TRUE(chip);
    pump(0);
    EXPECT_EQ(chip->text(), u"notes.txt"_s) << "a short name is shown whole";
    EXPECT_EQ(chip->toolTip(), u"notes.txt"_s) << "the whole name shows on hover, whatever the chip has room for";
    EXPECT_EQ(page->stagedAttachments()[1].contentType, u"application/octet-stream"_s);
    // The bytes travel as Base64: "abc" becomes "YWJj".
    EXPECT_EQ(page->stagedAttachments()[0].dataB64, u"YWJj"_s);
    send(QString());
    EXPECT_TRUE(page->stagedAttachments().isEmpty());
    EXPECT_EQ(page->messages()[2].content, u"Inspect attached files"_s);
    EXPECT_EQ(stored()[2].toObject().value(u"content"_s).toString(),
              u"Please inspect and analyze the attached files for our workspace."_s);
    EXPECT_EQ(stored()[2].toObject().value(u"attachments"_s).toArray().size(), 2);
}

TEST_F(ChatScreen, OnlyTheStreamingBubbleIsDrawnAgain)
{
    // Built by hand instead of through open(), because the history and the stream events are fed
    // in directly and no prompt is sent.
    page = std::make_unique<ChatPage>(workspace, conversation, u"t"_s, std::nullopt, nullptr, false);
    QList<ChatMessage> history;
    for (int i = 0; i < 6; ++i)
        history << ChatMessage(i % 2 ? u"assistant"_s : u"user"_s, u"message %1"_s.arg(i));
    page->showMessagesForTesting(history);
    showAndWait(page.get(), QSize(1200, 800));
    const QString replyId = page->beginReplyForTesting();
    // The addresses of the six earlier bubbles are kept. Finding the same pointers after 200
    // tokens shows that none of them was rebuilt.
    QList<MessageBubble *> others;
    for (int i = 0; i < 6; ++i)
        others << page->bubbleFor(page->messages()[i].id);
    for (int i = 0; i < 200; ++i)
        page->applyStreamEvent(replyId, ChatStreamEvent{u"token"_s, QJsonObject{{u"text"_s, u"word%1 "_s.arg(i)}}});
    // The view may lag behind the message while tokens pour in, so the wait is for the two texts
    // to meet.
    ASSERT_TRUE(waitUntil([&] {
        auto *bubble = page->bubbleFor(replyId);
        return bubble && bubble->markdownView() && bubble->markdownView()->markdown() == page->messages().last().content;
    }));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(page->bubbleFor(page->messages()[i].id), others[i]) << "bubble " << i << " was not rebuilt";
    // The blank line ends the first paragraph and starts a second block. A count of 1 means that
    // only this new block was rendered.
    page->applyStreamEvent(replyId, ChatStreamEvent{u"token"_s, QJsonObject{{u"text"_s, u"\n\nA new paragraph"_s}}});
    auto *view = page->bubbleFor(replyId)->markdownView();
    ASSERT_TRUE(waitUntil([&] { return view->markdown().endsWith(u"paragraph"_s); }));
    EXPECT_EQ(view->lastRenderedBlocks(), 1) << "the finished paragraph is not rendered again";

    // The end of the reply keeps its bubble and its text: only the parts below the text are new.
    auto *bubble = page->bubbleFor(replyId);
    // Filters on isHidden so that a row that has been hidden but is still a child of the bubble is
    // not counted beside its replacement.
    const auto shownNamed = [&](const QString &name) {
        QList<QWidget *> shown;
        for (QWidget *w : findAll<QWidget>(bubble)) {
            if (w->objectName() == name && !w->isHidden())
                shown << w;
        }
        return shown;
    };
    const auto visibleActionRows = [&] { return shownNamed(u"actionRow"_s).size(); };
    EXPECT_EQ(visibleActionRows(), 0);
    page->applyStreamEvent(replyId, ChatStreamEvent{u"done"_s, {}});
    ASSERT_TRUE(waitUntil([&] { return visibleActionRows() == 1; }));
    EXPECT_EQ(page->bubbleFor(replyId), bubble);
    EXPECT_EQ(bubble->markdownView(), view);
    EXPECT_EQ(view->lastRenderedBlocks(), 0) << "no block of the finished reply is rendered again";
    // Another change of the reply (its rating) rebuilds the row, not the text.
    ASSERT_EQ(shownNamed(u"thumbsUp"_s).size(), 1);
    qobject_cast<QAbstractButton *>(shownNamed(u"thumbsUp"_s).first())->click();
    ASSERT_TRUE(waitUntil([&] { return page->messages().last().feedback == 1; }));
    pump(0);
    EXPECT_EQ(page->bubbleFor(replyId), bubble);
    EXPECT_EQ(visibleActionRows(), 1);
    // The button is looked up again because the rating rebuilds the row, and the one that was
    // clicked may be gone.
    ASSERT_EQ(shownNamed(u"thumbsUp"_s).size(), 1);
    EXPECT_EQ(shownNamed(u"thumbsUp"_s).first()->accessibleName(), u"Rated helpful"_s);
}

// Needs no chat page: the conversation made in SetUp is the single entry that the list renames and
// then deletes.
TEST_F(ChatScreen, TheListOpensDeletesWithUndoAndRenames)
{
    ChatListPage list(workspace);
    showAndWait(&list, QSize(1100, 800));
    ASSERT_TRUE(waitUntil([&] { return !list.isLoading(); }));
    ASSERT_EQ(list.conversations().size(), 1);
    EXPECT_TRUE(findWidget<QWidget>(&list, [](QWidget *w) { return w->objectName() == u"conversationTile"_s; }));

    ChatListPage::setRenameDialogForTesting([](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
        co_return QString(u"  Spring menu  "_s);
    });
    runTask(list._rename(list.conversations()[0]));
    ChatListPage::setRenameDialogForTesting({});
    EXPECT_EQ(list.conversations()[0].value(u"title"_s).toString(), u"Spring menu"_s);

    auto &coordinator = OptimisticActionCoordinator::instance();
    // Deleting takes the tile away at once, but the request waits until the time for undoing is
    // over. The window is shortened so that the test does not sit through the usual one.
    coordinator.setUndoWindowForTesting(150ms);
    list._delete(list.conversations()[0]);
    EXPECT_TRUE(list.conversations().isEmpty());
    // Waits for the undo window to close and for the request to finish. A reload before that could
    // bring the conversation back from the backend.
    ASSERT_TRUE(waitUntil([&] { return !coordinator.isPending(u"chat_convo_"_s + conversation) && coordinator.inFlight() == 0; }));
    runTask(list._load());
    EXPECT_TRUE(list.conversations().isEmpty());
    EXPECT_TRUE(findWidget<QWidget>(&list, [](QWidget *w) { return w->objectName() == u"quickStartCard"_s; }));
    coordinator.resetForTesting();

    struct Width {
        int width, columns;
    };
    // Pairs on both sides of each limit: two columns begin at 720 pixels and three at 1050.
    for (const Width &w : {Width{719, 1}, Width{720, 2}, Width{1049, 2}, Width{1050, 3}})
        EXPECT_EQ(ChatListPage::columnsFor(w.width), w.columns) << w.width;
    EXPECT_EQ(MessageBubble::maxBubbleWidth(900), 760);
    // One pixel below the limit the share applies: 0.82 times 899 is 737.18, cut to 737.
    EXPECT_EQ(MessageBubble::maxBubbleWidth(899), int(0.82 * 899));
}

// The window's font reaches a card only once it is placed and shown; the confirm button then
// still holds its whole label, "&" included.
TEST(ChatCards, TheConfirmButtonKeepsItsWholeLabelInTheWindowsFont)
{
    ChatMessage message(u"assistant"_s, u"Drafted."_s);
    message.action = QJsonDocument::fromJson(R"({"id": "a1", "action_type": "schedule_social_post",
        "payload": {"platform": "linkedin", "content": "Launch"}})").object();
    QWidget window;
    QFont font = window.font();
    font.setPixelSize(18);
    window.setFont(font);
    auto *layout = new QVBoxLayout(&window);
    // Adding the card to the layout makes the window its parent, so the window deletes it at the
    // end of the test. The window's 18 pixel font also reaches the card through that parent.
    auto *card = new ActionConfirmCard(message, QColor(0x06, 0xB6, 0xD4), {}, {});
    layout->addWidget(card);
    window.resize(800, 300);
    showAndWait(&window, QSize(800, 300));
    auto *confirm = card->findChild<QPushButton *>(u"actionConfirm"_s);
    ASSERT_NE(confirm, nullptr);
    // The label is measured with a single "&", as it is drawn, in the font the button has now,
    // plus 14 pixels on either side.
    EXPECT_GE(confirm->width(), confirm->fontMetrics().horizontalAdvance(u"Confirm & Execute"_s) + 2 * 14);
}

// A reply quotes brand names and messages as typed: a tag in them shows as its characters,
// while the reply's own Markdown still renders.
TEST(ChatMarkdown, TagsInARepliesTextShowAsTyped)
{
    MarkdownView view(QColor(0x7c, 0x5c, 0xfc));
    view.setMarkdown(u"Ideas for **Orange Grove <b>Kitchen</b>**:\n\n1. A <i>tour</i> <script>x</script>\n2. A <a href=\"https://x.test\">link</a>"_s);
    QStringList shown;
    // The text is collected block by block and joined with line breaks, so an expected phrase has
    // to lie within one block.
    for (TextBlock *block : view.findChildren<TextBlock *>())
        shown << block->shownText();
    const QString all = shown.join(u'\n');
    EXPECT_TRUE(all.contains(u"Ideas for Orange Grove <b>Kitchen</b>:"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"A <i>tour</i> <script>x</script>"_s)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"<a href=\"https://x.test\">link</a>"_s)) << all.toStdString();
    EXPECT_FALSE(all.contains(u"**"_s)) << "the reply's own emphasis still renders";
}

// A workspace that never linked a tool has none connected; a tool the backend has linked for it
// is the one the chat counts.
TEST_F(ChatScreen, OnlyTheToolsTheWorkspaceLinkedCountAsConnected)
{
    auto &permissions = ConnectorPermissionService::instance();
    // Generous: every status read must have answered for the set to be whole.
    permissions.setFetchLimitForTesting(10s);
    EXPECT_TRUE(runTask(permissions.fetchConnectedConnectors(workspace.id, workspace)).isEmpty());

    // The backend stores this link as "gdrive", while the studio's set names it "google_drive";
    // the look-up has to translate between the two.
    backend::ConnectorStore(backend.server().database())
        .connect(workspace.id, u"gdrive"_s, user.uid, QJsonObject{{u"folder_path"_s, u"/Vantrel"_s}},
                 u"2026-01-01T00:00:00Z"_s);
    // The same workspace was looked up a moment ago with an empty result, so this also shows that
    // a second fetch asks the backend again.
    EXPECT_EQ(runTask(permissions.fetchConnectedConnectors(workspace.id, workspace)), QSet<QString>{u"google_drive"_s});
}

// Each platform's mockup shows who posts and what, in the platform's own look; the X mockup's
// counter says when the text runs over.
TEST(ChatMockups, EachPlatformShowsTheNameAndTheText)
{
    social_post_mockups::State state;
    state.workspace.name = u"Zest & Crumb Bakery"_s;
    state.accent = QColor(0x7c, 0x5c, 0xfc);
    state.current.title = u"Winter menu"_s;
    state.current.text = u"Blood orange loaf is back."_s;
    for (const QString &platform : {u"linkedin"_s, u"twitter"_s, u"instagram"_s}) {
        SCOPED_TRACE(platform.toStdString());
        state.previewPlatform = platform;
        // The pointer owns the view, so the mockup of one platform is gone before the next is
        // built. The two empty arguments leave the callbacks unset.
        std::unique_ptr<QWidget> view(social_post_mockups::buildMockupPreviewView(state, {}, {}));
        view->resize(690, 600);
        view->show();
        QApplication::processEvents();
        auto *card = view->findChild<QFrame *>(u"postMockup"_s);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->property("platform").toString(), platform == u"twitter"_s ? u"x"_s : platform);
        auto *text = view->findChild<QLabel *>(u"mockupText"_s);
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(u"Blood orange loaf is back."_s));
        // The poster's name (or handle) is on screen with room to be read.
        const QString shownName = platform == u"instagram"_s ? u"zest&crumbbakery"_s : u"Zest & Crumb Bakery"_s;
        QLabel *name = nullptr;
        for (QLabel *l : view->findChildren<QLabel *>()) {
            auto *elided = qobject_cast<ElidedLabel *>(l);
            // The name can sit in an elided label, whose full text counts, or in a plain one.
            // Instagram's handle is the name in lower case without spaces, and a caption that
            // opens with the handle in bold matches too; there the "&" is escaped as rich text.
            if ((elided ? elided->fullText() : l->text()) == shownName || l->text().startsWith(u"<b>zest&amp;crumbbakery</b>"_s))
                name = l;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->isVisible());
        // The name may be shortened to fit, so half its full width is enough: a name that needs
        // 120 pixels must get at least 60.
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(shownName) / 2) << name->width();
    }
    state.previewPlatform = u"twitter"_s;
    // One character over the limit of 280, the smallest text that must set the counter's warning.
    state.current.text = QString(281, u'x');
    std::unique_ptr<QWidget> view(social_post_mockups::buildMockupPreviewView(state, {}, {}));
    auto *counter = view->findChild<QLabel *>(u"xCounter"_s);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text(), u"281 / 280"_s);
    EXPECT_TRUE(counter->property("overLimit").toBool());
}
