// Everything that calls Qt Network for the host and the app (engine/http_exchange.h), in a module
// of its own: the studio loads it, and Qt Network's Kerberos, proxy and resolver libraries with
// it, at the first request or reachability question, not at start.
#include "engine/http_exchange.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>
#include <utility>

namespace {

constexpr qint64 kPictureCacheBytes = 100LL * 1024 * 1024;

QList<QPointer<QNetworkAccessManager>> &liveManagers()
{
    static QList<QPointer<QNetworkAccessManager>> managers;
    return managers;
}

// Runs first thing in the application object's destructor, while events can still be delivered
// through it: deleting a manager stops and joins its connection thread. A manager still running
// while that object goes can crash the process as it ends.
void deleteLiveManagers()
{
    for (const QPointer<QNetworkAccessManager> &manager : std::exchange(liveManagers(), {}))
        delete manager.data();
}

QNetworkAccessManager *newManager(QObject *parent)
{
    static const bool routineAdded = [] {
        qAddPostRoutine(deleteLiveManagers);
        return true;
    }();
    Q_UNUSED(routineAdded);
    QList<QPointer<QNetworkAccessManager>> &managers = liveManagers();
    managers.removeIf([](const QPointer<QNetworkAccessManager> &manager) { return manager.isNull(); });
    auto *manager = new QNetworkAccessManager(parent);
    // A bearer token must never follow a redirect to another origin.
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    managers.append(manager);
    return manager;
}

QNetworkAccessManager &sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = newManager(QCoreApplication::instance());
    return *manager;
}

QNetworkAccessManager &pictureManager(const QString &cacheFolder)
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = newManager(QCoreApplication::instance());
        auto *cache = new QNetworkDiskCache(manager);
        cache->setCacheDirectory(cacheFolder);
        cache->setMaximumCacheSize(kPictureCacheBytes);
        manager->setCache(cache);
    } else if (auto *cache = qobject_cast<QNetworkDiskCache *>(manager->cache());
               cache && cache->cacheDirectory() != cacheFolder) {
        cache->setCacheDirectory(cacheFolder);
    }
    return *manager;
}

QNetworkRequest::RedirectPolicy policyOf(engine::HttpExchange::Redirects redirects)
{
    using R = engine::HttpExchange::Redirects;
    switch (redirects) {
    case R::NoLessSafe: return QNetworkRequest::NoLessSafeRedirectPolicy;
    case R::Manual: return QNetworkRequest::ManualRedirectPolicy;
    case R::SameOrigin: break;
    }
    return QNetworkRequest::SameOriginRedirectPolicy;
}

QHttpMultiPart *multipartOf(const QList<engine::HttpExchange::FormPart> &parts)
{
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const engine::HttpExchange::FormPart &form : parts) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", form.disposition);
        if (!form.contentType.isEmpty())
            part.setRawHeader("Content-Type", form.contentType);
        if (form.device) {
            // Read while it is sent; the device closes with the body.
            form.device->setParent(multipart);
            part.setBodyDevice(form.device);
        } else {
            part.setBody(form.body);
        }
        multipart->append(part);
    }
    return multipart;
}

class QtHttpExchange final : public engine::HttpExchange {
public:
    QtHttpExchange(const Request &request, QObject *parent)
        : HttpExchange(parent)
    {
        QNetworkAccessManager *manager = nullptr;
        switch (request.channel) {
        case Channel::Shared: manager = &sharedManager(); break;
        case Channel::CachedPictures: manager = &pictureManager(request.cacheFolder); break;
        case Channel::Own: manager = newManager(this); break;
        }
        QNetworkRequest networkRequest(request.url);
        for (const auto &[name, value] : request.headers)
            networkRequest.setRawHeader(name, value);
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policyOf(request.redirects));
        if (request.channel == Channel::CachedPictures)
            networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        if (request.transferTimeout)
            networkRequest.setTransferTimeout(int(request.transferTimeout->count()));

