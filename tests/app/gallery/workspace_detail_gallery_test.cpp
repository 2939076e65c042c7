/*
 * Pictures the workspace detail page in five tabs, with cards selected, with the delete question
 * and in its empty, loading and error states, and then the date and time picker on a bare page.
 * Each round applies a theme, opens a window at a fixed size, takes pictures through shot() and
 * resets the window, so that no widget is carried into the next one. Filled lists come from
 * fill(); the loading and error states come from changing the API address.
 */
#include "app/workspace/workspace_detail_fixture.h"

#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "clock.h"
#include "store/project_store.h"
#include "support/gallery.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

using namespace Qt::StringLiterals;
using namespace testing_support;
using workspace_detail_testing::DetailPageTest;

namespace {

struct Theme {
    QString name;
    AppColors colors;
};

QList<Theme> themes()
{
    return {{u"dark"_s, ThemeController::instance().activeDarkColors()},
            {u"light"_s, ThemeController::instance().activeLightColors()}};
}

constexpr int kWidths[] = {1440, 700};

class WorkspaceDetailGallery : public DetailPageTest {
protected:
    void SetUp() override
    {
        DetailPageTest::SetUp();
        AppTheme::applyBaseFont();
    }
    void TearDown() override
    {
        AppTheme::instance().clearForTesting();
        DetailPageTest::TearDown();
    }
    // Covers a range of card looks: posts published, failed and draft, one with a picture that
    // cannot load, and projects done, processing and failed, one with a title long enough to wrap.
    // Projects go straight into the store, all with the same time.
    void fill()
    {
        makePost(u"Five ways to keep your sourdough starter alive through a long winter, with pictures of every step."_s);
        makePost(u"Our spring menu is here: rhubarb galettes, wild garlic focaccia and the return of the cardamom bun."_s,
                 u"published"_s);
        makePost(u"We could not publish this one: the channel asked to sign in again."_s, u"failed"_s);
        makePost(u"Behind the counter: how we laminate croissant dough by hand at four in the morning."_s, u"draft"_s);
        QJsonObject withPicture{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"instagram"_s},
                                {u"text"_s, u"Weekend bake list with a picture that will not load."_s},
                                {u"status"_s, u"draft"_s}, {u"image_url"_s, u"http://127.0.0.1:9/missing.png"_s}};
        runTask(ApiService::createSocialPost(withPicture));
        backend::ProjectStore store(backend.server().database());
        const auto now = backend.server().clock().now();
        store.create(owner.uid, workspaceId,
                     {{u"project_name"_s, u"Spring menu launch reel"_s}, {u"platform"_s, u"instagram"_s},
                      {u"content_type"_s, u"reel"_s}, {u"generation_status"_s, u"done"_s}, {u"variant_count"_s, 3}},
                     now);
        store.create(owner.uid, workspaceId,
                     {{u"project_name"_s, u"Sourdough starter explainer for a long-form video that runs well past two lines of title"_s},
                      {u"platform"_s, u"youtube"_s}, {u"generation_status"_s, u"processing"_s}},
                     now);
        store.create(owner.uid, workspaceId,
                     {{u"project_name"_s, u"LinkedIn hiring post"_s}, {u"platform"_s, u"linkedin"_s},
                      {u"generation_status"_s, u"failed"_s}},
                     now);
    }
    QString shot(const QString &name)
    {
        // One pass over the event queue can post further layout and paint events; five give them a
        // chance to settle before the snapshot.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = gallery::snapshot(name, window.get());
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
        return path;
    }
};

} // namespace

