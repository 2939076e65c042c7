/*
 * Tests date entry in three layers: the typing logic without a widget, the calendar driven by keys
 * and clicks, and the popup that floats a calendar beside a field. The fixtures put the widgets
 * into an active window, because keys, focus and shortcuts depend on it. Moving the focused day,
 * showing a month and picking a date are kept apart throughout: a test moves or types first and
 * then checks that a date is signalled only on Enter or a click. The calendar tests share a range
 * from 1 January 1940 to 15 December 2013 and start at 15 December 2001.
 */
#include "ui_test_fixture.h"

#include "UI/Inputs/date_typing.h"
#include "UI/Inputs/v_calendar.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// ---- typed dates

// Keys as typed; '\b' is Backspace.
DateTyping typed(const QString &format, const QString &keys)
{
    // Feeds the keys one by one into a fresh typing state. A refused key leaves the text as it was
    // and the next key is still tried, which is how "1a4" comes to 14.
    DateTyping typing(format);
    for (const QChar key : keys) {
        if (key == u'\b')
            typing.backspace();
        else
            typing.type(key);
    }
    return typing;
}

TEST(DateTyping, DigitsFillTheSectionsInTheFormatsOrder)
{
    // The text is what was accepted, with zeros and separators filled in; rest is the part of the
    // pattern still open. An empty date stands for "no valid date" and equals a default QDate.
    struct Case { const char *name; QString format; QString keys; QString text; QString rest; QDate date; };
    const QDate march14(1992, 3, 14);
    // A full section adds its separator at once, so "1403" reads 14/03/. Backspace undoes that
    // together with the digit: from 14/03/19 two strokes take the 9 and the 1, and the third takes
    // the separator with the 3, leaving 14/0. After "1/" the text is 01/, and one stroke turns it
    // back into the bare 1.
    const Case cases[] = {
        {"day month year", u"dd/MM/yyyy"_s, u"14031992"_s, u"14/03/1992"_s, {}, march14},
        {"month day year", u"MM/dd/yyyy"_s, u"03141992"_s, u"03/14/1992"_s, {}, march14},
        {"year month day", u"yyyy-MM-dd"_s, u"19920314"_s, u"1992-03-14"_s, {}, march14},
        {"separators typed too", u"dd/MM/yyyy"_s, u"14/03/1992"_s, u"14/03/1992"_s, {}, march14},
        {"other separators", u"dd/MM/yyyy"_s, u"14.03-1992"_s, u"14/03/1992"_s, {}, march14},
        {"one-digit parts ended by a separator", u"dd/MM/yyyy"_s, u"1/3/1992"_s, u"01/03/1992"_s, {}, QDate(1992, 3, 1)},
        {"a day from 4 ends at once", u"dd/MM/yyyy"_s, u"4031992"_s, u"04/03/1992"_s, {}, QDate(1992, 3, 4)},
        {"a month from 2 ends at once", u"dd/MM/yyyy"_s, u"1431992"_s, u"14/03/1992"_s, {}, march14},
        {"digits after a whole date are refused", u"dd/MM/yyyy"_s, u"140319927"_s, u"14/03/1992"_s, {}, march14},
        {"day and month, no year", u"dd/MM/yyyy"_s, u"1403"_s, u"14/03/"_s, u"YYYY"_s, {}},
        {"half a year", u"dd/MM/yyyy"_s, u"140319"_s, u"14/03/19"_s, u"YY"_s, {}},
        {"nothing", u"dd/MM/yyyy"_s, {}, {}, u"DD/MM/YYYY"_s, {}},
        {"a day over 31 is refused", u"dd/MM/yyyy"_s, u"35"_s, u"3"_s, u"D/MM/YYYY"_s, {}},
        {"day zero is refused", u"dd/MM/yyyy"_s, u"00"_s, u"0"_s, u"D/MM/YYYY"_s, {}},
        {"month 13 is refused", u"dd/MM/yyyy"_s, u"1413"_s, u"14/1"_s, u"M/YYYY"_s, {}},
        {"a separator after a lone zero is refused", u"dd/MM/yyyy"_s, u"0/"_s, u"0"_s, u"D/MM/YYYY"_s, {}},
        {"letters are refused", u"dd/MM/yyyy"_s, u"1a4"_s, u"14/"_s, u"MM/YYYY"_s, {}},
        {"31 February is complete but no date", u"dd/MM/yyyy"_s, u"31021992"_s, u"31/02/1992"_s, {}, {}},
        {"backspace takes the last digit", u"dd/MM/yyyy"_s, u"14031992\b\b\b"_s, u"14/03/1"_s, u"YYY"_s, {}},
        {"backspace crosses into the month", u"dd/MM/yyyy"_s, u"140319\b\b\b"_s, u"14/0"_s, u"M/YYYY"_s, {}},
        {"backspace takes a typed separator back", u"dd/MM/yyyy"_s, u"1/\b"_s, u"1"_s, u"D/MM/YYYY"_s, {}},
        {"backspace takes a day that ended itself", u"dd/MM/yyyy"_s, u"4\b"_s, {}, u"DD/MM/YYYY"_s, {}},
    };
    for (const Case &c : cases) {
        const DateTyping typing = typed(c.format, c.keys);
        EXPECT_EQ(typing.typedText(), c.text) << c.name;
        EXPECT_EQ(typing.remainingPattern(), c.rest) << c.name;
        EXPECT_EQ(typing.date(), c.date) << c.name;
        // Typed and open parts together are as long as the pattern, so the rest can be drawn right
        // behind the text: 14/03/ has 6 characters and YYYY has 4, which makes the 10 of
        // dd/MM/yyyy.
        EXPECT_EQ(typing.typedText().size() + typing.remainingPattern().size(), typing.pattern().size()) << c.name;
    }
}

