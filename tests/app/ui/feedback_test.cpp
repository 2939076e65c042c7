/*
 * Checks how the app answers the user: toasts, snackbars, haptic and sound signals, shimmers, the
 * incognito widgets, state views, platform icons and dialogs. The signals given are gathered in
 * one list, which a case clears before the action it measures and then compares in order. Much of
 * the state sits in singletons and static members, so cases set it just before use, and some put
 * it back at their end. Timed behaviour is tested with short durations and waits on a condition,
 * or by letting a known time pass and looking again.
 */
#include "ui_test_fixture.h"

#include "Authentication/v_dialog.h"
#include "Common/incognito_indicators.h"
#include "Services/State/studio_privacy_service.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/dialog_result.h"
#include "UI/Feedback/in_window_dialog.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Feedback/v_toast.h"
#include "UI/Layout/page_navigator.h"
#include "UI/kit_settings.h"
#include "Widgets/platform_style.h"
#include "support/fake_identity_client.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;
using Signals = std::vector<FeedbackSignal>;

namespace {

// Gives each case a fresh 900 by 640 window to hang toasts, bars and dialogs on. The privacy
// service is shared by the whole process, so it is reset both before and after.
class FeedbackTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StudioPrivacyService::instance().resetForTesting();
        root = std::make_unique<QWidget>();
        root->setObjectName(u"root"_s);
        showAndWait(root.get(), QSize(900, 640));
    }
    void TearDown() override
    {
        // The window goes first, so that widgets following the privacy service are gone before it
        // is reset.
        root.reset();
        StudioPrivacyService::instance().resetForTesting();
        UiTest::TearDown();
    }
    std::unique_ptr<QWidget> root;
};

// ---- toasts ----

TEST_F(FeedbackTest, ANewToastReplacesTheOldOneAndRestartsTheTime)
{
    // The second toast's time is long, so that a busy machine cannot end it before the check.
    VToast::hideAfterMs = 200;
    VToast::show(root.get(), u"first"_s, VToastSeverity::info);
    ASSERT_NE(VToast::current(), nullptr);
    EXPECT_EQ(VToast::current()->message(), u"first"_s);
    // The hide time is one static value for all toasts, so it is set right before the show it is
    // meant for.
    VToast::hideAfterMs = 60'000;
    VToast::show(root.get(), u"second"_s, VToastSeverity::success);
    ASSERT_NE(VToast::current(), nullptr);
    EXPECT_EQ(VToast::current()->message(), u"second"_s);
    EXPECT_NE(VToast::current()->window(), root.get());   // a window of its own over the root
    pump(300);   // past the first toast's end: the second stays for its own time
    ASSERT_NE(VToast::current(), nullptr);
    EXPECT_EQ(VToast::current()->message(), u"second"_s);

    VToast::hideAfterMs = 50;
    VToast::show(root.get(), u"third"_s, VToastSeverity::info);
    EXPECT_TRUE(waitUntil([] { return VToast::current() == nullptr; }));
}

// A desktop that does not composite paints a translucent window's clear pixels black: the
// toast's window shows its card, as a snackbar shows, and nothing of the room around it.
TEST_F(FeedbackTest, AToastShowsOnlyItsCard)
{
    VToast::hideAfterMs = 60'000;
    VToast::show(root.get(), u"Brand Kit saved for Zest & Crumb Bakery."_s, VToastSeverity::success);
    VToastView *view = VToast::current();
    ASSERT_NE(view, nullptr);
    QWidget *entry = view->window();
    ASSERT_NE(entry, view);
    // The toast's window keeps 20 pixels on each side for the shadow; a window 640 wide holds a
    // card 600 wide.
    const QRect card = entry->rect().adjusted(20, 20, -20, -20);
    // Once the entrance has slid the card into its place.
    EXPECT_TRUE(waitUntil([&] { return entry->mask().boundingRect() == card; }));
    EXPECT_TRUE(entry->mask().contains(card.center()));
    EXPECT_FALSE(entry->mask().contains(QPoint(2, 2))) << "the shadow's room";
    EXPECT_FALSE(entry->mask().contains(card.topLeft())) << "the rounded corner";
    // This toast has a minute to live, so it is taken down here rather than left as the current
    // one for the next case.
    VToast::_dismiss();
}

