/*
 * Checks the suggested posting times, which come from the workspace's own history when the backend
 * reports enough of it and from fixed slots per platform otherwise. The fixture scripts the
 * backend's best-times answer, and ask runs the service to its end with a given moment as now. The
 * suggestions are then compared by date, reason, label and origin. The last test calls the date
 * calculation directly, without a backend.
 */
#include "Services/Api/optimal_posting_time_service.h"

#include "app/services/services_fixture.h"
#include "support/task_runner.h"

#include <QLocale>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// 2026-03-03 is a Tuesday.
QDateTime tuesdayAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 3), QTime(hour, minute), Qt::LocalTime);
}

QDateTime localAt(int month, int day, int hour, int minute)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

class OptimalPostingTimes : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The expected labels, such as "5:00 PM" and "Thursday, Mar 5", are in US English form, so
        // the default locale is fixed whatever the machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process and would otherwise carry over into
        // later tests.
        QLocale::setDefault(QLocale::system());
        BackendFixture::TearDown();
    }
    // The workspace id has to agree with the one in bestTimes, or the request goes to a path
    // without a scripted answer.
    QList<OptimalTimeSuggestion> ask(int count, const QString &platform, const QDateTime &now)
    {
        return runTask(OptimalPostingTimeService::getOptimalSuggestions(count, platform, u"w-1"_s, now));
    }
    void withoutHistory()
    {
        server.answer("GET", bestTimes, ScriptedAnswer::json(200, R"({"has_enough_data":false})"));
    }
    const QString bestTimes = u"/analytics/workspace/w-1/best-times"_s;
};

TEST_F(OptimalPostingTimes, BenchmarkSlotsInOccurrenceOrder)
{
    server.answer("GET", bestTimes, ScriptedAnswer::json(200, R"({"has_enough_data":false,"slots":[]})"));
    // At 8:45 the 9:00 slot is just 15 minutes off, too close to suggest, so 17:00 comes first.
    const auto one = ask(1, u"linkedin"_s, tuesdayAt(8, 45));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().dateTime, tuesdayAt(17, 0));
    EXPECT_EQ(one.first().fullLabel(), u"Today · 5:00 PM"_s);
    EXPECT_FALSE(one.first().isDataDriven);

    // At 8:30 the 9:00 slot is far enough ahead. The platform's name is written with capitals here
    // and has to lead to the same slots.
    const auto four = ask(4, u"LinkedIn"_s, tuesdayAt(8, 30));
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four.at(0).dateTime, tuesdayAt(9, 0));
    EXPECT_EQ(four.at(0).reason, u"Peak LinkedIn morning reading window"_s);
    EXPECT_EQ(four.at(1).dateTime, tuesdayAt(17, 0));
    EXPECT_EQ(four.at(2).dateTime, localAt(3, 4, 13, 0));
    EXPECT_EQ(four.at(2).dayLabel, u"Tomorrow"_s);
    EXPECT_EQ(four.at(3).dateTime, localAt(3, 5, 10, 0));
    EXPECT_EQ(four.at(3).fullLabel(), u"Thursday, Mar 5 · 10:00 AM"_s);
}

TEST_F(OptimalPostingTimes, PlatformChoosesItsBenchmarks)
{
    withoutHistory();
    // The count is the size of the platform's table, since the test asks for more than there is.
    // "Xing" and "linkedin_x" contain an x but must not get the slots of "x".
    struct Case { QString platform; QString firstReason; qsizetype count; };
    // Asked on Monday at 07:00, so the first reason is the soonest slot of each table.
    const Case cases[] = {
        {u"x"_s, u"Start-of-week news cycle reach"_s, 4},
        {u"X / Twitter"_s, u"Start-of-week news cycle reach"_s, 4},
        {u"twitter"_s, u"Start-of-week news cycle reach"_s, 4},
        {u"Xing"_s, u"Optimal mid-morning attention window"_s, 4},
        {u"tiktok"_s, u"Optimal mid-morning attention window"_s, 4},
        {u"reddit"_s, u"Optimal mid-morning attention window"_s, 4},
        {u"linkedin_x"_s, u"Peak LinkedIn morning reading window"_s, 4},
        {u"Instagram Reels"_s, u"High Instagram discoverability slot"_s, 4},
        {u"youtube"_s, u"Optimal time for video indexing"_s, 3},
    };
    for (const auto &c : cases) {
        const auto suggestions = ask(10, c.platform, localAt(3, 2, 7, 0));
        ASSERT_EQ(suggestions.size(), c.count) << c.platform.toStdString();
        EXPECT_EQ(suggestions.first().reason, c.firstReason) << c.platform.toStdString();
    }
}

