/*
 * Turns one raw request into what handlers read: decoded segments, headers, the body as JSON or
 * form, and the caller. The body is parsed on the first json() call and kept in _json, which
 * jsonObject() also reads. takeResponder() and keptForLater() both use up the single right to
 * answer, tracked by _responderTaken, so only one of them can succeed on a given context. The
 * privacy switches of the current request live in a thread-local value that ContentPrivacyScope
 * swaps in and out.
 */
#include "http/request_context.h"

#include "http/http_error.h"
#include "http/request_log.h"

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
// Each thread has its own value, so work that moves to another thread must read current() before
// it leaves and carry the result along.
thread_local ContentPrivacy currentPrivacy;
} // namespace

ContentPrivacy ContentPrivacy::current() { return currentPrivacy; }

ContentPrivacyScope::ContentPrivacyScope(ContentPrivacy privacy) : _before(currentPrivacy) { currentPrivacy = privacy; }

// Scopes must end on the thread that made them, innermost first, or an outer request's switches
// come back wrong.
ContentPrivacyScope::~ContentPrivacyScope() { currentPrivacy = _before; }

QString methodName(Method method)
{
    switch (method) {
    case Method::Get: return u"GET"_s;
    case Method::Post: return u"POST"_s;
    case Method::Put: return u"PUT"_s;
    case Method::Patch: return u"PATCH"_s;
    case Method::Delete: return u"DELETE"_s;
    case Method::Head: return u"HEAD"_s;
    case Method::Options: return u"OPTIONS"_s;
    case Method::Other: break;
    }
    return u"OTHER"_s;
}

RequestContext::RequestContext(Raw raw, ResponderFactory responderFactory)
    : _raw(std::move(raw)), _responderFactory(std::move(responderFactory))
{
    // Splitting comes before decoding, so "/files/a%2Fb" gives the two segments "files" and "a/b".
    // Its log path is "/files/..." until a route sets another.
    const auto pieces = _raw.encodedPath.split(u'/', Qt::SkipEmptyParts);
    for (const auto &piece : pieces)
        _segments.append(QUrl::fromPercentEncoding(piece.toUtf8()));
    // Without a route nothing tells which segments are tokens: only the first one is shown.
    _loggedPath = pieces.isEmpty() ? u"/"_s : u"/"_s + pieces.first() + (pieces.size() > 1 ? u"/..."_s : QString());
}

QString RequestContext::logLine() const
{
    const QString line = methodName(_raw.method) + u' ' + _loggedPath;
    return _logNote.isEmpty() ? line : line + u" ["_s + _logNote + u']';
}

QString RequestContext::path() const
{
    return u"/"_s + _segments.join(u'/');
}

QString RequestContext::param(const QString &name) const { return _params.value(name); }

bool RequestContext::hasQuery(const QString &name) const { return _raw.query.hasQueryItem(name); }

QString RequestContext::queryValue(const QString &name) const
{
    // A '+' in the query stays a plus here, unlike in parseForm().
    return _raw.query.queryItemValue(name, QUrl::FullyDecoded);
}

// The first of repeated headers wins, and an absent header looks the same as an empty one.
QByteArray RequestContext::header(const QByteArray &name) const
{
    for (const auto &[key, value] : _raw.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RequestContext::declaresJson() const
{
    return header("content-type").toLower().contains("json");
}

ContentPrivacy RequestContext::privacy() const
{
    // The whole value must match: " TRUE " switches on, while "1" or "yes" leaves the switch off.
    const auto switchedOn = [this](const QByteArray &name, const QByteArray &on) {
        return header(name).trimmed().compare(on, Qt::CaseInsensitive) == 0;
    };
    return {switchedOn("x-incognito-mode", "true"), switchedOn("x-ai-data-retention", "none")};
}

QJsonValue RequestContext::json() const
{
    if (!_json) {
        // Undefined marks an empty body and is cached like a value; a body of "null" gives JSON
        // null instead, which jsonObject() refuses.
        if (_raw.body.trimmed().isEmpty()) {
            _json = QJsonValue(QJsonValue::Undefined);
        } else {
            // QJsonDocument reads only containers; wrapping lets scalars through too.
            QJsonParseError error;
            const auto document =
                QJsonDocument::fromJson("[" + _raw.body + "\n]", &error);
            // The size check catches a body such as "1, 2", which is valid only because of the
            // added brackets. Nothing is cached on failure, so a later call throws again.
            if (error.error != QJsonParseError::NoError || document.array().size() != 1)
                throw HttpError::badRequest(u"Malformed JSON body"_s);
            _json = document.array().first();
        }
    }
    return *_json;
}

QJsonObject RequestContext::jsonObject() const
{
    const auto value = json();
    if (value.isUndefined())
        return {};
    if (!value.isObject())
        throw HttpError::badRequest(u"The request body must be a JSON object"_s);
    return value.toObject();
}

QHash<QString, QString> RequestContext::form() const { return parseForm(_raw.body); }

const AuthUser &RequestContext::user() const
{
    if (!_user)
        throw HttpError::unauthorized(u"Not authenticated"_s);
    return *_user;
}

Responder RequestContext::takeResponder()
{
    if (!_responderFactory || _responderTaken)
        throw std::logic_error("the responder is not available");
    _responderTaken = true;
    auto responder = _responderFactory();
    // The log line is fixed here, so a path or note set afterwards does not reach it. The socket
    // must be read before the responder is moved away below.
    request_log::hold(responder->socket(), logLine(), _raw.receivedMs);
    return Responder(std::move(responder), logLine(), _raw.receivedMs);
}

std::shared_ptr<RequestContext> RequestContext::keptForLater()
{
    if (!canAnswerLater())
        throw std::logic_error("the request cannot be kept for later");
    // Copied before _responderTaken is set on this request, so the copy can still take the
    // connection.
    auto kept = std::make_shared<RequestContext>(*this);
    // Made while Qt's request is still there; the socket may go before the kept one runs.
    auto made = std::make_shared<std::unique_ptr<QHttpServerResponder>>(_responderFactory());
    // The QPointer turns null when the socket is deleted; the state test covers a socket that is
    // closed but not yet deleted.
    kept->_stillThere = [socket = QPointer<QTcpSocket>((*made)->socket())] {
        return socket && socket->state() == QAbstractSocket::ConnectedState;
    };
    kept->_responderFactory = [made] { return std::move(*made); };
    _responderTaken = true;
    return kept;
}

QHash<QString, QString> parseForm(const QByteArray &body)
{
    QHash<QString, QString> form;
    for (const auto &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const auto eq = pair.indexOf('=');
        auto key = eq < 0 ? pair : pair.left(eq);
        auto value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Blanks are restored before percent-decoding, so "a+b%2Bc" becomes "a b+c" with its real
        // plus intact.
        key.replace('+', ' ');
        value.replace('+', ' ');
        const auto name = QUrl::fromPercentEncoding(key);
        // Names are compared after decoding: "a%62=1&ab=2" keeps "1" for "ab".
        if (!form.contains(name))
            form.insert(name, QUrl::fromPercentEncoding(value));
    }
    return form;
}

} // namespace backend
