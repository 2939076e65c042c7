#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPixmap>
#include <QString>

// The one loader of remote pictures: decoded pixmaps stay in the memory cache (QPixmapCache)
// and the downloaded bytes in a disk cache, so a picture shown twice is fetched once.
class NetworkImageLoader final : public QObject {
    Q_OBJECT
public:
    static NetworkImageLoader &instance();

    // The picture at the address; raises AppError when it cannot be fetched or decoded.
    QCoro::Task<QPixmap> load(QString address);
    // The decoded picture when the memory cache holds it.
    std::optional<QPixmap> cached(const QString &address) const;

    // Where the disk cache lives (the user's cache folder by default); tests point it elsewhere.
    void setCacheDirectory(const QString &folder);
    QString cacheDirectory() const;

    // How loads were answered in this run, for diagnostics and tests.
    struct Counts {
        int memoryHits = 0;
        int diskHits = 0;
        int downloads = 0;
    };
    Counts counts() const { return _counts; }
    void resetCountsForTesting() { _counts = {}; }

private:
    NetworkImageLoader();
    static QString memoryKey(const QString &address);

    QString _cacheFolder;
    Counts _counts;
};
