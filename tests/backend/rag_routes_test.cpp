/*
 * Drives the knowledge-base, chat, inspiration and social-post routes over real HTTP against a
 * backend running inside the test process. A shared fixture makes two users and one workspace, and
 * its helpers fill in the workspace id and the owner's token, so a test spells out a token only
 * when it acts as the other user. Documents are indexed after most answers have gone out, so tests
 * that need the search index first poll a document until its status is final. Chat answers arrive
 * as event streams, which are parsed into JSON objects and checked by order and type.
 */
#include "http_client.h"
#include "office_files.h"

#include "clock.h"
#include "http/router.h"
#include "rag/inspiration_catalogue.h"
#include "rag/url_fetch.h"
#include "server.h"
#include "store/database.h"
#include "store/workspace_store.h"

#include <QHttpPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// The JSON objects of the data lines of an event-stream answer.
QList<QJsonObject> eventsOf(const QByteArray &body)
{
    QList<QJsonObject> events;
    for (const auto &block : body.split('\n')) {
        // The prefix is six characters long, hence mid(6). Blank separator lines and other stream
        // fields are skipped, while a data line that is not a JSON object still adds an empty
        // object, so it counts towards the size the tests check.
        if (block.startsWith("data: "))
            events.append(QJsonDocument::fromJson(block.mid(6)).object());
    }
    return events;
}

// GoogleTest builds a new fixture object for each test, so the backend, users and workspace below
// are created afresh and no test may count on ids or documents from another.
class RagRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The workspace is written straight through the store, not over HTTP, and belongs to the
        // owner alone. The stranger has no access until a test shares it. The tone "warm" matters
        // later: the chat test looks for "warm voice" in the reply.
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = backend::WorkspaceStore(backend.server().database())
                        .create(owner.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}, {u"tone"_s, u"warm"_s}},
                                backend.server().clock().now());
    }
    // The switch is a free function outside the backend object, so a test that turned it on must
    // not leave it on for the next one. TearDown also runs after a failed ASSERT, which a reset at
    // the end of the test body would not.
    void TearDown() override { backend::rag::setPrivateFetchAllowed(false); }

    QString url(const QString &path) const { return backend.baseUrl() + path; }
    // The body is taken by value so the workspace id can be added without touching the caller's
    // object; a workspace_id already in the body wins. An empty token stands for the owner, so
    // this helper cannot send a request without a login.
    Answer post(const QString &path, QJsonObject body, const QString &token = {})
    {
        if (!body.contains(u"workspace_id"_s))
            body.insert(u"workspace_id"_s, workspace);
        return http.postJson(url(path), body, token.isEmpty() ? owner.idToken : token);
    }
    // The workspace id is appended as the whole query string, so the path must not carry a "?" of
    // its own.
    Answer get(const QString &path, const QString &token = {})
    {
        return http.get(url(QString(path + u"?workspace_id="_s + workspace)), token.isEmpty() ? owner.idToken : token);
    }
    // The document once its indexing has ended (or the last answer, when it never did).
    QJsonObject indexed(const QString &id)
    {
        // Each poll overwrites the document, and the result of the wait is not looked at. On a
        // timeout the caller gets the last state seen, perhaps still pending, so callers have to
        // check the status themselves.
        QJsonObject document;
        testing_support::waitUntil([&] {
            document = get(u"/kb/documents/"_s + id).object();
            const auto status = document.value(u"status"_s).toString();
            return status == u"indexed"_s || status == u"failed"_s;
        });
        return document;
    }
    // Returns only after indexing has ended, so a chat or search that follows can find the text.
    // The checks are EXPECT because ASSERT returns without a value and does not compile in a
    // function that returns one.
    QString addText(const QString &title, const QString &text, const QString &type = u"note"_s)
    {
        const auto answer = post(u"/kb/documents/text"_s, {{u"title"_s, title}, {u"text"_s, text}, {u"source_type"_s, type}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto id = answer.object().value(u"id"_s).toString();
        EXPECT_EQ(indexed(id).value(u"status"_s).toString(), u"indexed"_s) << title.toStdString();
        return id;
    }
    Answer upload(const QByteArray &fileName, const QByteArray &bytes)
    {
        // The multipart body is put together by hand: each part opens with "--kb", the last line
        // is "--kb--", and "kb" must match the boundary in the header below. The file name goes in
        // unescaped, so it must hold no quote, and the bytes must not contain a line starting with
        // "--kb".
        const QByteArray body = "--kb\r\nContent-Disposition: form-data; name=\"workspace_id\"\r\n\r\n" + workspace.toUtf8()
            + "\r\n--kb\r\nContent-Disposition: form-data; name=\"source_type\"\r\n\r\nnote\r\n"
              "--kb\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n\r\n"
            + bytes + "\r\n--kb--\r\n";
        return http.send("POST", url(u"/kb/documents/upload"_s), body,
                         {{"Authorization", "Bearer " + owner.idToken.toLatin1()},
                          {"Content-Type", "multipart/form-data; boundary=kb"}});
    }
    // Nothing is checked here: if the request fails the id comes back empty, and the failure shows
    // in the next request that uses it.
    QString newConversation()
    {
        return post(u"/chat/conversations"_s, {{u"title"_s, u"New conversation"_s}}).object().value(u"id"_s).toString();
    }
    // Always speaks as the owner. A test that needs the stranger to chat calls post() with the
    // stranger's token instead. The message overwrites any "message" key in extra.
    Answer chat(const QString &conversation, const QString &message, QJsonObject extra = {})
    {
        extra.insert(u"message"_s, message);
        return post(u"/chat/conversations/%1/messages"_s.arg(conversation), extra);
    }

    // Members are destroyed in reverse order, so the HTTP client goes before the backend it talks
    // to. Keep the backend first.
    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, stranger;
    QString workspace;
};

} // namespace

