#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDateTime;

namespace backend {

class Database;

// A workspace's knowledge-base documents. Access is the routes' business.
class KnowledgeStore {
public:
    explicit KnowledgeStore(Database &database) : _db(database) {}

    // Called with the id of every document created through this database, whoever creates it
    // (the indexer listens); none to stop.
    using CreatedHook = std::function<void(const QString &documentId)>;
    static void setCreatedHook(Database &database, CreatedHook hook);

    struct NewDocument {
        QString title{};
        QString sourceType{};
        QString text{};
        QString url{};
        QString fileName{};
    };
    QString create(const QString &workspaceId, const QString &uid, const NewDocument &document,
                   const QDateTime &now);
    // The same a step at a time, for a connection of its own (WriterThread): a long text goes
    // first, a piece of `textPieceChars` a step, each in a transaction of its own, then the
    // document's row, so that the document appears whole or not at all and no transaction
    // holds the database for long. Tells no created hook.
    struct PiecedDocument {
        QString id{};
        QString workspaceId{};
        QString uid{};
        NewDocument document{};
        QDateTime now{};
        qsizetype stored = 0;  // of the text
        int pieces = 0;
    };
    // True once the document's row is in.
    bool createStep(PiecedDocument &made);
    // A new title and text of a document the same way: a long text goes in pieces under a key
    // of its own, then takes the place of the old text in one step, whose pieces then go a
    // few at a time (sweepRemovedText()).
    struct PiecedText {
        QString documentId{};
        QString title{};
        QString text{};
        QDateTime now{};
        QString key{};  // of the new pieces
        qsizetype stored = 0;
        int pieces = 0;
        bool gone = false;  // the document was removed meanwhile; its new pieces go too
    };
    // True once the document has its new text, or was found gone.
    bool replaceTextStep(PiecedText &made);
    // Marks the pieces of a new text that failed before it took the old one's place for removal.
    void discardNewText(const PiecedText &made);
    static constexpr qsizetype textPieceChars = 512 * 1024;
    // The document's whole text, wherever it is kept; empty for one that is not there.
    QString text(const QString &documentId);
    // The document with its text, or an empty object when it is not in the workspace.
    QJsonObject get(const QString &workspaceId, const QString &documentId);
    // The same with its text as "full_text" and its stored "chunks" (chunk_index, content).
    QJsonObject getFull(const QString &workspaceId, const QString &documentId);
    // The workspace's documents, newest first, each with a short preview in place of its text.
    QJsonArray list(const QString &workspaceId);
    qint64 count(const QString &workspaceId);
    // Documents with their full text, oldest first (retrieval reads them): the newest whose
    // texts together stay within `maxTextChars`; only those of `onlyIds` when it is not empty.
    QJsonArray listWithText(const QString &workspaceId, qsizetype maxTextChars, const QStringList &onlyIds);
    // The document's title; none when it is not in the workspace.
    std::optional<QString> titleOf(const QString &workspaceId, const QString &documentId);
    // Changes the title and, when given, the text at once (replaceTextStep() for a long one).
    void update(const QString &documentId, const QString &title, const QString *text, const QDateTime &now);
    // Its passages and the pieces of its text go later, a piece at a time (KnowledgeIndexer).
    void remove(const QString &documentId);
    // Takes out a few pieces of a removed document's text; false when none were left.
    bool removeTextPieces(const QString &documentId);
    // Takes out a few pieces of a text no document names any more; false when there was none.
    bool sweepRemovedText();
    // Marks pieces that no document names (a store cut short when the server stopped) for
    // removal. Only while nothing is being stored.
    void markStrayTextPieces();
    // Marks the pieces of a store that failed before its document was made for removal.
    void discardTextPieces(const QString &documentId);
    // Where the document's indexing is: "pending", "processing", "indexed" or "failed".
    QString indexStatus(const QString &documentId);

    // The passages of each workspace are ranked in a full-text table of its own, named after the
    // workspace's number in kb_indexes: one workspace's size never slows another's requests.
    static QString indexTable(qint64 number);
    // The workspace's number; none while it has no table.
    std::optional<qint64> indexOf(const QString &workspaceId);
    // The same, making the table when there is none. Not inside a transaction.
    qint64 ensureIndex(const QString &workspaceId);
    // Makes the table of the number; its rows are those of kb_passages with the same ids.
    static void createIndexTable(Database &database, qint64 number);
    // A write into the table merges none of its segments (a merge of large ones took a good
    // part of a second inside one insert); mergeIndexStep() merges them in small steps.
    static void setStepwiseMerges(Database &database, qint64 number);
    // Merges the table's segments until some `pages` of them are written, when there are enough
    // to merge.
    static void mergeIndexStep(Database &database, qint64 number, int pages);

private:
    void insertRow(const QString &id, const QString &workspaceId, const QString &uid, const NewDocument &document,
                   const QString &text, int pieces, const QDateTime &now);

    Database &_db;
};

// Conversations of the workspace chat, their messages, and the actions the assistant proposes.
class ChatStore {
public:
    explicit ChatStore(Database &database) : _db(database) {}

    QString createConversation(const QString &workspaceId, const QString &uid, const QString &title,
                               const QDateTime &now);
    // The conversation when it belongs to the user in the workspace, else an empty object.
    QJsonObject conversation(const QString &workspaceId, const QString &uid, const QString &conversationId);
    // The user's conversations in the workspace, most recently active first.
    QJsonArray conversations(const QString &workspaceId, const QString &uid);
    void renameConversation(const QString &conversationId, const QString &title, const QDateTime &now);
    void removeConversation(const QString &conversationId);

    QString addMessage(const QString &conversationId, const QString &role, const QString &content,
                       const QJsonObject &extra, const QDateTime &now);
    QJsonArray messages(const QString &conversationId);
    // The message of the conversation (id, role, content and its data), or an empty object.
    QJsonObject message(const QString &conversationId, const QString &messageId);
    void replaceMessage(const QString &messageId, const QString &content, const QJsonObject &data);
    void setMessageContent(const QString &messageId, const QString &content);
    // Drops the message and everything after it, and cancels the actions they proposed.
    void removeMessagesFrom(const QString &conversationId, const QString &messageId);

    QString createAction(const QString &workspaceId, const QString &conversationId, const QString &uid,
                         const QString &type, const QJsonObject &params, const QDateTime &now);
    // The action in the workspace, or an empty object.
    QJsonObject action(const QString &workspaceId, const QString &actionId);
    // The same, only when the user is the one it was proposed to; an empty object otherwise.
    QJsonObject actionOf(const QString &workspaceId, const QString &actionId, const QString &uid);
    // Moves a pending action to its final status; false when it was no longer pending.
    bool resolveAction(const QString &actionId, const QString &status, const QJsonObject &result,
                       const QDateTime &now);

private:
    Database &_db;
};

} // namespace backend
