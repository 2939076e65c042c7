#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <type_traits>

// Tolerant reading of the backend's JSON objects into records, shared by every record:
//  - keys a record does not name are ignored; a missing or null key gives the caller's default;
//  - a present value of the wrong kind throws AppError ("Could not read Workspace: ..."), which
//    the caller treats as a failed load;
//  - any JSON number is accepted where a number is wanted; integers are truncated toward zero
//    (and held within the range of int);
//  - text is taken from numbers only through textForm(), where a record asks for it.
namespace json_read {

// True for a missing key and for null.
inline bool isAbsent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

// The text form of a value: a string as it is; the decimal or literal text of anything else
// (42 gives "42", 1.5 gives "1.5", true gives "true", a list or object its compact JSON).
QString textForm(const QJsonValue &value);

// Reads the keys of one JSON object on behalf of one record, whose name goes into the errors.
class Reader {
public:
    Reader(const QJsonObject &object, const char *record);

    const QJsonObject &object() const { return _object; }
    QJsonValue value(QLatin1StringView key) const { return _object.value(key); }
    // Present and not null.
    bool has(QLatin1StringView key) const { return !isAbsent(value(key)); }

    QString text(QLatin1StringView key, const QString &fallback = {}) const;
    std::optional<QString> optionalText(QLatin1StringView key) const;
    int integer(QLatin1StringView key, int fallback = 0) const;
    double number(QLatin1StringView key, double fallback = 0.0) const;
    // Only true, false or null; anything else fails.
    bool flag(QLatin1StringView key, bool fallback) const;
    // A list whose elements are taken in their text form; null elements are left out.
    QStringList textList(QLatin1StringView key, const QStringList &fallback = {}) const;
    // A list whose every element must be a number.
    QList<int> integerList(QLatin1StringView key, const QList<int> &fallback = {}) const;
    std::optional<QJsonObject> optionalObject(QLatin1StringView key) const;
    std::optional<QJsonArray> optionalArray(QLatin1StringView key) const;
    // Text or null; text that is no ISO-8601 time gives none.
    std::optional<QDateTime> optionalTime(QLatin1StringView key) const;

    [[noreturn]] void fail(QLatin1StringView key, const char *expected) const;

private:
    QJsonObject _object;
    const char *_record;
};

// Writing: none becomes JSON null; times are written in their own zone.
QJsonValue textOrNull(const std::optional<QString> &text);
QJsonValue timeOrNull(const std::optional<QDateTime> &time);
QJsonArray toJsonArray(const QStringList &texts);
QJsonArray toJsonArray(const QList<int> &numbers);

// Lists of records. One bad element (not an object, or one whose reading fails) is left out with
// a diagnostic line naming the record in square brackets, so a single malformed entry does not
// empty a whole list. Every list of records is read through these.
void reportSkipped(const char *record, qsizetype index, const QJsonValue &element);
void reportSkipped(const char *record, qsizetype index, const std::exception &error);

template <typename Parse>
using ParsedRecord = std::decay_t<std::invoke_result_t<Parse &, const QJsonObject &>>;

template <typename Parse>
QList<ParsedRecord<Parse>> readList(const QJsonArray &array, const char *record, Parse parse)
{
    QList<ParsedRecord<Parse>> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isObject()) {
            reportSkipped(record, i, element);
            continue;
        }
        try {
            records.append(parse(element.toObject()));
        } catch (const std::exception &error) {
            reportSkipped(record, i, error);
        }
    }
    return records;
}

template <typename Parse>
QList<ParsedRecord<Parse>> readList(const QList<QJsonObject> &objects, const char *record, Parse parse)
{
    QList<ParsedRecord<Parse>> records;
    records.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        try {
            records.append(parse(objects.at(i)));
        } catch (const std::exception &error) {
            reportSkipped(record, i, error);
        }
    }
    return records;
}

} // namespace json_read
