/*
 * Runs the ApiService creative calls end to end against a backend living in the test process, from
 * storyboards and render jobs to profile bios. The fixture makes a workspace before each test, and
 * tests pass its id to calls that work on one. Jobs on the server advance with a clock that the
 * tests move by hand, while the client polls in real time, so a test waiting for a job has to move
 * that clock itself. Refusals are checked by the exact text, or the start of it, that errorOf
 * returns.
 */
#include "app/api/api_fixtures.h"

#include "Services/Backend/job_follower.h"
#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;
using api_tests::LiveBackend;

// Every creative pipeline operation against the in-process backend.
class CreativeApiLive : public LiveBackend {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because createWorkspace below already needs the
        // running backend.
        LiveBackend::SetUp();
        // The second value is the period between bio polls. Dividing 30000 ms by the poll limit
        // keeps the whole wait at about 30 s, whatever that limit is.
        ApiService::setCreativeTimingForTesting({}, 30000ms / ApiService::bioPollLimit);
        JobFollower::setPollIntervalForTesting(10ms);
        const QJsonObject body{{u"name"_s, u"Sunrise"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s},
                               {u"niche"_s, u"sourdough"_s}};
        workspace = runTask(ApiService::createWorkspace(body));
    }
    void TearDown() override
    {
        // Both overrides are set through static calls and outlive this fixture object. Left in
        // place, they would carry the short timings into the next test of the process.
        JobFollower::setPollIntervalForTesting(std::nullopt);
        ApiService::setCreativeTimingForTesting({}, {});
        // Tests here move the clock forward by 30 s or 60 s, so it is put back while the backend
        // can still be reached.
        backend.server().clock().reset();
        LiveBackend::TearDown();
    }
    // Id returned by createWorkspace in SetUp. GoogleTest builds a new fixture object per test, so
    // no test sees another's id.
    QString workspace;
};

TEST_F(CreativeApiLive, StoryboardAndScene)
{
    const auto board = runTask(
        ApiService::generateStoryboard(u"16:9"_s, u"AIDA"_s, u"fast"_s, u"cold proofing"_s, std::nullopt, workspace));
    EXPECT_TRUE(board.value(u"storyboard_id"_s).toString().startsWith(u"sb_"_s));
    // No count is passed above: four is the scene_count that the client itself puts in the
    // request.
    EXPECT_EQ(board.value(u"scenes"_s).toArray().size(), 4);
    EXPECT_EQ(board.value(u"aspect_ratio"_s).toString(), u"16:9"_s);

    // The old narration and prompt go ahead of the new ones. The checks expect the new pair back,
    // so swapped arguments would show up as "Old line" or "Old prompt".
    const auto scene = runTask(ApiService::regenerateStoryboardScene(u"16:9"_s, u"Old line"_s, u"Old prompt"_s,
                                                                     u"New line"_s, u"New prompt"_s, u"Hook"_s, 1,
                                                                     u"cold proofing"_s));
    EXPECT_EQ(scene.value(u"visual_prompt"_s).toString(), u"New prompt"_s);
    EXPECT_EQ(scene.value(u"narration"_s).toString(), u"New line"_s);
    EXPECT_EQ(scene.value(u"scene_id"_s).toInt(), 1);
    EXPECT_FALSE(scene.value(u"visual_url"_s).toString().isEmpty());

    EXPECT_EQ(errorOf(ApiService::generateStoryboard(u"16:9"_s, u"AIDA"_s, u"fast"_s, u""_s, std::nullopt, workspace)),
              "topic is required.");
}

