// Heavy requests run off the request thread and within their bounds.
#include "http_client.h"
#include "log_capture.h"
#include "work_gate.h"

#include "http/router.h"
#include "http/worker_pool.h"
#include "office_files.h"
#include "rag/knowledge_index.h"
#include "server_context.h"
#include "rag/pdf_reader.h"
#include "rag/pdf_text.h"
#include "routes/knowledge_search.h"
#include "server.h"
#include "store/database.h"
#include "store/knowledge_store.h"
#include "store/post_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using testing_support::waitUntil;

namespace {

// The boundary is fixed, so requests with this body must declare "boundary=heavy". The workspace
// part is left out when none is given, for routes that carry it in the path. The file goes under
// the name "file"; callers whose route wants another name replace it in the finished body.
QByteArray multipart(const QByteArray &fileName, const QByteArray &bytes, const QByteArray &workspace = {})
{
    QByteArray body;
    if (!workspace.isEmpty())
        body += "--heavy\r\nContent-Disposition: form-data; name=\"workspace_id\"\r\n\r\n" + workspace + "\r\n";
    return body + "--heavy\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n\r\n"
           + bytes + "\r\n--heavy--\r\n";
}

QByteArray heavyWorkPng()
{
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A PDF of FlateDecode content streams.
QByteArray flatePdfOf(const QList<QByteArray> &contents)
{
    // Writes only a header, the streams with their dictionaries and an end mark: no numbered
    // objects, no pages, no cross-reference table. Tests that compare the text read back use pdfOf
    // instead.
    QByteArray pdf = "%PDF-1.4\n";
    for (const auto &content : contents) {
        const auto packed = qCompress(content).mid(4);  // the zlib stream behind Qt's size hint
        // The length is that of the packed bytes, not of the content, since that is how far the
        // stream reaches in the file.
        pdf += "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
               + "\nendstream\n";
    }
    return pdf + "%%EOF\n";
}

// A text whose JSON body is too long to be read on the request thread.
QString heavyWorkText()
{
    // Each sentence has 34 characters, so with the 9,999 spaces between them the text comes to
    // 349,999.
    return QStringList(10'000, u"The harbour ferry leaves at seven."_s).join(u' ');
}

class HeavyWork : public ::testing::Test {
protected:
    // Waits for the answer, so it cannot be used for a request that a closed gate is holding.
    // Without a type no Content-Type header is sent.
    Answer send(const QByteArray &verb, const QString &path, const QByteArray &body = {}, const QByteArray &type = {})
    {
        Headers headers{{"Authorization", "Bearer " + user.idToken.toUtf8()}};
        if (!type.isEmpty())
            headers.append({"Content-Type", type});
        return http.send(verb, backend.baseUrl() + path, body, headers);
    }
    // Gives an empty id if the request fails; the tests notice that only through their later
    // requests.
    QString createWorkspace()
    {
        return send("POST", u"/workspaces/create"_s, R"({"name":"Heavy"})", "application/json").object().value(u"id"_s).toString();
    }
    testing_support::InProcessBackend backend;
    Http http;
    // Created from the backend, so it has to stay declared after it.
    testing_support::InProcessBackend::TestUser user = backend.createUser();
};

// Returns as soon as the request is posted, which lets a test look around while the sign-in is
// held. The reply is the caller's to delete, and before the network manager, which is its parent;
// the tests declare the manager first for that reason.
QNetworkReply *identityRequest(QNetworkAccessManager &network, testing_support::InProcessBackend &backend,
                               const QString &operation, const QJsonObject &body)
{
    // The operation is the last part of the path: "accounts:signUp" gives
    // ".../v1/accounts:signUp?key=...".
    QNetworkRequest request(QUrl(backend.identityUrl() + u"identitytoolkit.googleapis.com/v1/"_s + operation
                                 + u"?key="_s + backend.apiKey()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    return network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Gives 0 as long as no status has come, because an unset attribute converts to 0.
int statusOf(QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

TEST_F(HeavyWork, ASignInWaitingForItsPasswordCheckHoldsNobodyElse)
{
    // While the gate is closed, work handed to the pool stays there and is counted by waiting();
    // open() lets it run.
    WorkGate<backend::WorkerPool> gate(backend.server().workers());
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> signIn(identityRequest(
        network, backend, u"accounts:signInWithPassword"_s, {{u"email"_s, user.email}, {u"password"_s, user.password}}));
    // One piece of work at the gate shows that the password check was handed to the pool and not
    // done on the request thread.
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; }));

    // One request without a user and one with a token, so that both kinds are seen to get through
    // while the sign-in is held.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200);
    EXPECT_EQ(send("GET", u"/workspaces"_s).status, 200);
    // Checked after the two answers: it shows that the sign-in was still open while they were
    // given.
    EXPECT_FALSE(signIn->isFinished());

    gate.open();
    ASSERT_TRUE(waitUntil([&] { return signIn->isFinished(); }));
    EXPECT_EQ(statusOf(*signIn), 200);
    EXPECT_FALSE(QJsonDocument::fromJson(signIn->readAll()).object().value(u"idToken"_s).toString().isEmpty());
}

// Every heavy request waits for its work on the pool, and while it waits the server answers
// others; once the work is let through, the request gets its answer.
TEST_F(HeavyWork, EveryHeavyRequestWaitsOnThePoolWhileOthersAreAnswered)
{
    const auto workspace = createWorkspace();
    // A list long enough to be built elsewhere.
    QList<backend::PostStore::NewRow> rows;
    // Makes the workspace's post list long. The rows go straight into the store, as 2,100 requests
    // would only slow the test down.
    for (int i = 0; i < 2100; ++i)
        rows.append(backend::PostStore::prepare({{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"Post %1"_s.arg(i)}}));
    backend::PostStore(backend.server().database()).insert(workspace, user.uid, rows, QDateTime::currentDateTimeUtc());
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    // The chat case needs a conversation to write to, and it has to exist before the first gate is
    // closed.
    const auto conversation = send("POST", u"/chat/conversations"_s, json({{u"workspace_id"_s, workspace}}), "application/json")
                                  .object().value(u"id"_s).toString();
    ASSERT_FALSE(conversation.isEmpty());

    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QByteArray body;
        QByteArray type;
    };
    const auto toolkit = u"/identitytoolkit.googleapis.com/v1/"_s;
    const QString key = u"?key="_s + backend.apiKey();
    const auto multipartType = QByteArrayLiteral("multipart/form-data; boundary=heavy");
    // The cases run in this order against one backend. The sign-up address must be one nobody has
    // yet, and the post added by the CSV import is part of what the later cases list.
    const Case cases[] = {
        {"sign-in", "POST", toolkit + u"accounts:signInWithPassword"_s + key,
         json({{u"email"_s, user.email}, {u"password"_s, user.password}}), "application/json"},
        {"sign-up", "POST", toolkit + u"accounts:signUp"_s + key,
         json({{u"email"_s, u"pool@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}}), "application/json"},
        {"PDF upload", "POST", u"/kb/documents/upload"_s,
         multipart("plan.pdf", flatePdfOf({"BT (Harbour plan) Tj ET"}), workspace.toUtf8()), multipartType},
        {"CSV import", "POST", u"/workspaces/"_s + workspace + u"/social-posts/import-csv"_s,
         multipart("posts.csv", "platform,text\r\nlinkedin,Imported\r\n"), multipartType},
        {"CSV export", "GET", u"/workspaces/"_s + workspace + u"/social-posts/export-csv"_s, {}, {}},
        {"analytics export", "GET", u"/workspaces/"_s + workspace + u"/analytics/export-csv"_s, {}, {}},
        {"analytics", "GET", u"/analytics/workspace/"_s + workspace, {}, {}},
        {"best times", "GET", u"/analytics/workspace/"_s + workspace + u"/best-times"_s, {}, {}},
        {"post-mortem", "POST", u"/workspaces/"_s + workspace + u"/post-mortem/run"_s, "{}", "application/json"},
        {"velocity", "GET", u"/analytics/velocity"_s, {}, {}},
        {"data export", "GET", u"/user/export-data"_s, {}, {}},
        {"document list", "GET", u"/kb/documents?workspace_id="_s + workspace, {}, {}},
        {"contract scan", "POST", u"/contract-scanner/analyze"_s,
         multipart("deal.pdf", backend_tests::pdfOf({u"The fee is due in 30 days."_s}), workspace.toUtf8())
             .replace("name=\"file\"", "name=\"pdf_file\""),
         multipartType},
        {"thumbnail", "POST", u"/thumbnail/predict-ctr"_s,
         multipart("t.png", heavyWorkPng()).replace("name=\"file\"", "name=\"image\""), multipartType},
        {"long post list", "GET", u"/social-posts?workspace_id="_s + workspace, {}, {}},
        {"recommendations", "GET", u"/kb/recommendations?workspace_id="_s + workspace, {}, {}},
        {"inspiration", "POST", u"/kb/inspiration"_s, json({{u"workspace_id"_s, workspace}, {u"query"_s, u"harbour"_s}}),
         "application/json"},
        {"chat message", "POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
         json({{u"workspace_id"_s, workspace}, {u"message"_s, u"What is the harbour plan?"_s}}), "application/json"},
        {"sample media", "GET", u"/editor/samples/music.wav"_s, {}, {}},
        {"a long text's body", "POST", u"/kb/documents/text"_s, json({{u"workspace_id"_s, workspace}, {u"text"_s, heavyWorkText()}}),
         "application/json"},
    };
    QNetworkAccessManager network;
    for (const auto &c : cases) {
        // A new gate for each case, so waiting() counts the work of that case alone.
        WorkGate<backend::WorkerPool> gate(backend.server().workers());
        QNetworkRequest heavy(QUrl(backend.baseUrl() + c.path));
        heavy.setRawHeader("Authorization", "Bearer " + user.idToken.toUtf8());
        if (!c.type.isEmpty())
            heavy.setRawHeader("Content-Type", c.type);
        // Sent through the network manager because the fixture's send() would not return before
        // the gate is opened.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(heavy, c.verb, c.body));
        // An answer before the work starts means the request never reached the pool.
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1 || reply->isFinished(); })) << c.name;
        // If the request was answered without the pool, the message shows its status and body,
        // which usually tells why.
        ASSERT_EQ(gate.waiting(), 1) << c.name << " answered " << statusOf(*reply) << ": " << reply->readAll().toStdString();

        EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200) << c.name;
        EXPECT_EQ(send("GET", u"/workspaces"_s).status, 200) << c.name;
        // Has to stand before the gate is opened: the two answers above prove something only if
        // this request was still waiting.
        EXPECT_FALSE(reply->isFinished()) << c.name;

        gate.open();
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); })) << c.name;
        EXPECT_EQ(statusOf(*reply), 200) << c.name << ": " << reply->readAll().toStdString();
    }
}

