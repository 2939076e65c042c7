/*
 * Checks the card shown while a video is being generated. The static functions that turn elapsed
 * seconds, a stage or a model id into texts and numbers are pinned with tables of cases. Cards are
 * then built to see those pieces combined into title, progress line and shape. The last case lets
 * a card tick on a shortened timer, updates it while it runs, paints it into images and destroys
 * it.
 */
#include "UI/Feedback/video_generation_skeleton.h"

#include "support/task_runner.h"

#include <QImage>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using Skeleton = VideoGenerationSkeleton;

TEST(VideoGenerationSkeleton, FormatsMinutesAndSeconds)
{
    // Minutes never roll over into hours: 6000 seconds are 100 minutes and give 100:00, so the
    // text may grow past five characters. Smaller parts are padded to two digits.
    const std::pair<int, QString> cases[] = {
        {0, u"00:00"_s}, {7, u"00:07"_s}, {65, u"01:05"_s}, {6000, u"100:00"_s}, {7500, u"125:00"_s},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(Skeleton::formatTime(seconds), text) << seconds;
}

TEST(VideoGenerationSkeleton, StageMessageByTimeUnlessAStageIsGiven)
{
    struct Case {
        int elapsed;
        std::optional<QString> stage;
        QString text;
    };
    // Without a stage the elapsed time chooses the message: second 7 still has the first text and
    // second 8 the next. A stage of blanks counts as none, so time decides again at 3 seconds. Any
    // other stage is trimmed and wins over the time, as at 40 seconds.
    const Case cases[] = {
        {0, std::nullopt, u"Initializing AI model & prompt…"_s},
        {7, std::nullopt, u"Initializing AI model & prompt…"_s},
        {8, std::nullopt, u"Generating Hero Scene…"_s},
        {22, std::nullopt, u"Rendering temporal coherence & motion…"_s},
        {36, std::nullopt, u"Finalizing 1080p frames & audio pass…"_s},
        {3, u"   "_s, u"Initializing AI model & prompt…"_s},
        {40, u"  Uploading  "_s, u"Uploading"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Skeleton::getStageMessage(c.elapsed, c.stage), c.text) << c.elapsed;
}

TEST(VideoGenerationSkeleton, EngineLabelAndExpectedSecondsFromTheModelId)
{
    struct Case {
        QString id;
        QString label;
        int seconds;
    };
    // Matching ignores letter case and accepts an id with a prefix before a slash. Unknown and
    // empty ids share the general label and 35 seconds, which one known model also has, so the
    // label is what tells those apart.
    const Case cases[] = {
        {u"draft"_s, u"⚡ Fast Draft (Wan 2.1)"_s, 25},
        {u"WAN-2.1"_s, u"⚡ Fast Draft (Wan 2.1)"_s, 25},
        {u"Kling-2.1"_s, u"🏃 Fal Kling 2.1 Pro"_s, 35},
        {u"cinematic"_s, u"🎬 Cinematic HD (Veo 3.1)"_s, 50},
        {u"google/veo-3"_s, u"🎬 Cinematic HD (Veo 3.1)"_s, 50},
        {u"hailuo-02"_s, u"🎭 Fal MiniMax Hailuo"_s, 30},
        {u"avatar"_s, u"👤 Zirazu Voruzu Engine"_s, 45},
        {u"draft-avatar"_s, u"⚡ Fast Draft (Wan 2.1)"_s, 25},   // the first match wins
        {u"sora"_s, u"✨ AI Video Generator"_s, 35},
        {u""_s, u"✨ AI Video Generator"_s, 35},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Skeleton::getModelLabel(c.id), c.label) << c.id.toStdString();
        EXPECT_EQ(Skeleton::getEstimatedSeconds(c.id), c.seconds) << c.id.toStdString();
    }
}

TEST(VideoGenerationSkeleton, ProgressCreepsTowardsButNeverReaches99)
{
    struct Case {
        int t;
        int e;
        int percent;
        int left;
    };
    // 12 of 25 seconds is 48 percent, but 24 of 25 gives 94 and not 96, because the value is held
    // below the 95 reached at the estimate. An estimate of zero or less shows 50 percent with
    // nothing left, and the seconds left stop at 999 even when 5000 are expected.
    const Case cases[] = {
        {0, 25, 0, 25}, {12, 25, 48, 13}, {24, 25, 94, 1}, {25, 25, 95, 0}, {35, 25, 97, 0},
        {5, 0, 50, 0}, {3, -4, 50, 0}, {0, 5000, 0, 999},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Skeleton::percentShown(c.t, c.e), c.percent) << c.t << "/" << c.e;
        EXPECT_EQ(Skeleton::secondsLeft(c.t, c.e), c.left) << c.t << "/" << c.e;
    }
    // Past the estimate the percentage stays between 95 and 98, however long the job takes.
    for (int t = 25; t <= 100000; t += 997) {
        // Steps of 997 seconds give about a hundred samples spread over more than a day.
        EXPECT_GE(Skeleton::percentShown(t, 25), 95) << t;
        EXPECT_LT(Skeleton::percentShown(t, 25), 99) << t;
        EXPECT_LT(Skeleton::progressFraction(t, 25), 0.99) << t;
    }
}