TEST_F(CreativeApiLive, ShortsFactoryAndTheRenderQueue)
{
    EXPECT_FALSE(runTask(ApiService::getPipelineRecipes()).isEmpty());
    const auto started = runTask(ApiService::runShortsFactory(false, 30, u"standard"_s, u"tiktok"_s, u"playful"_s,
                                                              u"starter care"_s, workspace));
    const auto jobId = started.value(u"job_id"_s).toString();
    ASSERT_FALSE(jobId.isEmpty());
    const auto test = runTask(ApiService::triggerTestRender(u"Queue check"_s));
    // Must stop the test on failure, since the optional is dereferenced right below.
    ASSERT_TRUE(test.has_value());
    const auto testId = test->value(u"job"_s).toObject().value(u"id"_s).toString();

    auto jobs = runTask(ApiService::getRenderJobs());
    // The two jobs are the shorts job and the test render. The newest comes first, so first() is
    // the test render and last() the shorts job.
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs.first().value(u"id"_s).toString(), testId);
    EXPECT_TRUE(runTask(ApiService::cancelRenderJob(testId)));
    // A job can be cancelled once; the repeat answers false instead of raising an error.
    EXPECT_FALSE(runTask(ApiService::cancelRenderJob(testId)));

    // The shorts job finishes on its own once the server's clock has passed its stages.
    backend.server().clock().advance(60s);
    // Moving the clock does not finish the job on the spot. Waiting until the engine counts no
    // running job makes the list read next show final states.
    ASSERT_TRUE(waitUntil([&] { return backend.server().context().jobs.runningCount() == 0; }));
    jobs = runTask(ApiService::getRenderJobs());
    EXPECT_EQ(jobs.first().value(u"status"_s).toString(), u"cancelled"_s);
    EXPECT_EQ(jobs.last().value(u"status"_s).toString(), u"completed"_s);

    EXPECT_EQ(errorOf(ApiService::runShortsFactory(false, 30, {}, u"tiktok"_s, {}, u"x"_s, u"no-such-workspace"_s)),
              "Workspace not found.");
}

TEST_F(CreativeApiLive, BRollTimelineAndExport)
{
    // Three sentences of about one dynamic cut each, so three cuts.
    const QString script = u"Feed the starter twice a day for a week. Wait for bubbles to cover the whole "
                           "surface. Bake the loaf in a hot oven until golden."_s;
    const auto assembled = runTask(ApiService::assembleBRoll(u"9:16"_s, u"dynamic"_s, script, workspace));
    const auto timeline = assembled.value(u"timeline"_s).toObject();
    EXPECT_EQ(timeline.value(u"scenes"_s).toArray().size(), 3);
    const auto exported = runTask(ApiService::exportBRollEdl(timeline.value(u"id"_s).toString()));
    EXPECT_TRUE(exported.value(u"edl"_s).toString().contains(u"FCM: NON-DROP FRAME"_s));
    EXPECT_TRUE(exported.value(u"fcpxml"_s).toString().contains(u"<fcpxml"_s));
    EXPECT_FALSE(exported.value(u"filename_premiere_xml"_s).toString().isEmpty());
    // The workspace is new, so the one timeline is the one assembled above, and exporting it has
    // not added another.
    EXPECT_EQ(runTask(ApiService::getBRollTimelines(workspace)).size(), 1);
    EXPECT_EQ(errorOf(ApiService::exportBRollEdl(u"missing"_s)), "Timeline not found.");
}

TEST_F(CreativeApiLive, ClonedVoices)
{
    // The explicit length of 16 keeps the zero bytes. Without it the literal would be read as a C
    // string and end after five bytes, at the first zero.
    const QByteArray wav = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + QByteArray(32, '\0');
    const auto made = runTask(ApiService::cloneVoice(wav, u"Warm"_s, {}, u"Studio voice"_s));
    const auto voiceId = made.value(u"voice"_s).toObject().value(u"id"_s).toString();
    ASSERT_FALSE(voiceId.isEmpty());
    const auto voices = runTask(ApiService::listClonedVoices());
    ASSERT_EQ(voices.size(), 1);
    EXPECT_EQ(voices.first().value(u"name"_s).toString(), u"Studio voice"_s);
    EXPECT_TRUE(runTask(ApiService::deleteClonedVoice(voiceId)));
    // The voice is already gone, so the second delete answers false.
    EXPECT_FALSE(runTask(ApiService::deleteClonedVoice(voiceId)));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with this text. Its ending is left open.
    EXPECT_EQ(errorOf(ApiService::cloneVoice("plain text", {}, u"a.mp3"_s, u"Bad"_s)).rfind("The voice sample must be", 0),
              0u);
}