TEST_F(FeedbackTest, ClosingAToastCancelsItsTimer)
{
    VToast::hideAfterMs = 200;
    VToast::show(root.get(), u"closable"_s, VToastSeverity::error);
    VToastView *view = VToast::current();
    ASSERT_NE(view, nullptr);
    // The click goes to the view itself, at the middle of the rectangle it reports for closing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, view->closeRect().center());
    EXPECT_EQ(VToast::current(), nullptr);
    VToast::hideAfterMs = 60'000;
    VToast::show(root.get(), u"later"_s, VToastSeverity::info);
    pump(300);   // the old timer would have fired by now
    ASSERT_NE(VToast::current(), nullptr);
    EXPECT_EQ(VToast::current()->message(), u"later"_s);
    VToast::_dismiss();
    VToast::_dismiss();   // safe when none is shown
}

TEST_F(FeedbackTest, ToastsGiveTheSignalOfTheirSeverityAndFloatAboveDialogs)
{
    // Success is tested apart below, because it gives two signals and these give one.
    const std::pair<VToastSeverity, FeedbackSignal> rows[] = {
        {VToastSeverity::error, FeedbackSignal::heavyImpact},
        {VToastSeverity::info, FeedbackSignal::lightImpact},
        {VToastSeverity::warning, FeedbackSignal::heavyImpact},
    };
    for (const auto &[severity, signal] : rows) {
        feedback.clear();
        VToast::show(root.get(), u"x"_s, severity);
        // Comparing the whole list also shows that replacing the toast of the row before adds no
        // signal of its own.
        EXPECT_EQ(feedback, Signals{signal}) << toString(severity).toStdString();
    }
    feedback.clear();
    VToast::show(root.get(), u"x"_s, VToastSeverity::success);
    EXPECT_EQ(feedback, (Signals{FeedbackSignal::mediumImpact, FeedbackSignal::clickSound}));
    EXPECT_EQ(toString(VToastSeverity::warning), u"VToastSeverity.warning"_s);

    // The dialog is a child of the root window, which lets the checks below tell whether the toast
    // is placed by the dialog or by the root.
    QDialog dialog(root.get());
    dialog.show();
    VToast::show(&dialog, u"over the dialog"_s, VToastSeverity::info);
    QWidget *entry = VToast::current()->window();
    EXPECT_EQ(entry->windowType(), Qt::ToolTip);   // a window that stays above the dialog
    EXPECT_EQ(entry->parentWidget(), root.get());  // placed over the root window
    EXPECT_EQ(entry->width(), 600 + 40);   // as wide as a snackbar, plus the shadow room
    // With a root 900 wide and a toast window 640 wide, the toast starts (900 - 640) / 2 = 130
    // pixels from the root's left edge.
    EXPECT_EQ(entry->x(), root->mapToGlobal(QPoint(0, 0)).x() + (root->width() - entry->width()) / 2);
}

// Toasts and snackbars are one style: a centred card as wide as each other, filled with the
// success or the error colour for those, a card of the theme otherwise.
TEST_F(FeedbackTest, ToastsAndSnackBarsShareOneLookFilledForSuccessAndError)
{
    StudioErgonomicsService::instance().setReducedMotion(true);   // the toast shows at once
    const AppColors c = AppThemeContext::colors();
    // Each row pairs a severity with the snackbar options that must look the same; info has no
    // option, so it is compared with a plain bar.
    const struct {
        const char *name;
        VToastSeverity severity;
        SnackBarOptions snack;
        QColor fill;
    } cases[] = {
        {"success", VToastSeverity::success, SnackBarOptions{}.withIsSuccess(true), c.success},
        {"error", VToastSeverity::error, SnackBarOptions{}.withIsError(true), c.error},
        {"info", VToastSeverity::info, SnackBarOptions{}, c.card},
    };
    for (const auto &k : cases) {
        VToast::hideAfterMs = 60'000;
        VToast::show(root.get(), u"Saved."_s, k.severity);
        VToastView *toast = VToast::current();
        ASSERT_TRUE(toast) << k.name;
        showVSnackBar(root.get(), u"Saved."_s, k.snack);
        VSnackBar *bar = currentVSnackBar(root.get());
        ASSERT_TRUE(bar) << k.name;
        // Both cards stand inside the same shadow room: 20 px for a toast, 14 for a bar.
        EXPECT_EQ(toast->width() - 40, bar->width() - 28) << k.name;
        const QImage toastImage = toast->grab().toImage();
        const QImage barImage = bar->grab().toImage();
        // The points below are in logical pixels and the grabbed image in device pixels; at a
        // ratio of 2 the x of 26 becomes 52.
        const qreal ratio = toastImage.devicePixelRatio();
        // The sample lies 6 pixels inside the card's left edge, past the 20 pixels of shadow room,
        // at half the height, where the bare fill is expected.
        const QColor toastFill = toastImage.pixelColor(QPoint(20 + 6, toast->height() / 2) * ratio);
        const QColor barFill = barImage.pixelColor(QPoint(14 + 6, bar->height() / 2) * barImage.devicePixelRatio());
        EXPECT_EQ(toastFill.rgb(), k.fill.rgb()) << k.name;
        EXPECT_EQ(barFill.rgb(), k.fill.rgb()) << k.name;
        // Both are removed so that the next row measures only its own pair.
        VToast::_dismiss();
        hideVSnackBar(root.get());
    }
}

