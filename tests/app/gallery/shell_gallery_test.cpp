/*
 * Draws the application's frame: the main page, the forced update and error pages, the app bar,
 * workspace avatars, and the offline and feedback gates around a page. The fixture signs in a fake
 * user and marks the onboarding guide as completed before a page is built. The gate test changes
 * the state of process-wide services first and then builds the widgets that react to it. TearDown
 * resets those services, so that neither the offline status nor the prompt carries over into the
 * next test.
 */
#include "Components/vantrel_app_bar.h"
#include "Components/workspace_avatar.h"
#include "Models/workspace.h"
#include "Onboarding/feature_onboarding_guide.h"
#include "Routes/app_router.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/feedback_prompt_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Services/Storage/preferences.h"
#include "Shell/forced_update_screen.h"
#include "Shell/main_page.h"
#include "Shell/my_app.h"
#include "Theme/theme_controller.h"
#include "UI/Feedback/app_error_boundary.h"
#include "support/fake_identity_client.h"
#include "support/gallery.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ShellGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        Preferences::instance().reopen(dir.filePath(u"preferences.ini"_s));
        Preferences::instance().clear();
        // Comes after clear(), which would erase a mark kept in the preferences.
        FeatureOnboardingService::markGuideCompleted();
        ThemeController::instance().resetForTesting();
        StudioPrivacyService::instance().resetForTesting();
        app_error_boundary::resetForTesting();
        identity->signInAs(u"ada"_s);
    }
    void TearDown() override
    {
        ConnectivityService::instance().resetForTesting();
        FeedbackPromptService::resetForTesting();
    }
    QTemporaryDir dir;
    ScopedFakeIdentity identity;
};

// Shared by several tests and const, so a test that needs other widths chains withNarrowWidth and
// withWideWidth and uses the result, leaving this value as it is.
const auto kShellScreen = gallery::Options{}.withFullPage(true).withHeight(760);

} // namespace

TEST_F(ShellGallery, MainPage)
{
    gallery::expectWritten(gallery::render(u"shell-main-page"_s, [] { return new MainPage(1); }, kShellScreen));
    gallery::expectWritten(gallery::render(u"shell-main-page-laptop"_s, [] { return new MainPage(0); },
                                  kShellScreen.withNarrowWidth(960).withWideWidth(1500)));
}

TEST_F(ShellGallery, ForcedUpdateScreen)
{
    gallery::expectWritten(gallery::render(u"shell-forced-update"_s, [] {
        // The notes hold two bullet lines split by a newline, so the page is drawn with more than
        // one line of them.
        return new ForcedUpdateScreen(u"1.0.0"_s, u"2.4.0"_s, u"https://example.com/download"_s,
                                      u"• Faster renders\n• New caption styles"_s);
    }, kShellScreen));
}

TEST_F(ShellGallery, ErrorAndStartUpPages)
{
    gallery::expectWritten(gallery::render(u"shell-not-found"_s, [] { return AppRouter::notFoundPage(u"/nowhere"_s); }, kShellScreen));
    gallery::expectWritten(gallery::render(u"shell-startup-error"_s, [] {
        return new StartupErrorPage(u"The identity service cannot be reached."_s, [] {});
    }, kShellScreen));
}

TEST_F(ShellGallery, GatesOverAPage)
{
    // Feeds the status in directly, so the result does not depend on the real network of the
    // machine. It precedes the render because the banner is created inside the builder.
    ConnectivityService::instance()._updateStatus(QStringList{u"none"_s});
    gallery::expectWritten(gallery::render(u"shell-offline-banner"_s, [] {
        auto *label = new QLabel(u"Page content"_s);
        label->setAlignment(Qt::AlignCenter);
        return new ConnectivityBanner(label);
    }, gallery::Options{}.withHeight(200)));
    // Set before the gate is built. The offline status from above is still in force here and is
    // reset only in TearDown.
    FeedbackPromptService::shouldShowNotifier().setValue(true);
    gallery::expectWritten(gallery::render(u"shell-feedback-prompt"_s, [] {
        return new FeedbackPromptGate(new QLabel(u"Page content"_s));
    }, kShellScreen));
}

TEST_F(ShellGallery, WorkspaceAvatars)
{
    gallery::expectWritten(gallery::render(u"shell-workspace-avatars"_s, [] {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        // The third string is not a colour, so the row also shows what the avatar does with a
        // brand colour that cannot be parsed.
        for (const char *colour : {"#7C5CFC", "#10B981", "nonsense", "#E11D48"}) {
            Workspace workspace;
            workspace.brandColor = QString::fromLatin1(colour);
            layout->addWidget(new WorkspaceAvatar(workspace, 40));
        }
        layout->addStretch();
        return row;
    }));
}

TEST_F(ShellGallery, AppBar)
{
    // Takes the buttons by value and moves them on into the bar. The label gets stretch 1, so it
    // takes the height left over below the bar.
    const auto bar = [](QList<QWidget *> actions) {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new VantrelAppBar(false, std::move(actions)));
        auto *body = new QLabel(u"Page content"_s);
        body->setAlignment(Qt::AlignCenter);
        layout->addWidget(body, 1);
        return page;
    };
    gallery::expectWritten(gallery::render(u"shell-app-bar"_s, [&] {
        // Created inside the builder because a widget can have only one parent, so a button cannot
        // be shared between two built pages.
        auto *action = new QToolButton;
        action->setText(u"Export"_s);
        return bar({action});
    }, gallery::Options{}.withFullPage(true).withHeight(160)));
}
