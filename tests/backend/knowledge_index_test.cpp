// Each workspace's passages are indexed apart, in bounded passages, and kept across versions.
#include "http_client.h"
#include "stored_text.h"
#include "work_gate.h"

#include "rag/chat_reply.h"
#include "rag/chunking.h"
#include "rag/knowledge_index.h"
#include "server.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/migrations.h"
#include "store/post_store.h"
#include "store/workspace_store.h"
#include "store/writer_thread.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;

namespace {

// Splits the body at newlines and parses each line that starts with "data: ", dropping those six
// characters first. Blank lines and other fields are passed over. A payload that is not a JSON
// object still adds an empty object, which callers see as an event without a type.
QList<QJsonObject> knowledgeIndexEvents(const QByteArray &body)
{
    QList<QJsonObject> events;
    for (const auto &line : body.split('\n')) {
        if (line.startsWith("data: "))
            events.append(QJsonDocument::fromJson(line.mid(6)).object());
    }
    return events;
}

// Each case runs in memory and on a data folder, whose long writes go to the writer thread.
class KnowledgeIndex : public ::testing::TestWithParam<bool> {
protected:
    // Makes the workspace straight in the store, with the server's own database and clock, so a
    // case depends on no route for its setup. The id returned is what the other helpers send as
    // workspace_id.
    QString workspaceOf(const testing_support::InProcessBackend::TestUser &user, const QString &name)
    {
        return backend::WorkspaceStore(backend.server().database())
            .create(user.uid, QJsonObject{{u"name"_s, name}}, backend.server().clock().now());
    }
    // The path is appended to the base URL as it stands, so it must begin with a slash. The
    // request carries the given user's token, which decides whose workspace is reached.
    Answer post(const testing_support::InProcessBackend::TestUser &user, const QString &path, const QJsonObject &body)
    {
        return http.postJson(backend.baseUrl() + path, body, user.idToken);
    }
    // Adds a text and waits until it is indexed; its id.
    QString addText(const testing_support::InProcessBackend::TestUser &user, const QString &workspace,
                    const QString &title, const QString &text)
    {
        const auto answer = post(user, u"/kb/documents/text"_s,
                                 {{u"workspace_id"_s, workspace}, {u"title"_s, title}, {u"text"_s, text}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        const auto id = answer.object().value(u"id"_s).toString();
        // The answer to the post can come before the passages are searchable, so the index status
        // is polled in the database. A timeout is an EXPECT failure naming the title, and the id
        // is returned all the same.
        EXPECT_TRUE(waitUntil([&] {
            return backend.server().database().scalar(u"SELECT status FROM kb_document_index WHERE document_id = ?"_s, {id}).toString()
                   == u"indexed"_s;
        })) << title.toStdString();
        return id;
    }
    // Reads the document through its route as the given user. The HTTP status is not checked here,
    // so an error shows up as missing fields in the object the caller looks at.
    QJsonObject document(const testing_support::InProcessBackend::TestUser &user, const QString &workspace, const QString &id)
    {
        return http.get(backend.baseUrl() + u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace), user.idToken).object();
    }
    // The reply the chat gives to the message in a new conversation of the workspace.
    QString reply(const testing_support::InProcessBackend::TestUser &user, const QString &workspace, const QString &message,
                  QStringList *cited = nullptr)
    {
        // Each call opens its own conversation, so no earlier message of the case is part of the
        // one being answered.
        const auto conversation =
            post(user, u"/chat/conversations"_s, {{u"workspace_id"_s, workspace}}).object().value(u"id"_s).toString();
        const auto answer = post(user, u"/chat/conversations/%1/messages"_s.arg(conversation),
                                 {{u"workspace_id"_s, workspace}, {u"message"_s, message}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        QString text;
        // The answer is a stream of events: the text is the "token" events joined in order, and
        // the cited ids come from "citations" events. Other types are ignored.
        for (const auto &event : knowledgeIndexEvents(answer.body)) {
            const auto type = event.value(u"type"_s).toString();
            if (type == u"token"_s)
                text += event.value(u"text"_s).toString();
            // Without a list to fill, citations are skipped. Ids are appended as they come,
            // repeats included, so comparing with a one-item list also checks that the document
            // was cited once.
            if (type == u"citations"_s && cited) {
                for (const auto &citation : event.value(u"citations"_s).toArray())
                    cited->append(citation.toObject().value(u"document_id"_s).toString());
            }
        }
        return text;
    }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return backend.server().database().scalar(sql, values).toInt();
    }

    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // backend takes its path, and must outlive it, so that the directory is not removed under an
    // open database.
    QTemporaryDir folder;
    // The parameter picks the storage: true passes the temporary folder's path, false passes a
    // null path and the backend keeps its data in memory.
    testing_support::InProcessBackend backend{GetParam() ? folder.path() : QString()};
    Http http;
    // Both users are made by the backend, so they have to stay declared after it.
    testing_support::InProcessBackend::TestUser owner = backend.createUser();
    testing_support::InProcessBackend::TestUser stranger = backend.createUser();
};

// The last argument names the two runs, so a failure reads as ending in /Memory or /DataFolder
// rather than /0 or /1.
INSTANTIATE_TEST_SUITE_P(Storage, KnowledgeIndex, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "DataFolder" : "Memory"; });

using KnowledgeOnDisk = KnowledgeIndex;
// The alias is the same fixture, but the test macros take the suite's name from the word given to
// them. Cases under this name therefore form a suite of their own, run with true alone, for what
// needs the writer thread or files on the disk.
INSTANTIATE_TEST_SUITE_P(Storage, KnowledgeOnDisk, ::testing::Values(true), [](const auto &) { return "DataFolder"; });


// Both notes share the words searched for and differ in title and hour, so a passage that crossed
// over would show in the titles, in the reply's text and in the citations.
TEST_P(KnowledgeIndex, AWorkspacesSearchNeverReadsAnothersPassages)
{
    const auto mine = workspaceOf(owner, u"Mine"_s);
    const auto theirs = workspaceOf(stranger, u"Theirs"_s);
    const auto myNote = addText(owner, mine, u"Ferry"_s, u"The harbour ferry leaves at seven."_s);
    const auto theirNote = addText(stranger, theirs, u"Ferry times"_s, u"The harbour ferry leaves at nine, harbour time."_s);

    auto &database = backend.server().database();
    const auto mineNumber = backend::KnowledgeStore(database).indexOf(mine);
    const auto theirsNumber = backend::KnowledgeStore(database).indexOf(theirs);
    // Both numbers are dereferenced below, so a workspace without an index has to end the case
    // here.
    ASSERT_TRUE(mineNumber && theirsNumber);
    EXPECT_NE(*mineNumber, *theirsNumber);
    // The limit of 10 is well above the number of notes, so a foreign passage would appear as an
    // extra title instead of being cut off by the limit.
    const auto titles = [&](const QString &workspace) {
        QStringList found;
        for (const auto &hit : backend::searchIndexedChunks(database, workspace, {}, u"harbour ferry"_s, 10))
            found.append(hit.chunk.title);
        return found;
    };
    EXPECT_EQ(titles(mine), QStringList{u"Ferry"_s});
    EXPECT_EQ(titles(theirs), QStringList{u"Ferry times"_s});
    QStringList cited;
    const auto text = reply(owner, mine, u"When does the harbour ferry leave?"_s, &cited);
    EXPECT_TRUE(text.contains(u"seven"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"nine"_s)) << text.toStdString();
    EXPECT_EQ(cited, QStringList{myNote});

    // A document's removal and a workspace's take their passages along, after the answer.
    const auto extra = addText(owner, mine, u"Old"_s, u"The harbour ferry used to leave at eight."_s);
    // The two removals take different paths: one document out of a workspace that stays, and a
    // whole workspace with its index. Each is asked for by the user who owns it.
    ASSERT_EQ(http.send("DELETE", backend.baseUrl() + u"/kb/documents/%1?workspace_id=%2"_s.arg(extra, mine), {},
                        {{"Authorization", "Bearer " + owner.idToken.toLatin1()}})
                  .status,
              200);
    ASSERT_EQ(http.send("DELETE", backend.baseUrl() + u"/workspaces/"_s + theirs, {},
                        {{"Authorization", "Bearer " + stranger.idToken.toLatin1()}})
                  .status,
              200);
    // The table's name comes from the number read before the removal. The row in kb_indexes that
    // ties the workspace to its number is expected to go, so it could not be looked up now.
    const auto table = backend::KnowledgeStore::indexTable(*theirsNumber);
    // The clean-up runs after the answers, hence the polling. It has ended when the passages, the
    // workspace's own table, its row in kb_indexes and the entries in kb_removed_documents are
    // gone together.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_passages WHERE document_id IN (?, ?)"_s, {extra, theirNote}) == 0
               && count(u"SELECT COUNT(*) FROM sqlite_master WHERE name = ?"_s, {table}) == 0
               && count(u"SELECT COUNT(*) FROM kb_indexes WHERE workspace_id = ?"_s, {theirs}) == 0
               && count(u"SELECT COUNT(*) FROM kb_removed_documents"_s) == 0;
    }));
    // The neighbour's removal and the deleted note must leave the first note as it was: one title
    // found, and one passage listed with the document.
    EXPECT_EQ(titles(mine), QStringList{u"Ferry"_s});
    EXPECT_EQ(document(owner, mine, myNote).value(u"chunks"_s).toArray().size(), 1);
}

