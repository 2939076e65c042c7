/*
 * Checks the calculation of a recurring template's next run from its cadence type, days, time,
 * time zone and a given moment. The main test is a table: cadenceOf turns a row into a template,
 * and the result is compared with the expected instant. The other tests look at the zone the
 * result carries, with its fallback to local time, and at the helpers that recognise backend ids
 * and build storage keys. Moments are passed in, so the outcome doesn't depend on the day the
 * tests run.
 */
#include "Services/Api/recurring_template_service.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QDateTime utc(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// Lets a row state its expected time as the wall clock shows it there: 9:00 in New York on 2 March
// is 14:00 UTC.
QDateTime in(const char *zone, int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(zone));
}

struct Case {
    const char *name;
    CadenceType type;
    // Days run from 1 for Monday to 7 for Sunday; 0, 8 and 9 serve as invalid ones. An empty list
    // and a list without a valid day differ for a weekly cadence: empty means Monday at the set
    // time, while {0} gives now plus seven days at now's own time, 12:00 and not 9:00. A daily
    // cadence treats both as every day.
    QList<int> days;
    int hour;
    int minute;
    QString zone;
    QDateTime now;
    QDateTime expected;
    // Matters to the monthly rows. The biweekly rows write 1 here just to reach the fields after
    // it. Day 31 is held to the 28th.
    int dayOfMonth = 1;
    // Biweekly rows count fortnights from this run. After 16 February the next is 2 March at 9:00,
    // already past at 10:00, so 16 March is due. From 28 January the steps are 11 February, 25
    // February and 11 March, the first still ahead on 2 March.
    std::optional<QDateTime> lastRunAt = std::nullopt;
    // Without a last run the creation time sets the fortnight. Made on 23 February before that
    // Monday's slot, the cadence skips 2 March and runs on 9 March. Made on Friday 6 March, after
    // its Monday and Wednesday, it starts on 9 March without skipping a week.
    QDateTime createdAt = {};
};

RecurringTemplate cadenceOf(const Case &c)
{
    RecurringTemplate cadence;
    cadence.cadenceType = c.type;
    cadence.daysOfWeek = c.days;
    cadence.hour = c.hour;
    cadence.minute = c.minute;
    cadence.timezone = c.zone;
    cadence.dayOfMonth = c.dayOfMonth;
    cadence.lastRunAt = c.lastRunAt;
    // A row that gives no creation time counts as created at its own now.
    cadence.createdAt = c.createdAt.isValid() ? c.createdAt : c.now;
    return cadence;
}

} // namespace

