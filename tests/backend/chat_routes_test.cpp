/*
 * Exercises the chat routes over HTTP on an in-process backend, where a reply arrives as lines of
 * JSON events. In the fixture tests chat() posts a message to the one conversation set up for the
 * owner and parses the answer; tests then pick events by type, or join the token events into the
 * reply text, and compare them with the messages read back. Messages of a test pile up in that
 * conversation as prompt and reply in turn, so index 0 is the first prompt and index 1 its reply.
 * State that must exist before an ask, such as posts, brand fields or connections, is often
 * written straight to the stores.
 */
#include "http_client.h"

#include "clock.h"
#include "server.h"
#include "store/connector_store.h"
#include "store/stored_values.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// Lines without the prefix, such as blank separators, are passed over, and mid(6) cuts the six
// characters of "data: ". A line cut off part way fails to parse and becomes an empty object
// without a type, so a half-received body can be given here too.
QList<QJsonObject> eventsOf(const QByteArray &body)
{
    QList<QJsonObject> events;
    for (const auto &line : body.split('\n')) {
        if (line.startsWith("data: "))
            events.append(QJsonDocument::fromJson(line.mid(6)).object());
    }
    return events;
}

// Gives the first event of the type, or an empty object when there is none; tests use isEmpty on
// the result to tell whether such an event was sent.
QJsonObject eventOf(const QList<QJsonObject> &events, const QString &type)
{
    for (const auto &event : events) {
        if (event.value(u"type"_s).toString() == type)
            return event;
    }
    return {};
}

// Joins the token texts in the order they were sent, with nothing put between them.
QString replyText(const QList<QJsonObject> &events)
{
    QString text;
    for (const auto &event : events) {
        if (event.value(u"type"_s).toString() == u"token"_s)
            text += event.value(u"text"_s).toString();
    }
    return text;
}

// Each test gets its own backend, an owner, a member with read rights, a workspace and an empty
// conversation of the owner's.
class ChatRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        reader = backend.createUser();
        workspace = backend::WorkspaceStore(backend.server().database())
                        .create(owner.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}, {u"tone"_s, u"warm"_s}}, backend.server().clock().now());
        // The read share gives the tests a member who can see the workspace but is refused actions
        // that need more than reading.
        backend::WorkspaceStore(backend.server().database()).share(workspace, reader.uid, u"read"_s, backend.server().clock().now());
        // Comes last because post() puts the workspace id into the body, so the workspace has to
        // exist by now.
        conversation = post(u"/chat/conversations"_s, {{u"title"_s, u"New conversation"_s}}).object().value(u"id"_s).toString();
    }

    QString url(const QString &path) const { return backend.baseUrl() + path; }
    // A body that names its own workspace keeps it; otherwise the fixture's is filled in. An empty
    // token stands for the owner.
    Answer post(const QString &path, QJsonObject body, const QString &token = {})
    {
        if (!body.contains(u"workspace_id"_s))
            body.insert(u"workspace_id"_s, workspace);
        return http.postJson(url(path), body, token.isEmpty() ? owner.idToken : token);
    }
    // Unlike post(), this replaces a workspace_id the caller has set.
    Answer patch(const QString &path, QJsonObject body, const QString &token = {})
    {
        body.insert(u"workspace_id"_s, workspace);
        return http.send("PATCH", url(path), QJsonDocument(body).toJson(),
                         {{"Authorization", "Bearer " + (token.isEmpty() ? owner.idToken : token).toUtf8()},
                          {"Content-Type", "application/json"}});
    }
    // Speaks as the owner in the fixture's conversation. The answer holds the complete stream, so
    // once this returns the turn is over and its messages can be read back.
    QList<QJsonObject> chat(const QString &message, QJsonObject extra = {})
    {
        extra.insert(u"message"_s, message);
        const auto answer = post(u"/chat/conversations/%1/messages"_s.arg(conversation), extra);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return eventsOf(answer.body);
    }
    // Fetches the list anew on each call. What a test keeps from an earlier call is a copy that
    // later turns do not change.
    QJsonArray messages(const QString &token = {})
    {
        return http.get(url(u"/chat/conversations/%1/messages?workspace_id=%2"_s.arg(conversation, workspace)),
                        token.isEmpty() ? owner.idToken : token)
            .object().value(u"messages"_s).toArray();
    }
    // Waits until the knowledge base has indexed the document.
    bool indexed(const QString &id)
    {
        // A document can be created before it is indexed, so its status is polled. Callers assert
        // the result, because an ask made too early would find nothing to draw on.
        return testing_support::waitUntil([&] {
            return http.get(url(u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace)), owner.idToken)
                       .object()
                       .value(u"status"_s)
                       .toString()
                == u"indexed"_s;
        });
    }
    // Cuts each message to twenty characters, enough to tell prompts apart without pinning whole
    // texts.
    QStringList contents()
    {
        QStringList out;
        for (const auto &m : messages())
            out << m.toObject().value(u"role"_s).toString() + u": "_s + m.toObject().value(u"content"_s).toString().left(20);
        return out;
    }

    // Declared ahead of the client so that it outlives it.
    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser owner, reader;
    QString workspace, conversation;
};

} // namespace

