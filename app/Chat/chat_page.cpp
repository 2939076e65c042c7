/*
 * Runs an open conversation: it loads the history, sends prompts, streams replies into the message
 * list and carries out the decisions made on cards. A prompt goes from _send, perhaps held by a
 * connector question, to dispatch, then follow and followStream, which feeds events to
 * applyStreamEvent. One reply streams at a time: `_sending` guards this, `_queue` holds what must
 * wait, and a generation number makes outdated followers stop. Coroutines look up messages again
 * by id after each wait, because the list or the page itself may have changed.
 */
#include "Chat/chat_page.h"

#include "Chat/artifact_canvas_panel.h"
#include "Chat/chat_input.h"
#include "Chat/chat_logic.h"
#include "Chat/chat_sheets.h"
#include "Chat/connector_keywords.h"
#include "Chat/message_bubble.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/rag_service.h"
#include "Services/State/connector_permission_service.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Works on copies of the ids, so the rating is still sent when the page closes meanwhile. The page
// is needed only to show a failure.
QCoro::Task<> sendRating(QPointer<ChatPage> page, QString ws, QString conversation, QString id, int rating)
{
    try {
        const QJsonObject changes{{QStringLiteral("feedback"), rating}};
        co_await RagService::updateMessage(ws, conversation, id, changes);
    } catch (const AppError &error) {
        if (page)
            showVSnackBar(page, QStringLiteral("Couldn't save your rating: ") + error.message(), SnackBarOptions{}.withIsError(true));
    }
}

// Takes charge of `content`: if the page is already gone, no sheet will take the widget over, so
// it is deleted here.
QCoro::Task<> openSheet(QPointer<ChatPage> page, QWidget *content, VSheetOptions options)
{
    if (!page) {
        delete content;
        co_return;
    }
    co_await VSheet::open(page, content, options);
}

// The route and the factory are taken by value because the coroutine can outlive the caller's
// locals.
QCoro::Task<> pushPage(QPointer<ChatPage> page, QString route, std::function<QWidget *()> make)
{
    if (page)
        co_await animations::navigateTo(page, route, make);
}

} // namespace

ChatPage::~ChatPage()
{
    // A reply still arriving stops here; nothing is sent to the backend.
    ++_streamGeneration;
    if (_streamSubscription)
        _streamSubscription->cancel();
}

// A widget can be shown many times, so `_started` limits loading to the first. The three loads run
// independently, and a slow or failed document list does not hold up the history.
void ChatPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_loadHistory(), u"ChatPage.loadHistory"_s);
    detached_task::runDetached(_loadWorkspaceDocs(), u"ChatPage.loadDocs"_s);
    // The connector gate only knows the connectors of a workspace that was looked up.
    detached_task::runDetached(_loadConnectedConnectors(), u"ChatPage.loadConnectors"_s);
}

// Runs `fn` on a later turn of the event loop. With the page as context, the call is dropped if
// the page is destroyed first.
void ChatPage::runLater(std::function<void()> fn)
{
    // Controls that start a change are often inside what the change rebuilds.
    QTimer::singleShot(0, this, std::move(fn));
}

