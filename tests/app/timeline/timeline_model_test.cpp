/*
 * Pins down how a timeline project answers questions about length and free room, and how it is
 * written as JSON, as an FCPXML document and as a flat list of basic editor clips. Most tests
 * start from the sample project, or from its lanes emptied and refilled with a few hand-made
 * clips, so expected times can be worked out by hand. Exported XML is checked in two ways: as
 * trimmed text lines for exact attributes, and through a small stream parser that flattens the
 * spine into entries with a nesting depth. The tests share no state, since each builds its own
 * project.
 */
#include "Timeline/timeline_model.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The default address is shared on purpose: two clips that keep it refer to the same media and so
// share one asset in the export. Tests that need distinct assets pass their own address, and
// passing {} gives an empty address, meaning a clip without media. No source trim is set here.
TimelineClip clipAt(const QString &id, double start, double duration, const QString &url = u"https://m/a.mp4"_s)
{
    TimelineClip clip;
    clip.id = id;
    // The track id names the primary lane whatever lane the clip is later put on. A test that
    // builds a B-roll clip overwrites it, while the caption tests leave it and rely on the lane's
    // own clip list.
    clip.trackId = u"v1"_s;
    clip.title = id;
    clip.assetUrl = url;
    clip.timelineStart = start;
    clip.timelineDuration = duration;
    return clip;
}

// The sample's lanes, holding only the given clips, all on the primary lane.
TimelineProject withPrimaryClips(QList<TimelineClip> clips)
{
    // Starting from the sample keeps the lanes' order and types, so callers can go on using index
    // 1 for B-roll and index 2 for captions. An explicitly empty list clears a lane, whereas a
    // copy made without naming the clips keeps them.
    TimelineProject project = TimelineProject::createSampleProject();
    for (TimelineTrack &track : project.tracks)
        track = track.copyWith({.clips = QList<TimelineClip>{}});
    project.tracks[0] = project.tracks[0].copyWith({.clips = clips});
    return project;
}

// Works on text, so it relies on the exporter putting each element on its own line. Trimming drops
// the indentation, which lets callers compare a whole line or its start without knowing how deep
// it is nested.
QStringList linesContaining(const QString &xml, const QString &needle)
{
    QStringList found;
    for (const QString &line : xml.split(u'\n')) {
        if (line.contains(needle))
            found << line.trimmed();
    }
    return found;
}

// The spine's children as (element, offset, duration) in document order.
struct SpineEntry {
    // Attributes are kept as the text in the document, so a test sees the exact spelling of a
    // time, such as 1s or 5100/2500s. An attribute that is absent becomes an empty string.
    QString element;
    QString offset;
    QString duration;
    QString ref;
    QString lane;
    int depth = 1;   // 1: on the spine, 2: connected to a spine element
    QString name{};
};

// Walks the document once, counting open elements, and records what lies one or two levels below
// the spine. Anything deeper, such as the styled text inside a connected title, is passed over. A
// parent comes before the items connected to it, because entries are added at their start tags.
QList<SpineEntry> spineOf(const QString &xml)
{
    QXmlStreamReader reader(xml);
    QList<SpineEntry> entries;
    // -1 means the reader is outside a spine. Inside one it holds the spine's own level, so an
    // element's distance from the spine is a subtraction: with the spine at level 5, a clip at
    // level 6 gets depth 1 and a cutaway inside it gets depth 2.
    int depthInSpine = -1;
    int depth = 0;
    // atEnd() also turns true after a parse error, so malformed XML ends the loop instead of
    // hanging it. The error check after the loop then fails the calling test.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (reader.name() == u"spine"_s)
                depthInSpine = depth;
            else if (depthInSpine > 0 && depth > depthInSpine && depth <= depthInSpine + 2) {
                const auto a = reader.attributes();
                entries << SpineEntry{reader.name().toString(), a.value(u"offset"_s).toString(),
                                      a.value(u"duration"_s).toString(), a.value(u"ref"_s).toString(),
                                      a.value(u"lane"_s).toString(), depth - depthInSpine,
                                      a.value(u"name"_s).toString()};
            }
        } else if (reader.isEndElement()) {
            // The level is compared by name and reset before the count drops, so elements after
            // the spine's end tag are not taken for its children.
            if (reader.name() == u"spine"_s)
                depthInSpine = -1;
            --depth;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return entries;
}

} // namespace

