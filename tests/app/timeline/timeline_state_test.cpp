/*
 * Pins down the editing rules of the timeline state: playback, clamping, splitting, snapping,
 * trimming, locking, undo and which clip is active at the playhead. Nearly every expected number
 * derives from the sample project a new notifier starts with, so changing the sample's clip times
 * breaks these tests. The tests drive the notifier through its public calls, then read the result
 * from project(), the playhead or the selection. Tables of cases build a fresh notifier for each
 * row, because edits would otherwise carry over into the next one.
 */
#include "Timeline/timeline_state.h"

#include <QSignalSpy>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks up a clip and hands back a copy. A missing id records a failure and returns a default
// clip, so the test runs on to its other checks instead of reading an empty optional.
TimelineClip clipOf(const MultiTrackTimelineNotifier &state, const QString &id)
{
    const auto clip = state.project().findClip(id);
    EXPECT_TRUE(clip) << id.toStdString();
    return clip.value_or(TimelineClip{});
}

} // namespace

TEST(TimelineState, PlaybackStopsExactlyAtTheEndAndRestartsFromZero)
{
    MultiTrackTimelineNotifier state;
    // One tick advances 0.033 s, so 15.99 would become 16.023. The playhead has to land on exactly
    // 16.0, the project's end, and the same tick must also stop the timer.
    state.seekTo(15.99);
    state.play();
    ASSERT_TRUE(state.playbackTimerForTesting()->isActive());
    state.tick();
    EXPECT_EQ(state.playheadSeconds(), 16.0);
    EXPECT_FALSE(state.isPlaying());
    EXPECT_FALSE(state.playbackTimerForTesting()->isActive());

    // Pressing play at the end rewinds first; without that, the next tick would stop playback
    // again at once.
    state.togglePlay();
    EXPECT_EQ(state.playheadSeconds(), 0.0);
    EXPECT_TRUE(state.isPlaying());
    state.tick();
    EXPECT_DOUBLE_EQ(state.playheadSeconds(), 0.033);
}

TEST(TimelineState, SeeksStepsAndZoomAreClamped)
{
    MultiTrackTimelineNotifier state;
    QSignalSpy spy(&state, &MultiTrackTimelineNotifier::changed);
    state.stepFrame(-1);
    EXPECT_EQ(state.playheadSeconds(), 0.0);
    EXPECT_EQ(spy.count(), 0) << "no change, no notification";
    // A frame step is 0.04 s, independent of the 0.033 s playback tick.
    state.stepFrame(1);
    EXPECT_DOUBLE_EQ(state.playheadSeconds(), 0.04);
    state.seekTo(99);
    EXPECT_EQ(state.playheadSeconds(), 16.0);

    // Zoom stays within 15 to 120, so zooming out at the lower bound leaves it unchanged.
    state.setZoom(200);
    EXPECT_EQ(state.zoom(), 120);
    state.setZoom(15);
    state.zoomOut();
    EXPECT_EQ(state.zoom(), 15);
}

TEST(TimelineState, SplitCutsTheSelectedClipInTwo)
{
    MultiTrackTimelineNotifier state;
    // The clip runs from 5 to 11 and shows source 1 to 7. A cut at 8 is 3 s in, so the source is
    // cut at 1 + 3 = 4: the first part keeps 1 to 4, the second 4 to 7. Together they still cover
    // the same 6 s without a gap.
    state.seekTo(8.0);
    ASSERT_TRUE(state.splitClipAtPlayhead(u"clip-v1-2"_s));
    const TimelineClip first = clipOf(state, u"clip-v1-2-a"_s);
    const TimelineClip second = clipOf(state, u"clip-v1-2-b"_s);
    EXPECT_EQ(first.title, u"Core Narrative: Feature Reveal (Part 1)"_s);
    EXPECT_EQ(first.timelineStart, 5.0);
    EXPECT_EQ(first.timelineDuration, 3.0);
    EXPECT_EQ(first.sourceTrimOut, 4.0);
    // The cut is now the first part's end, and a fade there would dim the picture in the middle of
    // continuous footage.
    EXPECT_FALSE(first.fadeOut);
    EXPECT_EQ(second.timelineStart, 8.0);
    EXPECT_EQ(second.timelineDuration, 3.0);
    EXPECT_EQ(second.sourceTrimIn, 4.0);
    EXPECT_EQ(second.sourceTrimOut, 7.0);
    EXPECT_EQ(state.selectedClipId(), u"clip-v1-2-b"_s);
    EXPECT_EQ(state.project().tracks[0].clips.size(), 4);

    // Refusals: near an end, on a locked lane, without a clip.
    MultiTrackTimelineNotifier other;
    // Only 0.05 s after the clip's start, which would leave a sliver as the first part.
    other.seekTo(5.05);
    EXPECT_FALSE(other.splitClipAtPlayhead(u"clip-v1-2"_s));
    other.seekTo(8.0);
    other.toggleTrackLock(u"v1"_s);
    EXPECT_FALSE(other.splitClipAtPlayhead(u"clip-v1-2"_s));
    EXPECT_FALSE(other.splitClipAtPlayhead());
    EXPECT_EQ(other.project().tracks[0].clips.size(), 3);
}

