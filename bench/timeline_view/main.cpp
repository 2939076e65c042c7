// Paints the timeline view holding 500 clips while scrolling and playing, and prints how long
// each frame takes to paint (median, 95th percentile, worst) against the 16.7 ms of 60 fps. The
// first frame, which loads fonts and fills caches, is reported on its own.
#include "Theme/app_theme.h"
#include "Timeline/timeline_state.h"
#include "Timeline/timeline_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kClips = 500;
constexpr int kFrames = 600;

TimelineProject projectWithClips(int count)
{
    TimelineProject project = TimelineProject::createSampleProject();
    QList<TimelineTrack> tracks = project.tracks;
    for (int i = 0; i < count; ++i) {
        TimelineTrack &track = tracks[i % tracks.size()];
        TimelineClip clip;
        clip.id = u"bench-%1"_s.arg(i);
        clip.trackId = track.id;
        clip.title = u"Bench clip %1 with a longer title"_s.arg(i);
        clip.assetUrl = u"https://media.example/%1.mp4"_s.arg(i);
        clip.timelineStart = (i / tracks.size()) * 2.5;
        // Lengths vary, as in a real edit, so capsules of many widths are on screen.
        clip.timelineDuration = 1.2 + (i * 7 % 11) * 0.1;
        QList<TimelineClip> clips = track.clips;
        clips << clip;
        track = track.copyWith({.clips = clips});
    }
    return project.copyWith({.tracks = tracks});
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p95 = times[size_t(times.size() * 0.95)];
    std::printf("%-28s median %6.2f ms  p95 %6.2f ms  worst %6.2f ms  (60 fps budget 16.7 ms)\n", what, median, p95,
                times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MultiTrackTimelineNotifier state;
    state.loadProject(projectWithClips(kClips));
    MultiTrackTimelineView view(&state);
    view.resize(1280, 320);
    view.show();
    QImage target(view.size() * view.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);

    const auto frame = [&] {
        QElapsedTimer timer;
        timer.start();
        view.render(&target);
        return double(timer.nsecsElapsed()) / 1e6;
    };

    const double first = frame();
    std::vector<double> scrolling;
    for (int i = 0; i < kFrames; ++i) {
        view.setHorizontalOffset((i * 37) % int(std::max(1.0, state.totalDuration() * state.zoom())));
        scrolling.push_back(frame());
    }
    std::vector<double> playing;
    state.play();
    for (int i = 0; i < kFrames; ++i) {
        state.tick();   // what the 33 ms timer does, then the repaint it asks for
        playing.push_back(frame());
    }
    std::vector<double> zoomedOut;
    state.setZoom(MultiTrackTimelineNotifier::kMinZoom);
    for (int i = 0; i < kFrames / 2; ++i) {
        view.setHorizontalOffset(i * 11);
        zoomedOut.push_back(frame());
    }
    // A zoom gesture: every frame at a new zoom, so nothing sized by the last frame fits.
    std::vector<double> zooming;
    for (int i = 0; i < kFrames / 2; ++i) {
        const double t = double(i % 100) / 99;
        state.setZoom(MultiTrackTimelineNotifier::kMinZoom
                      + (MultiTrackTimelineNotifier::kMaxZoom - MultiTrackTimelineNotifier::kMinZoom) * (i / 100 % 2 ? 1 - t : t));
        zooming.push_back(frame());
    }
    std::printf("timeline view, %d clips on %lld lanes, %d frames each\n", int(state.project().allClips().size()),
                qlonglong(state.project().tracks.size()), kFrames);
    report("scrolling (zoom 45)", scrolling);
    report("playing (tick + paint)", playing);
    report("scrolling (zoom 15)", zoomedOut);
    report("zooming (15 to 120)", zooming);
    std::printf("%-28s %6.2f ms\n", "first frame (cold)", first);
    return 0;
}