// A long body is read and checked on the pool, and refused there as it would be anywhere.
TEST_F(HeavyWork, ALongBodyIsCheckedOnThePoolLikeAnyOther)
{
    const auto workspace = createWorkspace();
    // The compact form is {"t":"..."}. Dropping the five characters {"t": in front and the brace
    // at the end leaves the text as a quoted and escaped JSON string, ready to be put into the
    // bodies below by hand.
    const auto text = QJsonDocument(QJsonObject{{u"t"_s, heavyWorkText()}}).toJson(QJsonDocument::Compact).mid(5).chopped(1);
    struct Case {
        const char *name;
        QByteArray body;
        int status;
    };
    // The first body has no closing brace. The second is sound JSON but a list. The third carries
    // the long text as its title, so it is an object that lacks the required field and gets 422
    // instead of 400.
    const Case cases[] = {
        {"malformed", "{\"workspace_id\": \"" + workspace.toUtf8() + "\", \"text\": " + text, 400},
        {"not an object", "[" + text + "]", 400},
        {"without its text", "{\"workspace_id\": \"" + workspace.toUtf8() + "\", \"title\": " + text + "}", 422},
        {"whole", "{\"workspace_id\": \"" + workspace.toUtf8() + "\", \"text\": " + text + "}", 200},
    };
    for (const auto &c : cases) {
        // A shorter body would be read on the request thread, and the case would then say nothing
        // about the pool.
        ASSERT_GT(c.body.size(), backend::Router::bodyApartBytes) << c.name;
        WorkGate<backend::WorkerPool> gate(backend.server().workers());
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(backend.baseUrl() + u"/kb/documents/text"_s));
        request.setRawHeader("Authorization", "Bearer " + user.idToken.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        std::unique_ptr<QNetworkReply> reply(network.post(request, c.body));
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1 || reply->isFinished(); })) << c.name;
        // Also holds for the malformed bodies: even the finding that a body is no JSON is made on
        // the pool.
        ASSERT_EQ(gate.waiting(), 1) << c.name << " was read on the request thread";
        EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200) << c.name;
        gate.open();
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); })) << c.name;
        EXPECT_EQ(statusOf(*reply), c.status) << c.name << ": " << reply->readAll().left(300).toStdString();
    }
}

