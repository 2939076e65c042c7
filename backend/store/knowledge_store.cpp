/*
 * Stores knowledge-base documents, their full-text tables and the workspace chat. A document's
 * text sits either in its row or, when text_pieces is above zero, in numbered pieces in
 * kb_document_texts under a key. Long texts are written piece by piece before the row that names
 * them, so readers see a whole text throughout; replaced pieces are only marked in
 * kb_removed_texts and swept out a few at a time. The chat part links messages to proposed actions
 * through the JSON data of the message, and an action leaves its pending status once.
 */
#include "store/knowledge_store.h"

#include "store/database.h"
#include "store/stored_values.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

using stored::compact;
using stored::isoText;

// Counted before whitespace is simplified, so a preview may come out shorter.
constexpr int previewLength = 200;
// Pieces of a removed document's text taken out at once: some 2 MB.
constexpr int textPiecesPerRemoval = 4;

using stored::newId;
using stored::parsedObject;

using stored::textOrNull;

// Of kb_documents d and its indexing state i.
const QString documentColumns =
    u"d.id, d.workspace_id, d.title, d.source_type, d.text, d.url, d.file_name, d.created_at, d.updated_at, "
    "COALESCE(i.status, 'pending'), COALESCE(i.error, ''), COALESCE(i.chunk_count, 0), d.text_pieces, "
    "COALESCE(d.text_key, d.id)"_s;
// The left join keeps documents that have no indexing row yet; the defaults in documentColumns
// show them as pending, without error and with no chunks.
const QString documentTables = u"kb_documents d LEFT JOIN kb_document_index i ON i.document_id = d.id"_s;

// The pieces are kept under the document's id, or under the key of a text that replaced its first.
QString piecedText(Database &database, const QString &key)
{
    // Pieces were cut at arbitrary places, so only their order by number gives the text back.
    QString text;
    auto pieces = database.exec(u"SELECT text FROM kb_document_texts WHERE document_id = ? ORDER BY piece"_s, {key});
    while (pieces.next())
        text += pieces.value(0).toString();
    return text;
}

// The text of a row of documentColumns.
QString textOfRow(Database &database, const QSqlQuery &query)
{
    // Columns 12 and 13 are text_pieces and the key. A document created in pieces has no text_key,
    // so its key falls back to its own id.
    return query.value(12).toInt() > 0 ? piecedText(database, query.value(13).toString()) : query.value(4).toString();
}

// The column numbers follow the order of documentColumns and must change with it. The text is
// needed even for a preview, since char_count is taken from its full length in UTF-16 units.
QJsonObject documentFrom(const QSqlQuery &query, const QString &text, bool withText)
{
    QJsonObject document{
        {u"id"_s, query.value(0).toString()},
        {u"workspace_id"_s, query.value(1).toString()},
        {u"title"_s, query.value(2).toString()},
        {u"source_type"_s, query.value(3).toString()},
        {u"url"_s, textOrNull(query.value(5).toString())},
        {u"file_name"_s, textOrNull(query.value(6).toString())},
        {u"char_count"_s, int(text.size())},
        {u"created_at"_s, query.value(7).toString()},
        {u"updated_at"_s, query.value(8).toString()},
        {u"status"_s, query.value(9).toString()},
        {u"chunk_count"_s, query.value(11).toInt()},
    };
    // The key is there only when there is an error to tell.
    if (const auto error = query.value(10).toString(); !error.isEmpty())
        document.insert(u"error"_s, error);
    if (withText)
        document.insert(u"text"_s, text);
    else
        document.insert(u"preview"_s, text.left(previewLength).simplified());
    return document;
}

QJsonObject actionWhere(Database &database, const QString &condition, const QVariantList &values)
{
    // The condition becomes part of the SQL, so it has to be fixed text with placeholders;
    // anything variable belongs in the values.
    auto query = database.exec(u"SELECT id, workspace_id, conversation_id, type, params, status, result, created_at, "
                               "updated_at FROM chat_actions WHERE "_s + condition,
                               values);
    if (!query.next())
        return {};
    return QJsonObject{
        {u"id"_s, query.value(0).toString()},
        {u"workspace_id"_s, query.value(1).toString()},
        {u"conversation_id"_s, query.value(2).toString()},
        {u"type"_s, query.value(3).toString()},
        {u"params"_s, parsedObject(query.value(4).toString())},
        {u"status"_s, query.value(5).toString()},
        {u"result"_s, parsedObject(query.value(6).toString())},
        {u"created_at"_s, query.value(7).toString()},
        {u"updated_at"_s, query.value(8).toString()},
    };
}