// ---- the calendar

// A calendar of the birth-date range in a window of its own, with the focus, showing
// December 2001; a shortcut on Return counts whether the window saw the key.
class CalendarTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        // The base must run first: it sets up the window and the column used below.
        ActiveWindowTest::SetUp();
        calendar = new VCalendar;
        // The range comes before the date shown, so that the start lies within limits already in
        // force.
        calendar->setDateRange(QDate(1940, 1, 1), QDate(2013, 12, 15));
        calendar->showDate(QDate(2001, 12, 15));
        // Made without a parent; the layout hands it to the window, which then owns it.
        column->addWidget(calendar);
        // A shortcut of the window is offered the key before the focused widget gets it as a
        // press. The count stays 0 only if the calendar claims Return for itself.
        auto *returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), window.get());
        QObject::connect(returnShortcut, &QShortcut::activated, [this] { ++windowReturns; });
        showActive(QSize(400, 460));
        // Last, since a widget can take the keyboard only in a window that is shown and active.
        calendar->setFocus();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(calendar, k, modifiers); }
    void type(const QString &text) { QTest::keyClicks(calendar, text); }
    // The rectangle must not be empty, so a test checks that first where a cell may be out of
    // view.
    void clickPoint(const QRect &r) { QTest::mouseClick(calendar, Qt::LeftButton, Qt::NoModifier, r.center()); }

    VCalendar *calendar = nullptr;
    int windowReturns = 0;
};

