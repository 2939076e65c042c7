/*
 * Checks that pictures are put into Qt's pixmap cache ahead of use, both the bundled assets and
 * thumbnails fetched by address. Thumbnails go through the shared network loader, which keeps the
 * full picture while the pixmap cache gets a smaller one. These caches are shared by the whole
 * process, so the tests clear them before and after.
 */
#include "Services/Backend/network_image_loader.h"
#include "Services/State/studio_image_cache_service.h"
#include "support/task_runner.h"

#include <QDir>
#include <QImage>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

TEST(ImageCache, TheCoreAssetsAreBundledAndWarmed)
{
    auto &cache = StudioImageCacheService::instance();
    cache.resetForTesting();
    // Without this, a pixmap left by an earlier test could make the lookup below pass.
    QPixmapCache::clear();
    runTask(cache.precacheAppCoreAssets(nullptr));
    for (const QString &asset : StudioImageCacheService::coreAssets) {
        QPixmap warmed;
        EXPECT_TRUE(QPixmapCache::find(asset, &warmed)) << qPrintable(asset);
        EXPECT_FALSE(warmed.isNull()) << qPrintable(asset);
    }
    cache.resetForTesting();
    QPixmapCache::clear();
}

TEST(ImageCache, ThumbnailsLoadThroughTheSharedPictureLoader)
{
    QTemporaryDir dir;
    auto &loader = NetworkImageLoader::instance();
    // A folder inside the temporary directory starts empty, so the download count below can't be
    // lowered by files from an earlier run.
    loader.setCacheDirectory(QDir(dir.path()).filePath(u"cache"_s));
    loader.resetCountsForTesting();
    QPixmapCache::clear();
    auto &cache = StudioImageCacheService::instance();
    cache.resetForTesting();

    QImage logo(1024, 512, QImage::Format_ARGB32);
    logo.fill(Qt::darkCyan);
    const QString path = QDir(dir.path()).filePath(u"logo.png"_s);
    ASSERT_TRUE(logo.save(path));
    // A file URL lets the loader fetch without a server.
    const QString address = QUrl::fromLocalFile(path).toString();

    runTask(cache.precacheThumbnail(nullptr, address));
    EXPECT_EQ(loader.counts().downloads, 1);
    // The loader keeps the picture, so a screen showing it later fetches nothing.
    ASSERT_TRUE(loader.cached(address).has_value());
    // The loader holds the original 1024 pixels, while the pixmap stored under the same address
    // has the thumbnail width.
    EXPECT_EQ(loader.cached(address)->width(), 1024);
    QPixmap thumbnail;
    ASSERT_TRUE(QPixmapCache::find(address, &thumbnail));
    EXPECT_EQ(thumbnail.width(), StudioImageCacheService::thumbnailWidth);

    // A missing picture is logged, not raised, and tried once per run.
    const QString missing = QUrl::fromLocalFile(QDir(dir.path()).filePath(u"gone.png"_s)).toString();
    runTask(cache.precacheThumbnail(nullptr, missing));
    runTask(cache.precacheThumbnail(nullptr, missing));
    EXPECT_FALSE(QPixmapCache::find(missing, &thumbnail));
    cache.resetForTesting();
    QPixmapCache::clear();
}

} // namespace
