/*
 * Runs the whole editor page in a real window against a scripted server and checks what the user
 * and the backend get: requests, dialogs, snack bar texts, keys and layout. The render tests
 * script the server's answers first, fill the primary lane, then run _handleStartRender(). The job
 * is polled after that call has returned, so they wait for isRendering() to turn false before
 * looking at the outcome. The project is held by the page's timeline state, which tests read and
 * replace directly.
 */
#include "Services/Backend/job_follower.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Timeline/media_pool.h"
#include "Timeline/multi_track_editor_page.h"
#include "Timeline/timeline_preview.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_view.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/app_error.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// Holds one page in a shown window, 1280 wide and so in the wide layout, with job polling sped up
// to keep the render tests short.
class MultiTrackPage : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // This interval is shared by the whole process, so TearDown() has to put the default back.
        JobFollower::setPollIntervalForTesting(20ms);
        page = new MultiTrackTimelineEditorPage(std::nullopt, &window);
        showAndWait(&window, QSize(1280, 860));
        // The window has no layout to size its child, so the page gets the window's size by hand.
        page->setGeometry(0, 0, 1280, 860);
        pump();
    }
    void TearDown() override
    {
        // The page goes before the backend it talks to. Deleting it also takes it out of the
        // window's children, so the window will not delete it a second time.
        delete page;
        JobFollower::setPollIntervalForTesting(std::nullopt);
        BackendFixture::TearDown();
    }

    // The primary lane holds only the given clips.
    void setPrimary(QList<TimelineClip> clips)
    {
        // Works on a copy and loads it back whole. Lanes other than the first keep the clips they
        // had, so a render still carries all of them.
        TimelineProject project = page->timelineState()->project();
        project.tracks[0] = project.tracks[0].copyWith({.clips = clips});
        page->timelineState()->loadProject(project);
    }

    QString snack() const
    {
        // Without a snack bar the text is empty, so a comparison fails with a readable message
        // instead of a crash.
        VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }

    // Matches the exact path with any method, among the requests the server still holds.
    bool requested(const QString &path) const
    {
        for (const ReceivedRequest &r : server.requests())
            if (r.path == path)
                return true;
        return false;
    }

    QWidget window;
    // A test that deletes the page itself must set this to null, because TearDown() deletes it
    // again.
    MultiTrackTimelineEditorPage *page = nullptr;
};

// A two-second clip whose link decides the outcome: a local path is uploaded, a link on the test
// server is used as it is, and others are refused. The title "Mine" turns up in the refusal text.
TimelineClip clipWith(const QString &link)
{
    TimelineClip clip;
    clip.id = u"c1"_s;
    clip.trackId = u"v1"_s;
    clip.title = u"Mine"_s;
    clip.assetUrl = link;
    clip.timelineDuration = 2.0;
    return clip;
}

} // namespace

