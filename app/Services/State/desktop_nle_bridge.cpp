#include "Services/State/desktop_nle_bridge.h"

#include "Utils/app_error.h"
#include "engine/log.h"

#include <QCoroSignal>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kPanelSubPath = u"\\Adobe\\CEP\\extensions\\rivozozod_uvezivov"_s;

QStringList readProcessNames()
{
    return desktop_nle::linuxProcessNames();
}

// The desktop would hand an edit file to whatever program takes its type (a browser, a text
// editor), so a file is opened only when the editor it is made for is installed here.
bool openWithDefaultApplication(const QUrl &url)
{
    const auto exists = [](const QString &path) { return QFileInfo::exists(path); };
    if (!desktop_nle::editorInstalledFor(QFileInfo(url.toLocalFile()).suffix(), exists,
                                         QStandardPaths::findExecutable(u"resolve"_s)))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace

namespace desktop_nle {

QStringList linuxProcessNames(const QString &procRoot)
{
    QStringList names;
    const QDir proc(procRoot);
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // Processes come and go while we read; a vanished or unreadable one is simply skipped.
        QFile comm(proc.filePath(entry + u"/comm"_s));
        if (comm.open(QIODevice::ReadOnly)) {
            const QString name = QString::fromUtf8(comm.readAll()).trimmed();
            if (!name.isEmpty())
                names << name;
        }
        QFile cmdline(proc.filePath(entry + u"/cmdline"_s));
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray raw = cmdline.read(4096);
            const QString program = QString::fromUtf8(raw.left(raw.indexOf('\0') < 0 ? raw.size() : raw.indexOf('\0')));
            const QString fileName = program.mid(program.lastIndexOf(u'/') + 1);
            if (!fileName.isEmpty())
                names << fileName;
        }
    }
    return names;
}

RunningEditors editorsFromProcessNames(const QStringList &names)
{
    RunningEditors editors;
    // Exact names only: a substring test would take "systemd-resolved" for the editor.
    for (const QString &name : names) {
        if (name.compare(u"resolve"_s, Qt::CaseInsensitive) == 0)
            editors.resolve = true;
    }
    return editors;
}

bool editorInstalledFor(const QString &extension, const std::function<bool(const QString &)> &exists,
                        const QString &resolveOnPath)
{
    // Only DaVinci Resolve runs on Linux; it reads the edit decision lists.
    if (extension.compare(u"edl"_s, Qt::CaseInsensitive) != 0)
        return false;
    return !resolveOnPath.isEmpty() || exists(u"/opt/resolve/bin/resolve"_s);
}

RunningEditors editorsFromTasklist(const QString &output, int exitCode)
{
    if (exitCode != 0)
        return {};
    const QString lower = output.toLower();
    RunningEditors editors;
    editors.resolve = lower.contains(u"resolve.exe"_s);
    editors.premiere = lower.contains(u"adobe premiere pro.exe"_s);
    editors.afterEffects = lower.contains(u"afterfx.exe"_s);
    return editors;
}

QStringList aerenderCandidates()
{
    QStringList candidates;
    for (const int year : {2026, 2025, 2024, 2023})
        candidates << u"C:\\Program Files\\Adobe\\Adobe After Effects %1\\Support Files\\aerender.exe"_s.arg(year);
    return candidates;
}

std::optional<QString> findAerender(const std::function<bool(const QString &)> &exists)
{
    for (const QString &candidate : aerenderCandidates()) {
        if (exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> panelFolderFromAppData(const QString &appData)
{
    if (appData.isEmpty())
        return std::nullopt;
    return QString(appData + kPanelSubPath);
}

QString panelManifestXml()
{
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<ExtensionManifest Version="10.0" ExtensionBundleId="com.vantrelai.director" ExtensionBundleVersion="1.0.0" ExtensionBundleName="Vantrel AI Director Panel" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
    <ExtensionList>
        <Extension Id="com.vantrelai.director.panel" Version="1.0.0" />
    </ExtensionList>
    <ExecutionEnvironment>
        <HostList>
            <Host Name="PPRO" Version="[14.0,99.9]" />
            <Host Name="AEFT" Version="[17.0,99.9]" />
        </HostList>
        <LocaleList>
            <Locale Code="All" />
        </LocaleList>
        <RequiredRuntimeList>
            <RequiredRuntime Name="CSXS" Version="10.0" />
        </RequiredRuntimeList>
    </ExecutionEnvironment>
    <DispatchInfoList>
        <Extension Id="com.vantrelai.director.panel">
            <DispatchInfo>
                <Resources>
                    <MainPath>./index.html</MainPath>
                    <ScriptPath>./jsx/Premiere.jsx</ScriptPath>
                </Resources>
                <Lifecycle>
                    <AutoVisible>true</AutoVisible>
                </Lifecycle>
                <UI>
                    <Type>Panel</Type>
                    <Menu>Vantrel AI Studio</Menu>
                    <Geometry>
                        <Size>
                            <Height>650</Height>
                            <Width>340</Width>
                        </Size>
                    </Geometry>
                </UI>
            </DispatchInfo>
        </Extension>
    </DispatchInfoList>
</ExtensionManifest>
)"_s;
}

// The panel is a web page of the editor's: it is kept in the bundle as one.
QString panelIndexHtml()
{
    QFile page(u":/pages/nle_panel_index.html"_s);
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

QString safeEditFileName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar ch : name) {
        const char16_t c = ch.unicode();
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
                             || c == u'_' || c == u'-';
        safe += allowed ? ch : u'_';
    }
    return safe;
}

} // namespace desktop_nle

