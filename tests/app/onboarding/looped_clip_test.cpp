#include "Onboarding/looped_clip.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

QImage filled(int shade)
{
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(QColor(shade, shade, shade));
    return picture;
}

int shadeOf(const LoopedClip &clip, int index)
{
    return qRed(clip.frame(index).pixel(0, 0));
}

// Four frames of a 15-a-second pass, looping every 266 ms.
LoopedClip fourFrames()
{
    LoopedClip clip;
    clip.keep(0, filled(10));
    clip.keep(66, filled(20));
    clip.keep(133, filled(30));
    clip.keep(200, filled(40));
    clip.close(266);
    return clip;
}

} // namespace

TEST(LoopedClip, ShowsTheFrameKeptAtOrBeforeEachPositionOfTheLoop)
{
    const LoopedClip clip = fourFrames();
    struct Case {
        const char *name;
        qint64 position;
        int index;
    };
    const Case cases[] = {
        {"start", 0, 0},           {"just before the second", 65, 0}, {"the second", 66, 1},
        {"end of the pass", 265, 3}, {"wrapped to the start", 266, 0},  {"second loop", 333, 1},
        {"far on", 266 * 1000 + 140, 2}, {"negative wraps back", -1, 3},
    };
    ASSERT_TRUE(clip.isClosed());
    EXPECT_EQ(clip.frameCount(), 4);
    for (const auto &c : cases)
        EXPECT_EQ(clip.indexAt(c.position), c.index) << c.name;
}

TEST(LoopedClip, KeepsOnePassInOrder)
{
    LoopedClip clip;
    EXPECT_EQ(clip.indexAt(0), -1);
    clip.close(1000);
    EXPECT_FALSE(clip.isClosed()) << "a pass without a frame cannot loop";

    clip.keep(100, filled(10));
    clip.keep(100, filled(20));   // the same position: the later picture
    clip.keep(50, filled(30));    // the clip started over: dropped
    clip.keep(200, QImage());     // nothing to keep
    clip.keep(300, filled(40));
    ASSERT_EQ(clip.frameCount(), 2);
    EXPECT_EQ(shadeOf(clip, 0), 20);
    EXPECT_EQ(clip.indexAt(0), 0) << "before the first frame the first one shows";

    // A duration reported short still reaches past the last frame.
    clip.close(120);
    EXPECT_EQ(clip.duration(), 301);
    clip.keep(400, filled(50));
    EXPECT_EQ(clip.frameCount(), 2) << "nothing is kept once the pass is closed";

    clip.clear();
    EXPECT_FALSE(clip.isClosed());
    EXPECT_EQ(clip.frameCount(), 0);
}

namespace {

// A picture like the clip's: a dark gradient with a bright mark in the middle.
QImage clipLike(int shift)
{
    QImage picture(490, 266, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(10 + (x + shift) % 40, 5, 20 + y / 8));
    }
    for (int y = 100; y < 166; ++y) {
        for (int x = 210; x < 280; ++x)
            picture.setPixel(x, y, qRgb(180, 70, 240));
    }
    return picture;
}

// The mean difference of the channels, in levels.
double channelDifference(const QImage &a, const QImage &b)
{
    long long total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(total) / (3.0 * a.width() * a.height());
}

} // namespace

TEST(LoopedClip, KeepsFramesCompressedAndShowsThemAsTheyWere)
{
    LoopedClip clip;
    const QImage picture = clipLike(0);
    clip.keep(0, picture);
    clip.keep(66, clipLike(7));
    ASSERT_EQ(clip.frameCount(), 2);
    EXPECT_EQ(clip.frameSize(), picture.size());
    // A quarter of the 16-bit pixels it replaced would already be a saving; it takes far less.
    EXPECT_LT(clip.keptBytes(), picture.width() * picture.height() * 2 / 4);
    const QImage shown = clip.frame(0);
    ASSERT_EQ(shown.size(), picture.size());
    // The colour is halved in resolution, as in the clip's own 4:2:0 frames: a sharp edge of
    // colour bleeds a little, the rest stays as it was.
    EXPECT_LT(channelDifference(shown, picture), 1.5);
    EXPECT_TRUE(clip.frame(2).isNull());
    EXPECT_TRUE(clip.frame(-1).isNull());

    // Unpacked into the picture shown before, when it is of the same size.
    QImage reused = clip.frame(1);
    const uchar *pixels = reused.constBits();
    clip.frameInto(0, reused);
    EXPECT_EQ(reused.constBits(), pixels);
    EXPECT_EQ(channelDifference(reused, shown), 0);
}

TEST(LoopedClip, ReadsBackOnlyAClosedClipItWrote)
{
    LoopedClip open;
    open.keep(0, clipLike(0));
    QBuffer unwritten;
    unwritten.open(QIODevice::WriteOnly);
    EXPECT_FALSE(open.save(unwritten)) << "a pass not yet closed is not a loop";

    LoopedClip clip = fourFrames();
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(clip.save(out));
    }
    LoopedClip read;
    {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(read.load(in));
    }
    EXPECT_TRUE(read.isClosed());
    EXPECT_EQ(read.frameCount(), 4);
    EXPECT_EQ(read.duration(), 266);
    EXPECT_EQ(read.indexAt(140), 2);
    EXPECT_EQ(shadeOf(read, 3), shadeOf(clip, 3));

    QByteArray wrongMagic = bytes;
    wrongMagic[0] = char(wrongMagic[0] ^ 0x5a);
    const struct {
        const char *name;
        QByteArray data;
    } broken[] = {
        {"empty", {}},
        {"cut short", bytes.left(bytes.size() - 10)},
        {"header only", bytes.left(30)},
        {"another file", wrongMagic},
    };
    for (const auto &c : broken) {
        LoopedClip target = fourFrames();
        QByteArray data = c.data;
        QBuffer in(&data);
        in.open(QIODevice::ReadOnly);
        EXPECT_FALSE(target.load(in)) << c.name;
        EXPECT_EQ(target.frameCount(), 4) << c.name << ": a failed read leaves the clip as it was";
    }
}
