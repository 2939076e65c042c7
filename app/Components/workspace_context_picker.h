#pragma once

#include "Models/workspace_skill.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

// The brand-context chooser at the top of a generation form: a switch between standalone and
// one of the user's workspaces, chips to choose which, and the skill attachment button. It
// loads the workspaces itself, once, and calls back only on a user's change, with the chosen
// workspace's id or with none for standalone.
class WorkspaceContextPicker final : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(std::optional<QString>)>;
    explicit WorkspaceContextPicker(OnChanged onChanged, QWidget *parent = nullptr);

    bool isLoaded() const { return !_isLoading; }
    bool useWorkspace() const { return _useWorkspace; }
    std::optional<QString> selectedWorkspaceId() const { return _selectedWorkspaceId; }
    const QList<QJsonObject> &workspaces() const { return _workspaces; }
    const QList<WorkspaceSkill> &attachedSkills() const { return _attachedSkills; }
    // The loaded record of a listed workspace; none when it is not listed.
    std::optional<QJsonObject> workspaceRecord(const QString &id) const;
    QCheckBox *workspaceSwitch() const { return _switch; }
    QList<QPushButton *> chips() const;

    void _setUseWorkspace(bool value);
    void _selectWorkspace(std::optional<QString> id);
    void _onSkillsUpdated(QList<WorkspaceSkill> skills);

private:
    QCoro::Task<> _load();
    void report();
    void rebuild();

    OnChanged _onChanged;
    bool _useWorkspace = false;
    bool _isLoading = true;
    QList<QJsonObject> _workspaces;
    std::optional<QString> _selectedWorkspaceId;
    QList<WorkspaceSkill> _attachedSkills;

    QLabel *_label = nullptr;
    QHBoxLayout *_controls = nullptr;
    QCheckBox *_switch = nullptr;
    QWidget *_skillsArea = nullptr;
    QWidget *_chipArea = nullptr;
    QLabel *_caption = nullptr;
};
