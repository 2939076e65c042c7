/*
 * Finds the passages that best fit a question and maintains the full-text indexes behind such
 * searches. A given list of chunks is ranked in a scratch database, while stored documents are
 * searched in their workspace's own index. A document goes from index() to start(), is split on
 * the pool, and becomes a job that advance() writes in small pieces, on the writer thread if there
 * is one. Each hand-over raises the document's generation, and work that carries an older number
 * is dropped. When no job waits, the same timer clears away what removed documents and workspaces
 * left behind.
 */
#include "rag/knowledge_index.h"

#include "http/worker_pool.h"
#include "log.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/writer_thread.h"

#include <QAtomicInteger>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace backend {

namespace rag {

// Turns a question into an FTS5 query in which any one word is enough: the tokens crash and report
// become "crash" OR "report". Quoting also keeps words such as AND or NEAR from being read as
// operators. Without tokens the result is empty, which both searches take as nothing to look for.
QString matchExpression(const QString &question)
{
    QStringList terms;
    for (QString token : tokenize(question)) {
        // Inside double quotes FTS5 reads every character as text; a quote is doubled.
        token.replace(u'"', u"\"\""_s);
        const QString term = u'"' + token + u'"';
        // bm25 adds up a score for each phrase of the query, so a word asked twice would otherwise
        // count twice.
        if (!terms.contains(term))
            terms.append(term);
    }
    return terms.join(u" OR "_s);
}

// Builds an index of the chunks, asks it once and throws it away, so the cost grows with the text
// passed in at each call. Failures to open or query are logged and give an empty list, which a
// caller cannot tell from no match.
QList<Hit> rank(const QList<Chunk> &chunks, const QString &question, int limit)
{
    const QString match = matchExpression(question);
    if (chunks.isEmpty() || match.isEmpty() || limit <= 0)
        return {};
    // Qt keeps connections by name for the whole process, and adding a name again replaces the
    // older connection. A fresh number for each call keeps two threads that rank at once apart;
    // relaxed order is enough, since only uniqueness counts.
    static QAtomicInteger<quint64> serial;
    const QString name = u"vantrel-rank-%1"_s.arg(serial.fetchAndAddRelaxed(1));
    QList<Hit> hits;
    {
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        // Each connection to this name gets a private database that lives in memory and vanishes
        // when the connection closes.
        db.setDatabaseName(u":memory:"_s);
        if (!db.open()) {
            qCWarning(lcBackend) << "rank: no scratch database:" << db.lastError().text();
        } else {
            QSqlQuery query(db);
            // The porter stemmer lets "launches" find "launch", and unicode61 ignores case.
            // Position is stored but not searched, so a number in the question cannot match it.
            query.exec(u"CREATE VIRTUAL TABLE passages USING fts5(title, content, position UNINDEXED, "
                       "tokenize = 'porter unicode61')"_s);
            db.transaction();
            query.prepare(u"INSERT INTO passages (title, content, position) VALUES (?, ?, ?)"_s);
            for (int i = 0; i < chunks.size(); ++i) {
                query.addBindValue(chunks.at(i).title);
                query.addBindValue(chunks.at(i).text);
                // The chunk's index in the list, which is how a result row finds its way back to
                // the chunk.
                query.addBindValue(i);
                query.exec();
            }
            db.commit();
            // bm25 gives better matches lower numbers, so ascending order puts the best first.
            // Equal scores fall back to the order of the input, which keeps results repeatable.
            query.prepare(u"SELECT position, bm25(passages) AS score FROM passages WHERE passages MATCH ? "
                          "ORDER BY score, position LIMIT ?"_s);
            query.addBindValue(match);
            query.addBindValue(limit);
            if (query.exec()) {
                // The sign is turned so that a higher score means a better hit: a bm25 of -2.5
                // becomes 2.5.
                while (query.next())
                    hits.append(Hit{chunks.at(query.value(0).toInt()), -query.value(1).toDouble()});
            } else {
                qCWarning(lcBackend) << "rank: query failed:" << query.lastError().text();
            }
        }
        db.close();
    }
    // Has to come after the block above, which destroys the query and the database handle; Qt
    // warns that the connection is still in use if either is alive.
    QSqlDatabase::removeDatabase(name);
    return hits;
}

} // namespace rag

