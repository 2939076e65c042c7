#include "Onboarding/introduction_heroes.h"
#include "Onboarding/onboarding_canvas.h"
#include "Onboarding/vantrel_onboarding_page.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/kit_settings.h"
#include "app/onboarding/onboarding_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"
#include "test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace onboarding_tests;
using namespace std::chrono_literals;

namespace {

class Introduction : public ::testing::Test {
protected:
    void open(int width)
    {
        page = new VantrelOnboardingPage;
        host = std::make_unique<NavigatorHost>(page, QSize(width, 760));
        QApplication::processEvents();
    }
    QString counter() const { return textOf(findByObjectName<QLabel>(page, u"introCounter"_s)); }
    // The widgets of the layout shown now (a rebuild replaces the old one later).
    template<typename T>
    T *current(const QString &name = {}) const
    {
        for (T *w : findAll<T>(page)) {
            if ((name.isEmpty() || w->objectName() == name) && isShown(w))
                return w;
        }
        return nullptr;
    }
    void settle() const
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool signInOpened() const { return host->navigator.depth() == 2 && host->topRoute() == u"/LoginScreen"_s; }

    StandInPages standIns{{u"LoginScreen"_s}};
    VantrelOnboardingPage *page = nullptr;
    std::unique_ptr<NavigatorHost> host;
};

TEST_F(Introduction, PagesAreTheFiveInOrderWithTheWelcomeVideoChosenByTag)
{
    const auto &pages = VantrelOnboardingPage::pages();
    ASSERT_EQ(pages.size(), 5);
    const QStringList tags{u"WELCOME"_s, u"BRAND"_s, u"CONNECT"_s, u"CREATE"_s, u"GROW"_s};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages[i].tag, tags[i]);
    EXPECT_EQ(VantrelOnboardingPage::counterText(0), u"01 / 05"_s);
    EXPECT_EQ(VantrelOnboardingPage::counterText(4), u"05 / 05"_s);

    open(1000);
    EXPECT_NE(current<LogoRevealVideoHero>(), nullptr);
    EXPECT_EQ(current<IconOrb>(), nullptr);
    page->_onPageChanged(1);
    settle();
    EXPECT_EQ(current<LogoRevealVideoHero>(), nullptr);
    ASSERT_NE(current<IconOrb>(), nullptr);
    EXPECT_EQ(current<IconOrb>()->orbSize(), 220);
}

TEST_F(Introduction, ContinueMovesOnUntilGetStartedOpensSignIn)
{
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        open(width);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(counter(), VantrelOnboardingPage::counterText(i));
            ASSERT_NE(current<IntroCtaButton>(), nullptr);
            EXPECT_EQ(current<IntroCtaButton>()->label(), u"Continue"_s);
            current<IntroCtaButton>()->click();
            settle();
        }
        EXPECT_EQ(page->currentIndex(), 4);
        EXPECT_EQ(counter(), u"05 / 05"_s);
        EXPECT_EQ(current<IntroCtaButton>()->label(), u"Get Started"_s);
        EXPECT_EQ(host->navigator.depth(), 1);
        current<IntroCtaButton>()->click();
        EXPECT_TRUE(waitUntil([&] { return signInOpened(); }));
        // The sign-in screen lies over the introduction, which stays beneath it.
        EXPECT_EQ(host->navigator.pageAt(0), page);
        host.reset();
    }
}

TEST_F(Introduction, SkipOpensSignInFromTheFirstPage)
{
    open(1000);
    auto *skip = qobject_cast<QAbstractButton *>(current<QWidget>(u"introSkip"_s));
    ASSERT_NE(skip, nullptr);
    skip->click();
    EXPECT_TRUE(waitUntil([&] { return signInOpened(); }));
    EXPECT_EQ(page->currentIndex(), 0);
}

TEST_F(Introduction, TwoQuickTapsOnGetStartedOpenOneSignIn)
{
    open(1000);
    page->_onPageChanged(4);
    settle();
    current<IntroCtaButton>()->click();
    current<IntroCtaButton>()->click();
    EXPECT_TRUE(waitUntil([&] { return signInOpened(); }));
    settle();
    EXPECT_EQ(host->navigator.depth(), 2);
}

