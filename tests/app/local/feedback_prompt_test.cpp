/*
 * Checks when the app asks for feedback, and when it sends the feedback email request, as
 * generations are counted. Tests record generations one by one, then look at the prompt state, the
 * stored count and the requests that reached the scripted server.
 */
#include "local_fixture.h"
#include "support/task_runner.h"

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class FeedbackCadence : public LocalFixture {
protected:
    void SetUp() override
    {
        LocalFixture::SetUp();
        server.answer("POST", u"/send-feedback-email"_s, ScriptedAnswer::json(200, "{}"));
    }
    bool shown() { return FeedbackPromptService::shouldShowNotifier().value(); }
    void generate(int times = 1)
    {
        // Each recording finishes before the next starts, so the counts rise in a known order.
        for (int i = 0; i < times; ++i)
            runTask(FeedbackPromptService::recordGeneration());
    }
    qsizetype feedbackEmails()
    {
        qsizetype count = 0;
        // Adds one for each matching path, so other requests to the server don't affect the
        // result.
        for (const auto &request : server.requests())
            count += request.path == u"/send-feedback-email"_s;
        return count;
    }
};

} // namespace

TEST_F(FeedbackCadence, FirstGenerationThenEveryFifthAfterAnAnswer)
{
    generate();
    EXPECT_TRUE(shown());
    runTask(FeedbackPromptService::dismiss(false));
    EXPECT_FALSE(shown());
    // The answer came at count 1, so counts 2 to 5 stay quiet and count 6, the fifth after it,
    // asks again.
    generate(4);
    EXPECT_FALSE(shown());
    generate();
    EXPECT_TRUE(shown());
    EXPECT_EQ(store().intValue(FeedbackPromptService::generationCountKey, 0), 6);
}

TEST_F(FeedbackCadence, ThirdGenerationAsksForTheEmailOnce)
{
    identity->signInAs(u"user-1"_s, u"token-1"_s);
    generate(5);
    // The wait allows for a request that arrives after the recordings have returned. Five
    // generations pass the third, yet one email is expected.
    ASSERT_TRUE(waitUntil([&] { return feedbackEmails() == 1; }));
    EXPECT_EQ(feedbackEmails(), 1);
}

TEST_F(FeedbackCadence, OptOutAndSharingStopCountingAcrossRuns)
{
    for (const bool shareInstead : {false, true}) {
        // Both the stored and the in-memory state must go, or the first round's opt-out would
        // carry over into the second.
        store().clear();
        FeedbackPromptService::resetForTesting();
        generate();
        if (shareInstead)
            runTask(FeedbackPromptService::markShared());
        else
            runTask(FeedbackPromptService::dismiss(true));
        FeedbackPromptService::resetForTesting();   // a restart
        // Ten more generations leave the count at 1, since counting itself stops and not just the
        // prompt.
        generate(10);
        EXPECT_FALSE(shown()) << shareInstead;
        EXPECT_EQ(store().intValue(FeedbackPromptService::generationCountKey, 0), 1) << shareInstead;
    }
}

TEST_F(FeedbackCadence, SignedOutSkipsTheEmailAndKeepsCounting)
{
    // The fixture starts signed in, so this test has to sign out explicitly.
    identity->setSignedOut();
    generate(3);
    EXPECT_EQ(store().intValue(FeedbackPromptService::generationCountKey, 0), 3);
    EXPECT_EQ(feedbackEmails(), 0);
}
