/*
 * Checks when animated views get frames and how often, and that motion effects paint and finish
 * cleanly. Most frame tests replace the clock of the shared FrameTicker with a simulated one and
 * tick it by hand, so frame counts do not depend on the machine's speed. The ticker is a single
 * instance used by all tests here, so a test has to give back its clock and its subscriptions. The
 * effect tests instead run in real time and wait for the state they expect.
 */
#include "ui_test_fixture.h"

#include "Onboarding/onboarding_canvas.h"
#include "UI/frame_ticker.h"
#include "UI/motion_effect.h"
#include "app/models/model_test_support.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A canvas that counts the frames it is given.
class CountingCanvas final : public AnimatedCanvas {
public:
    using AnimatedCanvas::AnimatedCanvas;
    using AnimatedCanvas::setFrameInterval;
    // Counts calls of advanceFrame, that is, frames the canvas really took, not ticks of the
    // shared clock.
    int frames = 0;

protected:
    void advanceFrame() override
    {
        ++frames;
        // The base class still does its own work, so the canvas behaves as it would without the
        // counter.
        AnimatedCanvas::advanceFrame();
    }
};

// Drives the shared ticker by hand on a clock of its own: no real time passes.
class SimulatedTicks {
public:
    // The ticker keeps a function that points at this object, so the destructor must take it back.
    // Declare this before the widgets of a test, so that it is destroyed after them.
    SimulatedTicks() { FrameTicker::instance().setClockForTesting([this] { return _now; }); }
    ~SimulatedTicks() { FrameTicker::instance().setClockForTesting({}); }
    // A copy would clear the clock on its destruction while the first object still relies on it.
    SimulatedTicks(const SimulatedTicks &) = delete;
    SimulatedTicks &operator=(const SimulatedTicks &) = delete;
    // Ticks every `stepMs` for `totalMs`, as a timer that fires far too often would.
    void run(int totalMs, int stepMs)
    {
        // Time moves before each tick, so a tick sees the new time. run(1000, 4) makes 250 ticks;
        // a total that is no multiple of the step is overshot, as run(10, 4) makes three ticks and
        // moves 12 ms.
        for (int elapsed = 0; elapsed < totalMs; elapsed += stepMs) {
            _now += stepMs;
            FrameTicker::instance().tickForTesting();
        }
    }

private:
    // Carries on from one run to the next, so time never jumps back within a test.
    qint64 _now = 1'000'000;
};

class MotionTest : public ui_testing::UiTest {};

TEST(FramePacer, SpacesFramesByTheIntervalHoweverOftenTicksCome)
{
    // A frame may come early by the slack, so the upper bound divides the second by the interval
    // less the slack and adds one for the frame at time 0. For the slow view, frames 100 ms apart
    // fall at 0 to 900, which is 10; if each came 5 ms early they would fall at 0, 95 and so on to
    // 950, which is 11. The last case asks for 5 ms but has the bounds of the first: the interval
    // is held at the cap.
    struct Case { const char *name; int intervalMs; int stepMs; int atMost; int atLeast; };
    const Case cases[] = {
        {"ticks every millisecond", FrameTicker::kIntervalMs, 1, 1000 / (FrameTicker::kIntervalMs - FramePacer::kSlackMs) + 1, 28},
        {"ticks on time", FrameTicker::kIntervalMs, FrameTicker::kIntervalMs, 31, 30},
        {"a slow view", 100, 5, 11, 10},
        {"no faster than the cap", 5, 1, 1000 / (FrameTicker::kIntervalMs - FramePacer::kSlackMs) + 1, 28},
    };
    for (const Case &c : cases) {
        // A new pacer for each case, as it remembers earlier frames from one call of due to the
        // next.
        FramePacer pacer;
        pacer.setInterval(c.intervalMs);
        int frames = 0;
        for (qint64 now = 0; now < 1000; now += c.stepMs)
            frames += pacer.due(now) ? 1 : 0;
        EXPECT_LE(frames, c.atMost) << c.name;
        EXPECT_GE(frames, c.atLeast) << c.name;
    }
}

TEST_F(MotionTest, ACanvasTakesFramesAtTheCappedRateOnlyWhileShown)
{
    SimulatedTicks ticks;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *canvas = new CountingCanvas;
    auto *slow = new CountingCanvas;
    slow->setFrameInterval(100);
    layout->addWidget(canvas);
    layout->addWidget(slow);
    EXPECT_FALSE(canvas->isRunning());
    showAndWait(&window, QSize(300, 200));
    ASSERT_TRUE(canvas->isRunning());
    EXPECT_TRUE(FrameTicker::instance().isActive());

    // 250 ticks, far more than either canvas may use: each has to pick out its own share by its
    // interval.
    ticks.run(1000, 4);
    EXPECT_GE(canvas->frames, 28);
    EXPECT_LE(canvas->frames, 1000 / (FrameTicker::kIntervalMs - FramePacer::kSlackMs) + 1);
    EXPECT_GE(slow->frames, 10);
    EXPECT_LE(slow->frames, 11);

    // Hidden: no frames, and the shared timer stops once nobody asks for frames.
    canvas->hide();
    // The ticker is not checked here because the slow canvas is still shown and keeps it running.
    EXPECT_FALSE(canvas->isRunning());
    const int before = canvas->frames;
    ticks.run(500, 4);
    EXPECT_EQ(canvas->frames, before);
    canvas->show();
    EXPECT_TRUE(canvas->isRunning());
    ticks.run(500, 4);
    EXPECT_GT(canvas->frames, before);

    // A minimised window hides its views; restoring it shows them again.
    window.showMinimized();
    EXPECT_FALSE(canvas->isRunning());
    EXPECT_FALSE(slow->isRunning());
    // Now both canvases have stopped, so nobody is left to keep the ticker going.
    EXPECT_FALSE(FrameTicker::instance().isActive());
    const int minimised = canvas->frames;
    ticks.run(500, 4);
    EXPECT_EQ(canvas->frames, minimised);
    window.showNormal();
    EXPECT_TRUE(canvas->isRunning());

    window.hide();
    EXPECT_FALSE(canvas->isRunning());
    EXPECT_FALSE(FrameTicker::instance().isActive());
}

