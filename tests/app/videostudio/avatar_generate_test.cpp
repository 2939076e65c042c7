/*
 * Drives the avatar generation page as a user would, filling fields and pressing buttons, and
 * follows its phase from idle through polling to done or error while a scripted server answers.
 * Answers have to be in place before the step that asks for them. Polling runs on timers, so the
 * tests wait for a phase instead of assuming it. The fixture holds the current page, and its
 * helpers act on that one. The last test checks the small controls alone, without page or server.
 */
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "VideoStudio/avatar_widgets.h"
#include "app/videostudio/avatar_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace avatar_tests;
using namespace testing_support;
using Phase = GenerateVideoPage::GenState;

namespace {

AvatarModel nova()
{
    return AvatarModel::fromJson(QJsonDocument::fromJson(R"({"id": "av1", "avatar_name": "Nova", "avatar_type": "custom"})").object());
}

// The extra text follows the status and must bring its own leading comma: with , "saved": false as
// extra, job j1 becomes {"id": "j1", "status": "queued", "saved": false}.
QByteArray jobJson(const char *id, const char *status, const char *extra = "")
{
    return QByteArray(R"({"id": ")") + id + R"(", "status": ")" + status + "\"" + extra + "}";
}

class GeneratePage : public Scripted {
protected:
    // A second call makes a new page and the helpers turn to that one, which lets a loop start
    // each row afresh. The short pump gives the page's first work a turn of the event loop.
    // Whatever the page asks for on opening must be scripted before this call.
    GenerateVideoPage *open()
    {
        page = host(new GenerateVideoPage(nova()));
        pump(20);
        return page;
    }
    // Takes the field's object name and replaces its whole text; nothing is added to what stood
    // there.
    void type(const char *field, const QString &text)
    {
        auto *editor = findByObjectName<AvatarTextField>(page, QString::fromLatin1(field));
        editor->setText(text);
    }
    void submit() { findByObjectName<GradientButton>(page, u"generateButton"_s)->click(); }
    // Searches the whole window, not just the page, and takes the last bar found, as earlier ones
    // may still be there.
    QString snack() const
    {
        const auto bars = findAll<VSnackBar>(page->window());
        return bars.isEmpty() ? QString() : bars.last()->message();
    }
    // shownNamed waits for up to a second, so a banner about to appear is found, and a missing one
    // costs that second and gives empty text.
    QString bannerText() const
    {
        auto *banner = shownNamed<AvatarErrorBanner>(page, u"avatarErrorBanner"_s);
        return banner ? banner->message() : QString();
    }
    // The start answer wraps the job in a "generation" object, while a status answer is the bare
    // job.
    void answerStart(const QByteArray &generation)
    {
        server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(200, R"({"generation": )" + generation + "}"));
    }

    // Null until open() has run, and the helpers do not check for that.
    GenerateVideoPage *page = nullptr;
};

} // namespace

TEST_F(GeneratePage, EmptyTextIsRefusedAndOnlyTheCurrentModeIsSent)
{
    open();
    // Blanks alone count as no text.
    type("promptField", u"   "_s);
    submit();
    EXPECT_EQ(snack(), u"Enter a prompt."_s);
    EXPECT_EQ(page->phase(), Phase::idle);

    // Both fields are without text at this point, so the changed message shows that the check
    // follows the chosen mode.
    findByObjectName<AvatarChip>(page, u"scriptTab"_s)->click();
    submit();
    EXPECT_EQ(snack(), u"Enter a script."_s);
    // Both refusals came before anything was sent.
    EXPECT_TRUE(requestsTo("POST", u"/avatar/generate"_s).isEmpty());

    answerStart(jobJson("j1", "queued"));
    server.answer("GET", u"/avatar/status/j1"_s, ScriptedAnswer::json(200, jobJson("j1", "processing")));
    // Both fields are filled, yet only the script may go out, since script mode is on. It is sent
    // without the blanks around it.
    type("promptField", u"An idea typed earlier"_s);
    type("scriptField", u"  My own words.  "_s);
    // Picked by position: the fourth chip must stand for en_us_female_1, which the body below
    // expects.
    page->findChild<AvatarVoicePicker *>()->chips().at(3)->click();
    findByObjectName<AvatarDropdown>(page, u"languageDropdown"_s)->choose(u"de"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::polling; }));
    const auto body = requestsTo("POST", u"/avatar/generate"_s).first().jsonBody();
    // The whole object is compared, so a stray prompt key would fail as surely as a missing one.
    EXPECT_EQ(body, (QJsonObject{{u"avatar_id"_s, u"av1"_s}, {u"voice_id"_s, u"en_us_female_1"_s},
                                 {u"language"_s, u"de"_s}, {u"script"_s, u"My own words."_s}}));
    // The start answer said queued, so "processing" can only come from a status read.
    EXPECT_TRUE(waitUntil([&] { return page->jobLine() == u"Avatar Job: j1 (processing)"_s; }));
    EXPECT_EQ(findWidget<VideoGenerationSkeleton>(page)->statusText(), page->jobLine());
}

