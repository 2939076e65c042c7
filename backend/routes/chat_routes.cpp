/*
 * Serves the chat's conversations and messages, the actions a reply proposes, connector calls and
 * batches of posts. A message takes two steps: a worker reads posts and searches passages, then
 * the answer is written in one transaction and its events are streamed. A reply is either text
 * sent in pieces or a draft post that waits as a pending action until a second request confirms or
 * cancels it. Incognito turns share this path but keep their actions in a memory store that the
 * message, confirm and cancel handlers share.
 */
#include "routes/routes.h"

#include "clock.h"
#include "generate/post_text.h"
#include "http/event_stream.h"
#include "http/http_error.h"
#include "http/router.h"
#include "http/worker_pool.h"
#include "jobs/job_engine.h"
#include "rag/chat_answer.h"
#include "rag/chat_extras.h"
#include "rag/chat_reply.h"
#include "rag/chunking.h"
#include "routes/knowledge_fields.h"
#include "routes/knowledge_search.h"
#include "routes/post_fields.h"
#include "routes/workspace_access.h"
#include "server_context.h"
#include "store/connector_store.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"
#include "store/stored_values.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using knowledge_fields::checkedTitle;
using knowledge_fields::requireText;
using knowledge_fields::workspaceOfBody;
using knowledge_fields::workspaceOfQuery;

// Handed to searchKnowledge() as the number of passages an answer may draw on.
constexpr int chatPassages = 3;
// Length of the longer excerpt in a citation; its snippet is cut at 240 characters of the same
// passage.
constexpr qsizetype citationExcerpt = 600;
constexpr qsizetype maxAttachmentBytes = 7 * 1024 * 1024;
// Serves both as the default title and as the mark of a conversation nobody has named:
// answerMessage() replaces only this exact text.
const QString newConversationTitle = u"New conversation"_s;

// The workspace's posts and drafts as passages too, unless the message names its documents:
// a question about what was written is answered from it.
void addPostChunks(QList<rag::Chunk> &chunks, QHash<QString, QString> &kinds, const QJsonArray &posts)
{
    for (const auto &value : posts) {
        const auto post = value.toObject();
        // "text" steps in only when "content" is missing or not a string; an empty "content" stays
        // empty and the post is skipped below.
        const auto text = post.value(u"content"_s).toString(post.value(u"text"_s).toString());
        const auto id = post.value(u"id"_s).toString();
        // The id has to be there because it becomes the document id of the passages and the key
        // under which their kind is found.
        if (text.trimmed().isEmpty() || id.isEmpty())
            continue;
        const bool draft = post.value(u"status"_s).toString() == u"draft"_s;
        const auto title = post.value(u"title"_s).toString(draft ? u"Draft"_s : u"Post"_s);
        // One post can yield several passages. They share the post's id, which later lets them
        // count as one source in the citations.
        chunks.append(rag::chunkDocument(id, title, text));
        kinds.insert(id, draft ? u"draft"_s : u"post"_s);
    }
}

// Text files attached to the message as passages of their own.
void addAttachmentChunks(QList<rag::Chunk> &chunks, QHash<QString, QString> &kinds, const QJsonArray &attachments)
{
    // Counts only the files that are taken: with an image first and a text file second, the text
    // file becomes "attachment:1".
    int number = 0;
    for (const auto &value : attachments) {
        const auto file = value.toObject();
        const auto type = file.value(u"content_type"_s).toString();
        // A "text/" type matches by its beginning, so "text/plain; charset=utf-8" passes; the two
        // application types must match exactly.
        const bool textual = type.startsWith(u"text/"_s) || type == u"application/json"_s || type == u"application/csv"_s;
        const auto data = file.value(u"data_b64"_s).toString();
        if (!textual || data.isEmpty())
            continue;
        // Strict decoding: one invalid character drops the whole file, where lenient decoding
        // would pass on garbled text as a source.
        const auto decoded = QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        const auto id = u"attachment:%1"_s.arg(++number);
        chunks.append(rag::chunkDocument(id, file.value(u"name"_s).toString(u"Attachment"_s), QString::fromUtf8(*decoded)));
        kinds.insert(id, u"attachment"_s);
    }
}

// Builds the summary from the user's prompts alone, each shortened to a title. The count covers
// replies as well: two prompts with two replies give "4 messages. Asked about: A; B."
QString summaryOf(const QJsonArray &messages)
{
    QStringList asked;
    for (const auto &value : messages) {
        const auto message = value.toObject();
        if (message.value(u"role"_s).toString() == u"user"_s)
            asked.append(rag::titleFrom(message.value(u"content"_s).toString()));
    }
    // Without a prompt there is nothing to sum up. The callers test for the empty string and leave
    // the summary out or send null.
    if (asked.isEmpty())
        return {};
    // The number goes in first and the prompts last, so a "%1" that a user typed is not taken for
    // a placeholder.
    return u"%1 messages. Asked about: %2."_s.arg(messages.size()).arg(asked.join(u"; "_s));
}

// The action as the studio reads it: its kind under "action_type" and the parameters it shows.
QJsonObject clientAction(QJsonObject action)
{
    // The stored "type" stays in place and "action_type" is added beside it. Every type other than
    // "schedule_post" is shown as creating posts.
    const auto type = action.value(u"type"_s).toString();
    action.insert(u"action_type"_s, type == u"schedule_post"_s ? u"schedule_social_post"_s : u"create_social_posts"_s);
    // toObject() gives a copy, so the changed parameters have to be inserted into the action again
    // below.
    auto params = action.value(u"params"_s).toObject();
    // The time is repeated under a second key and the first one stays, since confirming an action
    // reads "scheduled_at".
    if (params.contains(u"scheduled_at"_s))
        params.insert(u"scheduled_time"_s, params.value(u"scheduled_at"_s));
    action.insert(u"params"_s, params);
    return action;
}

