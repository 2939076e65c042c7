#include "Onboarding/intro_frames.h"
#include "Routes/page_registry.h"
#include "animations.h"
#include "rag/pdf_reader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The folders that Qt and the libraries under it find through the environment.
struct PrivateFolder {
    const char *variable;
    const char *name;
};
constexpr PrivateFolder kPrivateFolders[] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_STATE_HOME", "state"},
    {"XDG_RUNTIME_DIR", "runtime"},
    // Temporary files too: whatever a test leaves there goes with the rest.
    {"TMPDIR", "tmp"},
};

bool usePrivateFolders(const QTemporaryDir &root)
{
    for (const PrivateFolder &folder : kPrivateFolders) {
        const QString path = root.filePath(QString::fromLatin1(folder.name));
        // The runtime folder must be the user's alone, or Qt refuses it.
        if (!QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        qputenv(folder.variable, QFile::encodeName(path));
    }
    return true;
}

// Whatever stand-in pages a case registered are gone before the next one, so cases that run in
// one process do not depend on their order.
class PageTableReset final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { pages::resetForTesting(); }
};

} // namespace

// Every test process runs offscreen with a home, preferences, data, cache, runtime and temporary
// folders of its own, removed when it ends: processes that run side by side share no preferences
// file, no SQLite file and no cache.
int main(int argc, char **argv)
{
    // The backend under test reads PDFs by starting its own program, which is this one here.
    if (backend::rag::isPdfReaderCall(argc, argv))
        return backend::rag::runPdfReader(argc, argv);
    // So does the introduction, to decode its clip's frames: into the cache of the test process
    // that started it, whose folders it inherits.
    if (intro_frames::isDecodeCall(argc, argv)) {
        QStandardPaths::setTestModeEnabled(true);
        QGuiApplication app(argc, argv);
        QGuiApplication::setOrganizationName(QStringLiteral("VantrelTests"));
        QGuiApplication::setApplicationName(QStringLiteral("VantrelTests"));
        return intro_frames::runDecode(QCoreApplication::arguments());
    }
    const QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vantrel-test-XXXXXX"));
    if (!root.isValid() || !usePrivateFolders(root)) {
        std::fprintf(stderr, "Could not make the private folders of the test process under %s\n",
                     qPrintable(QDir::tempPath()));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("VantrelTests"));
    QApplication::setApplicationName(QStringLiteral("VantrelTests"));
    // As the studio does at start: a case that switches the ergonomics sees it in the kit too.
    animations::followErgonomics();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PageTableReset);
    return RUN_ALL_TESTS();
}
