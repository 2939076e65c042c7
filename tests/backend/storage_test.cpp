/*
 * Checks what a server keeps in its data folder and what it does with that folder at start: file
 * permissions, schema upgrades, sealing or hashing of values once kept in the clear, and refusal
 * of a folder it cannot use. Most storage tests follow one path: run a server on a temporary
 * folder, change files or rows by hand, start another server there and look at the result through
 * SQL, the services or HTTP. The earlier server has to be gone before the next one starts on the
 * same folder. Other tests cover the sealing box, tokens and password hashes on their own.
 */
#include "http_client.h"
#include "stored_text.h"

#include "identity/identity_service.h"
#include "identity/jwt.h"
#include "identity/password_hash.h"
#include "server.h"
#include "server_context.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// The permission bits of group and others. Masking a file's permissions with them must leave
// nothing, whatever the owner's own bits are.
constexpr auto otherBits = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                           | QFile::WriteOther | QFile::ExeOther;

// Starts a server on the folder and then sets the tests' password cost, which later createAccount
// calls use. The start is checked with EXPECT because ASSERT returns without a value and this
// function has one to return. A server that failed to start is still handed back, with its
// identity settings left alone.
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
    // The data folder is a child that does not exist yet, so the server itself has to create it
    // and choose its permissions.
    const auto dataDir = folder.filePath(u"data"_s);
    QString uid, refreshToken, idToken;
    {
        // The server lives only in this block, so it has let go of the folder before the files are
        // looked at and a second one starts.
        auto server = startIn(dataDir);
        // Compared with the last migration rather than a fixed number, so adding a migration needs
        // no edit here. It relies on the newest one standing last in the list.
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
    // ReadOther is one of otherBits, so the check at the end can pass only if the second start
    // takes it away.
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
    // Opened up only after the first server is gone, so the closed modes found below must come
    // from the second start.
    ASSERT_TRUE(QFile::setPermissions(dataDir, wide));
    ASSERT_TRUE(QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));

    auto server = startIn(dataDir);
    EXPECT_EQ(QFile(dataDir).permissions() & otherBits, QFile::Permissions());
    EXPECT_EQ(QFile(server->uploadsDir()).permissions() & otherBits, QFile::Permissions());
    EXPECT_EQ(QFile(dbPath).permissions() & otherBits, QFile::Permissions());
    // Creating an account writes to the database, which gives SQLite a -wal file to check. SQLite
    // creates that file with the mode of its database, so a database left open to others would
    // pass its mode on. The check runs while the server is up, because SQLite removes the file
    // when the last connection closes in good order.
    const auto uid = server->identity().createAccount(u"modes@example.com"_s, u"secret-pass-1"_s, true).uid;
    ASSERT_TRUE(QFile::exists(dbPath + u"-wal"_s));
    EXPECT_EQ(QFile(dbPath + u"-wal"_s).permissions() & otherBits, QFile::Permissions());

    const QByteArray boundary = "modes-boundary";
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(32, '\0');
    // The multipart body is put together by hand: an empty line ends the part's headers, and the
    // closing boundary has two more dashes behind it. The Content-Type header below names the same
    // boundary without the leading dashes.
    const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n"
                            "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + boundary + "--\r\n";
    Http http;
    const auto stored = http.send("POST", server->baseUrl() + u"/storage/upload-image"_s, body,
                                  {{"Authorization", "Bearer " + server->identity().signInDirectly(uid).idToken.toUtf8()},
                                   {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    const auto files = QDir(server->uploadsDir()).entryInfoList(QDir::Files);
    // With no stored file the loop below would check nothing and still pass.
    ASSERT_FALSE(files.isEmpty());
    for (const auto &file : files)
        EXPECT_EQ(file.permissions() & otherBits, QFile::Permissions()) << file.fileName().toStdString();
}

// Makes both kinds of link through the routes, rewrites their rows to the old form and starts
// again. The clear tokens must then be gone from the tables, while the links given out earlier
// still open.
TEST(Storage, LinkTokensKeptInTheClearBeforeAreHashedAtStart)
{
    QTemporaryDir folder;
    Http http;
    QString idToken, workspace, invite, share;
    // Takes idToken by reference, because it is still empty here and is filled only after the
    // sign-in.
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
        // The raw token goes where its hash belongs, and token_hashed = 0 marks the row as not yet
        // converted. No WHERE is needed, as the test made one link of each kind.
        database.exec(u"UPDATE workspace_share_links SET token_hash = ?, token_sealed = NULL, token_hashed = 0"_s, {invite});
        database.exec(u"UPDATE project_public_shares SET token_hash = ?, token_hashed = 0"_s, {share});
    }
    auto server = startIn(folder.path());
    auto &database = server->database();
    // The sealed copy is searched as well as the hash: the shares list below must be able to show
    // the token again, yet the column may not hold it as it is.
    EXPECT_EQ(database.scalar(u"SELECT COUNT(*) FROM workspace_share_links WHERE token_hash = ? OR token_sealed = ?"_s,
                              {invite, invite}).toInt(), 0);
    EXPECT_EQ(database.scalar(u"SELECT COUNT(*) FROM project_public_shares WHERE token_hash = ?"_s, {share}).toInt(), 0);
    const auto links = http.send("GET", server->baseUrl() + u"/workspaces/"_s + workspace + u"/shares"_s, {}, authorised());
    ASSERT_EQ(links.status, 200) << links.body.toStdString();
    EXPECT_EQ(links.array().first().toObject().value(u"token"_s).toString(), invite);
    EXPECT_EQ(http.send("GET", server->baseUrl() + u"/workspaces/shared/"_s + invite, {}, authorised()).status, 200);
    EXPECT_EQ(http.get(server->baseUrl() + u"/projects/preview/"_s + share).status, 200);
}

// The share links' copies as the version before sealed them: XOR with an HMAC-SHA256 keystream of
// a key derived from the signing secret and the row's id.
QString keystreamSealed(const QString &token, const QString &dataDir, const QString &id)
{
    QFile secretFile(QDir(dataDir).filePath(u"signing-secret"_s));
    EXPECT_TRUE(secretFile.open(QIODevice::ReadOnly));
    // trimmed drops any line end of the file before the base64 is decoded. The label sets this key
    // apart from others derived from the same secret.
    const auto key = backend::jwt::deriveKey(QByteArray::fromBase64(secretFile.readAll().trimmed()), "share-link-seal");
    auto data = token.toUtf8();
    QByteArray stream;
    // Each block is 32 bytes, made from the row's id, a '#' and the block number, so every row has
    // a keystream of its own. A token of 43 characters takes blocks 0 and 1, 64 bytes, of which
    // the last 21 go unused; an empty token takes none.
    for (int block = 0; stream.size() < data.size(); ++block)
        stream += QMessageAuthenticationCode::hash(id.toUtf8() + '#' + QByteArray::number(block), key, QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ stream[i]);
    return QString::fromLatin1(backend::jwt::base64Url(data));
}

// Takes the state out of a consent address. FullyDecoded turns percent escapes back into
// characters, so the value can be searched for in the tables and sent again. An address without a
// state gives an empty string, which the caller checks for.
QString stateOf(const QString &link)
{
    return QUrlQuery(QUrl(link)).queryItemValue(u"state"_s, QUrl::FullyDecoded);
}

// A sealed value is bound to its key and its label. open gives the text back only when both are
// the same and the value is unchanged, and otherwise returns no value at all.
TEST(SecretBox, OpensOnlyWhatItSealedForTheSameLabel)
{
    const auto box = backend::SecretBox::withRandomKey();
    const auto sealed = box.seal(u"apify_api_secret"_s, u"integration/a"_s);
    EXPECT_TRUE(backend::SecretBox::looksSealed(sealed));
    EXPECT_FALSE(sealed.contains(u"apify_api_secret"_s));
    EXPECT_NE(sealed, box.seal(u"apify_api_secret"_s, u"integration/a"_s)) << "a fresh nonce each time";
    EXPECT_EQ(box.open(sealed, u"integration/a"_s), u"apify_api_secret"_s);
    EXPECT_EQ(box.open(u""_s, u"integration/a"_s), QString()) << "no credential stays no credential";
    EXPECT_TRUE(box.seal(QString(), u"x"_s).isEmpty());

    auto flipped = sealed;
    // An A becomes a B and anything else becomes an A, so the copy is sure to differ in exactly
    // one character while its length stays the same.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == u'A' ? u'B' : u'A';
    const struct {
        const char *what;
        QString value;
        QString label;
    } refused[] = {
        {"another label", sealed, u"integration/b"_s},
        {"a changed byte", flipped, u"integration/a"_s},
        {"cut short", sealed.left(20), u"integration/a"_s},
        {"clear text", u"apify_api_secret"_s, u"integration/a"_s},
        {"another key", backend::SecretBox::withRandomKey().seal(u"apify_api_secret"_s, u"integration/a"_s), u"integration/a"_s},
    };
    for (const auto &c : refused)
        EXPECT_FALSE(box.open(c.value, c.label).has_value()) << c.what;
}

// The steps share one folder and build on each other: seal with the first key, start without the
// key, start with a damaged one, then put the first key back and open the sealed value again.
TEST(SecretBox, TheKeyFileIsTheOwnersAndBelongsToItsDatabase)
{
    QTemporaryDir folder;
    const auto keyPath = QDir(folder.path()).filePath(u"secrets.key"_s);
    QString sealed;
    {
        auto server = startIn(folder.path());
        // Sealed by hand and kept outside the database, so opening it later depends on the key
        // file alone.
        sealed = server->context().secrets.seal(u"kept"_s, u"label"_s);
    }
    ASSERT_TRUE(QFile::exists(keyPath));
    EXPECT_EQ(QFile(keyPath).permissions() & otherBits, QFile::Permissions());
    // The temporary server lives until the end of this statement, so the folder is free again for
    // the next start.
    EXPECT_EQ(startIn(folder.path())->context().secrets.open(sealed, u"label"_s), u"kept"_s) << "the same key again";

    // Runs a server that must not start and hands back its error text. startIn cannot serve here,
    // because it expects success and keeps the error to itself.
    const auto refusedStart = [&folder] {
        backend::Server server;
        backend::Server::Options options;
        options.dataDir = folder.path();
        QString error;
        EXPECT_FALSE(server.start(options, &error));
        return error;
    };
    // Moved aside rather than deleted, because the last step needs this very key again.
    QFile::rename(keyPath, keyPath + u".saved"_s);
    // A new key would leave every sealed credential unreadable: the server says so instead.
    EXPECT_TRUE(refusedStart().contains(u"secrets.key does not belong to this database"_s));
    QFile::remove(keyPath);
    {
        QFile damaged(keyPath);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("c2hvcnQ=\n");
    }
    EXPECT_TRUE(refusedStart().contains(u"is damaged"_s));
    // QFile::rename does not overwrite an existing file, so the damaged key has to go before the
    // saved one can return.
    QFile::remove(keyPath);
    QFile::rename(keyPath + u".saved"_s, keyPath);
    EXPECT_EQ(startIn(folder.path())->context().secrets.open(sealed, u"label"_s), u"kept"_s);
}

// Three server runs over one folder. The first makes rows through the routes and then has clear
// values written into them, the second must seal them and go on working with them, and the third
// must find nothing left to change.
TEST(Storage, CredentialsAndCodesKeptInTheClearBeforeAreSealedAtStart)
{
    QTemporaryDir folder;
    Http http;
    QString idToken, uid, workspace, invite, brokenInvite, consentState, connectState;
    const QString mcpToken = u"mcp-token-kept-plain-1234"_s;
    const QString apifyToken = u"apify_api_"_s + QString(30, u'K');
    const QString semrushKey = u"0123456789abcdef0123456789abcdef"_s;
    const QString botToken = u"telegram-token-kept-plain-9876"_s;
    const QString slackUrl = u"https://hooks.slack.com/services/T1/B2/slack-path-secret"_s;
    const QString hookUrl = u"https://hooks.zapier.com/hooks/catch/1/zap-path-secret/"_s;
    const auto authorised = [&idToken] {
        return Headers{{"Authorization", "Bearer " + idToken.toUtf8()}, {"Content-Type", "application/json"}};
    };
    std::unique_ptr<backend::Server> server;
    // Holds server by reference, so the same helper talks to whichever run is current. An empty
    // object is sent as an empty body, not as "{}".
    const auto call = [&](const QByteArray &verb, const QString &path, const QJsonObject &body = {}) {
        return http.send(verb, server->baseUrl() + path, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(),
                         authorised());
    };
    server = startIn(folder.path());
    uid = server->identity().createAccount(u"sealed@example.com"_s, u"secret-pass-1"_s, true).uid;
    idToken = server->identity().signInDirectly(uid).idToken;
    workspace = call("POST", u"/workspaces/create"_s, {{u"name"_s, u"Old"_s}}).object().value(u"id"_s).toString();
    // The calls from here on are made for the rows they leave behind: the statements further down
    // are UPDATEs and would change nothing in an empty table. The token "x" is a filler that one
    // of them replaces.
    ASSERT_EQ(call("POST", u"/api/custom-mcps"_s, {{u"name"_s, u"M"_s}, {u"server_url"_s, u"https://mcp.example.com/mcp"_s},
                                                  {u"auth_type"_s, u"bearer"_s}, {u"auth_token"_s, u"x"_s}}).status, 200);
    ASSERT_EQ(call("POST", u"/apify/verify-token"_s, {{u"token"_s, apifyToken}}).status, 200);
    ASSERT_EQ(call("POST", u"/semrush/verify-key"_s, {{u"workspace_id"_s, workspace}, {u"api_key"_s, semrushKey}}).status, 200);
    ASSERT_EQ(call("POST", u"/bot-webhooks/settings/"_s + workspace, {{u"telegram_enabled"_s, true}}).status, 200);
    ASSERT_EQ(call("POST", u"/integrations/slack/connect"_s, {{u"workspace_id"_s, workspace}, {u"webhook_url"_s, slackUrl},
                                                             {u"event_types"_s, QJsonArray{u"post.published"_s}}}).status, 200);
    ASSERT_EQ(call("POST", u"/webhooks/register"_s, {{u"workspace_id"_s, workspace}, {u"event_type"_s, u"post.published"_s},
                                                    {u"hook_url"_s, hookUrl}}).status, 200);
    // No statement below rewrites the consent states. They check that the value in the address is
    // not in the table as sent, and that it still works after a restart.
    consentState = stateOf(call("GET", u"/integrations/gdrive/auth-url/"_s + workspace).object().value(u"auth_url"_s).toString());
    connectState = stateOf(call("GET", u"/linkedin/connect-url"_s).object().value(u"url"_s).toString());
    invite = call("POST", u"/workspaces/"_s + workspace + u"/share"_s, {{u"permission"_s, u"read"_s}}).object().value(u"token"_s).toString();
    brokenInvite = call("POST", u"/workspaces/"_s + workspace + u"/share"_s, {{u"permission"_s, u"read"_s}}).object().value(u"token"_s).toString();
    ASSERT_FALSE(consentState.isEmpty());
    ASSERT_FALSE(connectState.isEmpty());
    {
        // As the version before kept them.
        auto &database = server->database();
        database.exec(u"UPDATE custom_mcp_servers SET auth_token = ?"_s, {mcpToken});
        database.exec(u"UPDATE integration_connections SET secret = ? WHERE service = 'apify'"_s, {apifyToken});
        database.exec(u"UPDATE integration_connections SET secret = ? WHERE service = 'semrush'"_s, {semrushKey});
        // json_set writes one key of the JSON text, adding it when absent, and leaves the others
        // as they are. The settings were saved above without a bot token, so here the key may be
        // new.
        database.exec(u"UPDATE bot_settings SET data = json_set(data, '$.telegram_bot_token', ?)"_s, {botToken});
        database.exec(u"UPDATE connector_links SET data = json_set(data, '$.webhook_url', ?) WHERE service = 'slack'"_s, {slackUrl});
        database.exec(u"UPDATE automation_webhooks SET hook_url = ?"_s, {hookUrl});
        // Both links keep their hash and get a copy in the old keystream form. The second copy is
        // made from another-token, so it opens to a text whose hash is not the one in its row.
        for (const auto &[token, intact] : {std::pair(invite, true), std::pair(brokenInvite, false)}) {
            // The table holds the hash and not the token, so the row is found by hashing the token
            // again. Its id is needed because the keystream is made from it.
            const auto id = database.scalar(u"SELECT id FROM workspace_share_links WHERE token_hash = ?"_s,
                                            {backend::jwt::sha256Hex(token)}).toString();
            database.exec(u"UPDATE workspace_share_links SET token_sealed = ? WHERE id = ?"_s,
                          {keystreamSealed(intact ? token : u"another-token"_s, folder.path(), id), id});
        }
    }
    // Without this, the assignment below would start the new server while the old one still ran on
    // the same folder, since startIn is evaluated before the old pointer is released.
    server.reset();

    // The columns searched for clear secrets. For bot_settings and connector_links that is the
    // whole JSON text, so a secret under any key would be found. A credential kept in another
    // column is checked only once that column is listed here.
    const QList<std::pair<QString, QString>> columns = {
        {u"custom_mcp_servers"_s, u"auth_token"_s},    {u"integration_connections"_s, u"secret"_s},
        {u"bot_settings"_s, u"data"_s},               {u"connector_links"_s, u"data"_s},
        {u"automation_webhooks"_s, u"hook_url"_s},     {u"consent_states"_s, u"state_hash"_s},
        {u"workspace_share_links"_s, u"token_sealed"_s},
    };
    // Ordering by rowid keeps the rows in the same order from one start to the next, so two of
    // these lists can be compared item by item.
    const auto storedValues = [&columns](backend::Database &database) {
        QStringList values;
        for (const auto &[table, column] : columns) {
            auto query = database.exec(u"SELECT "_s + column + u" FROM "_s + table + u" ORDER BY rowid"_s);
            while (query.next())
                values.append(query.value(0).toString());
        }
        return values;
    };
    server = startIn(folder.path());
    const auto afterFirst = storedValues(server->database());
    // Looks for the secret anywhere in a value instead of comparing the two, because it may sit
    // inside JSON or other text.
    for (const auto &secret : {mcpToken, apifyToken, semrushKey, botToken, slackUrl, hookUrl, consentState, connectState, invite}) {
        for (const auto &value : afterFirst)
            EXPECT_FALSE(value.contains(secret)) << secret.toStdString() << " still in the clear";
    }

    // Everything still works with what was kept.
    const auto bot = call("GET", u"/bot-webhooks/settings/"_s + workspace).object();
    // The last four characters stay visible: telegram-token-kept-plain-9876 is shown as four dots
    // and 9876.
    EXPECT_EQ(bot.value(u"telegram_bot_token_masked"_s).toString(), u"••••"_s + botToken.right(4));
    EXPECT_TRUE(bot.value(u"has_telegram_bot_token"_s).toBool());
    // For a webhook address the host stays visible and the whole path is masked, since the path is
    // the part that must stay secret.
    EXPECT_EQ(call("GET", u"/integrations/slack/status/"_s + workspace).object().value(u"webhook_url"_s).toString(),
              u"https://hooks.slack.com/••••"_s);
    EXPECT_EQ(call("GET", u"/webhooks/list/"_s + workspace).object().value(u"webhooks"_s).toArray().first()
                  .toObject().value(u"hook_url"_s).toString(),
              u"https://hooks.zapier.com/••••"_s);
    EXPECT_TRUE(call("GET", u"/api/custom-mcps"_s).object().value(u"servers"_s).toArray().first()
                    .toObject().value(u"has_auth_token"_s).toBool());
    EXPECT_EQ(call("POST", u"/apify/search-top-feeds"_s, {{u"workspace_id"_s, workspace}, {u"query"_s, u"bread"_s}}).status, 200);
    // Opens the stored value directly. Its label is made from the id of its row, so the same text
    // under another row's id would not open.
    EXPECT_EQ(server->context().secrets.open(server->database().scalar(
                  u"SELECT auth_token FROM custom_mcp_servers"_s).toString(),
                  backend::secret_label::mcpToken(server->database().scalar(u"SELECT id FROM custom_mcp_servers"_s).toString())),
              mcpToken);
    EXPECT_EQ(http.get(server->baseUrl() + u"/integrations/consent?state="_s + consentState).status, 200);
    EXPECT_EQ(http.get(server->baseUrl() + u"/linkedin/connect?state="_s + connectState).status, 200);
    QStringList shown;
    for (const auto &link : call("GET", u"/workspaces/"_s + workspace + u"/shares"_s).array())
        shown.append(link.toObject().value(u"token"_s).toString());
    // The copy that did not match its link cannot be shown again; both links still open.
    EXPECT_TRUE(shown.contains(invite)) << shown.join(u", "_s).toStdString();
    EXPECT_FALSE(shown.contains(u"another-token"_s));
    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + invite).status, 200);
    // A link is looked up by its hash, which was left alone, so the wrong copy costs only the
    // display of the token.
    EXPECT_EQ(call("GET", u"/workspaces/shared/"_s + brokenInvite).status, 200);
    server.reset();

    server = startIn(folder.path());
    // Each sealing takes a fresh nonce, so sealing a value a second time would change its text.
    // Equal lists therefore show that this start left the rows alone.
    EXPECT_EQ(storedValues(server->database()), afterFirst) << "a second start changes nothing";
}

