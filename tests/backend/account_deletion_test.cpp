/*
 * Runs account deletion through the HTTP routes of an in-process backend and then searches the
 * database, the uploads folder and the MCP endpoint for what is left. The fixture's helpers build
 * on one another: `ok` wraps `call` and records a bad status, `newKey` uses `ok`, and
 * `openSession` sends an `rpc` message through `mcp`. One test fills an account with data beside a
 * second account that must survive, one makes the erasure fail halfway, and one compares the
 * database schema with the list of places that the erasure visits.
 */
#include "http_client.h"
#include "stored_text.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "store/account_erasure.h"
#include "store/database.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class AccountDeletion : public ::testing::Test {
protected:
    // A short tick keeps the wait for the generated job brief in real time.
    void SetUp() override { backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5)); }
    // Takes back the clock advance a test has made while the backend member still exists.
    void TearDown() override { backend.server().clock().reset(); }

    // The bearer may be an ID token or an API key, as both travel in the same header. A body
    // passed with GET or DELETE is dropped, and for the other verbs an omitted body is sent as an
    // empty JSON object.
    Answer call(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + bearer.toUtf8()))};
        QByteArray data;
        if (verb != "GET" && verb != "DELETE") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a bad status the test therefore goes on, and an id read from the reply may be empty;
    // the first recorded failure is the one to look at.
    QJsonObject ok(const QByteArray &verb, const QString &path, const QString &bearer, const QJsonObject &body = {})
    {
        const auto answer = call(verb, path, bearer, body);
        EXPECT_TRUE(answer.status == 200 || answer.status == 201) << verb.constData() << ' ' << path.toStdString()
                                                                   << ": " << answer.body.toStdString();
        return answer.object();
    }

    // The key goes in the query instead of an Authorization header, percent-encoded so that
    // characters such as + or & reach the server unchanged. The session header is left out when
    // empty, which is how `openSession` makes its first request.
    Answer mcp(const QString &key, const QJsonObject &message, const QByteArray &session = {})
    {
        Headers headers{qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        if (!session.isEmpty())
            headers.append(qMakePair(QByteArray("Mcp-Session-Id"), session));
        return http.send("POST", backend.baseUrl() + u"/mcp?key="_s + QString::fromLatin1(QUrl::toPercentEncoding(key)),
                         QJsonDocument(message).toJson(QJsonDocument::Compact), headers);
    }
    // The id can be a constant because each message is an HTTP request of its own and no test
    // matches replies by id.
    static QJsonObject rpc(const QString &method, const QJsonObject &params = {})
    {
        return {{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, 1}, {u"method"_s, method}, {u"params"_s, params}};
    }
    // Returns an empty string if the app could not be created; `ok` has recorded the failure by
    // then.
    QString newKey(const User &user)
    {
        return ok("POST", u"/developer/apps"_s, user.idToken,
                  {{u"name"_s, u"Deletion probe"_s},
                   {u"scopes"_s, QJsonArray{u"read:workspace"_s, u"write:drafts"_s, u"generate"_s}},
                   {u"approval_required"_s, false}})
            .value(u"api_key"_s).toString();
    }
    // The session id comes back in a response header and has to be passed to `mcp` for later calls
    // in the same session.
    QByteArray openSession(const QString &key)
    {
        const auto answer = mcp(key, rpc(u"initialize"_s, {{u"protocolVersion"_s, u"2025-06-18"_s}}));
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.header("Mcp-Session-Id");
    }

    // A file of the uploads folder, as the uploads route would link it.
    QString upload(const QString &name)
    {
        QFile file(QDir(backend.server().uploadsDir()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The tests look only at whether the file exists, so a few bytes are enough. The file is
        // closed when it goes out of scope, and uploading the same name again overwrites it.
        file.write("\x89PNG");
        return backend.baseUrl() + u"/uploads/"_s + name;
    }
    bool uploaded(const QString &name) { return QFile::exists(QDir(backend.server().uploadsDir()).filePath(name)); }

    backend::Database &database() { return backend.server().database(); }

    testing_support::InProcessBackend backend;
    Http http;
};

TEST_F(AccountDeletion, NoTableKeepsARowThatNamesTheAccount)
{
    // The keeper is the control: its workspace, files, key and session must come through the
    // deletion of the other account.
    const auto keeper = backend.createUser();
    const auto doomed = backend.createUser();
    const auto &token = doomed.idToken;

    // What the account makes of its own.
    ok("POST", u"/auth/signup"_s, token, {{u"name"_s, u"Ada"_s}, {u"dob"_s, u"01/02/1990"_s}, {u"country_code"_s, u"+1"_s}});
    ok("POST", u"/send-welcome-email"_s, token);
    ok("POST", u"/send-weekly-digest"_s, token, {{u"email"_s, doomed.email}});
    ok("POST", u"/api/user/email-preferences"_s, token, {{u"weekly_growth_digest"_s, false}});
    ok("POST", u"/feedback"_s, token, {{u"message"_s, u"Please add dark mode"_s}});
    ok("POST", u"/auth/session/register"_s, token, {{u"device_name"_s, u"Linux PC"_s}, {u"platform"_s, u"linux"_s}});
    const auto own = ok("POST", u"/workspaces/create"_s, token, {{u"name"_s, u"Mine"_s}}).value(u"id"_s).toString();
    ok("POST", u"/social-posts/create"_s, token, {{u"workspace_id"_s, own}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Draft"_s}});
    ok("POST", u"/kb/documents/text"_s, token, {{u"workspace_id"_s, own}, {u"text"_s, u"Our brand story"_s}});
    const auto conversation = ok("POST", u"/chat/conversations"_s, token, {{u"workspace_id"_s, own}}).value(u"id"_s).toString();
    ASSERT_EQ(call("POST", u"/chat/conversations/"_s + conversation + u"/messages"_s, token,
                   {{u"workspace_id"_s, own}, {u"message"_s, u"What should I post?"_s}}).status, 200);
    ok("GET", u"/notion/oauth/start?workspace_id="_s + own, token);
    // The project refers to its files by URL. One of them is named here alone, the other also by
    // the keeper's project below.
    const auto project = ok("POST", u"/projects/create"_s, token,
                            {{u"project_name"_s, u"Launch"_s},
                             {u"image_urls"_s, QJsonArray{upload(u"doomed-only.png"_s), upload(u"both.png"_s)}}})
                             .value(u"id"_s).toString();
    ok("POST", u"/generations"_s, token, {{u"type"_s, u"script"_s}, {u"prompt"_s, u"tiles"_s}, {u"result"_s, u"A script"_s}});
    const auto job = ok("POST", u"/generate/hashtags"_s, token, {{u"prompt"_s, u"Porto tiles"_s}}).value(u"job_id"_s).toString();
    // Moves the backend's clock on by 30 seconds, then waits in real time until no job is running,
    // so that no unfinished job is still at work when the account is deleted.
    backend.server().clock().advance(std::chrono::seconds(30));
    ASSERT_TRUE(testing_support::waitUntil([&] { return backend.server().context().jobs.runningCount() == 0; }));
    ok("POST", u"/api/custom-mcps"_s, token, {{u"name"_s, u"Remote"_s}, {u"server_url"_s, u"https://mcp.example/"_s}});
    // Both the key and its session have to exist before the deletion, since each is tried again
    // afterwards.
    const auto key = newKey(doomed);
    const auto session = openSession(key);

    // What it leaves in a workspace shared with it, which stays the keeper's.
    const auto shared = ok("POST", u"/workspaces/create"_s, keeper.idToken, {{u"name"_s, u"Shared"_s}}).value(u"id"_s).toString();
    const auto link = ok("POST", u"/workspaces/"_s + shared + u"/share"_s, keeper.idToken, {{u"permission"_s, u"write"_s}});
    ok("POST", u"/workspaces/shared/"_s + link.value(u"token"_s).toString() + u"/join"_s, token);
    ok("POST", u"/social-posts/create"_s, token,
       {{u"workspace_id"_s, shared}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, u"Written by a collaborator"_s}});
    // The second upload of both.png rewrites the same file, so from here on two projects name it
    // and the deletion must leave it in place.
    ok("POST", u"/projects/create"_s, keeper.idToken,
       {{u"project_name"_s, u"Theirs"_s}, {u"image_urls"_s, QJsonArray{upload(u"keeper-only.png"_s), upload(u"both.png"_s)}}});
    upload(u"named-by-nobody.png"_s);
    const auto keeperKey = newKey(keeper);
    const auto keeperSession = openSession(keeperKey);

    // Proves that the search finds the account while it exists. Without this, a search that found
    // nothing at all would pass the empty-list checks after the deletion.
    const auto before = tablesHolding(database(), doomed.uid);
    for (const auto *table : {"jobs", "developer_apps", "email_preferences", "feedback", "consent_states"})
        ASSERT_TRUE(before.contains(QLatin1StringView(table))) << table;
    // Mail rows hold the address, so the search is made by address as well as by uid.
    ASSERT_TRUE(tablesHolding(database(), doomed.email).contains(u"email_outbox"_s));

    ASSERT_EQ(call("DELETE", u"/account/delete"_s, token).status, 200);

    // Besides the uid and the address, the ids of what the account made are searched for, which
    // catches child rows that refer to a deleted workspace, project, conversation or job without
    // naming the account. EXPECT lets one run report all the leftovers.
    for (const auto &name : {doomed.uid, doomed.email, own, project, conversation, job})
        EXPECT_EQ(tablesHolding(database(), name), QStringList()) << name.toStdString();

    // The key is refused everywhere: MCP, its old session and the REST tool routes.
    EXPECT_EQ(mcp(key, rpc(u"initialize"_s)).status, 401);
    EXPECT_EQ(mcp(key, rpc(u"tools/call"_s, {{u"name"_s, u"list_workspaces"_s}}), session).status, 401);
    EXPECT_EQ(call("GET", u"/workspaces"_s, key).status, 401);
    EXPECT_EQ(call("POST", u"/projects/create"_s, key, {{u"project_name"_s, u"After"_s}}).status, 401);
    EXPECT_EQ(call("POST", u"/generate/hashtags"_s, key, {{u"prompt"_s, u"after"_s}}).status, 401);
    // The keeper's session still answers, so the 401s above come from the deletion and not from an
    // endpoint that refuses everyone.
    EXPECT_EQ(mcp(keeperKey, rpc(u"ping"_s), keeperSession).status, 200);

    // The keeper keeps the collaborator's post, without its author.
    const auto posts = call("GET", u"/social-posts?workspace_id="_s + shared, keeper.idToken).array();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts.at(0).toObject().value(u"text"_s).toString(), u"Written by a collaborator"_s);

    // Only the file that nothing else names goes; one named by nobody before is not the deletion's.
    EXPECT_FALSE(uploaded(u"doomed-only.png"_s));
    EXPECT_TRUE(uploaded(u"both.png"_s));
    EXPECT_TRUE(uploaded(u"keeper-only.png"_s));
    EXPECT_TRUE(uploaded(u"named-by-nobody.png"_s));
}

TEST_F(AccountDeletion, AFailureOnTheWayDeletesNothing)
{
    const auto doomed = backend.createUser();
    const auto own = ok("POST", u"/workspaces/create"_s, doomed.idToken, {{u"name"_s, u"Mine"_s}}).value(u"id"_s).toString();
    // This row is needed for the failure: the trigger below fires per deleted row, so with no
    // feedback to delete the erasure would succeed.
    ok("POST", u"/feedback"_s, doomed.idToken, {{u"message"_s, u"Kept"_s}});
    // RAISE(ABORT) makes the DELETE statement on feedback fail, which stops the erasure partway
    // through.
    database().exec(u"CREATE TRIGGER keep_feedback BEFORE DELETE ON feedback BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);

    EXPECT_NE(call("DELETE", u"/account/delete"_s, doomed.idToken).status, 200);

    // The identity and the workspace are both looked up, so a deletion that had already removed
    // one of them before failing is noticed. The workspaces request also shows that the old token
    // still signs the user in.
    EXPECT_TRUE(backend.server().identity().user(doomed.uid));
    const auto workspaces = call("GET", u"/workspaces"_s, doomed.idToken).array();
    ASSERT_EQ(workspaces.size(), 1);
    EXPECT_EQ(workspaces.at(0).toObject().value(u"id"_s).toString(), own);
}

// A table added later with a column that holds an account's uid must be part of the deletion.
TEST_F(AccountDeletion, EveryColumnThatHoldsAnAccountIsErased)
{
    // Matches names such as uid, owner_uid or created_by, but not uid_hash. The test recognises
    // account columns by name alone, so a new column that holds a uid has to follow this pattern
    // to be checked.
    static const QRegularExpression accountColumn(u"^(uid|.+_uid|.+_by)$"_s);
    // Entries have the form table.column, because the same column name may occur in several tables
    // and has to be covered in each.
    QSet<QString> erased;
    for (const auto &place : backend::accountRows())
        erased.insert(QString::fromLatin1(place.table) + u'.' + QString::fromLatin1(place.column));

    // Reads the live schema, so a new table is checked without being added to this test. SQLite's
    // own sqlite_ tables are left out.
    auto tables = database().exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s);
    QStringList missing;
    // The names are collected first because both the column check and the reverse check at the end
    // need them.
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    for (const auto &table : names) {
        auto columns = database().exec(u"SELECT name FROM pragma_table_info(?)"_s, {table});
        while (columns.next()) {
            const auto column = table + u'.' + columns.value(0).toString();
            if (accountColumn.match(columns.value(0).toString()).hasMatch() && !erased.contains(column))
                missing.append(column);
        }
    }
    // Comparing with an empty list makes the failure message name the columns that were not
    // covered.
    EXPECT_EQ(missing, QStringList());

    // And every place the deletion visits exists.
    for (const auto &place : backend::accountRows())
        EXPECT_TRUE(names.contains(QString::fromLatin1(place.table))) << place.table;
}

} // namespace
