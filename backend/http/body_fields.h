#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class QUrl;

#include <initializer_list>
#include <memory>

namespace backend {

class BodyFields;

// How large the texts and bodies that routes take may be.
namespace limits {
constexpr qsizetype name = 300;                    // names, titles, labels, ids, short choices
constexpr qsizetype url = 4096;
constexpr qsizetype text = 50'000;                 // free text: descriptions, posts, prompts
constexpr qsizetype document = 8 * 1024 * 1024;    // a whole document a route stores as it is
constexpr qint64 formBody = 64 * 1024;             // a form or a small protocol message
constexpr qint64 jsonBody = 1024 * 1024;           // a JSON body of an ordinary route
constexpr qint64 documentBody = 16 * 1024 * 1024;  // a JSON body that carries a document
constexpr qint64 uploadBody = 64 * 1024 * 1024;    // multipart uploads
} // namespace limits

// One member of a JSON body: its kind, whether it must be there, and its largest size
// (characters of a text, bytes of compact JSON otherwise). A null counts as missing for a
// required member; otherwise it is passed on, to clear a stored value.
struct Field {
    enum class Type { Text, Number, Boolean, Object, Array, Any };

    QString name;
    Type type = Type::Text;
    qsizetype maxSize = limits::text;
    bool isRequired = false;
    QString missingText{};  // the refusal when a required member is missing; a generic one when empty
    std::shared_ptr<const BodyFields> items;  // a list of objects, each checked like a body

    Field required(const QString &whenMissing = {}) const;
    Field of(const BodyFields &itemFields) const;
};

namespace field {
Field text(const QString &name, qsizetype maxLength = limits::text);
Field name(const QString &name);  // a text of limits::name
Field url(const QString &name);
Field number(const QString &name);
Field flag(const QString &name);
Field object(const QString &name, qsizetype maxBytes = limits::text);
Field list(const QString &name, qsizetype maxBytes = limits::text);
Field any(const QString &name, qsizetype maxBytes = limits::text);
} // namespace field

enum class WebSchemes { HttpOrHttps, HttpsOnly };

// Whether a text a request carries is a whole web address: strictly parsed, of an allowed
// scheme, with a host.
bool isWebLink(const QString &text, WebSchemes schemes = WebSchemes::HttpOrHttps);

// Whether a link names this server itself (its `baseUrl`): the same scheme, host and port, and
// no user name. Such a link is read from the server's own folders, never fetched.
bool isOwnLink(const QUrl &link, const QString &baseUrl);

// What a writing route takes from its body, declared where the route is registered. The
// router checks a JSON body against it before the handler runs and hands the handler the
// declared members only, so unknown keys never reach a store.
class BodyFields {
public:
    BodyFields() = default;  // a body that holds nothing the route reads
    BodyFields(std::initializer_list<Field> fields, qint64 maxBytes = limits::jsonBody);
    // A body the handler reads itself (multipart parts, a form, a protocol of its own):
    // only its size is checked.
    static BodyFields raw(qint64 maxBytes);
    static BodyFields multipart() { return raw(limits::uploadBody); }  // uploads with their parts

    // A family whose refusals were 400 keeps them; the default is 422.
    BodyFields refusedWith(int status) const;

    bool isJson() const { return _json; }
    qint64 maxBytes() const { return _maxBytes; }
    const QList<Field> &fields() const { return _fields; }

    // The declared members of the body; raises HttpError 422 naming the first bad field.
    QJsonObject check(const QJsonObject &body) const;

private:
    QJsonArray checkItems(const Field &field, const QJsonArray &items) const;

    QList<Field> _fields;
    qint64 _maxBytes = limits::jsonBody;
    bool _json = true;
    int _refusal = 422;
};

} // namespace backend