TEST_P(KnowledgeIndex, AWorkspaceOfManyPostsAndDocumentsIsRemovedWhole)
{
    const auto workspace = workspaceOf(owner, u"Large"_s);
    // The 2500 posts go in through the store in one insert, which spares the case as many
    // requests. The three documents go through the route, so that there are passages to remove as
    // well.
    QList<backend::PostStore::NewRow> rows;
    for (int i = 0; i < 2500; ++i)
        rows.append(backend::PostStore::prepare({{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"Post %1"_s.arg(i)}}));
    auto &database = backend.server().database();
    backend::PostStore(database).insert(workspace, owner.uid, rows, QDateTime::currentDateTimeUtc());
    for (int i = 0; i < 3; ++i)
        addText(owner, workspace, u"Note %1"_s.arg(i), u"The harbour opens at %1."_s.arg(6 + i));

    const auto removed = http.send("DELETE", backend.baseUrl() + u"/workspaces/"_s + workspace, {},
                                   {{"Authorization", "Bearer " + owner.idToken.toLatin1()}});
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.object().value(u"success"_s).toBool(), true);
    // These three counts are read without waiting: workspace, posts and documents must be gone by
    // the time the answer arrives. Passages may follow later, so they are polled for.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM workspaces WHERE id = ?"_s, {workspace}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM social_posts WHERE workspace_id = ?"_s, {workspace}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM kb_documents WHERE workspace_id = ?"_s, {workspace}), 0);
    // No document is named here, because this workspace held the only ones of the case and the
    // whole table has to end up empty.
    EXPECT_TRUE(waitUntil([&] { return count(u"SELECT COUNT(*) FROM kb_passages"_s) == 0; }));
    EXPECT_EQ(http.get(backend.baseUrl() + u"/workspaces/"_s + workspace, owner.idToken).status, 404);
}