// Two kinds of emptiness differ: lanes that hold no clips still give the project a nominal 10 s,
// though each such lane ends at 0, while a project without lanes has no length at all.
TEST(TimelineModel, DurationsOfLanesAndProjects)
{
    TimelineProject empty = TimelineProject::createSampleProject();
    for (TimelineTrack &track : empty.tracks)
        track = track.copyWith({.clips = QList<TimelineClip>{}});
    EXPECT_EQ(empty.totalDuration(), 10.0) << "lanes without clips";
    EXPECT_EQ(empty.tracks[0].maxClipEnd(), 0.0);
    EXPECT_EQ(TimelineProject{}.totalDuration(), 0.0) << "no lanes at all";

    const TimelineProject demo = TimelineProject::createSampleProject();
    EXPECT_EQ(demo.totalDuration(), 16.0);
    // An empty lane does not lower the total.
    TimelineProject oneEmpty = demo;
    oneEmpty.tracks[1] = oneEmpty.tracks[1].copyWith({.clips = QList<TimelineClip>{}});
    EXPECT_EQ(oneEmpty.totalDuration(), 16.0);
}

TEST(TimelineModel, RoomOnALaneIsTheFirstFreeStretchFromATime)
{
    TimelineTrack lane;
    // The later clip is listed first, so the search may not depend on list order. The lane is
    // taken from 0 to 3 and from 4 to 6, which leaves a hole of exactly 1 s: a length of 1 fits at
    // 3, but 1.5 would reach 4.5 and has to wait until 6.
    lane.clips = {clipAt(u"b"_s, 4.0, 2.0), clipAt(u"a"_s, 0.0, 3.0)};
    const struct {
        const char *name;
        double from;
        double length;
        double start;
    } cases[] = {
        {"free where asked", 3.0, 1.0, 3.0},
        {"too long for the hole: after what is in the way", 3.0, 1.5, 6.0},
        {"inside a clip: at its end", 1.0, 1.0, 3.0},
        {"touching ends are free", 6.0, 5.0, 6.0},
        {"before zero is zero", -2.0, 1.0, 3.0},
    };
    // A start inside a clip moves to that clip's end and is tried again from there. From 1 the
    // first clip pushes the start to 3, where 1 s just fits before 4. A start of -2 counts as 0,
    // which lies in the same clip and so also gives 3.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(lane.roomFrom(c.from, c.length), c.start) << c.name;
    EXPECT_DOUBLE_EQ(TimelineTrack{}.roomFrom(2.0, 9.0), 2.0) << "an empty lane";
}

TEST(TimelineModel, SampleProjectListsItsTenClipsInLaneOrder)
{
    const TimelineProject demo = TimelineProject::createSampleProject();
    QStringList ids;
    for (const TimelineClip &clip : demo.allClips())
        ids << clip.id;
    EXPECT_EQ(ids, (QStringList{u"clip-v1-1"_s, u"clip-v1-2"_s, u"clip-v1-3"_s, u"clip-v2-1"_s, u"clip-v2-2"_s,
                                u"clip-t1-1"_s, u"clip-t1-2"_s, u"clip-t1-3"_s, u"clip-a1-1"_s, u"clip-a2-1"_s}));
    EXPECT_EQ(demo.tracks[4].volume, 0.35);

    // Two calls are equal but separate.
    TimelineProject other = TimelineProject::createSampleProject();
    EXPECT_EQ(demo, other);
    // Changing a lane of one project must leave the other alone, so the sample may not hand out
    // shared clips that a caller could alter.
    other.tracks[0] = other.tracks[0].copyWith({.clips = QList<TimelineClip>{}});
    EXPECT_EQ(demo.tracks[0].clips.size(), 3);
}

