#pragma once

#include <QCoroTask>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Sizes the in-memory cache of decoded images and warms it with the first screens' images.
class StudioImageCacheService final {
public:
    static StudioImageCacheService &instance();

    static constexpr qint64 memoryLimitBytes = 150LL * 1024 * 1024;
    static constexpr int maxImages = 300;
    static constexpr int thumbnailWidth = 256;
    static inline const QStringList coreAssets = {QStringLiteral("assets/logo.png")};

    void configureImageCache();
    bool isConfigured() const { return _configured; }

    QCoro::Task<> precacheAppCoreAssets(QWidget *context);
    QCoro::Task<> precacheThumbnail(QWidget *context, QString address);

    // Where images come from; tests replace them. A loader raises on failure.
    using AssetDecoder = std::function<QImage(const QString &assetName)>;
    using ThumbnailLoader = std::function<QCoro::Task<QImage>(QString address)>;
    void setLoadersForTesting(AssetDecoder assets, ThumbnailLoader thumbnails);
    void resetForTesting();

private:
    StudioImageCacheService() = default;
    QImage decodeAsset(const QString &assetName) const;
    QCoro::Task<QImage> loadThumbnail(QString address);

    QSet<QString> _assets;
    QSet<QString> _addresses;
    bool _configured = false;
    AssetDecoder _assetDecoder;
    ThumbnailLoader _thumbnailLoader;
};
