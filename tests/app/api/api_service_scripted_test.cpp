/*
 * Runs the API client against a scripted local server and checks what it sends, when it tries
 * again, which error text comes out and what the insights service files. A test sets an answer for
 * a method and path, runs the call with runTask or takes its error text with errorOf, then reads
 * the requests the server received. The client calls return their result and leave the record list
 * alone; records appear through the insights service, which is handed the same input. That service
 * and the long time-out are shared by the whole process, so the fixture sets both before a test
 * and resets them after it.
 */
#include "Services/Api/api_service.h"
#include "Services/State/studio_insights_service.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The insights service turns this body into a record: project_name comes back as the title "Reel"
// and content_type as the tool "reel".
const QJsonObject projectBody{{u"project_name"_s, u"Reel"_s}, {u"content_type"_s, u"reel"_s}};

} // namespace

// Answers forced by the scripted server; the long time-out is cut to keep tests quick, but kept
// long enough that an answer given at once still beats it on a starved machine.
class ApiServiceScripted : public BackendFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first and TearDown undoes the three steps in reverse, so the
        // resets run while the backend fixture is still up.
        BackendFixture::SetUp();
        StudioInsightsService::instance().resetForTesting();
        ApiService::setLongTimeoutForTesting(1s);
    }
    void TearDown() override
    {
        ApiService::setLongTimeoutForTesting({});
        StudioInsightsService::instance().resetForTesting();
        BackendFixture::TearDown();
    }
};

// The first request is left hanging until the one-second limit, the second gets p-1. Both must
// carry the same key, so that a backend which did act on the first can recognise the second as the
// same creation and not make two projects.
TEST_F(ApiServiceScripted, CreateProjectRetriesAfterTimeOutWithTheSameIdempotencyKey)
{
    server.answerInTurn("POST", u"/projects/create"_s,
                        {ScriptedAnswer::never(), ScriptedAnswer::json(200, R"({"id":"p-1"})")});
    EXPECT_EQ(runTask(ApiService::createProject(projectBody)), u"p-1"_s);
    // Asserted, not just expected, because the lines below index requests 0 and 1.
    ASSERT_EQ(server.requestCount(), 2);
    const auto key = server.requests().at(0).header("Idempotency-Key");
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(server.requests().at(1).header("Idempotency-Key"), key);
    // One token fetch serves both attempts; the retry doesn't ask the identity provider again.
    EXPECT_EQ(identity->idTokenCalls(), 1);
    EXPECT_TRUE(StudioInsightsService::instance().records().isEmpty());  // the client files nothing

    // Through the studio's save the retried creation is filed once, under the backend's id.
    server.clearRequests();
    // The earlier pair of answers has been used up, so the hanging answer and the good one are
    // queued again for the second run.
    server.answerInTurn("POST", u"/projects/create"_s,
                        {ScriptedAnswer::never(), ScriptedAnswer::json(200, R"({"id":"p-1"})")});
    EXPECT_EQ(runTask(StudioInsightsService::instance().createAndRecordProject(projectBody)), u"p-1"_s);
    EXPECT_EQ(server.requestCount(), 2);
    const auto &records = StudioInsightsService::instance().records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.at(0).value(u"id"_s).toString(), u"p-1"_s);
    EXPECT_EQ(records.at(0).value(u"title"_s).toString(), u"Reel"_s);
    EXPECT_EQ(records.at(0).value(u"tool"_s).toString(), u"reel"_s);

    server.clearRequests();
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::json(200, R"({"id":"p-2"})"));
    runTask(ApiService::createProject(projectBody));
    EXPECT_NE(server.requests().at(0).header("Idempotency-Key"), key);  // one key per call
}