TEST(TimelineModel, ClipJsonWritesOptionalKeysOnlyWhenSet)
{
    const TimelineClip caption = TimelineProject::createSampleProject().tracks[2].clips[0];
    const QJsonObject json = caption.toJson();
    EXPECT_FALSE(json.contains(u"source_trim_out"_s));
    EXPECT_EQ(json.value(u"asset_url"_s).toString(), QString());
    EXPECT_EQ(json.value(u"speed"_s).toDouble(), 1.0);
    // The top byte 0xFF puts the colour above the largest signed 32-bit number, so it has to be
    // read as a 64-bit integer.
    EXPECT_EQ(json.value(u"color"_s).toInteger(), 0xFFEC4899LL);
    const QJsonObject overlay = json.value(u"text_overlay"_s).toObject();
    EXPECT_EQ(overlay.value(u"text"_s).toString(), u"STOP SCROLLING 🚨"_s);
    EXPECT_EQ(overlay.value(u"position"_s).toString(), u"top"_s);
    EXPECT_FALSE(overlay.contains(u"end_time"_s));
    // The total guards against keys nobody named above: an optional key written while unset, or a
    // new key added for every clip, changes the count and fails here.
    EXPECT_EQ(json.keys().size(), 13);

    const QJsonObject project = TimelineProject::createSampleProject().toJson();
    EXPECT_EQ(project.value(u"aspect_ratio"_s).toString(), u"vertical_9_16"_s);
    EXPECT_EQ(project.value(u"tracks"_s).toArray().at(1).toObject().value(u"type"_s).toString(), u"bRoll"_s);
    // The JSON form reads back into the same project.
    EXPECT_EQ(TimelineProject::fromJson(project), TimelineProject::createSampleProject());
}

TEST(TimelineModel, CopiesKeepIdentityFields)
{
    TimelineTrack track = TimelineProject::createSampleProject().tracks[4];
    // The source lane is muted so that the copy can show what is carried over: the volume stays at
    // 0.35 although it is not passed, but the mute flag does not follow and the copy is unmuted.
    track.isMuted = true;
    const TimelineTrack copy = track.copyWith({.isLocked = true});
    EXPECT_EQ(copy.id, track.id);
    EXPECT_EQ(copy.name, track.name);
    EXPECT_EQ(copy.type, track.type);
    EXPECT_EQ(copy.volume, 0.35);
    EXPECT_FALSE(copy.isMuted);
    EXPECT_TRUE(copy.isLocked);

    const TimelineClip clip = TimelineProject::createSampleProject().tracks[0].clips[1];
    const TimelineClip moved = clip.copyWith({.timelineStart = 9.0});
    EXPECT_EQ(moved.sourceTrimOut, 7.0) << "an unset trim out is kept";
    EXPECT_EQ(moved.assetUrl, clip.assetUrl);
    EXPECT_EQ(moved.color, clip.color);
}

