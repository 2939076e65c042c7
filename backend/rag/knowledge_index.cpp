#include "rag/knowledge_index.h"

#include "http/worker_pool.h"
#include "log.h"
#include "store/database.h"
#include "store/knowledge_store.h"

#include <QAtomicInteger>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace rag {

QString matchExpression(const QString &question)
{
    QStringList terms;
    for (QString token : tokenize(question)) {
        // Inside double quotes FTS5 reads every character as text; a quote is doubled.
        token.replace(u'"', u"\"\""_s);
        const QString term = u'"' + token + u'"';
        if (!terms.contains(term))
            terms.append(term);
    }
    return terms.join(u" OR "_s);
}

QList<Hit> rank(const QList<Chunk> &chunks, const QString &question, int limit)
{
    const QString match = matchExpression(question);
    if (chunks.isEmpty() || match.isEmpty() || limit <= 0)
        return {};
    static QAtomicInteger<quint64> serial;
    const QString name = u"vantrel-rank-%1"_s.arg(serial.fetchAndAddRelaxed(1));
    QList<Hit> hits;
    {
        auto db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(u":memory:"_s);
        if (!db.open()) {
            qCWarning(lcBackend) << "rank: no scratch database:" << db.lastError().text();
        } else {
            QSqlQuery query(db);
            query.exec(u"CREATE VIRTUAL TABLE passages USING fts5(title, content, position UNINDEXED, "
                       "tokenize = 'porter unicode61')"_s);
            db.transaction();
            query.prepare(u"INSERT INTO passages (title, content, position) VALUES (?, ?, ?)"_s);
            for (int i = 0; i < chunks.size(); ++i) {
                query.addBindValue(chunks.at(i).title);
                query.addBindValue(chunks.at(i).text);
                query.addBindValue(i);
                query.exec();
            }
            db.commit();
            query.prepare(u"SELECT position, bm25(passages) AS score FROM passages WHERE passages MATCH ? "
                          "ORDER BY score, position LIMIT ?"_s);
            query.addBindValue(match);
            query.addBindValue(limit);
            if (query.exec()) {
                while (query.next())
                    hits.append(Hit{chunks.at(query.value(0).toInt()), -query.value(1).toDouble()});
            } else {
                qCWarning(lcBackend) << "rank: query failed:" << query.lastError().text();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return hits;
}

} // namespace rag

QList<rag::Hit> searchIndexedChunks(Database &reader, const QString &workspace, const QStringList &onlyIds,
                                    const QString &question, int limit, QHash<QString, QString> *sourceTypes)
{
    const QString match = rag::matchExpression(question);
    if (match.isEmpty() || limit <= 0)
        return {};
    QString sql = u"SELECT c.document_id, c.title, c.content, c.chunk_index, bm25(kb_chunks) AS score, d.source_type "
                  "FROM kb_chunks c JOIN kb_documents d ON d.id = c.document_id "
                  "WHERE kb_chunks MATCH ? AND c.workspace_id = ? AND d.status = 'indexed'"_s;
    QVariantList values{match, workspace};
    if (!onlyIds.isEmpty()) {
        QStringList marks(onlyIds.size(), u"?"_s);
        sql += u" AND c.document_id IN (%1)"_s.arg(marks.join(u", "_s));
        for (const auto &id : onlyIds)
            values.append(id);
    }
    sql += u" ORDER BY score, d.created_at, c.chunk_index LIMIT ?"_s;
    values.append(limit);
    auto query = reader.exec(sql, values);
    QList<rag::Hit> hits;
    while (query.next()) {
        rag::Chunk chunk{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                         query.value(3).toInt()};
        if (sourceTypes)
            sourceTypes->insert(chunk.documentId, query.value(5).toString());
        hits.append(rag::Hit{std::move(chunk), -query.value(4).toDouble()});
    }
    return hits;
}

KnowledgeIndexer::KnowledgeIndexer(Database &database, WorkerPool &pool, QObject *parent)
    : QObject(parent)
    , _database(database)
    , _pool(pool)
{
    QPointer self = this;
    KnowledgeStore::setCreatedHook(database, [self](const QString &documentId) {
        if (self)
            self->index(documentId);
    });
}

KnowledgeIndexer::~KnowledgeIndexer()
{
    KnowledgeStore::setCreatedHook(_database, {});
}

void KnowledgeIndexer::index(const QString &documentId)
{
    _database.exec(u"UPDATE kb_documents SET status = 'pending', error = '', index_generation = index_generation + 1 "
                   "WHERE id = ?"_s,
                   {documentId});
    const qint64 generation =
        _database.scalar(u"SELECT index_generation FROM kb_documents WHERE id = ?"_s, {documentId}).toLongLong();
    // Handed over on the next turn of the loop, so the answer that made it says "pending".
    QPointer self = this;
    QTimer::singleShot(0, this, [self, documentId, generation] {
        if (self)
            self->start(documentId, generation);
    });
}

void KnowledgeIndexer::resumeUnfinished()
{
    QStringList ids;
    auto query = _database.exec(u"SELECT id FROM kb_documents WHERE status IN ('pending', 'processing')"_s);
    while (query.next())
        ids.append(query.value(0).toString());
    for (const auto &id : std::as_const(ids))
        index(id);
}

void KnowledgeIndexer::fail(const QString &documentId, const QString &error)
{
    Database::Transaction transaction(_database);
    _database.exec(u"DELETE FROM kb_chunks WHERE document_id = ?"_s, {documentId});
    _database.exec(u"UPDATE kb_documents SET status = 'failed', error = ?, chunk_count = 0, "
                   "index_generation = index_generation + 1 WHERE id = ?"_s,
                   {error, documentId});
    transaction.commit();
}

void KnowledgeIndexer::start(const QString &documentId, qint64 generation)
{
    auto row = _database.exec(u"SELECT workspace_id, title, text FROM kb_documents WHERE id = ? AND index_generation = ?"_s,
                              {documentId, generation});
    if (!row.next()) {
        emit finished(documentId);  // removed, or handed over again meanwhile
        return;
    }
    const QString workspace = row.value(0).toString();
    const QString title = row.value(1).toString();
    const QString text = row.value(2).toString();
    _database.exec(u"UPDATE kb_documents SET status = 'processing' WHERE id = ? AND index_generation = ?"_s,
                   {documentId, generation});
    auto chunks = std::make_shared<QList<rag::Chunk>>();
    QPointer self = this;
    _pool.run([chunks, documentId, title, text] { *chunks = rag::chunkDocument(documentId, title, text); },
              [self, chunks, documentId, workspace, generation](std::exception_ptr failure) {
                  if (!self)
                      return;
                  auto &db = self->_database;
                  try {
                      if (db.scalar(u"SELECT index_generation FROM kb_documents WHERE id = ?"_s, {documentId}).toLongLong()
                          != generation) {
                          emit self->finished(documentId);  // removed, or a newer text is on its way
                          return;
                      }
                      if (failure)
                          std::rethrow_exception(failure);
                      if (chunks->isEmpty()) {
                          self->fail(documentId, u"The document has no text to index."_s);
                      } else {
                          Database::Transaction transaction(db);
                          db.exec(u"DELETE FROM kb_chunks WHERE document_id = ?"_s, {documentId});
                          for (const auto &chunk : std::as_const(*chunks))
                              db.exec(u"INSERT INTO kb_chunks (title, content, document_id, workspace_id, chunk_index) "
                                      "VALUES (?, ?, ?, ?, ?)"_s,
                                      {chunk.title, chunk.text, documentId, workspace, chunk.index});
                          db.exec(u"UPDATE kb_documents SET status = 'indexed', error = '', chunk_count = ? WHERE id = ?"_s,
                                  {int(chunks->size()), documentId});
                          transaction.commit();
                      }
                  } catch (const std::exception &error) {
                      qCWarning(lcBackend) << "kb: indexing failed:" << error.what();
                      try {
                          self->fail(documentId, u"The document could not be indexed."_s);
                      } catch (const std::exception &) {
                      }
                  }
                  emit self->finished(documentId);
              });
}

} // namespace backend