// A client that closes its connection while its work runs gets nothing written to it: the
// answer finds the connection gone, is dropped and logged, and the server goes on answering.
TEST_F(HeavyWork, AClientThatLeavesWhileItsWorkRunsIsDroppedAndOthersAreStillAnswered)
{
    const auto workspace = createWorkspace();
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const auto conversation = send("POST", u"/chat/conversations"_s, json({{u"workspace_id"_s, workspace}}), "application/json")
                                  .object().value(u"id"_s).toString();
    ASSERT_FALSE(conversation.isEmpty());
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        QByteArray body;
        QString logged;  // the start of the request's log line
    };
    const auto signIn = u"/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword"_s;
    // Four ways in which an answer is sent: in one piece, as an event stream, as a file, and after
    // a body that was itself read on the pool.
    const Case cases[] = {
        {"sign-in (a plain answer)", "POST", signIn + u"?key="_s + backend.apiKey(),
         json({{u"email"_s, user.email}, {u"password"_s, user.password}}), u"POST "_s + signIn},
        {"chat message (an event stream)", "POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
         json({{u"workspace_id"_s, workspace}, {u"message"_s, u"What is the harbour plan?"_s}}),
         u"POST /chat/conversations/"_s},
        {"sample media", "GET", u"/editor/samples/music.wav"_s, {}, u"GET /editor/samples/"_s},
        {"a long text (its body read first)", "POST", u"/kb/documents/text"_s,
         json({{u"workspace_id"_s, workspace}, {u"text"_s, heavyWorkText()}}), u"POST /kb/documents/text"_s},
    };
    // The connections the server holds at this moment, found among its child objects. As sets, two
    // such snapshots can be subtracted.
    const auto serverSockets = [this] {
        const auto list = backend.server().findChildren<QTcpSocket *>();
        return QSet<QTcpSocket *>(list.begin(), list.end());
    };
    for (const auto &c : cases) {
        // Opened before the request is sent, so that its log line cannot be missed.
        LogCapture log;
        WorkGate<backend::WorkerPool> gate(backend.server().workers());
        // Connections of earlier requests may still be open, so they are noted here and left out
        // below.
        const auto before = serverSockets();
        // A plain socket, because the test must be able to cut the connection at a chosen moment.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, backend.server().port());
        ASSERT_TRUE(client.waitForConnected(5000)) << c.name;
        // Content-Length has to match the body exactly, or the server would go on waiting for the
        // rest and no work would reach the gate.
        client.write(c.verb + ' ' + c.path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer "
                     + user.idToken.toUtf8() + "\r\nContent-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body);
        ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 1; })) << c.name;
        // A QPointer turns null when its object is deleted, so the test can watch the server's
        // socket go without owning it.
        QPointer<QTcpSocket> serverSide;
        // Only this client has connected since the first snapshot, so the difference is the
        // server's side of its connection.
        for (auto *socket : serverSockets() - before)
            serverSide = socket;
        ASSERT_TRUE(serverSide) << c.name;

        // Drops the connection at once instead of closing it in good order.
        client.abort();
        // Qt deletes the server's side of a closed connection: the answer must not reach it.
        ASSERT_TRUE(waitUntil([&] { return serverSide.isNull(); })) << c.name;
        // Opened only now that the socket is gone, so the finished work is certain to find nobody
        // to answer.
        gate.open();
        const auto dropped = [&] {
            const auto lines = log.lines();
            return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                // A dropped request is logged with status 499. The start of the line is checked as
                // well, so that no other request's line can pass for it.
                return line.contains(c.logged) && line.contains(u" 499 "_s);
            });
        };
        ASSERT_TRUE(waitUntil(dropped)) << c.name;

        EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200) << c.name;
        // The same request once more over a connection that stays open: the dropped one must have
        // left nothing behind that stops it.
        EXPECT_EQ(send(c.verb, c.path, c.body, c.body.isEmpty() ? QByteArray() : "application/json").status, 200) << c.name;
    }
}

