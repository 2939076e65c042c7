/*
 * Tests the client for the knowledge base and the chat from two sides. RagLive runs it against a
 * backend in the same process, with a signed-in user and a stored workspace, to see that
 * operations really take effect. RagScripted answers with prepared bytes, to pin down how streams
 * are split into events, what requests contain and how failures are worded. Chat replies arrive as
 * a stream of events, which collect() drains into a list, while errorText() turns a failed call
 * into a string that can be compared.
 */
#include "Services/Api/rag_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_privacy_service.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "rag/url_fetch.h"
#include "server.h"
#include "store/workspace_store.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

// The outcome of one reply. Events that came before a failure stay in the list, so a test can look
// at both.
struct Collected {
    QList<ChatStreamEvent> events{};
    QString error{};
    bool failed = false;
};

// Reads until next() returns nothing, which marks the end of the stream. An AppError also ends the
// loop but is returned as data; other exceptions go on to the caller. The stream is taken by
// value, so the coroutine shares its ownership for as long as it runs.
QCoro::Task<Collected> collect(std::shared_ptr<ChatEventStream> stream)
{
    Collected collected;
    try {
        while (auto event = co_await stream->next())
            collected.events.append(*event);
    } catch (const AppError &error) {
        collected.failed = true;
        collected.error = error.message();
    }
    co_return collected;
}

QStringList typesOf(const QList<ChatStreamEvent> &events)
{
    QStringList types;
    for (const auto &event : events)
        types << event.type;
    return types;
}

// Returns the detail of a RagApiException. A call that succeeds gives the text "<no error>", so an
// expected failure that does not happen shows up clearly in the comparison. Exceptions of other
// types are not caught.
QString errorText(QCoro::Task<QJsonObject> task)
{
    try {
        runTask(std::move(task));
    } catch (const RagApiException &error) {
        return error.detail();
    }
    return u"<no error>"_s;
}

// A signed-in user of the in-process backend who owns one workspace.
class RagLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The privacy service is a single shared instance, so settings left by an earlier test are
        // cleared first.
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        // The workspace is written directly to the backend's store, owned by the user just
        // created, so the tests do not depend on a request for creating workspaces.
        workspace = backend::WorkspaceStore(backend.server().database())
                        .create(user.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s}},
                                backend.server().clock().now());
    }
    void TearDown() override
    {
        // Both settings outlive the fixture, so they are put back for the tests that follow.
        ApiConfig::setBaseUrlForTesting({});
        backend::rag::setPrivateFetchAllowed(false);
    }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser user;
    QString workspace;
};

class RagScripted : public BackendFixture {
protected:
    // Answers one message with the given pieces, sent 5 ms apart so that the cuts between them can
    // reach the client, and returns the events it made of them. Each call scripts the same path
    // again, so a loop can use it row by row.
    Collected replyTo(QList<QByteArray> pieces)
    {
        server.answer("POST", u"/chat/conversations/c1/messages"_s, ScriptedAnswer::trickle(200, std::move(pieces), 5ms));
        return runTask(collect(RagService::sendMessage(u"w1"_s, u"c1"_s, u"hello"_s)));
    }
};

} // namespace

