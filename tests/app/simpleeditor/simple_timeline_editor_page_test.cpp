#include "Components/clip_player.h"
#include "SimpleEditor/range_slider.h"
#include "SimpleEditor/simple_timeline_editor_page.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_snack_bar.h"

#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// A player the test settles by hand.
class FakePlayer final : public ClipPlayer {
public:
    FakePlayer(QString link, QObject *parent) : ClipPlayer(parent), link(std::move(link)) {}
    void initialise() override {}
    void play() override { playing = true; emit playingChanged(true); }
    void pause() override { playing = false; emit playingChanged(false); }
    void seek(qint64 ms) override { at = ms; }
    qint64 position() const override { return at; }
    bool isPlaying() const override { return playing; }
    QWidget *createView(QWidget *parent) override { return new QWidget(parent); }
    QString link;
    qint64 at = 0;
    bool playing = false;
};

class SimpleEditorPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        saved = ClipPlayer::factory();
        ClipPlayer::factory() = [this](const QString &link, QObject *parent) -> ClipPlayer * {
            auto *player = new FakePlayer(link, parent);
            made.append(player);
            return player;
        };
    }
    void TearDown() override { ClipPlayer::factory() = saved; }

    QString header(SimpleTimelineEditorPage &page) { return findByObjectName<QLabel>(&page, u"stripHeader"_s)->text(); }
    QString total(SimpleTimelineEditorPage &page) { return findByObjectName<QLabel>(&page, u"stripTotal"_s)->text(); }

    ClipPlayer::Factory saved;
    QList<QPointer<FakePlayer>> made;
};

TEST_F(SimpleEditorPage, OpensOnTheSamplesWithTheFirstSelected)
{
    SimpleTimelineEditorPage page;
    EXPECT_EQ(page.clips().size(), 3);
    EXPECT_EQ(page._activeClip()->id, u"sample-1"_s);
    EXPECT_EQ(header(page), u"TIMELINE (3 clips) — Drag to reorder"_s);
    EXPECT_EQ(total(page), u"Total: 15.0s"_s);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->link, page.clips().first().assetUrl);
}

TEST_F(SimpleEditorPage, AStaleReadyAfterASelectionChangesNothing)
{
    SimpleTimelineEditorPage page;
    QPointer<FakePlayer> first = made.first();
    page._onSelectClip(1);
    ASSERT_EQ(made.size(), 2);
    // The first clip's player answers late, with a length that would rewrite a clip.
    if (first)
        emit first->ready(2.0);
    EXPECT_FALSE(page.isPlayerReady());
    EXPECT_DOUBLE_EQ(*page.clips().at(0).duration, 15);
    EXPECT_DOUBLE_EQ(*page.clips().at(1).duration, 15);

    // The current one counts, and its real length replaces the sample's.
    emit made.last()->ready(9.0);
    EXPECT_TRUE(page.isPlayerReady());
    EXPECT_DOUBLE_EQ(*page.clips().at(1).duration, 9);
    EXPECT_EQ(made.last()->at, 1000) << "sought to the trim start";
}

// The trim bar spans the clip's media, so its handles sit at the trim's times on that scale:
// a 0–5 s trim of a 15 s clip ends a third of the way along.
TEST_F(SimpleEditorPage, TrimHandlesSitAtTheTrimTimesOnTheMediaScale)
{
    struct Case {
        const char *name;
        std::optional<double> stated;   // the length known before the media loads
        double media;                   // the length the player reports
        double end;                     // where the end handle ends up, as a share of the bar
    };
    const Case cases[] = {
        {"a 15 s clip", 15.0, 15.0, 5.0 / 15},
        {"a link of unknown length, 30 s long", std::nullopt, 30.0, 5.0 / 30},
        {"a stock sample longer than stated", 10.0, 15.0, 5.0 / 15},
        {"a clip shorter than its first cut", std::nullopt, 4.0, 1.0},
    };
    for (const Case &c : cases) {
        QWidget host;
        auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
        showAndWait(&host, QSize(1000, 800));
        page->resize(host.size());
        page->_addNewClip(u"https://cdn.example.com/take.mp4"_s, c.stated);
        emit made.last()->ready(c.media);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the inspectors replaced
        auto *slider = findByObjectName<RangeSlider>(page, u"trimSlider"_s);
        ASSERT_TRUE(slider) << c.name;
        EXPECT_DOUBLE_EQ(slider->maximum(), c.media) << c.name;
        EXPECT_DOUBLE_EQ(slider->start(), 0.0) << c.name;
        EXPECT_NEAR(slider->end() / slider->maximum(), c.end, 1e-9) << c.name;
    }
}

