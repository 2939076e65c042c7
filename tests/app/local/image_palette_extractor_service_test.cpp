/*
 * Checks how an image is reduced to three brand colours, from raw pixels, encoded bytes or a URL.
 * Each route ends in the same kind of result, and input that can't be used gives a fixed fallback
 * palette instead of an error. The helpers build pixel runs and PNG data in memory, and a local
 * scripted server plays the image host. Tests that change the limits do so on the shared service,
 * so the fixture resets it around each test.
 */
#include "Services/State/image_palette_extractor_service.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Defaults make an opaque pixel that appears once, so a case only spells out what matters to it.
struct Run {
    int r = 0, g = 0, b = 0, a = 255;
    int count = 1;
};

// Raw RGBA bytes made of runs of equal pixels.
QByteArray pixels(std::initializer_list<Run> runs)
{
    QByteArray bytes;
    for (const Run &run : runs) {
        for (int i = 0; i < run.count; ++i) {
            // Values above 127 may turn negative as char, but the stored byte is the same, so 255
            // stays 0xFF.
            bytes.append(char(run.r));
            bytes.append(char(run.g));
            bytes.append(char(run.b));
            bytes.append(char(run.a));
        }
    }
    return bytes;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The palette expected when there is nothing to pick from. Its first entry is also the default
// primary colour.
const QStringList kFallback{u"#7C5CFC"_s, u"#3B82F6"_s, u"#F59E0B"_s};

class ImagePaletteTest : public ::testing::Test {
protected:
    void SetUp() override { service().resetForTesting(); }
    void TearDown() override { service().resetForTesting(); }
    static ImagePaletteExtractorService &service() { return ImagePaletteExtractorService::instance(); }
};

TEST_F(ImagePaletteTest, PixelTable)
{
    struct Case {
        const char *name;
        QByteArray rgba;
        // Order matters: picked colours come first, by pixel count, and tones of the first one
        // fill the places left.
        QStringList expected;
    };
    // The mean case works out as (3 * 255 + 249) / 4 = 253.5, rounded to 254 or FE. The lighter
    // tone moves each channel 45% towards 255 and the darker one keeps 65% of it. For 2850C8, red
    // is 40, so 40 + 215 * 0.45 = 136.75 gives 137 or 89, and 40 * 0.65 = 26 gives 1A.
    const Case cases[] = {
        {"pure red: its own colour, then a lighter and a darker tone of it", pixels({{255, 0, 0, 255, 10}}),
         {u"#FF0000"_s, u"#FF7373"_s, u"#A60000"_s}},
        {"a bucket's colour is the mean of its pixels", pixels({{255, 122, 0, 255, 3}, {249, 120, 2, 255, 1}}),
         {u"#FE7A01"_s, u"#FEB673"_s, u"#A54F01"_s}},
        {"fully transparent", pixels({{255, 0, 0, 0, 10}}), kFallback},
        {"empty", QByteArray(), kFallback},
        {"alpha 127 is ignored", pixels({{255, 0, 0, 127, 50}, {0, 0, 255, 255, 1}}),
         {u"#0000FF"_s, u"#7373FF"_s, u"#0000A6"_s}},
        {"alpha 128 counts", pixels({{255, 0, 0, 128, 50}, {0, 0, 255, 255, 1}}),
         {u"#FF0000"_s, u"#0000FF"_s, u"#FF7373"_s}},
        {"21 mid-tones: white and black are skipped",
         pixels({{255, 255, 255, 255, 100}, {0, 0, 0, 255, 90}, {40, 80, 200, 255, 21}}),
         {u"#2850C8"_s, u"#899FE1"_s, u"#1A3482"_s}},
        {"20 mid-tones: white and black may be picked",
         pixels({{255, 255, 255, 255, 100}, {0, 0, 0, 255, 90}, {40, 80, 200, 255, 20}}),
         {u"#FFFFFF"_s, u"#000000"_s, u"#2850C8"_s}},
        {"buckets closer than 42 give way to the next distinct one",
         pixels({{200, 0, 0, 255, 30}, {216, 8, 0, 255, 20}, {0, 200, 0, 255, 10}}),
         {u"#C80000"_s, u"#00C800"_s, u"#E17373"_s}},
        {"every bucket skipped: derived from the brand default",
         pixels({{255, 255, 255, 255, 50}, {0, 0, 0, 255, 50}, {18, 18, 18, 255, 21}}),
         {u"#7C5CFC"_s, u"#B7A5FD"_s, u"#513CA4"_s}},
    };
    // Two rows need care when rules change. In the closeness row, (216, 8, 0) is about 18 away
    // from (200, 0, 0), so green takes second place although it has fewer pixels. In the last row
    // the 21 dark grey pixels are enough to get white and black skipped, yet their own bucket is
    // skipped as well, which leaves only the brand default to derive tones from.
    for (const Case &c : cases)
        EXPECT_EQ(service().extractFromRgbaPixels(c.rgba).colors, c.expected) << c.name;
}

TEST_F(ImagePaletteTest, PrimaryHexAndFallback)
{
    EXPECT_EQ(BrandPaletteResult{}.primaryHex(), u"#7C5CFC"_s);
    EXPECT_EQ(BrandPaletteResult::fallback().colors, kFallback);
    EXPECT_EQ(BrandPaletteResult{.colors = {u"#010203"_s}}.primaryHex(), u"#010203"_s);
}

TEST_F(ImagePaletteTest, BytesAreDecodedAndBadOrHugeImagesFallBack)
{
    EXPECT_EQ(runTask(service().extractFromBytes(png(filled(16, 16, Qt::red)))).colors,
              (QStringList{u"#FF0000"_s, u"#FF7373"_s, u"#A60000"_s}));
    EXPECT_EQ(runTask(service().extractFromBytes("not an image")).colors, kFallback);
    EXPECT_EQ(runTask(service().extractFromBytes({})).colors, kFallback);
    // The PNG itself is valid, but with alpha 0 none of its pixels count.
    EXPECT_EQ(runTask(service().extractFromBytes(png(filled(8, 8, Qt::transparent)))).colors, kFallback);
    // Straight alpha: a half-transparent white is white.
    EXPECT_EQ(runTask(service().extractFromBytes(png(filled(4, 4, QColor(255, 255, 255, 128))))).primaryHex(),
              u"#FFFFFF"_s);

    // More pixels than allowed are refused before decoding.
    service().setLimitsForTesting(ImagePaletteExtractorService::defaultDownloadLimit,
                                  ImagePaletteExtractorService::defaultMaxDownloadBytes, 256);
    // 16 * 16 is exactly the limit of 256 and passes. One more row makes 272 and is refused.
    EXPECT_EQ(runTask(service().extractFromBytes(png(filled(16, 16, Qt::red)))).colors.front(), u"#FF0000"_s);
    EXPECT_EQ(runTask(service().extractFromBytes(png(filled(16, 17, Qt::red)))).colors, kFallback);
}

TEST_F(ImagePaletteTest, PlainOrangeLogoWithSoftEdgesGivesThatOrangeAndItsTones)
{
    // A disc on a transparent canvas: its anti-aliased rim must not add browns or other hues.
    QImage logo(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the canvas must be cleared before painting.
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is encoded, so all drawing is finished
        // by then.
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw a black outline and bring in a second colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0x7A, 0x00));
        // The half-pixel offsets help give the rim partly covered pixels, which are the point of
        // this test.
        painter.drawEllipse(QRectF(4.5, 4.5, 55, 55));
    }
    const auto colors = runTask(service().extractFromBytes(png(logo))).colors;
    ASSERT_EQ(colors.size(), 3);
    EXPECT_EQ(colors.front(), u"#FF7A00"_s);
    // Mixing towards white or black keeps the hue, so the tones match the orange too. The 0.01
    // leaves room for rounding to whole channel values.
    for (const QString &color : colors)
        EXPECT_NEAR(QColor::fromString(color).hslHueF(), QColor(0xFF, 0x7A, 0x00).hslHueF(), 0.01) << color.toStdString();
}

