/*
 * Drives the feature tour as a user would, through clicks, swipes and keys over a real navigator,
 * and checks when the tour counts as seen. The fixture starts the tour as a coroutine and sets
 * done once show() finishes, so a case opens the tour, acts on FeatureOnboardingGuide::current()
 * and then waits for done. Skipping or finishing sets the stored flag, while Escape or a press
 * outside the card closes the tour and leaves the flag alone. Further cases cover stacking above
 * new pages, the lifetime of the step scenes and painting during animations.
 */
#include "Onboarding/feature_onboarding_guide.h"
#include "Onboarding/feature_tour_demos.h"
#include "Services/Storage/preferences.h"
#include "app/models/model_test_support.h"
#include "app/onboarding/onboarding_fixture.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace onboarding_tests;

namespace {

class FeatureTour : public ::testing::Test {
protected:
    // A tour left open would finish watch() after this fixture is gone.
    void TearDown() override
    {
        // Cases that only look at the stored flag never open a tour, so there is nothing to wait
        // for.
        if (!app_task)
            return;
        // A case that already closed its tour has done set, and the wait below then returns at
        // once.
        if (auto *guide = FeatureOnboardingGuide::current())
            guide->_onSkip();
        EXPECT_TRUE(waitUntil([this] { return done; }));
    }
    // Opens the tour over the navigator and keeps its completion.
    void open()
    {
        // Some cases open the tour several times. Without this reset, a later wait would succeed
        // on the completion of the tour before.
        done = false;
        // The task is kept in a member because watch() stays suspended in show() for as long as
        // the tour is open. The guide may appear only after this call returns, hence the wait.
        app_task = std::make_unique<QCoro::Task<>>(watch());
        ASSERT_TRUE(waitUntil([] { return FeatureOnboardingGuide::current() != nullptr; }));
    }
    QCoro::Task<> watch()
    {
        co_await FeatureOnboardingGuide::show(&host.navigator);
        // Reached however the tour ends, so done says that it closed, not that it was recorded.
        done = true;
    }
    QString stepLabel() const
    {
        return textOf(findWidget<QLabel>(FeatureOnboardingGuide::current(), [](QLabel *l) {
            return l->text().startsWith(u"Step "_s);
        }));
    }
    // One button serves all the steps: it reads Next on the first eight and Start Creating on the
    // ninth.
    QPushButton *nextButton() const { return findWidget<QPushButton>(FeatureOnboardingGuide::current()); }

    // Declared first, so the preferences are ready before the navigator exists and are destroyed
    // after both it and the task.
    ScopedPreferencesFile preferences;
    NavigatorHost host{new QWidget, QSize(1000, 800)};
    std::unique_ptr<QCoro::Task<>> app_task;
    bool done = false;
};

TEST_F(FeatureTour, TheFlagDecidesWhetherTheShellOpensIt)
{
    EXPECT_TRUE(FeatureOnboardingService::shouldShowGuide());
    // A stored false must act like a missing value; only completing the guide turns it off.
    Preferences::instance().setValue(FeatureOnboardingService::guideSeenKey, false);
    EXPECT_TRUE(FeatureOnboardingService::shouldShowGuide());
    FeatureOnboardingService::markGuideCompleted();
    EXPECT_FALSE(FeatureOnboardingService::shouldShowGuide());
    // The literal key is pinned because a flag saved under another name would not be found, and
    // people who had finished the tour would see it again.
    EXPECT_EQ(FeatureOnboardingService::guideSeenKey, u"has_seen_vantrel_feature_guide_v1"_s);
}

TEST_F(FeatureTour, NextWalksTheNineStepsAndStartCreatingRecordsIt)
{
    open();
    auto *guide = FeatureOnboardingGuide::current();
    EXPECT_EQ(stepLabel(), u"Step 1 of 9"_s);
    EXPECT_EQ(findWidget<QToolButton>(guide, [](QToolButton *b) { return b->toolTip() == u"Previous"_s; })->isVisible(), false);
    // Eight clicks lead from index 0 to index 8. The index counts from zero and the label from
    // one, so this is step 9 of 9.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(nextButton()->text(), u"Next"_s);
        nextButton()->click();
    }
    EXPECT_EQ(guide->currentIndex(), 8);
    EXPECT_EQ(stepLabel(), u"Step 9 of 9"_s);
    EXPECT_NE(findLabel(guide, u"Master Content Calendar & Drafts"_s), nullptr);
    EXPECT_EQ(nextButton()->text(), u"Start Creating"_s);
    // Arriving at the last step records nothing yet; the press on the final button does.
    EXPECT_TRUE(FeatureOnboardingService::shouldShowGuide());
    nextButton()->click();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(FeatureOnboardingService::shouldShowGuide());
}