DesktopNleBridge &DesktopNleBridge::instance()
{
    static DesktopNleBridge bridge;
    return bridge;
}

DesktopNleBridge::DesktopNleBridge() : _processes(readProcessNames), _opener(openWithDefaultApplication) {}

DesktopNleBridge::~DesktopNleBridge() = default;

void DesktopNleBridge::initialize()
{
    scanRunningEditors();
    if (!_timer) {
        _timer = new QTimer(this);
        connect(_timer, &QTimer::timeout, this, [this] { scanRunningEditors(); });
    }
    _timer->stop();
    _timer->start(_interval);
}

void DesktopNleBridge::setWatching(bool watching)
{
    if (!_timer || watching == _timer->isActive())
        return;
    if (!watching) {
        _timer->stop();
        return;
    }
    scanRunningEditors();
    _timer->start(_interval);
}

QCoro::Task<DesktopNleStatus> DesktopNleBridge::scanRunningEditors()
{
    // A scan still reading answers for this one too.
    if (_scanning)
        co_return _status;
    _scanning = true;
    // Reading a busy process's entry under /proc can stall for seconds (its memory map is
    // locked while it maps or faults), so the names are read on a thread of their own.
    QStringList names;
    std::exception_ptr failure;
    const int scan = ++_scans;
    std::unique_ptr<QThread> reader(QThread::create([this, scan, source = _processes, &names, &failure] {
        try {
            names = source();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted, so it reaches the GUI thread only once the scan below is waiting for it.
        QMetaObject::invokeMethod(this, [this, scan] { emit namesRead(scan); }, Qt::QueuedConnection);
    }));
    _reader = reader.get();
    const int generation = _generation;
    reader->start();
    while (co_await qCoro(this, &DesktopNleBridge::namesRead) != scan) {
    }
    reader->wait();
    if (generation != _generation)
        co_return _status;   // reset for a test while it read
    _reader = nullptr;
    _scanning = false;
    DesktopNleStatus next;
    next.supported = true;
    if (failure) {
        qCWarning(lcIntegrations).noquote() << u"Desktop editor scan error: "_s + describeError(failure);
    } else {
        // Adobe's panel and renderer do not exist here; only the running editors are looked for.
        const desktop_nle::RunningEditors running = desktop_nle::editorsFromProcessNames(names);
        next.resolveRunning = running.resolve;
        next.premiereRunning = running.premiere;
        next.afterEffectsRunning = running.afterEffects;
    }
    _status = next;
    emit statusChanged(_status);
    co_return next;
}

std::optional<QString> DesktopNleBridge::getPremiereExtensionDir() const
{
    return std::nullopt;
}

QCoro::Task<QJsonObject> DesktopNleBridge::installPremiereExtension()
{
    QJsonObject answer{{u"success"_s, false},
                       {u"message"_s, u"The Premiere Pro panel is not available on this platform: Adobe Premiere Pro "
                                      u"and After Effects do not run on Linux."_s}};
    co_return answer;
}

QString DesktopNleBridge::editFolder() const
{
    return _editFolder && _editFolder->isValid() ? _editFolder->path() : QString();
}

QCoro::Task<bool> DesktopNleBridge::launchInEditor(QString name, QString content, QString extension)
{
    try {
        if (!_editFolder || !_editFolder->isValid()) {
            // A folder of our own (mode 0700), so nobody else can plant or read the edit files.
            _editFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/vantrel-edits-XXXXXX"_s);
            if (!_editFolder->isValid())
                throw std::runtime_error(_editFolder->errorString().toStdString());
        }
        // The extension comes from callers too; it must not carry a path either.
        const QString fileName = desktop_nle::safeEditFileName(name) + u'.' + desktop_nle::safeEditFileName(extension);
        const QString path = QDir(_editFolder->path()).filePath(fileName);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        file.write(content.toUtf8());
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        co_return _opener(QUrl::fromLocalFile(path));
    } catch (...) {
        qCWarning(lcIntegrations).noquote() << u"launchInEditor error: "_s + describeError(std::current_exception());
        co_return false;
    }
}

void DesktopNleBridge::setProcessSourceForTesting(ProcessSource source)
{
    _processes = std::move(source);
}

void DesktopNleBridge::setFileOpenerForTesting(FileOpener opener)
{
    _opener = std::move(opener);
}

void DesktopNleBridge::setScanIntervalForTesting(std::chrono::milliseconds interval)
{
    _interval = interval;
}

void DesktopNleBridge::resetForTesting()
{
    // A scan still reading calls the test's source: it ends before the test's state goes.
    if (_reader)
        _reader->wait();
    _reader = nullptr;
    _scanning = false;
    ++_generation;
    delete _timer;
    _timer = nullptr;
    _interval = defaultScanInterval;
    _processes = readProcessNames;
    _opener = openWithDefaultApplication;
    _status = DesktopNleStatus{};
    _editFolder.reset();
}
