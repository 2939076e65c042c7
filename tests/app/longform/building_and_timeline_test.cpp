/*
 * Drives the page that polls a plan's progress while its video is built, and the timeline editor
 * that page opens once the build is done. Answers are scripted before a page is hosted, because
 * hosting it starts its first read. Tests then click widgets or run the page's own tasks, and
 * compare labels, page state and the requests the server recorded. Work started by a click or a
 * timer is awaited with waitUntil, and a count taken before and after pump shows that polling has
 * stopped. Editor tests count how often the editor asks to leave instead of following it to
 * another page.
 */
#include "Components/long_form_common.h"
#include "ContentFlow/result_page.h"
#include "LongForm/building_video_page.h"
#include "LongForm/timeline_editor_page.h"
#include "Platform/media_backend.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/detached_task.h"
#include "app/longform/long_form_fixture.h"
#include "test_paths.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace long_form_tests;
using namespace testing_support;

namespace {

// The plan id p1 is the one the tests hand to the pages, so the scripted paths match what they
// request.
const QString kPlan = u"/content-flow/plan/p1"_s;

// Scene 2 has no duration on purpose and counts as the default 6 seconds, which is what makes the
// total right: 30 + 6 + 26.5 = 62.5.
const QByteArray kTimeline = R"({"plan_status": "done", "total_duration_sec": 62.5, "scenes": [
    {"id": "s1", "scene_num": 1, "narration": "One", "duration_sec": 30},
    {"id": "s2", "scene_num": 2, "narration": "Two", "visual_type": "hero"},
    {"id": "s3", "scene_num": 3, "narration": "Three", "duration_sec": 26.5}]})";

// Searches the whole window, because a snack bar need not be a child of the page. It gives the
// last bar found, or an empty string when there is none.
QString snackText(QWidget *page)
{
    const auto bars = findAll<VSnackBar>(page->window());
    return bars.isEmpty() ? QString() : bars.last()->message();
}

class Building : public Scripted {};

