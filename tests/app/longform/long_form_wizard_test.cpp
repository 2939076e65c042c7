/*
 * Tests the wizard that asks about a video page by page and turns the answers into a plan. The
 * rules for sliders, visibility and page count are checked as plain functions; the other cases
 * click through the real page against scripted answers. Opened with a description, the page
 * requests its questions, goes from the intro to the question pages, ends on a page for the AI's
 * questions and opens the plan review once the plan has arrived. Cases wait for the wizard stage
 * before they look up question rows.
 */
#include "Components/long_form_common.h"
#include "LongForm/long_form_wizard_page.h"
#include "LongForm/plan_review_page.h"
#include "UI/Buttons/gradient_button.h"
#include "app/longform/long_form_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

// Covers the special cases in one set: a slider without bounds, a default that is a number while
// its options are text, a dependent question whose toggle starts off, another whose toggle starts
// on, and a question on page 1, which is not displayed.
const QByteArray kQuestions = R"({
  "fixed_questions": [
    {"id": "count", "label": "How many scenes?", "type": "slider", "page": 2},
    {"id": "length", "label": "Length", "type": "choice", "page": 2, "options": ["15", "30", "60"], "default": 30},
    {"id": "narrate", "label": "Narrate", "type": "toggle", "page": 3, "default": false},
    {"id": "voice", "label": "Voice", "type": "choice", "page": 3, "options": ["Calm", "Bold"], "depends_on": "narrate"},
    {"id": "use_avatar", "label": "Use avatar", "type": "toggle", "page": 4, "default": true},
    {"id": "avatar_id", "label": "Avatar", "type": "avatar_picker", "page": 4, "depends_on": "use_avatar"},
    {"id": "hidden", "label": "Never shown", "type": "toggle", "page": 1, "default": true}
  ],
  "ai_questions": ["Who is it for?", "What should stay?"]
})";

class Wizard : public Scripted {
protected:
    void SetUp() override
    {
        Scripted::SetUp();
        // Scripted before a page is opened, because a page with a description sends this request
        // on its own. A case that needs other answers scripts the path again before open().
        server.answer("POST", u"/content-flow/questions"_s, ScriptedAnswer::json(200, kQuestions));
        server.answer("GET", u"/avatar/my"_s, ScriptedAnswer::json(200, R"({"avatars": [{"id": "av1", "avatar_name": "Nova"}]})"));
    }

    LongFormWizardPage *open(const QString &description)
    {
        return host(new LongFormWizardPage(std::nullopt, description));
    }

    GradientButton *next(QWidget *page) { return findByObjectName<GradientButton>(page, u"nextButton"_s); }
    // Gives null for a question that has no row, such as the one on page 1. A dependent question
    // does have a row, which is merely hidden.
    QWidget *row(QWidget *page, const QString &id) { return findByObjectName<QWidget>(page, u"question_"_s + id); }
};

} // namespace

TEST(WizardRules, SliderScaleVisibilityAndPages)
{
    const auto question = [](const char *json) { return WizardQuestion::fromJson(QJsonDocument::fromJson(json).object()); };
    struct Case {
        const char *name;
        WizardQuestion question;
        QJsonValue answer;
        double lower, upper;
        int divisions;
        double start;
    };
    // The start is the answer, else the default, else the lower bound: 6, 4 and 1 in the first
    // three rows. An upper bound that is not above the lower one is raised to one more than it, so
    // 9 and 3 become 9 to 10 with one division, and the division count does not drop to zero.
    const Case cases[] = {
        {"no bounds, default or answer", question(R"({"id":"a","label":"A","type":"slider"})"), {}, 1, 20, 19, 1},
        {"answer wins", question(R"({"id":"a","label":"A","type":"slider","min":2,"max":8,"default":4})"), 6, 2, 8, 6, 6},
        {"default next", question(R"({"id":"a","label":"A","type":"slider","min":2,"max":8,"default":4})"), {}, 2, 8, 6, 4},
        {"upper equal to lower", question(R"({"id":"a","label":"A","type":"slider","min":5,"max":5})"), {}, 5, 6, 1, 5},
        {"upper below lower", question(R"({"id":"a","label":"A","type":"slider","min":9,"max":3})"), {}, 9, 10, 1, 9},
    };
    for (const auto &c : cases) {
        const auto spec = long_form_wizard::sliderFor(c.question, c.answer);
        EXPECT_EQ(spec.lower, c.lower) << c.name;
        EXPECT_EQ(spec.upper, c.upper) << c.name;
        EXPECT_EQ(spec.divisions, c.divisions) << c.name;
        EXPECT_EQ(spec.start, c.start) << c.name;
    }
    EXPECT_EQ(long_form_wizard::sliderAnswer(7.6), 8);
    // A half is rounded up here, not to the nearest even number, which would be 2.
    EXPECT_EQ(long_form_wizard::sliderAnswer(2.5), 3);

    const auto dependent = question(R"({"id":"b","label":"B","type":"x","depends_on":"a"})");
    // A dependent question needs its parent to be answered with true or with text that is not
    // empty. No answer, false, empty text and the number 1 all keep it hidden.
    EXPECT_FALSE(long_form_wizard::isVisible(dependent, {}));
    EXPECT_FALSE(long_form_wizard::isVisible(dependent, {{u"a"_s, false}}));
    EXPECT_FALSE(long_form_wizard::isVisible(dependent, {{u"a"_s, u""_s}}));
    EXPECT_FALSE(long_form_wizard::isVisible(dependent, {{u"a"_s, 1}}));
    EXPECT_TRUE(long_form_wizard::isVisible(dependent, {{u"a"_s, true}}));
    EXPECT_TRUE(long_form_wizard::isVisible(dependent, {{u"a"_s, u"yes"_s}}));
    // Without questions the last page is still 2, the page on which the wizard starts.
    EXPECT_EQ(long_form_wizard::lastPageOf({}), 2);
    EXPECT_EQ(long_form_wizard::lastPageOf({question(R"({"id":"a","label":"A","type":"x","page":5})")}), 5);
}

