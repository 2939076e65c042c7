#pragma once

#include "Routes/page_registry.h"
#include "Services/State/prompt_history_service.h"
#include "Services/State/recent_tools_service.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/command_palette.h"
#include "Shell/settings_modal_dialog.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/page_navigator.h"
#include "animations.h"

namespace pages {
void registerBuiltInPages();  // page_catalogue.cpp
}
#include "app/services/services_fixture.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <memory>

namespace palette_testing {

using namespace testing_support;

// A window as the root view builds it: the gate around the root navigator and its first page.
// The backend lists two workspaces; stand-in pages record what they were built with.
class PaletteFixture : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        animations::resetForTesting();
        // The callback reads the member through this, so TearDown() has to replace it before the
        // fixture is destroyed. Time moves only when a case changes now.
        animations::setClockForTesting([this] { return now; });
        ThemeController::instance().resetForTesting();
        WorkspaceContextService::instance().resetForTesting();
        PromptHistoryService::instance().resetForTesting();
        RecentToolsService::instance().resetForTesting();
        // The answer has to be scripted before refresh() asks for it.
        server.answer("GET", QStringLiteral("/workspaces"), ScriptedAnswer::json(200, workspacesJson));
        runTask(WorkspaceContextService::instance().refresh());

        navigator = new PageNavigator;
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("homePage"));
        auto *homeLayout = new QVBoxLayout(home);
        homeField = new QLineEdit;
        homeLayout->addWidget(homeField);
        navigator->setRootPage(home);
        window = std::make_unique<GlobalCommandPaletteGate>(navigator);
        showAndWait(window.get(), QSize(1024, 768));
    }

    void TearDown() override
    {
        // Has to run while the navigator still exists, since the palette is its descendant; the
        // window goes next.
        closeAnyPalette();
        window.reset();
        // Gives deletions that were put off to the event loop a turn before the pages are
        // unregistered.
        pump();
        for (const QString &name : registered)
            pages::unregisterForTesting(name);
        // A stand-in may have replaced a built screen; the next case finds the real ones again.
        if (!registered.isEmpty())
            pages::registerBuiltInPages();
        animations::setClockForTesting({});
        WorkspaceContextService::instance().resetForTesting();
        PromptHistoryService::instance().resetForTesting();
        RecentToolsService::instance().resetForTesting();
        ThemeController::instance().resetForTesting();
        BackendFixture::TearDown();
    }

    // Registers a stand-in page under the name; its factory keeps the arguments it got.
    void registerStandIn(const QString &name)
    {
        registered << name;
        // The factory holds the fixture's pointer but its own copy of the name. A page built twice
        // keeps only the later arguments, and the object name set here is what topPageName()
        // searches for.
        pages::registerPage(name, [this, name](const pages::PageArgs &args) -> QWidget * {
            builtWith[name] = args;
            auto *page = new QWidget;
            page->setObjectName(name);
            return page;
        });
    }

    // Uses EXPECT because a failing ASSERT cannot leave a function that returns a value. The
    // result can therefore be null, and a caller that depends on it asserts again.
    GlobalCommandPalette *openPalette()
    {
        GlobalCommandPalette::show(navigator);
        GlobalCommandPalette *palette = GlobalCommandPalette::current();
        EXPECT_NE(palette, nullptr);
        pump();
        return palette;
    }

    // Does no harm with nothing open. It waits until neither dialog is current and then pumps on,
    // so that work started by the closing can finish before the next step.
    void closeAnyPalette()
    {
        if (auto *palette = GlobalCommandPalette::current())
            palette->close();
        if (auto *dialog = SettingsModalDialog::current())
            dialog->close();
        waitUntil([] { return !GlobalCommandPalette::current() && !SettingsModalDialog::current(); });
        pump(250);
    }

    // Delivers the event straight to the target, past the focus and the window system, and returns
    // once it has been handled, so effects can be checked on the next line. The event carries no
    // text, so it cannot type a letter into a field.
    static void sendKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                        bool autoRepeat = false, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, key, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target, &event);
    }

    // The stand-in page on top of the root navigator (pages come wrapped in an error boundary).
    QString topPageName() const
    {
        QWidget *top = navigator->topPage();
        if (!top)
            return {};
        if (registered.contains(top->objectName()))
            return top->objectName();
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (registered.contains(w->objectName()))
                return w->objectName();
        }
        return top->objectName();
    }

    // Empty when no bar is showing, which is how cases check that a message has gone.
    QString snackText() const
    {
        VSnackBar *bar = currentVSnackBar(navigator);
        return bar ? bar->message() : QString();
    }

    // The order counts: with nothing chosen yet, the first entry, w-acme, becomes the active
    // workspace.
    static inline const QByteArray workspacesJson =
        R"([{"id":"w-acme","name":"Acme"},{"id":"w-nike","name":"Nike","niche":"Sportswear","tone":"Bold"}])";

    qint64 now = 1'000'000;
    PageNavigator *navigator = nullptr;   // owned by the window
    QLineEdit *homeField = nullptr;
    std::unique_ptr<GlobalCommandPaletteGate> window;
    // Names to unregister in TearDown(); a non-empty list also makes it register the built-in
    // pages again.
    QStringList registered;
    // Reading a name that was not built yields default arguments and no error, so wait for the
    // page first.
    std::map<QString, pages::PageArgs> builtWith;
};

} // namespace palette_testing
