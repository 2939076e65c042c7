/*
 * Turns weekly posting slots into concrete upcoming dates. The slots come from the backend's
 * engagement history when that yields at least one suggestion, otherwise from fixed tables chosen
 * by platform name. Both routes build their entries in suggestionAt, which finds the slot's next
 * date and labels it, and both end in soonestFirst, which orders by date and cuts to the wanted
 * count. One value of now is passed through the whole calculation, so dates and day labels are
 * measured from the same moment.
 */
#include "Services/Api/optimal_posting_time_service.h"

#include "Services/Api/api_service.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A slot of today that starts within this lead is put off by a week: at 8:45 on a Tuesday, the
// Tuesday 9:00 slot becomes next Tuesday's.
constexpr qint64 minimumLeadSeconds = 20 * 60;

// The date and time in the same zone or spec as now.
QDateTime sameZone(const QDateTime &now, const QDate &date, const QTime &time)
{
    // Starting from a copy keeps the zone of now; a QDateTime made from the date and time alone
    // would be in local time.
    QDateTime result = now;
    result.setDate(date);
    result.setTime(time);
    return result;
}

// A weekly time. The weekday counts from 1 for Monday to 7 for Sunday, as QDate::dayOfWeek does,
// so the two can be compared directly.
struct Slot {
    int weekday = 1;
    int hour = 0;
    int minute = 0;
    const char16_t *reason = u"";
};

const QList<Slot> &linkedInSlots()
{
    // The first row is Tuesday at 9:00. Rows need no particular order, since benchmarkSuggestions
    // sorts them by their next date.
    static const QList<Slot> table{{2, 9, 0, u"Peak LinkedIn morning reading window"},
                                   {3, 13, 0, u"High LinkedIn midday engagement"},
                                   {4, 10, 0, u"Strong B2B audience active hours"},
                                   {2, 17, 0, u"End-of-workday catchup window"}};
    return table;
}

const QList<Slot> &xSlots()
{
    static const QList<Slot> table{{3, 12, 0, u"Peak lunch hour scrolling window"},
                                   {4, 9, 0, u"Morning industry discussions"},
                                   {5, 17, 0, u"High evening retweet velocity"},
                                   {1, 13, 0, u"Start-of-week news cycle reach"}};
    return table;
}

const QList<Slot> &instagramSlots()
{
    static const QList<Slot> table{{3, 11, 0, u"High Instagram discoverability slot"},
                                   {5, 19, 0, u"Peak Friday evening feed activity"},
                                   {4, 14, 0, u"Afternoon engagement surge"},
                                   {6, 10, 30, u"Weekend morning leisure browsing"}};
    return table;
}

const QList<Slot> &youTubeSlots()
{
    static const QList<Slot> table{{4, 15, 0, u"Optimal time for video indexing"},
                                   {5, 16, 0, u"Weekend kickoff video peak"},
                                   {6, 11, 0, u"Saturday morning audience surge"}};
    return table;
}

const QList<Slot> &generalSlots()
{
    static const QList<Slot> table{{2, 9, 0, u"Optimal mid-morning attention window"},
                                   {3, 13, 0, u"Midday peak interaction hour"},
                                   {4, 11, 0, u"High conversion audience window"},
                                   {5, 15, 0, u"Afternoon content consumption"}};
    return table;
}

// "x" counts only as a word of its own ("X", "x_thread", "X / Twitter"), so names that merely
// contain the letter ("Xing", "tiktok", "max reach") keep their own benchmarks.
bool isX(const QString &lower)
{
    // The underscore is not in the excluded set, so it ends a word and "x_thread" matches, which a
    // plain \b would not allow. The pattern knows only small letters and relies on the caller to
    // lower the case.
    static const QRegularExpression xWord(u"(^|[^a-z0-9])x($|[^a-z0-9])"_s);
    return lower.contains(u"twitter"_s) || xWord.match(lower).hasMatch();
}

const QList<Slot> &slotsFor(const QString &platform)
{
    // The first match wins, so a name that holds both "linkedin" and "twitter" gets the LinkedIn
    // table. An unknown or empty name gets the general one.
    const QString lower = platform.toLower();
    if (lower.contains(u"linkedin"_s))
        return linkedInSlots();
    if (isX(lower))
        return xSlots();
    if (lower.contains(u"instagram"_s))
        return instagramSlots();
    if (lower.contains(u"youtube"_s))
        return youTubeSlots();
    return generalSlots();
}

OptimalTimeSuggestion suggestionAt(const QDateTime &now, int weekday, int hour, int minute, const QString &reason,
                                   bool dataDriven)
{
    OptimalTimeSuggestion suggestion;
    // The date has to be set first, because both labels are read from it.
    suggestion.dateTime = OptimalPostingTimeService::_calculateNextOccurrence(now, weekday, hour, minute);
    suggestion.dayLabel = OptimalPostingTimeService::_formatDayLabel(suggestion.dateTime, now);
    suggestion.timeLabel = QLocale().toString(suggestion.dateTime.time(), u"h:mm AP"_s);
    suggestion.reason = reason;
    suggestion.isDataDriven = dataDriven;
    return suggestion;
}

QList<OptimalTimeSuggestion> soonestFirst(QList<OptimalTimeSuggestion> suggestions, int count)
{
    // Stable, so suggestions for the same moment keep the order they came in.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const auto &a, const auto &b) { return a.dateTime < b.dateTime; });
    // A negative count is treated as zero and gives an empty list.
    if (count < 0)
        count = 0;
    if (suggestions.size() > count)
        suggestions.resize(count);
    return suggestions;
}