// Searches one workspace's index and returns the best hits first. A workspace that has no index
// yet gives an empty list. Documents that are pending, being processed or failed are left out by
// their status, even while some of their passages are in the table. If sourceTypes is given, it is
// filled for the documents among the hits only.
QList<rag::Hit> searchIndexedChunks(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                    const QString &question, int limit, QHash<QString, QString> *sourceTypes)
{
    const QString match = rag::matchExpression(question);
    if (match.isEmpty() || limit <= 0)
        return {};
    const auto number = KnowledgeStore(reader).indexOf(workspace);
    if (!number)
        return {};
    const auto table = KnowledgeStore::indexTable(*number);
    // The index table's rowid is the id of the row in kb_passages, where the text itself is kept.
    // A table name cannot be a bound value, so it is put into the statement as text, while the
    // question, the ids and the limit are bound.
    QString sql = u"SELECT p.document_id, p.title, p.content, p.chunk_index, bm25(%1) AS score, d.source_type "
                  "FROM %1 JOIN kb_passages p ON p.id = %1.rowid JOIN kb_document_index i ON i.document_id = p.document_id "
                  "JOIN kb_documents d ON d.id = p.document_id WHERE %1 MATCH ? AND i.status = 'indexed'"_s.arg(table);
    // The values must follow the order of the question marks: the match first, then the ids, then
    // the limit.
    QVariantList values{match};
    // An empty list means no restriction, not an empty result. Three ids add "?, ?, ?" to the
    // statement.
    if (!onlyIds.isEmpty()) {
        QStringList marks(onlyIds.size(), u"?"_s);
        sql += u" AND p.document_id IN (%1)"_s.arg(marks.join(u", "_s));
        for (const auto &id : onlyIds)
            values.append(id);
    }
    // Equal scores go to the older document first, then to the earlier passage within a document.
    sql += u" ORDER BY score, d.created_at, p.chunk_index LIMIT ?"_s;
    values.append(limit);
    auto query = reader.exec(sql, values);
    QList<rag::Hit> hits;
    while (query.next()) {
        rag::Chunk chunk{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toInt()};
        // Has to happen before the chunk is moved into the hit below, since the move may leave its
        // documentId empty.
        if (sourceTypes)
            sourceTypes->insert(chunk.documentId, query.value(5).toString());
        hits.append(rag::Hit{std::move(chunk), -query.value(4).toDouble()});
    }
    return hits;
}

namespace {

// How often the indexer looks for passages that removals left behind.
constexpr std::chrono::seconds lookInterval{1};
// Rows of a removed workspace's passages taken out at once: no text to read, only rows.
constexpr int rowsPerPiece = 500;
// Rows of a removed workspace's index segments taken out at once, each up to a page of data.
constexpr int dataRowsPerPiece = 40;
// Pages of index segments one merge step writes at most: several times what a piece adds,
// so the segments never pile up, and a few milliseconds of work.
constexpr int mergePagesPerStep = 64;

// Needed because a removed workspace's table is dropped before the passage rows that carry its
// number are gone. The scalar is invalid when no row was found.
bool tableExists(Database &database, const QString &table)
{
    return database.scalar(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {table}).isValid();
}

} // namespace

// The pump runs only while there is work; the look is a slower timer that notices removals.
// Documents left unfinished by an earlier run are not picked up here but by resumeUnfinished().
KnowledgeIndexer::KnowledgeIndexer(Database &database, WorkerPool &pool, WriterThread *writer, QObject *parent)
    : QObject(parent)
    , _database(database)
    , _pool(pool)
    , _writer(writer)
    , _pump(new QTimer(this))
    , _looks(new QTimer(this))
{
    QPointer self = this;
    KnowledgeStore::setCreatedHook(database, [self](const QString &documentId) {
        if (self)
            self->index(documentId);
    });
    // A piece a turn of the event loop, so the requests that arrive meanwhile come in between.
    _pump->setInterval(0);
    connect(_pump, &QTimer::timeout, this, &KnowledgeIndexer::writeOnePiece);
    _looks->setInterval(lookInterval);
    connect(_looks, &QTimer::timeout, this, &KnowledgeIndexer::sweep);
    _looks->start();
}

KnowledgeIndexer::~KnowledgeIndexer()
{
    // The hook is held on the database's side, so it would stay in place after this object is
    // gone.
    KnowledgeStore::setCreatedHook(_database, {});
}

