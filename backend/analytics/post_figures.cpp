/*
 * Turns stored post objects into totals, posting slots, a CSV table and a report of patterns with
 * rule drafts. Totals, slots and report start from published(), which filters and sorts; the CSV
 * walks the raw array, so drafts get rows too. Figures are read through count(), which makes a
 * missing or negative number 0, and rates come from engagementRate(). The post-mortem sums posts
 * in Group objects, compares the posts that have a feature with those that lack it, and takes its
 * slots from bestTimes(). Nothing is kept between calls.
 */
#include "analytics/post_figures.h"

#include "Utils/csv_cell.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

namespace backend::post_figures {

namespace {

// A pattern counts when its posts do this much better (or worse) than the rest.
constexpr double patternRatio = 1.2;
// Posts up to this length count as short.
constexpr int shortPostLength = 280;

// Rounds to two decimals, halves away from zero: 1.8181 becomes 1.82.
double round2(double value) { return std::round(value * 100.0) / 100.0; }
// Keeps trailing zeros, so 3 is shown as 3.00.
QString percent(double value) { return QString::number(value, 'f', 2); }

// Missing keys, null and numbers stored as text all count as 0, and negative numbers are raised to
// 0, so sums never shrink.
double count(const QJsonObject &post, const QString &key)
{
    const auto value = post.value(key);
    return value.isDouble() ? std::max(0.0, value.toDouble()) : 0.0;
}

double engagementOf(const QJsonObject &post)
{
    return count(post, u"likes"_s) + count(post, u"comments"_s) + count(post, u"shares"_s);
}

// Gives an invalid time when the text is missing or malformed, which published() uses to drop the
// post. Text without an offset is read as local time before the conversion to UTC.
QDateTime publishedAt(const QJsonObject &post)
{
    return QDateTime::fromString(post.value(u"published_at"_s).toString(), Qt::ISODateWithMs).toUTC();
}

// Running sums for a set of posts. The rate divides summed engagement by summed impressions, so
// widely seen posts weigh more: 10 of 100 and 10 of 1000 give 20 / 1100 = 1.82%, not the 5.5% mean
// of the two rates.
struct Group {
    int posts = 0;
    double engagement = 0;
    double impressions = 0;
    double rate() const { return engagementRate(engagement, impressions); }
    void add(const QJsonObject &post)
    {
        ++posts;
        engagement += engagementOf(post);
        impressions += count(post, u"impressions"_s);
    }
};

bool hasMedia(const QJsonObject &post)
{
    return !post.value(u"image_url"_s).toString().isEmpty() || !post.value(u"video_url"_s).toString().isEmpty();
}

// Only the first line counts, and it must end with the question mark: "Ready?" on its own line
// qualifies, "Ready? Let's go." does not.
bool opensWithQuestion(const QJsonObject &post)
{
    const auto text = post.value(u"text"_s).toString().trimmed();
    return text.section(u'\n', 0, 0).trimmed().endsWith(u'?');
}

// One yes-or-no trait to split the posts by. The two rule texts serve the two outcomes; a feature
// that leaves one of them empty must set the matching only-flag, or an empty rule could be
// proposed.
struct Feature {
    QString key;
    QString category;
    QString title;
    QString winRule;
    QString antiRule;
    std::function<bool(const QJsonObject &)> applies;
    bool onlyWinning = false;
    bool onlyAnti = false;
};

} // namespace

double engagementRate(double engagement, double impressions)
{
    // 12 interactions on 400 impressions give 3.0. The guard avoids a division by zero for posts
    // nobody has seen.
    return impressions > 0 ? round2(engagement / impressions * 100.0) : 0.0;
}

QList<QJsonObject> published(const QJsonArray &posts)
{
    QList<QJsonObject> list;
    for (const auto &value : posts) {
        // An array element that is not an object becomes an empty one and fails the status test.
        const auto post = value.toObject();
        if (post.value(u"status"_s).toString() == u"published"_s && publishedAt(post).isValid())
            list.append(post);
    }
    // Stable, so posts published at the same moment keep their stored order.
    std::stable_sort(list.begin(), list.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return publishedAt(a) > publishedAt(b);
    });
    return list;
}

