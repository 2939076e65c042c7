/*
 * Runs the local end of a browser sign-in: a loopback HTTP server takes the callback, checks its
 * state value and hands the tokens or the error to a waiting coroutine. start() binds the port,
 * the caller puts that port and expectedState() into the page address, and waitForResult()
 * suspends until a result or the time limit. A request reaches answer(), which queues deliver()
 * once the state matches; deliver() stores the result and emits the signal that resumes the wait.
 * Because the result is stored, a callback that arrives before the wait begins is still found.
 */
#include "Services/Session/desktop_sign_in.h"

#include "Platform/app_module.h"
#include "Services/Backend/api_config.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

// The pages the browser shows after the redirect: web pages of their own, kept in the bundle.
QByteArray desktopSignInPage(const QString &name)
{
    // The ":/" prefix reads from the Qt resources. A page that cannot be opened gives an empty
    // body, and the status set by the caller stays as it is.
    QFile page(u":/pages/"_s + name);
    return page.open(QIODevice::ReadOnly) ? page.readAll() : QByteArray();
}

QString randomState()
{
    // Sixteen random bytes become 32 hexadecimal characters, which need no escaping in a query or
    // a form. generate() overwrites the whole range, so the buffer can start uninitialized.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

// Compares without leaving the position of the first difference in the timing.
bool sameState(const QString &given, const QString &expected)
{
    // A difference in length is recorded first, and the loop still runs over the whole expected
    // value, with zero in place of bytes the given text lacks. For "ab" against "abc" the
    // difference starts at 1 and can only gain bits, so the result is false.
    const QByteArray a = given.toUtf8();
    const QByteArray b = expected.toUtf8();
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < b.size(); ++i)
        difference |= static_cast<unsigned char>(b[i] ^ (i < a.size() ? a[i] : 0));
    return difference == 0 && !given.isEmpty();
}

QString originOf(const QString &address)
{
    // Cuts the address down to the form of a browser's Origin header, since answer() compares the
    // two texts exactly. An address without a host gives an empty string, which matches no
    // request.
    const QUrl url(address);
    return url.isValid() && !url.host().isEmpty() ? url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
                                                  : QString();
}

QByteArray mediaTypeOf(const QByteArray &contentType)
{
    // Drops parameters, so "Application/JSON; charset=utf-8" becomes "application/json" and can be
    // compared exactly.
    return contentType.split(';').first().trimmed().toLower();
}

} // namespace

// The state is drawn once for each server object, so a callback meant for an earlier attempt fails
// the comparison.
DesktopAuthServer::DesktopAuthServer(QObject *parent)
    : QObject(parent), _expectedState(randomState()), _allowedOrigin(originOf(ApiConfig::hostedSignInUrl()))
{
}

DesktopAuthServer::~DesktopAuthServer()
{
    close();
}

quint16 DesktopAuthServer::start()
{
    auto *listen = app_module::function<loopback_http_module::Listen>(loopback_http_module::name,
                                                                     loopback_http_module::listenSymbol);
    quint16 port = 0;
    std::unique_ptr<loopback_http_module::Server> server(listen(
        [self = QPointer(this)](const Incoming &request) {
            // The server is deleted after its owner (see close); a request in between is refused.
            return self ? self->answer(request) : Outgoing{.status = 503};
        },
        port));
    if (!server)
        throw AppError(u"Could not start the sign-in callback server."_s);
    _server = std::move(server);
    return port;
}

bool DesktopAuthServer::isListening() const
{
    // False before start() and after close(), because there is no server object then.
    return _server && _server->isListening();
}

void DesktopAuthServer::close()
{
    // A second call finds no server and does nothing, so waitForResult() and the destructor can
    // both close.
    if (!_server)
        return;
    // The port closes now; the server itself may be answering the callback that ended the
    // wait, so it goes once that answer is out, with the connections it holds.
    _server->stopListening();
    _server.release()->deleteLater();
}

void DesktopAuthServer::deliver(DesktopAuthResult result)
{
    // The first accepted callback wins; a repeated one neither changes the result nor emits the
    // signal again.
    if (_result)
        return;
    _result = std::move(result);
    emit resultDelivered();
}

QCoro::Task<DesktopAuthResult> DesktopAuthServer::waitForResult()
{
    // Resumes on the signal or after _wait; a result still unset afterwards means the time ran
    // out. With a result already stored the wait must be skipped, since its signal has been
    // emitted and will not come again.
    if (!_result)
        co_await qCoro(this, &DesktopAuthServer::resultDelivered, _wait);
    close();
    if (!_result) {
        DesktopAuthResult cancelled;
        cancelled.error = u"cancelled"_s;
        co_return cancelled;
    }
    co_return DesktopAuthResult(*_result);
}