// Without a writer thread the document is stored at once and done is called before this returns;
// with one, done comes later, after the last step. Callers have to cope with both.
void KnowledgeIndexer::create(const QString &workspaceId, const QString &uid, KnowledgeStore::NewDocument document,
                              const QDateTime &now, Created done)
{
    if (!_writer) {
        QString id;
        try {
            id = KnowledgeStore(_database).create(workspaceId, uid, document, now);
        } catch (...) {
            done({}, std::current_exception());
            return;
        }
        // Outside the try block, so an exception thrown by done itself does not lead to a second
        // call of it.
        done(id, nullptr);
        return;
    }
    // The shared object carries the progress from one step to the next, and both the writer's
    // function and the callback hold it.
    createStep(std::make_shared<KnowledgeStore::PiecedDocument>(KnowledgeStore::PiecedDocument{
                   .workspaceId = workspaceId, .uid = uid, .document = std::move(document), .now = now}),
               std::move(done));
}

// Runs one step on the writer and, as long as it reports that more is left, hands in the next from
// the callback. Other writes can therefore come between the steps of a large document. The
// callback passes done on with the next step, so it is called at the end only.
void KnowledgeIndexer::createStep(std::shared_ptr<KnowledgeStore::PiecedDocument> made, Created done)
{
    auto finished = std::make_shared<bool>(false);
    QPointer self = this;
    _writer->run([made, finished](Database &writer) { *finished = KnowledgeStore(writer).createStep(*made); },
                 [self, made, finished, done = std::move(done)](std::exception_ptr failure) mutable {
                     if (!failure && self && !*finished) {
                         self->createStep(made, std::move(done));
                         return;
                     }
                     // Trouble while handing over or cleaning up is reported through done as well,
                     // but an earlier failure is kept, since it is the cause.
                     try {
                         // The writer's connection tells nobody of what it creates: handed over here.
                         if (!failure && self)
                             self->index(made->id);
                         // A store that failed halfway (its workspace went meanwhile) leaves pieces.
                         if (failure && self && made->pieces > 0) {
                             KnowledgeStore(self->_database).discardTextPieces(made->id);
                             self->sweep();
                         }
                     } catch (...) {
                         if (!failure)
                             failure = std::current_exception();
                     }
                     done(made->id, failure);
                 });
}

// Reports through done whether the document had been removed in the meantime; that is not a
// failure, so the exception is then null. As with create(), done is called before this returns if
// there is no writer.
void KnowledgeIndexer::replaceText(const QString &documentId, const QString &title, QString text, const QDateTime &now,
                                   Replaced done)
{
    if (!_writer) {
        // At once in memory mode, which has no writer thread.
        bool gone = false;
        try {
            KnowledgeStore store(_database);
            gone = store.indexStatus(documentId).isEmpty();  // its state goes with it
            if (!gone)
                store.update(documentId, title, &text, now);
        } catch (...) {
            done(false, std::current_exception());
            return;
        }
        done(gone, nullptr);
        return;
    }
    replaceStep(std::make_shared<KnowledgeStore::PiecedText>(KnowledgeStore::PiecedText{
                    .documentId = documentId, .title = title, .text = std::move(text), .now = now}),
                std::move(done));
}

// Works through the text step by step in the same way as createStep().
void KnowledgeIndexer::replaceStep(std::shared_ptr<KnowledgeStore::PiecedText> made, Replaced done)
{
    auto finished = std::make_shared<bool>(false);
    QPointer self = this;
    _writer->run([made, finished](Database &writer) { *finished = KnowledgeStore(writer).replaceTextStep(*made); },
                 [self, made, finished, done = std::move(done)](std::exception_ptr failure) mutable {
                     if (!failure && self && !*finished) {
                         self->replaceStep(made, std::move(done));
                         return;
                     }
                     try {
                         // After a failure the new text is discarded; after a failure or a removal
                         // the sweep is asked for right away rather than at the next look.
                         if (failure && self) {
                             KnowledgeStore(self->_database).discardNewText(*made);
                             self->sweep();
                         } else if (self && made->gone) {
                             self->sweep();
                         }
                     } catch (...) {
                         if (!failure)
                             failure = std::current_exception();
                     }
                     done(made->gone, failure);
                 });
}