TEST_F(Wizard, BlankDescriptionWaitsAndAsksForATopic)
{
    auto *page = open(u"   "_s);
    // Gives a request that should not happen time to reach the server before the count is checked.
    pump(20);
    EXPECT_EQ(page->stage(), LongFormWizardPage::Stage::intro);
    EXPECT_EQ(requestsTo("POST", u"/content-flow/questions"_s).size(), 0);
    findByObjectName<GradientButton>(page, u"continueButton"_s)->click();
    // The check needs no answer from the backend, so the message is there as soon as the click
    // returns.
    EXPECT_EQ(page->error(), u"Describe what the video is about first."_s);
    EXPECT_TRUE(isShown(findLabel(page, u"Describe what the video is about first."_s)));
}

TEST_F(Wizard, QuestionsArePagedWithDefaultsVisibilityAndTheAvatarRule)
{
    auto *page = open(u"  Roman aqueducts  "_s);
    ASSERT_TRUE(waitUntil([&] { return page->stage() == LongFormWizardPage::Stage::wizard; }));
    // The spaces around the description are removed before it is sent.
    EXPECT_EQ(requestsTo("POST", u"/content-flow/questions"_s).first().jsonBody().value(u"description"_s), u"Roman aqueducts"_s);
    EXPECT_EQ(page->page(), 2);
    auto *steps = findByObjectName<StepProgress>(page, u"stepProgress"_s);
    EXPECT_EQ(steps->count(), 4);  // pages 2, 3, 4 and the AI page
    EXPECT_EQ(steps->current(), 1);
    EXPECT_EQ(next(page)->label(), u"Next"_s);
    // A number default selects the chip of the same text; the page-1 question never shows.
    auto *thirty = findWidget<QToolButton>(row(page, u"length"_s), [](QToolButton *b) { return b->text() == u"30"_s; });
    ASSERT_TRUE(thirty);
    EXPECT_TRUE(thirty->isChecked());
    EXPECT_EQ(row(page, u"hidden"_s), nullptr);
    auto *slider = findWidget<QSlider>(row(page, u"count"_s));
    // The slider counts steps from its lower bound, and without bounds in the question the scale
    // is 1 to 20 in 19 steps.
    slider->setValue(7);
    EXPECT_EQ(page->answers().value(u"count"_s).toInt(), 8);  // 1 + 7 steps

    next(page)->click();
    EXPECT_EQ(page->page(), 3);
    // Visibility is asked relative to the wizard page, so the result depends on the row itself and
    // not on whether the window is showing.
    EXPECT_FALSE(row(page, u"voice"_s)->isVisibleTo(page->findChild<QWidget *>(u"wizardPage3"_s)));
    findWidget<QCheckBox>(row(page, u"narrate"_s))->setChecked(true);
    EXPECT_TRUE(row(page, u"voice"_s)->isVisibleTo(page->findChild<QWidget *>(u"wizardPage3"_s)));

    next(page)->click();
    ASSERT_EQ(page->page(), 4);
    // The avatar toggle is on by default and nothing has been picked, so this click must be held
    // back on page 4.
    next(page)->click();
    EXPECT_EQ(page->page(), 4);
    EXPECT_EQ(page->error(), u"Pick an avatar, or turn the avatar toggle off."_s);
    auto *picker = findWidget<AvatarPickerField>(page);
    // The avatars come from a request of their own, and their buttons can be found once it has
    // been answered.
    ASSERT_TRUE(waitUntil([&] { return !picker->loading(); }));
    auto *nova = findWidget<QToolButton>(picker, [](QToolButton *b) { return b->accessibleName() == u"Nova"_s; });
    ASSERT_TRUE(nova);
    nova->click();
    // Picking an avatar clears the message at once, without another press of Next.
    EXPECT_TRUE(page->error().isEmpty());
    EXPECT_EQ(page->answers().value(u"avatar_id"_s).toString(), u"av1"_s);
    next(page)->click();
    // The last question page is 4, so the page with the AI's questions is 5.
    EXPECT_EQ(page->page(), 5);
    EXPECT_EQ(next(page)->label(), u"Write my script"_s);
}

