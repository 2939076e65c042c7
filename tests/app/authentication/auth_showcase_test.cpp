/*
 * Checks the animated parts of the sign-in pages (headline, feature spotlight, aurora, grain and
 * social button) and the length limit of a text field. Where possible time is passed in by hand,
 * through tick calls or a replaced clock; the hover and press tests wait in real time. The motion
 * setting and the frame ticker are shared by the whole process, so a test that changes them has to
 * put them back.
 */
#include "Authentication/auth_controls.h"
#include "Authentication/auth_showcase.h"
#include "Components/login_field.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/Storage/preferences.h"
#include "UI/frame_ticker.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

class AuthShowcaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the shared preferences at a file in this test's temporary directory, so that no
        // stored setting of the machine plays a part.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
    }
    // Runs after every test, as reduced motion left on would keep the widgets of the next test
    // still.
    void TearDown() override { setReduced(false); }
    static void setReduced(bool on)
    {
        StudioErgonomicsService::instance().setReducedMotion(on);
    }
    QTemporaryDir dir;
};

TEST_F(AuthShowcaseTest, HeadlineCyclesAndWraps)
{
    KineticHeadline headline(u"One workspace."_s, {u"a"_s, u"b"_s, u"c"_s}, 44);
    const int step = KineticHeadline::kWordMs;
    // _tick() takes the time since the start, not the time since the last call. One millisecond
    // before a full step the first word still stands; 2 * step gives index 2, "c", and 3 * step
    // wraps to 0.
    headline._tick(step - 1);
    EXPECT_EQ(headline.currentIndex(), 0);
    headline._tick(step);
    headline._tick(2 * step);
    EXPECT_EQ(headline.currentWord(), u"c"_s);
    headline._tick(3 * step);
    EXPECT_EQ(headline.currentIndex(), 0);

    KineticHeadline single(u"One workspace."_s, {u"only"_s}, 44);
    // With a single word there is nothing to change to, and ten steps later the index is still 0.
    single._tick(10 * step);
    EXPECT_EQ(single.currentIndex(), 0);
}

TEST_F(AuthShowcaseTest, SpotlightWrapsAndHoverPauses)
{
    FeatureSpotlight spotlight;
    spotlight.show();
    EXPECT_TRUE(spotlight.isProgressRunning());
    // 7 is the last feature, so advancing from it has to wrap to 0.
    spotlight._select(7);
    spotlight._advance();
    EXPECT_EQ(spotlight.currentIndex(), 0);

    spotlight.setFeatureDurationForTesting(50);
    spotlight._select(2);
    spotlight._hover(true);
    EXPECT_FALSE(spotlight.isProgressRunning());
    const double paused = spotlight.progress();
    // The condition is never true, so this is a plain wait of 120 ms with events running. At 50 ms
    // a feature, an unpaused spotlight would have moved on twice.
    testing_support::waitUntil([] { return false; }, 120ms);
    EXPECT_EQ(spotlight.currentIndex(), 2);
    EXPECT_EQ(spotlight.progress(), paused);
    // A click while hovered changes the feature but leaves the bar where it was.
    spotlight._select(4);
    EXPECT_EQ(spotlight.progress(), paused);
    spotlight._hover(false);
    EXPECT_TRUE(spotlight.isProgressRunning());
    // Once the pointer has left, the bar runs on from where it stopped and leads from feature 4 to
    // 5.
    EXPECT_TRUE(testing_support::waitUntil([&] { return spotlight.currentIndex() == 5; }));
}

TEST_F(AuthShowcaseTest, ReducedMotionStandsStill)
{
    setReduced(true);
    AuthAurora aurora;
    KineticHeadline headline(u"One workspace."_s, {u"a"_s, u"b"_s}, 44);
    FeatureSpotlight spotlight;
    aurora.show();
    headline.show();
    spotlight.show();
    EXPECT_FALSE(aurora.isRunning());
    // Standing still does not mean phase zero: the aurora rests at a fixed value of its own.
    EXPECT_DOUBLE_EQ(aurora.phase(), AuthAurora::kStillValue);
    EXPECT_FALSE(headline.isTicking());
    EXPECT_FALSE(spotlight.isProgressRunning());
    EXPECT_EQ(spotlight.progress(), 0.0);
    // Reduced motion stops the automatic change only. Choosing a feature by hand still works and
    // must not start the bar.
    spotlight._select(3);
    EXPECT_EQ(spotlight.currentIndex(), 3);
    EXPECT_FALSE(spotlight.isProgressRunning());

    // Switching the setting off on an open page starts everything again.
    setReduced(false);
    // The widgets are not shown again in between, so they have to react to the change of the
    // setting itself.
    EXPECT_TRUE(aurora.isRunning());
    EXPECT_TRUE(headline.isTicking());
    EXPECT_TRUE(spotlight.isProgressRunning());
}