TEST_F(CalendarTest, KeysMoveTheDayWithinTheRangeAndEnterPicksIt)
{
    QSignalSpy picked(calendar, &VCalendar::datePicked);
    struct Step { const char *name; Qt::Key key; Qt::KeyboardModifiers modifiers; QDate focus; };
    // Each step starts where the one before ended. Left from 1 November crosses to 31 October and
    // the shown month follows; End is then already at the last day and changes nothing.
    const Step steps[] = {
        {"right", Qt::Key_Right, Qt::NoModifier, QDate(2001, 12, 16)},
        {"down a week", Qt::Key_Down, Qt::NoModifier, QDate(2001, 12, 23)},
        {"left", Qt::Key_Left, Qt::NoModifier, QDate(2001, 12, 22)},
        {"up a week", Qt::Key_Up, Qt::NoModifier, QDate(2001, 12, 15)},
        {"down again", Qt::Key_Down, Qt::NoModifier, QDate(2001, 12, 22)},
        {"page up a month", Qt::Key_PageUp, Qt::NoModifier, QDate(2001, 11, 22)},
        {"shift page down a year", Qt::Key_PageDown, Qt::ShiftModifier, QDate(2002, 11, 22)},
        {"home", Qt::Key_Home, Qt::NoModifier, QDate(2002, 11, 1)},
        {"left into the month before", Qt::Key_Left, Qt::NoModifier, QDate(2002, 10, 31)},
        {"end", Qt::Key_End, Qt::NoModifier, QDate(2002, 10, 31)},
        {"shift page down again", Qt::Key_PageDown, Qt::ShiftModifier, QDate(2003, 10, 31)},
    };
    for (const Step &s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(calendar->focusedDate(), s.focus) << s.name;
        EXPECT_EQ(calendar->shownMonth(), QDate(s.focus.year(), s.focus.month(), 1)) << s.name;
    }
    // Moving through eleven steps has picked nothing; Enter alone does.
    EXPECT_EQ(picked.count(), 0);
    key(Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2003, 10, 31));
    EXPECT_EQ(calendar->selectedDate(), QDate(2003, 10, 31));
    // The window's own Return shortcut did not take the key from the calendar.
    EXPECT_EQ(windowReturns, 0);

    // One step right reaches the last day of the range. The second one and the week down would
    // pass it, and both leave the focus on the 15th.
    calendar->showDate(QDate(2013, 12, 14));
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    EXPECT_EQ(calendar->focusedDate(), QDate(2013, 12, 15));
    // A week up from 2 January would be 26 December 1939, so the focus stops at the first day, and
    // a year back from there stays put.
    calendar->showDate(QDate(1940, 1, 2));
    key(Qt::Key_Up);
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(calendar->focusedDate(), QDate(1940, 1, 1));
}

TEST_F(CalendarTest, ClickingADayPicksItAndDaysOutOfRangeStayUnpicked)
{
    QSignalSpy picked(calendar, &VCalendar::datePicked);
    clickPoint(calendar->dayRect(QDate(2001, 12, 20)));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(2001, 12, 20));
    EXPECT_EQ(calendar->selectedDate(), QDate(2001, 12, 20));
    // Only the shown month has day cells.
    EXPECT_TRUE(calendar->dayRect(QDate(2002, 1, 1)).isEmpty());

    calendar->showDate(QDate(2013, 12, 1));
    // The range ends on the 15th, but the whole month is laid out: the 20th has a cell that can be
    // clicked and still picks nothing.
    const QRect late = calendar->dayRect(QDate(2013, 12, 20));
    ASSERT_FALSE(late.isEmpty());
    clickPoint(late);
    // Still the one pick from before, and the old selection is kept.
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(calendar->selectedDate(), QDate(2001, 12, 20));
}

TEST_F(CalendarTest, HeaderMovesTheMonthAndTheTitleOpensTheYears)
{
    clickPoint(calendar->nextRect());
    EXPECT_EQ(calendar->shownMonth(), QDate(2002, 1, 1));
    // From January 2002 two months back, over the turn of the year, to November 2001.
    clickPoint(calendar->previousRect());
    clickPoint(calendar->previousRect());
    EXPECT_EQ(calendar->shownMonth(), QDate(2001, 11, 1));

    clickPoint(calendar->titleRect());
    ASSERT_TRUE(calendar->showsYears());
    // The shown year is in view; a far one is not until scrolled.
    EXPECT_FALSE(calendar->yearRect(2001).isEmpty());
    // An empty rectangle means that the year is scrolled out of view; 1940 is far above 2001.
    EXPECT_TRUE(calendar->yearRect(1940).isEmpty());
    clickPoint(calendar->yearRect(1998));
    EXPECT_FALSE(calendar->showsYears());
    // Taking a year keeps the month that was shown.
    EXPECT_EQ(calendar->shownMonth(), QDate(1998, 11, 1));

    // By keys: a row up is four years back; Enter takes the year.
    calendar->setShowsYears(true);
    // From 1998 a row up gives 1994 and one to the left 1993.
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    EXPECT_FALSE(calendar->showsYears());
    // The day and the month come through the change of year: the 15th is still the day the fixture
    // began with.
    EXPECT_EQ(calendar->focusedDate(), QDate(1993, 11, 15));

    // Nothing before the first month or after the last.
    calendar->showDate(QDate(1940, 1, 10));
    // January 1940 holds the first day of the range, so the click leaves the month alone.
    clickPoint(calendar->previousRect());
    EXPECT_EQ(calendar->shownMonth(), QDate(1940, 1, 1));
}