// A number of the slot, its default when absent or null; anything else is unusable.
double numberOf(const QJsonObject &slot, const QString &key, double fallback)
{
    const QJsonValue value = slot.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    // Throwing gives up the whole history and not just this slot: one malformed number means no
    // suggestion is taken from the answer.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw AppError(u"The best-times slot holds a %1 that is not a number."_s.arg(key));
    return value.toDouble();
}

// The suggestions from the workspace's history; empty when the backend has too little of it.
QList<OptimalTimeSuggestion> fromHistory(const QJsonObject &answer, const QDateTime &now, int count)
{
    // A missing flag, or one that is not a boolean, reads as false.
    if (answer.value(u"has_enough_data"_s).toBool(false) != true)
        return {};
    const QJsonValue slotsValue = answer.value(u"slots"_s);
    if (!slotsValue.isArray())
        return {};
    struct Ranked {
        QJsonObject slot;
        double engagement = 0;
    };
    QList<Ranked> ranked;
    for (const auto &element : slotsValue.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject slot = element.toObject();
        ranked.append(Ranked{slot, numberOf(slot, u"avg_engagement"_s, 0)});
    }
    if (ranked.isEmpty())
        return {};
    // Best engagement first. The later sort by date is stable, so this order decides between slots
    // that fall on the same moment.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked &a, const Ranked &b) { return a.engagement > b.engagement; });
    QList<OptimalTimeSuggestion> suggestions;
    for (const auto &entry : ranked) {
        // The answer counts weekdays from 0 and the calculation from 1: 0 becomes Monday (1) and 6
        // becomes Sunday (7). An absent weekday is taken as Monday, an absent time as 9:00.
        const int weekday = int(numberOf(entry.slot, u"weekday"_s, 0)) + 1;
        const int hour = int(numberOf(entry.slot, u"hour"_s, 9));
        const int minute = int(numberOf(entry.slot, u"minute"_s, 0));
        // An average of 3.26 is shown as "3.3 avg". Zero, which also stands for an absent average,
        // gets the text without a number.
        const QString reason = entry.engagement > 0
                                   ? u"Peak engagement (%1 avg) from your workspace history"_s.arg(
                                         QString::number(entry.engagement, 'f', 1))
                                   : u"Top performing slot from your published posts"_s;
        suggestions.append(suggestionAt(now, weekday, hour, minute, reason, true));
    }
    return soonestFirst(suggestions, count);
}

} // namespace

QString OptimalTimeSuggestion::fullLabel() const
{
    return QString(dayLabel + u" · "_s + timeLabel);
}

QDateTime OptimalPostingTimeService::_calculateNextOccurrence(const QDateTime &now, int weekday, int hour, int minute)
{
    // Clamping keeps the QTime valid: hour 24 becomes 23 and minute 75 becomes 59.
    const QTime at(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
    const QDate today = now.date();
    const QDateTime threshold = now.addSecs(minimumLeadSeconds);
    if (today.dayOfWeek() == weekday) {
        const QDateTime todaySlot = sameZone(now, today, at);
        if (todaySlot > threshold)
            return todaySlot;
    }
    // Offset 7 is needed for a slot of today that has passed or is too near: it lands on the same
    // weekday next week. From a Friday (5), a Tuesday slot (2) is found at offset 4.
    for (int offset = 1; offset <= 7; ++offset) {
        const QDate date = today.addDays(offset);
        if (date.dayOfWeek() == weekday)
            return sameZone(now, date, at);
    }
    return now.addDays(1);
}

QString OptimalPostingTimeService::_formatDayLabel(const QDateTime &occurrence, const QDateTime &now)
{
    // Calendar days are counted, not spans of 24 hours: from 23:30 to 9:00 the next morning is one
    // day, hence "Tomorrow".
    const qint64 days = now.date().daysTo(occurrence.date());
    if (days == 0)
        return u"Today"_s;
    if (days == 1)
        return u"Tomorrow"_s;
    return QLocale().toString(occurrence.date(), u"dddd, MMM d"_s);
}

QList<OptimalTimeSuggestion> OptimalPostingTimeService::benchmarkSuggestions(const QString &platform,
                                                                             const QDateTime &now)
{
    QList<OptimalTimeSuggestion> suggestions;
    for (const auto &slot : slotsFor(platform))
        suggestions.append(suggestionAt(now, slot.weekday, slot.hour, slot.minute, QString::fromUtf16(slot.reason), false));
    // Its own size as the count means that the list is sorted but not cut.
    return soonestFirst(suggestions, int(suggestions.size()));
}

QCoro::Task<QList<OptimalTimeSuggestion>> OptimalPostingTimeService::getOptimalSuggestions(int count, QString platform,
                                                                                           QString workspaceId)
{
    // The clock is read before the request goes out, so a slow answer does not shift the moment
    // the dates are counted from.
    auto suggestions = co_await getOptimalSuggestions(count, platform, workspaceId, QDateTime::currentDateTime());
    co_return suggestions;
}

QCoro::Task<QList<OptimalTimeSuggestion>> OptimalPostingTimeService::getOptimalSuggestions(int count, QString platform,
                                                                                           QString workspaceId,
                                                                                           QDateTime now)
{
    try {
        const QJsonObject answer = co_await ApiService::getBestPostingTimes(workspaceId);
        auto suggestions = fromHistory(answer, now, count);
        if (!suggestions.isEmpty())
            co_return suggestions;
    } catch (const std::exception &error) {
        qCDebug(lcNetwork).noquote() << "Best posting times unavailable:" << error.what();
    }
    // Reached after a caught failure and also when the history gave nothing, so the caller cannot
    // tell the two apart except by isDataDriven being false.
    co_return soonestFirst(benchmarkSuggestions(platform, now), count);
}
