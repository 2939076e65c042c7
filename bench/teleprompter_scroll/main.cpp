// Opens the teleprompter with a 3,000-word script, launches the full-screen prompter at 64 px
// and 8.0x, and plays it: each frame is one tick of the page's ticker (16.7 ms of time) and the
// paint it asks for. Prints tick + paint times (median, 95th percentile, worst) against the
// 16.7 ms of 60 fps, the distance scrolled against what the speed promises, and how often the
// text was laid out (once per change, never per frame).
#include "Studios/teleprompter_page.h"
#include "UI/frame_ticker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWords = 3000;
constexpr int kFrames = 900;
constexpr qint64 kFrameMs = 16;   // whole milliseconds: the ticker's clock

QString script()
{
    const QStringList words = u"the first three seconds decide whether a viewer stays so open with a question they "
                              "cannot ignore and keep every cut moving toward the payoff"_s.split(u' ');
    QStringList text;
    for (int i = 0; i < kWords; ++i) {
        text.append(words[i % words.size()]);
        if (i % 40 == 39)
            text.last().append(u".\n\n"_s);
    }
    return text.join(u' ');
}

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %6.2f ms  p95 %6.2f ms  worst %6.2f ms  (60 fps budget 16.7 ms)\n", what,
                times[times.size() / 2], times[size_t(times.size() * 0.95)], times.back());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qint64 clock = 1000;
    FrameTicker::instance().setClockForTesting([&] { return clock; });
    TeleprompterPage page(script());
    page.resize(1280, 800);
    page.show();
    page.setFontSize(64);
    page.setScrollSpeed(8.0);
    page._launchPrompter();
    QApplication::processEvents();
    PrompterSurface *surface = page.prompter();
    QImage target(page.size(), QImage::Format_ARGB32_Premultiplied);

    QElapsedTimer cold;
    cold.start();
    page.render(&target);
    const double first = double(cold.nsecsElapsed()) / 1e6;
    const int layoutsBefore = surface->layoutCount();

    page._togglePlayPause();
    std::vector<double> frames;
    std::vector<double> paints;
    for (int i = 0; i < kFrames && page.isPlaying(); ++i) {
        clock += kFrameMs;
        QElapsedTimer timer;
        timer.start();
        FrameTicker::instance().tickForTesting();
        const qint64 tick = timer.nsecsElapsed();
        surface->render(&target);
        frames.push_back(double(timer.nsecsElapsed()) / 1e6);
        paints.push_back(double(timer.nsecsElapsed() - tick) / 1e6);
    }
    const double seconds = (frames.size() - 1) * kFrameMs / 1000.0;   // the first tick only records its time
    std::printf("teleprompter, %d words at 64 px, speed 8.0x, %zu frames, text block %.0f px tall\n", kWords,
                frames.size(), surface->textRect().height());
    report("tick + paint", frames);
    report("paint alone", paints);
    std::printf("%-28s %8.1f px (expected %.1f px at 256 px/s)\n", "scrolled", surface->offset(), seconds * 256);
    std::printf("%-28s %d during %zu frames (%d before)\n", "text layouts", surface->layoutCount() - layoutsBefore,
                frames.size(), layoutsBefore);
    std::printf("%-28s %6.2f ms\n", "first frame (cold)", first);
    return 0;
}