        if (request.form) {
            QHttpMultiPart *multipart = multipartOf(*request.form);
            _reply = manager->sendCustomRequest(networkRequest, request.method, multipart);
            multipart->setParent(_reply);
        } else if (request.channel == Channel::Own) {
            // A stream goes out as it is named, with no body when it has none.
            _reply = request.body.isEmpty() ? manager->sendCustomRequest(networkRequest, request.method)
                                            : manager->sendCustomRequest(networkRequest, request.method, request.body);
        } else if (request.method == "GET") {
            _reply = manager->get(networkRequest);
        } else if (request.method == "POST") {
            _reply = manager->post(networkRequest, request.body);
        } else if (request.method == "PUT") {
            _reply = manager->put(networkRequest, request.body);
        } else if (request.method == "DELETE" && request.body.isEmpty()) {
            _reply = manager->deleteResource(networkRequest);
        } else {
            _reply = manager->sendCustomRequest(networkRequest, request.method, request.body);
        }
        QNetworkReply *reply = _reply;
        connect(reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::metaDataChanged);
        connect(reply, &QNetworkReply::readyRead, this, &HttpExchange::readyRead);
        connect(reply, &QNetworkReply::uploadProgress, this, &HttpExchange::uploadProgress);
        connect(reply, &QNetworkReply::downloadProgress, this, &HttpExchange::downloadProgress);
        connect(reply, &QNetworkReply::finished, this, &HttpExchange::finished);
    }

    ~QtHttpExchange() override
    {
        if (!_reply)
            return;
        QObject::disconnect(_reply, nullptr, this, nullptr);
        if (!_reply->isFinished())
            _reply->abort();
        // The reply may be the sender of the signal this deletion runs in.
        _reply->deleteLater();
    }

    bool isFinished() const override { return !_reply || _reply->isFinished(); }

    std::optional<int> status() const override
    {
        const QVariant status = _reply ? _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
        if (!status.isValid())
            return std::nullopt;
        return status.toInt();
    }

    QByteArray contentType() const override
    {
        return _reply ? _reply->header(QNetworkRequest::ContentTypeHeader).toByteArray() : QByteArray();
    }

    std::optional<qint64> contentLength() const override
    {
        const QVariant length = _reply ? _reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (!length.isValid())
            return std::nullopt;
        return length.toLongLong();
    }

    qint64 bytesAvailable() const override { return _reply ? _reply->bytesAvailable() : 0; }
    QByteArray readAll() override { return _reply ? _reply->readAll() : QByteArray(); }

    bool failed() const override { return !_reply || _reply->error() != QNetworkReply::NoError; }

    // Errors below ContentAccessDenied are the transport's; from there on Qt reports an HTTP
    // status as an error.
    bool transportFailed() const override
    {
        if (!_reply)
            return true;
        const QNetworkReply::NetworkError error = _reply->error();
        return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    }

    QString errorString() const override
    {
        return _reply ? _reply->errorString() : QStringLiteral("The connection closed.");
    }

    bool fromCache() const override
    {
        return _reply && _reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    }

    void abort() override
    {
        if (_reply)
            _reply->abort();
    }

private:
    // Owned by its manager; gone when the application's managers are taken down at exit.
    QPointer<QNetworkReply> _reply;
};

} // namespace

extern "C" Q_DECL_EXPORT engine::HttpExchange *vantrel_http_start(const engine::HttpExchange::Request &request,
                                                                  QObject *parent)
{
    return new QtHttpExchange(request, parent);
}

extern "C" Q_DECL_EXPORT std::optional<int> vantrel_watch_reachability(QObject *context,
                                                                       std::function<void(int)> changed)
{
    // Loading again is harmless: it answers whether the loaded backend reports reachability.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return std::nullopt;
    auto *information = QNetworkInformation::instance();
    QObject::connect(information, &QNetworkInformation::reachabilityChanged, context,
                     [changed = std::move(changed)](QNetworkInformation::Reachability reachability) {
                         changed(int(reachability));
                     });
    return int(information->reachability());
}
