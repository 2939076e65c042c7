/*
 * Turns the fenced analytics_card JSON inside a reply into typed card data and shortens large
 * counts for display. extractAnalyticsCard() finds and parses the block, then
 * AnalyticsCardData::fromJson() builds the card and its nested records through the small readers
 * at the top. Text fields accept any JSON value but null, while numbers and lists of a wrong type
 * raise AppError. That error ends in extractAnalyticsCard(), so one bad number drops the whole
 * card, not just its own field.
 */
#include "Chat/analytics_card_model.h"

#include "Utils/app_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Null and a missing key give nullopt, which lets callers choose their own fallback with
// value_or().
std::optional<QString> textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers lose their decimal part: 12.0 reads as 12, while 4.25 stays 4.25. The 1e15
        // bound keeps the cast to qint64 in range; 1e15 itself comes out as 1e+15.
        if (d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}

bool absent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// A number or null; anything else rejects the card.
std::optional<double> number(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        throw AppError(key + u" is not a number"_s);
    return value.toDouble();
}

// Missing or null counts as 0, and fractions are cut towards zero, so 12.9 becomes 12. A quoted
// "12" still raises through number().
qint64 count(const QJsonObject &json, const QString &key)
{
    return qint64(std::trunc(number(json, key).value_or(0)));
}

QJsonArray list(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (absent(value))
        return {};
    if (!value.isArray())
        throw AppError(key + u" is not a list"_s);
    return value.toArray();
}

template<typename Record>
QList<Record> records(const QJsonObject &json, const QString &key)
{
    QList<Record> out;
    // Elements that are not objects are skipped, but an error raised inside a record leaves the
    // loop and discards the list.
    for (const QJsonValue &element : list(json, key)) {
        if (element.isObject())
            out.append(Record::fromJson(element.toObject()));
    }
    return out;
}

} // namespace

AnalyticsMetric AnalyticsMetric::fromJson(const QJsonObject &json)
{
    AnalyticsMetric metric;
    metric.label = textForm(json.value(u"label"_s)).value_or(QString());
    metric.value = textForm(json.value(u"value"_s)).value_or(u"0"_s);
    metric.change = textForm(json.value(u"change"_s));
    metric.trend = textForm(json.value(u"trend"_s));
    return metric;
}

PlatformBreakdown PlatformBreakdown::fromJson(const QJsonObject &json)
{
    PlatformBreakdown entry;
    const std::optional<QString> platform = textForm(json.value(u"platform"_s));
    entry.platform = platform.value_or(QString()).toLower();
    // Falls back to the platform as it was spelled: "LinkedIn" with no label gives platform
    // linkedin and label LinkedIn.
    entry.label = textForm(json.value(u"label"_s)).value_or(platform.value_or(QString()));
    entry.impressions = count(json, u"impressions"_s);
    // Stays empty when absent, so that the widget can tell a missing figure from 0 posts.
    if (const auto posts = number(json, u"posts"_s))
        entry.posts = qint64(std::trunc(*posts));
    entry.percentage = number(json, u"percentage"_s).value_or(0);
    return entry;
}

TopPost TopPost::fromJson(const QJsonObject &json)
{
    TopPost post;
    post.title = textForm(json.value(u"title"_s)).value_or(u"Post"_s);
    post.platform = textForm(json.value(u"platform"_s)).value_or(QString()).toLower();
    post.impressions = count(json, u"impressions"_s);
    post.likes = count(json, u"likes"_s);
    post.comments = count(json, u"comments"_s);
    post.shares = count(json, u"shares"_s);
    post.engagementRate = textForm(json.value(u"engagement_rate"_s));
    return post;
}

AnalyticsCardData AnalyticsCardData::fromJson(const QJsonObject &json)
{
    AnalyticsCardData card;
    card.title = textForm(json.value(u"title"_s)).value_or(u"Performance Analytics"_s);
    card.timeframe = textForm(json.value(u"timeframe"_s));
    card.summary = textForm(json.value(u"summary"_s));
    card.metrics = records<AnalyticsMetric>(json, u"metrics"_s);
    card.platformBreakdown = records<PlatformBreakdown>(json, u"platform_breakdown"_s);
    card.topPosts = records<TopPost>(json, u"top_posts"_s);
    // A null suggestion becomes the text "null" instead of being dropped.
    for (const QJsonValue &element : list(json, u"follow_up_suggestions"_s))
        card.followUpSuggestions.append(textForm(element).value_or(u"null"_s));
    return card;
}

namespace analytics_card_widget {

std::optional<std::pair<AnalyticsCardData, QString>> extractAnalyticsCard(const QString &text)
{
    if (!text.contains(u"```analytics_card"_s))
        return std::nullopt;
    // The lazy match still spans nested objects, because its last brace must be followed by the
    // closing fence. The dot has to match line breaks for JSON written over several lines.
    static const QRegularExpression block(u"```analytics_card\\s*(\\{.*?\\})\\s*```"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto match = block.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(match.captured(1).toUtf8(), &error);
        // Only the presence of metrics is tested; a null there passes and yields a card without
        // tiles.
        if (error.error != QJsonParseError::NoError || !document.isObject() || !document.object().contains(u"metrics"_s))
            return std::nullopt;
        AnalyticsCardData card = AnalyticsCardData::fromJson(document.object());
        QString cleaned = text;
        cleaned.replace(match.captured(0), QString());
        return std::pair{card, cleaned.trimmed()};
    } catch (const AppError &) {
        return std::nullopt;
    }
}

QString formatNumber(qint64 n)
{
    // Integer arithmetic so that halves round upward exactly.
    const auto oneDecimal = [](qint64 value, qint64 unit) {
        // For 1250, (12500 + 500) / 1000 is 13 tenths, shown as 1.3k. The unit is chosen before
        // rounding, so 999999 gives 10000 tenths and reads 1000.0k.
        const qint64 tenths = (value * 10 + unit / 2) / unit;
        return u"%1.%2"_s.arg(tenths / 10).arg(tenths % 10);
    };
    if (n >= 1'000'000)
        return oneDecimal(n, 1'000'000) + u"M"_s;
    if (n >= 1'000)
        return oneDecimal(n, 1'000) + u"k"_s;
    return QString::number(n);
}

} // namespace analytics_card_widget
