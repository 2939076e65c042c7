/*
 * Tests the timeline editor by driving its widgets and pure helpers against the sample project
 * that a fresh MultiTrackTimelineNotifier holds. Video playback is replaced through the
 * process-wide ClipPlayer factory: the fake players load nothing, and a test settles one by
 * emitting its ready signal. Preview, media pool, toolbar and view share one notifier per
 * scenario, so a test acts on a widget and then reads the project, playhead or selection back from
 * the notifier. Widgets are built after the notifier they point to and go before it.
 */
#include "Components/clip_player.h"
#include "Timeline/ai_director.h"
#include "Timeline/media_pool.h"
#include "Timeline/timeline_preview.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_toolbar.h"
#include "Timeline/timeline_view.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A player the test settles by hand.
class FakePlayer final : public ClipPlayer {
public:
    // Registering in the constructor is enough for a test to find a player that the tested widget
    // made by itself through the factory.
    FakePlayer(QString link, QObject *parent) : ClipPlayer(parent), link(std::move(link)) { made().append(this); }
    // Taking itself off the list keeps it to living players, so playerFor cannot hand out a
    // pointer to a destroyed one.
    ~FakePlayer() override { made().removeAll(this); }
    // The living players in the order they were made. One list serves the whole process and is not
    // cleared between tests; it empties as the owners of the players destroy them.
    static QList<FakePlayer *> &made()
    {
        static QList<FakePlayer *> list;
        return list;
    }
    // Loading does not finish by itself. The player stays unready until the test emits ready with
    // a length in seconds, which lets a test act while a clip is still loading.
    void initialise() override {}
    void play() override { playing = true; }
    void pause() override { playing = false; }
    // The position jumps at once, so code that compares it with the wanted position right after a
    // seek finds no drift left.
    void seek(qint64 ms) override { seeks.append(ms); position_ = ms; }
    qint64 position() const override { return position_; }
    bool isPlaying() const override { return playing; }
    QWidget *createView(QWidget *parent) override { return new QWidget(parent); }

    QString link;
    bool playing = false;
    qint64 position_ = 0;
    // Targets in milliseconds, oldest first: value(0) is the first seek and last() the latest.
    QList<qint64> seeks;
};

// Swaps the player factory for its own lifetime. Declare it before the widgets of a test: locals
// are destroyed in reverse, so the fakes stay in force until those widgets are gone.
class FakePlayers {
public:
    FakePlayers()
        : _saved(ClipPlayer::factory())
    {
        // factory() yields a reference to the stored function, so this assignment changes what
        // every later caller in the process gets until the destructor puts the saved one back.
        ClipPlayer::factory() = [](const QString &link, QObject *parent) { return new FakePlayer(link, parent); };
    }
    ~FakePlayers() { ClipPlayer::factory() = _saved; }

private:
    ClipPlayer::Factory _saved;
};

// The first living player made for the link, or nullptr. The null result is used as a check too,
// to prove that a file got no player.
FakePlayer *playerFor(const QString &link)
{
    for (FakePlayer *p : FakePlayer::made())
        if (p->link == link)
            return p;
    return nullptr;
}

} // namespace

// ---- preview

TEST(TimelinePreview, TimecodesAndDrift)
{
    using timeline_preview::_formatTimecode;
    EXPECT_EQ(_formatTimecode(0), u"00:00.00"_s);
    // The last field counts frames, and the values fit 25 to the second, cut down: 0.5 × 25 = 12.5
    // gives 12, and 0.99 × 25 = 24.75 gives 24, so 59.99 s does not round up to a full minute.
    EXPECT_EQ(_formatTimecode(75.5), u"01:15.12"_s);
    EXPECT_EQ(_formatTimecode(59.99), u"00:59.24"_s);
    // Minutes do not roll over into hours; the field grows to three digits instead.
    EXPECT_EQ(_formatTimecode(6000), u"100:00.00"_s);

    TimelineClip clip;
    clip.timelineStart = 5.0;
    clip.sourceTrimIn = 1.0;
    // Time into the clip plus the part trimmed off its start: 5.2 - 5.0 + 1.0 = 1.2 s, or 1200 ms.
    EXPECT_EQ(timeline_preview::wantedPositionMs(clip, 5.2), 1200);
    // A drift of 300 ms is tolerated and 301 ms is not, whether the player is ahead (1501) or
    // behind (899).
    EXPECT_FALSE(timeline_preview::needsSeek(1500, 1200));
    EXPECT_TRUE(timeline_preview::needsSeek(1501, 1200));
    EXPECT_TRUE(timeline_preview::needsSeek(899, 1200));
}

