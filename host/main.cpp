#include "build_settings.h"
#include "command_line.h"
#include "engine/first_frame.h"
#include "engine/log.h"
#include "first_frame.h"
#include "host_window.h"
#include "plugins/deep_links_plugin.h"
#include "plugins/identity_plugin.h"
#include "plugins/native_plugins.h"
#include "portal_dialogs.h"
#include "single_instance.h"
#include "start_heap.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImageReader>
#include <QLibrary>
#include <QPixmap>
#include <QPointer>

#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace {

// What data/app.so exports for the intro's decoding mode (app/Onboarding/intro_frames.h).
constexpr char kIntroFramesEntrySymbol[] = "vantrel_intro_frames_entry";
constexpr char kIntroFramesArgument[] = "--decode-intro-frames";
using IntroFramesEntry = int (*)(const QStringList *arguments);

// The studio started again by its introduction to decode the clip's frames into its cache: no
// window, no display, no single-instance check; the app's names make the cache folder the
// studio's own.
int decodeIntroFrames(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QGuiApplication::setApplicationName(QStringLiteral("Vantrel AI"));
    QLibrary appLibrary(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    auto entry = reinterpret_cast<IntroFramesEntry>(appLibrary.resolve(kIntroFramesEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "Cannot load the application: %s\n", qPrintable(appLibrary.errorString()));
        return 1;
    }
    const QStringList arguments = QCoreApplication::arguments();
    return entry(&arguments);
}

// Runs once every library the program links is loaded, relocated and initialised.
[[gnu::constructor]] void traceLibrariesLoaded()
{
    engine::traceStartStep("libraries loaded");
}

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version print without a display or a window.
    if (command_line::asksToPrintOnly(argc, argv)) {
        QCoreApplication printer(argc, argv);
        return command_line::printAndExit();
    }
    if (argc > 1 && std::strcmp(argv[1], kIntroFramesArgument) == 0)
        return decodeIntroFrames(argc, argv);
    engine::traceStartStep("main");
    // Every line of the studio's log, Qt's own too, carries its time and category.
    studio_log::install();
    StartHeap startHeap;
    // Reading the system's font configuration is the longest step before the first frame and
    // needs no application object: it starts on another core at once.
    std::jthread fontConfiguration([] {
        engine::traceStartStep("font configuration reading");
        FcInit();
        engine::traceStartStep("font configuration read");
    });
    portal_dialogs::useWhenAvailable();
    QApplication application(argc, argv);
    engine::traceStartStep("application made");
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel AI"));
    QApplication::setApplicationVersion(QString::fromLatin1(build_settings::appVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("vantrelai-studio"));

    // One studio per user: a later start hands its links to the running one and ends. A
    // start-up measurement is never a user's second start.
    const bool measuring = qEnvironmentVariableIsSet(first_frame::kExitVariable);
    const QStringList arguments = command_line::positionalArguments(QCoreApplication::arguments());
    SingleInstance instance;
    if (!measuring && (SingleInstance::handOff(arguments) || (!instance.listen() && SingleInstance::handOff(arguments))))
        return 0;

    // The fonts are listed on that core while the app library loads, and the app's own fonts
    // registered there once both are done: the app's first step waits for its fonts, not for
    // the search that follows them.
    std::promise<engine::AppFontsEntry> appFontsEntry;
    std::promise<void> appFontsRegistered;
    std::future<void> appFonts = appFontsRegistered.get_future();
    std::jthread fontListing([&fontConfiguration, entry = appFontsEntry.get_future(), &appFontsRegistered]() mutable {
        fontConfiguration.join();
        QFontDatabase::families();
        engine::traceStartStep("fonts listed");
        // Before any font is loaded: registering a font drops the fonts this thread loaded.
        if (const engine::AppFontsEntry registerAppFonts = entry.get()) {
            registerAppFonts();
            engine::traceStartStep("app fonts registered");
        }
        appFontsRegistered.set_value();
        // A family that names a system alias ("monospace") is resolved by a fontconfig search
        // that the database keeps for every thread: made here, while the app builds its first
        // screen, the first text that asks for it finds the answer.
        QFont alias(QStringLiteral("monospace"));
        alias.setStyleHint(QFont::Monospace);
        QFontMetrics(alias).horizontalAdvance(QStringLiteral("0"));
        engine::traceStartStep("monospace resolved");
    });

    int exitCode = 0;
    {
        HostWindow window;
        engine::traceFirstFrame(&window);
        if (measuring)
            window.exitAfterFirstFrame();
        RegisterNativePlugins(engine::Engine::instance());
        QObject::connect(&instance, &SingleInstance::argumentsReceived, &window, [&window](const QStringList &links) {
            window.bringToFront();
            if (auto *deepLinks = engine::Engine::instance().find<DeepLinksPlugin>())
                deepLinks->receive(links);
        });

        const QString appPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
        QLibrary appLibrary(appPath);
        engine::traceStartStep("app library loading");
        auto entry = reinterpret_cast<engine::AppEntry>(appLibrary.resolve(engine::appEntrySymbol));
        engine::traceStartStep("app library loaded");
        appFontsEntry.set_value(entry ? reinterpret_cast<engine::AppFontsEntry>(appLibrary.resolve(engine::appFontsEntrySymbol))
                                      : nullptr);
        if (!entry) {
            std::fprintf(stderr, "Cannot load the application from %s: %s\n",
                         qPrintable(appPath), qPrintable(appLibrary.errorString()));
            engine::Engine::instance().reset();
            return 1;
        }

        // The icon theme's when the studio is installed, else the logo the app carries, read as
        // the PNG it is: a reader that may detect the format asks every image-format plugin
        // there is, each loaded for it, even when told the format. No part of the first frame
        // shows the icon: it waits for that frame.
        engine::whenFirstPainted(&window, [] {
            QImageReader logo(QStringLiteral(":/assets/logo.png"), "png");
            logo.setAutoDetectImageFormat(false);
            QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vantrelai-studio"), QIcon(QPixmap::fromImage(logo.read()))));
        });

        engine::holdFillThreadsUntilFirstPainted(&window);
        engine::whenFirstPainted(&window, [&startHeap] { startHeap.release(); });

        // A start with no session kept did not wait for the keychain: it is asked once the first
        // frame is painted. Watches made later are told of that frame first, so asked for here,
        // before the app sets its root view, it comes after the report of that view's frame.
        if (QPointer identity = engine::Engine::instance().find<IdentityPlugin>()) {
            engine::whenFirstPainted(&window, [identity] {
                if (identity)
                    identity->readDeferredStore();
            });
        }

        appFonts.wait();
        engine::traceStartStep("app fonts joined");
        // The app may make its root view after an await of its start, so it is only missed at the end.
        entry(&window, &arguments);
        engine::traceStartStep("app entered");
        window.show();
        engine::traceStartStep("window shown");
        exitCode = application.exec();
        if (!window.centralWidget()) {
            std::fprintf(stderr, "The application made no root view.\n");
            exitCode = 1;
        }
    }
    // The plugins are QObjects: release them after the app's window and before the
    // application object, not at static destruction.
    engine::Engine::instance().reset();
    return exitCode;
}
