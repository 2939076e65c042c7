/*
 * Builds typed records from JSON answers and writes bio links back to JSON. Each fromJson wraps
 * its object in a reader and fills the record field by field, so one bad entry fails the whole
 * record. Two local helpers are stricter than a plain read: wholeNumber refuses fractions, and
 * textsOnly refuses lists with mixed elements.
 */
#include "Models/integration_records.h"

#include "Utils/json_read.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;
using json_read::Reader;

namespace {

// A whole number: a fraction fails instead of being cut off.
int wholeNumber(const Reader &reader, QLatin1StringView key)
{
    const QJsonValue value = reader.value(key);
    // Must come before the type test, which would reject an absent entry instead of giving 0.
    if (json_read::isAbsent(value))
        return 0;
    // JSON has one number type, so wholeness is judged by value: 3.0 passes as 3, while 3.5 and
    // the text "3" fail.
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        reader.fail(key, "a whole number");
    return reader.integer(key);
}

// A list whose every element is a text; nothing is converted.
QStringList textsOnly(const Reader &reader, QLatin1StringView key)
{
    // An absent list and an empty one both end as an empty result.
    const auto array = reader.optionalArray(key);
    if (!array)
        return {};
    QStringList texts;
    for (const QJsonValue &element : *array) {
        // One wrong element fails the whole list; it is not skipped.
        if (!element.isString())
            reader.fail(key, "a list of texts");
        texts.append(element.toString());
    }
    return texts;
}

} // namespace

ApifyFeedItem ApifyFeedItem::fromJson(const QJsonObject &json)
{
    const Reader reader(json, "ApifyFeedItem");
    // Checked but not kept: a wrong type fails the item like one in a kept field.
    reader.number("views_count"_L1);
    reader.number("comments_count"_L1);
    reader.optionalText("media_url"_L1);
    reader.optionalText("published_at"_L1);
    ApifyFeedItem item;
    // The field's own initial value serves as the fallback, so the default is declared once, in
    // the struct.
    item.platform = reader.text("platform"_L1, item.platform);
    item.text = reader.text("text"_L1);
    item.author = reader.text("author"_L1, item.author);
    item.likes = reader.integer("likes_count"_L1);
    item.link = reader.text("url"_L1, item.link);
    return item;
}

SemrushKeyword SemrushKeyword::fromJson(const QJsonObject &json)
{
    const Reader reader(json, "SemrushKeyword");
    SemrushKeyword keyword;
    keyword.keyword = reader.text("keyword"_L1);
    // Volume and difficulty must be whole, while the cpc below may have a fraction.
    keyword.searchVolume = wholeNumber(reader, "search_volume"_L1);
    keyword.keywordDifficulty = wholeNumber(reader, "keyword_difficulty"_L1);
    keyword.cpc = reader.number("cpc"_L1);
    keyword.intent = reader.text("intent"_L1, keyword.intent);
    keyword.relatedQuestions = textsOnly(reader, "related_questions"_L1);
    keyword.sample = reader.flag("sample"_L1, false);
    return keyword;
}

BioLinkItemModel BioLinkItemModel::fromJson(const QJsonObject &json)
{
    const Reader reader(json, "BioLinkItemModel");
    BioLinkItemModel item;
    item.id = reader.text("id"_L1);
    item.title = reader.text("title"_L1);
    item.url = reader.text("url"_L1);
    item.icon = reader.text("icon"_L1, item.icon);
    // Only the boolean true counts; the text "true" does not.
    item.featured = reader.value("is_featured"_L1) == QJsonValue(true);
    // A link without a click count starts at 0.
    item.clicks = wholeNumber(reader, "clicks_count"_L1);
    return item;
}

// Writes every field under the key that fromJson reads. The featured flag goes out as a JSON
// boolean, the one form that is read back as true.
QJsonObject BioLinkItemModel::toJson() const
{
    return QJsonObject{{u"id"_s, id},       {u"title"_s, title},         {u"url"_s, url},
                       {u"icon"_s, icon},   {u"is_featured"_s, featured}, {u"clicks_count"_s, clicks}};
}
