/*
 * Turns the backend's JSON into plain values and those values into the page's texts, bar lengths
 * and chip colours, with no state between calls. Reading comes in two degrees of strictness: the
 * workspace totals and the activity counts raise AppError on a value of the wrong kind, while the
 * counts of single posts, the rule list and the sync answer fall back to a default. The fromJson()
 * functions fill a local object and return it at the end, so a caller that assigns the result
 * afterwards keeps its old figures when reading throws.
 */
#include "Workspace/Analytics/analytics_logic.h"

#include "Utils/app_error.h"

#include <QJsonArray>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace analytics_logic {

namespace {

constexpr qint64 kThousand = 1000;
constexpr qint64 kMillion = 1000000;
// The least share of the row that a bar fills, so that a post with no impressions still shows a
// sliver.
constexpr double kMinBar = 0.03;

// A missing or null value counts as 0. Qt reports JSON numbers as doubles, so wholeness is tested
// by comparing with the truncated value: 12 and 12.0 pass, while 12.5 and the string "12" raise
// AppError.
qint64 integerAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble() || value.toDouble() != std::trunc(value.toDouble()))
        throw AppError(u"The analytics answer holds %1 that is not a whole number."_s.arg(key));
    return qint64(value.toDouble());
}

// Any number truncated to an integer.
qint64 truncatedAt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw AppError(u"The analytics answer holds %1 that is not a number."_s.arg(key));
    // Rounds toward zero: 3.9 gives 3 and -3.9 gives -3.
    return qint64(std::trunc(value.toDouble()));
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

// 999 stays "999", 1,540 becomes "1.5K" and 1,300,000 becomes "1.3M". In the K range the figure is
// first rounded to tenths of a thousand: 999,949 gives 9999 and reads "999.9K", while 999,950
// gives 10000 and reads "1.0M". Negative numbers lie below both limits and are written in full.
QString formatCompact(qint64 n)
{
    if (n >= kMillion)
        return oneDecimal(double(n) / kMillion) + u'M';
    if (n >= kThousand) {
        // Rounded to one decimal, 999,950 and above would read 1000.0K.
        if (std::round(double(n) / 100.0) >= 10000.0)
            return oneDecimal(double(n) / kMillion) + u'M';
        return oneDecimal(double(n) / kThousand) + u'K';
    }
    return QString::number(n);
}

QString platformLabel(const QString &platform)
{
    const QString id = platform.toLower();
    if (id == u"linkedin"_s)
        return u"LinkedIn"_s;
    if (id == u"twitter"_s || id == u"x"_s)
        return u"X"_s;
    if (id == u"instagram"_s)
        return u"Instagram"_s;
    if (id == u"reddit"_s)
        return u"Reddit"_s;
    if (id == u"youtube"_s)
        return u"YouTube"_s;
    // Returns the text as it came, not the lowered copy used for comparing, so an unknown id keeps
    // its capitals.
    return platform;
}

WorkspaceFigures WorkspaceFigures::fromJson(const QJsonObject &answer)
{
    WorkspaceFigures figures;
    figures.totalImpressions = integerAt(answer, u"total_impressions"_s);
    figures.totalLikes = integerAt(answer, u"total_likes"_s);
    figures.totalComments = integerAt(answer, u"total_comments"_s);
    figures.totalShares = integerAt(answer, u"total_shares"_s);
    const QJsonValue rate = answer.value(u"engagement_rate"_s);
    if (!rate.isUndefined() && !rate.isNull() && !rate.isDouble())
        throw AppError(u"The analytics answer holds an engagement rate that is not a number."_s);
    // The check above has let through a number, null or nothing, and the last two become 0.
    figures.engagementRate = rate.toDouble(0.0);
    const QJsonValue recent = answer.value(u"recent_posts"_s);
    if (!recent.isUndefined() && !recent.isNull() && !recent.isArray())
        throw AppError(u"The analytics answer holds recent posts that are not a list."_s);
    // Entries that are not objects are skipped rather than failing the whole answer.
    for (const QJsonValue &post : recent.toArray()) {
        if (post.isObject())
            figures.recentPosts.append(post.toObject());
    }
    const QJsonValue counts = answer.value(u"post_counts"_s);
    if (!counts.isUndefined() && !counts.isNull() && !counts.isObject())
        throw AppError(u"The analytics answer holds post counts that are not a map."_s);
    // Walks the four statuses the map starts with, not the keys of the answer. For {"draft": 2,
    // "archived": 5} the drafts become 2, the other three stay 0 and "archived" is ignored, so
    // totalPosts() gives 2.
    for (auto it = figures.statusCounts.begin(); it != figures.statusCounts.end(); ++it)
        it.value() = truncatedAt(counts.toObject(), it.key());
    return figures;
}

qint64 WorkspaceFigures::totalPosts() const
{
    qint64 total = 0;
    for (qint64 count : statusCounts)
        total += count;
    return total;
}

