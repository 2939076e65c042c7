/*
 * Finds up to three dominant colours of a logo and returns them as hex text. A link is downloaded
 * under time and size limits, the bytes are decoded under a pixel limit, and the RGBA pixels are
 * sorted into coarse colour buckets from which the most frequent, clearly different ones are
 * picked. A failure on the way, or an image with no opaque enough pixel, gives the fixed fallback
 * palette, so callers get colours in each case.
 */
#include "Services/State/image_palette_extractor_service.h"

#include "Services/Backend/backend_request.h"
#include "Utils/web_link.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Rgb = std::array<int, 3>;

constexpr int kMinAlpha = 128;
constexpr int kMinMidTones = 21;   // with fewer, white and black buckets may be picked
constexpr double kMinDistance = 42.0;
constexpr int kPaletteSize = 3;
// The missing colours of a logo with fewer distinct ones are tones of its first: lighter, then darker.
constexpr std::array<double, 2> kFillTones{0.45, -0.35};

QString hexOf(const Rgb &rgb)
{
    QString text = u"#"_s;
    // Each channel is clamped and padded to two digits: 5, 92, 252 gives "#055CFC". Without the
    // padding the 5 would shorten the text and shift the other digits.
    for (const int channel : rgb)
        text += QString::number(std::clamp(channel, 0, 255), 16).rightJustified(2, u'0').toUpper();
    return text;
}

double distance(const Rgb &a, const Rgb &b)
{
    const double dr = a[0] - b[0];
    const double dg = a[1] - b[1];
    const double db = a[2] - b[2];
    return std::sqrt(dr * dr + dg * dg + db * db);
}

// The colour moved toward white (amount > 0) or black (amount < 0).
Rgb tone(const Rgb &colour, double amount)
{
    Rgb out;
    for (int i = 0; i < 3; ++i) {
        const double target = amount > 0 ? 255.0 : 0.0;
        // For a channel of 124, an amount of 0.45 gives 124 + 131 * 0.45, rounded to 183; an
        // amount of -0.35 gives 124 - 124 * 0.35, rounded to 81.
        out[i] = int(std::lround(colour[i] + (target - colour[i]) * std::abs(amount)));
    }
    return out;
}

// The pixels of one bucket: how many, and their channel sums, so the bucket's colour is the
// logo's own colour rather than the bucket's corner.
struct Bucket {
    int count = 0;
    std::array<qint64, 3> sum{};
    // Needs a count above zero. Adding half the count rounds to the nearest whole number: a sum of
    // 11 over 4 pixels gives (11 + 2) / 4 = 3, where plain division would give 2.
    Rgb mean() const
    {
        Rgb out;
        for (int i = 0; i < 3; ++i)
            out[i] = int((sum[i] + count / 2) / count);
        return out;
    }
};

} // namespace

QString BrandPaletteResult::primaryHex() const
{
    return colors.isEmpty() ? u"#7C5CFC"_s : colors.front();
}

BrandPaletteResult BrandPaletteResult::fallback()
{
    return BrandPaletteResult{.colors = {u"#7C5CFC"_s, u"#3B82F6"_s, u"#F59E0B"_s}};
}

ImagePaletteExtractorService &ImagePaletteExtractorService::instance()
{
    static ImagePaletteExtractorService service;
    return service;
}

BrandPaletteResult ImagePaletteExtractorService::extractFromRgbaPixels(const QByteArray &rgba) const
{
    QHash<int, Bucket> buckets;
    int midTones = 0;
    const auto *data = reinterpret_cast<const uchar *>(rgba.constData());
    // Four bytes a pixel in the order red, green, blue, alpha; bytes left over at the end are
    // ignored.
    const qsizetype pixels = rgba.size() / 4;
    for (qsizetype i = 0; i < pixels; ++i) {
        const uchar *p = data + i * 4;
        if (p[3] < kMinAlpha)
            continue;
        // Each channel is cut to 32 steps of 8, and the three steps form one number. The colour
        // 124, 92, 252 has steps 15, 11 and 31, so its key is 15 * 1024 + 11 * 32 + 31 = 15743. A
        // new key starts with an empty bucket.
        Bucket &bucket = buckets[(p[0] / 8) * 1024 + (p[1] / 8) * 32 + (p[2] / 8)];
        ++bucket.count;
        for (int c = 0; c < 3; ++c)
            bucket.sum[c] += p[c];
        // Only the mid-tone count depends on this test; near-white and near-black pixels stay in
        // their buckets, so a purely black and white logo still has colours to pick.
        const bool nearWhite = p[0] >= 246 && p[1] >= 246 && p[2] >= 246;
        const bool nearBlack = p[0] <= 14 && p[1] <= 14 && p[2] <= 14;
        if (!nearWhite && !nearBlack)
            ++midTones;
    }
    // No pixel was opaque enough, or there were none at all.
    if (buckets.isEmpty())
        return BrandPaletteResult::fallback();

    QList<std::pair<int, int>> sorted;   // key, count
    sorted.reserve(buckets.size());
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        sorted.append({it.key(), it.value().count});
    // Equal counts go by bucket key, so the same image always gives the same palette.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });

    QList<Rgb> picked;
    const bool skipExtremes = midTones >= kMinMidTones;
    // Goes from the most frequent bucket down, so an earlier pick wins over a similar colour that
    // is rarer.
    for (const auto &[key, count] : sorted) {
        const Rgb colour = buckets.value(key).mean();
        if (skipExtremes) {
            const bool white = colour[0] > 240 && colour[1] > 240 && colour[2] > 240;
            const bool black = colour[0] < 20 && colour[1] < 20 && colour[2] < 20;
            if (white || black)
                continue;
        }
        // Neighbouring buckets often hold shades of one colour. 200, 30, 30 and 220, 40, 40 are
        // about 24.5 apart, below 42, so only the more frequent one is kept.
        const bool tooClose = std::any_of(picked.cbegin(), picked.cend(),
                                          [&](const Rgb &other) { return distance(colour, other) < kMinDistance; });
        if (tooClose)
            continue;
        picked.append(colour);
        if (picked.size() == kPaletteSize)
            break;
    }

    // Possible when all buckets were skipped: 30 pixels of 243, 243, 243 count as mid-tones, yet
    // their mean is above 240 and is passed over as white. The colour used instead is the first
    // one of the fallback palette.
    if (picked.isEmpty())
        picked.append(Rgb{124, 92, 252});
    const Rgb first = picked.front();
    // At least one colour is present here, so at most two are missing and the index stays within
    // kFillTones. One pick gets both tones, two picks get only the lighter.
    for (std::size_t fill = 0; picked.size() < kPaletteSize; ++fill)
        picked.append(tone(first, kFillTones.at(fill)));

    BrandPaletteResult result;
    for (const Rgb &colour : picked)
        result.colors << hexOf(colour);
    return result;
}