// The message is looked up together with its conversation, so an id from elsewhere ends in the
// same 404 as one that does not exist.
QJsonObject messageOrNotFound(Database &database, const QString &conversationId, const QString &messageId)
{
    auto row = ChatStore(database).message(conversationId, messageId);
    if (row.isEmpty())
        throw HttpError::notFound(u"Message not found."_s);
    return row;
}

// What an incognito chat proposed: kept in memory only and for as long as a private job's
// result, so that it can still be confirmed or cancelled while nothing of it is stored.
class HeldChatActions {
public:
    // Gives the new action the fields that the chat handlers expect of a stored one, with status
    // "pending", so they can treat both kinds alike.
    QJsonObject add(const QString &workspaceId, const QString &conversationId, const QString &uid, const QString &type,
                    const QJsonObject &params, const QDateTime &now)
    {
        // Old entries are cleared whenever a new one arrives, which keeps the store from growing
        // as long as it is in use.
        forgetExpired(now);
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QJsonObject action{{u"id"_s, id},
                                 {u"workspace_id"_s, workspaceId},
                                 {u"conversation_id"_s, conversationId},
                                 {u"type"_s, type},
                                 {u"params"_s, params},
                                 {u"status"_s, u"pending"_s},
                                 {u"result"_s, QJsonObject()},
                                 {u"created_at"_s, stored::isoText(now)},
                                 {u"updated_at"_s, stored::isoText(now)}};
        // The owner and the creation time are kept beside the action: the first decides who may
        // see it, the second when it is dropped.
        _actions.insert(id, Held{uid, now, action});
        return action;
    }
    // The member's action in the workspace, or an empty object.
    QJsonObject actionOf(const QString &workspaceId, const QString &actionId, const QString &uid, const QDateTime &now)
    {
        // Clearing first means that an expired action cannot be found, even if nothing else has
        // touched the store since.
        forgetExpired(now);
        const auto held = _actions.constFind(actionId);
        // An unknown id, another member's action and one from another workspace all give the same
        // empty object, so a caller cannot tell them apart.
        if (held == _actions.constEnd() || held->uid != uid
            || held->action.value(u"workspace_id"_s).toString() != workspaceId)
            return {};
        return held->action;
    }
    // Moves a pending action to its final status; false when it was not one.
    bool resolve(const QString &actionId, const QString &status, const QJsonObject &result, const QDateTime &now)
    {
        // Neither owner nor age is tested here. Callers go through actionOf() first, which does
        // both.
        const auto held = _actions.find(actionId);
        if (held == _actions.end() || held->action.value(u"status"_s).toString() != u"pending"_s)
            return false;
        // The entry stays in the store after it is resolved, so a second attempt can be told that
        // the action is settled instead of that it does not exist. Its age still counts from its
        // creation.
        held->action.insert(u"status"_s, status);
        held->action.insert(u"result"_s, result);
        held->action.insert(u"updated_at"_s, stored::isoText(now));
        return true;
    }

private:
    struct Held {
        QString uid;
        QDateTime created;
        QJsonObject action;
    };
    // There is no timer behind this; it runs at the start of add() and actionOf(). An entry whose
    // age equals the lifetime is already gone.
    void forgetExpired(const QDateTime &now)
    {
        _actions.removeIf([&](QHash<QString, Held>::iterator it) {
            return it->created.msecsTo(now) >= std::chrono::milliseconds(jobs::JobEngine::privateContentLifetime).count();
        });
    }
    QHash<QString, Held> _actions;
};

// What answerMessage() hands to streamTurn(): the events in the order they are to be sent, and the
// reply to shorten if the client leaves.
struct ChatTurn {
    QList<QJsonObject> events{};
    QString replyId{};  // the stored reply that the "token" events spell out; empty when none do
};

// What a reply reads beyond the conversation, read off the request thread.
struct TurnReads {
    KnowledgeSearch search{};
    QJsonArray posts{};
};

// Does its reading through the connection it is given and writes nothing, so it can run on a
// worker before the turn's transaction begins.
TurnReads readForTurn(Database &reader, const QString &workspace, const QJsonObject &body)
{
    QStringList targets;
    for (const auto &value : body.value(u"target_document_ids"_s).toArray())
        targets.append(value.toString());
    // A refinement instruction is split off so that the search sees only the question.
    // answerMessage() splits the same text again to get both parts.
    const auto message = rag::splitInstruction(body.value(u"message"_s).toString()).first;
    // The list has two uses: it feeds the passages here, and it goes along in the result for
    // composeRichReply().
    auto posts = PostStore(reader).list(workspace);
    ExtraPassages extra;
    // Documents named by the message restrict the passages to them, but the posts are still
    // returned for the reply.
    if (targets.isEmpty())
        addPostChunks(extra.chunks, extra.sourceTypes, posts);
    // Attachments are added whether or not documents are named, since they came with this very
    // message.
    addAttachmentChunks(extra.chunks, extra.sourceTypes, body.value(u"attachments"_s).toArray());
    return {searchKnowledge(reader, workspace, targets, message, chatPassages, extra), std::move(posts)};
}

