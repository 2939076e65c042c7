/*
 * Provides two base fixtures for the long-form tests, one over a scripted backend and one over an
 * in-process backend, both with short timers and a navigator that shows a page. A derived fixture
 * runs the base SetUp first and then calls host(). On the way down the navigator goes first,
 * pending events are run, and then the timings and the backend follow, so that pages do not
 * outlive what they use.
 */
#pragma once

#include "LongForm/building_video_page.h"
#include "LongForm/timeline_editor_page.h"
#include "Services/Backend/job_follower.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/api/api_fixtures.h"
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace long_form_tests {

using namespace std::chrono_literals;

// Short periods for the screens' timers, so no test waits for real seconds.
inline void useShortTimings()
{
    // Cases in the job follower tests count on this value, for instance six ticks in 120 ms.
    JobFollower::setPollIntervalForTesting(20ms);
    BuildingVideoPage::setPollIntervalForTesting(20ms);
    TimelineEditorPage::setJobWaitLimitForTesting(std::nullopt);
    animations::resetForTesting();
}

inline void restoreTimings()
{
    // An empty optional removes the override. These settings are static and would otherwise carry
    // over into the next test.
    JobFollower::setPollIntervalForTesting(std::nullopt);
    BuildingVideoPage::setPollIntervalForTesting(std::nullopt);
    TimelineEditorPage::setJobWaitLimitForTesting(std::nullopt);
    animations::resetForTesting();
}


// A scripted backend, a signed-in user and a root navigator on screen.
class Scripted : public testing_support::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        useShortTimings();
    }
    void TearDown() override
    {
        navigator.reset();
        testing_support::pump();
        restoreTimings();
        BackendFixture::TearDown();
    }

    // Matches the path as it was sent, percent-encoding included and without the query. Results
    // keep the server's order, so first() and last() mean the oldest and newest request.
    QList<testing_support::ReceivedRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        QList<testing_support::ReceivedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.method == method && request.path == path)
                found.append(request);
        }
        return found;
    }

    // Shows the page as the navigator's first page.
    template<typename Page>
    Page *host(Page *page, QSize size = QSize(1200, 800))
    {
        // Replaces an earlier navigator, so a second call within one test starts again at depth 1.
        navigator = std::make_unique<PageNavigator>();
        navigator->resize(size);
        navigator->setRootPage(page);
        testing_support::showAndWait(navigator.get(), size);
        return page;
    }

    std::unique_ptr<PageNavigator> navigator;
};

// The in-process backend with a signed-in user and a root navigator.
class Live : public api_tests::LiveBackend {
protected:
    void SetUp() override
    {
        LiveBackend::SetUp();
        useShortTimings();
    }
    void TearDown() override
    {
        navigator.reset();
        testing_support::pump();
        restoreTimings();
        LiveBackend::TearDown();
    }
    template<typename Page>
    Page *host(Page *page, QSize size = QSize(1200, 800))
    {
        navigator = std::make_unique<PageNavigator>();
        navigator->resize(size);
        navigator->setRootPage(page);
        testing_support::showAndWait(navigator.get(), size);
        return page;
    }

    std::unique_ptr<PageNavigator> navigator;
};

} // namespace long_form_tests
