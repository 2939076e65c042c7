/*
 * Checks that reads stay right when the database layer reuses statements and kept answers, and
 * that each user is shown the lists they are entitled to. The first fixture works on one in-memory
 * SQLite connection whose small table the tests change as they go, counting compiled statements or
 * builds to see what was reused. The second runs an in-process backend and asks its stores
 * directly on the server's own database. The last test compares the posts answer over HTTP, byte
 * for byte, with the same list serialized in one go. Expected lists are written in order, so row
 * order is tested along with content.
 */
#include "http_client.h"

#include "server.h"
#include "store/database.h"
#include "store/post_store.h"
#include "store/project_store.h"
#include "store/workspace_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using backend::Database;
using backend::DatabaseError;

namespace {

// A private in-memory connection with one small table.
class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(database.open(u":memory:"_s, &error)) << error.toStdString();
        database.exec(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL UNIQUE)"_s);
        // The table starts empty and the rows go in one at a time, so SQLite gives alpha, beta and
        // gamma the ids 1, 2 and 3. The tests use these numbers as literals.
        for (const auto &title : {u"alpha"_s, u"beta"_s, u"gamma"_s})
            database.exec(u"INSERT INTO notes (title) VALUES (?)"_s, {title});
    }

    QStringList titlesAfter(int id)
    {
        QStringList titles;
        // The text is the same on each call and only the bound id differs, which lets repeated
        // calls share one compiled statement. The query is a local, so its result is finished with
        // before the next call.
        auto query = database.exec(u"SELECT title FROM notes WHERE id > ? ORDER BY id"_s, {id});
        while (query.next())
            titles.append(query.value(0).toString());
        return titles;
    }

    // GoogleTest builds a new fixture object for each test, so every test begins with its own
    // empty database and its changes reach no other test.
    Database database{u"statement-cache-test"_s};
};

TEST_F(StatementCacheTest, OneStatementServesCallsWithDifferentValues)
{
    EXPECT_EQ(titlesAfter(0), (QStringList{u"alpha"_s, u"beta"_s, u"gamma"_s}));
    // Taken after the first call, so the statements of SetUp and the first compile of this text
    // are already counted. Only a rise from here on means a recompile.
    const auto compiled = database.compiledStatements();
    EXPECT_EQ(titlesAfter(2), QStringList{u"gamma"_s});
    EXPECT_EQ(titlesAfter(1), (QStringList{u"beta"_s, u"gamma"_s}));
    // No id is above 3. A run without rows must also leave the statement fit for reuse.
    EXPECT_EQ(titlesAfter(3), QStringList{});
    EXPECT_EQ(database.compiledStatements(), compiled) << "the statement was compiled again";

    // A result left half read does not leak into the next run of the same text.
    {
        // Binds 0 and reads only alpha, leaving two rows unread when the block ends. The next run
        // binds 1 and must start at beta, with neither the old position nor the old value left
        // over.
        auto query = database.exec(u"SELECT title FROM notes WHERE id > ? ORDER BY id"_s, {0});
        ASSERT_TRUE(query.next());
    }
    EXPECT_EQ(titlesAfter(1), (QStringList{u"beta"_s, u"gamma"_s}));
    EXPECT_EQ(database.compiledStatements(), compiled);
}

TEST_F(StatementCacheTest, SameTextRunWhileAnEarlierResultIsReadGetsItsOwnStatement)
{
    QStringList pairs;
    // The outer result walks beta and gamma (ids above 1) while the inner call runs the same text
    // with 2 bound. Sharing one statement would rebind and restart the outer loop; with separate
    // ones, both outer rows pair with gamma alone.
    auto outer = database.exec(u"SELECT title FROM notes WHERE id > ? ORDER BY id"_s, {1});
    while (outer.next()) {
        const auto inner = titlesAfter(2);
        pairs.append(outer.value(0).toString() + u":"_s + inner.join(u','));
    }
    EXPECT_EQ(pairs, (QStringList{u"beta:gamma"_s, u"gamma:gamma"_s}));
}

