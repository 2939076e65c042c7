#pragma once

#include "../ui/ui_test_fixture.h"
#include "Services/api_config.h"
#include "Services/studio_privacy_service.h"
#include "VideoStudio/faceless_video_page.h"
#include "VideoStudio/motion_graphics_page.h"
#include "Widgets/page_navigator.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace motion_testing {

// A screen test of the video studio: a signed-in user, fake facilities, short poll periods,
// the in-process backend or a scripted server, and a navigator that holds the page.
class StudioTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StudioPrivacyService::instance().resetForTesting();
        facilities = testing_support::installFakeFacilities();
        MotionGraphicsPage::setPollIntervalForTesting(std::chrono::milliseconds(20));
        FacelessVideoPage::setPollIntervalForTesting(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        navigator.reset();
        testing_support::pump();
        ApiConfig::setBaseUrlForTesting({});
        MotionGraphicsPage::setPollIntervalForTesting(std::nullopt);
        FacelessVideoPage::setPollIntervalForTesting(std::nullopt);
        StudioPrivacyService::instance().resetForTesting();
        UiTest::TearDown();
    }

    void useLiveBackend()
    {
        live = std::make_unique<testing_support::InProcessBackend>();
        live->server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        user = live->createUser();
        identity->signInAs(user.uid, user.idToken);
        ApiConfig::setBaseUrlForTesting(live->baseUrl());
    }
    void useScriptedBackend()
    {
        scripted = std::make_unique<testing_support::ScriptedServer>();
        identity->signInAs(QStringLiteral("user-1"), QStringLiteral("token-1"));
        ApiConfig::setBaseUrlForTesting(scripted->baseUrl());
    }

    template<typename Page>
    Page *host(Page *page, QSize size = QSize(1100, 900))
    {
        navigator = std::make_unique<PageNavigator>();
        navigator->resize(size);
        navigator->setRootPage(page);
        testing_support::showAndWait(navigator.get(), size);
        return page;
    }

    QList<testing_support::ReceivedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<testing_support::ReceivedRequest> found;
        for (const auto &request : scripted->requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    static QJsonObject bodyOf(const testing_support::ReceivedRequest &request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    testing_support::ScopedFakeIdentity identity;
    testing_support::FakeFacilities facilities;
    std::unique_ptr<testing_support::InProcessBackend> live;
    testing_support::InProcessBackend::TestUser user;
    std::unique_ptr<testing_support::ScriptedServer> scripted;
    std::unique_ptr<PageNavigator> navigator;
};

} // namespace motion_testing
