/*
 * Draws the widgets shown around generated results: charts, logos, video skeletons, draft and
 * variant helpers, the linked-folder controls and the sheet for posting a result. Most tests
 * return a captioned column from a builder and leave the drawing to gallery::render. The sheet
 * test runs its own loop over themes and inputs instead, because the sheet opens asynchronously on
 * top of another widget. Draft and folder tests store their data in the singleton services before
 * rendering, so the widgets find it when they are built. The fixture resets the workspace and
 * draft services on both sides of a test for that reason.
 */
#include "Components/auto_save_draft_wrapper.h"
#include "Components/linked_folder_browser.h"
#include "Components/linked_folder_buttons.h"
#include "Components/variant_picker.h"
#include "Services/State/draft_auto_save_service.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Feedback/draft_recovery_banner.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Logos/brand_logo.h"
#include "Widgets/post_this_sheet.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

using gallery::caption;
using gallery::column;
// Rows of charts and logos of different heights, centred on one line.
QWidget *centredRow(std::initializer_list<QWidget *> widgets)
{
    return gallery::row(widgets, 16, Qt::AlignVCenter);
}

class ResultWidgetsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is switched to the temporary file before it is cleared; in the other order
        // clear() would empty whichever store was open before.
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    // The services are singletons that live on after the fixture, so an active workspace or draft
    // state left here would be seen by whatever test runs next.
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    QTemporaryDir dir;
};

