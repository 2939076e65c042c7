/*
 * Drives bottom sheets with simulated mouse and keyboard input in an active window and checks how
 * they open, are placed, hold the focus and finish. openSheet starts a coroutine that awaits the
 * sheet and writes the result to a shared Outcome, so a test can act while the sheet is open, then
 * wait for done and read the value. The fixture supplies a navigator whose page has a focused
 * field, which serves as the context for opening. Events are pumped after opening, before a test
 * looks for the sheet.
 */
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "support/hand_input.h"
#include "support/task_runner.h"
#include "ui_test_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A sheet opened and not yet awaited: the test drives it and reads the outcome.
struct Outcome {
    bool done = false;
    // Empty before the sheet ends and also after a dismissal, so it tells something only once done
    // is true.
    std::optional<QVariant> value;
};

std::shared_ptr<Outcome> openSheet(QWidget *context, QWidget *content, VSheet::Options options = VSheet::Options())
{
    // Owned by the caller and the coroutine together, so the late write stays valid even when a
    // failed assertion has already ended the test.
    auto outcome = std::make_shared<Outcome>();
    // Everything is passed as a parameter and nothing is captured: parameters are kept in the
    // coroutine's frame, while captures would live in this temporary lambda, which is gone before
    // the sheet closes. The body runs at once up to its first suspension.
    [](QWidget *context, QWidget *content, VSheet::Options options, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
        outcome->value = co_await VSheet::open(context, content, options);
        // Set after the value, so whoever sees done can read the final result.
        outcome->done = true;
    }(context, content, std::move(options), outcome);
    return outcome;
}

// Sample content: a heading (takes no focus), three buttons and a fixed height.
QWidget *sampleContent(int height = 240)
{
    // Made without a parent: opening a sheet hands it over, and it is deleted even when no sheet
    // opens, as the last test checks.
    auto *content = new QWidget;
    content->setObjectName(u"sampleContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(u"Heading"_s));
    for (const QString &name : {u"first"_s, u"second"_s, u"third"_s}) {
        auto *button = new QPushButton(name);
        button->setObjectName(name);
        // A button's default policy comes from the platform's style; fixing it here keeps the Tab
        // order the same everywhere.
        button->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(button);
    }
    layout->addStretch();
    content->setMinimumHeight(height);
    return content;
}

} // namespace

// A window as the shell builds it: a root navigator whose first page holds a field that has the
// keyboard before a sheet opens. Motion is reduced so a close ends at once.
class SheetTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        // The base resets the ergonomics service, so it has to run before reduced motion is
        // switched on.
        ActiveWindowTest::SetUp();
        StudioErgonomicsService::instance().setReducedMotion(true);
        // Without margins the navigator fills the window, so sizes and points in one hold for the
        // other.
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator;
        auto *home = new QWidget;
        home->setAutoFillBackground(true);
        // The page gets its own white, as the default palette may be dark and the dimming test
        // expects a lightness above 200 before the sheet opens.
        QPalette palette = home->palette();
        palette.setColor(QPalette::Window, Qt::white);
        home->setPalette(palette);
        auto *homeLayout = new QVBoxLayout(home);
        homeField = new QLineEdit;
        homeField->setObjectName(u"homeField"_s);
        outsideButton = new QPushButton(u"Outside"_s);
        homeLayout->addWidget(homeField);
        homeLayout->addWidget(outsideButton);
        homeLayout->addStretch();
        navigator->setRootPage(home);
        column->addWidget(navigator);
        showActive(QSize(1024, 720));
        homeField->setFocus();
        // Focus arrives with the window's events, so it is waited for; the keyboard test relies on
        // this field having it before the sheet opens.
        ASSERT_TRUE(waitUntil([this] { return homeField->hasFocus(); }));
    }

    // Gives the first sheet found below the window, or null once it has been deleted, which the
    // tests use as the sign that it is gone. It goes through the window pointer, so it must not be
    // called after window.reset().
    VSheet *openSheetNow() const
    {
        return window->findChild<VSheet *>();
    }

    // Drags the bar from its middle straight down by the distance, as a hand would.
    void dragBar(VSheet *sheet, int distance)
    {
        QWindow *handle = window->windowHandle();
        // Mapped once, before the sheet starts to move; mapping again at each step would add the
        // sheet's own movement to the distance. The events go to the native window, so Qt itself
        // finds the widget under the point.
        const QPoint from = sheet->mapTo(window.get(), QPoint(sheet->width() / 2, VSheet::kDragAreaHeight / 2));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
        // Moves in quarters, so the sheet sees a drag and not a jump: a distance of 20 gives 5,
        // 10, 15 and 20.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(handle, from + QPoint(0, distance * step / 4));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, distance));
        QApplication::processEvents();
    }

    PageNavigator *navigator = nullptr;
    QLineEdit *homeField = nullptr;
    QPushButton *outsideButton = nullptr;
};