QJsonObject totals(const QJsonArray &posts)
{
    const auto posted = published(posts);
    double impressions = 0, likes = 0, comments = 0, shares = 0;
    QJsonArray recent;
    for (const auto &post : posted) {
        impressions += count(post, u"impressions"_s);
        likes += count(post, u"likes"_s);
        comments += count(post, u"comments"_s);
        shares += count(post, u"shares"_s);
        // The list is sorted newest first, so the first few posts are the recent ones.
        if (recent.size() < maxRecentPosts)
            recent.append(post);
    }
    return QJsonObject{
        {u"total_impressions"_s, impressions},
        {u"total_likes"_s, likes},
        {u"total_comments"_s, comments},
        {u"total_shares"_s, shares},
        {u"engagement_rate"_s, engagementRate(likes + comments + shares, impressions)},
        {u"published_posts"_s, int(posted.size())},
        {u"recent_posts"_s, recent},
    };
}

QJsonObject bestTimes(const QJsonArray &posts, int threshold)
{
    const auto posted = published(posts);
    // The map is ordered by weekday, then hour, which settles the order of slots that tie in the
    // sort below.
    QMap<std::pair<int, int>, Group> bySlot;
    for (const auto &post : posted) {
        const auto at = publishedAt(post);
        // Weekdays count from 0 = Monday, as the studio reads them.
        bySlot[{at.date().dayOfWeek() - 1, at.time().hour()}].add(post);
    }
    struct Slot {
        int weekday, hour, posts;
        double average;
    };
    QList<Slot> ranked;
    // The average is engagement per post and ignores impressions. It cannot divide by zero, since
    // a slot exists only once a post has been added to it.
    for (auto it = bySlot.begin(); it != bySlot.end(); ++it)
        ranked.append({it.key().first, it.key().second, it->posts, it->engagement / it->posts});
    std::stable_sort(ranked.begin(), ranked.end(), [](const Slot &a, const Slot &b) {
        // Compares the unrounded averages, so two slots that print alike may still differ here. On
        // a tie the slot with more posts goes first.
        return a.average != b.average ? a.average > b.average : a.posts > b.posts;
    });
    QJsonArray list;
    for (const auto &slot : ranked) {
        if (list.size() >= maxSlots)
            break;
        // The name lookup counts Monday as 1, hence the + 1. The C locale keeps the names English
        // on every machine.
        list.append(QJsonObject{{u"weekday"_s, slot.weekday},
                                {u"weekday_name"_s, QLocale::c().dayName(slot.weekday + 1, QLocale::LongFormat)},
                                {u"hour"_s, slot.hour},
                                {u"minute"_s, 0},
                                {u"avg_engagement"_s, round2(slot.average)},
                                {u"posts"_s, slot.posts}});
    }
    return QJsonObject{{u"has_enough_data"_s, posted.size() >= threshold},
                       {u"posts_analyzed"_s, int(posted.size())},
                       {u"timezone"_s, u"UTC"_s},
                       {u"slots"_s, list}};
}

