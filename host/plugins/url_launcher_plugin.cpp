/*
 * Lets a URL through to QDesktopServices only if isLaunchable accepts its scheme and shape;
 * canLaunch and launch share that one test.
 */
#include "url_launcher_plugin.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

bool UrlLauncherPlugin::isLaunchable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();   // QUrl keeps schemes lower-case already
    if (scheme == u"http"_s || scheme == u"https"_s)
        return !url.host().isEmpty();
    // A mail link carries its recipient in the path and has no host, so the web test would refuse
    // it.
    if (scheme == u"mailto"_s)
        return !url.path().isEmpty();
    if (scheme == u"file"_s)
        return url.isLocalFile() && !url.toLocalFile().isEmpty();
    return false;
}

bool UrlLauncherPlugin::canLaunch(const QUrl &url) const
{
    return isLaunchable(url);
}

bool UrlLauncherPlugin::launch(const QUrl &url)
{
    if (!isLaunchable(url))
        return false;
    return QDesktopServices::openUrl(url);
}