// Follows one document through its life: add, list, rename, delete.
TEST_F(RagRoutes, DocumentsAreAddedEditedListedAndDeleted)
{
    const auto id = addText(u"Refund policy"_s, u"Refunds are paid within 14 days."_s);
    auto list = get(u"/kb/documents"_s);
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.object().value(u"documents"_s).toArray().size(), 1);
    EXPECT_EQ(list.object().value(u"documents"_s).toArray()[0].toObject().value(u"source_type"_s).toString(), u"note"_s);

    // The fixture has no PUT helper, so the workspace id and the headers are set by hand. The body
    // leaves out the text on purpose: only the title may change.
    const auto edited = http.send("PUT", url(u"/kb/documents/"_s + id),
                                  QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"title"_s, u"Refunds"_s}}).toJson(),
                                  {{"Authorization", "Bearer " + owner.idToken.toLatin1()}, {"Content-Type", "application/json"}});
    ASSERT_EQ(edited.status, 200) << edited.body.toStdString();
    EXPECT_EQ(edited.object().value(u"title"_s).toString(), u"Refunds"_s);
    EXPECT_EQ(edited.object().value(u"text"_s).toString(), u"Refunds are paid within 14 days."_s) << "text kept when not sent";

    // Text of nothing but spaces counts as empty. The list check at the end would also show a
    // document left behind by this refused request.
    EXPECT_EQ(post(u"/kb/documents/text"_s, {{u"title"_s, u"Empty"_s}, {u"text"_s, u"   "_s}}).status, 422);

    // DELETE has no body here, so the workspace id travels in the query string.
    const auto removed = http.send("DELETE", url(u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace)), {},
                                   {{"Authorization", "Bearer " + owner.idToken.toLatin1()}});
    EXPECT_EQ(removed.status, 200);
    EXPECT_EQ(get(u"/kb/documents/"_s + id).status, 404);
    EXPECT_TRUE(get(u"/kb/documents"_s).object().value(u"documents"_s).toArray().isEmpty());
}