TEST_F(RagLive, KnowledgeBaseOperationsRoundTrip)
{
    const auto added = runTask(RagService::addTextDocument(workspace, u"note"_s, u"Our rye loaf rests overnight."_s, u"Rye"_s));
    const auto id = added.value(u"id"_s).toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(runTask(RagService::getDocument(workspace, id)).value(u"text"_s).toString(), u"Our rye loaf rests overnight."_s);

    const auto updated = runTask(RagService::updateDocument(workspace, id, u"Our rye loaf rests for 20 hours."_s, u"Rye bread"_s));
    EXPECT_EQ(updated.value(u"title"_s).toString(), u"Rye bread"_s);
    // Without a text the update changes the title alone; the document must still hold the text
    // from the update before.
    const auto renamed = runTask(RagService::updateDocument(workspace, id, std::nullopt, u"Rye"_s));
    EXPECT_EQ(renamed.value(u"text"_s).toString(), u"Our rye loaf rests for 20 hours."_s);

    const auto uploaded = runTask(RagService::uploadDocument(workspace, "# FAQ\n\nWe deliver on Fridays.\n", u"faq.md"_s,
                                                             u"file"_s, u"faq.md"_s));
    EXPECT_EQ(uploaded.value(u"title"_s).toString(), u"faq.md"_s);
    EXPECT_TRUE(uploaded.value(u"text"_s).toString().contains(u"Fridays"_s));
    // A file without readable text is kept, failed, with the reason.
    const auto image = runTask(RagService::uploadDocument(workspace, QByteArray("\x89PNG\r\n", 6), u"logo.png"_s,
                                                          u"file"_s, u"logo.png"_s));
    EXPECT_EQ(image.value(u"status"_s).toString(), u"failed"_s);
    EXPECT_TRUE(image.value(u"error"_s).toString().startsWith(u"Only PDF, Word (.docx), Excel (.xlsx), CSV"_s));

    // The note, the FAQ and the image that could not be read: a failed document still counts.
    // After the deletion below, two remain.
    EXPECT_EQ(runTask(RagService::listDocuments(workspace)).size(), 3);
    // The spaces around the query are dropped, and the answer repeats it as "coffee".
    const auto inspiration = runTask(RagService::getInspiration(workspace, u"linkedin"_s, u"  coffee  "_s));
    ASSERT_FALSE(inspiration.value(u"examples"_s).toArray().isEmpty());
    EXPECT_EQ(inspiration.value(u"query"_s).toString(), u"coffee"_s);
    EXPECT_TRUE(runTask(RagService::getRecommendations(workspace)).value(u"recommendations"_s).isArray());

    runTask(RagService::deleteDocument(workspace, id));
    EXPECT_EQ(errorText(RagService::getDocument(workspace, id)), u"Document not found."_s);
    EXPECT_EQ(runTask(RagService::listDocuments(workspace)).size(), 2);

    // The backend refuses to fetch from this machine unless it is told it may.
    EXPECT_EQ(errorText(RagService::addUrlDocument(workspace, {}, QString(backend.baseUrl() + u"/health"_s))),
              u"Addresses on this machine or a private network cannot be fetched."_s);
    EXPECT_EQ(errorText(RagService::addUrlDocument(workspace, {}, u"ftp://example.com/"_s)),
              u"Only http and https addresses can be added."_s);
}