TEST_F(ResultWidgetsGallery, Charts)
{
    gallery::expectWritten(gallery::render(u"result-charts"_s, [] {
        // Read inside the builder, so the colours belong to the theme that is active while the
        // widgets are built. Taken outside, they would be fixed before rendering starts.
        const AppColors c = AppThemeContext::colors();
        // The segments add up to the centre label, 5 + 3 + 0 + 2 = 10. The zero sits between two
        // real segments, so the picture shows whether an empty share leaves a gap or a stray mark.
        auto *donut = new MiniDonutChart({{.value = 5, .color = c.primary}, {.value = 3, .color = c.accentGradientEnd},
                                          {.value = 0, .color = c.error}, {.value = 2, .color = c.success}},
                                         u"10"_s, u"posts"_s, 16);
        donut->setChartSize(116);
        // Again the label is the sum, 1 + 3 = 4, here with a smaller ring and a thinner stroke.
        auto *deals = new MiniDonutChart({{.value = 1, .color = c.success}, {.value = 3, .color = c.warning}},
                                         u"4"_s, u"deals"_s, 14);
        deals->setChartSize(96);
        auto *single = new MiniDonutChart({{.value = 1, .color = c.success}}, u"100%"_s, u"done"_s);
        // Without segments there are no shares to compute from a total, and the track colour is
        // set so that the ring itself can be seen.
        auto *empty = new MiniDonutChart({}, u"0"_s, u"none"_s);
        empty->setTrackColor(c.cardBorder);
        // Saturday's -1 puts one point below zero in an otherwise positive series, which tests
        // where the plot places its lower bound.
        auto *line = new MiniLineChart({{.label = u"Mon"_s, .value = 3}, {.label = u"Tue"_s, .value = 7},
                                        {.label = u"Wed"_s, .value = 4}, {.label = u"Thu"_s, .value = 9},
                                        {.label = u"Fri"_s, .value = 6}, {.label = u"Sat"_s, .value = -1},
                                        {.label = u"Sun"_s, .value = 8}},
                                       c.primary);
        // A single point has no neighbour to draw a line to and no spacing to derive from the
        // number of gaps, so it is a case of its own.
        auto *oneDatum = new MiniLineChart({{.label = u"Today"_s, .value = 5}}, c.accentGradientEnd);
        oneDatum->setPlotHeight(60);
        oneDatum->setGridColor(color_math::withOpacity(c.accentGradientEnd, 0.3));
        auto *noData = new MiniLineChart({}, c.primary);
        // Mixes a zero bar with a label and a figure that are both wider than a bar's column, to
        // show how the chart shortens or wraps them.
        auto *bars = new MiniBarChart({{.label = u"LinkedIn"_s, .value = 12, .valueText = u"12"_s, .color = c.primary},
                                       {.label = u"Instagram"_s, .value = 7, .valueText = u"7"_s, .color = c.accentGradientEnd},
                                       {.label = u"TikTok"_s, .value = 0, .valueText = u"0"_s, .color = c.warning},
                                       {.label = u"A label far too long to fit"_s, .value = 3, .valueText = u"3 posts this week"_s,
                                        .color = c.success}},
                                      84, 28);
        // When every value is 0 the largest is 0 too, so a bar's height cannot be worked out as
        // its value divided by the maximum.
        auto *zeroBars = new MiniBarChart({{.label = u"Q1"_s, .value = 0, .valueText = u"$0"_s, .color = c.primary},
                                           {.label = u"Q2"_s, .value = 0, .valueText = u"$0"_s, .color = c.primary}},
                                          70, 32);
        zeroBars->setMaximumWidth(220);
        // Five entries are meant to be too many for one line at a narrow width, so that the
        // wrapping shows.
        auto *legend = new ChartLegend({{.color = c.success, .label = u"published"_s, .value = u"12"_s},
                                        {.color = c.primary, .label = u"scheduled"_s, .value = u"5"_s},
                                        {.color = c.warning, .label = u"drafts"_s, .value = u"3"_s},
                                        {.color = c.error, .label = u"failed"_s, .value = u"1"_s},
                                        {.color = c.accentGradientEnd, .label = u"in review"_s, .value = u"2"_s}});
        auto *bigGauge = new MiniRadialGauge(0.64, c.accentGradientEnd);
        bigGauge->setChartSize(96);
        bigGauge->setStrokeWidth(10);
        bigGauge->setCaption(u"Profile"_s);
        // The order of the gauges must follow their caption. The fourth gets 1.4, not 1, while the
        // caption says 100 %, so it covers an input above the full range.
        return column({caption(u"Donut 116/16 · 96/14 · single segment · empty"_s), centredRow({donut, deals, single, empty}),
                       caption(u"Bar chart 84/28 (a long label and figure) · all zero 70/32"_s), bars, zeroBars,
                       caption(u"Legend (wraps)"_s), legend,
                       caption(u"Line chart (7 days, a negative value)"_s), line, caption(u"One datum, 60 high"_s), oneDatum,
                       caption(u"No data"_s), noData,
                       caption(u"Radial gauge 0 · 25 % · 72 % · 100 % · 96 px"_s),
                       centredRow({new MiniRadialGauge(0, c.primary), new MiniRadialGauge(0.25, c.primary),
                            new MiniRadialGauge(0.72, c.success), new MiniRadialGauge(1.4, c.warning), bigGauge})});
    }));
}