TEST(TimelineState, IdsStayUniqueAcrossAddsDuplicatesAndSplits)
{
    MultiTrackTimelineNotifier state;
    // With the clock frozen, a time stamp alone can't tell ids apart, so uniqueness has to come
    // from checking or counting. Adding the same clip twice must therefore give two different
    // returned ids.
    state.setClockForTesting([] { return qint64(1000); });   // every id made in the same millisecond
    TimelineClip clip;
    clip.id = u"clip-v1-1000"_s;
    clip.timelineDuration = 2.0;
    const QString a = state.addClip(u"v1"_s, clip);
    const QString b = state.addClip(u"v1"_s, clip);
    EXPECT_NE(a, b);
    state.duplicateClip(u"clip-v2-1"_s);
    state.duplicateClip(u"clip-v2-1"_s);
    // Split, then split the same clip id again after it was re-added.
    state.seekTo(2.0);
    ASSERT_TRUE(state.splitClipAtPlayhead(u"clip-v1-1"_s));
    // The first split already used the -a and -b suffixes of clip-v1-1. Splitting the re-added
    // sample clip asks for such names a second time, and they must not collide. Its id is read
    // back from the lane's end because adding may have changed it; it covers 0 to 5, so the
    // playhead at 2 still cuts it.
    TimelineClip again = TimelineProject::createSampleProject().tracks[0].clips[0];
    state.addClip(u"v1"_s, again);
    ASSERT_TRUE(state.splitClipAtPlayhead(state.project().tracks[0].clips.last().id));

    QSet<QString> ids;
    for (const TimelineClip &c : state.project().allClips())
        ids.insert(c.id);
    EXPECT_EQ(ids.size(), state.project().allClips().size());
}

TEST(TimelineState, DuplicateFollowsItsSource)
{
    MultiTrackTimelineNotifier state;
    state.duplicateClip(u"clip-v2-1"_s);
    // The copy sits directly behind its source in the lane, not at the end. It starts 0.1 s after
    // the source's end: 2.5 + 3.5 + 0.1 = 6.1.
    const QList<TimelineClip> lane = state.project().tracks[1].clips;
    ASSERT_EQ(lane.size(), 3);
    EXPECT_EQ(lane[1].title, u"Cutaway: Rapid Action Zoom (Copy)"_s);
    EXPECT_DOUBLE_EQ(lane[1].timelineStart, 6.1);
    EXPECT_EQ(state.selectedClipId(), lane[1].id);

    QSignalSpy spy(&state, &MultiTrackTimelineNotifier::changed);
    state.duplicateClip(u"missing"_s);
    EXPECT_EQ(spy.count(), 0);
}

TEST(TimelineState, MovesSnapToTheFirstCandidate)
{
    struct Case {
        const char *name;
        bool snap;
        QString clip;
        double to;
        double expected;
    };
    const Case cases[] = {
        {"start snaps to the next clip's start", true, u"clip-v1-2"_s, 11.2, 11.0},
        {"snapping off", false, u"clip-v1-2"_s, 11.2, 11.2},
        // clip-v2-2 is 3 long: start 2.7 is 0.2 from clip-v2-1's start (2.5) -> start pass wins.
        {"start pass before end pass", true, u"clip-v2-2"_s, 2.7, 2.5},
        // 6.1 is 0.1 after clip-v2-1's end (6.0).
        {"near the other clip's end", true, u"clip-v2-2"_s, 6.1, 6.0},
        {"negative starts at zero", true, u"clip-v1-2"_s, -3, 0.0},
    };
    for (const Case &c : cases) {
        MultiTrackTimelineNotifier state;
        // Snapping is on in a new state, so toggling once turns it off.
        if (!c.snap)
            state.toggleSnap();
        state.moveClip(c.clip, c.to);
        EXPECT_DOUBLE_EQ(clipOf(state, c.clip).timelineStart, c.expected) << c.name;
    }

    // The end pass applies when only the end is in reach: clip-v2-1 (3.5 long) to 3.4 ends at
    // 6.9, 0.1 before clip-v2-2 at 7.0; its start is 0.9 from anything.
    MultiTrackTimelineNotifier state;
    // Parks the playhead far from both edges of the moved clip, 3.4 and 6.9, so it can't affect
    // the result. The end then snaps to 7.0, which puts the start at 7.0 - 3.5 = 3.5.
    state.seekTo(15);
    state.moveClip(u"clip-v2-1"_s, 3.4);
    EXPECT_DOUBLE_EQ(clipOf(state, u"clip-v2-1"_s).timelineStart, 3.5);
}