// The pointer leads into `_messages` and is good only until the list changes. Keep the id, not the
// pointer, across an append, an erase or a co_await.
ChatMessage *ChatPage::find(const QString &id)
{
    for (ChatMessage &m : _messages) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

// Callers also use the -1 to learn whether a prompt they remember by id is still in the list.
int ChatPage::indexOf(const QString &id) const
{
    for (int i = 0; i < _messages.size(); ++i) {
        if (_messages[i].id == id)
            return i;
    }
    return -1;
}

// The skills are read when a request is built, so a change also affects prompts that are already
// held or queued, and later regenerations.
void ChatPage::setAttachedSkills(QList<WorkspaceSkill> skills)
{
    _attachedSkills = std::move(skills);
    _rebuildComposer();
}

// Reads the stored messages, cuts their cards out of the text, draws the page and then either
// sends the initial prompt or puts the focus in the input.
QCoro::Task<> ChatPage::_loadHistory()
{
    // The page can be closed during the request. The pointer then becomes null, and no member may
    // be touched after the wait without testing it.
    QPointer self = this;
    try {
        const QList<QJsonObject> stored = co_await RagService::listMessages(_workspace.id, _conversationId);
        if (!self)
            co_return;
        QList<ChatMessage> loaded;
        for (const QJsonObject &json : stored) {
            ChatMessage message = ChatMessage::fromStored(json);
            // Extraction must come before the status check below, because it sets the proposal to
            // "idle" and would overwrite a restored "applied".
            _checkAndExtractBrandProposal(message);
            _checkAndExtractAnalyticsCard(message);
            // An applied proposal stays applied: the backend keeps its outcome.
            if (message.brandProposal && json.value(u"brand_proposal_status"_s).toString() == u"applied"_s)
                message.brandProposalStatus = u"applied"_s;
            loaded << message;
        }
        _messages << loaded;
        // Searches from the newest message back, so the latest reply with a deliverable wins. It
        // is only remembered here; the canvas is not opened.
        for (auto it = _messages.crbegin(); it != _messages.crend(); ++it) {
            if (!it->isAssistant())
                continue;
            if (auto artifact = artifact_canvas_panel::detectArtifactFromMessage(it->id, it->content)) {
                _activeArtifact = artifact;
                break;
            }
        }
        _loading = false;
        _render();
    } catch (const AppError &error) {
        if (!self)
            co_return;
        _loading = false;
        _render();
        showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    _scrollToBottom(true);
    detached_task::runDetached(_refreshSummary(), u"ChatPage.summary"_s);
    const QString prompt = _initialPrompt.value_or(QString()).trimmed();
    // The initial prompt goes out only into an empty conversation, so opening one with history
    // does not ask it again. After a failed load this point is not reached.
    if (!prompt.isEmpty() && _messages.isEmpty()) {
        _input->setText(prompt);
        _send();
    } else {
        _input->setFocus();
    }
}

// A failure is dropped silently: the document list stays as it was and the chat works without it.
QCoro::Task<> ChatPage::_loadWorkspaceDocs()
{
    QPointer self = this;
    try {
        const QList<QJsonObject> docs = co_await RagService::listDocuments(_workspace.id);
        if (self)
            _workspaceDocs = docs;
    } catch (const AppError &) {
    }
}

QCoro::Task<> ChatPage::_loadConnectedConnectors()
{
    co_await ConnectorPermissionService::instance().fetchConnectedConnectors(_workspace.id, _workspace);
}

QCoro::Task<> ChatPage::_refreshSummary()
{
    QPointer self = this;
    const std::optional<QString> summary = co_await RagService::getConversationSummary(_workspace.id, _conversationId);
    // An absent, blank or unchanged summary keeps the present one and spares a redraw of the top
    // bar.
    if (!self || !summary || summary->trimmed().isEmpty() || summary == _memorySummary)
        co_return;
    _memorySummary = summary;
    _renderTopBar();
}

std::optional<ConnectorApprovalRequest> ChatPage::_detectRelevantConnector(const QString &text) const
{
    return connector_keywords::detectRelevantConnector(text, _workspace.id, connector_keywords::chatDescriptions());
}

// Gathers everything staged in the composer into one Outgoing, then either asks about a connector
// first or hands it to dispatch.
void ChatPage::_send()
{
    const QString text = _input->text().trimmed();
    // Attachments alone are enough to send. While a reply is running the method returns before
    // clearing anything, so the typed text stays in the field.
    if ((text.isEmpty() && _stagedAttachments.isEmpty()) || _sending)
        return;
    _input->clear();
    Outgoing out;
    out.text = text;
    // The backend gets a full request even when only files were attached. The message shown for
    // that case has its own, shorter text.
    out.prompt = text.isEmpty() ? u"Please inspect and analyze the attached files for our workspace."_s : text;
    // Takes the attachments and empties the staging list in one step, so they cannot go out again
    // with the next message. The targeted documents and the editing index are taken the same way.
    out.attachments = std::exchange(_stagedAttachments, {});
    for (const QJsonObject &doc : std::exchange(_targetedDocs, {})) {
        // Going through a variant accepts ids stored as numbers as well as text; a direct toString
        // would give an empty text for a number.
        out.targetDocIds << doc.value(u"id"_s).toVariant().toString();
        out.targetDocTitles << (doc.value(u"title"_s).isString() ? doc.value(u"title"_s).toString() : u"Document"_s);
    }
    out.command = chat_logic::commandOf(text);
    const auto connector = _detectRelevantConnector(text);
    out.editingIndex = std::exchange(_editingIndex, std::nullopt);
    // The backend id of the edited message must be read now, because the message is erased before
    // the request is made. If it was never saved, the branch point stays unset.
    if (out.editingIndex && *out.editingIndex >= 0 && *out.editingIndex < _messages.size())
        out.branchFrom = _messages[*out.editingIndex].serverId;

    // A prompt that matches a connector not yet allowed is shown at once, followed by a question.
    // Nothing is sent until _handleConnectorDecision answers it.
    if (connector && !ConnectorPermissionService::instance().isAllowed(_workspace.id, connector->connectorId)) {
        if (out.editingIndex && *out.editingIndex >= 0 && *out.editingIndex < _messages.size())
            _messages.erase(_messages.begin() + *out.editingIndex, _messages.end());
        // The old messages are already gone, so the index must not reach dispatch. With index 2,
        // the prompt and the question now stand at 2 and 3, and a second erase would remove both.
        // The branch point stays in `out`.
        out.editingIndex.reset();
        ChatMessage user(u"user"_s, text.isEmpty() ? u"Inspect attached files"_s : text);
        user.attachments = out.attachments;
        user.targetDocTitles = out.targetDocTitles;
        user.targetDocIds = out.targetDocIds;
        user.command = out.command;
        user.sentPrompt = out.prompt;
        const QString userId = user.id;
        _messages << user;
        ChatMessage ask(u"assistant"_s, u"I noticed your request can use the **"_s + connector->connectorName
                                             + u"** connector. To access its functions securely, please select an approval "
                                               "option below:"_s);
        ask.pendingConnectorApproval = std::make_shared<ConnectorApprovalRequest>(*connector);
        // The prompt waits for the decision and then goes out whole.
        Outgoing held = out;
        // In a held or queued Outgoing, `text` carries the id of the shown prompt.
        // _handleConnectorDecision and sendQueued look it up and clear the field before calling
        // dispatch.
        held.text = userId;   // the prompt already shown
        // Stored under the question's id, because that is the id the decision comes back with.
        _heldSends.insert(ask.id, held);
        _messages << ask;
        _rebuildMessages();
        _rebuildComposer();
        _scrollToBottom(true);
        return;
    }
    dispatch(out);
}

// Shows the prompt and an empty reply, then starts the request. `shownUserId` names a prompt that
// is already in the list, so that it is not added twice.
void ChatPage::dispatch(Outgoing out, std::optional<QString> shownUserId)
{
    if (_sending) {
        // One reply at a time; this one goes out when the current one ends.
        if (shownUserId)
            out.text = *shownUserId;
        _queue << out;
        return;
    }
    // Editing drops the edited message and all that followed: index 2 in a list of six leaves the
    // first two. The edited prompt is then appended as a new message.
    if (out.editingIndex && *out.editingIndex >= 0 && *out.editingIndex < _messages.size())
        _messages.erase(_messages.begin() + *out.editingIndex, _messages.end());
    QString userId;
    if (shownUserId) {
        userId = *shownUserId;
    } else {
        ChatMessage user(u"user"_s, out.text.isEmpty() ? u"Inspect attached files"_s : out.text);
        user.attachments = out.attachments;
        user.targetDocTitles = out.targetDocTitles;
        user.targetDocIds = out.targetDocIds;
        user.command = out.command;
        user.sentPrompt = out.prompt;
        userId = user.id;
        _messages << user;
    }
    ChatMessage reply(u"assistant"_s, QString());
    // The empty reply is added before the request starts, so arriving events have a message to
    // fill. It is found by id from here on.
    reply.streaming = true;
    const QString replyId = reply.id;
    _messages << reply;
    // Until followStream or _stopGenerating clears this, dispatch queues what it gets, and _send
    // and _regenerateResponse do nothing.
    _sending = true;
    _rebuildMessages();
    _rebuildComposer();
    _scrollToBottom(true);

    ChatMessageOptions options;
    QList<QJsonObject> wire;
    for (const ChatAttachmentPayload &a : out.attachments)
        wire << a.toJson();
    // Empty lists leave the option unset instead of sending an empty one.
    if (!wire.isEmpty())
        options.attachments = wire;
    if (!out.targetDocIds.isEmpty())
        options.targetDocumentIds = out.targetDocIds;
    options.command = out.command;
    options.branchFrom = out.branchFrom;
    // Skills are added only to the text being sent. The message's `sentPrompt` stays without them,
    // so a regeneration adds the skills attached at that time, and only once.
    const QString prompt = chat_logic::injectSkillsIntoPrompt(out.prompt, _attachedSkills);
    follow(RagService::sendMessage(_workspace.id, _conversationId, prompt, options), replyId, userId);
}

// Keeps the stream so that it can be cancelled, and raises the generation before the follower
// starts. If the number goes from 4 to 5, a follower still holding 4 stops at its next check.
void ChatPage::follow(std::shared_ptr<ChatEventStream> stream, QString replyId, QString userId)
{
    _streamSubscription = stream;
    _streamingId = replyId;
    detached_task::runDetached(followStream(std::move(stream), replyId, userId, ++_streamGeneration),
                                    u"ChatPage.stream"_s);
}

// Passes events on until the stream ends or fails, then frees the page for the next prompt. It
// gives up without touching the page when the page is gone or its generation is outdated.
QCoro::Task<> ChatPage::followStream(std::shared_ptr<ChatEventStream> stream, QString replyId, QString userId, int generation)
{
    QPointer self = this;
    try {
        while (true) {
            const std::optional<ChatStreamEvent> event = co_await stream->next();
            // Must follow every wait, with `self` tested first, since the generation number is a
            // member of the page.
            if (!self || generation != _streamGeneration)
                co_return;
            if (!event)
                break;
            // One "saved" event names both messages. The prompt's id is taken here and the reply's
            // in applyStreamEvent. A regeneration passes an empty user id, which matches no
            // message, so the prompt keeps the id it has.
            if (event->type == u"saved"_s) {
                if (ChatMessage *user = find(userId); user && event->data.value(u"user_message_id"_s).isString()
                                                      && !event->data.value(u"user_message_id"_s).toString().isEmpty())
                    user->serverId = event->data.value(u"user_message_id"_s).toString();
            }
            applyStreamEvent(replyId, *event);
        }
    } catch (const AppError &error) {
        if (!self || generation != _streamGeneration)
            co_return;
        if (ChatMessage *reply = find(replyId)) {
            reply->streaming = false;
            // Text that arrived before the failure is kept, and the error is written only into an
            // empty reply.
            if (reply->content.isEmpty())
                reply->content = u"⚠️ "_s + error.message();
        }
        _refreshMessage(replyId);
    }
    if (!self || generation != _streamGeneration)
        co_return;
    // Draws tokens still waiting for the timer when the stream ended without a "done" event. It
    // finds the bubble through `_streamingId`, so it has to run before that is cleared.
    flushStreamRender();
    _streamSubscription.reset();
    _streamingId.clear();
    _sending = false;
    _rebuildComposer();
    _input->setFocus();
    // Comes last because `_sending` must be false by now; otherwise dispatch would put the prompt
    // straight back in the queue.
    sendQueued();
}

// Sends the oldest waiting prompt only. Its dispatch sets `_sending` again, so the next one goes
// out when that reply ends.
void ChatPage::sendQueued()
{
    if (_queue.isEmpty())
        return;
    Outgoing next = _queue.takeFirst();
    const QString shown = next.text;
    next.text = QString();
    dispatch(next, indexOf(shown) >= 0 ? std::optional(shown) : std::nullopt);
}

// Changes the reply according to the event's type. Events for a reply no longer in the list are
// dropped, and unknown types return without scrolling.
void ChatPage::applyStreamEvent(const QString &replyId, const ChatStreamEvent &event)
{
    ChatMessage *reply = find(replyId);
    if (!reply)
        return;
    const QString &type = event.type;
    const QJsonObject &data = event.data;
    if (type == u"title"_s) {
        const QString title = data.value(u"title"_s).toString();
        if (!title.isEmpty()) {
            _title = title;
            _renderTopBar();
        }
    } else if (type == u"citations"_s) {
        reply->usedKb = data.value(u"used_kb"_s).toBool(false);
        // A citations event replaces the earlier list instead of adding to it.
        reply->citations.clear();
        for (const QJsonValue &c : data.value(u"citations"_s).toArray()) {
            if (c.isObject())
                reply->citations << c.toObject();
        }
        _refreshMessage(replyId);
    } else if (type == u"token"_s) {
        // The timer is started only when idle. Restarting it for each token would keep pushing the
        // drawing back while tokens arrive quickly. Scrolling is left to flushStreamRender, hence
        // the early return.
        reply->content += data.value(u"text"_s).toString();
        // Drawn at most every kStreamRenderMs, and only this bubble.
        if (!_streamRender.isActive())
            _streamRender.start();
        return;
    } else if (type == u"action_pending"_s) {
        reply->streaming = false;
        // The event's message replaces the streamed text, and "pending" lets the card be answered
        // through _confirmAction or _cancelAction.
        reply->content = data.value(u"message"_s).toString();
        reply->action = data.value(u"action"_s).toObject();
        reply->pendingActionStatus = u"pending"_s;
        _refreshMessage(replyId);
    } else if (type == u"saved"_s) {
        if (data.value(u"message_id"_s).isString() && !data.value(u"message_id"_s).toString().isEmpty())
            reply->serverId = data.value(u"message_id"_s).toString();
    } else if (type == u"done"_s) {
        // The full redraw below shows the final text, so a partial draw still waiting is not
        // needed. Cards are cut out only now, since a block is complete only when the reply is.
        _streamRender.stop();
        reply->streaming = false;
        _checkAndExtractBrandProposal(*reply);
        _checkAndExtractAnalyticsCard(*reply);
        // Copied so that opening the canvas, which can redraw the whole page, does not depend on a
        // pointer into the list.
        const ChatMessage finished = *reply;
        _refreshMessage(replyId);
        _checkAndOpenArtifact(finished);
        detached_task::runDetached(_refreshSummary(), u"ChatPage.summary"_s);
    } else if (type == u"error"_s) {
        _streamRender.stop();
        reply->streaming = false;
        if (reply->content.isEmpty()) {
            const QJsonValue detail = data.value(u"detail"_s);
            reply->content = u"⚠️ "_s + (detail.isString() && !detail.toString().isEmpty() ? detail.toString()
                                                                                           : u"Something went wrong."_s);
        }
        _refreshMessage(replyId);
    } else {
        return;
    }
    _scrollToBottom();
}

// Updates only the text of the streaming bubble instead of rebuilding it. Once a reply has stopped
// streaming this does nothing, so a late call cannot overwrite the finished bubble.
void ChatPage::flushStreamRender()
{
    if (_streamingId.isEmpty())
        return;
    const ChatMessage *reply = find(_streamingId);
    MessageBubble *bubble = bubbleFor(_streamingId);
    if (reply && bubble && reply->streaming) {
        bubble->updateStreamingText(reply->content);
        _scrollToBottom();
    }
}

// Ends the running reply on request and keeps what has arrived.
void ChatPage::_stopGenerating()
{
    // Raised before the cancel, so that a follower woken by it sees an outdated number and leaves
    // without running its own ending, which would clear the state a second time.
    ++_streamGeneration;
    _streamRender.stop();
    if (_streamSubscription) {
        _streamSubscription->cancel();
        _streamSubscription.reset();
    }
    _streamingId.clear();
    if (!_messages.isEmpty() && _messages.last().isAssistant()) {
        ChatMessage &last = _messages.last();
        last.streaming = false;
        // Partial text stays as the reply; the note is written only when nothing had arrived.
        if (last.content.isEmpty())
            last.content = u"*(Generation stopped)*"_s;
        _refreshMessage(last.id);
    }
    _sending = false;
    _rebuildComposer();
    // The stop control took the focus; typing goes on in the field.
    _input->setFocus();
    // A prompt approved while this reply streamed was waiting for it; it goes out now.
    sendQueued();
}

// Asks again for a reply, the one at `index` or, with -1, the latest from the assistant. It
// resends the prompt above it and puts the new reply in the old one's place.
void ChatPage::_regenerateResponse(std::optional<QString> instruction, int index)
{
    if (_sending || _messages.isEmpty())
        return;
    int target = index;
    if (target == -1) {
        for (int i = int(_messages.size()) - 1; i >= 0; --i) {
            if (_messages[i].isAssistant()) {
                target = i;
                break;
            }
        }
    }
    // A connector question comes from the page and not the backend, so it cannot be regenerated.
    if (target < 0 || target >= _messages.size() || _messages[target].pendingConnectorApproval)
        return;
    int source = -1;
    // The nearest user message above is the source, passing over notices in between. For user,
    // assistant, user, assistant with target 1, the source is 0.
    for (int i = target - 1; i >= 0; --i) {
        if (_messages[i].isUser()) {
            source = i;
            break;
        }
    }
    if (source < 0)
        return;
    // A copy, because it is still needed after the list has been changed and redrawn.
    const ChatMessage prompt = _messages[source];
    QString text = prompt.sentPrompt.isEmpty() ? prompt.content : prompt.sentPrompt;
    // The instruction goes only into the sent text, as in "Write a post" followed by a blank line
    // and "[Instruction: shorter]". The stored prompt stays clean, so repeated retries do not pile
    // up instructions.
    if (instruction && !instruction->isEmpty())
        text += u"\n\n[Instruction: "_s + *instruction + u"]"_s;
    ChatMessage reply(u"assistant"_s, QString());
    reply.streaming = true;
    // Carried over from the replaced reply, so that the request can name it to the backend in
    // `regenerate`. It is unset if that reply was never saved.
    reply.serverId = _messages[target].serverId;
    const QString replyId = reply.id;
    _messages[target] = reply;
    _sending = true;
    _rebuildMessages();
    _rebuildComposer();
    _scrollToBottom(true);

    // The whole original request again, so the reply answers what was first asked.
    ChatMessageOptions options;
    QList<QJsonObject> wire;
    for (const ChatAttachmentPayload &a : prompt.attachments)
        wire << a.toJson();
    if (!wire.isEmpty())
        options.attachments = wire;
    if (!prompt.targetDocIds.isEmpty())
        options.targetDocumentIds = prompt.targetDocIds;
    options.command = prompt.command;
    options.regenerate = reply.serverId;
    follow(RagService::sendMessage(_workspace.id, _conversationId, chat_logic::injectSkillsIntoPrompt(text, _attachedSkills),
                                   options),
           replyId, QString());
}

// Only notes the index and fills the input. The messages stay until the edited prompt is sent, so
// _cancelEditing has nothing to restore.
void ChatPage::_startEditing(int index)
{
    if (index < 0 || index >= _messages.size() || !_messages[index].isUser())
        return;
    _editingIndex = index;
    _input->setText(_messages[index].content);
    _rebuildComposer();
    _input->setFocus();
}

void ChatPage::_cancelEditing()
{
    _editingIndex.reset();
    _input->clear();
    _rebuildComposer();
}

void ChatPage::_toggleFeedback(const QString &messageId, int value)
{
    ChatMessage *message = find(messageId);
    if (!message)
        return;
    // Choosing the same rating again takes it back: with 1 stored and 1 chosen the field becomes
    // empty and 0 is sent. A different value replaces the old one.
    message->feedback = message->feedback == value ? std::nullopt : std::optional(value);
    const std::optional<QString> serverId = message->serverId;
    const int sent = message->feedback.value_or(0);
    _refreshMessage(messageId);
    showVSnackBar(this, value == 1 ? u"Thanks for the positive feedback!"_s : u"Feedback noted. We will work to improve this."_s,
                  SnackBarOptions{}.withDurationMs(2000));
    // Without a backend id the rating stays in memory only.
    if (!serverId)
        return;
    QPointer self = this;
    detached_task::runDetached(sendRating(self, _workspace.id, _conversationId, *serverId, sent), u"ChatPage.feedback"_s);
}

// Takes the same path as typed text, so commands and connector checks apply. If a reply is
// running, the suggestion simply stays in the input.
void ChatPage::_sendSuggestion(const QString &text)
{
    _input->setText(text);
    _send();
}

// Answers a connector question. A denial sends the held prompt straight away; any other decision
// runs the connector first and sends the prompt afterwards, whether the run worked or not.
QCoro::Task<> ChatPage::_handleConnectorDecision(QString messageId, QString decision)
{
    ChatMessage *message = find(messageId);
    if (!message || !message->pendingConnectorApproval)
        co_return;
    // Copied because the append below can move the messages and leave `message` pointing nowhere.
    const ConnectorApprovalRequest request = *message->pendingConnectorApproval;
    std::optional<Outgoing> held;
    // Taken out of the map, so a second decision on the same card cannot send the prompt again.
    if (_heldSends.contains(messageId))
        held = _heldSends.take(messageId);
    // Refers to the local `held`, which lives in the coroutine's frame and so survives the wait.
    // It also uses the page, so after a wait it may be called only once `self` has been tested.
    const auto sendHeld = [this, &held] {
        if (!held)
            return;
        Outgoing out = *held;
        const QString shown = out.text;
        out.text = QString();
        dispatch(out, indexOf(shown) >= 0 ? std::optional(shown) : std::nullopt);
    };
    if (decision == u"deny"_s) {
        _messages << ChatMessage(u"assistant"_s, u"Access to **"_s + request.connectorName
                                                     + u"** was denied. Continuing without external tool access."_s);
        _rebuildMessages();
        _scrollToBottom();
        sendHeld();
        co_return;
    }
    ChatMessage running(u"assistant"_s, u"Executing **"_s + request.action + u"** via "_s + request.connectorName + u"..."_s);
    running.streaming = true;
    const QString runningId = running.id;
    _messages << running;
    _rebuildMessages();
    _scrollToBottom();
    QPointer self = this;
    QString content;
    try {
        const QJsonObject params = QJsonObject::fromVariantMap(request.parameters);
        const QJsonObject answer = co_await RagService::executeConnector(_workspace.id, request.action, request.connectorId, params);
        const QString said = answer.value(u"message"_s).isString() ? answer.value(u"message"_s).toString()
                                                                   : u"Successfully integrated with "_s + request.connectorName + u"."_s;
        content = u"✅ **"_s + request.connectorName + u" Action Completed**\n"_s + said
            + u"\n\nPermissions granted for this workspace."_s;
    } catch (const AppError &error) {
        // A failed run is reported as such; the permission stays recorded.
        content = u"⚠️ **"_s + request.connectorName + u" Action Failed**\n"_s + error.message()
            + u"\n\nPermission is recorded for this workspace; your message goes ahead without "_s + request.connectorName
            + u"'s data."_s;
    }
    if (!self)
        co_return;
    // Looked up again, since the message may have been erased during the run, for example by an
    // edited prompt.
    if (ChatMessage *result = find(runningId)) {
        result->streaming = false;
        result->content = content;
    }
    _refreshMessage(runningId);
    _scrollToBottom();
    // If another reply is streaming by now, dispatch queues the prompt instead of sending it.
    sendHeld();
}

// Moves the card from "confirming" to "executed" or "failed", and on success adds a message that
// tells the result.
QCoro::Task<> ChatPage::_confirmAction(QString messageId)
{
    ChatMessage *message = find(messageId);
    if (!message || !message->action)
        co_return;
    message->pendingActionStatus = u"confirming"_s;
    const QJsonObject action = *message->action;
    _refreshMessage(messageId);
    QPointer self = this;
    try {
        // Thrown inside the try block so that a missing id takes the same path as a backend
        // failure: the card is marked failed and the error shown.
        if (!action.value(u"id"_s).isString())
            throw AppError(u"This action has no id."_s);
        const QJsonObject answer = co_await RagService::confirmAction(_workspace.id, action.value(u"id"_s).toString());
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->pendingActionStatus = u"executed"_s;
        const QString type = chat_logic::actionKindOf(action).type;
        ChatMessage result(u"assistant"_s, chat_logic::actionResultText(type, answer));
        const QJsonObject r = answer.value(u"result"_s).toObject();
        result.usedKb = r.value(u"used_kb"_s).toBool(false);
        for (const QJsonValue &c : r.value(u"citations"_s).toArray()) {
            if (c.isObject())
                result.citations << c.toObject();
        }
        _messages << result;
        // Rebuilding all messages shows both the new one and the card's changed status, so no
        // separate refresh is needed.
        _rebuildMessages();
        _scrollToBottom();
    } catch (const AppError &error) {
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->pendingActionStatus = u"failed"_s;
        _refreshMessage(messageId);
        showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
    }
}

// Unlike a failed confirmation, a failed cancellation puts the card back to "pending", so it can
// still be answered.
QCoro::Task<> ChatPage::_cancelAction(QString messageId)
{
    ChatMessage *message = find(messageId);
    if (!message || !message->action)
        co_return;
    message->pendingActionStatus = u"cancelling"_s;
    const QString actionId = message->action->value(u"id"_s).toString();
    _refreshMessage(messageId);
    QPointer self = this;
    try {
        co_await RagService::cancelAction(_workspace.id, actionId);
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->pendingActionStatus = u"cancelled"_s;
        _refreshMessage(messageId);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->pendingActionStatus = u"pending"_s;
        _refreshMessage(messageId);
        showVSnackBar(this, error.message(), SnackBarOptions{}.withIsError(true));
    }
}

// Moves the card through "applying" to "applied" or "failed". The workspace update comes first,
// and only its success is recorded on the stored message.
QCoro::Task<> ChatPage::_applyBrandProposal(QString messageId)
{
    ChatMessage *message = find(messageId);
    if (!message || !message->brandProposal)
        co_return;
    message->brandProposalStatus = u"applying"_s;
    // Only the brand fields the card shows go to the workspace.
    const QJsonObject fields = chat_logic::brandFieldsToApply(*message->brandProposal);
    const std::optional<QString> serverId = message->serverId;
    _refreshMessage(messageId);
    QPointer self = this;
    try {
        co_await ApiService::updateWorkspace(_workspace.id, fields);
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->brandProposalStatus = u"applied"_s;
        _refreshMessage(messageId);
        showVSnackBar(this, u"✓ Brand settings applied to workspace!"_s,
                      SnackBarOptions{}.withDurationMs(4000).withIsSuccess(true));
    } catch (const AppError &error) {
        if (!self)
            co_return;
        if (ChatMessage *m = find(messageId))
            m->brandProposalStatus = u"failed"_s;
        _refreshMessage(messageId);
        showVSnackBar(this, u"Failed to update workspace: "_s + error.message(), SnackBarOptions{}.withIsError(true));
        co_return;
    }
    // _loadHistory reads this status back. Without it the card would return as "idle" on the next
    // opening, which is also what happens for a message without a backend id.
    if (serverId) {
        try {
            const QJsonObject changes{{u"brand_proposal_status"_s, u"applied"_s}};
            co_await RagService::updateMessage(_workspace.id, _conversationId, *serverId, changes);
        } catch (const AppError &) {
            // The workspace changed; only the card's memory of it is lost.
        }
    }
}

// Changes the card in memory only, so a dismissed proposal is offered again once the history is
// reloaded.
void ChatPage::_dismissBrandProposal(const QString &messageId)
{
    if (ChatMessage *m = find(messageId)) {
        m->brandProposalStatus = u"dismissed"_s;
        _refreshMessage(messageId);
    }
}

// Moves the proposal out of the text into its own field. The status starts as "idle", so a caller
// that knows a later status must set it afterwards.
void ChatPage::_checkAndExtractBrandProposal(ChatMessage &message)
{
    if (!message.isAssistant())
        return;
    if (auto found = chat_logic::extractBrandProposal(message.content)) {
        message.brandProposal = found->first;
        message.brandProposalStatus = u"idle"_s;
        message.content = found->second;
    }
}

void ChatPage::_checkAndExtractAnalyticsCard(ChatMessage &message)
{
    if (!message.isAssistant() || !message.content.contains(u"```analytics_card"_s))
        return;
    // A block that cannot be read stays in the text as it is, so nothing of the reply is lost.
    if (auto found = analytics_card_widget::extractAnalyticsCard(message.content)) {
        message.analyticsCard = found->first;
        message.content = found->second;
    }
}

void ChatPage::_checkAndOpenArtifact(const ChatMessage &message)
{
    if (!message.isAssistant())
        return;
    if (auto artifact = artifact_canvas_panel::detectArtifactFromMessage(message.id, message.content))
        _openCanvas(*artifact);
}

// Shows the artifact beside the chat when the window is at least kSplitFrom wide, and in a sheet
// otherwise.
void ChatPage::_openCanvas(const ArtifactData &artifact)
{
    if (window()->width() >= kSplitFrom) {
        _activeArtifact = artifact;
        _canvasOpen = true;
        _render();
        return;
    }
    _activeArtifact = artifact;
    _renderTopBar();
    QPointer self = this;
    // The panel's close callback needs the panel, which does not exist until its constructor
    // returns. The callback therefore shares this holder, which is filled right after and turns
    // null if the panel is deleted.
    auto holder = std::make_shared<QPointer<ArtifactCanvasPanel>>();
    auto *panel = new ArtifactCanvasPanel(
        _workspace, artifact,
        [holder] {
            if (*holder)
                VSheet::close(*holder);
        },
        false, {},
        [self](ArtifactData edited) {
            if (self)
                self->_activeArtifact = edited;
        });
    *holder = panel;
    // Takes the sheet's share of the window less 40, but at least 360. A window 1000 high gives
    // 880; one 400 high gives 328 and so gets 360.
    panel->setMinimumHeight(std::max(360, int(window()->height() * 0.92) - 40));
    detached_task::runDetached(openSheet(self, panel, VSheetOptions{u"Canvas"_s, 1200, true, 0.92}), u"ChatPage.canvasSheet"_s);
}

void ChatPage::_showCitationSheet(const QJsonObject &citation)
{
    QPointer self = this;
    auto *sheet = new CitationInspectionSheet(citation, _workspace, _accent, [self] {
        if (!self || !pages::has(u"KnowledgeBasePage"_s))
            return;
        // The arguments are captured by value, so the page can be built later without reading from
        // this one.
        pages::PageArgs args{.workspaceId = self->_workspace.id};
        args.extra.insert(u"workspace"_s, QVariant::fromValue(self->_workspace));
        const std::function<QWidget *()> build = [args] { return pages::create(u"KnowledgeBasePage"_s, args); };
        detached_task::runDetached(pushPage(self, u"/KnowledgeBasePage"_s, build), u"ChatPage.knowledgeBase"_s);
    });
    detached_task::runDetached(openSheet(self, sheet, VSheetOptions{u"Citation"_s, 720, true, 0.8}), u"ChatPage.citation"_s);
}

void ChatPage::_showMemorySheet()
{
    if (!_memorySummary || _memorySummary->trimmed().isEmpty())
        return;
    QPointer self = this;
    auto *sheet = new ThreadMemoryInspectionSheet(*_memorySummary, _accent);
    detached_task::runDetached(openSheet(self, sheet, VSheetOptions{u"Thread memory"_s, 720, true, 0.8}), u"ChatPage.memory"_s);
}

// Compares the trigger at the cursor with what the composer shows and rebuilds only on a
// difference, so ordinary typing costs no rebuild, while going from "@b" to "@br" does.
void ChatPage::_onInputChanged()
{
    const chat_logic::InputTrigger trigger = chat_logic::inputTriggerAt(_input->text(), _input->cursorPosition());
    const bool mentions = trigger.kind == chat_logic::InputTrigger::mention;
    const bool slash = trigger.kind == chat_logic::InputTrigger::slash;
    // Without a mention the old query is kept, so that it does not count as a change by itself.
    // The slash query works the same way.
    const QString mentionQuery = mentions ? trigger.query : _mentionQuery;
    const QString slashQuery = slash ? trigger.query : _slashQuery;
    if (mentions == _showMentions && slash == _showSlashCommands && mentionQuery == _mentionQuery && slashQuery == _slashQuery)
        return;
    _showMentions = mentions;
    _showSlashCommands = slash;
    _mentionQuery = mentionQuery;
    _slashQuery = slashQuery;
    _rebuildComposer();
}

void ChatPage::_selectMentionDoc(const QJsonObject &document)
{
    const QString id = document.value(u"id"_s).toVariant().toString();
    // Picking a document twice targets it once, but the typed "@query" is removed either way.
    const bool already = std::any_of(_targetedDocs.cbegin(), _targetedDocs.cend(),
                                      [&](const QJsonObject &d) { return d.value(u"id"_s).toVariant().toString() == id; });
    if (!already)
        _targetedDocs << document;
    _showMentions = false;
    // Only the "@query" at the caret goes; text after the caret stays.
    const auto [text, caret] = chat_logic::removeMentionSpan(_input->text(), _input->cursorPosition());
    {
        // Replacing the text puts the caret at the start. Signals stay blocked until it is back in
        // place, so no listener sees the new text with the wrong position.
        const QSignalBlocker block(_input);
        _input->setPlainText(text);
        QTextCursor cursor = _input->textCursor();
        cursor.setPosition(int(caret));
        _input->setTextCursor(cursor);
    }
    _rebuildComposer();
    _input->setFocus();
}

void ChatPage::_selectSlashCommand(const QString &command)
{
    _showSlashCommands = false;
    {
        const QSignalBlocker block(_input);
        // The trailing space ends the trigger: inputTriggerAt finds nothing in "/hook ", so the
        // command list does not open again. Whatever was in the field is replaced.
        _input->setText(u"/"_s + command + u" "_s);
    }
    _rebuildComposer();
    _input->setFocus();
}

// Stages files as far as they fit with those already staged and names the rest in one message.
void ChatPage::_handleFilesAttached(const QList<PlatformFile> &files)
{
    qint64 staged = 0;
    for (const ChatAttachmentPayload &a : _stagedAttachments)
        staged += a.size.value_or(0);
    QStringList refused;
    for (const PlatformFile &file : files) {
        // The message carries at most kMaxAttachmentBytes of files in all.
        if (staged + file.size > chat_logic::kMaxAttachmentBytes) {
            refused << file.name;
            continue;
        }
        staged += file.size;
        ChatAttachmentPayload payload;
        payload.name = file.name;
        payload.contentType = chat_logic::contentTypeForFileName(file.name);
        if (file.bytes)
            payload.dataB64 = QString::fromLatin1(file.bytes->toBase64());
        payload.size = file.size;
        payload.bytes = file.bytes;
        _stagedAttachments << payload;
    }
    _rebuildComposer();
    if (!refused.isEmpty())
        showVSnackBar(this, u"Not attached (a message carries at most 5 MB of files): "_s + refused.join(u", "_s),
                      SnackBarOptions{}.withIsError(true));
}

// Only the link is attached. With no size set, the picture does not count towards the limit in
// _handleFilesAttached.
void ChatPage::_handleStockImageAttached(const StockImageItem &item)
{
    ChatAttachmentPayload payload;
    payload.name = item.title.isEmpty() ? u"Stock Photo"_s : item.title;
    payload.contentType = u"image/jpeg"_s;
    payload.url = item.fullUrl;
    _stagedAttachments << payload;
    _rebuildComposer();
}

void ChatPage::_scrollToBottom(bool force)
{
    // A reader who has scrolled up is not pulled down by arriving text; only forced calls, such as
    // after sending, move the view regardless.
    if (!force && !_nearBottom)
        return;
    _pinBottom = true;
    QPointer self = this;
    // Delayed by one turn of the event loop so that the layout can take in the new content first;
    // until then the bar's maximum is the old one.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->_scroll)
            return;
        QScrollBar *bar = self->_scroll->verticalScrollBar();
        // The flag lets _onScroll tell this move from the reader's own, so it does not change
        // `_pinBottom`.
        self->_settingScroll = true;
        bar->setValue(bar->maximum());
        self->_settingScroll = false;
    });
}

void ChatPage::_onScroll()
{
    if (!_scroll)
        return;
    QScrollBar *bar = _scroll->verticalScrollBar();
    const bool near = bar->maximum() - bar->value() <= kNearBottom;
    if (!_settingScroll)
        _pinBottom = near;
    // Scrolling reports many positions, but the badge is touched only when the view enters or
    // leaves the area near the bottom.
    if (near == _nearBottom && !near == _showScrollToBottom)
        return;
    _nearBottom = near;
    _showScrollToBottom = !near;
    if (_badge) {
        _badge->setVisible(_showScrollToBottom);
        placeBadge();
    }
}

void ChatPage::showMessagesForTesting(QList<ChatMessage> messages)
{
    _messages = std::move(messages);
    _loading = false;
    _render();
}

// Sets up the state dispatch leaves behind, but with no stream and no follower. Nothing clears
// `_sending` by itself, so a test has to end the reply, for example with _stopGenerating.
QString ChatPage::beginReplyForTesting()
{
    ChatMessage reply(u"assistant"_s, QString());
    reply.streaming = true;
    _messages << reply;
    _sending = true;
    _streamingId = reply.id;
    _rebuildMessages();
    _rebuildComposer();
    return reply.id;
}
