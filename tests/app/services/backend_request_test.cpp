/*
 * Exercises the HTTP layer that the backend clients share: choosing a token, building headers,
 * encoding bodies and addresses, enforcing time limits and turning answers into values or
 * AppError. A test describes a Request, sendNow or failureOf runs it on the event loop, and the
 * scripted server keeps what arrived so that the exact bytes and headers can be compared. Failures
 * found before sending are paired with a request count of zero. Error texts and decoding are also
 * tested on hand-made Answer values without a server. The last part runs this same program as a
 * child process to watch its network threads at exit.
 */
#include "Services/Backend/backend_request.h"
#include "Services/Integrations/stock_images_service.h"
#include "services_fixture.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using namespace testing_support;
using backend_request::Answer;
using backend_request::HeaderSet;
using backend_request::Request;
using backend_request::TokenSource;

namespace {

// An operation written the way the clients write theirs: success is exactly 200.
QCoro::Task<QString> createWorkspaceLike(QJsonObject body)
{
    // The request is a local of the coroutine and the body a by-value parameter, so both live in
    // its frame while it is suspended in send().
    const Request request{.method = "POST", .path = u"/workspaces/create"_s, .body = body};
    const auto answer = co_await backend_request::send(request);
    if (answer.status != 200)
        throw AppError(supabase_service::_errorFrom(answer, u"Failed to create workspace."_s));
    co_return answer.textAt(u"id"_s);
}

// Sends on the event loop until the answer is there (the argument lives until it returns).
Answer sendNow(const Request &request, std::chrono::milliseconds limit = 10s)
{
    // The limit belongs to the test, not to the request: when it runs out the result is
    // TaskTimedOut, whereas the request's own time-out raises RequestTimeout.
    return runTask(backend_request::send(request), limit);
}

// Returns the text of the error the request ends with. Callers may pass a temporary, since the
// task has run to its end before this returns.
QString failureOf(const Request &request)
{
    return QString::fromStdString(errorOf(backend_request::send(request)));
}

} // namespace

// Adds nothing to the fixture, which supplies the scripted server and the fake identity; the class
// gives the suite its name.
class BackendRequest : public BackendFixture {};

// --- tokens ---------------------------------------------------------------------------------

TEST_F(BackendRequest, StrictTokenSignedOutRaisesBeforeAnyTraffic)
{
    identity->setSignedOut();
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));

    EXPECT_EQ(failureOf({.path = u"/workspaces"_s}), u"Not authenticated"_s);
    EXPECT_EQ(server.requestCount(), 0);
    // Being signed out is noticed without asking the client for a token at all.
    EXPECT_EQ(identity->idTokenCalls(), 0);
    EXPECT_EQ(errorOf(session_service::_getToken()), "Not authenticated");
}

TEST_F(BackendRequest, LenientTokenSignedOutSendsBearerWithNothingAfterTheBlank)
{
    identity->setSignedOut();
    server.answer("GET", u"/notion/status"_s, ScriptedAnswer::json(401, R"({"detail":"Unauthorized"})"));

    const Answer answer = sendNow(
        {.path = u"/notion/status"_s, .query = {{u"workspace_id"_s, u"w1"_s}}, .token = TokenSource::Lenient,
         .headers = HeaderSet::Plain});

    // The 401 comes back as an ordinary answer: a status alone does not make send() throw, and
    // judging it is left to the operation, as createWorkspaceLike does.
    EXPECT_EQ(answer.status, 401);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].header("Authorization"), QByteArray("Bearer "));
    // The lenient getter yields an empty text where the strict one raises, which is how the header
    // ends right after the blank.
    EXPECT_EQ(runTask(StockImagesService::_getToken()), QString());
}

TEST_F(BackendRequest, TokenIsFetchedForEveryRequestAndAGivenTokenSkipsTheIdentityClient)
{
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, "[]"));
    sendNow({.path = u"/projects"_s});
    // Replaces the fixture's "token-1" between two otherwise equal requests, so a token cached by
    // the request layer would show up in the second header.
    identity->setToken(u"token-2"_s);
    sendNow({.path = u"/projects"_s});
    sendNow({.path = u"/projects"_s, .givenToken = u"kept-token"_s});

    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests()[0].header("Authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(server.requests()[1].header("Authorization"), QByteArray("Bearer token-2"));
    EXPECT_EQ(server.requests()[2].header("Authorization"), QByteArray("Bearer kept-token"));
    // Three requests but two fetches: the one with a given token never asked.
    EXPECT_EQ(identity->idTokenCalls(), 2);
    EXPECT_EQ(identity->forcedRefreshCalls(), 0);
}