// Someone outside the workspace gets 404, the same answer as for a document that has been deleted,
// and not 403. The ids used are real ones made by the owner, so each refusal comes from who is
// asking and not from a wrong id.
TEST_F(RagRoutes, AnotherUsersWorkspaceIsRefusedOnEveryRoute)
{
    const auto id = addText(u"Secret"_s, u"The launch is in May."_s);
    const auto conversation = newConversation();
    EXPECT_EQ(get(u"/kb/documents"_s, stranger.idToken).status, 404);
    EXPECT_EQ(get(u"/kb/documents/"_s + id, stranger.idToken).status, 404);
    EXPECT_EQ(get(u"/kb/recommendations"_s, stranger.idToken).status, 404);
    EXPECT_EQ(get(u"/chat/conversations"_s, stranger.idToken).status, 404);
    EXPECT_EQ(post(u"/kb/documents/text"_s, {{u"text"_s, u"x"_s}}, stranger.idToken).status, 404);
    EXPECT_EQ(post(u"/kb/inspiration"_s, {{u"query"_s, u"launch"_s}}, stranger.idToken).status, 404);
    // The owner's message succeeds first, which proves the conversation id is valid. The 404 on
    // the next line is then due to the stranger's token alone.
    EXPECT_EQ(chat(conversation, u"hi"_s).status, 200);
    EXPECT_EQ(post(u"/chat/conversations/%1/messages"_s.arg(conversation), {{u"message"_s, u"launch"_s}}, stranger.idToken).status, 404);

    // A reader may search and chat but not change the knowledge base.
    backend::WorkspaceStore(backend.server().database()).share(workspace, stranger.uid, u"read"_s, backend.server().clock().now());
    EXPECT_EQ(get(u"/kb/documents"_s, stranger.idToken).status, 200);
    // Now 403 and not 404: with read access the workspace is visible to the stranger, and only the
    // write is refused.
    EXPECT_EQ(post(u"/kb/documents/text"_s, {{u"text"_s, u"x"_s}}, stranger.idToken).status, 403);
    // The owner's conversation stays the owner's.
    EXPECT_EQ(get(u"/chat/conversations/%1/messages"_s.arg(conversation), stranger.idToken).status, 404);
}

// Two documents are added but only one answers the question, so a single citation carrying the
// refund document's id shows that the search picks between them.
TEST_F(RagRoutes, ChatReplyCitesTheDocumentJustAddedAndIsStored)
{
    addText(u"Opening hours"_s, u"The bakery opens at seven every morning except Sunday."_s);
    const auto refunds = addText(u"Refund policy"_s, u"Refunds are paid within 14 days of a return."_s);
    const auto conversation = newConversation();

    // The question also becomes the conversation's title, without its question mark: "How fast are
    // refunds paid?" is expected as "How fast are refunds paid".
    const auto answer = chat(conversation, u"How fast are refunds paid?"_s);
    ASSERT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.header("Content-Type").startsWith("text/event-stream"));
    const auto events = eventsOf(answer.body);
    // The smallest full answer is four events: title, citations, one token, done. This has to be
    // an ASSERT, since the lines below index into the list.
    ASSERT_GE(events.size(), 4) << answer.body.toStdString();
    EXPECT_EQ(events[0].value(u"type"_s).toString(), u"title"_s);
    EXPECT_EQ(events[0].value(u"title"_s).toString(), u"How fast are refunds paid"_s);
    EXPECT_EQ(events[1].value(u"type"_s).toString(), u"citations"_s);
    EXPECT_TRUE(events[1].value(u"used_kb"_s).toBool());
    const auto citations = events[1].value(u"citations"_s).toArray();
    ASSERT_EQ(citations.size(), 1) << "only the document actually used";
    EXPECT_EQ(citations[0].toObject().value(u"document_id"_s).toString(), refunds);
    // The reply arrives in pieces, so the token texts are joined in order. The joined string is
    // later compared with the stored message, which must match it exactly.
    QString reply;
    for (const auto &event : events) {
        if (event.value(u"type"_s).toString() == u"token"_s)
            reply += event.value(u"text"_s).toString();
    }
    EXPECT_TRUE(reply.contains(u"14 days"_s)) << reply.toStdString();
    // The word comes from the tone given to the workspace in SetUp, not from either document.
    EXPECT_TRUE(reply.contains(u"warm voice"_s)) << "brand context: " << reply.toStdString();
    EXPECT_EQ(events.last().value(u"type"_s).toString(), u"done"_s);

    const auto messages = get(u"/chat/conversations/%1/messages"_s.arg(conversation)).object().value(u"messages"_s).toArray();
    // One exchange stores two messages, the user's first and the reply second.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject().value(u"role"_s).toString(), u"user"_s);
    EXPECT_EQ(messages[1].toObject().value(u"content"_s).toString(), reply);

    // A later message keeps the title; the summary reads the conversation.
    const auto second = eventsOf(chat(conversation, u"And opening hours?"_s).body);
    ASSERT_FALSE(second.isEmpty());
    // A title event is sent only with the first message, so citations now lead. After this second
    // exchange the conversation holds 2 x 2 = 4 messages, the number the summary must name.
    EXPECT_EQ(second[0].value(u"type"_s).toString(), u"citations"_s);
    EXPECT_TRUE(get(u"/chat/conversations/%1/summary"_s.arg(conversation)).object().value(u"summary"_s).toString().contains(u"4 messages"_s));
}