TEST_F(CreativeApiLive, BriefPipeline)
{
    const auto brief = runTask(ApiService::runBriefPipeline({u"linkedin"_s, u"tiktok"_s}, u"Launch our rye loaf."_s, workspace));
    const auto packages = brief.value(u"packages"_s).toArray();
    ASSERT_EQ(packages.size(), 2);
    // Packages follow the order of the requested platforms, so index 1 is the second one asked
    // for.
    EXPECT_EQ(packages[1].toObject().value(u"platform"_s).toString(), u"tiktok"_s);
    EXPECT_FALSE(runTask(ApiService::runBriefPipeline({}, u"Launch"_s, std::nullopt)).isEmpty());
}

TEST_F(CreativeApiLive, ProfileBiosFromAuditToApply)
{
    const auto saved = runTask(ApiService::submitManualProfile(workspace, u"linkedin"_s, QJsonObject{{u"bio"_s, u"We bake."_s}}));
    // Saving by hand answers the new audit itself.
    EXPECT_EQ(saved.value(u"fields"_s).toObject().value(u"bio"_s).toString(), u"We bake."_s);
    EXPECT_TRUE(saved.value(u"capability"_s).isObject());
    const auto audit = runTask(ApiService::auditProfile(workspace, u"linkedin"_s));
    EXPECT_EQ(audit.value(u"fields"_s).toObject().value(u"bio"_s).toString(), u"We bake."_s);

    // The job finishes once the server's clock has passed its stages.
    QTimer::singleShot(50ms, [this] { backend.server().clock().advance(30s); });
    // The call returns only when the job has ended, so the clock is moved by a timer that fires
    // while runTask is waiting. The job does not exist before this request, which is why the clock
    // is not simply advanced ahead of it.
    const auto options = runTask(ApiService::generateProfileBios(workspace, u"linkedin"_s, u"We bake."_s, u"Family run"_s));
    ASSERT_EQ(options.size(), 3);
    EXPECT_TRUE(options.first().value(u"text"_s).toString().contains(u"Family run"_s));

    const auto history = runTask(ApiService::getProfileBioHistory(workspace, u"linkedin"_s));
    EXPECT_EQ(history.size(), 3);
    // The live profile is never written: the user pastes the bio and confirms, and only then
    // is it recorded.
    const auto offered = runTask(ApiService::applyProfileBio(workspace, u"linkedin"_s, false,
                                                             options[1].value(u"text"_s).toString(),
                                                             options[1].value(u"id"_s).toString()));
    // Compared as a JSON value because toBool() would also give false for a missing key.
    EXPECT_EQ(offered.value(u"applied"_s), QJsonValue(false));
    EXPECT_FALSE(offered.value(u"edit_url"_s).toString().isEmpty());
    EXPECT_EQ(offered.value(u"audit"_s).toObject().value(u"fields"_s).toObject().value(u"bio"_s).toString(), u"We bake."_s);
    // Only the confirmation flag differs from the call before: with false the audit kept "We
    // bake.", with true it shows the chosen option.
    const auto applied = runTask(ApiService::applyProfileBio(workspace, u"linkedin"_s, true,
                                                             options[1].value(u"text"_s).toString(),
                                                             options[1].value(u"id"_s).toString()));
    EXPECT_FALSE(applied.value(u"message"_s).toString().isEmpty());
    EXPECT_EQ(applied.value(u"audit"_s).toObject().value(u"fields"_s).toObject().value(u"bio"_s),
              options[1].value(u"text"_s));
    EXPECT_EQ(errorOf(ApiService::applyProfileBio(workspace, u"linkedin"_s, false, u""_s, std::nullopt)),
              "text is required.");
}
