/*
 * Serves the HTTP routes under which a user registers, lists, switches, removes, tests, syncs and
 * calls custom MCP servers. A handler checks the body or loads the stored row into an McpTarget,
 * takes the responder out of the request and hands both to runMcp, which looks the host up and
 * starts an McpSession. The session works on the event loop, kept alive by its own callbacks, and
 * goes through open, initialize, the initialized notification, the wanted method and end, in that
 * order. Its result or error text comes back through one callback, which writes the HTTP answer
 * after the handler has returned.
 */
#include "routes/developer_families.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/http_server.h"
#include "http/loopback_host.h"
#include "http/router.h"
#include "log.h"
#include "rag/url_fetch.h"
#include "server_context.h"
#include "store/database.h"
#include "store/mcp_server_store.h"
#include "store/secret_box.h"
#include "store/stored_secrets.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Used for three waits: silence on a request, the event stream naming its endpoint, and an answer
// due on that stream.
constexpr int mcpTimeoutMs = 15'000;
// 4,194,304 bytes. It bounds one HTTP answer, and separately the bytes of the event stream that
// are not yet split into events.
constexpr qint64 maxMcpAnswerBytes = 4 * 1024 * 1024;
// Offered in initialize, and used for the version header as well when the server's answer names no
// version.
const QString protocolVersion = u"2025-03-26"_s;

// How the backend reaches one MCP server; the token never leaves this struct but for the server.
struct McpTarget {
    QUrl url{};
    QHostAddress address{};   // the checked address of the url's host, once looked up
    QString authType = u"none"_s;
    // Holds the query parameter's name instead when authType is query_param.
    QString authHeaderName{};
    QString authToken{};
    QString transport = u"streamable_http"_s;
};

// A server address as fetching allows it, and in addition https, or http only on this machine:
// the token and the tools' data would otherwise cross the network in the clear. Addresses on
// this machine are fetched only where private fetching is allowed, so the refusal names http
// on this machine only then.
QUrl checkedServerUrl(const QString &text)
{
    QUrl url = rag::checkFetchUrl(text);
    if (url.scheme() == u"http"_s && !isLoopbackHost(url.host().toUtf8()))
        throw HttpError::unprocessable(rag::privateFetchAllowed()
                                           ? u"An MCP server address must use https (plain http only on this machine)."_s
                                           : u"An MCP server address must use https."_s);
    return url;
}

// A missing value, null or a value that is not text becomes streamable_http; only a text other
// than the two names is refused.
QString checkedTransport(const QJsonValue &value)
{
    const auto transport = value.toString(u"streamable_http"_s);
    if (transport != u"streamable_http"_s && transport != u"sse"_s)
        throw HttpError::unprocessable(u"transport must be \"streamable_http\" or \"sse\"."_s);
    return transport;
}

QString checkedAuthType(const QJsonValue &value)
{
    const auto type = value.toString(u"none"_s);
    static const QStringList types = {u"none"_s, u"bearer"_s, u"api_key"_s, u"query_param"_s};
    if (!types.contains(type))
        throw HttpError::unprocessable(u"auth_type must be one of none, bearer, api_key or query_param."_s);
    return type;
}

// A header or query name the user typed; anything beyond a plain token could smuggle a header.
QString checkedAuthName(const QJsonValue &value, const QString &authType)
{
    // Trimming comes before the match because $ also matches ahead of a final line break. The
    // check runs for every auth type, so a malformed name is refused even when the type is none.
    auto name = value.toString().trimmed();
    if (name.isEmpty())
        name = authType == u"query_param"_s ? u"api_key"_s : u"X-API-Key"_s;
    static const QRegularExpression token(u"^[A-Za-z0-9!#$%&'*+.^_`|~-]{1,64}$"_s);
    if (!token.match(name).hasMatch())
        throw HttpError::unprocessable(u"auth_header_name is not a valid header name."_s);
    return name;
}

QString checkedSecret(const QJsonValue &value)
{
    const auto secret = value.toString(u""_s);  // none is stored as an empty text
    // For bearer and api_key this text is placed in a request header, where a line break would end
    // the header and start another. The text is otherwise kept as sent, without trimming.
    if (secret.contains(u'\r') || secret.contains(u'\n') || secret.contains(QChar(0)))
        throw HttpError::unprocessable(u"auth_token may not contain line breaks."_s);
    return secret;
}

// Where a server is and how it is reached, as a new server or a connection test sends it.
BodyFields serverFields(bool creating)
{
    const auto name = field::name(u"name"_s);
    return {creating ? name.required() : name,
            field::url(u"server_url"_s).required(),
            field::text(u"description"_s, 2000),
            field::name(u"transport"_s),
            field::name(u"auth_type"_s),
            field::name(u"auth_header_name"_s),
            field::text(u"auth_token"_s, 4096),
            field::flag(u"is_active"_s)};
}