TEST_F(HeavyWork, TwoSignUpsForOneAddressHashedAtOnceMakeOneAccount)
{
    WorkGate<backend::WorkerPool> gate(backend.server().workers());
    QNetworkAccessManager network;
    const QJsonObject body{{u"email"_s, u"twice@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}};
    std::unique_ptr<QNetworkReply> first(identityRequest(network, backend, u"accounts:signUp"_s, body));
    std::unique_ptr<QNetworkReply> second(identityRequest(network, backend, u"accounts:signUp"_s, body));
    // Both sign-ups are at the gate together, before either has an account, so a check made before
    // the hashing cannot tell them apart. The address has to be checked again when the account is
    // stored.
    ASSERT_TRUE(waitUntil([&] { return gate.waiting() == 2; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return first->isFinished() && second->isFinished(); }));

    // Which of the two wins is open, so the statuses are sorted before they are compared.
    QList<int> statuses{statusOf(*first), statusOf(*second)};
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (QList<int>{200, 400}));
    // Exactly one reply has status 400 at this point; its body names the reason.
    const auto refused = QJsonDocument::fromJson((statusOf(*first) == 400 ? first : second)->readAll()).object();
    EXPECT_EQ(refused.value(u"error"_s).toObject().value(u"message"_s).toString(), u"EMAIL_EXISTS"_s);
    // Counted in the table itself, since the two statuses alone do not show how many rows were
    // written.
    EXPECT_EQ(backend.server().database().scalar(u"SELECT COUNT(*) FROM users WHERE email = ?"_s,
                                                 {u"twice@example.com"_s}).toInt(),
              1);
}

TEST(PdfLimits, ReadingStopsAtTheCapsWithAClearError)
{
    const QByteArray text = "BT (Quarterly plan) Tj ET";
    const QByteArray zeros(600 * 1024, '\0');
    struct Case {
        const char *name;
        QList<QByteArray> streams;
        const char *error;  // empty: read
    };
    // With the limits set below, the 2 MB stream breaks the cap of 1 MB for a single one. In the
    // last case each stream of 600 KB is within that cap, but the third brings the sum to 1,800
    // KB, past the total of 1,536 KB.
    const Case cases[] = {
        {"within the caps", {}, ""},
        {"one stream past its cap", {text, QByteArray(2 * 1024 * 1024, '\0')}, "A part of this PDF unpacks to more than 1 MB"},
        {"streams past the total", {zeros, zeros, zeros, text}, "This PDF unpacks to more than 1 MB"},
    };
    backend::rag::PdfLimits limits;
    limits.maxStreamBytes = 1024 * 1024;
    // A total of 1.5 MB, which the expected error text gives as 1 MB.
    limits.maxTotalBytes = 1024 * 1024 + 512 * 1024;
    for (const auto &c : cases) {
        // A PDF a reader can open, for the case that is read.
        const auto pdf = c.streams.isEmpty() ? backend_tests::pdfOf({u"Quarterly plan"_s}) : flatePdfOf(c.streams);
        if (!*c.error) {
            EXPECT_EQ(backend::rag::extractPdfText(pdf, limits).value_or(QString()), u"Quarterly plan"_s) << c.name;
            continue;
        }
        try {
            backend::rag::extractPdfText(pdf, limits);
            // Reached only if nothing was thrown, that is, if the text was read in spite of the
            // cap.
            ADD_FAILURE() << c.name << ": read past its cap";
        } catch (const backend::rag::PdfLimitError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QLatin1StringView(c.error))) << c.name << ": " << error.what();
        }
    }
}

TEST_F(HeavyWork, APdfThatInflatesPastItsCapIsRefusedAndNotStored)
{
    const auto workspace = createWorkspace().toUtf8();
    // Some 33 KB that unpack to 33 MB.
    const auto bomb = flatePdfOf({"BT (Cover) Tj ET", QByteArray(33 * 1024 * 1024, '\0')});
    // Makes sure the upload itself is small, so the refusal can only be about what it unpacks to.
    ASSERT_LT(bomb.size(), 100 * 1024);
    const auto refused = send("POST", u"/kb/documents/upload"_s, multipart("plan.pdf", bomb, workspace),
                              "multipart/form-data; boundary=heavy");
    EXPECT_EQ(refused.status, 422) << refused.body.toStdString();
    // No limits are passed here, so this is the cap the server itself works with; the stream of 33
    // MB is just over it.
    EXPECT_EQ(refused.detail(), u"A part of this PDF unpacks to more than 32 MB, so it was not read."_s);
    EXPECT_TRUE(send("GET", u"/kb/documents?workspace_id="_s + QString::fromUtf8(workspace))
                    .object().value(u"documents"_s).toArray().isEmpty());

    // Same file name and same workspace as the refused upload, which must not stand in the way of
    // a good one.
    const auto fine = send("POST", u"/kb/documents/upload"_s,
                           multipart("plan.pdf", backend_tests::pdfOf({u"Cover"_s}), workspace),
                           "multipart/form-data; boundary=heavy");
    ASSERT_EQ(fine.status, 200) << fine.body.toStdString();
    EXPECT_EQ(fine.object().value(u"text"_s).toString(), u"Cover"_s);
}