TEST_F(ChatRoutes, EveryTurnTellsTheIdsItStored)
{
    const auto events = chat(u"What do we know about our opening hours?"_s);
    const auto saved = eventOf(events, u"saved"_s);
    const auto stored = messages();
    // Checked fatally because the next lines index both entries.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(saved.value(u"user_message_id"_s).toString(), stored[0].toObject().value(u"id"_s).toString());
    EXPECT_EQ(saved.value(u"message_id"_s).toString(), stored[1].toObject().value(u"id"_s).toString());
    EXPECT_EQ(events.last().value(u"type"_s).toString(), u"done"_s);
    // Before the text, so a reply stopped part way can still be edited or regenerated.
    const auto firstToken = std::find_if(events.begin(), events.end(),
                                         [](const QJsonObject &e) { return e.value(u"type"_s).toString() == u"token"_s; });
    const auto savedAt = std::find_if(events.begin(), events.end(),
                                      [](const QJsonObject &e) { return e.value(u"type"_s).toString() == u"saved"_s; });
    // With no token at all the search would end at end(), and a saved event at whatever position
    // would then pass the comparison below.
    ASSERT_NE(firstToken, events.end());
    // A missing saved event fails here as well, since its iterator would be end() and not less
    // than the first token's.
    EXPECT_LT(savedAt, firstToken);
}

TEST(ChatStreamPace, AClientThatHangsUpLeavesTheReplyAsFarAsItWasSent)
{
    // The variable is set just while the backend is built, so the pace applies to this one and not
    // to backends of later tests.
    qputenv("VANTREL_CHAT_STREAM_PACE_MS", "10");
    testing_support::InProcessBackend backend;
    qunsetenv("VANTREL_CHAT_STREAM_PACE_MS");
    const auto owner = backend.createUser();
    const auto workspace = backend::WorkspaceStore(backend.server().database())
                               .create(owner.uid, QJsonObject{{u"name"_s, u"Sunrise"_s}}, backend.server().clock().now());
    Http http;
    const auto conversation = http.postJson(backend.baseUrl() + u"/chat/conversations"_s,
                                            {{u"workspace_id"_s, workspace}, {u"title"_s, u"t"_s}}, owner.idToken)
                                  .object().value(u"id"_s).toString();
    // Reads straight from the store on each call, which lets the test watch the history change
    // while no request is in progress.
    const auto stored = [&] { return backend::ChatStore(backend.server().database()).messages(conversation); };

    // A paced reply read to the end is whole.
    const QString path = backend.baseUrl() + u"/chat/conversations/%1/messages"_s.arg(conversation);
    const QJsonObject ask{{u"workspace_id"_s, workspace}, {u"message"_s, u"Describe my brand voice and audience"_s}};
    const auto first = http.postJson(path, ask, owner.idToken);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const auto whole = replyText(eventsOf(first.body));
    // The hang-up below comes after little more than ten characters, so the reply must be long
    // enough to tell a cut one from a whole one.
    ASSERT_GT(whole.size(), 100);
    EXPECT_EQ(stored()[1].toObject().value(u"content"_s).toString(), whole);

    // Hung up after a few words: the history keeps those words and nothing after.
    QNetworkAccessManager network;
    // Uses Qt's network classes directly, because the test has to act on the reply while it is
    // still arriving.
    QNetworkRequest request{QUrl(path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    QNetworkReply *reply = network.post(request, QJsonDocument(ask).toJson());
    QByteArray received;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // A chunk may end in the middle of an event line, so the bytes are gathered and the whole
        // buffer is parsed again each time.
        received += reply->readAll();
        // Counts characters of reply text and not bytes received, so the saved event that comes
        // ahead of the text does not trigger the hang-up.
        if (replyText(eventsOf(received)).size() > 10)
            reply->abort();
    });
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    reply->deleteLater();
    // What the client had read when it hung up, the least that the history must keep.
    const auto shown = replyText(eventsOf(received));
    // The server notices the hang-up some time after the client aborts. Two turns make four
    // messages, and the reply at index 3 may already be stored in another state, so the wait also
    // asks that it differs from the whole text.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        return stored().size() == 4 && stored()[3].toObject().value(u"content"_s).toString() != whole;
    }));
    const auto kept = stored()[3].toObject().value(u"content"_s).toString();
    // The server may have sent a little more than the client read, so the stored text has to begin
    // with what was shown and need not equal it.
    EXPECT_TRUE(kept.startsWith(shown)) << kept.toStdString();
    // With more than 100 characters in the whole reply, staying under half shows that writing
    // stopped soon after the hang-up.
    EXPECT_LT(kept.size(), whole.size() / 2);
    // The same ask yields the same reply, so the first turn's text can serve as the measure for
    // the cut one.
    EXPECT_TRUE(whole.startsWith(kept));
}

