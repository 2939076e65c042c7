#pragma once

#include "Models/social_post.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The calendar's rules that need no widget: where a post stands, how a month and a week are laid
// out, the titles, the steps of the navigation and the counts of the insight cards. Every view
// of the calendar reads its dates through here, so they all agree on a post's day.
namespace content_calendar {

enum class ViewMode { month, week, day, agenda };

// The post's day and time: its scheduled time, else its published time, else its planned date,
// else its creation time, shown in local time (the backend answers in UTC).
QDateTime postDate(const SocialPost &post);

// While one lives, local times come from the system zone looked up once, not from the C
// library, which reads the zone file's status again for every time it converts. A rebuild of
// the calendar converts each post's time several times; the calendar holds one from each load
// of its posts to the next, so the cards built as they scroll into view use it too.
class LocalZoneScope {
public:
    LocalZoneScope();
    ~LocalZoneScope();
    LocalZoneScope(const LocalZoneScope &) = delete;
    LocalZoneScope &operator=(const LocalZoneScope &) = delete;
};

// The cells of a month in a grid whose columns run Sunday to Saturday.
struct MonthCells {
    int leading = 0;   // empty cells before the 1st
    int length = 0;    // day cells
};
MonthCells monthCells(const QDate &anyDayOfMonth);

// The Sunday on or before the date; a Sunday starts its own week.
QDate weekStart(const QDate &date);
QList<QDate> weekOf(const QDate &date);

QString prettyDay(const QDate &date);        // "Mar 5"
QString weekdayLong(const QDate &date);      // "Thursday"
QString weekdayShort(const QDate &date);     // "Thu"
QString timeLabel(const QTime &time);        // "9:05 AM"
QString hourLabel(int hour);                 // "6pm", "12am"
// The id a platform is filtered and named by: posts stored as "x" are Twitter's.
QString platformKey(const QString &id);
QString platformLabel(const QString &id);
// The line a post is known by: a Reddit submission's title, else its text.
QString postHeadline(const SocialPost &post);

QString dateTitle(ViewMode mode, const QDate &focused);

// The anchor after a previous (-1) or next (+1) step. Month and agenda go to the 1st of the
// neighbouring month at midnight, a week moves seven days and a day one, both keeping the time.
QDateTime stepFocus(ViewMode mode, const QDateTime &focused, int direction);

// The post moved to another date at the local time of day of its post date (seconds dropped).
QDateTime rescheduledTime(const SocialPost &post, const QDate &day);
// ISO-8601 in UTC with milliseconds and a Z suffix.
QString utcText(const QDateTime &time);

// Some posts of a list, by their places in it: a crowded day's or month's thousands of posts
// are handed to the views that show them without copying each post.
class PostPicks {
public:
    PostPicks() = default;
    // Every post of the list, in its order.
    PostPicks(QList<SocialPost> posts) : _source(std::move(posts)), _all(true) {}
    PostPicks(QList<SocialPost> source, QList<qsizetype> at) : _source(std::move(source)), _at(std::move(at)) {}

    qsizetype size() const { return _all ? _source.size() : _at.size(); }
    bool isEmpty() const { return size() == 0; }
    const SocialPost &operator[](qsizetype i) const { return _source[_all ? i : _at[i]]; }
    QList<SocialPost> toList() const;

    class Iterator {
    public:
        Iterator(const PostPicks *picks, qsizetype i) : _picks(picks), _i(i) {}
        const SocialPost &operator*() const { return (*_picks)[_i]; }
        Iterator &operator++() { ++_i; return *this; }
        bool operator==(const Iterator &other) const { return _i == other._i; }

    private:
        const PostPicks *_picks;
        qsizetype _i;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

private:
    QList<SocialPost> _source;
    QList<qsizetype> _at;
    bool _all = false;
};

// The posts whose post date lies on the day, earliest first.
QList<SocialPost> postsForDay(const QList<SocialPost> &posts, const QDate &day);
// Whether the platform filter (a platform's key, or none for all) shows the post.
bool onPlatform(const SocialPost &post, const std::optional<QString> &platform);
// Posts narrowed to one platform (by key), or all of them.
QList<SocialPost> visiblePosts(const QList<SocialPost> &posts, const std::optional<QString> &platform);
// The distinct platform keys, in character-code order.
QStringList availablePlatforms(const QList<SocialPost> &posts);
int draftCount(const QList<SocialPost> &posts);

// The best posting hour for a day from the best-time bestSlots (weekday 0 = Monday): the first slot
// of the day's weekday, else the first slot; none without bestSlots or without an hour.
std::optional<int> suggestedHour(const QList<QJsonObject> &bestSlots, const QDate &day);
QString tipText(const QDate &day, int hour);

// Best-time bestSlots out of the backend's answer; empty unless it has enough data.
QList<QJsonObject> bestTimeSlots(const QJsonObject &answer);

struct WeekSummary {
    QDate start;
    int scheduled = 0, drafts = 0, published = 0, failed = 0;
    QStringList notes;
    int total() const { return scheduled + drafts + published + failed; }
};
WeekSummary weekSummary(const QList<SocialPost> &visible, const QDate &reference);
// The same of the posts the platform filter shows, without making a list of them.
WeekSummary weekSummary(const QList<SocialPost> &posts, const std::optional<QString> &platform, const QDate &reference);
// The same of posts already grouped by day: seven days' lists in place of a pass over them all.
WeekSummary weekSummary(const QDate &reference, const std::function<PostPicks(const QDate &)> &postsOn);

struct VolumeBar {
    QString id;      // lower-cased platform id
    QString label;   // "Linkedin"
    int count = 0;
};
// Posts per lower-cased platform key, in the order the platforms first occur.
QList<VolumeBar> volumeCounts(const QList<SocialPost> &posts);
QColor volumeColor(const QString &platformId);

// The time a post card shows: scheduled, else published, else planned; never the creation time.
std::optional<QDateTime> cardTime(const SocialPost &post);
// "1 item", "2 items".
QString itemsText(int count);
// A best-time chip: "Tuesday 9am · 4.2 avg" (an hour left out reads 9am).
QString bestTimeChipText(const QJsonObject &slot);

// The agenda's status filter: "scheduled", "published" or "draft" keep that status; any other
// value keeps every post.
bool passesStatusFilter(const SocialPost &post, const QString &filter);
int statusFilterCount(const QList<SocialPost> &visible, const QString &filter);
struct AgendaGroup {
    QDate date;
    PostPicks posts;   // earliest first
};
// The posts that pass the filter, grouped by the local date of their post date, oldest day first.
QList<AgendaGroup> agendaGroups(const QList<SocialPost> &visible, const QString &filter);
// "Today · Mar 5", "Tomorrow · Mar 6", else "Friday, Mar 7".
QString agendaGroupTitle(const QDate &date, const QDate &today);
// Every draft of the workspace, in the order loaded.
PostPicks drafts(const QList<SocialPost> &posts);

} // namespace content_calendar
