/*
 * Answers a picture request from the first place that has it: the application-wide QPixmapCache,
 * then the disk cache behind the HTTP exchange, then the network. load() trims the address, asks
 * cached(), and otherwise starts an exchange, waits for it, decodes the bytes and stores the
 * pixmap under the same key for the next call. QPixmapCache may be used only from the main thread,
 * and the counters have no lock, so calls belong there.
 */
#include "Services/Backend/network_image_loader.h"

#include "Services/Backend/backend_request.h"
#include "Utils/app_error.h"

#include <QCoroSignal>
#include <QDir>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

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
    // QPixmapCache is shared by the whole application, so the prefix keeps these entries apart
    // from other keys.
    return u"network-image:"_s + address;
}

void NetworkImageLoader::setCacheDirectory(const QString &folder)
{
    _cacheFolder = folder;
}

QString NetworkImageLoader::cacheDirectory() const
{
    return _cacheFolder;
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
    // A relative address such as "a.png" parses as a valid QUrl, so the scheme is tested as well.
    if (!url.isValid() || url.scheme().isEmpty())
        throw AppError(u"Not a picture address: "_s + trimmed);
    // The disk cache answers first when it holds the picture.
    const engine::HttpExchange::Request request{.url = url,
                                                .redirects = engine::HttpExchange::Redirects::NoLessSafe,
                                                .channel = engine::HttpExchange::Channel::CachedPictures,
                                                .cacheFolder = _cacheFolder};
    // Later: the exchange may still be signalling when the wait ends.
    const auto deleteLater = [](QObject *object) { object->deleteLater(); };
    std::unique_ptr<engine::HttpExchange, decltype(deleteLater)> reply(backend_request::start(request), deleteLater);
    // An exchange that has already finished would leave this wait without a signal to end it.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &engine::HttpExchange::finished);
    if (reply->failed())
        throw AppError(u"Could not load the picture: "_s + reply->errorString());
    const bool fromDisk = reply->fromCache();
    QPixmap pixmap;
    if (!pixmap.loadFromData(reply->readAll()))
        throw AppError(u"Could not load the picture: the answer is not an image."_s);
    // Counted only after decoding, so a failed load changes no counter.
    ++(fromDisk ? _counts.diskHits : _counts.downloads);
    QPixmapCache::insert(memoryKey(trimmed), pixmap);
    co_return pixmap;
}