TEST_F(Wizard, SubmitSendsEveryAnswerAndOpensTheReview)
{
    server.answerInTurn("POST", u"/content-flow/plan"_s,
                        {ScriptedAnswer::json(500, R"({"detail": "x"})"),
                         ScriptedAnswer::json(200, R"({"plan_id": "p1", "title": "Aqueducts", "scenes": [{"scene_num": 1}]})")});
    auto *page = open(u"Roman aqueducts"_s);
    ASSERT_TRUE(waitUntil([&] { return page->stage() == LongFormWizardPage::Stage::wizard; }));
    // The row can be reached although page 4 is not the current one. With the toggle off, the
    // avatar rule no longer stops the three clicks that lead from page 2 to 5.
    findWidget<QCheckBox>(row(page, u"use_avatar"_s))->setChecked(false);
    next(page)->click();
    next(page)->click();
    next(page)->click();
    ASSERT_EQ(page->page(), 5);
    const auto fields = findAll<QPlainTextEdit>(page->findChild<QWidget *>(u"wizardAiPage"_s));
    ASSERT_EQ(fields.size(), 2);
    fields[0]->setPlainText(u"  engineers "_s);
    // An answer of spaces counts as none: its question is absent from the body checked at the end,
    // while "  engineers " is sent without its spaces.
    fields[1]->setPlainText(u"   "_s);

    next(page)->click();
    // Relies on the click having marked the page as submitting already; otherwise the wait would
    // end before the answer came.
    ASSERT_TRUE(waitUntil([&] { return !page->submitting(); }));
    EXPECT_EQ(page->error(), u"Couldn't write the script — please try again."_s);
    // The fields are not filled in again, so the second attempt shows that a failure keeps what
    // was entered.
    next(page)->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_TRUE(navigator->topPage()->findChild<PlanReviewPage *>());
    EXPECT_FALSE(page->submitting());

    // Takes the newest request, since the first one belongs to the failed attempt.
    const auto body = requestsTo("POST", u"/content-flow/plan"_s).last().jsonBody();
    const auto answers = body.value(u"answers"_s).toObject();
    // Hidden and unanswered questions are sent too, as their defaults or null.
    EXPECT_EQ(answers.value(u"length"_s).toInt(), 30);
    // An absent key would read as undefined and not as null, so this also proves that the key was
    // sent.
    EXPECT_TRUE(answers.value(u"voice"_s).isNull());
    EXPECT_TRUE(answers.value(u"avatar_id"_s).isNull());
    EXPECT_EQ(answers.value(u"hidden"_s).toBool(), true);
    EXPECT_EQ(answers.value(u"use_avatar"_s).toBool(), false);
    EXPECT_EQ(body.value(u"ai_answers"_s).toObject(), (QJsonObject{{u"Who is it for?"_s, u"engineers"_s}}));
}

TEST_F(Wizard, FailedQuestionsReturnToTheIntroAndBackRestartsFromDefaults)
{
    // The second answer serves the later requests as well: the retry and the new start after going
    // back.
    server.answerInTurn("POST", u"/content-flow/questions"_s,
                        {ScriptedAnswer::json(503, "{}"), ScriptedAnswer::json(200, kQuestions)});
    auto *page = open(u"Roman aqueducts"_s);
    ASSERT_TRUE(waitUntil([&] { return !page->error().isEmpty(); }));
    EXPECT_EQ(page->stage(), LongFormWizardPage::Stage::intro);
    EXPECT_EQ(page->error(), u"Couldn't start the wizard — please try again."_s);

    findByObjectName<GradientButton>(page, u"continueButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == LongFormWizardPage::Stage::wizard; }));
    findWidget<QToolButton>(row(page, u"length"_s), [](QToolButton *b) { return b->text() == u"60"_s; })->click();
    // A chosen chip is stored as its text, whereas an untouched default keeps its JSON type; that
    // is why the last check reads a number.
    EXPECT_EQ(page->answers().value(u"length"_s).toString(), u"60"_s);
    // Back from the first question page is the intro; a new start asks again, from the defaults.
    click(findByObjectName<QWidget>(page, u"backButton"_s));
    EXPECT_EQ(page->stage(), LongFormWizardPage::Stage::intro);
    findByObjectName<GradientButton>(page, u"continueButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page->stage() == LongFormWizardPage::Stage::wizard; }));
    // The failed start, the retry and the start after going back make three.
    EXPECT_EQ(requestsTo("POST", u"/content-flow/questions"_s).size(), 3);
    EXPECT_EQ(page->answers().value(u"length"_s).toInt(), 30);
}