// Tells apart the failures that are tried again from those that are final: a time-out and a
// success without a usable id cost two requests, while a status such as 500 is reported after one.
TEST_F(ApiServiceScripted, CreateProjectFailureMessages)
{
    // This answer stays in force for both attempts, so the time-out text appears only after the
    // second limit has passed, with 2 requests counted.
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::never());
    EXPECT_EQ(errorOf(ApiService::createProject(projectBody)),
              "The server is taking too long to respond. It may be starting up \u2014 please try "
              "again in a few seconds.");
    EXPECT_EQ(server.requestCount(), 2);

    server.clearRequests();
    // A 500 is a real answer, so there is no second attempt. The plain text body follows the
    // status in the message.
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::text(500, "boom"));
    EXPECT_EQ(errorOf(ApiService::createProject(projectBody)), "Server error (500): boom");
    EXPECT_EQ(server.requestCount(), 1);
    // A JSON refusal shows the server's message, not its JSON.
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::json(422, R"({"detail":"A project needs a name."})"));
    EXPECT_EQ(errorOf(StudioInsightsService::instance().createAndRecordProject(projectBody)),
              "Server error (422): A project needs a name.");

    server.clearRequests();
    // The id here is the number 7, not a string. The client doesn't accept it as a created
    // project: it tries once more, then gives the connection message, and the insights service
    // files nothing.
    server.answer("POST", u"/projects/create"_s, ScriptedAnswer::json(200, R"({"id":7})"));
    EXPECT_EQ(errorOf(StudioInsightsService::instance().createAndRecordProject(projectBody)),
              "Could not reach the server. Check your connection and try again.");
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_TRUE(StudioInsightsService::instance().records().isEmpty());

    // Listening without naming a port lets the system pick a free one; closing it again leaves an
    // address where a connection is refused. This step comes last because the base URL no longer
    // points at the scripted server afterwards.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(port));
    EXPECT_EQ(errorOf(ApiService::createProject(projectBody)),
              "Could not reach the server. Check your connection and try again.");
}

TEST_F(ApiServiceScripted, GeneratePostContentTimesOut)
{
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::never());
    EXPECT_FALSE(errorOf(ApiService::generatePostContent(u"x"_s, u"t"_s, u"w"_s)).empty());
    // An answer that is valid JSON but an array, not an object, gives an empty result and no
    // error.
    server.answer("POST", u"/social-posts/generate"_s, ScriptedAnswer::json(200, "[1]"));
    EXPECT_TRUE(runTask(ApiService::generatePostContent(u"x"_s, u"t"_s, u"w"_s)).isEmpty());
    const auto body = QJsonDocument::fromJson(server.requests().last().body).object();
    // Neither value was passed to the call, yet both are sent: wants_image as an explicit false
    // and answers as an object.
    EXPECT_EQ(body.value(u"wants_image"_s), QJsonValue(false));
    EXPECT_TRUE(body.value(u"answers"_s).isObject());
}

TEST_F(ApiServiceScripted, CsvImportErrorForms)
{
    // The workspace id is "w/1". Its slash must be sent as %2F, or the id would split into two
    // path segments and this scripted path wouldn't match.
    const auto path = u"/workspaces/w%2F1/social-posts/import-csv"_s;
    struct Case {
        ScriptedAnswer answer;
        std::string message;
    };
    // A list made up of strings is joined with line breaks, and a plain detail is shown as it is.
    // A body that isn't JSON gives the fixed text. One entry that isn't a string, the 3 in the
    // last case, makes the whole detail object print in its map form.
    const QList<Case> cases = {
        {ScriptedAnswer::json(422, R"({"detail":{"errors":["Row 2: a","Row 5: b"]}})"), "Row 2: a\nRow 5: b"},
        {ScriptedAnswer::json(400, R"({"detail":"Not a CSV file"})"), "Not a CSV file"},
        {ScriptedAnswer::text(502, "<html>Bad gateway</html>", "text/html"), "Failed to import CSV."},
        {ScriptedAnswer::json(422, R"({"detail":{"errors":["Row 2: a",3]}})"), "{errors: [Row 2: a, 3]}"},
    };
    for (const auto &c : cases) {
        server.answer("POST", path, c.answer);
        EXPECT_EQ(errorOf(ApiService::importSocialPostsCSV(u"w/1"_s, "a,b", u"f.csv"_s)), c.message);
    }
    const auto &sent = server.requests().last();
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_TRUE(sent.body.contains("filename=\"f.csv\""));
}

TEST_F(ApiServiceScripted, UploadAnswers)
{
    // A 200 isn't enough for an upload: with a path but no URL in the answer the call still
    // raises.
    server.answer("POST", u"/storage/upload-image"_s, ScriptedAnswer::json(200, R"({"path":"x"})"));
    EXPECT_EQ(errorOf(ApiService::uploadAdhocImage(u"a.png"_s, "x")), "Upload succeeded but no URL was returned.");
    server.answer("POST", u"/storage/upload-image"_s, ScriptedAnswer::text(413, "too big"));
    EXPECT_EQ(errorOf(ApiService::uploadAdhocImage(u"a.png"_s, "x")), "Image upload failed: too big");
    // The logo text names the status, 415 here, whereas the image text above gives only the
    // server's words.
    server.answer("POST", u"/workspaces/w/logo"_s, ScriptedAnswer::text(415, "nope"));
    EXPECT_EQ(errorOf(ApiService::uploadWorkspaceLogo("x", u"image/png"_s, u"a.png"_s, u"w"_s)),
              "Logo upload failed (415): nope");
    EXPECT_EQ(server.requests().last().headers.contains("x-incognito-mode"), false);
}

