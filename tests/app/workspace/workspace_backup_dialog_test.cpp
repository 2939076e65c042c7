#include "Workspace/Connections/workspace_backup_dialog.h"

#include "Services/State/local_folder_service.h"
#include "app/services/services_fixture.h"
#include "support/scripted_server.h"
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
        if (workspaceId.size())
            LocalFolderService::unlinkFolder(workspaceId);
        BrandScreenTest::TearDown();
    }
    // Opens the dialog over the window and waits until its archive is built.
    WorkspaceBackupDialog *open(const Workspace &workspace)
    {
        done = std::make_shared<bool>(false);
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
    QStringList wayOuts() const
    {
        QStringList names;
        auto *dialog = WorkspaceBackupDialog::current(root);
        for (QPushButton *b : findAll<QPushButton>(dialog))
            if (b->objectName().endsWith(u"Button"_s) && isShown(b))
                names << b->objectName();
        return names;
    }
    bool closedDialog() const { return done && *done; }
    Workspace makeWorkspace()
    {
        workspaceId = createWorkspace(u"Sunrise Studio"_s);
        return fetch(workspaceId);
    }

    QString workspaceId;
    std::shared_ptr<bool> done;
    QTemporaryDir folder;
};

} // namespace

TEST_F(BackupDialogTest, WithoutFolderOrDriveOnlyDownloadAndOnlyAWrittenFileIsExported)
{
    const Workspace workspace = makeWorkspace();
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
    EXPECT_FALSE(dialog->error());

    // A cancelled save dialog wrote nothing: no success, and the dialog stays.
    facilities.fileSelector->saveAnswer = std::nullopt;
    ASSERT_TRUE(clickShown(dialog, u"downloadButton"_s));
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
    EXPECT_TRUE(written.readAll().startsWith("PK"));
}

TEST_F(BackupDialogTest, FolderAndDriveOfferThreeWaysAndTheFolderKeepsEarlierFiles)
{
    const Workspace workspace = makeWorkspace();
    LocalFolderService::setLinkedFolder(workspaceId, folder.path());
    backend::ConnectorStore(backend.server().database())
        .connect(workspaceId, u"gdrive"_s, owner.uid, QJsonObject{{u"folder_path"_s, u"/Backups"_s}}, u"2030-01-01T00:00:00Z"_s);
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->backup()) << dialog->error().value_or(QString()).toStdString();
    EXPECT_EQ(wayOuts(), (QStringList{u"syncDriveButton"_s, u"saveToFolderButton"_s, u"saveAsButton"_s}));
    const QString fileName = dialog->backup()->fileName;
    QFile earlier(QDir(folder.path()).filePath(fileName));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("older");
    earlier.close();

    ASSERT_TRUE(clickShown(dialog, u"saveToFolderButton"_s));
    ASSERT_TRUE(waitUntil([&] { return closedDialog(); }));
    EXPECT_EQ(snackText(root), u"Backup saved to linked folder: "_s + fileName);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("older"));
}

TEST_F(BackupDialogTest, AFolderThatIsGoneIsSaidSo)
{
    const Workspace workspace = makeWorkspace();
    const QString gone = QDir(folder.path()).filePath(u"removed"_s);
    QDir().mkpath(gone);
    LocalFolderService::setLinkedFolder(workspaceId, gone);
    QDir(gone).removeRecursively();
    auto *dialog = open(workspace);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
    EXPECT_TRUE(shown(dialog, u"folderMissing"_s));
}

// A backend that is down, or one that answers with server errors, gives no archive to save: the
// dialog names what could not be read and offers Try Again, which makes it once the backend is back.
TEST_F(BackupDialogTest, PartsThatCouldNotBeReadAreNamedAndNothingIsOfferedToSave)
{
    const Workspace workspace = makeWorkspace();
    ScriptedServer failing;
    for (const char *path : {"/social-posts", "/projects", "/kb/documents", "/brand-deals"})
        failing.answer("GET", QString::fromLatin1(path), ScriptedAnswer::json(500, R"({"detail":"Store is offline"})"));
    struct Case {
        const char *name;
        QString baseUrl;
        QStringList named;
    };
    const Case cases[] = {
        {"refused", u"http://127.0.0.1:%1"_s.arg(closedPort()),
         {u"workspace settings"_s, u"posts and drafts"_s, u"projects"_s, u"brand deals"_s}},
        {"server errors", failing.baseUrl(), {u"workspace settings"_s, u"projects"_s, u"brand deals"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApiConfig::setBaseUrlForTesting(c.baseUrl);
        auto *dialog = open(workspace);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->error());
        EXPECT_FALSE(dialog->backup());
        for (const QString &part : c.named)
            EXPECT_TRUE(dialog->error()->contains(part)) << part.toStdString() << " in " << dialog->error()->toStdString();
        EXPECT_TRUE(wayOuts().isEmpty()) << wayOuts().join(u',').toStdString();
        EXPECT_TRUE(shown(dialog, u"tryAgain"_s));

        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        ASSERT_TRUE(clickShown(dialog, u"tryAgain"_s));
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading() && dialog->backup(); }))
            << dialog->error().value_or(QString()).toStdString();
        EXPECT_EQ(wayOuts(), QStringList{u"downloadButton"_s});
        ASSERT_TRUE(clickShown(dialog, u"backupClose"_s));
        EXPECT_TRUE(waitUntil([&] { return closedDialog(); }));
    }
}
