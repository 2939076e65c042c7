/*
 * Turns a request's JSON body into a new object that holds only the members a route declared. The
 * field helpers, required() and of() build each declaration as a plain value; check() then walks
 * them in declared order and throws HttpError at the first that fails. A list with declared items
 * passes through checkItems(), which calls check() again for each element. The two link tests
 * stand apart from this path.
 */
#include "http/body_fields.h"

#include "http/http_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

Field make(const QString &name, Field::Type type, qsizetype maxSize)
{
    return Field{.name = name, .type = type, .maxSize = maxSize};
}

bool hasType(const QJsonValue &value, Field::Type type)
{
    switch (type) {
    case Field::Type::Text: return value.isString();
    case Field::Type::Number: return value.isDouble();
    case Field::Type::Boolean: return value.isBool();
    case Field::Type::Object: return value.isObject();
    case Field::Type::Array: return value.isArray();
    case Field::Type::Any: return true;
    }
    return false;
}

QString kindText(Field::Type type)
{
    switch (type) {
    case Field::Type::Text: return u"text"_s;
    case Field::Type::Number: return u"a number"_s;
    case Field::Type::Boolean: return u"true or false"_s;
    case Field::Type::Object: return u"an object"_s;
    case Field::Type::Array: return u"a list"_s;
    case Field::Type::Any: break;
    }
    return u"a value"_s;
}

// A text counts in QString's UTF-16 units, an object or array in bytes of compact JSON, so {"a":1}
// is 7 however the client spaced it. Numbers and booleans give 0 and never exceed a limit.
qsizetype sizeOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().size();
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).size();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).size();
    return 0;
}

} // namespace

Field Field::required(const QString &whenMissing) const
{
    auto copy = *this;
    copy.isRequired = true;
    copy.missingText = whenMissing;
    return copy;
}

Field Field::of(const BodyFields &itemFields) const
{
    auto copy = *this;
    // Held by pointer because BodyFields itself contains Fields. Use it on a list field only:
    // check() reads the value with toArray(), which yields an empty array for any other kind.
    copy.items = std::make_shared<const BodyFields>(itemFields);
    return copy;
}

bool isWebLink(const QString &text, WebSchemes schemes)
{
    // Strict mode rejects a malformed text instead of repairing it, and the host test turns away
    // links such as mailto:x that parse well without one.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // The parsed scheme is lower case, however it was typed.
    const auto scheme = url.scheme();
    return scheme == u"https"_s || (schemes == WebSchemes::HttpOrHttps && scheme == u"http"_s);
}

bool isOwnLink(const QUrl &link, const QString &baseUrl)
{
    const QUrl own(baseUrl);
    // The -1 stands for a port that is not written, so both links must omit it or both must name
    // the same one.
    return link.isValid() && link.scheme().toLower() == own.scheme().toLower()
           && link.host().toLower() == own.host().toLower() && link.port(-1) == own.port(-1) && link.userInfo().isEmpty();
}

namespace field {
Field text(const QString &name, qsizetype maxLength) { return make(name, Field::Type::Text, maxLength); }
Field name(const QString &name) { return make(name, Field::Type::Text, limits::name); }
Field url(const QString &name) { return make(name, Field::Type::Text, limits::url); }
Field number(const QString &name) { return make(name, Field::Type::Number, 0); }
Field flag(const QString &name) { return make(name, Field::Type::Boolean, 0); }
Field object(const QString &name, qsizetype maxBytes) { return make(name, Field::Type::Object, maxBytes); }
Field list(const QString &name, qsizetype maxBytes) { return make(name, Field::Type::Array, maxBytes); }
Field any(const QString &name, qsizetype maxBytes) { return make(name, Field::Type::Any, maxBytes); }
} // namespace field

BodyFields::BodyFields(std::initializer_list<Field> fields, qint64 maxBytes)
    : _fields(fields), _maxBytes(maxBytes)
{
}

BodyFields BodyFields::raw(qint64 maxBytes)
{
    BodyFields body;
    body._maxBytes = maxBytes;
    body._json = false;
    return body;
}

QJsonArray BodyFields::checkItems(const Field &field, const QJsonArray &items) const
{
    QJsonArray known;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto where = u"%1 item %2"_s.arg(field.name).arg(i + 1);
        if (!items.at(i).isObject())
            throw HttpError(_refusal, u"%1 must be an object."_s.arg(where));
        // An element's refusal is caught to prefix its place, counted from 1, and to answer with
        // this body's status instead of the element's own: "posts item 2: url is required."
        try {
            known.append(field.items->check(items.at(i).toObject()));
        } catch (const HttpError &refused) {
            throw HttpError(_refusal, QString(where + u": "_s + refused.body().value(u"detail"_s).toString()));
        }
    }
    return known;
}

BodyFields BodyFields::refusedWith(int status) const
{
    auto copy = *this;
    copy._refusal = status;
    return copy;
}

QJsonObject BodyFields::check(const QJsonObject &body) const
{
    const auto missing = [](const Field &field) {
        return field.missingText.isEmpty() ? u"%1 is required."_s.arg(field.name) : field.missingText;
    };
    // Hides the free refuse(), which answers 422 whatever status refusedWith() has set.
    const auto refuse = [this](const QString &detail) { throw HttpError(_refusal, detail); };
    QJsonObject known;
    for (const auto &field : _fields) {
        const auto value = body.value(field.name);
        if (value.isUndefined() || value.isNull()) {
            if (field.isRequired)
                refuse(missing(field));
            if (value.isNull())
                known.insert(field.name, value);  // null clears a stored value
            continue;
        }
        if (!hasType(value, field.type))
            refuse(u"%1 must be %2."_s.arg(field.name, kindText(field.type)));
        // A required text of blanks only counts as missing, while an optional one passes. Trimming
        // serves this test alone; the stored text keeps its blanks.
        if (field.isRequired && value.isString() && value.toString().trimmed().isEmpty())
            refuse(missing(field));
        if (field.maxSize > 0 && sizeOf(value) > field.maxSize) {
            refuse(value.isString()
                       ? u"%1 is longer than %2 characters."_s.arg(field.name).arg(field.maxSize)
                       : u"%1 is larger than %2 bytes."_s.arg(field.name).arg(field.maxSize));
        }
        // Declared items are replaced by their checked copies, so unknown keys vanish inside them
        // too. An object or list without declared items passes whole, whatever its inner keys.
        known.insert(field.name, field.items ? QJsonValue(checkItems(field, value.toArray())) : value);
    }
    return known;
}

} // namespace backend
