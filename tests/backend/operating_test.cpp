// What an operator relies on: the log, one backend per data folder, backups and a tidy uploads folder.
#include "http_client.h"
#include "log_capture.h"

#include "identity/identity_service.h"
#include "log.h"
#include "runtime_folder.h"
#include "server.h"
#include "server_context.h"
#include "store/data_folder.h"
#include "store/integration_store.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// The permission bits of everyone but the owner. Tests mask a file's permissions with it and
// expect nothing to remain.
constexpr auto otherBits = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                           | QFile::WriteOther | QFile::ExeOther;

// Gives null when the start fails and passes the reason on only if the caller asked for it. The
// password cost is lowered after the start but before callers create accounts, so hashing in these
// tests stays cheap. Destroying the returned server frees the folder for the next start.
std::unique_ptr<backend::Server> startIn(const QString &folder, QString *error = nullptr)
{
    auto server = std::make_unique<backend::Server>();
    backend::Server::Options options;
    options.dataDir = folder;
    QString failure;
    if (!server->start(options, &failure)) {
        if (error)
            *error = failure;
        return nullptr;
    }
    server->identity().settings().passwordCost = testing_support::kTestPasswordCost;
    return server;
}

Headers bearer(const QString &idToken)
{
    return {{"Authorization", "Bearer " + idToken.toUtf8()}, {"Content-Type", "application/json"}};
}

