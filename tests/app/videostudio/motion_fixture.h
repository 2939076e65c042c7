#pragma once

#include "../media/media_fixture.h"
#include "UI/Layout/page_navigator.h"
#include "VideoStudio/faceless_video_page.h"
#include "VideoStudio/motion_graphics_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace motion_testing {

// A media screen test whose page sits in a navigator (it pushes and pops pages), with the
// studio pages' poll periods shortened (the job follower's by the media test).
class StudioTest : public media_testing::MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        MotionGraphicsPage::setPollIntervalForTesting(std::chrono::milliseconds(20));
    }
    void TearDown() override
    {
        navigator.reset();
        testing_support::pump();
        MotionGraphicsPage::setPollIntervalForTesting(std::nullopt);
        MediaTest::TearDown();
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


    std::unique_ptr<PageNavigator> navigator;
};

} // namespace motion_testing
