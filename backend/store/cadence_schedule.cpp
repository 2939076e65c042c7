/*
 * Works out when a cadence posts next by walking calendar days in its own time zone, building the
 * slot on each day that fits and giving the first one later than the asked time. nextRun puts the
 * active flag and the pause in front of nextRunAfter. Nothing is kept between calls: the result
 * depends on the cadence's JSON and the times passed in, and missing fields take defaults such as
 * weekly at 09:00 UTC.
 */
#include "store/cadence_schedule.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend::cadence_schedule {

namespace {

// Far enough to reach the next month's day and a fortnight's second week.
constexpr int searchDays = 70;

// The listed weekdays; none listed reads as Monday, and for a daily cadence as every day.
QSet<int> weekdaysOf(const QJsonObject &cadence)
{
    // The defaults apply when the value is missing or no array. An empty array gives an empty set,
    // which no weekday matches. An entry that is no number becomes 0, which matches none either,
    // as weekdays run from 1 to 7.
    const auto value = cadence.value(u"days_of_week"_s);
    if (!value.isArray())
        return cadence.value(u"cadence_type"_s).toString() == u"daily"_s ? QSet<int>{1, 2, 3, 4, 5, 6, 7} : QSet<int>{1};
    QSet<int> days;
    for (const auto &day : value.toArray())
        days.insert(int(day.toDouble()));
    return days;
}

// A Wednesday is day 3 and goes back 2 days; a Sunday is day 7 and goes back 6, to the Monday
// before it.
QDate mondayOf(const QDate &date)
{
    return date.addDays(1 - date.dayOfWeek());
}

// Whether the date is one of the cadence's days, for a fortnightly cadence in any week.
bool onListedDay(const QJsonObject &cadence, const QDate &date, const QSet<int> &days)
{
    const auto type = cadence.value(u"cadence_type"_s).toString(u"weekly"_s);
    if (type == u"monthly"_s) {
        const int wanted = std::clamp(cadence.value(u"day_of_month"_s).toInt(1), 1, 31);
        // A day past the month's end moves to its last day, so 31 posts on the 30th in a month of
        // 30 days instead of skipping it.
        return date.day() == std::min(wanted, date.daysInMonth());
    }
    return days.contains(date.dayOfWeek());
}

// The Monday of a fortnightly cadence's first week: the week of its first slot after it was
// made, so a cadence made late in a week starts with the next one.
QDate fortnightAnchor(const QJsonObject &cadence, const QDateTime &created, const QTimeZone &zone, const QTime &at,
                      const QSet<int> &days)
{
    const QDate made = created.toTimeZone(zone).date();
    for (int offset = 0; offset < 7; ++offset) {
        const QDate date = made.addDays(offset);
        // The time counts as well as the day. For Monday and Wednesday slots at 09:00 and a
        // cadence made on Wednesday at 10:00, offset 0 is too early and offset 5 gives the next
        // Monday, which becomes the anchor.
        if (onListedDay(cadence, date, days) && QDateTime(date, at, zone) > created)
            return mondayOf(date);
    }
    return mondayOf(made);
}

bool firesOn(const QJsonObject &cadence, const QDate &date, const QDate &anchor, const QSet<int> &days)
{
    if (!onListedDay(cadence, date, days))
        return false;
    if (cadence.value(u"cadence_type"_s).toString() != u"biweekly"_s)
        return true;
    // Both dates are Mondays, so the division leaves no remainder. Weeks 0, 2 and 4 from the
    // anchor post, 1 and 3 do not; weeks before the anchor follow the same rule, since -1 % 2 is
    // -1 and not 0.
    const qint64 weeks = anchor.daysTo(mondayOf(date)) / 7;
    return weeks % 2 == 0;
}

} // namespace

const QStringList &defaultPillars()
{
    static const QStringList pillars = {
        u"Actionable Framework & Tactical How-To"_s,
        u"Real-World Teardown or Honest Failure Lesson"_s,
        u"Contrarian Hot Take & Industry Myth-Busting"_s,
        u"Curated Stack of High-Value Tools & Resources"_s,
    };
    return pillars;
}

QTimeZone zoneOf(const QJsonObject &cadence)
{
    const auto id = cadence.value(u"timezone"_s).toString(u"UTC"_s).toUtf8();
    const QTimeZone zone(id);
    return zone.isValid() ? zone : QTimeZone::utc();
}

std::optional<QDateTime> nextRunAfter(const QJsonObject &cadence, const QDateTime &after)
{
    const auto zone = zoneOf(cadence);
    const auto days = weekdaysOf(cadence);
    // Values out of range are clamped, so an hour of 25 posts at 23 and the QTime is valid.
    const QTime at(std::clamp(cadence.value(u"hour"_s).toInt(9), 0, 23),
                   std::clamp(cadence.value(u"minute"_s).toInt(0), 0, 59));
    // The day is taken in the cadence's zone, since late evening in UTC can already be the next
    // day there.
    const QDate start = after.toTimeZone(zone).date();
    const auto created = QDateTime::fromString(cadence.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
    // Without a readable creation time, the fortnight is counted from the week of `after`.
    const QDate anchor = created.isValid() ? fortnightAnchor(cadence, created, zone, at, days) : mondayOf(start);
    for (int offset = 0; offset <= searchDays; ++offset) {
        const QDate date = start.addDays(offset);
        if (!firesOn(cadence, date, anchor, days))
            continue;
        const QDateTime candidate(date, at, zone);
        // The comparison is strict, so passing a slot back in gives the one after it.
        // CadenceStore::nextOpenRun steps through the schedule this way.
        if (candidate.isValid() && candidate > after)
            return candidate.toUTC();
    }
    return std::nullopt;
}

std::optional<QDateTime> nextRun(const QJsonObject &cadence, const QDateTime &now)
{
    if (!cadence.value(u"is_active"_s).toBool(true))
        return std::nullopt;
    QDateTime from = now;
    const auto paused = readTime(cadence.value(u"paused_until"_s).toString(), QTimeZone::utc());
    // A pause that has already ended changes nothing. A running one moves the start to its end,
    // and a slot at that very moment is passed over, because nextRunAfter looks strictly later.
    if (paused && *paused > from)
        from = *paused;
    return nextRunAfter(cadence, from);
}

std::optional<QDateTime> readTime(const QString &text, const QTimeZone &zone)
{
    if (text.isEmpty())
        return std::nullopt;
    auto time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    // Text without an offset parses as local time of the machine, so its date and clock time are
    // placed in the given zone instead. 09:00 in a zone two hours ahead of UTC becomes 07:00 UTC;
    // text with its own offset skips this step.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), zone);
    return time.isValid() ? std::optional(time.toUTC()) : std::nullopt;
}

} // namespace backend::cadence_schedule