TEST_F(StatementCacheTest, FailuresAndSchemaChangesLeaveNoStaleStatement)
{
    // Kept in a variable so that the failing, the succeeding and the later insert into the
    // recreated table all use exactly the same text.
    const auto insert = u"INSERT INTO notes (title) VALUES (?)"_s;
    EXPECT_THROW(database.exec(insert, {u"alpha"_s}), DatabaseError);  // not unique
    EXPECT_NO_THROW(database.exec(insert, {u"delta"_s}));
    EXPECT_EQ(titlesAfter(3), QStringList{u"delta"_s});

    const auto everything = u"SELECT * FROM notes WHERE id = ?"_s;
    // Run once before the table changes, so a statement for this text exists that knows two
    // columns, id and title.
    EXPECT_EQ(database.exec(everything, {1}).record().count(), 2);
    database.exec(u"ALTER TABLE notes ADD COLUMN body TEXT NOT NULL DEFAULT 'empty'"_s);
    {
        // The same text must now report three columns, and the old row shows the default for body
        // at index 2. The block also ends this result before the DROP below, which SQLite refuses
        // while a statement is still reading the table.
        auto widened = database.exec(everything, {1});
        ASSERT_TRUE(widened.next());
        EXPECT_EQ(widened.record().count(), 3);
        EXPECT_EQ(widened.value(2).toString(), u"empty"_s);
    }

    database.exec(u"DROP TABLE notes"_s);
    EXPECT_THROW(database.exec(everything, {1}), DatabaseError);
    database.exec(u"CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL)"_s);
    database.exec(insert, {u"again"_s});
    // The new table counts from 1 again, so id 1 is now the row "again". The select that failed
    // while the table was missing must work once more.
    auto fresh = database.exec(everything, {1});
    ASSERT_TRUE(fresh.next());
    EXPECT_EQ(fresh.value(1).toString(), u"again"_s);
}

// Lists read through indexes must still show exactly what a user may see, shares included.
TEST_F(StatementCacheTest, KeptAnswersEndWithTheNextChangeOfData)
{
    struct Change {
        const char *name;
        std::function<void(Database &)> make;
    };
    // The entries run in order on the same table. The last two leave the rows as they were, yet
    // still must end the kept answer. The failed write also relies on the entry before it: 'gamma'
    // is refused as a duplicate only if the update of row 3 to 'undone' was really rolled back.
    const Change changes[] = {
        {"insert", [](Database &db) { db.exec(u"INSERT INTO notes (title) VALUES ('delta')"_s); }},
        {"update", [](Database &db) { db.exec(u"UPDATE notes SET title = 'first' WHERE id = 1"_s); }},
        {"delete", [](Database &db) { db.exec(u"DELETE FROM notes WHERE id = 2"_s); }},
        {"rolled back",
         [](Database &db) {
             Database::Transaction transaction(db);
             db.exec(u"UPDATE notes SET title = 'undone' WHERE id = 3"_s);
         }},
        {"failed write",
         [](Database &db) {
             EXPECT_THROW(db.exec(u"INSERT INTO notes (title) VALUES ('gamma')"_s), DatabaseError);
         }},
    };
    int builds = 0;
    // The counter rises only when the build function is called, which tells a kept answer from a
    // fresh one even where the bytes are equal.
    const auto titles = [&] {
        return database.cachedRead(u"titles"_s, [&] {
            ++builds;
            return titlesAfter(0).join(u',').toUtf8();
        });
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        const auto before = titles();
        // Read after the first call, so it doesn't matter whether that call had to build. In the
        // first round built is 1, the repeat leaves it at 1, and the read after the insert brings
        // it to 2.
        const int built = builds;
        EXPECT_EQ(titles(), before);
        EXPECT_EQ(builds, built) << "a read with no change between was built again";
        change.make(database);
        EXPECT_EQ(titles(), titlesAfter(0).join(u',').toUtf8());
        EXPECT_EQ(builds, built + 1);
    }
}

TEST_F(StatementCacheTest, AnAnswerWhoseBuildingChangedDataIsNotKept)
{
    int builds = 0;
    const auto build = [&] {
        ++builds;
        // The number makes each title different, so the UNIQUE rule does not stop the second
        // build. Were the first answer kept, the second read would return "1" again.
        database.exec(u"INSERT INTO notes (title) VALUES (?)"_s, {u"note %1"_s.arg(builds)});
        return QByteArray::number(builds);
    };
    EXPECT_EQ(database.cachedRead(u"writes"_s, build), "1");
    EXPECT_EQ(database.cachedRead(u"writes"_s, build), "2");
}

