/*
 * Checks which bearer tokens the workspaces route accepts, and which workspaces it then lists for
 * a user. The fixture writes the signing secret to disk before the server starts, so the test and
 * the server derive the same key and the test can sign claims of its own. The token tests begin
 * with a set of genuine claims and change the token, the account or the server's clock, then
 * compare the status and mostly the exact error detail. The last test uses a separate backend and
 * writes through the workspace store straight to the server's database.
 */
#include "http_client.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "server.h"
#include "store/workspace_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace backend_tests;

namespace {

// A server whose signing secret the test wrote itself, so it can forge tokens that differ
// from genuine ones in exactly one respect.
class AuthGuardTest : public ::testing::Test {
protected:
    // The order matters: the secret must be on disk and the file closed before `start`, and the
    // password cost must be lowered before the account is created, or hashing its password would
    // run at the full cost. The file holds the secret in base64, while the test keeps the raw
    // bytes.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile file(QDir(folder.path()).filePath(u"signing-secret"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner));
        file.write(secret.toBase64());
        file.close();
        backend::Server::Options options;
        options.dataDir = folder.path();
        QString error;
        ASSERT_TRUE(server.start(options, &error)) << error.toStdString();
        server.identity().settings().passwordCost = testing_support::kTestPasswordCost;
        user = server.identity().createAccount(u"guard@example.com"_s, u"secret-pass-1"_s, true);
    }

    // Times come from the server's clock, not the system's, so the claims stay valid for an hour
    // by the clock that judges them even after a test has moved it.
    QJsonObject genuineClaims() const
    {
        const qint64 now = server.clock().nowSecs();
        const auto &options = server.options();
        return {{u"iss"_s, QString(u"https://securetoken.google.com/"_s + options.projectId)},
                {u"aud"_s, options.projectId},
                {u"sub"_s, user.uid},
                {u"user_id"_s, user.uid},
                {u"email"_s, user.email},
                {u"email_verified"_s, true},
                {u"iat"_s, now},
                {u"auth_time"_s, now},
                {u"exp"_s, now + 3600},
                {u"firebase"_s, QJsonObject{{u"sign_in_provider"_s, u"password"_s}}}};
    }

    // Signs with a key derived from the secret under the label id-token. The secret itself is not
    // the signing key, and one of the forged cases relies on that difference.
    QString sign(const QJsonObject &claims) const
    {
        return backend::jwt::sign(claims, backend::jwt::deriveKey(secret, "id-token"));
    }

    // Assembles a token by hand so that the header can name another algorithm. The signature is
    // pasted in as given; an empty one yields a token that ends in a dot.
    static QString withHeader(const QJsonObject &header, const QJsonObject &claims,
                              const QByteArray &signature)
    {
        using backend::jwt::base64Url;
        return QString::fromLatin1(base64Url(QJsonDocument(header).toJson(QJsonDocument::Compact))
                                   + '.' + base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact))
                                   + '.' + signature);
    }

    Answer workspaces(const QString &token)
    {
        return http.get(server.baseUrl() + u"/workspaces"_s, token);
    }

    // Declared before the server and so destroyed after it, which keeps the data directory in
    // place for as long as the server exists.
    QTemporaryDir folder;
    QByteArray secret = QByteArray("0123456789abcdef0123456789abcdef0123456789abcdef");
    backend::Server server;
    backend::UserRecord user;
    Http http;
};

TEST_F(AuthGuardTest, GenuineTokenPasses)
{
    // The token signed by the test has to pass as well as the server's own. If the claims or the
    // key of the fixture were wrong, the refusals in the next test would prove nothing.
    const auto answer = workspaces(sign(genuineClaims()));
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(workspaces(server.identity().signInDirectly(user.uid).idToken).status, 200);
}

