/*
 * Drives a PageFrame through its load states, focus changes, ways back, theming and layout, and
 * checks what a user would see or press at each point. PageFrameTest supplies a shown navigator
 * holding one home page, and PageFrameFixturePage supplies a framed page with known actions. Some
 * tests build that page on the stack without showing it and so ask for relative visibility; others
 * hand it to the navigator through pushFramed. The tests about focus and width show a bare page of
 * their own, because they need real focus or geometry. TearDown deletes the navigator before the
 * fixtures go, and a guarded pointer tells each fixture whether its widget still needs deleting.
 */
#include "ui_test_fixture.h"

#include "Theme/style.h"
#include "UI/Feedback/app_state_views.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/Layout/responsive.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A framed page with a field in its body and two actions, one of which the page disabled itself.
struct PageFrameFixturePage {
    // The initialisers run in declaration order, so page must stay above frame, which is built on
    // it, and frame above refresh, which it creates. Reordering them would read a pointer that is
    // not set yet.
    QWidget *page = new QWidget;
    PageFrame *frame = new PageFrame(page, u"framedPage"_s, {.title = u"Tools"_s});
    QLineEdit *field = new QLineEdit;
    QToolButton *refresh = frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refreshButton"_s);
    QPushButton *save = new QPushButton(u"Save"_s);
    QPushButton *locked = new QPushButton(u"Locked"_s);

    PageFrameFixturePage()
    {
        frame->body()->addWidget(field);
        frame->addTitleAction(save);
        frame->addTitleAction(locked);
        // Disabled before any state is shown, so a later loading state finds an action whose own
        // setting differs from the others and has to be given back as it was.
        locked->setEnabled(false);
    }
    // A page the test pushed belongs to the navigator from then on.
    ~PageFrameFixturePage()
    {
        // A null guard means the page is already gone, and a page with a parent is left to that
        // parent. Only a page still standing alone, such as one built on a test's stack, is
        // deleted here; dropping either check risks a double delete.
        if (guard && !guard->parent())
            delete guard;
    }
    // Set before the constructor body runs, although it is declared below the destructor. QPointer
    // turns null when the widget dies, which the raw page pointer cannot show.
    QPointer<QWidget> guard = page;
};

class PageFrameTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StudioErgonomicsService::instance().setReducedMotion(true);   // pushes take no time
        navigator = new PageNavigator;
        // The home label counts as the first entry, so depth() is 1 before a push and 2 after it.
        navigator->setRootPage(new QLabel(u"home"_s));
        showAndWait(navigator, QSize(800, 600));
    }
    void TearDown() override
    {
        // TearDown runs before the test object's members are destroyed, so pages still inside the
        // navigator die with it first and their guards are null by the time the fixtures are.
        delete navigator;
        UiTest::TearDown();
    }
    // Starts the push without waiting for it, so callers wait until depth() is 2 before acting on
    // the page. The returned fixture stays owned by the test and must not be deleted by the
    // caller.
    PageFrameFixturePage *pushFramed()
    {
        auto *framed = new PageFrameFixturePage;
        fixtures.emplace_back(framed);
        // The navigator and page go in as parameters because a coroutine copies those into its own
        // frame. Captures would live in the lambda object, a temporary that is gone after this
        // statement while the coroutine may still be suspended.
        detached_task::runDetached([](PageNavigator *into, QWidget *page) -> QCoro::Task<> {
            co_await into->push(page, u"/framed"_s, 0);
        }(navigator, framed->page), u"test"_s);
        return framed;
    }

    PageNavigator *navigator = nullptr;
    std::vector<std::unique_ptr<PageFrameFixturePage>> fixtures;
};

// Draws the icon at 22 by 22 with a pixel ratio of 2 and scans the pixels. Antialiased edges are
// partly transparent and so lose to the solid strokes; an icon with nothing drawn gives
// transparent black.
QColor pageFrameIconInk(const QToolButton *button)
{
    // The icon's most opaque pixel carries the colour it was drawn in.
    const QImage image = button->icon().pixmap(QSize(22, 22), 2.0).toImage();
    QColor ink(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Strictly greater, so the first of several equally opaque pixels wins: alphas of 0,
            // 120, 255 and 255 leave the first 255 as the ink.
            if (pixel.alpha() > ink.alpha())
                ink = pixel;
        }
    }
    return ink;
}