TEST_F(ChatRoutes, BranchingDropsTheEditedPromptAndEverythingAfterIt)
{
    // The saved event is kept for the prompt's id, which the branch below starts from.
    const auto first = eventOf(chat(u"first question"_s), u"saved"_s);
    chat(u"second question"_s);
    chat(u"third question"_s);
    ASSERT_EQ(messages().size(), 6);

    // Branching from the first prompt removes all six messages and stores the rephrased prompt
    // with a new reply, which leaves two.
    chat(u"first question, rephrased"_s, {{u"branch_from"_s, first.value(u"user_message_id"_s)}});
    // "first question, reph" is the prompt cut to twenty characters. The second entry is compared
    // with itself because the wording of the reply is not at issue; the list must still hold
    // exactly two entries.
    EXPECT_EQ(contents(), (QStringList{u"user: first question, reph"_s, contents().value(1)}));
    EXPECT_EQ(messages().size(), 2);

    // A branch starts at a prompt, never at a reply or at a message of another conversation.
    const auto replyId = messages()[1].toObject().value(u"id"_s).toString();
    // A message that exists but is a reply gives 422, while an id not found in the conversation
    // gives 404.
    EXPECT_EQ(post(u"/chat/conversations/%1/messages"_s.arg(conversation),
                   {{u"message"_s, u"x"_s}, {u"branch_from"_s, replyId}}).status, 422);
    EXPECT_EQ(post(u"/chat/conversations/%1/messages"_s.arg(conversation),
                   {{u"message"_s, u"x"_s}, {u"branch_from"_s, u"unknown"_s}}).status, 404);
    // A refused branch must leave the conversation as it was, so the check on the start has to
    // come before messages are dropped.
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(ChatRoutes, RegeneratingRewritesTheReplyInPlace)
{
    chat(u"first question"_s);
    // The middle turn is chosen so that there are messages on both sides of the rewritten reply.
    const auto second = eventOf(chat(u"/hook coffee"_s, {{u"command"_s, u"hook"_s}}), u"saved"_s);
    chat(u"third question"_s);
    const auto before = messages();
    ASSERT_EQ(before.size(), 6);

    // The id given is the reply's, not the prompt's. The message is the original ask with an
    // instruction added after a blank line, and that longer text is not stored as a new prompt.
    chat(u"/hook coffee\n\n[Instruction: shorter]"_s, {{u"command"_s, u"hook"_s}, {u"regenerate"_s, second.value(u"message_id"_s)}});
    const auto after = messages();
    ASSERT_EQ(after.size(), 6) << "no prompt is added";
    // Index 3 is the reply of the second turn: prompts stand at 0, 2 and 4, replies at 1, 3 and 5.
    EXPECT_EQ(after[3].toObject().value(u"id"_s), second.value(u"message_id"_s));
    EXPECT_EQ(after[5].toObject().value(u"content"_s), before[5].toObject().value(u"content"_s)) << "later replies stay";
    // Index 0 is a prompt, and just a reply can be regenerated.
    EXPECT_EQ(post(u"/chat/conversations/%1/messages"_s.arg(conversation),
                   {{u"message"_s, u"x"_s}, {u"regenerate"_s, after[0].toObject().value(u"id"_s)}}).status, 422);
}

// A tweet asked for is an X post to confirm, named as people write the platform.
TEST_F(ChatRoutes, ATweetAskedForIsDraftedAsAnXPost)
{
    const auto turn = chat(u"Write a tweet announcing our Saturday sourdough class"_s);
    const auto pending = eventOf(turn, u"action_pending"_s);
    // Without the event the lookups below would read empty strings, and the length check would
    // pass on nothing.
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_EQ(pending.value(u"message"_s).toString(), u"I drafted an X (Twitter) post. Confirm to save it as a draft."_s);
    const auto params = pending.value(u"action"_s).toObject().value(u"params"_s).toObject();
    // The parameter keeps the value "twitter" although the message to the user says "X (Twitter)";
    // the two are separate texts.
    EXPECT_EQ(params.value(u"platform"_s).toString(), u"twitter"_s);
    EXPECT_LE(params.value(u"content"_s).toString().size(), 280);
    EXPECT_EQ(eventOf(chat(u"Write a LinkedIn post about our rye loaf"_s), u"action_pending"_s).value(u"message"_s).toString(),
              u"I drafted a LinkedIn post. Confirm to save it as a draft."_s);
}

// A drafted post states what the notes sent with the ask say of its topic, within the platform's length.
TEST_F(ChatRoutes, ADraftedPostStatesTheFactsOfTheNotesSentWithIt)
{
    // The first sentence is about another topic, the second names the class, and the third gives
    // the price without naming the class. A draft that took up just sentences sharing words with
    // the ask would miss the $45.
    const QJsonArray note{QJsonObject{
        {u"name"_s, u"class.txt"_s}, {u"content_type"_s, u"text/plain"_s},
        {u"data_b64"_s, QString::fromLatin1(QByteArray("Our winter menu has cardamom buns. Our Saturday sourdough class runs "
                                                       "10am to 1pm at the Mill Street bakery. Tickets are $45 and every "
                                                       "baker takes a starter home.").toBase64())}}};
    struct Case {
        const char *name;
        QString message;
        int limit;
    };
    // The same facts have to fit into 280 characters as well as into 3000, so the short limit must
    // not be met by dropping one.
    const Case cases[] = {
        {"tweet", u"Write a tweet announcing our Saturday sourdough class"_s, 280},
        {"linkedin", u"Write a LinkedIn post about our Saturday sourdough class"_s, 3000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pending = eventOf(chat(c.message, {{u"attachments"_s, note}}), u"action_pending"_s);
        const auto content = pending.value(u"action"_s).toObject().value(u"params"_s).toObject().value(u"content"_s).toString();
        EXPECT_LE(content.size(), c.limit);
        for (const auto &fact : {u"10am to 1pm"_s, u"Mill Street"_s, u"$45"_s})
            EXPECT_TRUE(content.contains(fact)) << fact.toStdString() << "\n" << content.toStdString();
        EXPECT_FALSE(content.contains(u"cardamom"_s)) << "a sentence of another topic stays out";
        // These words are not in the note, so finding them would mean the draft was filled with
        // text the note does not bear out.
        EXPECT_FALSE(content.contains(u"less guesswork"_s)) << content.toStdString();
    }
}

TEST_F(ChatRoutes, MakePunchierRewritesADraftedPostToo)
{
    const QString ask = u"Write a LinkedIn post about our rye loaf"_s;
    const auto first = chat(ask);
    const auto drafted = eventOf(first, u"action_pending"_s).value(u"action"_s).toObject();
    const auto saved = eventOf(first, u"saved"_s);
    // Sends the ask again with the instruction and the id of the reply, so the draft is made anew
    // in the same message.
    chat(ask + u"\n\n[Instruction: Make it punchier, bolder, and more engaging with high-converting hooks.]"_s,
         {{u"regenerate"_s, saved.value(u"message_id"_s)}});
    // Read from the stored message rather than from the events, which shows that the rewritten
    // draft replaced the one in the history.
    const auto again = messages()[1].toObject().value(u"action"_s).toObject();
    const auto before = drafted.value(u"params"_s).toObject().value(u"content"_s).toString();
    const auto after = again.value(u"params"_s).toObject().value(u"content"_s).toString();
    // Guards the comparison below, which an empty first draft would pass for the wrong reason.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.startsWith(u"**Short version:**"_s)) << after.toStdString();
}

TEST_F(ChatRoutes, RepliesDrawOnTheWorkspacesPostsDraftsAndAttachedFiles)
{
    backend::PostStore posts(backend.server().database());
    const auto now = backend.server().clock().now();
    // The id is kept to check that the citation points at this draft and not just at some draft.
    const auto draft = posts.create(workspace, owner.uid,
                                    {{u"title"_s, u"Starter care"_s}, {u"status"_s, u"draft"_s},
                                     {u"content"_s, u"Feed the sourdough starter twice daily with rye flour."_s}}, now);
    posts.create(workspace, owner.uid, {{u"status"_s, u"published"_s}, {u"content"_s, u"Our croissants laminate for three days."_s}}, now);
    // Lists the source types in the order of the citations, so a test can ask both what was cited
    // and what came first.
    const auto sources = [](const QList<QJsonObject> &events) {
        QStringList kinds;
        for (const auto &citation : eventOf(events, u"citations"_s).value(u"citations"_s).toArray())
            kinds << citation.toObject().value(u"source_type"_s).toString();
        return kinds;
    };

    const auto fromDraft = chat(u"How often do we feed the sourdough starter?"_s);
    const auto citations = eventOf(fromDraft, u"citations"_s).value(u"citations"_s).toArray();
    ASSERT_FALSE(citations.isEmpty());
    EXPECT_EQ(citations.first().toObject().value(u"document_id"_s).toString(), draft);
    EXPECT_EQ(citations.first().toObject().value(u"source_type"_s).toString(), u"draft"_s);
    // Asks just that a post is among the sources, as other passages may be cited beside it. A
    // published post counts as "post", an unpublished one as "draft".
    EXPECT_TRUE(sources(chat(u"How long do the croissants laminate?"_s)).contains(u"post"_s));

    // A text file sent with the message; a picture adds no passage.
    const QJsonArray files{
        QJsonObject{{u"name"_s, u"notes.txt"_s}, {u"content_type"_s, u"text/plain"_s},
                    {u"data_b64"_s, QString::fromLatin1(QByteArray("The bakery van leaves at dawn.").toBase64())}},
        QJsonObject{{u"name"_s, u"logo.png"_s}, {u"content_type"_s, u"image/png"_s}, {u"data_b64"_s, u"iVBORw0KGgo="_s}}};
    const auto withFile = sources(chat(u"When does the bakery van leave?"_s, {{u"attachments"_s, files}}));
    ASSERT_FALSE(withFile.isEmpty());
    EXPECT_EQ(withFile.first(), u"attachment"_s);
    // Two files were sent and the count is one, so the picture gave no citation. The attachment
    // also comes ahead of other sources.
    EXPECT_EQ(withFile.count(u"attachment"_s), 1);
}

// The asks a new user tried first, against a workspace whose brand fields and documents the
// replies must draw on.
TEST_F(ChatRoutes, RepliesWriteWhatWasAskedInTheWorkspacesWords)
{
    // Replaces the name and tone from SetUp and adds the audience and niche that the cases below
    // look for in the replies.
    backend::WorkspaceStore(backend.server().database())
        .update(workspace,
                {{u"name"_s, u"Zest & Crumb Bakery"_s}, {u"tone"_s, u"Edgy"_s},
                 {u"target_audience"_s, u"retired home bakers who want a hobby"_s}, {u"niche"_s, u"artisan baking"_s}},
                backend.server().clock().now());
    // The hashtags are there to be left out: the article must use the sentence about steam without
    // carrying "#Crust" along.
    backend::PostStore(backend.server().database())
        .create(workspace, owner.uid,
                {{u"status"_s, u"draft"_s},
                 {u"content"_s, u"Why sourdough crust goes soft: steam escapes too slowly after baking. #Sourdough #Crust #Goes"_s}},
                backend.server().clock().now());
    const QJsonArray note{QJsonObject{
        {u"name"_s, u"notes.txt"_s}, {u"content_type"_s, u"text/plain"_s},
        {u"data_b64"_s, QString::fromLatin1(QByteArray("Our winter menu: blood orange loaf, cardamom buns, and a citrus tart.").toBase64())}}};
    // Splits at white space, so a heading mark such as "##" counts as a word too; the length
    // checks leave a margin.
    const auto wordsOf = [](const QString &text) { return int(text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size()); };
    // Takes lines that start with digits, a dot and a space, so "10. " counts as well as "1. ",
    // while headings and plain paragraphs do not.
    const auto numbered = [](const QString &text) {
        QStringList items;
        for (const auto &line : text.split(u'\n')) {
            if (QRegularExpression(u"^\\d+\\. "_s).match(line).hasMatch())
                items << line;
        }
        return items;
    };
    // The checks capture the helpers above by reference, so they have to run within this test.
    struct Case {
        const char *name;
        QString message;
        bool attach;
        std::function<void(const QString &)> check;
    };
    const Case cases[] = {
        {"article of the asked length", u"Write a long 1500-word article about why sourdough crust goes soft, with headings"_s, false,
         [&](const QString &reply) {
             // Accepts 1200 to 1800 words for the 1500 asked.
             EXPECT_NEAR(wordsOf(reply), 1500, 300);
             // The line break in the pattern means that a heading on the very first line is not
             // counted.
             EXPECT_GE(reply.count(u"\n## "_s), 5);
             EXPECT_TRUE(reply.contains(u"why sourdough crust goes soft"_s));
             EXPECT_TRUE(reply.contains(u"retired home bakers who want a hobby"_s));
             EXPECT_TRUE(reply.contains(u"steam escapes too slowly after baking."_s)) << "the draft is drawn on";
             EXPECT_FALSE(reply.contains(u"#Crust"_s)) << "without its hashtags";
         }},
        {"short article", u"Draft a 300 word blog post on cardamom buns"_s, false,
         [&](const QString &reply) { EXPECT_NEAR(wordsOf(reply), 300, 90); }},
        {"a list of ten", u"Give me ten ideas for Instagram reels about our bakery, numbered"_s, false,
         [&](const QString &reply) {
             const auto items = numbered(reply);
             // A failed ASSERT inside a check leaves just that lambda; the loop below still prints
             // the reply and goes on to the next case.
             ASSERT_EQ(items.size(), 10);
             EXPECT_TRUE(items.first().startsWith(u"1. "_s));
             EXPECT_TRUE(items.last().startsWith(u"10. "_s));
             // The numbers are part of the lines, so this set tells apart whole lines and not the
             // ideas without their numbers.
             EXPECT_EQ(QSet<QString>(items.cbegin(), items.cend()).size(), 10) << "no idea twice";
             // One list: a blank line between items would start a new list at every item.
             EXPECT_TRUE(reply.contains(items.mid(0, 10).join(u'\n'))) << "the items stand on consecutive lines";
             EXPECT_TRUE(reply.contains(u"Zest & Crumb Bakery"_s));
         }},
        {"a list drawn from the file", u"List 3 tips about our winter menu"_s, true,
         [&](const QString &reply) {
             ASSERT_EQ(numbered(reply).size(), 3);
             // The phrase stands only in the attached note, so it shows that the tips were drawn
             // from the file.
             EXPECT_TRUE(numbered(reply).first().contains(u"cardamom buns"_s));
             EXPECT_TRUE(reply.contains(u"Sources: \"notes.txt\""_s));
         }},
        {"captions to post, drawn from the file", u"Give me 3 Instagram caption ideas for our winter menu, numbered"_s, true,
         [&](const QString &reply) {
             const auto items = numbered(reply);
             ASSERT_EQ(items.size(), 3);
             EXPECT_TRUE(reply.startsWith(u"Here are 3 captions about our winter menu"_s));
             EXPECT_TRUE(items.first().contains(u"blood orange loaf, cardamom buns, and a citrus tart."_s));
             EXPECT_FALSE(reply.contains(u"Share what"_s)) << "captions, not ideas for them";
             QStringList calls;
             for (const auto &item : items)
                 calls << item.section(u". "_s, -1);
             EXPECT_EQ(QSet<QString>(calls.cbegin(), calls.cend()).size(), 3) << "each caption ends with its own call";
             EXPECT_TRUE(reply.contains(u"Sources: \"notes.txt\""_s));
         }},
        {"the stored tone", u"What tone should our posts use?"_s, false,
         [&](const QString &reply) { EXPECT_TRUE(reply.startsWith(u"Zest & Crumb Bakery writes in an edgy tone."_s)); }},
        {"a rewrite", u"Rewrite this: We basically bake really good bread in order to make people happy."_s, false,
         [&](const QString &reply) {
             // "basically" and "really" are dropped and "in order to" becomes "to"; the rest of
             // the sentence stands as it was given.
             EXPECT_TRUE(reply.startsWith(u"We bake good bread to make people happy."_s));
             EXPECT_TRUE(reply.contains(u"edgy voice"_s));
         }},
        {"the stored audience", u"Which audience does this workspace target?"_s, false,
         [&](const QString &reply) {
             EXPECT_TRUE(reply.startsWith(u"Zest & Crumb Bakery speaks to retired home bakers who want a hobby."_s));
             EXPECT_TRUE(reply.contains(u"brand settings"_s));
             // The audience is a brand field and not a document, so the reply must not say that
             // nothing was found.
             EXPECT_FALSE(reply.contains(u"could not find"_s));
         }},
        {"a question about the file", u"What is on our winter menu?"_s, true,
         [&](const QString &reply) {
             EXPECT_TRUE(reply.contains(u"blood orange loaf, cardamom buns, and a citrus tart"_s));
             EXPECT_TRUE(reply.contains(u"Sources: \"notes.txt\""_s));
             // The tone is stored as "Edgy" but has to read in lower case within a sentence and
             // take "an" where an article comes before it.
             EXPECT_TRUE(reply.contains(u"an edgy"_s) || reply.contains(u"edgy voice"_s));
             EXPECT_FALSE(reply.contains(u"a Edgy"_s));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject extra;
        if (c.attach)
            extra.insert(u"attachments"_s, note);
        const auto events = chat(c.message, extra);
        // These messages also say write, draft and give me, as asks for a post do, so the test
        // guards the line between a text to read and an action to confirm.
        EXPECT_TRUE(eventOf(events, u"action_pending"_s).isEmpty()) << "asked for writing, not a post to confirm";
        const auto reply = replyText(events);
        c.check(reply);
        // The failure state belongs to the whole test, so once one case has failed the replies of
        // the cases after it are printed too.
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << reply.toStdString();
    }
}

// A document of the workspace's knowledge base is drawn on and named, whatever is asked of it.
TEST_F(ChatRoutes, RepliesDrawOnTheKnowledgeBaseAndNameIt)
{
    backend::WorkspaceStore(backend.server().database())
        .update(workspace, {{u"name"_s, u"Zest & Crumb Bakery"_s}, {u"tone"_s, u"Warm"_s}}, backend.server().clock().now());
    // Written through the store, so the text is known word for word and the checks can look for a
    // phrase of it unchanged.
    const QString id = backend::KnowledgeStore(backend.server().database())
                           .create(workspace, owner.uid,
                                   {.title = u"Proofing guide"_s, .sourceType = u"text"_s,
                                    .text = u"Our dough proofs for eighteen hours in the cold room before the morning bake."_s},
                                   backend.server().clock().now());
    // Only indexed documents are drawn on.
    ASSERT_TRUE(indexed(id));
    // Looked for in article, list and answer alike, so a reply may shape the text around these
    // words but not reword them.
    const QString fact = u"proofs for eighteen hours in the cold room"_s;
    const auto wordsOf = [](const QString &text) { return int(text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts).size()); };
    struct Case {
        const char *name;
        QString message;
        std::function<void(const QString &)> check;
    };
    // The question has an empty check of its own because the two shared checks in the loop are
    // what it is there for.
    const Case cases[] = {
        {"article", u"Write a 600-word article about our dough proofing"_s,
         [&](const QString &reply) {
             // Accepts 450 to 750 words for the 600 asked.
             EXPECT_NEAR(wordsOf(reply), 600, 150);
             EXPECT_TRUE(reply.contains(u"## "_s));
         }},
        {"list", u"Give me 4 ideas about our dough proofing"_s,
         [&](const QString &reply) { EXPECT_TRUE(reply.contains(u"\n4. "_s)); EXPECT_FALSE(reply.contains(u"\n5. "_s)); }},
        {"question", u"How long does our dough proof?"_s, [&](const QString &) {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = replyText(chat(c.message));
        // Runs before the case's own check so that each form of reply is held to the same rule
        // about the source.
        EXPECT_TRUE(reply.contains(fact)) << "the document is drawn on";
        EXPECT_TRUE(reply.contains(u"\"Proofing guide\""_s)) << "and named";
        c.check(reply);
        if (::testing::Test::HasFailure())
            ADD_FAILURE() << reply.toStdString();
    }
}

// "Make punchier" says the same in fewer words: every fact and point stays.
TEST_F(ChatRoutes, MakePunchierKeepsTheContentAndShortensIt)
{
    const QJsonArray note{QJsonObject{
        {u"name"_s, u"notes.txt"_s}, {u"content_type"_s, u"text/plain"_s},
        {u"data_b64"_s, QString::fromLatin1(QByteArray("Our winter menu: blood orange loaf, cardamom buns, and a citrus tart.").toBase64())}}};
    // Starts with a blank line, which sets the instruction apart from the ask it is appended to.
    const QString punchier = u"\n\n[Instruction: Make it punchier, bolder, and more engaging with high-converting hooks.]"_s;
    struct Case {
        const char *name;
        QString message;
        QStringList kept;
    };
    // The kept texts cover facts from the note, the name of the source, the first and last list
    // numbers, and the closing heading. A shorter reply that lost one of them would fail.
    const Case cases[] = {
        {"answer", u"What is on our winter menu?"_s, {u"blood orange loaf, cardamom buns, and a citrus tart"_s, u"notes.txt"_s}},
        {"list", u"Give me five ideas about our winter menu"_s, {u"1. "_s, u"5. "_s, u"cardamom buns"_s}},
        {"article", u"Write a 900-word article about winter baking"_s, {u"## "_s, u"cardamom buns"_s, u"## The takeaway"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto first = chat(c.message, {{u"attachments"_s, note}});
        const auto before = replyText(first);
        // The note is sent again with the regenerate request, so the rewrite has the same facts to
        // work from as the first reply.
        const auto again = chat(c.message + punchier, {{u"attachments"_s, note},
                                                       {u"regenerate"_s, eventOf(first, u"saved"_s).value(u"message_id"_s)}});
        const auto after = replyText(again);
        // Multiplied before dividing, as this is integer arithmetic: a first reply of 1000
        // characters must come down to fewer than 750.
        EXPECT_LT(after.size(), before.size() * 3 / 4) << after.toStdString();
        for (const auto &kept : c.kept)
            EXPECT_TRUE(after.contains(kept)) << kept.toStdString() << "\n" << after.toStdString();
    }
}

// Covers both plain asks and slash commands, and checks that the text carries the marker by which
// its kind of card or section is known.
TEST_F(ChatRoutes, RepliesCarryTheCardsTheStudioDraws)
{
    struct Case {
        const char *name;
        QString message;
        QString command;
        QString fence;
    };
    // Despite the field's name the last two markers are not code fences but text expected inside
    // the reply.
    const Case cases[] = {
        {"brand voice", u"Describe my brand voice and audience"_s, {}, u"```brand_proposal"_s},
        {"audit", u"/audit"_s, u"audit"_s, u"```brand_proposal"_s},
        {"performance", u"How is my content performing this month?"_s, {}, u"```analytics_card"_s},
        {"repurpose", u"/repurpose our spring menu"_s, u"repurpose"_s, u"```artifact"_s},
        {"hooks", u"/hook sourdough"_s, u"hook"_s, u"### Post 2"_s},
        {"script", u"/script sourdough"_s, u"script"_s, u"[Hook]"_s},
    };
    for (const Case &c : cases) {
        // The command field is left out for plain asks; for a slash command it is sent beside the
        // message, which still carries the command's text.
        QJsonObject extra;
        if (!c.command.isEmpty())
            extra.insert(u"command"_s, c.command);
        const QString text = replyText(chat(c.message, extra));
        // The second ask below finds more history in the conversation than the first did, and the
        // reply must come out the same regardless.
        EXPECT_TRUE(text.contains(c.fence)) << c.name << ": " << text.toStdString();
        // The same question gets the same answer.
        EXPECT_EQ(replyText(chat(c.message, extra)), text) << c.name;
    }
    const QString card = replyText(chat(u"Show me my analytics"_s));
    // The object begins at the first brace after the card's opening fence and ends before the last
    // fence of the reply, so the card has to be the last fenced block for this cut to work.
    const auto start = card.indexOf(u"{"_s, card.indexOf(u"```analytics_card"_s));
    const auto json = QJsonDocument::fromJson(card.mid(start, card.lastIndexOf(u"```"_s) - start).toUtf8()).object();
    // If the cut text were not valid JSON the object would be empty and this would fail, so it
    // checks the card's form as well as its field.
    EXPECT_TRUE(json.value(u"metrics"_s).isArray());
}

TEST_F(ChatRoutes, CitationsNameTheirSourceAndPassage)
{
    // Goes through the route and not the store, so the title and source type in the citation are
    // those a client sent.
    const auto id = post(u"/kb/documents/text"_s, {{u"title"_s, u"Refund policy"_s},
                                                   {u"text"_s, u"Refunds are paid within 14 days of a return."_s},
                                                   {u"source_type"_s, u"notes"_s}})
                        .object()
                        .value(u"id"_s)
                        .toString();
    // Only indexed documents are cited.
    ASSERT_TRUE(indexed(id));
    const auto citations = eventOf(chat(u"How fast are refunds paid?"_s), u"citations"_s).value(u"citations"_s).toArray();
    // A single citation is expected, which also makes the indexing below valid.
    ASSERT_EQ(citations.size(), 1);
    const auto first = citations[0].toObject();
    EXPECT_EQ(first.value(u"title"_s).toString(), u"Refund policy"_s);
    // A knowledge base document is cited with the source type it was given, while posts are cited
    // as "post" or "draft".
    EXPECT_EQ(first.value(u"source_type"_s).toString(), u"notes"_s);
    EXPECT_TRUE(first.value(u"content"_s).toString().contains(u"14 days"_s));
    EXPECT_DOUBLE_EQ(first.value(u"similarity"_s).toDouble(), 1.0);
}

TEST_F(ChatRoutes, AReloadedActionKeepsItsCurrentState)
{
    const auto pending = eventOf(chat(u"Write a LinkedIn post about our rye loaf"_s), u"action_pending"_s);
    const auto action = pending.value(u"action"_s).toObject();
    EXPECT_EQ(action.value(u"action_type"_s).toString(), u"create_social_posts"_s);
    auto stored = messages()[1].toObject();
    // The id in the stored message is the one from the event, so a reloaded conversation can still
    // offer the same action.
    EXPECT_EQ(stored.value(u"pending_action_id"_s), action.value(u"id"_s));

    // A read member cannot run it; the owner can, once.
    EXPECT_EQ(post(u"/chat/actions/%1/confirm"_s.arg(action.value(u"id"_s).toString()), {}, reader.idToken).status, 403);
    // The refused attempt just before must not have used the action up, or this confirm by the
    // owner would fail.
    const auto confirmed = post(u"/chat/actions/%1/confirm"_s.arg(action.value(u"id"_s).toString()), {});
    ASSERT_EQ(confirmed.status, 200);
    EXPECT_EQ(confirmed.object().value(u"result"_s).toObject().value(u"posts"_s).toArray().size(), 1);
    EXPECT_EQ(confirmed.object().value(u"result"_s).toObject().value(u"platform"_s).toString(), u"linkedin"_s);

    // Read again because the earlier object is a copy from before the confirm.
    stored = messages()[1].toObject();
    // The key is gone, not merely empty, and action_status takes over telling the outcome.
    EXPECT_FALSE(stored.contains(u"pending_action_id"_s));
    EXPECT_EQ(stored.value(u"action_status"_s).toString(), u"completed"_s);
}

TEST_F(ChatRoutes, OnlyTheMemberAnActionWasProposedToDecidesOnIt)
{
    const auto editor = backend.createUser();
    // The editor may write in the workspace, so a refusal below comes from whose action it is and
    // not from a lack of rights.
    backend::WorkspaceStore(backend.server().database()).share(workspace, editor.uid, u"write"_s, backend.server().clock().now());
    const auto actionOf = [](const QList<QJsonObject> &events) {
        return eventOf(events, u"action_pending"_s).value(u"action"_s).toObject().value(u"id"_s).toString();
    };
    const auto ownersAction = actionOf(chat(u"Create an instagram post on sourdough"_s));
    // The editor asks in a conversation of their own, because another member's conversation is not
    // open to them.
    const auto editorsConversation =
        post(u"/chat/conversations"_s, {{u"title"_s, u"Mine"_s}}, editor.idToken).object().value(u"id"_s).toString();
    // Built from post() and eventsOf because chat() speaks as the owner in the fixture's
    // conversation.
    const auto editorsAction = actionOf(eventsOf(post(u"/chat/conversations/%1/messages"_s.arg(editorsConversation),
                                                      {{u"message"_s, u"Create an instagram post on rye"_s}}, editor.idToken).body));
    ASSERT_FALSE(ownersAction.isEmpty());
    ASSERT_FALSE(editorsAction.isEmpty());

    // Another member's action looks like none at all, whatever their right on the workspace.
    const struct {
        // Covers both directions, editor against owner and owner against editor, so owning the
        // workspace gives no right over another member's action. The reader is tried with cancel;
        // a reader's confirm is answered with 403 in the test above.
        const char *who;
        QString token;
        QString action;
        const char *decision;
    } foreign[] = {
        {"editor cancels the owner's", editor.idToken, ownersAction, "cancel"},
        {"editor confirms the owner's", editor.idToken, ownersAction, "confirm"},
        {"reader cancels the owner's", reader.idToken, ownersAction, "cancel"},
        {"owner cancels the editor's", owner.idToken, editorsAction, "cancel"},
        {"owner confirms the editor's", owner.idToken, editorsAction, "confirm"},
    };
    for (const auto &c : foreign) {
        const auto answer = post(u"/chat/actions/%1/%2"_s.arg(c.action, QString::fromLatin1(c.decision)), {}, c.token);
        EXPECT_EQ(answer.status, 404) << c.who;
        // The text is compared as well as the status, so the answer does not hint that the action
        // exists.
        EXPECT_EQ(answer.detail(), u"Action not found."_s) << c.who;
    }
    EXPECT_EQ(messages()[1].toObject().value(u"pending_action_id"_s).toString(), ownersAction) << "still pending";

    // Both proposers can still decide after the refusals, which shows that the foreign attempts
    // changed nothing.
    EXPECT_EQ(post(u"/chat/actions/%1/confirm"_s.arg(editorsAction), {}, editor.idToken).status, 200);
    EXPECT_EQ(post(u"/chat/actions/%1/cancel"_s.arg(ownersAction), {}).status, 200);
}

TEST_F(ChatRoutes, MessagesRememberTheirRatingAndProposalOutcome)
{
    chat(u"Describe my brand voice"_s);
    const auto reply = messages()[1].toObject().value(u"id"_s).toString();
    const auto prompt = messages()[0].toObject().value(u"id"_s).toString();
    // The first arg fills %1 and leaves %2 open, so path.arg(id) later completes the path for one
    // message.
    const auto path = u"/chat/conversations/%1/messages/%2"_s.arg(conversation);
    // Both fields go in one request and both have to be stored.
    EXPECT_EQ(patch(path.arg(reply), {{u"feedback"_s, 1}, {u"brand_proposal_status"_s, u"applied"_s}}).status, 200);
    EXPECT_EQ(messages()[1].toObject().value(u"feedback"_s).toInt(), 1);
    EXPECT_EQ(messages()[1].toObject().value(u"brand_proposal_status"_s).toString(), u"applied"_s);
    // Zero takes the rating back: the key disappears from the message instead of being stored as
    // 0.
    EXPECT_EQ(patch(path.arg(reply), {{u"feedback"_s, 0}}).status, 200);
    EXPECT_FALSE(messages()[1].toObject().contains(u"feedback"_s));

    struct Bad {
        const char *name;
        QString message;
        QJsonObject body;
        int status;
    };
    // The first three cases send a bad value to a valid message. The fourth sends a valid outcome
    // to a prompt, which cannot hold one, and the last a valid rating to an id that does not
    // exist.
    const Bad bad[] = {
        {"rating out of range", reply, {{u"feedback"_s, 5}}, 422},
        {"rating not whole", reply, {{u"feedback"_s, 0.5}}, 422},
        {"unknown outcome", reply, {{u"brand_proposal_status"_s, u"merged"_s}}, 422},
        {"prompt has no proposal", prompt, {{u"brand_proposal_status"_s, u"applied"_s}}, 422},
        {"unknown message", u"nope"_s, {{u"feedback"_s, 1}}, 404},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(patch(path.arg(b.message), b.body).status, b.status) << b.name;
    // Another member's conversation is not theirs to mark.
    EXPECT_EQ(patch(path.arg(reply), {{u"feedback"_s, -1}}, reader.idToken).status, 404);
}

TEST_F(ChatRoutes, ConnectorsRunOnlyWhenConnected)
{
    // Without a token the call is made as the owner, since post() reads an empty one that way.
    const auto execute = [&](const QString &connector, const QString &token = {}) {
        return post(u"/workspaces/%1/connectors/%2/execute"_s.arg(workspace, connector),
                    {{u"action"_s, u"Send Workspace Updates & Alerts"_s}, {u"params"_s, QJsonObject{{u"channel"_s, u"#x"_s}}}}, token);
    };
    // A connector that is known but not connected gives 409, while a name that is no connector
    // gives 404.
    EXPECT_EQ(execute(u"slack"_s).status, 409);
    EXPECT_EQ(execute(u"teleport"_s).status, 404);
    // Connected through the store, so no outside service takes part in the test.
    backend::ConnectorStore(backend.server().database())
        .connect(workspace, u"slack"_s, owner.uid, QJsonObject{{u"account_name"_s, u"#studio"_s}},
                 backend::stored::isoText(backend.server().clock().now()));
    const auto ran = execute(u"slack"_s);
    ASSERT_EQ(ran.status, 200);
    // The message names the connected account, "#studio", and not the channel "#x" passed as a
    // parameter.
    EXPECT_EQ(ran.object().value(u"message"_s).toString(), u"Ran \"Send Workspace Updates & Alerts\" on #studio."_s);
    // Tried while the connector is connected, so the refusal can come only from the member's read
    // right.
    EXPECT_EQ(execute(u"slack"_s, reader.idToken).status, 403);
}