// Answers one message: stores the prompt (unless a reply is being regenerated, which rewrites
// that reply in place) and the reply, and gives the events that tell it. An incognito turn is
// answered alike but leaves nothing of itself in the conversation.
ChatTurn answerMessage(ServerContext &context, const QString &workspace, const QString &uid,
                       const QJsonObject &conversation, const QJsonObject &body, const TurnReads &reads,
                       bool incognito, HeldChatActions &held)
{
    // A regenerated prompt carries how the new reply should read; the question itself is the rest.
    const auto [message, instruction] = rag::splitInstruction(requireText(body, u"message"_s, u"A message is required."_s));
    const auto conversationId = conversation.value(u"id"_s).toString();
    // One time for the whole turn: the new title, the prompt, the reply and the action all carry
    // it, and phrases about time in the message are read against it.
    const auto now = context.clock.now();
    QStringList targets;
    for (const auto &value : body.value(u"target_document_ids"_s).toArray())
        targets.append(value.toString());
    // Lower-cased so that the spelling of a command does not matter. An empty command leaves the
    // way open to a post request further down.
    const auto command = body.value(u"command"_s).toString().toLower();
    const auto regenerate = body.value(u"regenerate"_s).toString();
    const auto branchFrom = body.value(u"branch_from"_s).toString();

    ChatStore chat(context.database);
    // The id must belong to a reply of this conversation. Testing it before anything is written
    // keeps a prompt from being overwritten with reply text.
    if (!regenerate.isEmpty()) {
        if (messageOrNotFound(context.database, conversationId, regenerate).value(u"role"_s).toString() != u"assistant"_s)
            throw HttpError::unprocessable(u"Only a reply can be regenerated."_s);
    }
    // Cutting the branch happens inside the caller's transaction, so the old messages are lost
    // only if the new answer is committed too.
    if (!branchFrom.isEmpty()) {
        if (messageOrNotFound(context.database, conversationId, branchFrom).value(u"role"_s).toString() != u"user"_s)
            throw HttpError::unprocessable(u"A branch starts at a prompt."_s);
        // An edited prompt replaces its old branch.
        ChatStore(context.database).removeMessagesFrom(conversationId, branchFrom);
    }

    ChatTurn turn;
    // Stored with the prompt, so a reloaded conversation still shows which files, command and
    // documents went with it.
    QJsonObject userExtra;
    if (body.value(u"attachments"_s).isArray())
        userExtra.insert(u"attachments"_s, body.value(u"attachments"_s));
    if (!command.isEmpty())
        userExtra.insert(u"command"_s, command);
    if (!targets.isEmpty())
        userExtra.insert(u"target_document_ids"_s, QJsonArray::fromStringList(targets));

    // Read after a branch has been cut and before the prompt is added: removed messages no longer
    // count, and the first prompt still finds zero.
    const int count = ChatStore(context.database).conversation(workspace, uid, conversationId).value(u"message_count"_s).toInt();
    // Only the first prompt names a conversation, and only while it has the default title; a title
    // the user chose stays. An incognito turn must not leave its subject behind in the title.
    if (!incognito && count == 0 && conversation.value(u"title"_s).toString() == newConversationTitle) {
        const auto title = rag::titleFrom(message);
        chat.renameConversation(conversationId, title, now);
        // Goes out as the first event, so the studio can show the new name before the reply
        // arrives.
        turn.events.append({{u"type"_s, u"title"_s}, {u"title"_s, title}});
    }

    const auto &hits = reads.search.hits;
    const auto &kinds = reads.search.sourceTypes;
    // The first hit is taken as the best one. The lower bound avoids a division by zero when its
    // score is 0, and scores of 0.8 and 0.2 give similarities of 1.0 and 0.25.
    const double best = hits.isEmpty() ? 0 : std::max(hits.first().score, 1e-9);
    QJsonArray citations;
    QStringList cited;
    // Each document is cited once, by the first of its passages in the list: three hits from two
    // documents make two citations. The reply itself still draws on all hits.
    for (const auto &hit : hits) {
        if (cited.contains(hit.chunk.documentId))
            continue;
        cited.append(hit.chunk.documentId);
        citations.append(QJsonObject{{u"document_id"_s, hit.chunk.documentId},
                                     {u"title"_s, hit.chunk.title},
                                     {u"source_type"_s, kinds.value(hit.chunk.documentId)},
                                     {u"snippet"_s, hit.chunk.text.left(240)},
                                     {u"content"_s, hit.chunk.text.left(citationExcerpt)},
                                     {u"score"_s, hit.score},
                                     // Relative to the best passage of this answer.
                                     {u"similarity"_s, std::clamp(hit.score / best, 0.0, 1.0)}});
    }
    // Sent even when nothing was found, with "used_kb" false and an empty list, so the client need
    // not guess whether sources are still to come.
    turn.events.append({{u"type"_s, u"citations"_s}, {u"used_kb"_s, !hits.isEmpty()}, {u"citations"_s, citations}});

    // Read on this side of the search, so the reply uses the brand as it is now. Drafts and rich
    // replies each build their own brand type from this one record.
    const auto workspaceRecord = WorkspaceStore(context.database).getFor(workspace, uid);
    const auto brand = rag::BrandContext::fromWorkspace(workspaceRecord);
    // Stays empty when a reply is regenerated, since its prompt is already stored, and in an
    // incognito turn, which stores none.
    QString userId;
    if (regenerate.isEmpty() && !incognito)
        userId = chat.addMessage(conversationId, u"user"_s, message, userExtra, now);

    QString reply;
    // Stored beside the reply's text, so that reopening the conversation shows the same sources as
    // the live stream.
    QJsonObject replyData{{u"citations"_s, citations}, {u"used_kb"_s, !hits.isEmpty()}};
    std::optional<QJsonObject> pendingAction;
    // "Write ten post ideas" asks for a list, not for one post to confirm.
    const auto ask = command.isEmpty() && !rag::writingAskIn(message) ? rag::postRequestIn(message, now) : std::nullopt;
    // Reached only without an explicit command. The drafted post is not saved as a post yet; it
    // waits in an action until the user confirms it.
    if (ask) {
        // A regenerated draft takes the chosen refinement ("Make punchier" …) like any reply.
        const auto content = rag::applyInstruction(post_text::generate(ask->topic, ask->platform,
                                                                        post_text::Brand::fromWorkspace(workspaceRecord),
                                                                        {}, rag::factsFor(hits, ask->topic)),
                                                    instruction);
        // The confirm route builds the post from these parameters, so the text the user saw is the
        // text that gets saved.
        QJsonObject params{{u"platform"_s, ask->platform}, {u"content"_s, content}, {u"topic"_s, ask->topic}};
        // The key is there only if a time was asked for. Its mere presence later decides between
        // "scheduled" and "draft".
        if (ask->scheduledAt)
            params.insert(u"scheduled_at"_s, ask->scheduledAt->toString(Qt::ISODateWithMs));
        // Both branches yield an action with an id and status: the memory store returns it
        // directly, the database creates a row and reads it back. Only then are the studio's own
        // names added.
        pendingAction = clientAction(incognito ? held.add(workspace, conversationId, uid, ask->type, params, now)
                                               : chat.action(workspace, chat.createAction(workspace, conversationId, uid,
                                                                                          ask->type, params, now)));
        // "an Instagram post", "an X (Twitter) post", "a LinkedIn post".
        const auto name = post_text::platformName(ask->platform);
        const QString post = (QStringView(u"AEIOUX").contains(name.front()) ? u"an "_s : u"a "_s) + name + u" post"_s;
        // With a time the text speaks of scheduling, without one of saving a draft, which matches
        // the status the confirm route will give the post.
        reply = ask->scheduledAt
            ? u"I drafted %1 and can schedule it for %2 UTC. Confirm to add it to your calendar."_s.arg(
                  post, ask->scheduledAt->toString(u"yyyy-MM-dd HH:mm"_s))
            : u"I drafted %1. Confirm to save it as a draft."_s.arg(post);
        // The stored copy is mainly there for its id: messagesWithActions() uses it to fetch the
        // action's current state.
        replyData.insert(u"action"_s, *pendingAction);
    } else {
        // The limit is applied before storing and splitting, so the saved reply and the streamed
        // pieces are the same text.
        reply = rag::limitedReply(rag::composeRichReply(message, command, hits, brand, reads.posts, instruction));
    }

    // Remains empty in an incognito turn, which tells the client and streamTurn() that no stored
    // reply exists.
    QString replyId;
    if (!incognito) {
        // Regenerating keeps the reply's id and its place in the conversation; only its text and
        // data are replaced.
        replyId = regenerate;
        if (regenerate.isEmpty())
            replyId = chat.addMessage(conversationId, u"assistant"_s, reply, replyData, now);
        else
            ChatStore(context.database).replaceMessage(regenerate, reply, replyData);
    }

    // The ids go first: a studio that stops the reply early can still edit, branch or regenerate it.
    turn.events.append({{u"type"_s, u"saved"_s}, {u"user_message_id"_s, userId}, {u"message_id"_s, replyId}});
    // A proposal goes out whole in one event. turn.replyId stays empty then, so a client that
    // leaves early does not cause the stored text to be cut.
    if (pendingAction) {
        turn.events.append({{u"type"_s, u"action_pending"_s}, {u"message"_s, reply}, {u"action"_s, *pendingAction}});
    } else {
        for (const auto &piece : rag::tokenPieces(reply))
            turn.events.append({{u"type"_s, u"token"_s}, {u"text"_s, piece}});
        // Set only for text sent in pieces. In an incognito turn the id is empty anyway, so
        // nothing is written back.
        turn.replyId = replyId;
    }
    turn.events.append({{u"type"_s, u"done"_s}});
    return turn;
}

