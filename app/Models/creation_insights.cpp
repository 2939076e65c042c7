/*
 * Computes activity statistics from a list of creation records, keeping no state between calls.
 * computeMetricsFromRecords drives the rest: it counts by type, derives hours and streaks, and
 * then builds the weekly bars, the heatmap and the usage shares. That order matters, because the
 * velocity needs the hours, and the percentile and the heatmap need the current streak. The weekly
 * bars and the heatmap both start from countsPerDay, while the usage shares rely on usageGroupOf
 * to place each record in one group.
 */
#include "Models/creation_insights.h"

#include "Utils/iso_time.h"

#include <QHash>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

struct UsageGroup {
    const char16_t *key;
    const char16_t *label;
};

// The keys must match what usageGroupOf returns, since a group without a row here would vanish
// from the usage list. The row order also settles ties there.
constexpr UsageGroup usageGroups[] = {
    {u"video", u"FACELESS VIDEO & REELS"},
    {u"script", u"SCRIPTS & HOOK GENERATOR"},
    {u"image", u"AI IMAGES & THUMBNAILS"},
    {u"audio", u"TEXT TO SPEECH & AUDIO"},
    {u"publish", u"SOCIAL PUBLISHER"},
};

// A case-sensitive substring test, so callers pass lower-cased text and lower-case words. Parts of
// longer words match too: "post" is found in "poster".
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&text](const char16_t *word) { return text.contains(QString::fromUtf16(word)); });
}

QHash<QDate, int> countsPerDay(const QList<RealCreationRecord> &records)
{
    // Days without records get no entry; readers use value(), which gives 0 for them.
    QHash<QDate, int> counts;
    for (const auto &record : records)
        ++counts[record.day()];
    return counts;
}

} // namespace

QJsonObject WeeklyActivityItem::toJson() const
{
    return QJsonObject{{u"day"_s, day}, {u"count"_s, count}, {u"percentage"_s, percentage}};
}

QJsonObject HeatmapDayActivity::toJson() const
{
    return QJsonObject{{u"date"_s, iso_time::format(date)},
                       {u"count"_s, count},
                       {u"level"_s, level},
                       {u"isCurrentStreak"_s, isCurrentStreak}};
}

QJsonObject AppUsageItem::toJson() const
{
    return QJsonObject{{u"label"_s, label},
                       {u"count"_s, count},
                       {u"percentage"_s, percentage},
                       {u"iconKey"_s, iconKey}};
}

