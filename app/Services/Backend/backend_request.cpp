/*
 * Sends one HTTP request as a coroutine and turns its answer into Qt JSON types or an exception.
 * send() fetches the token, builds headers and body, starts the exchange through the network
 * module, guards it with optional timers and returns an Answer, whose status it leaves to the
 * caller to judge. The Answer's readers parse the body anew on each call, and the strict ones
 * throw AppError when its shape is not the expected one. The only state shared between requests,
 * apart from the resolved start function, is the privacy source, read whenever privacy headers are
 * built.
 */
#include "Services/Backend/backend_request.h"

#include "Services/Backend/api_config.h"
#include "Services/Backend/identity_token.h"
#include "Platform/app_module.h"
#include "Utils/web_link.h"

#include <QCoroSignal>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace backend_request {

namespace {

// A header value from data must not be able to start a header of its own.
void requireSafeHeader(const QByteArray &name, const QByteArray &value)
{
    // A line break would begin a new header line. A colon is refused in names alone, where it
    // would end the name early; values may hold one.
    auto unsafe = [](const QByteArray &text) {
        return text.contains('\r') || text.contains('\n') || text.contains('\0');
    };
    if (name.isEmpty() || unsafe(name) || name.contains(':') || unsafe(value))
        throw AppError(u"Invalid request header \"%1\"."_s.arg(QString::fromLatin1(name)));
}

// "type/subtype" with optional parameters, as a part's Content-Type must be.
void requireMediaType(const QString &contentType)
{
    // Compiled once and kept for later calls. "text/plain; charset=utf-8" matches; "png" does not,
    // as it has no slash and subtype.
    static const QRegularExpression mediaType(
        uR"(^[!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+(\s*;\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+=("[^"\r\n]*"|[!#$%&'*+.^_`|~0-9A-Za-z-]+))*$)"_s);
    if (!mediaType.match(contentType).hasMatch())
        throw AppError(u"Invalid media type \"%1\"."_s.arg(contentType));
}

// A form-data parameter value the way browsers write it: quotes and line breaks escaped so
// that a file name cannot end the header.
QByteArray formParameter(const QString &value)
{
    // A file name a"b.png becomes a%22b.png. A percent sign is left as it is, so the original text
    // cannot always be recovered from the result.
    QByteArray bytes = value.toUtf8();
    bytes.replace("\r\n", "%0D%0A");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    bytes.replace('"', "%22");
    return bytes;
}

// Builds the form with the plain fields first, then the files. Until the end the opened files
// belong to the local list and the parts hold bare pointers to them; on success that ownership
// passes to the returned parts, so the result must reach start(), or its files stay open.
QList<engine::HttpExchange::FormPart> formOf(const MultipartBody &body)
{
    QList<engine::HttpExchange::FormPart> parts;
    // The files opened so far close again when a later one cannot be read.
    std::vector<std::unique_ptr<QFile>> devices;
    for (const auto &[name, value] : body.fields)
        parts.append({.disposition = "form-data; name=\"" + formParameter(name) + '"', .body = value.toUtf8()});
    for (const FilePart &file : body.files) {
        requireMediaType(file.contentType);
        engine::HttpExchange::FormPart part{
            .disposition = "form-data; name=\"" + formParameter(file.field) + "\"; filename=\""
                           + formParameter(file.fileName) + '"',
            .contentType = file.contentType.toUtf8()};
        if (file.filePath.isEmpty()) {
            part.body = file.bytes;
        } else {
            // Read while it is sent.
            devices.push_back(std::make_unique<QFile>(file.filePath));
            if (!devices.back()->open(QIODevice::ReadOnly))
                throw AppError(u"The file \"%1\" could not be read."_s.arg(file.fileName));
            part.device = devices.back().get();
        }
        parts.append(part);
    }
    // The body takes the files over.
    for (std::unique_ptr<QFile> &device : devices)
        device.release();
    return parts;
}

// The user's words or files, which the privacy switches are about.
bool carriesContent(const Request &request)
{
    // An explicit JSON null counts as content; an undefined value does not.
    return request.multipart || (request.body && !request.body->isUndefined());
}

// Null until setPrivacySource() is called; privacySwitches() then answers with default-constructed
// switches.
PrivacySource g_privacySource = nullptr;

PrivacySwitches privacySwitches()
{
    return g_privacySource ? g_privacySource() : PrivacySwitches{};
}

// A switch that is off adds no header at all, rather than one with a negative value.
HeaderList privacyHeaders()
{
    HeaderList headers;
    const PrivacySwitches privacy = privacySwitches();
    if (privacy.incognitoMode)
        headers.emplaceBack("x-incognito-mode", "true");
    if (privacy.aiTrainingOptOut)
        headers.emplaceBack("x-ai-data-retention", "none");
    return headers;
}

HeaderList headersFor(const Request &request, const QString &token)
{
    HeaderList headers;
    if (request.token != TokenSource::None)
        headers.emplaceBack("Authorization", "Bearer " + token.toUtf8());
    // A multipart Content-Type has to name the boundary between the parts, which is not known
    // here, so none is set for forms.
    if (!request.multipart)
        headers.emplaceBack("Content-Type", "application/json");
    // A request without content still gets the privacy headers when it uses the common set and a
    // token; a tokenless request without content gets none.
    const bool privacy = carriesContent(request)
                         || (request.headers == HeaderSet::Common && request.token != TokenSource::None);
    if (privacy)
        headers += privacyHeaders();
    return headers;
}

// A given token wins over the token source, but headersFor() still tests that source: with
// TokenSource::None no Authorization header is written, even for a given token.
QCoro::Task<QString> tokenFor(const Request &request)
{
    if (request.givenToken)
        co_return QString(*request.givenToken); // a copy: co_return of an lvalue moves it
    switch (request.token) {
    case TokenSource::Strict:
        co_return co_await session_service::_getToken();
    case TokenSource::Lenient:
        co_return co_await identity_token::fetch(identity_token::WhenSignedOut::GiveEmpty);
    case TokenSource::None:
        break;
    }
    co_return QString();
}

// A failure of the transport, or an answer without a status.
bool isTransportFailure(const engine::HttpExchange &exchange)
{
    return !exchange.status() || exchange.transportFailed();
}

QString numberText(double number)
{
    // The bound is 2 to the power of 53, below which a double holds each whole number exactly. So
    // 3.0 reads "3" and 0.5 reads "0.5". The finite test must come first, since casting infinity
    // or NaN to an integer is undefined.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// An empty body is a parse error too, so it throws here instead of giving an empty document.
QJsonDocument parseJson(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppError(u"The server's answer could not be read: %1."_s.arg(error.errorString()));
    return document;
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: written inside a list, which is then taken off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// One entry of another type rejects the whole list; nothing is skipped silently.
QList<QJsonObject> objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> objects;
    objects.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw AppError(u"The server's answer holds a list entry that is not an object."_s);
        objects.append(element.toObject());
    }
    return objects;
}

} // namespace

// Returns the previous source so that a caller can put it back later. Null restores the default
// switches.
PrivacySource setPrivacySource(PrivacySource source)
{
    return std::exchange(g_privacySource, source);
}

// Takes over the files of the form even when it throws, so a caller must not delete them
// afterwards. The static is set only once the lookup succeeds; after a lookup that threw, the next
// call tries again.
engine::HttpExchange *start(const engine::HttpExchange::Request &request, QObject *parent)
{
    using engine::network_module::Start;
    try {
        static Start *const startRequest =
            app_module::function<Start>(engine::network_module::name, engine::network_module::startSymbol);
        return startRequest(request, parent);
    } catch (...) {
        // Without the module nothing takes the form's files over.
        if (request.form) {
            for (const engine::HttpExchange::FormPart &part : *request.form)
                delete part.device;
        }
        throw;
    }
}

void requireSafeHeaders(const HeaderList &headers)
{
    for (const auto &[name, value] : headers)
        requireSafeHeader(name, value);
}

// Escapes the slash as well, so a value stays a single path segment: "a/b c" becomes a%2Fb%20c.
QString segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The path is taken as already encoded, so variable parts should go through segment() first. Query
// names and values are encoded here: q = "a&b" and n = "1" give ?q=a%26b&n=1, and the ampersand in
// the value cannot start another pair.
QUrl url(const QString &path, const Query &query)
{
    QByteArray address = ApiConfig::baseUrl().toUtf8() + path.toUtf8();
    for (qsizetype i = 0; i < query.size(); ++i) {
        address += i == 0 ? '?' : '&';
        address += QUrl::toPercentEncoding(query[i].first) + '=' + QUrl::toPercentEncoding(query[i].second);
    }
    return QUrl::fromEncoded(address, QUrl::TolerantMode);
}

// Checks and body building come before start(), so a refused link, header or file throws without a
// transfer begun. A request with a link is a bare GET: it fetches no token and sends no headers or
// body of the request, which keeps the bearer token from the link's host.
QCoro::Task<Answer> send(const Request &requested)
{
    const Request request = requested; // before any suspension: the caller's may not outlive it
    if (request.link && !web_link::isWebLink(*request.link))
        throw AppError(u"The result link is not a web address."_s);
    // Not a conditional expression: GCC 12 frees a co_await result taken inside one.
    QString token;
    if (!request.link)
        token = co_await tokenFor(request);

    engine::HttpExchange::Request transfer{.url = request.link ? *request.link : url(request.path, request.query)};
    if (request.link) {
        transfer.method = "GET";
    } else {
        transfer.method = request.method;
        transfer.headers = headersFor(request, token) + request.extraHeaders;
        // Checked before formOf() opens any file: that function gives up its ownership on return,
        // so a throw between it and start() would leave the files open.
        requireSafeHeaders(transfer.headers);
        if (request.multipart)
            transfer.form = formOf(*request.multipart);
        else if (request.body)
            transfer.body = jsonText(*request.body);
    }
    engine::HttpExchange *reply = start(transfer);

    // Qt ends some uploads with a (0, 0) report, which would take a finished bar back to nothing.
    if (request.onUploadProgress) {
        // The callback is copied into the connection, which ends with the reply.
        QObject::connect(reply, &engine::HttpExchange::uploadProgress, reply,
                         [progress = request.onUploadProgress](qint64 sent, qint64 total) {
                             if (total > 0)
                                 progress(sent, total);
                         });
    }

    // The timers live on the reply, so the abort never deletes the object that is signalling.
    bool timedOut = false;
    QTimer *timer = nullptr;
    if (request.timeout) {
        // Limits the whole transfer and is never restarted, unlike the inactivity timer below.
        // With a timeout of 60 seconds and an inactivity of 10, a steadily moving upload is cut at
        // 60, a silent one at 10. The flag is captured by reference, which holds because it lives
        // in the coroutine's frame and the timer is deleted before that frame ends.
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        timer->start(*request.timeout);
    }
    // Every sign of progress restarts the inactivity clock; a stall aborts the transfer.
    bool stalled = false;
    QTimer *idle = nullptr;
    if (request.inactivity) {
        idle = new QTimer(reply);
        idle->setSingleShot(true);
        idle->setInterval(*request.inactivity);
        QObject::connect(idle, &QTimer::timeout, reply, [reply, &stalled] {
            stalled = true;
            reply->abort();
        });
        const auto restart = [idle] { idle->start(); };
        // With the idle timer as context, deleting it also drops these three connections.
        QObject::connect(reply, &engine::HttpExchange::uploadProgress, idle, restart);
        QObject::connect(reply, &engine::HttpExchange::downloadProgress, idle, restart);
        QObject::connect(reply, &engine::HttpExchange::metaDataChanged, idle, restart);
        // Started at once, so the wait for the first sign of progress counts as well.
        idle->start();
    }

    // Queued: the waiting screen is half torn down when it signals, and must not see the answer.
    if (request.cancelWith)
        QObject::connect(request.cancelWith.data(), &QObject::destroyed, reply, [reply] { reply->abort(); },
                         Qt::QueuedConnection);

    // An exchange may have finished already; awaiting a signal that has been emitted before would
    // never resume.
    if (!reply->isFinished())
        co_await qCoro(reply, &engine::HttpExchange::finished);
    // The timers go first: progress signals still queued must not restart them.
    delete timer;
    delete idle;
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read until the return.
    reply->deleteLater();

    // The flags are tested before the transport, because an abort by a timer could otherwise
    // surface as a plain transport error. When both are set, the stall is reported.
    if (stalled)
        throw RequestStalled(u"The request stopped making progress and was cancelled."_s);
    if (timedOut)
        throw RequestTimeout(u"The request timed out."_s);
    // An abort through cancelWith sets no flag of its own, so it is left to this check.
    if (isTransportFailure(*reply))
        throw AppError(reply->errorString());
    co_return Answer{*reply->status(), reply->readAll(), reply->contentType()};
}

bool Answer::isImage() const
{
    // Media types ignore case, so "Image/PNG" counts; parameters after the subtype do not matter,
    // as only the start is compared.
    return contentType.trimmed().toLower().startsWith("image/");
}

QString Answer::text() const
{
    return QString::fromUtf8(body);
}

QJsonValue Answer::json() const
{
    const QJsonDocument document = parseJson(body);
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    return QJsonValue(); // fromJson accepts only objects and lists at the top
}

QJsonObject Answer::object() const
{
    const QJsonDocument document = parseJson(body);
    if (!document.isObject())
        throw AppError(u"The server's answer is not an object."_s);
    return document.object();
}

// The forgiving counterpart of object(): an unreadable body or a list at the top gives an empty
// object instead of throwing.
QJsonObject Answer::objectOrEmpty() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

QList<QJsonObject> Answer::list() const
{
    const QJsonDocument document = parseJson(body);
    if (!document.isArray())
        throw AppError(u"The server's answer is not a list."_s);
    return objectsOf(document.array());
}

// A missing or null key means an empty list, but any other value that is not a list throws, as
// does a body that is not an object.
QList<QJsonObject> Answer::listUnder(const QString &key) const
{
    const QJsonValue value = object().value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw AppError(u"The server's answer holds no list under \"%1\"."_s.arg(key));
    return objectsOf(value.toArray());
}

// An empty text passes; a missing key, null or a number throws.
QString Answer::textAt(const QString &key) const
{
    const QJsonValue value = object().value(key);
    if (!value.isString())
        throw AppError(u"The server's answer holds no text under \"%1\"."_s.arg(key));
    return value.toString();
}

// Parses without parseJson() because error bodies need not be JSON: an HTML page gives none here
// instead of an exception that would hide the real failure.
std::optional<QString> detailOf(const Answer &answer)
{
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue detail = document.object().value("detail"_L1);
    if (detail.isUndefined() || detail.isNull())
        return std::nullopt;
    return detailText(detail);
}

// Flattens a detail of any shape into one line, calling itself for nested values. QJsonObject
// keeps its keys sorted, so an entry with msg "too short" and loc ["body", 2] reads {loc: [body,
// 2], msg: too short}.
QString detailText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue &element : value.toArray())
            parts << detailText(element);
        return QString(u'[' + parts.join(u", "_s) + u']');
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList parts;
        for (auto it = object.begin(); it != object.end(); ++it)
            parts << QString(it.key() + u": "_s + detailText(it.value()));
        return QString(u'{' + parts.join(u", "_s) + u'}');
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return u"null"_s;
}

} // namespace backend_request

namespace session_service {

QCoro::Task<QString> _getToken()
{
    co_return co_await identity_token::fetch(identity_token::WhenSignedOut::Raise);
}

// Names JSON as the content type in each case, so these headers do not suit a multipart form.
backend_request::HeaderList _authHeaders(const QString &token)
{
    return {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
}

} // namespace session_service

namespace supabase_service {

// Unlike headersFor(), adds the privacy headers without looking at whether the request carries
// content.
backend_request::HeaderList _headers(const QString &token)
{
    return session_service::_authHeaders(token) + backend_request::privacyHeaders();
}

// The fallback serves only when the answer has no usable detail; a detail that is an empty text is
// returned as it is.
QString _errorFrom(const backend_request::Answer &answer, const QString &fallback)
{
    return backend_request::detailOf(answer).value_or(fallback);
}

} // namespace supabase_service
