/*
 * Checks the home tab against a backend running in the test process: one workspace and five posts
 * are created through the API, then the tab is shown and its figures are read back from the
 * widgets. The identity, the base URL and the context service are set up before the first request.
 * The tab is destroyed before the context and the URL are reset, as both are shared by the whole
 * process.
 */
#include "Workspace/Detail/workspace_home_tab.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/local_user_scope.h"
#include "app/services/services_fixture.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Negative seconds give a time in the past. The text is in UTC and ends in Z.
QString isoIn(qint64 seconds)
{
    return QDateTime::currentDateTimeUtc().addSecs(seconds).toString(Qt::ISODate);
}

// Texts keep the order of findAll, so comparing whole lists checks the order as well.
QStringList shownTexts(QWidget *root, const QString &name)
{
    QStringList texts;
    for (QWidget *w : findAll(root)) {
        if (w->objectName() == name && isShown(w))
            texts << textOf(w);
    }
    return texts;
}

} // namespace

TEST(WorkspaceHomeBackend, ShowsWhatTheBackendComputesFromThePosts)
{
    LocalUserScope::instance().resetForTesting();
    ScopedPreferencesFile preferences;
    InProcessBackend backend;
    ScopedFakeIdentity identity;
    ApiConfig::setBaseUrlForTesting(backend.baseUrl());
    const auto user = backend.createUser(u"home@example.test"_s);
    identity->signInAs(user.uid, user.idToken);
    auto &context = WorkspaceContextService::instance();
    context.resetForTesting();

    const QString id = runTask(ApiService::createWorkspace(QJsonObject{{u"name"_s, u"Studio"_s}, {u"tone"_s, u"Bold"_s}}));
    const auto post = [&](const QString &status, const QString &title, std::optional<QString> at) {
        QJsonObject body{{u"workspace_id"_s, id}, {u"platform"_s, u"linkedin"_s}, {u"text"_s, title},
                         {u"title"_s, title}, {u"status"_s, status}};
        // Without a time the key is left out of the body, not sent as null.
        if (at)
            body.insert(u"scheduled_at"_s, *at);
        runTask(ApiService::createSocialPost(body));
    };
    post(u"draft"_s, u"Draft idea"_s, std::nullopt);
    // Created before "Sooner", so the order of creation cannot produce the expected list.
    post(u"scheduled"_s, u"Later"_s, isoIn(2 * 86400));
    post(u"scheduled"_s, u"Sooner"_s, isoIn(86400));
    post(u"scheduled"_s, u"Gone by"_s, isoIn(-86400));
    post(u"failed"_s, u"Broken"_s, std::nullopt);

    Workspace workspace;
    workspace.id = id;
    auto tab = std::make_unique<WorkspaceHomeTab>(workspace, nullptr, WorkspaceHomeTab::Actions{});
    showAndWait(tab.get(), QSize(1200, 900));
    ASSERT_TRUE(waitUntil([&] { return !tab->isRefreshing(); }));
    pump();

    QStringList values;
    for (QWidget *tile : findAll(tab.get())) {
        if (tile->objectName() == u"statTile"_s && isShown(tile))
            values << tile->accessibleName() + u"="_s + textOf(findByObjectName(tile, u"statValue"_s));
    }
    // "Gone by" still counts as scheduled, which makes 3, although the upcoming list below leaves
    // it out.
    EXPECT_EQ(values, (QStringList{u"Scheduled=3"_s, u"Published=0"_s, u"Drafts=1"_s, u"Projects=0"_s}));
    EXPECT_EQ(shownTexts(tab.get(), u"upcomingTitle"_s), (QStringList{u"Sooner"_s, u"Later"_s}));
    EXPECT_EQ(shownTexts(tab.get(), u"attentionText"_s), QStringList{u"1 post(s) failed to publish. Tap to review."_s});
    // Content exists and a post is scheduled, but no channel is connected yet.
    EXPECT_FALSE(shownTexts(tab.get(), u"checklistProgress"_s).isEmpty());
    // The third finished step is the brand voice, as the workspace was created with a tone.
    EXPECT_EQ(shownTexts(tab.get(), u"checklistProgress"_s), QStringList{u"3 of 4 done"_s});
    EXPECT_TRUE(tab->errorText().isEmpty());

    tab.reset();
    // Runs pending deleteLater calls before the shared state is reset.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    context.resetForTesting();
    ApiConfig::setBaseUrlForTesting({});
}