class Editor : public Scripted {
protected:
    // Hosts an editor for plan p1 and record r1. Without a link it opens with no video to play,
    // which is enough for tests about scenes. The exit callback only counts, so the page stays
    // open after Back or Export and a test can go on using it.
    TimelineEditorPage *open(std::optional<QString> link = std::nullopt)
    {
        auto *page = host(new TimelineEditorPage(u"p1"_s, std::nullopt, link, u"user_projects"_s, u"r1"_s,
                                                 [this] { ++exits; }));
        return page;
    }
    // The same answer serves every read, so an order or length a test has saved is undone in the
    // page by the next reload.
    void answerTimeline() { server.answer("GET", kPlan + u"/timeline"_s, ScriptedAnswer::json(200, kTimeline)); }
    // The editor over the shipped clip, once its preview shows the first frame; nullptr if it never does.
    QWidget *openShippedClip(TimelineEditorPage *&page)
    {
        answerTimeline();
        // The page is handed to the caller before the first check, so it is set even when nullptr
        // is returned.
        page = open(QUrl::fromLocalFile(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4")).toString());
        auto *preview = findByObjectName<QWidget>(page, u"videoPreview"_s);
        if (!preview)
            return nullptr;
        auto *spinner = preview->findChild<ProgressSpinner *>();
        // repaint() draws the preview at once on each poll instead of leaving it to a later paint
        // event. The 30 seconds leave time for a slow start of the media backend.
        const bool shown = waitUntil([&] { preview->repaint(); return !spinner->isVisible(); }, std::chrono::seconds(30));
        return shown ? preview : nullptr;
    }
    // A regeneration whose job ends with the given status, followed by polling.
    void answerRegeneration(int scene, const QByteArray &jobId, const QByteArray &status)
    {
        // arg() binds before +, so the scene number goes into the literal alone. Scene 2 with job
        // j2 answers a POST to /content-flow/plan/p1/scenes/2/regenerate with {"job_id": "j2"}.
        server.answer("POST", kPlan + u"/scenes/%1/regenerate"_s.arg(scene),
                      ScriptedAnswer::json(200, "{\"job_id\": \"" + jobId + "\"}"));
        // The 404 denies the live stream, which sends the editor to polling /jobs/<id>, where the
        // scripted status is waiting.
        server.answer("GET", u"/jobs/"_s + QString::fromUtf8(jobId) + u"/stream"_s, ScriptedAnswer::json(404, "{}"));
        server.answer("GET", u"/jobs/"_s + QString::fromUtf8(jobId),
                      ScriptedAnswer::json(200, "{\"status\": \"" + status + "\"}"));
    }
    // How often the editor has called its exit callback, through Back or Export.
    int exits = 0;
};

} // namespace

TEST(BuildingFigures, DoneTotalAndFraction)
{
    // Wraps the parsed progress in an optional, so that a case can also say that nothing has been
    // read yet.
    const auto progress = [](const char *json) {
        return std::optional<PlanProgress>(PlanProgress::fromJson(QJsonDocument::fromJson(json).object()));
    };
    struct Case {
        const char *name;
        std::optional<PlanProgress> read;
        int done, total;
        double fraction;
    };
    // Before the first read the expected count of 8 stands in for the total. Once something has
    // been read its own total wins, even 0, and the fraction then stays 0 instead of dividing by
    // zero. 3 of 8 is exactly 0.375.
    const Case cases[] = {
        {"before the first read", std::nullopt, 0, 8, 0},
        {"no total yet", progress(R"({"plan_status": "building", "scenes_total": 0})"), 0, 0, 0},
        {"three of eight", progress(R"({"plan_status": "building", "scenes_done": 3, "scenes_total": 8})"), 3, 8, 0.375},
    };
    for (const auto &c : cases) {
        const auto figures = BuildingVideoPage::figuresFor(c.read, 8);
        EXPECT_EQ(figures.done, c.done) << c.name;
        EXPECT_EQ(figures.total, c.total) << c.name;
        EXPECT_DOUBLE_EQ(figures.fraction, c.fraction) << c.name;
    }
}

TEST_F(Building, RowsFollowTheProgressAndAFailedBuildStopsReading)
{
    // The 500 in the middle must not end the polling: only if the page reads on does it reach the
    // third answer, which says the build failed.
    server.answerInTurn("GET", kPlan + u"/progress"_s,
                        {ScriptedAnswer::json(200, R"({"plan_status": "building", "scenes_done": 1, "scenes_total": 3,
                             "scenes": [{"scene_num": 1, "status": "done"}, {"scene_num": 2, "status": "rendering"}, {"scene_num": 3}]})"),
                         ScriptedAnswer::json(500, "{}"),
                         ScriptedAnswer::json(200, R"({"plan_status": "failed"})")});
    auto *page = host(new BuildingVideoPage(u"p1"_s, std::nullopt, u"user_projects"_s, u"r1"_s, 3));
    // No answer has been handled yet, so the 3 comes from the last constructor argument.
    EXPECT_EQ(findByObjectName<ProgressRing>(page, u"progressRing"_s)->text(), u"0/3"_s);
    ASSERT_TRUE(waitUntil([&] { return page->progress().has_value(); }));
    auto *ring = findByObjectName<ProgressRing>(page, u"progressRing"_s);
    EXPECT_EQ(ring->text(), u"1/3"_s);
    QStringList statuses;
    for (auto *row : findAll<QWidget>(page)) {
        if (row->objectName() == u"sceneRow"_s)
            statuses.append(row->property("status").toString());
    }
    // The third scene came without a status and is shown as pending.
    EXPECT_EQ(statuses, (QStringList{u"done"_s, u"rendering"_s, u"pending"_s}));
    EXPECT_TRUE(findLabel(page, u"Rendering"_s));

