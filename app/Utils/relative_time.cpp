/*
 * Takes the whole seconds between two times and words them in the largest unit that fits. The
 * checks run from small to large, each relying on the earlier returns: 3599 seconds give "59m
 * ago", 3600 give "1h ago".
 */
#include "Utils/relative_time.h"

#include <QDateTime>
#include <QString>

using namespace Qt::StringLiterals;

namespace relative_time {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kWeek = 7 * kDay;

} // namespace

QString shortAgo(const QDateTime &then, const QDateTime &now, JustNow justNow)
{
    const qint64 seconds = then.secsTo(now);
    if (seconds < kMinute)
        return justNow == JustNow::capitalised ? u"Just now"_s : u"just now"_s;
    if (seconds < kHour)
        return QString::number(seconds / kMinute) + u"m ago"_s;
    if (seconds < kDay)
        return QString::number(seconds / kHour) + u"h ago"_s;
    return QString::number(seconds / kDay) + u"d ago"_s;
}

bool withinWeek(const QDateTime &then, const QDateTime &now)
{
    // Exactly seven days, 604800 seconds, is no longer within the week.
    return then.secsTo(now) < kWeek;
}

} // namespace relative_time
