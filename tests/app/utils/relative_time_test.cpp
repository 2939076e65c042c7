/*
 * Checks the short age texts and the one-week test. The present moment is passed in as a fixed
 * value, so no result depends on the clock of the machine. One table walks the borders between
 * units, and a second test compares instants written in different zones.
 */
#include "Utils/relative_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using relative_time::JustNow;

namespace {

TEST(RelativeTime, WholeUnitsCutTowardsZero)
{
    const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());
    constexpr qint64 minute = 60, hour = 3600, day = 86400;
    struct Case { const char *name; qint64 secondsAgo; const char *lower; const char *capitalised; bool withinWeek; };
    // Units are cut, not rounded: 2 h 59 min is 10740 seconds, which is 2.98 hours and reads "2h
    // ago". The week is open at its end, so exactly seven days is already outside it.
    const Case cases[] = {
        {"this very second", 0, "just now", "Just now", true},
        {"59 seconds", 59, "just now", "Just now", true},
        {"a minute", minute, "1m ago", "1m ago", true},
        {"61 seconds", minute + 1, "1m ago", "1m ago", true},
        {"59 min 59 s", hour - 1, "59m ago", "59m ago", true},
        {"an hour", hour, "1h ago", "1h ago", true},
        {"2 h 59 min", 2 * hour + 59 * minute, "2h ago", "2h ago", true},
        {"23 h 59 min", day - minute, "23h ago", "23h ago", true},
        {"25 hours", 25 * hour, "1d ago", "1d ago", true},
        {"6 d 23 h", 7 * day - hour, "6d ago", "6d ago", true},
        {"a week", 7 * day, "7d ago", "7d ago", false},
        {"forty days", 40 * day, "40d ago", "40d ago", false},
        {"a second ahead", -1, "just now", "Just now", true},
        {"ten minutes ahead", -10 * minute, "just now", "Just now", true},
        {"ten days ahead", -10 * day, "just now", "Just now", true},
    };
    for (const Case &c : cases) {
        // A negative secondsAgo puts then after now. Such times read as just now and count as
        // within the week, even ten days ahead.
        const QDateTime then = now.addSecs(-c.secondsAgo);
        EXPECT_EQ(relative_time::shortAgo(then, now), QString::fromLatin1(c.lower)) << c.name;
        // The capitalised form changes the "just now" text alone; the counted forms stay as they
        // are.
        EXPECT_EQ(relative_time::shortAgo(then, now, JustNow::capitalised), QString::fromLatin1(c.capitalised)) << c.name;
        EXPECT_EQ(relative_time::withinWeek(then, now), c.withinWeek) << c.name;
    }
}

TEST(RelativeTime, CountsElapsedTimeAcrossZones)
{
    // The same instant written in another zone is no time ago at all.
    const QDateTime now(QDate(2026, 5, 10), QTime(12, 0), QTimeZone::utc());
    // 12:00 UTC becomes 15:00 on this clock. Comparing the written hours instead of the instants
    // would be three hours off.
    const QDateTime sameInstantEast = now.toTimeZone(QTimeZone(3 * 3600));
    EXPECT_EQ(relative_time::shortAgo(sameInstantEast, now), u"just now"_s);
    EXPECT_EQ(relative_time::shortAgo(sameInstantEast.addSecs(-2 * 3600), now), u"2h ago"_s);
}

} // namespace