TEST(TimelinePreview, LateCompletionOfAReplacedPlayerIsIgnored)
{
    FakePlayers fakes;
    MultiTrackTimelineNotifier state;
    NlePreviewCanvas canvas(&state);
    // The canvas asked for a player for the clip under the starting playhead while it was being
    // built, so the fake can be looked up straight away.
    const QString first = state.activeV1Clip()->assetUrl;
    FakePlayer *early = playerFor(first);
    ASSERT_TRUE(early);
    // A QPointer turns null when the player is destroyed; the raw pointer would dangle and could
    // not be tested.
    QPointer<FakePlayer> earlyAlive = early;

    // The playhead moves to the next clip (another link) while the first is still loading.
    state.seekTo(6.0);
    const QString second = state.activeV1Clip()->assetUrl;
    ASSERT_NE(first, second);
    FakePlayer *current = playerFor(second);
    ASSERT_TRUE(current);
    EXPECT_FALSE(earlyAlive) << "the replaced player is disposed";
    // The new clip is not ready until its own player says so; whatever the first one had reached
    // does not count.
    EXPECT_FALSE(canvas.primaryReady());

    // The length is in seconds. Signals are public functions, so the test can send one on the
    // player's behalf.
    emit current->ready(20.0);
    EXPECT_TRUE(canvas.primaryReady());
    // Ready: kept in step with the clip (start 5, trim in 1, playhead 6 -> 2000 ms).
    EXPECT_EQ(current->seeks.value(0), 2000);

    state.play();
    EXPECT_TRUE(current->playing);
    state.toggleTrackVisibility(u"v1"_s);
    EXPECT_FALSE(current->playing) << "hiding V1 pauses the player";
    EXPECT_TRUE(canvas.primaryPlaceholderText().startsWith(u"No Media at "_s));
}

TEST(TimelinePreview, ClipsSharingMediaReuseOnePlayer)
{
    FakePlayers fakes;
    MultiTrackTimelineNotifier state;
    NlePreviewCanvas canvas(&state);
    state.seekTo(7.0);
    // The cut at 7 s leaves a second half that starts at 7 with its trim moved from 1 to 3 s, both
    // halves naming the same link.
    ASSERT_TRUE(state.splitClipAtPlayhead(u"clip-v1-2"_s));
    // Back on the first half, so that its player is ready before the playhead crosses the cut.
    state.seekTo(6.0);
    FakePlayer *player = playerFor(state.activeV1Clip()->assetUrl);
    emit player->ready(20.0);
    const int made = int(FakePlayer::made().size());
    state.seekTo(8.5);   // the second half: same link, 2.5 s further into the source
    EXPECT_EQ(FakePlayer::made().size(), made);
    // The second half starts at 7 with 3 s trimmed: 8.5 - 7 + 3 = 4.5 s. The seek lands on the
    // same fake, so the player was kept across the cut.
    EXPECT_EQ(player->seeks.last(), 4500);
}

// ---- AI director