// ---- snackbars ----

TEST_F(FeedbackTest, SnackBarErrorWinsOverSuccess)
{
    // Both flags are set on purpose: look, icon, accent and signal must all come from the error
    // side.
    showVSnackBar(root.get(), u"failed"_s, SnackBarOptions{}.withIsError(true).withIsSuccess(true));
    VSnackBar *bar = currentVSnackBar(root.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isErrorLook());
    EXPECT_FALSE(bar->isSuccessLook());
    EXPECT_EQ(bar->icon(), AppIcon::errorOutline);
    EXPECT_EQ(bar->accent(), AppThemeContext::colors().error);
    EXPECT_EQ(feedback, Signals{FeedbackSignal::heavyImpact});

    feedback.clear();
    // Showing this while the first bar is still up tests the replacement as well as the neutral
    // look.
    showVSnackBar(root.get(), u"plain"_s);
    EXPECT_EQ(feedback, Signals{FeedbackSignal::lightImpact});
    EXPECT_EQ(currentVSnackBar(root.get())->accent(), AppThemeContext::colors().accentGradientEnd);
    EXPECT_EQ(findAll<VSnackBar>(root.get()).size(), 2);   // the old one is on its way out
    // The replaced bar is hidden at once, although its object still exists for a while.
    EXPECT_FALSE(findAll<VSnackBar>(root.get()).front()->isVisible());
}

// Counts the pixels close to a colour. Smoothed edges blend with the background, so a small
// tolerance is used and callers ask for more than 10 matches, not for an exact number.
int feedbackPixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += nearColor(image.pixelColor(x, y), colour, 12);
    }
    return count;
}