// Writes the turn's events, one every `pace` when paced (the local backend's walk setting).
// A client that leaves before the end stopped the reply: the history keeps what it was sent.
void streamTurn(ServerContext &context, EventStream *stream, const ChatTurn &turn, std::chrono::milliseconds pace)
{
    // Shared by the sender, the timer and the handler for a client that leaves, which may all run
    // after this function has returned; hence the shared pointer.
    struct Progress {
        qsizetype next = 0;
        QString sent;
        bool finished = false;
    };
    auto progress = std::make_shared<Progress>();
    // Copies the event list into the lambda, because the turn is only a reference to the caller's
    // local object and sending goes on later.
    const auto sendOne = [stream, progress, events = turn.events] {
        const QJsonObject &event = events.at(progress->next++);
        // Only token texts are collected. Joined together they are the part of the reply that was
        // sent, which is what the history keeps after a stop.
        if (event.value(u"type"_s).toString() == u"token"_s)
            progress->sent += event.value(u"text"_s).toString();
        stream->sendJson({}, event);
        // "finished" is set before the stream is closed, so a clientGone signal from then on
        // cannot overwrite the complete reply.
        if (progress->next == events.size()) {
            progress->finished = true;
            stream->close();
        }
    };
    // Connected before the first event is sent, so even a client that leaves at once is noticed.
    // It then has no token yet, and the placeholder text is stored in place of the full reply.
    if (!turn.replyId.isEmpty()) {
        QObject::connect(stream, &EventStream::clientGone, stream, [&context, progress, replyId = turn.replyId] {
            if (progress->finished)
                return;
            ChatStore(context.database)
                .setMessageContent(replyId, progress->sent.isEmpty() ? u"*(Generation stopped)*"_s : progress->sent);
        });
    }
    // Sending reads the list by index, so an empty one has to be dealt with before the first call.
    if (turn.events.isEmpty()) {
        stream->close();
        return;
    }
    // Without a pace the events still wait for the event loop's next round, so the first is sent
    // after this call has returned. The loop tests the stream before each event and stops when the
    // client has left.
    if (pace <= std::chrono::milliseconds::zero()) {
        QTimer::singleShot(0, stream, [stream, progress, sendOne] {
            while (stream->isOpen() && !progress->finished)
                sendOne();
        });
        return;
    }
    // The stream is the timer's parent, so both end together and no tick can reach a deleted
    // stream.
    auto *timer = new QTimer(stream);
    timer->setInterval(pace);
    // One event per tick, the first after one full interval. Ticks after the last event or after a
    // closed connection do nothing.
    QObject::connect(timer, &QTimer::timeout, stream, [stream, progress, sendOne] {
        if (stream->isOpen() && !progress->finished)
            sendOne();
    });
    timer->start();
}

