#pragma once

// The client of a workspace's skills on the backend, and the reader and writer of skill files
// (a JSON document, or a ZIP of Markdown files with a manifest).

#include "Models/workspace_skill.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

// A skill before it is saved: read from a file or offered by the presets library.
struct SkillPreset {
    QString name{};
    QString description{};
    QString instructions{};
    QString icon = QStringLiteral("⚡");
    QString category = QStringLiteral("Custom");
};

class SkillService {
public:
    SkillService() = delete;

    static QCoro::Task<QList<WorkspaceSkill>> getSkills(QString workspaceId);
    // Every skill of the user across workspaces; falls back to asking workspace by workspace.
    static QCoro::Task<QList<WorkspaceSkill>> getAllSkills();
    static QCoro::Task<WorkspaceSkill> createSkill(QString workspaceId, QString name, QString description,
                                                   QString instructions, QString icon, QString category);
    static QCoro::Task<WorkspaceSkill> updateSkill(QString workspaceId, QString skillId, QString name,
                                                   QString description, QString instructions, QString icon,
                                                   QString category);
    static QCoro::Task<> deleteSkill(QString skillId, QString workspaceId);

    static QString exportToJson(const QList<WorkspaceSkill> &skills);
    static QByteArray exportToZip(const QList<WorkspaceSkill> &skills);
    // Raises AppError "Invalid skills JSON format." for a document of the wrong shape, and for
    // text that is no JSON or elements that are no objects.
    static QList<SkillPreset> parseImportJson(const QString &text);
    // Raises AppError only when the bytes cannot be read as an archive at all.
    static QList<SkillPreset> parseImportZip(const QByteArray &bytes);

    // Writes the presets into the workspace by name (trimmed, any letter case): existing names
    // are updated, others created. Gives how many were written.
    static QCoro::Task<int> importSkillsUpsert(QList<SkillPreset> presets, QString workspaceId);
    static QCoro::Task<int> importFromJson(QString text, QString workspaceId);
    static QCoro::Task<int> importFromZip(QString workspaceId, QByteArray bytes);

    static QString _sanitizeFilename(const QString &name);
    static SkillPreset _parseMarkdownSkill(const QString &text, const QString &path);
    // The Markdown file of one skill.
    static QString _markdownOf(const WorkspaceSkill &skill);
};