TEST(TimelineFcpXml, SampleProjectDocument)
{
    const QString xml = TimelineProject::createSampleProject().toFcpXml();
    EXPECT_TRUE(xml.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.8\">\n"_s));
    EXPECT_TRUE(xml.endsWith(u"</fcpxml>\n"_s));

    // Seven assets, captions skipped, in clip order.
    const QStringList assets = linesContaining(xml, u"<asset "_s);
    // The primary lane gives three assets, B-roll two, and voice and music one each. Numbering
    // starts at r2 because r1 is the format, so the seventh asset is r8.
    ASSERT_EQ(assets.size(), 7);
    EXPECT_TRUE(assets[0].startsWith(u"<asset id=\"r2\" name=\"Opening Hook: High Altitude\""_s)) << assets[0].toStdString();
    EXPECT_TRUE(assets[6].startsWith(u"<asset id=\"r8\" name=\"Cyberpunk Lo-Fi Chill\""_s));
    EXPECT_TRUE(assets[6].contains(u"duration=\"16s\""_s));
    // The second clip plays its source from 1 s to 7 s: the asset covers 7 seconds, not 6.
    EXPECT_TRUE(assets[1].contains(u"duration=\"7s\""_s)) << assets[1].toStdString();

    // Comparing the whole list, not just one line, also proves that there is exactly one project
    // element. The ampersand in the title has to come out escaped.
    EXPECT_EQ(linesContaining(xml, u"<project "_s), QStringList{u"<project name=\"Viral Hook &amp; Product Showcase\">"_s});
    EXPECT_TRUE(xml.contains(u"<sequence format=\"r1\" duration=\"16s\""_s));
    // Vertical project: a vertical frame.
    EXPECT_TRUE(xml.contains(u"<format id=\"r1\" frameDuration=\"100/2500s\" width=\"1080\" height=\"1920\" />"_s));

    QList<SpineEntry> spine = spineOf(xml);
    // Connected cutaways, captions and sounds are dropped here, which leaves the primary clips.
    // They follow each other without a hole: the second starts at 5 s, lasts 6 s, and the third
    // starts at 11 s.
    spine.removeIf([](const SpineEntry &e) { return e.depth != 1; });
    ASSERT_EQ(spine.size(), 3);
    EXPECT_EQ(spine[0].offset, u"0s"_s);
    EXPECT_EQ(spine[1].offset, u"5s"_s);
    EXPECT_EQ(spine[2].offset, u"11s"_s);
    EXPECT_EQ(spine[1].duration, u"6s"_s);
    // The offset is the place on the timeline and the start is the place in the source, hence 5s
    // beside 1s. The line ends in an open tag, not a self-closed one, because connected items are
    // nested inside it.
    EXPECT_EQ(linesContaining(xml, u"ref=\"r3\""_s).first(),
              u"<asset-clip name=\"Core Narrative: Feature Reveal\" ref=\"r3\" offset=\"5s\" duration=\"6s\" start=\"1s\">"_s)
        << "it carries the cutaway connected to it";
}

// Every lane reaches the editor: B-roll above the spine, captions as titles above that, voice
// and music below it, each timed in its parent's own time.
TEST(TimelineFcpXml, EveryLaneRidesOnTheSpine)
{
    // Lane numbers are relative to the spine: positive ones are stacked above it and negative ones
    // lie below. Grouping the connected entries by that number shows which timeline lane went
    // where, and keeps document order within a lane.
    const QString xml = TimelineProject::createSampleProject().toFcpXml();
    const QList<SpineEntry> entries = spineOf(xml);
    QMap<QString, QStringList> byLane;
    for (const SpineEntry &e : entries) {
        if (e.depth == 2)
            byLane[e.lane] << e.name;
    }
    EXPECT_EQ(byLane.value(u"2"_s), (QStringList{u"Cutaway: Rapid Action Zoom"_s, u"Cutaway: Macro Detail"_s}));
    EXPECT_EQ(byLane.value(u"3"_s).size(), 3);
    EXPECT_EQ(byLane.value(u"-1"_s), QStringList{u"ElevenLabs: Adam Voiceover"_s});
    EXPECT_EQ(byLane.value(u"-2"_s), QStringList{u"Cyberpunk Lo-Fi Chill"_s});
    EXPECT_TRUE(xml.contains(u"<effect id=\"r1e\" name=\"Basic Title\""_s));
    EXPECT_TRUE(xml.contains(u"<text-style ref=\"ts1\">STOP SCROLLING 🚨</text-style>"_s));
    // The second cutaway starts at 7 s inside the clip that plays its source from 1 s at 5 s.
    EXPECT_EQ(linesContaining(xml, u"<asset-clip name=\"Cutaway: Macro Detail\""_s).first(),
              u"<asset-clip name=\"Cutaway: Macro Detail\" ref=\"r6\" lane=\"2\" offset=\"3s\" duration=\"3s\" start=\"0s\" />"_s);

    // Lanes that run past the primary one hang on a closing gap, in the gap's own time.
    TimelineProject shortPrimary = withPrimaryClips({clipAt(u"a"_s, 0.0, 2.0)});
    // The primary lane ends at 2 s and the cutaway runs from 5 s to 6 s, so there is no primary
    // clip to attach it to. The closing gap must start at 2 s and last 4 s to reach the cutaway's
    // end, and the cutaway sits 5 - 2 = 3 s into it.
    TimelineClip cut = clipAt(u"cut"_s, 5.0, 1.0, u"https://m/cut.mp4"_s);
    cut.trackId = u"v2"_s;
    shortPrimary.tracks[1] = shortPrimary.tracks[1].copyWith({.clips = QList<TimelineClip>{cut}});
    const QList<SpineEntry> gapped = spineOf(shortPrimary.toFcpXml());
    ASSERT_EQ(gapped.size(), 3);
    EXPECT_EQ(gapped[1].element, u"gap"_s);
    EXPECT_EQ(gapped[1].offset, u"2s"_s);
    EXPECT_EQ(gapped[1].duration, u"4s"_s);
    EXPECT_EQ(gapped[2].depth, 2);
    EXPECT_EQ(gapped[2].lane, u"2"_s);
    EXPECT_EQ(gapped[2].offset, u"3s"_s);
}