TEST_F(AuthGuardTest, ForgedAndStaleTokensAreRefused)
{
    auto claims = genuineClaims();
    // Returns a changed copy and leaves `claims` as it is, so a case differs from the genuine
    // token in a single claim. Passing Undefined removes the claim.
    const auto with = [&](const QString &key, const QJsonValue &value) {
        auto changed = claims;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return changed;
    };
    // The parts are header, claims and signature, in that order, and are reused below to build
    // tokens that are only partly genuine.
    const auto genuine = sign(claims).split(u'.');
    // The account must really exist. Otherwise the token with swapped claims could be refused
    // because its user is unknown, and not because the signature no longer fits.
    const auto otherUser = server.identity().createAccount(u"other@example.com"_s, u"secret-pass-1"_s, true);

    struct Case {
        const char *name;
        QString token;
        QString detail;
    };
    const QString invalid = u"Invalid authentication token"_s;
    // The expected detail shows at which step a token fails. Forged or incomplete tokens share one
    // general message, while the expired token and the unknown user carry a correct signature and
    // get messages of their own. The blank token in the last row is treated as if none had been
    // sent.
    const Case cases[] = {
        {"signed with another key",
         backend::jwt::sign(claims, backend::jwt::deriveKey("another secret entirely", "id-token")), invalid},
        {"signed with the master secret itself", backend::jwt::sign(claims, secret), invalid},
        {"alg none, no signature",
         withHeader({{u"alg"_s, u"none"_s}, {u"typ"_s, u"JWT"_s}}, claims, {}), invalid},
        {"alg none, genuine signature",
         withHeader({{u"alg"_s, u"none"_s}}, claims, genuine[2].toLatin1()), invalid},
        {"alg HS512", withHeader({{u"alg"_s, u"HS512"_s}}, claims, genuine[2].toLatin1()), invalid},
        {"claims swapped for another user's",
         QString(genuine[0] + u'.'
                 + QString::fromLatin1(backend::jwt::base64Url(
                     QJsonDocument(with(u"sub"_s, otherUser.uid)).toJson(QJsonDocument::Compact)))
                 + u'.' + genuine[2]),
         invalid},
        {"wrong audience", sign(with(u"aud"_s, u"some-other-project"_s)), invalid},
        {"wrong issuer", sign(with(u"iss"_s, u"https://securetoken.google.com/elsewhere"_s)), invalid},
        {"no expiry", sign(with(u"exp"_s, QJsonValue::Undefined)), invalid},
        {"no subject", sign(with(u"sub"_s, QJsonValue::Undefined)), invalid},
        {"expired", sign(with(u"exp"_s, server.clock().nowSecs() - 1)),
         u"Authentication token has expired"_s},
        {"unknown user", sign(with(u"sub"_s, u"no-such-user"_s)), u"User not found"_s},
        {"two parts", QString(genuine[0] + u'.' + genuine[1]), invalid},
        {"not base64", u"@@@.@@@.@@@"_s, invalid},
        {"empty", u" "_s, u"Not authenticated"_s},
    };
    // The case name is attached to each check, since the loop would otherwise not show which token
    // failed.
    for (const auto &c : cases) {
        const auto answer = workspaces(c.token);
        EXPECT_EQ(answer.status, 401) << c.name;
        EXPECT_EQ(answer.header("content-type"), "application/json") << c.name;
        EXPECT_EQ(answer.detail(), c.detail) << c.name << ": " << answer.body.toStdString();
    }
    // Without any token the answer is the same as for the blank one above.
    const auto none = http.get(server.baseUrl() + u"/workspaces"_s);
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.detail(), u"Not authenticated"_s);
}

TEST_F(AuthGuardTest, GenuineTokenExpiresWithTheClock)
{
    // From the start of a second: the clock also moves with real time, and a token signed late
    // in a second would reach its whole-second expiry before the test's own second is up.
    server.clock().setNow(QDateTime::fromSecsSinceEpoch(server.clock().nowSecs() + 1, QTimeZone::utc()));
    const auto token = server.identity().signInDirectly(user.uid).idToken;
    // Tests both sides of the limit. For a token issued at second T, the request at T + 3599
    // passes and the one at T + 3600 is refused, so the expiry second itself already counts as
    // expired.
    server.clock().advance(3599s);
    EXPECT_EQ(workspaces(token).status, 200);
    server.clock().advance(1s);
    const auto answer = workspaces(token);
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.detail(), u"Authentication token has expired"_s);
}

TEST_F(AuthGuardTest, DisabledUserIsRefused)
{
    // The same token is used throughout, so the refusal and the later success can only come from
    // the state of the account.
    const auto token = sign(genuineClaims());
    server.identity().setUserDisabled(user.uid, true);
    const auto answer = workspaces(token);
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.detail(), u"User account is disabled"_s);
    server.identity().setUserDisabled(user.uid, false);
    EXPECT_EQ(workspaces(token).status, 200);
}