// The order is cross-origin headers, preflight, path, parameters, then state. Only a request that
// passes the state check queues a result; one refused earlier leaves the wait untouched.
DesktopAuthServer::Outgoing DesktopAuthServer::answer(const Incoming &request)
{
    Outgoing out;
    // CORS only for the hosted sign-in page; other sites' scripts get no readable answer.
    const QString origin = QString::fromUtf8(request.origin);
    if (!origin.isEmpty() && origin == _allowedOrigin) {
        out.headers = {{"Access-Control-Allow-Origin", request.origin},
                       {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                       {"Access-Control-Allow-Headers", "Content-Type, Authorization"},
                       {"Access-Control-Allow-Private-Network", "true"},
                       {"Access-Control-Max-Age", "86400"},
                       {"Vary", "Origin"}};
    }
    // A browser may send OPTIONS ahead of a cross-origin POST. It carries no state, so it is
    // answered before the path and state checks.
    if (request.method == "OPTIONS") {
        out.status = 204;
        return out;
    }
    if (request.path != u"/callback"_s) {
        out.status = 404;
        return out;
    }

    QHash<QString, QString> values;
    const QStringList keys{u"idToken"_s, u"accessToken"_s, u"firebaseIdToken"_s, u"state"_s, u"error"_s};
    const QByteArray mediaType = mediaTypeOf(request.contentType);
    if (request.method == "GET") {
        // The first of repeated parameters counts: "state=a&state=b" gives "a".
        for (const auto &[key, value] : request.query) {
            if (keys.contains(key) && !values.contains(key))
                values.insert(key, value);
        }
    } else if (request.method == "POST") {
        if (mediaType.contains("application/json")) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
            if (!document.isObject()) {
                qCWarning(lcSession).noquote() << u"Sign-in callback: error parsing body: "_s + error.errorString();
            } else {
                // A missing key is skipped, but a present one that is not text, null included,
                // ends the reading. With accessToken 5 the loop stops before state, so the
                // callback is refused below.
                for (const QString &key : keys) {
                    const QJsonValue value = document.object().value(key);
                    if (value.isString())
                        values.insert(key, value.toString());
                    else if (!value.isUndefined()) {
                        qCWarning(lcSession).noquote() << u"Sign-in callback: error parsing body: "_s + key + u" is not text"_s;
                        break;
                    }
                }
            }
        } else {
            // Forms write a space as "+", which QUrlQuery leaves alone, so it is replaced before
            // percent decoding: "a+b%2Bc" becomes "a b+c".
            const QUrlQuery form(QString::fromUtf8(request.body).replace(u'+', u' '));
            for (const QString &key : keys) {
                if (form.hasQueryItem(key))
                    values.insert(key, form.queryItemValue(key, QUrl::FullyDecoded));
            }
        }
    }

    const bool wantsJson = mediaType == "application/json";
    bool formatJson = false;
    for (const auto &[key, value] : request.query)
        formatJson = formatJson || (key == u"format"_s && value == u"json"_s);

    // A callback without a state, or with a body that could not be read, gives an empty text here,
    // which sameState() refuses.
    if (!sameState(values.value(u"state"_s), _expectedState)) {
        out.status = 403;
        if (wantsJson) {
            out.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
            out.body = R"({"error": "state_mismatch"})";
        } else {
            out.headers.emplaceBack("Content-Type", "text/html; charset=utf-8");
            out.body = desktopSignInPage(u"desktop_sign_in_error.html"_s);
        }
        // A stray or forged callback does not end the sign-in: the real one may still come.
        return out;
    }

    if (wantsJson || formatJson) {
        out.headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
        out.body = R"({"status": "ok"})";
    } else {
        out.headers.emplaceBack("Content-Type", "text/html; charset=utf-8");
        out.body = desktopSignInPage(u"desktop_sign_in_success.html"_s);
    }
    // Keeps an absent value apart from an empty one: "error=" gives an empty text, no error key
    // gives nullopt.
    const auto optionalOf = [&values](const QString &key) -> std::optional<QString> {
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    };
    // An error reported with the right state is a result too and ends the wait.
    DesktopAuthResult result;
    result.idToken = optionalOf(u"idToken"_s);
    result.accessToken = optionalOf(u"accessToken"_s);
    result.firebaseIdToken = optionalOf(u"firebaseIdToken"_s);
    result.error = optionalOf(u"error"_s);
    // After the answer is on its way.
    QMetaObject::invokeMethod(this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    // deliver() runs later from the event loop with its own copy of the result; Qt drops the
    // queued call if this object is destroyed first.
    return out;
}