TEST_F(MultiTrackPage, RenderUploadsLocalMediaAndFollowsItsJob)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"take.mp4"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content does not matter, as the test server does not decode it. The file is closed
    // before the render, so the bytes are on disk when the upload reads them.
    file.write("not really a video");
    file.close();
    setPrimary({clipWith(path)});

    // The link given back for the upload lies on the test server, which counts as the studio's own
    // media.
    const QByteArray stored = (server.baseUrl() + u"/editor/renders/u.mp4"_s).toUtf8();
    server.answer("POST", u"/editor/media"_s, ScriptedAnswer::json(200, "{\"url\":\"" + stored + "\"}"));
    server.answer("POST", u"/editor/timeline/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
    // The first poll finds the job at work with a message for the stage label, the second finds it
    // finished.
    server.answerInTurn("GET", u"/jobs/j1"_s,
                        {ScriptedAnswer::json(200, R"({"status":"processing","progress":0,"message":"Encoding","result_url":null,"error":null})"),
                         ScriptedAnswer::json(200, R"({"status":"done","progress":100,"result_url":"https://cdn.example/r.mp4","error":null})")});

    runTask(page->_handleStartRender());
    EXPECT_EQ(page->followedJobId(), u"j1"_s);
    // The stage may last for a single poll of 20 ms, so having finished already is accepted too;
    // otherwise a slow machine could miss it and wait in vain.
    ASSERT_TRUE(waitUntil([&] { return page->renderStage() == u"Encoding"_s || !page->isRendering(); }));
    ASSERT_TRUE(waitUntil([&] { return !page->isRendering(); }));
    auto *dialog = findByObjectName<QDialog>(page, u"renderSuccessDialog"_s);
    ASSERT_TRUE(dialog) << "\"done\" counts as finished";
    // Every lane went into the render, so the dialog may say so.
    const QString summary = findByObjectName<QLabel>(dialog, u"renderSummary"_s)->text();
    EXPECT_TRUE(summary.startsWith(u"All video layers, B-roll cutaways, and kinetic captions have been composited"_s))
        << summary.toStdString();

    // The timeline went whole, with the uploaded link and never the local path.
    const ReceivedRequest *sent = nullptr;
    for (const ReceivedRequest &r : server.requests())
        if (r.method == "POST" && r.path == u"/editor/timeline/render"_s)
            sent = &r;
    ASSERT_TRUE(sent);
    // The link from the upload's answer must have taken the place of the path in the clip.
    EXPECT_TRUE(sent->body.contains(stored));
    EXPECT_FALSE(sent->body.contains(path.toUtf8()));
    const QJsonObject body = QJsonDocument::fromJson(sent->body).object();
    EXPECT_EQ(body.value(u"width"_s).toInt(), 1080);
    EXPECT_EQ(body.value(u"height"_s).toInt(), 1920);
    QStringList kinds;
    // The kinds are compared in the order sent, so a missing, extra or reordered lane fails.
    for (const QJsonValue &lane : body.value(u"lanes"_s).toArray())
        kinds << lane.toObject().value(u"kind"_s).toString();
    EXPECT_EQ(kinds, (QStringList{u"video"_s, u"broll"_s, u"audio"_s, u"music"_s, u"caption"_s}));
    EXPECT_FALSE(requested(u"/editor/project"_s)) << "rendered as a timeline, not as a simple project";
}

TEST_F(MultiTrackPage, AHiddenLaneIsLeftOutAndTheDialogSaysSo)
{
    TimelineProject project = page->timelineState()->project();
    // The lane keeps its two clips and is merely hidden; the summary must name it and count what
    // was left out.
    project.tracks[1] = project.tracks[1].copyWith({.isVisible = false});
    page->timelineState()->loadProject(project);
    server.answer("POST", u"/editor/timeline/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j4"})"));
    // "completed" ends a job just as "done" does in the test above.
    server.answer("GET", u"/jobs/j4"_s,
                  ScriptedAnswer::json(200, R"({"status":"completed","progress":100,"result_url":"https://cdn.example/r.mp4","error":null})"));
    runTask(page->_handleStartRender());
    ASSERT_TRUE(waitUntil([&] { return !page->isRendering(); }));
    auto *dialog = findByObjectName<QDialog>(page, u"renderSuccessDialog"_s);
    ASSERT_TRUE(dialog);
    const QString summary = findByObjectName<QLabel>(dialog, u"renderSummary"_s)->text();
    EXPECT_TRUE(summary.contains(u"V2 • B-Roll & Cutaways: hidden, so its 2 clips are left out."_s)) << summary.toStdString();
    EXPECT_FALSE(summary.contains(u"have been composited"_s));
    // The quotes are part of the search, so it looks for the lane's kind and not for the word
    // inside some title.
    for (const ReceivedRequest &r : server.requests())
        if (r.path == u"/editor/timeline/render"_s)
            EXPECT_FALSE(r.body.contains("\"broll\""));
}

TEST_F(MultiTrackPage, TheRenderedVideoOpensOnlyFromAWebLink)
{
    // Records the links the page wants opened, so the test can compare them.
    const FakeFacilities fakes = installFakeFacilities();
    struct Case { const char *result; bool opens; };
    for (const Case &c : {Case{"https://cdn.example/r.mp4", true}, Case{"file:///etc/passwd", false}}) {
        setPrimary({clipWith(server.baseUrl() + u"/editor/samples/hook.mp4"_s)});
        server.answer("POST", u"/editor/timeline/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j1"})"));
        // Scripted anew in each round, since the two rounds differ in the result link alone.
        server.answer("GET", u"/jobs/j1"_s, ScriptedAnswer::json(200, R"({"status":"done","progress":100,"result_url":")" +
                                                                            QByteArray(c.result) + R"(","error":null})"));
        runTask(page->_handleStartRender());
        ASSERT_TRUE(waitUntil([&] { return !page->isRendering(); }));
        auto *dialog = findByObjectName<QDialog>(page, u"renderSuccessDialog"_s);
        ASSERT_NE(dialog, nullptr) << c.result;
        click(findByObjectName<QPushButton>(dialog, u"openRenderButton"_s));
        // Comparing the whole list also catches a link opened twice. For the file link the dialog
        // still appears, but its button must launch nothing.
        EXPECT_EQ(fakes.urlLauncher->launched, c.opens ? QList<QUrl>{QUrl(QString::fromLatin1(c.result))} : QList<QUrl>{})
            << c.result;
        fakes.urlLauncher->launched.clear();
        // Removed so that the next round finds its own dialog and not this one.
        delete dialog;
    }
}

TEST_F(MultiTrackPage, RenderRefusalsAndFailuresShowShortTexts)
{
    // Only the first lane is emptied: the B-roll clips stay, and the timeline still counts as
    // empty.
    setPrimary({});
    runTask(page->_handleStartRender());
    EXPECT_EQ(snack(), u"Cannot render empty timeline. Add clips to V1 first."_s);
    EXPECT_FALSE(page->isRendering());

    // Only the user's files and the studio's own media can be rendered; nothing is sent otherwise.
    for (const QString &link : {u"ftp://files.example/a.mp4"_s, u"https://cdn.example/a.mp4"_s}) {
        // One link fails for its scheme, the other for its host: being a web link is not enough.
        setPrimary({clipWith(link)});
        runTask(page->_handleStartRender());
        EXPECT_EQ(snack(), u"Failed to start render: \"Mine\" on V1 • Primary Video has no usable media: only local "
                           "files and the studio's own media can be rendered."_s)
            << link.toStdString();
        EXPECT_FALSE(requested(u"/editor/timeline/render"_s)) << "nothing was sent";
    }

    // This link is accepted, so the failure that follows comes from the scripted answer.
    setPrimary({clipWith(server.baseUrl() + u"/editor/samples/hook.mp4"_s)});
    server.answer("POST", u"/editor/timeline/render"_s,
                  ScriptedAnswer::text(502, "<html><body>gateway internals</body></html>", "text/html"));
    runTask(page->_handleStartRender());
    // The text gives the status code and a general phrase; nothing of the HTML body may appear.
    // The call itself failed, so rendering is over at once, without waiting.
    EXPECT_EQ(snack(), u"Failed to start render: Failed to queue the render (502): the server could not complete the request."_s);
    EXPECT_FALSE(page->isRendering());

    server.answer("POST", u"/editor/timeline/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j2"})"));
    // Here queuing works and the job fails later, during polling, hence the wait below. A null
    // error has to become readable text.
    server.answer("GET", u"/jobs/j2"_s, ScriptedAnswer::json(200, R"({"status":"failed","result_url":null,"error":null})"));
    runTask(page->_handleStartRender());
    ASSERT_TRUE(waitUntil([&] { return !page->isRendering(); }));
    EXPECT_EQ(snack(), u"Render failed: Unknown error"_s);
}

TEST_F(MultiTrackPage, DeleteSpaceAndUndoKeysWorkAnywhereInThePage)
{
    MultiTrackTimelineNotifier *state = page->timelineState();
    // A copy, so the ids stay valid when the clip is deleted from the project.
    const TimelineTrack lane = state->project().tracks[0];
    const QString clipId = lane.clips[0].id;
    window.activateWindow();
    // Keyboard focus is given only inside an active window, so the test waits for that before it
    // clicks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget *timeline = page->findChild<MultiTrackTimelineView *>();
    ASSERT_TRUE(timeline);
    // Nothing in the page has the keyboard until the user clicks the timeline.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(timeline->width() / 2, timeline->height() / 2));
    EXPECT_TRUE(timeline->hasFocus()) << "a click on the timeline gives it the keyboard";
    // Selected after the click, so whatever the click did to the selection does not matter.
    state->selectClip(clipId, lane.id);

    pressKey(timeline, Qt::Key_Delete);
    EXPECT_FALSE(state->project().findClip(clipId)) << "Delete removes the selected clip";
    ASSERT_TRUE(currentVSnackBar(page)) << "the delete offers Undo";
    pressKey(timeline, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(state->project().findClip(clipId)) << "Ctrl+Z takes it back";
    EXPECT_FALSE(currentVSnackBar(page)) << "and its Undo offer goes with it";
    // Deleting needs a selection, so the restored clip is selected again before the second delete
    // key is tried.
    state->selectClip(clipId, lane.id);
    pressKey(timeline, Qt::Key_Backspace);
    EXPECT_FALSE(state->project().findClip(clipId));
    state->undo();

    pressKey(timeline, Qt::Key_Space);
    EXPECT_TRUE(state->isPlaying());
    pressKey(timeline, Qt::Key_Space);
    EXPECT_FALSE(state->isPlaying());

    // A click on the preview, which takes no keyboard of its own, hands it to the page.
    auto *preview = page->findChild<NlePreviewCanvas *>();
    ASSERT_TRUE(preview);
    // Focus is dropped first; otherwise the timeline could still hold it and the click would prove
    // nothing.
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(4, 4));
    // Keys go to whatever has the focus after the click, or to the page if nothing has.
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Space);
    EXPECT_TRUE(state->isPlaying()) << "Space plays after a click on the preview";
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Space);
    EXPECT_FALSE(state->isPlaying());

    // Typing in a field keeps its keys: a space in the director's prompt is a space.
    auto *field = page->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    field->setFocus();
    pressKey(field, Qt::Key_Space);
    // Playback was stopped just above, so a Space that escaped the field would have started it.
    EXPECT_FALSE(state->isPlaying());
    EXPECT_EQ(field->text(), u" "_s);
}

