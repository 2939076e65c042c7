/*
 * Drives the digital twin page through its widgets against scripted HTTP answers, from filled
 * fields to a queued, completed or failed training. Tests set the answer before they press start
 * and then wait for a status, because replies arrive through the event loop. A training answer can
 * carry a job to follow or a finished result, and both ways are covered. Where the order of job
 * updates matters, the job's stream is left hanging and the test hands updates to the page itself.
 */
#include "../media/media_fixture.h"
#include "Routes/page_registry.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/workspace_context_service.h"
#include "Studios/digital_twin_page.h"
#include "Studios/studio_pages.h"
#include "Studios/teleprompter_page.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/Layout/page_navigator.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class DigitalTwinTest : public media_testing::MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // The workspace context is a singleton that outlives each test, so it is reset before and
        // after; a workspace left active would change the id that the page sends.
        WorkspaceContextService::instance().resetForTesting();
        useScriptedBackend();
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        MediaTest::TearDown();
    }
    // With no id given, the page has to find a workspace by itself, which ends in "default" when
    // there is none.
    DigitalTwinPage *open(const QString &workspaceId = {})
    {
        return show(new DigitalTwinPage(workspaceId), QSize(900, 1000));
    }
    // The cast is unchecked and holds only while window is the page itself, as it is after open().
    DigitalTwinPage *page() const { return static_cast<DigitalTwinPage *>(window); }
    void start()
    {
        findByObjectName<GradientButton>(page(), u"startTrainingButton"_s)->click();
    }
    // Picks the bodies of the training requests out of everything sent, in sending order. The list
    // is built anew on each call, so a size read earlier does not grow by itself.
    QList<QJsonObject> trainings() const
    {
        QList<QJsonObject> sent;
        for (const auto &request : scripted->requests()) {
            if (request.path == u"/digital-twin/train"_s)
                sent.append(QJsonDocument::fromJson(request.body).object());
        }
        return sent;
    }
    void answerTraining(int status, const QByteArray &body)
    {
        scripted->answer("POST", u"/digital-twin/train"_s, ScriptedAnswer::json(status, body));
    }
    // Waits for the consent question and answers it with its accepting or cancelling button.
    void answerConsent(bool accept)
    {
        // The dialog is a top-level window, so it is looked for among the application's windows
        // and not below the page.
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto *widget : QApplication::topLevelWidgets()) {
                // Visibility matters when a test answers two questions in a row: a dialog already
                // closed may not be deleted yet and must not be taken for the new one.
                if (widget->objectName() == u"twinConsentDialog"_s && widget->isVisible())
                    dialog = qobject_cast<QDialog *>(widget);
            }
            return dialog != nullptr;
        }));
        findByObjectName<QPushButton>(dialog, accept ? u"questionAccept"_s : u"questionCancel"_s)->click();
    }
};

TEST(DigitalTwinProgress, RisesBy15FromAFloorOf25UpTo90)
{
    int progress = 25;
    QList<int> seen;
    for (int i = 0; i < 6; ++i)
        seen.append(progress = digital_twin::nextProgress(progress));
    // The step from 85 would reach 100 but stops at 90, and further steps stay there, so the bar
    // never looks finished before the job is.
    EXPECT_EQ(seen, (QList<int>{40, 55, 70, 85, 90, 90}));
    // From 0 a step of 15 would give 15, which is lifted to the floor of 25.
    EXPECT_EQ(digital_twin::nextProgress(0), 25);
    EXPECT_EQ(digital_twin::shortJobId(u"abcdefghijkl"_s), u"abcdefgh..."_s);
    EXPECT_TRUE(digital_twin::trainedLink().endsWith(u"/twin-trained"_s));
    // Guards the join of base address and path against a doubled slash.
    EXPECT_FALSE(digital_twin::trainedLink().contains(u"//twin"_s));
}

TEST_F(DigitalTwinTest, BlankOrInsecureProfilesSendNothing)
{
    open();
    // Spaces alone count as blank, so this must give the same message as empty fields.
    page()->twitterField()->setText(u"   "_s);
    start();
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Please provide at least one social handle or profile URL."_s);
    page()->linkedinField()->setText(u"http://www.linkedin.com/in/me"_s);
    start();
    EXPECT_EQ(currentVSnackBar(page())->message(), u"Profile links must start with https://."_s);
    // Gives a request sent by mistake time to arrive; without the wait the list could be empty
    // merely because it was read too early.
    pump(50);
    EXPECT_TRUE(trainings().isEmpty());
    EXPECT_EQ(page()->status(), _TwinJobStatus::idle);
}