// Asking for a post in chat creates nothing yet; it yields a pending action. Confirming or
// cancelling settles that action once, and any later attempt answers 409.
TEST_F(RagRoutes, PostRequestBecomesAnActionThatConfirmCreatesOnce)
{
    const auto conversation = newConversation();
    const auto events = eventsOf(chat(conversation, u"Schedule a LinkedIn post about our rye loaf"_s).body);
    // The action is searched for by type because its place in the stream is not fixed here. The
    // ASSERT after it guards the dereference of the iterator.
    const auto pending = std::find_if(events.cbegin(), events.cend(), [](const QJsonObject &e) {
        return e.value(u"type"_s).toString() == u"action_pending"_s;
    });
    ASSERT_NE(pending, events.cend());
    const auto action = pending->value(u"action"_s).toObject();
    EXPECT_EQ(action.value(u"type"_s).toString(), u"schedule_post"_s);
    EXPECT_FALSE(action.value(u"params"_s).toObject().value(u"content"_s).toString().isEmpty());
    const auto actionId = action.value(u"id"_s).toString();

    const auto confirmed = post(u"/chat/actions/%1/confirm"_s.arg(actionId), {});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body.toStdString();
    const auto created = confirmed.object().value(u"post"_s).toObject();
    EXPECT_EQ(created.value(u"status"_s).toString(), u"scheduled"_s);
    EXPECT_EQ(created.value(u"platform"_s).toString(), u"linkedin"_s);
    EXPECT_EQ(post(u"/chat/actions/%1/confirm"_s.arg(actionId), {}).status, 409) << "no second post";
    EXPECT_EQ(post(u"/chat/actions/%1/cancel"_s.arg(actionId), {}).status, 409);
    // The stored posts are counted as well as the status codes, so a second confirm that answered
    // 409 but still wrote a post would be caught.
    const auto posts = http.get(url(u"/social-posts?workspace_id="_s + workspace), owner.idToken).array();
    EXPECT_EQ(posts.size(), 1);

    // A new action is needed for the cancel path, as the first is already settled.
    const auto other = eventsOf(chat(conversation, u"Create an instagram post on sourdough"_s).body);
    const auto second = std::find_if(other.cbegin(), other.cend(), [](const QJsonObject &e) {
        return e.value(u"type"_s).toString() == u"action_pending"_s;
    });
    ASSERT_NE(second, other.cend());
    const auto secondId = second->value(u"action"_s).toObject().value(u"id"_s).toString();
    // The stranger's refused confirm must leave the action pending; otherwise the owner's cancel
    // on the next line could not answer 200.
    EXPECT_EQ(post(u"/chat/actions/%1/confirm"_s.arg(secondId), {}, stranger.idToken).status, 404);
    EXPECT_EQ(post(u"/chat/actions/%1/cancel"_s.arg(secondId), {}).status, 200);
    EXPECT_EQ(post(u"/chat/actions/%1/confirm"_s.arg(secondId), {}).status, 409);
}

TEST_F(RagRoutes, UrlDocumentsFetchAllowedPagesAndRefuseTheRest)
{
    // The page is served by the backend under test, so the server fetches from itself and no
    // outside network is needed. It is public because the fetch should need no user's token.
    backend.server().router().get(u"/test-page"_s, [](backend::RequestContext &) {
        return backend::Response::html(u"<html><head><title>About us</title></head><body><p>We bake rye.</p></body></html>"_s);
    }, backend::Router::Access::Public);

    // By default the server refuses to fetch from this machine.
    auto refused = post(u"/kb/documents/url"_s, {{u"url"_s, url(u"/test-page"_s)}});
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.detail(), u"Addresses on this machine or a private network cannot be fetched."_s);
    EXPECT_EQ(post(u"/kb/documents/url"_s, {{u"url"_s, u"ftp://example.com/x"_s}}).status, 422);

    // From here the same address that was refused above is accepted. TearDown switches this off
    // again.
    backend::rag::setPrivateFetchAllowed(true);
    const auto fetched = post(u"/kb/documents/url"_s, {{u"url"_s, url(u"/test-page"_s)}});
    ASSERT_EQ(fetched.status, 200) << fetched.body.toStdString();
    // The title is taken from the page's title element, as none was sent, and the text is the body
    // without its tags.
    EXPECT_EQ(fetched.object().value(u"title"_s).toString(), u"About us"_s);
    EXPECT_EQ(fetched.object().value(u"text"_s).toString(), u"We bake rye."_s);
    EXPECT_EQ(fetched.object().value(u"source_type"_s).toString(), u"website"_s);
    EXPECT_EQ(fetched.object().value(u"status"_s).toString(), u"pending"_s) << "indexed after the answer";
    EXPECT_EQ(indexed(fetched.object().value(u"id"_s).toString()).value(u"status"_s).toString(), u"indexed"_s);

    // With private fetches still allowed, the address check passes and the failure comes from the
    // page's own error status. It is reported as 422 with the reason, not passed on as the fetched
    // page's status.
    const auto missing = post(u"/kb/documents/url"_s, {{u"url"_s, url(u"/no-such-page"_s)}});
    EXPECT_EQ(missing.status, 422);
    EXPECT_TRUE(missing.detail().startsWith(u"Could not fetch the page: it answered with status"_s))
        << missing.detail().toStdString();

    // Listening and closing again yields a port with nothing behind it, so the connection fails
    // quickly. The port must be read before close(), because serverPort() returns 0 once the
    // server has stopped listening.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    const auto unreachable = post(u"/kb/documents/url"_s, {{u"url"_s, u"http://127.0.0.1:%1/"_s.arg(port)}});
    EXPECT_EQ(unreachable.status, 422);
    EXPECT_TRUE(unreachable.detail().startsWith(u"Could not fetch the page"_s)) << unreachable.detail().toStdString();
}