TEST_F(ImagePaletteTest, DownloadsOverLoopbackWithLimits)
{
    ScriptedServer server;
    const QByteArray logo = png(filled(32, 32, Qt::red));
    server.answer("GET", u"/logo.png"_s, ScriptedAnswer::text(200, logo, "image/png"));
    server.answer("GET", u"/empty.png"_s, ScriptedAnswer::text(200, {}, "image/png"));
    server.answer("GET", u"/slow.png"_s, ScriptedAnswer::never());
    const QString base = server.baseUrl();

    EXPECT_EQ(runTask(service().extractFromUrl(base + u"/logo.png"_s)).primaryHex(), u"#FF0000"_s);
    // The image host must not receive the user's authorization header.
    EXPECT_TRUE(server.requests().front().headers.value("authorization").isEmpty());
    EXPECT_EQ(runTask(service().extractFromUrl(base + u"/missing.png"_s)).colors, kFallback);   // 404
    EXPECT_EQ(runTask(service().extractFromUrl(base + u"/empty.png"_s)).colors, kFallback);
    EXPECT_EQ(runTask(service().extractFromUrl(u"file:///etc/hostname"_s)).colors, kFallback);
    EXPECT_EQ(runTask(service().extractFromUrl(u"not a url"_s)).colors, kFallback);

    // Larger than allowed: aborted, fallback. Too slow: aborted at the limit, fallback.
    service().setLimitsForTesting(std::chrono::milliseconds(300), logo.size() - 1,
                                  ImagePaletteExtractorService::defaultMaxPixels);
    // The same logo loaded above. The byte limit is now one less than its size, so only the limit
    // can explain the fallback.
    EXPECT_EQ(runTask(service().extractFromUrl(base + u"/logo.png"_s)).colors, kFallback);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(runTask(service().extractFromUrl(base + u"/slow.png"_s)).colors, kFallback);
    // Ten times the 300 ms limit, which leaves slack for a busy machine but still catches a
    // request that is never aborted.
    EXPECT_LT(clock.elapsed(), 3000);
}

} // namespace