// Throws at the first field that is refused, so a caller that gets a target holds checked values.
// The address stays empty here; runMcp fills it in. The auth type has to be read before the name,
// since an empty name becomes api_key for query_param and X-API-Key for the other types.
McpTarget targetOf(const QJsonObject &body)
{
    McpTarget target;
    target.url = checkedServerUrl(body.value(u"server_url"_s).toString());
    target.transport = checkedTransport(body.value(u"transport"_s));
    target.authType = checkedAuthType(body.value(u"auth_type"_s));
    target.authHeaderName = checkedAuthName(body.value(u"auth_header_name"_s), target.authType);
    target.authToken = checkedSecret(body.value(u"auth_token"_s));
    return target;
}

// The JSON-RPC message of an answer that is either JSON or an event stream of messages.
QJsonObject messageOf(const QByteArray &body, const QByteArray &contentType, int id)
{
    // A plain JSON answer is taken without comparing its id. Text that is no JSON object gives an
    // empty object, which deliver later reports as an invalid answer.
    if (!contentType.toLower().contains("text/event-stream"))
        return QJsonDocument::fromJson(body).object();
    QByteArray data;
    // Parses the data lines gathered so far and empties the buffer for the next event. A
    // notification has no id, reads as -1 and is passed over, since request ids start at 1. With
    // id 2, a stream holding a progress notification and then an answer with id 2 yields the
    // second.
    const auto flush = [&data, id]() -> QJsonObject {
        const auto message = QJsonDocument::fromJson(data).object();
        data.clear();
        if (message.value(u"id"_s).toInt(-1) == id)
            return message;
        return {};
    };
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A blank line ends an event. Lines with other fields, such as event: or id:, match
        // neither branch and are skipped.
        if (line.isEmpty()) {
            if (const auto message = flush(); !message.isEmpty())
                return message;
        } else if (line.startsWith("data:")) {
            // Several data lines of one event form one text, joined by line breaks.
            if (!data.isEmpty())
                data.append('\n');
            data.append(line.mid(5).trimmed());
        }
    }
    // The body may end without a closing blank line, so the last event is still waiting in data.
    return flush();
}

// One JSON-RPC exchange after another with one server; each step runs on the event loop and
// hands back the "result" of its answer or an error text.
class McpSession : public std::enable_shared_from_this<McpSession> {
public:
    using Done = std::function<void(std::optional<QJsonObject> result, QString error)>;

    explicit McpSession(McpTarget target) : _target(std::move(target)), _network(new QNetworkAccessManager)
    {
        // A proxy would look the name up again.
        _network->setProxy(QNetworkProxy::NoProxy);
    }
    // Replies are children of the manager, and the last reference to the session can drop while
    // one of them is being handled or destroyed. Deleting the manager at once would pull that
    // reply away underneath.
    ~McpSession() { _network->deleteLater(); }

    // Initialises the session, waits until the server took the initialized notification, sends
    // the method (every page of a listing) and ends the session again.
    void run(const QString &method, const QJsonObject &params, Done done)
    {
        // The session must already be owned by a shared_ptr here. The callbacks below carry this
        // reference from step to step, so no caller has to keep the session.
        auto self = shared_from_this();
        const QJsonObject hello{
            {u"protocolVersion"_s, protocolVersion},
            {u"capabilities"_s, QJsonObject{}},
            {u"clientInfo"_s, QJsonObject{{u"name"_s, u"vantrel-backend"_s}, {u"version"_s, u"1.0"_s}}},
        };
        // Success and failure both leave through here, so the session is ended before the caller
        // hears of the outcome.
        const Done finish = [self, done](std::optional<QJsonObject> result, QString error) {
            self->end();
            done(std::move(result), std::move(error));
        };
        // The steps are nested because each depends on the one before: over SSE there is no
        // address to post to until open reports, and the wanted method waits for the handshake.
        open([self, hello, method, params, finish](QString failed) {
        if (!failed.isEmpty()) {
            finish(std::nullopt, failed);
            return;
        }
        self->send(u"initialize"_s, hello, [self, method, params, finish](std::optional<QJsonObject> result, QString error) {
            if (!result) {
                finish(std::nullopt, error);
                return;
            }
            const auto version = result->value(u"protocolVersion"_s).toString();
            // Set only after initialize has been answered, so the initialize request carries no
            // version header while the notification and later requests do. The server's choice is
            // taken as given.
            self->_version = version.isEmpty() ? protocolVersion : version;
            self->notify(u"notifications/initialized"_s, [self, method, params, finish](QString refused) {
                if (!refused.isEmpty()) {
                    finish(std::nullopt, refused);
                    return;
                }
                // A listing can span several answers and goes through listFrom, which builds its
                // own params; those passed to run are used for other methods only.
                if (method == u"tools/list"_s)
                    self->listFrom({}, {}, 0, finish);
                else
                    self->send(method, params, finish);
            });
        });
        });
    }

private:
    bool overSse() const { return _target.transport == u"sse"_s; }