// The key of the document's pieces: invalid when there is no such document, null when its
// text is in its row.
QVariant oldTextKey(Database &database, const QString &documentId)
{
    // CASE has no ELSE, so a text in the row answers NULL, while a missing row leaves the result
    // invalid. An invalid QVariant is also null, so a caller that tests only isNull() treats both
    // as nothing to remove.
    return database.scalar(u"SELECT CASE WHEN text_pieces > 0 THEN COALESCE(text_key, id) END FROM kb_documents WHERE id = ?"_s,
                           {documentId});
}

// Stores the piece of the text from `stored` on under the key; where the next one starts.
qsizetype storeTextPiece(Database &database, const QString &key, int piece, const QString &text, qsizetype stored)
{
    // Takes a full piece or what is left. A text of 1,200,000 units goes in as 524,288, 524,288
    // and 151,424, unless a cut would split a surrogate pair; that piece is then one shorter and
    // the next starts one earlier.
    auto length = std::min(KnowledgeStore::textPieceChars, text.size() - stored);
    // Never between the two halves of a character outside the basic plane.
    if (stored + length < text.size() && text.at(stored + length - 1).isHighSurrogate())
        --length;
    database.exec(u"INSERT INTO kb_document_texts (document_id, piece, text) VALUES (?, ?, ?)"_s,
                  {key, piece, text.mid(stored, length)});
    // Callers must go on from this value, not from a multiple of the piece size, because a piece
    // may have been shortened.
    return stored + length;
}

void removeTextLater(Database &database, const QString &key)
{
    // Only a mark: the pieces stay until sweepRemovedText() reaches the key. Marking a key twice
    // leaves one mark.
    database.exec(u"INSERT OR IGNORE INTO kb_removed_texts (text_key) VALUES (?)"_s, {key});
}

QHash<const Database *, KnowledgeStore::CreatedHook> &createdHooks()
{
    // Keyed by the address of the Database object, so a hook has to be taken out before that
    // object goes, or a later one at the same address would inherit it.
    static QHash<const Database *, KnowledgeStore::CreatedHook> hooks;
    return hooks;
}

} // namespace

void KnowledgeStore::setCreatedHook(Database &database, CreatedHook hook)
{
    // There is one hook per database; a second one replaces the first.
    if (hook)
        createdHooks().insert(&database, std::move(hook));
    else
        createdHooks().remove(&database);
}

void KnowledgeStore::insertRow(const QString &id, const QString &workspaceId, const QString &uid,
                               const NewDocument &document, const QString &text, int pieces, const QDateTime &now)
{
    // COALESCE turns a null QString, bound as NULL, into an empty string. When pieces is above
    // zero the text passed here is empty, and text_key stays unset, so the pieces are looked up
    // under the id.
    _db.exec(u"INSERT INTO kb_documents (id, workspace_id, author_uid, title, source_type, text, url, file_name, "
             "created_at, updated_at, text_pieces) VALUES (?, ?, ?, COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, ''), "
             "COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?)"_s,
             {id, workspaceId, uid, document.title, document.sourceType, text, document.url, document.fileName,
              isoText(now), isoText(now), pieces});
}

// Puts the whole text into the row, however long it is.
QString KnowledgeStore::create(const QString &workspaceId, const QString &uid, const NewDocument &document,
                               const QDateTime &now)
{
    const auto id = newId();
    insertRow(id, workspaceId, uid, document, document.text, 0, now);
    // Called after the insert, so the listener can already find the document on this connection.
    if (const auto hook = createdHooks().value(&_db))
        hook(id);
    return id;
}