TEST_F(ApiServiceScripted, RequestShapes)
{
    server.answer("GET", u"/social-posts"_s, ScriptedAnswer::json(200, "[]"));
    runTask(ApiService::getSocialPosts(u"w1"_s));
    runTask(ApiService::getSocialPosts(u"w1"_s, u"draft"_s));
    using Items = QList<std::pair<QString, QString>>;
    // The lists are compared in order, so workspace_id has to come before status. An omitted
    // status is left out of the query, not sent empty.
    EXPECT_EQ(server.requests().at(0).queryItems(), (Items{{u"workspace_id"_s, u"w1"_s}}));
    EXPECT_EQ(server.requests().at(1).queryItems(),
              (Items{{u"workspace_id"_s, u"w1"_s}, {u"status"_s, u"draft"_s}}));

    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, "[]"));
    EXPECT_TRUE(runTask(ApiService::getProjects()).isEmpty());
    EXPECT_TRUE(server.requests().last().rawQuery.isEmpty());

    server.answer("POST", u"/social-posts/bulk"_s, ScriptedAnswer::json(200, "{}"));
    // The zone is 7200 seconds ahead of UTC, so 10:00 local must go out as 08:00. Only the start
    // of the text is compared, which leaves the fraction and the zone suffix open.
    const QDateTime local(QDate(2030, 1, 1), QTime(10, 0), QTimeZone(7200));
    runTask(ApiService::bulkSocialPostAction(u"reschedule"_s, {u"a"_s}, local));
    const auto bulk = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_TRUE(bulk.value(u"scheduled_at"_s).toString().startsWith(u"2030-01-01T08:00:00"_s));
    EXPECT_FALSE(bulk.contains(u"status"_s));

    // The same 404 is read in two ways: a missing workspace gives an empty object, while a missing
    // summary raises with the status in its text.
    server.answer("GET", u"/workspaces/w1"_s, ScriptedAnswer::json(404, R"({"detail":"x"})"));
    EXPECT_TRUE(runTask(ApiService::getWorkspace(u"w1"_s)).isEmpty());
    server.answer("GET", u"/workspaces/w1/summary"_s, ScriptedAnswer::json(404, "{}"));
    EXPECT_EQ(errorOf(ApiService::getWorkspaceSummary(u"w1"_s)), "Failed to load workspace summary (404).");
    // The server's "oops" doesn't reach the user; the update shows its fixed text.
    server.answer("PATCH", u"/social-posts/p1"_s, ScriptedAnswer::text(500, "oops"));
    EXPECT_EQ(errorOf(ApiService::updateSocialPost(u"p1"_s, {})), "Failed to update post.");
}

