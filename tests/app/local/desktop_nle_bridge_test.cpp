/*
 * Checks how running video editors are detected, how repeated scans are scheduled, and how an edit
 * file is written and handed over to be opened. The bridge is one shared object, reset around each
 * fixture case, and its process source, file opener and scan interval can be swapped for test
 * versions. A scan reads the names on another thread and then publishes one status, which it
 * returns, stores for status() and signals. The last cases call plain functions in desktop_nle
 * with made-up input, so the Windows forms can be checked on another system.
 */
#include "Services/State/desktop_nle_bridge.h"
#include "support/task_runner.h"
#include "support/widget_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class DesktopNleBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { bridge().resetForTesting(); }
    void TearDown() override { bridge().resetForTesting(); }
    static DesktopNleBridge &bridge() { return DesktopNleBridge::instance(); }
    // A file that cannot be opened reads as an empty string. The cases compare with text that is
    // not empty, so a missing file still fails them.
    static QString readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// The whole name must match, without regard to case: systemd-resolved contains the word resolve
// and still does not count. An empty process list is a successful scan, so supported is true there
// too.
TEST_F(DesktopNleBridgeTest, ScanFindsResolveByExactProcessNameOnly)
{
    struct Case {
        const char *name;
        QStringList processes;
        bool resolve;
    };
    const Case cases[] = {
        {"nothing running", {}, false},
        {"resolve by command name", {u"bash"_s, u"resolve"_s}, true},
        {"mixed case", {u"Resolve"_s}, true},
        {"the name resolver daemon is not the editor", {u"systemd-resolved"_s, u"resolvconf"_s}, false},
    };
    for (const Case &c : cases) {
        // The reference to the loop variable is valid because runTask finishes the scan before the
        // loop moves on.
        bridge().setProcessSourceForTesting([&] { return c.processes; });
        const DesktopNleStatus status = runTask(bridge().scanRunningEditors());
        EXPECT_TRUE(status.supported) << c.name;
        EXPECT_EQ(status.resolveRunning, c.resolve) << c.name;
        // Adobe's editors and Final Cut do not exist here.
        EXPECT_FALSE(status.premiereRunning || status.afterEffectsRunning || status.finalCutRunning) << c.name;
        EXPECT_FALSE(status.premiereExtensionInstalled) << c.name;
        EXPECT_FALSE(status.aerenderPath) << c.name;
        // The status returned by the scan is also the one kept for later readers.
        EXPECT_EQ(bridge().status(), status) << c.name;
    }
}

// Two scans give two signals, the failed one included. Its exception does not reach the caller,
// and its status replaces the earlier one, so resolve no longer shows as running.
TEST_F(DesktopNleBridgeTest, StatusStartsUnsupportedAndEveryScanIsAnnounced)
{
    EXPECT_EQ(bridge().status(), DesktopNleStatus{});
    QList<DesktopNleStatus> heard;
    // The handler writes to a local list while the bridge lives on after the case, so the
    // connection is cut by hand before that list goes away.
    const auto connection = QObject::connect(&bridge(), &DesktopNleBridge::statusChanged,
                                             [&](const DesktopNleStatus &status) { heard << status; });
    bridge().setProcessSourceForTesting([] { return QStringList{u"resolve"_s}; });
    runTask(bridge().scanRunningEditors());
    // A failing process read still gives a supported status with nothing running.
    bridge().setProcessSourceForTesting([]() -> QStringList { throw std::runtime_error("no /proc"); });
    const DesktopNleStatus failed = runTask(bridge().scanRunningEditors());
    QObject::disconnect(connection);
    // Guards the two index accesses below, which would run past the end if a signal were missing.
    ASSERT_EQ(heard.size(), 2);
    EXPECT_TRUE(heard[0].resolveRunning);
    EXPECT_TRUE(failed.supported);
    EXPECT_FALSE(failed.resolveRunning);
    EXPECT_EQ(heard[1], failed);
}

