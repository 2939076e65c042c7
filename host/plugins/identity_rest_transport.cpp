/*
 * Builds the service URLs and sends each call as a single POST, giving back the JSON object of the
 * answer or throwing an error made by identity_errors. Both public calls only prepare a URL and a
 * body and hand them to post(), which starts the exchange, suspends until it finishes or times
 * out, then sorts the outcome. The checks run in order: time-out, missing status, HTTP status,
 * JSON shape, and last an error named inside a successful answer.
 */
#include "identity_rest_transport.h"

#include "host_module.h"
#include "identity_errors.h"

#include "engine/http_exchange.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct IdentityExchangeDeleter {
    // Deferred deletion matters because the coroutine may resume from within the exchange's own
    // finished signal, where a direct delete would destroy the object still emitting.
    void operator()(engine::HttpExchange *exchange) const { exchange->deleteLater(); }
};

} // namespace

IdentityRestTransport::IdentityRestTransport(QString prefix, QString apiKey)
    : _prefix(std::move(prefix))
    , _apiKey(std::move(apiKey))
{
    if (!_prefix.isEmpty() && !_prefix.endsWith(u'/'))
        _prefix += u'/';
}

QUrl IdentityRestTransport::endpoint(const QString &path) const
{
    // Encoded so that a character such as & or # in the key cannot end the query value early.
    const QString key = QString::fromLatin1(QUrl::toPercentEncoding(_apiKey));
    return QUrl(QString(_prefix + path + u"?key="_s + key));
}

QUrl IdentityRestTransport::accountsUrl(const QString &operation) const
{
    return endpoint(u"identitytoolkit.googleapis.com/v1/accounts:"_s + operation);
}

QUrl IdentityRestTransport::tokenUrl() const
{
    return endpoint(u"securetoken.googleapis.com/v1/token"_s);
}

QCoro::Task<QJsonObject> IdentityRestTransport::accounts(QString operation, QJsonObject body) const
{
    return post(accountsUrl(operation), "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QCoro::Task<QJsonObject> IdentityRestTransport::refresh(QString refreshToken) const
{
    // Form decoding reads a bare + as a space, so the token has to be percent-encoded.
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    return post(tokenUrl(), "application/x-www-form-urlencoded", form);
}

QCoro::Task<QJsonObject> IdentityRestTransport::post(QUrl url, QByteArray contentType, QByteArray body) const
{
    using engine::network_module::Start;
    QString loadError;
    auto *start = host_module::function<Start>(engine::network_module::fileName, engine::network_module::startSymbol,
                                               loadError);
    if (!start)
        throw identity_errors::networkFailure(loadError);
    const engine::HttpExchange::Request request{.url = url,
                                                .method = "POST",
                                                .headers = {{"Content-Type", contentType}},
                                                .body = body,
                                                .redirects = engine::HttpExchange::Redirects::Manual};
    std::unique_ptr<engine::HttpExchange, IdentityExchangeDeleter> reply(start(request, nullptr));

    // The time-out bounds the whole answer, not only the gaps between its bytes.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, replyPtr = reply.get()] {
        // Set before abort(), which may finish the exchange and resume the coroutine at once.
        timedOut = true;
        replyPtr->abort();
    });
    timer.start(_timeout);
    // An exchange that has already finished would not signal again, so it must not be awaited.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &engine::HttpExchange::finished);
    timer.stop();

    if (timedOut)
        throw identity_errors::networkFailure(u"the request timed out"_s);
    const std::optional<int> status = reply->status();
    if (!status)
        throw identity_errors::networkFailure({});
    const QByteArray answer = reply->readAll();
    const int httpStatus = *status;
    // Redirects are left manual, so a 302 also ends here as an error.
    if (httpStatus < 200 || httpStatus > 299)
        throw identity_errors::fromResponse(httpStatus, answer);

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw identity_errors::withCode(u"internal-error"_s);
    // Some refusals arrive as a 200 whose body names the error.
    const QString errorMessage = document.object().value(u"errorMessage"_s).toString();
    if (!errorMessage.isEmpty())
        throw identity_errors::fromServerMessage(errorMessage);
    co_return document.object();
}
