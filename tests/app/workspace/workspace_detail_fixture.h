#pragma once

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/page_navigator.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Detail/workspace_detail_page.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "clock.h"
#include "server.h"
#include "store/workspace_store.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonArray>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace workspace_detail_testing {

using namespace Qt::StringLiterals;

using testing_support::InProcessBackend;

// What a stand-in page was built with, and the page itself to close it again.
struct Opened {
    QString name;
    pages::PageArgs args;
    // Turns null when the page is destroyed, so an entry can outlive its page and a test can wait
    // for the closing.
    QPointer<QWidget> page;
};

// A signed-in owner on the in-process backend with one workspace, the detail page as the root
// of a navigator window, stand-in pages that record how they were opened, and motion off.
class DetailPageTest : public ::testing::Test {
protected:
    // The singletons keep their state between tests, so they are reset before anything builds on
    // them. The base URL and the sign-in must both be in place before createWorkspace, which runs
    // as the owner.
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(true);
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        animations::resetForTesting();
        // Every push is a new moment, so the repeat guard never swallows one.
        animations::setClockForTesting([this] { return _now += 1000; });
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        owner = backend.createUser();
        signIn(owner);
        // The workspace name and the brand name differ, so a test can tell which of the two a
        // screen shows or was given.
        const QJsonObject body{{u"name"_s, u"Sunrise Studio"_s}, {u"brand_name"_s, u"Sunrise Bakery"_s},
                               {u"niche"_s, u"artisan baking"_s}, {u"tone"_s, u"playful"_s},
                               {u"brand_description"_s, u"Bread with soul"_s}, {u"brand_color"_s, u"#E4572E"_s}};
        workspaceId = testing_support::runTask(ApiService::createWorkspace(body));
    }

    void TearDown() override
    {
        // The window goes before the resets, since its pages may still use the services.
        window.reset();
        // The page factories capture this fixture, so a name left in the table would lead the next
        // test to a destroyed object.
        for (const QString &name : std::as_const(_registered))
            pages::unregisterForTesting(name);
        VDateTimePicker::setClockForTesting({});
        // The test clock captured this fixture too and must be dropped before the fixture is gone.
        animations::setClockForTesting({});
        ApiConfig::setBaseUrlForTesting({});
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }

    void signIn(const InProcessBackend::TestUser &user) { identity->signInAs(user.uid, user.idToken); }

    // The workspace as the backend lists it for the signed-in user.
    Workspace workspaceRecord()
    {
        return Workspace::fromJson(testing_support::runTask(ApiService::getWorkspace(workspaceId)));
    }

    // Writes straight to the backend's store, so the grant needs no API request and does not
    // depend on who is signed in.
    void share(const InProcessBackend::TestUser &with, const QString &access)
    {
        backend::WorkspaceStore(backend.server().database())
            .share(workspaceId, with.uid, access, backend.server().clock().now());
    }

    QString makePost(const QString &text, const QString &status = u"scheduled"_s)
    {
        QJsonObject post{{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s},
                         {u"text"_s, text}, {u"status"_s, status}};
        // A scheduled post gets a fixed time, while posts of another status, such as drafts, are
        // sent without one.
        if (status == u"scheduled"_s)
            post.insert(u"scheduled_at"_s, u"2031-03-05T12:00:00.000Z"_s);
        return testing_support::runTask(ApiService::createSocialPost(post));
    }

    QString makeProject(const QString &name)
    {
        return testing_support::runTask(
            ApiService::createProject(QJsonObject{{u"project_name"_s, name}, {u"workspace_id"_s, workspaceId}}));
    }

    // Opens the page inside a shown navigator window and waits until its lists have loaded.
    WorkspaceDetailPage *open(const Workspace &workspace, QSize size = QSize(1280, 860), bool waitForLists = true)
    {
        // Assigning a new window destroys the previous one with its pages, so a test may call open
        // repeatedly. The bare root below the page gives its back button somewhere to return to.
        window = std::make_unique<PageNavigator>();
        auto *root = new QWidget;
        window->setRootPage(root);
        testing_support::showAndWait(window.get(), size);
        page = new WorkspaceDetailPage(workspace);
        // The push runs on by itself while the test waits for the page to be on top. Navigator and
        // page go in as parameters, which live in the coroutine's frame; captures would be gone
        // with the temporary lambda. The QPointer lets a window that has already been destroyed be
        // skipped.
        detached_task::runDetached(
            [](QPointer<PageNavigator> nav, QWidget *page) -> QCoro::Task<> {
                if (nav)
                    co_await nav->push(page, u"/WorkspaceDetailPage"_s, 0);
            }(window.get(), page),
            u"test.push"_s);
        EXPECT_TRUE(testing_support::waitUntil([this] { return window->topPage() == page; }));
        if (waitForLists) {
            EXPECT_TRUE(waitForLoads());
        }
        return page;
    }

    // A list counts as loaded once it is no longer loading, so empty and error are finished states
    // as well. Without a page the answer stays false until the wait times out.
    bool waitForLoads()
    {
        return testing_support::waitUntil([this] {
            return page && page->tabView(WorkspaceDetailPage::postsTab)->state() != ContentTabView::State::loading
                   && page->tabView(WorkspaceDetailPage::draftsTab)->state() != ContentTabView::State::loading
                   && page->tabView(WorkspaceDetailPage::projectsTab)->state() != ContentTabView::State::loading;
        });
    }

    // Registers a page that records how it was opened.
    void standIn(const QString &name)
    {
        // The name is kept for TearDown. The factory adds an entry to opened at each opening, so
        // the entries follow the order in which pages were opened, repeats included.
        _registered << name;
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            auto *widget = new QWidget;
            widget->setObjectName(name);
            opened.push_back({name, args, widget});
            return widget;
        });
    }

    // Waits for the stand-in to be on top, then closes it with the value (none: without one).
    void closeTop(const std::optional<QVariant> &value)
    {
        // Entries of closed pages stay in opened, so the top page must differ from the detail page
        // as well. A failed ASSERT here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(testing_support::waitUntil([this] { return !opened.empty() && window->topPage() != page; }));
        QWidget *top = window->topPage();
        // No value and a value of false are two different answers: the first pops without a
        // result, the second hands false back.
        if (value)
            animations::popWithResult(top, *value);
        else
            window->pop();
        ASSERT_TRUE(testing_support::waitUntil([this] { return window->topPage() == page; }));
    }

    // Keeps the post items in the view's order and drops other kinds of card, so project cards
    // have to be counted on the view itself.
    QList<PostListItem *> cards(WorkspaceDetailPage::Tab tab) const
    {
        QList<PostListItem *> found;
        for (QWidget *w : page->tabView(tab)->cards())
            if (auto *item = qobject_cast<PostListItem *>(w))
                found << item;
        return found;
    }
    // Gives the first item with exactly this text, or null, so texts should be unique within a
    // tab.
    PostListItem *card(WorkspaceDetailPage::Tab tab, const QString &text) const
    {
        for (PostListItem *item : cards(tab))
            if (item->post().text == text)
                return item;
        return nullptr;
    }
    QStringList texts(WorkspaceDetailPage::Tab tab) const
    {
        QStringList out;
        for (PostListItem *item : cards(tab))
            out << item->post().text;
        return out;
    }
    // No bar gives an empty string, which looks the same as a bar without a message.
    QString snack() const
    {
        VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }

    // Members are destroyed in reverse order, so the backend goes before the identity and the
    // preferences file that were there ahead of it.
    testing_support::ScopedPreferencesFile preferences;
    testing_support::ScopedFakeIdentity identity;
    InProcessBackend backend;
    InProcessBackend::TestUser owner;
    QString workspaceId;
    std::unique_ptr<PageNavigator> window;
    QPointer<WorkspaceDetailPage> page;
    std::vector<Opened> opened;

private:
    // Each reading adds 1000 before it answers, so the first is 1,001,000 and no two are equal.
    qint64 _now = 1'000'000;
    QStringList _registered;
};

} // namespace workspace_detail_testing
