#include "Services/Storage/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Test processes run side by side: each keeps its preferences, boxes, caches and temporary files
// in folders of its own, never in the user's home or the shared temporary folder.
TEST(PrivateFolders, EveryPlaceAProcessWritesIsItsOwn)
{
    const QString home = QDir::homePath();
    const passwd *user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_NE(QFileInfo(home).canonicalFilePath(), QFileInfo(QString::fromLocal8Bit(user->pw_dir)).canonicalFilePath());
    const QDir root = QFileInfo(home).dir();
    EXPECT_TRUE(root.dirName().startsWith(u"vantrel-test-"_s)) << root.path().toStdString();

    const auto inRoot = [&](const QString &path) { return QFileInfo(path).absoluteFilePath().startsWith(root.absolutePath() + u'/'); };
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        EXPECT_TRUE(inRoot(qEnvironmentVariable(variable))) << variable;
    for (const auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                                QStandardPaths::CacheLocation, QStandardPaths::RuntimeLocation})
        EXPECT_TRUE(inRoot(QStandardPaths::writableLocation(location))) << int(location);
    EXPECT_TRUE(inRoot(Preferences::instance().filePath()));
    EXPECT_TRUE(inRoot(QDir::tempPath()));
}
