/*
 * Talks to the backend about knowledge-base documents, chat conversations, connectors and posts.
 * Most operations build a request and pass it through call, which raises a RagApiException unless
 * the status is 200. A chat reply works differently: sendMessage starts produceReply and returns a
 * ChatEventStream at once. The producer feeds the network text through ChatEventParser and pushes
 * the resulting events into the stream, while the reader takes them one by one with next. Both
 * sides share the stream's queue and flags, and wake resumes a waiting reader when the producer
 * has changed them.
 */
#include "Services/Api/rag_service.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/Backend/event_stream_parser.h"
#include "Services/Backend/sse_stream_client.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;

namespace {

// Limits for adding a document by its address and for fetching inspiration; the other requests
// here keep the default timeout.
constexpr auto urlDocumentTimeout = 30s;
constexpr auto inspirationTimeout = 45s;

// The request is held by reference across the suspension. Callers keep it in a local variable and
// await the call at once; a task stored for later with a temporary request would read a dead
// object.
QCoro::Task<Answer> call(const Request &request)
{
    auto answer = co_await backend_request::send(request);
    // Other success codes count as failures too, so a route that answers 201 or 204 would raise
    // here.
    if (answer.status != 200)
        rag_service::_throwFromResponse(answer);
    co_return answer;
}

backend_request::Query workspaceQuery(const QString &workspaceId)
{
    return {{u"workspace_id"_s, workspaceId}};
}

QJsonArray toArray(const QList<QJsonObject> &objects)
{
    QJsonArray array;
    for (const auto &object : objects)
        array.append(object);
    return array;
}

// Reads a streamed reply into the stream until the answer ends, an error occurs or the reader
// cancels.
QCoro::Task<> produceReply(std::shared_ptr<ChatEventStream> stream, QString conversationId, QJsonObject body)
{
    // Nobody awaits this task, so an exception that left it would be lost. Everything is caught
    // and handed to the stream, where the reader meets it in next().
    try {
        const QString token = co_await session_service::_getToken();
        // Cancelled while the token was being fetched: the message has not been sent, so the
        // connection is never opened. A cancelled stream already answers its reader with nothing,
        // so end() is not needed.
        if (stream->isCancelled())
            co_return;
        const QUrl address = backend_request::url(
            backend_request::path(u"/chat/conversations/%1/messages"_s, conversationId));
        const QString text = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
        SseOpenResult opened = co_await sse_stream_client::openSseStream(
            address, supabase_service::_headers(token), text, "POST");
        if (opened.status != 200) {
            QString errorBody;
            // The reader function may be unset; the exception then carries an empty text.
            // Otherwise the body is passed on as it came.
            if (opened.readErrorBody)
                errorBody = co_await opened.readErrorBody();
            stream->fail(std::make_exception_ptr(RagApiException(errorBody)));
            co_return;
        }
        // Lets cancel() stop the network read while this coroutine is suspended in it. The pointer
        // is cleared on both ways out, because the ChatEventStream can live longer than the opened
        // connection.
        stream->setSource(opened.stream.get());
        rag_service::ChatEventParser parser;
        // The test before the first read catches a cancel that came while the connection was
        // opening, when there was no source to stop yet.
        while (!stream->isCancelled()) {
            const std::optional<QString> piece = co_await opened.stream->next();
            if (!piece)
                break;
            // A piece of text need not match one event: feed may return none or several. The
            // parser therefore has to be the same object for the whole reply.
            for (auto &event : parser.feed(*piece))
                stream->push(std::move(event));
        }
        stream->setSource(nullptr);
        if (!stream->isCancelled()) {
            // Whatever the parser still held when the connection closed is delivered before end(),
            // since a reader that has seen the end stops asking.
            for (auto &event : parser.finish())
                stream->push(std::move(event));
        }
        stream->end();
    } catch (...) {
        stream->setSource(nullptr);
        stream->fail(std::current_exception());
    }
}

} // namespace

// A type that is missing or not a string leaves the event's default type in place. The data is the
// whole object, with the type still in it.
ChatStreamEvent ChatStreamEvent::fromJson(const QJsonObject &object)
{
    ChatStreamEvent event;
    if (object.value(u"type"_s).isString())
        event.type = object.value(u"type"_s).toString();
    event.data = object;
    return event;
}