TEST_F(HeavyWork, AnImportPastItsRowCapIsRefusedWhole)
{
    const auto workspace = createWorkspace();
    // The heading line comes on top of the given number of rows, so the cap is on posts and not on
    // lines.
    const auto csvOf = [](int rows) {
        QByteArray csv = "platform,text\r\n";
        for (int i = 0; i < rows; ++i)
            csv += "linkedin,Post " + QByteArray::number(i) + "\r\n";
        return csv;
    };
    const auto import = [&](int rows) {
        return send("POST", u"/workspaces/"_s + workspace + u"/social-posts/import-csv"_s,
                    multipart("posts.csv", csvOf(rows)), "multipart/form-data; boundary=heavy");
    };
    const auto count = [&] {
        return send("GET", u"/social-posts?workspace_id="_s + workspace).array().size();
    };

    // One post too many. It runs before the accepted import, so that a count of 0 shows that not
    // even the first 5,000 were kept.
    const auto refused = import(5001);
    EXPECT_EQ(refused.status, 413) << refused.body.toStdString();
    EXPECT_EQ(refused.detail(), u"The file holds more than 5000 posts; import it in smaller files."_s);
    EXPECT_EQ(count(), 0);

    // Exactly at the cap, which still passes: 5,000 is the largest import, not the first one
    // refused.
    const auto taken = import(5000);
    ASSERT_EQ(taken.status, 200) << taken.body.toStdString();
    EXPECT_EQ(taken.object().value(u"imported"_s).toInt(), 5000);
    EXPECT_EQ(count(), 5000);
}

// An import is written a piece at a time with other requests answered between, on the writer
// thread of a data folder, and is whole or none: a piece that fails takes out the pieces before
// it. A kept list of the workspace takes the imported posts in.
TEST(PostImport, IsWrittenInPiecesAndIsWholeOrNone)
{
    // Once without a data folder and once with one, as the two store their posts by different
    // ways.
    for (const bool onDisk : {false, true}) {
        // Declared before the backend, so the folder is deleted only after the backend that uses
        // it is gone.
        const QTemporaryDir folder;
        testing_support::InProcessBackend backend(onDisk ? folder.path() : QString());
        const auto user = backend.createUser();
        Http http;
        const auto workspace = http.postJson(backend.baseUrl() + u"/workspaces/create"_s, {{u"name"_s, u"Import"_s}}, user.idToken)
                                   .object().value(u"id"_s).toString();
        auto &database = backend.server().database();
        QList<backend::PostStore::NewRow> rows;
        for (int i = 0; i < 2100; ++i)
            rows.append(backend::PostStore::prepare({{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"Kept %1"_s.arg(i)}}));
        backend::PostStore(database).insert(workspace, user.uid, rows, QDateTime::currentDateTimeUtc());
        const auto listed = [&] {
            return http.get(backend.baseUrl() + u"/social-posts?workspace_id="_s + workspace, user.idToken).array().size();
        };
        // This first read is what makes the server keep the list; without it the later counts
        // would come from a fresh read and prove nothing about the kept one.
        ASSERT_EQ(listed(), 2100) << onDisk;  // now kept
        // Counts the rows in the database directly, so that the pieces of an import can be seen
        // while its request is still running.
        const auto stored = [&] {
            return database.scalar(u"SELECT COUNT(*) FROM social_posts WHERE workspace_id = ?"_s, {workspace}).toInt();
        };
        QByteArray csv = "platform,text\r\n";
        for (int i = 0; i < 3000; ++i)
            csv += "linkedin,Post " + QByteArray::number(i) + "\r\n";
        QNetworkAccessManager network;
        // Returns without waiting for the answer, so the test can watch the import at work.
        const auto startImport = [&] {
            QNetworkRequest request(QUrl(backend.baseUrl() + u"/workspaces/"_s + workspace + u"/social-posts/import-csv"_s));
            request.setRawHeader("Authorization", "Bearer " + user.idToken.toUtf8());
            request.setRawHeader("Content-Type", "multipart/form-data; boundary=heavy");
            return std::unique_ptr<QNetworkReply>(network.post(request, multipart("posts.csv", csv)));
        };

        const auto whole = startImport();
        // Ends as soon as the first new rows are in. The other condition keeps the test from
        // waiting in vain if the import ends without any.
        ASSERT_TRUE(waitUntil([&] { return stored() > 2100 || whole->isFinished(); })) << onDisk;
        // The full count is 2,100 + 3,000 = 5,100. Seeing fewer here means that at least one piece
        // is still to come.
        EXPECT_LT(stored(), 5100) << onDisk << ": written at once";
        EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200) << onDisk;
        ASSERT_TRUE(waitUntil([&] { return whole->isFinished(); })) << onDisk;
        EXPECT_EQ(statusOf(*whole), 200) << onDisk;
        EXPECT_EQ(stored(), 5100) << onDisk;
        EXPECT_EQ(listed(), 5100) << onDisk;

        // Makes a later import fail midway: 5,100 posts are stored, so 900 more fit and the next
        // insert is aborted by the database. By then earlier pieces may already be written.
        database.exec(u"CREATE TRIGGER post_import_full BEFORE INSERT ON social_posts WHEN (SELECT COUNT(*) FROM social_posts) >= 6000 "
                      "BEGIN SELECT RAISE(ABORT, 'full'); END"_s);
        const auto cut = startImport();
        ASSERT_TRUE(waitUntil([&] { return cut->isFinished(); })) << onDisk;
        EXPECT_EQ(statusOf(*cut), 409) << onDisk << ": " << cut->readAll().toStdString();
        // Polled instead of read once, which leaves time for the written pieces to be taken out
        // again.
        EXPECT_TRUE(waitUntil([&] { return stored() == 5100; })) << onDisk << ": " << stored();
        // The kept list must have lost the posts of the failed import too, or never have shown
        // them.
        EXPECT_EQ(listed(), 5100) << onDisk;
    }
}

