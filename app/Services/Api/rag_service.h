#pragma once

#include "Utils/app_error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

class SseTextStream;

namespace backend_request {
struct Answer;
}

// The knowledge-base and chat client's error; its message is the server's detail or the raw
// answer body. Screens catch it as any AppError.
class RagApiException : public AppError {
public:
    explicit RagApiException(const QString &detail) : AppError(detail) {}
    const QString &detail() const { return message(); }
};

// One event of a streamed chat reply: its "type" ("unknown" when the object has none) and the
// whole JSON object.
struct ChatStreamEvent {
    QString type = QStringLiteral("unknown");
    QJsonObject data{};

    static ChatStreamEvent fromJson(const QJsonObject &object);
};

// The events of one streamed reply in the order of the answer. It has one reader; events that
// arrive before it reads are held. cancel() (or dropping the stream) stops delivery.
class ChatEventStream final : public QObject {
    Q_OBJECT
public:
    ChatEventStream() = default;

    // The next event; none once the stream has ended. Raises the stream's error (for example a
    // RagApiException with the whole body of a refused reply) once, where it occurred.
    QCoro::Task<std::optional<ChatStreamEvent>> next();
    void cancel();
    bool isCancelled() const { return _cancelled; }

    // Used by the producer of the stream.
    void push(ChatStreamEvent event);
    void fail(std::exception_ptr error);
    void end();
    void setSource(SseTextStream *source) { _source = source; }

signals:
    void updated();

private:
    std::deque<ChatStreamEvent> _events;
    std::exception_ptr _error;
    bool _ended = false;
    bool _cancelled = false;
    SseTextStream *_source = nullptr;  // the open answer while the producer reads it
    std::coroutine_handle<> _waiter{};  // the reader waiting in next()
    void wake();
    friend struct ChatEventStreamWait;
};

// What a chat message may carry besides its text.
struct ChatMessageOptions {
    std::optional<QList<QJsonObject>> attachments{};
    std::optional<QString> command{};
    std::optional<QStringList> targetDocumentIds{};
    // The stored prompt an edited message replaces, with everything after it.
    std::optional<QString> branchFrom{};
    // The stored reply a regeneration rewrites in place (no new prompt is stored).
    std::optional<QString> regenerate{};
};

// The client of a workspace's knowledge base and chat.
class RagService {
public:
    static QCoro::Task<QList<QJsonObject>> listDocuments(QString workspaceId);
    static QCoro::Task<QJsonObject> getDocument(QString workspaceId, QString documentId);
    static QCoro::Task<QJsonObject> addTextDocument(QString workspaceId, QString sourceType, QString text,
                                                    QString title);
    static QCoro::Task<QJsonObject> addUrlDocument(QString workspaceId, QString title, QString url);
    static QCoro::Task<QJsonObject> uploadDocument(QString workspaceId, QByteArray bytes, QString fileName,
                                                   QString sourceType, QString title);
    static QCoro::Task<QJsonObject> updateDocument(QString workspaceId, QString documentId,
                                                   std::optional<QString> text, QString title);
    static QCoro::Task<> deleteDocument(QString workspaceId, QString documentId);
    static QCoro::Task<QJsonObject> getRecommendations(QString workspaceId);
    static QCoro::Task<QJsonObject> getInspiration(QString workspaceId, QString platform, QString query);

    static QCoro::Task<QList<QJsonObject>> listConversations(QString workspaceId);
    static QCoro::Task<QJsonObject> createConversation(QString workspaceId);
    static QCoro::Task<> renameConversation(QString workspaceId, QString conversationId, QString title);
    static QCoro::Task<> deleteConversation(QString workspaceId, QString conversationId);
    static QCoro::Task<QList<QJsonObject>> listMessages(QString workspaceId, QString conversationId);
    // Never raises: any failure gives none.
    static QCoro::Task<std::optional<QString>> getConversationSummary(QString workspaceId, QString conversationId);

    using MessageOptions = ChatMessageOptions;
    // Starts the reply at once; its events, errors and end arrive on the stream.
    static std::shared_ptr<ChatEventStream> sendMessage(QString workspaceId, QString conversationId,
                                                        QString message, MessageOptions options = MessageOptions());

    static QCoro::Task<QJsonObject> confirmAction(QString workspaceId, QString actionId);
    static QCoro::Task<> cancelAction(QString workspaceId, QString actionId);
    static QCoro::Task<QJsonObject> executeConnector(QString workspaceId, QString action, QString connectorId,
                                                     QJsonObject params);
    static QCoro::Task<QJsonObject> batchCreateSocialPosts(QString workspaceId, QList<QJsonObject> posts);
    // Keeps a message's rating ("feedback": 1, -1 or 0) or its brand proposal's outcome.
    static QCoro::Task<> updateMessage(QString workspaceId, QString conversationId, QString messageId,
                                       QJsonObject changes);
};

namespace rag_service {

// Raises RagApiException with the answer's "detail" as text, or with the whole body.
[[noreturn]] void _throwFromResponse(const backend_request::Answer &answer);

// Takes the complete blocks of a reply's text (blocks end with a blank line) and gives the
// chat events they hold; a block whose data is not a JSON object, or whose "type" is not
// text, gives none.
class ChatEventParser final {
public:
    ChatEventParser();
    ~ChatEventParser();
    QList<ChatStreamEvent> feed(const QString &text);
    // The answer ended: a last block without its closing blank line still counts.
    QList<ChatStreamEvent> finish();

private:
    struct Parser;
    std::unique_ptr<Parser> _parser;
};

} // namespace rag_service
