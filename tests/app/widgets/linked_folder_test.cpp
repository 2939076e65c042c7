/*
 * Exercises the linked-folder service, its browser dialog and the browse and save buttons on a
 * real temporary folder. Files get chosen modification times, and a last-checked time stored in
 * the preferences for each workspace decides which of them count as new. Loading the browser moves
 * that time forward, so tests set it back before adding a file that should be new. Widgets find
 * their folder and files in tasks: tests run loaded() or checked() to the end first, and wait in
 * the event loop for what a click sets off.
 */
#include "Components/linked_folder_browser.h"
#include "Components/linked_folder_buttons.h"
#include "Services/State/local_folder_service.h"
#include "Services/State/workspace_context_service.h"
#include "Services/Storage/preferences.h"
#include "UI/Feedback/tint_badge.h"
#include "UI/Feedback/v_snack_bar.h"
#include "app/services/services_fixture.h"
#include "engine/engine.h"
#include "support/fake_facilities.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kWs = u"ws-1"_s;

class LinkedFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_TRUE(folder.isValid());
        fakes = installFakeFacilities();
        WorkspaceContextService::instance().resetForTesting();
        // Linking also records a look, so files stamped earlier are not new until a test moves the
        // last-checked time back.
        LocalFolderService::instance().setLinkedFolder(kWs, folder.path());
    }
    void TearDown() override
    {
        // The widgets go first, so they are destroyed before the workspace service and the engine
        // are reset.
        window.reset();
        WorkspaceContextService::instance().resetForTesting();
        engine::Engine::instance().reset();
    }

    // Writes a file and sets its modification time to `age` before now.
    QString addFile(const QString &name, qint64 ageMs, const QByteArray &bytes = "x")
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.flush();   // a write flushed at close would stamp the file with the current time
        // The file must still be open for its time to be set. An age of 3'600'000 ms stamps it one
        // hour back.
        file.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime);
        file.close();
        // Absolute, so that tests can compare it directly with the paths from getFiles and the
        // browser.
        return QFileInfo(path).absoluteFilePath();
    }

    QStringList namesInFolder() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    // Searches the top-level windows first and then all widgets, so the dialog is found whether it
    // is a window of its own or sits inside another one. Hidden browsers are skipped, and null
    // means none is open yet, which lets waitUntil poll this.
    LinkedFolderBrowser *openBrowser() const
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<LinkedFolderBrowser *>(w); b && b->isVisible())
                return b;
        }
        for (QWidget *w : QApplication::allWidgets()) {
            if (auto *b = qobject_cast<LinkedFolderBrowser *>(w); b && b->isVisible())
                return b;
        }
        return nullptr;
    }

    // Builds a fresh window with an empty layout. The fixture owns it, and a second call would
    // destroy the previous window with its children.
    QWidget *host()
    {
        window = std::make_unique<QWidget>();
        window->resize(700, 600);
        new QVBoxLayout(window.get());
        return window.get();
    }

    ScopedPreferencesFile preferences;
    QTemporaryDir folder;
    FakeFacilities fakes;
    std::unique_ptr<QWidget> window;
};

TEST(LocalFolderNames, ReducedToASafeBaseName)
{
    // An empty optional means that no usable name is left. Both kinds of slash cut the path, so
    // "folder/" leaves nothing after its last slash. Each forbidden character becomes one
    // underscore: in "a<b>:c|d?.png" the neighbours ">" and ":" give the double one in
    // "a_b__c_d_.png".
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"caption.txt"_s, u"caption.txt"_s},
        {u"../../etc/passwd"_s, u"passwd"_s},
        {u"..\\..\\Windows\\win.ini"_s, u"win.ini"_s},
        {u"/abs/path/report.md"_s, u"report.md"_s},
        {u"a<b>:c|d?.png"_s, u"a_b__c_d_.png"_s},
        {u"line\nbreak.txt"_s, u"line_break.txt"_s},
        {u"Résumé 🎬.txt"_s, u"Résumé 🎬.txt"_s},
        {u".."_s, std::nullopt},
        {u"folder/"_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(LocalFolderService::safeFileName(input), expected) << input.toStdString();
}

