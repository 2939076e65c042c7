/*
 * Converts between JSON values and typed fields. A Reader getter looks its key up, gives the
 * fallback or none when the value is absent, goes to fail() when the kind is wrong, and converts
 * only after that. The getters for text, lists and times build on optionalText() and
 * optionalArray(), so those two make the kind check for them. The free functions at the end write
 * fields back as JSON and log the list elements that readList() leaves out.
 */
#include "Utils/json_read.h"

#include "Utils/app_error.h"
#include "Utils/iso_time.h"
#include "engine/log.h"

#include <QDebug>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace json_read {

namespace {

// Casting a double outside the range of int is undefined behaviour, so the value is clamped before
// the cast. NaN compares false with everything and would slip past both bounds, hence the test up
// front. 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
int truncatedInt(double number)
{
    if (std::isnan(number))
        return 0;
    const double whole = std::trunc(number);
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(whole);
}

// The words are worded to fit after "holds" and "it is" in the messages of fail() and
// reportSkipped(). Null and undefined both end in the default branch as "nothing".
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return u"a flag"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"text"_s;
    case QJsonValue::Array:
        return u"a list"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    default:
        return u"nothing"_s;
    }
}

} // namespace

QString textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The bound keeps the cast within qint64 and below 2^53, where a double holds whole
        // numbers exactly. Infinity equals its own truncation but fails the bound, so it is not
        // cast.
        if (std::trunc(number) == number && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        // Seventeen significant digits are enough to read the same double back; the price is that
        // 0.1 comes out as "0.10000000000000001".
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return u"null"_s;
    }
}

// The object is held by value, but the record name only as a pointer, so that string must outlive
// the Reader; a literal does.
Reader::Reader(const QJsonObject &object, const char *record)
    : _object(object)
    , _record(record)
{
}

// Looks the value up again to name the kind found. It always throws, which is why the getters
// convert right after calling it without a return. The arguments go into one arg() call, so a "%1"
// inside a key is not taken for a placeholder.
void Reader::fail(QLatin1StringView key, const char *expected) const
{
    throw AppError(u"Could not read %1: \"%2\" holds %3 where %4 was expected."_s.arg(
        QString::fromLatin1(_record), QString(key), kindName(value(key)), QString::fromLatin1(expected)));
}

// The fallback stands in only for an absent value: a present empty string is returned as it is,
// and a wrong kind still throws.
QString Reader::text(QLatin1StringView key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> Reader::optionalText(QLatin1StringView key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isString())
        fail(key, "text");
    return v.toString();
}

int Reader::integer(QLatin1StringView key, int fallback) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return fallback;
    // QJsonValue reports whole numbers as Double too, so this test lets 3 and 3.7 through alike,
    // and both give 3.
    if (!v.isDouble())
        fail(key, "a number");
    return truncatedInt(v.toDouble());
}

double Reader::number(QLatin1StringView key, double fallback) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isDouble())
        fail(key, "a number");
    return v.toDouble();
}

bool Reader::flag(QLatin1StringView key, bool fallback) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return fallback;
    if (!v.isBool())
        fail(key, "a flag");
    return v.toBool();
}

// A present empty list gives an empty result, not the fallback. [1, null, "a"] gives "1" and "a",
// so positions in the result can differ from those in the JSON.
QStringList Reader::textList(QLatin1StringView key, const QStringList &fallback) const
{
    const std::optional<QJsonArray> array = optionalArray(key);
    if (!array)
        return fallback;
    QStringList texts;
    texts.reserve(array->size());
    for (const QJsonValue &element : *array) {
        // A null element carries no text; its text form "null" would be stored and sent back.
        if (element.isNull())
            continue;
        texts.append(textForm(element));
    }
    return texts;
}

QList<int> Reader::integerList(QLatin1StringView key, const QList<int> &fallback) const
{
    const std::optional<QJsonArray> array = optionalArray(key);
    if (!array)
        return fallback;
    QList<int> numbers;
    numbers.reserve(array->size());
    for (const QJsonValue &element : *array) {
        // Unlike textList(), a null element is an error here and fails the whole list. The message
        // then reads "holds a list where a list of numbers was expected", because fail() describes
        // the value under the key, not the element.
        if (!element.isDouble())
            fail(key, "a list of numbers");
        numbers.append(truncatedInt(element.toDouble()));
    }
    return numbers;
}

std::optional<QJsonObject> Reader::optionalObject(QLatin1StringView key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isObject())
        fail(key, "an object");
    return v.toObject();
}

std::optional<QJsonArray> Reader::optionalArray(QLatin1StringView key) const
{
    const QJsonValue v = value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isArray())
        fail(key, "a list");
    return v.toArray();
}

// A value that is not a string throws in optionalText(); a string is left to iso_time::parse,
// whose result is passed on.
std::optional<QDateTime> Reader::optionalTime(QLatin1StringView key) const
{
    const std::optional<QString> text = optionalText(key);
    if (!text)
        return std::nullopt;
    return iso_time::parse(*text);
}

// Only a missing optional becomes null; an empty string stays an empty JSON string.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue timeOrNull(const std::optional<QDateTime> &time)
{
    // An invalid QDateTime counts as none, so format() is given valid times only.
    if (!time || !time->isValid())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue(iso_time::format(*time));
}

QJsonArray toJsonArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

QJsonArray toJsonArray(const QList<int> &numbers)
{
    QJsonArray array;
    for (int number : numbers)
        array.append(number);
    return array;
}

// The index is the zero-based position in the source list, not in the shortened result.
void reportSkipped(const char *record, qsizetype index, const QJsonValue &element)
{
    qCWarning(lcNetwork).noquote() << u"%1: skipped list element %2: it is %3, not an object"_s.arg(
        QString::fromLatin1(record), QString::number(index), kindName(element));
}

void reportSkipped(const char *record, qsizetype index, const std::exception &error)
{
    // The overload takes the base class, so the cast finds out whether a message() is there; other
    // exceptions offer only what(), which is read as UTF-8.
    const auto *appError = dynamic_cast<const AppError *>(&error);
    const QString reason = appError ? appError->message() : QString::fromUtf8(error.what());
    qCWarning(lcNetwork).noquote() << u"%1: skipped list element %2: %3"_s.arg(
        QString::fromLatin1(record), QString::number(index), reason);
}

} // namespace json_read
