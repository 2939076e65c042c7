/*
 * Keeps one folder path and one last-look time per workspace in Preferences, and lists, compares
 * and writes files in that folder. Reads and exports start at storedFolder, which checks the disk
 * anew on each call. getNewFiles joins getLastChecked and getFiles but moves the last look only
 * when there was none, so the same files keep counting as new until markFolderChecked runs or the
 * folder is linked again. Exports pass from safeFileName through freeName to an open that refuses
 * existing files.
 */
#include "Services/State/local_folder_service.h"

#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "engine/facilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A path whose folder is missing reads as not linked but stays in Preferences, so a drive that is
// plugged in again brings the link back without another setLinkedFolder.
std::optional<QString> storedFolder(const QString &workspaceId)
{
    const QString path = Preferences::instance().stringValue(LocalFolderService::folderKeyPrefix + workspaceId);
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

QString extensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

} // namespace

LocalFolderService &LocalFolderService::instance()
{
    static LocalFolderService service;
    return service;
}

void LocalFolderService::setLinkedFolder(const QString &workspaceId, const QString &path)
{
    if (path.isEmpty()) {
        unlinkFolder(workspaceId);
        return;
    }
    // The path is stored without a check, since storedFolder tests it on each read.
    Preferences::instance().setValue(folderKeyPrefix + workspaceId, path);
    Preferences::instance().setValue(lastCheckedKeyPrefix + workspaceId, QDateTime::currentMSecsSinceEpoch());
    emit instance().changed();
}

void LocalFolderService::unlinkFolder(const QString &workspaceId)
{
    Preferences::instance().remove(folderKeyPrefix + workspaceId);
    Preferences::instance().remove(lastCheckedKeyPrefix + workspaceId);
    emit instance().changed();
}

QCoro::Task<std::optional<QString>> LocalFolderService::getLinkedFolder(QString workspaceId)
{
    co_return storedFolder(workspaceId);
}

QCoro::Task<std::optional<QDateTime>> LocalFolderService::getLastChecked(QString workspaceId)
{
    const QVariant stored = Preferences::instance().value(lastCheckedKeyPrefix + workspaceId);
    bool ok = false;
    const qint64 ms = stored.toLongLong(&ok);
    if (!stored.isValid() || !ok)
        co_return std::nullopt;
    co_return QDateTime::fromMSecsSinceEpoch(ms);
}

QCoro::Task<> LocalFolderService::markFolderChecked(QString workspaceId)
{
    Preferences::instance().setValue(lastCheckedKeyPrefix + workspaceId, QDateTime::currentMSecsSinceEpoch());
    co_return;
}

QCoro::Task<QStringList> LocalFolderService::getFiles(QString workspaceId, std::optional<QStringList> allowedExtensions)
{
    const auto folder = storedFolder(workspaceId);
    if (!folder)
        co_return QStringList();
    QList<QFileInfo> files;
    for (const QFileInfo &info : QDir(*folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        // Extensions are compared in lower case without the dot: "pdf" in the list admits
        // "Plan.PDF", while "PDF" or ".pdf" admits nothing. An empty list means no filter, the
        // same as none.
        if (allowedExtensions && !allowedExtensions->isEmpty()
            && !allowedExtensions->contains(extensionOf(info.filePath())))
            continue;
        files << info;
    }
    // A file whose time cannot be read compares equal to its neighbours.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        if (!ta.isValid() || !tb.isValid())
            return false;
        return ta > tb;
    });
    QStringList paths;
    for (const QFileInfo &info : files)
        paths << info.absoluteFilePath();
    co_return paths;
}

QCoro::Task<QStringList> LocalFolderService::getNewFiles(QString workspaceId, std::optional<QStringList> extensions)
{
    const auto last = co_await getLastChecked(workspaceId);
    // Taking now as the first look keeps files that were already there from showing up as new.
    if (!last) {
        co_await markFolderChecked(workspaceId);
        co_return QStringList();
    }
    const QStringList files = co_await getFiles(workspaceId, extensions);
    QStringList fresh;
    for (const QString &path : files) {
        const QDateTime modified = QFileInfo(path).lastModified();
        if (modified.isValid() && modified > *last)
            fresh << path;
    }
    co_return fresh;
}