TEST(TimelineFcpXml, FormatFollowsTheAspectRatio)
{
    struct Case {
        AspectRatioPreset preset;
        const char *format;
    };
    // A frame lasts 100/2500 s, which is 25 frames a second, in each shape. Only the 16:9 frame
    // has a format name here. The whole element is matched, so a name appearing on another shape
    // would fail too.
    const Case cases[] = {
        {AspectRatioPreset::horizontal_16_9, R"(name="FFVideoFormat1080p25" frameDuration="100/2500s" width="1920" height="1080")"},
        {AspectRatioPreset::square_1_1, R"(frameDuration="100/2500s" width="1080" height="1080")"},
        {AspectRatioPreset::portrait_4_5, R"(frameDuration="100/2500s" width="1080" height="1350")"},
    };
    for (const Case &c : cases) {
        const QString xml = TimelineProject::createSampleProject().copyWith({.aspectRatio = c.preset}).toFcpXml();
        EXPECT_TRUE(xml.contains(u"<format id=\"r1\" "_s + QString::fromLatin1(c.format) + u" />"_s))
            << timeline::aspectRatioName(c.preset).toStdString();
    }
}

TEST(TimelineFcpXml, SpineIsSortedFrameAlignedAndGapped)
{
    // Listed out of order, with a hole between 2 and 4.04 and a start off the frame grid.
    const TimelineProject project = withPrimaryClips({clipAt(u"late"_s, 4.04, 1.013, u"https://m/b.mp4"_s),
                                                      clipAt(u"early"_s, 0.0, 2.0)});
    // Times are counted in 25ths of a second, and whole seconds are written short. 4.04 s is frame
    // 101, written 10100/2500s. The early clip ends at frame 50, so the gap is 51 frames, or
    // 5100/2500s. The length of 1.013 s is 25.3 frames and becomes 25, which is 1s.
    const QList<SpineEntry> spine = spineOf(project.toFcpXml());
    ASSERT_EQ(spine.size(), 3);
    EXPECT_EQ(spine[0].element, u"asset-clip"_s);
    EXPECT_EQ(spine[0].offset, u"0s"_s) << "early clip first although listed second";
    // Assets are numbered in the order the clips are listed, not in spine order: the late clip
    // comes first in the list and takes r2, so the early one refers to r3.
    EXPECT_EQ(spine[0].ref, u"r3"_s);
    EXPECT_EQ(spine[1].element, u"gap"_s);
    EXPECT_EQ(spine[1].offset, u"2s"_s);
    EXPECT_EQ(spine[1].duration, u"5100/2500s"_s);
    EXPECT_EQ(spine[2].offset, u"10100/2500s"_s);
    EXPECT_EQ(spine[2].duration, u"1s"_s) << "1.013 s rounds to 25 frames";
}