    // Streamable HTTP needs nothing first. The older HTTP+SSE transport opens the event stream,
    // whose first event names the address the messages are posted to; answers come back on it.
    void open(std::function<void(QString failed)> ready)
    {
        if (!overSse()) {
            ready({});
            return;
        }
        // No endpoint is known yet, so this request goes to the server's own address. The Accept
        // header is replaced next because requestFor also asks for plain JSON.
        auto request = requestFor();
        request.setRawHeader("Accept", "text/event-stream");
        // The stream stays open while the session lasts; only silence ends it.
        _stream = _network->get(request);
        // The endpoint, a closed stream and the timer can each report first, so they share one
        // callback that works a single time. It holds a strong reference to the session, which
        // keeps the session alive until one of them fires.
        auto shared = std::make_shared<std::function<void(QString)>>(std::move(ready));
        const auto once = [shared](QString failed) {
            if (!*shared)
                return;
            // The callback is moved out and cleared before the call because it may end the
            // session, which aborts the stream and comes back here through finished. That second
            // call then finds nothing to do, and the reference to the session is released.
            auto call = std::move(*shared);
            *shared = nullptr;
            call(std::move(failed));
        };
        // The stream belongs to the session, so a strong reference in its handlers would keep both
        // alive for as long as the server held the stream open.
        std::weak_ptr<McpSession> weak = weak_from_this();
        QObject::connect(_stream, &QNetworkReply::readyRead, _network, [weak, once] {
            if (auto self = weak.lock())
                self->readStream(once);
        });
        QObject::connect(_stream, &QNetworkReply::finished, _network, [weak, once] {
            auto self = weak.lock();
            if (!self)
                return;
            // Status 0 means that no HTTP answer came, so the network error is quoted. A 404 is
            // reported as "status 404", and a stream that opened with 200 and then finished is
            // reported as closed.
            const int status = self->_stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QString why = status == 0 || status >= 300
                ? u"Could not open the MCP server's event stream (%1)."_s.arg(status == 0 ? self->_stream->errorString()
                                                                                       : u"status %1"_s.arg(status))
                : u"The MCP server closed its event stream."_s;
            // The pointer is cleared before the callbacks run, since they can reach end, which
            // aborts a stream that is still set.
            self->_stream->deleteLater();
            self->_stream = nullptr;
            // Before the endpoint is known this reports the failed opening; afterwards it does
            // nothing, and the requests still waiting are told by failPending.
            once(why);
            self->failPending(why);
        });
        // The timer is not cancelled when the endpoint arrives; it then finds _endpoint set and
        // does nothing.
        QTimer::singleShot(mcpTimeoutMs, _network, [weak, once] {
            if (auto self = weak.lock(); self && self->_endpoint.isEmpty())
                once(u"The MCP server's event stream named no message endpoint in time."_s);
        });
    }