TEST_F(GeneratePage, FollowsTheJobToItsVideoAndStartsAgain)
{
    open();
    answerStart(jobJson("j1", "queued"));
    // Three reads in turn: an error, a running job, a finished one. The failed read must not end
    // the job, or the page would never reach done.
    server.answerInTurn("GET", u"/avatar/status/j1"_s,
                        {ScriptedAnswer::json(500, R"({"detail": "hiccup"})"), ScriptedAnswer::json(200, jobJson("j1", "processing")),
                         ScriptedAnswer::json(200, jobJson("j1", "completed", R"(, "video_url": "https://cdn.example/v.mp4")"))});
    findByObjectName<AvatarChip>(page, u"scriptTab"_s)->click();
    type("scriptField", u"Hello there."_s);
    findByObjectName<AvatarDropdown>(page, u"languageDropdown"_s)->choose(u"fr"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::done; }));
    EXPECT_EQ(page->resultLink(), u"https://cdn.example/v.mp4"_s);
    // Both timers have to rest once the video is there.
    EXPECT_FALSE(page->isPolling());
    EXPECT_FALSE(page->isCyclingProgress());
    EXPECT_TRUE(isShown(findLabel(page, u"Video Ready!"_s)));
    EXPECT_NE(shownNamed(page, u"watchVideo"_s), nullptr);
    EXPECT_NE(shownNamed(page, u"postThis"_s), nullptr);

    // Starting again clears the job, the link and the text, but keeps the mode and the language
    // the user chose.
    findButton(page, u"Generate Another"_s)->click();
    EXPECT_EQ(page->phase(), Phase::idle);
    EXPECT_FALSE(page->jobId());
    EXPECT_FALSE(page->resultLink());
    EXPECT_TRUE(findByObjectName<AvatarTextField>(page, u"scriptField"_s)->text().isEmpty());
    EXPECT_FALSE(page->isPromptMode());
    EXPECT_EQ(page->language(), u"fr"_s);
}

// A video made in incognito mode is watched from its held link, and nothing is offered that
// would point at it once the backend lets it go.
TEST_F(GeneratePage, AnIncognitoVideoSaysItWasNotSavedAndOffersNoPost)
{
    open();
    // The job is marked as not saved both here and in the final status.
    answerStart(jobJson("j1", "queued", R"(, "saved": false)"));
    server.answer("GET", u"/avatar/status/j1"_s,
                  ScriptedAnswer::json(200, jobJson("j1", "completed",
                                                    R"(, "saved": false, "video_url": "https://cdn.example/v.mp4")")));
    type("promptField", u"A private idea"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::done; }));
    EXPECT_NE(shownNamed(page, u"watchVideo"_s), nullptr);
    // This waits the full second before it gives none, so a button that is merely late would still
    // be caught.
    EXPECT_EQ(shownNamed(page, u"postThis"_s), nullptr);
    EXPECT_TRUE(isShown(findLabel(page, u"Incognito mode is on: this was not saved."_s)));

    // The same page goes on to a video that is saved, so neither the note nor the missing button
    // may carry over. A job without the "saved" field counts as saved.
    findButton(page, u"Generate Another"_s)->click();
    answerStart(jobJson("j2", "queued"));
    server.answer("GET", u"/avatar/status/j2"_s,
                  ScriptedAnswer::json(200, jobJson("j2", "completed", R"(, "video_url": "https://cdn.example/w.mp4")")));
    type("promptField", u"A saved idea"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::done; }));
    EXPECT_NE(shownNamed(page, u"postThis"_s), nullptr);
    EXPECT_EQ(shownNamed(page, u"notSaved"_s), nullptr);
}

// A second video's card starts its clock at nought, not where the first one's stopped.
TEST_F(GeneratePage, EachVideoCountsItsOwnTime)
{
    // The interval is static and so shared by every card; the guard puts it back even when an
    // ASSERT leaves the test early. With 5 ms between ticks the card reaches twenty counted
    // seconds without a real wait of that length.
    VideoGenerationSkeleton::tickIntervalMs = 5;
    const auto restore = qScopeGuard([] { VideoGenerationSkeleton::tickIntervalMs = 1000; });
    open();
    answerStart(jobJson("j1", "queued"));
    server.answer("GET", u"/avatar/status/j1"_s, ScriptedAnswer::json(200, jobJson("j1", "processing")));
    type("promptField", u"A first idea"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return findWidget<VideoGenerationSkeleton>(page)->elapsedSeconds() >= 20; }));
    // Scripted anew while the page is polling, so a later read finds the job completed.
    server.answer("GET", u"/avatar/status/j1"_s,
                  ScriptedAnswer::json(200, jobJson("j1", "completed", R"(, "video_url": "https://cdn.example/v.mp4")")));
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::done; }));
    findButton(page, u"Generate Another"_s)->click();

    VideoGenerationSkeleton::tickIntervalMs = 60'000;   // the second card stands still while it is looked at
    answerStart(jobJson("j2", "queued"));
    server.answer("GET", u"/avatar/status/j2"_s, ScriptedAnswer::json(200, jobJson("j2", "processing")));
    type("promptField", u"A second idea"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::polling; }));
    auto *card = findWidget<VideoGenerationSkeleton>(page);
    EXPECT_EQ(card->elapsedSeconds(), 0);
    EXPECT_EQ(card->percentShown(card->elapsedSeconds(), card->estimatedSeconds()),
              VideoGenerationSkeleton::percentShown(0, card->estimatedSeconds()));
}

