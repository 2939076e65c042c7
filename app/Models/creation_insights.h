#pragma once

#include "Models/real_creation_record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

class QJsonObject;

// One bar of the last seven days.
struct WeeklyActivityItem {
    QString day{};            // abbreviated weekday name of the default locale
    int count = 0;
    double percentage = 0.0;  // count over the week's largest count, 0 for an empty week
    QJsonObject toJson() const;
};

// One cell of the 20-week heatmap.
struct HeatmapDayActivity {
    QDateTime date{};         // local midnight
    int count = 0;
    int level = 0;            // 0 none, 1 for 1-2, 2 for 3-5, 3 for 6-8, 4 for 9 or more
    bool isCurrentStreak = false;
    QJsonObject toJson() const;
};

// The share of one tool group.
struct AppUsageItem {
    QString label{};
    int count = 0;
    int percentage = 0;       // 0 to 100
    QString iconKey{};        // the group key
    QJsonObject toJson() const;
};

// Every figure of the insights page, as computed from a list of records and a prompt count.
// Default values are those shown before the first computation.
struct CreationInsightFigures {
    int totalAssetsCreated = 0;
    int imagesCreated = 0;
    int videosCreated = 0;
    int scriptsCreated = 0;
    double hoursSaved = 0.0;
    double creationVelocityMultiplier = 1.0;
    double percentileRank = 100.0;
    int promptsOptimized = 0;
    int qualityUpscales = 0;
    int totalRefinements = 0;
    int totalToolsUsed = 0;
    int currentStreak = 0;
    int longestStreak = 0;
    QList<WeeklyActivityItem> weeklyActivity{};
    QList<HeatmapDayActivity> heatmapDays{};
    QList<AppUsageItem> appUsage{};
};

// Pure computations; "today" is a parameter so that results do not depend on the clock.
namespace creation_insights {

inline constexpr int heatmapDayCount = 140;

CreationInsightFigures computeMetricsFromRecords(const QList<RealCreationRecord> &records,
                                                 int promptCount, const QDate &today);

// {current streak, longest streak}; the longest is never below the current one.
std::pair<int, int> calculateStreaks(const QList<QDateTime> &times, const QDate &today);

QList<WeeklyActivityItem> buildRealWeeklyActivity(const QList<RealCreationRecord> &records,
                                                  const QDate &today);
QList<HeatmapDayActivity> buildRealHeatmap(const QList<RealCreationRecord> &records,
                                           int currentStreak, const QDate &today);
QList<AppUsageItem> buildRealAppUsage(const QList<RealCreationRecord> &records);

// "video", "image", "audio", "publish" or "script".
QString usageGroupOf(const RealCreationRecord &record);
int heatmapLevel(int count);
// Formats with one decimal and reads the text back.
double roundToOneDecimal(double value);

} // namespace creation_insights
