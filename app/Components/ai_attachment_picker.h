#pragma once

// The attachment sheet of prompt inputs and the two pickers it leads to (skills, connectors),
// with the skill injection the prompts use. AIAttachmentButton (UI/Inputs) opens them.

#include "Models/workspace.h"
#include "Models/workspace_skill.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ProgressSpinner;

namespace ai_attachment_picker {

// The prompt followed by the fixed block that makes the skills binding rules; the prompt
// unchanged when there is no skill.
QString injectSkillsIntoPrompt(const QString &prompt, const QList<WorkspaceSkill> &skills);

// The listed workspace with that id, else the active one; none for an empty id.
std::optional<Workspace> effectiveWorkspace(const QString &effectiveId);

// What the skill sheet reports after a tick: the ticked loaded skills in the loaded order,
// then the skills attached before that this workspace's list does not hold but that are still
// ticked, so they keep reaching the request.
QList<WorkspaceSkill> attachedAfterToggle(const QList<WorkspaceSkill> &loaded, const QSet<QString> &selectedIds,
                                          const QList<WorkspaceSkill> &attachedBefore);
// The skills whose name or description contains the query (any letter case); all of them for
// a blank query.
QList<WorkspaceSkill> filterSkills(const QList<WorkspaceSkill> &skills, const QString &query);
// A load failure as one short line: the status, never the answer's raw body.
QString shortSkillsError(const QString &message);

// One connector of the picker's catalogue.
struct ConnectorRow {
    QString id;
    QString name;
    QString desc;
    QRgb color;
    // The screen "Configure connector" opens, by page-table name; empty for none.
    QString page;
    QVariantMap pageExtra;
};
// The catalogue with its pages for the workspace (none: only Slack and Zapier have a page).
QList<ConnectorRow> connectorCatalogue(const std::optional<Workspace> &workspace);
// The catalogue rows whose id (or the id with "-" read as "_") is connected, in catalogue order.
QList<ConnectorRow> shownConnectors(const QList<ConnectorRow> &catalogue, const QSet<QString> &connectedIds);

// "1 connected tool active", "3 connected tools active".
QString connectorsSubtitle(int count);

// Pushes a page of another screen family by its page-table name after a sheet has closed;
// nothing when that screen is not built.
void pushPage(QWidget *context, const QString &page, const QString &workspaceId, const QVariantMap &extra = {});

} // namespace ai_attachment_picker

// The content of the "Attach & Connect Context" sheet; a tile closes it with its name
// ("skills", "files", "stock", "connectors").
class UnifiedAttachmentModal final : public QWidget {
    Q_OBJECT
public:
    UnifiedAttachmentModal(QString workspaceId, std::optional<Workspace> workspace, int attachedSkillCount,
                           QWidget *parent = nullptr);

    QString connectorsSubtitleText() const;

private:
    void refreshConnectors();

    QString _workspaceId;
    std::optional<Workspace> _workspace;
    QLabel *_connectorsSubtitle = nullptr;
    QLabel *_connectorsBadge = nullptr;
};

// The "Attach Skills" sheet: the workspace's skills (all of the user's without a workspace),
// searchable, ticked to attach. Every tick reports the new attached list.
class SkillSelectorSheet final : public QWidget {
    Q_OBJECT
public:
    SkillSelectorSheet(QString workspaceId, QList<WorkspaceSkill> attachedSkills,
                       std::function<void(QList<WorkspaceSkill>)> onSkillsChanged, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    QSet<QString> selectedIds() const { return _selectedIds; }
    QList<WorkspaceSkill> skills() const { return _skills; }
    QString doneLabel() const;

    QCoro::Task<> _load();
    void _toggleSkill(const WorkspaceSkill &skill);
    void setQuery(const QString &query);

private:
    void rebuildBody();

    QString _workspaceId;
    QList<WorkspaceSkill> _attachedBefore;
    std::function<void(QList<WorkspaceSkill>)> _onSkillsChanged;
    QList<WorkspaceSkill> _skills;
    bool _loading = true;
    std::optional<QString> _error;
    QSet<QString> _selectedIds;
    QString _query;
    QVBoxLayout *_body = nullptr;
    QWidget *_bodyContent = nullptr;
    QPushButton *_done = nullptr;
};

// The "Connectors" sheet: the workspace's connected tools with their AI switches.
class ConnectorPickerModal final : public QWidget {
    Q_OBJECT
public:
    ConnectorPickerModal(QString workspaceId, std::optional<Workspace> workspace,
                         std::function<void(QString, QString)> onConnectorAttached, QWidget *parent = nullptr);

    bool isLoading() const { return _loading; }
    QSet<QString> connectedIds() const { return _connectedIds; }
    QList<ai_attachment_picker::ConnectorRow> shownRows() const;

    QCoro::Task<> _loadConnectors();

private:
    void rebuild();
    QWidget *buildRow(const ai_attachment_picker::ConnectorRow &row);

    QString _workspaceId;
    std::optional<Workspace> _workspace;
    std::function<void(QString, QString)> _onConnectorAttached;
    bool _loading = true;
    QSet<QString> _connectedIds;
    QVBoxLayout *_layout = nullptr;
    QWidget *_content = nullptr;
};