TEST(TimelineState, TrimsKeepInAndOutConsistentAndWithinTheMedia)
{
    // Each row gives the requested edge position and the four values expected afterwards. Moving
    // the left edge shifts the start and trim-in by the same amount while the end stays at 11;
    // moving the right edge changes only the duration and trim-out.
    struct Case {
        const char *name;
        bool left;
        double to;
        double start;
        double duration;
        double trimIn;
        double trimOut;
    };
    // clip-v1-2: start 5, duration 6, trim 1..7.
    const Case cases[] = {
        {"left edge in by 1", true, 6.0, 6.0, 5.0, 2.0, 7.0},
        {"left edge stops at the source's first frame", true, 0.0, 4.0, 7.0, 0.0, 7.0},
        {"left edge past the end leaves 0.2", true, 50.0, 10.8, 0.2, 6.8, 7.0},
        {"right edge out to 120 s at most", false, 500.0, 5.0, 120.0, 1.0, 121.0},
        {"right edge in leaves 0.2", false, 0.0, 5.0, 0.2, 1.0, 1.2},
    };
    for (const Case &c : cases) {
        MultiTrackTimelineNotifier state;
        // Asking for a left edge at 0 wants 5 s more, but only 1 s of source lies before the
        // trim-in, so the start stops at 4. Asking for 50 stops 0.2 s before the end, at 10.8, and
        // the trim-in follows by 5.8 to 6.8.
        c.left ? state.trimClipIn(u"clip-v1-2"_s, c.to) : state.trimClipOut(u"clip-v1-2"_s, c.to);
        const TimelineClip clip = clipOf(state, u"clip-v1-2"_s);
        EXPECT_NEAR(clip.timelineStart, c.start, 1e-9) << c.name;
        EXPECT_NEAR(clip.timelineDuration, c.duration, 1e-9) << c.name;
        EXPECT_NEAR(clip.sourceTrimIn, c.trimIn, 1e-9) << c.name;
        EXPECT_NEAR(clip.sourceTrimOut.value_or(-1), c.trimOut, 1e-9) << c.name;
        // Holds in every row: the source span equals the time on the lane, so a trim never changes
        // playback speed.
        EXPECT_NEAR(clip.effectiveTrimOut() - clip.sourceTrimIn, clip.timelineDuration, 1e-9) << c.name;
    }

    // A probed 9-second source: the right edge stops at its end.
    MultiTrackTimelineNotifier state;
    TimelineClip imported;
    imported.id = u"imported"_s;
    imported.assetUrl = u"/tmp/x.mp4"_s;
    imported.timelineStart = 20;
    imported.timelineDuration = 4;
    imported.sourceTrimIn = 2;
    // With the trim-in at 2, 9 - 2 = 7 s of media remain, which is the limit here rather than the
    // 120 s cap.
    imported.mediaDuration = 9.0;
    state.addClip(u"v1"_s, imported);
    state.trimClipOut(u"imported"_s, 100);
    EXPECT_DOUBLE_EQ(clipOf(state, u"imported"_s).timelineDuration, 7.0);
    EXPECT_DOUBLE_EQ(clipOf(state, u"imported"_s).sourceTrimOut.value_or(-1), 9.0);

    // A caption has no source: its left edge may grow to 0.
    state.trimClipIn(u"clip-t1-2"_s, 1.0);
    EXPECT_DOUBLE_EQ(clipOf(state, u"clip-t1-2"_s).timelineStart, 1.0);
    EXPECT_DOUBLE_EQ(clipOf(state, u"clip-t1-2"_s).sourceTrimIn, 0.0);
}

TEST(TimelineState, LockedLanesRefuseMovesAndTrimsButNotDeletes)
{
    MultiTrackTimelineNotifier state;
    state.toggleTrackLock(u"v2"_s);
    state.moveClip(u"clip-v2-1"_s, 9);
    state.trimClipOut(u"clip-v2-1"_s, 20);
    state.trimClipIn(u"clip-v2-1"_s, 0);
    // Compares the whole clip with the untouched sample, so a refused edit may not leave even a
    // partial change behind.
    EXPECT_EQ(clipOf(state, u"clip-v2-1"_s), TimelineProject::createSampleProject().tracks[1].clips[0]);
    state.duplicateClip(u"clip-v2-1"_s);
    state.deleteClip(u"clip-v2-2"_s);
    EXPECT_EQ(state.project().tracks[1].clips.size(), 2);

    TimelineClip clip;
    clip.id = u"nowhere"_s;
    const int before = state.project().allClips().size();
    // An unknown lane id must add nothing, and no clip may be reported as selected afterwards.
    state.addClip(u"x"_s, clip);
    EXPECT_EQ(state.project().allClips().size(), before);
    EXPECT_FALSE(state.selectedClip());
}