// Milliseconds between the frames of a streamed reply; 0 (the default) sends them at once.
std::chrono::milliseconds chatStreamPace()
{
    // An unset variable or one that is not a number leaves ok false and gives 0. Numbers are held
    // between 0 and 2000: 5000 becomes 2000 and -5 becomes 0.
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("VANTREL_CHAT_STREAM_PACE_MS", &ok);
    return std::chrono::milliseconds(ok ? std::clamp(ms, 0, 2000) : 0);
}

// The lookup takes workspace, member and id together, so a conversation of somebody else is
// answered like one that does not exist. Handlers call it before using store methods that take
// only the id.
QJsonObject conversationOrNotFound(ServerContext &context, const QString &workspace, const QString &uid, const QString &id)
{
    auto conversation = ChatStore(context.database).conversation(workspace, uid, id);
    if (conversation.isEmpty())
        throw HttpError::notFound(u"Conversation not found."_s);
    return conversation;
}

// The stored messages with the current state of their actions: a reloaded conversation can
// still confirm or cancel what is pending and shows what was resolved.
QJsonArray messagesWithActions(ServerContext &context, const QString &workspace, const QString &conversationId)
{
    ChatStore chat(context.database);
    QJsonArray out;
    for (const auto &value : chat.messages(conversationId)) {
        auto message = value.toObject();
        // The action saved with the message shows how things stood when the reply was written, so
        // only its id is used to look up the present state.
        const auto stored = message.value(u"action"_s).toObject();
        if (!stored.isEmpty()) {
            const auto current = chat.action(workspace, stored.value(u"id"_s).toString());
            // If the action can no longer be found, the message keeps its saved copy and gets no
            // status.
            if (!current.isEmpty()) {
                message.insert(u"action"_s, clientAction(current));
                message.insert(u"action_status"_s, current.value(u"status"_s));
                // The id is offered for deciding only while the action is pending; a resolved one
                // brings its status alone.
                if (current.value(u"status"_s).toString() == u"pending"_s)
                    message.insert(u"pending_action_id"_s, current.value(u"id"_s));
            }
        }
        out.append(message);
    }
    return out;
}

// Connector ids of the studio and the services under which their links are kept.
QString serviceOfConnector(const QString &connector)
{
    // Built once on the first call. Several connectors have two accepted names that lead to the
    // same service, such as "google_drive" and "gdrive".
    static const QHash<QString, QString> services = {
        {u"notion"_s, u"notion"_s},   {u"google_drive"_s, u"gdrive"_s},       {u"gdrive"_s, u"gdrive"_s},
        {u"google_sheets"_s, u"gsheets"_s}, {u"gsheets"_s, u"gsheets"_s}, {u"google_calendar"_s, u"gcalendar"_s},
        {u"gcalendar"_s, u"gcalendar"_s},   {u"calendly"_s, u"calendly"_s}, {u"slack"_s, u"slack"_s},
        {u"zapier"_s, u"zapier"_s},   {u"canva"_s, u"canva"_s},           {u"figma"_s, u"figma"_s},
    };
    // Case and hyphens do not matter: "Google-Drive" becomes "google_drive" and gives "gdrive". An
    // unknown name gives an empty string, which the execute route turns into a 404.
    return services.value(connector.toLower().replace(u'-', u'_'));
}

} // namespace

