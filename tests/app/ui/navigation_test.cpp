#include "ui_test_fixture.h"

#include "UI/Feedback/app_state_views.h"
#include "UI/Feedback/global_error_widget.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_snack_bar.h"
#include "Utils/app_error.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class DetailPage final : public QLabel {
    Q_OBJECT
public:
    explicit DetailPage(QString text = u"detail"_s) : QLabel(std::move(text)) {}
};

// A page that scrolls, with a field inside, as most tool pages are built.
class ScrollingPage final : public QScrollArea {
    Q_OBJECT
public:
    ScrollingPage()
    {
        auto *body = new QWidget;
        body->setMinimumSize(1600, 1600);
        field = new QLineEdit(body);
        setWidget(body);
    }
    QLineEdit *field = nullptr;
};

// A page of controls that take the arrows for themselves, side by side as a row of chips is.
class ControlsPage final : public QWidget {
    Q_OBJECT
public:
    ControlsPage()
    {
        auto *row = new QHBoxLayout(this);
        button = new QPushButton(u"Save"_s);
        chip = new QToolButton;
        chip->setCheckable(true);
        check = new QCheckBox(u"Remember"_s);
        slider = new QSlider(Qt::Horizontal);
        for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(chip),
                           static_cast<QWidget *>(check), static_cast<QWidget *>(slider)})
            row->addWidget(w);
    }
    QPushButton *button = nullptr;
    QToolButton *chip = nullptr;
    QCheckBox *check = nullptr;
    QSlider *slider = nullptr;
};

class OtherPage final : public QLabel {
    Q_OBJECT
public:
    OtherPage() : QLabel(u"other"_s) {}
};

class BrokenPage final : public QLabel {
    Q_OBJECT
public:
    BrokenPage() : QLabel(u"broken"_s) { throw AppError(u"the page could not load its data"_s); }
};

class NavigationTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StudioErgonomicsService::instance().setReducedMotion(true);   // pushes take no time
        navigator = new PageNavigator;
        home = new QLabel(u"home"_s);
        navigator->setRootPage(home);
        showAndWait(navigator, QSize(800, 600));
    }
    void TearDown() override
    {
        delete navigator;
        UiTest::TearDown();
    }
    // Pushes without waiting for the page to close.
    template<typename Page>
    void open(QWidget *from) { detached_task::runDetached([](QWidget *ctx) -> QCoro::Task<> { co_await animations::navigateTo<Page>(ctx); }(from), u"test"_s); }

    PageNavigator *navigator = nullptr;
    QLabel *home = nullptr;
};

TEST_F(NavigationTest, SamePageTwiceWithinTheGuardIsPushedOnce)
{
    open<DetailPage>(home);
    now += 300;
    open<DetailPage>(home);
    EXPECT_EQ(navigator->depth(), 2);
    now += 300;   // 600 ms after the first push
    open<DetailPage>(home);
    EXPECT_EQ(navigator->depth(), 3);
    EXPECT_EQ(navigator->routeNameAt(1), u"/DetailPage"_s);
}

// Only a second push while the first page is up is a double tap: closed again, it opens at once.
TEST_F(NavigationTest, APageClosedWithinTheGuardOpensAgain)
{
    bool closed = false;
    detached_task::runDetached([](QWidget *ctx, bool *flag) -> QCoro::Task<> {
        co_await animations::navigateTo<DetailPage>(ctx);
        *flag = true;
    }(home, &closed), u"test"_s);
    ASSERT_EQ(navigator->depth(), 2);
    animations::safePop(findWidget<DetailPage>(navigator));
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    now += 100;
    open<DetailPage>(home);
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(NavigationTest, DifferentPagesAreAllPushed)
{
    open<DetailPage>(home);
    now += 100;
    open<OtherPage>(home);
    now += 100;
    open<DetailPage>(home);   // the guard compares only with the last push
    EXPECT_EQ(navigator->depth(), 4);
}

TEST_F(NavigationTest, ThePushCompletesWithTheValueThePageClosesWith)
{
    std::optional<QVariant> result;
    bool done = false;
    detached_task::runDetached([](QWidget *ctx, std::optional<QVariant> *out, bool *flag) -> QCoro::Task<> {
        *out = co_await animations::navigateTo<DetailPage>(ctx);
        *flag = true;
    }(home, &result, &done), u"test"_s);
    ASSERT_EQ(navigator->depth(), 2);
    auto *page = findWidget<DetailPage>(navigator);
    ASSERT_NE(page, nullptr);
    animations::popWithResult(page, true);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toBool(), true);

    // Closing without a value, and the typed form.
    now += 1000;
    std::optional<bool> typed = true;
    done = false;
    detached_task::runDetached([](QWidget *ctx, std::optional<bool> *out, bool *flag) -> QCoro::Task<> {
        *out = co_await animations::resultAs<bool>(animations::navigateTo<DetailPage>(ctx));
        *flag = true;
    }(home, &typed, &done), u"test"_s);
    animations::safePop(findWidget<DetailPage>(navigator));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(typed);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NavigationTest, SafePopOnTheFirstPageDoesNothing)
{
    animations::safePop(home);
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_TRUE(home->isVisible());
    animations::safePop(nullptr);
}