TEST_F(RagLive, ChatReplyCitesADocumentJustAddedAndActionsResolve)
{
    const auto doc = runTask(RagService::addTextDocument(workspace, u"note"_s,
                                                          u"Gift cards can be used in every shop for two years."_s,
                                                          u"Gift cards"_s));
    // Cited once it is indexed.
    ASSERT_TRUE(waitUntil([&] {
        return runTask(RagService::getDocument(workspace, doc.value(u"id"_s).toString())).value(u"status"_s).toString()
            == u"indexed"_s;
    }));
    const auto conversation = runTask(RagService::createConversation(workspace));
    EXPECT_EQ(conversation.value(u"title"_s).toString(), u"New conversation"_s);
    const auto conversationId = conversation.value(u"id"_s).toString();

    const auto reply = runTask(collect(RagService::sendMessage(workspace, conversationId, u"How long are gift cards valid?"_s)));
    ASSERT_FALSE(reply.failed) << reply.error.toStdString();
    // A reply has at least a title, its citations and the closing event. The test stops here if
    // there are fewer, because the events are read by position below.
    ASSERT_GE(reply.events.size(), 3);
    EXPECT_EQ(reply.events.first().type, u"title"_s);
    EXPECT_EQ(reply.events[1].type, u"citations"_s);
    const auto citations = reply.events[1].data.value(u"citations"_s).toArray();
    ASSERT_EQ(citations.size(), 1);
    EXPECT_EQ(citations[0].toObject().value(u"document_id"_s).toString(), doc.value(u"id"_s).toString());
    // The answer comes in pieces, and a phrase may be divided between two of them, so they are
    // joined before the search.
    QString text;
    for (const auto &event : reply.events) {
        if (event.type == u"token"_s)
            text += event.data.value(u"text"_s).toString();
    }
    EXPECT_TRUE(text.contains(u"two years"_s)) << text.toStdString();
    EXPECT_EQ(reply.events.last().type, u"done"_s);

    const auto conversations = runTask(RagService::listConversations(workspace));
    ASSERT_EQ(conversations.size(), 1);
    // The conversation started as "New conversation" and took its title from the first question,
    // without the question mark.
    EXPECT_EQ(conversations[0].value(u"title"_s).toString(), u"How long are gift cards valid"_s);
    runTask(RagService::renameConversation(workspace, conversationId, u"Gift cards"_s));
    EXPECT_EQ(runTask(RagService::listConversations(workspace))[0].value(u"title"_s).toString(), u"Gift cards"_s);
    // One exchange makes two messages, the question and the reply.
    EXPECT_EQ(runTask(RagService::listMessages(workspace, conversationId)).size(), 2);
    EXPECT_TRUE(runTask(RagService::getConversationSummary(workspace, conversationId)).has_value());

    const auto asked = runTask(collect(RagService::sendMessage(workspace, conversationId, u"Create a twitter post about gift cards"_s)));
    // The stored ids come first, before whatever the reply carries.
    ASSERT_EQ(typesOf(asked.events), (QStringList{u"citations"_s, u"saved"_s, u"action_pending"_s, u"done"_s}));
    // The request to create a post comes back as a pending action. Its id is what confirming or
    // cancelling needs, and confirming it yields a post in draft.
    const auto actionId = asked.events[2].data.value(u"action"_s).toObject().value(u"id"_s).toString();
    const auto confirmed = runTask(RagService::confirmAction(workspace, actionId));
    EXPECT_EQ(confirmed.value(u"post"_s).toObject().value(u"status"_s).toString(), u"draft"_s);
    // An action can be settled once: after the confirmation, cancelling it is refused.
    EXPECT_TRUE(errorOf(RagService::cancelAction(workspace, actionId)).starts_with("This action was already"));

    const auto batch = runTask(RagService::batchCreateSocialPosts(workspace, {QJsonObject{{u"platform"_s, u"twitter"_s}, {u"content"_s, u"a"_s}}}));
    EXPECT_EQ(batch.value(u"created"_s).toInt(), 1);
    EXPECT_EQ(errorText(RagService::executeConnector(workspace, u"search"_s, u"notion"_s, {})),
              u"notion is not connected to this workspace."_s);

    runTask(RagService::deleteConversation(workspace, conversationId));
    EXPECT_TRUE(runTask(RagService::listConversations(workspace)).isEmpty());
    // A deleted conversation has no summary, and the call reports that with an empty result and
    // not with an error.
    EXPECT_FALSE(runTask(RagService::getConversationSummary(workspace, conversationId)).has_value());
}

// Signs in a second user on the same backend and tries the first user's workspace. The refusal
// reads as if the workspace did not exist, for reading, adding and chatting alike.
TEST_F(RagLive, AnotherUsersWorkspaceIsRefused)
{
    const auto id = runTask(RagService::addTextDocument(workspace, u"note"_s, u"Private plans."_s, u"Plans"_s)).value(u"id"_s).toString();
    const auto other = backend.createUser();
    identity->signInAs(other.uid, other.idToken);
    EXPECT_EQ(errorText(RagService::getDocument(workspace, id)), u"Workspace not found."_s);
    EXPECT_EQ(errorText(RagService::addTextDocument(workspace, u"note"_s, u"x"_s, u"x"_s)), u"Workspace not found."_s);
    // There is no conversation with this id, yet the error names the workspace, so the workspace
    // is what gets refused first.
    const auto reply = runTask(collect(RagService::sendMessage(workspace, u"any"_s, u"plans?"_s)));
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error, u"{\"detail\":\"Workspace not found.\"}"_s) << "a refused reply carries the whole body";
}