// 2026-03-02 is a Monday. Europe/Berlin springs forward on 2026-03-29, New York on 2026-03-08.
TEST(CadenceNextRun, AcrossTypesAndZones)
{
    // The first two rows enclose the margin: a slot 4 minutes ahead is too close and moves a week,
    // one 6 minutes ahead is kept. The clock change rows show that the wall time stays at 9:00
    // while the instant shifts: in Berlin it is 7:00 UTC on 29 March instead of 8:00 the day
    // before, in New York 13:00 UTC on 8 March instead of 14:00.
    const Case cases[] = {
        {"weekly slot inside the margin moves a week", CadenceType::weekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 8, 56), utc(2026, 3, 9, 9, 0)},
        {"weekly slot beyond the margin is today", CadenceType::weekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 8, 54), utc(2026, 3, 2, 9, 0)},
        {"weekly empty days means Monday", CadenceType::weekly, {}, 9, 0, u"UTC"_s,
         utc(2026, 3, 3, 9, 0), utc(2026, 3, 9, 9, 0)},
        {"weekly in Berlin", CadenceType::weekly, {1}, 9, 0, u"Europe/Berlin"_s,
         utc(2026, 3, 2, 7, 0), in("Europe/Berlin", 2026, 3, 2, 9, 0)},
        {"weekly in New York, still Sunday there", CadenceType::weekly, {1, 3}, 9, 0, u"America/New_York"_s,
         utc(2026, 3, 2, 3, 0), in("America/New_York", 2026, 3, 2, 9, 0)},
        {"weekly in Kolkata, already Tuesday there", CadenceType::weekly, {2}, 9, 0, u"Asia/Kolkata"_s,
         utc(2026, 3, 2, 23, 0), in("Asia/Kolkata", 2026, 3, 3, 9, 0)},
        {"weekly without a valid day is a week on", CadenceType::weekly, {0}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 12, 0), utc(2026, 3, 9, 12, 0)},
        {"weekly on the Berlin spring-forward Sunday", CadenceType::weekly, {7}, 9, 0, u"Europe/Berlin"_s,
         utc(2026, 3, 28, 12, 0), utc(2026, 3, 29, 7, 0)},
        {"daily across the New York clock change", CadenceType::daily, {}, 9, 0, u"America/New_York"_s,
         utc(2026, 3, 7, 15, 0), utc(2026, 3, 8, 13, 0)},
        {"daily without days runs tomorrow", CadenceType::daily, {}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 10, 0), utc(2026, 3, 3, 9, 0)},
        {"daily on weekdays skips the weekend", CadenceType::daily, {1, 2, 3, 4, 5}, 9, 0, u"UTC"_s,
         utc(2026, 3, 6, 12, 0), utc(2026, 3, 9, 9, 0)},
        {"daily on listed days takes today when ahead", CadenceType::daily, {5}, 18, 30, u"UTC"_s,
         utc(2026, 3, 6, 12, 0), utc(2026, 3, 6, 18, 30)},
        {"daily with only invalid days runs every day", CadenceType::daily, {0, 9}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 10, 0), utc(2026, 3, 3, 9, 0)},
        {"monthly day 31 runs on the 28th", CadenceType::monthly, {}, 10, 0, u"UTC"_s,
         utc(2026, 3, 2, 12, 0), utc(2026, 3, 28, 10, 0), 31},
        {"monthly after the day in December is next January", CadenceType::monthly, {}, 10, 0, u"UTC"_s,
         utc(2026, 12, 20, 12, 0), utc(2027, 1, 15, 10, 0), 15},
        {"monthly in Kolkata", CadenceType::monthly, {}, 9, 30, u"Asia/Kolkata"_s,
         utc(2026, 3, 2, 12, 0), in("Asia/Kolkata", 2026, 4, 2, 9, 30), 2},
        {"biweekly keeps its fortnight after a run two weeks ago", CadenceType::biweekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 10, 0), utc(2026, 3, 16, 9, 0), 1, utc(2026, 2, 16, 9, 0)},
        {"biweekly two weeks after the last run", CadenceType::biweekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 2, 25, 10, 0), utc(2026, 3, 9, 9, 0), 1, utc(2026, 2, 23, 9, 0)},
        {"biweekly catches up after missed fortnights", CadenceType::biweekly, {3}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 10, 0), utc(2026, 3, 11, 9, 0), 1, utc(2026, 1, 28, 9, 0)},
        {"biweekly before any run counts from the creation week", CadenceType::biweekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 8, 0), utc(2026, 3, 9, 9, 0), 1, std::nullopt, utc(2026, 2, 23, 7, 0)},
        {"biweekly first slot in the creation week", CadenceType::biweekly, {5}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 8, 0), utc(2026, 3, 6, 9, 0), 1, std::nullopt, utc(2026, 3, 2, 7, 0)},
        {"biweekly made after its weekday's slot starts the next week", CadenceType::biweekly, {1, 3}, 9, 0, u"UTC"_s,
         utc(2026, 3, 6, 10, 0), utc(2026, 3, 9, 9, 0), 1, std::nullopt, utc(2026, 3, 6, 10, 0)},
        {"biweekly made on its weekday after the slot starts a week on", CadenceType::biweekly, {1}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 10, 0), utc(2026, 3, 9, 9, 0), 1, std::nullopt, utc(2026, 3, 2, 9, 30)},
        {"biweekly in New York counts days there", CadenceType::biweekly, {1}, 9, 0, u"America/New_York"_s,
         utc(2026, 3, 2, 3, 0), in("America/New_York", 2026, 3, 2, 9, 0), 1,
         in("America/New_York", 2026, 2, 16, 9, 0)},
        {"biweekly without a valid weekday is a fortnight on", CadenceType::biweekly, {8}, 9, 0, u"UTC"_s,
         utc(2026, 3, 2, 12, 0), utc(2026, 3, 16, 12, 0)},
    };
    for (const auto &c : cases) {
        const QDateTime next = RecurringTemplateService::computeNextRun(cadenceOf(c), c.now);
        // Comparing in UTC settles the instant alone; which zone the result carries is left to the
        // next test.
        EXPECT_EQ(next.toUTC(), c.expected.toUTC())
            << c.name << ": got " << next.toString(Qt::ISODate).toStdString();
    }
}

TEST(CadenceNextRun, ResultIsInTheCadenceZoneOrLocal)
{
    RecurringTemplate cadence;
    cadence.daysOfWeek = {1};
    cadence.hour = 9;
    cadence.timezone = u"Asia/Kolkata"_s;
    // Noon UTC on Sunday is 17:30 in Kolkata, so the next slot is Monday at 9:00 there.
    const QDateTime next = RecurringTemplateService::computeNextRun(cadence, utc(2026, 3, 1, 12, 0));
    EXPECT_EQ(next.timeZone().id(), QByteArray("Asia/Kolkata"));
    EXPECT_EQ(next.time(), QTime(9, 0));

    // Empty or unknown zones fall back to the machine's local time.
    for (const QString &zone : {QString(), u"Mars/Olympus_Mons"_s}) {
        cadence.timezone = zone;
        // Now is built in local time too, an hour before the slot, so the same day is expected
        // whatever zone the machine is set to.
        const QDateTime now(QDate(2026, 3, 2), QTime(8, 0), Qt::LocalTime);
        const QDateTime local = RecurringTemplateService::computeNextRun(cadence, now);
        EXPECT_EQ(local, QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime)) << zone.toStdString();
        EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    }
}

TEST(CadenceNextRun, BackendIds)
{
    EXPECT_TRUE(RecurringTemplateService::isBackendId(u"11111111-2222-3333-4444-555555555555"_s));
    // Cut to 31 characters this is "1767225600000_monday-motivation", which has a hyphen but is
    // shorter than a 36-character id. The next one is 38 characters long and has no hyphen.
    // Neither a hyphen nor enough length makes a backend id by itself.
    EXPECT_FALSE(RecurringTemplateService::isBackendId(u"1767225600000_monday-motivation-and-focus"_s.left(31)));
    EXPECT_FALSE(RecurringTemplateService::isBackendId(u"1767225600000_mondaymotivationandfocus"_s));
    // The workspace id ends the key, so two workspaces get different keys.
    EXPECT_EQ(RecurringTemplateService::_key(u"w-1"_s), u"vantrel_recurring_templates_w-1"_s);
}