// The shared clock ticks as often as its most eager view needs, no more.
TEST_F(MotionTest, TheClockTicksOnlyAsOftenAsItsFastestClientNeeds)
{
    // The objects serve only as keys for their subscriptions, and the callbacks are empty because
    // just the interval matters. It follows the smallest request: 200, then 66, then 5 raised to
    // the cap, and back up as the fastest client leaves. All three must unsubscribe, or the shared
    // ticker would stay active for later tests.
    QObject slow, slower, eager;
    auto &ticker = FrameTicker::instance();
    ticker.subscribe(&slower, [](qint64) {}, 200);
    EXPECT_EQ(ticker.interval(), 200);
    ticker.subscribe(&slow, [](qint64) {}, 66);
    EXPECT_EQ(ticker.interval(), 66);
    ticker.subscribe(&eager, [](qint64) {}, 5);
    EXPECT_EQ(ticker.interval(), FrameTicker::kIntervalMs) << "never faster than the cap";
    ticker.unsubscribe(&eager);
    EXPECT_EQ(ticker.interval(), 66);
    ticker.unsubscribe(&slow);
    EXPECT_EQ(ticker.interval(), 200);
    ticker.unsubscribe(&slower);
    EXPECT_FALSE(ticker.isActive());
}

TEST_F(MotionTest, ReducedMotionGivesACanvasNoFrames)
{
    // Set before the canvas is shown, since being shown is what would start it.
    StudioErgonomicsService::instance().setReducedMotion(true);
    SimulatedTicks ticks;
    CountingCanvas canvas;
    showAndWait(&canvas, QSize(200, 120));
    ticks.run(500, 10);
    EXPECT_FALSE(canvas.isRunning());
    EXPECT_EQ(canvas.frames, 0);
    EXPECT_EQ(canvas.seconds(), 0);
}

TEST_F(MotionTest, AnEffectInsideAnotherPaintsWithoutPainterWarnings)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new QWidget;
    auto *cardLayout = new QVBoxLayout(card);
    auto *title = new QLabel(u"Title"_s);
    cardLayout->addWidget(title);
    layout->addWidget(card);
    showAndWait(&window, QSize(300, 200));
    // Starts capturing after the window is up, so that only messages from painting the nested
    // effects count.
    model_tests::WarningCapture warnings;
    // The card at rest with its effect still on, the title mid-entrance inside it.
    motion::effectOf(card);
    MotionEffect *inner = motion::effectOf(title);
    inner->setMotionOpacity(0.5);
    inner->setOffsetY(4);
    // Repaints at once instead of waiting for an update; the pump afterwards lets any painting
    // still queued happen while warnings are captured.
    window.repaint();
    pump(20);
    EXPECT_EQ(warnings.lines(), QStringList{});
}

TEST_F(MotionTest, AnEntranceMeasuresItsSlideWhenItStartsAndEndsWithoutItsEffect)
{
    for (const qreal fraction : {0.0, 0.5}) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(u"Entering"_s);
        QFont font = label->font();
        // A large font makes the label taller than the 24 px floor used below, so the expected
        // slide depends on the label's own height.
        font.setPixelSize(30);
        label->setFont(font);
        layout->addWidget(label);
        motion::entrance(label, 20, 40, fraction);
        auto *effect = qobject_cast<MotionEffect *>(label->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->motionOpacity(), 0.0) << "hidden from the first frame on";
        // The slide is found by the property it animates among the effect's children; the pointer
        // stays null when there is none.
        QPropertyAnimation *rise = nullptr;
        for (auto *animation : effect->findChildren<QPropertyAnimation *>())
            if (animation->propertyName() == "offsetY")
                rise = animation;
        if (fraction == 0.0) {
            EXPECT_EQ(rise, nullptr) << "nothing to measure without a slide";
        } else {
            ASSERT_NE(rise, nullptr);
            // The slide goes with its effect when the entrance ends, which a slow machine may
            // reach before the next look: its start is read as it starts.
            std::optional<qreal> startedFrom;
            QObject::connect(rise, &QAbstractAnimation::stateChanged, rise, [&, rise](QAbstractAnimation::State state) {
                if (state == QAbstractAnimation::Running)
                    startedFrom = rise->startValue().toReal();
            });
            showAndWait(&window, QSize(300, 200));
            ASSERT_TRUE(waitUntil([&] { return startedFrom.has_value(); }));
            // The slide starts at a fraction of the label's height, taken as at least 24. At a
            // height of 36, say, half is 18; a label only 10 high would start at 12.
            EXPECT_DOUBLE_EQ(*startedFrom, fraction * qMax(label->sizeHint().height(), 24));
        }
        // Without a slide the window has not been shown yet, and the entrance needs it shown to
        // run to its end, where the label loses its effect.
        showAndWait(&window, QSize(300, 200));
        ASSERT_TRUE(waitUntil([&] { return label->graphicsEffect() == nullptr; }));
    }
}

} // namespace