TEST_F(DigitalTwinTest, SendsTrimmedProfilesAndFollowsTheJobToItsEnd)
{
    answerTraining(200, R"({"job_id": "job-12345678-abc"})");
    // The stream is refused, so the page has to fall back on reading the job itself. The first
    // read says processing, so it must read again to see the end.
    scripted->answer("GET", u"/jobs/job-12345678-abc/stream"_s, ScriptedAnswer::json(404, R"({"detail": "no"})"));
    scripted->answerInTurn("GET", u"/jobs/job-12345678-abc"_s,
                           {ScriptedAnswer::json(200, R"({"status": "processing"})"),
                            ScriptedAnswer::json(200, R"({"status": "completed", "result_url": null})")});
    open();
    page()->linkedinField()->setText(u"  https://www.linkedin.com/in/creator  "_s);
    start();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::completed; }));

    ASSERT_EQ(trainings().size(), 1);
    const auto body = trainings().first();
    // No page workspace, no active one, none listed: "default".
    EXPECT_EQ(body.value(u"workspace_id"_s).toString(), u"default"_s);
    EXPECT_EQ(body.value(u"twitter_handle"_s).toString(), u""_s);
    EXPECT_EQ(body.value(u"youtube_handle"_s).toString(), u""_s);
    EXPECT_EQ(body.value(u"linkedin_profile_url"_s).toString(), u"https://www.linkedin.com/in/creator"_s);
    const auto request = scripted->requests().first();
    EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    EXPECT_FALSE(request.hasHeader("X-Incognito-Mode"));

    // "completed" without a link ends with the fixed link.
    EXPECT_EQ(page()->resultUrl(), digital_twin::trainedLink());
    EXPECT_FALSE(page()->isFollowing());
    EXPECT_TRUE(isShown(findLabel(page(), u"Digital Twin Voice Active!"_s)));
    EXPECT_NE(findByObjectName<QWidget>(page(), u"resultLinkBox"_s), nullptr);
}

TEST_F(DigitalTwinTest, JobUpdatesMoveTheProgressCard)
{
    answerTraining(200, R"({"job_id": "job-abcdefghij"})");
    // A stream that never answers keeps the job open, so the status changes below come from the
    // test's own calls.
    scripted->answer("GET", u"/jobs/job-abcdefghij/stream"_s, ScriptedAnswer::never());
    open(u"ws-1"_s);
    page()->twitterField()->setText(u"@me"_s);
    start();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::queued; }));
    EXPECT_EQ(trainings().first().value(u"workspace_id"_s).toString(), u"ws-1"_s);
    EXPECT_TRUE(isShown(findLabel(page(), u"QUEUED"_s)));
    EXPECT_TRUE(isShown(findLabel(page(), u"Job ID: job-abcd..."_s)));
    EXPECT_EQ(findByObjectName<QProgressBar>(page(), u"trainingProgress"_s)->value(), 25);

    // The first processing update adds one step to the starting value: 25 + 15 = 40.
    page()->_onJobUpdate(u"processing"_s, std::nullopt, std::nullopt);
    EXPECT_TRUE(isShown(findLabel(page(), u"TRAINING IN PROGRESS"_s)));
    EXPECT_EQ(page()->progress(), 40);
    // A status the page does not know is shown as queued, and the progress stays at 40: it neither
    // advances nor falls back.
    page()->_onJobUpdate(u"unknown"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page()->status(), _TwinJobStatus::queued);
    EXPECT_EQ(page()->progressLabel(), u"Queued in worker pipeline..."_s);
    EXPECT_EQ(page()->progress(), 40);

    // A failure without a detail gets a fixed text, so the card is never left without a reason.
    page()->_onJobUpdate(u"failed"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page()->status(), _TwinJobStatus::failed);
    EXPECT_EQ(page()->errorDetail(), u"Training job failed during content embedding."_s);
    EXPECT_FALSE(page()->isFollowing());
    // A late update of the ended job changes nothing.
    page()->_onJobUpdate(u"done"_s, u"https://x.example/r"_s, std::nullopt);
    EXPECT_EQ(page()->status(), _TwinJobStatus::failed);
}