TEST_F(CalendarTest, TypedDigitsJumpToTheDateAndEnterPicksIt)
{
    QSignalSpy picked(calendar, &VCalendar::datePicked);
    type(u"1403"_s);
    EXPECT_EQ(calendar->typedText(), u"14/03/"_s);
    EXPECT_EQ(calendar->shownMonth(), QDate(2001, 12, 1));   // nothing moves before the date is whole
    // Enter on half a date picks nothing and also keeps what was typed, so the year below
    // completes the same date.
    key(Qt::Key_Return);
    EXPECT_EQ(picked.count(), 0);
    type(u"1992"_s);
    // The eighth digit makes the date whole, and only then do the focus and the shown month jump
    // to it.
    EXPECT_EQ(calendar->focusedDate(), QDate(1992, 3, 14));
    EXPECT_EQ(calendar->shownMonth(), QDate(1992, 3, 1));
    key(Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toDate(), QDate(1992, 3, 14));
    // A pick empties the typed text, so the next digit starts a new date.
    EXPECT_EQ(calendar->typedText(), QString());
    EXPECT_EQ(windowReturns, 0);
}

TEST_F(CalendarTest, TypedDatesThatCannotBePickedSaySoAndWait)
{
    QSignalSpy picked(calendar, &VCalendar::datePicked);
    struct Case { const char *name; QString keys; QString problem; };
    // Each row is a whole date of eight digits that fails for another reason: 1 January 2020 is
    // past the last day, 31 December 1939 is a day too early and 30 February does not exist.
    const Case cases[] = {
        {"after the range", u"01012020"_s, u"Latest is 15/12/2013"_s},
        {"before the range", u"31121939"_s, u"Earliest is 01/01/1940"_s},
        {"no such day", u"30021992"_s, u"Not a real date"_s},
    };
    for (const Case &c : cases) {
        type(c.keys);
        EXPECT_EQ(calendar->typingProblem(), c.problem) << c.name;
        key(Qt::Key_Return);
        EXPECT_EQ(picked.count(), 0) << c.name;
        // A refused date does not move the focus, even though all its digits are in.
        EXPECT_EQ(calendar->focusedDate(), QDate(2001, 12, 15)) << c.name;
        // One stroke per digit, as separators go along with their digits. The text has to be empty
        // again before the next row types its date.
        for (int i = 0; i < 8; ++i)
            key(Qt::Key_Backspace);
        EXPECT_EQ(calendar->typedText(), QString()) << c.name;
    }
    // An arrow drops what was typed and moves from the focused day.
    type(u"14"_s);
    // The arrow counts from the focused 15th and not from the typed 14, so it ends on the 16th.
    key(Qt::Key_Right);
    EXPECT_EQ(calendar->typedText(), QString());
    EXPECT_EQ(calendar->focusedDate(), QDate(2001, 12, 16));
}

TEST_F(CalendarTest, EscapeCancelsWithoutChangingTheSelection)
{
    // Set before the spies are attached, so that nothing it may signal is counted.
    calendar->setSelectedDate(QDate(1990, 2, 1));
    QSignalSpy picked(calendar, &VCalendar::datePicked);
    QSignalSpy cancelled(calendar, &VCalendar::cancelled);
    key(Qt::Key_Right);
    type(u"0503"_s);
    // One press gives up both the half-typed date and the moved focus. The selection is neither,
    // and stays.
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(picked.count(), 0);
    EXPECT_EQ(calendar->selectedDate(), QDate(1990, 2, 1));
}

// ---- the popup