TEST_F(LinkedFolderTest, ExportsNeverOverwriteAndStayInsideTheFolder)
{
    const auto first = runTask(LocalFolderService::exportText(u"héllo"_s, u"post.txt"_s, kWs));
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).fileName(), u"post.txt"_s);
    const auto second = runTask(LocalFolderService::exportText(u"second"_s, u"post.txt"_s, kWs));
    const auto third = runTask(LocalFolderService::exportText(u"third"_s, u"post.txt"_s, kWs));
    ASSERT_TRUE(second && third);
    EXPECT_NE(*second, *first);
    EXPECT_NE(*third, *second);
    // The suffix goes between the base name and the extension, so the file keeps its type.
    EXPECT_TRUE(QFileInfo(*second).fileName().startsWith(u"post_"_s));
    EXPECT_TRUE(QFileInfo(*second).fileName().endsWith(u".txt"_s));
    // Reading the first file back shows that the later exports left it alone and that the text was
    // written as UTF-8.
    QFile kept(*first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), u"héllo"_s);
    // Three files prove that all three names differ; the comparisons above leave out the third
    // against the first.
    EXPECT_EQ(namesInFolder().size(), 3);

    // Without an extension the suffix goes at the end.
    runTask(LocalFolderService::exportFile("a", u"README"_s, kWs));
    // The export before this one only occupies the name, so this one has to take a suffix.
    const auto plain = runTask(LocalFolderService::exportFile("b", u"README"_s, kWs));
    EXPECT_TRUE(QFileInfo(*plain).fileName().startsWith(u"README_"_s));

    // A path in the name lands in the folder under its base name; nothing leaves the folder.
    const auto escaped = runTask(LocalFolderService::exportFile("c", u"../../outside.txt"_s, kWs));
    ASSERT_TRUE(escaped);
    // The temporary path may run through a symbolic link, so the expected side is resolved before
    // comparing.
    EXPECT_EQ(QFileInfo(*escaped).absolutePath(), QFileInfo(folder.path()).canonicalFilePath());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder.path()).filePath(u"../../outside.txt"_s)));
    // A name with nothing usable in it is an error, unlike the missing folders below, which give
    // an empty result.
    EXPECT_EQ(errorOf(LocalFolderService::exportFile("d", u".."_s, kWs)), "Invalid file name: ..");

    // No folder linked, or a folder that is gone: nothing written, no error.
    EXPECT_FALSE(runTask(LocalFolderService::exportText(u"x"_s, u"a.txt"_s, u"other"_s)));
    LocalFolderService::instance().setLinkedFolder(u"gone"_s, folder.filePath(u"missing"_s));
    EXPECT_FALSE(runTask(LocalFolderService::exportText(u"x"_s, u"a.txt"_s, u"gone"_s)));
}

TEST_F(LinkedFolderTest, ListsFilesNewestFirstFilteredAndCountsNewOnes)
{
    // The ages are one hour, ten minutes and one second, so newest first means fresh, mid, old.
    // The upper-case extension must still match the "png" filter, and neither the subfolder nor
    // the file inside it may be listed.
    const QString old = addFile(u"old.PNG"_s, 3'600'000);
    const QString mid = addFile(u"mid.mp4"_s, 600'000);
    const QString fresh = addFile(u"fresh.jpg"_s, 1000);
    QDir(folder.path()).mkdir(u"sub"_s);
    QFile inner(QDir(folder.path()).filePath(u"sub/inner.png"_s));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.close();

    EXPECT_EQ(runTask(LocalFolderService::getFiles(kWs)), (QStringList{fresh, mid, old}));
    EXPECT_EQ(runTask(LocalFolderService::getFiles(kWs, QStringList{u"png"_s, u"jpg"_s})), (QStringList{fresh, old}));
    EXPECT_TRUE(runTask(LocalFolderService::getFiles(u"unlinked"_s)).isEmpty());

    // Never checked (linking records a look, so drop it): the count is 0 and the check is recorded.
    Preferences::instance().remove(LocalFolderService::lastCheckedKeyPrefix + kWs);
    EXPECT_FALSE(runTask(LocalFolderService::getLastChecked(kWs)));
    // The order matters: this first count records the check that the next line expects to find.
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs)), 0);
    EXPECT_TRUE(runTask(LocalFolderService::getLastChecked(kWs)));
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kWs,
                                     QDateTime::currentMSecsSinceEpoch() - 1'200'000);
    // The last check is set 20 minutes back, so mid (10 minutes) and fresh (1 second) are new and
    // old (60 minutes) is not. The count does not move the recorded time, otherwise the mp4 count
    // that follows would be 0 instead of 1.
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs)), 2);
    EXPECT_EQ(runTask(LocalFolderService::getNewFilesCount(kWs, QStringList{u"mp4"_s})), 1);
}

