#include "Onboarding/intro_frames.h"
#include "Onboarding/introduction_heroes.h"
#include "Onboarding/vantrel_onboarding_page.h"
#include "Routes/app_router.h"
#include "Services/Backend/api_config.h"
#include "Services/State/app_config_service.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/cookie_consent_service.h"
#include "Services/State/desktop_nle_bridge.h"
#include "Services/State/feedback_prompt_service.h"
#include "Services/State/offline_cache_service.h"
#include "Services/State/studio_ergonomics_service.h"
#include "Services/State/studio_privacy_service.h"
#include "Shell/my_app.h"
#include "Theme/app_fonts.h"
#include "Theme/app_theme.h"
#include "Theme/theme_controller.h"
#include "UI/Layout/wheel_policy.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/first_frame.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

void logStartupFailure(const char *step, const char *error)
{
    qCWarning(lcApp).noquote() << step << "failed (non-fatal):" << error;
}

// Background work that keeps its defaults when it fails: one line, the guard text then the
// error.
void startGuarded(QCoro::Task<> task, const char *guardLine)
{
    [](QCoro::Task<> task, const char *guardLine) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << guardLine << error.what();
        } catch (...) {
            qCWarning(lcApp).noquote() << guardLine << "unknown error";
        }
    }(std::move(task), guardLine);
}

QCoro::Task<> start(engine::AppHost *host);

// Until the first frame is shown, a location other than the introduction brings in the whole
// style sheet before its screen is built.
QMetaObject::Connection &firstScreenSheetWatch()
{
    static QMetaObject::Connection watch;
    return watch;
}

// Opens the screen of the first argument that is a preview or tool link.
void openFirstLink(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (const auto location = AppRouter::locationOfLink(argument)) {
            AppRouter::router().openLink(*location);
            return;
        }
    }
}

// The identity client is what every page asks first; without it the user gets the reason and
// a Retry instead of an empty window.
void showStartupError(engine::AppHost *host, const QString &reason)
{
    qCWarning(lcApp).noquote() << "Identity client initialisation failed:" << reason;
    AppTheme::instance().completeSheet();
    // Retry starts again from the event loop: the page that holds the button is replaced then.
    host->setRootView(new StartupErrorPage(reason, [host] { QTimer::singleShot(0, [host] { start(host); }); }));
}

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

    auto *identity = engine::Engine::instance().find<engine::IdentityClient>();
    if (!identity) {
        showStartupError(host, u"No identity client is available."_s);
        co_return;
    }
    QString identityFailure;
    try {
        co_await identity->initialize();
    } catch (const std::exception &error) {
        identityFailure = QString::fromUtf8(error.what());
        if (identityFailure.isEmpty())
            identityFailure = u"Unknown error."_s;
    }
    if (!identityFailure.isEmpty()) {
        showStartupError(host, identityFailure);
        co_return;
    }

    // The privacy switches come before anything that can send a backend request, so a restart
    // never sends one without the incognito headers the user switched on.
    try {
        co_await StudioPrivacyService::instance().ensureLoaded();
        // Drafts kept longer than the chosen period go at the start of a run.
        StudioPrivacyService::instance().purgeExpiredDrafts(QDateTime::currentDateTime());
    } catch (const std::exception &error) {
        logStartupFailure("StudioPrivacyService.ensureLoaded", error.what());
    }

    // Started in this order, none awaited: the first frame does not wait for disk or network.
    // What the first screen reads (the motion switch) starts before it; the bootstrap (whose
    // answer cannot come back before the first frame is painted anyway), the network monitor,
    // the local boxes and the editor scan once it is painted. A face it does not show is
    // registered by the first screen that does.
    startGuarded(CookieConsentService::init(), "CookieConsentService.init failed (non-fatal): ");
    startGuarded(FeedbackPromptService::init(), "FeedbackPromptService.init failed (non-fatal): ");
    startGuarded(StudioErgonomicsService::instance().ensureLoaded(), "StudioErgonomicsService.ensureLoaded failed: ");
    startGuarded(AnalyticsService::requestTrackingAuthorization(),
                 "AnalyticsService.requestTrackingAuthorization failed (non-fatal): ");

    engine::traceStartStep("first screen building");
    auto *root = new MyApp;
    engine::whenFirstPainted(root, [root] {
        QObject::disconnect(std::exchange(firstScreenSheetWatch(), {}));
        // After the report of the frame: the whole sheet is the first work of the next turn.
        QTimer::singleShot(0, root, [] { AppTheme::instance().completeSheet(); });
        startGuarded(AppConfigService::instance().initialize(), "AppConfigService.initialize failed (non-fatal): ");
        startGuarded(ConnectivityService::instance().initialize(), "ConnectivityService.initialize failed: ");
        startGuarded(OfflineCacheService::instance().init(), "OfflineCacheService.init failed: ");
        // Watches for desktop video editors from now on, while the window can be seen; it
        // never raises.
        DesktopNleBridge::instance().initialize();
        if (QWindow *window = root->window()->windowHandle()) {
            QObject::connect(window, &QWindow::visibilityChanged, &DesktopNleBridge::instance(),
                             [](QWindow::Visibility visibility) {
                                 DesktopNleBridge::instance().setWatching(visibility != QWindow::Minimized
                                                                          && visibility != QWindow::Hidden);
                             });
        }
    });
    host->setRootView(root);
    engine::traceStartStep("first screen built");
}

} // namespace

