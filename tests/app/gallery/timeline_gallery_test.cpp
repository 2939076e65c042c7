/*
 * Draws the multi-track editor and its side panels as gallery pictures. The fixture replaces the
 * clip player factory with one that makes silent players and cuts the director's reply delay to a
 * millisecond, so no media and no long wait is involved. Both settings are static and are put back
 * in TearDown. The tests reach their states by calling the timeline notifier, which the panels
 * share.
 */
#include "Components/clip_player.h"
#include "Timeline/ai_director.h"
#include "Timeline/media_pool.h"
#include "Timeline/multi_track_editor_page.h"
#include "Timeline/timeline_state.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Pictures show the editor's own placeholders: no player ever loads media here.
class SilentPlayer final : public ClipPlayer {
public:
    using ClipPlayer::ClipPlayer;
    // The player stays at position 0 and never reports that it is playing, so the pictures do not
    // depend on timing. Its view is a bare widget owned by the parent it is given.
    void initialise() override {}
    void play() override {}
    void pause() override {}
    void seek(qint64) override {}
    qint64 position() const override { return 0; }
    bool isPlaying() const override { return false; }
    QWidget *createView(QWidget *parent) override { return new QWidget(parent); }
};

class TimelineGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // factory() returns a reference to the shared factory, so the old one has to be copied
        // before the next line overwrites it.
        _saved = ClipPlayer::factory();
        ClipPlayer::factory() = [](const QString &, QObject *parent) { return new SilentPlayer(parent); };
        NleAiDirectorPanel::setReplyDelayForTesting(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        ClipPlayer::factory() = _saved;
        NleAiDirectorPanel::setReplyDelayForTesting(NleAiDirectorPanel::kReplyDelay);
    }
    ClipPlayer::Factory _saved;
};

const auto kTimelineScreen = gallery::Options{}.withFullPage(true).withHeight(900).withNarrowWidth(700).withWideWidth(1440);

} // namespace

TEST_F(TimelineGallery, EditorPage)
{
    gallery::expectWritten(gallery::render(u"timeline-multi-track-editor"_s, [] {
        auto *page = new MultiTrackTimelineEditorPage;
        MultiTrackTimelineNotifier *state = page->timelineState();
        state->seekTo(3.2);
        // The clip is named together with its track, so the two ids must belong together. The lock
        // and visibility calls below are toggles: they flip what a new timeline starts with, and
        // calling one twice would undo it.
        state->selectClip(u"clip-v2-1"_s, u"v2"_s);
        state->toggleTrackLock(u"a2"_s);
        state->toggleTrackVisibility(u"a1"_s);
        return page;
    }, kTimelineScreen));
}

TEST_F(TimelineGallery, EditorPageWithSafeZonesAndLandscape)
{
    gallery::expectWritten(gallery::render(u"timeline-multi-track-safe-zones"_s, [] {
        auto *page = new MultiTrackTimelineEditorPage;
        MultiTrackTimelineNotifier *state = page->timelineState();
        state->toggleSafeZones();
        state->seekTo(12.0);
        state->setZoom(90);
        return page;
    }, kTimelineScreen));
}

TEST_F(TimelineGallery, DirectorAndMediaPool)
{
    gallery::expectWritten(gallery::render(u"timeline-side-panels"_s, [] {
        auto *state = new MultiTrackTimelineNotifier;
        auto *director = new NleAiDirectorPanel(state);
        director->setFixedSize(320, 560);
        director->_executeInstruction(u"Make it vertical and add a cutaway"_s);
        // The instruction is answered after the reply delay, so the builder waits until the panel
        // has stopped thinking and the picture includes the reply.
        waitUntil([director] { return !director->isThinking(); });
        auto *pool = new NleMediaPoolBox(state);
        pool->setFixedSize(260, 560);
        QWidget *row = gallery::row({pool, director});
        // The notifier is created without a parent because the row does not exist yet. Both panels
        // work on it, so the row takes it over and it lives as long as they do.
        state->setParent(row);
        return row;
    }, gallery::Options{}.withNarrowWidth(700).withWideWidth(1440)));
}