// Raising the generation is what cancels earlier work on the same document. If a job with
// generation 3 is waiting when this is called again, the row says 4, and advance() drops the old
// job at its next turn. The pending status also takes the document out of searches until the new
// run is complete.
void KnowledgeIndexer::index(const QString &documentId)
{
    _database.exec(u"UPDATE kb_document_index SET status = 'pending', error = '', generation = generation + 1 "
                   "WHERE document_id = ?"_s,
                   {documentId});
    // A document that is already gone gives 0 here; start() then finds no row and only emits
    // finished.
    const qint64 generation =
        _database.scalar(u"SELECT generation FROM kb_document_index WHERE document_id = ?"_s, {documentId}).toLongLong();
    // Handed over on the next turn of the loop, so the answer that made it says "pending".
    QPointer self = this;
    QTimer::singleShot(0, this, [self, documentId, generation] {
        if (self)
            self->start(documentId, generation);
    });
}

// Jobs live in memory alone, so a document that was waiting or half written when the program ended
// has to be handed over again. It starts from the beginning: advance() removes the passages of the
// broken run first.
void KnowledgeIndexer::resumeUnfinished()
{
    // The ids are gathered before anything is changed, because index() updates the status that the
    // query selects by.
    QStringList ids;
    auto query = _database.exec(u"SELECT document_id FROM kb_document_index WHERE status IN ('pending', 'processing')"_s);
    while (query.next())
        ids.append(query.value(0).toString());
    for (const auto &id : std::as_const(ids))
        index(id);
    KnowledgeStore(_database).markStrayTextPieces();
    sweep();
}

// Raising the generation makes any job still under way for this document stale, and the job queued
// here carries the new number so that it is not dropped itself. This does not emit finished; that
// is left to the caller.
void KnowledgeIndexer::fail(const QString &documentId, const QString &error)
{
    _database.exec(u"UPDATE kb_document_index SET status = 'failed', error = ?, chunk_count = 0, "
                   "generation = generation + 1 WHERE document_id = ?"_s,
                   {error, documentId});
    // Searches leave failed documents out at once; what they had indexed goes in pieces.
    const auto generation = _database.scalar(u"SELECT generation FROM kb_document_index WHERE document_id = ?"_s, {documentId});
    // There is no row left when the document has been removed, and then the sweep takes its
    // passages.
    if (generation.isValid())
        queue(Job{.documentId = documentId, .generation = generation.toLongLong(), .clearOnly = true});
}

// Only asks whether something is left to remove and wakes the pump; the removing is done by
// sweepOnePiece(), once no job is waiting. Because it asks for mere existence, it can run every
// second.
void KnowledgeIndexer::sweep()
{
    const bool left = _database
                          .scalar(u"SELECT EXISTS (SELECT 1 FROM kb_removed_documents) OR EXISTS (SELECT 1 FROM kb_removed_texts) "
                                  "OR EXISTS (SELECT 1 FROM kb_indexes i WHERE NOT EXISTS (SELECT 1 FROM workspaces w "
                                  "WHERE w.id = i.workspace_id))"_s)
                          .toBool();
    if (left && !_pump->isActive())
        _pump->start();
}

// Emits finished on every way out that queues no job, so that whoever waits for the document hears
// of it even if it was removed or overtaken.
void KnowledgeIndexer::start(const QString &documentId, qint64 generation)
{
    auto row = _database.exec(u"SELECT d.workspace_id FROM kb_documents d JOIN kb_document_index i ON i.document_id = d.id "
                              "WHERE d.id = ? AND i.generation = ?"_s,
                              {documentId, generation});
    if (!row.next()) {
        emit finished(documentId);  // removed, or handed over again meanwhile
        return;
    }
    const QString workspace = row.value(0).toString();
    // Ends the read before the same connection writes.
    row.finish();
    _database.exec(u"UPDATE kb_document_index SET status = 'processing' WHERE document_id = ? AND generation = ?"_s,
                   {documentId, generation});
    // The text is read and split on the pool: a document of many MB takes a while to do either.
    auto chunks = std::make_shared<QList<rag::Chunk>>();
    QPointer self = this;
    _pool.run(
        [access = _database.readAccess(), chunks, documentId] {
            // The pool thread opens a reader of its own, because an SQL connection may be used
            // only in the thread that made it. If the document is gone by now, the chunks stay
            // empty.
            const auto reader = access.open();
            const auto title = reader->scalar(u"SELECT title FROM kb_documents WHERE id = ?"_s, {documentId});
            if (title.isValid())
                *chunks = rag::chunkDocument(documentId, title.toString(), KnowledgeStore(*reader).text(documentId));
        },
        [self, chunks, documentId, workspace, generation](std::exception_ptr failure) {
            if (!self)
                return;
            try {
                // Checked before the failure is looked at, so that trouble with an older text does
                // not mark a newer one as failed.
                if (self->_database.scalar(u"SELECT generation FROM kb_document_index WHERE document_id = ?"_s, {documentId})
                        .toLongLong()
                    != generation) {
                    emit self->finished(documentId);  // removed, or a newer text is on its way
                    return;
                }
                if (failure)
                    std::rethrow_exception(failure);
                if (chunks->isEmpty()) {
                    self->fail(documentId, u"The document has no text to index."_s);
                    emit self->finished(documentId);
                    return;
                }
                self->queue(Job{.documentId = documentId, .generation = generation, .workspace = workspace,
                                .chunks = std::move(*chunks)});
            } catch (const std::exception &error) {
                // fail() writes to the database and may throw too; that is swallowed so that
                // finished is emitted in any case.
                qCWarning(lcBackend) << "kb: indexing failed:" << error.what();
                try {
                    self->fail(documentId, u"The document could not be indexed."_s);
                } catch (const std::exception &) {
                }
                emit self->finished(documentId);
            }
        });
}