TEST_F(ApiServiceScripted, SaveGenerationTitlesWordsAndStatuses)
{
    auto &insights = StudioInsightsService::instance();
    server.answer("POST", u"/generations"_s, ScriptedAnswer::json(201, R"({"id":"g"})"));
    // Forty characters is the longest title kept whole, so the test saves one prompt of exactly 40
    // and one of 41.
    const QString forty(40, u'a');
    // Runs of spaces, tabs and blank lines count as one gap and the outer spaces count for
    // nothing, which makes three words.
    ApiService::GenerationToSave g{.type = u"script"_s, .prompt = forty,
                                   .result = u"  one \n\n two\t  three "_s};
    EXPECT_EQ(runTask(ApiService::saveGeneration(g)), u"g"_s);
    EXPECT_TRUE(insights.records().isEmpty());  // the client files nothing
    runTask(insights.saveAndRecordGeneration(g));
    g.prompt = forty + u'b';
    runTask(insights.saveAndRecordGeneration(g));
    const auto &records = insights.records();
    ASSERT_EQ(records.size(), 2);
    // The newest record comes first, so index 1 holds the first save with its 40 characters
    // untouched. Index 0 holds the 41-character prompt, cut to 40 with three dots added.
    EXPECT_EQ(records.at(1).value(u"title"_s).toString(), forty);
    EXPECT_EQ(records.at(0).value(u"title"_s).toString(), QString(forty + u"..."_s));
    EXPECT_EQ(records.at(0).value(u"words"_s).toInt(), 3);
    EXPECT_EQ(records.at(0).value(u"tool"_s).toString(), u"script"_s);
    EXPECT_EQ(records.at(0).value(u"id"_s).toString(), u"g"_s);
    const auto body = QJsonDocument::fromJson(server.requests().last().body).object();
    // The fallback "x" would show if language were missing or not a string, so this proves it is
    // sent as an empty string. The unset duration is left out altogether.
    EXPECT_EQ(body.value(u"language"_s).toString(u"x"_s), QString());
    EXPECT_FALSE(body.contains(u"duration"_s));

    // Taken without an id: filed under one of its own.
    server.answer("POST", u"/generations"_s, ScriptedAnswer::json(200, "{}"));
    // An empty string means saved but without an id; a failed save gives nullopt instead. The
    // insights service files a record for the first and none for the second.
    EXPECT_EQ(runTask(ApiService::saveGeneration(g)), QString());
    runTask(insights.saveAndRecordGeneration(g));
    ASSERT_EQ(insights.records().size(), 3);
    EXPECT_TRUE(insights.records().at(0).value(u"id"_s).toString().startsWith(u"gen_"_s));

    server.answer("POST", u"/generations"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_EQ(runTask(ApiService::saveGeneration(g)), std::nullopt);
    runTask(insights.saveAndRecordGeneration(g));  // no error, no record
    EXPECT_EQ(insights.records().size(), 3);

    // Incognito: nothing goes out and nothing is filed.
    server.answer("POST", u"/generations"_s, ScriptedAnswer::json(201, R"({"id":"g"})"));
    // The scripted answer is a success, so a save that slipped through would be both counted and
    // filed. The count is taken after the switch, which keeps any request the switch makes out of
    // the comparison.
    runTask(StudioPrivacyService::instance().setIncognitoMode(true));
    const int sent = server.requestCount();
    runTask(insights.saveAndRecordGeneration(g));
    EXPECT_EQ(server.requestCount(), sent);
    EXPECT_EQ(insights.records().size(), 3);
}

// The post, history and project lists: "none yet" reads as empty, a refusal raises with its reason, so
// no screen shows "nothing there" over a failure.
TEST_F(ApiServiceScripted, ListReadsTellNoneYetFromARefusal)
{
    // An error of "" stands for a refusal without a reason, where the list's own fallback text is
    // expected.
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        std::optional<std::string> error;   // none: an empty list
    };
    const Case cases[] = {
        {"an empty list", 200, "[]", std::nullopt},
        {"none yet", 404, R"({"detail":"Not Found"})", std::nullopt},
        {"a server error with its reason", 500, R"({"detail":"Database is locked"})", "Database is locked"},
        {"a server error without one", 503, "{}", ""},
        {"a refused right", 403, R"({"detail":"No access to this workspace."})", "No access to this workspace."},
    };
    struct Read {
        const char *path;
        std::string fallback;
        // A function and not a task, because every case needs a new request of its own.
        std::function<QCoro::Task<QList<QJsonObject>>()> call;
    };
    const Read reads[] = {
        {"/social-posts", "Failed to load posts.", [] { return ApiService::getSocialPosts(u"w1"_s); }},
        {"/projects", "Failed to load projects.", [] { return ApiService::getProjects(u"w1"_s); }},
        {"/generations", "Failed to load generations.", [] { return ApiService::getGenerations(u"script"_s); }},
    };
    for (const Read &read : reads) {
        for (const Case &c : cases) {
            server.answer("GET", QString::fromLatin1(read.path), ScriptedAnswer::json(c.status, c.body));
            if (!c.error) {
                EXPECT_TRUE(runTask(read.call()).isEmpty()) << read.path << ": " << c.name;
                continue;
            }
            // For /projects, the 503 with "{}" expects "Failed to load projects.", while the 500
            // expects "Database is locked".
            const std::string expected = c.error->empty() ? read.fallback : *c.error;
            EXPECT_EQ(errorOf(read.call()), expected) << read.path << ": " << c.name;
        }
        // One real entry must come through, which shows that the empty results above aren't just
        // what the reader returns for any answer.
        server.answer("GET", QString::fromLatin1(read.path), ScriptedAnswer::json(200, R"([{"id":"a"}])"));
        EXPECT_EQ(runTask(read.call()).size(), 1) << read.path;
    }

    // A backend that is down raises as well.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(closedPort()));
    EXPECT_FALSE(errorOf(ApiService::getProjects()).empty());
    EXPECT_FALSE(errorOf(ApiService::getGenerations(u"script"_s)).empty());
}
