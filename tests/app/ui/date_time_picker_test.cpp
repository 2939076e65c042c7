/*
 * Drives the date and time picker through its setters, keys and mouse while its clock stands at
 * one fixed moment, so that "past" and "tomorrow" mean the same on every run. Some cases put a
 * picker straight into a window and read its state and signals. Others open it with the awaited
 * pick call over a page navigator and check what comes back. The clock belongs to the picker
 * class, not to one picker, so the fixture sets it before a picker is made and takes it away after
 * the case.
 */
#include "ui_test_fixture.h"

#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/page_navigator.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// The twenty seconds matter: 14:30:00 is already behind this moment, so 14:31 is the first whole
// minute still to come.
const QDateTime kNow(QDate(2030, 6, 12), QTime(14, 30, 20));

// A picker in a window of its own, with the picker's clock standing at kNow (local time).
class DateTimePickerTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        ActiveWindowTest::SetUp();
        // This has to precede make(), because the picker derives its opening day from the clock.
        VDateTimePicker::setClockForTesting([] { return kNow; });
    }
    void TearDown() override
    {
        // An empty function takes the fixed clock away; otherwise it would stay in force for
        // pickers made by later tests.
        VDateTimePicker::setClockForTesting({});
        ActiveWindowTest::TearDown();
    }
    VDateTimePicker *make(VDateTimePicker::Options options)
    {
        // The picker is made without a parent and handed to the column, so no test deletes it.
        auto *picker = new VDateTimePicker(std::move(options));
        column->addWidget(picker);
        showActive(QSize(480, 640));
        return picker;
    }
    static QString problemOf(VDateTimePicker *picker)
    {
        auto *line = picker->findChild<QLabel *>(u"dateTimeProblem"_s);
        // A hidden label may still hold an old text, so its visibility decides; an empty result
        // means that no problem is shown.
        return line->isVisibleTo(picker) ? line->text() : QString();
    }
};

TEST_F(DateTimePickerTest, OpensOnTomorrowAtNineUnlessToldOtherwise)
{
    VDateTimePicker *picker = make({});
    EXPECT_EQ(picker->chosen(), QDateTime(QDate(2030, 6, 13), QTime(9, 0)));
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2030, 6, 13));
    EXPECT_TRUE(picker->isAcceptable());
    EXPECT_TRUE(picker->confirmButton()->isEnabled());
    EXPECT_FALSE(picker->findChild<QLabel *>(u"dateTimeSummary"_s)->text().isEmpty());
}

TEST_F(DateTimePickerTest, RefusesMomentsThatHavePassed)
{
    VDateTimePicker *picker = make({.refusePast = true});
    // Days before today cannot be picked at all.
    EXPECT_EQ(picker->calendar()->firstDate(), kNow.date());
    // The rows stand on both sides of the clock's 14:30:20, by the minute and by the day.
    struct Case { const char *name; QDate day; QTime time; bool acceptable; };
    const Case cases[] = {
        {"earlier today", kNow.date(), QTime(9, 0), false},
        {"this very minute, already begun", kNow.date(), QTime(14, 30), false},
        {"the next minute", kNow.date(), QTime(14, 31), true},
        {"yesterday evening", kNow.date().addDays(-1), QTime(23, 0), false},
        {"tomorrow morning", kNow.date().addDays(1), QTime(6, 0), true},
    };
    QSignalSpy accepted(picker, &VDateTimePicker::accepted);
    for (const Case &c : cases) {
        picker->setDate(c.day);
        picker->setTime(c.time);
        EXPECT_EQ(picker->isAcceptable(), c.acceptable) << c.name;
        EXPECT_EQ(picker->confirmButton()->isEnabled(), c.acceptable) << c.name;
        EXPECT_EQ(problemOf(picker).isEmpty(), c.acceptable) << c.name;
        // The spy keeps counting over all rows, so each row compares with the count just before
        // its own attempt.
        const qsizetype before = accepted.size();
        // Calling accept() directly goes round the disabled button, which shows that the refusal
        // also holds in accept() itself.
        picker->accept();
        EXPECT_EQ(accepted.size(), before + (c.acceptable ? 1 : 0)) << c.name;
    }
    picker->setDate(kNow.date());
    picker->setTime(QTime(9, 0));
    EXPECT_EQ(problemOf(picker), u"That time has passed. Pick a later one."_s);
    // Two of the five rows are acceptable, so two signals have come; the last is from tomorrow at
    // 06:00, and setting a refused time afterwards added none.
    ASSERT_EQ(accepted.size(), 2);
    EXPECT_EQ(accepted.last().first().toDateTime(), QDateTime(kNow.date().addDays(1), QTime(6, 0)));
}