// The caller passes the same object again until it gets true; the object carries all the progress.
// If it gives up earlier, discardTextPieces() with the id marks what was stored.
bool KnowledgeStore::createStep(PiecedDocument &made)
{
    // Fixed on the first call, because the pieces are stored under it before the document exists.
    if (made.id.isEmpty())
        made.id = newId();
    const auto &text = made.document.text;
    // A text of exactly textPieceChars still fits in the row and is done in one call.
    if (text.size() <= textPieceChars) {
        insertRow(made.id, made.workspaceId, made.uid, made.document, text, 0, made.now);
        return true;
    }
    // The last piece also returns false, and the row takes a call of its own: a text in three
    // pieces needs four calls.
    if (made.stored < text.size()) {
        made.stored = storeTextPiece(_db, made.id, made.pieces++, text, made.stored);
        return false;
    }
    insertRow(made.id, made.workspaceId, made.uid, made.document, QString(), made.pieces, made.now);
    return true;
}

// Until the final step the document still names its old text, so readers are not affected by the
// new pieces arriving.
bool KnowledgeStore::replaceTextStep(PiecedText &made)
{
    const auto &text = made.text;
    if (text.size() > textPieceChars && made.stored < text.size()) {
        // The key is new rather than the document's id, as the old pieces may be stored under that
        // id and are still being read.
        if (made.key.isEmpty())
            made.key = newId();
        made.stored = storeTextPiece(_db, made.key, made.pieces++, text, made.stored);
        return false;
    }
    // Looking up the old key, switching to the new text and marking the old pieces belong
    // together: a switch without the mark would leave pieces that nothing names.
    Database::Transaction transaction(_db);
    const auto old = oldTextKey(_db, made.documentId);
    made.gone = !old.isValid();
    if (made.gone) {
        // The document went away between steps, so the pieces stored so far have no row to name
        // them.
        discardNewText(made);
    } else {
        // No pieces means a short text: it goes into the row and text_key becomes NULL. Otherwise
        // the row's text is emptied and the key points to the pieces.
        const bool pieced = made.pieces > 0;
        _db.exec(u"UPDATE kb_documents SET title = COALESCE(?, ''), text = COALESCE(?, ''), text_pieces = ?, text_key = ?, "
                 "updated_at = ? WHERE id = ?"_s,
                 {made.title, pieced ? QString() : text, made.pieces, pieced ? QVariant(made.key) : QVariant(),
                  isoText(made.now), made.documentId});
        // Null when the old text was in its row, where the update has already overwritten it.
        if (!old.isNull())
            removeTextLater(_db, old.toString());
    }
    transaction.commit();
    return true;
}

void KnowledgeStore::discardNewText(const PiecedText &made)
{
    // Without pieces no key was made and nothing was stored, so there is nothing to mark.
    if (made.pieces > 0)
        removeTextLater(_db, made.key);
}

QString KnowledgeStore::text(const QString &documentId)
{
    // One statement: a text replaced meanwhile is read whole, the old or the new.
    auto query = _db.exec(u"SELECT d.text_pieces, d.text, t.text FROM kb_documents d LEFT JOIN kb_document_texts t "
                          "ON d.text_pieces > 0 AND t.document_id = COALESCE(d.text_key, d.id) WHERE d.id = ? ORDER BY t.piece"_s,
                          {documentId});
    // A pieced text gives one result row per piece. A text in its row fails the join condition and
    // gives a single row, and a missing document gives none, hence an empty string.
    QString text;
    while (query.next())
        text += query.value(0).toInt() > 0 ? query.value(2).toString() : query.value(1).toString();
    return text;
}

QJsonObject KnowledgeStore::get(const QString &workspaceId, const QString &documentId)
{
    auto query = _db.exec(u"SELECT %1 FROM %2 WHERE d.id = ? AND d.workspace_id = ?"_s.arg(documentColumns, documentTables),
                          {documentId, workspaceId});
    return query.next() ? documentFrom(query, textOfRow(_db, query), true) : QJsonObject();
}

QJsonObject KnowledgeStore::getFull(const QString &workspaceId, const QString &documentId)
{
    auto document = get(workspaceId, documentId);
    if (document.isEmpty())
        return document;
    document.insert(u"full_text"_s, document.value(u"text"_s));
    QJsonArray chunks;
    // Passages of a text being indexed (or given up) are on their way in or out.
    if (document.value(u"status"_s).toString() == u"indexed"_s) {
        auto query = _db.exec(u"SELECT chunk_index, content FROM kb_passages WHERE document_id = ? ORDER BY chunk_index"_s,
                              {documentId});
        while (query.next())
            chunks.append(QJsonObject{{u"chunk_index"_s, query.value(0).toInt()}, {u"content"_s, query.value(1).toString()}});
    }
    // Present in every found document, and empty while its status is anything but indexed.
    document.insert(u"chunks"_s, chunks);
    return document;
}