// The consent states three tables kept before, some still as they were sent, are in one
// table afterwards, hashed, each still found by its own flow's page and by no other.
TEST(Storage, ConsentStatesOfEarlierVersionsMoveIntoOneTable)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Far enough ahead that no state has expired when the test runs. The old tables take the time
    // in milliseconds.
    const qint64 later = QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const auto hashed = [](const char *state) { return backend::jwt::sha256Hex(QString::fromLatin1(state)); };
    writeOldDataFolder(QDir(folder.path()).filePath(u"vantrel_backend.sqlite"_s), 63, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // The rows mix both old forms: state_hashed = 0 is a state kept as it was sent, 1 one
        // already hashed, which must not be hashed a second time or its page would no longer find
        // it. The last row names the workspace "gone", which has no row in workspaces, and it must
        // not be carried over.
        const QList<std::pair<QString, QVariantList>> rows = {
            {u"INSERT INTO workspaces (id, owner_uid, data, created_at, updated_at) VALUES (?, ?, '{}', 't', 't')"_s,
             {u"w1"_s, u"u1"_s}},
            {u"INSERT INTO platform_connect_states (state_hash, state_hashed, uid, platform, expires_at) "
             "VALUES (?, ?, 'u1', 'linkedin', ?)"_s, {u"plain-publishing"_s, 0, later}},
            {u"INSERT INTO platform_connect_states (state_hash, state_hashed, uid, platform, expires_at) "
             "VALUES (?, ?, 'u1', 'reddit', ?)"_s, {hashed("hashed-publishing"), 1, later}},
            {u"INSERT INTO connector_states (state_hash, state_hashed, uid, workspace_id, service, expires_at_ms) "
             "VALUES (?, 0, 'u1', 'w1', 'gdrive', ?)"_s, {u"plain-connector"_s, later}},
            {u"INSERT INTO integration_consent_states (state_hash, uid, workspace_id, service, expires_at) "
             "VALUES (?, 'u1', ?, 'hubspot', ?)"_s, {hashed("integration"), u"w1"_s, later}},
            {u"INSERT INTO integration_consent_states (state_hash, uid, workspace_id, service, expires_at) "
             "VALUES (?, 'u1', ?, 'hubspot', ?)"_s, {hashed("of-a-removed-workspace"), u"gone"_s, later}},
        };
        for (const auto &[statement, values] : rows) {
            // A failed ASSERT in here leaves only this callback; the test itself goes on to start
            // the server.
            ASSERT_TRUE(query.prepare(statement)) << query.lastError().text().toStdString();
            for (const auto &value : values)
                query.addBindValue(value);
            ASSERT_TRUE(query.exec()) << statement.toStdString() << query.lastError().text().toStdString();
        }
    });

    const auto server = startIn(folder.path());
    ASSERT_TRUE(server->isRunning());
    auto &database = server->database();
    // A query that finds no row gives an invalid value, so this passes only when the old table has
    // been dropped.
    for (const auto *table : {"platform_connect_states", "connector_states", "integration_consent_states"})
        EXPECT_FALSE(database.scalar(u"SELECT 1 FROM sqlite_master WHERE name = ?"_s, {QString::fromLatin1(table)}).isValid())
            << table;
    QStringList kept;
    // Flow and hash are joined into one text, so a single list shows both which states were kept
    // and which flow each went to.
    auto query = database.exec(u"SELECT flow || ' ' || state_hash FROM consent_states ORDER BY flow, state_hash"_s);
    while (query.next())
        kept.append(query.value(0).toString());
    QStringList expected{u"connector "_s + hashed("plain-connector"), u"integration "_s + hashed("integration"),
                         u"publishing "_s + hashed("plain-publishing"), u"publishing "_s + hashed("hashed-publishing")};
    // The order of the hashes is not known beforehand, so the list is sorted here. The result
    // matches the query's order by flow and then hash, because no flow name is the beginning of
    // another.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);

    Http http;
    struct Page {
        const char *path;
        const char *state;
        int status;
    };
    // The first four rows take each state to the page of its own flow and expect 200. The last
    // three take a state that has its place elsewhere to a wrong page and expect 400. The plain
    // states are sent just as the old tables held them, so the lookup has to hash them first.
    const Page pages[] = {
        {"/linkedin/connect", "plain-publishing", 200},
        {"/reddit/connect", "hashed-publishing", 200},
        {"/integrations/consent", "plain-connector", 200},
        {"/oauth-local/consent", "integration", 200},
        {"/linkedin/connect", "plain-connector", 400},
        {"/integrations/consent", "integration", 400},
        {"/oauth-local/consent", "plain-publishing", 400},
    };
    for (const auto &page : pages) {
        const auto answer = http.get(server->baseUrl() + QString::fromLatin1(page.path) + u"?state="_s
                                     + QString::fromLatin1(page.state));
        EXPECT_EQ(answer.status, page.status) << page.path << " " << page.state;
    }
}