TEST_F(BackendRequest, IdentityFailureReachesTheCallerAsAppError)
{
    identity->failTokenWith(engine::IdentityError(u"network-request-failed"_s, u"The network is down."_s));
    // Caught by type, not just compared by text, because callers handle AppError; the identity
    // client's wording has to come through unchanged.
    try {
        sendNow({.path = u"/projects"_s});
        FAIL() << "expected an error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), u"The network is down."_s);
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(BackendRequestNoIdentity, MissingIdentityClientCountsAsSignedOut)
{
    // A plain test without the fixture, which would register a fake identity. With the engine
    // emptied there is no client to find, and both getters behave as they do for a signed-out
    // user.
    engine::Engine::instance().reset();
    EXPECT_EQ(errorOf(session_service::_getToken()), "Not authenticated");
    EXPECT_EQ(runTask(StockImagesService::_getToken()), QString());
}

// --- headers per client family ------------------------------------------------------------

struct HeaderCase {
    const char *family;
    Request request;
    bool incognito;
    bool optOut;
    // Names with the exact values expected; other headers in the request are not checked unless
    // listed in absent.
    QList<std::pair<QByteArray, QByteArray>> present;
    // Headers that must not be sent at all, which is stricter than having an empty value.
    QList<QByteArray> absent;
};

TEST_F(BackendRequest, HeadersPerClientFamilyFollowThePrivacySwitches)
{
    // The smallest upload that counts as user content, shared by the two multipart cases.
    const backend_request::MultipartBody upload{.files = {{.field = u"file"_s, .bytes = "x", .fileName = u"a.txt"_s}}};
    // The default header set follows the switches when it carries a token, even without a body.
    // The plain set and token-free requests follow them only when there is a body: with both
    // switches on, a plain GET carries neither privacy header, while a plain POST with an empty
    // JSON object carries both. A switch that is off leaves its header out instead of sending a
    // "false".
    const QList<HeaderCase> cases = {
        {"common, both on", {.method = "POST", .path = u"/r"_s, .body = QJsonObject{}}, true, true,
         {{"authorization", "Bearer token-1"}, {"content-type", "application/json"}, {"x-incognito-mode", "true"},
          {"x-ai-data-retention", "none"}},
         {}},
        {"common, defaults", {.method = "POST", .path = u"/r"_s}, false, true,
         {{"x-ai-data-retention", "none"}}, {"x-incognito-mode"}},
        {"common, both off", {.path = u"/r"_s}, false, false,
         {{"authorization", "Bearer token-1"}, {"content-type", "application/json"}},
         {"x-incognito-mode", "x-ai-data-retention"}},
        {"plain (knowledge base, sessions, sharing, jobs)", {.path = u"/r"_s, .headers = HeaderSet::Plain}, true, true,
         {{"authorization", "Bearer token-1"}, {"content-type", "application/json"}},
         {"x-incognito-mode", "x-ai-data-retention"}},
        {"integration, lenient", {.path = u"/r"_s, .token = TokenSource::Lenient, .headers = HeaderSet::Plain}, true,
         true, {{"authorization", "Bearer token-1"}, {"content-type", "application/json"}},
         {"x-incognito-mode", "x-ai-data-retention"}},
        {"plain with the user's content", {.method = "POST", .path = u"/r"_s, .body = QJsonObject{},
                                           .headers = HeaderSet::Plain},
         true, true,
         {{"authorization", "Bearer token-1"}, {"x-incognito-mode", "true"}, {"x-ai-data-retention", "none"}}, {}},
        {"multipart upload", {.method = "POST", .path = u"/r"_s, .multipart = upload}, true, true,
         {{"authorization", "Bearer token-1"}, {"x-incognito-mode", "true"}, {"x-ai-data-retention", "none"}}, {}},
        {"multipart upload, both off", {.method = "POST", .path = u"/r"_s, .multipart = upload}, false, false,
         {{"authorization", "Bearer token-1"}}, {"x-incognito-mode", "x-ai-data-retention"}},
        {"token-free with the user's content", {.method = "POST", .path = u"/r"_s, .body = QJsonObject{},
                                                .token = TokenSource::None},
         true, false, {{"x-incognito-mode", "true"}}, {"authorization", "x-ai-data-retention"}},
        {"token-free", {.method = "POST", .path = u"/r"_s, .token = TokenSource::None}, true, true,
         {{"content-type", "application/json"}}, {"authorization", "x-incognito-mode", "x-ai-data-retention"}},
        {"extra headers", {.path = u"/r"_s, .token = TokenSource::None, .extraHeaders = {{"X-App-Version", "1.0"}}},
         false, false, {{"x-app-version", "1.0"}}, {"authorization"}},
    };
    server.answer("GET", u"/r"_s, ScriptedAnswer::json(200, "{}"));
    server.answer("POST", u"/r"_s, ScriptedAnswer::json(200, "{}"));
    for (const HeaderCase &c : cases) {
        // The setters are coroutines and are run to their end first, since the headers are built
        // from the switches at sending time.
        runTask(StudioPrivacyService::instance().setIncognitoMode(c.incognito));
        runTask(StudioPrivacyService::instance().setAiTrainingOptOut(c.optOut));
        // Makes index 0 below belong to this case; the assertion on the count then guards that
        // access.
        server.clearRequests();
        sendNow(c.request);
        ASSERT_EQ(server.requestCount(), 1) << c.family;
        const ReceivedRequest &got = server.requests()[0];
        for (const auto &[name, value] : c.present)
            EXPECT_EQ(got.header(name), value) << c.family << ": " << name.constData();
        for (const QByteArray &name : c.absent)
            EXPECT_FALSE(got.hasHeader(name)) << c.family << ": " << name.constData();
    }
}

TEST_F(BackendRequest, CommonHeadersReadTheSwitchesWhenBuilt)
{
    auto &privacy = StudioPrivacyService::instance();
    runTask(privacy.setIncognitoMode(true));
    // A finished list, not a live view: turning the switch off afterwards does not change it, so a
    // list kept for later would carry old settings.
    const auto before = supabase_service::_headers(u"t"_s);
    runTask(privacy.setIncognitoMode(false));
    const auto after = supabase_service::_headers(u"t"_s);

    const std::pair<QByteArray, QByteArray> incognito{"x-incognito-mode", "true"};
    EXPECT_TRUE(before.contains(incognito));
    EXPECT_FALSE(after.contains(incognito));
    // Compared as a whole, so an additional header or another order fails as well. This list is
    // the same whatever the switches say.
    EXPECT_EQ(session_service::_authHeaders(u"t"_s),
              (backend_request::HeaderList{{"Authorization", "Bearer t"}, {"Content-Type", "application/json"}}));
}

TEST_F(BackendRequest, CommonHeadersTakeTheSwitchesFromTheInstalledSourceOnly)
{
    using backend_request::PrivacySwitches;
    // The fixture made the privacy service, whose source is back in place when the test ends.
    struct KeptSource {
        // Installing a source returns the one it replaces, so this line both removes the service's
        // source and keeps it. The destructor puts it back even when an assertion leaves the test
        // early.
        backend_request::PrivacySource source = backend_request::setPrivacySource(nullptr);
        ~KeptSource() { backend_request::setPrivacySource(source); }
    } kept;
    // Without a source in place beforehand, the comparison below would prove nothing about
    // removing it.
    ASSERT_TRUE(kept.source);
    const backend_request::HeaderList plain = session_service::_authHeaders(u"t"_s);
    // The service's default opt-out would add the retention header; without a source nothing does.
    EXPECT_TRUE(StudioPrivacyService::instance().aiTrainingOptOut());
    // The service still says opt-out, yet no header appears: the header code asks the installed
    // source and does not go to the service by itself.
    EXPECT_EQ(supabase_service::_headers(u"t"_s), plain);

    // Sets one switch and leaves the other at its default of off, so exactly one header is
    // appended after the two common ones. The second source does the same for the other switch.
    backend_request::setPrivacySource([] { return PrivacySwitches{.incognitoMode = true}; });
    EXPECT_EQ(supabase_service::_headers(u"t"_s),
              (plain + backend_request::HeaderList{{"x-incognito-mode", "true"}}));
    backend_request::setPrivacySource([] { return PrivacySwitches{.aiTrainingOptOut = true}; });
    EXPECT_EQ(supabase_service::_headers(u"t"_s),
              (plain + backend_request::HeaderList{{"x-ai-data-retention", "none"}}));
}

TEST_F(BackendRequest, HeaderValueWithALineBreakIsRefusedBeforeSending)
{
    // In HTTP a line break ends a header, so this one value would arrive as two headers.
    const QString message = failureOf(
        {.path = u"/r"_s, .token = TokenSource::None, .extraHeaders = {{"X-Note", "a\r\nX-Evil: 1"}}});
    EXPECT_TRUE(message.contains(u"Invalid request header"_s)) << message.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

// --- bodies ---------------------------------------------------------------------------------

TEST_F(BackendRequest, JsonBodyIsSentCompactAndGetCarriesNone)
{
    server.answer("POST", u"/workspaces/create"_s, ScriptedAnswer::json(200, R"({"id":"w-9"})"));
    server.answer("GET", u"/workspaces"_s, ScriptedAnswer::json(200, "[]"));
    server.answer("POST", u"/empty"_s, ScriptedAnswer::json(200, "{}"));

    // The umlaut checks that text survives the trip as UTF-8, and the nested array that numbers
    // stay numbers.
    EXPECT_EQ(runTask(createWorkspaceLike({{u"name"_s, u"Brand Ü"_s}, {u"links"_s, QJsonArray{1, 2}}})), u"w-9"_s);
    sendNow({.path = u"/workspaces"_s});
    // A POST without a body sends zero bytes, not an empty JSON object.
    sendNow({.method = "POST", .path = u"/empty"_s});

    ASSERT_EQ(server.requestCount(), 3);
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(QJsonDocument::fromJson(server.requests()[0].body).object(),
              (QJsonObject{{u"name"_s, u"Brand Ü"_s}, {u"links"_s, QJsonArray{1, 2}}}));
    // Looks at the raw bytes, because parsing hides spacing. The values sent contain neither of
    // these pairs, so a match could only come from formatting.
    EXPECT_FALSE(server.requests()[0].body.contains(": ") || server.requests()[0].body.contains(", "));
    EXPECT_TRUE(server.requests()[1].body.isEmpty());
    EXPECT_TRUE(server.requests()[2].body.isEmpty());
}

TEST_F(BackendRequest, MultipartCarriesFieldsAndFilesWithSafeFileNames)
{
    server.answer("POST", u"/kb/documents/upload"_s, ScriptedAnswer::json(200, R"({"id":"d1"})"));
    sendNow(
        {.method = "POST",
         .path = u"/kb/documents/upload"_s,
         .multipart = backend_request::MultipartBody{
             .fields = {{u"workspace_id"_s, u"w1"_s}},
             .files = {{.field = u"file"_s, .bytes = "PNGDATA", .fileName = u"my \"logo\"\r\n.png"_s,
                        .contentType = u"image/png"_s}}}});

    ASSERT_EQ(server.requestCount(), 1);
    const ReceivedRequest &got = server.requests()[0];
    // Only the prefix is compared, since the boundary that follows is not fixed by the test.
    EXPECT_TRUE(got.header("content-type").startsWith("multipart/form-data; boundary="));
    // The empty line separates the part's headers from its value, and the line break after the
    // value belongs to the next boundary.
    EXPECT_TRUE(got.body.contains("form-data; name=\"workspace_id\"\r\n\r\nw1\r\n"));
    // Quotes and line breaks would end the quoted name or the header line, so they become %22, %0D
    // and %0A. The ordinary blank in the name stays.
    EXPECT_TRUE(got.body.contains("form-data; name=\"file\"; filename=\"my %22logo%22%0D%0A.png\""));
    EXPECT_TRUE(got.body.contains("Content-Type: image/png\r\n\r\nPNGDATA\r\n"));
}

TEST_F(BackendRequest, FilePartIsReadFromItsFileWhileSentWithUploadProgress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"clip.mp4"_s);
    // 307,200 bytes. The six bytes replaced next keep that size and mark the start, so a body that
    // begins at the wrong offset does not match.
    QByteArray video(300 * 1024, 'v');
    video.replace(0, 6, "MP4HDR");
    {
        // The inner block closes the file, which flushes it, before the request opens it by its
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(video);
    }
    server.answer("POST", u"/captions/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    Request request{.method = "POST",
                    .path = u"/captions/generate"_s,
                    .multipart = backend_request::MultipartBody{
                        .files = {{.field = u"video"_s, .fileName = u"clip.mp4"_s, .contentType = u"video/mp4"_s,
                                   .filePath = path}}}};
    qint64 sent = 0, total = 0;
    // Captures locals by reference, which is fine because sendNow returns only after the task has
    // ended. Each call overwrites the last, leaving the final progress values.
    request.onUploadProgress = [&](qint64 done, qint64 all) {
        sent = done;
        total = all;
    };
    EXPECT_EQ(sendNow(request).textAt(u"job_id"_s), u"j1"_s);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains(QByteArray("Content-Type: video/mp4\r\n\r\n" + video + "\r\n")));
    // The total covers the whole multipart body, boundaries and part headers included, so it is
    // larger than the file alone.
    EXPECT_GT(total, video.size());
    EXPECT_EQ(sent, total);

    // A file that cannot be read stops the request before anything is sent.
    request.multipart->files[0].filePath = dir.filePath(u"gone.mp4"_s);
    // Drops the successful upload from the record; otherwise the zero below could not hold.
    server.clearRequests();
    EXPECT_TRUE(failureOf(request).contains(u"could not be read"_s));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BackendRequest, InactivityLimitEndsAStalledTransferButNotASlowOne)
{
    server.answer("POST", u"/voiceover/generate"_s, ScriptedAnswer::never());
    Request stalled{.method = "POST", .path = u"/voiceover/generate"_s};
    // Limits the silence on the connection, not the length of the exchange. With no byte ever
    // arriving it runs out, and the error type differs from that of an overall time-out.
    stalled.inactivity = 100ms;
    EXPECT_THROW(sendNow(stalled), backend_request::RequestStalled);

    // Each piece comes well within the limit, the whole answer after it. The limit leaves room
    // for the pauses of a busy machine, whose event loop may hold a piece back for a while.
    QList<QByteArray> pieces{"{\"a\":1"};
    // With the first and last piece this makes 24, sent 25 ms apart: roughly 575 ms in total
    // against a limit of 500 ms. An inactivity limit wrongly applied to the whole answer would
    // therefore fire. Blanks before the closing brace are valid JSON, so the padding does not
    // change the parsed object.
    for (int i = 0; i < 22; ++i)
        pieces << " ";
    pieces << "}";
    server.answer("POST", u"/music/suggest"_s, ScriptedAnswer::trickle(200, pieces, 25ms, "application/json"));
    Request slow{.method = "POST", .path = u"/music/suggest"_s};
    slow.inactivity = 500ms;
    EXPECT_EQ(sendNow(slow).object().value("a"_L1).toInt(), 1);
}

TEST_F(BackendRequest, LinkIsFetchedAsGivenWithoutAnyHeader)
{
    server.answer("GET", u"/files/out.png"_s, ScriptedAnswer::text(200, "PNG", "image/png"));
    Request request;
    // A link is a complete address with its own query, used in place of path and base URL. The
    // token source is left at its default, yet no token goes out.
    request.link = QUrl(server.baseUrl() + u"/files/out.png?sig=abc"_s);
    const Answer answer = sendNow(request);
    EXPECT_TRUE(answer.isImage());
    EXPECT_EQ(answer.body, QByteArray("PNG"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(server.requests()[0].hasHeader("authorization"));
    // The opt-out is on by default, so this header would be there if the common set were applied
    // to links.
    EXPECT_FALSE(server.requests()[0].hasHeader("x-ai-data-retention"));

    // A link with another scheme than the web's is refused, so a link in an answer cannot make the
    // app read a local file.
    request.link = QUrl(u"file:///etc/passwd"_s);
    EXPECT_EQ(failureOf(request), u"The result link is not a web address."_s);
}

TEST_F(BackendRequest, UnparsableMediaTypeRaisesBeforeAnythingIsSent)
{
    // "image png" has a blank where the slash between type and subtype belongs.
    const QString message = failureOf(
        {.method = "POST",
         .path = u"/workspaces/w1/logo"_s,
         .multipart = backend_request::MultipartBody{
             .files = {{.field = u"file"_s, .bytes = "x", .fileName = u"a.png"_s, .contentType = u"image png"_s}}}});
    EXPECT_TRUE(message.contains(u"Invalid media type"_s)) << message.toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

// --- status and error text ------------------------------------------------------------------

TEST_F(BackendRequest, StatusOtherThan200FailsA200OnlyOperation)
{
    // One answer for each call, in this order. The 201 is a success in HTTP but not for this
    // operation, and having no detail it gives the fallback text; the 400 supplies its own text;
    // the HTML page is not JSON and gives the fallback again.
    server.answerInTurn("POST", u"/workspaces/create"_s,
                        {ScriptedAnswer::json(201, R"({"id":"w-1"})"),
                         ScriptedAnswer::json(400, R"({"detail":"Name is taken"})"),
                         ScriptedAnswer::text(502, "<html><body>Bad gateway</body></html>", "text/html")});
    EXPECT_EQ(errorOf(createWorkspaceLike({})), "Failed to create workspace.");
    EXPECT_EQ(errorOf(createWorkspaceLike({})), "Name is taken");
    EXPECT_EQ(errorOf(createWorkspaceLike({})), "Failed to create workspace.");
}

TEST(ErrorFrom, DetailForms)
{
    struct Case {
        const char *name;
        QByteArray body;
        QString expected;
    };
    const QString fallback = u"Fallback."_s;
    // A text is used as it stands. Other values are written out with unquoted keys and texts, so
    // {"code":"quota","limit":3} becomes {code: quota, limit: 3}, and whole numbers have no
    // decimal part. A null or absent detail, or a body that is not a JSON object, gives the
    // fallback, while false and an empty list count as real details.
    const Case cases[] = {
        {"text", R"({"detail":"Workspace not found"})", u"Workspace not found"_s},
        {"whole number", R"({"detail":404})", u"404"_s},
        {"fraction", R"({"detail":1.5})", u"1.5"_s},
        {"boolean", R"({"detail":false})", u"false"_s},
        {"list of one object", R"({"detail":[{"loc":["body","name"],"msg":"field required","type":"missing"}]})",
         u"[{loc: [body, name], msg: field required, type: missing}]"_s},
        {"list with null and number", R"({"detail":[1,null,"a"]})", u"[1, null, a]"_s},
        {"empty list", R"({"detail":[]})", u"[]"_s},
        {"object", R"({"detail":{"code":"quota","limit":3}})", u"{code: quota, limit: 3}"_s},
        {"nested", R"({"detail":{"errors":["a","b"]}})", u"{errors: [a, b]}"_s},
        {"null detail", R"({"detail":null})", fallback},
        {"object without detail", R"({"message":"nope"})", fallback},
        {"JSON list", R"([{"detail":"x"}])", fallback},
        {"HTML page", "<!DOCTYPE html><html><body>Server Error</body></html>", fallback},
        {"empty body", "", fallback},
        {"JSON scalar", "\"just text\"", fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(supabase_service::_errorFrom(Answer{.status = 400, .body = c.body}, fallback), c.expected) << c.name;
}

// --- decoding -------------------------------------------------------------------------------

TEST(AnswerDecoding, MalformedSuccessBodiesRaise)
{
    // Only AppError counts as raising. Another exception type passes through and fails the test,
    // since callers are expected to handle just this one.
    auto raises = [](auto decode) {
        try {
            decode();
        } catch (const AppError &) {
            return true;
        }
        return false;
    };
    const Answer list{.status = 200, .body = R"([{"id":"a"},{"id":"b"}])"};
    const Answer mixedList{.status = 200, .body = R"([{"id":"a"},3])"};
    // One key for each outcome below: a proper list, a number where a list or text is asked for,
    // and a null.
    const Answer object{.status = 200, .body = R"({"documents":[{"id":"d"}],"id":7,"none":null})"};
    const Answer broken{.status = 200, .body = R"({"id":)"};
    const Answer html{.status = 200, .body = "<html></html>"};

    EXPECT_EQ(list.list().size(), 2);
    EXPECT_TRUE(raises([&] { return list.object(); }));
    // One element that is not an object spoils the whole list; it is not skipped.
    EXPECT_TRUE(raises([&] { return mixedList.list(); }));
    EXPECT_EQ(object.listUnder(u"documents"_s).size(), 1);
    // An absent key and a null both read as an empty list, but a value of another type raises, as
    // "id" with its number does below.
    EXPECT_TRUE(object.listUnder(u"absent"_s).isEmpty());
    EXPECT_TRUE(object.listUnder(u"none"_s).isEmpty());
    EXPECT_TRUE(raises([&] { return object.listUnder(u"id"_s); }));
    EXPECT_TRUE(raises([&] { return object.textAt(u"id"_s); })); // a number where a text belongs
    EXPECT_TRUE(raises([&] { return object.list(); }));
    EXPECT_TRUE(raises([&] { return broken.object(); }));
    EXPECT_TRUE(raises([&] { return html.json(); }));
    // The forgiving variant: where object() raises, on a page that is not JSON or on a list, this
    // one yields an empty object.
    EXPECT_TRUE(html.objectOrEmpty().isEmpty());
    EXPECT_TRUE(list.objectOrEmpty().isEmpty());
    EXPECT_EQ(object.objectOrEmpty().value("id"_L1).toInt(), 7);
}

// --- addresses ------------------------------------------------------------------------------

TEST_F(BackendRequest, PathSegmentsAndQueryValuesFromDataArePercentEncoded)
{
    // The encoded first value contains "%2" itself, in "%2F" and "%23". Both placeholders
    // therefore have to be filled in one pass; filling them one after the other would put the
    // second value inside the first. The percent sign in the data becomes %25, so "x y%2" ends as
    // "x%20y%252".
    const QString path = backend_request::path(u"/workspaces/%1/cadences/%2"_s, u"a/b?c#d"_s, u"x y%2"_s);
    EXPECT_EQ(path, u"/workspaces/a%2Fb%3Fc%23d/cadences/x%20y%252"_s);

    // Registered under the encoded path, so a decoded slash or question mark on the way would miss
    // this answer and the status would not be 200.
    server.answer("GET", path, ScriptedAnswer::json(200, "{}"));
    const Answer answer = sendNow(
        {.path = path, .query = {{u"workspace_id"_s, u"w&x=1"_s}, {u"query"_s, u"café au lait?"_s}}});

    EXPECT_EQ(answer.status, 200);
    ASSERT_EQ(server.requestCount(), 1);
    const ReceivedRequest &got = server.requests()[0];
    EXPECT_EQ(got.path, path);
    // The "&" and "=" inside a value are encoded, or the server would see an additional parameter.
    // A blank is %20 rather than "+", and "é" is its two UTF-8 bytes, C3 A9. The pairs come in the
    // order given.
    EXPECT_EQ(got.rawQuery, u"workspace_id=w%26x%3D1&query=caf%C3%A9%20au%20lait%3F"_s);
    EXPECT_EQ(got.queryItems(), (QList<std::pair<QString, QString>>{{u"workspace_id"_s, u"w&x=1"_s},
                                                                     {u"query"_s, u"café au lait?"_s}}));
}

TEST_F(BackendRequest, UrlJoinsBasePathAndQuery)
{
    EXPECT_EQ(backend_request::url(u"/projects"_s).toString(), QString(server.baseUrl() + u"/projects"_s));
    EXPECT_EQ(backend_request::url(u"/generations"_s, {{u"type"_s, u"script"_s}}).toString(),
              QString(server.baseUrl() + u"/generations?type=script"_s));
}

// --- time-outs and transport failures -------------------------------------------------------

TEST_F(BackendRequest, TimeOutBoundsTheCompleteAnswerNotTheGapsBetweenPieces)
{
    // Every piece comes well within the limit, but the whole answer does not.
    server.answer("POST", u"/social-posts/generate"_s,
                  ScriptedAnswer::trickle(200, {"{\"te", "xt\":", "\"hel", "lo\"}"}, 60ms, "application/json"));
    // Four pieces 60 ms apart need at least 180 ms, past the limit of 150 ms, although no single
    // gap comes near it. A timer restarted by each piece would let this request succeed.
    const Request slow{.method = "POST", .path = u"/social-posts/generate"_s, .timeout = 150ms};
    try {
        sendNow(slow);
        FAIL() << "expected a time-out";
    } catch (const backend_request::RequestTimeout &error) {
        EXPECT_EQ(error.message(), u"The request timed out."_s);
    }

    // The same request with more time succeeds, which shows that the limit, not the answer, caused
    // the failure above.
    Request patient = slow;
    patient.timeout = 2s;
    EXPECT_EQ(sendNow(patient).object().value("text"_L1).toString(), u"hello"_s);
}

TEST_F(BackendRequest, AnswerThatNeverComesTimesOutAndOtherwiseWaits)
{
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::never());
    // The request's 100 ms run out long before the test's own limit of ten seconds, so the error
    // seen is the request's.
    EXPECT_THROW(sendNow({.method = "POST", .path = u"/projects/create"_s, .timeout = 100ms}),
                 backend_request::RequestTimeout);
    // Without a time-out of its own the request is still waiting when the test gives up.
    EXPECT_THROW(sendNow({.method = "POST", .path = u"/projects/create"_s}, 300ms), TaskTimedOut);
}

TEST_F(BackendRequest, RefusedConnectionIsATransportError)
{
    // Port 0 lets the system pick a free port. Once the probe is closed nobody listens there, so a
    // connection to it is refused at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(port));

    try {
        // The time-out is a backstop: a connection that hangs instead of being refused ends as
        // RequestTimeout, which fails the test in its own handler.
        sendNow({.path = u"/workspaces"_s, .timeout = 5s});
        FAIL() << "expected a transport error";
    } catch (const backend_request::RequestTimeout &) {
        FAIL() << "a refusal is not a time-out";
    } catch (const AppError &error) {
        EXPECT_FALSE(error.message().isEmpty());
    }
}

namespace {

// Set only in the child's environment; it tells the child test to do its work instead of skipping.
constexpr char kTeardownChildVariable[] = "VANTREL_TEST_NETWORK_TEARDOWN_CHILD";
// Written by the child and searched for by the parent. It ends in a blank, so the count follows
// directly.
constexpr char kTeardownReport[] = "network-threads-at-teardown ";

// The connection threads of network access managers are named so; the kernel keeps 15 bytes.
int connectionThreads()
{
    int count = 0;
    // On Linux this directory holds one entry for each thread of the process, with the thread's
    // name in its "comm" file.
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        // A thread may end between the listing and this line; its file then cannot be opened and
        // it is not counted. The name ends in a line break, hence the trimming.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QNetworkAccessM")
            ++count;
    }
    return count;
}

// Added before any manager exists, so it runs after the app's own clean-up, just before the
// application object stops delivering events. A joined thread has left its event loop but may
// still be on its way out of the system for a moment; one left running stays.
void reportConnectionThreads()
{
    QElapsedTimer waited;
    waited.start();
    int left = connectionThreads();
    // Polls for up to five seconds, so a thread on its way out does not count as left over, while
    // one that keeps running is reported instead of hanging the process.
    while (left > 0 && waited.elapsed() < 5000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        left = connectionThreads();
    }
    std::printf("%s%d\n", kTeardownReport, left);
    // Flushed right away so that the line reaches the parent even if the rest of the shutdown
    // crashes.
    std::fflush(stdout);
}

} // namespace

// A process ends with answers still awaited on the shared manager and on a manager of its own
// (as an event stream's is, when its deferred deletion never ran). Their connection threads
// deliver events through the application object, so they must have stopped before its
// destructor takes it apart; one left running crashed test processes now and then as they ended.
TEST(NetworkTeardown, ConnectionThreadsStopBeforeTheApplicationGoes)
{
    // Starts from the parent's environment so that library paths and platform settings still apply
    // in the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kTeardownChildVariable), u"1"_s);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Runs this same executable with a filter that selects the one child test, because the end of
    // a process cannot be observed from inside it.
    child.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=NetworkTeardownChild.EndsWithAnswersInFlight"_s});
    ASSERT_TRUE(child.waitForFinished(60'000)) << child.errorString().toStdString();
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // A crash shows in the exit status and a failed check in the exit code. Neither reveals a
    // skipped test, which also exits with 0, so the line reporting one passed test is required as
    // well.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(u"[  PASSED  ] 1 test"_s)) << output.toStdString();
    // The count is printed without leading zeros, so a 0 directly after the prefix can only mean
    // that no thread was left.
    EXPECT_TRUE(output.contains(QString::fromLatin1(kTeardownReport) + u'0')) << output.toStdString();
}

TEST(NetworkTeardownChild, EndsWithAnswersInFlight)
{
    // In an ordinary run of the suite the variable is not set and the test skips itself.
    if (!qEnvironmentVariableIsSet(kTeardownChildVariable))
        GTEST_SKIP() << "run by NetworkTeardown.ConnectionThreadsStopBeforeTheApplicationGoes";
    // Qt runs these routines in reverse order of their registration, so this has to come before
    // the first request creates a manager.
    qAddPostRoutine(reportConnectionThreads);
    ScriptedServer server;
    server.answer("GET", u"/hangs"_s, ScriptedAnswer::never());
    const QUrl hangs(QString(server.baseUrl() + u"/hangs"_s));
    const engine::HttpExchange::Request shared{.url = hangs};
    backend_request::start(shared);
    // Its own channel gives this request a separate manager, so there is a second connection
    // thread besides the shared one.
    const engine::HttpExchange::Request own{.url = hangs, .channel = engine::HttpExchange::Channel::Own};
    backend_request::start(own);
    // Waits until both requests have reached the server, so both connections are really open. The
    // thread count that follows makes a later zero meaningful: it shows that the threads existed
    // and were recognised by name.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 2; }));
    EXPECT_GE(connectionThreads(), 2);
}