// A long list is read elsewhere once and kept; writes elsewhere leave it as it is, and a change
// of its own posts is taken in post by post, always giving what a fresh read gives.
TEST_F(HeavyWork, ALongPostListIsKeptAndBroughtUpToDatePostByPost)
{
    const auto workspace = createWorkspace();
    const auto other = createWorkspace();
    auto &database = backend.server().database();
    QList<backend::PostStore::NewRow> rows;
    // Odd numbers are drafts and even ones scheduled, so the list of drafts holds 1,250 posts.
    for (int i = 0; i < 2500; ++i)
        rows.append(backend::PostStore::prepare({{u"platform"_s, u"linkedin"_s}, {u"content"_s, u"Post %1"_s.arg(i)},
                                                 {u"status"_s, i % 2 ? u"draft"_s : u"scheduled"_s}}));
    backend::PostStore(database).insert(workspace, user.uid, rows, QDateTime::currentDateTimeUtc());
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const auto list = [&](const QString &status) {
        return send("GET", u"/social-posts?workspace_id="_s + workspace + (status.isEmpty() ? QString() : u"&status="_s + status));
    };
    // Asks for both lists before anything is changed, so that both are kept. Each must equal, byte
    // for byte, a list built anew from the database.
    for (const auto &status : {QString(), u"draft"_s}) {
        const auto first = list(status);
        ASSERT_EQ(first.status, 200);
        EXPECT_EQ(first.body, backend::PostStore(database).buildListBytes(workspace, status));
    }
    const auto kept = list({}).body;
    {
        // Answered from what is kept: nothing reaches the pool.
        WorkGate<backend::WorkerPool> gate(backend.server().workers());
        EXPECT_EQ(list({}).body, kept);
        // Written while the list is kept, but in the other workspace, so it must not cause a new
        // read.
        ASSERT_EQ(send("POST", u"/social-posts/create"_s, json({{u"workspace_id"_s, other}, {u"platform"_s, u"x"_s}}),
                       "application/json").status,
                  200);
        EXPECT_EQ(list({}).body, kept) << "a post of another workspace";
        EXPECT_EQ(gate.waiting(), 0);
    }

    const auto some = QJsonDocument::fromJson(kept).array();
    // Positions refer to the list as it was before the changes, so they keep naming the same posts
    // while the live list shifts.
    const auto idOf = [&](int i) { return some.at(i).toObject().value(u"id"_s).toString(); };
    struct Change {
        const char *name;
        std::function<void()> make;
    };
    // Carried out in this order, each on top of the one before. The post that is moved (3) is not
    // among those removed (0, 10 and 2000), so the changes do not cancel each other.
    const Change changes[] = {
        {"a new post", [&] { send("POST", u"/social-posts/create"_s, json({{u"workspace_id"_s, workspace}, {u"platform"_s, u"x"_s}, {u"status"_s, u"draft"_s}}), "application/json"); }},
        {"a post changed to another status", [&] { send("PATCH", u"/social-posts/"_s + idOf(3), json({{u"status"_s, u"draft"_s}, {u"title"_s, u"Moved"_s}}), "application/json"); }},
        {"posts removed", [&] { send("POST", u"/social-posts/bulk"_s, json({{u"action"_s, u"delete"_s}, {u"post_ids"_s, QJsonArray{idOf(0), idOf(10), idOf(2000)}}}), "application/json"); }},
        {"posts imported", [&] { send("POST", u"/workspaces/"_s + workspace + u"/social-posts/import-csv"_s, multipart("posts.csv", "platform,status,text\r\nlinkedin,draft,One\r\nx,scheduled,Two\r\n"), "multipart/form-data; boundary=heavy"); }},
        {"a write rolled back", [&] {
             // Never committed, so it is rolled back at the end of the lambda. The post created
             // inside it must not stay in the kept list.
             backend::Database::Transaction transaction(database);
             backend::PostStore(database).create(workspace, user.uid, {{u"platform"_s, u"x"_s}}, QDateTime::currentDateTimeUtc());
         }},
    };
    for (const auto &change : changes) {
        change.make();
        // Both lists are compared after each change, because a change of status must add the post
        // to one list while it only alters it in the other.
        for (const auto &status : {QString(), u"draft"_s})
            EXPECT_EQ(list(status).body, backend::PostStore(database).buildListBytes(workspace, status)) << change.name;
    }
    // One post created, three removed and two imported leave 2,500. The changed post and the
    // rolled-back one do not count.
    EXPECT_EQ(list({}).array().size(), 2500 + 1 - 3 + 2);
}