TEST(TimelineFcpXml, OverlapsConnectAndMissingMediaNeverBorrowsAnAsset)
{
    // "inner" starts inside "base"; "blank" has no media.
    const TimelineProject project = withPrimaryClips(
        {clipAt(u"base"_s, 0.0, 4.0), clipAt(u"inner"_s, 1.0, 2.0, u"https://m/c.mp4"_s), clipAt(u"blank"_s, 5.0, 1.0, {})});
    const QString xml = project.toFcpXml();
    const QList<SpineEntry> entries = spineOf(xml);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].element, u"asset-clip"_s);
    EXPECT_EQ(entries[1].lane, u"1"_s) << "the overlapping clip rides above its parent";
    EXPECT_EQ(entries[1].offset, u"1s"_s);
    EXPECT_EQ(entries[2].element, u"gap"_s);
    EXPECT_EQ(entries[3].element, u"gap"_s) << "a clip without media is a named gap";
    // An empty reference matters: a clip without media that pointed at some asset would show
    // another clip's picture in the editor.
    EXPECT_TRUE(entries[3].ref.isEmpty());
    EXPECT_TRUE(xml.contains(u"<gap name=\"blank\""_s));
}

TEST(TimelineFcpXml, EscapesTextAndTurnsPathsIntoUrls)
{
    TimelineClip clip = clipAt(u"c"_s, 0, 2, u"/home/me/My clip.mp4"_s);
    // Mixes characters that need different treatment. Quotes, angle brackets and the ampersand are
    // escaped. The newline becomes a character reference, since XML parsers turn a raw one in an
    // attribute into a space. The control character is not allowed in XML 1.0 in any form, so it
    // is dropped.
    clip.title = u"Say \"hi\" <now> & 🎬\nnext\x01"_s;
    TimelineProject project = withPrimaryClips({clip});
    project = project.copyWith({.title = u"A<B>&\"C\""_s});
    const QString xml = project.toFcpXml();
    EXPECT_TRUE(xml.contains(u"name=\"Say &quot;hi&quot; &lt;now&gt; &amp; 🎬&#10;next\""_s));
    EXPECT_TRUE(xml.contains(u"<project name=\"A&lt;B&gt;&amp;&quot;C&quot;\">"_s));
    EXPECT_TRUE(xml.contains(u"src=\"file:///home/me/My%20clip.mp4\""_s));
    spineOf(xml);  // parses without error

    // A picture is a still: no length, no audio, placed as a video element.
    const QString still = withPrimaryClips({clipAt(u"p"_s, 0, 3, u"https://m/photo.JPG"_s)}).toFcpXml();
    // The capital extension shows that pictures are recognised whatever the case of the letters.
    // The asset has a length of 0s although the clip lasts 3 s, because a still has no running
    // time of its own.
    EXPECT_TRUE(still.contains(u"<asset id=\"r2\" name=\"p\" src=\"https://m/photo.JPG\" start=\"0s\" duration=\"0s\" hasVideo=\"1\" format=\"r1\" />"_s));
    EXPECT_EQ(spineOf(still).first().element, u"video"_s);
}

TEST(TimelineFcpXml, SharedMediaIsOneAssetNamedAfterTheFirstClip)
{
    TimelineClip a = clipAt(u"first"_s, 0, 2);
    TimelineClip b = clipAt(u"second"_s, 2, 2);
    // The second clip reads its source from 8 s for 2 s, while the first reads only 0 to 2 s. One
    // asset has to cover both, so its length is the furthest source time used, 8 + 2 = 10 s, and
    // not the sum or the first clip's length.
    b.sourceTrimIn = 8.0;
    const QString xml = withPrimaryClips({a, b}).toFcpXml();
    const QStringList assets = linesContaining(xml, u"https://m/a.mp4"_s);
    ASSERT_EQ(assets.size(), 1);
    EXPECT_TRUE(assets[0].contains(u"name=\"first\""_s));
    EXPECT_TRUE(assets[0].contains(u"duration=\"10s\""_s)) << "covers the second clip's 8 to 10 s";
}

