/*
 * Checks the calendar's date, label, filter and summary functions by calling them directly, with
 * no window shown. Most tests hold a table of cases and run each through the function under test,
 * so a new rule usually means a new row. Posts come from post(), which sets a creation time, and a
 * test then adds the scheduled, published or planned time it needs. postDate() underlies much of
 * this: the day a post falls on decides its week, its agenda group and its place in a day.
 * Wall-clock times are mostly built with local(), so expected values follow the zone of the
 * machine running them.
 */
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "UI/icons.h"

#include <QHash>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace content_calendar;

namespace {

// Leaves the scheduled, published and planned times unset, so postDate() falls back to the
// creation time until a test sets one of them.
SocialPost post(const QString &id, PostStatus status, const QDateTime &created, QString platform = u"linkedin"_s)
{
    SocialPost p;
    p.id = id;
    p.status = status;
    p.createdAt = created;
    p.platform = std::move(platform);
    return p;
}

// A QDateTime made from a date and a time alone is in local time, so these values agree with what
// the calendar shows in whatever zone the tests run.
QDateTime local(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

} // namespace

TEST(CalendarLogic, PostDateTakesTheFirstSetTimeInLocalTime)
{
    const QDateTime created = local(2029, 3, 1, 9, 5);
    const QDateTime planned = local(2029, 3, 2, 10);
    const QDateTime published = local(2029, 3, 3, 11);
    // Given in UTC and late in the day on purpose: in a zone two hours ahead this is 01:30 on
    // March 5, so a reading that took the fields without converting them would land on the wrong
    // day.
    const QDateTime scheduled = QDateTime(QDate(2029, 3, 4), QTime(23, 30), Qt::UTC);
    struct Case { bool s, p, pl; QDateTime expected; };
    // Each row takes away the time that won in the row before. The order is a ranking and not a
    // search for the earliest: without a scheduled time, March 3 (published) beats March 2
    // (planned) and March 1 (created).
    const Case cases[] = {
        {true, true, true, scheduled.toLocalTime()},
        {false, true, true, published},
        {false, false, true, planned},
        {false, false, false, created},
    };
    for (const Case &c : cases) {
        SocialPost p = post(u"a"_s, PostStatus::draft, created);
        if (c.s) p.scheduledAt = scheduled;
        if (c.p) p.publishedAt = published;
        if (c.pl) p.plannedDate = planned;
        EXPECT_EQ(postDate(p), c.expected);
        // QDateTime compares instants, so a result left in UTC would pass the line above. The
        // calendar reads date() and time() from it, which are right only in local time.
        EXPECT_EQ(postDate(p).timeSpec(), Qt::LocalTime);
    }
}

// Some of these instants share one clock reading. In US Eastern time 05:30 and 06:30 UTC on
// November 4 both read 01:30, before and after the clocks go back, so the instant, the day and the
// clock time are each compared.
TEST(CalendarLogic, ARebuildsZoneReadsTheSameLocalDayAndClockTime)
{
    // Around the clock changes of both hemispheres' spring and autumn, and at the year's end.
    const QDateTime utcTimes[] = {
        QDateTime(QDate(2029, 3, 11), QTime(6, 59), Qt::UTC),  QDateTime(QDate(2029, 3, 11), QTime(7, 1), Qt::UTC),
        QDateTime(QDate(2029, 3, 25), QTime(0, 59), Qt::UTC),  QDateTime(QDate(2029, 3, 25), QTime(1, 1), Qt::UTC),
        QDateTime(QDate(2029, 10, 28), QTime(0, 30), Qt::UTC), QDateTime(QDate(2029, 11, 4), QTime(5, 30), Qt::UTC),
        QDateTime(QDate(2029, 11, 4), QTime(6, 30), Qt::UTC),  QDateTime(QDate(2029, 12, 31), QTime(23, 45), Qt::UTC),
    };
    for (const QDateTime &at : utcTimes) {
        SocialPost p = post(u"a"_s, PostStatus::scheduled, at);
        p.scheduledAt = at;
        // Read before the scope object exists, then again while it lives. Building the scope first
        // would compare the scoped reading with itself.
        const QDateTime plain = postDate(p);
        const LocalZoneScope zone;
        const QDateTime scoped = postDate(p);
        EXPECT_EQ(scoped, plain) << at.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(scoped.date(), plain.date()) << at.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(scoped.time(), plain.time()) << at.toString(Qt::ISODate).toStdString();
        // The new day lies away from the clock changes listed above, so the clock time can be
        // carried over. Rescheduling drops seconds, hence the subtraction from the expected time.
        EXPECT_EQ(rescheduledTime(p, QDate(2030, 1, 2)).time(), plain.time().addSecs(-plain.time().second()));
    }
}

TEST(CalendarLogic, MonthCellsStartOnSunday)
{
    struct Case { QDate month; int leading, length; };
    // Leading is the number of blank cells before day 1 in a row that starts on Sunday: 0 for a
    // month beginning on Sunday, 6 for one beginning on Saturday. The dates passed are mostly not
    // the first of their month, as any day must give its month's cells.
    const Case cases[] = {
        {QDate(2029, 4, 15), 0, 30},   // April 2029 begins on a Sunday
        {QDate(2029, 9, 30), 6, 30},   // September 2029 begins on a Saturday
        {QDate(2028, 2, 10), 2, 29},   // leap February begins on a Tuesday
        {QDate(2029, 2, 1), 4, 28},
        {QDate(2029, 12, 31), 6, 31},
    };
    for (const Case &c : cases) {
        const MonthCells cells = monthCells(c.month);
        EXPECT_EQ(cells.leading, c.leading) << c.month.toString().toStdString();
        EXPECT_EQ(cells.length, c.length) << c.month.toString().toStdString();
    }
}

TEST(CalendarLogic, WeekRunsSundayToSaturdayAcrossClockChanges)
{
    struct Case { QDate date, sunday; };
    // The week is found by stepping back to Sunday: six days from Saturday March 10, none from
    // Sunday March 4, and over the year's end from Tuesday January 1, 2030 to December 30, 2029.
    const Case cases[] = {
        {QDate(2029, 3, 4), QDate(2029, 3, 4)},     // a Sunday starts its own week
        {QDate(2029, 3, 10), QDate(2029, 3, 4)},    // Saturday
        {QDate(2029, 3, 8), QDate(2029, 3, 4)},
        {QDate(2030, 1, 1), QDate(2029, 12, 30)},
    };
    for (const Case &c : cases) {
        const QList<QDate> week = weekOf(c.date);
        // Stops the test here when the size is wrong, since the lines below read the first entry
        // and index up to 6.
        ASSERT_EQ(week.size(), 7);
        EXPECT_EQ(week.first(), c.sunday);
        for (int i = 1; i < 7; ++i)
            EXPECT_EQ(week[i], week[i - 1].addDays(1));
    }
}

TEST(CalendarLogic, TitlesOfEachView)
{
    struct Case { ViewMode mode; QDate focused; const char *title; };
    // A week title repeats the month only when the week crosses into another one, and its year is
    // that of the last day: the week of December 31, 2029 reads 2030.
    const Case cases[] = {
        {ViewMode::month, QDate(2029, 3, 8), "March 2029"},
        {ViewMode::agenda, QDate(2029, 3, 8), "Agenda · March 2029"},
        {ViewMode::day, QDate(2029, 3, 8), "Thursday, Mar 8 2029"},
        {ViewMode::week, QDate(2029, 3, 8), "Mar 4 – 10, 2029"},
        {ViewMode::week, QDate(2029, 3, 1), "Feb 25 – Mar 3, 2029"},
        {ViewMode::week, QDate(2029, 12, 31), "Dec 30 – Jan 5, 2030"},
    };
    // The titles hold a middle dot and an en dash, which take several bytes in UTF-8, so reading
    // them as Latin-1 would garble the expected text.
    for (const Case &c : cases)
        EXPECT_EQ(dateTitle(c.mode, c.focused), QString::fromUtf8(c.title));
}

TEST(CalendarLogic, LabelsOfTimesHoursAndPlatforms)
{
    // The twelve-hour clock has no hour 0: midnight and noon both read 12, told apart by AM and
    // PM. Minutes keep two digits while hours do not, as in 9:05.
    const std::pair<QTime, const char *> times[] = {
        {QTime(0, 5), "12:05 AM"}, {QTime(12, 0), "12:00 PM"}, {QTime(23, 59), "11:59 PM"}, {QTime(9, 5), "9:05 AM"}};
    for (const auto &[time, text] : times)
        EXPECT_EQ(timeLabel(time), QString::fromLatin1(text));
    const std::pair<int, const char *> hours[] = {{0, "12am"}, {12, "12pm"}, {23, "11pm"}, {9, "9am"}, {15, "3pm"}};
    for (const auto &[hour, text] : hours)
        EXPECT_EQ(hourLabel(hour), QString::fromLatin1(text));
    // An empty id still yields a word, Other. Capitals already inside an id have to survive, as in
    // youTube, which becomes YouTube and not Youtube.
    const std::pair<const char *, const char *> platforms[] = {
        {"twitter", "X"}, {"linkedin", "LinkedIn"}, {"", "Other"}, {"mastodon", "Mastodon"}, {"LinkedIn", "LinkedIn"},
        {"youTube", "YouTube"}};
    for (const auto &[id, label] : platforms)
        EXPECT_EQ(platformLabel(QString::fromLatin1(id)), QString::fromLatin1(label)) << id;
}

TEST(CalendarLogic, StepsOfEachView)
{
    struct Case { ViewMode mode; QDateTime from; int direction; QDateTime to; };
    // Month and agenda steps land on the first of the target month at midnight, so January 31
    // leads to February 1 and not to a day that February lacks. Week and day steps move by seven
    // days or one and keep the clock time.
    const Case cases[] = {
        {ViewMode::month, local(2029, 1, 31, 15), 1, local(2029, 2, 1)},
        {ViewMode::month, local(2029, 1, 15, 15), -1, local(2028, 12, 1)},
        {ViewMode::agenda, local(2029, 12, 5), 1, local(2030, 1, 1)},
        {ViewMode::week, local(2029, 3, 8, 14, 20), 1, local(2029, 3, 15, 14, 20)},
        {ViewMode::week, local(2029, 3, 8, 14, 20), -1, local(2029, 3, 1, 14, 20)},
        {ViewMode::day, local(2029, 2, 28, 8), 1, local(2029, 3, 1, 8)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stepFocus(c.mode, c.from, c.direction), c.to);
}

TEST(CalendarLogic, RescheduleKeepsTheLocalClockTimeAndSendsUtc)
{
    SocialPost scheduled = post(u"s"_s, PostStatus::scheduled, local(2029, 1, 1));
    // Stored as the backend sends it: UTC. Its local clock time is what the user saw.
    scheduled.scheduledAt = local(2029, 3, 6, 14, 30).toUTC();
    // This draft has no scheduled time, so its creation time supplies the clock time. The 42 extra
    // seconds must vanish: 09:05:42 is kept as 09:05.
    const SocialPost draft = post(u"d"_s, PostStatus::draft, local(2029, 3, 2, 9, 5).addSecs(42));
    struct Case { SocialPost p; QTime kept; };
    const Case cases[] = {{scheduled, QTime(14, 30)}, {draft, QTime(9, 5)}};
    for (const Case &c : cases) {
        const QDateTime moved = rescheduledTime(c.p, QDate(2029, 3, 8));
        EXPECT_EQ(moved.date(), QDate(2029, 3, 8));
        EXPECT_EQ(moved.time(), c.kept);
        // Moving twice lands on the same clock time: nothing drifts by the local offset.
        SocialPost again = c.p.copyWith(moved);
        EXPECT_EQ(rescheduledTime(again, QDate(2029, 3, 9)).time(), c.kept);
    }
    // The text ends in zero milliseconds and a Z. The next line checks that a local time is
    // converted and not merely marked: 14:00 in a zone two hours ahead must read 12:00:00.000Z.
    EXPECT_EQ(utcText(QDateTime(QDate(2029, 3, 8), QTime(14, 0), Qt::UTC)), u"2029-03-08T14:00:00.000Z"_s);
    EXPECT_EQ(utcText(local(2029, 3, 8, 14)), local(2029, 3, 8, 14).toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.000Z"_s));
}

TEST(CalendarLogic, PostsOfADayFilterAndPlatforms)
{
    const QList<SocialPost> posts = {
        post(u"late"_s, PostStatus::draft, local(2029, 3, 6, 18), u"twitter"_s),
        post(u"other"_s, PostStatus::draft, local(2029, 3, 7, 8), u"linkedin"_s),
        post(u"early"_s, PostStatus::scheduled, local(2029, 3, 6, 7), u"linkedin"_s),
        post(u"caps"_s, PostStatus::published, local(2029, 3, 6, 12), u"LinkedIn"_s),
    };
    // The ids are collected in the order returned. The day's posts come sorted by time, 7:00,
    // 12:00 and 18:00, although the list holds the 18:00 one first.
    QStringList ids;
    for (const SocialPost &p : postsForDay(posts, QDate(2029, 3, 6)))
        ids << p.id;
    EXPECT_EQ(ids, QStringList({u"early"_s, u"caps"_s, u"late"_s}));
    // The filter ignores case, so linkedin keeps both the linkedin and the LinkedIn post. With no
    // filter all four stay.
    EXPECT_EQ(visiblePosts(posts, u"linkedin"_s).size(), 2);
    EXPECT_EQ(visiblePosts(posts, std::nullopt).size(), 4);
    // Unlike the filter, this list keeps the two spellings apart. It is sorted by character code,
    // which puts the capital L first.
    EXPECT_EQ(availablePlatforms(posts), QStringList({u"LinkedIn"_s, u"linkedin"_s, u"twitter"_s}));
    EXPECT_EQ(draftCount(posts), 2);
}

TEST(CalendarLogic, SuggestedHourAndTip)
{
    // An undefined hour leaves the key out of the object altogether, which is how a slot without
    // an hour is made below.
    const auto slot = [](int weekday, QJsonValue hour) {
        QJsonObject s{{u"weekday"_s, weekday}};
        if (!hour.isUndefined())
            s.insert(u"hour"_s, hour);
        return s;
    };
    const QDate thursday(2029, 3, 8);   // weekday index 3
    struct Case { QList<QJsonObject> given; std::optional<int> hour; };
    // The first slot on the date's weekday wins, its hour cut to a whole number: 18.7 gives 18,
    // and the later 7 is not looked at. With no slot on that weekday the first of the list serves,
    // 15 here. A matching slot without an hour gives no hour at all and does not fall back to the
    // 9 of another day.
    const Case cases[] = {
        {{}, std::nullopt},
        {{slot(0, 9), slot(3, 18.7), slot(3, 7)}, 18},
        {{slot(1, 15), slot(5, 7)}, 15},
        {{slot(3, QJsonValue::Undefined), slot(0, 9)}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(suggestedHour(c.given, thursday), c.hour);
    EXPECT_EQ(tipText(QDate(2029, 3, 5), 9), u"Tip: Mar 5 performs best around 9am."_s);
    EXPECT_EQ(tipText(QDate(2029, 3, 5), 0), u"Tip: Mar 5 performs best around 12am."_s);

    // Of the three entries just one is an object; the number and the text are dropped. The flag
    // has to be a JSON true: the number 1, or no flag, yields no slots.
    const QJsonArray given{slot(0, 9), 5, u"x"_s};
    EXPECT_EQ(bestTimeSlots({{u"has_enough_data"_s, true}, {u"slots"_s, given}}).size(), 1);
    EXPECT_TRUE(bestTimeSlots({{u"has_enough_data"_s, 1}, {u"slots"_s, given}}).isEmpty());
    EXPECT_TRUE(bestTimeSlots({{u"slots"_s, given}}).isEmpty());
}

TEST(CalendarLogic, WeeklySummaryCountsAndNotes)
{
    const QDate sunday(2029, 3, 4);
    // Builds posts an hour apart from 01:00 on the day that lies offset days after Sunday. The
    // largest group is five, ending at 05:00, so none spills into the next day.
    const auto on = [&](int offset, PostStatus status, int n = 1) {
        QList<SocialPost> list;
        for (int i = 0; i < n; ++i)
            list.append(post(u"p"_s, status, sunday.addDays(offset).startOfDay().addSecs(3600 * (i + 1))));
        return list;
    };
    struct Case { QList<SocialPost> posts; int total; QStringList notes; };
    // A failed post counts in the total yet leaves the week without anything planned. In the
    // 16-post row Tuesday has 4, Thursday 5 and Friday 3, and only the first two are named, so a
    // day counts as overloaded from four posts on.
    const Case cases[] = {
        {on(1, PostStatus::draft), 1, {u"6 empty days — spread posts out"_s}},
        {on(1, PostStatus::published) + on(3, PostStatus::published), 2, {}},
        {on(2, PostStatus::failed), 1, {u"1 post failed to publish"_s, u"Nothing planned this week"_s}},
        {{}, 0, {u"Nothing planned this week"_s}},
        {on(2, PostStatus::scheduled, 4) + on(4, PostStatus::scheduled, 5) + on(5, PostStatus::draft, 3) +
             on(0, PostStatus::draft) + on(1, PostStatus::draft) + on(3, PostStatus::draft) + on(6, PostStatus::draft),
         16, {u"Overloaded: Tue, Thu"_s}},
        // A post of the next Sunday stays out of the week.
        {on(7, PostStatus::draft), 0, {u"Nothing planned this week"_s}},
    };
    for (const Case &c : cases) {
        // Counted over the list, and over the same posts grouped by day as the month grid holds them.
        QHash<QDate, QList<qsizetype>> byDay;
        // Keeps positions in the list, not copies of the posts. A day without posts is absent from
        // the hash, and value() then gives an empty list.
        for (qsizetype i = 0; i < c.posts.size(); ++i)
            byDay[postDate(c.posts[i]).date()].append(i);
        const auto postsOn = [&](const QDate &day) { return PostPicks(c.posts, byDay.value(day)); };
        // Both overloads must agree. They are given the Wednesday, so the summary has to find the
        // Sunday before it by itself.
        for (const WeekSummary &summary : {weekSummary(c.posts, sunday.addDays(3)), weekSummary(sunday.addDays(3), postsOn)}) {
            EXPECT_EQ(summary.start, sunday);
            EXPECT_EQ(summary.total(), c.total);
            EXPECT_EQ(summary.notes, c.notes);
        }
    }
}

TEST(CalendarLogic, PostsStoredAsXAndAsTwitterAreOnePlatform)
{
    const QDateTime t = local(2029, 3, 1);
    const QList<SocialPost> posts = {post(u"x"_s, PostStatus::draft, t, u"x"_s),
                                     post(u"twitter"_s, PostStatus::scheduled, t, u"twitter"_s),
                                     post(u"X"_s, PostStatus::published, t, u"X"_s),
                                     post(u"linkedin"_s, PostStatus::draft, t, u"linkedin"_s)};
    // Three stored names come out as the single id twitter, which is the one the chips and the
    // filter go by.
    EXPECT_EQ(availablePlatforms(posts), QStringList({u"linkedin"_s, u"twitter"_s}));
    // Whichever way the filter names the platform, it keeps the posts of both names.
    for (const QString &filter : {u"twitter"_s, u"x"_s, u"X"_s}) {
        QStringList kept;
        for (const SocialPost &p : visiblePosts(posts, filter))
            kept << p.id;
        EXPECT_EQ(kept, QStringList({u"x"_s, u"twitter"_s, u"X"_s})) << qPrintable(filter);
        EXPECT_EQ(weekSummary(posts, filter, t.date()).total(), 3) << qPrintable(filter);
    }
    EXPECT_EQ(visiblePosts(posts, u"linkedin"_s).size(), 1);
    const std::pair<const char *, const char *> names[] = {{"x", "X"}, {"X", "X"}, {"twitter", "X"}};
    for (const auto &[id, label] : names) {
        EXPECT_EQ(platformLabel(QString::fromLatin1(id)), QString::fromLatin1(label)) << id;
        EXPECT_EQ(calendar_style::platformIcon(QString::fromLatin1(id)), AppIcon::hashTag) << id;
    }
    // The merged bar stands first because its first post does. Its id is twitter though that first
    // post was stored as x.
    const QList<VolumeBar> bars = volumeCounts(posts);
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(bars[0].id, u"twitter"_s);
    EXPECT_EQ(bars[0].label, u"X"_s);  // the volume card names it as the chip does
    EXPECT_EQ(bars[0].count, 3);
}

TEST(CalendarLogic, VolumeCountsMergeCaseAndKeepFirstOrder)
{
    const QDateTime t = local(2029, 3, 1);
    const QList<SocialPost> posts = {post(u"1"_s, PostStatus::draft, t, u"twitter"_s),
                                     post(u"2"_s, PostStatus::draft, t, u"LinkedIn"_s),
                                     post(u"3"_s, PostStatus::draft, t, u"linkedin"_s),
                                     post(u"4"_s, PostStatus::draft, t, u"reddit"_s)};
    // LinkedIn and linkedin share one bar of count 2, placed where the first of them appeared,
    // between twitter and reddit.
    const QList<VolumeBar> bars = volumeCounts(posts);
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[0].label, u"X"_s);
    EXPECT_EQ(bars[1].label, u"LinkedIn"_s);
    EXPECT_EQ(bars[1].count, 2);
    EXPECT_EQ(volumeColor(bars[2].id), QColor(0x7C5CFC));
    EXPECT_EQ(volumeColor(u"X"_s), QColor(0x1DA1F2));
}

TEST(CalendarLogic, CardTimeNeverFallsBackToCreationAndCountsReadAsItems)
{
    SocialPost bare = post(u"a"_s, PostStatus::draft, local(2029, 3, 1, 9, 5));
    // Here the creation time does not count, unlike in postDate(): a card without a scheduled,
    // published or planned time shows none. Each time set below outranks the one set before it.
    EXPECT_EQ(cardTime(bare), std::nullopt);
    bare.plannedDate = local(2029, 3, 2, 18, 0);
    EXPECT_EQ(cardTime(bare), local(2029, 3, 2, 18, 0));
    bare.publishedAt = local(2029, 3, 3, 7, 0);
    EXPECT_EQ(cardTime(bare), local(2029, 3, 3, 7, 0));
    bare.scheduledAt = QDateTime(QDate(2029, 3, 4), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(cardTime(bare), bare.scheduledAt->toLocalTime());
    EXPECT_EQ(itemsText(0), u"0 items"_s);
    EXPECT_EQ(itemsText(1), u"1 item"_s);
    EXPECT_EQ(itemsText(2), u"2 items"_s);
}

TEST(CalendarLogic, BestTimeChipText)
{
    struct Case { QJsonObject slot; const char *expected; };
    // Numbers are printed without padding, 12 and not 12.0, while a figure sent as text is kept as
    // sent, so 3.10 keeps its zero. The hour is cut, not rounded: 12.7 reads 12pm. Without a
    // weekday name the space before the hour remains.
    const Case cases[] = {
        {{{u"weekday_name"_s, u"Tuesday"_s}, {u"hour"_s, 9}, {u"avg_engagement"_s, 4.2}}, "Tuesday 9am · 4.2 avg"},
        {{{u"weekday_name"_s, u"Monday"_s}, {u"hour"_s, 0}, {u"avg_engagement"_s, 12}}, "Monday 12am · 12 avg"},
        {{{u"weekday_name"_s, u"Friday"_s}, {u"hour"_s, 12.7}, {u"avg_engagement"_s, u"3.10"_s}}, "Friday 12pm · 3.10 avg"},
        {{{u"weekday_name"_s, u"Sunday"_s}, {u"avg_engagement"_s, 1.25}}, "Sunday 9am · 1.25 avg"},   // no hour reads 9am
        {{{u"weekday_name"_s, u"Saturday"_s}, {u"hour"_s, 23}}, "Saturday 11pm"},                     // no figure: the time alone
        {{{u"hour"_s, 15}, {u"avg_engagement"_s, 2}}, " 3pm · 2 avg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(bestTimeChipText(c.slot), QString::fromUtf8(c.expected));
}

TEST(CalendarLogic, AgendaFiltersGroupsAndTitles)
{
    const QDate today(2029, 3, 8);
    SocialPost evening = post(u"evening"_s, PostStatus::scheduled, local(2029, 1, 1));
    // Stored in UTC but meant as 18:00 on the local day, so grouping has to convert it before it
    // can share a group with the 9:00 draft.
    evening.scheduledAt = QDateTime(today, QTime(18, 0)).toUTC();
    SocialPost morning = post(u"morning"_s, PostStatus::draft, local(2029, 1, 1));
    morning.plannedDate = QDateTime(today, QTime(9, 0));
    const SocialPost created = post(u"created"_s, PostStatus::draft, QDateTime(today.addDays(1), QTime(8, 0)));
    SocialPost lastYear = post(u"old"_s, PostStatus::published, local(2028, 5, 1));
    lastYear.publishedAt = local(2028, 5, 2, 10, 0);
    const SocialPost failed = post(u"failed"_s, PostStatus::failed, QDateTime(today.addDays(3), QTime(7, 0)));
    const QList<SocialPost> visible{evening, morning, created, lastYear, failed};

    struct Case { const char *filter; int count; QStringList order; };
    // Groups run from the oldest day on, and posts within a group by time, so morning precedes
    // evening although the input has them the other way round.
    const Case cases[] = {
        {"all", 5, {u"old"_s, u"morning"_s, u"evening"_s, u"created"_s, u"failed"_s}},
        {"scheduled", 1, {u"evening"_s}},
        {"published", 1, {u"old"_s}},
        {"draft", 2, {u"morning"_s, u"created"_s}},
        {"failed", 5, {u"old"_s, u"morning"_s, u"evening"_s, u"created"_s, u"failed"_s}},   // unknown keeps all
    };
    for (const Case &c : cases) {
        const QString filter = QString::fromLatin1(c.filter);
        EXPECT_EQ(statusFilterCount(visible, filter), c.count) << c.filter;
        QStringList order;
        for (const AgendaGroup &group : agendaGroups(visible, filter)) {
            for (const SocialPost &p : group.posts)
                order.append(p.id);
        }
        EXPECT_EQ(order, c.order) << c.filter;
    }
    const QList<AgendaGroup> groups = agendaGroups(visible, u"all"_s);
    // Five posts make four groups, since morning and evening share March 8. The oldest group is
    // May 2, when that post was published, not May 1, when it was created.
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].date, QDate(2028, 5, 2));
    EXPECT_EQ(groups[1].date, today);
    EXPECT_EQ(groups[1].posts.size(), 2);

    // Only today and tomorrow get a word of their own; yesterday shows its weekday. Tomorrow must
    // also hold over the year's end, from December 31 to January 1.
    EXPECT_EQ(agendaGroupTitle(today, today), u"Today · Mar 8"_s);
    EXPECT_EQ(agendaGroupTitle(today.addDays(1), today), u"Tomorrow · Mar 9"_s);
    EXPECT_EQ(agendaGroupTitle(today.addDays(-1), today), u"Wednesday, Mar 7"_s);
    EXPECT_EQ(agendaGroupTitle(QDate(2029, 1, 1), QDate(2028, 12, 31)), u"Tomorrow · Jan 1"_s);

    // A draft with a scheduled time is still a draft, as drafts() goes by the status alone. It
    // also keeps the input order: the April 1 draft stays ahead of the March 8 one.
    SocialPost scheduledDraft = post(u"sd"_s, PostStatus::draft, local(2029, 1, 1));
    scheduledDraft.scheduledAt = local(2029, 4, 1, 10, 0);
    const QList<SocialPost> onlyDrafts = drafts({evening, scheduledDraft, failed, morning}).toList();
    ASSERT_EQ(onlyDrafts.size(), 2);
    EXPECT_EQ(onlyDrafts[0].id, u"sd"_s);
    EXPECT_EQ(onlyDrafts[1].id, u"morning"_s);
}

