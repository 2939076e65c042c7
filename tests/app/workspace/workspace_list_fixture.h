#pragma once

#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/workspace_sharing_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/api/api_fixtures.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"

#include <QJsonObject>
#include <QVariant>

#include <memory>
#include <optional>

namespace pages {
void registerBuiltInPages();   // page_catalogue.cpp
}

namespace workspace_list_tests {

// A root navigator holding one page, on screen, with the push guard forgotten.
class Host final {
public:
    Host(QWidget *page, QSize size)
    {
        animations::resetForTesting();
        navigator.resize(size);
        navigator.setRootPage(page);
        navigator.show();
    }
    ~Host() { animations::resetForTesting(); }
    QString topRoute() const { return navigator.routeNameAt(navigator.depth() - 1); }

    PageNavigator navigator;
};

// The value a pushed page closes with, once it has closed.
struct PushResult {
    bool done = false;
    std::optional<QVariant> value;
};

// Pushes a page from the context without waiting; the result fills in when it closes.
inline std::shared_ptr<PushResult> push(QWidget *context, const QString &route, std::function<QWidget *()> build)
{
    auto result = std::make_shared<PushResult>();
    [](QWidget *context, QString route, std::function<QWidget *()> build,
       std::shared_ptr<PushResult> result) -> QCoro::Task<> {
        result->value = co_await animations::navigateTo(context, route, std::move(build));
        result->done = true;
    }(context, route, std::move(build), result);
    return result;
}

// A signed-in user of the in-process backend with the fake facilities, who can also act as
// another account for a moment (to own a workspace shared with the user).
class WorkspaceLive : public api_tests::LiveBackend {
protected:
    void SetUp() override
    {
        LiveBackend::SetUp();
        WorkspaceContextService::instance().resetForTesting();
        facilities = testing_support::installFakeFacilities();
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        LiveBackend::TearDown();
    }

    QString make(QJsonObject fields)
    {
        return testing_support::runTask(ApiService::createWorkspace(fields));
    }
    // A workspace of another account, shared with the user with the given right.
    QString sharedWithUser(QJsonObject fields, const QString &permission)
    {
        if (!other)
            other = backend.createUser(QStringLiteral("owner-%1@example.com").arg(++_others));
        identity->signInAs(other->uid, other->idToken);
        const QString id = make(fields);
        const QJsonObject link =
            testing_support::runTask(WorkspaceSharingService::createShareLink(id, permission));
        identity->signInAs(user.uid, user.idToken);
        testing_support::runTask(WorkspaceSharingService::join(link.value(QStringLiteral("url")).toString()));
        return id;
    }

    testing_support::FakeFacilities facilities;
    std::optional<testing_support::InProcessBackend::TestUser> other;

private:
    int _others = 0;
};

} // namespace workspace_list_tests
