#pragma once

#include "app/workspace/workspace_switcher_fixture.h"

#include "Services/Api/workspace_sharing_service.h"
#include "UI/Feedback/v_snack_bar.h"
#include "support/fake_facilities.h"
#include "support/scripted_server.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QToolButton>

namespace sharing_testing {

using namespace workspace_testing;
using User = testing_support::InProcessBackend::TestUser;

// A task without a value, started and not awaited: the flag turns true when it ends.
inline std::shared_ptr<bool> startVoid(QCoro::Task<> task)
{
    auto done = std::make_shared<bool>(false);
    [](QCoro::Task<> task, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(task);
        *done = true;
    }(std::move(task), done);
    return done;
}

// Two users of the in-process backend and a window with a page to open sheets over.
class SharingScreenTest : public SheetWindowFixture {
protected:
    void SetUp() override
    {
        SheetWindowFixture::SetUp();
        fakes = installFakeFacilities();
        owner = user;
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        ApiConfig::setBaseUrlForTesting({});
        SheetWindowFixture::TearDown();
    }

    void signInAs(const User &who) { identity->signInAs(who.uid, who.idToken); }

    // A workspace of the owner and the address of a new share link of it.
    QString inviteUrl(const QString &workspace, const QString &permission)
    {
        return runTask(WorkspaceSharingService::createShareLink(workspace, permission)).value(QStringLiteral("url")).toString();
    }

    // Every client talks to the scripted server instead, for answers the real one never gives.
    void useScripted() { ApiConfig::setBaseUrlForTesting(scripted.baseUrl()); }

    template<typename T = QWidget>
    T *inSheet(const QString &name) const
    {
        VSheet *sheet = openSheet();
        return sheet ? sheet->findChild<T *>(name) : nullptr;
    }
    QAbstractButton *sheetButton(const QString &text) const
    {
        VSheet *sheet = openSheet();
        return sheet ? findButton(sheet, text) : nullptr;
    }
    // Whether a snackbar with the text was shown over the window (and is not deleted yet).
    QString snacks() const
    {
        QStringList all;
        for (VSnackBar *bar : window->findChildren<VSnackBar *>())
            all << bar->message();
        return all.join(u" | ");
    }
    bool snackShows(const QString &text) const
    {
        for (VSnackBar *bar : window->findChildren<VSnackBar *>()) {
            if (bar->message() == text)
                return true;
        }
        return false;
    }

    testing_support::FakeFacilities fakes;
    testing_support::ScriptedServer scripted;
    User owner;
};

} // namespace sharing_testing
