#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

// A brand palette: "#RRGGBB" texts, dominant first.
struct BrandPaletteResult {
    QStringList colors{};

    // The first colour, or #7C5CFC when there is none.
    QString primaryHex() const;

    static BrandPaletteResult fallback();

    bool operator==(const BrandPaletteResult &) const = default;
};

// Proposes a brand colour and a three-colour palette taken from a logo. Every failure gives a
// palette, never an error.
class ImagePaletteExtractorService final {
public:
    static ImagePaletteExtractorService &instance();

    static constexpr std::chrono::milliseconds defaultDownloadLimit{12000};
    // Logos are small; anything larger is refused rather than held in memory.
    static constexpr qint64 defaultMaxDownloadBytes = 10 * 1024 * 1024;
    static constexpr qint64 defaultMaxPixels = 40'000'000;

    // Downloads the image (http and https only) and extracts from its bytes.
    QCoro::Task<BrandPaletteResult> extractFromUrl(QString url);
    // Decodes any image format Qt reads; the first frame counts.
    QCoro::Task<BrandPaletteResult> extractFromBytes(QByteArray bytes);
    // 4 bytes per pixel: red, green, blue, alpha.
    BrandPaletteResult extractFromRgbaPixels(const QByteArray &rgba) const;

    void setLimitsForTesting(std::chrono::milliseconds downloadTime, qint64 maxDownloadBytes, qint64 maxPixels);
    void resetForTesting();

private:
    ImagePaletteExtractorService() = default;

    std::chrono::milliseconds _downloadTime = defaultDownloadLimit;
    qint64 _maxDownloadBytes = defaultMaxDownloadBytes;
    qint64 _maxPixels = defaultMaxPixels;
};
