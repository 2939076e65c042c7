#include "http_client.h"

#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "identity/password_hash.h"
#include "server.h"
#include "store/database.h"
#include "store/migrations.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

constexpr auto otherBits = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                           | QFile::WriteOther | QFile::ExeOther;

std::unique_ptr<backend::Server> startIn(const QString &folder)
{
    auto server = std::make_unique<backend::Server>();
    backend::Server::Options options;
    options.dataDir = folder;
    QString error;
    EXPECT_TRUE(server->start(options, &error)) << error.toStdString();
    if (server->isRunning())
        server->identity().settings().passwordCost = testing_support::kTestPasswordCost;
    return server;
}

TEST(Storage, DataFolderKeepsAccountsSecretAndSchemaAcrossRestarts)
{
    QTemporaryDir folder;
    const auto dataDir = folder.filePath(u"data"_s);
    QString uid, refreshToken, idToken;
    {
        auto server = startIn(dataDir);
        EXPECT_EQ(server->database().schemaVersion(), backend::migrations().back().version);
        uid = server->identity().createAccount(u"keep@example.com"_s, u"secret-pass-1"_s, true).uid;
        const auto session = server->identity().signInDirectly(uid);
        refreshToken = session.refreshToken;
        idToken = session.idToken;
    }
    const QFile secretFile(QDir(dataDir).filePath(u"signing-secret"_s));
    ASSERT_TRUE(secretFile.exists());
    EXPECT_EQ(secretFile.permissions() & otherBits, QFile::Permissions());
    EXPECT_TRUE(QFile::exists(QDir(dataDir).filePath(u"vantrel_backend.sqlite"_s)));
    EXPECT_TRUE(QDir(QDir(dataDir).filePath(u"uploads"_s)).exists());
    EXPECT_EQ(QFile(dataDir).permissions() & otherBits, QFile::Permissions());

    auto again = startIn(dataDir);
    EXPECT_EQ(again->database().schemaVersion(), backend::migrations().back().version);
    // Same secret: the earlier token and session still hold.
    EXPECT_EQ(again->identity().verifyIdToken(idToken).uid, uid);
    EXPECT_EQ(again->identity().refresh({{u"grant_type"_s, u"refresh_token"_s},
                                         {u"refresh_token"_s, refreshToken}})
                  .value(u"user_id"_s).toString(),
              uid);
}

TEST(Storage, LooseSecretPermissionsAreTightened)
{
    QTemporaryDir folder;
    { startIn(folder.path()); }
    const auto path = QDir(folder.path()).filePath(u"signing-secret"_s);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    auto server = startIn(folder.path());
    EXPECT_EQ(QFile(path).permissions() & otherBits, QFile::Permissions());
}

