#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
class QThread;
class QTimer;
class QUrl;

// One scan of the desktop video editors.
struct DesktopNleStatus {
    // True for every status a scan produced; false only before the first scan.
    bool supported = false;
    bool resolveRunning = false;
    bool premiereRunning = false;
    bool afterEffectsRunning = false;
    bool finalCutRunning = false;
    bool premiereExtensionInstalled = false;
    std::optional<QString> aerenderPath{};

    bool operator==(const DesktopNleStatus &) const = default;
};

// Connects the studio to the professional video editors running on this machine. On Linux only
// DaVinci Resolve exists; Premiere Pro, After Effects and Final Cut Pro always read as not running.
class DesktopNleBridge final : public QObject {
    Q_OBJECT
public:
    static DesktopNleBridge &instance();
    ~DesktopNleBridge() override;

    static inline const QString resolveId = QStringLiteral("davinci_resolve");
    static inline const QString premiereId = QStringLiteral("premiere_pro");
    static inline const QString afterEffectsId = QStringLiteral("after_effects");
    static inline const QString finalCutId = QStringLiteral("final_cut_pro");

    static constexpr std::chrono::milliseconds defaultScanInterval{5000};

    // The names of the running processes (command names and program file names).
    using ProcessSource = std::function<QStringList()>;
    // Opens a file with the desktop's default application; false when that failed.
    using FileOpener = std::function<bool(const QUrl &)>;

    // Scans at once and then every scan interval until the process ends. Calling it again
    // restarts the one periodic timer.
    void initialize();
    // While nobody sees the studio (its window minimised or hidden) the scans pause; watching
    // again scans at once and goes on. Before initialize() it does nothing.
    void setWatching(bool watching);

    // One scan, read off the GUI thread: stores the status, announces it on statusChanged and
    // returns it; while one runs, another returns the last status. Never raises.
    QCoro::Task<DesktopNleStatus> scanRunningEditors();

    DesktopNleStatus status() const { return _status; }

    // The Adobe extension folder of the editor panel; none where Adobe's editors do not run.
    std::optional<QString> getPremiereExtensionDir() const;

    // {"success", "message"[, "path"]}; never raises.
    QCoro::Task<QJsonObject> installPremiereExtension();

    // Writes the edit file into a private temporary folder (replacing an earlier one of the
    // same name) and opens it with its default application when the editor it is made for is
    // installed; answers whether it was opened. Never raises.
    QCoro::Task<bool> launchInEditor(QString name, QString content, QString extension);
    // The folder the edit files are written to; empty before the first.
    QString editFolder() const;

    void setProcessSourceForTesting(ProcessSource source);
    void setFileOpenerForTesting(FileOpener opener);
    void setScanIntervalForTesting(std::chrono::milliseconds interval);
    QTimer *scanTimerForTesting() const { return _timer; }
    // Back to the state of a fresh run: the initial status, no timer, the real seams.
    void resetForTesting();

Q_SIGNALS:
    // Every new status, to whoever listens at that moment.
    void statusChanged(const DesktopNleStatus &status);
    // The reading thread of scan number `scan` has the names (internal to the scan).
    void namesRead(int scan);

private:
    DesktopNleBridge();

    DesktopNleStatus _status;
    QTimer *_timer = nullptr;   // owned by this object
    std::chrono::milliseconds _interval = defaultScanInterval;
    ProcessSource _processes;
    FileOpener _opener;
    std::unique_ptr<QTemporaryDir> _editFolder;
    bool _scanning = false;
    QThread *_reader = nullptr;   // the thread of the scan in flight, owned by that scan
    int _generation = 0;          // counts resets, so a scan begun before one keeps out
    int _scans = 0;               // numbers the scans, so each wakes on its own reading only
};

// Pure pieces of the editor bridge, including the Windows forms of the scan and the panel, kept
// here so they are built and tested on every platform.
namespace desktop_nle {

struct RunningEditors {
    bool resolve = false;
    bool premiere = false;
    bool afterEffects = false;
};

// The names of the processes under /proc: each process's command name and the file name of its
// program. Unreadable entries are skipped.
QStringList linuxProcessNames(const QString &procRoot = QStringLiteral("/proc"));

// Linux: a process whose name is exactly "resolve" (any case) is DaVinci Resolve.
RunningEditors editorsFromProcessNames(const QStringList &names);

// Linux: whether the editor an edit file of the extension is made for is installed: DaVinci
// Resolve for "edl" (on the PATH, or where its installer puts it); no other editor runs here.
bool editorInstalledFor(const QString &extension, const std::function<bool(const QString &)> &exists,
                        const QString &resolveOnPath);
// Windows: the CSV output of "tasklist /fo csv /nh"; a non-zero exit code means nothing runs.
RunningEditors editorsFromTasklist(const QString &output, int exitCode);

// Windows: where the After Effects renderer is looked for, newest version first.
QStringList aerenderCandidates();
// The first candidate that exists, else none.
std::optional<QString> findAerender(const std::function<bool(const QString &)> &exists);

// Windows: the panel folder below the roaming application-data folder; none when that is unset.
std::optional<QString> panelFolderFromAppData(const QString &appData);

// The built-in editor panel's CSXS/manifest.xml and index.html.
QString panelManifestXml();
QString panelIndexHtml();

// Every character but ASCII letters, digits, "_" and "-" becomes "_".
QString safeEditFileName(const QString &name);

} // namespace desktop_nle