TEST_F(ResultWidgetsGallery, PostThisSheet)
{
    // The name serves twice: it becomes part of the picture's file name and it selects the media
    // type further down. The text case passes a default input, so the sheet is also drawn without
    // a result address or title.
    const std::pair<QString, post_this_sheet::PostThisInput> cases[] = {
        {u"video"_s, {.resultUrl = u"https://cdn.example/render.mp4"_s, .suggestedTitle = u"Launch day"_s}},
        {u"text"_s, {}},
    };
    // Remembers the colours in force before the loop, or that there were none, because apply()
    // below changes the theme for the whole application.
    const std::optional<AppColors> before = AppTheme::instance().activeColors();
    // Two themes times two inputs give four pictures, for example result-post-this-video-dark. The
    // theme is applied before the screen is created, so the widgets are built under it.
    for (bool dark : {true, false}) {
        AppTheme::instance().apply(dark ? AppTheme::dark() : AppTheme::light());
        for (const auto &[name, input] : cases) {
            auto screen = std::make_unique<QWidget>();
            // Makes a plain QWidget paint the background that its style sheet gives it.
            screen->setAttribute(Qt::WA_StyledBackground);
            style::addClass(screen.get(), u"page"_s);
            screen->resize(560, 420);
            screen->show();
            const PostMediaType media = name == u"video"_s ? PostMediaType::video : PostMediaType::text;
            bool closed = false;
            // A coroutine lambda keeps its captures in the lambda object and not in the coroutine
            // frame. It therefore has to be a named variable that outlives the task, which the
            // wait for closed at the end of the loop body provides for.
            auto run = [&]() -> QCoro::Task<> {
                co_await post_this_sheet::showPostThisSheet(screen.get(), media, input);
                closed = true;
            };
            // A QCoro task starts at once and runs to its first suspension, so the call returns
            // while the sheet is still open.
            run();
            QWidget *sheet = nullptr;
            // The search is repeated on every poll, since the sheet may not exist yet on the first
            // one. Being found is not enough: it must also be visible before the snapshot.
            ASSERT_TRUE(waitUntil([&] {
                sheet = screen->findChild<QWidget *>(u"postThisSheet"_s);
                return sheet && sheet->isVisible();
            }));
            const QString file = u"result-post-this-%1-%2"_s.arg(name, dark ? u"dark"_s : u"light"_s);
            // A file that does not exist reports size 0, so this catches a missing picture as well
            // as a nearly empty one. EXPECT lets the test go on and close the sheet after a
            // failure.
            EXPECT_GT(QFileInfo(gallery::snapshot(file, screen.get())).size(), 1000) << file.toStdString();
            // Closing the sheet lets the awaiting coroutine continue and set closed. Waiting for
            // that keeps the screen and the captured locals alive until the coroutine no longer
            // needs them.
            VSheet::close(sheet);
            ASSERT_TRUE(waitUntil([&] { return closed; }));
        }
    }
    // Puts back the theme found at the start, rebuilt from its colours, or clears it if none was
    // active.
    if (before)
        AppTheme::instance().apply(AppTheme::build(*before));
    else
        AppTheme::instance().clearForTesting();
}

TEST_F(ResultWidgetsGallery, Logos)
{
    gallery::expectWritten(gallery::render(u"result-logos"_s, [] {
        // Mixes lower-case identifiers with display names that contain capitals and spaces, so the
        // logo lookup is tried with both forms.
        const QStringList names = {u"linkedin"_s, u"instagram"_s, u"youtube"_s, u"x"_s, u"tiktok"_s,
                                   u"facebook"_s, u"reddit"_s, u"Google Drive"_s, u"DaVinci Resolve"_s,
                                   u"Final Cut Pro"_s, u"Notion"_s};
        auto *w = new QWidget;
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        // Eleven names at four sizes give 44 logos, one row per size.
        for (int size : {20, 32, 56, 96}) {
            layout->addWidget(caption(u"%1 px"_s.arg(size)));
            auto *r = new QHBoxLayout;
            r->setSpacing(10);
            for (const QString &name : names)
                r->addWidget(new BrandLogo(name, size));
            r->addStretch();
            layout->addLayout(r);
        }
        return w;
    }));
}

TEST_F(ResultWidgetsGallery, VideoGenerationSkeletons)
{
    gallery::expectWritten(gallery::render(u"result-video-skeleton"_s, [] {
        // No stage text is passed here, so the stage shown is the time-based one; the next
        // skeleton passes its own as a fourth argument.
        auto *landscape = new VideoGenerationSkeleton(u"Kling-2.1"_s, 16.0 / 9.0, u"Job ID: 5f2c9a1e-77d0"_s);
        auto *stage = new VideoGenerationSkeleton(u"cinematic"_s, 16.0 / 9.0, u"Queued in cluster…"_s, u"Uploading references"_s);
        return column({caption(u"Landscape, time-based stage"_s), landscape, caption(u"Landscape, reported stage"_s), stage});
    }));
    gallery::expectWritten(gallery::render(u"result-video-skeleton-portrait"_s, [] {
        // The ratio needs floating-point operands: 9.0 / 16.0 is 0.5625, while the integer
        // division 9 / 16 would give 0.
        return new VideoGenerationSkeleton(u"avatar"_s, 9.0 / 16.0, u"Job ID: 0a1b2c3d"_s);
    }));
}