TEST_F(OptimalPostingTimes, HistorySlotsWhenTheBackendHasEnough)
{
    // The backend counts weekdays from Monday as 0, so 6.7 is cut to 6 and means Sunday, day 7 in
    // Qt. The first slot has no hour and gets 9:00; with an average of 0 its reason names no
    // figure. The text entry is skipped, and 12.34 is shown as 12.3.
    server.answer("GET", bestTimes, ScriptedAnswer::json(200, R"({"has_enough_data":true,"slots":[
        {"weekday":0,"avg_engagement":0},
        {"weekday":6.7,"hour":10,"minute":15,"avg_engagement":12.34},
        "junk",
        {"weekday":2,"hour":18}]})"));
    const auto suggestions = ask(4, u"linkedin"_s, tuesdayAt(8, 30));
    // Four were asked for and three are usable: history isn't filled up with benchmark slots.
    ASSERT_EQ(suggestions.size(), 3);
    // Soonest first: Wednesday 18:00, Sunday 10:15, Monday 9:00.
    EXPECT_EQ(suggestions.at(0).dateTime, localAt(3, 4, 18, 0));
    EXPECT_EQ(suggestions.at(1).dateTime, localAt(3, 8, 10, 15));
    EXPECT_EQ(suggestions.at(1).dateTime.date().dayOfWeek(), 7);
    EXPECT_EQ(suggestions.at(1).reason, u"Peak engagement (12.3 avg) from your workspace history"_s);
    EXPECT_EQ(suggestions.at(2).dateTime, localAt(3, 9, 9, 0));
    EXPECT_EQ(suggestions.at(2).reason, u"Top performing slot from your published posts"_s);
    for (const auto &s : suggestions)
        EXPECT_TRUE(s.isDataDriven);

    EXPECT_EQ(ask(1, u"linkedin"_s, tuesdayAt(8, 30)).size(), 1);
}

TEST_F(OptimalPostingTimes, UnusableHistoryFallsBackToBenchmarks)
{
    // In turn: no slots, null for slots, a weekday given as text, a flag that is text instead of
    // true, and an array where an object belongs.
    const QByteArray answers[] = {
        R"({"has_enough_data":true,"slots":[]})",
        R"({"has_enough_data":true,"slots":null})",
        R"({"has_enough_data":true,"slots":[{"weekday":"Monday","hour":9}]})",
        R"({"has_enough_data":"yes","slots":[{"weekday":1}]})",
        R"([1,2])",
    };
    for (const auto &body : answers) {
        server.answer("GET", bestTimes, ScriptedAnswer::json(200, body));
        const auto suggestions = ask(4, u"linkedin"_s, tuesdayAt(8, 30));
        ASSERT_EQ(suggestions.size(), 4) << body.toStdString();
        EXPECT_FALSE(suggestions.first().isDataDriven) << body.toStdString();
    }
    server.answer("GET", bestTimes, ScriptedAnswer::json(500, R"({"detail":"down"})"));
    // A server error doesn't reach the caller; the benchmarks answer instead.
    EXPECT_FALSE(ask(1, u"linkedin"_s, tuesdayAt(8, 30)).first().isDataDriven);
}

TEST(OptimalOccurrence, NextSlotFromNow)
{
    const QDateTime now = tuesdayAt(8, 39);
    // Exactly 21 minutes ahead still counts as today; 20 does not.
    EXPECT_EQ(OptimalPostingTimeService::_calculateNextOccurrence(now, 2, 9, 0), tuesdayAt(9, 0));
    // The slot is 20 minutes ahead, so it moves a full week to Tuesday 10 March.
    EXPECT_EQ(OptimalPostingTimeService::_calculateNextOccurrence(tuesdayAt(8, 40), 2, 9, 0), localAt(3, 10, 9, 0));
    // Monday has passed this week, so the next one is 9 March.
    EXPECT_EQ(OptimalPostingTimeService::_calculateNextOccurrence(now, 1, 9, 0), localAt(3, 9, 9, 0));
    // There is no weekday 8. The result is the same time tomorrow, 8:39, and the 9:00 asked for
    // plays no part.
    EXPECT_EQ(OptimalPostingTimeService::_calculateNextOccurrence(now, 8, 9, 0), now.addDays(1));
}