TEST_F(RagRoutes, InspirationRecommendationsConnectorsAndBatchCreate)
{
    // The source type is the point here: a previous_post in the knowledge base must remove that
    // kind from the recommendations, leaving 8 - 1 = 7.
    addText(u"Best post"_s, u"Our croissant thread got 2,000 likes on launch day."_s, u"previous_post"_s);
    const auto recommendations = get(u"/kb/recommendations"_s).object().value(u"recommendations"_s).toArray();
    QStringList types;
    for (const auto &value : recommendations) {
        const auto recommendation = value.toObject();
        types.append(recommendation.value(u"source_type"_s).toString());
        EXPECT_FALSE(recommendation.value(u"label"_s).toString().isEmpty());
        EXPECT_FALSE(recommendation.value(u"reason"_s).toString().isEmpty());
    }
    EXPECT_EQ(types.size(), 7) << "eight kinds, one of them present";
    EXPECT_FALSE(types.contains(u"previous_post"_s));

    const auto connector = http.postJson(url(u"/workspaces/%1/connectors/notion/execute"_s.arg(workspace)),
                                         {{u"action"_s, u"search"_s}, {u"params"_s, QJsonObject()}}, owner.idToken);
    // A connector that is not connected to the workspace does not run.
    EXPECT_EQ(connector.status, 409);
    EXPECT_EQ(connector.detail(), u"notion is not connected to this workspace."_s);

    const QJsonArray good{QJsonObject{{u"platform"_s, u"twitter"_s}, {u"content"_s, u"one"_s}},
                          QJsonObject{{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"two"_s}}};
    const auto batch = post(u"/social-posts/batch-create"_s, {{u"posts"_s, good}});
    ASSERT_EQ(batch.status, 200);
    EXPECT_EQ(batch.object().value(u"created"_s).toInt(), 2);
    // Each entry lacks a different field: the first has no content, the second no platform.
    const QJsonArray bad{QJsonObject{{u"platform"_s, u"twitter"_s}}, QJsonObject{{u"content"_s, u"no platform"_s}}};
    EXPECT_EQ(post(u"/social-posts/batch-create"_s, {{u"posts"_s, bad}}).status, 422);
    // The two posts are those of the good batch above, so a refused batch that had written one of
    // its entries would make it three.
    EXPECT_EQ(http.get(url(u"/social-posts?workspace_id="_s + workspace), owner.idToken).array().size(), 2)
        << "a refused batch writes nothing";
}

