/*
 * Checks which URLs the launcher plugin accepts and that launching follows the same verdict. One
 * table of URLs with their expected answers feeds both tests: the first asks canLaunch alone, the
 * second calls launch while a catcher is registered as Qt's handler, so an accepted URL lands in a
 * list that the test counts.
 */
#include "host/plugins/url_launcher_plugin.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the desktop's handlers so that no browser opens.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

struct LaunchCase {
    const char *url;
    bool launchable;
};

const LaunchCase kLaunchCases[] = {
    {"https://vantrel.example/pricing", true},
    {"http://127.0.0.1:8710/download", true},
    {"HTTPS://Example.com/", true},
    {"mailto:support@vantrel.example", true},
    {"file:///tmp/export.zip", true},
    {"https://", false},                       // no host
    {"mailto:", false},
    {"javascript:alert(1)", false},
    {"ftp://example.com/file", false},
    {"data:text/html,<b>x</b>", false},
    {"vantrel://open", false},
    {"smb://server/share", false},
    {"", false},
    {"relative/path", false},
};

TEST(UrlLauncherPlugin, LaunchesOnlyWebMailAndFileUrls)
{
    UrlLauncherPlugin launcher;
    for (const auto &c : kLaunchCases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(launcher.canLaunch(url), c.launchable) << c.url;
    }
}

TEST(UrlLauncherPlugin, HandsAcceptedUrlsToTheDesktopAndRefusesTheRest)
{
    UrlCatcher catcher;
    // The refused schemes javascript, ftp and vantrel are caught too: if launch let one through,
    // the count below would be 1 instead of 0.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "vantrel"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");

    UrlLauncherPlugin launcher;
    for (const auto &c : kLaunchCases) {
        const QUrl url(QString::fromUtf8(c.url));
        // Emptied for each case, so the size below belongs to this URL alone.
        catcher.opened.clear();
        EXPECT_EQ(launcher.launch(url), c.launchable) << c.url;
        EXPECT_EQ(catcher.opened.size(), c.launchable ? 1 : 0) << c.url;
    }

    // Qt keeps these handlers for the whole process while the catcher is a local, so they must go
    // before it does.
    for (const char *scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "vantrel"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace

#include "url_launcher_test.moc"