    // Splits the arrived bytes into events and acts on each complete one. An event cut off by the
    // network stays in _streamBuffer until the rest comes. The ready callback is used for the
    // endpoint event; answers go to the entries in _pending.
    void readStream(const std::function<void(QString)> &ready)
    {
        _streamBuffer.append(_stream->readAll());
        // Complete events are removed below, so what counts here is an unfinished event plus the
        // newest bytes. Aborting raises finished, whose handler informs whoever is waiting.
        if (_streamBuffer.size() > maxMcpAnswerBytes) {
            _stream->abort();
            return;
        }
        qsizetype end = 0;
        while ((end = _streamBuffer.indexOf("\n\n")) >= 0 || (end = _streamBuffer.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray block = _streamBuffer.left(end);
            // The separator goes with the block: end points at '\r' for "\r\n\r\n", so 4 bytes are
            // dropped, and at '\n' for "\n\n", so 2 are.
            _streamBuffer.remove(0, end + (_streamBuffer.at(end) == '\r' ? 4 : 2));
            // An event without an event: line counts as a message, as the event stream format has
            // it.
            QByteArray event = "message";
            QByteArray data;
            for (QByteArray line : block.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                if (line.startsWith("event:"))
                    event = line.mid(6).trimmed();
                else if (line.startsWith("data:"))
                    data.append(data.isEmpty() ? QByteArray() : QByteArray("\n")).append(line.mid(5).trimmed());
            }
            // The first endpoint holds for the whole session; a later endpoint event is ignored.
            if (event == "endpoint" && _endpoint.isEmpty()) {
                const QUrl endpoint = _target.url.resolved(QUrl(QString::fromUtf8(data)));
                // Posting elsewhere would carry the token to a host nobody checked.
                if (endpoint.scheme() != _target.url.scheme() || endpoint.host() != _target.url.host()
                    || endpoint.port() != _target.url.port()) {
                    ready(u"The MCP server named a message endpoint on another origin."_s);
                    // Reporting the failure ends the session, which may already have aborted the
                    // stream and cleared the pointer.
                    if (_stream)
                        _stream->abort();
                    return;
                }
                // Must be set before ready runs, because ready sends initialize at once and
                // requestFor picks the address from this field.
                _endpoint = endpoint;
                ready({});
            } else if (event == "message") {
                const auto message = QJsonDocument::fromJson(data).object();
                const int id = message.value(u"id"_s).toInt(-1);
                // take returns an empty function for an unknown id, so notifications and answers
                // that come after their timeout are dropped.
                if (auto pending = _pending.take(id))
                    deliver(message, pending);
            }
            // The callbacks above can end the session in the middle of the buffer, and the
            // remaining events then have no reader.
            if (!_stream)
                return;
        }
    }

    // The table is swapped for an empty one first, because a callback can lead back into end and
    // so into this method while the loop is running.
    void failPending(const QString &why)
    {
        const auto pending = std::exchange(_pending, {});
        for (const auto &done : pending)
            done(std::nullopt, why);
    }

    // Turns a JSON-RPC message into either a result or an error text. The error member is looked
    // at first, and an empty or mismatched message falls through to the second refusal. A tool
    // that failed by its own account still arrives as a result, with isError inside.
    static void deliver(const QJsonObject &message, const Done &done)
    {
        if (message.contains(u"error"_s)) {
            const auto error = message.value(u"error"_s).toObject();
            done(std::nullopt, u"The MCP server refused the request: %1"_s.arg(error.value(u"message"_s).toString()));
            return;
        }
        if (!message.value(u"result"_s).isObject()) {
            done(std::nullopt, u"The MCP server gave no valid JSON-RPC answer."_s);
            return;
        }
        done(message.value(u"result"_s).toObject(), {});
    }

    // Builds the request for every call of the session from what is known at that moment. The
    // session id and the version are left out until the server has given them, so the order of the
    // calls decides which headers are sent.
    QNetworkRequest requestFor() const
    {
        QUrl url = overSse() && !_endpoint.isEmpty() ? _endpoint : _target.url;
        if (_target.authType == u"query_param"_s && !_target.authToken.isEmpty()) {
            QUrlQuery query(url);
            // Encoded beforehand so that characters with a meaning in a query stay part of the
            // token: "a+b&c" is sent as "a%2Bb%26c" and does not start a second parameter.
            query.addQueryItem(_target.authHeaderName, QString::fromLatin1(QUrl::toPercentEncoding(_target.authToken)));
            url.setQuery(query);
        }
        auto request = rag::pinnedRequest(rag::FetchTarget{.url = url, .address = _target.address});
        request.setTransferTimeout(mcpTimeoutMs);
        // A redirect could lead the token to a host that was not checked. It is not followed, so a
        // 3xx answer is reported as a failed status by the callers.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        request.setRawHeader("Accept", "application/json, text/event-stream");
        if (!_sessionId.isEmpty())
            request.setRawHeader("Mcp-Session-Id", _sessionId);
        if (!_version.isEmpty())
            request.setRawHeader("MCP-Protocol-Version", _version.toLatin1());
        if (!_target.authToken.isEmpty()) {
            if (_target.authType == u"bearer"_s)
                request.setRawHeader("Authorization", "Bearer " + _target.authToken.toUtf8());
            else if (_target.authType == u"api_key"_s)
                request.setRawHeader(_target.authHeaderName.toLatin1(), _target.authToken.toUtf8());
        }
        return request;
    }

    // Sends a notification; accepted gets an empty text, or why the server refused it.
    void notify(const QString &method, std::function<void(QString refused)> accepted)
    {
        // A notification has no id and gets no JSON-RPC answer, so the HTTP status alone tells
        // whether it was taken. A server that cannot be reached shows up as status 0.
        const QJsonObject message{{u"jsonrpc"_s, u"2.0"_s}, {u"method"_s, method}};
        auto *reply = _network->post(requestFor(), QJsonDocument(message).toJson(QJsonDocument::Compact));
        auto self = shared_from_this();
        QObject::connect(reply, &QNetworkReply::finished, _network, [self, reply, accepted] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status < 200 || status >= 300)
                accepted(u"The MCP server did not accept the initialized notification (status %1)."_s.arg(status));
            else
                accepted({});
        });
    }

    // Every page of tools/list, in order, as one answer.
    void listFrom(QString cursor, QJsonArray tools, int pages, Done done)
    {
        // Ends the listing for a server that keeps handing out cursors.
        constexpr int maxPages = 50;
        QJsonObject params;
        if (!cursor.isEmpty())
            params.insert(u"cursor"_s, cursor);
        auto self = shared_from_this();
        // The lambda is mutable because it appends to its own copy of the tools gathered so far.
        // An error on a later page gives up the whole listing, including the pages already read.
        send(u"tools/list"_s, params, [self, tools, pages, done](std::optional<QJsonObject> result, QString error) mutable {
            if (!result) {
                done(std::nullopt, error);
                return;
            }
            for (const auto &tool : result->value(u"tools"_s).toArray())
                tools.append(tool);
            const auto next = result->value(u"nextCursor"_s).toString();
            // pages counts the answers before this one. With pages at 49 this is the 50th answer,
            // and the tools so far are returned even if another cursor follows.
            if (next.isEmpty() || pages + 1 >= maxPages) {
                done(QJsonObject{{u"tools"_s, tools}}, {});
                return;
            }
            self->listFrom(next, tools, pages + 1, done);
        });
    }

    // Ends the server's session, when it gave one; nothing waits for the answer.
    void end()
    {
        // The aborted stream raises finished, whose handler clears _stream.
        if (_stream) {
            failPending(u"The session ended."_s);
            _stream->abort();
        }
        // Only streamable HTTP answers set the session id, so nothing more is sent for a session
        // over SSE or for a server that gave no id.
        if (_sessionId.isEmpty())
            return;
        // The request has to be built before the id is cleared, since requestFor puts the id in
        // its header. Clearing it afterwards keeps a second call of end from sending another
        // DELETE.
        auto *reply = _network->sendCustomRequest(requestFor(), "DELETE");
        _sessionId.clear();
        // The session lives until the server answered, so that the request is not cut off.
        QObject::connect(reply, &QNetworkReply::finished, _network, [self = shared_from_this(), reply] {
            reply->deleteLater();
        });
    }

    void send(const QString &method, const QJsonObject &params, Done done)
    {
        // Ids start at 1 and grow within the session, so they never equal the -1 that stands for a
        // missing id.
        const int id = ++_lastId;
        const QJsonObject message{{u"jsonrpc"_s, u"2.0"_s}, {u"id"_s, id}, {u"method"_s, method}, {u"params"_s, params}};
        if (overSse()) {
            sendOverSse(id, message, std::move(done));
            return;
        }
        auto *reply = _network->post(requestFor(), QJsonDocument(message).toJson(QJsonDocument::Compact));
        // The transfer timeout measures silence only, so a server that keeps sending needs this
        // bound on size.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
            if (received > maxMcpAnswerBytes)
                reply->abort();
        });
        // The strong reference keeps the session alive while the request is under way; nobody
        // outside holds one.
        auto self = shared_from_this();
        QObject::connect(reply, &QNetworkReply::finished, _network, [self, reply, id, done] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // No HTTP status means that no answer came at all, so the network error says more than
            // a number would.
            if (status == 0) {
                done(std::nullopt, u"Could not reach the MCP server: %1"_s.arg(reply->errorString()));
                return;
            }
            if (status < 200 || status >= 300) {
                done(std::nullopt, u"The MCP server answered with status %1."_s.arg(status));
                return;
            }
            // Usually the answer to initialize brings the id. It is stored before deliver runs,
            // because the next request is sent from inside that call and has to carry it.
            if (const auto session = reply->rawHeader("Mcp-Session-Id"); !session.isEmpty())
                self->_sessionId = session;
            const auto message = messageOf(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), id);
            deliver(message, done);
        });
    }

    // The post is only accepted; the answer with the same id arrives on the event stream.
    void sendOverSse(int id, const QJsonObject &message, Done done)
    {
        // The stream can close between two steps, and an answer would then have no way back.
        if (!_stream) {
            done(std::nullopt, u"The MCP server's event stream is closed."_s);
            return;
        }
        // Registered before the post, because the answer can come on the stream before the post
        // itself has finished. The entry holds the session alive until the answer, a failed post,
        // the timer or the end of the stream takes it out; whichever is first wins.
        _pending.insert(id, std::move(done));
        auto *reply = _network->post(requestFor(), QJsonDocument(message).toJson(QJsonDocument::Compact));
        std::weak_ptr<McpSession> weak = weak_from_this();
        QObject::connect(reply, &QNetworkReply::finished, _network, [weak, reply, id] {
            reply->deleteLater();
            auto self = weak.lock();
            if (!self)
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // An accepted post leaves the entry in place for the stream to answer.
            if (status >= 200 && status < 300)
                return;
            if (auto pending = self->_pending.take(id))
                pending(std::nullopt, status == 0 ? u"Could not reach the MCP server: %1"_s.arg(reply->errorString())
                                                  : u"The MCP server answered with status %1."_s.arg(status));
        });
        // The post's own timeout does not cover an answer that comes on another connection, so
        // each request gets its own limit. An entry already taken makes this a no-op.
        QTimer::singleShot(mcpTimeoutMs, _network, [weak, id] {
            if (auto self = weak.lock())
                if (auto pending = self->_pending.take(id))
                    pending(std::nullopt, u"The MCP server did not answer in time."_s);
        });
    }

    McpTarget _target;
    QNetworkAccessManager *_network;
    QNetworkReply *_stream = nullptr;
    // Bytes after the last complete event.
    QByteArray _streamBuffer;
    // Empty until the event stream names it; from then on requests over SSE are posted here.
    QUrl _endpoint;
    // Requests sent over SSE that still wait for their answer, by JSON-RPC id.
    QHash<int, Done> _pending;
    QByteArray _sessionId;
    QString _version;
    int _lastId = 0;
};

