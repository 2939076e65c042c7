/*
 * Converts between ISO time texts and QDateTime. parse() matches the whole text against one
 * pattern, validates date and clock separately, and applies the zone last. Both writers end in
 * formatFields(), which prints the fields as they stand, so any conversion to UTC has to come
 * before it.
 */
#include "Utils/iso_time.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace iso_time {

namespace {

// date, then optionally [T or blank] HH[:MM[:SS[.fraction]]], then optionally Z or ±HH[[:]MM].
const QRegularExpression &isoPattern()
{
    // Groups 1 to 3 hold the date, 4 to 7 the clock with its fraction, 8 the Z and 9 to 11 the
    // offset. The zone sits inside the time part, so a date followed directly by Z does not match.
    static const QRegularExpression pattern(
        uR"(^(\d{4})-(\d{2})-(\d{2}))"
        uR"((?:[T ](\d{2})(?::(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?)"
        uR"((?:(Z|z)|([+-])(\d{2})(?::?(\d{2}))?)?)?$)"_s);
    return pattern;
}

int capturedInt(const QRegularExpressionMatch &match, int group)
{
    // A part left out counts as 0: "2025-03-04T09" reads as 09:00:00, and a bare date as midnight.
    return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
}

QString formatFields(const QDateTime &time, bool utc)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QString text = u"%1-%2-%3T%4:%5:%6.%7"_s.arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'))
                       .arg(clock.hour(), 2, 10, QLatin1Char('0'))
                       .arg(clock.minute(), 2, 10, QLatin1Char('0'))
                       .arg(clock.second(), 2, 10, QLatin1Char('0'))
                       .arg(clock.msec(), 3, 10, QLatin1Char('0'));
    if (utc)
        text += QLatin1Char('Z');
    return text;
}

} // namespace

std::optional<QDateTime> parse(QStringView text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(capturedInt(match, 1), capturedInt(match, 2), capturedInt(match, 3));
    if (!date.isValid())
        return std::nullopt;

    // The fraction counts in milliseconds; further digits are dropped.
    int msec = 0;
    // Padded on the right before the cut, since the digits are decimal places: "5" becomes 500 ms,
    // "123456" becomes 123.
    if (const QStringView fraction = match.capturedView(7); !fraction.isEmpty())
        msec = QString(fraction.left(3).toString() + u"00"_s).left(3).toInt();
    const QTime clock(capturedInt(match, 4), capturedInt(match, 5), capturedInt(match, 6), msec);
    if (!clock.isValid())
        return std::nullopt;

    const bool zulu = match.hasCaptured(8);
    const bool offset = match.hasCaptured(9);
    if (!zulu && !offset) {
        QDateTime local(date, clock, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return local;
    }

    QDateTime utc(date, clock, Qt::UTC);
    if (offset) {
        const int hours = capturedInt(match, 10);
        const int minutes = capturedInt(match, 11);
        // The pattern admits two digits of any value, so an offset such as +25:00 is turned down
        // here.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The offset +02:30 gives 9000 seconds. addSecs() carries over midnight, so 23:00-02:00
        // lands on 01:00 of the next day.
        const int seconds = (hours * 60 + minutes) * 60;
        // 09:30+02:00 is 07:30 UTC.
        utc = utc.addSecs(match.capturedView(9) == u"+" ? -seconds : seconds);
    }
    return utc;
}

QString format(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    switch (time.timeSpec()) {
    case Qt::LocalTime:
        return formatFields(time, false);
    case Qt::UTC:
        return formatFields(time, true);
    // Times with a fixed offset or a named zone come here and are converted first.
    default:
        return formatUtc(time);
    }
}

QString formatUtc(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    return formatFields(time.toUTC(), true);
}

} // namespace iso_time