// The semaphore holds the first read open for as long as the case needs, so the state in the
// middle of a scan can be examined without relying on timing.
TEST_F(DesktopNleBridgeTest, AScanReadsOffTheGuiThreadAndAnotherWaitsForNone)
{
    // A process list that stalls, as /proc does on a busy process.
    std::binary_semaphore release(0);
    // Written on the reading thread and polled from the GUI thread, hence atomic.
    std::atomic<QThread *> readOn = nullptr;
    bridge().setProcessSourceForTesting([&] {
        readOn = QThread::currentThread();
        release.acquire();
        return QStringList{u"resolve"_s};
    });
    // A QCoro task starts at the call, not when it is awaited, so the read gets under way while
    // the handle is merely kept here.
    QCoro::Task<DesktopNleStatus> first = bridge().scanRunningEditors();
    // The GUI thread is free while the names are read: its timers run and a second scan answers
    // at once with the status it has.
    bool ticked = false;
    QTimer::singleShot(0, [&] { ticked = true; });
    // Both conditions are needed: the tick shows that the event loop still turns, and the thread
    // pointer shows that the read has begun and is now stalled.
    EXPECT_TRUE(waitUntil([&] { return ticked && readOn.load() != nullptr; }));
    EXPECT_NE(readOn.load(), QThread::currentThread());
    // No scan has finished yet, so the answer is the default status. Had this call waited for the
    // stalled read, it would hang, since the release comes only afterwards.
    EXPECT_EQ(runTask(bridge().scanRunningEditors()), DesktopNleStatus{});
    // One release lets exactly one acquire through, enough for the single read in progress.
    release.release();
    EXPECT_TRUE(runTask(std::move(first)).resolveRunning);
    EXPECT_TRUE(bridge().status().resolveRunning);
}

// The second initialize call must not add a timer, or the process list would be read twice per
// interval; the count of QTimer children shows that there is still one.
TEST_F(DesktopNleBridgeTest, InitializeScansAtOnceAndKeepsOneTimerWhenCalledTwice)
{
    // The source runs on another thread, so the counter must be atomic.
    std::atomic<int> scans = 0;
    bridge().setProcessSourceForTesting([&] {
        ++scans;
        return QStringList{};
    });
    // Set before initialize, so that the timer starts with the short interval and the waits below
    // end quickly.
    bridge().setScanIntervalForTesting(std::chrono::milliseconds(20));
    bridge().initialize();
    EXPECT_TRUE(waitUntil([&] { return scans >= 1; }));
    bridge().initialize();
    EXPECT_TRUE(waitUntil([&] { return scans >= 2; }));
    EXPECT_EQ(bridge().findChildren<QTimer *>().size(), 1);
    ASSERT_NE(bridge().scanTimerForTesting(), nullptr);
    EXPECT_TRUE(bridge().scanTimerForTesting()->isActive());
    EXPECT_EQ(bridge().scanTimerForTesting()->interval(), 20);
    // More scans than the two initialize calls could account for, so the timer itself must be
    // firing.
    EXPECT_TRUE(waitUntil([&] { return scans >= 4; }));
    EXPECT_TRUE(bridge().status().supported);
}

// Pausing stops the timer, and watching again both restarts it and scans straight away, so the
// status is not left stale for a whole interval. Repeating the current state does nothing.
TEST_F(DesktopNleBridgeTest, ScansPauseWhileNobodyWatchesAndResumeAtOnce)
{
    // The process list is read on a thread of its own.
    std::atomic<int> scans = 0;
    bridge().setProcessSourceForTesting([&] {
        ++scans;
        return QStringList{};
    });
    // Called before initialize, this creates no timer. It does not hold back the first scan
    // either: initialize still reads the list once below.
    bridge().setWatching(false);
    EXPECT_EQ(bridge().scanTimerForTesting(), nullptr) << "nothing before the scans start";
    // Only the scans the watching itself starts: the timer's own would come after an hour.
    bridge().setScanIntervalForTesting(std::chrono::hours(1));
    bridge().initialize();
    ASSERT_TRUE(waitUntil([&] { return scans == 1; }));
    bridge().setWatching(false);
    EXPECT_FALSE(bridge().scanTimerForTesting()->isActive());
    // Gives a stray scan time to show up; a check made at once would pass even if one were on its
    // way.
    pump(100);
    EXPECT_EQ(scans, 1);
    bridge().setWatching(true);
    EXPECT_TRUE(waitUntil([&] { return scans == 2; })) << "watching again scans at once";
    EXPECT_TRUE(bridge().scanTimerForTesting()->isActive());
    bridge().setWatching(true);
    // As above, the wait gives an unwanted scan the chance to raise the count.
    pump(60);
    EXPECT_EQ(scans, 2) << "already watching: no extra scan";
}