    ASSERT_TRUE(waitUntil([&] { return page->finished(); }));
    EXPECT_EQ(page->error(), u"Generation failed — please try again."_s);
    EXPECT_FALSE(page->timerActive());
    // A failed build offers no retry here, unlike a finished build whose record cannot be read.
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"retryButton"_s)));
    // Takes the number of reads once the page has finished; after letting the event loop run on,
    // the number must be the same.
    const auto reads = requestsTo("GET", kPlan + u"/progress"_s).size();
    pump(80);
    EXPECT_EQ(requestsTo("GET", kPlan + u"/progress"_s).size(), reads);
}

TEST_F(Building, AnUnreadableRecordOffersRetryAndOpenResult)
{
    server.answer("GET", kPlan + u"/progress"_s, ScriptedAnswer::json(200, R"({"plan_status": "done", "scenes_done": 2, "scenes_total": 2})"));
    // The first body is valid JSON but not a list, so the record cannot be found in it. The second
    // lists r1, the record id the page was given, with its link.
    server.answerInTurn("GET", u"/projects"_s,
                        {ScriptedAnswer::json(200, R"({"not": "a list"})"),
                         ScriptedAnswer::json(200, R"([{"id": "r1", "video_url": "http://127.0.0.1:9/v.mp4"}])")});
    server.answer("GET", kPlan + u"/timeline"_s, ScriptedAnswer::json(200, R"({"plan_status": "done", "total_duration_sec": 0})"));
    auto *page = host(new BuildingVideoPage(u"p1"_s, std::nullopt, u"user_projects"_s, u"r1"_s, 2));
    ASSERT_TRUE(waitUntil([&] { return !page->error().isEmpty(); }));
    EXPECT_TRUE(page->error().startsWith(u"Your video is ready, but we couldn't open its record"_s));
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"retryButton"_s)));
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"openResultButton"_s)));
    // The build itself is done, so there is nothing left to poll; only the reading of the record
    // is tried again.
    EXPECT_FALSE(page->timerActive());

    // Retry reads the list again, finds r1 and opens the editor with the video_url from that
    // record.
    click(findByObjectName<QWidget>(page, u"retryButton"_s));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TimelineEditorPage *>(navigator->topPage()) != nullptr; }));
    auto *editor = qobject_cast<TimelineEditorPage *>(navigator->topPage());
    EXPECT_EQ(editor->currentVideoLink().value_or(QString()), u"http://127.0.0.1:9/v.mp4"_s);
}

// An incognito plan's build has no record to read: the editor plays the plan's video, and the
// result it leaves for says that nothing was saved.
TEST_F(Building, AnIncognitoBuildOpensThePlansVideoAndItsResultSaysNotSaved)
{
    server.answer("GET", kPlan + u"/progress"_s, ScriptedAnswer::json(200, R"({"plan_status": "done", "scenes_done": 2, "scenes_total": 2})"));
    // The timeline is the one place in this test that holds a link: the unsaved record below has a
    // null video_url, and the projects list must not be asked.
    server.answer("GET", kPlan + u"/timeline"_s,
                  ScriptedAnswer::json(200, R"({"plan_status": "done", "total_duration_sec": 12,
                                                "video_url": "http://127.0.0.1:9/held.mp4", "scenes": []})"));
    const QJsonObject unsaved{{u"id"_s, u"r1"_s}, {u"title"_s, u"Private tour"_s}, {u"text"_s, u"Private tour"_s},
                              {u"content_type"_s, u"faceless_video_long"_s}, {u"video_url"_s, QJsonValue()}};
    auto *page = host(new BuildingVideoPage(u"p1"_s, std::nullopt, u"user_projects"_s, u"r1"_s, 2, unsaved));
    EXPECT_TRUE(textOf(findByObjectName<QLabel>(page, u"waitingNote"_s)).contains(u"Incognito mode is on"_s));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TimelineEditorPage *>(navigator->topPage()) != nullptr; }));
    auto *editor = qobject_cast<TimelineEditorPage *>(navigator->topPage());
    EXPECT_EQ(editor->currentVideoLink().value_or(QString()), u"http://127.0.0.1:9/held.mp4"_s);
    EXPECT_TRUE(requestsTo("GET", u"/projects"_s).isEmpty());

    // The editor was opened by the building page, so Back leads on to the result page, carrying
    // the unsaved record.
    click(findByObjectName<QWidget>(editor, u"backButton"_s));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ZodezerOvudResultPage *>(navigator->topPage()) != nullptr; }));
    auto *result = navigator->topPage();
    EXPECT_EQ(textOf(findByObjectName<QLabel>(result, u"savedTo"_s)), u"Incognito mode is on: this was not saved."_s);
    // The share button is not created at all for an unsaved result, rather than created and
    // hidden.
    EXPECT_EQ(findByObjectName<QWidget>(result, u"shareButton"_s), nullptr);
}