TEST(Storage, DataFolderDatabaseAndUploadsAreTheOwnersAlone)
{
    QTemporaryDir folder;
    const auto dataDir = folder.filePath(u"data"_s);
    const auto dbPath = QDir(dataDir).filePath(u"vantrel_backend.sqlite"_s);
    { startIn(dataDir); }
    // As an earlier version, or a hand, may have left them.
    const auto wide = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dataDir, wide));
    ASSERT_TRUE(QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    auto server = startIn(dataDir);
    EXPECT_EQ(QFile(dataDir).permissions() & otherBits, QFile::Permissions());
    EXPECT_EQ(QFile(server->uploadsDir()).permissions() & otherBits, QFile::Permissions());
    EXPECT_EQ(QFile(dbPath).permissions() & otherBits, QFile::Permissions());
    const auto uid = server->identity().createAccount(u"modes@example.com"_s, u"secret-pass-1"_s, true).uid;
    ASSERT_TRUE(QFile::exists(dbPath + u"-wal"_s));
    EXPECT_EQ(QFile(dbPath + u"-wal"_s).permissions() & otherBits, QFile::Permissions());

    const QByteArray boundary = "modes-boundary";
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(32, '\0');
    const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n"
                            "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + boundary + "--\r\n";
    Http http;
    const auto stored = http.send("POST", server->baseUrl() + u"/storage/upload-image"_s, body,
                                  {{"Authorization", "Bearer " + server->identity().signInDirectly(uid).idToken.toUtf8()},
                                   {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    const auto files = QDir(server->uploadsDir()).entryInfoList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const auto &file : files)
        EXPECT_EQ(file.permissions() & otherBits, QFile::Permissions()) << file.fileName().toStdString();
}

TEST(Storage, LinkTokensKeptInTheClearBeforeAreHashedAtStart)
{
    QTemporaryDir folder;
    Http http;
    QString idToken, workspace, invite, share;
    const auto authorised = [&idToken] {
        return Headers{{"Authorization", "Bearer " + idToken.toUtf8()}, {"Content-Type", "application/json"}};
    };
    {
        auto server = startIn(folder.path());
        const auto uid = server->identity().createAccount(u"links@example.com"_s, u"secret-pass-1"_s, true).uid;
        idToken = server->identity().signInDirectly(uid).idToken;
        const auto post = [&](const QString &path, const QByteArray &body) {
            return http.send("POST", server->baseUrl() + path, body, authorised()).object();
        };
        workspace = post(u"/workspaces/create"_s, R"({"name":"Old"})").value(u"id"_s).toString();
        invite = post(u"/workspaces/"_s + workspace + u"/share"_s, R"({"permission":"read"})").value(u"token"_s).toString();
        const auto project = post(u"/projects/create"_s, R"({"name":"Old"})").value(u"id"_s).toString();
        share = post(u"/projects/"_s + project + u"/public-share"_s, R"({"expires_in":"never"})").value(u"token"_s).toString();
        ASSERT_FALSE(invite.isEmpty());
        ASSERT_FALSE(share.isEmpty());
        // As a database of the version before kept them.
        auto &database = server->database();
        database.exec(u"UPDATE workspace_share_links SET token_hash = ?, token_sealed = NULL, token_hashed = 0"_s, {invite});
        database.exec(u"UPDATE project_public_shares SET token_hash = ?, token_hashed = 0"_s, {share});
    }
    auto server = startIn(folder.path());
    auto &database = server->database();
    EXPECT_EQ(database.scalar(u"SELECT COUNT(*) FROM workspace_share_links WHERE token_hash = ? OR token_sealed = ?"_s,
                              {invite, invite}).toInt(), 0);
    EXPECT_EQ(database.scalar(u"SELECT COUNT(*) FROM project_public_shares WHERE token_hash = ?"_s, {share}).toInt(), 0);
    const auto links = http.send("GET", server->baseUrl() + u"/workspaces/"_s + workspace + u"/shares"_s, {}, authorised());
    ASSERT_EQ(links.status, 200) << links.body.toStdString();
    EXPECT_EQ(links.array().first().toObject().value(u"token"_s).toString(), invite);
    EXPECT_EQ(http.send("GET", server->baseUrl() + u"/workspaces/shared/"_s + invite, {}, authorised()).status, 200);
    EXPECT_EQ(http.get(server->baseUrl() + u"/projects/preview/"_s + share).status, 200);
}

TEST(Storage, NewerSchemaIsRefused)
{
    QTemporaryDir folder;
    { startIn(folder.path()); }
    {
        backend::Database database(u"storage-test-bump"_s);
        QString error;
        ASSERT_TRUE(database.open(QDir(folder.path()).filePath(u"vantrel_backend.sqlite"_s), &error));
        database.exec(u"PRAGMA user_version = 9999"_s);
    }
    backend::Server server;
    backend::Server::Options options;
    options.dataDir = folder.path();
    QString error;
    EXPECT_FALSE(server.start(options, &error));
    EXPECT_TRUE(error.contains(u"newer"_s)) << error.toStdString();
}

TEST(Storage, MemoryServersShareNothing)
{
    testing_support::InProcessBackend first;
    testing_support::InProcessBackend second;
    EXPECT_TRUE(first.server().dataDir().isEmpty());
    const auto user = first.createUser(u"same@example.com"_s);
    EXPECT_NO_THROW(second.createUser(u"same@example.com"_s)); // separate stores
    Http http;
    EXPECT_EQ(http.get(second.baseUrl() + u"/workspaces"_s, user.idToken).status, 401);
    EXPECT_EQ(http.get(first.baseUrl() + u"/workspaces"_s, user.idToken).status, 200);
}

TEST(Storage, StatementsBindValuesOnly)
{
    testing_support::InProcessBackend backend;
    auto &database = backend.server().database();
    const auto hostile = u"x'; DROP TABLE users; --"_s;
    EXPECT_FALSE(database.scalar(u"SELECT uid FROM users WHERE email = ?"_s, {hostile}).isValid());
    EXPECT_TRUE(database.scalar(u"SELECT COUNT(*) FROM users"_s).isValid());
    EXPECT_THROW(database.exec(u"SELECT nonsense FROM nowhere"_s), backend::DatabaseError);
}

TEST(Tokens, VerifyAcceptsOnlyHs256WithTheRightKey)
{
    const QByteArray key = "k1-k1-k1-k1-k1-k1-k1-k1-k1-k1-k1";
    const QJsonObject claims{{u"sub"_s, u"u1"_s}};
    const auto token = backend::jwt::sign(claims, key);
    EXPECT_EQ(backend::jwt::verify(token, key)->value(u"sub"_s).toString(), u"u1"_s);
    EXPECT_FALSE(backend::jwt::verify(token, "another key"));
    EXPECT_FALSE(backend::jwt::verify(token + u"x"_s, key));
    EXPECT_FALSE(backend::jwt::verify(token.section(u'.', 0, 1) + u"."_s, key));
    EXPECT_TRUE(backend::jwt::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(backend::jwt::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(backend::jwt::constantTimeEquals("abc", "abcd"));
}

TEST(Passwords, HashesAreSaltedAndCarryTheirCost)
{
    const backend::password_hash::Cost cost{1, 8 * 1024};
    const auto first = backend::password_hash::make(u"pass-word"_s, cost);
    const auto second = backend::password_hash::make(u"pass-word"_s, cost);
    EXPECT_NE(first, second); // a salt of its own each time
    EXPECT_TRUE(first.startsWith(u"$argon2id$v=19$m=8,t=1,p=1$"_s)) << first.toStdString();
    EXPECT_FALSE(first.contains(u"pass-word"_s));
    EXPECT_TRUE(backend::password_hash::matches(u"pass-word"_s, first));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-words"_s, first));
    EXPECT_FALSE(backend::password_hash::needsRehash(first, cost));
    // A hash made at another cost still checks, and is due to be made again.
    const auto dearer = backend::password_hash::make(u"pass-word"_s, {2, 8 * 1024});
    EXPECT_TRUE(backend::password_hash::matches(u"pass-word"_s, dearer));
    EXPECT_TRUE(backend::password_hash::needsRehash(dearer, cost));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"garbage"_s));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"pbkdf2-sha256$0$AA==$AA=="_s));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, first + QString(200, u'A')));
}

} // namespace