TEST_F(Introduction, WideLayoutJumpsBySidebarAndDots)
{
    open(1000);
    QWidget *entry = current<QWidget>(u"introSidebarEntry3"_s);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->currentIndex(), 3);
    EXPECT_EQ(counter(), u"04 / 05"_s);

    auto *dots = current<IntroDots>();
    ASSERT_NE(dots, nullptr);
    QPoint first;
    for (int x = 0; x < dots->width(); ++x) {
        if (dots->dotAt(QPoint(x, dots->height() / 2)) == 1) {
            first = QPoint(x, dots->height() / 2);
            break;
        }
    }
    QTest::mouseClick(dots, Qt::LeftButton, {}, first);
    settle();
    EXPECT_EQ(page->currentIndex(), 1);
}

TEST_F(Introduction, NarrowLayoutPagesBySwipeAndIgnoresDotTaps)
{
    open(420);
    EXPECT_FALSE(page->isWide());
    auto *dots = current<IntroDots>();
    ASSERT_NE(dots, nullptr);
    QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(dots->width() - 10, dots->height() / 2));
    settle();
    EXPECT_EQ(page->currentIndex(), 0);

    for (int i = 0; i < 2; ++i) {
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(120, 200));
        settle();
    }
    EXPECT_EQ(counter(), u"03 / 05"_s);
    EXPECT_EQ(current<IntroCtaButton>()->label(), u"Continue"_s);
    // Swiping back past the first page only stops there.
    for (int i = 0; i < 4; ++i) {
        QTest::mousePress(page, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(300, 200));
        settle();
    }
    EXPECT_EQ(page->currentIndex(), 0);
}

TEST_F(Introduction, LayoutSwitchesAtEightHundred)
{
    open(800);
    EXPECT_TRUE(page->isWide());
    host->navigator.resize(799, 760);
    settle();
    EXPECT_FALSE(page->isWide());
    EXPECT_NE(current<QWidget>(u"introMobileLayout"_s), nullptr);
}

// The wide layout's text panel goes into its scroll area only once the area is laid out: on
// every page, and in a window made as short as it may be, the panel is the area's content,
// shown, with its button inside it, and as wide as the area's view.
TEST_F(Introduction, TheWideTextPanelIsTheScrollAreasShownContentOnEveryPage)
{
    open(1000);
    for (int index = 0; index < VantrelOnboardingPage::kPageCount; ++index) {
        SCOPED_TRACE(index);
        if (index > 0) {
            QTest::mouseClick(current<QWidget>(u"introSidebarEntry%1"_s.arg(index)), Qt::LeftButton);
            settle();
        }
        auto *scroll = current<QScrollArea>();
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(scroll->widget(), nullptr);
        EXPECT_TRUE(isShown(scroll->widget()));
        auto *title = current<QLabel>(u"introTitle"_s);
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(scroll->widget()->isAncestorOf(title));
        EXPECT_EQ(title->text(), VantrelOnboardingPage::pages()[index].title);
        EXPECT_TRUE(scroll->widget()->isAncestorOf(current<IntroCtaButton>()));
    }
    host->navigator.resize(1000, 480);
    settle();
    auto *scroll = current<QScrollArea>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->widget(), nullptr);
    EXPECT_TRUE(isShown(scroll->widget()));
    EXPECT_EQ(scroll->widget()->width(), scroll->viewport()->width());
}

TEST(IntroductionHeroes, VideoFrameWidths)
{
    EXPECT_EQ(LogoRevealVideoHero::frameWidthFor(false, 1600), 340);
    EXPECT_EQ(LogoRevealVideoHero::frameWidthFor(true, 1200), 440);
    EXPECT_EQ(LogoRevealVideoHero::frameWidthFor(true, 1201), 490);
    EXPECT_NEAR(490 / LogoRevealVideoHero::kAspect, 266.3, 0.1);
}