void registerChatRoutes(Router &router, ServerContext &context)
{
    // The message, confirm and cancel handlers each hold a share of this store, so it lives as
    // long as the routes do and all three see the same actions.
    auto held = std::make_shared<HeldChatActions>();
    router.get(u"/chat/conversations"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        auto list = ChatStore(context.database).conversations(workspace, request.user().uid);
        // The list shows the memory marker and the last activity of each conversation.
        QJsonArray out;
        for (const auto &value : list) {
            auto conversation = value.toObject();
            // The messages are loaded once per conversation and serve both the summary and the
            // time of the last activity.
            const auto messages = ChatStore(context.database).messages(conversation.value(u"id"_s).toString());
            const auto summary = summaryOf(messages);
            if (!summary.isEmpty())
                conversation.insert(u"conversation_summary"_s, summary);
            // A conversation without messages gets no such key, so the client can tell it from one
            // that has been used.
            if (!messages.isEmpty())
                conversation.insert(u"last_message_at"_s, messages.last().toObject().value(u"created_at"_s));
            out.append(conversation);
        }
        return Response::json(QJsonObject{{u"conversations"_s, out}});
    }, WorkspaceIn::Query));

    const BodyFields newConversationBody{field::name(u"workspace_id"_s).required(), field::name(u"title"_s)};
    router.post(u"/chat/conversations"_s, newConversationBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        // The fallback is the text answerMessage() looks for, so a conversation left with it is
        // named after its first prompt.
        const auto title = checkedTitle(body.value(u"title"_s).toString(), newConversationTitle);
        ChatStore chat(context.database);
        const auto id = chat.createConversation(workspace, uid, title, context.clock.now());
        return Response::json(chat.conversation(workspace, uid, id));
    }, WorkspaceIn::Body));

    const BodyFields renameConversationBody{field::name(u"workspace_id"_s).required(), field::name(u"title"_s).required()};
    router.patch(u"/chat/conversations/{id}"_s, renameConversationBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        // Called for its 404 alone. The rename below takes just the id and would not ask whose
        // conversation it is.
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        const auto title = checkedTitle(requireText(body, u"title"_s, u"A title is required."_s), {});
        ChatStore chat(context.database);
        chat.renameConversation(request.param(u"id"_s), title, context.clock.now());
        return Response::json(chat.conversation(workspace, uid, request.param(u"id"_s)));
    }, WorkspaceIn::Body));

    router.del(u"/chat/conversations/{id}"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        // Has to come before the removal, which is given no member or workspace to check against.
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        ChatStore(context.database).removeConversation(request.param(u"id"_s));
        return Response::json(QJsonObject{{u"deleted"_s, true}});
    }, WorkspaceIn::Query));

    router.get(u"/chat/conversations/{id}/messages"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        return Response::json(QJsonObject{{u"messages"_s, messagesWithActions(context, workspace, request.param(u"id"_s))}});
    }, WorkspaceIn::Query));

    // What the studio remembers of a message between visits: the user's rating and what became
    // of its brand proposal.
    const BodyFields messageChangeBody{field::name(u"workspace_id"_s).required(), field::number(u"feedback"_s),
                                       field::name(u"brand_proposal_status"_s)};
    router.patch(u"/chat/conversations/{id}/messages/{message}"_s, messageChangeBody, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        const auto conversationId = request.param(u"id"_s);
        conversationOrNotFound(context, workspace, uid, conversationId);
        // Looked up within the conversation just checked, so a message id from another
        // conversation cannot be changed through this one.
        const auto row = messageOrNotFound(context.database, conversationId, request.param(u"message"_s));
        // Starts from all the data the message has. The store replaces the data as a whole, so
        // citations or an action would be lost if only the changed keys were written.
        auto data = row.value(u"data"_s).toObject();
        if (body.contains(u"feedback"_s)) {
            const auto value = body.value(u"feedback"_s);
            // toInt() returns the default 2 for anything that is not a whole number, and 2 is out
            // of range: 0.5 is refused this way, and the text "1" by the type test.
            const int rating = value.toInt(2);
            if (!value.isDouble() || value.toDouble() != rating || rating < -1 || rating > 1)
                throw HttpError::unprocessable(u"feedback must be 1, -1 or 0."_s);
            // A rating of 0 takes the feedback back, so the key is removed instead of stored as a
            // third kind of opinion.
            if (rating == 0)
                data.remove(u"feedback"_s);
            else
                data.insert(u"feedback"_s, rating);
        }
        // A bad status throws before anything is written, so a rating sent in the same request is
        // not saved either.
        if (body.contains(u"brand_proposal_status"_s)) {
            const auto status = body.value(u"brand_proposal_status"_s).toString();
            if (status != u"applied"_s && status != u"dismissed"_s)
                throw HttpError::unprocessable(u"brand_proposal_status must be \"applied\" or \"dismissed\"."_s);
            if (row.value(u"role"_s).toString() != u"assistant"_s)
                throw HttpError::unprocessable(u"Only a reply carries a brand proposal."_s);
            data.insert(u"brand_proposal_status"_s, status);
        }
        // The text is passed along unchanged, since the store method replaces text and data
        // together.
        ChatStore(context.database).replaceMessage(row.value(u"id"_s).toString(), row.value(u"content"_s).toString(), data);
        auto out = data;
        out.insert(u"id"_s, row.value(u"id"_s));
        return Response::json(out);
    }, WorkspaceIn::Body));

    router.get(u"/chat/conversations/{id}/summary"_s, withWorkspaceRight(context.database, Need::Read, [&context](RequestContext &request) {
        const auto workspace = workspaceOfQuery(request);
        const auto uid = request.user().uid;
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        const auto summary = summaryOf(ChatStore(context.database).messages(request.param(u"id"_s)));
        // An empty summary becomes null, so the client can tell "nothing asked yet" from a text.
        return Response::json(QJsonObject{{u"summary"_s, summary.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(summary)}});
    }, WorkspaceIn::Query));

    // The studio stages at most 5 MB of files per message; in Base64 that is under 7 MB.
    const BodyFields messagesBody{{field::name(u"workspace_id"_s).required(),
                                   field::text(u"message"_s).required(),
                                   field::list(u"target_document_ids"_s, 10'000),
                                   field::list(u"attachments"_s, maxAttachmentBytes),
                                   field::name(u"command"_s),
                                   field::name(u"branch_from"_s),
                                   field::name(u"regenerate"_s)},
                                  maxAttachmentBytes + limits::jsonBody};
    // Read once while the routes are registered; a change of the variable takes effect only after
    // a restart.
    const auto pace = chatStreamPace();
    router.post(u"/chat/conversations/{id}/messages"_s, messagesBody, withWorkspaceRight(context.database, Need::Read, [&context, pace, held](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        conversationOrNotFound(context, workspace, uid, request.param(u"id"_s));
        // Tests whether the keys are present, not their values, so sending both is refused even if
        // one is empty. One would delete messages while the other rewrites a reply in place.
        if (body.contains(u"branch_from"_s) && body.contains(u"regenerate"_s))
            throw HttpError::unprocessable(u"A message either branches or regenerates."_s);
        // answerMessage() makes the same check, but here a blank message fails before a worker
        // spends time on the search.
        requireText(body, u"message"_s, u"A message is required."_s);
        // Searching the documents is the slow part; the reply is written once it is done.
        return continueOffThread(
            request, context.workers,
            [access = context.database.readAccess(), workspace, body] {
                // The worker opens a reader of its own from the access object it was given and
                // does not touch context.database.
                const auto reader = access.open();
                return readForTurn(*reader, workspace, body);
            },
            [&context, pace, held, workspace, uid, body, id = request.param(u"id"_s),
             incognito = request.privacy().incognito](const TurnReads &reads, Responder &connection) {
                // Things may have changed while the documents were searched.
                requireWorkspaceAccess(context.database, workspace, uid, Need::Read);
                // Fetched again because the conversation may have been deleted or renamed during
                // the search; the fresh title also decides whether it still needs a name.
                const auto conversation = conversationOrNotFound(context, workspace, uid, id);
                ChatTurn turn;
                {
                    // The cut branch, the title, the prompt, the action and the reply belong
                    // together. If answerMessage() throws, commit() is not reached and the events
                    // are not sent.
                    Database::Transaction transaction(context.database);
                    turn = answerMessage(context, workspace, uid, conversation, body, reads, incognito, *held);
                    transaction.commit();
                }
                // Streaming starts after the commit, so the ids it sends already stand for stored
                // rows, and a slow client does not hold the transaction open.
                streamTurn(context, EventStream::open(std::move(connection)), turn, pace);
            });
    }, WorkspaceIn::Body));

    const BodyFields confirmBody{field::name(u"workspace_id"_s).required()};
    // Confirming creates a post, hence the write right, whereas chatting and cancelling ask only
    // for the read right.
    router.post(u"/chat/actions/{id}/confirm"_s, confirmBody, withWorkspaceRight(context.database, Need::Write, [&context, held](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        ChatStore chat(context.database);
        // Only the member it was proposed to decides on it; another's looks like none at all.
        const auto id = request.param(u"id"_s);
        // The memory store is asked first and the database second. inMemory then decides which of
        // the two must record the outcome.
        auto action = held->actionOf(workspace, id, uid, context.clock.now());
        const bool inMemory = !action.isEmpty();
        if (!inMemory)
            action = chat.actionOf(workspace, id, uid);
        if (action.isEmpty())
            throw HttpError::notFound(u"Action not found."_s);
        // Catches the usual case, such as a second click on the button, before a post is created,
        // and names the status it already has.
        if (action.value(u"status"_s).toString() != u"pending"_s)
            throw HttpError::conflict(u"This action was already %1."_s.arg(action.value(u"status"_s).toString()));
        const auto params = action.value(u"params"_s).toObject();
        // Only these fields reach the post; the topic in the parameters served the draft alone.
        // With a "scheduled_at" the post is scheduled, without one it is a draft.
        QJsonObject fields{{u"platform"_s, params.value(u"platform"_s)}, {u"content"_s, params.value(u"content"_s)},
                           {u"status"_s, params.contains(u"scheduled_at"_s) ? u"scheduled"_s : u"draft"_s}};
        if (params.contains(u"scheduled_at"_s))
            fields.insert(u"scheduled_at"_s, params.value(u"scheduled_at"_s));
        // Post and resolved status belong in one transaction: if the action turns out to be
        // resolved already, the exception skips the commit and the new post does not remain.
        Database::Transaction transaction(context.database);
        PostStore posts(context.database);
        const auto postId = posts.create(workspace, uid, fields, context.clock.now());
        const auto post = posts.get(postId);
        // Recorded as the action's result, which ties the settled proposal to the post it became.
        const QJsonObject made{{u"post_id"_s, postId}};
        const bool resolved = inMemory ? held->resolve(id, u"completed"_s, made, context.clock.now())
                                       : chat.resolveAction(id, u"completed"_s, made, context.clock.now());
        if (!resolved)
            throw HttpError::conflict(u"This action was already resolved."_s);
        transaction.commit();
        // The single post is wrapped in a list, with an empty set of citations, beside the plain
        // "post" that the answer also carries.
        const QJsonObject result{{u"platform"_s, params.value(u"platform"_s)}, {u"posts"_s, QJsonArray{post}},
                                 {u"used_kb"_s, false}, {u"citations"_s, QJsonArray{}}};
        const auto now = context.clock.now();
        return Response::json(QJsonObject{{u"status"_s, u"completed"_s},
                                          {u"action"_s, clientAction(inMemory ? held->actionOf(workspace, id, uid, now)
                                                                              : chat.action(workspace, id))},
                                          {u"post"_s, post},
                                          {u"result"_s, result}});
    }, WorkspaceIn::Body));

    const BodyFields cancelBody{field::name(u"workspace_id"_s).required()};
    // Nothing is created here, so resolving the action is the only write and needs no transaction
    // around it.
    router.post(u"/chat/actions/{id}/cancel"_s, cancelBody, withWorkspaceRight(context.database, Need::Read, [&context, held](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        ChatStore chat(context.database);
        const auto id = request.param(u"id"_s);
        auto action = held->actionOf(workspace, id, uid, context.clock.now());
        const bool inMemory = !action.isEmpty();
        if (!inMemory)
            action = chat.actionOf(workspace, id, uid);
        if (action.isEmpty())
            throw HttpError::notFound(u"Action not found."_s);
        // There is no earlier test of the status as in the confirm route: resolving succeeds only
        // for a pending action, and a failure becomes the 409 below.
        const bool resolved = inMemory ? held->resolve(id, u"cancelled"_s, {}, context.clock.now())
                                       : chat.resolveAction(id, u"cancelled"_s, {}, context.clock.now());
        if (!resolved)
            throw HttpError::conflict(u"This action was already %1."_s.arg(action.value(u"status"_s).toString()));
        return Response::json(QJsonObject{{u"status"_s, u"cancelled"_s}});
    }, WorkspaceIn::Body));

    const BodyFields executeBody{field::name(u"action"_s), field::object(u"params"_s)};
    router.post(u"/workspaces/{workspace}/connectors/{connector}/execute"_s, executeBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) -> Response {
        const auto workspace = request.param(u"workspace"_s);
        const auto body = request.jsonObject();
        const auto connector = request.param(u"connector"_s);
        const auto service = serviceOfConnector(connector);
        if (service.isEmpty())
            throw HttpError::notFound(u"Connector \"%1\" is not available."_s.arg(connector));
        ConnectorStore store(context.database);
        // The link is kept under the service's name, not under the id in the address, so both
        // names of a connector find the same link.
        const auto link = store.link(workspace, service);
        // A known connector without a link is a conflict with the workspace's state, unlike an
        // unknown one, which was a 404 above.
        if (!link)
            throw HttpError::conflict(u"%1 is not connected to this workspace."_s.arg(connector));
        store.touch(workspace, service, stored::isoText(context.clock.now()));
        const auto account = link->data.value(u"account_name"_s).toString();
        const auto action = body.value(u"action"_s).toString().trimmed();
        return Response::json(QJsonObject{
            {u"status"_s, u"completed"_s},
            {u"message"_s, u"Ran \"%1\"%2."_s.arg(action.isEmpty() ? u"the action"_s : action,
                                                   account.isEmpty() ? QString() : u" on "_s + account)}});
    }));

    // Each element of the list is described by the post fields. The body may be 4096 bytes larger
    // than the list to leave room for the workspace id and the surrounding JSON.
    const BodyFields batchBody{{field::name(u"workspace_id"_s).required(),
                                field::list(u"posts"_s, limits::jsonBody).of(postFields(false)).required()},
                               limits::jsonBody + 4096};
    router.post(u"/social-posts/batch-create"_s, batchBody, withWorkspaceRight(context.database, Need::Write, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto workspace = workspaceOfBody(body);
        const auto uid = request.user().uid;
        const auto posts = body.value(u"posts"_s);
        // An empty list is refused instead of being answered with zero created posts.
        if (!posts.isArray() || posts.toArray().isEmpty())
            throw HttpError::unprocessable(u"posts must be a non-empty list."_s);
        // All posts are checked before any is written: a batch lands whole or not at all.
        for (const auto &value : posts.toArray()) {
            const auto post = value.toObject();
            // The element must be an object and its platform more than blanks; toObject() alone
            // would turn a stray number into an empty post.
            if (!value.isObject() || post.value(u"platform"_s).toString().trimmed().isEmpty())
                throw HttpError::unprocessable(u"Every post needs a platform."_s);
            // A status may be left out, but one that is given has to be among those the post store
            // knows.
            if (post.contains(u"status"_s) && !PostStore::statuses().contains(post.value(u"status"_s).toString()))
                throw HttpError::unprocessable(u"Unknown post status."_s);
        }
        // The checks above cover the input; the transaction covers a failure while writing, so
        // that posts already created do not stay behind alone.
        Database::Transaction transaction(context.database);
        PostStore store(context.database);
        QJsonArray created;
        // Each post is read back after it is created, so the answer shows the stored form, in the
        // order of the request.
        for (const auto &value : posts.toArray())
            created.append(store.get(store.create(workspace, uid, value.toObject(), context.clock.now())));
        transaction.commit();
        return Response::json(QJsonObject{{u"created"_s, created.size()}, {u"posts"_s, created}});
    }, WorkspaceIn::Body));
}

} // namespace backend
