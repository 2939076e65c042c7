/*
 * Checks the link between a workspace and a folder on disk: which files count as new, how they are
 * filtered and ordered, and how exports and opening behave. The link and the time of the last look
 * are kept in preferences under the workspace id, and new files are found by comparing
 * modification times with that time. Tests therefore set file times explicitly, and use a real
 * temporary folder with fake desktop facilities.
 */
#include "Services/State/local_folder_service.h"
#include "Services/Storage/preferences.h"
#include "app/services/services_fixture.h"
#include "engine/engine.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kWs = u"ws-folder"_s;

class LocalFolderServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // folder.
        ASSERT_TRUE(folder.isValid());
        fakes = installFakeFacilities();
    }
    void TearDown() override { engine::Engine::instance().reset(); }

    // A file whose modification time is `ageMs` before now (negative: in the future).
    QString addFile(const QString &name, qint64 ageMs)
    {
        return addFileAt(name, QDateTime::currentDateTime().addMSecs(-ageMs));
    }
    QString addFileAt(const QString &name, const QDateTime &modified)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Written out before the time is set. Otherwise the buffered byte would reach the disk on
        // close and replace the chosen time with the current one.
        file.flush();
        // Qt can set a file time only while the file is open.
        file.setFileTime(modified, QFileDevice::FileModificationTime);
        file.close();
        return QFileInfo(path).absoluteFilePath();
    }
    static QStringList namesOf(const QStringList &paths)
    {
        QStringList names;
        for (const QString &path : paths)
            names << QFileInfo(path).fileName();
        return names;
    }

    ScopedPreferencesFile preferences;
    QTemporaryDir folder;
    FakeFacilities fakes;
};

TEST_F(LocalFolderServiceTest, LinkingCountsOnlyFilesAddedAfterwards)
{
    addFile(u"a.pdf"_s, 60'000);
    addFile(u"b.txt"_s, 30'000);
    QSignalSpy changed(&LocalFolderService::instance(), &LocalFolderService::changed);
    LocalFolderService::setLinkedFolder(kWs, folder.path());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(runTask(LocalFolderService::getLinkedFolder(kWs)), folder.path());
    EXPECT_TRUE(runTask(LocalFolderService::getLastChecked(kWs)));
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs)), 0);

    // Five seconds in the future keeps the file later than the recorded look, however fast the
    // test runs.
    const QString fresh = addFile(u"c.pdf"_s, -5'000);
    EXPECT_EQ(runTask(LocalFolderService::getNewFiles(kWs)), QStringList{fresh});
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs, QStringList{u"txt"_s})), 0);
    // The file still counts after the calls above, so asking for new files doesn't move the
    // recorded time forward.
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs, QStringList{u"pdf"_s})), 1);
}

