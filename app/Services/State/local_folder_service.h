#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The local folder linked to a workspace: which folder, when it was last looked at, its files,
// and writing results into it.
class LocalFolderService final : public QObject {
    Q_OBJECT
public:
    static LocalFolderService &instance();

    static inline const QString folderKeyPrefix = QStringLiteral("linked_folder_");
    static inline const QString lastCheckedKeyPrefix = QStringLiteral("linked_folder_last_checked_");

    // Links the workspace's folder and records now as the last look, so only files added after
    // linking count as new. An empty path unlinks.
    static void setLinkedFolder(const QString &workspaceId, const QString &path);
    // Forgets the folder and the last look.
    static void unlinkFolder(const QString &workspaceId);

    // The folder, or none when nothing is linked or the folder is gone.
    static QCoro::Task<std::optional<QString>> getLinkedFolder(QString workspaceId);
    static QCoro::Task<std::optional<QDateTime>> getLastChecked(QString workspaceId);
    static QCoro::Task<> markFolderChecked(QString workspaceId);
    // Files directly inside the folder, newest modification first, optionally by extension.
    static QCoro::Task<QStringList> getFiles(QString workspaceId, std::optional<QStringList> allowedExtensions = std::nullopt);
    // Files modified strictly after the last look, in listing order. Without a last look, now is
    // recorded and nothing is new.
    static QCoro::Task<QStringList> getNewFiles(QString workspaceId, std::optional<QStringList> extensions = std::nullopt);
    static QCoro::Task<int> getNewFilesCount(QString workspaceId, std::optional<QStringList> extensions = std::nullopt);
    // Writes into the folder without ever replacing a file; the path written, or none when no
    // folder is linked. A name that is not a plain file name raises AppError.
    static QCoro::Task<std::optional<QString>> exportFile(QByteArray bytes, QString fileName, QString workspaceId);
    static QCoro::Task<std::optional<QString>> exportText(QString text, QString fileName, QString workspaceId);
    // Opens the folder in the desktop's file manager; false when none is linked or it failed.
    static QCoro::Task<bool> openFolder(QString workspaceId);

    // The file name reduced to its last path part with characters that file systems refuse
    // replaced; none when nothing usable is left ("", ".", "..").
    static std::optional<QString> safeFileName(const QString &fileName);
    // The first free name in the folder: the name itself, else "<stem>_<epoch ms><ext>".
    static QString freeName(const QString &folder, const QString &name, qint64 epochMs);

Q_SIGNALS:
    void changed();

private:
    LocalFolderService() = default;
};