TEST_F(RagRoutes, EveryOfferedFileTypeIsReadAndIndexedAsAJob)
{
    struct Case {
        const char *name;
        QByteArray fileName;
        QByteArray bytes;
        // Compared after splitting on "\n" alone, so a carriage return stays at the end of its
        // line and a final newline adds an empty last entry.
        QStringList expected;  // lines of the full text, in order
    };
    // "Plan.MD" checks that the extension's case does not matter, and the byte-order mark must not
    // reach the text. In the workbook the sheet name comes first and cells are joined by tabs; the
    // empty middle cell of the Spelt row keeps its place, giving two tabs in a row. When editing
    // the byte-order mark case, note that a hex escape swallows any hex digits after it: a text
    // starting with A to F would change the last byte.
    const Case cases[] = {
        {"Markdown", "Plan.MD", "# Plan\n\nShip the rye loaf in May.", {u"# Plan"_s, u""_s, u"Ship the rye loaf in May."_s}},
        {"CSV", "prices.csv", "item,price\r\nrye,4.50\r\n", {u"item,price\r"_s, u"rye,4.50\r"_s, u""_s}},
        {"plain text with a byte-order mark", "notes.txt", "\xEF\xBB\xBFOpen at seven.", {u"Open at seven."_s}},
        {"Word", "brief.docx", backend_tests::docxOf({u"Harbour launch brief"_s, u"Budget\t12,000"_s, u"Owner: Mara"_s}),
         {u"Harbour launch brief"_s, u"Budget\t12,000"_s, u"Owner: Mara"_s}},
        {"Excel", "stock.xlsx",
         backend_tests::xlsxOf(u"Stock"_s, {{u"Item"_s, u"Count"_s}, {u"Rye"_s, u"40"_s}, {u"Spelt"_s, {}, u"note"_s}}),
         {u"Stock"_s, u"Item\tCount"_s, u"Rye\t40"_s, u"Spelt\t\tnote"_s}},
    };
    for (const auto &c : cases) {
        const auto answer = upload(c.fileName, c.bytes);
        ASSERT_EQ(answer.status, 200) << c.name << ": " << answer.body.toStdString();
        // The upload answers before the indexing job has run, so the full text and chunks are read
        // from the polled document and not from this answer.
        EXPECT_EQ(answer.object().value(u"status"_s).toString(), u"pending"_s) << c.name;
        const auto document = indexed(answer.object().value(u"id"_s).toString());
        EXPECT_EQ(document.value(u"status"_s).toString(), u"indexed"_s) << c.name;
        EXPECT_EQ(document.value(u"full_text"_s).toString().split(u'\n'), c.expected) << c.name;
        const auto chunks = document.value(u"chunks"_s).toArray();
        ASSERT_FALSE(chunks.isEmpty()) << c.name;
        EXPECT_EQ(document.value(u"chunk_count"_s).toInt(), chunks.size()) << c.name;
        EXPECT_EQ(chunks[0].toObject().value(u"chunk_index"_s).toInt(), 0) << c.name;
        // Counted as QString::size() does, in UTF-16 units, not in bytes of the uploaded file.
        EXPECT_EQ(document.value(u"char_count"_s).toInt(), document.value(u"full_text"_s).toString().size()) << c.name;
    }

    // The PDF is checked by fragments, one from each page, so its line breaks and page separators
    // are not pinned down.
    const auto pdf = upload("report.pdf", backend_tests::pdfOf({u"Quarterly harbour plan"_s, u"Second page: ferries run hourly."_s}));
    ASSERT_EQ(pdf.status, 200) << pdf.body.toStdString();
    const auto read = indexed(pdf.object().value(u"id"_s).toString());
    EXPECT_EQ(read.value(u"status"_s).toString(), u"indexed"_s);
    const auto pdfText = read.value(u"full_text"_s).toString();
    EXPECT_TRUE(pdfText.contains(u"Quarterly harbour plan"_s)) << pdfText.toStdString();
    EXPECT_TRUE(pdfText.contains(u"ferries run hourly"_s)) << "every page: " << pdfText.toStdString();
}