// The pump may be stopped because a piece is on the writer. Starting it then does no harm:
// writeOnePiece() stops it again and returns, and the piece's callback restarts it, as the queue
// is not empty.
void KnowledgeIndexer::queue(Job job)
{
    _jobs.push_back(std::move(job));
    if (!_pump->isActive())
        _pump->start();
}

// Does one piece of the first job, or of the sweep when the queue is empty, so new documents go
// ahead of removals.
void KnowledgeIndexer::writeOnePiece()
{
    // Remembered for pieceDone() rather than asked again there: a job may be queued while a sweep
    // piece is on the writer, and the sweep's result would then be taken for that job's.
    const bool sweeping = _jobs.empty();
    if (!_writer) {
        bool result = false;
        std::exception_ptr failure;
        try {
            result = sweeping ? sweepOnePiece(_database) : advance(_database, _jobs.front());
        } catch (...) {
            failure = std::current_exception();
        }
        pieceDone(sweeping, result, failure);
        return;
    }
    // One piece at a time on the writer; the pump goes on once it is done.
    _pump->stop();
    if (_writing)
        return;
    _writing = true;
    auto result = std::make_shared<bool>(false);
    // The piece works on the queued job itself, so what it records there, such as the next chunk,
    // is still known at the next turn. Nothing may remove or move the front of the queue until the
    // callback has run.
    Job *job = sweeping ? nullptr : &_jobs.front();  // stays in place: only this pops it
    QPointer self = this;
    _writer->run([result, job](Database &writer) { *result = job ? advance(writer, *job) : sweepOnePiece(writer); },
                 [self, sweeping, result](std::exception_ptr failure) {
                     if (!self)
                         return;
                     self->_writing = false;
                     self->pieceDone(sweeping, *result, failure);
                     // The pump was stopped for the piece, so it has to be started again here when
                     // jobs remain or when a sweep has asked for another turn.
                     if (!self->_jobs.empty() || self->_pump->isActive())
                         self->_pump->start();
                 });
}

// The result means opposite things for the two kinds of work: true from a sweep says that more may
// be left, true from a job says that it is over.
void KnowledgeIndexer::pieceDone(bool sweeping, bool result, std::exception_ptr failure)
{
    if (sweeping) {
        try {
            if (failure)
                std::rethrow_exception(failure);
            if (result)
                _pump->start();
            else
                _pump->stop();
        } catch (const LockedError &) {
            _pump->start();  // again on a later turn
        } catch (const std::exception &error) {
            qCWarning(lcBackend) << "kb: removing passages failed:" << error.what();
            _pump->stop();  // the next look tries again
        }
        return;
    }
    // This reference has to survive the call of fail() below, which appends to the same queue.
    auto &job = _jobs.front();
    bool over = result;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const LockedError &) {
        return;  // a reader of memory mode holds the schema: again on a later turn
    } catch (const std::exception &error) {
        over = true;
        qCWarning(lcBackend) << "kb: indexing failed:" << error.what();
        // A clear-only job that fails is simply dropped; calling fail() for it would queue another
        // of its kind, and so on without end.
        if (!job.clearOnly) {
            try {
                fail(job.documentId, u"The document could not be indexed."_s);
            } catch (const std::exception &) {
            }
        }
    }
    if (!over)
        return;
    // Taken off the queue before the signal, so that code run by the signal no longer finds this
    // job at the front.
    const auto done = std::move(job);
    _jobs.pop_front();
    // A clear-only job ends silently, since the failure it cleans up after is announced by start()
    // or by the job that failed.
    if (!done.clearOnly)
        emit finished(done.documentId);
}

