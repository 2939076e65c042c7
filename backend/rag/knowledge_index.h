#pragma once

#include "rag/chunking.h"
#include "store/knowledge_store.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

class QTimer;

namespace backend {

class Database;
class WorkerPool;
class WriterThread;

namespace rag {

// The FTS5 query for a question: its meaningful words, each quoted, any of them matching.
// Empty when the question holds none, so nothing outside can change what the query does.
QString matchExpression(const QString &question);

// Passages that are not stored (attached files, recent posts), ranked as stored chunks are:
// bm25() over an FTS5 table made for the call. Best first, at most `limit`, only those that
// share a word with the question.
QList<Hit> rank(const QList<Chunk> &chunks, const QString &question, int limit);

} // namespace rag

// The stored chunks of the workspace's indexed documents (of `onlyIds` when not empty) that best
// match the question, ranked by bm25() of the chunk table; the documents' source types go into
// `sourceTypes` by id.
QList<rag::Hit> searchIndexedChunks(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                    const QString &question, int limit, QHash<QString, QString> *sourceTypes = nullptr);

// Splits documents into chunks off the request thread and stores them once in the workspace's
// passage table. A document goes "pending" when it is handed over, "processing" while it is
// split and stored, then "indexed" with its chunk count, or "failed" with its error. A newer
// hand-over of the same document wins over one still running. Passages go in, and those of
// removed documents and workspaces go out, a bounded piece per transaction: on the writer
// thread of a data folder's database, and a piece per turn of the request thread in memory
// mode, so a document of many MB holds no other request up for longer than one piece.
class KnowledgeIndexer final : public QObject {
    Q_OBJECT
public:
    // Indexes every document created through the database from now on. Long writes go to
    // `writer` when there is one, which must stop before this goes.
    KnowledgeIndexer(Database &database, WorkerPool &pool, WriterThread *writer = nullptr, QObject *parent = nullptr);
    ~KnowledgeIndexer() override;

    void index(const QString &documentId);
    // Stores a new document and hands it over; `done` runs on this thread with its id, or with
    // what the store raised. On the writer thread when there is one: a text of many MB takes
    // a good part of a second to write.
    using Created = std::function<void(const QString &documentId, std::exception_ptr failure)>;
    void create(const QString &workspaceId, const QString &uid, KnowledgeStore::NewDocument document,
                const QDateTime &now, Created done);
    // Gives a document a new title and text the same way; `done` runs on this thread with whether
    // the document was found gone, or with what the store raised. The caller hands it over.
    using Replaced = std::function<void(bool gone, std::exception_ptr failure)>;
    void replaceText(const QString &documentId, const QString &title, QString text, const QDateTime &now,
                     Replaced done);
    // Hands over what an earlier run left pending or processing.
    void resumeUnfinished();
    // Marks a document failed without indexing it (text that could not be read).
    void fail(const QString &documentId, const QString &error);
    // Looks for passages of removed documents and workspaces now rather than at the next look.
    void sweep();

    // How much passage text one piece writes or takes out.
    static constexpr qsizetype pieceChars = 16 * 1024;

    // The writer thread's, when the database has one; tests hold its work.
    WriterThread *writer() const { return _writer; }

signals:
    // A hand-over has ended: indexed, failed, or given up for a newer one or a removed document.
    void finished(const QString &documentId);

private:
    struct Job {
        QString documentId;
        qint64 generation = 0;
        QString workspace;
        QList<rag::Chunk> chunks;  // none: the document's passages only go
        bool clearOnly = false;
        bool cleared = false;
        bool mergeNext = false;  // the piece written last is merged in before the next
        qsizetype next = 0;
    };
    void start(const QString &documentId, qint64 generation);
    // One step of a store on the writer, then the next once the request thread had its turn:
    // SQLite's lock goes to whoever asks first, so steps run back to back would leave a write
    // of the request thread waiting for the whole text.
    void createStep(std::shared_ptr<KnowledgeStore::PiecedDocument> made, Created done);
    void replaceStep(std::shared_ptr<KnowledgeStore::PiecedText> made, Replaced done);
    void queue(Job job);
    void writeOnePiece();
    // What a piece came to: `result` is advance()'s or sweepOnePiece()'s.
    void pieceDone(bool sweeping, bool result, std::exception_ptr failure);
    static bool advance(Database &database, Job &job);  // one piece of the job; true when it is over
    static bool sweepOnePiece(Database &database);      // false when nothing was left to take out
    // Takes out a piece of the passages `where` picks (bound to `value`); true when none are left.
    static bool removePassages(Database &database, const QString &where, const QVariant &value);

    Database &_database;
    WorkerPool &_pool;
    WriterThread *_writer;
    bool _writing = false;  // a piece is on the writer thread
    std::deque<Job> _jobs;  // the front one's piece may be on the writer thread
    QTimer *_pump;   // owned as a child
    QTimer *_looks;  // owned as a child
};

} // namespace backend