extern "C" Q_DECL_EXPORT void vantrel_app_entry(engine::AppHost *host, const QStringList *arguments)
{
    // Made before anything can send a backend request: the clients take the privacy headers
    // from it.
    StudioPrivacyService::instance();
    // The stored theme is read before the look is installed, so the first frame is drawn once,
    // in the user's theme; reading preferences never waits.
    startGuarded(ThemeController::instance().init(), "ThemeController.init failed: ");
    // First, so that the worker has made its fonts before the window measures its text.
    VantrelOnboardingPage::prepareFirstFrameText();
    // The introduction's first frame is drawn with its own rules alone; the others follow it.
    AppTheme::instance().install(app_style_sheet::Rules::firstScreen);
    engine::traceStartStep("first-screen sheet installed");
    firstScreenSheetWatch() = QObject::connect(&AppRouter::router(), &AppRouter::locationChanged, &AppTheme::instance(),
                                               [](const QString &location) {
                                                   if (location != u"/onboarding"_s)
                                                       AppTheme::instance().completeSheet();
                                               });
    // A public preview link handed to the app opens that preview, signed in or not.
    if (arguments)
        openFirstLink(*arguments);
    // So does one handed on by a later start of the studio.
    if (auto *deepLinks = engine::Engine::instance().find<engine::DeepLinks>()) {
        QObject::connect(deepLinks, &engine::DeepLinks::linkReceived, deepLinks,
                         [](const QUrl &url) { openFirstLink({url.toString()}); });
    }
    // Before the first widget (the startup error page too): the kit follows the ergonomics
    // switches from their defaults on, and from what is stored once they are read.
    animations::followErgonomics();
    // The wheel scrolls pages, not the combo or slider that happens to lie under the pointer.
    wheel_policy::install();
    // The introduction's clip is decoded on the first run only; later runs loop its kept frames.
    LogoRevealVideoHero::setKeepsFramesOnDisk(true);
    start(host);
}

// Called by the host on its font thread, while its window's thread goes on with the start.
extern "C" Q_DECL_EXPORT void vantrel_app_fonts_entry()
{
    AppFonts::load();
}

// The host started in the intro's decoding mode (intro_frames.h) hands its arguments here.
extern "C" Q_DECL_EXPORT int vantrel_intro_frames_entry(const QStringList *arguments)
{
    return arguments ? intro_frames::runDecode(*arguments) : 2;
}