TEST_F(HeavyWork, ASearchReadsTheIndexedChunksOfTheChosenDocumentsOnly)
{
    const auto workspace = createWorkspace();
    auto &database = backend.server().database();
    backend::KnowledgeStore store(database);
    auto now = QDateTime::currentDateTimeUtc();
    QStringList ids;
    for (const auto &text : {u"Oldest: the harbour opens at dawn."_s, u"Middle: the harbour closes at dusk."_s,
                             u"Newest: the harbour ferry runs hourly."_s}) {
        // Gives each document a time of its own, a second apart, so their order by age is fixed.
        now = now.addSecs(1);
        // The part before the colon becomes the title: "Oldest: the harbour opens at dawn." is
        // stored as "Oldest".
        ids.append(store.create(workspace, user.uid, {.title = text.section(u':', 0, 0), .text = text}, now));
    }
    // An empty selection means all documents of the workspace. The titles are sorted because the
    // order of the hits depends on their rank.
    const auto documentsFound = [&](const QStringList &only) {
        QStringList found;
        for (const auto &hit : backend::searchKnowledge(database, workspace, only, u"harbour"_s, 10).hits)
            found.append(hit.chunk.title);
        found.sort();
        return found;
    };
    EXPECT_TRUE(documentsFound({}).isEmpty()) << "nothing is found before it is indexed";
    // Whoever creates a document, it is indexed.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        // Indexing goes on in the background after create() returns, so the test waits until all
        // three documents are marked.
        return database.scalar(u"SELECT COUNT(*) FROM kb_document_index WHERE status = 'indexed'"_s).toInt() == 3;
    }));
    EXPECT_EQ(documentsFound({}), (QStringList{u"Middle"_s, u"Newest"_s, u"Oldest"_s}));
    // All three texts contain "harbour", so only the selection can have kept the other two out.
    EXPECT_EQ(documentsFound({ids.first()}), (QStringList{u"Oldest"_s}));
    backend::KnowledgeIndexer indexer(database, backend.server().context().workers);
    // The chunks were found a moment ago, so it is the failed mark that takes the document out of
    // the search.
    indexer.fail(ids.at(1), u"gone"_s);
    EXPECT_EQ(documentsFound({}), (QStringList{u"Newest"_s, u"Oldest"_s})) << "a failed document is not searched";
}

} // namespace

namespace {

// A shell script in place of the PDF reader for one test; the real reader again afterwards.
class StandInPdfReader {
public:
    explicit StandInPdfReader(const QString &script, std::optional<std::chrono::milliseconds> maxTime = {})
    {
        // With "sh -c", the argument after the script becomes $0, so "reader" is only the name the
        // shell runs under. The PDF itself arrives on standard input.
        backend::rag::setPdfReaderCommand({u"/bin/sh"_s, {u"-c"_s, script, u"reader"_s}, maxTime});
    }
    ~StandInPdfReader() { backend::rag::setPdfReaderCommand({}); }
};

} // namespace

TEST(PdfReaderChild, WhatTheChildDoesIsWhatTheReadGives)
{
    using namespace std::chrono_literals;
    const auto pdf = backend_tests::pdfOf({u"Quarterly plan"_s});
    struct Case {
        const char *name;
        QString script;
        const char *error;  // empty: read
        QString text;
        backend::rag::PdfProblem problem = backend::rag::PdfProblem::none;
    };
    // The first letter a child writes says what follows: T the text, L the message of a limit, E
    // an encrypted file. "ulimit -v" reports in KB, so the 256 MB set below come back as 262144.
    // The sleep is started with exec, so that it takes the shell's place and is itself the process
    // that gets killed.
    const Case cases[] = {
        {"a child past its deadline is killed", u"exec sleep 30"_s, "Reading this PDF took too long, so it was not read."},
        {"a child that dies as the memory limit makes it", u"kill -KILL $$"_s,
         "Reading this PDF needed more memory than it may use, so it was not read."},
        {"the memory limit holds in the child", u"cat >/dev/null; printf T; ulimit -v"_s, "", u"262144"_s},
        {"a refusal is passed on", u"cat >/dev/null; printf 'LToo much.'"_s, "Too much."},
        {"an encrypted file", u"cat >/dev/null; printf E"_s, "", {}, backend::rag::PdfProblem::encrypted},
        {"the text it read", u"cat >/dev/null; printf 'TQuarterly plan'"_s, "", u"Quarterly plan"_s},
    };
    backend::rag::PdfLimits limits;
    limits.maxMemoryBytes = 256 * 1024 * 1024;
    for (const auto &c : cases) {
        // Only the sleeping child needs longer than 400 ms; the others end by themselves well
        // before.
        StandInPdfReader reader(c.script, 400ms);
        try {
            const auto read = backend::rag::readPdfApart(pdf, limits);
            // A read that comes back is right only for the cases without an error text.
            EXPECT_FALSE(*c.error) << c.name << ": read without the error";
            EXPECT_EQ(read.text.trimmed(), c.text) << c.name;
            EXPECT_EQ(read.problem, c.problem) << c.name;
        } catch (const backend::rag::PdfLimitError &error) {
            // Also fails for a case that should have been read, since its expected text is then
            // not the one thrown.
            EXPECT_STREQ(error.what(), c.error) << c.name;
        }
    }
    // And the real reader, this program in its reader mode.
    EXPECT_EQ(backend::rag::readPdfApart(pdf, limits).text, u"Quarterly plan"_s);
}