TEST(Storage, NewerSchemaIsRefused)
{
    QTemporaryDir folder;
    { startIn(folder.path()); }
    {
        backend::Database database(u"storage-test-bump"_s);
        QString error;
        ASSERT_TRUE(database.open(QDir(folder.path()).filePath(u"vantrel_backend.sqlite"_s), &error));
        // user_version is the number SQLite keeps in the file for the application's use. A value
        // far above the last migration makes the folder look like the work of a later program,
        // which must be refused and not opened as if it were known.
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
    // The same token is accepted by the first server in the next line, so the 401 comes from the
    // second server not knowing it and not from a bad token.
    EXPECT_EQ(http.get(second.baseUrl() + u"/workspaces"_s, user.idToken).status, 401);
    EXPECT_EQ(http.get(first.baseUrl() + u"/workspaces"_s, user.idToken).status, 200);
}

TEST(Storage, StatementsBindValuesOnly)
{
    testing_support::InProcessBackend backend;
    auto &database = backend.server().database();
    // Pasted into the statement, this text would end the literal and drop the table. Bound as a
    // value, it is only an address that no user has.
    const auto hostile = u"x'; DROP TABLE users; --"_s;
    EXPECT_FALSE(database.scalar(u"SELECT uid FROM users WHERE email = ?"_s, {hostile}).isValid());
    // COUNT(*) gives a row even when the table is empty, so a valid result shows that users still
    // exists, not that it holds accounts.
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
    // section keeps parts 0 and 1, so a.b.c becomes a.b, and the added dot makes it a token of
    // three parts with an empty signature. It must be refused like a wrong one.
    EXPECT_FALSE(backend::jwt::verify(token.section(u'.', 0, 1) + u"."_s, key));
    EXPECT_TRUE(backend::jwt::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(backend::jwt::constantTimeEquals("abc", "abd"));
    // Texts of different length must count as unequal even when one begins with the other.
    EXPECT_FALSE(backend::jwt::constantTimeEquals("abc", "abcd"));
}

TEST(Passwords, HashesAreSaltedAndCarryTheirCost)
{
    // One pass over 8 * 1024 = 8192 bytes. The hash text gives memory in KiB, which is why the
    // prefix checked below reads m=8 and t=1.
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
    // Text that is not a hash of the expected form must give false and not throw: plain garbage, a
    // string naming another scheme, and a good hash with 200 characters added.
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"garbage"_s));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, u"pbkdf2-sha256$0$AA==$AA=="_s));
    EXPECT_FALSE(backend::password_hash::matches(u"pass-word"_s, first + QString(200, u'A')));
}

} // namespace
