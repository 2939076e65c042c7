#include "host/first_frame.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The program as it is started: the launcher, the host library it loads and the app, offscreen
// in a throw-away home, told to quit after its first frame. An option first skips the
// launcher's font thread, so both ways into the host are taken.
TEST(StudioProgram, StartsThroughTheLauncherWithOrWithoutItsFontThread)
{
    struct Case { const char *name; QStringList arguments; QString output; };
    const Case cases[] = {
        {"a start", {}, QString::fromLatin1(first_frame::kReportPrefix)},
        {"a start with an unknown option", {u"--unknown"_s}, QString::fromLatin1(first_frame::kReportPrefix)},
        {"the version", {u"--version"_s}, u"vantrelai_studio (Vantrel AI)"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"HOME"_s, home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        // Nothing listens there: no request leaves the machine.
        environment.insert(u"VANTREL_API_BASE_URL"_s, u"http://127.0.0.1:9"_s);
        environment.insert(u"VANTREL_IDENTITY_URL"_s, u"http://127.0.0.1:9/"_s);
        environment.insert(QString::fromLatin1(first_frame::kExitVariable), u"1"_s);
        QProcess studio;
        studio.setProcessEnvironment(environment);
        studio.start(QString::fromLatin1(VANTREL_STUDIO_PROGRAM), c.arguments);
        ASSERT_TRUE(studio.waitForFinished(60000)) << "the studio did not end";
        const QString output = QString::fromUtf8(studio.readAllStandardOutput());
        EXPECT_EQ(studio.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(studio.exitCode(), 0) << studio.readAllStandardError().toStdString();
        EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    }
}

} // namespace