// A build links the program anew while it runs: its file is missing or half written for a while.
// The reader is still the running program. A copy of this test program runs this test again as
// the server, without its file.
TEST(PdfReaderChild, ReadsWhileTheProgramFileIsGone)
{
    // Set only for the copy started below. It tells that process to play the server, and so keeps
    // it from starting a copy of its own.
    constexpr char inCopy[] = "VANTREL_TEST_PROGRAM_FILE_GONE";
    const auto pdf = backend_tests::pdfOf({u"Quarterly plan"_s});
    if (qEnvironmentVariableIsSet(inCopy)) {
        // The file of a running program can be removed on Linux while the process goes on, so from
        // here on no reader can be started from that path.
        ASSERT_TRUE(QFile::remove(QCoreApplication::applicationFilePath()));
        EXPECT_EQ(backend::rag::readPdfApart(pdf).text, u"Quarterly plan"_s);
        return;
    }
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto copy = folder.filePath(u"copy"_s);
    // The copy is what deletes itself; the real test program is still needed for the other tests.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess server;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(inCopy), u"1"_s);
    server.setProcessEnvironment(environment);
    // Puts both output channels into one, so a failure in the copy is shown in full by the
    // messages below.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(copy, {u"--gtest_filter=PdfReaderChild.ReadsWhileTheProgramFileIsGone"_s});
    // Longer than Qt's default of 30 seconds, as a whole second test program has to start and read
    // a PDF.
    ASSERT_TRUE(server.waitForFinished(120'000));
    const auto output = server.readAll();
    EXPECT_EQ(server.exitCode(), 0) << output.constData();
    // A filter that matches no test also ends with exit code 0, so the output is checked for the
    // one that should have run.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

// While a child reads a PDF for one request, the server answers others; a child still reading at
// the deadline is killed and its request told so, on every route that reads a PDF.
TEST_F(HeavyWork, ThePdfReaderWorksApartAndIsStoppedAtItsDeadline)
{
    using namespace std::chrono_literals;
    const auto workspace = createWorkspace().toUtf8();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto fifo = folder.filePath(u"go"_s);
    const auto started = folder.filePath(u"started"_s);
    // Opening a named pipe for reading blocks until somebody opens it for writing. That holds the
    // reader for as long as the test wants, without any timing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto contract = [&](const QByteArray &pdf) {
        return multipart("deal.pdf", pdf, workspace).replace("name=\"file\"", "name=\"pdf_file\"");
    };
    const auto pdf = backend_tests::pdfOf({u"Payment is due within 30 days."_s});
    const auto multipartType = QByteArrayLiteral("multipart/form-data; boundary=heavy");
    struct Case {
        const char *name;
        QString path;
        QByteArray body;
    };
    const Case cases[] = {
        {"knowledge-base upload", u"/kb/documents/upload"_s, multipart("deal.pdf", pdf, workspace)},
        {"contract scan", u"/contract-scanner/analyze"_s, contract(pdf)},
    };
    QNetworkAccessManager network;
    for (const auto &c : cases) {
        // The file left by the previous case would end the wait below before the new child has
        // started.
        QFile::remove(started);
        // Reads the PDF, says so, and waits for the test before it answers.
        StandInPdfReader reader(u"cat >/dev/null; : > '%1'; read go < '%2'; printf 'TPayment is due within 30 days.'"_s.arg(started, fifo));
        QNetworkRequest request(QUrl(backend.baseUrl() + c.path));
        request.setRawHeader("Authorization", "Bearer " + user.idToken.toUtf8());
        request.setRawHeader("Content-Type", multipartType);
        std::unique_ptr<QNetworkReply> reply(network.post(request, c.body));
        // The file appears once the child has taken in the whole PDF, so from here on the request
        // depends on the child alone.
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(started) || reply->isFinished(); })) << c.name;
        ASSERT_FALSE(reply->isFinished()) << c.name << ": " << reply->readAll().toStdString();

        EXPECT_EQ(http.get(backend.baseUrl() + u"/health"_s).status, 200) << c.name;
        EXPECT_EQ(send("GET", u"/workspaces"_s).status, 200) << c.name;
        EXPECT_FALSE(reply->isFinished()) << c.name;

        QFile go(fifo);
        // This open waits in turn until the script has its end of the pipe open, so the word
        // cannot be written too early.
        ASSERT_TRUE(go.open(QIODevice::WriteOnly)) << c.name;
        // The newline is needed: the script's "read" returns at the end of a line.
        go.write("go\n");
        go.close();
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); })) << c.name;
        EXPECT_EQ(statusOf(*reply), 200) << c.name << ": " << reply->readAll().toStdString();
    }
    // Takes the same requests again with a child that never answers in time. No gate or pipe is
    // needed, as the deadline of 300 ms ends the wait.
    for (const auto &c : cases) {
        StandInPdfReader reader(u"cat >/dev/null; exec sleep 30"_s, 300ms);
        const auto answer = send("POST", c.path, c.body, multipartType);
        // The late PDF is answered as a request that could not be handled, with the same text on
        // both routes, and not as a server error.
        EXPECT_EQ(answer.status, 422) << c.name;
        EXPECT_EQ(answer.detail(), u"Reading this PDF took too long, so it was not read."_s) << c.name;
    }
}