Velocity Velocity::fromJson(const QJsonObject &answer)
{
    Velocity velocity;
    velocity.totalGenerations = integerAt(answer, u"total_generations"_s);
    velocity.generationsThisMonth = integerAt(answer, u"generations_this_month"_s);
    velocity.streakDays = integerAt(answer, u"streak_days"_s);
    // A feature that is missing or not a string leaves topFeature unset, whereas a malformed count
    // above raises AppError.
    const QJsonValue top = answer.value(u"top_feature"_s);
    if (top.isString())
        velocity.topFeature = top.toString();
    return velocity;
}

// An empty name is treated like a missing one, so the card is not left blank; 42 generations then
// read "42 total".
QString Velocity::topToolText() const
{
    if (topFeature && !topFeature->isEmpty())
        return *topFeature;
    return QString::number(totalGenerations) + u" total"_s;
}

// A scale below 1 is raised to 1, which rules out a division by zero. With a scale of 200, 50
// impressions give 0.25, 0 gives the minimum of 0.03 and 300 is held at 1.
double impressionsFraction(qint64 impressions, qint64 scale)
{
    return std::clamp(double(impressions) / double(std::max<qint64>(scale, 1)), kMinBar, 1.0);
}

// The lenient reader for a single post: a missing, null or non-numeric value counts as 0, so one
// odd post can't stop the page from rendering.
qint64 countOf(const QJsonObject &post, const QString &key)
{
    const QJsonValue value = post.value(key);
    return value.isDouble() ? qint64(std::trunc(value.toDouble())) : 0;
}

qint64 impressionsScale(const QList<QJsonObject> &posts)
{
    qint64 scale = 0;
    for (const QJsonObject &post : posts)
        scale = std::max(scale, countOf(post, u"impressions"_s));
    return scale == 0 ? 1 : scale;
}

QString noPublishedMessage(qint64 inProgress)
{
    if (inProgress < 1)
        return u"Publish a post from this workspace to start seeing performance stats here."_s;
    return u"You have %1 post%2 in progress. Performance stats will show up here once they're published."_s.arg(
        QString::number(inProgress), inProgress == 1 ? QString() : u"s"_s);
}

QString recentPostsSubtitle(qsizetype count)
{
    return u"Your %1 most recent published post%2."_s.arg(QString::number(count), count == 1 ? QString() : u"s"_s);
}

// A missing, non-numeric or zero count means nothing was synced; the backend's own message is then
// shown if it sent one. A count of 2 gives "Synced 2 posts from LinkedIn."
QString syncMessage(const QJsonObject &answer)
{
    const QJsonValue synced = answer.value(u"synced"_s);
    const qint64 n = synced.isDouble() ? qint64(synced.toDouble()) : 0;
    if (n < 1) {
        const QJsonValue message = answer.value(u"message"_s);
        return message.isString() ? message.toString() : u"Nothing new to sync."_s;
    }
    return u"Synced %1 post%2 from LinkedIn."_s.arg(QString::number(n), n == 1 ? QString() : u"s"_s);
}

QString shortestDecimal(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // 4.0 comes out of the conversion as "4" and gets ".0" added; 2.75 already has its point.
    // Exponent forms such as "1e+21", infinity and NaN are left alone, since a suffix would garble
    // them.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u"inf"_s) && !text.contains(u"nan"_s))
        text += u".0"_s;
    return text;
}

QString postMortemBasis(const std::optional<PostMortemReport> &report)
{
    if (!report)
        return u"Minimum 3 published posts recommended"_s;
    return u"Based on %1 posts · %2% avg eng rate"_s.arg(QString::number(report->postsAnalyzed),
                                                        shortestDecimal(report->overallEngagementRate));
}

QColor ruleCategoryColor(const QString &category)
{
    const QString c = category.toLower();
    if (c == u"hook"_s)
        return QColor(0xA8, 0x55, 0xF7);
    if (c == u"format"_s)
        return QColor(0x3B, 0x82, 0xF6);
    if (c == u"tone"_s)
        return QColor(0x14, 0xB8, 0xA6);
    if (c == u"topic"_s)
        return QColor(0xF9, 0x73, 0x16);
    return QColor(0x9C, 0xA3, 0xAF);
}

// A missing list, or a value that is not a list, gives no rules, and items that are not objects
// are skipped. The rest keep the order of the answer.
QList<LearnedRule> readRules(const QJsonObject &answer)
{
    QList<LearnedRule> rules;
    for (const QJsonValue &value : answer.value(u"learned_rules"_s).toArray()) {
        if (value.isObject())
            rules.append(LearnedRule::fromJson(value.toObject()));
    }
    return rules;
}

PostMortemAnswer readLatestPostMortem(const QJsonObject &answer)
{
    PostMortemAnswer read;
    const QJsonValue report = answer.value(u"post_mortem"_s);
    // The comparison is with a JSON boolean, so 1 or "true" does not count. The rules below are
    // read whatever the flag says.
    if (answer.value(u"has_post_mortem"_s) == QJsonValue(true) && report.isObject())
        read.report = PostMortemReport::fromJson(report.toObject());
    read.rules = readRules(answer);
    return read;
}

int activeRuleCount(const QList<LearnedRule> &rules)
{
    return int(std::count_if(rules.begin(), rules.end(), [](const LearnedRule &rule) { return rule.isActive; }));
}

} // namespace analytics_logic