TEST_F(DigitalTwinTest, ACancelledJobEndsTheFollowing)
{
    answerTraining(200, R"({"job_id": "job-cancel-me"})");
    scripted->answer("GET", u"/jobs/job-cancel-me/stream"_s, ScriptedAnswer::never());
    open(u"ws-1"_s);
    page()->twitterField()->setText(u"@me"_s);
    start();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::queued; }));
    // The page shows a cancelled job as failed, and only the text tells the two apart.
    page()->_onJobUpdate(u"cancelled"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(page()->status(), _TwinJobStatus::failed);
    EXPECT_EQ(page()->errorDetail(), u"Training job was cancelled."_s);
    EXPECT_FALSE(page()->isFollowing());
}

TEST_F(DigitalTwinTest, FailuresShowTheDetailOrAFixedText)
{
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        QString shown;
    };
    // A detail in the answer is shown as it is. Where there is none, the user sees the HTTP status
    // or a general sentence, and the raw body stays out, which the "secret" check confirms.
    const Case cases[] = {
        {"detail", ScriptedAnswer::json(422, R"({"detail": "Handle not found."})"), u"Handle not found."_s},
        {"body not JSON", ScriptedAnswer::text(502, "<html>proxy secret=1</html>"),
         u"Failed to queue training (HTTP 502). Please try again."_s},
        {"neither job nor result", ScriptedAnswer::json(200, R"({"status": "ok"})"),
         u"The training service answered without a job or a result. Please try again."_s},
        {"undecodable success", ScriptedAnswer::text(200, "not json"), u"Network error: "_s},
    };
    open();
    page()->youtubeField()->setText(u"@chan"_s);
    for (const auto &c : cases) {
        scripted->answer("POST", u"/digital-twin/train"_s, c.answer);
        // The first round begins at the form. Each later one begins at the failed card, where Try
        // Again sends the request anew.
        if (page()->status() == _TwinJobStatus::failed)
            findButton(page(), u"Try Again"_s)->click();
        else
            start();
        ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::failed; })) << c.name;
        // Only the start is compared, since the text after "Network error: " is not fixed. As each
        // case expects another text, this also shows that the failure is not left over from the
        // round before.
        EXPECT_TRUE(page()->errorDetail()->startsWith(c.shown)) << c.name << " " << page()->errorDetail()->toStdString();
        EXPECT_FALSE(page()->errorDetail()->contains(u"secret"_s)) << c.name;
        // The fields stay for the next try.
        EXPECT_EQ(page()->youtubeField()->text(), u"@chan"_s) << c.name;
    }

    identity->setSignedOut();
    findButton(page(), u"Try Again"_s)->click();
    // Waits for the text and not the status, because the page was already failed before the click.
    ASSERT_TRUE(waitUntil([&] { return page()->errorDetail() == u"Please sign in to train your digital twin."_s; }));
}

TEST_F(DigitalTwinTest, UnconnectedProfilesNeedTheUsersConsent)
{
    // The answers are used up in order: the first by the attempt the user declines, the second by
    // the next start, and the third by the repeat sent after consent.
    scripted->answerInTurn("POST", u"/digital-twin/train"_s,
                           {ScriptedAnswer::json(409, R"({"detail": "Not connected: YouTube channel.",
                                                          "unconnected_profiles": ["youtube"]})"),
                            ScriptedAnswer::json(409, R"({"detail": "Not connected: YouTube channel.",
                                                          "unconnected_profiles": ["youtube"]})"),
                            ScriptedAnswer::json(200, R"({"result_url": "https://cdn.example/persona"})")});
    open(u"ws-1"_s);
    page()->youtubeField()->setText(u"@chan"_s);

    start();
    answerConsent(false);
    ASSERT_TRUE(waitUntil([&] { return trainings().size() == 1 && page()->status() == _TwinJobStatus::idle; }));
    // Leaves time for a request sent in spite of the refusal, so that the count of 1 below means
    // something.
    pump(30);
    EXPECT_EQ(trainings().size(), 1);

    start();
    answerConsent(true);
    ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::completed; }));
    ASSERT_EQ(trainings().size(), 3);
    // Index 1 is the second start, which must ask plainly again. Only the repeat at index 2
    // carries the flag, so consent is never claimed before it is given.
    EXPECT_FALSE(trainings()[1].contains(u"confirm_unconnected"_s));
    EXPECT_EQ(trainings()[2].value(u"confirm_unconnected"_s), QJsonValue(true));
    EXPECT_EQ(page()->resultUrl(), u"https://cdn.example/persona"_s);
}