// Does the next small piece of a job and returns true once the job is over. It uses only the
// database and the job it is given, because it may run on the writer thread. A text that fills two
// pieces, with nothing old to remove, takes five calls: clear, write, merge, write, and the final
// status.
bool KnowledgeIndexer::advance(Database &database, Job &job)
{
    const auto current = database.scalar(u"SELECT generation FROM kb_document_index WHERE document_id = ?"_s, {job.documentId});
    if (!current.isValid() || current.toLongLong() != job.generation)
        return true;  // removed (the sweep takes its passages), or handed over again
    if (!job.cleared) {
        // Passages of an earlier text, or of a run that stopped halfway, go first.
        job.cleared = removePassages(database, u"document_id = ?"_s, job.documentId);
        return false;
    }
    if (job.clearOnly)
        return true;
    if (job.next < job.chunks.size()) {
        KnowledgeStore store(database);
        const auto number = store.ensureIndex(job.workspace);
        // Merging and writing take turns. The flag is lowered as it is read, so the call after a
        // merge writes again.
        if (std::exchange(job.mergeNext, false)) {
            KnowledgeStore::mergeIndexStep(database, number, mergePagesPerStep);
            return false;
        }
        const auto table = KnowledgeStore::indexTable(number);
        // A passage and its index entry are stored together or not at all; a passage without an
        // entry could not be found.
        Database::Transaction transaction(database);
        qsizetype chars = 0;
        // The size is tested before each chunk, so a piece holds at least one and may run over by
        // part of the last. With a limit of 100 and chunks of 60 characters, two go in and the
        // piece ends at 120.
        while (job.next < job.chunks.size() && chars < pieceChars) {
            const auto &chunk = job.chunks.at(job.next++);
            const auto id = database
                                .exec(u"INSERT INTO kb_passages (index_number, document_id, chunk_index, title, content) "
                                      "VALUES (?, ?, ?, ?, ?)"_s,
                                      {number, job.documentId, chunk.index, chunk.title, chunk.text})
                                .lastInsertId();
            // The entry takes the passage's id as its rowid, which is what searchIndexedChunks()
            // joins on.
            database.exec(u"INSERT INTO %1 (rowid, title, content) VALUES (?, ?, ?)"_s.arg(table),
                           {id, chunk.title, chunk.text});
            chars += chunk.title.size() + chunk.text.size();
        }
        transaction.commit();
        job.mergeNext = true;
        return false;
    }
    // Comes last, because searches admit a document by this status: until here none of its new
    // passages can be returned.
    database.exec(u"UPDATE kb_document_index SET status = 'indexed', error = '', chunk_count = ? WHERE document_id = ?"_s,
                   {int(job.chunks.size()), job.documentId});
    return true;
}

// Removes about one piece of the passages that fit the condition and returns true when none are
// left. The condition becomes part of the statement as it stands, so it must come from the code,
// with the varying part passed as the value.
bool KnowledgeIndexer::removePassages(Database &database, const QString &where, const QVariant &value)
{
    struct Passage {
        qint64 id;
        qint64 number;
        QString title;
        QString content;
    };
    // Read into memory first, so that the query has ended before its table is changed.
    QList<Passage> passages;
    bool more = false;
    {
        auto query = database.exec(u"SELECT id, index_number, title, content FROM kb_passages WHERE "_s + where, {value});
        qsizetype chars = 0;
        while (query.next()) {
            // Tested only after another row was fetched, so "more" is set only if a passage really
            // remains; a last row that just reaches the limit does not cause an extra turn.
            if (chars >= pieceChars) {
                more = true;
                break;
            }
            passages.append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                             query.value(3).toString()});
            chars += passages.last().title.size() + passages.last().content.size();
        }
    }
    // Remembers for each index number whether its table still exists, which saves asking again for
    // every passage, and later tells which tables to merge.
    QHash<qint64, bool> tables;
    // The index entry and the passage row go together. If the row went alone, the text needed to
    // take its entry out of the index would be lost.
    Database::Transaction transaction(database);
    for (const auto &passage : std::as_const(passages)) {
        const auto table = KnowledgeStore::indexTable(passage.number);
        if (!tables.contains(passage.number))
            tables.insert(passage.number, tableExists(database, table));
        // A table without its own copy of the text is told exactly what it indexed.
        if (tables.value(passage.number))
            database.exec(u"INSERT INTO %1 (%1, rowid, title, content) VALUES ('delete', ?, ?, ?)"_s.arg(table),
                           {passage.id, passage.title, passage.content});
        database.exec(u"DELETE FROM kb_passages WHERE id = ?"_s, {passage.id});
    }
    transaction.commit();
    // What the removals wrote into the tables is merged in at once, a step each.
    for (auto table = tables.cbegin(); table != tables.cend(); ++table) {
        if (table.value())
            KnowledgeStore::mergeIndexStep(database, table.key(), mergePagesPerStep);
    }
    return !more;
}