TEST_F(SheetTest, OpensOverTheWindowDimmedAndClosesWithTheValueFromInside)
{
    const QColor before = window->grab().toImage().pixelColor(20, 20);
    QWidget *content = sampleContent();
    auto outcome = openSheet(homeField, content, {u"Sample"_s, 540});
    pump(10);
    // The sheet is found from a button nested in its content, the way a control inside would reach
    // it.
    VSheet *sheet = VSheet::of(content->findChild<QPushButton *>(u"second"_s));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isOpen());
    EXPECT_EQ(sheet->accessibleName(), u"Sample"_s);
    auto *barrier = qobject_cast<ShellModalBarrier *>(sheet->parentWidget());
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(barrier->parentWidget(), navigator) << "over the root navigator";
    EXPECT_EQ(barrier->geometry(), navigator->rect());
    EXPECT_EQ(sheet->geometry().bottom(), navigator->rect().bottom()) << "a bottom sheet";

    // The page beside the sheet is dimmed, not hidden.
    const QColor dimmed = window->grab().toImage().pixelColor(20, 20);
    // The sheet is 540 wide and starts at (1024 − 540) / 2 = 242, so the pixel at x 20 lies beside
    // it. From pure white, lightness 255, it has to fall below 127.5.
    EXPECT_LT(dimmed.lightness(), before.lightness() * 0.5) << dimmed.name().toStdString();
    EXPECT_GT(before.lightness(), 200);

    EXPECT_FALSE(VSheet::close(outsideButton, 1)) << "a widget in no sheet closes nothing";
    EXPECT_TRUE(sheet->isOpen());
    auto *choose = content->findChild<QPushButton *>(u"third"_s);
    // The button passes itself as the context, so content can close its sheet without holding a
    // pointer to it.
    QObject::connect(choose, &QPushButton::clicked, choose, [choose] { VSheet::close(choose, 42); });
    handClick(choose);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->toInt(), 42);
    // The result can arrive before the sheet is deleted, so its removal is waited for separately.
    EXPECT_TRUE(waitUntil([&] { return openSheetNow() == nullptr; }));
}

// A message shown from inside an open sheet lies beside its buttons, and a press where it would
// have stood still reaches the button, with an action or without.
TEST_F(SheetTest, AMessageOverTheSheetLeavesItsButtonsFreeToPress)
{
    for (const bool action : {false, true}) {
        // The sheet's main button at its foot, as the add and edit sheets have it.
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->addWidget(new QLabel(u"Heading"_s));
        layout->addStretch();
        auto *last = new QPushButton(u"Save"_s);
        last->setMinimumHeight(44);
        layout->addWidget(last);
        content->setMinimumHeight(200);
        auto outcome = openSheet(homeField, content, {u"Sample"_s, 640});
        pump(10);
        VSheet *sheet = VSheet::of(content);
        ASSERT_NE(sheet, nullptr);
        int presses = 0;
        QObject::connect(last, &QPushButton::clicked, last, [&presses] { ++presses; });

        // A minute is far longer than the test takes, so the message cannot time out before the
        // press.
        SnackBarOptions options = SnackBarOptions{}.withDurationMs(60000).withIsSuccess(true);
        if (action)
            options = options.withAction(SnackBarAction{u"Undo"_s, {}, [] {}});
        showVSnackBar(content, u"Document updated and re-indexed successfully!"_s, options);
        VSnackBar *bar = currentVSnackBar(content);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->isVisible());
        // The outer 14 pixels of the bar on each side are left out, so an overlap there does not
        // fail the test.
        const QRect card = bar->geometry().adjusted(14, 14, -14, -14);
        // Mapped into the bar's parent, because the bar's geometry is given in that parent's
        // coordinates.
        const QRect button(last->mapTo(bar->parentWidget(), QPoint(0, 0)), last->size());
        EXPECT_FALSE(card.intersects(button)) << "action " << action;

        // Separate rectangles alone do not prove the button can be reached; the click shows that
        // nothing lying over it takes the press.
        handClick(last);
        EXPECT_EQ(presses, 1) << "action " << action;
        // Hidden before the next round, so that the bar found there is the new one.
        hideVSnackBar(content);
        sheet->closeWith(std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    }
}

