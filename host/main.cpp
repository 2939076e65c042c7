#include "engine/first_frame.h"
#include "first_frame.h"
#include "host_window.h"
#include "plugins/identity_plugin.h"
#include "plugins/native_plugins.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QPointer>

#include <cstdio>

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
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Vantrel AI"));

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

        const QStringList arguments = entryArguments();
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
