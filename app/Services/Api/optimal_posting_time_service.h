#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

// One suggested time to post: the next occurrence of a good weekday-and-hour slot.
struct OptimalTimeSuggestion {
    QDateTime dateTime{};
    // "Today", "Tomorrow", or the date as "EEEE, MMM d" in the default locale.
    QString dayLabel{};
    // "h:mm a", e.g. 5:00 PM.
    QString timeLabel{};
    QString reason{};
    // From the workspace's own engagement history rather than the built-in benchmarks.
    bool isDataDriven = false;

    // dayLabel · timeLabel
    QString fullLabel() const;
};

// When a post for a platform should go out: the workspace's best slots when the backend has
// enough history, else benchmark slots of the platform. Static, without state.
class OptimalPostingTimeService {
public:
    OptimalPostingTimeService() = delete;

    // At most count suggestions, soonest first. Never raises.
    static QCoro::Task<QList<OptimalTimeSuggestion>> getOptimalSuggestions(int count, QString platform,
                                                                           QString workspaceId);
    // The same from a given local time.
    static QCoro::Task<QList<OptimalTimeSuggestion>> getOptimalSuggestions(int count, QString platform,
                                                                           QString workspaceId, QDateTime now);

    // The benchmark suggestions of a platform from now, soonest first.
    static QList<OptimalTimeSuggestion> benchmarkSuggestions(const QString &platform, const QDateTime &now);

    // The next occurrence of an ISO weekday (1 = Monday) at hour and minute, more than 20
    // minutes after now; now plus a day for a weekday outside 1 to 7.
    static QDateTime _calculateNextOccurrence(const QDateTime &now, int weekday, int hour, int minute);
    static QString _formatDayLabel(const QDateTime &occurrence, const QDateTime &now);
};