// Suspends the reader until the producer wakes it (once per change, never twice).
struct ChatEventStreamWait {
    ChatEventStream *stream;
    // Suspends without a test, because next() has just found no event, error or end before it
    // awaits this.
    bool await_ready() const noexcept { return false; }
    // There is room for one handle. A second reader waiting at the same time would overwrite the
    // first, which would then never be resumed, so a stream must have one reader at a time.
    void await_suspend(std::coroutine_handle<> handle) noexcept { stream->_waiter = handle; }
    void await_resume() const noexcept {}
};

// Two pushes in a row queue a single resume: the first call takes the handle out and the second
// finds none. No event is lost by this, because the resumed next() reads the queue again.
void ChatEventStream::wake()
{
    emit updated();
    // Resumed from the event loop so the reader never runs inside the producer's call.
    if (auto waiting = std::exchange(_waiter, {}))
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<std::optional<ChatStreamEvent>> ChatEventStream::next()
{
    // The stream may be destroyed between the queued resume and the moment it runs. The pointer is
    // then null, and the loop tests it before it touches a member.
    QPointer self = this;
    while (true) {
        if (!self || _cancelled)
            co_return std::nullopt;
        // Queued events go out before an error or the end is reported: a reply that breaks off
        // after three events yields those three and then the exception.
        if (!_events.empty()) {
            ChatStreamEvent event = std::move(_events.front());
            _events.pop_front();
            co_return event;
        }
        if (_error) {
            // Taking the error out makes it surface once. With _ended set, later calls return
            // nothing instead of raising again.
            const auto error = std::exchange(_error, nullptr);
            _ended = true;
            std::rethrow_exception(error);
        }
        if (_ended)
            co_return std::nullopt;
        ChatEventStreamWait next{this};
        co_await next;
    }
}

void ChatEventStream::cancel()
{
    // The flag is set before the source is stopped, so whatever the producer still tries to push
    // or report is ignored. Waiting events are dropped, and the final wake lets a suspended reader
    // see the cancel and return.
    _cancelled = true;
    _events.clear();
    if (_source)
        _source->cancel();
    wake();
}

void ChatEventStream::push(ChatStreamEvent event)
{
    if (_cancelled)
        return;
    _events.push_back(std::move(event));
    wake();
}

void ChatEventStream::fail(std::exception_ptr error)
{
    // The first outcome stands: a cancelled stream stays silent, and one that has ended is not
    // turned into a failure afterwards.
    if (_cancelled || _ended)
        return;
    _error = std::move(error);
    wake();
}

void ChatEventStream::end()
{
    // Events still in the queue are kept; next() hands them out before it looks at this flag.
    _ended = true;
    wake();
}

namespace rag_service {

void _throwFromResponse(const Answer &answer)
{
    // The message found in the answer is preferred; without one the full text is used, which may
    // be empty.
    if (const auto detail = backend_request::detailOf(answer))
        throw RagApiException(*detail);
    throw RagApiException(answer.text());
}

// Complete only in this source file, so users of ChatEventParser do not need the definition of
// EventStreamParser.
struct ChatEventParser::Parser {
    EventStreamParser events;
};

ChatEventParser::ChatEventParser() : _parser(std::make_unique<Parser>()) {}
// Defaulted here and not in the class, because unique_ptr can destroy a Parser only where that
// type is complete.
ChatEventParser::~ChatEventParser() = default;

namespace {
QList<ChatStreamEvent> chatEventsOf(const QList<ServerSentEvent> &events)
{
    QList<ChatStreamEvent> out;
    for (const auto &event : events) {
        const auto data = event.data.trimmed();
        if (data.isEmpty())
            continue;
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(data.toUtf8(), &error);
        // Broken JSON, or JSON that is not an object, costs just this event; those before and
        // after it still reach the reader.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            continue;
        const auto object = document.object();
        // Without this test, fromJson would give an event with a numeric type the default type. An
        // event with no type at all is let through and does get that default.
        if (object.contains(u"type"_s) && !object.value(u"type"_s).isString())
            continue;
        out.append(ChatStreamEvent::fromJson(object));
    }
    return out;
}
} // namespace

QList<ChatStreamEvent> ChatEventParser::feed(const QString &text)
{
    return chatEventsOf(_parser->events.feed(text));
}

QList<ChatStreamEvent> ChatEventParser::finish()
{
    return chatEventsOf(_parser->events.finish());
}

} // namespace rag_service

QCoro::Task<QList<QJsonObject>> RagService::listDocuments(QString workspaceId)
{
    const Request request{.method = "GET", .path = u"/kb/documents"_s, .query = workspaceQuery(workspaceId),
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.listUnder(u"documents"_s);
}

QCoro::Task<QJsonObject> RagService::getDocument(QString workspaceId, QString documentId)
{
    const Request request{.method = "GET", .path = backend_request::path(u"/kb/documents/%1"_s, documentId),
                          .query = workspaceQuery(workspaceId), .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::addTextDocument(QString workspaceId, QString sourceType, QString text,
                                                     QString title)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"source_type"_s, sourceType},
                           {u"title"_s, title}, {u"text"_s, text}};
    const Request request{.method = "POST", .path = u"/kb/documents/text"_s, .body = body,
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::addUrlDocument(QString workspaceId, QString title, QString url)
{
    QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"url"_s, url}};
    // A blank title is left out of the body altogether, whereas addTextDocument sends its title as
    // given.
    if (const auto trimmed = title.trimmed(); !trimmed.isEmpty())
        body.insert(u"title"_s, trimmed);
    const Request request{.method = "POST", .path = u"/kb/documents/url"_s, .body = body,
                          .headers = HeaderSet::Plain, .timeout = urlDocumentTimeout};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::uploadDocument(QString workspaceId, QByteArray bytes, QString fileName,
                                                    QString sourceType, QString title)
{
    backend_request::MultipartBody form;
    // The ids and the title travel as form fields beside the file, not as a JSON body.
    form.fields = {{u"workspace_id"_s, workspaceId}, {u"source_type"_s, sourceType}, {u"title"_s, title}};
    backend_request::FilePart file;
    file.field = u"file"_s;
    file.bytes = bytes;
    file.fileName = fileName;
    form.files = {file};
    const Request request{.method = "POST", .path = u"/kb/documents/upload"_s, .multipart = form,
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::updateDocument(QString workspaceId, QString documentId,
                                                    std::optional<QString> text, QString title)
{
    QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"title"_s, title}};
    // No value and an empty string are different requests: the first leaves the text key out, the
    // second sends an empty text. Callers that change just the title must pass no value.
    if (text)
        body.insert(u"text"_s, *text);
    const Request request{.method = "PUT", .path = backend_request::path(u"/kb/documents/%1"_s, documentId),
                          .body = body, .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<> RagService::deleteDocument(QString workspaceId, QString documentId)
{
    const Request request{.method = "DELETE", .path = backend_request::path(u"/kb/documents/%1"_s, documentId),
                          .query = workspaceQuery(workspaceId), .headers = HeaderSet::Plain};
    co_await call(request);
}

QCoro::Task<QJsonObject> RagService::getRecommendations(QString workspaceId)
{
    const Request request{.method = "GET", .path = u"/kb/recommendations"_s, .query = workspaceQuery(workspaceId),
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::getInspiration(QString workspaceId, QString platform, QString query)
{
    QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"platform"_s, platform}};
    // Blank input counts as no query, so the key is absent rather than empty.
    if (const auto trimmed = query.trimmed(); !trimmed.isEmpty())
        body.insert(u"query"_s, trimmed);
    const Request request{.method = "POST", .path = u"/kb/inspiration"_s, .body = body,
                          .headers = HeaderSet::Plain, .timeout = inspirationTimeout};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QList<QJsonObject>> RagService::listConversations(QString workspaceId)
{
    const Request request{.method = "GET", .path = u"/chat/conversations"_s, .query = workspaceQuery(workspaceId),
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.listUnder(u"conversations"_s);
}

QCoro::Task<QJsonObject> RagService::createConversation(QString workspaceId)
{
    // New conversations start under this fixed title until renameConversation gives them another.
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"title"_s, u"New conversation"_s}};
    const Request request{.method = "POST", .path = u"/chat/conversations"_s, .body = body,
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<> RagService::renameConversation(QString workspaceId, QString conversationId, QString title)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"title"_s, title}};
    const Request request{.method = "PATCH", .path = backend_request::path(u"/chat/conversations/%1"_s, conversationId),
                          .body = body, .headers = HeaderSet::Plain};
    co_await call(request);
}

QCoro::Task<> RagService::deleteConversation(QString workspaceId, QString conversationId)
{
    const Request request{.method = "DELETE",
                          .path = backend_request::path(u"/chat/conversations/%1"_s, conversationId),
                          .query = workspaceQuery(workspaceId), .headers = HeaderSet::Plain};
    co_await call(request);
}

QCoro::Task<QList<QJsonObject>> RagService::listMessages(QString workspaceId, QString conversationId)
{
    const Request request{.method = "GET",
                          .path = backend_request::path(u"/chat/conversations/%1/messages"_s, conversationId),
                          .query = workspaceQuery(workspaceId), .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.listUnder(u"messages"_s);
}

// Bypasses call so that nothing is raised: a failed request, another status and a missing summary
// all give no value. An empty summary string is still returned as a value.
QCoro::Task<std::optional<QString>> RagService::getConversationSummary(QString workspaceId, QString conversationId)
{
    try {
        const Request request{.method = "GET",
                              .path = backend_request::path(u"/chat/conversations/%1/summary"_s, conversationId),
                              .query = workspaceQuery(workspaceId), .headers = HeaderSet::Plain};
        const auto answer = co_await backend_request::send(request);
        if (answer.status != 200)
            co_return std::nullopt;
        const auto summary = answer.object().value(u"summary"_s);
        if (!summary.isString())
            co_return std::nullopt;
        co_return summary.toString();
    } catch (...) {
        co_return std::nullopt;
    }
}

std::shared_ptr<ChatEventStream> RagService::sendMessage(QString workspaceId, QString conversationId,
                                                         QString message, MessageOptions options)
{
    QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"message"_s, message}};
    // For this and the other options below, unset and empty are treated alike and the key is left
    // out of the body.
    if (options.attachments && !options.attachments->isEmpty())
        body.insert(u"attachments"_s, toArray(*options.attachments));
    if (options.targetDocumentIds && !options.targetDocumentIds->isEmpty())
        body.insert(u"target_document_ids"_s, QJsonArray::fromStringList(*options.targetDocumentIds));
    if (options.command && !options.command->isEmpty())
        body.insert(u"command"_s, *options.command);
    if (options.branchFrom && !options.branchFrom->isEmpty())
        body.insert(u"branch_from"_s, *options.branchFrom);
    if (options.regenerate && !options.regenerate->isEmpty())
        body.insert(u"regenerate"_s, *options.regenerate);
    auto stream = std::make_shared<ChatEventStream>();
    // Not awaited on purpose: a QCoro task starts at once and runs on after its handle is dropped.
    // Its own shared pointer keeps the stream alive until it finishes, so letting go of the
    // returned stream does not stop the reply; cancel() does. Failures of the request surface in
    // next() and not here.
    produceReply(stream, conversationId, body);
    return stream;
}

QCoro::Task<QJsonObject> RagService::confirmAction(QString workspaceId, QString actionId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const Request request{.method = "POST", .path = backend_request::path(u"/chat/actions/%1/confirm"_s, actionId),
                          .body = body, .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<> RagService::cancelAction(QString workspaceId, QString actionId)
{
    const QJsonObject body{{u"workspace_id"_s, workspaceId}};
    const Request request{.method = "POST", .path = backend_request::path(u"/chat/actions/%1/cancel"_s, actionId),
                          .body = body, .headers = HeaderSet::Plain};
    co_await call(request);
}

QCoro::Task<QJsonObject> RagService::executeConnector(QString workspaceId, QString action, QString connectorId,
                                                      QJsonObject params)
{
    // The workspace is named in the path here, so the body does not repeat it.
    const QJsonObject body{{u"action"_s, action}, {u"params"_s, params}};
    const Request request{.method = "POST",
                          .path = backend_request::path(u"/workspaces/%1/connectors/%2/execute"_s, workspaceId,
                                                        connectorId),
                          .body = body, .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<QJsonObject> RagService::batchCreateSocialPosts(QString workspaceId, QList<QJsonObject> posts)
{
    // All posts go in one request, so the caller gets a single answer or a single exception for
    // the whole batch.
    const QJsonObject body{{u"workspace_id"_s, workspaceId}, {u"posts"_s, toArray(posts)}};
    const Request request{.method = "POST", .path = u"/social-posts/batch-create"_s, .body = body,
                          .headers = HeaderSet::Plain};
    const auto answer = co_await call(request);
    co_return answer.object();
}

QCoro::Task<> RagService::updateMessage(QString workspaceId, QString conversationId, QString messageId,
                                        QJsonObject changes)
{
    // Replaces a workspace_id that the changes may already hold, so the argument decides. The
    // object was passed by value, and the caller's copy stays as it was.
    changes.insert(u"workspace_id"_s, workspaceId);
    const Request request{.method = "PATCH",
                          .path = backend_request::path(u"/chat/conversations/%1/messages/%2"_s, conversationId, messageId),
                          .body = changes, .headers = HeaderSet::Plain};
    co_await call(request);
}
