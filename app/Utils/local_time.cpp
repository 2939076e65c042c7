/*
 * Parses a backend time, decides from the text itself whether it carried a zone, and moves it to
 * local time for display. The text form of display() goes through fromBackend() and then shares
 * the formatting of the QDateTime form.
 */
#include "Utils/local_time.h"

#include "Utils/iso_time.h"

#include <QLocale>
#include <QTimeZone>

namespace local_time {

namespace {

bool hasZone(QStringView text)
{
    // A zone is a trailing "Z" or a sign after the time of day (the date's own "-" come first).
    const qsizetype timeStart = text.indexOf(u'T') >= 0 ? text.indexOf(u'T') : text.indexOf(u' ');
    // Text with a date alone has no zone, and its hyphens must not be taken for an offset.
    if (timeStart < 0)
        return false;
    const QStringView time = text.mid(timeStart);
    return time.endsWith(u'Z') || time.endsWith(u'z') || time.contains(u'+') || time.contains(u'-');
}

} // namespace

std::optional<QDateTime> fromBackend(QStringView text)
{
    // A blank in front would be found as the start of the time in hasZone(), and the date's
    // hyphens would then count as a sign.
    const QStringView trimmed = text.trimmed();
    std::optional<QDateTime> parsed = iso_time::parse(trimmed);
    if (!parsed)
        return std::nullopt;
    // The clock reading is kept and only labelled UTC: 10:00 without a zone becomes 10:00 UTC,
    // which shows as 12:00 at UTC+2.
    if (!hasZone(trimmed))
        parsed = QDateTime(parsed->date(), parsed->time(), QTimeZone::utc());
    return parsed->toLocalTime();
}

QString display(QStringView backendText, QStringView pattern, const QString &fallback)
{
    const std::optional<QDateTime> time = fromBackend(backendText);
    return time ? display(*time, pattern) : fallback;
}

QString display(const QDateTime &time, QStringView pattern)
{
    // The C locale keeps month names and AM/PM in English whatever the user's locale.
    return QLocale::c().toString(time.toLocalTime(), pattern);
}

} // namespace local_time