TEST_F(PageFrameTest, ThePageGetsTheScaffoldAndTheFrameIsFoundFromInside)
{
    PageFrameFixturePage framed;
    EXPECT_EQ(framed.page->objectName(), u"framedPage"_s);
    EXPECT_TRUE(style::hasClass(framed.page, u"page"_s));
    EXPECT_TRUE(framed.page->testAttribute(Qt::WA_StyledBackground));
    // The lookup must work from a control deep in the body and from the page itself, and give null
    // for a widget that no frame surrounds.
    EXPECT_EQ(PageFrame::of(framed.field), framed.frame);
    EXPECT_EQ(PageFrame::of(framed.page), framed.frame);
    EXPECT_EQ(PageFrame::of(navigator), nullptr);
    EXPECT_EQ(framed.frame->title(), u"Tools"_s);
    auto *subtitle = framed.frame->findChild<QLabel *>(u"appBarSubtitle"_s);
    ASSERT_TRUE(subtitle);
    // isHidden() reads the widget's own hidden flag, so it means something on a page that was
    // never shown; isVisible() would be false here with or without a subtitle.
    EXPECT_TRUE(subtitle->isHidden()) << "no subtitle, no empty line under the title";
    framed.frame->setSubtitle(u"Three drafts"_s);
    EXPECT_FALSE(subtitle->isHidden());
}

TEST_F(PageFrameTest, LoadingDisablesTheActionsAndGivesBackTheirOwnState)
{
    PageFrameFixturePage framed;
    framed.frame->showLoading(u"Reading your drafts…"_s);
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::loading);
    auto *loading = framed.frame->findChild<AppLoadingView *>();
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->message(), u"Reading your drafts…"_s);
    // The casts give the three different button types one common type, which the braced list
    // needs. The locked button is included although it was disabled before loading began.
    for (QWidget *action : {static_cast<QWidget *>(framed.refresh), static_cast<QWidget *>(framed.save),
                            static_cast<QWidget *>(framed.locked)})
        EXPECT_FALSE(action->isEnabled()) << qPrintable(action->objectName() + action->accessibleName());
    // isVisibleTo() asks whether the field would show if the page did, so the check works without
    // a window.
    EXPECT_FALSE(framed.field->isVisibleTo(framed.page)) << "the state view stands in the body's place";

    framed.frame->showContent();
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::idle);
    EXPECT_TRUE(framed.refresh->isEnabled());
    EXPECT_TRUE(framed.save->isEnabled());
    EXPECT_FALSE(framed.locked->isEnabled()) << "an action the page disabled stays disabled";
    EXPECT_TRUE(framed.field->isVisibleTo(framed.page));
}

TEST_F(PageFrameTest, ErrorShowsItsMessageAndRetryEmitsEmptyShowsItsText)
{
    PageFrameFixturePage framed;
    QSignalSpy retried(framed.frame, &PageFrame::retryRequested);
    framed.frame->showLoading();
    framed.frame->showError(u"The drafts could not be read."_s);
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::error);
    EXPECT_TRUE(framed.save->isEnabled()) << "only loading disables the actions";
    auto *error = framed.frame->findChild<AppErrorView *>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"The drafts could not be read."_s);
    // Passes either when the loading view has been removed or when it is still a child but hidden.
    EXPECT_FALSE(framed.frame->findChild<AppLoadingView *>() && framed.frame->findChild<AppLoadingView *>()->isVisibleTo(framed.page));
    auto *retry = framed.frame->findChild<QPushButton *>(u"retryButton"_s);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), u"Retry"_s);
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retried.count(), 1);

    // Goes from error straight to empty, with no showContent() in between, so a state must be able
    // to replace another directly.
    framed.frame->showEmpty(u"No drafts yet."_s);
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::empty);
    auto *empty = framed.frame->findChild<QLabel *>(u"pageEmptyText"_s);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), u"No drafts yet."_s);
    EXPECT_TRUE(empty->isVisibleTo(framed.page));
}