// The trim scale reaches at least 20 seconds and grows for longer scenes, rounded up to a whole
// second: 6 gives 20, and 20.2 gives 21. A scene without a duration counts as 6 seconds. Shown
// seconds are rounded to the nearest, with a half going up, so 62.5 reads 63.
TEST(TimelineRules, TrimRangeLengthAndRounding)
{
    EXPECT_EQ(timeline_editor::trimRangeFor(6).upper, 20);
    EXPECT_EQ(timeline_editor::trimRangeFor(30).upper, 30);  // a long scene keeps its length on the scale
    EXPECT_EQ(timeline_editor::trimRangeFor(20.2).upper, 21);
    EXPECT_EQ(timeline_editor::lengthOf(QJsonObject{}), 6);
    EXPECT_EQ(timeline_editor::wholeSeconds(62.5), u"63"_s);
    EXPECT_EQ(timeline_editor::wholeSeconds(62.4), u"62"_s);
    // Two words for success, "done" and "completed", both end a job's wait, as do failure and
    // cancelling.
    for (const char *status : {"done", "completed", "failed", "cancelled"})
        EXPECT_TRUE(timeline_editor::isTerminal(QString::fromLatin1(status))) << status;
    EXPECT_FALSE(timeline_editor::isTerminal(u"processing"_s));
}

// Each new assembly of an incognito plan's video is read from the plan, which holds the only
// copy of its link.
TEST_F(Editor, AnIncognitoVideosNewAssemblyIsReadFromThePlan)
{
    // The %1 is filled on a copy each time, because replace() changes the array it is called on
    // and the template is needed twice.
    const QByteArray timeline = R"({"plan_status": "done", "total_duration_sec": 6, "video_url": "%1",
                                    "scenes": [{"id": "s1", "scene_num": 1, "narration": "One"}]})";
    server.answer("GET", kPlan + u"/timeline"_s,
                  ScriptedAnswer::json(200, QByteArray(timeline).replace("%1", "http://127.0.0.1:9/first.mp4")));
    auto *page = open(u"http://127.0.0.1:9/first.mp4"_s);
    page->setUnsavedRecord(QJsonObject{{u"id"_s, u"r1"_s}, {u"video_url"_s, u"http://127.0.0.1:9/first.mp4"_s}});
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));

    answerRegeneration(1, "j1", "completed");
    // Scripted only after the first load has ended; any earlier, that load could already have read
    // the second link.
    server.answer("GET", kPlan + u"/timeline"_s,
                  ScriptedAnswer::json(200, QByteArray(timeline).replace("%1", "http://127.0.0.1:9/second.mp4")));
    runTask(page->_applyChangesAndReassemble());
    EXPECT_EQ(page->currentVideoLink().value_or(QString()), u"http://127.0.0.1:9/second.mp4"_s);
    ASSERT_TRUE(page->latestRecord());
    // The record has to follow the page's own link, because the result page is given the record.
    EXPECT_EQ(page->latestRecord()->value(u"video_url"_s).toString(), u"http://127.0.0.1:9/second.mp4"_s);
    EXPECT_TRUE(requestsTo("GET", u"/projects"_s).isEmpty());
}

