#pragma once

#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Layout/page_navigator.h"
#include "app/services/services_fixture.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollArea>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace publishing_tests {

// The visible dialog of the name, among every window's.
inline QDialog *openDialog(const QString &name)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QDialog *dialog : testing_support::findAll<QDialog>(top)) {
            if (dialog->objectName() == name && dialog->isVisible())
                return dialog;
        }
    }
    return nullptr;
}

// How many pixels of the picture are (nearly) the colour.
inline int colourPixels(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                         + qAbs(pixel.blue() - colour.blue()) < 40;
        }
    }
    return count;
}

// The same along a rounded control's top edge, between its corners: where its outline or the
// keyboard's ring shows.
inline int topEdgePixels(QWidget *control, const QColor &colour)
{
    const QImage image = control->grab().toImage();
    const int corner = qMin(16, image.height() / 2);
    return colourPixels(image.copy(corner, 0, image.width() - 2 * corner, 1), colour);
}

// The scroll areas that Tab stops on, once round a shown page from its back arrow: a stop
// there shows nothing, so the user seems to lose the focus.
inline QStringList scrollAreaTabStops(QWidget *page)
{
    QWidget *start = testing_support::findByObjectName(page, QStringLiteral("backButton"));
    if (!start)
        return {QStringLiteral("(no back arrow)")};
    start->setFocus(Qt::TabFocusReason);
    if (!testing_support::waitUntil([&] { return start->hasFocus(); }))
        return {QStringLiteral("(the back arrow takes no focus)")};
    QStringList stops;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        if (qobject_cast<QScrollArea *>(now))
            stops.append(now->objectName().isEmpty() ? QString::fromLatin1(now->metaObject()->className()) : now->objectName());
    }
    return stops;
}

// Whether a control looks otherwise once Tab has brought the focus to it: the keyboard's ring.
// The app's sheet must be applied (AppTheme), as it is what draws the controls.
inline bool showsKeyboardFocus(QWidget *control)
{
    control->clearFocus();
    testing_support::pump(10);
    const QImage before = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    if (!testing_support::waitUntil([&] { return control->hasFocus(); }))
        return false;
    testing_support::pump(10);
    return control->grab().toImage() != before;
}

// What a pushed page was closed with.
struct Closed {
    bool done = false;
    std::optional<QVariant> value;
};

// A signed-in user of the in-process backend with one workspace, and a navigator that pages
// are pushed onto as the app pushes them.
class PublishingScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        StudioPrivacyService::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        fakes = testing_support::installFakeFacilities();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        user = backend.createUser();
        identity->signInAs(user.uid, user.idToken);
        workspaceId = testing_support::runTask(ApiService::createWorkspace(QJsonObject{{QStringLiteral("name"), QStringLiteral("Northwind")}}));
        navigator = std::make_unique<PageNavigator>();
        navigator->setRootPage(new QWidget);
        testing_support::showAndWait(navigator.get(), QSize(1200, 900));
    }
    void TearDown() override
    {
        navigator.reset();
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
    }

    std::shared_ptr<Closed> push(QWidget *page)
    {
        auto closed = std::make_shared<Closed>();
        [](PageNavigator *nav, QWidget *page, std::shared_ptr<Closed> closed) -> QCoro::Task<> {
            closed->value = co_await nav->push(page, QStringLiteral("/page"), 0);
            closed->done = true;
        }(navigator.get(), page, closed);
        testing_support::pump(10);
        return closed;
    }

    // Walks the backend's consent page for the platform as a browser would.
    void connect(const QString &platform)
    {
        QString link;
        if (platform == QStringLiteral("linkedin"))
            link = testing_support::runTask(ApiService::getLinkedInConnectUrl());
        else if (platform == QStringLiteral("reddit"))
            link = testing_support::runTask(ApiService::getRedditConnectUrl());
        else
            link = testing_support::runTask(ApiService::getYouTubeConnectUrl());
        const QString state = QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(backend.baseUrl() + QStringLiteral("/%1/connect").arg(platform)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply *reply = manager.post(request, "state=" + QUrl::toPercentEncoding(state) + "&decision=allow");
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
    }

    Workspace workspace(bool linkedInConnected = false)
    {
        Workspace w;
        w.id = workspaceId;
        w.name = QStringLiteral("Northwind");
        w.connectedAccounts.insert(QStringLiteral("linkedin"), linkedInConnected);
        return w;
    }

    QList<QJsonObject> posts() { return testing_support::runTask(ApiService::getSocialPosts(workspaceId)); }

    testing_support::ScopedPreferencesFile preferences;
    testing_support::ScopedFakeIdentity identity;
    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    testing_support::FakeFacilities fakes;
    QString workspaceId;
    std::unique_ptr<PageNavigator> navigator;
};

} // namespace publishing_tests