TEST(VideoGenerationSkeleton, CardTextsAndOrientation)
{
    Skeleton kling(u"Kling-2.1"_s, 16.0 / 9.0, u"Job ID: 42"_s);
    EXPECT_EQ(kling.estimatedSeconds(), 35);
    // The clock of a new card stands at zero, so the title joins the first timed message, 00:00
    // and the estimate of the model.
    EXPECT_EQ(kling.titleText(), u"Initializing AI model & prompt… (00:00 / est. ~35s)"_s);
    EXPECT_EQ(kling.progressText(), u"0% rendered · est. ~35s remaining"_s);
    EXPECT_EQ(kling.aspectLabel(), u"16:9 Cinema"_s);

    Skeleton square(u"x"_s, 1.0, QString());
    // A ratio of exactly 1.0 falls on the landscape side and so takes the wide label.
    EXPECT_TRUE(square.isLandscape());
    EXPECT_EQ(square.aspectLabel(), u"16:9 Cinema"_s);
    // The hint is also the maximum width, so a layout cannot stretch the card beyond it.
    EXPECT_EQ(square.maximumWidth() - square.sizeHint().width(), 0);
    EXPECT_GE(square.sizeHint().width(), 800);

    Skeleton tall(u"x"_s, 0.5, QString(), u" Upscaling "_s);
    EXPECT_EQ(tall.aspectLabel(), u"9:16 Vertical"_s);
    // The preview ratio is clamped: 0.5 is raised to 0.68 here, and 4.0 is lowered to 2.4 below.
    EXPECT_DOUBLE_EQ(tall.previewRatio(), 0.68);
    EXPECT_LT(tall.sizeHint().width(), 400);
    EXPECT_TRUE(tall.titleText().startsWith(u"Upscaling ("_s));

    Skeleton wide(u"x"_s, 4.0, QString());
    EXPECT_DOUBLE_EQ(wide.previewRatio(), 2.4);
}

TEST(VideoGenerationSkeleton, TicksEverySecondUntilClosedAndKeepsTimeAcrossUpdates)
{
    // Set before construction and put back right after, so this card ticks every 10 ms and later
    // ones every second. One tick counts as one elapsed second, however short it is.
    Skeleton::tickIntervalMs = 10;
    auto card = std::make_unique<Skeleton>(u"draft"_s, 16.0 / 9.0, u"Queued in cluster…"_s);
    Skeleton::tickIntervalMs = 1000;
    // 25 is the estimate for draft, so from here on the progress line speaks of finalizing instead
    // of the time remaining.
    ASSERT_TRUE(waitUntil([&] { return card->elapsedSeconds() >= 25; }));
    card->setStage(u"Encoding"_s);
    card->setStatusText(u"Job ID: 7"_s);
    EXPECT_GE(card->elapsedSeconds(), 25);   // updates keep the clock
    EXPECT_TRUE(card->progressText().endsWith(u"% rendered · finalizing generation…"_s));
    EXPECT_TRUE(card->titleText().startsWith(u"Encoding ("_s));
    EXPECT_EQ(card->statusText(), u"Job ID: 7"_s);

    // Paints at both pixel ratios without trouble.
    card->resize(card->sizeHint());
    for (qreal dpr : {1.0, 2.0}) {
        // The image is sized in device pixels and then told its ratio. Without the ratio, the pass
        // at 2.0 would paint only the top left quarter.
        QImage image(card->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        // A new QImage holds uninitialised pixels. Starting from transparent makes the alpha check
        // below show that the card painted its centre.
        image.fill(Qt::transparent);
        card->render(&image);
        EXPECT_GT(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 0);
    }
    QPointer<QObject> timerOwner = card.get();
    card.reset();
    EXPECT_TRUE(timerOwner.isNull());
}

} // namespace