TEST(TimelineState, DeletesAndResetsCanBeUndoneUntilTheNextEdit)
{
    MultiTrackTimelineNotifier state;
    state.selectClip(u"clip-v1-2"_s, u"v1"_s);
    state.deleteClip(u"clip-v1-2"_s);
    // Deleting the selected clip clears the selection, so no id is left pointing at a clip that is
    // gone.
    EXPECT_FALSE(state.selectedClipId());
    ASSERT_TRUE(state.canUndo());
    EXPECT_TRUE(state.undo());
    EXPECT_TRUE(state.project().findClip(u"clip-v1-2"_s));
    EXPECT_FALSE(state.undo()) << "one step only";

    state.deleteClip(u"clip-v1-2"_s);
    // Undo restores the project from before the delete. If it stayed available after this move,
    // undoing would silently throw the move away too.
    state.moveClip(u"clip-v1-3"_s, 12);
    EXPECT_FALSE(state.canUndo()) << "a later edit drops the undo point rather than reverting it";

    state.seekTo(3);
    state.play();
    // The reset sets its own undo point, although the earlier one was just dropped. Undoing it
    // brings back the project in which clip-v1-2 is deleted.
    state.loadSampleProject();
    EXPECT_FALSE(state.isPlaying());
    EXPECT_EQ(state.playheadSeconds(), 0.0);
    EXPECT_TRUE(state.project().findClip(u"clip-v1-2"_s));
    EXPECT_TRUE(state.undo()) << "the reset gives back the edited project";
    EXPECT_FALSE(state.project().findClip(u"clip-v1-2"_s));
}

TEST(TimelineState, ActiveClipsFollowVisibleLanesAndExclusiveEnds)
{
    MultiTrackTimelineNotifier state;
    // 5.0 is both the end of clip-v1-1 and the start of clip-v1-2. Starts count as inside and ends
    // don't, so exactly one of the two is active at the join.
    state.seekTo(5.0);
    EXPECT_EQ(state.activeV1Clip()->id, u"clip-v1-2"_s) << "the end of clip-v1-1 is exclusive";
    EXPECT_EQ(state.activeV2Clip()->id, u"clip-v2-1"_s);
    state.seekTo(1.0);
    EXPECT_FALSE(state.activeV2Clip());
    state.seekTo(3.0);
    EXPECT_EQ(state.activeCaptionClip()->id, u"clip-t1-2"_s);
    // Hiding the lane leaves it without an active clip even though clip-v1-1 still covers the
    // playhead at 3.
    state.toggleTrackVisibility(u"v1"_s);
    EXPECT_FALSE(state.activeV1Clip());
}

TEST(TimelineState, OverlappingClipsShowTheOneDrawnOnTop)
{
    // clip-v1-1 holds 0–5 s, clip-v1-2 5–11 s, clip-v1-3 11–16 s; the later clip of a lane is
    // drawn and rendered over the earlier where they overlap.
    struct Case {
        const char *name;
        const char *clip;
        double moveTo;
        double playhead;
        const char *shown;
    };
    // In the first row clip-v1-1 moves to 3.3 and ends at 8.3, so at 7.0 it overlaps clip-v1-2,
    // which wins. At 4.0 only clip-v1-1 is there. Rows outside the overlap guard against always
    // picking the lane's last clip.
    const Case cases[] = {
        {"first moved over the second", "clip-v1-1", 3.3, 7.0, "clip-v1-2"},
        {"first moved over the second, outside the overlap", "clip-v1-1", 3.3, 4.0, "clip-v1-1"},
        {"second moved over the third", "clip-v1-2", 6.3, 12.0, "clip-v1-3"},
        {"third moved over the second", "clip-v1-3", 8.0, 9.0, "clip-v1-3"},
        {"third moved over the second, before it", "clip-v1-3", 8.0, 7.5, "clip-v1-2"},
    };
    for (const Case &c : cases) {
        MultiTrackTimelineNotifier state;
        // Turns snapping off so that each clip lands exactly on moveTo and the overlaps are the
        // ones the table describes.
        state.toggleSnap();
        state.moveClip(QString::fromLatin1(c.clip), c.moveTo);
        state.seekTo(c.playhead);
        ASSERT_TRUE(state.activeV1Clip()) << c.name;
        EXPECT_EQ(state.activeV1Clip()->id, QString::fromLatin1(c.shown)) << c.name;
    }
}