TEST_F(ResultWidgetsGallery, DraftWrapperVariantPickerAndTips)
{
    // Stored before the render and under the same key that the wrapper gets below, so there is a
    // draft to restore when the wrapper is built. runTask finishes the save first.
    runTask(DraftAutoSaveService::instance().saveDraftImmediately(u"gallery_post"_s,
                                                                  u"Three lessons from shipping a studio in a week…"_s));
    gallery::expectWritten(gallery::render(u"result-drafts-variants-tips"_s, [] {
        auto *field = new QPlainTextEdit;
        field->setFixedHeight(90);
        auto *wrapper = new AutoSaveDraftWrapper(u"gallery_post"_s, field);
        auto *banner = new DraftRecoveryBanner(u"2 hours ago"_s, {}, {});
        // The third variant has no style entry, which covers a card without a style label.
        auto *picker = new VariantPicker({QJsonObject{{u"text"_s, u"Stop scrolling: this one habit doubled our reach."_s}, {u"style"_s, u"Bold"_s}},
                                          QJsonObject{{u"text"_s, u"What if your best post is the one you haven't written yet?"_s}, {u"style"_s, u"Curious"_s}},
                                          QJsonObject{{u"text"_s, u"Plain and simple."_s}}},
                                         u"Generated Hooks"_s);
        auto *tips = new TipBanner({u"Tip: short hooks (under 8 words) keep viewers watching."_s, u"second"_s});
        return column({caption(u"Auto-save wrapper with a restored draft"_s), wrapper, caption(u"Recovery banner"_s), banner,
                       caption(u"Variant picker"_s), picker, caption(u"Tip banner"_s), tips});
    }));
}

TEST_F(ResultWidgetsGallery, LinkedFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString ws = u"gallery-ws"_s;
    LocalFolderService::instance().setLinkedFolder(ws, folder.path());
    // One video, two images and a text file. Together with new_upload.png below, three files match
    // the png and webp filter of the first button.
    for (const QString &name : {u"b-roll_city.mp4"_s, u"thumbnail_v2.png"_s, u"logo.webp"_s, u"notes.txt"_s}) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // The mark lies 600'000 ms, ten minutes, in the past, so new_upload.png, written after this,
    // is newer than the last check.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                     QDateTime::currentMSecsSinceEpoch() - 600'000);
    {
        // The inner block closes the file at its end, so its content is written out before a
        // widget looks at the folder.
        QFile fresh(QDir(folder.path()).filePath(u"new_upload.png"_s));
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write("x");
    }
    // Only the id is filled in. It equals the id the folder was linked under, so code that goes by
    // the active workspace reaches the same folder.
    Workspace active;
    active.id = ws;
    runTask(WorkspaceContextService::instance().setActive(active));
    auto buttons = [ws] {
        return column({caption(u"Browse buttons (full and compact) and save button"_s),
                       centredRow({new LinkedFolderButton(ws, QStringList{u"png"_s, u"webp"_s}, {}, false),
                            new LinkedFolderButton(ws, std::nullopt, {}, true),
                            new SaveToLinkedFolderButton(std::nullopt, u"text"_s, u"caption.txt"_s)})});
    };
    gallery::expectWritten(gallery::render(u"result-linked-folder-buttons"_s, buttons));
    // The browser twice: the first look still marks the new upload, the multi-select one no more.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                     QDateTime::currentMSecsSinceEpoch() - 600'000);
    gallery::expectWritten(gallery::render(u"result-linked-folder-browser"_s, [ws] {
        // Set again inside the builder, so each build starts from the same ten-minute-old mark
        // even if an earlier browser has moved it.
        Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                         QDateTime::currentMSecsSinceEpoch() - 600'000);
        auto *browser = new LinkedFolderBrowser(ws, true);
        // Plain widget flags let the browser be drawn as embedded content and not as a window of
        // its own.
        browser->setWindowFlags(Qt::Widget);
        return browser;
    }, gallery::Options{}.withNarrowWidth(648).withWideWidth(700).withHeight(568).withPadding(0)));
    // The local folder is deleted when the test body ends, which is before TearDown runs, so the
    // workspace is reset while the folder still exists.
    WorkspaceContextService::instance().resetForTesting();
}

} // namespace