TEST(TimelineDirector, ReportsOnlyTheEditsItMade)
{
    // One instruction and what must come of it. The number of commands counts edits really made,
    // which is why a request that cannot be met expects 0 even where it gets a helpful reply.
    struct Case {
        const char *instruction;
        bool selectV1;
        int commands;
        const char *replyStart;
    };
    // The first row mixes both outcomes: the format change is made and counted, while the reply
    // opens with the captions it cannot make. "Add b roll" without the hyphen matches nothing, and
    // the pause row needs a selected clip to do its split.
    const Case cases[] = {
        {"Make the captions vertical", false, 1, "Automatic captions are not available"},
        {"trim the pauses", false, 0, "Select a clip"},
        {"trim the pauses", true, 1, "Split the selected clip"},
        {"hello", false, 0, "I could not match"},
        {"Add b roll", false, 0, "I could not match"},
        {"⚡ Remake cut-for-cut", false, 0, "Cut-for-cut remakes"},
        {"🎞️ Auto B-roll cutaway", false, 1, "Inserted high-impact B-roll"},
    };
    for (const Case &c : cases) {
        MultiTrackTimelineNotifier state;
        // Starting from square makes a switch to vertical a real change. The playhead at 7.34 lies
        // inside clip-v1-2, so the split has something to cut.
        state.setAspectRatio(AspectRatioPreset::square_1_1);
        state.seekTo(7.34);
        if (c.selectV1)
            state.selectClip(u"clip-v1-2"_s, u"v1"_s);
        // The instructions hold emoji, so the bytes must be read as UTF-8.
        const auto answer = ai_director::execute(QString::fromUtf8(c.instruction), state);
        EXPECT_EQ(answer.commands.size(), c.commands) << c.instruction;
        EXPECT_TRUE(answer.reply.startsWith(QString::fromUtf8(c.replyStart))) << c.instruction << ": "
                                                                               << answer.reply.toStdString();
    }

    MultiTrackTimelineNotifier state;
    state.seekTo(7.34);
    const auto answer = ai_director::execute(u"SUBTITLES and a cutaway, vertical"_s, state);
    EXPECT_EQ(state.project().aspectRatio, AspectRatioPreset::vertical_9_16);
    // The edits are listed in the order they were made, with nothing for the subtitles. The log
    // rounds the position to 7.3 while the clip itself keeps 7.34.
    EXPECT_EQ(answer.commands, (QStringList{u"Changed timeline aspect ratio to 9:16 (Vertical)"_s,
                                            u"Inserted 3.5s B-roll clip onto Track V2 at 7.3s"_s}));
    // At the playhead, though the sample's cutaway holds 7–10 s on V2.
    EXPECT_DOUBLE_EQ(state.selectedClip()->timelineStart, 7.34);

    // A locked B-roll lane is left alone, and the reply says why.
    MultiTrackTimelineNotifier locked;
    TimelineProject project = locked.project();
    // Track 1 is V2. copyWith changes just the lock, and since project is a copy the change takes
    // effect only once it is loaded back.
    project.tracks[1] = project.tracks[1].copyWith({.isLocked = true});
    locked.loadProject(project);
    const qsizetype before = locked.project().allClips().size();
    const auto refused = ai_director::execute(u"add a cutaway"_s, locked);
    EXPECT_TRUE(refused.commands.isEmpty());
    EXPECT_EQ(refused.reply, u"V2 • B-Roll & Cutaways is locked, so no cutaway was added. Unlock it and ask again."_s);
    EXPECT_EQ(locked.project().allClips().size(), before);
}

TEST(TimelineDirector, PanelAnswersAfterItsPauseAndDropsAnswersWhenClosed)
{
    // The delay is static and outlives the panel, so the last line of the test sets it back for
    // later tests.
    NleAiDirectorPanel::setReplyDelayForTesting(std::chrono::milliseconds(5));
    MultiTrackTimelineNotifier state;
    {
        NleAiDirectorPanel panel(&state);
        panel._executeInstruction(u"   "_s);
        // The one message was there before any instruction, so a blank text adds neither a
        // question nor an answer.
        EXPECT_EQ(panel.messages().size(), 1) << "blank instructions are ignored";
        panel._executeInstruction(u"  make it vertical "_s);
        // The question is listed, trimmed, at once; the answer and its edit come later from the
        // event loop.
        EXPECT_TRUE(panel.isThinking());
        EXPECT_EQ(panel.messages().last().content, u"make it vertical"_s);
        ASSERT_TRUE(waitUntil([&] { return !panel.isThinking(); }));
        // The opening message, the instruction and the answer.
        EXPECT_EQ(panel.messages().size(), 3);
        EXPECT_EQ(panel.messages().last().commands.size(), 1);
        ASSERT_TRUE(findByObjectName<QLabel>(&panel, u"executionLog"_s));
        EXPECT_TRUE(findByObjectName<QLabel>(&panel, u"executionLog"_s)->text().startsWith(u"⚡ Ran 1 commands"_s));

        // Square again, so an edit that came too late would be visible. The panel is destroyed at
        // the end of this block, before its pending answer is due.
        state.setAspectRatio(AspectRatioPreset::square_1_1);
        panel._executeInstruction(u"vertical"_s);
    }
    // 30 ms is well beyond the 5 ms delay, so an answer still waiting would have run by now.
    pump(30);
    EXPECT_EQ(state.project().aspectRatio, AspectRatioPreset::square_1_1) << "no edit after the panel closed";
    NleAiDirectorPanel::setReplyDelayForTesting(NleAiDirectorPanel::kReplyDelay);
}

