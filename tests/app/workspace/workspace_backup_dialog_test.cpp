/*
 * Checks the workspace backup dialog: how it words sizes, which ways out it offers, and when it
 * closes. A test first makes the workspace and sets up its surroundings, such as a linked folder,
 * a Drive connection or a dead server address, and only then calls open(), which returns once
 * loading is over. From there it clicks a button and watches closedDialog(), which turns true when
 * the awaited show() has returned. Notices are read from the root window, so they can still be
 * checked after the dialog has closed.
 */
#include "Workspace/Connections/workspace_backup_dialog.h"

#include "Services/State/local_folder_service.h"
#include "app/services/services_fixture.h"
#include "brand_fixture.h"
#include "clock.h"
#include "server.h"
#include "store/connector_store.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

// Units change at 1024 and 1048576 bytes, with one decimal for KB and two for MB. The unit is
// chosen before rounding: 1048575 bytes is 1023.999 KB, still below the MB limit, and so reads
// "1024.0 KB". The last case is 5 MB plus half of one, 5.50 MB.
TEST(WorkspaceBackupDialogSizes, BytesReadAsTheyGrow)
{
    struct Case {
        qint64 bytes;
        QString text;
    };
    const Case cases[] = {{0, u"0 B"_s},           {1023, u"1023 B"_s},        {1024, u"1.0 KB"_s},
                          {1048575, u"1024.0 KB"_s}, {1048576, u"1.00 MB"_s}, {5 * 1048576 + 524288, u"5.50 MB"_s}};
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceBackupDialog::_formatBytes(c.bytes), c.text) << c.bytes;
}

namespace {

class BackupDialogTest : public brand_testing::BrandScreenTest {
protected:
    void TearDown() override
    {
        // The id is empty if the test never called makeWorkspace(), and then there is no link to
        // remove.
        if (workspaceId.size())
            LocalFolderService::unlinkFolder(workspaceId);
        BrandScreenTest::TearDown();
    }
    // Opens the dialog over the window and waits until its archive is built.
    WorkspaceBackupDialog *open(const Workspace &workspace)
    {
        // Each call gets a new flag, so an earlier dialog can't mark this one as closed. The
        // coroutine holds its own share, which keeps its write valid even if the fixture has moved
        // on.
        done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes all it needs as parameters, which are copied into
        // the coroutine frame. Captures would live in the temporary lambda, which is destroyed at
        // the end of this statement while the coroutine is still suspended.
        [](QWidget *root, Workspace workspace, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await WorkspaceBackupDialog::show(root, workspace);
            *done = true;
        }(root, workspace, done);
        EXPECT_TRUE(waitUntil([this] {
            auto *d = WorkspaceBackupDialog::current(root);
            return d && !d->isLoading();
        }));
        pump(20);   // widgets added to a shown layout appear from the event loop
        return WorkspaceBackupDialog::current(root);
    }
    // Names the visible buttons whose object name ends in "Button". The close control is called
    // backupClose and so isn't counted. Tests compare the order as well as the names.
    QStringList wayOuts() const
    {
        QStringList names;
        auto *dialog = WorkspaceBackupDialog::current(root);
        for (QPushButton *b : findAll<QPushButton>(dialog))
            if (b->objectName().endsWith(u"Button"_s) && isShown(b))
                names << b->objectName();
        return names;
    }
    // Also false before open() has been called, when there is no flag yet.
    bool closedDialog() const { return done && *done; }
    Workspace makeWorkspace()
    {
        workspaceId = createWorkspace(u"Sunrise Studio"_s);
        return fetch(workspaceId);
    }

    QString workspaceId;
    std::shared_ptr<bool> done;
    // Removed from disk with its contents when the fixture is destroyed, which is after TearDown()
    // has dropped the link.
    QTemporaryDir folder;
};

} // namespace