// Does one small removal and returns true if another turn should follow. Removed workspaces come
// first, then removed documents, then removed texts, and each call starts again from the top, so
// no progress has to be remembered.
bool KnowledgeIndexer::sweepOnePiece(Database &database)
{
    // A removed workspace's table goes whole, then its passages' rows.
    auto gone = database.exec(u"SELECT number FROM kb_indexes i WHERE NOT EXISTS "
                               "(SELECT 1 FROM workspaces w WHERE w.id = i.workspace_id) LIMIT 1"_s);
    if (gone.next()) {
        const auto number = gone.value(0).toLongLong();
        // SQLite refuses to drop a table while a query on the same connection is still open.
        gone.finish();
        const auto table = KnowledgeStore::indexTable(number);
        if (tableExists(database, table)) {
            // Dropping a large index at once frees its pages in one go, which took hundreds of
            // milliseconds: its segments go a piece at a time first, then the table, now small.
            // Nothing reads the index of a removed workspace meanwhile.
            const std::pair<QString, int> parts[] = {{u"DELETE FROM %1_data WHERE rowid IN (SELECT rowid FROM %1_data LIMIT ?)"_s,
                                                      dataRowsPerPiece},
                                                     {u"DELETE FROM %1_docsize WHERE rowid IN (SELECT rowid FROM %1_docsize LIMIT ?)"_s,
                                                      rowsPerPiece},
                                                     {u"DELETE FROM %1_idx WHERE (segid, term) IN (SELECT segid, term FROM %1_idx LIMIT ?)"_s,
                                                      rowsPerPiece}};
            // Each call deletes from the first part that still has rows and then returns. With 100
            // rows of data that takes three turns, of 40, 40 and 20; the next turn finds none and
            // moves on to the following part. The table is dropped only when all parts are empty.
            for (const auto &[sql, rows] : parts) {
                if (database.exec(sql.arg(table), {rows}).numRowsAffected() > 0)
                    return true;
            }
            database.exec(u"DROP TABLE "_s + table);
            return true;
        }
        const auto removed = database
                                 .exec(u"DELETE FROM kb_passages WHERE id IN (SELECT id FROM kb_passages "
                                       "WHERE index_number = ? LIMIT ?)"_s,
                                       {number, rowsPerPiece})
                                 .numRowsAffected();
        // The row in kb_indexes goes last, since it is what leads the sweep back to this
        // workspace. With 1200 passages, three turns remove 500, 500 and 200, and a fourth finds
        // none and deletes it.
        if (removed == 0)
            database.exec(u"DELETE FROM kb_indexes WHERE number = ?"_s, {number});
        return true;
    }
    gone.finish();
    auto removed = database.exec(u"SELECT document_id FROM kb_removed_documents LIMIT 1"_s);
    if (!removed.next()) {
        removed.finish();
        // With no workspace or document left to clear, this answer decides whether the pump goes
        // on.
        return KnowledgeStore(database).sweepRemovedText();
    }
    const auto documentId = removed.value(0).toString();
    removed.finish();
    // Its passages first, then the pieces of its text.
    if (removePassages(database, u"document_id = ?"_s, documentId) && !KnowledgeStore(database).removeTextPieces(documentId))
        database.exec(u"DELETE FROM kb_removed_documents WHERE document_id = ?"_s, {documentId});
    // Another turn is asked for even after the document's mark was deleted; a later call that
    // finds nothing stops the pump. The mark stays until both passages and text are gone, so an
    // interrupted removal is taken up again.
    return true;
}

} // namespace backend