// A Retry pressed from the keyboard takes the focus on with the page: to the new Retry when the
// read fails again, to the content's first control when it comes back (the body itself when it
// has none), never to the back arrow the error view's going would leave it on.
TEST_F(PageFrameTest, TheFocusOfARetryGoesOnToWhatComesBack)
{
    // The focused name is the object name expected to hold the focus at the end: the field where
    // there is one, otherwise the scroll area around the text.
    const struct {
        const char *name;
        PageFrame::Body body;
        bool field;
        const char *focused;
    } cases[] = {{"a scrolling body with a field", PageFrame::Body::scrolling, true, "field"},
                 {"a fixed body with a field", PageFrame::Body::fixed, true, "field"},
                 {"a body of text alone", PageFrame::Body::scrolling, false, "pageScroll"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto page = std::make_unique<QWidget>();
        auto *frame = new PageFrame(page.get(), u"retriedPage"_s, {.title = u"Tools"_s, .body = c.body});
        frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refreshButton"_s);
        frame->body()->addWidget(new QLabel(u"Read me"_s));
        bool failAgain = true;
        // Stands in for a page's reload. The first press runs loading then error, the second
        // loading then content, both inside the key click, so the frame swaps views while the
        // pressed button is still handling its event.
        QObject::connect(frame, &PageFrame::retryRequested, frame, [frame, &failAgain, &c] {
            frame->showLoading();
            if (failAgain) {
                frame->showError(u"Still down."_s);
                return;
            }
            frame->showContent();
            // As screens do: the content is filled after it is shown.
            if (c.field) {
                // The field does not exist yet when showContent() returns, so the frame cannot
                // settle the focus for good inside that call.
                auto *field = new QLineEdit;
                field->setObjectName(u"field"_s);
                frame->body()->addWidget(field);
            }
        });
        showAndWait(page.get(), QSize(600, 400));
        frame->showError(u"Down."_s);
        auto *retry = frame->findChild<QPushButton *>(u"retryButton"_s);
        // Focus has to be on Retry before the key press, or the later checks would say nothing
        // about handing it on.
        retry->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), retry);

        QTest::keyClick(retry, Qt::Key_Space);
        auto *again = frame->findChild<QPushButton *>(u"retryButton"_s);
        // The second error must bring a new button; finding the old one again would mean its view
        // was never replaced.
        ASSERT_TRUE(again && again != retry);
        EXPECT_EQ(QApplication::focusWidget(), again) << "a failed Retry keeps the focus on Retry";

        failAgain = false;
        QTest::keyClick(again, Qt::Key_Space);
        // Polls, since the field arrives after the content is shown and the focus may reach it
        // only once events have run.
        ASSERT_TRUE(waitUntil([&c] {
            return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1StringView(c.focused);
        })) << "focused: " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
}

// A screen keeps its own placeholder, empty view and words in the frame's states; the view a
// state leaves is out of the page at once, so nothing of it is found or pressed any more.
TEST_F(PageFrameTest, AScreensOwnViewsAndWordsStandInTheStates)
{
    PageFrameFixturePage framed;
    QSignalSpy retried(framed.frame, &PageFrame::retryRequested);
    auto *skeleton = new QWidget;
    skeleton->setObjectName(u"draftsSkeleton"_s);
    framed.frame->showLoading(skeleton);
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::loading);
    EXPECT_TRUE(skeleton->isVisibleTo(framed.page));
    EXPECT_FALSE(framed.save->isEnabled());

    QPushButton *retry = framed.frame->showError(u"The drafts could not be read."_s, u"Try again"_s,
                                                 u"The server is starting up."_s);
    // Checked without letting events run, so a skeleton that was only scheduled for deletion and
    // still a child would be found and fail this.
    EXPECT_EQ(framed.frame->findChild<QWidget *>(u"draftsSkeleton"_s), nullptr);
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), u"Try again"_s);
    EXPECT_TRUE(findLabel(framed.page, u"The server is starting up."_s));
    EXPECT_FALSE(findLabel(framed.page, AppErrorView::hint())) << "the screen's hint in place of the kit's";
    EXPECT_TRUE(framed.save->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retried.count(), 1);

    auto *empty = new QLabel(u"Nothing here yet"_s);
    framed.frame->showEmpty(empty);
    EXPECT_EQ(framed.frame->loadState(), PageFrame::LoadState::empty);
    EXPECT_TRUE(empty->isVisibleTo(framed.page));
    EXPECT_EQ(findLabel(framed.page, u"The drafts could not be read."_s), nullptr);
    EXPECT_EQ(framed.frame->findChild<QPushButton *>(u"retryButton"_s), nullptr);

    // A plain showError() after a customised one must return to the default hint and button text,
    // with nothing carried over from the earlier call.
    framed.frame->showError(u"Still unreadable."_s);
    EXPECT_TRUE(findLabel(framed.page, AppErrorView::hint())) << "the kit's hint when the screen gives none";
    EXPECT_EQ(framed.frame->findChild<QPushButton *>(u"retryButton"_s)->text(), u"Retry"_s);
}