QCoro::Task<int> LocalFolderService::getNewFilesCount(QString workspaceId, std::optional<QStringList> extensions)
{
    const QStringList fresh = co_await getNewFiles(workspaceId, extensions);
    co_return static_cast<int>(fresh.size());
}

// Without a separator lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name. For
// example "in/out\a:b.txt" is cut to "a:b.txt" and becomes "a_b.txt".
std::optional<QString> LocalFolderService::safeFileName(const QString &fileName)
{
    // Only the last part of any path counts, whichever separator it uses.
    QString name = fileName.mid(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    QString clean;
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || ch == u'\x7f' || u"<>:\"|?*"_s.contains(ch))
            clean += u'_';
        else
            clean += ch;
    }
    // Trimming comes before the test so that " .. " is refused as well; a trailing tab has by now
    // become "_" and stays.
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == u"."_s || clean == u".."_s)
        return std::nullopt;
    return clean;
}

QString LocalFolderService::freeName(const QString &folder, const QString &name, qint64 epochMs)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    // The time goes before the last dot: "plan.pdf" with 1700000000000 becomes
    // "plan_1700000000000.pdf", then "plan_1700000000000_2.pdf" if that is taken too. Without a
    // dot it goes at the end.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    QString candidate = stem + u'_' + QString::number(epochMs) + ext;
    // Two saves within one millisecond still never replace each other.
    for (int n = 2; QFileInfo::exists(dir.filePath(candidate)); ++n)
        candidate = stem + u'_' + QString::number(epochMs) + u'_' + QString::number(n) + ext;
    return candidate;
}

QCoro::Task<std::optional<QString>> LocalFolderService::exportFile(QByteArray bytes, QString fileName, QString workspaceId)
{
    const auto folder = storedFolder(workspaceId);
    if (!folder)
        co_return std::nullopt;
    const auto name = safeFileName(fileName);
    if (!name)
        throw AppError(u"Invalid file name: %1"_s.arg(fileName));
    // Symbolic links are resolved here so that the parent check below compares two canonical
    // paths; a folder linked through a symbolic link would otherwise fail it.
    const QString root = QFileInfo(*folder).canonicalFilePath();
    // freeName only looks and reserves nothing, so another program can take the name before the
    // open. Each round then picks a fresh name, and after five the export gives up with an error.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const QString chosen = freeName(root, *name, QDateTime::currentMSecsSinceEpoch());
        const QString target = QDir(root).filePath(chosen);
        if (QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath() != root)
            throw AppError(u"Invalid file name: %1"_s.arg(fileName));
        QFile file(target);
        // NewOnly refuses to open a file that appeared meanwhile: nothing is ever replaced.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing target means the name was lost to someone else and is worth another
            // round; other failures, such as a missing write permission, would only repeat.
            if (QFileInfo::exists(target))
                continue;
            throw AppError(file.errorString());
        }
        if (file.write(bytes) != bytes.size()) {
            // The error text is read first because close() resets it. Removing the file keeps a
            // half-written export from staying in the folder.
            const QString error = file.errorString();
            file.close();
            file.remove();
            throw AppError(error);
        }
        file.close();
        co_return target;
    }
    throw AppError(u"Could not find a free file name for %1"_s.arg(*name));
}

QCoro::Task<std::optional<QString>> LocalFolderService::exportText(QString text, QString fileName, QString workspaceId)
{
    co_return co_await exportFile(text.toUtf8(), fileName, workspaceId);
}

QCoro::Task<bool> LocalFolderService::openFolder(QString workspaceId)
{
    const auto folder = storedFolder(workspaceId);
    if (!folder)
        co_return false;
    // Opens the folder in the desktop's file manager; a failed start is only reported as false.
    try {
        co_return engine::facility<engine::UrlLauncher>().launch(QUrl::fromLocalFile(*folder));
    } catch (const std::exception &) {
        co_return false;
    }
}
