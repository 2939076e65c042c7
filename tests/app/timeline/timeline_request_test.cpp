/*
 * Checks how a prompt, a ratio label and a list of file paths become a timeline project, first by
 * calling projectFor directly, then by opening the editor page with the same kind of values passed
 * as named extras. Both tests read lanes back through clipUrls, so they compare asset paths in
 * clip order. A page opened without extras has to keep giving the sample project.
 */
#include "Routes/page_registry.h"
#include "Timeline/multi_track_editor_page.h"
#include "Timeline/timeline_request.h"
#include "Timeline/timeline_state.h"

#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Collects the lane's asset paths in clip order. An id that matches no track gives an empty list,
// the same result as a lane without clips.
QStringList clipUrls(const TimelineProject &project, const QString &lane)
{
    QStringList urls;
    for (const TimelineTrack &track : project.tracks) {
        if (track.id == lane) {
            for (const TimelineClip &clip : track.clips)
                urls << clip.assetUrl;
        }
    }
    return urls;
}

} // namespace

TEST(TimelineRequest, TheConsolesRatioTitleAndFilesMakeTheProject)
{
    struct Case {
        QString ratio;
        AspectRatioPreset expected;
    };
    // The last row is the fallback: 21:9 maps to the 9:16 preset, so a ratio without a match still
    // yields a project.
    const Case ratios[] = {{u"16:9"_s, AspectRatioPreset::horizontal_16_9}, {u"9:16"_s, AspectRatioPreset::vertical_9_16},
                           {u"1:1"_s, AspectRatioPreset::square_1_1},      {u"4:5"_s, AspectRatioPreset::portrait_4_5},
                           {u"21:9"_s, AspectRatioPreset::vertical_9_16}};
    for (const auto &c : ratios)
        EXPECT_EQ(timeline_request::projectFor(u"x"_s, c.ratio, {}, 1).aspectRatio, c.expected) << c.ratio.toStdString();

    // The two videos and the image share v1 in the order given, while the wav goes to a1. The
    // upper-case .MOV must be sorted like a lower-case one, and the title ends at the first line
    // break.
    const TimelineProject project = timeline_request::projectFor(
        u"Generate a YouTube launch video\nwith more lines"_s, u"16:9"_s,
        {u"/m/intro.mp4"_s, u"/m/voice.wav"_s, u"/m/outro.MOV"_s, u"/m/logo.png"_s}, 1000);
    EXPECT_EQ(project.title, u"Generate a YouTube launch video"_s);
    // Nothing of the sample: the files alone, one after another on their lanes.
    EXPECT_EQ(clipUrls(project, u"v1"_s), (QStringList{u"/m/intro.mp4"_s, u"/m/outro.MOV"_s, u"/m/logo.png"_s}));
    EXPECT_EQ(clipUrls(project, u"a1"_s), QStringList{u"/m/voice.wav"_s});
    EXPECT_TRUE(clipUrls(project, u"v2"_s).isEmpty());
    EXPECT_TRUE(clipUrls(project, u"a2"_s).isEmpty());
    EXPECT_TRUE(clipUrls(project, u"t1"_s).isEmpty());
    QSet<QString> ids;
    // Carries the previous clip's end, so the first clip must start at 0 and each later one
    // exactly where its predecessor stops.
    double end = 0;
    for (const TimelineTrack &track : project.tracks) {
        if (track.id != u"v1"_s)
            continue;
        for (const TimelineClip &clip : track.clips) {
            EXPECT_DOUBLE_EQ(clip.timelineStart, end);
            end = clip.timelineEnd();
            ids.insert(clip.id);
        }
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(timeline_request::projectFor(QString(), u"9:16"_s, {}, 1).title, u"Untitled Project"_s);
}

TEST(TimelineRequest, TheEditorOpenedFromTheConsoleStartsFromItsRequest)
{
    pages::PageArgs args;
    args.extra.insert(u"initialPrompt"_s, u"A 16:9 feature launch"_s);
    args.extra.insert(u"aspect"_s, u"16:9"_s);
    args.extra.insert(u"attachedFiles"_s, QStringList{u"/m/demo.mp4"_s});
    std::unique_ptr<QWidget> widget(pages::create(u"MultiTrackTimelineEditorPage"_s, args));
    auto *page = qobject_cast<MultiTrackTimelineEditorPage *>(widget.get());
    ASSERT_NE(page, nullptr);
    const TimelineProject &project = page->timelineState()->project();
    EXPECT_EQ(project.aspectRatio, AspectRatioPreset::horizontal_16_9);
    EXPECT_EQ(project.title, u"A 16:9 feature launch"_s);
    EXPECT_EQ(clipUrls(project, u"v1"_s), QStringList{u"/m/demo.mp4"_s});
    // Filling the project from the request is the starting state, not an edit, so there is nothing
    // to undo.
    EXPECT_FALSE(page->timelineState()->canUndo());

    // Opened without the console's values it is the sample, as before.
    std::unique_ptr<QWidget> plain(pages::create(u"MultiTrackTimelineEditorPage"_s, {}));
    EXPECT_EQ(qobject_cast<MultiTrackTimelineEditorPage *>(plain.get())->timelineState()->project().id,
              u"demo-sample-multitrack"_s);
}