TEST_F(AuthGuardTest, ATokenAlreadyAcceptedIsCheckedAgainstTheAccountEveryTime)
{
    const auto token = sign(genuineClaims());
    // The first request gives the server the chance to remember the token. If it kept that
    // verdict, the disabled account and the passed expiry below would go unnoticed.
    EXPECT_EQ(workspaces(token).status, 200);
    server.identity().setUserDisabled(user.uid, true);
    EXPECT_EQ(workspaces(token).status, 401);
    server.identity().setUserDisabled(user.uid, false);
    EXPECT_EQ(workspaces(token).status, 200);
    // The claims expire 3600 seconds after signing, so this advance reaches the expiry although
    // the token has been accepted twice.
    server.clock().advance(3600s);
    EXPECT_EQ(workspaces(token).detail(), u"Authentication token has expired"_s);
}

TEST(Workspaces, EachUserSeesOwnAndSharedOnly)
{
    testing_support::InProcessBackend backend;
    Http http;
    const auto ann = backend.createUser(u"ann@example.com"_s);
    const auto bob = backend.createUser(u"bob@example.com"_s);
    const auto cid = backend.createUser(u"cid@example.com"_s);
    // Works on the server's own database, so what is stored here shows up in the HTTP replies
    // without a route for creating or sharing.
    backend::WorkspaceStore store(backend.server().database());
    auto &clock = backend.server().clock();
    // The access and owner_uid values try to hand the workspace to Bob. They must have no effect:
    // Bob's list is empty below, and Ann's entry names her as the owner.
    const auto annSpace = store.create(ann.uid,
                                       {{u"name"_s, u"Ann Studio"_s},
                                        {u"brand_name"_s, u"Ann Co"_s},
                                        {u"access"_s, u"owner"_s},  // the server's keys are its own
                                        {u"owner_uid"_s, bob.uid}},
                                       clock.now());
    // Gives the two workspaces different creation times, so the positions checked below do not
    // hang on a tie.
    clock.advance(1s);
    const auto cidSpace = store.create(cid.uid, {{u"name"_s, u"Cid Lab"_s}}, clock.now());
    store.share(cidSpace, ann.uid, u"write"_s, clock.now());

    const auto list = [&](const QString &token) {
        return http.get(backend.baseUrl() + u"/workspaces"_s, token).array();
    };
    EXPECT_TRUE(list(bob.idToken).isEmpty());

    const auto annList = list(ann.idToken);
    ASSERT_EQ(annList.size(), 2);
    EXPECT_EQ(annList[0][u"id"_s].toString(), annSpace);
    EXPECT_EQ(annList[0][u"name"_s].toString(), u"Ann Studio"_s);
    EXPECT_EQ(annList[0][u"brand_name"_s].toString(), u"Ann Co"_s);
    EXPECT_EQ(annList[0][u"access"_s].toString(), u"owner"_s);
    EXPECT_EQ(annList[0][u"owner_uid"_s].toString(), ann.uid);
    EXPECT_TRUE(annList[0][u"created_at"_s].toString().endsWith(u'Z'));
    EXPECT_EQ(annList[1][u"id"_s].toString(), cidSpace);
    EXPECT_EQ(annList[1][u"access"_s].toString(), u"write"_s);
    // The owner is shown by address here. The count of 1 below stands for Ann alone, so the owner
    // is not counted as a collaborator.
    EXPECT_EQ(annList[1][u"owner_name"_s].toString(), cid.email);
    EXPECT_EQ(annList[1][u"collaborator_count"_s].toInt(), 1);

    // After this share Bob sees one workspace, Ann's, and with the permission he was given. Cid's
    // workspace, which Ann can write to, does not reach him through her.
    store.share(annSpace, bob.uid, u"read"_s, clock.now());
    const auto bobList = list(bob.idToken);
    ASSERT_EQ(bobList.size(), 1);
    EXPECT_EQ(bobList[0][u"id"_s].toString(), annSpace);
    EXPECT_EQ(bobList[0][u"access"_s].toString(), u"read"_s);
    // The store gives the granted permission for a collaborator, owner for the owner and an empty
    // string for a user with no access, so callers have to treat empty as refusal.
    EXPECT_EQ(store.accessOf(annSpace, bob.uid), u"read"_s);
    EXPECT_EQ(store.accessOf(annSpace, cid.uid), QString());
    EXPECT_EQ(store.accessOf(annSpace, ann.uid), u"owner"_s);
}

} // namespace