TEST_F(SheetTest, EscapeBackdropAndDraggingTheBarDownDismissWithNone)
{
    struct Case {
        const char *name;
        std::function<void(VSheet *)> dismiss;
    };
    // A sheet with 300 of content stands at the bottom of a 720 high window, so the point (30, 30)
    // is on the backdrop whatever the sheet's width. The drag covers half of the sheet's height,
    // well past the 20 pixels that spring back in the next test.
    const Case cases[] = {
        {"escape", [this](VSheet *) { handKey(window.get(), Qt::Key_Escape); }},
        {"backdrop", [this](VSheet *) { handClick(navigator, QPoint(30, 30)); }},
        {"drag", [this](VSheet *sheet) { dragBar(sheet, sheet->height() / 2); }},
    };
    for (const Case &c : cases) {
        auto outcome = openSheet(homeField, sampleContent(300));
        pump(10);
        VSheet *sheet = openSheetNow();
        ASSERT_NE(sheet, nullptr) << c.name;
        c.dismiss(sheet);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; })) << c.name;
        EXPECT_FALSE(outcome->value) << c.name;
        // Without this wait the next round could pick up the old sheet, since openSheetNow returns
        // the first it finds.
        EXPECT_TRUE(waitUntil([&] { return openSheetNow() == nullptr; })) << c.name;
    }
}

TEST_F(SheetTest, AShortDragSpringsBackAndAPressOnTheSheetKeepsItOpen)
{
    auto outcome = openSheet(homeField, sampleContent(300));
    pump(10);
    VSheet *sheet = openSheetNow();
    ASSERT_NE(sheet, nullptr);
    const QRect placed = sheet->geometry();
    dragBar(sheet, 20);
    pump(10);
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(sheet->geometry(), placed);
    handClick(sheet, QPoint(sheet->width() - 8, sheet->height() - 8));   // the panel, not the backdrop
    pump(10);
    EXPECT_FALSE(outcome->done);
    sheet->closeWith(u"kept"_s);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value->toString(), u"kept"_s);
}

TEST_F(SheetTest, ANonDismissibleSheetIgnoresEscapeTheBackdropAndTheBar)
{
    VSheet::Options options;
    options.dismissible = false;
    auto outcome = openSheet(homeField, sampleContent(300), options);
    pump(10);
    VSheet *sheet = openSheetNow();
    ASSERT_NE(sheet, nullptr);
    handKey(window.get(), Qt::Key_Escape);
    handClick(navigator, QPoint(30, 30));
    // The full height, twice the drag that dismisses an ordinary sheet.
    dragBar(sheet, sheet->height());
    // Leaves time for a wrong close to show, since the checks below expect that nothing happened.
    pump(50);
    EXPECT_FALSE(outcome->done);
    EXPECT_TRUE(sheet->isOpen());
    // The option blocks only the user's ways out; a close from code still works and delivers its
    // value.
    EXPECT_TRUE(VSheet::close(sheet->content(), true));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->value && outcome->value->toBool());
}