class VisibleListsTest : public ::testing::Test {
protected:
    QDateTime at(int minute) const
    {
        // Fixed UTC moments, so order never depends on how fast the test runs: at(5) is 10:05:00.
        return QDateTime::fromString(u"2026-05-01T10:00:00Z"_s, Qt::ISODate).addSecs(minute * 60);
    }
    QStringList projectTitles(const QString &uid, const std::optional<QString> &only = std::nullopt)
    {
        QStringList titles;
        // Without a workspace id this asks for everything the user may see; with one, for that
        // workspace alone.
        for (const auto &project : backend::ProjectStore(database()).list(uid, only))
            titles.append(project.toObject().value(u"title"_s).toString());
        return titles;
    }
    QStringList workspaceNames(const QString &uid)
    {
        QStringList names;
        for (const auto &workspace : backend::WorkspaceStore(database()).listFor(uid)) {
            const auto object = workspace.toObject();
            // Joins name and access into one string, such as "Bob read/read", so a single
            // comparison covers both.
            names.append(object.value(u"name"_s).toString() + u"/"_s + object.value(u"access"_s).toString());
        }
        return names;
    }
    Database &database() { return backend.server().database(); }

    testing_support::InProcessBackend backend;
};

TEST_F(VisibleListsTest, ProjectsAndWorkspacesOfOwnersAndShares)
{
    backend::WorkspaceStore workspaces(database());
    backend::ProjectStore projects(database());
    const auto mine = workspaces.create(u"ann"_s, {{u"name"_s, u"Mine"_s}}, at(0));
    const auto sharedRead = workspaces.create(u"bob"_s, {{u"name"_s, u"Bob read"_s}}, at(1));
    const auto sharedWrite = workspaces.create(u"bob"_s, {{u"name"_s, u"Bob write"_s}}, at(2));
    const auto hidden = workspaces.create(u"bob"_s, {{u"name"_s, u"Bob only"_s}}, at(3));
    // After these shares ann reads one of bob's workspaces, writes to another and has no share in
    // the third, while cy is a reading guest in hers.
    workspaces.share(sharedRead, u"ann"_s, u"read"_s, at(4));
    workspaces.share(sharedWrite, u"ann"_s, u"write"_s, at(4));
    workspaces.share(mine, u"cy"_s, u"read"_s, at(4));

    // Each project is created a minute after the one before, so the expected lists below, newest
    // first, have just one right order. An empty workspace id makes a project that belongs to no
    // workspace.
    projects.create(u"ann"_s, mine, {{u"title"_s, u"ann in mine"_s}}, at(5));
    projects.create(u"ann"_s, {}, {{u"title"_s, u"ann loose"_s}}, at(6));
    projects.create(u"bob"_s, sharedRead, {{u"title"_s, u"bob in read"_s}}, at(7));
    projects.create(u"bob"_s, hidden, {{u"title"_s, u"bob hidden"_s}}, at(8));
    projects.create(u"ann"_s, hidden, {{u"title"_s, u"ann in hidden"_s}}, at(9));  // her own stays hers
    projects.create(u"cy"_s, mine, {{u"title"_s, u"cy in mine"_s}}, at(10));
    projects.create(u"bob"_s, sharedWrite, {{u"title"_s, u"bob in write"_s}}, at(11));
    projects.create(u"bob"_s, {}, {{u"title"_s, u"bob loose"_s}}, at(12));

    struct Case {
        const char *name;
        QString uid;
        std::optional<QString> only;
        QStringList titles;
    };
    // Of the eight projects ann sees six, from minutes 11, 10, 9, 7, 6 and 5. Left out are "bob
    // hidden", in a workspace not shared with her, and "bob loose", which is in none.
    const Case cases[] = {
        {"owner with shares", u"ann"_s, std::nullopt,
         {u"bob in write"_s, u"cy in mine"_s, u"ann in hidden"_s, u"bob in read"_s, u"ann loose"_s,
          u"ann in mine"_s}},
        {"one shared workspace", u"ann"_s, sharedRead, {u"bob in read"_s}},
        {"own workspace with a guest's project", u"ann"_s, mine, {u"cy in mine"_s, u"ann in mine"_s}},
        {"workspace not shared: only her own", u"ann"_s, hidden, {u"ann in hidden"_s}},
        {"guest", u"cy"_s, std::nullopt, {u"cy in mine"_s, u"ann in mine"_s}},
        {"stranger", u"dee"_s, std::nullopt, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(projectTitles(c.uid, c.only), c.titles) << c.name;

    // Workspaces are expected in the order of their creation, minutes 0, 1 and 2, unlike the
    // projects.
    EXPECT_EQ(workspaceNames(u"ann"_s), (QStringList{u"Mine/owner"_s, u"Bob read/read"_s, u"Bob write/write"_s}));
    EXPECT_EQ(workspaceNames(u"cy"_s), QStringList{u"Mine/read"_s});
    EXPECT_EQ(workspaceNames(u"dee"_s), QStringList{});

    EXPECT_EQ(workspaces.getFor(sharedWrite, u"ann"_s).value(u"access"_s).toString(), u"write"_s);
    // Counts cy, the one person the workspace is shared with; the owner is not included.
    EXPECT_EQ(workspaces.getFor(mine, u"ann"_s).value(u"collaborator_count"_s).toInt(), 1);
    // Having a project of her own in there does not open the workspace itself to ann: the answer
    // is an empty object, the same as for a stranger.
    EXPECT_TRUE(workspaces.getFor(hidden, u"ann"_s).isEmpty());
    EXPECT_TRUE(workspaces.getFor(mine, u"dee"_s).isEmpty());
}

} // namespace

namespace {

// The posts list is written row by row; its bytes must be those of the whole list at once.
TEST(PostsList, WrittenRowByRowIsTheWholeListsBytes)
{
    testing_support::InProcessBackend backend;
    backend_tests::Http http;
    const auto user = backend.createUser();
    const auto workspace =
        backend::WorkspaceStore(backend.server().database()).create(user.uid, {{u"name"_s, u"W"_s}}, QDateTime::currentDateTimeUtc());
    backend::PostStore posts(backend.server().database());
    const auto now = QDateTime::fromString(u"2026-05-01T10:00:00Z"_s, Qt::ISODate);
    posts.create(workspace, user.uid, {{u"platform"_s, u"x"_s}, {u"content"_s, u"é \"quoted\" \\ \n line"_s}}, now);
    // Text where a number is expected, a fraction and a nested array must all come out as the full
    // serializer writes them.
    posts.create(workspace, user.uid, {{u"platform"_s, u"linkedin"_s}, {u"status"_s, u"scheduled"_s},
                                       {u"likes"_s, u"many"_s}, {u"impressions"_s, 12.5},
                                       {u"tags"_s, QJsonArray{1, u"two"_s, QJsonObject{{u"k"_s, true}}}}},
                 now.addSecs(60));
    posts.create(workspace, user.uid, {{u"platform"_s, u"instagram"_s}, {u"image_url"_s, u"https://e.x/a.png"_s}},
                 now.addSecs(60));

    // Rows the splicing cannot take as they are go the slow way, with the same result.
    const auto odd = posts.create(workspace, user.uid, {{u"platform"_s, u"x"_s}}, now.addSecs(120));
    // Qt writes object keys sorted and without spaces, so copying this stored text unchanged would
    // give different bytes from the whole list.
    backend.server().database().exec(u"UPDATE social_posts SET data = ? WHERE id = ?"_s,
                                     {u"{\"zeta\": 1, \"alpha\": \"unsorted, spaced\", \"likes\": 3}"_s, odd});
    // Quotes in a key and in the id need escaping in the output, and the Cyrillic key covers text
    // outside ASCII. The id can only be replaced afterwards, with SQL, since create() chooses it.
    const auto escapedKey = posts.create(workspace, user.uid, {{u"plat\"form"_s, u"x"_s}, {u"ключ"_s, 1}},
                                         now.addSecs(180));
    backend.server().database().exec(u"UPDATE social_posts SET id = ? WHERE id = ?"_s,
                                     {u"id with \"quote\""_s, escapedKey});

    // The empty status stands for no filter, and the parameter is then left out of the URL.
    for (const auto &status : {QString(), u"scheduled"_s, u"failed"_s, u"draft"_s}) {
        const auto answer = http.get(backend.baseUrl() + u"/social-posts?workspace_id="_s + workspace
                                         + (status.isEmpty() ? QString() : u"&status="_s + status),
                                     user.idToken);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.header("content-type"), "application/json");
        // The reference bytes: the list built in memory and serialized at once. The route and
        // listBytes() are each compared with it, so a failure shows which of them differs.
        const auto whole = QJsonDocument(posts.list(workspace, status)).toJson(QJsonDocument::Compact);
        EXPECT_EQ(answer.body, whole) << status.toStdString();
        EXPECT_EQ(posts.listBytes(workspace, status), whole) << status.toStdString();
    }
    const auto all = posts.list(workspace);
    // Newest first: index 0 is the post with the quoted id, 1 the one rewritten by SQL, 2 and 3
    // the two that share a moment, and 4 the first created.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[1].toObject().value(u"likes"_s).toInt(), 3);
    EXPECT_EQ(all[3].toObject().value(u"likes"_s).toInt(), 0);  // a stored non-number reads as 0
    EXPECT_EQ(all[4].toObject().value(u"content"_s).toString(), u"é \"quoted\" \\ \n line"_s);
}

} // namespace