TEST_F(SimpleEditorPage, PlaybackStaysInsideTheTrim)
{
    SimpleTimelineEditorPage page;
    auto *player = made.first().data();
    emit player->ready(15.0);
    page._togglePlayPause();
    EXPECT_TRUE(page.isPlaying());
    emit player->positionChanged(5200);   // past the trim end of 5 s
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(page.positionMs(), 5000);
}

TEST_F(SimpleEditorPage, DeletionOffersUndo)
{
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
    showAndWait(&host, QSize(1000, 800));
    page->resize(host.size());
    page->_onSelectClip(2);
    page->_deleteActiveClip();
    EXPECT_EQ(page->clips().size(), 2);
    EXPECT_EQ(page->selectedIndex(), 1) << "the new last clip";
    auto *bar = currentVSnackBar(page);
    ASSERT_TRUE(bar);
    bar->triggerAction();
    ASSERT_EQ(page->clips().size(), 3);
    EXPECT_EQ(page->clips().at(2).id, u"sample-3"_s);
    EXPECT_EQ(page->selectedIndex(), 2);
}

TEST_F(SimpleEditorPage, DeletingEveryClipLeavesTheEmptyView)
{
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
    showAndWait(&host, QSize(1000, 800));
    for (int i = 0; i < 3; ++i)
        page->_deleteActiveClip();
    EXPECT_TRUE(page->clips().isEmpty());
    EXPECT_EQ(page->selectedIndex(), 0);
    EXPECT_EQ(header(*page), u"TIMELINE (0 clips) — Drag to reorder"_s);
    EXPECT_EQ(total(*page), u"Total: 0.0s"_s);
    EXPECT_EQ(findByObjectName<QLabel>(page, u"lengthText"_s)->text(), u"5.0s"_s);
    EXPECT_FALSE(isShown(findByObjectName<QWidget>(page, u"clipInspector"_s)));
    EXPECT_TRUE(isShown(findByObjectName<QWidget>(page, u"previewEmpty"_s)));
    EXPECT_FALSE(page->player());

    // Rendering nothing sends nothing.
    page->_startRender();
    EXPECT_FALSE(page->isRendering());
    ASSERT_TRUE(currentVSnackBar(page));
    EXPECT_EQ(currentVSnackBar(page)->message(), u"Add at least one clip before rendering."_s);
}

TEST_F(SimpleEditorPage, AClipWithoutALinkGetsNoPlayer)
{
    EditorClip bare;
    bare.id = u"x"_s;
    SimpleTimelineEditorPage page(std::nullopt, {bare});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(page.player());
}

} // namespace

// Buttons that hold a layout of their own (the title, the add-clip choices) lose the minimum
// set on them to the style sheet; they must still fit what their layout holds.
TEST_F(SimpleEditorPage, AddClipChoicesShowTitleAboveSubtitle)
{
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    QWidget host;
    auto *page = new SimpleTimelineEditorPage(std::nullopt, {}, std::nullopt, &host);
    showAndWait(&host, QSize(1440, 860));
    page->resize(host.size());
    click(findByObjectName<QWidget>(page, u"addClipTile"_s));
    QWidget *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = findByObjectName<QWidget>(&host, u"addClipSheet"_s)) && sheet->isVisible(); }));
    pump(400);
    for (const QString &name : {u"Pick Video from Device"_s, u"Add Sample Stock Clip"_s, u"Enter Direct Video URL"_s}) {
        auto *choice = findByObjectName<QPushButton>(sheet, name);
        ASSERT_TRUE(choice) << name.toStdString();
        EXPECT_GE(choice->height(), 60) << name.toStdString();
        const QList<QLabel *> lines = choice->findChildren<QLabel *>();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_LE(lines[0]->geometry().bottom(), lines[1]->geometry().top()) << name.toStdString();
        for (QLabel *line : lines) {
            EXPECT_GE(line->height(), line->fontMetrics().height()) << line->text().toStdString();
        }
    }
}