// ---- media pool

TEST(TimelineMediaPool, ImportsSortFilesByKindAndProbeTheirLength)
{
    struct Case {
        const char *path;
        const char *type;
    };
    // The kind follows the last suffix, whatever its case: archive.tar.mp4 counts as mp4. A name
    // without a suffix is taken as video.
    const Case cases[] = {{"/m/clip.MP3", "audio"}, {"/m/archive.tar.mp4", "video"}, {"/m/photo.PNG", "image"},
                          {"/m/voice.wav", "audio"}, {"/m/noext", "video"}};
    for (const Case &c : cases)
        EXPECT_EQ(media_pool::importedAsset(QString::fromLatin1(c.path), 1).type, QString::fromLatin1(c.type)) << c.path;

    FakePlayers fakes;
    MultiTrackTimelineNotifier state;
    // The host owns the pool and is destroyed before the state and the fakes, both of which the
    // pool uses.
    QWidget host;
    auto *pool = new NleMediaPoolBox(&state, &host);
    pool->importFiles({u"/m/a.mp4"_s, u"/m/b.png"_s, u"/m/c.mov"_s});
    const auto footage = pool->assets(MediaPoolTab::footage);
    // Three imports on top of the three entries the pool starts with. New ones go to the front, so
    // the order is c.mov, b.png, a.mp4.
    ASSERT_EQ(footage.size(), 6);
    EXPECT_EQ(footage[0].title, u"c.mov"_s) << "the last picked comes first";
    EXPECT_EQ(footage[1].resolution, u"Still Image"_s);
    ASSERT_TRUE(currentVSnackBar(pool));
    EXPECT_EQ(currentVSnackBar(pool)->message(), u"Imported 3 asset(s) to Media Pool"_s);
    EXPECT_FALSE(playerFor(u"/m/b.png"_s)) << "pictures are not probed";

    // The import probes a video by making a player for it; the length arrives with ready and is
    // written to the asset, which stands at index 2.
    emit playerFor(u"/m/a.mp4"_s)->ready(7.5);
    const MediaAsset probed = pool->assets(MediaPoolTab::footage)[2];
    EXPECT_EQ(probed.duration, 7.5);
    // 3.04 lies inside the first cutaway, and the gap from 6 to 7 s is far too short for 7.5 s, so
    // the first room is at 10.
    state.seekTo(3.04);
    pool->_addAssetToTimeline(probed, TrackType::bRoll);
    const auto clip = state.selectedClip();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->trackId, u"v2"_s);
    EXPECT_EQ(clip->mediaDuration, 7.5) << "trims of the clip stay inside the probed length";
    // The sample's cutaways hold 2.5–6 s and 7–10 s on V2: the 7.5 s clip goes after them.
    EXPECT_EQ(clip->timelineStart, 10.0);
    EXPECT_EQ(currentVSnackBar(pool)->message(), u"Added \"a.mp4\" to V2 at 10.0s"_s);
}

// ---- toolbar