// Five tabs, the selection and the delete question make seven pictures a round, so 28 over two
// themes and two widths.
TEST_F(WorkspaceDetailGallery, EveryTabAndTheSelectionInBothThemes)
{
    fill();
    const Workspace workspace = workspaceRecord();
    // The index in this list is passed to selectTab(), so the order has to be that of the page's
    // tabs; otherwise a picture gets the wrong name.
    const QStringList tabs = {u"overview"_s, u"posts"_s, u"drafts"_s, u"projects"_s, u"tools"_s};
    for (const Theme &theme : themes()) {
        AppTheme::instance().apply(AppTheme::build(theme.colors));
        for (int width : kWidths) {
            open(workspace, QSize(width, 900));
            ASSERT_TRUE(waitUntil([this] { return page->currentWorkspace().brandColor.has_value(); }));
            for (int tab = 0; tab < tabs.size(); ++tab) {
                page->selectTab(tab);
                shot(u"workspace-detail-%1-%2-%3"_s.arg(tabs[tab], theme.name).arg(width));
            }
            page->selectTab(WorkspaceDetailPage::postsTab);
            pump();
            // fill() has made five posts, so first and last are two different cards and both
            // lookups have something to find.
            cards(WorkspaceDetailPage::postsTab).first()->moreButton()->click();
            click(cards(WorkspaceDetailPage::postsTab).last());
            // The bar has to reach its full height first, so the picture does not catch it
            // opening.
            ASSERT_TRUE(waitUntil([this] { return page->selectionBar()->height() == SelectionBar::kHeight; }));
            shot(u"workspace-detail-selection-%1-%2"_s.arg(theme.name).arg(width));
            page->selectionBar()->deleteButton()->click();
            ASSERT_TRUE(waitUntil([this] { return findByObjectName(window.get(), u"confirmDialog"_s) != nullptr; }));
            pump(300);
            shot(u"workspace-detail-delete-question-%1-%2"_s.arg(theme.name).arg(width));
            // Cancel keeps the posts, so the next width and theme start from the same lists.
            findButton(findByObjectName(window.get(), u"confirmDialog"_s), u"Cancel"_s)->click();
            ASSERT_TRUE(waitUntil([this] { return findByObjectName(window.get(), u"confirmDialog"_s) == nullptr; }));
            window.reset();
        }
    }
}

TEST_F(WorkspaceDetailGallery, LoadingAndErrorStates)
{
    const Workspace workspace = workspaceRecord();
    // A server that takes requests and never answers keeps the lists loading.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    for (const Theme &theme : themes()) {
        AppTheme::instance().apply(AppTheme::build(theme.colors));
        // The round before left the address on port 9, so it is set back for the empty state. This
        // test does not call fill(), hence the empty drafts.
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        open(workspace, QSize(700, 800));
        page->selectTab(WorkspaceDetailPage::draftsTab);
        shot(u"workspace-detail-empty-%1-700"_s.arg(theme.name));
        window.reset();
        ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:%1"_s.arg(silent.serverPort()));
        // The third argument is false here alone: the lists never finish loading against this
        // server, so open() must not be left waiting for them.
        open(workspace, QSize(700, 800), false);
        page->selectTab(WorkspaceDetailPage::postsTab);
        shot(u"workspace-detail-loading-%1-700"_s.arg(theme.name));
        window.reset();
        // Nothing is expected to listen on this port, so requests fail and the page shows its
        // error.
        ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:9"_s);
        open(workspace, QSize(700, 800));
        page->selectTab(WorkspaceDetailPage::postsTab);
        shot(u"workspace-detail-error-%1-700"_s.arg(theme.name));
        window.reset();
    }
}

TEST_F(WorkspaceDetailGallery, ThePickerInBothThemes)
{
    for (const Theme &theme : themes()) {
        AppTheme::instance().apply(AppTheme::build(theme.colors));
        for (int width : kWidths) {
            window = std::make_unique<PageNavigator>();
            auto *root = new QWidget;
            root->setAttribute(Qt::WA_StyledBackground);
            style::addClass(root, u"page"_s);
            window->setRootPage(root);
            showAndWait(window.get(), QSize(width, 860));
            // The outer optional stays empty until the picker has closed; the inner one is empty
            // when it closed without a date.
            std::optional<std::optional<QDateTime>> result;
            VDateTimePicker::Options options;
            options.title = u"Reschedule 2 post(s)"_s;
            options.refusePast = true;
            options.confirmLabel = u"Reschedule"_s;
            options.firstDate = QDate::currentDate();
            options.lastDate = QDate::currentDate().addDays(365);
            // The coroutine writes through a pointer to result, a local of this loop, so it has to
            // end before the round does; the wait after cancel() sees to that. Its inputs are
            // parameters and not captures, so they live in the coroutine's own frame.
            detached_task::runDetached(
                [](QWidget *host, VDateTimePicker::Options options, std::optional<std::optional<QDateTime>> *out)
                    -> QCoro::Task<> { *out = co_await VDateTimePicker::pick(host, options); }(root, options, &result),
                u"gallery.pick"_s);
            VDateTimePicker *picker = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (picker = findWidget<VDateTimePicker>(window.get())) != nullptr; }));
            pump(300);
            shot(u"date-time-picker-%1-%2"_s.arg(theme.name).arg(width));
            // A time that has passed, with the line that says so.
            picker->setDate(QDate::currentDate());
            // Midnight today has passed at any time of day, while the date itself stays inside the
            // allowed range, so it is refusePast that is put to work.
            picker->setTime(QTime(0, 0));
            shot(u"date-time-picker-past-%1-%2"_s.arg(theme.name).arg(width));
            picker->cancel();
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            window.reset();
        }
    }
}