QJsonArray KnowledgeStore::list(const QString &workspaceId)
{
    // The rowid puts documents created at the same time newest first as well.
    auto query = _db.exec(u"SELECT %1 FROM %2 WHERE d.workspace_id = ? ORDER BY d.created_at DESC, d.rowid DESC"_s
                              .arg(documentColumns, documentTables),
                          {workspaceId});
    QJsonArray documents;
    while (query.next())
        documents.append(documentFrom(query, textOfRow(_db, query), false));
    return documents;
}

qint64 KnowledgeStore::count(const QString &workspaceId)
{
    return _db.scalar(u"SELECT COUNT(*) FROM kb_documents WHERE workspace_id = ?"_s, {workspaceId}).toLongLong();
}

QJsonArray KnowledgeStore::listWithText(const QString &workspaceId, qsizetype maxTextChars, const QStringList &onlyIds)
{
    // Sizes first, so that texts left out are never read.
    QStringList chosen;
    {
        // SQLite's length() counts characters, so a character outside the basic plane counts once
        // here but twice in char_count.
        auto sizes = _db.exec(u"SELECT d.id, CASE WHEN d.text_pieces = 0 THEN length(d.text) ELSE (SELECT SUM(length(t.text)) "
                              "FROM kb_document_texts t WHERE t.document_id = COALESCE(d.text_key, d.id)) END FROM kb_documents d "
                              "WHERE d.workspace_id = ? ORDER BY d.created_at DESC, d.rowid DESC"_s,
                              {workspaceId});
        qsizetype chars = 0;
        while (sizes.next()) {
            const auto id = sizes.value(0).toString();
            const auto size = sizes.value(1).toLongLong();
            // Goes from newest to oldest and skips what does not fit instead of stopping. With a
            // limit of 100 and sizes 60, 50 and 30, the 50 would make 110 and is skipped, while
            // the 30 brings the total to 90.
            if ((!onlyIds.isEmpty() && !onlyIds.contains(id)) || chars + size > maxTextChars)
                continue;  // an older, shorter one may still fit
            chars += size;
            // Prepending turns the newest-first walk into an oldest-first result.
            chosen.prepend(id);
        }
    }
    QJsonArray documents;
    for (const auto &id : std::as_const(chosen))
        documents.append(get(workspaceId, id));
    return documents;
}

std::optional<QString> KnowledgeStore::titleOf(const QString &workspaceId, const QString &documentId)
{
    const auto title = _db.scalar(u"SELECT title FROM kb_documents WHERE id = ? AND workspace_id = ?"_s, {documentId, workspaceId});
    // An empty title is still a title; only a missing row gives none.
    return title.isValid() ? std::optional(title.toString()) : std::nullopt;
}

void KnowledgeStore::update(const QString &documentId, const QString &title, const QString *text,
                            const QDateTime &now)
{
    // A null pointer leaves the text alone, while a pointer to an empty string clears it.
    if (text) {
        // Read before the update, which resets the columns the key is worked out from.
        const auto old = oldTextKey(_db, documentId);
        _db.exec(u"UPDATE kb_documents SET title = COALESCE(?, ''), text = COALESCE(?, ''), text_pieces = 0, "
                 "text_key = NULL, updated_at = ? WHERE id = ?"_s,
                 {title, *text, isoText(now), documentId});
        // Many MB of pieces took long to delete at once.
        if (!old.isNull())
            removeTextLater(_db, old.toString());
    } else
        _db.exec(u"UPDATE kb_documents SET title = COALESCE(?, ''), updated_at = ? WHERE id = ?"_s,
                 {title, isoText(now), documentId});
}

void KnowledgeStore::remove(const QString &documentId)
{
    _db.exec(u"DELETE FROM kb_documents WHERE id = ?"_s, {documentId});
}

