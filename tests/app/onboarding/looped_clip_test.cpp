#include "Onboarding/looped_clip.h"

#include <QImage>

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
