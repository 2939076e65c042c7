/*
 * Checks how the linked folder browser and buttons find, list and count files, using a real
 * temporary folder. A workspace id leads to a folder through LocalFolderService, and files are
 * judged new by comparing their modification times with the stored time of the last look. The
 * widgets do this work asynchronously, so a test runs loaded() or checked() to its end before
 * reading results. The services are singletons, which is why the fixture resets state around each
 * test.
 */
#include "Components/linked_folder_browser.h"
#include "Components/linked_folder_buttons.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "app/services/services_fixture.h"
#include "engine/engine.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kLinkedFolderWs = u"ws-kit"_s;

class LinkedFolderStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a folder
        // that was not created.
        ASSERT_TRUE(folder.isValid());
        fakes = installFakeFacilities();
        // Reset before and after, so that a workspace made active by one test is not seen by
        // another.
        WorkspaceContextService::instance().resetForTesting();
    }
    void TearDown() override
    {
        WorkspaceContextService::instance().resetForTesting();
        engine::Engine::instance().reset();
    }
    // The age is subtracted from the present, so a negative one dates the file in the future. The
    // absolute path is returned so that it can be compared with the paths a browser reports.
    QString addFile(const QString &dirPath, const QString &name, qint64 ageMs)
    {
        const QString path = QDir(dirPath).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Written out first, so that closing does not stamp the file with the present time.
        file.flush();
        // Qt sets a file time only on an open file, so this has to come before close().
        file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime);
        file.close();
        return QFileInfo(path).absoluteFilePath();
    }
    static std::optional<QDateTime> lastChecked(const QString &id)
    {
        // Blocks until the task is done; the result is empty when no look was ever recorded for
        // the id.
        return runTask(LocalFolderService::getLastChecked(id));
    }

    ScopedPreferencesFile preferences;
    QTemporaryDir folder;
    FakeFacilities fakes;
};

TEST_F(LinkedFolderStateTest, BrowserStartsLoadingAndEndsWithoutFolderRecordingNoLook)
{
    LinkedFolderBrowser browser(u"unlinked"_s);
    // Read straight after construction, before the load has been run to its end.
    EXPECT_TRUE(browser.files().isEmpty());
    EXPECT_TRUE(browser.selection().isEmpty());
    runTask(browser.loaded());
    EXPECT_FALSE(browser.isLoading());
    EXPECT_FALSE(browser.folderPath());
    EXPECT_TRUE(browser.files().isEmpty());
    EXPECT_TRUE(browser.newPaths().isEmpty());
    EXPECT_FALSE(lastChecked(u"unlinked"_s));
}

