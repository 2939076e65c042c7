#pragma once

#include "rag/chunking.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>

class QTimer;

namespace backend {

class Database;
class WorkerPool;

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
// removed documents and workspaces go out, a bounded piece per turn of the request thread: a
// document of many MB holds no other request up for longer than one piece.
class KnowledgeIndexer final : public QObject {
    Q_OBJECT
public:
    // Indexes every document created through the database from now on.
    KnowledgeIndexer(Database &database, WorkerPool &pool, QObject *parent = nullptr);
    ~KnowledgeIndexer() override;

    void index(const QString &documentId);
    // Hands over what an earlier run left pending or processing.
    void resumeUnfinished();
    // Marks a document failed without indexing it (text that could not be read).
    void fail(const QString &documentId, const QString &error);
    // Looks for passages of removed documents and workspaces now rather than at the next look.
    void sweep();

    // How much passage text one piece writes or takes out.
    static constexpr qsizetype pieceChars = 16 * 1024;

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
        qsizetype next = 0;
    };
    void start(const QString &documentId, qint64 generation);
    void queue(Job job);
    void writeOnePiece();
    bool advance(Job &job);  // one piece of the job; true when it is over
    bool sweepOnePiece();    // false when nothing was left to take out
    // Takes out a piece of the passages `where` picks (bound to `value`); true when none are left.
    bool removePassages(const QString &where, const QVariant &value);

    Database &_database;
    WorkerPool &_pool;
    std::deque<Job> _jobs;
    QTimer *_pump;   // owned as a child
    QTimer *_looks;  // owned as a child
};

} // namespace backend