TEST_F(DigitalTwinTest, RetrainKeepsTheHandlesAndCanBeUndone)
{
    // An answer with a result and no job completes the training at once, so no job answers are
    // needed.
    answerTraining(200, R"({"result_url": "https://cdn.example/persona"})");
    open();
    findButton(page(), u"Sample Handles"_s)->click();
    EXPECT_TRUE(page()->twitterField()->text().startsWith(u'@'));
    EXPECT_TRUE(page()->linkedinField()->text().endsWith(u"/in/creator"_s));
    start();
    ASSERT_TRUE(waitUntil([&] { return page()->status() == _TwinJobStatus::completed; }));

    findButton(page(), u"Retrain"_s)->click();
    pump();
    EXPECT_EQ(page()->status(), _TwinJobStatus::idle);
    EXPECT_TRUE(page()->twitterField()->text().startsWith(u'@'));
    EXPECT_TRUE(isShown(findByObjectName<GradientButton>(page(), u"startTrainingButton"_s)));
    // The snack bar's action takes the retrain back: the completed state and its link return
    // without another training.
    currentVSnackBar(page())->triggerAction();
    EXPECT_EQ(page()->status(), _TwinJobStatus::completed);
    EXPECT_EQ(page()->resultUrl(), u"https://cdn.example/persona"_s);
}

TEST_F(DigitalTwinTest, TestInTeleprompterOpensTheSampleScript)
{
    answerTraining(200, R"({"result_url": "https://cdn.example/persona"})");
    // The teleprompter is opened through the page registry, which is shared by the whole process.
    // The names are therefore removed again at the end.
    pages::registerStudioPages();
    auto *navigator = new PageNavigator;
    auto *twin = new DigitalTwinPage(u"ws-1"_s);
    navigator->setRootPage(twin);
    // From here window is the navigator, so page() would cast the wrong type; the test uses its
    // own twin pointer instead.
    window = navigator;
    showAndWait(navigator, QSize(900, 1000));
    twin->twitterField()->setText(u"@me"_s);
    findByObjectName<GradientButton>(twin, u"startTrainingButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return twin->status() == _TwinJobStatus::completed; }));
    findButton(twin, u"Test in Teleprompter"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return findWidget<TeleprompterPage>(navigator) != nullptr; }));
    EXPECT_EQ(findWidget<TeleprompterPage>(navigator)->script(), digital_twin::teleprompterSample());
    for (const auto &name : {u"TeleprompterPage"_s, u"ShortsFactoryPage"_s, u"DigitalTwinPage"_s})
        pages::unregisterForTesting(name);
}

} // namespace

// A filled field still says what it holds: its label stands above it and stays, the hint alone
// is the placeholder.
TEST_F(DigitalTwinTest, FilledFieldsKeepTheirLabels)
{
    open();
    struct Case {
        VField *field;
        QString label;
        QString hint;
    };
    const Case cases[] = {
        {page()->twitterField(), u"Twitter / X Handle"_s, u"@handle or username"_s},
        {page()->youtubeField(), u"YouTube Channel / Handle"_s, u"@channel or channel URL"_s},
        {page()->linkedinField(), u"LinkedIn Profile URL"_s, u"https://www.linkedin.com/in/yourname"_s},
    };
    for (const Case &c : cases) {
        // The field is filled before its label is looked up, since a label that served only as
        // placeholder would vanish at this point.
        c.field->setText(u"@creator"_s);
        EXPECT_EQ(c.field->lineEdit()->placeholderText(), c.hint);
        auto *label = findLabel(page(), c.label);
        ASSERT_NE(label, nullptr) << qPrintable(c.label);
        EXPECT_TRUE(isShown(label)) << qPrintable(c.label);
        // The buddy ties the label to the inner line edit, not to the surrounding field, so
        // assistive tools can name the widget that takes the focus.
        EXPECT_EQ(label->buddy(), c.field->lineEdit()) << qPrintable(c.label);
    }
}