TEST_F(LocalFolderServiceTest, NeverCheckedRecordsNowAndTheNextFileIsNew)
{
    // Writes the folder entry directly instead of linking, which would also record a time. This
    // leaves a linked folder that was never checked.
    Preferences::instance().setValue(LocalFolderService::folderKeyPrefix + kWs, folder.path());
    addFile(u"old.txt"_s, 1'000);
    // The first look reports nothing, even with a file present, and stores the current time as the
    // starting point.
    EXPECT_TRUE(runTask(LocalFolderService::getNewFiles(kWs)).isEmpty());
    const auto recorded = runTask(LocalFolderService::getLastChecked(kWs));
    ASSERT_TRUE(recorded);
    const QString later = addFile(u"later.txt"_s, -5'000);
    EXPECT_EQ(runTask(LocalFolderService::getNewFiles(kWs)), QStringList{later});

    // A modification at exactly the last look is not new; one millisecond later is.
    addFileAt(u"same.txt"_s, *recorded);
    addFileAt(u"after.txt"_s, recorded->addMSecs(1));
    // The newest file comes first: later.txt is set about five seconds ahead, after.txt one
    // millisecond past the recorded time.
    EXPECT_EQ(namesOf(runTask(LocalFolderService::getNewFiles(kWs))), (QStringList{u"later.txt"_s, u"after.txt"_s}));
}

TEST_F(LocalFolderServiceTest, ExtensionRulesAndOnlyPlainFilesNewestFirst)
{
    LocalFolderService::setLinkedFolder(kWs, folder.path());
    // Ages of 3, 2 and 1 seconds fix the expected order as README, notes.pdf.txt, Report.PDF.
    addFile(u"Report.PDF"_s, 3'000);
    addFile(u"notes.pdf.txt"_s, 2'000);
    addFile(u"README"_s, 1'000);
    // A directory and a symbolic link, both with names ending in .pdf. Neither may be listed, even
    // though the link leads to a real file.
    QDir(folder.path()).mkdir(u"inner.pdf"_s);
    ASSERT_TRUE(QFile::link(QDir(folder.path()).filePath(u"Report.PDF"_s), QDir(folder.path()).filePath(u"link.pdf"_s)));

    struct Case {
        const char *name;
        // No list and an empty list both mean no filter. Otherwise only the last suffix counts, in
        // any case, so notes.pdf.txt is a txt file.
        std::optional<QStringList> extensions;
        QStringList expected;
    };
    const Case cases[] = {
        {"no list", std::nullopt, {u"README"_s, u"notes.pdf.txt"_s, u"Report.PDF"_s}},
        {"empty list", QStringList{}, {u"README"_s, u"notes.pdf.txt"_s, u"Report.PDF"_s}},
        {"pdf only, any case", QStringList{u"pdf"_s}, {u"Report.PDF"_s}},
        {"txt", QStringList{u"txt"_s}, {u"notes.pdf.txt"_s}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(runTask(LocalFolderService::getFiles(kWs, c.extensions))), c.expected) << c.name;
}

TEST_F(LocalFolderServiceTest, UnlinkForgetsBothEntriesAndAVanishedFolderReadsAsNone)
{
    LocalFolderService::setLinkedFolder(kWs, folder.path());
    LocalFolderService::unlinkFolder(kWs);
    EXPECT_FALSE(Preferences::instance().contains(LocalFolderService::folderKeyPrefix + kWs));
    EXPECT_FALSE(Preferences::instance().contains(LocalFolderService::lastCheckedKeyPrefix + kWs));
    EXPECT_FALSE(runTask(LocalFolderService::getLinkedFolder(kWs)));

    // Held by pointer so that the folder can be deleted in the middle of the test.
    auto gone = std::make_unique<QTemporaryDir>();
    const QString gonePath = gone->path();
    LocalFolderService::setLinkedFolder(kWs, gonePath);
    gone.reset();
    EXPECT_FALSE(runTask(LocalFolderService::getLinkedFolder(kWs)));
    // Reading a vanished folder as none doesn't erase its entry, unlike unlinking, which removes
    // both keys.
    EXPECT_EQ(Preferences::instance().stringValue(LocalFolderService::folderKeyPrefix + kWs), gonePath);
    EXPECT_TRUE(runTask(LocalFolderService::getFiles(kWs)).isEmpty());
    EXPECT_FALSE(runTask(LocalFolderService::openFolder(kWs)));
    EXPECT_FALSE(runTask(LocalFolderService::exportText(u"x"_s, u"a.txt"_s, kWs)));

    LocalFolderService::setLinkedFolder(kWs, folder.path());
    EXPECT_EQ(runTask(LocalFolderService::getLinkedFolder(kWs)), folder.path());
}

TEST_F(LocalFolderServiceTest, ExportNeverReplacesAndOpenFolderUsesTheDesktop)
{
    LocalFolderService::setLinkedFolder(kWs, folder.path());
    const auto first = runTask(LocalFolderService::exportFile("one", u"backup.zip"_s, kWs));
    const auto second = runTask(LocalFolderService::exportFile("two", u"backup.zip"_s, kWs));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(QFileInfo(*first).fileName(), u"backup.zip"_s);
    // The second export gets 13 digits between the base name and the extension, so both files
    // exist side by side.
    EXPECT_TRUE(QFileInfo(*second).fileName().contains(QRegularExpression(u"^backup_\\d{13}\\.zip$"_s)));
    QFile kept(*first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The content is compared as well, since a right name alone wouldn't show that the first file
    // was left untouched.
    EXPECT_EQ(kept.readAll(), QByteArray("one"));

    EXPECT_FALSE(runTask(LocalFolderService::openFolder(u"unlinked"_s)));
    EXPECT_TRUE(runTask(LocalFolderService::openFolder(kWs)));
    // Exactly one launch, so the call for the unlinked workspace never reached the launcher.
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fakes.urlLauncher->launched.front(), QUrl::fromLocalFile(folder.path()));
    // With a launcher that refuses, openFolder must pass the failure on, though the folder exists.
    fakes.urlLauncher->accepts = [](const QUrl &) { return false; };
    EXPECT_FALSE(runTask(LocalFolderService::openFolder(kWs)));
}

} // namespace
