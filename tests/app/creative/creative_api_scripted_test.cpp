/*
 * Pins down how the ApiService creative calls treat awkward replies, by scripting what a local
 * server answers for a method and path and then reading back the requests it recorded. Generating,
 * auditing and exporting raise an error, worded by the reply's detail or by a fixed fallback. List
 * reads turn a failure into an empty list, and cancel and delete turn it into false. A reply has
 * to be scripted before the call that needs it, and scripting the same method and path again
 * replaces the earlier reply.
 */
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Path shared by the bio endpoints. It fixes workspace w-1 and linkedin, so calls must pass
// exactly these two values to reach the scripted answers.
const QString bioBase = u"/profile/w-1/linkedin"_s;

} // namespace

// Exact answers forced by the scripted server, for the error texts and fallbacks.
class CreativeApiScripted : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The bio job is followed for bioPollLimit periods: 20 s here, never reached.
        ApiService::setCreativeTimingForTesting(300ms, 20000ms / ApiService::bioPollLimit);
        JobFollower::setPollIntervalForTesting(1ms);
    }
    void TearDown() override
    {
        // Clearing the timings here also undoes the 2 ms period that the bio polling test sets
        // partway through.
        JobFollower::setPollIntervalForTesting(std::nullopt);
        ApiService::setCreativeTimingForTesting({}, {});
        BackendFixture::TearDown();
    }
    // Counts the recorded GET requests for exactly this job's path, which leaves out the generate
    // POST and the polls of other jobs. It sees what has reached the server, and that can lag
    // behind what the client has sent.
    qsizetype pollsOf(const QString &jobId) const
    {
        qsizetype count = 0;
        for (const auto &request : server.requests())
            count += request.method == "GET" && request.path == u"/jobs/"_s + jobId ? 1 : 0;
        return count;
    }
};