TEST_F(LinkedFolderTest, BrowserMarksFilesThatArrivedSinceTheLastLook)
{
    addFile(u"a.png"_s, 3'600'000);
    {
        LinkedFolderBrowser first(kWs);
        runTask(first.loaded());
        EXPECT_FALSE(first.isLoading());
        EXPECT_EQ(first.files().size(), 1);
        EXPECT_TRUE(first.newPaths().isEmpty());   // never looked at before
        EXPECT_EQ(first.folderPath(), folder.path());
        // The dialog is never shown here, so isVisible would be false in any case; isVisibleTo
        // tells whether the badge would appear along with it.
        EXPECT_FALSE(findByObjectName<QWidget>(&first, u"newBadge"_s)->isVisibleTo(&first));
    }
    // The last look was a few seconds ago; a file arrives after it.
    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kWs,
                                     QDateTime::currentMSecsSinceEpoch() - 5000);
    // One second old falls after the look five seconds ago, while a.png is an hour old, so exactly
    // one file is new.
    const QString arrived = addFile(u"b.png"_s, 1000);
    {
        LinkedFolderBrowser second(kWs);
        runTask(second.loaded());
        EXPECT_EQ(second.files().front(), arrived);
        EXPECT_EQ(second.newPaths(), QSet<QString>{arrived});
        EXPECT_TRUE(findByObjectName<QWidget>(&second, u"newBadge"_s)->isVisibleTo(&second));
        EXPECT_EQ(findByObjectName<TintBadge>(&second, u"newBadge"_s)->text(), u"1 NEW"_s);
        // The list holds two files, so a count of one shows that the tag is set per file and not
        // on the whole list.
        int tags = 0;
        for (QWidget *w : findAll<QWidget>(&second))
            tags += w->objectName() == u"newTag"_s;
        EXPECT_EQ(tags, 1);
    }
    {
        // Loading the second browser recorded a new look, so b.png is no longer new.
        LinkedFolderBrowser third(kWs);
        runTask(third.loaded());
        EXPECT_TRUE(third.newPaths().isEmpty());
    }
}

TEST_F(LinkedFolderTest, BrowserWithoutFolderShowsTheEmptyText)
{
    // A workspace without a folder still loads to the end: it has no path and no files, and the
    // control for opening the folder stays hidden.
    LinkedFolderBrowser browser(u"unlinked"_s);
    runTask(browser.loaded());
    EXPECT_FALSE(browser.folderPath());
    EXPECT_TRUE(browser.files().isEmpty());
    EXPECT_FALSE(findByObjectName<QWidget>(&browser, u"openFolder"_s)->isVisibleTo(&browser));
    EXPECT_TRUE(findLabel(&browser, u"No matching files found in this folder."_s));
}

