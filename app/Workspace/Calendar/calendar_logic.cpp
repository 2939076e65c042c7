/*
 * Turns posts and dates into what the calendar's views show: days, titles, filters, groups and
 * counts. Functions that place a post on a day go through postDate, which picks one of the post's
 * times and converts it to local time; cardTime converts the same way but leaves out the creation
 * time. While a LocalZoneScope lives, both take their offset from a zone and a short list of
 * offset stretches held in this file's globals, and without one they use Qt's own local time.
 * Those globals have no lock, so scopes and conversions belong on one thread. The rest works on
 * its arguments alone.
 */
#include "Workspace/Calendar/calendar_logic.h"

#include "Theme/accent_tokens.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <vector>
#include <array>
#include <limits>

using namespace Qt::StringLiterals;

namespace content_calendar {

namespace {

// Monday comes first because QDate::dayOfWeek() counts from Monday = 1, so the index is that
// number less one. The grid's weeks still start on Sunday.
constexpr std::array<const char *, 7> kLong{"Monday", "Tuesday", "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> kMonthShort{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char *, 12> kMonthLong{"January", "February", "March", "April", "May",
                                                  "June", "July", "August", "September",
                                                  "October", "November", "December"};

// The date must be valid: an invalid QDate has month 0, which is no place in the array.
QString monthYear(const QDate &date)
{
    return QString::fromLatin1(kMonthLong[size_t(date.month() - 1)]) + u' ' + QString::number(date.year());
}

} // namespace

namespace {
// The zone of the innermost live scope, and how many scopes are live (they nest).
std::optional<QTimeZone> scopedZone;
int scopeDepth = 0;

// A stretch of UTC time, between two of the zone's transitions, over which its offset holds.
struct OffsetSpan {
    // The end is left out, so the instant of a transition belongs to the stretch it opens.
    qint64 from = 0, until = 0;   // milliseconds since the epoch, [from, until)
    int offset = 0;               // seconds east of UTC
};
// The stretches already looked up in this scope: a month's posts mostly share one, a year's a
// few, and each lookup in the zone costs as much as converting the time would.
constexpr qsizetype kMaxSpans = 8;
// Valid only for scopedZone, so both are dropped together.
QList<OffsetSpan> scopedSpans;

int scopedOffset(const QDateTime &at)
{
    // An invalid time has no place on the time line to look up or remember.
    if (!at.isValid())
        return scopedZone->offsetFromUtc(at);
    const qint64 msecs = at.toMSecsSinceEpoch();
    for (const OffsetSpan &span : std::as_const(scopedSpans)) {
        if (msecs >= span.from && msecs < span.until)
            return span.offset;
    }
    OffsetSpan span;
    // The millisecond added below matters when the time is itself a transition: previousTransition
    // looks strictly earlier, so without it the stretch would reach back over the one before and
    // give that the new offset as well.
    span.offset = scopedZone->offsetFromUtc(at);
    // The last transition at or before the time, and the first after it.
    const QTimeZone::OffsetData before = scopedZone->previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData after = scopedZone->nextTransition(at);
    // A zone with no transition on one side gets a stretch open to that side, so a zone with a
    // constant offset needs a single entry.
    span.from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    span.until = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    // The stretch looked up first goes first, however recently it was used.
    if (scopedSpans.size() >= kMaxSpans)
        scopedSpans.removeFirst();
    scopedSpans.append(span);
    return span.offset;
}
} // namespace

LocalZoneScope::LocalZoneScope()
{
    // Only the outermost scope looks the zone up; nested ones raise the count and share it.
    if (scopeDepth++ == 0)
        scopedZone = QTimeZone::systemTimeZone();
}

LocalZoneScope::~LocalZoneScope()
{
    // Just the count matters, not which scope ends. If a new scope is made before the old one is
    // destroyed, the count never reaches 0 and the zone is not looked up again.
    if (--scopeDepth == 0) {
        scopedZone.reset();
        scopedSpans.clear();
    }
}

QDateTime postDate(const SocialPost &post)
{
    // Read from the outside in, the first time that is present wins. Presence alone decides, so a
    // time that is present but invalid is still taken.
    const QDateTime raw = post.scheduledAt.value_or(post.publishedAt.value_or(post.plannedDate.value_or(post.createdAt)));
    // As a fixed offset: a time in a zone would go back to the C library for its fields.
    if (scopedZone && scopedZone->isValid())
        return raw.toOffsetFromUtc(scopedOffset(raw));
    return raw.toLocalTime();
}

MonthCells monthCells(const QDate &anyDayOfMonth)
{
    // dayOfWeek() gives Sunday as 7, and the remainder turns that into column 0. April 2026 starts
    // on a Wednesday, so it has 3 leading cells and 30 day cells.
    const QDate first(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    return {first.dayOfWeek() % 7, first.daysInMonth()};
}

// Thursday, Mar 5 2026 is day 4 and goes back four days to Mar 1; a Sunday is 7, leaves 0 and
// stays.
QDate weekStart(const QDate &date) { return date.addDays(-(date.dayOfWeek() % 7)); }

QList<QDate> weekOf(const QDate &date)
{
    QList<QDate> days;
    const QDate start = weekStart(date);
    for (int i = 0; i < 7; ++i)
        days.append(start.addDays(i));
    return days;
}

// Month and weekday names are fixed English, whatever the system's locale. Like monthYear, this
// needs a valid date.
QString prettyDay(const QDate &date)
{
    return QString::fromLatin1(kMonthShort[size_t(date.month() - 1)]) + u' ' + QString::number(date.day());
}

QString weekdayLong(const QDate &date) { return QString::fromLatin1(kLong[size_t(date.dayOfWeek() - 1)]); }
QString weekdayShort(const QDate &date) { return weekdayLong(date).left(3); }

QString timeLabel(const QTime &time)
{
    // Hours 0 and 12 both leave 0 and read as 12: 0:05 gives "12:05 AM" and 13:05 gives "1:05 PM".
    const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(h12) + u':' + QString::number(time.minute()).rightJustified(2, u'0')
           + (time.hour() < 12 ? u" AM"_s : u" PM"_s);
}

QString hourLabel(int hour)
{
    // Expects an hour from 0 to 23 and does not wrap it: 24 would read "12pm". bestTimeChipText
    // brings its hour into range first.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(h12) + (hour > 11 ? u"pm"_s : u"am"_s);
}

QString platformKey(const QString &id)
{
    // Any other id comes back as given, its case included, so callers that want to ignore case
    // must lower it themselves, as volumeCounts does.
    return id.compare(u"x"_s, Qt::CaseInsensitive) == 0 ? u"twitter"_s : id;
}

QString platformLabel(const QString &id)
{
    static const QHash<QString, QString> known{{u"linkedin"_s, u"LinkedIn"_s}, {u"instagram"_s, u"Instagram"_s},
                                               {u"twitter"_s, u"X"_s},         {u"tiktok"_s, u"TikTok"_s},
                                               {u"youtube"_s, u"YouTube"_s},   {u"reddit"_s, u"Reddit"_s}};
    if (id.isEmpty())
        return u"Other"_s;
    // The key is looked up, not the id, so "x" finds the twitter entry and reads "X". An id not
    // listed only gets a capital first letter.
    if (const auto it = known.constFind(platformKey(id)); it != known.constEnd())
        return *it;
    return id.left(1).toUpper() + id.mid(1);
}

QString postHeadline(const SocialPost &post)
{
    // A submission's post keeps its body (or link) as text; Reddit lists it by its title.
    if (post.platform.compare(u"reddit"_s, Qt::CaseInsensitive) == 0 && post.platformData) {
        // A missing title, or one that is not a string, reads as empty here and falls through to
        // the text, as a blank one does.
        const QString title = post.platformData->value(u"title"_s).toString().trimmed();
        if (!title.isEmpty())
            return title;
    }
    return post.text;
}

QString dateTitle(ViewMode mode, const QDate &focused)
{
    switch (mode) {
    case ViewMode::month:
        return monthYear(focused);
    case ViewMode::agenda:
        return u"Agenda · "_s + monthYear(focused);
    case ViewMode::day:
        return weekdayLong(focused) + u", "_s + prettyDay(focused) + u' ' + QString::number(focused.year());
    case ViewMode::week: {
        // The month is repeated only when the week crosses into another: "Mar 1 – 7, 2026" but
        // "Mar 29 – Apr 4, 2026". The year shown is that of the Saturday, so a week over New Year
        // reads "Dec 27 – Jan 2, 2027".
        const QDate first = weekStart(focused);
        const QDate last = first.addDays(6);
        const QString end = first.month() == last.month() && first.year() == last.year()
                                ? QString::number(last.day())
                                : prettyDay(last);
        return prettyDay(first) + u" – "_s + end + u", "_s + QString::number(last.year());
    }
    }
    return {};
}

QDateTime stepFocus(ViewMode mode, const QDateTime &focused, int direction)
{
    switch (mode) {
    case ViewMode::month:
    case ViewMode::agenda: {
        // Going to the 1st before adding the month keeps the steps even: Jan 31 plus a month is
        // cut to Feb 28, and the next step would then land on Mar 28.
        const QDate first = QDate(focused.date().year(), focused.date().month(), 1).addMonths(direction);
        // Not a plain 0:00, since some zones skip midnight when their clocks change; startOfDay
        // gives the first moment that exists.
        return first.startOfDay();
    }
    case ViewMode::week:
        // The date moves and the clock time is put back on it, so a step over a clock change keeps
        // the hour, which adding 168 hours would not.
        return QDateTime(focused.date().addDays(7 * direction), focused.time());
    case ViewMode::day:
        return QDateTime(focused.date().addDays(direction), focused.time());
    }
    return focused;
}

QDateTime rescheduledTime(const SocialPost &post, const QDate &day)
{
    // The time is taken from postDate, so a post keeps the hour the calendar shows for it:
    // 14:37:25 moved to Mar 9 becomes Mar 9, 14:37:00 local time.
    const QTime at = postDate(post).time();
    return QDateTime(day, QTime(at.hour(), at.minute()));
}

QString utcText(const QDateTime &time)
{
    // The Z is added by hand because the format has no zone part; it is true only because of
    // toUTC() before it. 09:05 at two hours east of UTC ends in "T07:05:00.000Z".
    return time.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

QList<SocialPost> postsForDay(const QList<SocialPost> &posts, const QDate &day)
{
    // Each post's time is worked out once, not again at every comparison of the sort.
    QList<std::pair<QDateTime, const SocialPost *>> dated;
    for (const SocialPost &post : posts) {
        const QDateTime at = postDate(post);
        // The pointers lead into the caller's list, which stays unchanged until the copies are
        // made below.
        if (at.date() == day)
            dated.append({at, &post});
    }
    // A stable sort, so posts at the same time keep the order of the list.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<SocialPost> found;
    found.reserve(dated.size());
    for (const auto &[at, post] : dated)
        found.append(*post);
    return found;
}

QList<SocialPost> PostPicks::toList() const
{
    // Copies each picked post into a list of its own, which the picks otherwise avoid.
    QList<SocialPost> posts;
    posts.reserve(size());
    for (const SocialPost &post : *this)
        posts.append(post);
    return posts;
}

bool onPlatform(const SocialPost &post, const std::optional<QString> &platform)
{
    // Both sides are turned into keys, so a filter of "x" and one of "twitter" show the same
    // posts.
    return !platform || platformKey(post.platform) == platformKey(*platform);
}

QList<SocialPost> visiblePosts(const QList<SocialPost> &posts, const std::optional<QString> &platform)
{
    // Without a filter the list itself is returned; QList shares its data, so no post is copied.
    if (!platform)
        return posts;
    QList<SocialPost> kept;
    for (const SocialPost &post : posts) {
        if (onPlatform(post, platform))
            kept.append(post);
    }
    return kept;
}

QStringList availablePlatforms(const QList<SocialPost> &posts)
{
    QSet<QString> seen;
    for (const SocialPost &post : posts)
        seen.insert(platformKey(post.platform));
    QStringList ids(seen.begin(), seen.end());
    // A QSet has no dependable order; sorting keeps the ids in the same places from one call to
    // the next.
    std::sort(ids.begin(), ids.end());
    return ids;
}

int draftCount(const QList<SocialPost> &posts)
{
    return int(std::count_if(posts.begin(), posts.end(),
                             [](const SocialPost &post) { return post.status == PostStatus::draft; }));
}

std::optional<int> suggestedHour(const QList<QJsonObject> &bestSlots, const QDate &day)
{
    if (bestSlots.isEmpty())
        return std::nullopt;
    // The slots count Monday as 0, QDate as 1.
    const int weekday = day.dayOfWeek() - 1;
    QJsonObject chosen = bestSlots.first();
    for (const QJsonObject &slot : bestSlots) {
        // A slot whose weekday is missing or not a number reads as -1, which matches no valid day.
        if (slot.value(u"weekday"_s).toDouble(-1) == weekday) {
            chosen = slot;
            break;
        }
    }
    const QJsonValue hour = chosen.value(u"hour"_s);
    // Only the chosen slot is asked: if it has no hour the answer is none, even when another slot
    // has one.
    if (!hour.isDouble())
        return std::nullopt;
    return int(hour.toDouble());
}

QString tipText(const QDate &day, int hour)
{
    return u"Tip: "_s + prettyDay(day) + u" performs best around "_s + hourLabel(hour) + u'.';
}

QList<QJsonObject> bestTimeSlots(const QJsonObject &answer)
{
    QList<QJsonObject> bestSlots;
    // Only a JSON true passes; a missing value, a 1 or the string "true" counts as not enough
    // data.
    if (answer.value(u"has_enough_data"_s) != QJsonValue(true))
        return bestSlots;
    // Anything but an array reads as an empty one, and entries that are not objects are dropped.
    // The order is kept because suggestedHour falls back to the first slot.
    for (const QJsonValue &entry : answer.value(u"slots"_s).toArray()) {
        if (entry.isObject())
            bestSlots.append(entry.toObject());
    }
    return bestSlots;
}

WeekSummary weekSummary(const QList<SocialPost> &visible, const QDate &reference)
{
    // The posts are already narrowed, so no platform is passed on.
    return weekSummary(visible, std::nullopt, reference);
}

namespace {

void countWeekStatus(WeekSummary &summary, PostStatus status)
{
    // A status added to the enum needs a case here, or its posts would count for their day but be
    // left out of total().
    switch (status) {
    case PostStatus::scheduled: ++summary.scheduled; break;
    case PostStatus::draft: ++summary.drafts; break;
    case PostStatus::published: ++summary.published; break;
    case PostStatus::failed: ++summary.failed; break;
    }
}

// The notes of a week whose statuses are counted, from its number of posts on each day.
WeekSummary withWeekNotes(WeekSummary summary, const int (&perDay)[7])
{
    QStringList overloaded;
    int empty = 0;
    for (int i = 0; i < 7; ++i) {
        // Four posts or more overload a day. Failed posts count here too, since perDay takes every
        // status.
        if (perDay[i] > 3)
            overloaded.append(weekdayShort(summary.start.addDays(i)));
        if (perDay[i] == 0)
            ++empty;
    }
    if (summary.failed > 0)
        summary.notes.append(u"%1 post%2 failed to publish"_s.arg(summary.failed).arg(summary.failed == 1 ? u""_s : u"s"_s));
    if (!overloaded.isEmpty())
        summary.notes.append(u"Overloaded: "_s + overloaded.join(u", "_s));
    // Failed posts are not counted as planned, so a week with a single failed post gets both this
    // note and "1 post failed to publish".
    if (summary.scheduled + summary.drafts + summary.published == 0)
        summary.notes.append(u"Nothing planned this week"_s);
    // Needs something scheduled or in draft, since published posts can't be spread out any more.
    // Posts on Monday and Tuesday alone leave 5 empty days and bring the note.
    if (empty >= 5 && summary.scheduled + summary.drafts > 0)
        summary.notes.append(u"%1 empty days — spread posts out"_s.arg(empty));
    return summary;
}

} // namespace

WeekSummary weekSummary(const QList<SocialPost> &posts, const std::optional<QString> &platform, const QDate &reference)
{
    WeekSummary summary;
    summary.start = weekStart(reference);
    // One pass over the posts, counted by day of the week (in calendar days, so seven dates).
    int perDay[7] = {};
    for (const SocialPost &post : posts) {
        if (!onPlatform(post, platform))
            continue;
        // Negative before the week, 7 or more after it. With the week starting on Mar 1, a post on
        // Mar 5 gets 4 and one on Mar 8 gets 7 and is skipped.
        const qint64 index = summary.start.daysTo(postDate(post).date());
        if (index < 0 || index > 6)
            continue;
        ++perDay[index];
        countWeekStatus(summary, post.status);
    }
    return withWeekNotes(summary, perDay);
}

WeekSummary weekSummary(const QDate &reference, const std::function<PostPicks(const QDate &)> &postsOn)
{
    WeekSummary summary;
    summary.start = weekStart(reference);
    int perDay[7] = {};
    for (int i = 0; i < 7; ++i) {
        // Asked for seven days, Sunday first. No filter is applied here, so postsOn must hand out
        // only the posts to be counted. The picks are kept in a variable because their iterators
        // point back to them.
        const PostPicks day = postsOn(summary.start.addDays(i));
        perDay[i] = int(day.size());
        for (const SocialPost &post : day)
            countWeekStatus(summary, post.status);
    }
    return withWeekNotes(summary, perDay);
}

QList<VolumeBar> volumeCounts(const QList<SocialPost> &posts)
{
    QList<VolumeBar> bars;
    for (const SocialPost &post : posts) {
        // Lowered after the key is taken, so "X" and "Twitter" share one bar.
        const QString id = platformKey(post.platform).toLower();
        // A plain search through the few bars, which keeps them in the order the platforms first
        // occur.
        auto it = std::find_if(bars.begin(), bars.end(), [&](const VolumeBar &bar) { return bar.id == id; });
        if (it == bars.end()) {
            bars.append({id, platformLabel(id), 1});
        } else {
            ++it->count;
        }
    }
    return bars;
}

QColor volumeColor(const QString &platformId)
{
    static const QHash<QString, AccentToken> tokens{{u"linkedin"_s, AccentToken::linkedIn}, {u"instagram"_s, AccentToken::instagram},
                                                    {u"twitter"_s, AccentToken::x},         {u"x"_s, AccentToken::x},
                                                    {u"tiktok"_s, AccentToken::tiktok},     {u"youtube"_s, AccentToken::youtube}};
    // Ids without an entry, reddit among them, take violet.
    return accentColor(tokens.value(platformId.toLower(), AccentToken::violet));
}

std::optional<QDateTime> cardTime(const SocialPost &post)
{
    // The same order as in postDate, so that a card's time belongs to the day the card stands on.
    // A post with none of the three has no time to show.
    const std::optional<QDateTime> raw = post.scheduledAt ? post.scheduledAt : post.publishedAt ? post.publishedAt : post.plannedDate;
    if (!raw)
        return std::nullopt;
    if (scopedZone && scopedZone->isValid())
        return raw->toOffsetFromUtc(scopedOffset(*raw));
    return raw->toLocalTime();
}

QString itemsText(int count) { return u"%1 item%2"_s.arg(count).arg(count == 1 ? u""_s : u"s"_s); }

QString bestTimeChipText(const QJsonObject &slot)
{
    const QJsonValue hour = slot.value(u"hour"_s);
    const int h = hour.isDouble() ? int(hour.toDouble()) : 9;
    const QJsonValue engagement = slot.value(u"avg_engagement"_s);
    QString figure;
    // At most 15 significant digits and no trailing zeros, so 4.2 reads "4.2" and 4.0 reads "4". A
    // figure sent as a string is shown as it is.
    if (engagement.isDouble())
        figure = QString::number(engagement.toDouble(), 'g', 15);
    else if (engagement.isString())
        figure = engagement.toString();
    // The remainder of a negative number is negative in C++, hence the second step: -1 becomes 23
    // and reads "11pm", 25 becomes 1 and reads "1am".
    QString text = slot.value(u"weekday_name"_s).toString() + u' ' + hourLabel(((h % 24) + 24) % 24);
    // Without a figure the chip names the time alone.
    if (!figure.isEmpty())
        text += u" · "_s + figure + u" avg"_s;
    return text;
}

bool passesStatusFilter(const SocialPost &post, const QString &filter)
{
    // The match is exact, case included. Failed posts have no filter of their own and show only
    // when every post does.
    if (filter == u"scheduled")
        return post.status == PostStatus::scheduled;
    if (filter == u"published")
        return post.status == PostStatus::published;
    if (filter == u"draft")
        return post.status == PostStatus::draft;
    return true;
}

int statusFilterCount(const QList<SocialPost> &visible, const QString &filter)
{
    // Uses the same test as agendaGroups, so the count agrees with the posts listed under that
    // filter.
    return int(std::count_if(visible.begin(), visible.end(),
                             [&](const SocialPost &post) { return passesStatusFilter(post, filter); }));
}

QList<AgendaGroup> agendaGroups(const QList<SocialPost> &visible, const QString &filter)
{
    // Sorted by key and index: a month holds thousands of posts, each too big to move around.
    struct Dated {
        qint64 at;
        QDate date;
        qsizetype index;
    };
    std::vector<Dated> dated;
    dated.reserve(size_t(visible.size()));
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (passesStatusFilter(visible[i], filter)) {
            // The time and the date are worked out once for each post: the sort reads the one, the
            // grouping the other.
            const QDateTime when = postDate(visible[i]);
            dated.push_back({when.toMSecsSinceEpoch(), when.date(), i});
        }
    }
    std::stable_sort(dated.begin(), dated.end(), [](const Dated &a, const Dated &b) { return a.at < b.at; });
    QList<AgendaGroup> groups;
    QList<qsizetype> at;
    for (size_t i = 0; i < dated.size(); ++i) {
        at.append(dated[i].index);
        // The test for the last entry must come first, as it keeps the next one from being read
        // past the end. Posts on Mar 5, Mar 5 and Mar 6 close a group at the second and another at
        // the third.
        if (i + 1 == dated.size() || dated[i + 1].date != dated[i].date) {
            // The group shares the list's data and holds its own indices, so clearing them
            // afterwards does not touch it.
            groups.append({dated[i].date, PostPicks(visible, at)});
            at.clear();
        }
    }
    return groups;
}

QString agendaGroupTitle(const QDate &date, const QDate &today)
{
    // The caller passes today in, and it must be a local date like those of the groups.
    if (date == today)
        return u"Today · "_s + prettyDay(date);
    if (date == today.addDays(1))
        return u"Tomorrow · "_s + prettyDay(date);
    return weekdayLong(date) + u", "_s + prettyDay(date);
}

PostPicks drafts(const QList<SocialPost> &posts)
{
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < posts.size(); ++i) {
        if (posts[i].status == PostStatus::draft)
            kept.append(i);
    }
    // The picks hold the list themselves, so they stay good after the caller's copy is gone.
    return PostPicks(posts, kept);
}

} // namespace content_calendar
