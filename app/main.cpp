#include "Services/api_config.h"
#include "Services/studio_ergonomics_service.h"
#include "Services/studio_privacy_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/identity_client.h"

#include <QCoroTask>
#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

namespace {

void logStartupFailure(const char *step, const char *error)
{
    qWarning().noquote() << "[Startup]" << step << "failed (non-fatal):" << error;
}

// Stands in for the root view until the shell exists: the wordmark on the studio background.
QWidget *placeholderRootView()
{
    auto *root = new QWidget;
    style::addClass(root, u"page"_s);
    auto *layout = new QVBoxLayout(root);
    layout->addStretch();
    auto *wordmark = new QLabel(u"Vantrel AI"_s);
    style::addClass(wordmark, u"wordmark text-primary"_s);
    wordmark->setAlignment(Qt::AlignCenter);
    layout->addWidget(wordmark);
    layout->addStretch();
    return root;
}

// Background work that keeps its defaults when it fails.
void startDetached(QCoro::Task<> task, const char *step)
{
    [](QCoro::Task<> task, const char *step) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            logStartupFailure(step, error.what());
        }
    }(std::move(task), step);
}

// The start-up steps that must be done before anything can send a backend request: the
// privacy switches are loaded first, so a restart never sends a request without the incognito
// headers the user switched on. Each failure is one line; the start goes on.
QCoro::Task<> start(engine::AppHost *host)
{
    // Facilities are looked up before each await: a lookup that raises inside an awaited
    // expression is not something to rely on with every compiler.
    if (auto *core = engine::Engine::instance().find<engine::FirebaseCore>()) {
        engine::FirebaseOptions options{.apiKey = ApiConfig::identityApiKey(), .projectId = ApiConfig::identityProjectId()};
        try {
            co_await core->initializeApp(std::move(options));
        } catch (const std::exception &error) {
            logStartupFailure("Firebase core initialisation", error.what());
        }
    } else {
        logStartupFailure("Firebase core initialisation", "no Firebase core facility");
    }

    if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>()) {
        try {
            co_await identity->initialize();
        } catch (const std::exception &error) {
            logStartupFailure("Identity client initialisation", error.what());
        }
    } else {
        logStartupFailure("Identity client initialisation", "no identity client facility");
    }

    try {
        co_await StudioPrivacyService::instance().ensureLoaded();
    } catch (const std::exception &error) {
        logStartupFailure("StudioPrivacyService.ensureLoaded", error.what());
    }
    host->setRootView(placeholderRootView());
}

} // namespace

extern "C" Q_DECL_EXPORT void vantrel_app_entry(engine::AppHost *host, const QStringList *arguments)
{
    Q_UNUSED(arguments); // the app reads no command line
    // The first frames use the dark studio look until the stored theme has been read.
    AppTheme::instance().install();
    startDetached(ThemeController::instance().init(), "ThemeController.init");
    startDetached(StudioErgonomicsService::instance().ensureLoaded(), "StudioErgonomicsService.ensureLoaded");
    start(host);
}
