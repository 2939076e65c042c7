/*
 * Runs the plan review page against a scripted server and checks what it displays, what it sends
 * and in which order. The saving tests script their answers first, open the page on a three-scene
 * sample plan, then act through its widgets or its own commit and approve calls. Saving is
 * asynchronous, so they wait for a condition before reading the recorded requests, which are the
 * evidence for ordering and retries.
 */
#include "LongForm/building_video_page.h"
#include "LongForm/plan_review_page.h"
#include "UI/Buttons/gradient_button.h"
#include "app/longform/long_form_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

// Ends in the same id as the plan_id in samplePlan(). Scripted answers and request lookups both
// use this path, so the two must change together.
const QString kPlanPath = u"/content-flow/plan/p1"_s;

// The scenes differ on purpose: scene 2 is an avatar without a visual prompt, and scene 3 leaves
// out visual_type, which a later test expects to be sent back as "still".
VideoPlan samplePlan()
{
    return VideoPlan::fromJson(QJsonDocument::fromJson(R"({
        "plan_id": "p1", "title": "Aqueducts", "platform_description": "About water", "hashtags": "#rome",
        "scenes": [{"scene_num": 1, "narration": "Opening", "visual_prompt": "arches", "visual_type": "hero"},
                   {"scene_num": 2, "narration": "Presenter", "visual_type": "avatar"},
                   {"scene_num": 3, "narration": "Closing", "visual_prompt": "sunset"}]})").object());
}

// An answer that takes a moment, so saves that overlap would show it.
ScriptedAnswer slowOk()
{
    return ScriptedAnswer::trickle(200, {"{\"ok\"", ": true}"}, 30ms, "application/json");
}

class PlanReview : public Scripted {
protected:
    PlanReviewPage *open(QSize size = QSize(1200, 800))
    {
        return host(new PlanReviewPage(samplePlan(), std::nullopt), size);
    }
    // Flattens the recorded requests, whatever their kind, into strings such as "PATCH
    // /content-flow/plan/p1", so one list comparison checks method, path and order together.
    QList<QByteArray> order() const
    {
        QList<QByteArray> verbs;
        for (const auto &request : server.requests())
            verbs.append(request.method + ' ' + request.path.toUtf8());
        return verbs;
    }
};

} // namespace

TEST_F(PlanReview, CardsOpenOneAtATimeAndAvatarScenesHaveNoVisualPrompt)
{
    auto *page = open(QSize(700, 900));
    EXPECT_EQ(findLabel(page, u"Scenes 3 total"_s) != nullptr, true);
    click(findByObjectName<QWidget>(page, u"sceneCard1"_s)->findChild<QWidget *>(u"sceneHeader"_s));
    pump();
    EXPECT_EQ(page->expandedSceneNum(), 1);
    click(findByObjectName<QWidget>(page, u"sceneCard2"_s)->findChild<QWidget *>(u"sceneHeader"_s));
    pump();
    EXPECT_EQ(page->expandedSceneNum(), 2);
    auto *open = findByObjectName<QWidget>(page, u"sceneCard2"_s);
    EXPECT_TRUE(open->findChild<QPlainTextEdit *>(u"narrationField"_s));
    EXPECT_FALSE(open->findChild<QPlainTextEdit *>(u"visualPromptField"_s));
    // findChild also finds hidden widgets, so this holds only if collapsing card 1 removes its
    // editor instead of hiding it.
    EXPECT_FALSE(findByObjectName<QWidget>(page, u"sceneCard1"_s)->findChild<QPlainTextEdit *>(u"narrationField"_s));
}

TEST_F(PlanReview, SavesGoOutInOrderAndApprovalWaitsForThem)
{
    server.answer("PATCH", kPlanPath, slowOk());
    server.answer("POST", kPlanPath + u"/approve"_s,
                  ScriptedAnswer::json(200, R"({"job_id": "j1", "table": "user_projects", "records": []})"));
    server.answer("GET", kPlanPath + u"/progress"_s, ScriptedAnswer::json(200, R"({"plan_status": "building"})"));
    auto *page = open();
    const auto scene = page->scenes().at(0);
    // The last argument picks the edited field: true for the narration, false for the visual
    // prompt. Neither edit is awaited, so the second is made while the first save is still being
    // answered.
    page->_commitSceneEdit(scene, u"New opening "_s, true);
    page->_commitSceneEdit(page->scenes().at(2), u"Dusk"_s, false);
    // The title is only typed here; its save has to go out third, ahead of the approval.
    findByObjectName<QPlainTextEdit>(page, u"titleField"_s)->setPlainText(u"  Roman Water  "_s);
    findByObjectName<GradientButton>(page, u"approveButton"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("POST", kPlanPath + u"/approve"_s).isEmpty(); }));

    const QList<QByteArray> expected{"PATCH /content-flow/plan/p1", "PATCH /content-flow/plan/p1",
                                     "PATCH /content-flow/plan/p1", "POST /content-flow/plan/p1/approve"};
    // Only the first four requests are compared, because progress requests can follow once the
    // plan is approved.
    EXPECT_EQ(order().mid(0, 4), expected);
    const auto patches = requestsTo("PATCH", kPlanPath);
    EXPECT_EQ(patches[0].jsonBody().value(u"scenes"_s).toArray().at(0).toObject().value(u"narration"_s), u"New opening "_s);
    // The edited scene 3 sits at index 0, so a save does not start from the plan's first scene.
    // Scene text keeps its spaces, while the title below is trimmed.
    EXPECT_EQ(patches[1].jsonBody().value(u"scenes"_s).toArray().at(0).toObject().value(u"visual_prompt"_s), u"Dusk"_s);
    EXPECT_EQ(patches[2].jsonBody().value(u"title"_s), u"Roman Water"_s);
    // The field keeps what was typed.
    EXPECT_EQ(findByObjectName<QPlainTextEdit>(page, u"titleField"_s)->toPlainText(), u"  Roman Water  "_s);

    ASSERT_TRUE(waitUntil([&] { return qobject_cast<BuildingVideoPage *>(navigator->topPage()); }));
    auto *building = qobject_cast<BuildingVideoPage *>(navigator->topPage());
    // Without any progress yet, the total falls back to the scene count passed in.
    EXPECT_EQ(BuildingVideoPage::figuresFor(std::nullopt, 3).total, 3);
    ASSERT_TRUE(waitUntil([&] { return building->progress().has_value(); }));
}