// A text of some MB is written, split and indexed off the request thread: while the writer
// thread is held, the server answers others, writes included, and the text's own request waits.
// The text is stored in pieces, read back whole, and goes with its document.
TEST_P(KnowledgeOnDisk, ADocumentIsStoredAndIndexedApartWhileOthersAreAnswered)
{
    // The indexer is reached as a child of the server's workers. Its writer is null when there is
    // no writer thread, and the gate below needs one to hold.
    auto *indexer = backend.server().workers().findChild<backend::KnowledgeIndexer *>();
    ASSERT_TRUE(indexer && indexer->writer());
    const auto workspace = workspaceOf(owner, u"Handbook"_s);
    // A character of two halves where the first piece ends.
    const QString text = QString(backend::KnowledgeStore::textPieceChars - 1, u'a') + u"\U0001F6A2 "_s
                      + QStringList(20'000, u"The harbour ferry leaves at seven."_s).join(u' ');
    // The gate keeps the writer thread busy until it is destroyed. It is held by pointer so that
    // reset() can let the thread go in the middle of the case.
    auto gate = std::make_unique<WorkGate<backend::WriterThread>>(*indexer->writer());

    // The request is sent with Qt's own manager because the Http helper returns once the answer is
    // there, and this answer cannot come while the gate is closed.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + u"/kb/documents/text"_s));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QJsonObject body{{u"workspace_id"_s, workspace}, {u"title"_s, u"Ferry"_s}, {u"text"_s, text}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // The wait also ends if the reply finishes, so a text handled without the writer fails at
    // once, with the body in the message, instead of running into the timeout.
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1 || reply->isFinished(); }));
    ASSERT_EQ(gate->waiting(), 1) << "answered before the writer took it: " << reply->readAll().toStdString();

    EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200);
    EXPECT_EQ(post(owner, u"/workspaces/create"_s, {{u"name"_s, u"Meanwhile"_s}}).status, 200);
    // The list stays empty while the text waits: a document must not be visible before it has been
    // stored whole.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/kb/documents?workspace_id="_s + workspace, owner.idToken)
                  .object().value(u"documents"_s).toArray().size(),
              0);
    // Checked after the other requests, to show that they were answered while this one was still
    // pending and not once it was through.
    EXPECT_FALSE(reply->isFinished());

    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    const auto made = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The whole text is compared, so a character broken at the edge of a piece or a piece out of
    // order would show.
    EXPECT_EQ(made.value(u"full_text"_s).toString(), text);
    const auto id = made.value(u"id"_s).toString();
    // Storing ends with the answer, while indexing may still be running, so the status is polled
    // before the passages are counted.
    ASSERT_TRUE(waitUntil([&] { return document(owner, workspace, id).value(u"status"_s).toString() == u"indexed"_s; }));
    const auto chunks = document(owner, workspace, id).value(u"chunks"_s).toArray();
    EXPECT_GT(chunks.size(), 10);
    // The passages listed with the document must match the stored rows one for one.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM kb_passages WHERE document_id = ?"_s, {id}), chunks.size());
    EXPECT_FALSE(backend::searchIndexedChunks(backend.server().database(), workspace, {}, u"ferry"_s, 5).isEmpty());
    // More than one row shows that the text really went in pieces. The next check shows that
    // reading joins them again without loss.
    EXPECT_GT(count(u"SELECT COUNT(*) FROM kb_document_texts WHERE document_id = ?"_s, {id}), 1);
    EXPECT_EQ(document(owner, workspace, id).value(u"text"_s).toString(), text);

    ASSERT_EQ(http.send("DELETE", backend.baseUrl() + u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace), {},
                        {{"Authorization", "Bearer " + owner.idToken.toLatin1()}})
                  .status,
              200);
    // Pieces and passages are both removed after the answer, and kb_removed_documents must be
    // empty again at the end, so that no removal is left pending.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_document_texts"_s) == 0 && count(u"SELECT COUNT(*) FROM kb_passages"_s) == 0
               && count(u"SELECT COUNT(*) FROM kb_removed_documents"_s) == 0;
    }));
}