TEST_F(AuthShowcaseTest, MotionStopsWhileHiddenAndCarriesOnWhenShown)
{
    QWidget window;
    auto *aurora = new AuthAurora(&window);
    auto *headline = new KineticHeadline(u"One workspace."_s, {u"a"_s, u"b"_s}, 44, &window);
    auto *spotlight = new FeatureSpotlight({}, &window);
    // Nothing moves before it is on screen.
    EXPECT_FALSE(aurora->isRunning());
    EXPECT_FALSE(headline->isTicking());
    window.show();
    EXPECT_TRUE(aurora->isRunning());
    EXPECT_TRUE(headline->isTicking());
    EXPECT_TRUE(spotlight->isProgressRunning());

    // Hiding and minimising are tried separately, since a minimised window is not hidden in the
    // sense of hide(). showNormal() brings it back from either.
    for (const bool minimise : {false, true}) {
        if (minimise)
            window.showMinimized();
        else
            window.hide();
        EXPECT_FALSE(aurora->isRunning()) << minimise;
        EXPECT_FALSE(headline->isTicking()) << minimise;
        EXPECT_FALSE(spotlight->isProgressRunning()) << minimise;
        // The shared ticker must be idle too, otherwise it would keep waking the process for
        // widgets that nobody sees.
        EXPECT_FALSE(FrameTicker::instance().isActive()) << minimise;
        window.showNormal();
        EXPECT_TRUE(aurora->isRunning()) << minimise;
        EXPECT_TRUE(headline->isTicking()) << minimise;
        EXPECT_TRUE(spotlight->isProgressRunning()) << minimise;
    }
}

TEST_F(AuthShowcaseTest, TheAuroraStepsFourTimesASecond)
{
    qint64 now = 5'000'000;
    // The clock reads the local variable `now`, so it has to be taken out again before this test
    // returns.
    FrameTicker::instance().setClockForTesting([&] { return now; });
    AuthAurora aurora;
    aurora.show();
    int steps = 0;
    double last = aurora.phase();
    // 500 ticks of 4 ms make two seconds, far more ticks than the aurora should take steps.
    for (int ms = 0; ms < 2000; ms += 4) {
        now += 4;
        FrameTicker::instance().tickForTesting();
        if (aurora.phase() != last) {
            ++steps;
            last = aurora.phase();
        }
    }
    FrameTicker::instance().setClockForTesting({});
    // Four steps a second give 8 in two seconds. One fewer is accepted, as is one more than 2000 /
    // kStepMs, because the first step may fall anywhere in its interval.
    EXPECT_GE(steps, 7);
    EXPECT_LE(steps, 2000 / AuthAurora::kStepMs + 1);
}

TEST_F(AuthShowcaseTest, GrainIsFixedPerScreen)
{
    EXPECT_EQ(grainDots(AuthBackdrop::Screen::SignIn).size(), 120);
    EXPECT_EQ(grainDots(AuthBackdrop::Screen::SignUp).size(), 250);
    // Two separate calls give equal lists, so the grain does not flicker from one repaint to the
    // next.
    EXPECT_EQ(grainDots(AuthBackdrop::Screen::SignIn), grainDots(AuthBackdrop::Screen::SignIn));
    for (const auto &dot : grainDots(AuthBackdrop::Screen::SignUp)) {
        EXPECT_GE(dot.x(), 0.0);
        EXPECT_LT(dot.y(), 1.0);
    }
}

TEST_F(AuthShowcaseTest, PressedButtonMovedOffDoesNotAct)
{
    int taps = 0;
    SocialButton button(u"assets/svgs/google.svg"_s, u"Continue with Google"_s, [&] { ++taps; });
    button.resize(300, 52);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The button is 300 wide, so a release at x = 400 lies outside it, while the press at x = 10
    // was inside.
    QMouseEvent releaseOutside(QEvent::MouseButtonRelease, QPointF(400, 10), QPointF(400, 10), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &press);
    QCoreApplication::sendEvent(&button, &releaseOutside);
    // Waits until the button is back at full size, so that an action delayed until the end of the
    // animation would be counted as well.
    testing_support::waitUntil([&] { return button.scale() == 1.0; }, 1s);
    EXPECT_EQ(taps, 0);
    button.click();
    EXPECT_EQ(taps, 1);

    SocialButton inert(u"assets/svgs/google.svg"_s, u"Continue with Google"_s);
    inert.click();  // animates, does nothing
    EXPECT_FALSE(inert.hasAction());
}

TEST_F(AuthShowcaseTest, LoginFieldStopsAt250)
{
    LoginField field(u"Describe"_s);
    // 300 characters go in at once, so the limit must also cut text that is set or pasted, not
    // just typed.
    field.edit()->setText(QString(300, u'x'));
    EXPECT_EQ(field.edit()->text().size(), LoginField::kMaxLength);
}

} // namespace