TEST_F(PlanReview, AFailedSaveIsShownAndSentAgainBeforeApproval)
{
    // Answers are used up in order: the first 500 meets the scene edit's own save, which leaves
    // another 500 for the first approval.
    server.answerInTurn("PATCH", kPlanPath,
                        {ScriptedAnswer::json(500, "{}"), ScriptedAnswer::json(500, "{}"), ScriptedAnswer::json(200, "{}")});
    server.answer("POST", kPlanPath + u"/approve"_s, ScriptedAnswer::json(500, R"({"detail": "no"})"));
    auto *page = open();
    page->_commitSceneEdit(page->scenes().at(0), u"Edited"_s, true);
    // The count drops to zero after a failed save too, so this wait means finished, not succeeded.
    ASSERT_TRUE(waitUntil([&] { return page->pendingSaves() == 0; }));
    EXPECT_EQ(page->error(), u"Couldn't save those changes (500)."_s);
    EXPECT_TRUE(isShown(findLabel(page, u"Couldn't save those changes (500)."_s)));

    // The details save fails too: nothing is approved, so no edit is lost to the build.
    runTask(page->_approve());
    EXPECT_TRUE(requestsTo("POST", kPlanPath + u"/approve"_s).isEmpty());
    EXPECT_FALSE(page->approving());
    EXPECT_EQ(page->error(), u"Couldn't save those changes (500)."_s);

    // Now the saves go through: the failed scene edit is sent again, then the approval.
    server.answer("PATCH", kPlanPath, ScriptedAnswer::json(200, "{}"));
    runTask(page->_approve());
    int sceneSaves = 0;
    // Scene and detail saves share one path, so the "scenes" key in the body tells them apart.
    for (const auto &patch : requestsTo("PATCH", kPlanPath))
        sceneSaves += patch.jsonBody().contains(u"scenes"_s) ? 1 : 0;
    EXPECT_EQ(sceneSaves, 3);  // the first try and one retry per approval
    ASSERT_EQ(requestsTo("POST", kPlanPath + u"/approve"_s).size(), 1);
    EXPECT_EQ(page->error(), u"Couldn't start generation (500)."_s);
    // A refused approval must leave the button usable, or the user could not try again.
    EXPECT_TRUE(findByObjectName<GradientButton>(page, u"approveButton"_s)->isActionable());
}

TEST_F(PlanReview, TappingOutsideASceneFieldCommitsItUnchanged)
{
    server.answer("PATCH", kPlanPath, ScriptedAnswer::json(200, "{}"));
    auto *page = open();
    click(findByObjectName<QWidget>(page, u"sceneCard3"_s)->findChild<QWidget *>(u"sceneHeader"_s));
    pump();
    auto *field = findByObjectName<QWidget>(page, u"sceneCard3"_s)->findChild<QPlainTextEdit *>(u"visualPromptField"_s);
    ASSERT_TRUE(field);
    // The field needs the focus before it can lose it; moving on to the hashtags is what triggers
    // the save, though no text changed.
    field->setFocus();
    findByObjectName<QLineEdit>(page, u"hashtagsField"_s)->setFocus();
    // Both conditions are needed: pendingSaves() is also zero before the save has started.
    ASSERT_TRUE(waitUntil([&] { return !requestsTo("PATCH", kPlanPath).isEmpty() && page->pendingSaves() == 0; }));
    const auto scenes = requestsTo("PATCH", kPlanPath).first().jsonBody().value(u"scenes"_s).toArray();
    ASSERT_EQ(scenes.size(), 1);
    EXPECT_EQ(scenes.at(0).toObject(), (QJsonObject{{u"scene_num"_s, 3}, {u"narration"_s, u"Closing"_s},
                                                    {u"visual_prompt"_s, u"sunset"_s}, {u"visual_type"_s, u"still"_s}}));
}
