/*
 * Gives a screen test of a media tool surroundings it controls. SetUp installs the fakes and a
 * short poll interval; the test then picks a backend, which also signs the user in and redirects
 * the base address, and builds its page afterwards. TearDown removes the page first and then puts
 * the shared static settings back, so that nothing leaks into the next test.
 */
#pragma once

#include "../ui/ui_test_fixture.h"
#include "Media/caption_generator_page.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/job_follower.h"
#include "Services/State/studio_privacy_service.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <memory>

namespace media_testing {

// A screen test of a media tool: a signed-in user, fake facilities, short intervals, and either
// the in-process backend or a scripted server as the backend every request reaches.
class MediaTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        // The base fixture starts first here and is torn down last, so the steps in between run
        // inside its environment.
        UiTest::SetUp();
        StudioPrivacyService::instance().resetForTesting();
        facilities = testing_support::installFakeFacilities();
        JobFollower::setPollIntervalForTesting(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        // The page goes before the settings it works with are reset. Deleting a null window does
        // nothing.
        delete window;
        ApiConfig::setBaseUrlForTesting({});
        JobFollower::setPollIntervalForTesting(std::nullopt);
        CaptionGeneratorPage::uploadInactivityMs = 30000;
        StudioPrivacyService::instance().resetForTesting();
        UiTest::TearDown();
    }

    void useLiveBackend()
    {
        live = std::make_unique<testing_support::InProcessBackend>();
        live->server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
        // The user is created in the backend itself, so the token signed in with belongs to an
        // account known there.
        const auto user = live->createUser();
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
    Page *show(Page *page, QSize size = QSize(1100, 900))
    {
        // TearDown deletes just the page stored here last; a test that shows several must delete
        // the earlier ones itself.
        window = page;
        testing_support::showAndWait(page, size);
        return page;
    }

    static QByteArray productPng(int w = 120, int h = 90)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor(240, 240, 236));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 40));
        // At the default 120 by 90 the disc is centred on (60, 45) with a radius of 30.
        p.drawEllipse(QPointF(w / 2.0, h / 2.0), h / 3.0, h / 3.0);
        p.end();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }

    testing_support::ScopedFakeIdentity identity;
    testing_support::FakeFacilities facilities;
    std::unique_ptr<testing_support::InProcessBackend> live;
    std::unique_ptr<testing_support::ScriptedServer> scripted;
    QWidget *window = nullptr;
};

} // namespace media_testing