TEST_F(NavigationTest, NoNavigatorMeansNothingIsPushed)
{
    QLabel stray(u"stray"_s);
    EXPECT_EQ(runTask(animations::navigateTo<DetailPage>(&stray)), std::nullopt);
    EXPECT_EQ(runTask(animations::navigateTo<DetailPage>(nullptr)), std::nullopt);
}

TEST_F(NavigationTest, PushWithTransitionFadesInAndSettles)
{
    StudioErgonomicsService::instance().setReducedMotion(false);
    open<DetailPage>(home);
    auto *page = findWidget<DetailPage>(navigator);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(home->isVisible());   // still visible beneath while the page fades in
    EXPECT_TRUE(waitUntil([&] { return !home->isVisible(); }));
    EXPECT_TRUE(page->isVisible());
}

// A page that paints nothing of its own (as a plain label) still covers the page and any dialog
// it was pushed over: the window's ghost of them showed through its empty parts.
TEST_F(NavigationTest, APushedPageCoversWhatItWasPushedOver)
{
    const QPalette palette = QApplication::palette();
    const auto restore = qScopeGuard([palette] {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(palette);
    });
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    open<DetailPage>(home);
    QWidget *top = navigator->topPage();
    ASSERT_NE(top, nullptr);
    const QImage picture = top->grab().toImage();
    const QColor corner = picture.pixelColor(picture.width() - 2, picture.height() - 2);
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_EQ(corner.rgb(), AppThemeContext::colors().background.rgb());
}

TEST_F(NavigationTest, APageWhoseConstructionThrowsIsReplacedByTheErrorView)
{
    EXPECT_FALSE(app_error_boundary::friendlyErrorWidgetInstalled());
    open<BrokenPage>(home);
    ASSERT_EQ(navigator->depth(), 2);
    auto *boundary = qobject_cast<AppErrorBoundary *>(navigator->topPage());
    ASSERT_NE(boundary, nullptr);
    EXPECT_TRUE(boundary->failed());
    // The boundary installed the friendly builder before building its child.
    EXPECT_TRUE(app_error_boundary::friendlyErrorWidgetInstalled());
    auto *view = findWidget<AppErrorView>(boundary);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->message(), u"This part of the page couldn't be shown"_s);
    EXPECT_NE(findLabel(boundary, AppErrorView::hint()), nullptr);
    // The rest of the app stays usable: the broken page can be closed.
    animations::safePop(boundary);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(NavigationTest, BeforeAnyBoundaryTheFullPageErrorViewIsUsed)
{
    const ErrorDetails details = ErrorDetails::from(std::make_exception_ptr(AppError(u"boom"_s)));
    std::unique_ptr<QWidget> early(app_error_boundary::errorViewBuilder()(details));
    EXPECT_NE(qobject_cast<GlobalErrorWidget *>(early.get()), nullptr);
    EXPECT_NE(findLabel(early.get(), u"Something went wrong"_s), nullptr);
    AppErrorBoundary boundary([] { return new QLabel(u"fine"_s); });
    EXPECT_FALSE(boundary.failed());
    std::unique_ptr<QWidget> later(app_error_boundary::errorViewBuilder()(details));
    EXPECT_EQ(findWidget<GlobalErrorWidget>(later.get()), nullptr);
    EXPECT_NE(findWidget<AppErrorView>(later.get()), nullptr);
    // Installing again changes nothing.
    app_error_boundary::setErrorViewBuilder({});
    app_error_boundary::installFriendlyErrorWidget();
    std::unique_ptr<QWidget> again(app_error_boundary::errorViewBuilder()(details));
    EXPECT_NE(qobject_cast<GlobalErrorWidget *>(again.get()), nullptr);
}

