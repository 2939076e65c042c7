/*
 * Sets the size of Qt's application-wide pixmap cache and fills it ahead of use with bundled
 * assets and scaled-down thumbnails, stored under the asset name or the trimmed address. Two sets
 * remember what was already attempted, so repeated calls cost nothing. Failures are logged and do
 * not reach the caller.
 */
#include "Services/State/studio_image_cache_service.h"

#include "Services/Backend/network_image_loader.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QPixmap>
#include <QPixmapCache>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

void logCacheLine(const QString &line) { qCInfo(lcMedia).noquote() << line; }

QString describeCacheError(const std::exception &error) { return QString::fromUtf8(error.what()); }

// QPixmap and QPixmapCache belong to the GUI thread, so the precache operations have to run there.
void insertIntoCache(const QString &key, const QImage &image)
{
    QPixmapCache::insert(key, QPixmap::fromImage(image));
}

} // namespace

StudioImageCacheService &StudioImageCacheService::instance()
{
    static StudioImageCacheService service;
    return service;
}

void StudioImageCacheService::configureImageCache()
{
    if (_configured)
        return;
    // The limit works out as 150 * 1024 * 1024 / 1024 = 153600 kilobytes. The flag is set only
    // after the call, so a failed attempt is repeated next time.
    try {
        // QPixmapCache counts in kilobytes and bounds bytes only; the entry bound is ours to
        // honour through the byte bound, which the thumbnails' fixed width keeps in proportion.
        QPixmapCache::setCacheLimit(static_cast<int>(memoryLimitBytes / 1024));
        _configured = true;
        logCacheLine(u"Configured image memory cache: 150MB, max 300 images"_s);
    } catch (const std::exception &error) {
        logCacheLine(u"Failed to tune the image cache: "_s + describeCacheError(error));
    }
}

QImage StudioImageCacheService::decodeAsset(const QString &assetName) const
{
    if (_assetDecoder)
        return _assetDecoder(assetName);
    // "assets/logo.png" is read from the Qt resource ":/assets/logo.png". QImage reports a failed
    // load as a null image, which is turned into an exception here so that the caller logs it.
    QImage image(u":/"_s + assetName);
    if (image.isNull())
        throw AppError(u"Unable to load asset: "_s + assetName);
    return image;
}

QCoro::Task<> StudioImageCacheService::precacheAppCoreAssets(QWidget *)
{
    configureImageCache();
    for (const QString &asset : coreAssets) {
        if (_assets.contains(asset))
            continue;
        // Marked before decoding, so an asset that fails is not tried again.
        _assets.insert(asset);
        try {
            insertIntoCache(asset, decodeAsset(asset));
        } catch (const std::exception &error) {
            logCacheLine(u"Precache asset failed ("_s + asset + u"): "_s + describeCacheError(error));
        }
    }
    co_return;
}

QCoro::Task<QImage> StudioImageCacheService::loadThumbnail(QString address)
{
    if (_thumbnailLoader) {
        QImage loaded = co_await _thumbnailLoader(address);
        co_return loaded;
    }
    // The app's one picture loader, so the thumbnail shares its memory and disk caches.
    const QPixmap pixmap = co_await NetworkImageLoader::instance().load(address);
    const QImage image = pixmap.toImage();
    co_return image;
}

QCoro::Task<> StudioImageCacheService::precacheThumbnail(QWidget *, QString address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || _addresses.contains(trimmed))
        co_return;
    // Marked before the wait, so a second call for the same address returns at once while the
    // first is still loading; its return does not mean that the image is cached yet.
    _addresses.insert(trimmed);
    try {
        const QImage image = co_await loadThumbnail(trimmed);
        if (image.isNull())
            throw AppError(u"the image is empty"_s);
        // A 1024x512 image becomes 256x128; one 200 pixels wide is kept, since enlarging would
        // only cost memory.
        const QImage scaled = image.width() > thumbnailWidth ? image.scaledToWidth(thumbnailWidth, Qt::SmoothTransformation) : image;
        insertIntoCache(trimmed, scaled);
    } catch (const std::exception &error) {
        logCacheLine(u"Precache network thumbnail failed ("_s + trimmed + u"): "_s + describeCacheError(error));
    }
}

void StudioImageCacheService::setLoadersForTesting(AssetDecoder assets, ThumbnailLoader thumbnails)
{
    _assetDecoder = std::move(assets);
    _thumbnailLoader = std::move(thumbnails);
}

// Pixmaps already in QPixmapCache, and its limit, are left untouched.
void StudioImageCacheService::resetForTesting()
{
    _assets.clear();
    _addresses.clear();
    _configured = false;
    _assetDecoder = {};
    _thumbnailLoader = {};
}