TEST_F(LinkedFolderTest, MultipleModeReturnsFilesInTickOrderSingleModeClosesAtOnce)
{
    // b is newer and would come first in the listing, so the expected order a, b can only come
    // from the ticking.
    const QString a = addFile(u"a.png"_s, 3000);
    const QString b = addFile(u"b.png"_s, 2000);
    {
        LinkedFolderBrowser browser(kWs, true);
        runTask(browser.loaded());
        auto *select = findButton(&browser, u"Select"_s);
        ASSERT_TRUE(select);
        EXPECT_FALSE(select->isEnabled());
        // The selection goes from b to b, a; unticking b leaves a, and ticking it again gives a,
        // b.
        browser.tapFile(b);
        browser.tapFile(a);
        EXPECT_TRUE(select->isEnabled());
        browser.tapFile(b);   // unticked
        browser.tapFile(b);   // ticked again, now last
        select->click();
        EXPECT_EQ(browser.pickedFiles(), (QStringList{a, b}));
        EXPECT_EQ(browser.result(), QDialog::Accepted);
    }
    {
        // In single mode the tap itself is the choice, so there is neither a Select button nor a
        // check box.
        LinkedFolderBrowser browser(kWs, false);
        runTask(browser.loaded());
        EXPECT_FALSE(findButton(&browser, u"Select"_s));
        EXPECT_TRUE(findAll<QCheckBox>(&browser).isEmpty());
        browser.tapFile(a);
        EXPECT_EQ(browser.pickedFiles(), QStringList{a});
    }
    {
        LinkedFolderBrowser browser(kWs, false);
        runTask(browser.loaded());
        findButton(&browser, u"Cancel"_s)->click();
        // Cancelling gives an empty optional, not an empty list, so the caller can tell that
        // nothing was chosen.
        EXPECT_FALSE(browser.pickedFiles());
        EXPECT_EQ(browser.result(), QDialog::Rejected);
    }
}

TEST_F(LinkedFolderTest, BrowseButtonCountsNewFilesAndHandsOverThePick)
{
    auto *root = host();
    auto *hidden = new LinkedFolderButton(u"unlinked"_s, std::nullopt, {}, true);
    root->layout()->addWidget(hidden);
    QByteArray gotBytes;
    QString gotName;
    auto *button = new LinkedFolderButton(kWs, QStringList{u"png"_s}, [&](QByteArray bytes, QString name) {
        gotBytes = bytes;
        gotName = name;
    }, true);
    root->layout()->addWidget(button);
    // A child counts as visible only inside a shown window, so the window is shown before the two
    // buttons are compared.
    root->show();
    runTask(hidden->checked());
    runTask(button->checked());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->newFileCount(), 0);
    EXPECT_EQ(button->button()->toolTip(), u"Browse Linked Folder"_s);

    Preferences::instance().setValue(LocalFolderService::lastCheckedKeyPrefix + kWs,
                                     QDateTime::currentMSecsSinceEpoch() - 5000);
    const QString picture = addFile(u"shot.png"_s, 1000, "PNGDATA");
    // The first button counted before the file arrived; a new one runs its own check and sees it.
    auto *again = new LinkedFolderButton(kWs, QStringList{u"png"_s}, {}, true);
    root->layout()->addWidget(again);
    runTask(again->checked());
    EXPECT_EQ(again->newFileCount(), 1);
    EXPECT_EQ(again->button()->toolTip(), u"Browse Linked Folder (1 new)"_s);

    button->button()->click();
    // The dialog appears only once the event loop has run after the click, so it is awaited before
    // use.
    ASSERT_TRUE(waitUntil([&] { return openBrowser() != nullptr; }));
    openBrowser()->tapFile(picture);
    // The callback sets the name last, so a name that is no longer empty means the bytes have
    // arrived as well.
    ASSERT_TRUE(waitUntil([&] { return !gotName.isEmpty(); }));
    EXPECT_EQ(gotName, u"shot.png"_s);
    EXPECT_EQ(gotBytes, QByteArray("PNGDATA"));
    EXPECT_EQ(button->newFileCount(), 0);   // the browser's look refreshed the count
}