TEST_F(CreativeApiScripted, StoryboardFailuresAreRaisedNotFaked)
{
    server.answer("POST", u"/storyboard/generate"_s, ScriptedAnswer::json(500, R"({"detail":"Model overloaded"})"));
    EXPECT_EQ(errorOf(ApiService::generateStoryboard(u"9:16"_s, u"PAS"_s, u"slow"_s, u"bread"_s, std::nullopt, u"w-1"_s)),
              "Model overloaded");
    const auto sent = server.requests().last().jsonBody();
    EXPECT_EQ(sent.value(u"scene_count"_s).toInt(), 4);
    // A missing key would be undefined, not null, in Qt's JSON classes. The check therefore
    // demands that voice_id is sent, with an explicit null when no voice is given.
    EXPECT_TRUE(sent.value(u"voice_id"_s).isNull());

    // A 200 status is not enough: the body is an array where an object is needed, so the call
    // raises its fallback text.
    server.answer("POST", u"/storyboard/generate"_s, ScriptedAnswer::json(200, R"([1, 2])"));
    EXPECT_EQ(errorOf(ApiService::generateStoryboard(u"9:16"_s, u"PAS"_s, u"slow"_s, u"bread"_s, u"v-1"_s, u"w-1"_s)),
              "Failed to generate storyboard.");

    // An HTML body has no detail to quote, so the fixed text is raised and the page itself is not
    // shown to the user.
    server.answer("POST", u"/storyboard/regenerate-scene"_s, ScriptedAnswer::text(500, "<html>oops</html>"));
    EXPECT_EQ(errorOf(ApiService::regenerateStoryboardScene(u"9:16"_s, u"Old line"_s, u"Old prompt"_s, std::nullopt,
                                                            std::nullopt, u"Hook"_s, 1, u"bread"_s)),
              "Failed to regenerate this scene.");
    const auto scene = server.requests().last().jsonBody();
    // With neither a new line nor a new prompt given, prompt_override is still sent as null, and
    // target is "all".
    EXPECT_TRUE(scene.value(u"prompt_override"_s).isNull());
    EXPECT_EQ(scene.value(u"target"_s).toString(), u"all"_s);

    identity->setSignedOut();
    const auto before = server.requestCount();
    EXPECT_EQ(errorOf(ApiService::generateStoryboard(u"9:16"_s, u"PAS"_s, u"fast"_s, u"bread"_s, std::nullopt, u"w-1"_s)),
              "Not authenticated");
    // The count has not moved since sign-out, so the call failed before sending anything.
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(CreativeApiScripted, StoryboardUnreachableBackendRaises)
{
    // Nothing is expected to listen on port 1, so the call fails while connecting and there is no
    // HTTP status or body to take a message from. The test asks only for some text.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:1"_s);
    EXPECT_FALSE(errorOf(ApiService::generateStoryboard(u"9:16"_s, u"PAS"_s, u"fast"_s, u"bread"_s, std::nullopt,
                                                        u"w-1"_s)).empty());
}

TEST_F(CreativeApiScripted, BioPollingEndsAsTheJobDoes)
{
    const auto processing = ScriptedAnswer::json(200, R"({"status":"processing"})");
    server.answer("POST", bioBase + u"/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"j-1"})"));
    // The 503 stands between "processing" and "completed" to show that one failed poll does not
    // end the wait. The client keeps polling and returns the two options of the completed job.
    server.answerInTurn("GET", u"/jobs/j-1"_s,
                        {processing, ScriptedAnswer::json(503, "{}"),
                         ScriptedAnswer::json(200, R"({"status":"completed","meta":{"result":[{"id":"o-1","text":"A"},{"id":"o-2","text":"B"}]}})")});
    const auto options = runTask(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, u"Old"_s, std::nullopt));
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[1].value(u"text"_s).toString(), u"B"_s);
    // Three polls until the job ended, then one read of its record.
    EXPECT_EQ(pollsOf(u"j-1"_s), 4);
    // The first recorded request is the generate POST; the polls can start only after its reply
    // has named the job.
    const auto sent = server.requests().first().jsonBody();
    EXPECT_TRUE(sent.value(u"extra_notes"_s).isNull());
    EXPECT_EQ(sent.value(u"current_bio"_s).toString(), u"Old"_s);

    server.answer("POST", bioBase + u"/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"j-2"})"));
    // The status "done" counts as success just like "completed". A result that is plain text
    // instead of a list becomes a single option, which takes the job's id, j-2, as its own.
    server.answer("GET", u"/jobs/j-2"_s, ScriptedAnswer::json(200, R"({"status":"done","meta":{"result":"Just one"}})"));
    const auto single = runTask(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, std::nullopt, std::nullopt));
    ASSERT_EQ(single.size(), 1);
    EXPECT_EQ(single[0].value(u"id"_s).toString(), u"j-2"_s);
    EXPECT_EQ(single[0].value(u"text"_s).toString(), u"Just one"_s);

    struct Case {
        const char *name;
        QByteArray job;
        std::string error;
    };
    // The job's own meta.error wins when there is one; otherwise the fixed text is raised.
    const Case failures[] = {
        {"failed without meta", R"({"status":"failed"})", "Bio generation failed."},
        {"failed with its error", R"({"status":"failed","meta":{"error":"Quota reached"}})", "Quota reached"},
    };
    for (const auto &c : failures) {
        server.answer("POST", bioBase + u"/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"j-3"})"));
        server.answer("GET", u"/jobs/j-3"_s, ScriptedAnswer::json(200, c.job));
        EXPECT_EQ(errorOf(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, std::nullopt, std::nullopt)), c.error)
            << c.name;
    }

    // A job that never ends is given up at the wait limit, and its polling stops with it.
    ApiService::setCreativeTimingForTesting(300ms, 2ms);
    server.answer("POST", bioBase + u"/generate"_s, ScriptedAnswer::json(200, R"({"job_id":"j-4"})"));
    // The status never changes, so only the limit of bioPollLimit periods, now 2 ms each, can end
    // this call.
    server.answer("GET", u"/jobs/j-4"_s, ScriptedAnswer::json(200, R"({"status":"processing"})"));
    EXPECT_EQ(errorOf(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, std::nullopt, std::nullopt)),
              "Bio generation timed out. Please try again.");
    // Polls the client gave up on may still reach the server late: let those land first.
    qsizetype polled = pollsOf(u"j-4"_s);
    // Waits for three rounds in a row without a new poll. If the count starts at 7 and then reads
    // 8, 8, 8, 8, quiet goes 0, 1, 2, 3 and the loop ends. The cap of 100 rounds keeps polling
    // that never stops from hanging the test.
    for (int quiet = 0, round = 0; quiet < 3 && round < 100; ++round) {
        pump(30);
        const qsizetype now = pollsOf(u"j-4"_s);
        quiet = now == polled ? quiet + 1 : 0;
        polled = now;
    }
    // Gives a client that is still polling time to raise the count, which the next check would
    // catch.
    pump(50);
    EXPECT_EQ(pollsOf(u"j-4"_s), polled);
}

TEST_F(CreativeApiScripted, BioGenerationAnswersWithoutAJob)
{
    // An empty error means the call must succeed and return the given number of options. With an
    // error set, options is not looked at.
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        std::string error;
        qsizetype options;
    };
    // No job is scripted here, so each outcome comes from the POST reply alone. An empty object
    // gives an empty list, while an array is an error, because the reply has to be an object.
    const Case cases[] = {
        {"variants at once", ScriptedAnswer::json(200, R"({"variants":[{"text":"A"}]})"), {}, 1},
        {"neither job nor variants", ScriptedAnswer::json(200, R"({})"), {}, 0},
        {"no object", ScriptedAnswer::json(200, R"([])"), "Unexpected response format from bio generation.", 0},
        {"refused", ScriptedAnswer::json(403, R"({"detail":"Read only"})"), "Read only", 0},
        {"refused without detail", ScriptedAnswer::json(500, R"({})"), "Failed to generate bio options.", 0},
    };
    for (const auto &c : cases) {
        server.answer("POST", bioBase + u"/generate"_s, c.answer);
        if (c.error.empty())
            EXPECT_EQ(runTask(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, std::nullopt, std::nullopt)).size(),
                      c.options) << c.name;
        else
            EXPECT_EQ(errorOf(ApiService::generateProfileBios(u"w-1"_s, u"linkedin"_s, std::nullopt, std::nullopt)),
                      c.error) << c.name;
    }
}