TEST(OperatingLog, LinesCarryTimeAndLevelOnOneLine)
{
    const auto time = QDateTime(QDate(2026, 3, 1), QTime(9, 30, 5, 42), Qt::UTC);
    struct Case {
        QtMsgType type;
        QString message;
        QString line;
    };
    // The third message holds a bare line feed and a carriage return with line feed; each becomes
    // one space, so the pair does not leave two. The 42 milliseconds are padded to .042.
    const Case cases[] = {
        {QtInfoMsg, u"GET /health 200 1 ms"_s, u"2026-03-01T09:30:05.042Z INFO GET /health 200 1 ms"_s},
        {QtWarningMsg, u"a statement failed"_s, u"2026-03-01T09:30:05.042Z WARN a statement failed"_s},
        {QtCriticalMsg, u"two\nlines\r\nhere"_s, u"2026-03-01T09:30:05.042Z ERROR two lines here"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backend::logLine(c.type, c.message, time), c.line);
}

TEST(OperatingLog, EachRequestLeavesOneLineWithoutItsQueryOrSecrets)
{
    testing_support::InProcessBackend backend;
    Http http;
    const auto user = backend.createUser();
    // Capturing begins after the account exists, so the requests counted below are only those this
    // test sends.
    LogCapture log;

    ASSERT_EQ(http.get(backend.baseUrl() + u"/health?key=query-secret-1"_s).status, 200);
    // The status is not checked here, but the list of expected lines below pins it to 404.
    http.send("GET", backend.baseUrl() + u"/workspaces/shared/path-token-secret-2"_s, {}, bearer(user.idToken));
    ASSERT_EQ(http.get(backend.baseUrl() + u"/nowhere/path-secret-3"_s).status, 404);
    const auto signIn = identityCall(http, backend, u"accounts:signInWithPassword"_s,
                                     {{u"email"_s, user.email}, {u"password"_s, user.password}});
    ASSERT_EQ(signIn.status, 200);
    ASSERT_EQ(identityCall(http, backend, u"accounts:sendOobCode"_s,
                           {{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, user.idToken}})
                  .status,
              200);
    const auto code = backend.server().identity().outbox().last().code;

    const auto lines = log.lines();
    // Matches only request lines. Other messages are left out of the comparison of requests, yet
    // they are still searched for secrets further down.
    const QRegularExpression requestLine(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z INFO (GET|POST) (\\S+) (\\d{3}) \\d+ ms$"_s);
    QStringList requests;
    for (const auto &line : lines) {
        if (const auto match = requestLine.match(line); match.hasMatch())
            requests.append(match.captured(1) + u' ' + match.captured(2) + u' ' + match.captured(3));
    }
    const auto toolkit = u"/identitytoolkit.googleapis.com/v1/"_s;
    // Order and number must match exactly. A known route is logged with its placeholder, {token},
    // while a path that no route matches is cut after its first segment, so a secret in either
    // place stays out of the log.
    EXPECT_EQ(requests, (QStringList{u"GET /health 200"_s, u"GET /workspaces/shared/{token} 404"_s,
                                     u"GET /nowhere/... 404"_s, u"POST "_s + toolkit + u"accounts:signInWithPassword 200"_s,
                                     u"POST "_s + toolkit + u"accounts:sendOobCode 200"_s}))
        << lines.join(u'\n').toStdString();

    // The secrets travelled by different ways: in a query, in two paths, in a request body, in a
    // header, in an answer and in a mail. Each is looked for in every captured line.
    const QStringList secrets{u"query-secret-1"_s, u"path-token-secret-2"_s, u"path-secret-3"_s, user.password,
                              user.idToken, signIn.object().value(u"refreshToken"_s).toString(), code,
                              backend.apiKey()};
    for (const auto &secret : secrets) {
        for (const auto &line : lines)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST(OperatingDataFolder, ASecondBackendOnTheSameFolderRefusesToStart)
{
    QTemporaryDir folder;
    auto first = startIn(folder.path());
    ASSERT_TRUE(first);

    QString error;
    EXPECT_FALSE(startIn(folder.path(), &error));
    EXPECT_TRUE(error.contains(folder.path())) << error.toStdString();
    // Both servers live in the test's own process, so the holder named in the message is this very
    // process. It also means the folder must be guarded within one process, not just between two.
    EXPECT_TRUE(error.contains(u"process %1"_s.arg(QCoreApplication::applicationPid()))) << error.toStdString();
    // The first one goes on unharmed.
    Http http;
    EXPECT_EQ(http.get(first->baseUrl() + u"/health"_s).status, 200);

    // Stopping the first server has to release the folder, or the next start would be refused as
    // well.
    first.reset();
    EXPECT_TRUE(startIn(folder.path()));
}

TEST(OperatingDataFolder, ABackupTakenWhileRunningOpensWithItsAccountsAndUploads)
{
    QTemporaryDir folder;
    // The data is kept in a subfolder, so the archive and the restored copy lie beside it and
    // never become part of what is backed up.
    const auto dataDir = folder.filePath(u"data"_s);
    auto server = startIn(dataDir);
    ASSERT_TRUE(server);
    Http http;
    const auto user = server->identity().createAccount(u"kept@example.com"_s, u"secret-pass-1"_s, true);
    const auto idToken = server->identity().signInDirectly(user.uid).idToken;
    const auto workspace = http.send("POST", server->baseUrl() + u"/workspaces/create"_s, R"({"name":"Kept"})",
                                     bearer(idToken)).object().value(u"id"_s).toString();
    // Only the leading bytes are those of a PNG; the rest is filler. That is enough for the upload
    // to be accepted and for a comparison byte by byte after the restore.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(64, 'p');
    const auto upload = http.send("POST", server->baseUrl() + u"/storage/upload-image"_s,
                                  "--b\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n\r\n" + png
                                      + "\r\n--b--\r\n",
                                  {{"Authorization", "Bearer " + idToken.toUtf8()},
                                   {"Content-Type", "multipart/form-data; boundary=b"}});
    ASSERT_EQ(upload.status, 200) << upload.body.toStdString();
    const auto image = upload.object().value(u"url"_s).toString();
    // A credential sealed under the folder's key: the copy is no use without that key.
    const auto apifyToken = u"apify_api_abcdefghij0123456789XYZ"_s;
    ASSERT_EQ(http.send("POST", server->baseUrl() + u"/apify/verify-token"_s,
                        QJsonDocument(QJsonObject{{u"token"_s, apifyToken}}).toJson(), bearer(idToken))
                  .status,
              200);
    // The post is what keeps the picture. A starting backend removes uploads that no record names,
    // so without this record the restored server could delete the image before it is asked for.
    ASSERT_EQ(http.send("POST", server->baseUrl() + u"/social-posts/create"_s,
                        QJsonDocument(QJsonObject{{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s},
                                                  {u"image_url"_s, image}})
                            .toJson(),
                        bearer(idToken))
                  .status,
              200);

    const auto archive = folder.filePath(u"backup.zip"_s);
    QString error;
    // The server still has the folder open here, so the backup has to cope with a database in use.
    ASSERT_TRUE(backend::writeBackup(dataDir, archive, &error)) << error.toStdString();
    EXPECT_EQ(QFile(archive).permissions() & otherBits, QFile::Permissions());
    EXPECT_FALSE(backend::writeBackup(dataDir, archive, &error)) << "an existing file is never overwritten";
    // The backend went on meanwhile.
    EXPECT_EQ(http.get(server->baseUrl() + u"/health"_s).status, 200);

    // Restored as the README says.
    const auto restoredDir = folder.filePath(u"restored"_s);
    ASSERT_TRUE(QDir().mkpath(restoredDir));
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-q"_s, archive, u"-d"_s, restoredDir});
    ASSERT_TRUE(unzip.waitForFinished(60'000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
    // The first server keeps running on its own folder; the two do not clash because each folder
    // is held separately.
    auto restored = startIn(restoredDir);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->identity().verifyIdToken(idToken).uid, user.uid);  // same signing secret
    const auto workspaces = http.send("GET", restored->baseUrl() + u"/workspaces"_s, {}, bearer(idToken));
    ASSERT_EQ(workspaces.status, 200);
    EXPECT_EQ(workspaces.array().first().toObject().value(u"id"_s).toString(), workspace);
    // The stored link carries the address of the first server, so only its file name is used and
    // asked of the restored one.
    const auto picture = http.get(restored->baseUrl() + u"/uploads/"_s + QUrl(image).fileName());
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, png);
    const auto scope = backend::IntegrationStore::userScope(user.uid);
    // Read straight from the store, the credential must differ from the plain token. It opens only
    // with the key that came along in the backup, under a label built from the same scope and
    // integration name as when it was sealed.
    const auto sealed = backend::IntegrationStore(restored->database()).secretOf(scope, u"apify"_s);
    EXPECT_NE(sealed, apifyToken);
    EXPECT_EQ(restored->context().secrets.openOrEmpty(sealed, backend::secret_label::integration(scope, u"apify"_s)),
              apifyToken);
}

TEST(OperatingDataFolder, EmailsAreFilesOfTheMailFolderNotLogLines)
{
    QTemporaryDir folder;
    auto server = startIn(folder.path());
    ASSERT_TRUE(server);
    auto &identity = server->identity();
    const auto user = identity.createAccount(u"mail@example.com"_s, u"secret-pass-1"_s, false);
    // Started after the account is made, so the lines examined below belong to the sending of the
    // mail.
    LogCapture log;
    identity.sendOobCode({{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, identity.signInDirectly(user.uid).idToken}});

    const auto sent = identity.outbox().last();
    const QDir mail(folder.filePath(u"mail"_s));
    const auto files = mail.entryInfoList(QDir::Files);
    // Exactly one file also shows that creating the unverified account sent no mail of its own.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first().permissions() & otherBits, QFile::Permissions());
    QFile file(files.first().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(u"To: mail@example.com\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(sent.link));
    const auto lines = log.lines().join(u'\n');
    // The log points to the mail by file name, so an operator can find it, while the code inside
    // stays out of the log.
    EXPECT_TRUE(lines.contains(files.first().fileName())) << lines.toStdString();
    EXPECT_FALSE(lines.contains(sent.code)) << lines.toStdString();
}

TEST(OperatingDataFolder, UploadsNoRecordNamesAreRemovedAtStart)
{
    QTemporaryDir folder;
    const QString named = u"5b1f0e6a-0c1d-4c59-9d7e-7f0a8d1f2e3c.png"_s;
    const QString orphan = u"0c9d8e7f-6a5b-4c3d-8e1f-2a3b4c5d6e7f.png"_s;
    const QString video = u"videos/3f2e1d0c-9b8a-4765-8432-10fedcba9876"_s;
    {
        // This server must be gone before the second start, since the folder admits one backend at
        // a time; the block ends its life. The files are written after it started, so its own
        // tidying at start has not seen them.
        auto server = startIn(folder.path());
        ASSERT_TRUE(server);
        const auto user = server->identity().createAccount(u"tidy@example.com"_s, u"secret-pass-1"_s, true);
        const auto idToken = server->identity().signInDirectly(user.uid).idToken;
        Http http;
        const auto workspace = http.send("POST", server->baseUrl() + u"/workspaces/create"_s, R"({"name":"Tidy"})",
                                         bearer(idToken)).object().value(u"id"_s).toString();
        // Records name files by link, by name or by a name whose sidecar goes with it.
        const QJsonObject post{{u"workspace_id"_s, workspace},
                               {u"platform"_s, u"x"_s},
                               {u"image_url"_s, QString(server->baseUrl() + u"/uploads/"_s + named)},
                               {u"content"_s, u"Clip 3f2e1d0c-9b8a-4765-8432-10fedcba9876 is ready."_s}};
        ASSERT_EQ(http.send("POST", server->baseUrl() + u"/social-posts/create"_s, QJsonDocument(post).toJson(),
                            bearer(idToken)).status,
                  200);
        QDir uploads(server->uploadsDir());
        ASSERT_TRUE(uploads.mkpath(u"videos"_s));
        // Five fates to tell apart: a file named by a link, one named nowhere, one whose id
        // appears only within the text of a post, the .type file beside that one, and a file with
        // a hand-made name.
        for (const auto &name : QStringList{named, orphan, video, video + u".type"_s, u"hand made (1).txt"_s}) {
            QFile file(uploads.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("bytes");
        }
    }
    auto server = startIn(folder.path());
    ASSERT_TRUE(server);
    const QDir uploads(server->uploadsDir());
    struct Case {
        QString name;
        bool kept;
    };
    // Only the orphan goes. The hand-made name is kept although no record mentions it, so being
    // unnamed is not enough for removal: the file name must also look like one of the backend's
    // own.
    const Case cases[] = {{named, true}, {orphan, false}, {video, true}, {video + u".type"_s, true},
                          {u"hand made (1).txt"_s, true}};
    for (const auto &c : cases)
        EXPECT_EQ(QFile::exists(uploads.filePath(c.name)), c.kept) << c.name.toStdString();
}

// The runtime folder of a server without a desktop session: its own, made closed, or none when
// the name is taken by what another user made.
TEST(RuntimeFolder, IsTheUsersOwnOrNone)
{
    const QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const auto expected = QDir(temp.path()).filePath(u"runtime-vantrel-backend-%1"_s.arg(::getuid()));

    EXPECT_EQ(backend::privateRuntimeFolder(temp.path()), expected) << "made when missing";
    // Opens the existing folder to everyone, so the next call must both accept it and take those
    // rights away again.
    ASSERT_TRUE(QFile::setPermissions(expected, QFile::permissions(expected) | otherBits));
    EXPECT_EQ(backend::privateRuntimeFolder(temp.path()), expected) << "an own folder, narrowed";
    EXPECT_EQ(QFile::permissions(expected) & otherBits, QFile::Permissions());

    ASSERT_TRUE(QDir(expected).removeRecursively());
    const QTemporaryDir elsewhere;
    // The link leads to a folder of the same user, so the refusal is due to the link itself and
    // not to the owner of its target.
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected));
    EXPECT_TRUE(backend::privateRuntimeFolder(temp.path()).isEmpty()) << "a link elsewhere";
    // Removes the link and not the folder behind it, freeing the name for the last case.
    ASSERT_TRUE(QFile::remove(expected));

    ASSERT_TRUE(QDir().mkdir(expected));
    // Giving a folder away needs superuser rights. Without them the test is reported as skipped
    // here, after the earlier checks have already run.
    if (::chown(QFile::encodeName(expected).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    EXPECT_TRUE(backend::privateRuntimeFolder(temp.path()).isEmpty()) << "another user's folder";
}

} // namespace
