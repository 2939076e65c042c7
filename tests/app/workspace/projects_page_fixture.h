#pragma once

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/local_user_scope.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "Workspace/Projects/project_card.h"
#include "Workspace/Projects/projects_list.h"
#include "Workspace/Projects/projects_page.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace projects_testing {

using namespace Qt::StringLiterals;
using namespace testing_support;

// What a stand-in page was built with.
struct Opened {
    QString name;
    // Kept by value, so a test can still read what a page was given after that page has gone.
    pages::PageArgs args;
};

// Fresh preferences and local boxes, motion off, a fake identity and stand-ins for the pages
// the tab opens; the Projects page as the root of a shown navigator window.
class ProjectsPageTest : public ::testing::Test {
protected:
    // The services are singletons that outlive a test, so each is reset before it is configured;
    // setting reduced motion before its reset would lose the setting.
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(true);
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        LocalUserScope::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        animations::resetForTesting();
        // Each reading is 1000 further on than the last, so checks of elapsed time do not depend
        // on how fast the test runs. The function captures this fixture, which is why `TearDown`
        // has to remove it.
        animations::setClockForTesting([this] { return _now += 1000; });
        OfflineCacheService::instance().resetForTesting();
        // Must come before `init()`, so that the boxes are opened in the temporary folder and not
        // in the usual one.
        OfflineCacheService::instance().setStorageFolderForTesting(_boxes.path());
        runTask(OfflineCacheService::instance().init());
        for (const QString &name : {u"ZodezerOvudResultPage"_s, u"PlatformPickerPage"_s, u"ContentRepurposingPage"_s})
            standIn(name);
    }

    void TearDown() override
    {
        // The window goes first, while the services its widgets use are still set up. Sending the
        // deferred deletes then finishes off widgets that were only marked for deletion, before
        // the resets below.
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The page factories capture this fixture and would point at a destroyed object if they
        // stayed registered for the next test.
        for (const QString &name : std::as_const(_registered))
            pages::unregisterForTesting(name);
        animations::setClockForTesting({});
        ApiConfig::setBaseUrlForTesting({});
        OfflineCacheService::instance().resetForTesting();
        OfflineCacheService::instance().setStorageFolderForTesting({});
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }

    void standIn(const QString &name)
    {
        // The factory notes each call in `opened` and returns an empty widget named "standIn" plus
        // the page name, by which tests find it on screen.
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            opened.append({name, args});
            auto *page = new QWidget;
            page->setObjectName(u"standIn"_s + name);
            return page;
        });
        _registered << name;
    }

    // Returns once the first load is over, whether it succeeded or failed, so callers still have
    // to check the state. Calling it again replaces the previous window along with its page.
    ProjectsPage *open(QSize size = QSize(1280, 860))
    {
        window = std::make_unique<PageNavigator>();
        page = new ProjectsPage;
        window->setRootPage(page);
        showAndWait(window.get(), size);
        EXPECT_TRUE(waitUntil([this] { return !page->list()->isLoading(); }));
        return page;
    }

    // Waits for a reload started now to end.
    bool settle()
    {
        // Only an end signalled after this connection counts, so call it right after starting the
        // reload, before the event loop runs again.
        bool done = false;
        QObject::connect(page->list(), &ProjectsList::loadFinished, page, [&done] { done = true; },
                         Qt::SingleShotConnection);
        return waitUntil([&done] { return done; });
    }

    // Gives the first card with that name, or null; projects in one test should have different
    // names.
    ProjectCard *card(const QString &name) const
    {
        for (ProjectCard *c : page->list()->cards()) {
            if (c->accessibleName() == name)
                return c;
        }
        return nullptr;
    }

    QStringList cardNames() const
    {
        QStringList names;
        for (ProjectCard *c : page->list()->cards())
            names << c->accessibleName();
        return names;
    }

    // A tap on the card itself, above its controls.
    static void tap(ProjectCard *c) { clickAt(c, QPoint(c->width() / 2, 6)); }

    // Empty when no bar is shown, so tests wait for non-empty text to know that a message has
    // arrived.
    QString snack() const
    {
        VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }

    VSheet *sheet() const { return findWidget<VSheet>(window.get(), [](VSheet *s) { return s->isOpen(); }); }

    // Opens the card's options and taps an entry.
    void chooseOption(ProjectCard *c, const QString &entry)
    {
        c->moreButton()->click();
        // The sheet opens asynchronously, so its rows can be looked up only after this wait.
        ASSERT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
        QWidget *row = findWidget<QWidget>(sheet(), [&](QWidget *w) {
            return w->objectName() == u"projectOption"_s && w->accessibleName() == entry;
        });
        ASSERT_NE(row, nullptr) << entry.toStdString();
        click(row);
    }

    QStringList optionEntries(ProjectCard *c)
    {
        c->moreButton()->click();
        // `ASSERT_TRUE` needs a function that returns void, so the check here is an `EXPECT_TRUE`.
        EXPECT_TRUE(waitUntil([this] { return sheet() != nullptr; }));
        QStringList entries;
        for (QWidget *w : findAll(sheet())) {
            if (w->objectName() == u"projectOption"_s)
                entries << w->accessibleName();
        }
        // Closes without a choice and waits for the sheet to go, so the next call does not find
        // the old one.
        sheet()->closeWith(std::nullopt);
        waitUntil([this] { return sheet() == nullptr; });
        return entries;
    }

    ScopedPreferencesFile preferences;
    ScopedFakeIdentity identity;
    std::unique_ptr<PageNavigator> window;
    // Becomes null by itself when the window deletes the page.
    QPointer<ProjectsPage> page;
    QList<Opened> opened;

private:
    QTemporaryDir _boxes;
    QStringList _registered;
    qint64 _now = 1'000'000;
};

} // namespace projects_testing