TEST_F(CreativeApiScripted, ReadsDegradeAndActionsAnswerFalse)
{
    server.answer("GET", u"/jobs"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_TRUE(runTask(ApiService::getRenderJobs()).isEmpty());
    // Comparing the whole query list proves that limit=50 is sent and that no other parameter goes
    // with it.
    EXPECT_EQ(server.requests().last().queryItems(), (QList<std::pair<QString, QString>>{{u"limit"_s, u"50"_s}}));
    server.answer("POST", u"/jobs/j-9/cancel"_s, ScriptedAnswer::json(404, R"({"detail":"Job not found."})"));
    EXPECT_FALSE(runTask(ApiService::cancelRenderJob(u"j-9"_s)));
    server.answer("POST", u"/jobs/test-render"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_FALSE(runTask(ApiService::triggerTestRender(u"t"_s)).has_value());
    server.answer("DELETE", u"/voice/clones/v-1"_s, ScriptedAnswer::json(404, "{}"));
    EXPECT_FALSE(runTask(ApiService::deleteClonedVoice(u"v-1"_s)));
    // The reply is a 200 with valid JSON, but a bare array is not the shape this read accepts, so
    // the history comes back empty instead of raising.
    server.answer("GET", bioBase + u"/history"_s, ScriptedAnswer::json(200, R"([{"text":"A"}])"));
    EXPECT_TRUE(runTask(ApiService::getProfileBioHistory(u"w-1"_s, u"linkedin"_s)).isEmpty());
    EXPECT_TRUE(runTask(ApiService::getPipelineRecipes()).isEmpty());   // undeclared: 404
    // This path and the voice list below have no scripted answer either, so they get the same 404
    // as the recipes.
    EXPECT_TRUE(runTask(ApiService::getBRollTimelines(u"w-1"_s)).isEmpty());
    EXPECT_TRUE(runTask(ApiService::listClonedVoices()).isEmpty());

    server.answer("GET", bioBase + u"/audit"_s, ScriptedAnswer::json(200, R"([1])"));
    EXPECT_EQ(errorOf(ApiService::auditProfile(u"w-1"_s, u"linkedin"_s)), "Failed to audit this profile.");
    // The slash in the id t/1 has to travel as %2F; sent as it is, it would split the id into two
    // path segments.
    server.answer("POST", u"/b-roll/timeline/t%2F1/export-edl"_s, ScriptedAnswer::json(500, "{}"));
    EXPECT_EQ(errorOf(ApiService::exportBRollEdl(u"t/1"_s)), "Failed to export timeline EDL.");
}

TEST_F(CreativeApiScripted, BriefPipelineBodyAndErrors)
{
    // An array is not an error for this call, unlike for storyboards and bios: the result is just
    // an empty object.
    server.answer("POST", u"/pipeline/brief"_s, ScriptedAnswer::json(200, R"([])"));
    EXPECT_TRUE(runTask(ApiService::runBriefPipeline({u"x"_s}, u"Launch"_s, u""_s)).isEmpty());
    auto sent = server.requests().last().jsonBody();
    // An empty workspace id is left out of the body altogether, not sent as an empty string.
    EXPECT_FALSE(sent.contains(u"workspace_id"_s));
    EXPECT_EQ(sent.value(u"target_platforms"_s).toArray(), QJsonArray{u"x"_s});
    runTask(ApiService::runBriefPipeline({}, u"Launch"_s, u"w-1"_s));
    EXPECT_EQ(server.requests().last().jsonBody().value(u"workspace_id"_s).toString(), u"w-1"_s);

    struct Case {
        const char *name;
        ScriptedAnswer answer;
        std::string error;
    };
    // Only a detail that is plain text is shown as it stands. A list or a non-JSON page gives the
    // fixed text with the HTTP status added, so a 502 page ends in "(502).".
    const Case cases[] = {
        {"text detail", ScriptedAnswer::json(422, R"({"detail":"Brief too short"})"), "Brief too short"},
        {"list detail", ScriptedAnswer::json(422, R"({"detail":[{"msg":"x"}]})"), "Creative brief synthesis failed (422)."},
        {"html page", ScriptedAnswer::text(502, "<html>bad gateway</html>"), "Creative brief synthesis failed (502)."},
    };
    for (const auto &c : cases) {
        server.answer("POST", u"/pipeline/brief"_s, c.answer);
        EXPECT_EQ(errorOf(ApiService::runBriefPipeline({}, u"Launch"_s, std::nullopt)), c.error) << c.name;
    }
    // The server accepts the request but does not reply, so the call has to give up by itself and
    // raise an error, or the test would not end.
    server.answer("POST", u"/pipeline/brief"_s, ScriptedAnswer::never());
    EXPECT_FALSE(errorOf(ApiService::runBriefPipeline({}, u"Launch"_s, std::nullopt)).empty());
}
