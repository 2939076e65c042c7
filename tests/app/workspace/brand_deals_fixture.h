#pragma once

#include "Services/Api/api_service.h"
#include "Services/Api/brand_deals_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace brand_deal_tests {

// The parts both backends share: a navigator window pages are pushed onto, fakes of every
// facility, motion off and a clock that lets every push through.
class PageHost {
public:
    PageHost()
    {
        StudioPrivacyService::instance().resetForTesting();
        StudioErgonomicsService::instance().resetForTesting();
        StudioErgonomicsService::instance().setReducedMotion(true);
        ThemeController::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        animations::resetForTesting();
        animations::setClockForTesting([this] { return _now += 1000; });
    }
    // After the fake identity is in place, which starts the engine afresh.
    void installFakes() { facilities = testing_support::installFakeFacilities(); }
    ~PageHost()
    {
        window.reset();
        animations::setClockForTesting({});
        ApiConfig::setBaseUrlForTesting({});
        StudioErgonomicsService::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
    }

    // Shows the page on a navigator above a blank first page; the page closes like any other.
    template<typename Page>
    Page *show(Page *page, QSize size = QSize(1280, 900))
    {
        window = std::make_unique<PageNavigator>();
        window->setRootPage(new QWidget);
        testing_support::showAndWait(window.get(), size);
        _closed = std::make_shared<std::optional<QVariant>>();
        // The result lives as long as the push, which may end after the test.
        detached_task::runDetached(
            [](QPointer<PageNavigator> nav, QWidget *pushed, std::shared_ptr<std::optional<QVariant>> result)
                -> QCoro::Task<> {
                if (nav)
                    *result = co_await nav->push(pushed, QStringLiteral("/test"), 0);
            }(window.get(), page, _closed),
            QStringLiteral("test.push"));
        EXPECT_TRUE(testing_support::waitUntil([this, page] { return window->topPage() == page; }));
        return page;
    }

    QString snack() const
    {
        VSnackBar *bar = window ? currentVSnackBar(window->topPage()) : nullptr;
        return bar ? bar->message() : QString();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    testing_support::FakeFacilities facilities;
    std::unique_ptr<PageNavigator> window;
    // The value the shown page was closed with.
    std::optional<QVariant> closedWith() const { return _closed ? *_closed : std::nullopt; }
    QTemporaryDir files;

private:
    std::shared_ptr<std::optional<QVariant>> _closed;
    qint64 _now = 0;
};

// A signed-in owner of the in-process backend with one workspace.
class LiveDeals : public ::testing::Test, public PageHost {
protected:
    void SetUp() override
    {
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        const auto user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        workspace = testing_support::runTask(ApiService::createWorkspace(QJsonObject{{QStringLiteral("name"), QStringLiteral("Northwind")}}));
        installFakes();
    }
    void TearDown() override { window.reset(); }

    QString deal(QJsonObject fields)
    {
        if (!fields.contains(QStringLiteral("campaign_name")))
            fields.insert(QStringLiteral("campaign_name"), QStringLiteral("Campaign"));
        return testing_support::runTask(BrandDealsService::createDeal(fields, workspace)).value(QStringLiteral("id")).toString();
    }

    testing_support::ScopedPreferencesFile preferences;
    testing_support::ScopedFakeIdentity identity;
    testing_support::InProcessBackend backend;
    QString workspace;
};

// A signed-in user and a scripted backend, for answers that must be exact.
class ScriptedDeals : public testing_support::BackendFixture, public PageHost {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        installFakes();
    }
    void TearDown() override
    {
        window.reset();
        BackendFixture::TearDown();
    }
};

} // namespace brand_deal_tests
