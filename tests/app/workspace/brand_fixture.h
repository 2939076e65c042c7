#pragma once

#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/workspace_sharing_service.h"
#include "Services/Backend/api_config.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/State/workspace_context_service.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"
#include "app/ui/ui_test_fixture.h"
#include "support/fake_facilities.h"
#include "support/fake_identity_client.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace brand_testing {

using namespace testing_support;

// A signed-in owner of the in-process backend, fake platform facilities and a window holding
// a navigator, on whose root page the brand screens are pushed as the detail page would.
class BrandScreenTest : public ui_testing::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        facilities = installFakeFacilities();
        StudioPrivacyService::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        owner = backend.createUser();
        signIn(owner);
        navigator = new PageNavigator;
        root = new QWidget;
        root->setObjectName(QStringLiteral("rootPage"));
        navigator->setRootPage(root);
        showAndWait(navigator, QSize(1440, 900));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        }
        delete navigator;
        pump();
        WorkspaceContextService::instance().resetForTesting();
        ApiConfig::setBaseUrlForTesting({});
        StudioPrivacyService::instance().resetForTesting();
        UiTest::TearDown();
    }

    void signIn(const InProcessBackend::TestUser &user) { identity->signInAs(user.uid, user.idToken); }

    // A workspace of the signed-in user with the given fields; its id.
    QString createWorkspace(const QString &name, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("name"), name);
        return runTask(ApiService::createWorkspace(fields));
    }
    Workspace fetch(const QString &id) { return Workspace::fromJson(runTask(ApiService::getWorkspace(id))); }
    QJsonObject stored(const QString &id) { return runTask(ApiService::getWorkspace(id)); }

    // Shares the owner's workspace with a new member of the given right and signs that member in.
    InProcessBackend::TestUser joinAsMember(const QString &workspaceId, const QString &permission)
    {
        const QJsonObject link = runTask(WorkspaceSharingService::createShareLink(workspaceId, permission));
        const auto member = backend.createUser();
        signIn(member);
        runTask(WorkspaceSharingService::join(link.value(QStringLiteral("url")).toString()));
        return member;
    }

    // What a pushed page closed with; each push has its own, so a page closed earlier cannot
    // answer for a later one.
    struct Pushed {
        bool closed = false;
        std::optional<QVariant> result;
    };

    // Pushes the page onto the navigator; closed() and result() then tell how it ended.
    template<typename Page>
    Page *push(Page *page)
    {
        _pushed = std::make_shared<Pushed>();
        animations::resetForTesting();   // cases push the same screen again at once
        [](QWidget *context, QWidget *page, std::shared_ptr<Pushed> pushed) -> QCoro::Task<> {
            // A named builder: a capturing lambda made inside the awaited call is not destroyed
            // reliably by this compiler.
            const QString route = animations::routeNameFor(*page->metaObject());
            std::function<QWidget *()> build = [page] { return page; };
            pushed->result = co_await animations::navigateTo(context, route, std::move(build));
            pushed->closed = true;
        }(root, page, _pushed);
        pump(10);
        return page;
    }
    bool closed() const { return _pushed && _pushed->closed; }
    std::optional<QVariant> result() const { return _pushed ? _pushed->result : std::nullopt; }
    // Whether the page is the one the navigator shows on top.
    bool onTop(QWidget *page) const
    {
        QWidget *top = navigator->topPage();
        return top && (top == page || top->isAncestorOf(page));
    }
    // The named widget that is on screen (rebuilt cards leave their old widgets for a moment).
    template<typename T = QWidget>
    static T *shown(QWidget *root, const QString &name)
    {
        return findWidget<T>(root, [&](T *w) { return w->objectName() == name && isShown(w); });
    }
    // The same once it has appeared (a rebuilt card shows its new widgets from the event loop).
    template<typename T = QWidget>
    static T *waitShown(QWidget *root, const QString &name)
    {
        T *found = nullptr;
        (void)waitUntil([&] { return (found = shown<T>(root, name)) != nullptr; });
        return found;
    }
    // Clicks the named button once it is on screen; false when it never appears.
    static bool clickShown(QWidget *root, const QString &name)
    {
        auto *button = waitShown<QAbstractButton>(root, name);
        if (!button)
            return false;
        button->click();
        return true;
    }
    // Whether the shown label comes to read the text.
    static bool showsText(QWidget *root, const QString &name, const QString &text)
    {
        return waitUntil([&] {
            auto *label = shown<QLabel>(root, name);
            return label && label->text() == text;
        });
    }

    QString snackText(QWidget *page) const
    {
        VSnackBar *bar = currentVSnackBar(page);
        return bar ? bar->message() : QString();
    }
    static QDialog *openDialog(const QString &objectName)
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == objectName && d->isVisible())
                return d;
        return nullptr;
    }
    // Answers the open dialog with the named button.
    static bool answerDialog(const QString &dialogName, const QString &buttonName)
    {
        if (!waitUntil([&] { return openDialog(dialogName) != nullptr; }))
            return false;
        auto *button = findByObjectName<QPushButton>(openDialog(dialogName), buttonName);
        if (!button)
            return false;
        button->click();
        return true;
    }

    // A logo painted in three flat colours, written as a file the picker can answer with.
    static QByteArray paintedLogo(const char *format = "PNG")
    {
        QImage image(90, 60, QImage::Format_ARGB32);
        QPainter p(&image);
        p.fillRect(0, 0, 90, 60, QColor(0x1E, 0x40, 0xAF));       // most of it: deep blue
        p.fillRect(0, 40, 90, 20, QColor(0xF5, 0x9E, 0x0B));      // a band of amber
        p.fillRect(70, 0, 20, 20, QColor(0xDC, 0x26, 0x26));      // a corner of red
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    ScopedFakeIdentity identity;
    InProcessBackend backend;
    FakeFacilities facilities;
    InProcessBackend::TestUser owner;
    PageNavigator *navigator = nullptr;
    QWidget *root = nullptr;
    QTemporaryDir files;

private:
    std::shared_ptr<Pushed> _pushed;
};

} // namespace brand_testing