TEST_F(NavigationTest, GlobalErrorViewTryAgainAndCopy)
{
    GlobalErrorWidget::copiedResetMs = 400;
    const ErrorDetails details = ErrorDetails::from(std::make_exception_ptr(AppError(u"boom"_s)));
    auto *view = new GlobalErrorWidget(details);
    detached_task::runDetached([](PageNavigator *nav, QWidget *page) -> QCoro::Task<> {
        co_await nav->push(page, u"/GlobalErrorWidget"_s, 0);
    }(navigator, view), u"test"_s);
    ASSERT_EQ(navigator->depth(), 2);

    click(findButton(view, u"View Diagnostics"_s));
    EXPECT_TRUE(view->diagnosticsOpen());
    EXPECT_NE(findButton(view, u"Hide Diagnostics"_s), nullptr);
    EXPECT_TRUE(isShown(findLabel(view, u"boom"_s)));

    QAbstractButton *copy = findButton(view, u"Copy"_s);
    click(copy);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Error: boom\n\nStack:\n"_s + details.stack);
    EXPECT_EQ(copy->text(), u"Copied"_s);
    QApplication::clipboard()->clear();
    // Again within the reset time: copies again, and the label returns on the first press's
    // time (a restarted timer would take the long time set now).
    GlobalErrorWidget::copiedResetMs = 60'000;
    click(copy);
    EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return copy->text() == u"Copy"_s; }));

    QSignalSpy rebuild(&AppErrorSignals::instance(), &AppErrorSignals::rebuildRequested);
    click(findButton(view, u"Try Again"_s));   // a page that can be closed closes
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(rebuild.count(), 0);
    GlobalErrorWidget::copiedResetMs = 2000;
}

QStringList *capturedLines = nullptr;
void captureLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLines)
        capturedLines->append(message);
}

TEST_F(NavigationTest, AnErrorNobodyAwaitsBecomesOneDiagnosticLine)
{
    QStringList lines;
    capturedLines = &lines;
    const auto previous = qInstallMessageHandler(captureLine);
    detached_task::runDetached([]() -> QCoro::Task<> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        throw AppError(u"quota exceeded"_s);
    }(), u"ExportService.export"_s);
    EXPECT_TRUE(waitUntil([&] { return !lines.isEmpty(); }));
    detached_task::guarded([] { throw std::runtime_error("bad state"); }, u"Slot"_s);
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    EXPECT_EQ(lines, (QStringList{u"Uncaught in ExportService.export: quota exceeded"_s, u"Uncaught in Slot: bad state"_s}));
}

TEST_F(NavigationTest, TryAgainOnTheFirstPageRebuildsTheApplication)
{
    auto *view = new GlobalErrorWidget(ErrorDetails{u"e"_s, u"e"_s, {}});
    navigator->setRootPage(view);
    QSignalSpy rebuild(&AppErrorSignals::instance(), &AppErrorSignals::rebuildRequested);
    click(findButton(view, u"Try Again"_s));
    EXPECT_EQ(rebuild.count(), 1);
}

// Every pushed page has the same ways back, whether or not it draws a back button of its own;
// the first page stays.
TEST_F(NavigationTest, EscapeAltLeftAndTheMouseBackButtonCloseTheTopPage)
{
    struct Way {
        const char *name;
        std::function<void(QWidget *)> press;
    };
    const Way ways[] = {
        {"Escape", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"Alt+Left", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
        {"Back key", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Back); }},
        {"mouse back", [](QWidget *w) { QTest::mousePress(w, Qt::BackButton, {}, QPoint(5, 5)); }},
    };
    for (const Way &way : ways) {
        open<DetailPage>(home);
        now += 1000;
        ASSERT_EQ(navigator->depth(), 2) << way.name;
        way.press(navigator->topPage()->findChild<DetailPage *>());
        EXPECT_EQ(navigator->depth(), 1) << way.name;
        way.press(home);   // the first page has nowhere to go back to
        EXPECT_EQ(navigator->depth(), 1) << way.name;
    }
}

// A scroll area takes Left with any modifier to scroll sideways; Alt+Left passes it by.
TEST_F(NavigationTest, AltLeftInsideAPageThatScrollsClosesThePage)
{
    open<ScrollingPage>(home);
    now += 1000;
    ASSERT_EQ(navigator->depth(), 2);
    auto *page = navigator->topPage()->findChild<ScrollingPage *>();
    if (!page)
        page = qobject_cast<ScrollingPage *>(navigator->topPage());
    ASSERT_TRUE(page);
    page->horizontalScrollBar()->setValue(100);
    QTest::keyClick(page->field, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 1);
}