TEST_F(Editor, TilesShowLengthsAndTheListReordersOnTheBackend)
{
    answerTimeline();
    server.answerInTurn("POST", kPlan + u"/reorder"_s, {ScriptedAnswer::json(200, "{}"), ScriptedAnswer::json(500, "{}")});
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    // The 62.5 seconds of the timeline are shown rounded, as 63.
    EXPECT_TRUE(findLabel(page, u"63s total · drag to reorder"_s));
    const auto tiles = findAll<SceneTile>(page);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(textOf(tiles[0]->findChild<QLabel *>(u"tileLength"_s)), u"30s"_s);
    // The slider counts in tenths of a second, so 30 seconds stand at 300.
    EXPECT_EQ(tiles[0]->findChild<QSlider *>(u"trimSlider"_s)->value(), 300);
    EXPECT_EQ(textOf(tiles[1]->findChild<QLabel *>(u"tileLength"_s)), u"6s"_s);

    // The target index counts before the scene is taken out, so 3 means behind the last one:
    // moving index 0 there turns 1, 2, 3 into 2, 3, 1.
    runTask(page->_reorder(0, 3));
    EXPECT_EQ(requestsTo("POST", kPlan + u"/reorder"_s).first().jsonBody().value(u"scene_order"_s).toArray(),
              (QJsonArray{2, 3, 1}));
    // Starts from 2, 3, 1 and brings scene 1 back to the front. This POST gets the 500, so the
    // backend still has the earlier order while the page shows 1, 2, 3.
    runTask(page->_reorder(2, 0));
    EXPECT_EQ(snackText(page), u"Couldn't save that order — try again."_s);
    QList<int> local;
    for (const auto &scene : page->timeline()->scenes)
        local.append(scene.toObject().value(u"scene_num"_s).toInt());
    EXPECT_EQ(local, (QList<int>{1, 2, 3}));  // the new order stays even when it was not saved
    EXPECT_FALSE(page->reordering());

    // A drop in the list goes the same way: the list's move becomes the saved order.
    server.answer("POST", kPlan + u"/reorder"_s, ScriptedAnswer::json(200, "{}"));
    auto *list = findByObjectName<QListWidget>(page, u"sceneList"_s);
    // Qt's moveRow counts its target in the same way, so row 3 is the end of the list and the
    // result is 2, 3, 1 again.
    list->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3);
    // The third POST follows the two direct calls above. Waiting for reordering() to end as well
    // keeps the checks from running in the middle of the save.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("POST", kPlan + u"/reorder"_s).size() == 3 && !page->reordering(); }));
    EXPECT_EQ(requestsTo("POST", kPlan + u"/reorder"_s).last().jsonBody().value(u"scene_order"_s).toArray(),
              (QJsonArray{2, 3, 1}));
    EXPECT_EQ(findAll<SceneTile>(page).size(), 3);

    // Back leaves at once; Export first puts the saved order into the video.
    click(findByObjectName<QWidget>(page, u"backButton"_s));
    EXPECT_EQ(exits, 1);
    // Scene 2 is scripted because it now comes first in the order 2, 3, 1, and the assembly
    // regenerates the first scene.
    answerRegeneration(2, "j9", "completed");
    click(findByObjectName<QWidget>(page, u"exportButton"_s));
    // Export has to wait for the job before it leaves, so the second exit comes some time after
    // the click.
    EXPECT_TRUE(waitUntil([&] { return exits == 2; }));
    EXPECT_EQ(requestsTo("POST", kPlan + u"/scenes/2/regenerate"_s).size(), 1);
}