QCoro::Task<BrandPaletteResult> ImagePaletteExtractorService::extractFromBytes(QByteArray bytes)
{
    try {
        // The buffer reads from the parameter itself, which this coroutine owns by value, so the
        // bytes outlive the reader.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Refuse huge images before decoding: a small file can declare an enormous canvas.
        const QSize declared = reader.size();
        if (declared.isValid() && qint64(declared.width()) * declared.height() > _maxPixels)
            co_return BrandPaletteResult::fallback();
        // Also bounds formats that do not declare a size up front (megabytes of RGBA).
        reader.setAllocationLimit(int(std::max<qint64>(1, (_maxPixels * 4 + (1 << 20) - 1) >> 20)));
        const QImage image = reader.read();
        // Checked again on the decoded image, since the first check is passed over when no size
        // was declared.
        if (image.isNull() || qint64(image.width()) * image.height() > _maxPixels)
            co_return BrandPaletteResult::fallback();
        // Straight alpha: the soft edge of a logo keeps the logo's colour instead of darkening.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull())
            co_return BrandPaletteResult::fallback();
        QByteArray pixels;
        const qsizetype rowBytes = qsizetype(rgba.width()) * 4;
        pixels.reserve(rowBytes * rgba.height());
        // Copied row by row with exactly four bytes a pixel, because extractFromRgbaPixels expects
        // no gap between rows.
        for (int y = 0; y < rgba.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(rgba.constScanLine(y)), rowBytes);
        co_return extractFromRgbaPixels(pixels);
    } catch (...) {
        co_return BrandPaletteResult::fallback();
    }
}

QCoro::Task<BrandPaletteResult> ImagePaletteExtractorService::extractFromUrl(QString url)
{
    const QUrl address(url);
    // Only web addresses: a logo link must not read local files or other schemes.
    if (!web_link::isWebLink(address))
        co_return BrandPaletteResult::fallback();

    QByteArray body;
    bool failed = false;
    try {
        const engine::HttpExchange::Request request{.url = address};
        engine::HttpExchange *reply = backend_request::start(request);
        const qint64 maxBytes = _maxDownloadBytes;
        // Set by the timer or the size check before they abort, and read after the wait, so a
        // reply that was cut off is not taken for a complete one.
        bool refused = false;
        // Lives on the reply, so aborting never deletes the object that is signalling.
        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, &refused] {
            refused = true;
            reply->abort();
        });
        // Runs when headers arrive and again with each piece of data. A declared length can stop
        // the download early; without one, the bytes received so far are counted, which works
        // because nothing is read from the reply until it has finished.
        const auto checkSize = [reply, maxBytes, &refused] {
            const std::optional<qint64> declared = reply->contentLength();
            if (reply->bytesAvailable() > maxBytes || (declared && *declared > maxBytes)) {
                refused = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &engine::HttpExchange::metaDataChanged, reply, checkSize);
        QObject::connect(reply, &engine::HttpExchange::readyRead, reply, checkSize);
        timer->start(_downloadTime);
        // A reply that has already finished would not signal again, and waiting for it would not
        // end.
        if (!reply->isFinished())
            co_await qCoro(reply, &engine::HttpExchange::finished);
        timer->stop();
        // Deletion waits for the event loop, so the reply can still be read below as long as no
        // suspension comes in between.
        reply->deleteLater();
        if (refused || reply->failed() || reply->status() != 200)
            failed = true;
        else
            body = reply->readAll();
    } catch (...) {
        failed = true;
    }
    if (failed || body.isEmpty())
        co_return BrandPaletteResult::fallback();
    co_return co_await extractFromBytes(body);
}

void ImagePaletteExtractorService::setLimitsForTesting(std::chrono::milliseconds downloadTime, qint64 maxDownloadBytes,
                                                       qint64 maxPixels)
{
    _downloadTime = downloadTime;
    _maxDownloadBytes = maxDownloadBytes;
    _maxPixels = maxPixels;
}

void ImagePaletteExtractorService::resetForTesting()
{
    // Puts back the three limits that setLimitsForTesting can change; the service holds no results
    // between calls.
    _downloadTime = defaultDownloadLimit;
    _maxDownloadBytes = defaultMaxDownloadBytes;
    _maxPixels = defaultMaxPixels;
}