// Editors read the file itself, so it has to pass a strict parser, not only ours. The DTD is not
// on the machine, so this checks form, not the schema.
TEST(TimelineFcpXml, ExportsAreWellFormedForXmllint)
{
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    TimelineClip odd = clipAt(u"odd"_s, 0.37, 1.013, u"/home/me/My clip & more.mp4"_s);
    // Adds the sequence that closes a CDATA section, an apostrophe and a second control character
    // to the awkward text, as strict parsers reject some of these when they appear raw.
    odd.title = u"Say \"hi\" <now> & 🎬\nnext\x01\x1f ]]> '"_s;
    TimelineProject emptyLanes = TimelineProject::createSampleProject();
    for (TimelineTrack &track : emptyLanes.tracks)
        track = track.copyWith({.clips = QList<TimelineClip>{}});
    const struct {
        const char *name;
        TimelineProject project;
    } cases[] = {
        {"sample", TimelineProject::createSampleProject()},
        {"escapes", withPrimaryClips({odd}).copyWith({.title = u"A<B>&\"C\" \x02"_s})},
        {"overlaps, gaps, stills and no media",
         withPrimaryClips({clipAt(u"base"_s, 0.0, 4.0), clipAt(u"inner"_s, 1.0, 2.0, u"https://m/c.mp4"_s),
                           clipAt(u"blank"_s, 5.0, 1.0, {}), clipAt(u"still"_s, 7.0, 3.0, u"https://m/p.png"_s)})},
        {"no clips", emptyLanes},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        const QString path = dir.filePath(u"export.fcpxml"_s);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.project.toFcpXml().toUtf8());
        // Closing writes out what is still buffered, so it must happen before the other process
        // opens the file. Each case reuses the same path.
        file.close();
        QProcess lint;
        // With --noout the tool prints only its complaints, and --nonet keeps it from fetching
        // anything, so the result depends on the document alone.
        lint.start(xmllint, {u"--noout"_s, u"--nonet"_s, path});
        ASSERT_TRUE(lint.waitForFinished(10000)) << c.name;
        EXPECT_EQ(lint.exitCode(), 0) << c.name << ": " << lint.readAllStandardError().toStdString();
        // Reading standard error empties it, but the message of the check above is built only when
        // that check fails. After a zero exit code the output is therefore still unread here, and
        // a mere warning fails the test too.
        EXPECT_TRUE(lint.readAllStandardError().isEmpty()) << c.name;
    }
}