bool KnowledgeStore::removeTextPieces(const QString &documentId)
{
    // Picks at most textPiecesPerRemoval rows through a subquery, since SQLite takes LIMIT on
    // DELETE only when built for it. The id is compared with the key of the pieces, so a text key
    // works here too.
    return _db
               .exec(u"DELETE FROM kb_document_texts WHERE rowid IN (SELECT rowid FROM kb_document_texts "
                     "WHERE document_id = ? LIMIT ?)"_s,
                     {documentId, textPiecesPerRemoval})
               .numRowsAffected()
           > 0;
}

bool KnowledgeStore::sweepRemovedText()
{
    auto removed = _db.exec(u"SELECT text_key FROM kb_removed_texts LIMIT 1"_s);
    if (!removed.next())
        return false;
    const auto key = removed.value(0).toString();
    // Ends the read before the same table is written.
    removed.finish();
    // The mark goes only once a call finds no pieces, so a sweep that was interrupted resumes. Ten
    // pieces take calls removing 4, 4 and 2, then a fourth that drops the mark and still returns
    // true.
    if (!removeTextPieces(key))
        _db.exec(u"DELETE FROM kb_removed_texts WHERE text_key = ?"_s, {key});
    return true;
}

void KnowledgeStore::discardTextPieces(const QString &documentId)
{
    // A different list from the one sweepRemovedText() empties: the pieces of an unfinished
    // document are under the document's id, so it is marked as a removed document.
    _db.exec(u"INSERT OR IGNORE INTO kb_removed_documents (document_id) VALUES (?)"_s, {documentId});
}

void KnowledgeStore::markStrayTextPieces()
{
    // A piece counts as named only under its document's current key, so old pieces under the id of
    // a document that now has a text_key are marked too. A store in progress looks just the same,
    // since its row comes last.
    _db.exec(u"INSERT OR IGNORE INTO kb_removed_texts (text_key) SELECT DISTINCT document_id FROM kb_document_texts t "
             "WHERE NOT EXISTS (SELECT 1 FROM kb_documents d WHERE COALESCE(d.text_key, d.id) = t.document_id)"_s);
}

QString KnowledgeStore::indexStatus(const QString &documentId)
{
    // Gives an empty string when there is no indexing row, where get() and list() would say
    // pending.
    return _db.scalar(u"SELECT status FROM kb_document_index WHERE document_id = ?"_s, {documentId}).toString();
}

QString KnowledgeStore::indexTable(qint64 number)
{
    // Number 7 gives kb_index_7. Table names cannot be bound as values, so the name goes into the
    // SQL directly and is built from a number alone.
    return u"kb_index_"_s + QString::number(number);
}

std::optional<qint64> KnowledgeStore::indexOf(const QString &workspaceId)
{
    const auto number = _db.scalar(u"SELECT number FROM kb_indexes WHERE workspace_id = ?"_s, {workspaceId});
    return number.isValid() ? std::optional(number.toLongLong()) : std::nullopt;
}

qint64 KnowledgeStore::ensureIndex(const QString &workspaceId)
{
    if (const auto number = indexOf(workspaceId))
        return *number;
    // The number and its table are made together, as indexOf() takes a number to mean that the
    // table exists.
    Database::Transaction transaction(_db);
    const auto number = _db.exec(u"INSERT INTO kb_indexes (workspace_id) VALUES (?)"_s, {workspaceId}).lastInsertId().toLongLong();
    createIndexTable(_db, number);
    transaction.commit();
    return number;
}

// FTS5 reads title and content from kb_passages by id but does not follow changes there, so
// whoever writes passages has to write this table as well. The porter tokenizer stems English
// words, so "running" finds "run".
void KnowledgeStore::createIndexTable(Database &database, qint64 number)
{
    // The text stays in kb_passages alone; the table holds what ranking needs.
    database.exec(u"CREATE VIRTUAL TABLE %1 USING fts5(title, content, content = 'kb_passages', content_rowid = 'id', "
                  "tokenize = 'porter unicode61')"_s.arg(indexTable(number)));
    setStepwiseMerges(database, number);
}

// Inserting into the column named after the table is how FTS5 takes commands. Both settings are
// stored with the table, and an automerge of 0 turns merging during writes off, so segments pile
// up unless mergeIndexStep() is called.
void KnowledgeStore::setStepwiseMerges(Database &database, qint64 number)
{
    const auto table = indexTable(number);
    database.exec(u"INSERT INTO %1 (%1, rank) VALUES ('automerge', 0)"_s.arg(table));
    // A level merged whole only far past the few segments the steps leave on it.
    database.exec(u"INSERT INTO %1 (%1, rank) VALUES ('crisismerge', 64)"_s.arg(table));
}