namespace creation_insights {

double roundToOneDecimal(double value)
{
    return QString::number(value, 'f', 1).toDouble();
}

int heatmapLevel(int count)
{
    if (count <= 0)
        return 0;
    if (count <= 2)
        return 1;
    if (count <= 5)
        return 2;
    if (count <= 8)
        return 3;
    return 4;
}

// With today the 10th and records on the 10th, 9th, 8th and 5th, the result is {3, 3}.
std::pair<int, int> calculateStreaks(const QList<QDateTime> &times, const QDate &today)
{
    if (times.isEmpty())
        return {0, 0};
    // Several records on one day count as a single day.
    QSet<QDate> days;
    for (const auto &time : times)
        days.insert(time.date());

    int current = 0;
    const QDate yesterday = today.addDays(-1);
    // A day still without a record does not break the streak: counting then starts from yesterday.
    // If both days are empty, the invalid date leaves the current streak at 0.
    const QDate anchor = days.contains(today) ? today : (days.contains(yesterday) ? yesterday : QDate());
    if (anchor.isValid()) {
        for (QDate day = anchor; days.contains(day); day = day.addDays(-1))
            ++current;
    }

    QList<QDate> ordered(days.begin(), days.end());
    // A set has no order, and the run count below compares neighbouring days.
    std::sort(ordered.begin(), ordered.end());
    int longest = 0;
    int run = 0;
    QDate previous;
    for (const QDate &day : ordered) {
        // Days 1, 2, 3, 7 and 8 give runs of 1, 2, 3, 1 and 2, so the longest is 3. The first day
        // has no valid predecessor and starts a run.
        run = (previous.isValid() && previous.daysTo(day) == 1) ? run + 1 : 1;
        longest = std::max(longest, run);
        previous = day;
    }
    return {current, std::max(longest, current)};
}

QList<WeeklyActivityItem> buildRealWeeklyActivity(const QList<RealCreationRecord> &records,
                                                  const QDate &today)
{
    const auto counts = countsPerDay(records);
    const QLocale locale;
    QList<WeeklyActivityItem> week;
    int largest = 0;
    // Goes from six days ago to today, so the oldest bar comes first; records outside these seven
    // days are ignored.
    for (int back = 6; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        WeeklyActivityItem item;
        item.day = locale.dayName(day.dayOfWeek(), QLocale::ShortFormat);
        item.count = counts.value(day);
        largest = std::max(largest, item.count);
        week.append(item);
    }
    // Needs a second pass because the largest count is known only after all seven days. Counts of
    // 2, 4 and 1 become 0.5, 1.0 and 0.25.
    for (auto &item : week)
        item.percentage = largest > 0 ? double(item.count) / largest : 0.0;
    return week;
}

QList<HeatmapDayActivity> buildRealHeatmap(const QList<RealCreationRecord> &records,
                                           int currentStreak, const QDate &today)
{
    // Weeks run Sunday to Saturday; Qt numbers Monday 1 through Sunday 7.
    const QDate weekStart = today.addDays(-(today.dayOfWeek() % 7));
    // 133 days are 19 full weeks, so the 140 cells start on a Sunday and end on the Saturday of
    // the current week. On a Wednesday the last three cells therefore lie in the future. Changing
    // heatmapDayCount means changing this offset too.
    const QDate first = weekStart.addDays(-133);
    const auto counts = countsPerDay(records);

    QSet<QDate> streakDays;
    if (currentStreak > 0) {
        // Follows the anchor rule of calculateStreaks, so the streak passed in must belong to the
        // same records and day. A streak of 3 with nothing today marks yesterday and the two days
        // before it.
        const QDate anchor = counts.value(today) > 0 ? today : today.addDays(-1);
        for (int i = 0; i < currentStreak; ++i)
            streakDays.insert(anchor.addDays(-i));
    }

    QList<HeatmapDayActivity> days;
    days.reserve(heatmapDayCount);
    for (int i = 0; i < heatmapDayCount; ++i) {
        const QDate day = first.addDays(i);
        HeatmapDayActivity cell;
        cell.date = QDateTime(day, QTime(0, 0));
        cell.count = counts.value(day);
        cell.level = heatmapLevel(cell.count);
        cell.isCurrentStreak = streakDays.contains(day);
        days.append(cell);
    }
    return days;
}

QString usageGroupOf(const RealCreationRecord &record)
{
    const QString type = record.assetType.toLower();
    const QString tool = record.tool.toLower();
    // The order of the tests decides when several match: a tool named "Image to Video" counts as
    // video. The tool name can also outrank the type, as an image made with an "Avatar" tool lands
    // here.
    if (type == u"video"_s || containsAny(tool, {u"video", u"avatar", u"reel", u"shorts"}))
        return u"video"_s;
    if (type == u"image"_s || containsAny(tool, {u"image", u"thumbnail", u"carousel"}))
        return u"image"_s;
    if (type == u"audio"_s || containsAny(tool, {u"audio", u"voice", u"tts", u"speech"}))
        return u"audio"_s;
    if (containsAny(tool, {u"publish", u"calendar", u"post"}))
        return u"publish"_s;
    // The fallback for whatever matched nothing above, including records with an empty tool and an
    // unknown type.
    return u"script"_s;
}

QList<AppUsageItem> buildRealAppUsage(const QList<RealCreationRecord> &records)
{
    if (records.isEmpty())
        return {};
    QHash<QString, int> counts;
    for (const auto &record : records)
        ++counts[usageGroupOf(record)];

    QList<AppUsageItem> usage;
    for (const auto &group : usageGroups) {
        const QString key = QString::fromUtf16(group.key);
        const int count = counts.value(key);
        if (count == 0)
            continue;
        AppUsageItem item;
        item.label = QString::fromUtf16(group.label);
        item.count = count;
        // The early return for an empty list keeps the divisor above zero. Each share is rounded
        // by itself, so the sum may miss 100: three equal groups give 33 each.
        item.percentage = int(std::lround(double(count) / records.size() * 100.0));
        item.iconKey = key;
        usage.append(item);
    }
    // Largest group first; the stable sort leaves equal counts in table order.
    std::stable_sort(usage.begin(), usage.end(),
                     [](const AppUsageItem &a, const AppUsageItem &b) { return a.count > b.count; });
    return usage;
}

CreationInsightFigures computeMetricsFromRecords(const QList<RealCreationRecord> &records,
                                                 int promptCount, const QDate &today)
{
    CreationInsightFigures figures;
    const int total = int(records.size());
    for (const auto &record : records) {
        if (record.assetType == u"image"_s)
            ++figures.imagesCreated;
        else if (record.assetType == u"video"_s)
            ++figures.videosCreated;
        else if (record.assetType == u"script"_s)
            ++figures.scriptsCreated;
    }
    // Whatever has none of the three exact types, such as audio.
    const int others = total - figures.imagesCreated - figures.videosCreated - figures.scriptsCreated;
    figures.totalAssetsCreated = total;
    // Two videos, three scripts, one image and two others give 1.5 + 0.99 + 0.25 + 0.26 = 3.0.
    figures.hoursSaved = roundToOneDecimal(figures.videosCreated * 0.75 + figures.scriptsCreated * 0.33
                                           + figures.imagesCreated * 0.25 + others * 0.13);

    QList<QDateTime> times;
    times.reserve(total);
    for (const auto &record : records)
        times.append(record.createdAt);
    std::tie(figures.currentStreak, figures.longestStreak) = calculateStreaks(times, today);

    // Without records the defaults stay in place and the division by the total is avoided.
    if (total > 0) {
        figures.creationVelocityMultiplier = roundToOneDecimal(
            std::clamp(figures.hoursSaved * 60.0 / (total * 0.45), 1.2, 10.0));
        // Falls as records and streak grow: 8 records and a streak of 3 give 100 - (24 + 7.5) =
        // 68.5. From 34 records on, the lower bound of 0.5 applies.
        figures.percentileRank = roundToOneDecimal(
            std::clamp(100.0 - (total * 3.0 + figures.currentStreak * 2.5), 0.5, 99.0));
    }

    figures.promptsOptimized = promptCount;
    QSet<QString> tools;
    for (const auto &record : records) {
        const QString tool = record.tool.toLower();
        if (tool.contains(u"repurpose"_s) || tool.contains(u"edit"_s))
            ++figures.qualityUpscales;
        // Stores the name as written, not the lower-cased copy used for matching, so names
        // differing in case count as separate tools.
        tools.insert(record.tool);
    }
    figures.totalRefinements = figures.promptsOptimized + figures.qualityUpscales;
    figures.totalToolsUsed = int(tools.size());

    figures.weeklyActivity = buildRealWeeklyActivity(records, today);
    figures.heatmapDays = buildRealHeatmap(records, figures.currentStreak, today);
    figures.appUsage = buildRealAppUsage(records);
    return figures;
}

} // namespace creation_insights