TEST_F(Editor, AFailedLoadShowsItsErrorUntilTheNextGoodOne)
{
    server.answerInTurn("GET", kPlan + u"/timeline"_s,
                        {ScriptedAnswer::json(500, "{}"), ScriptedAnswer::json(200, kTimeline)});
    server.answer("PATCH", kPlan + u"/scenes/1/trim"_s, ScriptedAnswer::json(200, "{}"));
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(page->error().value_or(QString()), u"Couldn't load the timeline."_s);
    // Trimming works even though no timeline was loaded. It reads the timeline again afterwards,
    // gets the good answer, and that clears the error and fills the tiles.
    runTask(page->_trimScene(1, 4.5));
    EXPECT_EQ(requestsTo("PATCH", kPlan + u"/scenes/1/trim"_s).first().jsonBody(), (QJsonObject{{u"duration_sec"_s, 4.5}}));
    EXPECT_FALSE(page->error().has_value());
    EXPECT_EQ(findAll<SceneTile>(page).size(), 3);
}

TEST_F(Editor, RegenerationsThatFailAreReportedAndApplyReloadsTheVideo)
{
    answerTimeline();
    answerRegeneration(2, "j2", "failed");
    answerRegeneration(1, "j1", "completed");
    // The first answer must still be there for the first apply below, so the failed regeneration
    // of scene 2 must not read the record.
    server.answerInTurn("GET", u"/projects"_s,
                        {ScriptedAnswer::json(200, R"([{"id": "r1", "video_url": "http://127.0.0.1:9/new.mp4"}])"),
                         ScriptedAnswer::json(200, R"([{"id": "r1"}])")});
    auto *page = open(u"http://127.0.0.1:9/first.mp4"_s);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));

    // Index 1 is scene 2, the one whose job is scripted to fail.
    auto *tile = findAll<SceneTile>(page).at(1);
    runTask(tile->_handleRegenerate());
    EXPECT_EQ(snackText(page), u"Scene 2 couldn't be regenerated — please try again."_s);

    // Applying regenerates the first scene of the timeline, scene 1, and then takes the new link
    // from the record r1.
    runTask(page->_applyChangesAndReassemble());
    EXPECT_EQ(requestsTo("POST", kPlan + u"/scenes/1/regenerate"_s).size(), 1);
    EXPECT_EQ(page->currentVideoLink().value_or(QString()), u"http://127.0.0.1:9/new.mp4"_s);
    EXPECT_FALSE(page->applying());
    // A record without a link falls back to the link the editor was opened with.
    runTask(page->_applyChangesAndReassemble());
    // The fallback is the link given at opening, not new.mp4 from the apply before.
    EXPECT_EQ(page->currentVideoLink().value_or(QString()), u"http://127.0.0.1:9/first.mp4"_s);
}

// Export leaves with the video as edited: a saved reorder that is not yet in the video is
// assembled first, and the result screen gets the record with the new link.
TEST_F(Editor, ExportAssemblesSavedEditsFirstAndHandsOnTheNewRecord)
{
    answerTimeline();
    server.answer("POST", kPlan + u"/reorder"_s, ScriptedAnswer::json(200, R"({"ok": true})"));
    server.answer("GET", u"/projects"_s,
                  ScriptedAnswer::json(200, R"([{"id": "r1", "video_url": "http://127.0.0.1:9/edited.mp4"}])"));
    auto *page = open(u"http://127.0.0.1:9/first.mp4"_s);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));

    // Unchanged: export leaves at once.
    runTask(page->_export());
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(requestsTo("POST", kPlan + u"/scenes/1/regenerate"_s).isEmpty());

    // Moves scene 3 to the front, giving 3, 1, 2. The order is saved but not yet in the video, and
    // the next assembly goes through scene 3, hence the job j3.
    runTask(page->_reorder(2, 0));
    ASSERT_TRUE(page->hasUnappliedEdits());
    // The assembly fails: the user stays, with the edits.
    answerRegeneration(3, "j3", "failed");
    runTask(page->_export());
    // Still the one exit from the unchanged export: a failed assembly must not let the user leave
    // with the old video.
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(page->hasUnappliedEdits());
    EXPECT_EQ(snackText(page), u"Couldn't re-assemble the video — please try again."_s);

    // The scripted timeline read back after the failure lists scene 1 first again.
    answerRegeneration(1, "j4", "completed");
    // The edits still count as unapplied even after the timeline was read back, so this export
    // assembles again, this time through scene 1.
    runTask(page->_export());
    EXPECT_EQ(exits, 2) << snackText(page).toStdString();
    EXPECT_FALSE(page->hasUnappliedEdits());
    ASSERT_TRUE(page->latestRecord());
    EXPECT_EQ(page->latestRecord()->value(u"video_url"_s).toString(), u"http://127.0.0.1:9/edited.mp4"_s);
}

