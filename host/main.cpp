#include "engine/first_frame.h"
#include "first_frame.h"
#include "host_window.h"
#include "plugins/identity_plugin.h"
#include "plugins/native_plugins.h"
#include "start_heap.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibrary>
#include <QPointer>

#include <cstdio>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace {

// The app's command-line arguments: everything after the program name.
QStringList entryArguments()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

} // namespace

int main(int argc, char *argv[])
{
    StartHeap startHeap;
    // Reading the system's font configuration is the longest step before the first frame and
    // needs no application object: it starts on another core at once.
    std::jthread fontConfiguration([] { FcInit(); });
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel AI"));

    // The fonts are listed on that core while the app library loads; the app's first text
    // waits for the list.
    std::jthread fontListing([&fontConfiguration] {
        fontConfiguration.join();
        QFontDatabase::families();
    });

    int exitCode = 0;
    {
        HostWindow window;
        if (qEnvironmentVariableIsSet(first_frame::kExitVariable))
            window.exitAfterFirstFrame();
        RegisterNativePlugins(engine::Engine::instance());

        const QString appPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
        QLibrary appLibrary(appPath);
        auto entry = reinterpret_cast<engine::AppEntry>(appLibrary.resolve(engine::appEntrySymbol));
        if (!entry) {
            std::fprintf(stderr, "Cannot load the application from %s: %s\n",
                         qPrintable(appPath), qPrintable(appLibrary.errorString()));
            engine::Engine::instance().reset();
            return 1;
        }

        engine::holdFillThreadsUntilFirstPainted(&window);
        engine::whenFirstPainted(&window, &StartHeap::release);

        const QStringList arguments = entryArguments();
        fontListing.join();
        entry(&window, &arguments);
        // A start with no session kept did not wait for the keychain: it is asked now.
        if (QPointer identity = engine::Engine::instance().find<IdentityPlugin>()) {
            engine::whenFirstPainted(&window, [identity] {
                if (identity)
                    identity->readDeferredStore();
            });
        }
        window.show();
        exitCode = application.exec();
    }
    // The plugins are QObjects: release them after the app's window and before the
    // application object, not at static destruction.
    engine::Engine::instance().reset();
    return exitCode;
}