TEST(TimelineBasicClips, SampleProjectCarriesCaptionsAndTrims)
{
    // Only the three primary clips become editor clips. Captions are folded into them as overlays,
    // with times counted from the clip's own start instead of the timeline's.
    const QList<EditorClip> clips = TimelineProject::createSampleProject().toBasicEditorClips();
    ASSERT_EQ(clips.size(), 3);
    struct Expect {
        const char *text;
        double start;
        double end;
        const char *position;
        double trimStart;
        double trimEnd;
    };
    const Expect expected[] = {{"STOP SCROLLING 🚨", 0.2, 3.0, "top", 0, 5},
                               {"This AI changes everything...", 0.0, 1.5, "center", 1, 7},
                               {"Click Link In Bio 👇", 0.5, 4.5, "bottom", 0, 5}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(clips[i].order, i);
        ASSERT_TRUE(clips[i].textOverlay);
        // The expected texts hold emoji, so they are decoded as UTF-8; Latin-1 would garble them.
        // The positions are plain ASCII.
        EXPECT_EQ(clips[i].textOverlay->text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(clips[i].textOverlay->position, QString::fromLatin1(expected[i].position));
        EXPECT_DOUBLE_EQ(clips[i].textOverlay->startTime, expected[i].start);
        // A missing end time becomes -1, which matches no expected value, so it fails the
        // comparison instead of being read from an empty optional.
        EXPECT_DOUBLE_EQ(clips[i].textOverlay->endTime.value_or(-1), expected[i].end);
        EXPECT_EQ(clips[i].trimStartSeconds, expected[i].trimStart);
        EXPECT_EQ(clips[i].trimEndSeconds, expected[i].trimEnd);
    }
    // A clip with its own overlay keeps it although captions overlap it.
    TimelineProject own = TimelineProject::createSampleProject();
    TimelineClip first = own.tracks[0].clips[0];
    TextOverlay mine;
    mine.text = u"mine"_s;
    first.textOverlay = mine;
    own.tracks[0] = own.tracks[0].copyWith({.clips = QList<TimelineClip>{first}});
    EXPECT_EQ(own.toBasicEditorClips().first().textOverlay->text, u"mine"_s);
}

TEST(TimelineBasicClips, CaptionLaneFillsClipsWithoutOverlay)
{
    // Listed in reverse so that the result has to be sorted. Clip a covers 0 to 5 s and clip b
    // covers 5 to 11 s.
    TimelineProject project = withPrimaryClips({clipAt(u"b"_s, 5.0, 6.0), clipAt(u"a"_s, 0.0, 5.0)});
    // Captions without their own overlay: one overlaps both clips, one neither.
    TimelineClip over = clipAt(u"over"_s, 3.0, 3.5, {});
    // The caption has no overlay of its own, so its title serves as the text and the position
    // falls back to the bottom.
    over.title = u"over"_s;
    TimelineClip lone = clipAt(u"lone"_s, 12.0, 1.0, {});
    project.tracks[2] = project.tracks[2].copyWith({.clips = QList<TimelineClip>{lone, over}});
    QList<EditorClip> clips = project.toBasicEditorClips();
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0].id, u"a"_s) << "sorted by start";
    ASSERT_TRUE(clips[1].textOverlay);
    EXPECT_EQ(clips[1].textOverlay->text, u"over"_s);
    EXPECT_EQ(clips[1].textOverlay->startTime, 0.0) << "clamped: the caption starts 2 s before the clip";
    // The caption runs from 3 s to 6.5 s on the timeline and clip b starts at 5 s, so in the
    // clip's own time it ends at 6.5 - 5 = 1.5 s.
    EXPECT_EQ(clips[1].textOverlay->endTime, 1.5);
    EXPECT_EQ(clips[1].textOverlay->position, u"bottom"_s);

    // A caption that ends exactly where a clip starts is not given to it.
    TimelineClip ending = clipAt(u"ending"_s, 0.0, 5.0, {});
    project.tracks[2] = project.tracks[2].copyWith({.clips = QList<TimelineClip>{ending}});
    clips = project.toBasicEditorClips();
    // Touching ends do not count as an overlap: the caption ends at 5 s, exactly where clip b
    // begins. The list is sorted, so index 1 is clip b although it was listed first.
    EXPECT_FALSE(clips[1].textOverlay);
    EXPECT_TRUE(clips[0].textOverlay);
}

// The render composites every shown lane; only the lanes the user hid are named as left out.
TEST(TimelineBasicClips, RenderOmissionsNameHiddenLanes)
{
    // Takes lane positions in the sample, where 1 is B-roll and 4 is the music. Hiding a lane
    // keeps its clips, which is how the message can still count them.
    const auto hiding = [](std::initializer_list<int> lanes) {
        TimelineProject project = TimelineProject::createSampleProject();
        for (const int lane : lanes)
            project.tracks[lane] = project.tracks[lane].copyWith({.isVisible = false});
        return project;
    };
    TimelineProject emptyHidden = hiding({1});
    emptyHidden.tracks[1] = emptyHidden.tracks[1].copyWith({.clips = QList<TimelineClip>{}});
    const struct {
        const char *name;
        TimelineProject project;
        QStringList said;
    } cases[] = {
        {"sample, all shown", TimelineProject::createSampleProject(), {}},
        {"gaps are kept, not named", withPrimaryClips({clipAt(u"a"_s, 0.0, 2.0), clipAt(u"b"_s, 4.0, 2.0)}), {}},
        {"hidden B-roll and music", hiding({1, 4}),
         {u"V2 • B-Roll & Cutaways: hidden, so its 2 clips are left out."_s,
          u"A2 • Lo-Fi Soundtrack: hidden, so its clip is left out."_s}},
        {"a hidden lane without clips", emptyHidden, {}},
        {"no lanes", TimelineProject{}, {}},
    };
    // The whole list is compared, so both the lane order and the wording count: two clips give the
    // plural sentence with a number, a single clip the singular one without. An empty list means
    // that nothing is reported as left out.
    for (const auto &c : cases)
        EXPECT_EQ(c.project.renderOmissions(), c.said) << c.name;
}