// A window with a field near the top, another near the bottom and a plain field between.
class CalendarPopupTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        ActiveWindowTest::SetUp();
        top = new QLineEdit;
        middle = new QLineEdit;
        bottom = new QLineEdit;
        column->addWidget(top);
        column->addWidget(middle);
        // The stretch takes the spare height and pushes the last field to the lower edge, where a
        // popup has no room below it.
        column->addStretch();
        column->addWidget(bottom);
        showActive(QSize(520, 760));
    }
    VCalendarPopup *openAt(QWidget *anchor)
    {
        // The anchor gets the focus first, since closing by a pick or Escape is expected to give
        // it back there.
        anchor->setFocus();
        // The test does not delete the popup: it goes away by itself once closed, so callers hold
        // it in a QPointer.
        auto *popup = new VCalendarPopup(anchor);
        popup->calendar()->showDate(QDate(2001, 12, 15));
        popup->open();
        return popup;
    }
    static QRect cardOf(const VCalendarPopup *popup)
    {
        // The calendar's place in the coordinates of the popup's parent, the window. That makes it
        // comparable with the geometry of the fields, which are laid out in the same window.
        return QRect(popup->mapToParent(popup->calendar()->pos()), popup->calendar()->size());
    }
    QLineEdit *top = nullptr;
    QLineEdit *middle = nullptr;
    QLineEdit *bottom = nullptr;
};

TEST_F(CalendarPopupTest, FloatsInTheWindowBesideItsAnchor)
{
    // Counted before opening: a popup that were a window of its own would raise the number.
    const int windows = int(QApplication::topLevelWidgets().size());
    QPointer popup = openAt(top);
    EXPECT_FALSE(popup->isWindow());
    EXPECT_EQ(popup->parentWidget(), window.get());
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), windows);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), popup->calendar());
    EXPECT_GE(cardOf(popup).top(), top->geometry().bottom());
    EXPECT_TRUE(window->rect().contains(cardOf(popup)));
    popup->dismiss();
    // Lets the closed popup go before the next one opens.
    pump();

    // With no room below, above the anchor; and it follows the anchor when the window changes.
    popup = openAt(bottom);
    EXPECT_LE(cardOf(popup).bottom(), bottom->geometry().top());
    // Wider but 140 px lower, so the bottom field moves up and the popup has to move with it.
    window->resize(700, 620);
    // Two rounds, because handling the resize can post further layout events that settle the final
    // positions.
    pump();
    pump();
    EXPECT_LE(cardOf(popup).bottom(), bottom->geometry().top());
    EXPECT_TRUE(window->rect().contains(cardOf(popup)));
}

TEST_F(CalendarPopupTest, ClosesOnAPickEscapeOrAPressElsewhere)
{
    // What closes the popup, whether a date is signalled on the way and which field has the
    // keyboard afterwards.
    struct Case { const char *name; std::function<void(VCalendarPopup *)> act; bool picks; QWidget *focusAfter; };
    // Built inside the test because the field pointers exist only after SetUp. Enter picks the
    // focused 15 December. Tab goes on to the field after the anchor, and a press on another field
    // leaves the focus where the press put it.
    const Case cases[] = {
        {"a day clicked", [](VCalendarPopup *p) {
             QTest::mouseClick(p->calendar(), Qt::LeftButton, Qt::NoModifier, p->calendar()->dayRect(QDate(2001, 12, 3)).center());
         }, true, top},
        {"Enter", [](VCalendarPopup *p) { QTest::keyClick(p->calendar(), Qt::Key_Return); }, true, top},
        {"Escape", [](VCalendarPopup *p) { QTest::keyClick(p->calendar(), Qt::Key_Escape); }, false, top},
        {"a press on another field", [this](VCalendarPopup *) { QTest::mouseClick(middle, Qt::LeftButton); }, false, middle},
        {"Tab", [](VCalendarPopup *p) { QTest::keyClick(p->calendar(), Qt::Key_Tab); }, false, middle},
    };
    for (const Case &c : cases) {
        QPointer popup = openAt(top);
        // The spy must be in place before the act, since a pick is signalled while the popup is
        // closing.
        QSignalSpy picked(popup.data(), &VCalendarPopup::datePicked);
        c.act(popup);
        EXPECT_EQ(picked.count(), c.picks ? 1 : 0) << c.name;
        // A widget closed through deleteLater is destroyed when its deferred delete event is
        // handled. Sending those events here makes that happen now and not at some later turn of
        // the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(popup.isNull()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), c.focusAfter) << c.name;
    }

    // A press on the anchor is the anchor's to handle (it toggles the popup itself).
    QPointer popup = openAt(top);
    QTest::mousePress(top, Qt::LeftButton);
    // Gives a wrongly started close the time to show itself before the checks.
    pump();
    EXPECT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    QTest::mouseRelease(top, Qt::LeftButton);
}

} // namespace