// Each row is one way the bytes of an event stream may be written or cut. The events must come out
// the same wherever the cuts fall.
TEST_F(RagScripted, StreamFramingTable)
{
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        QStringList types;
        QString firstText;
    };
    // The euro sign takes three bytes in UTF-8. The split row cuts after the first, E2, so the
    // first piece ends inside the character and the client must not decode the pieces separately.
    const QByteArray euro = "data: {\"type\":\"token\",\"text\":\"\xE2\x82\xAC\"}\n\n";
    // A blank line ends an event, and the end of the stream also completes one that lacks it.
    // Several data lines form one event, so the two halves of the "b" row are parsed as a single
    // JSON object. Comments, text that is not JSON, an array and a type that is not a string are
    // skipped, while an object with no type at all is delivered as "unknown".
    const QList<Case> cases = {
        {"line feeds", {"data: {\"type\":\"token\",\"text\":\"a\"}\n\ndata: {\"type\":\"done\"}\n\n"},
         {u"token"_s, u"done"_s}, u"a"_s},
        {"carriage return and line feed", {"data: {\"type\":\"token\",\"text\":\"a\"}\r\n\r\ndata: {\"type\":\"done\"}\r\n\r\n"},
         {u"token"_s, u"done"_s}, u"a"_s},
        {"crlf split between pieces", {"data: {\"type\":\"token\",\"text\":\"a\"}\r", "\n\r", "\n"}, {u"token"_s}, u"a"_s},
        {"multi-line data", {"data: {\"type\":\"token\",\n", "data: \"text\":\"b\"}\n\n"}, {u"token"_s}, u"b"_s},
        {"no blank after the colon", {"data:{\"type\":\"token\",\"text\":\"c\"}\n\n"}, {u"token"_s}, u"c"_s},
        {"last event without a blank line", {"data: {\"type\":\"token\",\"text\":\"d\"}\n\ndata: {\"type\":\"done\"}"},
         {u"token"_s, u"done"_s}, u"d"_s},
        {"split in the middle of the JSON", {"data: {\"type\":\"tok", "en\",\"text\":\"e\"}", "\n", "\n"}, {u"token"_s}, u"e"_s},
        {"split UTF-8", {euro.left(euro.indexOf('\xE2') + 1), euro.mid(euro.indexOf('\xE2') + 1)}, {u"token"_s}, u"\u20AC"_s},
        {"comments and junk ignored", {": keep-alive\n\ndata: not json\n\ndata: {\"type\":3}\n\ndata: [1]\n\ndata: {\"type\":\"done\"}\n\n"},
         {u"done"_s}, {}},
        {"no type", {"data: {\"text\":\"f\"}\n\n"}, {u"unknown"_s}, u"f"_s},
    };
    for (const auto &c : cases) {
        const auto reply = replyTo(c.pieces);
        EXPECT_FALSE(reply.failed) << c.name << ": " << reply.error.toStdString();
        EXPECT_EQ(typesOf(reply.events), c.types) << c.name;
        // A row without an expected text skips this check, as the one with the junk does: its
        // remaining event carries no text.
        if (!reply.events.isEmpty() && !c.firstText.isEmpty()) {
            EXPECT_EQ(reply.events[0].data.value(u"text"_s).toString(), c.firstText) << c.name;
        }
    }
}