TEST_F(GeneratePage, EndingsWithoutAVideoAreErrorsWithRetry)
{
    struct Case {
        const char *name;
        QByteArray generation;
        QByteArray status;
        QString error;
    };
    // In the third row the start succeeds with status 200 but carries an empty id, and that counts
    // as a job that never started.
    const Case cases[] = {
        {"completed without a link", jobJson("j1", "queued"), jobJson("j1", "completed"),
         u"The video finished without a link to play. Please try again."_s},
        {"failed on the backend", jobJson("j1", "queued"), jobJson("j1", "failed"), u"Video generation failed. Please try again."_s},
        {"started without a job id", jobJson("", "queued"), jobJson("j1", "processing"),
         u"The server did not start a video job. Please try again."_s},
    };
    for (const auto &c : cases) {
        // Each row gets a page of its own, so no phase or text is left from the row before.
        open();
        answerStart(c.generation);
        server.answer("GET", u"/avatar/status/j1"_s, ScriptedAnswer::json(200, c.status));
        type("promptField", u"An idea"_s);
        submit();
        ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::error; })) << c.name;
        EXPECT_EQ(bannerText(), c.error) << c.name;
        // The label is looked up before it is asked whether it shows, because it may not exist at
        // all.
        EXPECT_FALSE(findLabel(page, u"Video Ready!"_s) && isShown(findLabel(page, u"Video Ready!"_s))) << c.name;
        // The prompt survives the error, so the user need not type it again.
        EXPECT_EQ(findByObjectName<AvatarTextField>(page, u"promptField"_s)->text(), u"An idea"_s) << c.name;
        // Retry only leads back to idle and takes the banner away; sending again needs another
        // press of the generate button.
        shownNamed<QAbstractButton>(page, u"avatarErrorRetry"_s)->click();
        EXPECT_EQ(page->phase(), Phase::idle) << c.name;
        EXPECT_TRUE(bannerText().isEmpty()) << c.name;
    }

    open();
    // Here the start request itself is refused, so there is no job to follow.
    server.answer("POST", u"/avatar/generate"_s, ScriptedAnswer::json(403, R"({"detail": "Plan limit reached"})"));
    type("promptField", u"An idea"_s);
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::error; }));
    // The backend's detail has no full stop; the page shows it as a sentence with one.
    EXPECT_EQ(bannerText(), u"Plan limit reached."_s);
}