// Characters that do not suit a file name become underscores one by one. In "My Cut: v2" the
// space, the colon and the second space are replaced, which gives My_Cut__v2, and the extension
// follows after a dot.
TEST_F(DesktopNleBridgeTest, LaunchWritesASafelyNamedPrivateFileAndOpensIt)
{
    QList<QUrl> opened;
    // Records the address instead of opening it, so the case starts no program on the desktop.
    bridge().setFileOpenerForTesting([&](const QUrl &url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(runTask(bridge().launchInEditor(u"My Cut: v2"_s, u"TITLE: héllo"_s, u"edl"_s)));
    ASSERT_EQ(opened.size(), 1);
    const QString path = opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), u"My_Cut__v2.edl"_s);
    EXPECT_EQ(readFile(path), u"TITLE: héllo"_s);
    // The folder is the bridge's own, readable by this user only.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    // The mask picks out three permission bits, and an empty result means that none of them is
    // set.
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // The same name again replaces the earlier file; a path in the extension stays inside.
    EXPECT_TRUE(runTask(bridge().launchInEditor(u"My Cut: v2"_s, u"second"_s, u"edl"_s)));
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_EQ(readFile(path), u"second"_s);
    // Name and extension are cleaned separately. "../x" turns into ___x, and the seven dots and
    // slashes in "/../../etc" turn into seven underscores, so no separator is left to lead out of
    // the folder.
    EXPECT_TRUE(runTask(bridge().launchInEditor(u"../x"_s, u"y"_s, u"/../../etc"_s)));
    EXPECT_EQ(QFileInfo(opened[2].toLocalFile()).absolutePath(), folder.absoluteFilePath());
    EXPECT_EQ(QFileInfo(opened[2].toLocalFile()).fileName(), u"___x._______etc"_s);
}

// A refusal and an exception look the same to the caller: both come back as false.
TEST_F(DesktopNleBridgeTest, LaunchAnswersFalseWhenTheDesktopCannotOpenIt)
{
    bridge().setFileOpenerForTesting([](const QUrl &) { return false; });
    EXPECT_FALSE(runTask(bridge().launchInEditor(u"cut"_s, u"x"_s, u"fcpxml"_s)));
    bridge().setFileOpenerForTesting([](const QUrl &) -> bool { throw std::runtime_error("no desktop"); });
    EXPECT_FALSE(runTask(bridge().launchInEditor(u"cut"_s, u"x"_s, u"fcpxml"_s)));
}

// Left to the desktop, an edit file would open in whatever takes its type (a browser for XML):
// here it opens only in the editor it is made for, and is still written where the user is told.
TEST_F(DesktopNleBridgeTest, AnEditFileForAnEditorThatIsNotInstalledIsWrittenButNotOpened)
{
    // The folder does not exist until the first launch, so its path is empty before that.
    EXPECT_TRUE(bridge().editFolder().isEmpty());
    // No opener is set here, so the bridge's own check for an installed editor decides. False
    // means only that nothing was opened; the file is on disk all the same.
    EXPECT_FALSE(runTask(bridge().launchInEditor(u"cut"_s, u"<fcpxml/>"_s, u"fcpxml"_s)));
    ASSERT_FALSE(bridge().editFolder().isEmpty());
    EXPECT_EQ(readFile(QDir(bridge().editFolder()).filePath(u"cut.fcpxml"_s)), u"<fcpxml/>"_s);

    struct Case {
        const char *extension;
        bool atInstallPlace;
        QString onPath;
        bool installed;
    };
    // Only edl belongs to resolve, in either letter case, and one sign of the program is enough:
    // the fixed install path or a hit on the search path. The fcpxml and xml rows have both signs
    // and are still refused, because the extension is checked as well.
    const Case cases[] = {
        {"edl", true, {}, true},
        {"EDL", false, u"/usr/bin/resolve"_s, true},
        {"edl", false, {}, false},
        {"fcpxml", true, u"/usr/bin/resolve"_s, false},
        {"xml", true, u"/usr/bin/resolve"_s, false},
    };
    for (const auto &c : cases) {
        // True for this one path only, so a lookup at a different place would fail the first row.
        const auto exists = [&c](const QString &path) { return c.atInstallPlace && path == u"/opt/resolve/bin/resolve"_s; };
        EXPECT_EQ(desktop_nle::editorInstalledFor(QString::fromLatin1(c.extension), exists, c.onPath), c.installed)
            << c.extension;
    }
}

