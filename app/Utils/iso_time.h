#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

// ISO-8601 times as the backend and the records exchange them.
//
// Reading accepts a date ("2025-03-04"), optionally followed by "T" or a blank and a time of day
// ("09:30", "09:30:15", "09:30:15.123456"), optionally followed by "Z" or a numeric offset
// ("+02:00", "+0200", "+02"). A time with a zone comes back as UTC; one without as local time.
// A date or time that does not exist (month 13, 25 o'clock) does not parse.
//
// Precision: QDateTime holds milliseconds, so digits below the millisecond are dropped on reading
// (truncated, never rounded up). No record depends on them, so none keeps them, and writing
// therefore always gives exactly three fraction digits.
namespace iso_time {

std::optional<QDateTime> parse(QStringView text);

// yyyy-MM-ddTHH:mm:ss.zzz, with "Z" for a UTC time and no zone for a local time. The form has no
// room for an offset, so a time held with an offset or a named zone is written as UTC.
QString format(const QDateTime &time);

// The time converted to UTC, then written as above (always ends in "Z").
// Both give the empty text for an invalid time.
QString formatUtc(const QDateTime &time);

} // namespace iso_time