// A bar on screen while the theme switches draws its icon in the new theme's colour.
TEST_F(FeedbackTest, ASnackBarsIconFollowsAThemeSwitch)
{
    // The dark theme is applied before the bar is made, so that the switch below changes a bar
    // already on screen.
    AppTheme::instance().apply(AppTheme::dark());
    const QColor dark = AppTheme::dark().colors.accentGradientEnd;
    const QColor light = AppTheme::light().colors.accentGradientEnd;
    // If both themes had the same accent, the pixel counts below could not tell them apart.
    ASSERT_NE(dark.rgb(), light.rgb());
    showVSnackBar(root.get(), u"Copied"_s, SnackBarOptions{}.withDurationMs(60'000).withIcon(AppIcon::check));
    VSnackBar *bar = currentVSnackBar(root.get());
    ASSERT_TRUE(bar);
    auto *icon = bar->findChild<QWidget *>(u"vSnackBarIcon"_s);
    ASSERT_TRUE(icon);
    EXPECT_GT(feedbackPixelsNear(icon->grab().toImage(), dark), 10);

    AppTheme::instance().apply(AppTheme::light());
    const QImage switched = icon->grab().toImage();
    EXPECT_GT(feedbackPixelsNear(switched, light), 10);
    // Not one pixel of the old colour may remain, which rules out an icon image kept from the dark
    // theme.
    EXPECT_EQ(feedbackPixelsNear(switched, dark), 0);
    EXPECT_EQ(bar->accent(), light);
}

TEST_F(FeedbackTest, SnackBarWithAnActionStaysUntilItIsUsed)
{
    // The action copies the signals at the moment it runs, so the copy holds only what was given
    // before it.
    Signals atPress;
    showVSnackBar(root.get(), u"Post deleted"_s,
                  SnackBarOptions{}.withAction(SnackBarAction{u"Undo"_s, {}, [&] { atPress = feedback; }}).withDurationMs(50));
    // The guarded pointer turns null when the bar is deleted, so the wait below detects the
    // deletion and not merely hiding.
    QPointer<VSnackBar> bar = currentVSnackBar(root.get());
    feedback.clear();
    // Three times the bar's 50 ms pass, and it must still be there: the action overrides the
    // duration.
    pump(150);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    click(findButton(bar, u"Undo"_s));
    EXPECT_EQ(atPress, Signals{FeedbackSignal::selectionClick});   // the tap comes first
    EXPECT_TRUE(waitUntil([&] { return !bar; }));

    // The same 50 ms without an action do end the bar, which shows that the action made the
    // difference above.
    showVSnackBar(root.get(), u"Saved"_s, SnackBarOptions{}.withDurationMs(50).withIsSuccess(true));
    QPointer<VSnackBar> timed = currentVSnackBar(root.get());
    EXPECT_TRUE(waitUntil([&] { return !timed; }));
}

TEST_F(FeedbackTest, ASnackBarWithAnActionLeavesTheControlsUnderItFree)
{
    struct Case {
        const char *name;
        bool buttonAtBottom;
        bool buttonAtTop;
        bool action;
        bool expectAtBottom;
    };
    // In the third row both ends are taken, so the bar must lie in the lower half and yet clear of
    // the button there. In the last row the bar has no action and may cover the button.
    const Case cases[] = {
        {"a free bottom keeps the bar there", false, false, true, true},
        {"a control at the bottom moves it up", true, false, true, false},
        {"controls at both ends: the free place nearest the bottom", true, true, true, true},
        {"a bar that leaves by itself stays at the bottom", true, false, false, true},
    };
    for (const QSize size : {QSize(900, 640), QSize(700, 640)}) {
        root->resize(size);
        for (const Case &c : cases) {
            auto *bottom = new QPushButton(u"Save Brand Kit"_s, root.get());
            // In a window 640 high the lower button spans 580 to 624, right where a bar at the
            // bottom would stand.
            bottom->setGeometry(20, root->height() - 60, root->width() - 40, 44);
            // Both buttons are always made, but a hidden one must not count as an obstacle.
            bottom->setVisible(c.buttonAtBottom);
            auto *top = new QPushButton(u"Back"_s, root.get());
            top->setGeometry(20, 10, root->width() - 40, 44);
            top->setVisible(c.buttonAtTop);
            SnackBarOptions options = SnackBarOptions{}.withDurationMs(60000);
            if (c.action)
                options = options.withAction(SnackBarAction{u"Copy link"_s, {}, [] {}});
            showVSnackBar(root.get(), u"The link could not be opened."_s, options);
            VSnackBar *bar = currentVSnackBar(root.get());
            ASSERT_TRUE(bar) << c.name;
            // The bar's middle is compared with half the height, 320, so the exact offset from the
            // edge is left open.
            const bool atBottom = bar->geometry().center().y() > root->height() / 2;
            EXPECT_EQ(atBottom, c.expectAtBottom) << c.name << " at " << size.width();
            // The card (without its shadow) covers no shown control.
            if (c.action) {
                // The outer 14 pixels are only shadow and may reach over a button; the card inside
                // them may not.
                const QRect card = bar->geometry().adjusted(14, 14, -14, -14);
                EXPECT_FALSE(c.buttonAtBottom && card.intersects(bottom->geometry())) << c.name;
                EXPECT_FALSE(c.buttonAtTop && card.intersects(top->geometry())) << c.name;
            }
            hideVSnackBar(root.get());
            // The buttons belong to the root and would otherwise stay as obstacles for the next
            // row.
            delete bottom;
            delete top;
        }
    }

    // The studio's own controls are plain widgets that show the pointing hand.
    root->resize(900, 640);
    auto *custom = new QWidget(root.get());
    custom->setCursor(Qt::PointingHandCursor);
    custom->setGeometry(20, root->height() - 60, root->width() - 40, 44);
    custom->show();
    // A bar with an action is needed here, since one that leaves by itself does not move out of
    // the way.
    showVSnackBar(root.get(), u"Script cleared"_s, SnackBarOptions{}.withAction(SnackBarAction{u"Undo"_s, {}, [] {}}));
    ASSERT_TRUE(currentVSnackBar(root.get()));
    EXPECT_FALSE(currentVSnackBar(root.get())->geometry().adjusted(14, 14, -14, -14).intersects(custom->geometry()));
    hideVSnackBar(root.get());
    delete custom;
}

// ---- ergonomics ----

TEST_F(FeedbackTest, AMessageThatFollowsABarStandsWhereItStood)
{
    root->resize(900, 640);
    auto *bottom = new QPushButton(u"Save Brand Kit"_s, root.get());
    bottom->setGeometry(20, root->height() - 60, root->width() - 40, 44);
    bottom->show();
    showVSnackBar(root.get(), u"Script deleted"_s, SnackBarOptions{}.withAction(SnackBarAction{u"Undo"_s, {}, [] {}}));
    ASSERT_TRUE(currentVSnackBar(root.get()));
    // The exact top is kept, so that the next bar is compared by position and not just by half of
    // the window.
    const int undoTop = currentVSnackBar(root.get())->y();
    ASSERT_LT(undoTop, root->height() / 2) << "the control at the bottom sends the Undo up";

    // This bar has no action and would stand at the bottom by itself. It is shown while the Undo
    // bar is still up, so it has to take over that place.
    showVSnackBar(root.get(), u"Script restored"_s, SnackBarOptions{}.withIsSuccess(true).withDurationMs(60000));
    ASSERT_TRUE(currentVSnackBar(root.get()));
    EXPECT_EQ(currentVSnackBar(root.get())->y(), undoTop);

    // A message with nothing before it keeps to the bottom.
    hideVSnackBar(root.get());
    // The earlier bar was hidden first, so there is no place to take over.
    showVSnackBar(root.get(), u"Copied"_s, SnackBarOptions{}.withDurationMs(60000));
    ASSERT_TRUE(currentVSnackBar(root.get()));
    EXPECT_GT(currentVSnackBar(root.get())->y(), root->height() / 2);
    hideVSnackBar(root.get());
    delete bottom;
}

TEST_F(FeedbackTest, FeedbackFollowsTheTwoSwitches)
{
    auto &e = StudioErgonomicsService::instance();
    struct Case { bool haptics; bool sounds; Signals success; Signals complete; };
    // The completion list is not simply the alert followed by the success list: with sounds alone
    // the alert plays and the click is left out. With both switches on, the alert comes first.
    const Case cases[] = {
        {true, true, {FeedbackSignal::mediumImpact, FeedbackSignal::clickSound},
         {FeedbackSignal::alertSound, FeedbackSignal::mediumImpact, FeedbackSignal::clickSound}},
        {false, true, {FeedbackSignal::clickSound}, {FeedbackSignal::alertSound}},
        {true, false, {FeedbackSignal::mediumImpact}, {FeedbackSignal::mediumImpact}},
        {false, false, {}, {}},
    };
    for (const auto &c : cases) {
        e.setHapticFeedback(c.haptics);
        e.setUiSoundEffects(c.sounds);
        feedback.clear();
        e.feedbackSuccess();
        EXPECT_EQ(feedback, c.success) << c.haptics << c.sounds;
        feedback.clear();
        // The notification service must obey the same two switches as the ergonomics service.
        GenerationNotificationService::instance().notifyGenerationComplete();
        EXPECT_EQ(feedback, c.complete) << c.haptics << c.sounds;
        feedback.clear();
        e.feedbackTap();
        e.feedbackSelection();
        e.feedbackLight();
        e.feedbackCopy();
        e.feedbackError();
        // These five calls are felt and never heard: tap and selection give a selection click,
        // light and copy a light impact, error a heavy one. With haptics off the list is empty
        // even when sounds are on.
        const Signals haptic = c.haptics ? Signals{FeedbackSignal::selectionClick, FeedbackSignal::selectionClick,
                                                   FeedbackSignal::lightImpact, FeedbackSignal::lightImpact,
                                                   FeedbackSignal::heavyImpact}
                                         : Signals{};
        EXPECT_EQ(feedback, haptic) << c.haptics << c.sounds;
    }
}

TEST_F(FeedbackTest, ErgonomicsLoadOnceAndStore)
{
    auto &e = StudioErgonomicsService::instance();
    // The values are stored before the service loads, and differ from what it answers without
    // them, so a missed read would show.
    Preferences::instance().setValue(QString::fromLatin1(ergonomics_keys::reducedMotion), true);
    Preferences::instance().setValue(QString::fromLatin1(ergonomics_keys::autoScroll), false);
    QSignalSpy spy(&e, &StudioErgonomicsService::changed);
    EXPECT_FALSE(e.reducedMotion());   // off until loaded
    runTask(e.ensureLoaded());
    EXPECT_TRUE(e.loaded());
    // Two stored values were read, yet listeners are told once for the whole load.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(e.reducedMotion());
    EXPECT_FALSE(e.autoScrollOutput());
    EXPECT_FALSE(e.compactAssetGrid());
    EXPECT_TRUE(e.uiSoundEffects());
    EXPECT_TRUE(e.hapticFeedback());
    EXPECT_TRUE(animations::reducedMotion());
    // The store is changed behind the service's back; the second ensureLoaded() must not pick it
    // up.
    Preferences::instance().setValue(QString::fromLatin1(ergonomics_keys::reducedMotion), false);
    runTask(e.ensureLoaded());
    EXPECT_TRUE(e.reducedMotion());   // read once per run
    e.setCompactAssetGrid(true);
    // One signal from the load and one from this setter, so the second ensureLoaded() gave none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(Preferences::instance().boolValue(QString::fromLatin1(ergonomics_keys::compactGrid), false));
}

TEST_F(FeedbackTest, TheKitFollowsTheMotionSwitchAndNotifiesOnlyItsChanges)
{
    auto &e = StudioErgonomicsService::instance();
    KitSettings &kit = KitSettings::instance();
    QSignalSpy spy(&kit, &KitSettings::reducedMotionChanged);
    // Neither of these two calls changes the motion setting, so the kit must not pass anything on.
    e.setCompactAssetGrid(true);   // another switch
    e.setReducedMotion(false);     // the value it has
    EXPECT_EQ(spy.count(), 0);
    e.setReducedMotion(true);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the new value as its argument.
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_TRUE(kit.reducedMotion());
    EXPECT_TRUE(animations::reducedMotion());
    e.resetForTesting();   // the next case starts with motion on
    // Resetting takes the switch from on to off, which counts as a real change and is the second
    // signal.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(kit.reducedMotion());
}

TEST_F(FeedbackTest, ShimmersStandStillWhileReducedMotionIsOn)
{
    auto &e = StudioErgonomicsService::instance();
    ShimmerClock &clock = ShimmerClock::instance();
    QWidget box;
    // The box is never shown; it only gives the clock a subscriber to tick for.
    clock.subscribe(&box);
    QSignalSpy ticks(&clock, &ShimmerClock::ticked);
    ASSERT_TRUE(waitUntil([&] { return ticks.count() > 0; }));   // sweeping

    ticks.clear();
    e.setReducedMotion(true);
    EXPECT_EQ(ticks.count(), 1);   // the resting frame is drawn at once
    // The sweep rests at a fixed phase of 0.35, wherever it was when the switch came.
    EXPECT_DOUBLE_EQ(clock.phase(), 0.35);
    ticks.clear();
    pump(100);
    EXPECT_EQ(ticks.count(), 0);

    e.setReducedMotion(false);
    // More than one tick is asked for, because a single redraw at the switch would not prove that
    // the sweep runs.
    EXPECT_TRUE(waitUntil([&] { return ticks.count() > 1; }));   // sweeping again
}

TEST_F(FeedbackTest, TheDesktopPlatformPlaysNothingWithoutAnAudioDevice)
{
    auto &e = StudioErgonomicsService::instance();
    // This takes away the platform that records signals, so the only thing left to check is that
    // the calls do not throw.
    e.setPlatform(nullptr);   // the real one
    EXPECT_NO_THROW(e.feedbackSuccess());
    EXPECT_NO_THROW(GenerationNotificationService::instance().notifyGenerationComplete());
}

// ---- state views and incognito ----

TEST_F(FeedbackTest, IncognitoBannerAndChipFollowTheService)
{
    auto *layout = new QVBoxLayout(root.get());
    auto *banner = new IncognitoActiveBanner;
    auto *chip = new IncognitoToggleChip;
    // A second banner shows that turning the mode off in one place reaches the others.
    auto *other = new IncognitoActiveBanner;
    layout->addWidget(banner);
    layout->addWidget(chip);
    layout->addWidget(other);
    layout->addStretch();
    pump();
    EXPECT_FALSE(banner->isVisible());   // takes no space while off
    EXPECT_FALSE(chip->showsOn());
    EXPECT_EQ(chip->toolTip(), u"Incognito OFF: Generates normally with history"_s);

    click(chip);
    // The click may take effect later, so the service's state is waited for before the widgets are
    // read.
    ASSERT_TRUE(waitUntil([] { return StudioPrivacyService::instance().incognitoMode(); }));
    pump();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(chip->showsOn());
    EXPECT_EQ(chip->toolTip(), u"Incognito ON: Prompt and outputs are not recorded"_s);
    EXPECT_NE(findLabel(banner, u"Incognito Mode Active"_s), nullptr);

    // The mode is turned off from the second banner, and the first banner and the chip must
    // follow.
    click(other->turnOffButton());
    ASSERT_TRUE(waitUntil([] { return !StudioPrivacyService::instance().incognitoMode(); }));
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_FALSE(chip->showsOn());
}

TEST_F(FeedbackTest, StateViewsShowTheirTexts)
{
    AppLoadingView loading(u"Signing you in…"_s);
    EXPECT_EQ(loading.message(), u"Signing you in…"_s);
    for (const QString &message : {u"Could not load projects"_s, u"Timeout"_s}) {
        AppErrorView error(message);
        EXPECT_EQ(error.message(), message);
        // The advice under the message is the same whatever the message says.
        EXPECT_NE(findLabel(&error, u"Check your connection and try again — nothing was lost."_s), nullptr);
    }
    // A message that quotes the user's text shows it as typed, tags and all.
    const QString quoted = u"Could not save \"<b>R & D</b>\""_s;
    AppErrorView error(quoted);
    QLabel *label = findLabel(&error, quoted);
    ASSERT_NE(label, nullptr);
    // With automatic detection a label could take the <b> for markup and drop it from view; plain
    // text keeps each character.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// ---- platform icons ----

TEST_F(FeedbackTest, PlatformIconsAndColoursCompareTheIdExactly)
{
    struct Case { QString id; AppIcon icon; const char *color; };
    // The last three rows fall back to the globe and its colour: LinkedIn differs from a known id
    // only by its capitals, one id is empty, and x is not known.
    const Case cases[] = {
        {u"linkedin"_s, AppIcon::briefcase, "#0A9ED6"}, {u"instagram"_s, AppIcon::camera, "#E040FB"},
        {u"youtube"_s, AppIcon::playScreen, "#FF4B4B"}, {u"twitter"_s, AppIcon::hashTag, "#1D1D1D"},
        {u"reddit"_s, AppIcon::forum, "#FF4500"}, {u"tiktok"_s, AppIcon::musicNote, "#06D6A0"},
        {u"facebook"_s, AppIcon::thumbUp, "#1877F2"}, {u"LinkedIn"_s, AppIcon::globe, "#6C63FF"},
        {u""_s, AppIcon::globe, "#6C63FF"}, {u"x"_s, AppIcon::globe, "#6C63FF"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Widgets::platformIcon(c.id), c.icon) << c.id.toStdString();
        EXPECT_EQ(color_math::hexText(Widgets::platformColor(c.id)), QLatin1String(c.color)) << c.id.toStdString();
    }
}

// ---- verification dialog ----

class LoginPage final : public QLabel {
public:
    // A plain label is enough as the page to land on, since the test checks only the route and the
    // depth.
    LoginPage() : QLabel(u"login"_s) {}
};

TEST_F(FeedbackTest, VerificationDialogIgnoresEscapeAndLeadsToLogin)
{
    ScopedFakeIdentity identity;
    // Someone has to be signed in at the start, or the missing user at the end would prove
    // nothing.
    identity->signInAs();
    StudioErgonomicsService::instance().setReducedMotion(true);
    // The builder is kept beyond this call and runs only when the onboarding page is needed, so it
    // makes a new page each time.
    v_dialog::setOnboardingPageBuilder(u"/VantrelOnboardingPage"_s, [] { return new LoginPage; });
    auto *navigator = new PageNavigator(root.get());
    auto *page = new QLabel(u"account"_s);
    navigator->setRootPage(page);
    navigator->resize(root->size());
    navigator->show();

    v_dialog::verificationDialogue(page);
    auto *dialog = findWidget<VerificationDialog>(root.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    // Three ways out are tried in turn: the key, reject() and close(), which returns false when
    // the dialog refuses.
    pressKey(dialog, Qt::Key_Escape);
    dialog->reject();
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(findLabel(dialog, u"Verification Email Sent"_s), nullptr);

    // The dialog may be hidden or already deleted after the click, so it is read through a guarded
    // pointer from here on.
    QPointer<VerificationDialog> guard = dialog;
    click(dialog->goToLoginButton());
    EXPECT_TRUE(!guard || !guard->isVisible());
    // The onboarding page is pushed over the account page, which makes two pages with the new one
    // at index 1.
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_FALSE(identity->currentUser());
    EXPECT_EQ(navigator->routeNameAt(1), u"/VantrelOnboardingPage"_s);
    // The builder is shared by the process, so it is cleared or later cases would get this test's
    // page.
    v_dialog::setOnboardingPageBuilder({}, {});
}

} // namespace

TEST_F(FeedbackTest, ADialogsResultArrivesEvenWhenDeferredDeletesRunFirst)
{
    // Under a window manager the dialog's deferred delete can run before the queued call that
    // carries its result; a dialog deleting itself on close then left its waiter hanging.
    for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected), 7}) {
        // The answer 7 among the rows shows that a code other than accepted or rejected comes
        // through unchanged.
        QPointer<QDialog> dialog = new QDialog(root.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        std::optional<int> result;
        // The coroutine runs at once up to its first wait, so it is already listening before the
        // dialog is opened and closed. Its pointers are parameters, so they live in its frame.
        [](QDialog *d, std::optional<int> *out) -> QCoro::Task<> {
            *out = co_await dialog_result::of(d);
        }(dialog, &result);
        dialog->open();
        dialog->done(answer);
        // Only deferred deletes are handled here, ahead of other queued events, which forces the
        // bad order on every run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(dialog) << "the dialog outlives its result";
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << answer;
        EXPECT_EQ(*result, answer);
        // The guarded pointer turns null on deletion, so this proves that keeping the dialog alive
        // for its waiter does not leak it.
        ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); })) << "and is deleted once the result is in";
    }
}