TEST_F(Editor, InstructionsRegenerateTheirScenesInOrder)
{
    answerTimeline();
    // The first answer matches no scene, the second names 3 before 1, so that the order of the
    // regenerations can be told from the order of the timeline.
    server.answerInTurn("POST", kPlan + u"/ask-ai"_s,
                        {ScriptedAnswer::json(200, R"({"affected_scenes": []})"),
                         ScriptedAnswer::json(200, R"({"explanation": "Scenes 3 and 1 get more drama.", "affected_scenes": [3, 1]})")});
    answerRegeneration(3, "j3", "completed");
    answerRegeneration(1, "j1", "done");
    server.answer("GET", u"/projects"_s, ScriptedAnswer::json(200, "[]"));
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    auto *field = findByObjectName<QLineEdit>(page, u"askField"_s);
    // Blank text must not reach the backend; if it did, it would also use up the first scripted
    // answer.
    field->setText(u"   "_s);
    runTask(page->_askAi());
    EXPECT_TRUE(requestsTo("POST", kPlan + u"/ask-ai"_s).isEmpty());

    field->setText(u"more drama"_s);
    runTask(page->_askAi());
    EXPECT_EQ(page->aiMessage().value_or(QString()), u"Couldn't match that to a specific scene."_s);
    // The text is kept when nothing matched, so the user can reword it; it is cleared only after
    // scenes were updated.
    EXPECT_EQ(field->text(), u"more drama"_s);

    runTask(page->_askAi());
    EXPECT_EQ(page->aiMessage().value_or(QString()), u"Done — updated 2 scene(s)."_s);
    EXPECT_TRUE(field->text().isEmpty());
    QStringList regenerated;
    for (const auto &request : server.requests()) {
        // Takes the part before the last slash: /content-flow/plan/p1/scenes/3/regenerate gives
        // "3".
        if (request.path.endsWith(u"/regenerate"_s))
            regenerated.append(request.path.section(u'/', -2, -2));
    }
    EXPECT_EQ(regenerated, (QStringList{u"3"_s, u"1"_s}));
}

TEST_F(Editor, ClosingTheEditorEndsItsJobWaits)
{
    answerTimeline();
    server.answer("POST", kPlan + u"/scenes/2/regenerate"_s, ScriptedAnswer::json(200, R"({"job_id": "jx"})"));
    server.answer("GET", u"/jobs/jx/stream"_s, ScriptedAnswer::json(404, "{}"));
    // The job never ends by itself, so only the closing of the editor can end the wait.
    server.answer("GET", u"/jobs/jx"_s, ScriptedAnswer::json(200, R"({"status": "processing"})"));
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    bool ended = false;
    // The page and the flag are passed as parameters because a coroutine copies those into its
    // frame, while captures would be lost with the temporary lambda. The flag points to a local
    // variable, so the test must see it set before it returns.
    detached_task::runDetached(
        [](TimelineEditorPage *editor, bool *flag) -> QCoro::Task<> {
            QPointer<TimelineEditorPage> guard = editor;
            try {
                // The wait may end by returning or by throwing when the editor closes; both ways
                // lead on to the flag.
                co_await editor->regenerateFromTile(2);
            } catch (...) {
            }
            *flag = true;
        }(page, &ended),
        u"test"_s);
    // A second poll shows that the editor is really repeating its request, and not just waiting
    // for a first answer.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", u"/jobs/jx"_s).size() >= 2; }));
    EXPECT_EQ(page->activeJobWaits(), 1);
    navigator.reset();  // closes the editor
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    const auto polls = requestsTo("GET", u"/jobs/jx"_s).size();
    pump(80);
    EXPECT_EQ(requestsTo("GET", u"/jobs/jx"_s).size(), polls);
}