// Looks the host up once and puts the checked address into a copy of the target, which the whole
// session then uses. If the lookup fails, done gets its error text and no session is started.
void runMcp(const McpTarget &target, const QString &method, const QJsonObject &params, McpSession::Done done)
{
    rag::resolveFetchTarget(target.url, [target, method, params, done](std::optional<rag::FetchTarget> checked, QString error) {
        if (!checked) {
            done(std::nullopt, error);
            return;
        }
        McpTarget pinned = target;
        pinned.address = checked->address;
        // The temporary pointer is enough, since run passes a strong reference on to its
        // callbacks.
        std::make_shared<McpSession>(pinned)->run(method, params, done);
    });
}

// Keeps the three fields used here and drops entries without a name, so counts taken from the
// result cover named tools only. A description that is not text becomes empty, and a missing
// inputSchema leaves its key out.
QJsonArray toolsOf(const QJsonObject &result)
{
    QJsonArray tools;
    for (const auto &tool : result.value(u"tools"_s).toArray()) {
        const auto object = tool.toObject();
        if (object.value(u"name"_s).toString().isEmpty())
            continue;
        tools.append(QJsonObject{
            {u"name"_s, object.value(u"name"_s)},
            {u"description"_s, object.value(u"description"_s).toString()},
            {u"inputSchema"_s, object.value(u"inputSchema"_s)},
        });
    }
    return tools;
}