TEST_F(RagRoutes, AFileWithoutReadableTextIsKeptAsFailedWithTheReason)
{
    auto encrypted = backend_tests::pdfOf({u"Secret"_s});
    // Puts an encryption entry at the front of the trailer dictionary, which stays open for its
    // own entries. This relies on pdfOf writing exactly "trailer", a newline and "<<"; if that
    // changes, replace() does nothing and the file stays readable, so the case fails.
    encrypted.replace("trailer\n<<", "trailer\n<< /Encrypt << /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
    struct Case {
        const char *name;
        QByteArray fileName;
        QByteArray bytes;
        const char *error;  // the start of the reason
    };
    // Each file fails for its own reason. The "odd.xlsx" case is a well-formed Word file under a
    // spreadsheet name, so it opens but holds no workbook, unlike "broken.docx", which cannot be
    // opened at all. The lone byte E9 is "é" in Latin-1 but incomplete as UTF-8.
    const Case cases[] = {
        {"scanned PDF", "scan.pdf", backend_tests::pdfWithoutText(), "This PDF has no text to read"},
        {"encrypted PDF", "locked.pdf", encrypted, "This PDF is encrypted"},
        {"damaged Word file", "broken.docx", "PK not really a zip", "This Word document could not be opened"},
        {"workbook without a workbook", "odd.xlsx", backend_tests::docxOf({u"x"_s}), "This is not a spreadsheet"},
        {"not UTF-8", "latin.txt", "caf\xE9", "The file is not UTF-8 text."},
        {"other type", "tool.exe", "MZ", "Only PDF, Word"},
    };
    for (const auto &c : cases) {
        const auto answer = upload(c.fileName, c.bytes);
        // An unreadable file is not a refused request: the upload answers 200 and the document is
        // kept, with the reason in its error field.
        ASSERT_EQ(answer.status, 200) << c.name << ": " << answer.body.toStdString();
        // The list is read at once, without polling, so the failure has to be stored by the time
        // the upload answers.
        const auto listed = get(u"/kb/documents"_s).object().value(u"documents"_s).toArray();
        const auto id = answer.object().value(u"id"_s).toString();
        // Failed documents from earlier rounds stay in the list, so the current one is found by
        // its id and not by position.
        const auto document = std::find_if(listed.cbegin(), listed.cend(), [&](const QJsonValue &value) {
            return value.toObject().value(u"id"_s).toString() == id;
        });
        ASSERT_NE(document, listed.cend()) << c.name;
        EXPECT_EQ(document->toObject().value(u"status"_s).toString(), u"failed"_s) << c.name;
        EXPECT_TRUE(document->toObject().value(u"error"_s).toString().startsWith(QLatin1StringView(c.error)))
            << c.name << ": " << document->toObject().value(u"error"_s).toString().toStdString();
        EXPECT_EQ(document->toObject().value(u"chunk_count"_s).toInt(), 0) << c.name;
    }
}

TEST_F(RagRoutes, ASavedTextReplacesItsChunksAndOnlyTheLatestSaveIsIndexed)
{
    const auto id = addText(u"Hours"_s, u"The bakery opens at seven."_s);
    // Sends title and text together and waits for the answer, so it suits one save at a time. The
    // overlapping saves further down need their own network manager.
    const auto put = [&](const QString &text) {
        return http.send("PUT", url(u"/kb/documents/"_s + id),
                         QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"title"_s, u"Hours"_s}, {u"text"_s, text}})
                             .toJson(),
                         {{"Authorization", "Bearer " + owner.idToken.toLatin1()}, {"Content-Type", "application/json"}});
    };
    const auto contentsOf = [](const QJsonObject &document) {
        QStringList contents;
        for (const auto &chunk : document.value(u"chunks"_s).toArray())
            contents.append(chunk.toObject().value(u"content"_s).toString());
        return contents;
    };
    // A save answers once its text is indexed, so the answer holds the new chunks, not the old.
    const auto saved = put(u"The bakery opens at eight."_s).object();
    EXPECT_EQ(saved.value(u"status"_s).toString(), u"indexed"_s);
    // One short sentence fits in one chunk, so the whole list of chunks can be compared with the
    // saved text.
    EXPECT_EQ(contentsOf(saved), QStringList{u"The bakery opens at eight."_s});

    // Two saves at once (two windows on one document): the chunks are those of the text that
    // was stored last, never the other's landing over it.
    QNetworkAccessManager network;
    QList<QNetworkReply *> replies;
    for (const auto &text : {u"The bakery opens at nine."_s, u"The bakery opens at nine on weekdays."_s}) {
        QNetworkRequest request(QUrl(url(u"/kb/documents/"_s + id)));
        request.setRawHeader("Authorization", "Bearer " + owner.idToken.toLatin1());
        request.setRawHeader("Content-Type", "application/json");
        const auto body =
            QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"title"_s, u"Hours"_s}, {u"text"_s, text}}).toJson();
        // The requests are only started here. Both are under way before the wait below lets either
        // finish.
        replies.append(network.sendCustomRequest(request, "PUT", body));
    }
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return std::all_of(replies.cbegin(), replies.cend(), [](auto *reply) { return reply->isFinished(); }); }));
    for (auto *reply : std::as_const(replies)) {
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }
    const auto document = indexed(id);
    EXPECT_EQ(document.value(u"status"_s).toString(), u"indexed"_s);
    // Either save may win, so the test does not name the text. It compares the chunks with the
    // full text of the same document, which fails if one save's chunks end up beside the other's
    // text.
    EXPECT_EQ(contentsOf(document), QStringList{document.value(u"full_text"_s).toString()});
    // The second save settles the question asked below.
    EXPECT_EQ(put(u"The bakery opens at nine on weekdays."_s).status, 200);

    // The chat reads the same index: the new text, not the old.
    const auto conversation = newConversation();
    const auto events = eventsOf(chat(conversation, u"When does the bakery open on weekdays?"_s).body);
    QString reply;
    for (const auto &event : events) {
        if (event.value(u"type"_s).toString() == u"token"_s)
            reply += event.value(u"text"_s).toString();
    }
    EXPECT_TRUE(reply.contains(u"nine"_s)) << reply.toStdString();
    // "seven" was in the first text only, so finding it here would mean that chunks replaced two
    // saves ago are still being searched.
    EXPECT_FALSE(reply.contains(u"seven"_s)) << reply.toStdString();

    // Removing the document takes its chunks along, soon after.
    http.send("DELETE", url(u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace)), {},
              {{"Authorization", "Bearer " + owner.idToken.toLatin1()}});
    // Counted in the database itself, because the deleted document can no longer be asked for over
    // HTTP. The count is polled, as the rows may go after the DELETE has answered.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return backend.server().database().scalar(u"SELECT COUNT(*) FROM kb_passages WHERE document_id = ?"_s, {id}).toInt() == 0;
    }));
}

