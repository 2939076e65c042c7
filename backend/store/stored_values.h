#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <QVariant>

// How the stores write times and JSON into their columns, and read the JSON back.
namespace backend::stored {

inline QString isoText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Ids of new rows.
inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Empty text reads as null in the records the stores answer with.
inline QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// A column that may hold NULL: null stays null, anything else is read as text (even when empty).
inline QJsonValue nullableText(const QVariant &value)
{
    return value.isNull() ? QJsonValue() : QJsonValue(value.toString());
}

inline QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A JSON column read back; anything but an object reads as an empty one.
inline QJsonObject parsedObject(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// Applies a partial update to a stored record: null removes a key, keys the server owns are
// never taken from the caller.
template<typename IsServerKey>
void mergeFields(QJsonObject &data, const QJsonObject &fields, IsServerKey isServerKey)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (isServerKey(it.key()))
            continue;
        if (it.value().isNull())
            data.remove(it.key());
        else
            data.insert(it.key(), it.value());
    }
}

} // namespace backend::stored
