/*
 * Checks the simple editor's clip arithmetic on plain values, without widgets, network or files on
 * disk: time text, lengths, trims, list order, link rules and overlay times. Clips come from
 * clipOf(), newClip() or sampleClips(). Trim functions return a changed copy, while reorder()
 * changes the list it is given and returns the moved clip's new index. Much of the checking
 * concerns unset optionals, which stand for unknown and differ from zero.
 */
#include "SimpleEditor/simple_editor_logic.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace simple_editor;

namespace {

// The numbers are trim start, trim end and media length, in seconds; nullopt leaves the field
// unset.
EditorClip clipOf(std::optional<double> start, std::optional<double> end, std::optional<double> duration,
                  const QString &link = u"https://cdn.example/a.mp4"_s)
{
    EditorClip clip;
    clip.id = u"c"_s;
    clip.assetUrl = link;
    clip.trimStartSeconds = start;
    clip.trimEndSeconds = end;
    clip.duration = duration;
    return clip;
}

TEST(SimpleEditorTime, TextCutsTenthsAndPadsMinutes)
{
    // Tenths are cut, not rounded, so 59.99 gives 59.9s and never 60.0s. Minutes appear from 60
    // seconds on, with two digits: 65.31 becomes 01:05.3s.
    const std::pair<double, const char *> cases[] = {
        {7.56, "7.5s"}, {0, "0.0s"}, {59.99, "59.9s"}, {65.31, "01:05.3s"}, {600, "10:00.0s"}, {15, "15.0s"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatSeconds(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(SimpleEditorTime, NetLengthFallsBackToTheMediaEnd)
{
    struct Case {
        const char *name;
        EditorClip clip;
        double net;
    };
    // The length is end minus start when the end lies after the start. Otherwise the media's end
    // is used: 3 to 3 of 10 seconds gives 10 - 3 = 7, and an unknown length counts as 5, so a
    // start of 1 leaves 4.
    const Case cases[] = {
        {"trimmed", clipOf(1, 6, 15), 5},
        {"equal ends count to the media end", clipOf(3, 3, 10), 7},
        {"unknown length counts five seconds", clipOf(1, std::nullopt, std::nullopt), 4},
        {"no trim at all", clipOf(std::nullopt, std::nullopt, 12), 12},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(netLength(c.clip), c.net) << c.name;
    EXPECT_DOUBLE_EQ(totalLength(sampleClips()), 15.0);
    EXPECT_DOUBLE_EQ(totalLength({}), 0.0);
}

TEST(SimpleEditorTime, SliderStepsAreHalfSecondsWithinBounds)
{
    // There are two steps per second, held between 2 and 60: 45 seconds would need 90 and gets 60,
    // half a second would need 1 and gets 2.
    EXPECT_EQ(sliderSteps(45), 60);
    EXPECT_EQ(sliderSteps(0.5), 2);
    EXPECT_EQ(sliderSteps(10), 20);
    EXPECT_EQ(sliderSteps(5), 10);
}

TEST(SimpleEditorTrim, InspectorRangeDefaultsToTenSeconds)
{
    // An unknown length is shown as ten seconds here, whereas netLength() counts five for it.
    const auto view = trimView(clipOf(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_DOUBLE_EQ(view.length, 10);
    EXPECT_DOUBLE_EQ(view.end, 10);
    EXPECT_FALSE(view.canReset());
    EXPECT_TRUE(trimView(clipOf(0, 5, 12)).canReset());
}

TEST(SimpleEditorTrim, TrimsStayOrderedAndInsideTheMedia)
{
    struct Case {
        const char *name;
        double start, end, wantStart, wantEnd;
    };
    // Every case trims a 12-second clip. Ends are put in order and held within 0 to 12, and at
    // least 0.1 seconds must remain: 4 and 4 moves the end to 4.1, but at 12 there is no room, so
    // the start moves back to 11.9.
    const Case cases[] = {
        {"plain", 1, 4, 1, 4},
        {"crossed handles swap", 6, 2, 2, 6},
        {"past the media end", 3, 30, 3, 12},
        {"before zero", -2, 5, 0, 5},
        {"touching handles keep a sliver", 4, 4, 4, 4.1},
        {"both at the end", 12, 12, 11.9, 12},
    };
    for (const auto &c : cases) {
        const auto trimmed = withTrim(clipOf(0, 5, 12), c.start, c.end);
        EXPECT_NEAR(*trimmed.trimStartSeconds, c.wantStart, 1e-9) << c.name;
        EXPECT_NEAR(*trimmed.trimEndSeconds, c.wantEnd, 1e-9) << c.name;
    }
}

TEST(SimpleEditorTrim, TheProbedLengthReplacesAGuess)
{
    // A link added with the 10-second guess turns out to be 3 seconds long.
    auto probed = withMediaLength(clipOf(0, 5, 10), 3);
    EXPECT_DOUBLE_EQ(*probed.duration, 3);
    EXPECT_DOUBLE_EQ(*probed.trimEndSeconds, 3);
    // A trim start beyond the real end is pulled back inside it.
    probed = withMediaLength(clipOf(8, 9, 10), 3);
    // Only the order and the upper bound are required here; how far the start is pulled back is
    // left open.
    EXPECT_LT(*probed.trimStartSeconds, *probed.trimEndSeconds);
    EXPECT_LE(*probed.trimEndSeconds, 3);
    // A clip without a trim end gets one, equal to its length.
    probed = withMediaLength(clipOf(std::nullopt, std::nullopt, std::nullopt), 7.5);
    EXPECT_DOUBLE_EQ(*probed.trimEndSeconds, 7.5);
    EXPECT_DOUBLE_EQ(*probed.duration, 7.5);
    // A trim inside a longer media is kept.
    probed = withMediaLength(clipOf(1, 4, 10), 20);
    // A longer media does not stretch the trim: 1 to 4 stays although the length grows from 10 to
    // 20.
    EXPECT_DOUBLE_EQ(*probed.trimStartSeconds, 1);
    EXPECT_DOUBLE_EQ(*probed.trimEndSeconds, 4);
}

TEST(SimpleEditorList, ReorderRenumbersAndReportsTheNewIndex)
{
    auto clips = sampleClips();
    // The target is a slot counted before the clip is taken out, so moving from 0 to slot 3 ends
    // at index 2. Moving towards the front, as below, needs no such shift.
    EXPECT_EQ(reorder(clips, 0, 3), 2);
    EXPECT_EQ(clips[2].id, u"sample-1"_s);
    for (int i = 0; i < clips.size(); ++i)
        EXPECT_EQ(clips[i].order, i);
    EXPECT_EQ(reorder(clips, 2, 0), 0);
    EXPECT_EQ(clips[0].id, u"sample-1"_s);
}

TEST(SimpleEditorList, NewClipsGetUniqueIdsAndAFirstCut)
{
    QList<EditorClip> clips;
    // All three calls pass the same 1000, so a new id must be checked against the clips already in
    // the list; that is why each clip is appended before the next is made.
    clips.append(newClip(clips, u"https://cdn.example/a.mp4"_s, std::nullopt, 1000));
    clips.append(newClip(clips, u"https://cdn.example/b.mp4"_s, 12, 1000));
    clips.append(newClip(clips, u"https://cdn.example/c.mp4"_s, 3, 1000));
    EXPECT_EQ(clips[0].id, u"clip-1000"_s);
    EXPECT_NE(clips[1].id, clips[0].id);
    EXPECT_NE(clips[2].id, clips[1].id);
    // Without a length ten seconds are assumed. The first cut is five seconds, or the whole clip
    // when it is shorter, as with the 3-second one.
    EXPECT_DOUBLE_EQ(*clips[0].duration, 10);
    EXPECT_DOUBLE_EQ(*clips[0].trimEndSeconds, 5);
    EXPECT_DOUBLE_EQ(*clips[2].trimEndSeconds, 3);
    EXPECT_EQ(clips[2].order, 2);
    // A picture is a still of a fixed length, whatever length was offered.
    const auto still = newClip(clips, u"/home/me/poster.PNG"_s, 30, 2000);
    EXPECT_TRUE(isStill(still.assetUrl));
    EXPECT_DOUBLE_EQ(*still.duration, kStillSeconds);
}

TEST(SimpleEditorLinks, OnlyHttpsAndTheBackendsOwnFilesAreTaken)
{
    // Plain http is accepted only for this host and port together, so the same host on port 9999
    // is refused.
    const QString base = u"http://127.0.0.1:8710"_s;
    const std::pair<const char *, bool> cases[] = {
        {"https://cdn.example/clip.mp4", true},
        {"http://127.0.0.1:8710/editor/renders/x.mp4", true},
        {"http://cdn.example/clip.mp4", false},
        {"http://127.0.0.1:9999/x.mp4", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"clip.mp4", false},
        {"ftp://cdn.example/clip.mp4", false},
    };
    for (const auto &[link, ok] : cases)
        EXPECT_EQ(!linkProblem(QString::fromUtf8(link), base).has_value(), ok) << link;
    // A path or file URL that linkProblem() refuses as a link is still recognised as a local file.
    EXPECT_TRUE(isLocalFile(u"/home/me/clip.mp4"_s));
    EXPECT_TRUE(isLocalFile(u"file:///home/me/clip.mp4"_s));
    EXPECT_FALSE(isLocalFile(u"https://cdn.example/clip.mp4"_s));
}

TEST(SimpleEditorOverlay, ShowsBetweenInclusiveBounds)
{
    const auto overlay = *sampleClips().first().textOverlay;
    const std::pair<double, bool> cases[] = {{0.4, false}, {0.5, true}, {4.5, true}, {4.6, false}};
    for (const auto &[t, shows] : cases)
        EXPECT_EQ(overlayShows(overlay, t), shows) << t;
    // An overlay without an end stays up from its start onwards, however late the time.
    TextOverlay open{u"x"_s, 1.0, std::nullopt, u"top"_s};
    EXPECT_TRUE(overlayShows(open, 500));
}

TEST(SimpleEditorOverlay, SheetOpensWithTheClipsValues)
{
    const auto second = overlayDraft(sampleClips().at(1));
    EXPECT_DOUBLE_EQ(second.maximum, 5);
    EXPECT_EQ(sliderSteps(second.maximum), 10);
    EXPECT_EQ(overlayRangeText(second.start, second.end), u"Time Range: 0.0s - 4.0s"_s);
    EXPECT_EQ(second.position, u"center"_s);
    EXPECT_TRUE(second.hadOverlay);

    // A clip without an overlay opens with defaults: no text, the bottom position and an end at 5
    // seconds.
    const auto bare = overlayDraft(sampleClips().at(2));
    EXPECT_FALSE(bare.hadOverlay);
    EXPECT_EQ(bare.position, u"bottom"_s);
    EXPECT_TRUE(bare.text.isEmpty());
    EXPECT_DOUBLE_EQ(bare.end, 5);
}

} // namespace