TEST_F(BackupDialogTest, WithoutFolderOrDriveOnlyDownloadAndOnlyAWrittenFileIsExported)
{
    const Workspace workspace = makeWorkspace();
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
    EXPECT_TRUE(dialog->backup()->failedParts.isEmpty());
    EXPECT_FALSE(shown(dialog, u"failedParts"_s));

    // A cancelled save dialog wrote nothing: no success, and the dialog stays.
    facilities.fileSelector->saveAnswer = std::nullopt;
    ASSERT_TRUE(clickShown(dialog, u"downloadButton"_s));
    // Both conditions are needed: isBusy() alone could still be false before the click has been
    // acted on, and a recorded request alone doesn't mean that the dialog has dealt with the
    // answer.
    ASSERT_TRUE(waitUntil([&] { return !facilities.fileSelector->requests.isEmpty() && !dialog->isBusy(); }));
    EXPECT_EQ(facilities.fileSelector->requests.last().title, u"Save export file"_s);
    EXPECT_FALSE(closedDialog());
    EXPECT_NE(snackText(root), u"Backup file exported successfully."_s);

    const QString target = QDir(folder.path()).filePath(u"backup.zip"_s);
    facilities.fileSelector->saveAnswer = target;
    ASSERT_TRUE(clickShown(dialog, u"downloadButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closedDialog(); }));
    EXPECT_EQ(snackText(root), u"Backup file exported successfully."_s);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // A zip archive with entries begins with the letters PK, so this shows that an archive was
    // written and not just an empty file.
    EXPECT_TRUE(written.readAll().startsWith("PK"));
}

TEST_F(BackupDialogTest, FolderAndDriveOfferThreeWaysAndTheFolderKeepsEarlierFiles)
{
    const Workspace workspace = makeWorkspace();
    // The folder link and the Drive connection are both made before open(), because the dialog is
    // expected to offer their buttons as soon as it has loaded.
    LocalFolderService::setLinkedFolder(workspaceId, folder.path());
    backend::ConnectorStore(backend.server().database())
        .connect(workspaceId, u"gdrive"_s, owner.uid, QJsonObject{{u"folder_path"_s, u"/Backups"_s}}, u"2030-01-01T00:00:00Z"_s);
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->backup()) << dialog->error().value_or(QString()).toStdString();
    EXPECT_EQ(wayOuts(), (QStringList{u"syncDriveButton"_s, u"saveToFolderButton"_s, u"saveAsButton"_s}));
    const QString fileName = dialog->backup()->fileName;
    // Takes the very name the backup is about to use, which forces a clash in the linked folder.
    QFile earlier(QDir(folder.path()).filePath(fileName));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("older");
    earlier.close();

    ASSERT_TRUE(clickShown(dialog, u"saveToFolderButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closedDialog(); }));
    EXPECT_EQ(snackText(root), u"Backup saved to linked folder: "_s + fileName);
    // Two files mean that the backup went in under another name. The content check below shows
    // that the earlier file was not overwritten.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("older"));
}

TEST_F(BackupDialogTest, AFolderThatIsGoneIsSaidSo)
{
    const Workspace workspace = makeWorkspace();
    // The folder is created, linked and then deleted, so the link still names a path that no
    // longer exists. The dialog must then offer the plain download, as if nothing were linked, and
    // show the note.
    const QString gone = QDir(folder.path()).filePath(u"removed"_s);
    QDir().mkpath(gone);
    LocalFolderService::setLinkedFolder(workspaceId, gone);
    QDir(gone).removeRecursively();
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
    EXPECT_TRUE(shown(dialog, u"folderMissing"_s));
}

TEST_F(BackupDialogTest, PartsThatCouldNotBeReadAreNamed)
{
    const Workspace workspace = makeWorkspace();
    // Nothing listens on the discard port: every read fails, and the Drive status with them.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:9"_s);
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    // Failed reads don't count as an error of the dialog: error() stays empty, a backup is still
    // built, and the parts that are lacking are listed in failedParts and named in the note.
    ASSERT_FALSE(dialog->error()) << dialog->error()->toStdString();
    ASSERT_TRUE(dialog->backup());
    EXPECT_FALSE(dialog->backup()->failedParts.isEmpty()) << dialog->backup()->failedParts.join(u',').toStdString();
    auto *note = shown<QLabel>(dialog, u"failedParts"_s);
    ASSERT_TRUE(note);
    for (const QString &part : {u"workspace settings"_s, u"posts and drafts"_s, u"brand deals"_s})
        EXPECT_TRUE(note->text().contains(part)) << part.toStdString();
    EXPECT_FALSE(dialog->driveConnected());
    EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
    // Closing without a download must also let show() return.
    ASSERT_TRUE(clickShown(dialog, u"backupClose"_s));
    EXPECT_TRUE(waitUntil([&] { return closedDialog(); }));
}