#ifdef Q_OS_LINUX
// The journal's room on the disk is set aside ahead of its end as the writer thread writes, so
// that commits lengthening it never wait for the file system to find room.
TEST_P(KnowledgeOnDisk, TheJournalHasRoomSetAsideAheadOfItsEnd)
{
    const auto workspace = workspaceOf(owner, u"Handbook"_s);
    addText(owner, workspace, u"Ferry"_s, QStringList(50'000, u"The harbour ferry leaves at seven."_s).join(u' '));
    // SQLite in WAL mode keeps its journal beside the database, under the same name with "-wal"
    // added. The name is encoded because stat takes bytes and not a QString.
    const auto journal = QFile::encodeName(QDir(folder.path()).filePath(QLatin1StringView(backend::data_folder::databaseFileName))
                                           + u"-wal"_s);
    struct stat status{};
    ASSERT_EQ(::stat(journal.constData(), &status), 0);
    // st_size is the file's length, while st_blocks counts what it occupies in units of 512 bytes,
    // room past the end included. A journal of 4 MiB would have to occupy at least 20 MiB, that is
    // 40,960 blocks.
    EXPECT_GE(qint64(status.st_blocks) * 512, qint64(status.st_size) + 16 * 1024 * 1024)
        << status.st_size << " bytes in " << status.st_blocks << " blocks";
}

// A journal that outgrew the room set aside gets room again right after its new end.
TEST(JournalRoom, IsSetAsideAgainOnceTheJournalOutgrowsIt)
{
    QTemporaryDir folder;
    const auto path = folder.filePath(u"journal.db"_s);
    // This works on a bare Database without a server, so no writer thread sets room aside in
    // between and each reservation is the explicit call below.
    backend::Database database(u"journal_room_test"_s);
    QString error;
    ASSERT_TRUE(database.open(path, &error)) << error.toStdString();
    database.exec(u"CREATE TABLE filler (data BLOB)"_s);
    const auto journal = QFile::encodeName(path + u"-wal"_s);
    // Room is what the file occupies less its length. It shrinks as commits lengthen the journal
    // into the blocks set aside.
    const auto room = [&journal] {
        struct stat status{};
        EXPECT_EQ(::stat(journal.constData(), &status), 0);
        return qint64(status.st_blocks) * 512 - qint64(status.st_size);
    };
    constexpr qint64 enough = 16 * 1024 * 1024;
    database.reserveJournalRoom();
    ASSERT_GE(room(), enough);

    // Far more than was set aside, in one commit.
    backend::Database::Transaction transaction(database);
    // Each insert carries 1 MiB of zeros, so the commit puts at least 96 MiB through the journal.
    for (int i = 0; i < 96; ++i)
        database.exec(u"INSERT INTO filler (data) VALUES (zeroblob(1024 * 1024))"_s);
    transaction.commit();
    // This is a precondition of the last check: if the room were still there, the second
    // reservation would have nothing to prove.
    ASSERT_LT(room(), enough);

    database.reserveJournalRoom();
    EXPECT_GE(room(), enough);
}

namespace {

// Sizes of a journal: its length and what it holds on the disk, room set aside included.
std::pair<qint64, qint64> journalSizesOf(const QString &databasePath)
{
    // Length and occupied bytes are returned apart because blocks set aside past the end do not
    // show in the length. A journal could look short and still hold many megabytes.
    struct stat status{};
    EXPECT_EQ(::stat(QFile::encodeName(databasePath + u"-wal"_s).constData(), &status), 0);
    return {qint64(status.st_size), qint64(status.st_blocks) * 512};
}

// Upper bounds for a journal at rest: 64 KiB of length and 1 MiB on the disk. The second is
// looser, leaving the file system some slack in how it hands out blocks.
constexpr qint64 restingJournalBytes = 64 * 1024;
constexpr qint64 restingJournalOnDisk = 1024 * 1024;

} // namespace

// Copied while the writes pause, the journal starts over and its file goes back to a few pages,
// room set aside included; a copy while others write, or a reader still in it, keeps it whole.
TEST(JournalRoom, IsCutBackOnceCopiedWhileTheWritesPause)
{
    QTemporaryDir folder;
    const auto path = folder.filePath(u"journal.db"_s);
    // Held by pointer so that the database can be closed near the end and its file opened afresh.
    auto database = std::make_unique<backend::Database>(u"journal_cut_test"_s);
    QString error;
    ASSERT_TRUE(database->open(path, &error)) << error.toStdString();
    database->exec(u"CREATE TABLE filler (data BLOB)"_s);
    // Writes one row of 1 MiB for each megabyte, in a single transaction. The row count and the
    // summed length therefore both tell how many megabytes were kept.
    const auto fill = [&database](int megabytes) {
        backend::Database::Transaction transaction(*database);
        for (int i = 0; i < megabytes; ++i)
            database->exec(u"INSERT INTO filler (data) VALUES (zeroblob(1024 * 1024))"_s);
        transaction.commit();
    };
    fill(48);
    database->reserveJournalRoom();
    const auto largest = journalSizesOf(path).first;
    ASSERT_GE(largest, 48 * 1024 * 1024);

    // checkpointApart returns a function that does the copying, and the second pair of parentheses
    // runs it. Called without true, it must leave the journal's length exactly as it was.
    database->checkpointApart()();
    EXPECT_EQ(journalSizesOf(path).first, largest);

    // A reader whose reads began before the copy reads from the journal still.
    fill(1);
    auto reader = database->readAccess().open();
    // In SQLite a plain BEGIN does not yet fix what the transaction sees; the first read does. The
    // count that follows is thus needed to hold the reader to the 49 rows, 48 and 1, before the
    // copy runs.
    reader->exec(u"BEGIN"_s);
    EXPECT_EQ(reader->scalar(u"SELECT COUNT(*) FROM filler"_s).toInt(), 49);
    // This time cutting is asked for, but the open reader still depends on the journal. The length
    // must not drop, and the reader must go on finding its 49 MiB.
    database->checkpointApart(true)();
    EXPECT_GE(journalSizesOf(path).first, largest);
    EXPECT_EQ(reader->scalar(u"SELECT SUM(length(data)) FROM filler"_s).toLongLong(), 49LL * 1024 * 1024);
    // The reader has to end its transaction and close before the next call, or the journal would
    // still be in use and could not start over.
    reader->exec(u"COMMIT"_s);
    reader.reset();

    database->checkpointApart(true)();
    const auto [resting, onDisk] = journalSizesOf(path);
    EXPECT_LE(resting, restingJournalBytes);
    EXPECT_LE(onDisk, restingJournalOnDisk);

    // Nothing of it is lost, and writes go on, kept across a reopening.
    EXPECT_EQ(database->scalar(u"SELECT SUM(length(data)) FROM filler"_s).toLongLong(), 49LL * 1024 * 1024);
    // One more row goes into the journal that was cut, then the database is closed. The reopened
    // file must hold 48 + 1 + 1 = 50 rows, so neither the cut nor the writing after it lost a
    // commit.
    fill(1);
    database.reset();
    backend::Database reopened(u"journal_cut_test_again"_s);
    ASSERT_TRUE(reopened.open(path, &error)) << error.toStdString();
    EXPECT_EQ(reopened.scalar(u"SELECT COUNT(*) FROM filler"_s).toInt(), 50);
}

// After an import that grew the journal, the backend cuts it back once the writes pause, and
// what was imported is still found.
TEST_P(KnowledgeOnDisk, TheJournalIsCutBackOnceTheWritesPause)
{
    const auto workspace = workspaceOf(owner, u"Handbook"_s);
    addText(owner, workspace, u"Ferry"_s, QStringList(50'000, u"The harbour ferry leaves at seven."_s).join(u' '));
    const auto path = QDir(folder.path()).filePath(QLatin1StringView(backend::data_folder::databaseFileName));
    // The import must first have grown the journal beyond 256 KiB, four times the resting limit.
    // Otherwise the wait below could succeed without anything having been cut.
    EXPECT_GT(journalSizesOf(path).first, 4 * restingJournalBytes);

    // The case writes nothing while it polls, which gives the backend its pause. Length and
    // occupied bytes are taken from the same look at the file and must both be under their limits.
    EXPECT_TRUE(waitUntil([&] {
        const auto [size, onDisk] = journalSizesOf(path);
        return size <= restingJournalBytes && onDisk <= restingJournalOnDisk;
    })) << journalSizesOf(path).first << " bytes, " << journalSizesOf(path).second << " on the disk";
    EXPECT_FALSE(backend::searchIndexedChunks(backend.server().database(), workspace, {}, u"ferry"_s, 5).isEmpty());
    // A write after the cut shows that the shortened journal is still usable.
    EXPECT_EQ(post(owner, u"/workspaces/create"_s, {{u"name"_s, u"Afterwards"_s}}).status, 200);
}
#endif

// A store whose workspace goes while its text is on its way in is refused, and its pieces go.
TEST_P(KnowledgeOnDisk, AStoreWhoseWorkspaceWentMeanwhileLeavesNothingBehind)
{
    auto *indexer = backend.server().workers().findChild<backend::KnowledgeIndexer *>();
    ASSERT_TRUE(indexer && indexer->writer());
    const auto workspace = workspaceOf(owner, u"Short-lived"_s);
    auto gate = std::make_unique<WorkGate<backend::WriterThread>>(*indexer->writer());
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + u"/kb/documents/text"_s));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // About 2.1 million characters, 60,000 sentences of 34 and a space each, so that the request
    // goes by way of the writer that the gate holds.
    const QJsonObject body{{u"workspace_id"_s, workspace},
                           {u"text"_s, QStringList(60'000, u"The harbour ferry leaves at seven."_s).join(u' ')}};
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1 || reply->isFinished(); }));
    ASSERT_EQ(gate->waiting(), 1);
    // At once: the route's removal would wait for the writer too.
    backend::WorkspaceStore(backend.server().database()).remove(workspace);

    // When the writer goes on, the workspace it was to store for no longer exists. The request
    // must end as a conflict, 409, and not as a success or a server error.
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 409) << reply->readAll().toStdString();
    // Pieces may have been written before the store was refused. They are cleared afterwards, so
    // their table and the list of removals are polled until both are empty.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_document_texts"_s) == 0 && count(u"SELECT COUNT(*) FROM kb_removed_documents"_s) == 0;
    }));
    // No wait is needed here: a refused store must not have made a document row at all.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM kb_documents"_s), 0);
}

