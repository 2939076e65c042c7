#pragma once

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Layout/page_navigator.h"
#include "app/ui/ui_test_fixture.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace workspace_testing {

using namespace testing_support;

// A task started and not yet awaited: the test drives the screen and reads the outcome.
template<typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

template<typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) -> QCoro::Task<> {
        outcome->value.emplace(co_await std::move(task));
        outcome->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// A signed-in user of the in-process backend, an empty workspace context, reduced motion and a
// window as the shell builds it: a root navigator whose first page is a plain page with a field.
class SheetWindowFixture : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StudioPrivacyService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        WorkspaceContextService::instance().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(true);

        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new PageNavigator;
        home = new QWidget;
        home->setObjectName(QStringLiteral("homePage"));
        style::addClass(home, QStringLiteral("page"));
        homeLayout = new QVBoxLayout(home);
        homeField = new QLineEdit;
        homeLayout->addWidget(homeField);
        navigator->setRootPage(home);
        column->addWidget(navigator);
    }

    void TearDown() override
    {
        window.reset();
        pump();
        for (const QString &name : registered)
            pages::unregisterForTesting(name);
        WorkspaceContextService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
        UiTest::TearDown();
    }

    void showWindow(QSize size = QSize(1024, 760))
    {
        showAndWait(window.get(), size);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Creates a workspace on the backend for the signed-in user; answers its id.
    QString createWorkspace(const QJsonObject &fields)
    {
        return runTask(ApiService::createWorkspace(fields));
    }

    // The sheet open now (not one fading out), or nullptr.
    VSheet *openSheet() const
    {
        if (!window)
            return nullptr;
        for (VSheet *sheet : window->findChildren<VSheet *>()) {
            if (sheet->isOpen())
                return sheet;
        }
        return nullptr;
    }

    bool noSheetLeft() const { return !window || window->findChildren<VSheet *>().isEmpty(); }

    // For the gallery: opens a sheet with `open` in each theme at 1440 and 700 pixels wide, lets
    // `arrange` fill it in, writes the window's picture <name>-<dark|light>-<width>.png and
    // closes the sheet again.
    void shootSheetInEachLook(const QString &name, const std::function<void()> &open,
                              const std::function<void()> &arrange = {}, int settleMs = 80)
    {
        showWindow(QSize(1440, 900));
        for (bool dark : {true, false}) {
            const AppColors colors = dark ? ThemeController::instance().activeDarkColors()
                                          : ThemeController::instance().activeLightColors();
            AppTheme::instance().apply(AppTheme::build(colors));
            for (int width : {1440, 700}) {
                window->resize(width, 900);
                pump(20);
                open();
                ASSERT_TRUE(waitUntil([this] { return openSheet() != nullptr; }));
                if (arrange)
                    arrange();
                pump(settleMs);
                const QString file = QStringLiteral("%1-%2-%3").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width);
                EXPECT_GT(QFileInfo(gallery::snapshot(file, window.get())).size(), 500) << file.toStdString();
                openSheet()->closeWith(std::nullopt);
                ASSERT_TRUE(waitUntil([this] { return noSheetLeft(); }));
            }
        }
    }

    // A stand-in page for the name; the factory records what it was built with.
    void registerStandIn(const QString &name)
    {
        registered << name;
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            builtWith[name] = args;
            auto *page = new QWidget;
            page->setObjectName(name);
            style::addClass(page, QStringLiteral("page"));
            return page;
        });
    }

    // The stand-in page of that name on top of the navigator, or nullptr.
    QWidget *topStandIn(const QString &name) const
    {
        QWidget *top = navigator->topPage();
        if (!top || navigator->depth() < 2)
            return nullptr;
        return top->objectName() == name ? top : top->findChild<QWidget *>(name);
    }

    testing_support::ScopedFakeIdentity identity;
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    std::unique_ptr<QWidget> window;
    PageNavigator *navigator = nullptr;   // owned by the window
    QWidget *home = nullptr;
    QVBoxLayout *homeLayout = nullptr;
    QLineEdit *homeField = nullptr;
    QStringList registered;
    std::map<QString, pages::PageArgs> builtWith;
};

} // namespace workspace_testing
