#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// A named, reusable prompt rule of a workspace.
struct WorkspaceSkill {
    QString id;
    QString workspaceId;
    QString name;
    QString description;
    // The rule that generation prompts receive.
    QString instructions;
    QString icon = QStringLiteral("⚡");
    QString category = QStringLiteral("Custom");
    std::optional<QString> workspaceName;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // Never fails: every value is taken in its text form (a numeric id 42 reads as "42").
    static WorkspaceSkill fromJson(const QJsonObject &json);
    // The full form; workspace name and times only when set.
    QJsonObject toJson() const;
    // The shareable form: name, description, instructions, icon and category only, so that an
    // exported skill can be imported into any workspace.
    QJsonObject toExportJson() const;
};
