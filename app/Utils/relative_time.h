#pragma once

class QDateTime;
class QString;

// How long ago a time was, in the short form lists and menus write beside an entry. `now` is
// passed in so that a test can fix it.
namespace relative_time {

// The prompt menus begin their line with it ("Just now"); the other lists write it in lower case.
enum class JustNow { lowerCase, capitalised };

// "just now" under a minute (a time ahead of `now` too: a clock a little fast), then whole units
// cut towards zero: "5m ago", "3h ago", "2d ago", the days without limit.
QString shortAgo(const QDateTime &then, const QDateTime &now, JustNow justNow = JustNow::lowerCase);

// Whether the time lies less than a week before `now` (or after it); lists that show the date of
// older entries ask this before shortAgo.
bool withinWeek(const QDateTime &then, const QDateTime &now);

} // namespace relative_time