TEST_F(FeatureTour, PreviousAndSwipesStayWithinTheSteps)
{
    open();
    auto *guide = FeatureOnboardingGuide::current();
    guide->_onPrev();
    EXPECT_EQ(guide->currentIndex(), 0);
    // Dragging right by 200 pixels asks for the previous step, which does nothing on the first
    // one. The same drag to the left moves forward.
    QTest::mousePress(guide, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseRelease(guide, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(guide->currentIndex(), 0);
    QTest::mousePress(guide, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseRelease(guide, Qt::LeftButton, {}, QPoint(100, 300));
    EXPECT_EQ(guide->currentIndex(), 1);
    guide->_onPrev();
    EXPECT_EQ(guide->currentIndex(), 0);
}

TEST_F(FeatureTour, SkipRecordsItAndABarrierTapDoesNot)
{
    open();
    // A press outside the card closes the tour without recording it.
    QWidget *barrier = FeatureOnboardingGuide::current()->parentWidget();
    // A point near the barrier's corner, well away from the card.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(FeatureOnboardingService::shouldShowGuide());

    // So does Escape: the tour holds the keyboard, not the page beneath it.
    host.navigator.setFocus();
    open();
    // Fetched again because the earlier pointer belongs to the tour that has already closed.
    barrier = FeatureOnboardingGuide::current()->parentWidget();
    QWidget *focused = host.navigator.window()->focusWidget();
    // The key press below goes to whichever widget has focus, so the test stops if that lies
    // outside the tour.
    ASSERT_TRUE(focused == barrier || barrier->isAncestorOf(focused));
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(FeatureOnboardingService::shouldShowGuide());
    EXPECT_EQ(host.navigator.window()->focusWidget(), &host.navigator) << "the keyboard goes back";

    open();
    EXPECT_EQ(stepLabel(), u"Step 1 of 9"_s);
    findButton(FeatureOnboardingGuide::current(), u"Skip Guide"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(FeatureOnboardingService::shouldShowGuide());

    // Opened again on demand it starts from step 1, and finishing leaves the flag set.
    open();
    EXPECT_EQ(stepLabel(), u"Step 1 of 9"_s);
    FeatureOnboardingGuide::current()->_onSkip();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(FeatureOnboardingService::shouldShowGuide());
}

TEST_F(FeatureTour, StaysAbovePagesTheStackTakesWhileItIsOpen)
{
    open();
    auto *guide = FeatureOnboardingGuide::current();
    QWidget *barrier = guide->parentWidget();
    const QPoint centre = host.navigator.rect().center();
    // Looks up the widget actually found at the centre of the navigator and accepts the barrier or
    // anything inside it. A page raised over the tour would be found instead and give false.
    const auto tourIsOnTop = [&] {
        QWidget *hit = host.navigator.childAt(centre);
        return hit && (hit == barrier || barrier->isAncestorOf(hit));
    };
    EXPECT_TRUE(tourIsOnTop());

    // The shell rebuilt under the tour, then a page pushed over it.
    host.navigator.setRootPage(new QWidget);
    // Polled rather than checked once, which leaves the tour time to be raised after the page
    // change.
    EXPECT_TRUE(waitUntil(tourIsOnTop));
    auto pushed = host.navigator.push(new QWidget, u"/other"_s, 0);
    EXPECT_TRUE(waitUntil(tourIsOnTop));
    findButton(guide, u"Skip Guide"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return done; }));
    host.navigator.pop();
}

TEST_F(FeatureTour, EachVisitOfAStepBuildsItsSceneAfresh)
{
    open();
    auto *guide = FeatureOnboardingGuide::current();
    // A QPointer becomes null when its widget is destroyed, which lets the test tell a deleted
    // scene from one that is merely hidden.
    QPointer<QWidget> first = guide->currentDemo();
    ASSERT_TRUE(first);
    EXPECT_NE(dynamic_cast<CreationHubDemo *>(first.data()), nullptr);
    guide->_onNext();
    EXPECT_NE(dynamic_cast<VideoStudioDemo *>(guide->currentDemo()), nullptr);
    guide->_onPrev();
    // Widgets released with deleteLater() go away only when their deferred delete event is
    // delivered, so it is delivered here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_NE(dynamic_cast<CreationHubDemo *>(guide->currentDemo()), nullptr);
    // Checks the step list directly, so a step without its three points or its scene is caught
    // without walking the tour.
    const auto steps = FeatureOnboardingGuide::_buildSteps();
    ASSERT_EQ(steps.size(), 9);
    for (const auto &step : steps) {
        EXPECT_EQ(step.points.size(), 3) << step.title.toStdString();
        EXPECT_TRUE(step.demo);
    }
}

TEST_F(FeatureTour, OpeningTurningAndClosingPaintWithoutPainterWarnings)
{
    // Installed before the tour opens, so that warnings from the opening animation are recorded as
    // well.
    model_tests::WarningCapture warnings;
    open();
    auto *guide = FeatureOnboardingGuide::current();
    // Pages turn while the card opens and once it is open; it closes while a page still enters.
    pump(150);
    guide->_onNext();
    // Waits past the opening time, so the next turn happens on a fully open card.
    pump(FeatureOnboardingGuide::kOpenMs + 100);
    guide->_onNext();
    pump(100);
    guide->_onSkip();
    EXPECT_TRUE(waitUntil([this] { return done; }));
    QStringList painterLines;
    // Keeps only lines about painting, so an unrelated warning cannot fail the case. Comparing the
    // list with an empty one prints the offending lines on failure.
    for (const QString &line : warnings.lines()) {
        if (line.contains(u"QPainter"_s) || line.contains(u"paint device"_s) || line.contains(u"Painter not active"_s))
            painterLines << line;
    }
    EXPECT_EQ(painterLines, QStringList{});
}

} // namespace