TEST(TimelineToolbar, CompactBelowSevenFiftyAndDeletesOfferUndo)
{
    MultiTrackTimelineNotifier state;
    QWidget window;
    auto *bar = new NleActionToolbar(&state, {}, &window);
    showAndWait(&window, QSize(1200, 100));
    // The limit applies to the width between the insets, so they are added on both sides: 749 px
    // inside is compact and 750 px is not.
    bar->resize(749 + 2 * NleActionToolbar::kInset, 52);
    pump();
    EXPECT_TRUE(bar->isCompact());
    EXPECT_EQ(findByObjectName<QPushButton>(bar, u"splitButton"_s)->text(), u"✂"_s);
    bar->resize(750 + 2 * NleActionToolbar::kInset, 52);
    pump();
    EXPECT_FALSE(bar->isCompact());

    auto *remove = findByObjectName<QAbstractButton>(bar, u"deleteClip"_s);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";
    state.selectClip(u"clip-v2-1"_s, u"v2"_s);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_FALSE(state.project().findClip(u"clip-v2-1"_s));
    ASSERT_TRUE(currentVSnackBar(bar));
    // The action of the snack bar is the undo of the deletion; it brings the clip back under its
    // old id.
    currentVSnackBar(bar)->triggerAction();
    EXPECT_TRUE(state.project().findClip(u"clip-v2-1"_s));

    state.seekTo(4.2);
    // Playing, so that the check after the reset proves that it stops playback as well as dropping
    // the selection.
    state.play();
    bar->_handleAddMediaAction(u"add_caption"_s);
    EXPECT_DOUBLE_EQ(state.selectedClip()->timelineStart, 4.2);
    EXPECT_EQ(state.selectedClip()->trackId, u"t1"_s);
    bar->_handleAddMediaAction(u"load_sample"_s);
    EXPECT_FALSE(state.isPlaying());
    EXPECT_FALSE(state.selectedClipId());
    currentVSnackBar(bar)->triggerAction();
    EXPECT_EQ(state.project().tracks[2].clips.size(), 4) << "the reset is taken back";
}

TEST(TimelineToolbar, SplitFallsBackToTheV1ClipOnlyWithoutASelection)
{
    MultiTrackTimelineNotifier state;
    NleActionToolbar bar(&state, {});
    state.seekTo(8.0);
    findByObjectName<QPushButton>(&bar, u"splitButton"_s)->click();
    // Nothing is selected, so the V1 clip under the playhead (5 to 11 s) is cut at 8. The second
    // part gets the old id with "-b" added.
    EXPECT_TRUE(state.project().findClip(u"clip-v1-2-b"_s));

    MultiTrackTimelineNotifier other;
    NleActionToolbar otherBar(&other, {});
    other.seekTo(8.0);
    other.selectClip(u"clip-v2-1"_s, u"v2"_s);   // outside the playhead: refused
    findByObjectName<QPushButton>(&otherBar, u"splitButton"_s)->click();
    // Still the three clips of the sample. Had the button fallen back to V1 in spite of the
    // selection, there would be four.
    EXPECT_EQ(other.project().tracks[0].clips.size(), 3);
}

// ---- timeline view

TEST(TimelineView, GeometryAndRuler)
{
    using namespace timeline_view;
    // Width is seconds times pixels per second, 5 × 45 = 225, but not under 28 px: 0.3 × 45 = 13.5
    // would be too small to grab. The content is 16 × 45 = 720 px plus 400 px of room after the
    // end.
    EXPECT_EQ(capsuleWidth(5, 45), 225);
    EXPECT_EQ(capsuleWidth(0.3, 45), 28);
    EXPECT_EQ(contentWidth(16, 45, 800), 1120);
    struct Ruler {
        double zoom;
        double step;
        double labelledAt;
        double unlabelledAt;
    };
    // Wider zooms get finer ticks. At 45 px per second there is a tick each second but a label at
    // 5 and none at 1. An unlabelledAt of -1 means that the row has no such check.
    const Ruler rulers[] = {{60, 1, 1, -1}, {45, 1, 5, 1}, {30, 2, 10, 2}, {20, 5, 5, -1}};
    for (const Ruler &r : rulers) {
        EXPECT_EQ(rulerStep(r.zoom), r.step) << r.zoom;
        EXPECT_TRUE(rulerLabelled(r.labelledAt, r.zoom)) << r.zoom;
        if (r.unlabelledAt >= 0) {
            EXPECT_FALSE(rulerLabelled(r.unlabelledAt, r.zoom)) << r.zoom;
        }
    }
    EXPECT_EQ(rulerLabel(65), u"01:05"_s);
    // A playhead at 721 of 800 px is too near the right edge, and the new offset of 41 puts it at
    // 680. At 700 no scroll is needed and the result is empty. At 100 with an offset of 90 it sits
    // 10 px from the left edge, so the offset goes back to 20.
    EXPECT_EQ(autoScrollOffset(721, 800, 0), 721 - 680.0);
    EXPECT_FALSE(autoScrollOffset(700, 800, 0));
    EXPECT_EQ(autoScrollOffset(100, 800, 90), 20.0);
}

