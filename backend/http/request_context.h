#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include "http/responder.h"

#include <functional>
#include <memory>
#include <optional>

class QHttpServerResponder;

namespace backend {

enum class Method { Get, Post, Put, Patch, Delete, Head, Options, Other };
QString methodName(Method method);

// The signed-in caller of a route, taken from a verified ID token.
struct AuthUser {
    QString uid;
    QString email;
    bool emailVerified = false;
    QString signInProvider;
    QJsonObject claims;
};

// The privacy switches of the user, as the studio sends them with the requests that carry
// the user's content.
struct ContentPrivacy {
    bool incognito = false;      // "x-incognito-mode: true": nothing of the content is kept
    bool noAiRetention = false;  // "x-ai-data-retention: none": prompts and outputs of AI work are not kept

    // Whether AI work may keep its prompt and output once it has delivered them.
    bool keepsAiContent() const { return !incognito && !noAiRetention; }

    // The switches of the request being answered on this thread, for what a handler starts
    // without handing it the request (a job); all off outside a request.
    static ContentPrivacy current();
};

// Makes its switches ContentPrivacy::current() while it lives, then those before.
class ContentPrivacyScope {
public:
    explicit ContentPrivacyScope(ContentPrivacy privacy);
    ~ContentPrivacyScope();
    ContentPrivacyScope(const ContentPrivacyScope &) = delete;
    ContentPrivacyScope &operator=(const ContentPrivacyScope &) = delete;

private:
    ContentPrivacy _before;
};

// Everything a handler needs about one request. Parsing helpers raise HttpError 400.
class RequestContext {
public:
    using ResponderFactory = std::function<std::unique_ptr<QHttpServerResponder>()>;

    struct Raw {
        Method method = Method::Other;
        QString encodedPath;  // as it came, percent-encoded
        QUrlQuery query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QHostAddress remoteAddress;
        qint64 receivedMs = 0;  // request_log::nowMs() when it arrived
    };

    explicit RequestContext(Raw raw, ResponderFactory responderFactory = {});

    Method method() const { return _raw.method; }
    // Decoded path segments; an encoded "/" stays inside its segment.
    const QStringList &segments() const { return _segments; }
    QString path() const;

    QString param(const QString &name) const;  // a {name} segment of the route pattern
    void setParams(QHash<QString, QString> params) { _params = std::move(params); }

    const QUrlQuery &query() const { return _raw.query; }
    bool hasQuery(const QString &name) const;
    QString queryValue(const QString &name) const;  // decoded, empty when absent

    QByteArray header(const QByteArray &name) const;  // case-insensitive
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return _raw.headers; }
    const QByteArray &body() const { return _raw.body; }
    QHostAddress remoteAddress() const { return _raw.remoteAddress; }
    qint64 receivedMs() const { return _raw.receivedMs; }
    bool declaresJson() const;
    ContentPrivacy privacy() const;

    QJsonValue json() const;          // raises 400 on malformed JSON; undefined when empty
    QJsonObject jsonObject() const;   // raises 400 unless an object; {} when the body is empty
    QHash<QString, QString> form() const;  // application/x-www-form-urlencoded
    // Puts the checked body in place of the parsed one; handlers read it through json().
    void setJson(const QJsonValue &value) { _json = value; }

    bool hasUser() const { return _user.has_value(); }
    const AuthUser &user() const;  // raises 401 when the route ran without a caller
    void setUser(AuthUser user) { _user = std::move(user); }

    // The path as the request's log line shows it: the route's pattern with the values of its
    // parameters, those that carry tokens left out. The router sets it once the route is known.
    void setLoggedPath(QString path) { _loggedPath = std::move(path); }
    // What the line adds after the path, such as the tool and route an MCP call ran; only the
    // server's own names, never what the caller sent.
    void setLogNote(QString note) { _logNote = std::move(note); }
    // "METHOD /path" of the log line, and its note in brackets.
    QString logLine() const;

    // Takes the connection over for an answer written later (event streams, slow work).
    // The handler then returns Response::takenOver(); the answer's log line is written when
    // writeResponse() or the event stream answers, or when the answer finds the client gone.
    Responder takeResponder();
    bool responderTaken() const { return _responderTaken; }
    // False for a route run inside another request (an MCP tool call), which has no
    // connection of its own: it answers at once.
    bool canAnswerLater() const { return _responderFactory && !_responderTaken; }
    // A copy of the request that is handled later, after this one's handling has ended (its
    // body read on the pool): it takes the connection as this one would have, and this one
    // counts as taken over. Only while canAnswerLater().
    std::shared_ptr<RequestContext> keptForLater();
    // False once the client of a kept request closed its connection.
    bool clientStillThere() const { return !_stillThere || _stillThere(); }

private:
    Raw _raw;
    QStringList _segments;
    QHash<QString, QString> _params;
    std::optional<AuthUser> _user;
    ResponderFactory _responderFactory;
    std::function<bool()> _stillThere;  // of a kept request
    QString _loggedPath;
    QString _logNote;
    bool _responderTaken = false;
    mutable std::optional<QJsonValue> _json;
};

// Decodes an application/x-www-form-urlencoded text ('+' is a blank); the first of repeated
// keys wins.
QHash<QString, QString> parseForm(const QByteArray &body);

} // namespace backend