void KnowledgeStore::mergeIndexStep(Database &database, qint64 number, int pages)
{
    // The count should be positive: FTS5 takes a negative one as an order to start merging the
    // entire index. Unfinished merges continue with the next call.
    database.exec(u"INSERT INTO %1 (%1, rank) VALUES ('merge', ?)"_s.arg(indexTable(number)), {pages});
}

QString ChatStore::createConversation(const QString &workspaceId, const QString &uid, const QString &title,
                                      const QDateTime &now)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO chat_conversations (id, workspace_id, owner_uid, title, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, workspaceId, uid, title, isoText(now), isoText(now)});
    return id;
}

QJsonObject ChatStore::conversation(const QString &workspaceId, const QString &uid, const QString &conversationId)
{
    // The workspace and owner are part of the search, so another user's conversation looks the
    // same as a missing one.
    auto query = _db.exec(u"SELECT c.id, c.workspace_id, c.title, c.created_at, c.updated_at, "
                          "(SELECT COUNT(*) FROM chat_messages m WHERE m.conversation_id = c.id) "
                          "FROM chat_conversations c WHERE c.id = ? AND c.workspace_id = ? AND c.owner_uid = ?"_s,
                          {conversationId, workspaceId, uid});
    if (!query.next())
        return {};
    return QJsonObject{
        {u"id"_s, query.value(0).toString()},       {u"workspace_id"_s, query.value(1).toString()},
        {u"title"_s, query.value(2).toString()},    {u"created_at"_s, query.value(3).toString()},
        {u"updated_at"_s, query.value(4).toString()}, {u"message_count"_s, query.value(5).toInt()},
    };
}

QJsonArray ChatStore::conversations(const QString &workspaceId, const QString &uid)
{
    auto query = _db.exec(u"SELECT id FROM chat_conversations WHERE workspace_id = ? AND owner_uid = ? "
                          "ORDER BY updated_at DESC, rowid DESC"_s,
                          {workspaceId, uid});
    // The ids are collected first, then each conversation is read by its own query, which also
    // counts its messages.
    QStringList ids;
    while (query.next())
        ids.append(query.value(0).toString());
    QJsonArray list;
    for (const auto &id : ids)
        list.append(conversation(workspaceId, uid, id));
    return list;
}

void ChatStore::renameConversation(const QString &conversationId, const QString &title, const QDateTime &now)
{
    // The new updated_at also moves the conversation to the top of conversations().
    _db.exec(u"UPDATE chat_conversations SET title = ?, updated_at = ? WHERE id = ?"_s,
             {title, isoText(now), conversationId});
}

void ChatStore::removeConversation(const QString &conversationId)
{
    // Messages and conversation go together, so no messages are left without one. Rows in
    // chat_actions are not deleted here.
    Database::Transaction transaction(_db);
    _db.exec(u"DELETE FROM chat_messages WHERE conversation_id = ?"_s, {conversationId});
    _db.exec(u"DELETE FROM chat_conversations WHERE id = ?"_s, {conversationId});
    transaction.commit();
}

QString ChatStore::addMessage(const QString &conversationId, const QString &role, const QString &content,
                              const QJsonObject &extra, const QDateTime &now)
{
    const auto id = newId();
    _db.exec(u"INSERT INTO chat_messages (id, conversation_id, role, content, data, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)"_s,
             {id, conversationId, role, content, compact(extra), isoText(now)});
    // Makes the conversation the most recently active one in the list.
    _db.exec(u"UPDATE chat_conversations SET updated_at = ? WHERE id = ?"_s, {isoText(now), conversationId});
    return id;
}

QJsonArray ChatStore::messages(const QString &conversationId)
{
    auto query = _db.exec(u"SELECT id, role, content, data, created_at FROM chat_messages "
                          "WHERE conversation_id = ? ORDER BY created_at, rowid"_s,
                          {conversationId});
    QJsonArray list;
    while (query.next()) {
        // The extra data forms the base object and the columns are set over it, so an equal key in
        // the data cannot replace the real id, role or content. message() keeps the data apart
        // under its own key instead.
        auto message = parsedObject(query.value(3).toString());
        message.insert(u"id"_s, query.value(0).toString());
        message.insert(u"conversation_id"_s, conversationId);
        message.insert(u"role"_s, query.value(1).toString());
        message.insert(u"content"_s, query.value(2).toString());
        message.insert(u"created_at"_s, query.value(4).toString());
        list.append(message);
    }
    return list;
}

