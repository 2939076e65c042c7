#include "identity_rest_transport.h"

#include "identity_errors.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

IdentityRestTransport::IdentityRestTransport(QString prefix, QString apiKey, QNetworkAccessManager *network)
    : _prefix(std::move(prefix))
    , _apiKey(std::move(apiKey))
    , _network(network)
{
    if (!_prefix.isEmpty() && !_prefix.endsWith(u'/'))
        _prefix += u'/';
}

QUrl IdentityRestTransport::endpoint(const QString &path) const
{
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
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    return post(tokenUrl(), "application/x-www-form-urlencoded", form);
}

QCoro::Task<QJsonObject> IdentityRestTransport::post(QUrl url, QByteArray contentType, QByteArray body) const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(_network->post(request, body));

    // The time-out bounds the whole answer, not only the gaps between its bytes.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply.get(), [&timedOut, replyPtr = reply.get()] {
        timedOut = true;
        replyPtr->abort();
    });
    timer.start(_timeout);
    co_await reply.get();
    timer.stop();

    if (timedOut)
        throw identity_errors::networkFailure(u"the request timed out"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw identity_errors::networkFailure({});
    const QByteArray answer = reply->readAll();
    const int httpStatus = status.toInt();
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