TEST_F(DesktopNleBridgeTest, PanelInstallIsRefusedHereWithoutWritingAnything)
{
    EXPECT_FALSE(bridge().getPremiereExtensionDir());
    const QJsonObject answer = runTask(bridge().installPremiereExtension());
    // The default of true means that an answer without the key fails too: the refusal has to be
    // stated.
    EXPECT_FALSE(answer.value(u"success"_s).toBool(true));
    EXPECT_TRUE(answer.value(u"message"_s).toString().contains(u"not available on this platform"_s));
    EXPECT_FALSE(answer.contains(u"path"_s));
}

// The flags come from the quoted program names, compared without regard to case. The exit code
// comes first: the last row names Resolve.exe, but the run ended with 1, so its output is ignored.
TEST(DesktopNleWindowsForms, TasklistOutputGivesTheThreeFlags)
{
    struct Case {
        const char *name;
        QString output;
        int exitCode;
        bool resolve, premiere, afterEffects;
    };
    // The second and third lines of the raw string start at the margin on purpose, since
    // indentation there would become part of the text being parsed.
    const Case cases[] = {
        {"all three", uR"("Resolve.exe","1","Console","1","900 K"
"Adobe Premiere Pro.exe","2","Console","1","1 K"
"AfterFX.exe","3","Console","1","1 K")"_s,
         0, true, true, true},
        {"upper case resolve", u"\"RESOLVE.EXE\",\"7\""_s, 0, true, false, false},
        {"none", u"\"explorer.exe\",\"4\""_s, 0, false, false, false},
        {"failed run", u"\"Resolve.exe\",\"1\""_s, 1, false, false, false},
    };
    for (const Case &c : cases) {
        const auto editors = desktop_nle::editorsFromTasklist(c.output, c.exitCode);
        EXPECT_EQ(editors.resolve, c.resolve) << c.name;
        EXPECT_EQ(editors.premiere, c.premiere) << c.name;
        EXPECT_EQ(editors.afterEffects, c.afterEffects) << c.name;
    }
}

// The candidates run from newest to oldest and the first one that exists wins, so 2026 is chosen
// when 2023 is there as well. Adding a year changes both the expected size and one of the ends.
TEST(DesktopNleWindowsForms, RendererIsTheNewestInstalledOne)
{
    const QString v2026 = u"C:\\Program Files\\Adobe\\Adobe After Effects 2026\\Support Files\\aerender.exe"_s;
    const QString v2023 = u"C:\\Program Files\\Adobe\\Adobe After Effects 2023\\Support Files\\aerender.exe"_s;
    ASSERT_EQ(desktop_nle::aerenderCandidates().size(), 4);
    EXPECT_EQ(desktop_nle::aerenderCandidates().front(), v2026);
    EXPECT_EQ(desktop_nle::aerenderCandidates().back(), v2023);
    // The callback takes the place of the file system, so the order of preference is tested
    // without any of these programs.
    EXPECT_EQ(desktop_nle::findAerender([&](const QString &p) { return p == v2023; }), v2023);
    EXPECT_EQ(desktop_nle::findAerender([&](const QString &p) { return p == v2023 || p == v2026; }), v2026);
    EXPECT_FALSE(desktop_nle::findAerender([](const QString &) { return false; }));
}