QJsonObject ChatStore::message(const QString &conversationId, const QString &messageId)
{
    auto query = _db.exec(u"SELECT role, content, data FROM chat_messages WHERE id = ? AND conversation_id = ?"_s,
                          {messageId, conversationId});
    if (!query.next())
        return {};
    return QJsonObject{{u"id"_s, messageId},
                       {u"role"_s, query.value(0).toString()},
                       {u"content"_s, query.value(1).toString()},
                       {u"data"_s, parsedObject(query.value(2).toString())}};
}

void ChatStore::replaceMessage(const QString &messageId, const QString &content, const QJsonObject &data)
{
    // Replaces the data whole rather than merging it. The message keeps its place and its
    // conversation's time does not change.
    _db.exec(u"UPDATE chat_messages SET content = ?, data = ? WHERE id = ?"_s, {content, compact(data), messageId});
}

void ChatStore::setMessageContent(const QString &messageId, const QString &content)
{
    // Leaves the data as it is, including a reference to a proposed action.
    _db.exec(u"UPDATE chat_messages SET content = ? WHERE id = ?"_s, {content, messageId});
}

void ChatStore::removeMessagesFrom(const QString &conversationId, const QString &messageId)
{
    // Has to come before the delete, since the action ids are read from the messages about to go.
    // Only pending actions are cancelled; resolved ones keep their status.
    _db.exec(u"UPDATE chat_actions SET status = 'cancelled' WHERE status = 'pending' AND id IN "
             "(SELECT json_extract(data, '$.action.id') FROM chat_messages WHERE conversation_id = ? AND "
             "rowid >= (SELECT rowid FROM chat_messages WHERE id = ? AND conversation_id = ?))"_s,
             {conversationId, messageId, conversationId});
    // Later messages are those with a higher rowid: from 11 in 10, 11, 12, the last two go. An id
    // not in the conversation makes the inner query NULL, which no rowid satisfies, so nothing is
    // removed.
    _db.exec(u"DELETE FROM chat_messages WHERE conversation_id = ? AND "
             "rowid >= (SELECT rowid FROM chat_messages WHERE id = ? AND conversation_id = ?)"_s,
             {conversationId, messageId, conversationId});
}

QString ChatStore::createAction(const QString &workspaceId, const QString &conversationId, const QString &uid,
                                const QString &type, const QJsonObject &params, const QDateTime &now)
{
    const auto id = newId();
    // An action starts out pending with an empty JSON object as its result, so reading it before
    // it is resolved gives an empty result.
    _db.exec(u"INSERT INTO chat_actions (id, workspace_id, conversation_id, uid, type, params, status, result, "
             "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'pending', '{}', ?, ?)"_s,
             {id, workspaceId, conversationId, uid, type, compact(params), isoText(now), isoText(now)});
    return id;
}

QJsonObject ChatStore::action(const QString &workspaceId, const QString &actionId)
{
    return actionWhere(_db, u"id = ? AND workspace_id = ?"_s, {actionId, workspaceId});
}

QJsonObject ChatStore::actionOf(const QString &workspaceId, const QString &actionId, const QString &uid)
{
    // The user is checked in the query because the returned object does not tell whose action it
    // is.
    return actionWhere(_db, u"id = ? AND workspace_id = ? AND uid = ?"_s, {actionId, workspaceId, uid});
}

bool ChatStore::resolveAction(const QString &actionId, const QString &status, const QJsonObject &result,
                              const QDateTime &now)
{
    // The status check is part of the update, so when two requests resolve the same action only
    // the first changes a row; the other gets false and leaves the stored result alone.
    auto query = _db.exec(u"UPDATE chat_actions SET status = ?, result = ?, updated_at = ? "
                          "WHERE id = ? AND status = 'pending'"_s,
                          {status, compact(result), isoText(now), actionId});
    return query.numRowsAffected() > 0;
}

} // namespace backend