// Only the first example's account is pinned for each case, so the ranking is tested without
// fixing the rest of the list.
TEST_F(RagRoutes, InspirationComesFromTheBundledCatalogueRankedByTheSearch)
{
    struct Case {
        const char *platform;
        const char *query;  // empty: the workspace's niche leads
        const char *firstAccountHas;
    };
    // "x" and "twitter" carry the same query and must lead to the same account, so both names have
    // to reach the same entries.
    const Case cases[] = {
        {"instagram", "bakery recipes", "quietcrumb"},
        {"x", "build in public saas", "shipnotes"},
        {"twitter", "build in public saas", "shipnotes"},
        {"tiktok", "coffee barista", "grindhouse"},
        {"linkedin", "", "Harbour & Hive"},  // the workspace's niche is coffee
    };
    // SetUp gives the workspace no niche, so it is set here, before the loop. Only the linkedin
    // case depends on it, as the others send a query.
    backend::WorkspaceStore(backend.server().database())
        .update(workspace, QJsonObject{{u"niche"_s, u"Speciality coffee roastery"_s}}, backend.server().clock().now());
    for (const auto &c : cases) {
        QJsonObject body{{u"platform"_s, QString::fromLatin1(c.platform)}};
        // For an empty string the key is left out altogether, so the route sees no query and falls
        // back to the niche.
        if (*c.query)
            body.insert(u"query"_s, QString::fromLatin1(c.query));
        const auto answer = post(u"/kb/inspiration"_s, body);
        ASSERT_EQ(answer.status, 200) << c.platform;
        const auto examples = answer.object().value(u"examples"_s).toArray();
        ASSERT_FALSE(examples.isEmpty()) << c.platform;
        EXPECT_TRUE(examples[0].toObject().value(u"account"_s).toString().contains(QLatin1StringView(c.firstAccountHas)))
            << c.platform << ": " << examples[0].toObject().value(u"account"_s).toString().toStdString();
        for (const auto &value : examples) {
            const auto example = value.toObject();
            for (const auto *key : {"account", "content_type", "pattern"})
                EXPECT_FALSE(example.value(QLatin1StringView(key)).toString().isEmpty()) << c.platform << " " << key;
            EXPECT_TRUE(example.value(u"source_note"_s).toString().startsWith(u"Sample data"_s)) << c.platform;
        }
    }
    // A search that matches nothing finds nothing, not another niche's accounts.
    for (const auto *query : {"zzzz \" NEAR( *", "underwater basket weaving"}) {
        // The first query is full of search syntax (an open quote, NEAR, a star). It must be
        // treated as plain words and answer 200 with an empty list, not an error.
        const auto none = post(u"/kb/inspiration"_s, {{u"platform"_s, u"instagram"_s}, {u"query"_s, QString::fromLatin1(query)}});
        ASSERT_EQ(none.status, 200) << query;
        EXPECT_EQ(none.object().value(u"examples"_s).toArray(), QJsonArray()) << query;
    }
    // With neither a query nor a brand to search by, the platform's general patterns.
    EXPECT_FALSE(backend::rag::inspirationExamples(u"pinterest"_s, u"  "_s, 6).isEmpty());
}