// A stored row in two forms: visible is what handlers send back to the client, while target also
// holds the opened token and is meant for runMcp alone.
struct StoredServer {
    QJsonObject visible{};
    McpTarget target{};
};

// The lookup takes the user's id too, so the routes also call this to refuse a server that is not
// the user's before they change it. The address is not checked again here; callers that connect do
// that themselves.
StoredServer serverOrNotFound(Database &database, const SecretBox &secrets, const QString &id, const QString &uid)
{
    const auto found = McpServerStore(database).server(id, uid);
    if (!found)
        throw HttpError::notFound(u"Custom MCP server not found."_s);
    StoredServer server;
    server.visible = found->visible;
    server.target.url = QUrl(server.visible.value(u"server_url"_s).toString());
    server.target.authType = server.visible.value(u"auth_type"_s).toString(u"none"_s);
    server.target.transport = server.visible.value(u"transport"_s).toString(u"streamable_http"_s);
    server.target.authHeaderName = server.visible.value(u"auth_header_name"_s).toString();
    // The label is built from the server's id and has to be the same one the token was sealed with
    // when the server was added.
    server.target.authToken = secrets.openOrEmpty(found->sealedToken, secret_label::mcpToken(id));
    return server;
}

QJsonArray templates()
{
    struct Preset {
        QString id, name, description, category, color, authType, headerName, tokenHint;
    };
    // Each auth type has to be one that checkedAuthType accepts, or a server created from the
    // preset would be refused.
    const Preset presets[] = {
        {u"open"_s, u"Open server"_s, u"A streamable HTTP server that needs no credentials."_s, u"Tools"_s,
         u"#6366F1"_s, u"none"_s, u"Authorization"_s, u"Paste secret token here"_s},
        {u"bearer"_s, u"Bearer token"_s, u"A server that takes a token in the Authorization header."_s,
         u"Developer"_s, u"#0EA5E9"_s, u"bearer"_s, u"Authorization"_s, u"Paste the server's bearer token"_s},
        {u"api_key"_s, u"API key header"_s, u"A server that takes a key in a header of its own."_s, u"Data"_s,
         u"#10B981"_s, u"api_key"_s, u"X-API-Key"_s, u"Paste the key the server issued"_s},
        {u"query_param"_s, u"Key in the address"_s, u"A server that takes a key as a query parameter."_s,
         u"Productivity"_s, u"#F59E0B"_s, u"query_param"_s, u"api_key"_s, u"Paste the key for ?api_key="_s},
    };
    QJsonArray list;
    for (const auto &preset : presets) {
        list.append(QJsonObject{
            {u"id"_s, preset.id}, {u"name"_s, preset.name}, {u"description"_s, preset.description},
            {u"category"_s, preset.category}, {u"color"_s, preset.color},
            {u"default_url"_s, QString()}, {u"transport"_s, u"streamable_http"_s},
            {u"auth_type"_s, preset.authType}, {u"auth_header_name"_s, preset.headerName},
            {u"token_hint"_s, preset.tokenHint},
        });
    }
    return list;
}

} // namespace