TEST(DesktopNleWindowsForms, PanelFolderAndFiles)
{
    // With no application data folder there is no panel folder either, rather than a path relative
    // to nowhere.
    EXPECT_FALSE(desktop_nle::panelFolderFromAppData({}));
    EXPECT_EQ(desktop_nle::panelFolderFromAppData(u"C:\\Users\\ann\\AppData\\Roaming"_s),
              u"C:\\Users\\ann\\AppData\\Roaming\\Adobe\\CEP\\extensions\\rivozozod_uvezivov"_s);

    const QString manifest = desktop_nle::panelManifestXml();
    // Checked at the very start because an XML declaration is valid only as the first thing in the
    // document.
    EXPECT_TRUE(manifest.startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s));
    // Looking for pieces leaves the rest of the text free to change. The last piece also fixes the
    // line break and the four spaces before ExtensionList.
    for (const QString &piece : {u"ExtensionBundleId=\"com.vantrelai.director\""_s,
                                 u"ExtensionBundleName=\"Vantrel AI Director Panel\""_s,
                                 u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""_s,
                                 u"<Extension Id=\"com.vantrelai.director.panel\" Version=\"1.0.0\" />"_s,
                                 u"<Host Name=\"PPRO\" Version=\"[14.0,99.9]\" />"_s,
                                 u"<Host Name=\"AEFT\" Version=\"[17.0,99.9]\" />"_s,
                                 u"<RequiredRuntime Name=\"CSXS\" Version=\"10.0\" />"_s,
                                 u"<MainPath>./index.html</MainPath>"_s, u"<ScriptPath>./jsx/Premiere.jsx</ScriptPath>"_s,
                                 u"<Menu>Vantrel AI Studio</Menu>"_s, u"<Height>650</Height>"_s, u"<Width>340</Width>"_s,
                                 u"\n    <ExtensionList>"_s})
        EXPECT_TRUE(manifest.contains(piece)) << piece.toStdString();

    const QString page = desktop_nle::panelIndexHtml();
    for (const QString &piece : {u"<html lang=\"en\">"_s, u"<title>Vantrel AI Director Panel</title>"_s,
                                 u"href=\"css/style.css\""_s, u"class=\"panel-container\""_s,
                                 u"Vantrel AI Studio Panel"_s,
                                 u"Ready to synchronize B-Roll timelines, cuts, and markers."_s, u"#aaa"_s})
        EXPECT_TRUE(page.contains(piece)) << piece.toStdString();
    EXPECT_FALSE(page.contains(u"<script"_s));
}

// The process folder is a parameter, so a temporary tree can take the place of /proc. Process 202
// is the important one: its comm says Main Thread, so resolve can only be found through the last
// path part of the program in cmdline.
TEST(DesktopNleLinuxForms, ProcessNamesComeFromCommAndProgramName)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    const auto write = [&](const QString &relative, const QByteArray &bytes) {
        // QFile does not create missing folders, so the folder for the process number is made
        // first.
        QDir(proc.path()).mkpath(QFileInfo(relative).path());
        QFile file(QDir(proc.path()).filePath(relative));
        // A fatal check returns only from this lambda, not from the test, and it requires a
        // function that returns void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"101/comm"_s, "bash\n");
    // The length is given because the arguments are separated by zero bytes, where a plain C
    // string would end. It counts 13 for the path, 1 zero, 2 for -l and 1 zero, which makes 17.
    write(u"101/cmdline"_s, QByteArray("/usr/bin/bash\0-l\0", 17));
    write(u"202/comm"_s, "Main Thread\n");
    write(u"202/cmdline"_s, QByteArray("/opt/resolve/bin/resolve\0", 25));
    write(u"self/comm"_s, "ignored\n");   // not a process number
    QDir(proc.path()).mkdir(u"303"_s);    // vanished while listing: nothing to read
    const QStringList names = desktop_nle::linuxProcessNames(proc.path());
    EXPECT_TRUE(names.contains(u"bash"_s));
    EXPECT_TRUE(names.contains(u"resolve"_s));
    EXPECT_FALSE(names.contains(u"ignored"_s));
    // Passes the names on to the matching step, so reading and matching are shown to fit together.
    EXPECT_TRUE(desktop_nle::editorsFromProcessNames(names).resolve);
}

} // namespace