TEST_F(DateTimePickerTest, AMinimumInTheFutureAndTheDayRangeAreKeptToo)
{
    const QDateTime minimum(QDate(2030, 6, 20), QTime(18, 0));
    // Three lower bounds compete here: 1 June from the options, 12 June from the clock and 20 June
    // from the minimum. The latest one wins.
    VDateTimePicker *picker = make({.firstDate = QDate(2030, 6, 1), .lastDate = QDate(2030, 7, 1),
                                    .minimum = minimum, .refusePast = true});
    EXPECT_EQ(picker->calendar()->firstDate(), minimum.date());
    EXPECT_EQ(picker->calendar()->lastDate(), QDate(2030, 7, 1));
    picker->setDate(minimum.date());
    // One minute short of the minimum is refused, while 18:00 itself is accepted below, so the
    // minimum is inclusive.
    picker->setTime(QTime(17, 59));
    EXPECT_FALSE(picker->isAcceptable());
    EXPECT_TRUE(problemOf(picker).startsWith(u"Pick a time after"_s)) << problemOf(picker).toStdString();
    picker->setTime(QTime(18, 0));
    EXPECT_TRUE(picker->isAcceptable());
    // The time is still 18:00 and well past the minimum, so only the last day, 1 July, can refuse
    // this.
    picker->setDate(QDate(2030, 7, 2));
    EXPECT_FALSE(picker->isAcceptable());
}

TEST_F(DateTimePickerTest, TheKeyboardPicksADayThenATimeAndConfirms)
{
    VDateTimePicker *picker = make({.refusePast = true});
    QSignalSpy accepted(picker, &VDateTimePicker::accepted);
    QSignalSpy cancelled(picker, &VDateTimePicker::cancelled);
    picker->calendar()->setFocus();
    // Keys act on the focused part of the picker, so the test goes on only once the calendar has
    // the focus.
    ASSERT_TRUE(waitUntil([&] { return picker->calendar()->hasFocus(); }));
    // The calendar opens on the 13th, tomorrow by the fixed clock, so one step to the right gives
    // the 14th.
    QTest::keyClick(picker->calendar(), Qt::Key_Right);
    QTest::keyClick(picker->calendar(), Qt::Key_Return);
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2030, 6, 14));
    // The day is taken; the time of day is next.
    EXPECT_TRUE(picker->timeEdit()->hasFocus());
    // Return on the calendar only moves the focus on; it takes Return in the time field to
    // confirm.
    EXPECT_TRUE(accepted.isEmpty());
    QTest::keyClick(picker->timeEdit(), Qt::Key_Up);   // the hour goes up by one
    QTest::keyClick(picker->timeEdit(), Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.first().first().toDateTime(), QDateTime(QDate(2030, 6, 14), QTime(10, 0)));

    // Confirming leaves this picker in its window, so it can still take Escape and report a
    // cancel.
    QTest::keyClick(picker->calendar(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.size(), 1);
}

TEST_F(DateTimePickerTest, PickInASheetGivesTheChoiceOrNothing)
{
    auto *navigator = new PageNavigator;
    auto *host = new QWidget;
    navigator->setRootPage(host);
    column->addWidget(navigator);
    showActive(QSize(900, 760));

    struct Case { const char *name; bool confirm; std::optional<QDateTime> result; };
    const Case cases[] = {
        {"confirmed", true, QDateTime(QDate(2030, 6, 13), QTime(9, 0))},
        {"cancelled", false, std::nullopt},
    };
    for (const Case &c : cases) {
        // The outer optional is empty until the coroutine has ended, and the inner one is empty
        // when the user cancelled. That keeps "not finished yet" apart from "finished without a
        // choice".
        std::optional<std::optional<QDateTime>> result;
        // The lambda captures nothing: parameters are copied into the coroutine's frame, whereas
        // captures would be gone with the temporary lambda once it suspends.
        detached_task::runDetached(
            [](QWidget *host, std::optional<std::optional<QDateTime>> *out) -> QCoro::Task<> {
                const VDateTimePicker::Options options{.title = u"When?"_s, .refusePast = true};
                *out = co_await VDateTimePicker::pick(host, options);
            }(host, &result),
            u"test.pick"_s);
        VDateTimePicker *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            picker = findWidget<VDateTimePicker>(window.get());
            return picker && isShown(picker);
        })) << c.name;
        EXPECT_TRUE(picker->calendar()->hasFocus()) << c.name;
        (c.confirm ? picker->confirmButton() : picker->cancelButton())->click();
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(*result, c.result) << c.name;
        // The old picker must be gone before the next row, or the search by type could find it
        // instead of the new one.
        ASSERT_TRUE(waitUntil([&] { return !findWidget<VDateTimePicker>(window.get()); })) << c.name;
    }
}

