#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Every test process runs offscreen with its own throw-away preferences and data folders.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VantrelTests"));
    QApplication::setApplicationName(QStringLiteral("VantrelTests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