TEST(TimelineView, PressesAndDragsBecomeEdits)
{
    MultiTrackTimelineNotifier state;
    QWidget window;
    auto *view = new MultiTrackTimelineView(&state, &window);
    showAndWait(&window, QSize(1200, 340));
    view->setGeometry(0, 0, 1200, 340);
    pump();
    const int x0 = timeline_view::kHeaderWidth;

    // Lanes start after the header, and 450 px at 45 px per second is 10 s. The next click, at 900
    // px, asks for 20 s in a 16 s project.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x0 + 450, 10));
    EXPECT_DOUBLE_EQ(state.playheadSeconds(), 10.0);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(x0 + 900, 10));
    EXPECT_DOUBLE_EQ(state.playheadSeconds(), 16.0) << "clamped to the end";
    state.seekTo(0);

    // Drag the middle of clip-v1-2 (5..11 s, lane 0) right by 45 px = 1 s, in small steps.
    const QRectF capsule = view->capsuleRect(u"clip-v1-2"_s);
    ASSERT_EQ(view->hitAt(capsule.center()).kind, MultiTrackTimelineView::Hit::clip);
    // Snapping would pull the clip to a nearby edge; the drag has to end exactly 1 s further on.
    state.toggleSnap();
    QPoint p = capsule.center().toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, p);
    EXPECT_EQ(state.selectedClipId(), u"clip-v1-2"_s);
    for (int i = 0; i < 9; ++i) {
        p.rx() += 5;
        // A move names no button of its own but reports the left one as held, and that is what
        // makes it a drag.
        QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    // Nine steps of 5 px are each 1/9 s, which a double cannot hold exactly, hence the tolerance.
    EXPECT_NEAR(state.project().findClip(u"clip-v1-2"_s)->timelineStart, 6.0, 1e-9);

    // Its left handle (its right end now lies under clip-v1-3, drawn above it); the header's lock
    // then takes the handles away and stops moves, but not selection.
    const QRectF moved = view->capsuleRect(u"clip-v1-2"_s);
    EXPECT_EQ(view->hitAt(QPointF(moved.left() + 3, moved.center().y())).kind, MultiTrackTimelineView::Hit::leftHandle);
    EXPECT_EQ(view->hitAt(QPointF(moved.right() - 3, moved.center().y())).clipId, u"clip-v1-3"_s);
    const QPointF lock(timeline_view::kHeaderWidth - 16, moved.center().y());
    ASSERT_EQ(view->hitAt(lock).kind, MultiTrackTimelineView::Hit::lock);
    QTest::mouseClick(view, Qt::LeftButton, {}, lock.toPoint());
    EXPECT_TRUE(state.project().tracks[0].isLocked);
    EXPECT_EQ(view->hitAt(QPointF(moved.left() + 3, moved.center().y())).kind, MultiTrackTimelineView::Hit::clip)
        << "no handles on a locked lane";
    p = moved.center().toPoint();
    QTest::mousePress(view, Qt::LeftButton, {}, p);
    // 40 px would move an unlocked clip by almost 0.9 s, far more than the tolerance of the check
    // below.
    p.rx() += 40;
    QMouseEvent move(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, p);
    EXPECT_NEAR(state.project().findClip(u"clip-v1-2"_s)->timelineStart, 6.0, 1e-9);
}