// The handlers keep a reference to the context and use it on later requests, so the context has to
// outlive the router.
void registerMcpRoutes(Router &router, ServerContext &context)
{
    router.get(u"/api/custom-mcps/templates"_s, [](RequestContext &) {
        return Response::json(QJsonObject{{u"templates"_s, templates()}});
    }, Router::Access::Public);

    router.get(u"/api/custom-mcps"_s, [&context](RequestContext &request) {
        return Response::json(QJsonObject{{u"servers"_s, McpServerStore(context.database).servers(request.user().uid)}});
    });

    router.post(u"/api/custom-mcps"_s, serverFields(true), [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        // Trimmed before the check, so a name of spaces alone is refused although the field was
        // sent.
        const auto name = body.value(u"name"_s).toString().trimmed();
        if (name.isEmpty() || name.size() > 120)
            throw HttpError::unprocessable(u"The server needs a name of at most 120 characters."_s);
        // Runs before anything is written, so a refused field leaves no half-made server behind.
        const auto target = targetOf(body);
        // The token is deliberately absent from this object and is handed to the store sealed, as
        // a separate value. The header name is kept for api_key and query_param; the other types
        // store null, since they do not use it.
        const QJsonObject data{
            {u"name"_s, name},
            {u"server_url"_s, target.url.toString()},
            {u"description"_s, body.value(u"description"_s).toString()},
            {u"transport"_s, checkedTransport(body.value(u"transport"_s))},
            {u"auth_type"_s, target.authType},
            {u"auth_header_name"_s, target.authType == u"api_key"_s || target.authType == u"query_param"_s
                                        ? QJsonValue(target.authHeaderName) : QJsonValue(QJsonValue::Null)},
        };
        // The id is made before the token is sealed because the seal's label contains it.
        const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A server is switched on unless the body says otherwise.
        const bool active = body.value(u"is_active"_s).toBool(true);
        McpServerStore(context.database)
            .add(id, uid, data, context.secrets.seal(target.authToken, secret_label::mcpToken(id)), active, context.clock.now());
        // Read back from the store, so the client sees the row as it was saved.
        return Response::json(serverOrNotFound(context.database, context.secrets, id, uid).visible);
    });

    router.post(u"/api/custom-mcps/test-connection"_s, serverFields(false), [](RequestContext &request) {
        const auto body = request.jsonObject();
        checkedTransport(body.value(u"transport"_s));
        const auto target = targetOf(body);
        // From here on the callback has to write the answer, because the handler returns before
        // there is one. The shared pointer lets every copy of the callback use the same responder.
        auto responder = std::make_shared<Responder>(request.takeResponder());
        auto clock = std::make_shared<QElapsedTimer>();
        // The time covers the name lookup, the handshake and all pages of the listing.
        clock->start();
        runMcp(target, u"tools/list"_s, {}, [responder, clock](std::optional<QJsonObject> result, QString error) {
            QJsonObject answer{{u"latency_ms"_s, clock->elapsed()}};
            if (result) {
                const auto tools = toolsOf(*result);
                answer.insert(u"status"_s, u"connected"_s);
                answer.insert(u"tools_count"_s, tools.size());
                answer.insert(u"tools"_s, tools);
                answer.insert(u"error"_s, QJsonValue::Null);
            } else {
                // A server that cannot be used is a valid outcome of the test, so it is described
                // in the JSON answer instead of being sent as an HTTP error.
                answer.insert(u"status"_s, u"error"_s);
                answer.insert(u"tools_count"_s, 0);
                answer.insert(u"error"_s, error);
            }
            writeResponse(*responder, Response::json(answer));
        });
        return Response::takenOver();
    });

    const BodyFields customMcpsBody{field::flag(u"is_active"_s).required()};
    router.put(u"/api/custom-mcps/{server}"_s, customMcpsBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto id = request.param(u"server"_s);
        // Called for its refusal alone: setActive takes only the server's id and no user.
        serverOrNotFound(context.database, context.secrets, id, uid);
        // toBool would read any other type as false and switch the server off.
        if (!body.value(u"is_active"_s).isBool())
            throw HttpError::unprocessable(u"is_active must be true or false."_s);
        McpServerStore(context.database).setActive(id, body.value(u"is_active"_s).toBool());
        return Response::json(serverOrNotFound(context.database, context.secrets, id, uid).visible);
    });

    router.del(u"/api/custom-mcps/{server}"_s, [&context](RequestContext &request) {
        const auto id = request.param(u"server"_s);
        // remove takes no user either, so this lookup has to come first.
        serverOrNotFound(context.database, context.secrets, id, request.user().uid);
        McpServerStore(context.database).remove(id);
        return Response::json(QJsonObject{{u"success"_s, true}});
    });

    router.post(u"/api/custom-mcps/{server}/sync"_s, {}, [&context](RequestContext &request) {
        const auto uid = request.user().uid;
        const auto id = request.param(u"server"_s);
        const auto server = serverOrNotFound(context.database, context.secrets, id, uid);
        // The stored address is checked again: what was allowed when saved may not be now.
        McpTarget target = server.target;
        target.url = checkedServerUrl(server.target.url.toString());
        auto responder = std::make_shared<Responder>(request.takeResponder());
        // The callback runs after this handler's frame is gone. It therefore captures pointers to
        // parts of the long-lived context and copies of the ids.
        Database *database = &context.database;
        Clock *clock = &context.clock;
        const SecretBox *secrets = &context.secrets;
        runMcp(target, u"tools/list"_s, {}, [responder, database, clock, secrets, id, uid](std::optional<QJsonObject> result, QString error) {
            // The callback is run by the event loop, where no handler's caller could turn an
            // exception into an answer, and the client would be left waiting.
            try {
                if (!result) {
                    // The failure is recorded on the stored server as well as reported, with 502
                    // because the fault lies with the remote side.
                    McpServerStore(*database).markFailed(id);
                    writeResponse(*responder, Response::error(502, error));
                    return;
                }
                const auto tools = toolsOf(*result);
                McpServerStore(*database).saveTools(id, tools, clock->now());
                // Read again after saving so that the answer shows the new state. This throws if
                // the server was removed while the sync was running.
                auto answer = serverOrNotFound(*database, *secrets, id, uid).visible;
                answer.insert(u"success"_s, true);
                writeResponse(*responder, Response::json(answer));
            } catch (const std::exception &failure) {
                qCWarning(lcBackend) << "mcp: storing synced tools failed:" << failure.what();
                writeResponse(*responder, Response::error(500, u"Internal Server Error"_s));
            }
        });
        return Response::takenOver();
    });

    const BodyFields callBody{field::name(u"tool_name"_s).required(), field::object(u"arguments"_s)};
    router.post(u"/api/custom-mcps/{server}/call"_s, callBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto server = serverOrNotFound(context.database, context.secrets, request.param(u"server"_s), request.user().uid);
        // Checked before anything is sent, so a switched-off server is not contacted by this
        // route.
        if (!server.visible.value(u"is_active"_s).toBool())
            throw HttpError::conflict(u"This MCP server is switched off."_s);
        const auto toolName = body.value(u"tool_name"_s).toString();
        if (toolName.isEmpty())
            throw HttpError::unprocessable(u"tool_name is required."_s);
        const auto arguments = body.value(u"arguments"_s);
        // Leaving arguments out or sending null is allowed; toObject then turns either into an
        // empty object for the call.
        if (!arguments.isUndefined() && !arguments.isNull() && !arguments.isObject())
            throw HttpError::unprocessable(u"arguments must be a map."_s);
        McpTarget target = server.target;
        // The saved address has to pass today's rules too, as in the sync route.
        target.url = checkedServerUrl(server.target.url.toString());
        auto responder = std::make_shared<Responder>(request.takeResponder());
        const QJsonObject params{{u"name"_s, toolName}, {u"arguments"_s, arguments.toObject()}};
        runMcp(target, u"tools/call"_s, params, [responder](std::optional<QJsonObject> result, QString error) {
            // This branch covers failures of the connection or the protocol; a tool that ran and
            // failed is handled below.
            if (!result) {
                writeResponse(*responder, Response::json(QJsonObject{{u"success"_s, false}, {u"error"_s, error}}));
                return;
            }
            // The exchange itself succeeded here, and isError tells whether the tool did.
            const bool failed = result->value(u"isError"_s).toBool();
            QString text;
            // Text parts are joined without a separator, so "a" and "b" give "ab". The text serves
            // only as the error message; the client gets the parts themselves in content.
            for (const auto &part : result->value(u"content"_s).toArray()) {
                if (part.toObject().value(u"type"_s).toString() == u"text"_s)
                    text += part.toObject().value(u"text"_s).toString();
            }
            const QJsonObject answer{
                {u"success"_s, !failed},
                {u"result"_s, *result},
                {u"content"_s, result->value(u"content"_s)},
                {u"error"_s, failed ? QJsonValue(text.isEmpty() ? u"The tool reported an error."_s : text)
                                    : QJsonValue(QJsonValue::Null)},
            };
            writeResponse(*responder, Response::json(answer));
        });
        return Response::takenOver();
    });
}

} // namespace backend