TEST_F(GeneratePage, ALateAnswerAboutAnEarlierJobIsDropped)
{
    open();
    // The first press of the button gets the job "old", the second one "new".
    server.answerInTurn("POST", u"/avatar/generate"_s,
                        {ScriptedAnswer::json(200, R"({"generation": )" + jobJson("old", "queued") + "}"),
                         ScriptedAnswer::json(200, R"({"generation": )" + jobJson("new", "queued") + "}")});
    // The first status read of the old job is held back and says "completed"; the next says "failed".
    server.answerInTurn("GET", u"/avatar/status/old"_s,
                        {ScriptedAnswer::heldBack(ScriptedAnswer::json(
                             200, jobJson("old", "completed", R"(, "video_url": "https://cdn.example/old.mp4")"))),
                         ScriptedAnswer::json(200, jobJson("old", "failed"))});
    server.answer("GET", u"/avatar/status/new"_s, ScriptedAnswer::json(200, jobJson("new", "processing")));
    type("promptField", u"An idea"_s);
    submit();
    // The first read is still held back, so this error must come from the second. The page
    // therefore goes on polling while an earlier read is unanswered.
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::error; }));
    shownNamed<QAbstractButton>(page, u"avatarErrorRetry"_s)->click();
    // The prompt is still in its field, so nothing is typed before this second start.
    submit();
    ASSERT_TRUE(waitUntil([&] { return page->jobId() == u"new"_s && page->phase() == Phase::polling; }));
    // Makes sure that the late answer is still to come; otherwise the checks below would pass
    // without testing anything.
    ASSERT_EQ(server.heldCount(), 1);
    server.releaseHeld();
    // An answer that should be ignored gives nothing to wait for, so a fixed time has to do: 600
    // ms is thirty poll periods of 20 ms.
    pump(600);
    EXPECT_EQ(page->phase(), Phase::polling);
    EXPECT_EQ(page->jobId(), u"new"_s);
    // Taking the old answer would have set its link here and moved the page to done.
    EXPECT_FALSE(page->resultLink());
}

TEST_F(GeneratePage, ResumesARunningJobOnOpening)
{
    // Scripted before open(), because the page asks for a running job as it opens.
    server.answer("GET", u"/jobs/active"_s, ScriptedAnswer::json(200, R"({"id": "r1", "feature": "avatar_creation"})"));
    // This read is never answered, so the "queued" in the job line is the page's own starting
    // value and the phase cannot move on during the test.
    server.answer("GET", u"/avatar/status/r1"_s, ScriptedAnswer::never());
    open();
    ASSERT_TRUE(waitUntil([&] { return page->phase() == Phase::polling; }));
    EXPECT_EQ(page->jobLine(), u"Avatar Job: r1 (queued)"_s);
    EXPECT_EQ(requestsTo("GET", u"/jobs/active"_s).first().rawQuery, u"feature=avatar_creation"_s);
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"progressView"_s)));
    // The stage text cycles through the four texts and wraps.
    QSet<int> steps;
    // The set keeps each step once, so the wait ends when the fourth different one is seen. Its
    // result is not used, since the count below reports a failure more clearly.
    waitUntil([&] {
        steps.insert(page->progressStep());
        return steps.size() == 4;
    });
    EXPECT_EQ(steps.size(), 4);
}

TEST(AvatarControls, VoicePickerAndStatusPill)
{
    QString reported;
    AvatarVoicePicker marcus(u"en_us_male_1"_s, [&](const QString &id) { reported = id; });
    // Each selected chip adds one, so a sum of 1 means that exactly one is marked.
    int highlighted = 0;
    for (auto *chip : marcus.chips())
        highlighted += chip->isSelected();
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(marcus.chips().first()->isSelected());

    // An unknown voice marks no chip at all, instead of falling back to the first.
    AvatarVoicePicker none(u"zz_unknown"_s, [&](const QString &id) { reported = id; });
    for (auto *chip : none.chips())
        EXPECT_FALSE(chip->isSelected());
    // A click reports the voice through the callback even when nothing was selected before. The
    // eighth chip must stand for de_de_male_1.
    none.chips().at(7)->click();
    EXPECT_EQ(reported, u"de_de_male_1"_s);

    struct PillCase {
        VideoStatus status;
        QString text;
        bool spinner;
    };
    // The spinner belongs to the two states in which the job is still under way.
    const PillCase pills[] = {{VideoStatus::queued, u"Queued"_s, true},
                              {VideoStatus::processing, u"Processing"_s, true},
                              {VideoStatus::completed, u"Completed"_s, false},
                              {VideoStatus::failed, u"Failed"_s, false}};
    for (const auto &c : pills) {
        StatusPill pill(c.status);
        EXPECT_EQ(pill.text(), c.text);
        EXPECT_EQ(pill.hasSpinner(), c.spinner) << c.text.toStdString();
    }

    EXPECT_TRUE(AvatarTextField(u"hint"_s, 1, 1).isSingleLine());
    EXPECT_FALSE(AvatarTextField(u"hint"_s, 3, 6).isSingleLine());
}