TEST_F(RagScripted, RequestsCarryThePlainHeadersThePrivacyOnesAndTheTrimmedFields)
{
    // Switched on before the first request, so that all three are sent with the setting in force.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    server.answer("POST", u"/kb/documents/url"_s, ScriptedAnswer::json(200, "{\"id\":\"d\"}"));
    server.answer("POST", u"/kb/inspiration"_s, ScriptedAnswer::json(200, "{\"examples\":[]}"));
    // The conversation id is "c/1". Its slash has to be encoded as %2F, or it would divide the
    // path into one segment more.
    server.answer("POST", u"/chat/conversations/c%2F1/messages"_s, ScriptedAnswer::trickle(200, {"data: {\"type\":\"done\"}\n\n"}, 1ms));
    // A title of blanks is left out of the request altogether, and so is the null query in the
    // next call.
    runTask(RagService::addUrlDocument(u"w1"_s, u"   "_s, u"https://example.com"_s));
    runTask(RagService::getInspiration(u"w1"_s, u"linkedin"_s, QString()));
    ChatMessageOptions options;
    options.command = u"summarize"_s;
    options.targetDocumentIds = QStringList{u"d1"_s};
    // An empty list is set on purpose: the body checked below has no attachments key, so an empty
    // list is treated like none.
    options.attachments = QList<QJsonObject>{};
    runTask(collect(RagService::sendMessage(u"w1"_s, u"c/1"_s, u"hi"_s, options)));

    // Must hold before the bodies are read by position, in the order the calls were made.
    ASSERT_EQ(server.requestCount(), 3);
    const auto body = [&](int i) { return QJsonDocument::fromJson(server.requests()[i].body).object(); };
    // Whole objects are compared, so a key that should have been left out fails the test just as a
    // wrong value does.
    EXPECT_EQ(body(0), (QJsonObject{{u"workspace_id"_s, u"w1"_s}, {u"url"_s, u"https://example.com"_s}}));
    EXPECT_EQ(body(1), (QJsonObject{{u"workspace_id"_s, u"w1"_s}, {u"platform"_s, u"linkedin"_s}}));
    EXPECT_EQ(body(2), (QJsonObject{{u"workspace_id"_s, u"w1"_s}, {u"message"_s, u"hi"_s}, {u"command"_s, u"summarize"_s},
                                    {u"target_document_ids"_s, QJsonArray{u"d1"_s}}}));
    // Each carries the user's words, so the switched-on privacy headers go with it.
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
        EXPECT_EQ(request.header("x-incognito-mode"), QByteArray("true"));
    }
}

TEST_F(RagScripted, FailuresUseTheDetailOrTheWholeBody)
{
    // The same body is served to a chat reply and to a document request, to show the difference:
    // the stream reports the JSON as it stands, the document call just the detail inside it.
    const QByteArray refusal = "{\"detail\":\"Conversation not found.\"}";
    server.answer("POST", u"/chat/conversations/c1/messages"_s, ScriptedAnswer::json(404, refusal));
    server.answer("GET", u"/kb/documents/d1"_s, ScriptedAnswer::json(404, refusal));
    // This body is not JSON and has no detail to take, so the whole text becomes the message.
    server.answer("GET", u"/kb/documents/d2"_s, ScriptedAnswer::text(502, "<html>Bad gateway</html>", "text/html"));
    server.answer("GET", u"/chat/conversations/c1/summary"_s, ScriptedAnswer::json(500, refusal));

    const auto reply = runTask(collect(RagService::sendMessage(u"w1"_s, u"c1"_s, u"hi"_s)));
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.error, QString::fromUtf8(refusal));
    EXPECT_EQ(errorText(RagService::getDocument(u"w1"_s, u"d1"_s)), u"Conversation not found."_s);
    EXPECT_EQ(errorText(RagService::getDocument(u"w1"_s, u"d2"_s)), u"<html>Bad gateway</html>"_s);
    // Even a server error gives an empty summary here and does not throw.
    EXPECT_FALSE(runTask(RagService::getConversationSummary(u"w1"_s, u"c1"_s)).has_value());

    // With nobody signed in, the failure comes through the stream like any other and ends up in
    // the collected error.
    identity->setSignedOut();
    const auto signedOut = runTask(collect(RagService::sendMessage(u"w1"_s, u"c1"_s, u"hi"_s)));
    EXPECT_EQ(signedOut.error, u"Not authenticated"_s);
}

TEST_F(RagScripted, CancelStopsDelivery)
{
    // The gaps of 50 ms leave the second token and the closing event still to come when the test
    // cancels after the first.
    server.answer("POST", u"/chat/conversations/c1/messages"_s,
                  ScriptedAnswer::trickle(200, {"data: {\"type\":\"token\",\"text\":\"a\"}\n\n", "data: {\"type\":\"token\",\"text\":\"b\"}\n\n",
                                                "data: {\"type\":\"done\"}\n\n"}, 50ms));
    auto stream = RagService::sendMessage(u"w1"_s, u"c1"_s, u"hi"_s);
    const auto first = runTask(stream->next());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->type, u"token"_s);
    stream->cancel();
    // After cancel() the stream ends as a finished one does, with an empty result and no error,
    // and the remaining events are not delivered.
    EXPECT_FALSE(runTask(stream->next()).has_value());
}
