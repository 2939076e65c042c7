#include "Media/media_client.h"

#include "Services/Backend/identity_token.h"
#include "Utils/app_error.h"
#include "Utils/web_link.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace media_client {

namespace {

QByteArray formParameter(const QString &value)
{
    QByteArray bytes = value.toUtf8();
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    bytes.replace('"', "%22");
    return bytes;
}

QCoro::Task<QString> tokenFor(Token token)
{
    co_return co_await identity_token::fetch(token == Token::Required ? identity_token::WhenSignedOut::Raise
                                                                      : identity_token::WhenSignedOut::GiveEmpty);
}

// Waits for the reply; with an inactivity limit, every sign of progress restarts the clock and a
// stall aborts the transfer.
QCoro::Task<Answer> finish(QNetworkReply *reply, Limits limits)
{
    bool stalled = false;
    QTimer *timer = nullptr;
    if (limits.inactivity) {
        timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->setInterval(*limits.inactivity);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, &stalled] {
            stalled = true;
            reply->abort();
        });
        const auto restart = [timer] { timer->start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, timer, restart);
        QObject::connect(reply, &QNetworkReply::downloadProgress, timer, restart);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, restart);
        timer->start();
    }
    co_await reply;
    // The timer goes first: progress signals still queued must not restart it.
    delete timer;
    reply->deleteLater();
    if (stalled)
        throw Stalled(u"The request stopped making progress and was cancelled."_s);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0)
        throw AppError(reply->errorString());
    co_return Answer{status, reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

} // namespace

bool Answer::isImage() const
{
    return contentType.trimmed().toLower().startsWith("image/");
}

QJsonObject Answer::object() const
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw AppError(u"The answer was not a JSON object."_s);
    return document.object();
}

QCoro::Task<Answer> postJson(QString path, QJsonObject body)
{
    const QString token = co_await tokenFor(Token::Required);
    QNetworkRequest request(backend_request::url(path));
    backend_request::applyHeaders(request, {{QByteArray("Authorization"), "Bearer " + token.toUtf8()},
                                            {QByteArray("Content-Type"), QByteArray("application/json")}});
    QNetworkReply *reply = backend_request::network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return co_await finish(reply, {});
}

QCoro::Task<Answer> postMultipart(QString path, Upload upload, Limits limits, Token token)
{
    const QString bearer = co_await tokenFor(token);
    QNetworkRequest request(backend_request::url(path));
    backend_request::applyHeaders(request, {{QByteArray("Authorization"), "Bearer " + bearer.toUtf8()}});
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : upload.fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + formParameter(name) + '"');
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const auto &file : upload.files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + formParameter(file.field) + "\"; filename=\""
                                                     + formParameter(file.fileName) + '"');
        part.setRawHeader("Content-Type", file.contentType.toUtf8());
        part.setBody(file.bytes);
        multipart->append(part);
    }
    QNetworkReply *reply = backend_request::network().post(request, multipart);
    multipart->setParent(reply);
    co_return co_await finish(reply, limits);
}

QCoro::Task<Answer> getWithToken(QString path)
{
    const QString token = co_await tokenFor(Token::Required);
    QNetworkRequest request(backend_request::url(path));
    backend_request::applyHeaders(request, {{QByteArray("Authorization"), "Bearer " + token.toUtf8()}});
    co_return co_await finish(backend_request::network().get(request), {});
}

QCoro::Task<Answer> getLink(QUrl link)
{
    if (!web_link::isWebLink(link))
        throw AppError(u"The result link is not a web address."_s);
    co_return co_await finish(backend_request::network().get(QNetworkRequest(link)), {});
}

QString redactedLink(const QString &link)
{
    const QUrl url(link);
    if (!url.isValid() || url.host().isEmpty())
        return u"(link)"_s;
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace media_client
