#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// How the stores write times and JSON into their columns, and read the JSON back.
namespace backend::stored {

inline QString isoText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

inline QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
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