TEST_F(LinkedFolderTest, APickAfterTheButtonClosedReachesNobody)
{
    const QString picture = addFile(u"shot.png"_s, 1000);
    auto *root = host();
    bool called = false;
    auto *button = new LinkedFolderButton(kWs, std::nullopt, [&](QByteArray, QString) { called = true; });
    root->layout()->addWidget(button);
    root->show();
    runTask(button->checked());
    button->button()->click();
    ASSERT_TRUE(waitUntil([&] { return openBrowser() != nullptr; }));
    // The dialog has to outlive the button: it is tapped after the button is deleted, and the
    // callback must then stay silent.
    LinkedFolderBrowser *browser = openBrowser();
    delete button;
    browser->tapFile(picture);
    // Two rounds, so that an event posted while the first one runs also gets its turn before the
    // check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(LinkedFolderTest, SaveButtonWritesBesideEarlierResultsAndReportsFailures)
{
    auto *root = host();
    // Content is given either as bytes or as text, with the other left empty. No workspace is
    // named, so the button looks for the active one.
    auto *nobody = new SaveToLinkedFolderButton(std::nullopt, u"text"_s, u"a.txt"_s);
    root->layout()->addWidget(nobody);
    runTask(nobody->checked());
    EXPECT_FALSE(nobody->hasFolder());   // no active workspace

    Workspace ws;
    ws.id = kWs;
    // The workspace must be active before the next button runs its check, as that is where it gets
    // its id and folder.
    runTask(WorkspaceContextService::instance().setActive(ws));
    auto *save = new SaveToLinkedFolderButton(std::nullopt, u"Caption ✨"_s, u"caption.txt"_s);
    root->layout()->addWidget(save);
    root->show();
    runTask(save->checked());
    ASSERT_TRUE(save->hasFolder());
    EXPECT_EQ(save->workspaceId(), kWs);
    EXPECT_EQ(save->button()->toolTip(), u"Save to Linked Folder"_s);

    save->button()->click();
    // Waits for both the end of the export and its message, since the message is read next.
    ASSERT_TRUE(waitUntil([&] { return !save->isExporting() && currentVSnackBar(save); }));
    EXPECT_EQ(currentVSnackBar(save)->message(), u"Saved caption.txt to linked folder"_s);
    save->button()->click();
    // Counts files instead of watching the message, because the one from the first export may
    // still be showing.
    ASSERT_TRUE(waitUntil([&] { return namesInFolder().size() == 2; }));
    const QStringList names = namesInFolder();
    EXPECT_TRUE(names.contains(u"caption.txt"_s));
    QString second;
    // The suffix is not known in advance, so the second file is found as the one that does not
    // bear the original name.
    for (const QString &n : names)
        if (n != u"caption.txt"_s)
            second = n;
    EXPECT_TRUE(second.startsWith(u"caption_"_s) && second.endsWith(u".txt"_s)) << second.toStdString();
    // The message must contain the second name; one left over from the first export names only
    // caption.txt.
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(save) && currentVSnackBar(save)->message().contains(second); }));
    // The action asks to open the folder, not the saved file. The fake launcher records the
    // address, which is compared with the folder's own.
    currentVSnackBar(save)->triggerAction();
    ASSERT_EQ(fakes.urlLauncher->launched.size(), 1);
    EXPECT_EQ(fakes.urlLauncher->launched.front(), QUrl::fromLocalFile(folder.path()));

    // Two dots leave no usable file name, so the export fails. The button puts "Failed to export:
    // " before the service's message and leaves its exporting state.
    auto *bad = new SaveToLinkedFolderButton(QByteArray("x"), std::nullopt, u".."_s);
    root->layout()->addWidget(bad);
    runTask(bad->checked());
    bad->button()->click();
    ASSERT_TRUE(waitUntil([&] { return currentVSnackBar(bad) && currentVSnackBar(bad)->message().startsWith(u"Failed"_s); }));
    EXPECT_EQ(currentVSnackBar(bad)->message(), u"Failed to export: Invalid file name: .."_s);
    EXPECT_FALSE(bad->isExporting());
}

} // namespace
