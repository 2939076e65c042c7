/*
 * Converts a creation record to and from its stored JSON under the same keys, with a time chosen
 * by the caller standing in for a missing one.
 */
#include "Models/real_creation_record.h"

#include "Utils/iso_time.h"
#include "Utils/json_read.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

RealCreationRecord RealCreationRecord::fromJson(const QJsonObject &object, const QDateTime &now)
{
    const json_read::Reader read(object, "RealCreationRecord");
    RealCreationRecord record;
    record.id = read.text("id"_L1);
    record.title = read.text("title"_L1, u"Untitled"_s);
    record.assetType = read.text("assetType"_L1, u"script"_s);
    record.tool = read.text("tool"_L1, u"general"_s);
    // Once such a record is written by toJson, the substituted time is stored and later reads
    // return it instead of a new `now`.
    record.createdAt = read.optionalTime("createdAt"_L1).value_or(now);
    record.words = read.integer("words"_L1, 0);
    record.durationSeconds = read.number("durationSeconds"_L1, 0.0);
    return record;
}

QJsonObject RealCreationRecord::toJson() const
{
    return QJsonObject{
        {u"id"_s, id},
        {u"title"_s, title},
        {u"assetType"_s, assetType},
        {u"tool"_s, tool},
        {u"createdAt"_s, iso_time::format(createdAt)},
        {u"words"_s, words},
        {u"durationSeconds"_s, durationSeconds},
    };
}