// The time alone: no calendar, its own title, and the keyboard goes straight to the time.
TEST_F(DateTimePickerTest, TheTimeAloneIsTypedAndConfirmedOrCancelledByKeys)
{
    auto *navigator = new PageNavigator;
    auto *host = new QWidget;
    navigator->setRootPage(host);
    column->addWidget(navigator);
    showActive(QSize(900, 760));

    struct Case { const char *name; QString typed; Qt::Key key; std::optional<QDateTime> result; };
    // A 7 cannot begin a two-digit hour, so in 745 the next digits go to the minutes, while 1805
    // fills the hour with 18 first. The third row sends no digits and keeps the initial 9:15.
    const Case cases[] = {
        {"typed then Enter", u"745"_s, Qt::Key_Return, QDateTime(kNow.date(), QTime(7, 45))},
        {"two-digit hour", u"1805"_s, Qt::Key_Enter, QDateTime(kNow.date(), QTime(18, 5))},
        {"nothing typed", QString(), Qt::Key_Return, QDateTime(kNow.date(), QTime(9, 15))},
        {"typed then Escape", u"745"_s, Qt::Key_Escape, std::nullopt},
    };
    for (const Case &c : cases) {
        std::optional<std::optional<QDateTime>> result;
        detached_task::runDetached(
            [](QWidget *host, std::optional<std::optional<QDateTime>> *out) -> QCoro::Task<> {
                // No past check is asked for, so 7:45 is accepted although the clock says 14:30;
                // the day of the result comes from the clock.
                const VDateTimePicker::Options options{.timeOnly = true, .initialTime = QTime(9, 15)};
                *out = co_await VDateTimePicker::pick(host, options);
            }(host, &result),
            u"test.pickTime"_s);
        VDateTimePicker *picker = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            picker = findWidget<VDateTimePicker>(window.get());
            return picker && isShown(picker) && picker->timeEdit()->hasFocus();
        })) << c.name;
        EXPECT_EQ(picker->title(), u"Pick a time"_s) << c.name;
        EXPECT_FALSE(isShown(picker->calendar())) << c.name;
        // The digits typed next land in the current section, so it has to be the hour.
        EXPECT_EQ(picker->timeEdit()->currentSection(), QDateTimeEdit::HourSection) << c.name;
        QTest::keyClicks(picker->timeEdit(), c.typed);
        QTest::keyClick(picker->timeEdit(), c.key);
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.name;
        EXPECT_EQ(*result, c.result) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !findWidget<VDateTimePicker>(window.get()); })) << c.name;
    }
}

// A click on the minutes selects them, so the digits typed next replace them.
TEST_F(DateTimePickerTest, AClickOnAPartOfTheTimeSelectsItForTyping)
{
    VDateTimePicker *picker = make({.timeOnly = true, .initialTime = QTime(9, 15)});
    QTimeEdit *time = picker->timeEdit();
    // The text belongs to the line edit inside the time edit, so the clicks must go to that child.
    auto *field = time->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    // The first point of the field whose cursor position is the character's.
    const auto pointOf = [&](int index) {
        // Scans from the left at mid height until the cursor position reaches the index, then goes
        // one pixel further in; if none does, the right edge is used.
        for (int x = 0; x < field->width(); ++x) {
            if (field->cursorPositionAt(QPoint(x, field->height() / 2)) >= index)
                return QPoint(x + 1, field->height() / 2);
        }
        return QPoint(field->width() - 1, field->height() / 2);
    };
    // In a text such as 9:15 the colon is at 1, so the index is 3, between the two minute digits.
    QTest::mouseClick(field, Qt::LeftButton, {}, pointOf(int(time->text().indexOf(u':')) + 2));
    ASSERT_TRUE(waitUntil([&] { return !field->selectedText().isEmpty(); }));
    EXPECT_EQ(time->currentSection(), QDateTimeEdit::MinuteSection);
    QTest::keyClicks(field, u"40"_s);
    EXPECT_EQ(time->time(), QTime(9, 40)) << time->text().toStdString();
    QTest::mouseClick(field, Qt::LeftButton, {}, pointOf(1));
    ASSERT_TRUE(waitUntil([&] { return time->currentSection() == QDateTimeEdit::HourSection
                                       && !field->selectedText().isEmpty(); }));
    // Only the hour is replaced, so the 40 typed before must survive.
    QTest::keyClicks(field, u"7"_s);
    EXPECT_EQ(time->time(), QTime(7, 40)) << time->text().toStdString();
}

} // namespace