TEST(IntroductionHeroes, WithoutPlayableVideoTheLogoCardShowsAndTapsDoNothing)
{
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    auto hero = std::make_unique<LogoRevealVideoHero>(true, false);
    // Before the player exists, the sound badge does nothing.
    hero->_toggleMute();
    EXPECT_TRUE(hero->isMuted());
    EXPECT_EQ(hero->soundBadgeText(), u"UNMUTE"_s);
    hero->resize(hero->sizeHint());
    hero->show();
    EXPECT_TRUE(waitUntil([&] { return hero->isFailed(); }));
    EXPECT_FALSE(hero->isReady());
    EXPECT_NEAR(hero->frameSize().height(), 340 / LogoRevealVideoHero::kAspect, 0.5);
    hero->_togglePlayPause();
    EXPECT_FALSE(hero->isPlaying());
    LogoRevealVideoHero::setVideoPathForTesting({});
}

TEST(IntroductionHeroes, TheShippedVideoPlaysMutedAndOnlyWhileShown)
{
    LogoRevealVideoHero::setKeepsFramesOnDisk(false);   // an app started earlier in the process turns it on
    LogoRevealVideoHero::setVideoPathForTesting(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"));
    auto hero = std::make_unique<LogoRevealVideoHero>(true, true);
    hero->resize(hero->sizeHint());
    hero->show();
    EXPECT_TRUE(waitUntil([&] { return hero->isPlaying() && hero->hasPicture(); }));
    EXPECT_FALSE(hero->isFailed());
    EXPECT_TRUE(hero->isMuted());
    EXPECT_NEAR(hero->frameSize().width() / hero->frameSize().height(), 552.0 / 300.0, 0.01);
    // Nothing decodes while the hero is hidden; a clip the user paused stays paused.
    hero->hide();
    EXPECT_FALSE(hero->isPlaying());
    hero->show();
    EXPECT_TRUE(hero->isPlaying());
    hero->_togglePlayPause();
    hero->hide();
    hero->show();
    EXPECT_FALSE(hero->isPlaying());
    LogoRevealVideoHero::setVideoPathForTesting({});
}

// The clip is decoded once: after its pass, its kept frames loop without a player, only while
// the hero is shown and not paused.
TEST(IntroductionHeroes, AfterOnePassTheVideoLoopsFromItsKeptFrames)
{
    LogoRevealVideoHero::setKeepsFramesOnDisk(false);   // an app started earlier in the process turns it on
    LogoRevealVideoHero::setVideoPathForTesting(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"));
    auto hero = std::make_unique<LogoRevealVideoHero>(true, true);
    hero->resize(hero->sizeHint());
    hero->show();
    ASSERT_TRUE(waitUntil([&] { return hero->isPlaying() && hero->loopedClip().frameCount() >= 3; }));
    EXPECT_FALSE(hero->isLoopingFromMemory());
    const QSize shown = (hero->frameSize() * hero->devicePixelRatioF()).toSize();
    EXPECT_EQ(hero->loopedClip().frame(0).size(), shown) << "frames are kept at the size they are shown";

    hero->_endFirstPass();
    EXPECT_TRUE(hero->isLoopingFromMemory());
    EXPECT_FALSE(hero->hasPlayer());
    EXPECT_TRUE(hero->isPlaying());
    EXPECT_NEAR(hero->frameSize().width() / hero->frameSize().height(), 552.0 / 300.0, 0.01);
    ASSERT_TRUE(waitUntil([&] { return hero->shownLoopFrame() >= 0; }));
    const int first = hero->shownLoopFrame();
    EXPECT_TRUE(waitUntil([&] { return hero->shownLoopFrame() != first; })) << "the kept frames move on";

    // Hidden, nothing ticks; shown again, the loop goes on; paused, it stays still.
    hero->hide();
    EXPECT_FALSE(hero->isRunning());
    EXPECT_FALSE(hero->isPlaying());
    hero->show();
    EXPECT_TRUE(hero->isRunning());
    EXPECT_TRUE(hero->isPlaying());
    hero->_togglePlayPause();
    EXPECT_FALSE(hero->isPlaying());
    const int paused = hero->shownLoopFrame();
    pump(200);
    EXPECT_EQ(hero->shownLoopFrame(), paused);
    hero->hide();
    hero->show();
    EXPECT_FALSE(hero->isPlaying());
    hero->_toggleMute();
    EXPECT_FALSE(hero->isMuted());
    LogoRevealVideoHero::setVideoPathForTesting({});
}

// With the frames kept on disk, the first hero has its pass decoded by a child (this program
// in its decoding mode) and shows the poster meanwhile, with no player of its own; a later one
// loops the written frames at once; a file it cannot read is decoded again.
TEST(IntroductionHeroes, AKeptPassIsDecodedApartAndLoopedByALaterRunWithoutAPlayer)
{
    const QDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(u"intro"_s));
    QDir(folder).removeRecursively();
    LogoRevealVideoHero::setKeepsFramesOnDisk(true);
    const auto restore = qScopeGuard([&] {
        LogoRevealVideoHero::setKeepsFramesOnDisk(false);
        LogoRevealVideoHero::setVideoPathForTesting({});
        QDir(folder).removeRecursively();
    });
    auto shown = [] {
        auto hero = std::make_unique<LogoRevealVideoHero>(true, true);
        hero->resize(hero->sizeHint());
        hero->show();
        return hero;
    };
    // Inside the frame, away from the glow: what the logo card of a clip that cannot play shows.
    auto inside = [](LogoRevealVideoHero &hero) {
        return hero.grab(hero.frameRect().adjusted(30, 30, -30, -30).toRect()).toImage();
    };
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    QImage poster;
    {
        auto card = shown();
        ASSERT_TRUE(waitUntil([&] { return card->isFailed(); }));
        poster = inside(*card);
    }
    LogoRevealVideoHero::setVideoPathForTesting(QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"));
    {
        auto hero = shown();
        ASSERT_TRUE(waitUntil([&] { return hero->isDecodingApart(); }));
        EXPECT_EQ(inside(*hero), poster) << "the poster shows while the child decodes";
        EXPECT_FALSE(hero->isReady());
        EXPECT_FALSE(hero->isFailed());
        EXPECT_FALSE(hero->hasPlayer());
        ASSERT_TRUE(waitUntil([&] { return hero->isReady(); }, 60s));
        EXPECT_FALSE(hero->isDecodingApart());
        EXPECT_FALSE(hero->isFailed());
        EXPECT_FALSE(hero->hasPlayer()) << "the pass was decoded by the child alone";
        EXPECT_TRUE(hero->loopedFromDisk());
        EXPECT_TRUE(hero->isLoopingFromMemory());
        EXPECT_TRUE(hero->isPlaying());
        EXPECT_GE(hero->loopedClip().frameCount(), 3);
        EXPECT_EQ(hero->loopedClip().frameSize(), (hero->frameSize() * hero->devicePixelRatioF()).toSize());
        ASSERT_TRUE(waitUntil([&] { return hero->shownLoopFrame() >= 0; }));
        const int first = hero->shownLoopFrame();
        EXPECT_TRUE(waitUntil([&] { return hero->shownLoopFrame() != first; })) << "the kept frames move on";
    }
    const QStringList written = folder.entryList(QDir::Files);
    ASSERT_EQ(written.size(), 1);
    {
        auto hero = shown();
        ASSERT_TRUE(waitUntil([&] { return hero->isReady(); }));
        EXPECT_TRUE(hero->loopedFromDisk());
        EXPECT_FALSE(hero->isDecodingApart()) << "kept frames need no second pass";
        EXPECT_FALSE(hero->hasPlayer());
        EXPECT_TRUE(hero->isPlaying());
        EXPECT_GE(hero->loopedClip().frameCount(), 3);
        EXPECT_NEAR(hero->frameSize().width() / hero->frameSize().height(), 552.0 / 300.0, 0.01);
    }
    {
        QFile damaged(folder.filePath(written.first()));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not frames");
    }
    {
        auto hero = shown();
        EXPECT_TRUE(waitUntil([&] { return hero->isDecodingApart(); })) << "an unreadable file is decoded again";
        EXPECT_FALSE(hero->loopedFromDisk());
        ASSERT_TRUE(waitUntil([&] { return hero->isReady(); }, 60s));
        EXPECT_TRUE(hero->loopedFromDisk());
    }
}

// A decoder that fails, cannot be started or hangs past its deadline leaves the logo card:
// the hero never plays, takes no taps and starts no player of its own.
TEST(IntroductionHeroes, ADecoderThatFailsLeavesThePoster)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString notVideo = scratch.filePath(u"logo_reveal.mp4"_s);
    const QString hanging = scratch.filePath(u"hanging-decoder"_s);
    {
        QFile text(notVideo);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is not a video");
        QFile script(hanging);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexec sleep 600\n");
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    struct Case {
        const char *name;
        QString clip;
        QString program;
        int deadlineMs;
    };
    const Case cases[] = {
        {"a clip the decoder cannot play", notVideo, {}, LogoRevealVideoHero::kDecodeDeadlineMs},
        {"a decoder that is missing", QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"),
         scratch.filePath(u"no-such-decoder"_s), LogoRevealVideoHero::kDecodeDeadlineMs},
        {"a decoder that hangs", QStringLiteral(VANTREL_ASSETS_DIR "/logo_reveal.mp4"), hanging, 300},
    };
    LogoRevealVideoHero::setKeepsFramesOnDisk(true);
    const auto restore = qScopeGuard([] {
        LogoRevealVideoHero::setKeepsFramesOnDisk(false);
        LogoRevealVideoHero::setVideoPathForTesting({});
        LogoRevealVideoHero::setFrameDecoderForTesting({});
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogoRevealVideoHero::setVideoPathForTesting(c.clip);
        LogoRevealVideoHero::setFrameDecoderForTesting(c.program, c.deadlineMs);
        auto hero = std::make_unique<LogoRevealVideoHero>(true, true);
        hero->resize(hero->sizeHint());
        hero->show();
        EXPECT_TRUE(waitUntil([&] { return hero->isFailed(); }, 60s));
        EXPECT_FALSE(hero->isDecodingApart());
        EXPECT_FALSE(hero->isReady());
        EXPECT_FALSE(hero->hasPlayer());
        QTest::mouseClick(hero.get(), Qt::LeftButton, {}, hero->frameRect().center().toPoint());
        EXPECT_FALSE(hero->isPlaying());
    }
}

// The first frame is painted straight onto the window and later frames from the pictures kept
// after it: the two must look the same, or the window changes a moment after it appears.
TEST(IntroductionFirstFrame, PaintsWhatTheKeptPicturesPaintAfterIt)
{
    AnimatedCanvas::setFrozenClockForTesting(1.25);
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    auto paintTwice = [](QWidget &widget, QWidget::RenderFlags flags) {
        widget.resize(widget.sizeHint().expandedTo(QSize(1000, 760)).boundedTo(QSize(1000, 760)));
        QImage first(widget.size(), QImage::Format_ARGB32_Premultiplied);
        first.fill(Qt::transparent);
        widget.render(&first, {}, {}, flags);
        // Whatever is built once the first frame is out.
        QApplication::processEvents();
        QImage second(widget.size(), QImage::Format_ARGB32_Premultiplied);
        second.fill(Qt::transparent);
        widget.render(&second, {}, {}, flags);
        return std::pair{first, second};
    };
    {
        VantrelOnboardingPage page;
        // The page's own picture, under its content.
        const auto [first, second] = paintTwice(page, QWidget::DrawWindowBackground);
        EXPECT_LE(largestDifference(first, second), 1);
    }
    {
        LogoRevealVideoHero hero(true, true);
        hero.resize(hero.sizeHint());
        const auto [first, second] = paintTwice(hero, QWidget::DrawChildren);
        // The overlay's first picture, painted on a worker, is the one kept after it.
        EXPECT_EQ(largestDifference(first, second), 0);
    }
    LogoRevealVideoHero::setVideoPathForTesting({});
    AnimatedCanvas::setFrozenClockForTesting(-1);
}

// The backdrop of the introduction, the glow of its video and the entries of its sidebar are
// painted on worker threads for the first frame, while the window lays out its views: they must be
// what is painted in place, to the pixel, wide and narrow.
TEST(IntroductionFirstFrame, PicturesPaintedBesideTheLayoutAreThosePaintedInPlace)
{
    AnimatedCanvas::setFrozenClockForTesting(1.25);
    KitSettings::instance().setReducedMotion(true);
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    const auto restore = qScopeGuard([] {
        PaintedAhead::setPaintsAheadForTesting(true);
        LogoRevealVideoHero::setVideoPathForTesting({});
        KitSettings::instance().setReducedMotion(false);
        AnimatedCanvas::setFrozenClockForTesting(-1);
    });
    auto picture = [](int width, bool ahead) {
        PaintedAhead::setPaintsAheadForTesting(ahead);
        // As the start does: the text's worker makes its fonts before the page asks for pictures.
        VantrelOnboardingPage::prepareFirstFrameText();
        NavigatorHost host(new VantrelOnboardingPage, QSize(width, 760));
        return host.navigator.grab().toImage();
    };
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        const QImage beside = picture(width, true);
        const QImage inPlace = picture(width, false);
        ASSERT_EQ(beside.size(), inPlace.size());
        EXPECT_EQ(largestDifference(beside, inPlace), 0);
    }
}

// Pictures painted ahead for a size the view no longer has are not shown: the view paints its own.
TEST(IntroductionFirstFrame, PicturesPaintedAheadForAnotherSizeArePaintedAgainInPlace)
{
    AnimatedCanvas::setFrozenClockForTesting(1.25);
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    const struct {
        const char *view;
        std::function<std::unique_ptr<QWidget>()> make;
        QSize shown;
        QWidget::RenderFlags flags = QWidget::DrawWindowBackground;
    } views[] = {
        {"backdrop", [] { return std::make_unique<VantrelOnboardingPage>(); }, QSize(1000, 760)},
        {"glow", [] { return std::make_unique<LogoRevealVideoHero>(true, true); }, LogoRevealVideoHero(true, true).sizeHint()},
        {"glow and overlay", [] { return std::make_unique<LogoRevealVideoHero>(true, true); },
         LogoRevealVideoHero(true, true).sizeHint(), QWidget::DrawWindowBackground | QWidget::DrawChildren},
    };
    for (const auto &view : views) {
        SCOPED_TRACE(view.view);
        auto picture = [&view](std::optional<QSize> sizedFirst) {
            const std::unique_ptr<QWidget> widget = view.make();
            if (sizedFirst) {
                widget->resize(*sizedFirst);
                QResizeEvent resized(*sizedFirst, {});
                QApplication::sendEvent(widget.get(), &resized);
            }
            widget->resize(view.shown);
            QImage image(view.shown, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            widget->render(&image, {}, {}, view.flags);
            return image;
        };
        const QImage forItsSize = picture(std::nullopt);
        const QImage forAnother = picture(view.shown + QSize(40, 30));
        ASSERT_EQ(forItsSize.size(), forAnother.size());
        EXPECT_EQ(largestDifference(forItsSize, forAnother), 0);
    }
    LogoRevealVideoHero::setVideoPathForTesting({});
    AnimatedCanvas::setFrozenClockForTesting(-1);
}

} // namespace

namespace {

// A box that fills itself with the colour it is given and counts how often it was painted.
struct KeptPictureBox {
    explicit KeptPictureBox(bool keeps)
        : box([this](QPainter &p, const QRectF &r) {
            ++painted;
            p.fillRect(r, colour);
        })
    {
        box.setKeepsPicture(keeps);
        box.resize(40, 20);
    }
    QColor shown() { return box.grab().toImage().pixelColor(box.width() - 1, box.height() - 1); }

    QColor colour = Qt::red;
    int painted = 0;
    PaintedBox box;
};

} // namespace

TEST(KeptPicture, IsPaintedOncePerSizeAndAgainForANewPainter)
{
    KeptPictureBox kept(true);
    EXPECT_EQ(kept.shown(), QColor(Qt::red));
    EXPECT_EQ(kept.shown(), QColor(Qt::red));
    EXPECT_EQ(kept.painted, 1) << "a repaint of the same size copies the picture";

    kept.colour = Qt::blue;   // the picture stands until the size or the painter changes
    EXPECT_EQ(kept.shown(), QColor(Qt::red));
    kept.box.resize(60, 30);
    EXPECT_EQ(kept.shown(), QColor(Qt::blue)) << "the new size is painted whole";
    EXPECT_EQ(kept.painted, 2);

    kept.box.setPainter([](QPainter &p, const QRectF &r) { p.fillRect(r, Qt::green); });
    EXPECT_EQ(kept.shown(), QColor(Qt::green));

    KeptPictureBox plain(false);
    plain.shown();
    plain.shown();
    EXPECT_EQ(plain.painted, 2) << "a box that keeps nothing paints every time";
}

// The introduction's first frame is drawn before the feature rules are in: it must look as it
// does with the whole sheet, wide and narrow, in both themes.
TEST(IntroductionFirstFrame, LooksTheSameWithTheFirstScreenRulesAsWithTheWholeSheet)
{
    KitSettings::instance().setReducedMotion(true);
    LogoRevealVideoHero::setVideoPathForTesting(u"/nonexistent/logo_reveal.mp4"_s);
    const auto restore = qScopeGuard([] {
        LogoRevealVideoHero::setVideoPathForTesting({});
        KitSettings::instance().setReducedMotion(false);
        AppTheme::instance().clearForTesting(true);
        qApp->setStyleSheet({});
    });
    auto picture = [](int width) {
        auto *page = new VantrelOnboardingPage;
        NavigatorHost host(page, QSize(width, 760));
        auto *hero = page->findChild<LogoRevealVideoHero *>();
        EXPECT_TRUE(waitUntil([&] { return hero && hero->isFailed(); }));
        QApplication::processEvents();
        return host.navigator.grab().toImage();
    };
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeController::instance().setMode(mode);
        for (const int width : {1000, 420}) {
            SCOPED_TRACE(testing::Message() << (mode == ThemeMode::dark ? "dark " : "light ") << width);
            AppTheme::instance().install(app_style_sheet::Rules::firstScreen);
            ASSERT_FALSE(AppTheme::instance().hasWholeSheet());
            const QImage first = picture(width);
            AppTheme::instance().completeSheet();
            const QImage whole = picture(width);
            ASSERT_EQ(first.size(), whole.size());
            EXPECT_EQ(largestDifference(first, whole), 0);
            AppTheme::instance().clearForTesting(true);
        }
    }
}

// Without a mouse: Tab reaches Continue (no invisible stop on the way), Space and Enter press it,
// and the focus stays on the next page's button.
TEST_F(Introduction, ContinueIsReachedWithTabAndPressedFromTheKeyboard)
{
    for (const int width : {1000, 420}) {
        SCOPED_TRACE(width);
        open(width);
        host->navigator.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host->navigator));
        QStringList stops;
        for (int i = 0; i < 4 && !qobject_cast<IntroCtaButton *>(QApplication::focusWidget()); ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Tab);
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            stops << (focused->objectName().isEmpty() ? QString::fromLatin1(focused->metaObject()->className())
                                                      : focused->objectName());
            EXPECT_TRUE(stops.last() == u"introSkip"_s || stops.last() == u"introCta"_s) << stops.join(u", ").toStdString();
        }
        auto *cta = qobject_cast<IntroCtaButton *>(QApplication::focusWidget());
        ASSERT_NE(cta, nullptr) << stops.join(u", ").toStdString();
        QTest::keyClick(cta, Qt::Key_Space);
        settle();
        EXPECT_EQ(page->currentIndex(), 1);
        cta = qobject_cast<IntroCtaButton *>(QApplication::focusWidget());
        ASSERT_NE(cta, nullptr);
        QTest::keyClick(cta, Qt::Key_Return);
        settle();
        EXPECT_EQ(page->currentIndex(), 2);
        host.reset();
    }
}