TEST_F(Editor, AWaitThatRunsOutCarriesOnAndSaysSo)
{
    // Set before the page exists, so the wait gives up after 60 ms although the job still says
    // "processing".
    TimelineEditorPage::setJobWaitLimitForTesting(60ms);
    answerTimeline();
    server.answer("POST", kPlan + u"/scenes/2/regenerate"_s, ScriptedAnswer::json(200, R"({"job_id": "jy"})"));
    server.answer("GET", u"/jobs/jy/stream"_s, ScriptedAnswer::json(404, "{}"));
    server.answer("GET", u"/jobs/jy"_s, ScriptedAnswer::json(200, R"({"status": "processing"})"));
    auto *page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    runTask(findAll<SceneTile>(page).at(1)->_handleRegenerate());
    EXPECT_EQ(snackText(page), u"Scene 2 is taking longer than expected — check back in a moment."_s);
    // One read from opening the editor and one after the wait ran out, since the job may have
    // changed the scene in the meantime.
    EXPECT_EQ(requestsTo("GET", kPlan + u"/timeline"_s).size(), 2);  // reloaded all the same
    EXPECT_EQ(page->activeJobWaits(), 0);
}

TEST_F(Editor, AVideoThatCannotBePlayedSaysSoInsteadOfSpinning)
{
    answerTimeline();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"broken.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    // Closing writes out the buffered bytes, so the player finds the whole content when it opens
    // the file.
    file.close();
    auto *page = open(QUrl::fromLocalFile(path).toString());
    auto *preview = findByObjectName<QWidget>(page, u"videoPreview"_s);
    ASSERT_NE(preview, nullptr);
    auto *spinner = preview->findChild<ProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    // The spinner has to go on failure as well as on a first frame, or a broken file would look
    // like one that is still loading.
    EXPECT_TRUE(waitUntil([&] { preview->repaint(); return !spinner->isVisible(); }, std::chrono::seconds(10)))
        << "the preview still spins over a file it cannot play";
}

TEST_F(Editor, ThePosterPlaysOnOnceClicked)
{
    // The preview holds its first frame as the poster; a click plays the video from there.
    TimelineEditorPage *page = nullptr;
    QWidget *preview = openShippedClip(page);
    ASSERT_NE(preview, nullptr) << "the shipped clip shows no frame";
    auto *player = page->findChild<media::Player *>();
    ASSERT_NE(player, nullptr);
    // The click toggles playback, so the test waits until the player rests on the poster; an
    // earlier click could pause it instead.
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == media::PlaybackState::Paused; }));
    pump(100);
    click(preview);
    // A position past 500 shows that the video runs on, and does not merely step to the next
    // frame.
    EXPECT_TRUE(waitUntil([&] { return player->position() > 500; }, std::chrono::seconds(10)))
        << "the video stays on its poster";
}

TEST_F(Editor, ClosingWhileTheVideoPlaysLetsGoOfItsPictureFirst)
{
    // Letting go of the preview's sink hands it a last frame; the page once closed with the
    // panel's picture already destroyed under that frame, and the heap broke.
    TimelineEditorPage *page = nullptr;
    QWidget *preview = openShippedClip(page);
    ASSERT_NE(preview, nullptr) << "the shipped clip shows no frame";
    auto *player = page->findChild<media::Player *>();
    ASSERT_NE(player, nullptr);
    click(preview);
    ASSERT_TRUE(waitUntil([&] { return player->playbackState() == media::PlaybackState::Playing; }));
    // Gives the player time to deliver frames, so that the panel is in use when the editor closes.
    pump(100);
    // Closing while it plays: the process survives only if that last frame finds a whole panel.
    navigator.reset();
    // Lets queued events and deferred deletions run inside this test. There is no check after it:
    // a bad access would end the process here.
    pump(50);
}