// A new text of some MB goes in pieces on the writer thread, its body read on the pool: while the
// writer is held the server answers others and the document still reads as before, whole. The
// answer comes with the new text indexed; the old text's pieces go afterwards.
TEST_P(KnowledgeOnDisk, ANewLongTextTakesTheOldOnesPlaceWholeWhileOthersAreAnswered)
{
    auto *indexer = backend.server().workers().findChild<backend::KnowledgeIndexer *>();
    ASSERT_TRUE(indexer && indexer->writer());
    const auto workspace = workspaceOf(owner, u"Handbook"_s);
    // Yields slightly more than two pieces of text. Were a piece 340 characters, a sentence of 34
    // would be repeated 20 times, and with the 19 spaces the text would have 699 characters
    // against the 680 of two pieces.
    const auto longText = [](const QString &sentence) {
        return QStringList(int(2 * backend::KnowledgeStore::textPieceChars / sentence.size()), sentence).join(u' ');
    };
    // "ferry" stands in the old text alone and "mountain" in the new one alone, so a search for
    // either word tells which text is indexed.
    const auto before = longText(u"The harbour ferry leaves at seven."_s);
    const auto after = longText(u"The mountain train leaves at nine."_s);
    const auto id = addText(owner, workspace, u"Timetable"_s, before);
    ASSERT_GT(count(u"SELECT COUNT(*) FROM kb_document_texts WHERE document_id = ?"_s, {id}), 1);

    auto gate = std::make_unique<WorkGate<backend::WriterThread>>(*indexer->writer());
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + u"/kb/documents/"_s + id));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QJsonObject body{{u"workspace_id"_s, workspace}, {u"text"_s, after}};
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(request, "PUT", QJsonDocument(body).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1 || reply->isFinished(); }));
    ASSERT_EQ(gate->waiting(), 1) << "answered before the writer took it: " << reply->readAll().toStdString();

    EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200);
    EXPECT_EQ(post(owner, u"/workspaces/create"_s, {{u"name"_s, u"Meanwhile"_s}}).status, 200);
    // Until the new text is in place, readers must get the old one complete, and never a mixture
    // of the two.
    EXPECT_EQ(document(owner, workspace, id).value(u"text"_s).toString(), before);
    EXPECT_FALSE(reply->isFinished());

    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const auto answered = QJsonDocument::fromJson(reply->readAll()).object();
    EXPECT_EQ(answered.value(u"full_text"_s).toString(), after);
    // The answer already says "indexed", which is why the two searches below look at once instead
    // of polling.
    EXPECT_EQ(answered.value(u"status"_s).toString(), u"indexed"_s);
    EXPECT_EQ(document(owner, workspace, id).value(u"text"_s).toString(), after);
    EXPECT_TRUE(backend::searchIndexedChunks(backend.server().database(), workspace, {}, u"ferry"_s, 5).isEmpty());
    EXPECT_FALSE(backend::searchIndexedChunks(backend.server().database(), workspace, {}, u"mountain"_s, 5).isEmpty());
    // Once replaced, the text's pieces are no longer stored under the document's id, so those
    // still found there are the old text's. They and the entries in kb_removed_texts go after the
    // answer.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_document_texts WHERE document_id = ?"_s, {id}) == 0
               && count(u"SELECT COUNT(*) FROM kb_removed_texts"_s) == 0;
    }));
    // Counted without the id, the table must still hold several rows: the new text's pieces, which
    // the clean-up has to spare.
    EXPECT_GT(count(u"SELECT COUNT(*) FROM kb_document_texts"_s), 1);

    // A short text goes in the document's row; the long one's pieces go too.
    const auto shortText = u"The ferry is gone."_s;
    // The gate is open again, so the blocking helper can be used for this edit.
    const auto edited = http.send("PUT", backend.baseUrl() + u"/kb/documents/"_s + id,
                                  QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"text"_s, shortText}})
                                      .toJson(QJsonDocument::Compact),
                                  {{"Authorization", "Bearer " + owner.idToken.toLatin1()}, {"Content-Type", "application/json"}});
    ASSERT_EQ(edited.status, 200) << edited.body.toStdString();
    EXPECT_EQ(edited.object().value(u"full_text"_s).toString(), shortText);
    // The document's text now sits in its own row, so the whole table of pieces has to empty, not
    // just the rows of one key.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_document_texts"_s) == 0 && count(u"SELECT COUNT(*) FROM kb_removed_texts"_s) == 0;
    }));
    EXPECT_EQ(document(owner, workspace, id).value(u"text"_s).toString(), shortText);
}

