#include "http_client.h"

#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "identity/password_hash.h"
#include "server.h"
#include "store/database.h"
#include "store/migrations.h"

#include <QDir>
#include <QFile>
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
        server->identity().settings().passwordIterations = 1000;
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
    const auto first = backend::password_hash::make(u"pass-word"_s, 1000);
    const auto second = backend::password_hash::make(u"pass-word"_s, 1000);
    EXPECT_NE(first, second); // a salt of its own each time
    EXPECT_TRUE(first.startsWith(u"pbkdf2-sha256$1000$"_s));
    EXPECT_FALSE(first.contains(u"pass-word"_s));
    EXPECT_TRUE(backend::password_hash::matches(u"pass-word"_s, first));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-words"_s, first));
    // A hash made at another cost still checks.
    EXPECT_TRUE(backend::password_hash::matches(u"pass-word"_s,
                                                backend::password_hash::make(u"pass-word"_s, 1500)));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"garbage"_s));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"pbkdf2-sha256$0$AA==$AA=="_s));
}

} // namespace