TEST_F(MultiTrackPage, ClosingDuringARenderStopsFollowingIt)
{
    setPrimary({clipWith(server.baseUrl() + u"/editor/samples/hook.mp4"_s)});
    server.answer("POST", u"/editor/timeline/render"_s, ScriptedAnswer::json(200, R"({"job_id":"j3"})"));
    // The job stays in progress for good, so polling can end only because the page is gone.
    server.answer("GET", u"/jobs/j3"_s, ScriptedAnswer::json(200, R"({"status":"processing","result_url":null,"error":null})"));
    runTask(page->_handleStartRender());
    // Waits for the first poll, so that the page is deleted while it is really following the job.
    ASSERT_TRUE(waitUntil([&] { return requested(u"/jobs/j3"_s); }));
    delete page;
    page = nullptr;
    // Gives a request already on its way 60 ms to arrive before the list is cleared. The 80 ms
    // after that would hold about four polls of 20 ms, so following that went on would be seen.
    pump(60);
    server.clearRequests();
    pump(80);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(MultiTrackPage, WideAndNarrowLayouts)
{
    // 1080 is the narrowest wide layout; one pixel less, further down, gives the narrow one.
    page->resize(1080, 800);
    pump();
    EXPECT_TRUE(page->isWide());
    auto *pool = findWidget<NleMediaPoolBox>(page);
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->isVisible());
    auto *preview = findByObjectName<QWidget>(page, u"nlePreviewCanvas"_s);
    const int before = preview->width();
    findByObjectName<QToolButton>(page, u"mediaPoolButton"_s)->click();
    pump();
    EXPECT_FALSE(pool->isVisible());
    // Hiding the pool must hand its full 260 pixels to the preview and leave no gap.
    EXPECT_EQ(preview->width(), before + 260);
    EXPECT_FALSE(findByObjectName<QToolButton>(page, u"mediaPoolButton"_s)->property("shownColumn").toBool());

    page->resize(1079, 800);
    pump();
    EXPECT_FALSE(page->isWide());
    EXPECT_FALSE(findWidget<NleMediaPoolBox>(page)->isVisible());
    EXPECT_TRUE(findByObjectName<QToolButton>(page, u"simpleModeIcon"_s)->isVisible());
}