TEST_F(FeedbackTest, AnInWindowDialogStaysInsideItsPageWithItsButtonsInReachAndHoldsTheKeys)
{
    // With two pages stacked, a key that slips through to the navigator would show as a depth of
    // 1.
    auto *navigator = new PageNavigator(root.get());
    navigator->resize(root->size());
    navigator->show();
    navigator->setRootPage(new QWidget);
    auto *page = new QWidget;
    navigator->push(page, u"/page"_s, 0);
    ASSERT_EQ(navigator->depth(), 2);

    // Content far taller than the page, in a scroll area, with its buttons under it.
    QPointer<QDialog> dialog = new QDialog(page);
    dialog->setObjectName(u"tallDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The minimum is below the 900 pixels of the page now but above the 400 it is given later, so
    // the dialog has to go under its own minimum then.
    dialog->setMinimumWidth(500);
    auto *layout = new QVBoxLayout(dialog);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *tall = new QWidget;
    // The content is 2000 high in a page of 640, so the scroll area must give way or the OK button
    // would be pushed out of reach.
    tall->setMinimumHeight(2000);
    auto *field = new QPushButton(u"inside"_s, tall);
    scroll->setWidget(tall);
    layout->addWidget(scroll);
    auto *ok = new QPushButton(u"OK"_s);
    layout->addWidget(ok);
    QSignalSpy finished(dialog.data(), &QDialog::finished);

    in_window_dialog::open(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    // The dialog is a child widget inside the root window, not a window of its own.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(dialog->window(), root.get());
    // The dialog's corner is mapped to the page's coordinates, because its own position is
    // relative to its parent.
    const QRect inPage(dialog->mapTo(page, QPoint()), dialog->size());
    EXPECT_TRUE(page->rect().adjusted(in_window_dialog::kMargin, in_window_dialog::kMargin, -in_window_dialog::kMargin,
                                      -in_window_dialog::kMargin).contains(inPage))
        << inPage.y() << " " << inPage.height();
    EXPECT_GE(dialog->width(), 500);
    EXPECT_TRUE(page->rect().contains(QRect(ok->mapTo(page, QPoint()), ok->size())));

    // The keys that leave a page leave the dialog alone; Tab goes round inside it.
    field->setFocus();
    // Alt and Left is the usual key for going back, sent from a button deep inside the dialog.
    QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(dialog->isVisible());
    // Four steps are more than the scroll area and the two buttons can take, so the focus has to
    // wrap at least once. Each key goes to whatever has the focus by then.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << i;
    }

    // A narrow page narrows the dialog rather than cutting it off.
    root->resize(400, 640);
    navigator->resize(root->size());
    // The new width follows from the page's resize and may come later, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return dialog->width() <= 400 - 2 * in_window_dialog::kMargin; }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Exactly one result must come, and Escape counts as a rejection.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Rejected));
    EXPECT_EQ(navigator->depth(), 2) << "Escape closed the dialog, not the page";
    ASSERT_TRUE(waitUntil([&] { return dialog.isNull(); }));
    // Only direct children are looked at, because anything put up along with the dialog would lie
    // beside it on the page and could go on covering it.
    const auto left = page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(std::none_of(left.cbegin(), left.cend(), [](const QWidget *w) { return w->isVisible(); }))
        << "nothing is left over the page";
}
