#include "Services/Backend/network_image_loader.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDiskCacheBytes = 100LL * 1024 * 1024;
} // namespace

NetworkImageLoader &NetworkImageLoader::instance()
{
    static NetworkImageLoader loader;
    return loader;
}

NetworkImageLoader::NetworkImageLoader()
    : _cacheFolder(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(u"network-images"_s))
{
}

QString NetworkImageLoader::memoryKey(const QString &address)
{
    return u"network-image:"_s + address;
}

void NetworkImageLoader::setCacheDirectory(const QString &folder)
{
    _cacheFolder = folder;
    if (_network) {
        if (auto *cache = qobject_cast<QNetworkDiskCache *>(_network->cache()))
            cache->setCacheDirectory(folder);
    }
}

QString NetworkImageLoader::cacheDirectory() const
{
    return _cacheFolder;
}

QNetworkAccessManager &NetworkImageLoader::network()
{
    if (!_network) {
        _network = backend_request::newNetworkManager(this);
        auto *cache = new QNetworkDiskCache(_network);
        cache->setCacheDirectory(_cacheFolder);
        cache->setMaximumCacheSize(kDiskCacheBytes);
        _network->setCache(cache);
    }
    return *_network;
}

std::optional<QPixmap> NetworkImageLoader::cached(const QString &address) const
{
    QPixmap pixmap;
    if (QPixmapCache::find(memoryKey(address), &pixmap))
        return pixmap;
    return std::nullopt;
}

QCoro::Task<QPixmap> NetworkImageLoader::load(QString address)
{
    const QString trimmed = address.trimmed();
    if (auto hit = cached(trimmed)) {
        ++_counts.memoryHits;
        co_return *hit;
    }
    const QUrl url(trimmed);
    if (!url.isValid() || url.scheme().isEmpty())
        throw AppError(u"Not a picture address: "_s + trimmed);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(co_await network().get(request));
    if (reply->error() != QNetworkReply::NoError)
        throw AppError(u"Could not load the picture: "_s + reply->errorString());
    const bool fromDisk = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
    QPixmap pixmap;
    if (!pixmap.loadFromData(reply->readAll()))
        throw AppError(u"Could not load the picture: the answer is not an image."_s);
    ++(fromDisk ? _counts.diskHits : _counts.downloads);
    QPixmapCache::insert(memoryKey(trimmed), pixmap);
    co_return pixmap;
}