TEST_F(MultiTrackPage, RenameTrimsAndNeverStoresABlankTitle)
{
    // The dialog has to open without blocking, because the next lines look it up and fill it in.
    const auto rename = [&](const QString &text) {
        page->_showEditTitleDialog();
        auto *dialog = findByObjectName<QDialog>(page, u"renameDialog"_s);
        ASSERT_TRUE(dialog);
        auto *field = findByObjectName<QLineEdit>(dialog, u"renameField"_s);
        field->setText(text);
        findByObjectName<QPushButton>(dialog, u"renameSave"_s)->click();
        pump();
    };
    rename(u"  Launch cut  "_s);
    EXPECT_EQ(page->timelineState()->project().title, u"Launch cut"_s);
    // Trimmed, this is empty, so saving it must leave the earlier title in place.
    rename(u"    "_s);
    EXPECT_EQ(page->timelineState()->project().title, u"Launch cut"_s);
}

TEST_F(MultiTrackPage, DesktopHandOffWritesAPrivateFileAndOpensItWithoutAShell)
{
    DesktopNleBridge &bridge = DesktopNleBridge::instance();
    QUrl opened;
    // Replaces the opener with one that notes the link and reports success, so no outside program
    // starts.
    bridge.setFileOpenerForTesting([&](const QUrl &url) {
        opened = url;
        return true;
    });
    page->timelineState()->setProjectTitle(u"Big launch: v2/final"_s);
    runTask(page->_handleLaunchDesktopNle());
    const QFileInfo info(opened.toLocalFile());
    // Each space, colon and slash of the title becomes one underscore, so ": " gives two. Left in,
    // the slash would have named a subfolder.
    EXPECT_EQ(info.fileName(), u"Big_launch__v2_final.fcpxml"_s);
    EXPECT_TRUE(info.exists());
    EXPECT_EQ(QFileInfo(info.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "the folder is the user's alone";
    QFile file(info.absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), page->timelineState()->project().toFcpXml());
    // The user is told where the file is.
    const QString savedIn = u" Saved in %1."_s.arg(QDir::toNativeSeparators(info.absolutePath()));
    EXPECT_EQ(snack(), u"Exported and opened timeline in Premiere Pro!"_s + savedIn);

    // When opening fails the file is still exported and the text says so. It names the same folder
    // as the first time.
    bridge.setFileOpenerForTesting([](const QUrl &) { return false; });
    runTask(page->_handleLaunchDesktopNle());
    EXPECT_EQ(snack(), u"Timeline exported to temp directory."_s + savedIn);
    // The bridge outlives this test, so its replaced opener must not reach later ones.
    bridge.resetForTesting();
}