// A document removed while its new text is on its way in is not found, and the new pieces go.
TEST_P(KnowledgeOnDisk, ANewTextOfADocumentRemovedMeanwhileLeavesNothingBehind)
{
    auto *indexer = backend.server().workers().findChild<backend::KnowledgeIndexer *>();
    ASSERT_TRUE(indexer && indexer->writer());
    const auto workspace = workspaceOf(owner, u"Short-lived"_s);
    const auto id = addText(owner, workspace, u"Note"_s, u"The harbour opens at six."_s);
    auto gate = std::make_unique<WorkGate<backend::WriterThread>>(*indexer->writer());
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + u"/kb/documents/"_s + id));
    request.setRawHeader("Authorization", "Bearer " + owner.idToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    const QJsonObject body{{u"workspace_id"_s, workspace},
                           {u"text"_s, QStringList(60'000, u"The harbour ferry leaves at seven."_s).join(u' ')}};
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(request, "PUT", QJsonDocument(body).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(waitUntil([&] { return gate->waiting() == 1 || reply->isFinished(); }));
    ASSERT_EQ(gate->waiting(), 1);
    // The removal is answered while the writer is still held, so it does not queue behind the
    // waiting text. The document is therefore gone before the new text gets its turn.
    ASSERT_EQ(http.send("DELETE", backend.baseUrl() + u"/kb/documents/%1?workspace_id=%2"_s.arg(id, workspace), {},
                        {{"Authorization", "Bearer " + owner.idToken.toLatin1()}})
                  .status,
              200);

    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    // The edit finds no document to give its text to and must answer 404, without bringing the
    // removed one back.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404) << reply->readAll().toStdString();
    // Three tables are watched because two clean-ups meet here: that of the removed document and
    // that of the new text's pieces, which no document took over.
    EXPECT_TRUE(waitUntil([&] {
        return count(u"SELECT COUNT(*) FROM kb_document_texts"_s) == 0 && count(u"SELECT COUNT(*) FROM kb_removed_texts"_s) == 0
               && count(u"SELECT COUNT(*) FROM kb_removed_documents"_s) == 0;
    }));
}

// Pieces of a text whose document was never made (the server stopped halfway), and those of a
// text replaced since, go at the next start; those of the text in use stay.
TEST(KnowledgeTextPieces, ThoseNoDocumentNamesGoAtTheNextStart)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString documentId;
    {
        // The first backend lives in a block of its own. It has to be gone before the second one
        // opens the same folder, as the clean-up under test belongs to the start.
        testing_support::InProcessBackend backend(folder.path());
        auto &database = backend.server().database();
        // No row in kb_documents goes with the id 'gone', so these two pieces belong to nothing.
        database.exec(
            u"INSERT INTO kb_document_texts (document_id, piece, text) VALUES ('gone', 0, 'The harbour'), ('gone', 1, ' ferry')"_s);
        // A document whose text was replaced: the pieces under its id are the old text's.
        const auto user = backend.createUser();
        const auto workspace = backend::WorkspaceStore(database).create(user.uid, {{u"name"_s, u"Kept"_s}}, backend.server().clock().now());
        documentId = backend::KnowledgeStore(database).create(workspace, user.uid, {.title = u"Kept"_s}, backend.server().clock().now());
        database.exec(u"INSERT INTO kb_document_texts (document_id, piece, text) VALUES (?, 0, 'Old'), ('new-text', 0, 'New'), "
                      "('new-text', 1, ' text')"_s,
                      {documentId});
        // The document now names 'new-text' as its key, with 2 pieces, matching the two rows
        // inserted under it. The piece 'Old', still under the document's own id, is no longer
        // referred to.
        database.exec(u"UPDATE kb_documents SET text_pieces = 2, text_key = 'new-text' WHERE id = ?"_s, {documentId});
    }
    testing_support::InProcessBackend backend(folder.path());
    auto &database = backend.server().database();
    // The polled count leaves out 'new-text', so it reaches 0 when both the ownerless pieces and
    // the replaced one are gone.
    EXPECT_TRUE(waitUntil([&] {
        return database.scalar(u"SELECT COUNT(*) FROM kb_document_texts WHERE document_id <> 'new-text'"_s).toInt() == 0
               && database.scalar(u"SELECT COUNT(*) FROM kb_removed_documents"_s).toInt() == 0
               && database.scalar(u"SELECT COUNT(*) FROM kb_removed_texts"_s).toInt() == 0;
    }));
    // The pieces are joined in order with nothing put between them: 'New' and ' text' give "New
    // text". This also shows that the clean-up left the text in use alone.
    EXPECT_EQ(backend::KnowledgeStore(database).text(documentId), u"New text"_s);
}

TEST(KnowledgePassages, LongSentencesAndWordsAreCutIntoBoundedPassages)
{
    struct Case {
        const char *name;
        QString text;
    };
    // The cases press on different limits. Of the word "harbour", 120 make 959 characters, so the
    // word limit is met first. The 20,000 letters are a single word, so the length limit alone can
    // cut them, into at least 16 passages.
    const Case cases[] = {
        {"a sentence of thousands of words", QStringList(5000, u"harbour"_s).join(u' ')},
        {"a run of letters without a space", QString(20'000, u'x')},
        {"sentences with one overlong among them",
         u"The ferry is late. "_s + QStringList(900, u"word"_s).join(u' ') + u". The harbour opens at six."_s},
    };
    for (const auto &c : cases) {
        const auto chunks = backend::rag::chunkDocument(u"d"_s, u"Notes"_s, c.text);
        ASSERT_GT(chunks.size(), 1) << c.name;
        for (const auto &chunk : chunks) {
            EXPECT_LE(chunk.text.size(), 1300) << c.name;
            EXPECT_LE(chunk.text.split(u' ', Qt::SkipEmptyParts).size(), 120) << c.name;
        }
        // Nothing of the text is lost on the way; passages overlap, so some is there twice.
        const auto letters = [](const QString &text) { return text.size() - text.count(u' '); };
        qsizetype kept = 0;
        for (const auto &chunk : chunks)
            kept += letters(chunk.text);
        // A lower bound, as overlapping passages count some letters twice. One character is
        // allowed for each full stop in the text, so the third case may come out 3 short and the
        // first two, which have none, may not fall short at all.
        EXPECT_GE(kept, letters(c.text) - c.text.count(u'.')) << c.name;
    }
    // A reply stays within its limit, cut at a line.
    const auto longReply = QStringList(2000, u"- From \"Notes\": the harbour opens at six."_s).join(u'\n');
    const auto cut = backend::rag::limitedReply(longReply);
    // The limit applies to the reply's own text. The line break and the ellipsis added after a cut
    // account for the 2 extra characters, and a reply under the limit comes back unchanged.
    EXPECT_LE(cut.size(), backend::rag::maxReplyChars + 2);
    EXPECT_TRUE(cut.endsWith(u"\n\u2026"_s));
    EXPECT_EQ(backend::rag::limitedReply(u"Short."_s), u"Short."_s);
}

TEST_P(KnowledgeIndex, AReplyOverADocumentWithoutFullStopsQuotesBoundedPassages)
{
    const auto workspace = workspaceOf(owner, u"Run-on"_s);
    QStringList words;
    // Every seventh word, from the first on, is "harbour", about 4,286 in all, so matches are
    // spread over the whole text. The others are schedule0 to schedule49, and no full stop offers
    // a place to cut.
    for (int i = 0; i < 30'000; ++i)
        words.append(i % 7 == 0 ? u"harbour"_s : u"schedule%1"_s.arg(i % 50));
    const auto id = addText(owner, workspace, u"Run-on notes"_s, words.join(u' '));
    const auto chunks = document(owner, workspace, id).value(u"chunks"_s).toArray();
    // At no more than 120 words a passage, 30,000 words need at least 250, so 100 is an easy bound
    // that still rules out a few huge passages.
    ASSERT_GT(chunks.size(), 100);
    for (const auto &chunk : chunks)
        EXPECT_LE(chunk.toObject().value(u"content"_s).toString().size(), 1300);

    const auto text = reply(owner, workspace, u"What about the harbour?"_s);
    EXPECT_TRUE(text.contains(u"harbour"_s)) << text.left(300).toStdString();
    // Very many passages match the question, and the reply has to stay short even so.
    EXPECT_LT(text.size(), 4000);
    // The message kept in the conversation is measured apart from the streamed one, since a
    // bounded stream alone would not show that the stored text is bounded too.
    const auto stored = backend.server().database().scalar(
        u"SELECT MAX(length(content)) FROM chat_messages WHERE role = 'assistant'"_s).toInt();
    EXPECT_LT(stored, 4000);
}

TEST(KnowledgeIndexMigration, AnOldDataFolderKeepsItsPassages)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto dataDir = folder.filePath(u"data"_s);
    ASSERT_TRUE(QDir().mkpath(dataDir));
    // The callback fills the old database before any server opens it. The file lies in the very
    // folder given to the server as its data folder below, so that the start finds it and carries
    // it over.
    writeOldDataFolder(QDir(dataDir).filePath(u"vantrel_backend.sqlite"_s), 60, [](QSqlDatabase &db) {
        QSqlQuery query(db);
        // Two workspaces with one passage each share the table kb_chunks, and both passages
        // contain "harbour". If the rows were not parted by workspace, a search in either would
        // return two hits.
        const QStringList statements = {
            u"INSERT INTO workspaces (id, owner_uid, data, created_at, updated_at) VALUES ('w1', 'u1', '{}', 't', 't')"_s,
            u"INSERT INTO workspaces (id, owner_uid, data, created_at, updated_at) VALUES ('w2', 'u2', '{}', 't', 't')"_s,
            u"INSERT INTO kb_documents (id, workspace_id, author_uid, title, text, created_at, updated_at, status, "
            "chunk_count) VALUES ('d1', 'w1', 'u1', 'Ferry', 'The harbour ferry leaves at seven.', 't', 't', 'indexed', 1)"_s,
            u"INSERT INTO kb_documents (id, workspace_id, author_uid, title, text, created_at, updated_at, status, "
            "chunk_count) VALUES ('d2', 'w2', 'u2', 'Bakery', 'The harbour bakery opens at six.', 't', 't', 'indexed', 1)"_s,
            u"INSERT INTO kb_chunks (title, content, document_id, workspace_id, chunk_index) "
            "VALUES ('Ferry', 'The harbour ferry leaves at seven.', 'd1', 'w1', 0)"_s,
            u"INSERT INTO kb_chunks (title, content, document_id, workspace_id, chunk_index) "
            "VALUES ('Bakery', 'The harbour bakery opens at six.', 'd2', 'w2', 0)"_s,
        };
        for (const auto &statement : statements)
            ASSERT_TRUE(query.exec(statement)) << statement.toStdString() << query.lastError().text().toStdString();
    });

    backend::Server server;
    backend::Server::Options options;
    options.dataDir = dataDir;
    QString error;
    ASSERT_TRUE(server.start(options, &error)) << error.toStdString();
    auto &database = server.database();
    // The shared table must be gone after the start, so the hits below come from where the
    // passages were moved to.
    EXPECT_FALSE(database.scalar(u"SELECT 1 FROM sqlite_master WHERE name = 'kb_chunks'"_s).isValid());
    for (const auto &[workspace, title] : {std::pair(u"w1"_s, u"Ferry"_s), std::pair(u"w2"_s, u"Bakery"_s)}) {
        // Exactly one hit with the workspace's own title shows both that the passage was kept and
        // that the other workspace's did not come along.
        const auto hits = backend::searchIndexedChunks(database, workspace, {}, u"harbour"_s, 10);
        ASSERT_EQ(hits.size(), 1) << workspace.toStdString();
        EXPECT_EQ(hits.first().chunk.title, title);
    }
    EXPECT_EQ(backend::KnowledgeStore(database).getFull(u"w1"_s, u"d1"_s).value(u"chunks"_s).toArray().size(), 1);
    // What is added now goes into the workspace's table beside what was carried over.
    backend::KnowledgeStore(database).create(u"w1"_s, u"u1"_s, {.title = u"Hours"_s, .text = u"The harbour closes at ten."_s},
                                             QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(waitUntil([&] { return backend::searchIndexedChunks(database, u"w1"_s, {}, u"harbour"_s, 10).size() == 2; }));
}

} // namespace