TEST_F(LinkedFolderStateTest, FirstLookMarksNothingNewAndTheNextLookOnlyWhatChanged)
{
    LocalFolderService::instance().setLinkedFolder(kLinkedFolderWs, folder.path());
    addFile(folder.path(), u"old.png"_s, 60'000);
    addFile(folder.path(), u"notes.txt"_s, 30'000);
    {
        LinkedFolderBrowser first(kLinkedFolderWs, false, QStringList{u"png"_s});
        runTask(first.loaded());
        EXPECT_EQ(first.files().size(), 1);   // filtered by extension
        // Without an earlier look there is nothing to compare with, so even files created a moment
        // ago are not new.
        EXPECT_TRUE(first.newPaths().isEmpty());
        EXPECT_TRUE(lastChecked(kLinkedFolderWs));
    }
    {
        LinkedFolderBrowser again(kLinkedFolderWs);
        runTask(again.loaded());
        EXPECT_EQ(again.files().size(), 2);
        // Both files are dated 30 and 60 seconds back, before the first look. That includes
        // notes.txt, which the first browser filtered out.
        EXPECT_TRUE(again.newPaths().isEmpty());
    }
    // A file written after the last look is new next time, and only that one.
    const QString fresh = addFile(folder.path(), u"fresh.png"_s, -5'000);
    // fresh.png is dated five seconds ahead, so it is later than the look just recorded by the
    // second browser without the test having to wait.
    LinkedFolderBrowser third(kLinkedFolderWs);
    runTask(third.loaded());
    EXPECT_EQ(third.newPaths(), QSet<QString>{fresh});
    EXPECT_EQ(third.files().front(), fresh);   // newest first
}

TEST_F(LinkedFolderStateTest, ABrowserClosedWhileLoadingIsLeftAlone)
{
    LocalFolderService::instance().setLinkedFolder(kLinkedFolderWs, folder.path());
    addFile(folder.path(), u"a.png"_s, 1000);
    // No runTask follows, so the widget is deleted without waiting for the load its constructor
    // started.
    auto *browser = new LinkedFolderBrowser(kLinkedFolderWs);
    delete browser;
    // The load finishes for nobody; nothing crashes and the look is still recorded.
    ASSERT_TRUE(waitUntil([&] { return lastChecked(kLinkedFolderWs).has_value(); }));
}

TEST_F(LinkedFolderStateTest, ButtonForAFolderDeletedOnDiskStaysHidden)
{
    {
        // The directory is removed from disk at the end of this block, while the link to it stays
        // in the service.
        QTemporaryDir gone;
        LocalFolderService::instance().setLinkedFolder(kLinkedFolderWs, gone.path());
    }
    LinkedFolderButton button(kLinkedFolderWs, std::nullopt, {});
    runTask(button.checked());
    EXPECT_FALSE(button.hasFolder());
    EXPECT_EQ(button.newFileCount(), 0);
    EXPECT_TRUE(button.isHidden());
}

TEST_F(LinkedFolderStateTest, ButtonCountsNewFilesOfItsExtensions)
{
    LocalFolderService::instance().setLinkedFolder(kLinkedFolderWs, folder.path());
    // Stores a last look of ten seconds ago directly. Then a.png, one second old, is new; b.mp4 is
    // as recent but has the wrong extension; c.png, a minute old, was there before. The count is
    // 1.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kLinkedFolderWs,
                                     QDateTime::currentMSecsSinceEpoch() - 10'000);
    addFile(folder.path(), u"a.png"_s, 1'000);
    addFile(folder.path(), u"b.mp4"_s, 1'000);
    addFile(folder.path(), u"c.png"_s, 60'000);
    LinkedFolderButton button(kLinkedFolderWs, QStringList{u"png"_s}, {});
    runTask(button.checked());
    EXPECT_TRUE(button.hasFolder());
    // A widget without a parent counts as hidden until it is shown, so this proves that the button
    // showed itself.
    EXPECT_FALSE(button.isHidden());
    EXPECT_EQ(button.newFileCount(), 1);
}

TEST_F(LinkedFolderStateTest, SaveButtonChecksOnceAgainstTheWorkspaceActiveWhenShown)
{
    LocalFolderService::instance().setLinkedFolder(kLinkedFolderWs, folder.path());
    // With no id given the button takes the active workspace, and after the reset there is none.
    SaveToLinkedFolderButton early(std::nullopt, u"text"_s, u"a.txt"_s);
    runTask(early.checked());
    EXPECT_FALSE(early.workspaceId());
    EXPECT_FALSE(early.hasFolder());

    Workspace ws;
    ws.id = kLinkedFolderWs;
    runTask(WorkspaceContextService::instance().setActive(ws));
    // Delivers queued notifications, so that a button reacting late to the change would be caught
    // by the next checks.
    QCoreApplication::processEvents();
    // Activating a linked workspace later on the same screen does not reveal it.
    EXPECT_FALSE(early.hasFolder());
    EXPECT_TRUE(early.isHidden());

    // A button built now does its own check and finds the workspace activated above.
    SaveToLinkedFolderButton later(std::nullopt, u"text"_s, u"a.txt"_s);
    runTask(later.checked());
    EXPECT_EQ(later.workspaceId(), kLinkedFolderWs);
    EXPECT_TRUE(later.hasFolder());
    EXPECT_FALSE(later.isExporting());
}

} // namespace