TEST_F(PageFrameTest, TheBackArrowEscapeAndAltLeftCloseTheFramedPage)
{
    struct Way {
        const char *name;
        std::function<void(PageFrameFixturePage &)> press;
    };
    const Way ways[] = {
        {"back arrow",
         [](PageFrameFixturePage &f) {
             QTest::mouseClick(f.frame->findChild<QToolButton *>(u"backButton"_s), Qt::LeftButton);
         }},
        {"Escape", [](PageFrameFixturePage &f) { QTest::keyClick(f.frame->titleBar(), Qt::Key_Escape); }},
        {"Alt+Left in the scrolling body",
         [](PageFrameFixturePage &f) { QTest::keyClick(f.field, Qt::Key_Left, Qt::AltModifier); }},
    };
    // Each round pushes a fresh page, as the one before was closed. The depth is read right after
    // the press with no wait, which works only because reduced motion is on.
    for (const Way &way : ways) {
        pushFramed();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; })) << way.name;
        way.press(*fixtures.back());
        EXPECT_EQ(navigator->depth(), 1) << way.name;
    }
}

TEST_F(PageFrameTest, ABackHandlerTakesTheArrowsPlace)
{
    PageFrameFixturePage *framed = pushFramed();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    int asked = 0;
    framed->frame->setBackHandler([&asked] { ++asked; });
    QTest::mouseClick(framed->frame->findChild<QToolButton *>(u"backButton"_s), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // The handler replaces the navigation instead of running beside it, so the framed page is
    // still on top of home.
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(PageFrameTest, TheBarsIconsFollowTheTheme)
{
    PageFrameFixturePage framed;
    auto *back = framed.frame->findChild<QToolButton *>(u"backButton"_s);
    ASSERT_TRUE(back);
    AppTheme::instance().apply(AppTheme::dark());
    const QColor dark = pageFrameIconInk(back);
    // rgb() leaves out the alpha, so an icon whose strongest pixel is slightly transparent still
    // matches the theme colour.
    EXPECT_EQ(dark.rgb(), AppTheme::dark().colors.textPrimary.rgb());
    AppTheme::instance().apply(AppTheme::light());
    EXPECT_EQ(pageFrameIconInk(back).rgb(), AppTheme::light().colors.textPrimary.rgb());
    EXPECT_EQ(pageFrameIconInk(framed.refresh).rgb(), AppTheme::light().colors.textPrimary.rgb());
    // Without this the checks above would also pass if both themes shared one text colour and the
    // icons were never redrawn.
    EXPECT_NE(dark.rgb(), AppTheme::light().colors.textPrimary.rgb());
}

TEST_F(PageFrameTest, TheScrollingBodyIsATabStopOnlyWhenItHoldsNoControl)
{
    const struct {
        const char *name;
        bool field;
    } bodies[] = {{"a body with a field", true}, {"a body of text alone", false}};
    for (const auto &body : bodies) {
        auto page = std::make_unique<QWidget>();
        auto *frame = new PageFrame(page.get(), u"tabbedPage"_s, {.title = u"Tools"_s});
        frame->body()->addWidget(new QLabel(u"Read me"_s));
        QLineEdit *field = body.field ? new QLineEdit : nullptr;
        if (field)
            frame->body()->addWidget(field);
        showAndWait(page.get(), QSize(600, 400));
        auto *back = frame->findChild<QToolButton *>(u"backButton"_s);
        // Starting from the back button, which comes just before the body in the tab order, a
        // single Tab shows what the body offers first.
        back->setFocus(Qt::TabFocusReason);
        QTest::keyClick(back, Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << body.name;
        if (!field) {
            EXPECT_EQ(focused->objectName(), u"pageScroll"_s) << body.name << ": its keys scroll it";
            EXPECT_TRUE(style::hasClass(focused, u"keyboard-focus"_s)) << body.name << ": with the ring";
            // Moving the focus away by hand must clear the ring class from the scroll area, so the
            // class follows the focus and not just the Tab that set it.
            back->setFocus(Qt::MouseFocusReason);
            EXPECT_FALSE(style::hasClass(focused, u"keyboard-focus"_s)) << body.name << ": the ring goes with the focus";
            continue;
        }
        EXPECT_EQ(focused, field) << body.name;
        // Going backwards would stop on the scroll area first if it were still a tab stop
        // alongside the field.
        QTest::keyClick(field, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), back) << body.name << ": back past the body in one step";
    }
}

TEST_F(PageFrameTest, AFullWidthBodyFillsTheWidthBetweenTheGutters)
{
    int columnWidths[2] = {};
    for (const bool fullWidth : {false, true}) {
        auto page = std::make_unique<QWidget>();
        auto *frame = new PageFrame(page.get(), u"widePage"_s, {.title = u"Tools"_s, .maxWidth = 400, .fullWidth = fullWidth});
        frame->body()->addWidget(new QLabel(u"Side by side"_s));
        showAndWait(page.get(), QSize(1800, 600));
        auto *body = frame->findChild<ResponsiveBody *>();
        ASSERT_TRUE(body);
        // The bool serves as the index: false fills slot 0 with the capped column and true fills
        // slot 1 with the full one. The 1800 pixel window leaves far more room than the 400 cap,
        // so the two can differ.
        columnWidths[fullWidth] = body->child()->width();
        // The column gets the body's width less one gutter on each side: a body 1800 wide with
        // gutters of 24 would give 1752.
        if (fullWidth)
            EXPECT_EQ(body->child()->width(), body->width() - 2 * ResponsiveContext::of(body).gutter());
    }
    EXPECT_LT(columnWidths[0], columnWidths[1]) << "only the full-width column passes its widest";
}

TEST_F(PageFrameTest, ABarOfThePagesOwnTakesTheTitleBarsPlace)
{
    auto page = std::make_unique<QWidget>();
    auto *bar = new QLabel(u"Wordmark"_s);
    auto *frame = new PageFrame(page.get(), u"tabPage"_s, {.title = u"Ignored"_s, .bar = bar});
    frame->body()->addWidget(new QLineEdit);
    EXPECT_EQ(frame->titleBar(), bar);
    // The frame becomes the bar's parent, so deleting the page deletes the bar and the test must
    // not do so itself.
    EXPECT_EQ(bar->parentWidget(), frame);
    EXPECT_FALSE(frame->findChild<QLabel *>(u"appBarTitle"_s));
    EXPECT_FALSE(frame->backButton());
    // With a bar of its own the frame has no title label, so both the title given at construction
    // and this later one are dropped and title() stays empty.
    frame->setTitle(u"Still none"_s);
    EXPECT_TRUE(frame->title().isEmpty());
    frame->showLoading();
    // Differs from the built-in bar, whose actions are disabled during loading.
    EXPECT_TRUE(bar->isEnabled()) << "the page's own bar keeps its controls while the body loads";
    frame->showContent();
    EXPECT_EQ(frame->loadState(), PageFrame::LoadState::idle);
}

} // namespace
