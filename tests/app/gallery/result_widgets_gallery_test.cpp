#include "Components/auto_save_draft_wrapper.h"
#include "Components/linked_folder_browser.h"
#include "Components/linked_folder_buttons.h"
#include "Components/variant_picker.h"
#include "Services/draft_auto_save_service.h"
#include "Services/local_folder_service.h"
#include "Services/preferences.h"
#include "Services/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Charts/mini_charts.h"
#include "UI/Feedback/draft_recovery_banner.h"
#include "UI/Feedback/tip_banner.h"
#include "UI/Feedback/video_generation_skeleton.h"
#include "UI/Logos/brand_logo.h"
#include "support/gallery.h"
#include "support/task_runner.h"

#include <QDateTime>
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

QWidget *column(std::initializer_list<QWidget *> widgets, int spacing = 16)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : widgets)
        layout->addWidget(child);
    return w;
}

QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 16)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : widgets)
        layout->addWidget(child, 0, Qt::AlignVCenter);
    layout->addStretch();
    return w;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text.toUpper());
    style::addClass(label, u"overline"_s);
    return label;
}

class ResultWidgetsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        DraftAutoSaveService::instance().resetForTesting();
    }
    static void expectWritten(const QStringList &paths)
    {
        ASSERT_EQ(paths.size(), 4);
        for (const QString &path : paths)
            EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
    }
    QTemporaryDir dir;
};

TEST_F(ResultWidgetsGallery, Charts)
{
    expectWritten(gallery::render(u"result-charts"_s, [] {
        const AppColors c = AppThemeContext::colors();
        auto *donut = new MiniDonutChart({{.value = 5, .color = c.primary}, {.value = 3, .color = c.accentGradientEnd},
                                          {.value = 0, .color = c.error}, {.value = 2, .color = c.success}},
                                         u"10"_s, u"posts"_s);
        auto *single = new MiniDonutChart({{.value = 1, .color = c.success}}, u"100%"_s, u"done"_s);
        auto *empty = new MiniDonutChart({}, u"0"_s, u"none"_s);
        auto *line = new MiniLineChart({{.label = u"Mon"_s, .value = 3}, {.label = u"Tue"_s, .value = 7},
                                        {.label = u"Wed"_s, .value = 4}, {.label = u"Thu"_s, .value = 9},
                                        {.label = u"Fri"_s, .value = 6}, {.label = u"Sat"_s, .value = -1},
                                        {.label = u"Sun"_s, .value = 8}},
                                       c.primary);
        auto *oneDatum = new MiniLineChart({{.label = u"Today"_s, .value = 5}}, c.accentGradientEnd);
        return column({caption(u"Donut · single segment · empty"_s), row({donut, single, empty}),
                       caption(u"Line chart (7 days, a negative value)"_s), line, caption(u"One datum"_s), oneDatum,
                       caption(u"Radial gauge 0 · 25 % · 72 % · 100 %"_s),
                       row({new MiniRadialGauge(0, c.primary), new MiniRadialGauge(0.25, c.primary),
                            new MiniRadialGauge(0.72, c.success), new MiniRadialGauge(1.4, c.warning)})});
    }));
}

TEST_F(ResultWidgetsGallery, Logos)
{
    expectWritten(gallery::render(u"result-logos"_s, [] {
        const QStringList names = {u"linkedin"_s, u"instagram"_s, u"youtube"_s, u"x"_s, u"tiktok"_s,
                                   u"facebook"_s, u"reddit"_s, u"Google Drive"_s, u"DaVinci Resolve"_s,
                                   u"Final Cut Pro"_s, u"Notion"_s};
        auto *w = new QWidget;
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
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
    expectWritten(gallery::render(u"result-video-skeleton"_s, [] {
        auto *landscape = new VideoGenerationSkeleton(u"Kling-2.1"_s, 16.0 / 9.0, u"Job ID: 5f2c9a1e-77d0"_s);
        auto *stage = new VideoGenerationSkeleton(u"cinematic"_s, 16.0 / 9.0, u"Queued in cluster…"_s, u"Uploading references"_s);
        return column({caption(u"Landscape, time-based stage"_s), landscape, caption(u"Landscape, reported stage"_s), stage});
    }));
    expectWritten(gallery::render(u"result-video-skeleton-portrait"_s, [] {
        return new VideoGenerationSkeleton(u"avatar"_s, 9.0 / 16.0, u"Job ID: 0a1b2c3d"_s);
    }));
}

TEST_F(ResultWidgetsGallery, DraftWrapperVariantPickerAndTips)
{
    runTask(DraftAutoSaveService::instance().saveDraftImmediately(u"gallery_post"_s,
                                                                  u"Three lessons from shipping a studio in a week…"_s));
    expectWritten(gallery::render(u"result-drafts-variants-tips"_s, [] {
        auto *field = new QPlainTextEdit;
        field->setFixedHeight(90);
        auto *wrapper = new AutoSaveDraftWrapper(u"gallery_post"_s, field);
        auto *banner = new DraftRecoveryBanner(u"2 hours ago"_s, {}, {});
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
    for (const QString &name : {u"b-roll_city.mp4"_s, u"thumbnail_v2.png"_s, u"logo.webp"_s, u"notes.txt"_s}) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                     QDateTime::currentMSecsSinceEpoch() - 600'000);
    {
        QFile fresh(QDir(folder.path()).filePath(u"new_upload.png"_s));
        ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
        fresh.write("x");
    }
    Workspace active;
    active.id = ws;
    runTask(WorkspaceContextService::instance().setActive(active));
    auto buttons = [ws] {
        return column({caption(u"Browse buttons (full and compact) and save button"_s),
                       row({new LinkedFolderButton(ws, QStringList{u"png"_s, u"webp"_s}, {}, false),
                            new LinkedFolderButton(ws, std::nullopt, {}, true),
                            new SaveToLinkedFolderButton(std::nullopt, u"text"_s, u"caption.txt"_s)})});
    };
    expectWritten(gallery::render(u"result-linked-folder-buttons"_s, buttons));
    // The browser twice: the first look still marks the new upload, the multi-select one no more.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                     QDateTime::currentMSecsSinceEpoch() - 600'000);
    expectWritten(gallery::render(u"result-linked-folder-browser"_s, [ws] {
        Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + ws,
                                         QDateTime::currentMSecsSinceEpoch() - 600'000);
        auto *browser = new LinkedFolderBrowser(ws, true);
        browser->setWindowFlags(Qt::Widget);
        return browser;
    }, gallery::Options{}.withNarrowWidth(648).withWideWidth(700).withHeight(568).withPadding(0)));
    WorkspaceContextService::instance().resetForTesting();
}

} // namespace
