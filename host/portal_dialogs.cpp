/*
 * Selects Qt's portal platform theme by setting an environment variable when the session supports
 * it. currentSession collects the facts from the environment and the file system, and
 * shouldUsePortal decides from that struct alone, so the decision can be checked with made-up
 * sessions.
 */
#include "portal_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace portal_dialogs {

namespace {

bool portalServiceInstalled()
{
    const QString service = u"dbus-1/services/org.freedesktop.portal.Desktop.service"_s;
    // The default folders apply only when the variable is unset. The user's own data folder goes
    // in front, and the first match ends the search.
    QStringList folders = qEnvironmentVariable("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s).split(u':', Qt::SkipEmptyParts);
    folders.prepend(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    for (const QString &folder : folders) {
        if (QFileInfo::exists(QDir(folder).filePath(service)))
            return true;
    }
    return false;
}

} // namespace

bool shouldUsePortal(const Session &session)
{
    if (!session.chosenTheme.isEmpty() || !session.hasSessionBus || !session.portalInstalled || !session.themeInstalled)
        return false;
    return session.platform != u"offscreen"_s && session.platform != u"minimal"_s;
}

Session currentSession()
{
    Session session;
    session.chosenTheme = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
    session.platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without an address in the environment, a file named bus in the runtime folder, such as
    // /run/user/1000/bus, counts as the session bus.
    session.hasSessionBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                            || (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(u"bus"_s)));
    session.portalInstalled = portalServiceInstalled();
    session.themeInstalled = QFileInfo::exists(
        QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath(u"platformthemes/libqxdgdesktopportal.so"_s));
    return session;
}

void useWhenAvailable()
{
    if (shouldUsePortal(currentSession()))
        qputenv("QT_QPA_PLATFORMTHEME", kThemeName);
}

} // namespace portal_dialogs