TEST_F(SheetTest, TheKeyboardStaysInsideAndGoesBackWhereItWas)
{
    QWidget *content = sampleContent();
    auto outcome = openSheet(homeField, content);
    pump(10);
    auto *first = content->findChild<QPushButton *>(u"first"_s);
    auto *third = content->findChild<QPushButton *>(u"third"_s);
    EXPECT_EQ(QApplication::focusWidget(), first) << "the heading takes no focus; the first control does";

    QStringList visited;
    // Four presses over three buttons make the wrap visible: from first the focus goes to second,
    // third, first and second.
    for (int i = 0; i < 4; ++i) {
        handKey(window.get(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(content->isAncestorOf(focused)) << "Tab left the sheet for " << focused->objectName().toStdString();
        visited << focused->objectName();
    }
    EXPECT_EQ(visited, (QStringList{u"second"_s, u"third"_s, u"first"_s, u"second"_s}));
    // Two steps back from second lead to first and then, across the start, to third.
    handKey(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    handKey(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), third) << "Shift+Tab wraps the other way";

    handKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(waitUntil([&] { return homeField->hasFocus(); })) << "the focus goes back to the page's field";
}

TEST_F(SheetTest, WidthIsBoundedAndCentredAndTallContentScrolls)
{
    struct Case { int windowWidth; int maxWidth; int expectedWidth; };
    // The 500 wide window holds a maximum of 540 down to 500, and a maximum of 0 means no bound,
    // so the sheet takes all 1024.
    for (const Case &c : {Case{1024, 540, 540}, Case{1024, 600, 600}, Case{500, 540, 500}, Case{1024, 0, 1024}}) {
        window->resize(c.windowWidth, 720);
        pump(10);
        VSheet::Options options;
        options.maxWidth = c.maxWidth;
        auto outcome = openSheet(homeField, sampleContent(), options);
        pump(10);
        VSheet *sheet = openSheetNow();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->width(), c.expectedWidth) << c.windowWidth << " " << c.maxWidth;
        EXPECT_EQ(sheet->x(), (navigator->width() - c.expectedWidth) / 2) << "centred";
        EXPECT_GE(sheet->height(), 240 + VSheet::kDragAreaHeight) << "sized to its content";
        EXPECT_LT(sheet->height(), 400);
        sheet->closeWith(std::nullopt);
        // Both conditions are needed: done alone could leave the old sheet in place for the next
        // openSheetNow.
        ASSERT_TRUE(waitUntil([&] { return outcome->done && openSheetNow() == nullptr; }));
    }

    // Taller than the window: the panel stops at its share of the height and its content scrolls.
    window->resize(800, 600);
    pump(10);
    VSheet::Options options;
    options.maxHeightFraction = 0.78;
    QWidget *tall = sampleContent(2000);
    auto outcome = openSheet(homeField, tall, options);
    pump(10);
    VSheet *sheet = openSheetNow();
    ASSERT_NE(sheet, nullptr);
    // The window is 600 high, so the panel stops at 600 × 0.78 = 468 although its content asks for
    // 2000. That leaves over 1500 to scroll, which the bound of 1000 below allows for with room to
    // spare.
    EXPECT_EQ(sheet->height(), int(navigator->height() * 0.78));
    auto *scroll = sheet->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 1000);

    // A window resized while open places the sheet again.
    window->resize(1000, 700);
    pump(20);
    EXPECT_EQ(sheet->height(), int(navigator->height() * 0.78));
    EXPECT_EQ(sheet->geometry().bottom(), navigator->rect().bottom());

    // Content that grows asks for a new place.
    sheet->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return outcome->done && openSheetNow() == nullptr; }));
    QWidget *growing = sampleContent(120);
    outcome = openSheet(homeField, growing);
    pump(10);
    sheet = openSheetNow();
    const int shortHeight = sheet->height();
    growing->setMinimumHeight(360);
    // The new height comes with later layout events, so it is waited for; the first height is
    // printed if it never grows.
    EXPECT_TRUE(waitUntil([&] { return sheet->height() >= 360 + VSheet::kDragAreaHeight; })) << shortHeight;
    sheet->closeWith(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
}

TEST_F(SheetTest, AnimatedCloseStillCompletesAndAGoneWindowCompletesWithNone)
{
    // Undoes the fixture's setting, so that the close is animated and the second call arrives
    // while the first is under way.
    StudioErgonomicsService::instance().setReducedMotion(false);
    auto outcome = openSheet(homeField, sampleContent());
    pump(10);
    VSheet *sheet = openSheetNow();
    ASSERT_NE(sheet, nullptr);
    sheet->closeWith(7);
    sheet->closeWith(8);   // a second close is ignored
    // Turns false as soon as a close begins, not when the sheet is gone.
    EXPECT_FALSE(sheet->isOpen());
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->value->toInt(), 7);
    EXPECT_TRUE(waitUntil([&] { return openSheetNow() == nullptr; }));

    outcome = openSheet(homeField, sampleContent());
    pump(10);
    // Destroys the window with the sheet still open; the waiting coroutine must be resumed with
    // none and not left hanging. From here on the fixture's widget pointers dangle and must not be
    // used.
    window.reset();
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->value);

    // No context: nothing opens, and the content is not leaked into a window.
    QPointer<QWidget> orphan = sampleContent();
    outcome = openSheet(nullptr, orphan);
    // Checked without pumping events: with no context the coroutine never suspends, so the outcome
    // is complete when openSheet returns.
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->value);
    EXPECT_TRUE(orphan.isNull());
}