// Buttons, chips and sliders move the focus or their value on Left whatever the modifiers;
// Alt+Left from any of them still closes the page, and not while a sheet lies over it.
TEST_F(NavigationTest, AltLeftFromAFocusedButtonChipOrSliderClosesThePage)
{
    const std::function<QWidget *(ControlsPage *)> controls[] = {
        [](ControlsPage *p) -> QWidget * { return p->button; }, [](ControlsPage *p) -> QWidget * { return p->chip; },
        [](ControlsPage *p) -> QWidget * { return p->check; }, [](ControlsPage *p) -> QWidget * { return p->slider; },
    };
    for (const auto &control : controls) {
        open<ControlsPage>(home);
        now += 1000;
        ASSERT_EQ(navigator->depth(), 2);
        auto *page = navigator->topPage()->findChild<ControlsPage *>();
        if (!page)
            page = qobject_cast<ControlsPage *>(navigator->topPage());
        ASSERT_TRUE(page);
        QWidget *focused = control(page);
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(navigator->depth(), 1) << focused->metaObject()->className();
    }

    open<ControlsPage>(home);
    now += 1000;
    auto *inSheet = new QPushButton(u"Keep"_s);
    auto *barrier = new ShellModalBarrier(navigator, inSheet, {});
    barrier->open();
    QTest::keyClick(inSheet, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 2) << "the page under an open sheet stays";
    delete barrier;
}

// A button takes Left with any modifier to move the focus; Alt+Left passes it by, Left does not.
TEST_F(NavigationTest, AltLeftOnAFocusedButtonClosesThePage)
{
    for (const bool chip : {false, true}) {
        open<DetailPage>(home);
        now += 1000;
        ASSERT_EQ(navigator->depth(), 2);
        QWidget *page = navigator->topPage();
        auto *first = new QPushButton(u"Choose PDF"_s, page);
        auto *second = new QPushButton(u"Scan"_s, page);
        for (QPushButton *button : {first, second}) {
            button->setCheckable(chip);
            button->setAutoExclusive(chip);
            button->show();
        }
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Left);
        EXPECT_EQ(navigator->depth(), 2) << "chip " << chip;
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : second, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(navigator->depth(), 1) << "chip " << chip;
    }
}

TEST_F(NavigationTest, AKeyTheFocusedControlUsesOrASheetAboveThePageKeepsThePage)
{
    open<DetailPage>(home);
    now += 1000;
    QWidget *page = navigator->topPage();
    // A control that takes Escape for itself (a field clearing its text, say).
    class EscapeEater final : public QWidget {
    protected:
        void keyPressEvent(QKeyEvent *event) override { event->accept(); }
    };
    auto *eater = new EscapeEater;
    eater->setParent(page);
    eater->show();
    QTest::keyClick(eater, Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 2);

    auto *panel = new QLabel(u"panel"_s);
    auto *barrier = new ShellModalBarrier(navigator, panel, {});
    barrier->open();
    QTest::keyClick(panel, Qt::Key_Left, Qt::AltModifier);
    QTest::mousePress(panel, Qt::BackButton, {}, QPoint(5, 5));
    EXPECT_EQ(navigator->depth(), 2) << "the page under an open sheet stays";
    delete barrier;
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 1);
}

// The settings dialog opens its pages over itself: while one is open the dialog neither shows
// through it nor takes its Escape, and closing the page brings the dialog back with the focus.
TEST_F(NavigationTest, APagePushedFromAModalPanelHidesItUntilThePageCloses)
{
    auto *panel = new QPushButton(u"link"_s);
    QPointer<ShellModalBarrier> barrier = new ShellModalBarrier(navigator, panel, {});
    barrier->open();
    panel->setFocus();
    open<DetailPage>(panel);
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_FALSE(barrier->isVisible());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_FALSE(barrier->isAncestorOf(QApplication::focusWidget())) << "the page has the keyboard";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 1) << "Escape closes the page, not the hidden dialog";
    ASSERT_TRUE(barrier);
    EXPECT_TRUE(barrier->isVisible());
    EXPECT_TRUE(barrier->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == panel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !barrier; })) << "a second Escape closes the dialog";

    // A barrier whose page goes away goes with it.
    now += 1000;
    open<DetailPage>(home);
    QWidget *page = navigator->topPage();
    QPointer<ShellModalBarrier> over = new ShellModalBarrier(navigator, new QLabel(u"panel"_s), {});
    over->open();
    animations::safePop(page);
    EXPECT_TRUE(waitUntil([&] { return !over; }));
}

