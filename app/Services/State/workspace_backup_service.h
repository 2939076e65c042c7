#pragma once

// A portable copy of one workspace: settings, posts, drafts, knowledge-base documents,
// projects and brand deals in one ZIP with a manifest and a readable summary.

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct WorkspaceBackupData {
    QByteArray zipBytes{};
    QString fileName{};
    int publishedAndScheduledPosts = 0;
    int drafts = 0;
    int knowledgeBaseDocuments = 0;
    int projects = 0;
    int brandDeals = 0;
    // The parts whose backend read failed ("workspace", "summary", "posts", "projects",
    // "knowledge_base", "brand_deals"); the archive then lacks what they hold.
    QStringList failedParts{};
};

// What the backend gave for one workspace; a part that could not be read is empty and named
// in failedParts.
struct WorkspaceBackupSources {
    std::optional<QJsonObject> workspace{};
    std::optional<QJsonObject> summary{};
    QList<QJsonObject> posts{};
    QList<QJsonObject> projects{};
    QList<QJsonObject> documents{};
    QList<QJsonObject> deals{};
    QStringList failedParts{};
};

class WorkspaceBackupService {
public:
    WorkspaceBackupService() = delete;

    static QCoro::Task<WorkspaceBackupData> generateBackup(QString workspaceId, QString workspaceName);
    // The save dialog; the path written, or none when it was cancelled (nothing written).
    static QCoro::Task<std::optional<QString>> downloadBackup(QString fileName, QByteArray zipBytes);
    // The path written in the linked folder, or none when the workspace has no linked folder.
    static QCoro::Task<std::optional<QString>> saveToLinkedFolder(QString fileName, QString workspaceId,
                                                                  QByteArray zipBytes);
    static QCoro::Task<QJsonObject> syncToGoogleDrive(QString fileName, QString workspaceId, QByteArray zipBytes);

    // The six backend reads, concurrently; each failure degrades and is recorded.
    static QCoro::Task<WorkspaceBackupSources> _readSources(QString workspaceId);
    // Builds the archive from what was read, at the given start time.
    static WorkspaceBackupData _build(const QString &workspaceId, const QString &workspaceName,
                                      const WorkspaceBackupSources &sources, const QDateTime &startedAt);
    static QString _fileName(const QString &workspaceName, const QDateTime &startedAt);
    // ASCII letters, digits, "_" and "-" kept; everything else becomes "_".
    static QString _safeName(const QString &text);
};
