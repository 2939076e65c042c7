/*
 * Tests the teleprompter's word and time figures, its script editor and the prompter that scrolls
 * the text. Most tests open a page with a script, act through its buttons, keys or sliders, and
 * read the result from the page, its tiles or the snack bar. The scrolling tests replace the frame
 * ticker's clock with a variable and tick by hand, so distances follow from exact times. The clock
 * is set before the page opens and taken back in TearDown. Editor and prompter share one set of
 * settings.
 */
#include "../ui/ui_test_fixture.h"
#include "Studios/teleprompter_page.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_field.h"
#include "UI/frame_ticker.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

TEST(TeleprompterMetrics, WordsAndSpeakingTime)
{
    struct Case {
        const char *name;
        QString script;
        int words;
        const char *time;
    };
    // The times follow from 140 words a minute, rounded to the nearest second. 300 words take
    // 128.57 s, shown as 2:09; 151 take 64.7 s, shown as 1:05; a single word takes 0.43 s and
    // shows as 0:00.
    const Case cases[] = {
        {"empty", u""_s, 0, "0:00"},
        {"blank", u"   \n\t "_s, 0, "0:00"},
        {"one word", u"hello"_s, 1, "0:00"},
        {"any white space", u"two  words\n\nthird"_s, 3, "0:01"},
        {"140 words", QStringList(140, u"w"_s).join(u' '), 140, "1:00"},
        {"300 words", QStringList(300, u"w"_s).join(u' '), 300, "2:09"},
        {"sample", teleprompter::sampleScript(), 151, "1:05"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(teleprompter::wordCount(c.script), c.words) << c.name;
        EXPECT_EQ(teleprompter::estimatedTime(teleprompter::wordCount(c.script)).toStdString(), c.time) << c.name;
    }
}

// Owns the page through a plain pointer and finds its widgets anew at each call, so a helper
// follows whichever page is open.
class TeleprompterPageTest : public ui_testing::UiTest {
protected:
    // The page goes first, while the base fixture is still up. The clock must then be reset,
    // because a test's clock refers to a local variable that no longer exists, and the ticker is a
    // shared instance that outlives the test. Deleting a null page is harmless.
    void TearDown() override
    {
        delete page;
        FrameTicker::instance().setClockForTesting({});
        UiTest::TearDown();
    }
    // Overwrites the pointer without deleting the page before it, so a test that opens several has
    // to delete each one itself.
    TeleprompterPage *open(const QString &script = {})
    {
        page = new TeleprompterPage(script);
        showAndWait(page, QSize(900, 800));
        return page;
    }
    // Value labels share one object name, so the accessible name tells them apart. The label found
    // is used at once, so the name must exist.
    QString tile(const QString &name) const
    {
        return findWidget<QLabel>(page, [&](QLabel *l) {
                   return l->objectName() == u"metricValue"_s && l->accessibleName() == name;
               })->text();
    }
    QToolButton *clearButton() const
    {
        return findWidget<QToolButton>(page, [](QToolButton *b) { return b->accessibleName() == u"Clear"_s; });
    }
    // A prompter bar's icon button, by its tooltip.
    QAbstractButton *control(const QString &name) const
    {
        return findWidget<QAbstractButton>(page, [&](QAbstractButton *b) { return b->accessibleName() == name; });
    }
    QAbstractButton *sampleButton() const { return findButton(page, u"Sample"_s); }

    TeleprompterPage *page = nullptr;
};

TEST_F(TeleprompterPageTest, EditorFollowsTheScriptAsItIsTyped)
{
    open(u"   "_s);
    // An initial script of spaces starts empty.
    EXPECT_EQ(page->script(), u""_s);
    EXPECT_EQ(tile(u"Words"_s), u"0"_s);
    EXPECT_EQ(tile(u"Scroll Speed"_s), u"2.5x"_s);
    EXPECT_FALSE(clearButton()->isEnabled());
    EXPECT_TRUE(isShown(sampleButton()));

    auto *field = findByObjectName<VField>(page, u"scriptField"_s);
    // One typed character is enough to hide the sample button and enable Clear.
    typeText(field->editor(), u"H"_s);
    EXPECT_FALSE(isShown(sampleButton()));
    EXPECT_TRUE(clearButton()->isEnabled());

    // Spaces are characters for Clear, but no script for the prompter.
    page->setScript(u"   "_s);
    EXPECT_TRUE(clearButton()->isEnabled());
    static_cast<GradientButton *>(findByObjectName<GradientButton>(page, u"launchPrompterButton"_s))->click();
    ASSERT_NE(currentVSnackBar(page), nullptr);
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Please enter or load a script first."_s);
    EXPECT_FALSE(page->isPrompterOpen());

    page->setScript(teleprompter::sampleScript());
    EXPECT_EQ(tile(u"Words"_s), u"151"_s);
    EXPECT_EQ(tile(u"Est. Speaking Time"_s), u"1:05"_s);
}

TEST_F(TeleprompterPageTest, SlidersShowTheirEnds)
{
    open();
    auto *speed = findByObjectName<QSlider>(page, u"speedSlider"_s);
    auto *font = findByObjectName<QSlider>(page, u"fontSlider"_s);
    speed->setValue(speed->minimum());
    EXPECT_EQ(tile(u"Scroll Speed"_s), u"0.5x"_s);
    EXPECT_NE(findLabel(page, u"Scroll Speed: 0.5x"_s), nullptr);
    speed->setValue(speed->maximum());
    EXPECT_EQ(page->scrollSpeed(), 8.0);
    EXPECT_NE(findLabel(page, u"Scroll Speed: 8.0x"_s), nullptr);
    // The font slider counts steps of 2 px: one step above the minimum is 22 px, and 22 steps lead
    // from 20 to 64.
    font->setValue(font->minimum());
    EXPECT_NE(findLabel(page, u"Font Size: 20 px"_s), nullptr);
    font->setValue(font->minimum() + 1);
    EXPECT_NE(findLabel(page, u"Font Size: 22 px"_s), nullptr);
    font->setValue(font->maximum());
    EXPECT_NE(findLabel(page, u"Font Size: 64 px"_s), nullptr);

    // Scrolling the page past a slider leaves it where it is.
    QWheelEvent wheel(QPointF(10, 5), speed->mapToGlobal(QPointF(10, 5)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes straight to the slider, which stands at its maximum. One notch down would
    // lower it if the slider took the wheel, so an unchanged 8.0 shows that it does not.
    QApplication::sendEvent(speed, &wheel);
    EXPECT_EQ(page->scrollSpeed(), 8.0);
}

TEST_F(TeleprompterPageTest, PasteReplacesTheWholeScriptAndKeepsItsSpaces)
{
    open(u"old text"_s);
    // The spaces and the line break at the ends are there to show that pasting does not trim.
    QApplication::clipboard()->setText(u"  pasted script \n"_s);
    findButton(page, u"Paste"_s)->click();
    EXPECT_EQ(page->script(), u"  pasted script \n"_s);
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Script pasted from clipboard"_s);

    // A blank clipboard changes nothing.
    QApplication::clipboard()->setText(u"  "_s);
    // The first paste's bar has to go, or the null check below would find it instead of showing
    // that the second paste raised none.
    hideVSnackBar(page);
    findButton(page, u"Paste"_s)->click();
    EXPECT_EQ(page->script(), u"  pasted script \n"_s);
    EXPECT_EQ(currentVSnackBar(page), nullptr);
}

TEST_F(TeleprompterPageTest, ClearingPastingAndLoadingTheSampleCanBeUndone)
{
    open(u"my own words"_s);
    clearButton()->click();
    EXPECT_EQ(page->script(), u""_s);
    ASSERT_NE(currentVSnackBar(page), nullptr);
    // The bar's action is the undo: it brings back the text from before the last change.
    currentVSnackBar(page)->triggerAction();
    EXPECT_EQ(page->script(), u"my own words"_s);

    // The top bar's paste as well as the header's.
    QApplication::clipboard()->setText(u"from elsewhere"_s);
    // Both buttons must do the same. Each pass ends with an undo, so the second button starts from
    // "my own words" as well.
    for (QAbstractButton *paste :
         {findButton(page, u"Paste"_s), static_cast<QAbstractButton *>(findByObjectName<QToolButton>(page, u"pasteScriptAction"_s))}) {
        ASSERT_TRUE(paste);
        paste->click();
        EXPECT_EQ(page->script(), u"from elsewhere"_s);
        ASSERT_NE(currentVSnackBar(page), nullptr);
        EXPECT_EQ(currentVSnackBar(page)->message(), u"Script pasted from clipboard"_s);
        currentVSnackBar(page)->triggerAction();
        EXPECT_EQ(page->script(), u"my own words"_s);
    }

    findWidget<QToolButton>(page, [](QToolButton *b) { return b->accessibleName() == u"Load Sample Script"_s; })->click();
    EXPECT_EQ(page->script(), teleprompter::sampleScript());
    currentVSnackBar(page)->triggerAction();
    EXPECT_EQ(page->script(), u"my own words"_s);
}

TEST_F(TeleprompterPageTest, TheUndoBarLeavesTheLaunchButtonFree)
{
    // A wide, a narrow and a middling window, since the places of the bar and the buttons depend
    // on the size.
    for (const QSize size : {QSize(1440, 860), QSize(700, 860), QSize(900, 800)}) {
        open(u"my own words"_s);
        page->resize(size);
        pump();
        clearButton()->click();
        VSnackBar *bar = currentVSnackBar(page);
        ASSERT_TRUE(bar);
        auto *launch = findByObjectName<GradientButton>(page, u"launchPrompterButton"_s);
        // Takes 14 px off each side of the bar's widget, so its outer margin may lie over a
        // button: 400 by 76 px would leave a card of 372 by 48.
        const QRect card = bar->geometry().adjusted(14, 14, -14, -14);
        // The button's place is mapped to the page, because its own position is relative to its
        // parent and could not be compared with the card.
        const QRect button(launch->mapTo(page, QPoint(0, 0)), launch->size());
        EXPECT_FALSE(card.intersects(button)) << size.width() << "x" << size.height();
        EXPECT_FALSE(card.intersects(QRect(clearButton()->mapTo(page, QPoint(0, 0)), clearButton()->size())));
        delete page;
        // Cleared so that TearDown does not delete the last page a second time.
        page = nullptr;
    }
}

TEST_F(TeleprompterPageTest, PrompterScrollsAtItsSpeedAndStopsAtTheEnd)
{
    qint64 clock = 1000;
    // The lambda reads the variable by reference, so adding to clock moves the ticker's time on.
    // The start value does not matter, as distances come from differences.
    FrameTicker::instance().setClockForTesting([&] { return clock; });
    open(QStringList(40, u"Line of the script to read aloud."_s).join(u"\n\n"_s));
    findByObjectName<GradientButton>(page, u"launchPrompterButton"_s)->click();
    ASSERT_TRUE(page->isPrompterOpen());
    EXPECT_FALSE(page->isPlaying());
    EXPECT_TRUE(isShown(control(u"Exit Fullscreen"_s)));

    auto *surface = page->prompter();
    pressKey(surface, Qt::Key_Space);
    ASSERT_TRUE(page->isPlaying());
    ASSERT_TRUE(page->isTicking());
    // The first tick after starting has no earlier time to measure from, so these 100 ms move
    // nothing.
    clock += 100;
    FrameTicker::instance().tickForTesting();   // only records its time
    EXPECT_EQ(surface->offset(), 0.0);
    clock += 1000;
    FrameTicker::instance().tickForTesting();
    // One second at speed 2.5 and 32 px a second for each unit of speed makes 80 px.
    EXPECT_NEAR(surface->offset(), 2.5 * 32, 0.01);

    pressKey(surface, Qt::Key_Up);
    EXPECT_EQ(page->scrollSpeed(), 3.0);
    clock += 500;
    FrameTicker::instance().tickForTesting();
    // The new speed applies from here on and leaves the 80 px alone: half a second at 3.0 adds 48,
    // giving 128.
    EXPECT_NEAR(surface->offset(), 80 + 3.0 * 32 * 0.5, 0.01);

    // A long gap runs to the end: the text stops exactly there and playing ends.
    clock += 1000 * 1000;
    FrameTicker::instance().tickForTesting();
    EXPECT_DOUBLE_EQ(surface->offset(), surface->maxOffset());
    EXPECT_FALSE(page->isPlaying());
    EXPECT_FALSE(page->isTicking());

    control(u"Jump to Top"_s)->click();
    EXPECT_EQ(surface->offset(), 0.0);

    // A tap hides and shows the controls; Escape leaves the prompter.
    click(surface);
    EXPECT_FALSE(page->controlsVisible());
    click(surface);
    EXPECT_TRUE(page->controlsVisible());
    // Started again first, so that Escape is seen to end the playing and the ticking as well as
    // the prompter.
    pressKey(surface, Qt::Key_Space);
    pressKey(surface, Qt::Key_Escape);
    EXPECT_FALSE(page->isPrompterOpen());
    EXPECT_FALSE(page->isPlaying());
    EXPECT_FALSE(page->isTicking());
}

TEST_F(TeleprompterPageTest, PrompterControlsKeepTheirLimits)
{
    open(u"Read me"_s);
    findByObjectName<GradientButton>(page, u"launchPrompterButton"_s)->click();
    // Twenty clicks are more than the way to the limit needs, so the last ones press against it.
    // The same holds for the speed below.
    for (int i = 0; i < 20; ++i)
        control(u"Larger Text"_s)->click();
    EXPECT_EQ(page->fontSize(), 64);
    for (int i = 0; i < 20; ++i)
        control(u"Slow Down"_s)->click();
    EXPECT_EQ(page->scrollSpeed(), 0.5);
    control(u"Mirror Mode"_s)->click();
    EXPECT_TRUE(page->prompter()->mirrored());
    control(u"Exit Fullscreen"_s)->click();
    // The settings are shared by both faces.
    EXPECT_NE(findLabel(page, u"Font Size: 64 px"_s), nullptr);
    EXPECT_TRUE(findWidget<QAbstractButton>(page, [](QAbstractButton *b) {
                    return b->accessibleName() == u"Mirror Mode (Horizontal Flip)"_s;
                })->isChecked());
}

TEST_F(TeleprompterPageTest, PrompterLaysTheTextOutOnceAndLeavesRoomAboveAndBelow)
{
    qint64 clock = 1000;
    FrameTicker::instance().setClockForTesting([&] { return clock; });
    open(QStringList(60, u"Line of the script to read aloud."_s).join(u"\n"_s));
    findByObjectName<GradientButton>(page, u"launchPrompterButton"_s)->click();
    auto *surface = page->prompter();
    // For a page 800 px high the text starts at 280 and the band at 256. Sixty lines of 57.6 px
    // make 3456, so the offset ends at 3216; there the last line's bottom stands at 520, which is
    // 65 percent of the height.
    const double height = surface->height();
    // The bars float over the text, which fills the page.
    EXPECT_EQ(surface->size(), page->size());
    EXPECT_EQ(findByObjectName<QLabel>(page, u"prompterSpeed"_s)->text(), u"2.5x"_s);
    const QRectF text = surface->textRect();
    EXPECT_DOUBLE_EQ(text.top(), height * 0.35);
    // The column stops growing at 880 px: a surface 900 px wide gives 808 px of text after the 72
    // px of margins.
    EXPECT_DOUBLE_EQ(text.width(), std::min(double(surface->width()), 880.0) - 72);
    // Sixty one-line paragraphs at 1.6 × 36 px.
    EXPECT_NEAR(text.height(), 60 * 36 * 1.6, 0.01);
    EXPECT_NEAR(surface->maxOffset(), text.height() - 0.3 * height, 0.01);
    EXPECT_DOUBLE_EQ(surface->bandRect().top(), height * 0.32);
    EXPECT_DOUBLE_EQ(surface->bandRect().height(), 36 * 1.8);

    const int layouts = surface->layoutCount();
    pressKey(surface, Qt::Key_Space);
    for (int i = 0; i < 30; ++i) {
        clock += 16;
        FrameTicker::instance().tickForTesting();
        // Paints at once instead of queueing an update, so a layout made while painting would show
        // in the count. The 30 frames scroll about 37 px, as the first one just records its time.
        surface->repaint();
    }
    EXPECT_GT(surface->offset(), 0.0);
    EXPECT_EQ(surface->layoutCount(), layouts);

    // A drag moves the text by hand while it plays; the next frame goes on from there.
    const double before = surface->offset();
    const QPoint middle = surface->rect().center();
    QTest::mousePress(surface, Qt::LeftButton, {}, middle);
    // Built by hand so that the left button counts as held during the move. The pointer goes 120
    // px up, which carries the text up and adds 120 to the offset; the clock stands still
    // meanwhile, so playing adds nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(middle - QPoint(0, 120)), surface->mapToGlobal(QPointF(middle - QPoint(0, 120))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, middle - QPoint(0, 120));
    EXPECT_NEAR(surface->offset(), before + 120, 0.01);
    EXPECT_TRUE(page->controlsVisible());   // a drag is no tap
    EXPECT_TRUE(page->isPlaying());

    // Holding Arrow Up changes the speed once.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(surface, &first);
    for (int i = 0; i < 5; ++i) {
        // The last argument marks the press as an auto-repeat. If the five repeats counted, the
        // speed would be 5.5 instead of 3.0.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(surface, &repeat);
    }
    EXPECT_EQ(page->scrollSpeed(), 3.0);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"prompterSpeed"_s)->text(), u"3.0x"_s);

    // A larger size lays the text out anew, once.
    control(u"Larger Text"_s)->click();
    // Painted twice, because the second paint must reuse the layout the first one made for the new
    // size.
    surface->repaint();
    surface->repaint();
    EXPECT_EQ(surface->layoutCount(), layouts + 1);
}

TEST_F(TeleprompterPageTest, AShortScriptHasNoRoomToScroll)
{
    qint64 clock = 1000;
    FrameTicker::instance().setClockForTesting([&] { return clock; });
    open(u"Just one line."_s);
    findByObjectName<GradientButton>(page, u"launchPrompterButton"_s)->click();
    // One line is 57.6 px high, less than the 240 px taken off on a page of 800, so the maximum is
    // held at zero instead of going negative.
    EXPECT_EQ(page->prompter()->maxOffset(), 0.0);
    control(u"Mirror Mode"_s)->click();
    EXPECT_TRUE(page->prompter()->mirrored());
    // The guide is on when the prompter opens, so one click turns it off.
    control(u"Eye-line Guide"_s)->click();
    EXPECT_FALSE(page->prompter()->guide());
    // The first tick records its time and the second finds the text already at its end, which
    // stops the playing and gives the button its "Play" name back.
    pressKey(page->prompter(), Qt::Key_Space);
    clock += 16;
    FrameTicker::instance().tickForTesting();
    clock += 16;
    FrameTicker::instance().tickForTesting();
    EXPECT_FALSE(page->isPlaying());
    EXPECT_NE(findButton(page, u"Play"_s), nullptr);
}

} // namespace