// The title row is a button with a layout of its own: the button must be as wide as the row,
// or the title is squeezed under the pencil.
TEST_F(SimpleEditorPage, TitleIsReadableBesideItsPencil)
{
    // The look of the running studio: its style sheet sizes the button after construction.
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    for (const int width : {1440, 700}) {
        SimpleTimelineEditorPage page;
        showAndWait(&page, QSize(width, 860));
        auto *button = findByObjectName<QWidget>(&page, u"titleButton"_s);
        auto *title = findByObjectName<QLabel>(&page, u"projectTitle"_s);
        ASSERT_TRUE(button && title);
        const QRect titleRect(title->mapTo(button, QPoint(0, 0)), title->size());
        EXPECT_GE(title->width(), 120) << width;
        EXPECT_TRUE(button->rect().contains(titleRect)) << width;
        for (QWidget *child : button->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child != title && child->isVisible()) {
                EXPECT_FALSE(child->geometry().intersects(title->geometry())) << width;
            }
        }
    }
}

// The preview shows a long overlay on the picture's frame, as the render draws it: wrapped at
// words with nothing cut off, and at the frame's edge rather than on the black stage below it.
TEST_F(SimpleEditorPage, ALongOverlayWrapsInsideThePicturesFrame)
{
    AppTheme::instance().apply(AppTheme::build(ThemeController::instance().activeDarkColors()));
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    const QString text = u"Fresh sourdough & cinnamon buns every Saturday morning at the corner bakery on Elm Street"_s;
    for (const QString &position : {u"bottom"_s, u"top"_s, u"center"_s}) {
        for (const int width : {1440, 700}) {
            SimpleTimelineEditorPage page;
            showAndWait(&page, QSize(width, 860));
            page._updateActiveClip(page._activeClip()->copyWith({.textOverlay = TextOverlay{text, 0, 10, position}}));
            page.setPositionMs(1000);
            auto *overlay = findByObjectName<QPushButton>(&page, u"liveOverlay"_s);
            auto *box = findByObjectName<QWidget>(&page, u"videoBox"_s);
            ASSERT_TRUE(overlay && box);
            ASSERT_TRUE(overlay->isVisible()) << position.toStdString();
            const QSize frameSize = QSize(16, 9).scaled(box->size(), Qt::KeepAspectRatio);
            const QRect frame(box->geometry().center() - QPoint(frameSize.width() / 2, frameSize.height() / 2), frameSize);
            const auto where = qPrintable(position + u" at "_s + QString::number(width));
            EXPECT_TRUE(frame.adjusted(-1, -1, 1, 1).contains(overlay->geometry())) << where;
            EXPECT_EQ(overlay->text().split(u'\n').join(u' '), text) << where;
            EXPECT_GT(overlay->text().count(u'\n'), 0) << where;
            const int room = overlay->width() - 28;
            for (const QString &line : overlay->text().split(u'\n'))
                EXPECT_LE(overlay->fontMetrics().horizontalAdvance(line), room) << where << ": " << line.toStdString();
        }
    }
}

// Built under dark and switched to light, the painted parts and the coloured icons take the
// light theme's colours: the render bar's track and the remove-clip bin, which stays red.
TEST_F(SimpleEditorPage, PaintedPartsAndColouredIconsFollowAThemeSwitch)
{
    const auto restore = qScopeGuard([] { AppTheme::instance().clearForTesting(); });
    AppTheme::instance().apply(AppTheme::dark());
    SimpleTimelineEditorPage page;
    showAndWait(&page, QSize(1440, 860));
    // The bar as a render shows it.
    auto *renderBar = findByObjectName<QWidget>(&page, u"renderProgressBar"_s);
    ASSERT_TRUE(renderBar);
    renderBar->show();
    pump();

    const AppColors dark = AppTheme::dark().colors;
    const AppColors light = AppTheme::light().colors;
    AppTheme::instance().apply(AppTheme::light());
    pump();
    auto *track = findByObjectName<QWidget>(&page, u"renderProgressTrack"_s);
    ASSERT_TRUE(track);
    const QImage bar = track->grab().toImage();
    EXPECT_EQ(bar.pixelColor(bar.width() - 2, bar.height() / 2).rgb(), light.divider.rgb());

    // The bin as its button paints it now.
    auto *bin = findByObjectName<QAbstractButton>(&page, u"removeClipButton"_s);
    ASSERT_TRUE(bin);
    ASSERT_NE(dark.error.rgb(), light.error.rgb());
    const QImage picture = bin->icon().pixmap(QSize(40, 40), QIcon::Normal).toImage();
    int lightInk = 0;
    int darkInk = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alpha() < 250)
                continue;
            lightInk += pixel.rgb() == light.error.rgb();
            darkInk += pixel.rgb() == dark.error.rgb();
        }
    }
    EXPECT_GT(lightInk, 10);
    EXPECT_EQ(darkInk, 0);
}