TEST_F(NavigationTest, ANestedNavigatorClosesItsOwnPagesFirst)
{
    auto *inner = new PageNavigator;
    auto *innerRoot = new QLabel(u"inner"_s);
    inner->setRootPage(innerRoot);
    detached_task::runDetached([](QWidget *from, QWidget *page) -> QCoro::Task<> { co_await animations::navigateTo(from, page); }(home, inner), u"test"_s);
    now += 1000;
    open<DetailPage>(innerRoot);
    now += 1000;
    ASSERT_EQ(inner->depth(), 2);
    QWidget *innerTop = inner->topPage();
    QTest::keyClick(innerTop, Qt::Key_Escape);
    EXPECT_EQ(inner->depth(), 1);
    EXPECT_EQ(navigator->depth(), 2);
    QTest::keyClick(innerRoot, Qt::Key_Escape);
    EXPECT_EQ(navigator->depth(), 1);
}

// A control whose screen is not part of the build says so where the user asked, instead of
// pushing a blank page with no way out.
TEST_F(NavigationTest, APageThatIsNotBuiltPushesNothingAndSaysSo)
{
    const auto result = animations::navigateTo(home, u"/MissingPage"_s, [] () -> QWidget * { return nullptr; });
    EXPECT_EQ(navigator->depth(), 1);
    VSnackBar *bar = currentVSnackBar(home);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), animations::kNotAvailableText);
    EXPECT_TRUE(animations::kNotAvailableText.contains(u"not available yet"_s));
}

// A snack bar speaks for a page and leaves with it, and one that waits for its action gives way
// to a press elsewhere on the page.
TEST_F(NavigationTest, ABarShownForTheNavigatorSitsOnItsTopPageAndLeavesWithIt)
{
    auto *page = new QLabel(u"tool"_s);
    detached_task::runDetached([](PageNavigator *nav, QWidget *pushed) -> QCoro::Task<> {
        co_await nav->push(pushed, u"/tool"_s, 0);
    }(navigator, page), u"test"_s);
    SnackBarOptions options;
    options.action = SnackBarAction{u"Undo"_s, {}, [] {}};
    showVSnackBar(navigator, u"Saved \"<b>R & D</b>\""_s, options);
    VSnackBar *bar = currentVSnackBar(page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), page);
    auto *text = bar->findChild<QLabel *>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    QPointer<VSnackBar> guard = bar;
    navigator->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(NavigationTest, ABarWithAnActionGivesWayToAPressElsewhereOnItsPage)
{
    auto *button = new QPushButton(u"Generate"_s, home);
    button->setGeometry(300, 540, 200, 40);   // where a bar lies
    button->show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    SnackBarOptions options;
    options.action = SnackBarAction{u"Undo"_s, {}, [] {}};
    showVSnackBar(home, u"Deleted"_s, options);
    ASSERT_NE(currentVSnackBar(home), nullptr);
    QTest::mouseClick(home, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(currentVSnackBar(home), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

} // namespace

#include "navigation_test.moc"

// A focused button that is disabled while its work runs leaves the focus nowhere; the ways back
// then reach the window, not the page, and still close the innermost page, never one under a sheet.
TEST(NavigationWithoutFocus, AWayBackWithNoFocusedControlClosesTheInnermostPage)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outer = new PageNavigator;
    layout->addWidget(outer);
    outer->setRootPage(new QLabel(u"home"_s));
    showAndWait(&window, QSize(800, 600));
    auto *inner = new PageNavigator;
    inner->setRootPage(new QLabel(u"inner"_s));
    const auto push = [](PageNavigator *nav, QWidget *page) {
        detached_task::runDetached([](PageNavigator *n, QWidget *p) -> QCoro::Task<> { co_await n->push(p, u"page"_s, 0); }(nav, page),
                                   u"test"_s);
    };
    push(outer, inner);
    push(inner, new QLabel(u"detail"_s));
    pump();
    ASSERT_EQ(outer->depth(), 2);
    ASSERT_EQ(inner->depth(), 2);

    const auto pressNowhere = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        QTest::keyClick(&window, key, modifiers);
    };
    pressNowhere(Qt::Key_Escape);
    EXPECT_EQ(inner->depth(), 1);
    EXPECT_EQ(outer->depth(), 2);

    auto *barrier = new ShellModalBarrier(outer, new QLabel(u"sheet"_s), {});
    barrier->open();
    pressNowhere(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(outer->depth(), 2) << "the page under an open sheet stays";
    delete barrier;
    pressNowhere(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(outer->depth(), 1);
    pressNowhere(Qt::Key_Escape);
    EXPECT_EQ(outer->depth(), 1);
}
