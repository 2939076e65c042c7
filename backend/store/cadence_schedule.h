#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace backend::cadence_schedule {

// The four pillars a cadence rotates through when it names none, week 1 to week 4.
const QStringList &defaultPillars();

// The cadence's own time zone ("UTC" when missing or unknown).
QTimeZone zoneOf(const QJsonObject &cadence);

// The first posting time of the cadence strictly after `after`, in UTC, by its cadence type,
// weekdays (1 Monday .. 7 Sunday; a daily cadence posts on its listed days), day of month,
// hour and minute in its own zone. A fortnightly cadence posts in the weeks of even distance
// from the week of its first slot after it was created. None when the schedule can never fire
// (no weekdays).
std::optional<QDateTime> nextRunAfter(const QJsonObject &cadence, const QDateTime &after);

// The next run that the stored cadence advertises: none while inactive, and not before a
// pause ends.
std::optional<QDateTime> nextRun(const QJsonObject &cadence, const QDateTime &now);

// Reads a time the app sent: with a zone as that instant, without one in the cadence's zone.
// None for text that is no ISO-8601 time.
std::optional<QDateTime> readTime(const QString &text, const QTimeZone &zone);

} // namespace backend::cadence_schedule