QByteArray analyticsCsv(const QJsonArray &posts)
{
    QStringList lines{u"post_id,platform,status,published_at,impressions,likes,comments,shares,"
                      "engagement_rate,text"_s};
    for (const auto &value : posts) {
        const auto post = value.toObject();
        // Figures are written as whole numbers without an exponent, so large counts stay readable.
        const auto number = [&post](const QString &key) { return QString::number(count(post, key), 'f', 0); };
        lines.append(QStringList{
            csv_cell::write(post.value(u"id"_s).toString()),
            csv_cell::write(post.value(u"platform"_s).toString()),
            csv_cell::write(post.value(u"status"_s).toString()),
            csv_cell::write(post.value(u"published_at"_s).toString()),
            number(u"impressions"_s),
            number(u"likes"_s),
            number(u"comments"_s),
            number(u"shares"_s),
            percent(engagementRate(engagementOf(post), count(post, u"impressions"_s))),
            csv_cell::write(post.value(u"text"_s).toString()),
        }.join(u','));
    }
    // Rows end in CRLF, the last one included. Without posts the result is the header row alone.
    return QString(lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

PostMortem postMortem(const QJsonArray &posts, int threshold)
{
    const auto posted = published(posts);
    PostMortem result;
    // The second test matters when a caller passes threshold 0: the rest of the function relies on
    // at least one post. Below the threshold the report and the rules stay empty.
    result.enoughData = posted.size() >= threshold && posted.size() > 0;
    if (!result.enoughData)
        return result;

    Group all;
    QHash<QString, Group> byPlatform;
    for (const auto &post : posted) {
        all.add(post);
        byPlatform[post.value(u"platform"_s).toString()].add(post);
    }

    // Patterns, rules and the titles named in the summary follow the order of this list.
    QList<Feature> features = {
        {u"media"_s, u"format"_s, u"Posts with an image or video"_s,
         u"Attach an image or video to every post."_s,
         u"Favour text-only posts; posts with media have drawn less engagement."_s, hasMedia},
        {u"question_hook"_s, u"hook"_s, u"Hooks that open with a question"_s,
         u"Open with a question in the first line."_s,
         u"Open with a clear statement rather than a question."_s, opensWithQuestion},
        {u"length"_s, u"length"_s, u"Posts under 280 characters"_s,
         u"Keep posts under 280 characters."_s,
         u"Write fuller posts of more than 280 characters."_s,
         [](const QJsonObject &post) { return post.value(u"text"_s).toString().size() <= shortPostLength; }},
        {u"hashtags"_s, u"hashtags"_s, u"Posts with hashtags"_s,
         u"Add a few relevant hashtags to each post."_s, u"Leave hashtags out of posts."_s,
         [](const QJsonObject &post) { return post.value(u"text"_s).toString().contains(u'#'); }},
    };
    // With a single platform no post would be left to compare against.
    if (byPlatform.size() >= 2) {
        QString best, worst;
        for (auto it = byPlatform.begin(); it != byPlatform.end(); ++it) {
            // A hash has no fixed iteration order, so equal rates are settled by the
            // alphabetically smaller name to keep the result repeatable. The lookups use keys
            // already present, so they insert nothing during the iteration.
            if (best.isEmpty() || it->rate() > byPlatform[best].rate() ||
                (it->rate() == byPlatform[best].rate() && it.key() < best))
                best = it.key();
            if (worst.isEmpty() || it->rate() < byPlatform[worst].rate() ||
                (it->rate() == byPlatform[worst].rate() && it.key() < worst))
                worst = it.key();
        }
        // Captures the name by value because the predicate is called after best and worst have
        // gone out of scope.
        const auto on = [](QString platform) {
            return [platform](const QJsonObject &post) { return post.value(u"platform"_s).toString() == platform; };
        };
        // May only win, as it has no text for the losing side; the weak platform below is the
        // reverse case.
        features.append({u"platform_best"_s, u"platform"_s, u"Posts on %1"_s.arg(best),
                         u"Prioritise %1: it draws the strongest engagement."_s.arg(best), {}, on(best), true});
        features.append({u"platform_weak"_s, u"platform"_s, u"Posts on %1"_s.arg(worst), {},
                         u"Rethink the approach on %1: it trails the other platforms."_s.arg(worst), on(worst),
                         false, true});
    }

    QJsonArray winning, anti;
    // Grows with all published posts, not with those showing the pattern: 3 posts give 0.65, and
    // from 9 posts on it stays at 0.95.
    const double confidence = round2(std::min(0.95, 0.5 + 0.05 * double(posted.size())));
    for (const auto &feature : features) {
        Group with, without;
        for (const auto &post : posted)
            (feature.applies(post) ? with : without).add(post);
        // A trait shared by all posts or by none leaves nothing to compare.
        if (with.posts == 0 || without.posts == 0)
            continue;
        // If the other posts have rate 0, any engagement here counts as an infinite lead, and 0
        // against 0 counts as equal, so neither side is reported.
        const double ratio = without.rate() > 0 ? with.rate() / without.rate()
                                                : (with.rate() > 0 ? std::numeric_limits<double>::infinity() : 1.0);
        // With 3.0% against 2.0% the ratio is 1.5 and the feature wins. With 2.0% against 3.0% it
        // is 0.67, below 1 / 1.2 = 0.83, and it loses. Ratios in between are left out.
        const bool wins = ratio >= patternRatio && !feature.onlyAnti;
        const bool loses = ratio <= 1.0 / patternRatio && !feature.onlyWinning;
        if (!wins && !loses)
            continue;
        // An infinite ratio gets its own wording, since it cannot be printed as a multiple.
        const QString evidence = std::isinf(ratio)
            ? u"%1 of %2 posts; the other posts drew no engagement"_s.arg(with.posts).arg(posted.size())
            : u"%1 of %2 posts; %3x the engagement rate of the rest"_s.arg(with.posts).arg(posted.size())
                  .arg(QString::number(ratio, 'f', 1));
        const QJsonObject pattern{
            {u"title"_s, feature.title},
            {u"detail"_s, u"Engagement rate %1% against %2% for the other posts."_s.arg(percent(with.rate()),
                                                                                       percent(without.rate()))},
            {u"metric_evidence"_s, evidence},
        };
        (wins ? winning : anti).append(pattern);
        result.rules.append({feature.key, feature.category, wins ? feature.winRule : feature.antiRule, evidence,
                             confidence});
    }

    Group questions, statements;
    for (const auto &post : posted)
        (opensWithQuestion(post) ? questions : statements).add(post);
    QJsonArray hooks;
    // The pairs copy the groups, so this must run after the loop above has filled them.
    for (const auto &[type, group] : {std::pair{u"question"_s, questions}, std::pair{u"statement"_s, statements}}) {
        if (group.posts > 0)
            hooks.append(QJsonObject{{u"hook_type"_s, type}, {u"posts"_s, group.posts},
                                     {u"engagement_rate"_s, group.rate()}});
    }
    // Puts the hook type with the higher rate first; on a tie questions stay ahead.
    if (hooks.size() == 2 && hooks[1].toObject().value(u"engagement_rate"_s).toDouble() >
                                 hooks[0].toObject().value(u"engagement_rate"_s).toDouble()) {
        const auto first = hooks[0];
        hooks[0] = hooks[1];
        hooks[1] = first;
    }

    QString summary = u"Analysed %1 published posts with an overall engagement rate of %2%."_s
                          .arg(posted.size()).arg(percent(all.rate()));
    if (!winning.isEmpty())
        summary += u" Strongest pattern: %1."_s.arg(winning.first().toObject().value(u"title"_s).toString());
    if (!anti.isEmpty())
        summary += u" Weakest pattern: %1."_s.arg(anti.first().toObject().value(u"title"_s).toString());
    if (winning.isEmpty() && anti.isEmpty())
        summary += u" No pattern stands out yet."_s;

    // Threshold 0 affects only has_enough_data in the answer of bestTimes(), which is not taken
    // over; the slots are the same for any threshold.
    result.report = QJsonObject{
        {u"posts_analyzed"_s, int(posted.size())},
        {u"overall_engagement_rate"_s, all.rate()},
        {u"summary"_s, summary},
        {u"winning_patterns"_s, winning},
        {u"anti_patterns"_s, anti},
        {u"top_hook_types"_s, hooks},
        {u"best_posting_slots"_s, bestTimes(posts, 0).value(u"slots"_s)},
    };
    return result;
}

} // namespace backend::post_figures
