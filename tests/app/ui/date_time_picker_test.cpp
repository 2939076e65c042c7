#include "ui_test_fixture.h"

#include "UI/Inputs/v_calendar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/page_navigator.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QDateTime kNow(QDate(2030, 6, 12), QTime(14, 30, 20));

// A picker in a window of its own, with the picker's clock standing at kNow (local time).
class DateTimePickerTest : public ui_testing::ActiveWindowTest {
protected:
    void SetUp() override
    {
        ActiveWindowTest::SetUp();
        VDateTimePicker::setClockForTesting([] { return kNow; });
    }
    void TearDown() override
    {
        VDateTimePicker::setClockForTesting({});
        ActiveWindowTest::TearDown();
    }
    VDateTimePicker *make(VDateTimePicker::Options options)
    {
        auto *picker = new VDateTimePicker(std::move(options));
        column->addWidget(picker);
        showActive(QSize(480, 640));
        return picker;
    }
    static QString problemOf(VDateTimePicker *picker)
    {
        auto *line = picker->findChild<QLabel *>(u"dateTimeProblem"_s);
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
        const qsizetype before = accepted.size();
        picker->accept();
        EXPECT_EQ(accepted.size(), before + (c.acceptable ? 1 : 0)) << c.name;
    }
    picker->setDate(kNow.date());
    picker->setTime(QTime(9, 0));
    EXPECT_EQ(problemOf(picker), u"That time has passed. Pick a later one."_s);
    ASSERT_EQ(accepted.size(), 2);
    EXPECT_EQ(accepted.last().first().toDateTime(), QDateTime(kNow.date().addDays(1), QTime(6, 0)));
}

TEST_F(DateTimePickerTest, AMinimumInTheFutureAndTheDayRangeAreKeptToo)
{
    const QDateTime minimum(QDate(2030, 6, 20), QTime(18, 0));
    VDateTimePicker *picker = make({.firstDate = QDate(2030, 6, 1), .lastDate = QDate(2030, 7, 1),
                                    .minimum = minimum, .refusePast = true});
    EXPECT_EQ(picker->calendar()->firstDate(), minimum.date());
    EXPECT_EQ(picker->calendar()->lastDate(), QDate(2030, 7, 1));
    picker->setDate(minimum.date());
    picker->setTime(QTime(17, 59));
    EXPECT_FALSE(picker->isAcceptable());
    EXPECT_TRUE(problemOf(picker).startsWith(u"Pick a time after"_s)) << problemOf(picker).toStdString();
    picker->setTime(QTime(18, 0));
    EXPECT_TRUE(picker->isAcceptable());
    picker->setDate(QDate(2030, 7, 2));
    EXPECT_FALSE(picker->isAcceptable());
}

TEST_F(DateTimePickerTest, TheKeyboardPicksADayThenATimeAndConfirms)
{
    VDateTimePicker *picker = make({.refusePast = true});
    QSignalSpy accepted(picker, &VDateTimePicker::accepted);
    QSignalSpy cancelled(picker, &VDateTimePicker::cancelled);
    picker->calendar()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return picker->calendar()->hasFocus(); }));
    QTest::keyClick(picker->calendar(), Qt::Key_Right);
    QTest::keyClick(picker->calendar(), Qt::Key_Return);
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2030, 6, 14));
    // The day is taken; the time of day is next.
    EXPECT_TRUE(picker->timeEdit()->hasFocus());
    EXPECT_TRUE(accepted.isEmpty());
    QTest::keyClick(picker->timeEdit(), Qt::Key_Up);   // the hour goes up by one
    QTest::keyClick(picker->timeEdit(), Qt::Key_Return);
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.first().first().toDateTime(), QDateTime(QDate(2030, 6, 14), QTime(10, 0)));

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
        std::optional<std::optional<QDateTime>> result;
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
        ASSERT_TRUE(waitUntil([&] { return !findWidget<VDateTimePicker>(window.get()); })) << c.name;
    }
}

} // namespace
