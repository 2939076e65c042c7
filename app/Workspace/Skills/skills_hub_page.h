#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class PageFrame;
class SkillsTab;

namespace skills_hub {

// The workspace the hub opens on: the active one as listed, else the first listed; with an
// empty list, the active one itself. The hub only reads the active workspace.
std::optional<Workspace> chooseWorkspace(const QList<Workspace> &listed, const std::optional<Workspace> &active);
// A chip names the brand when the workspace has one.
QString chipLabel(const Workspace &workspace);
// A chosen chip is drawn in the brand colour, or the studio's violet without a usable one.
QColor chipColor(const Workspace &workspace);

} // namespace skills_hub

// The skills of any of the user's workspaces, without opening the workspace: a switcher over
// the workspaces (its choice is the hub's own) and the chosen workspace's skills list.
class SkillsHubPage final : public QWidget {
    Q_OBJECT
public:
    explicit SkillsHubPage(QWidget *parent = nullptr);

    const QList<Workspace> &workspaces() const { return _workspaces; }
    std::optional<Workspace> selected() const { return _selected; }
    bool isLoading() const;
    std::optional<QString> errorText() const { return _error; }
    SkillsTab *skillsTab() const { return _tab; }

    QCoro::Task<> loadWorkspaces();
    void selectWorkspace(const QString &workspaceId);

private:
    void replaceSkillsTab();
    void showState();
    void buildWorkspaceSwitcher();

    QList<Workspace> _workspaces;
    std::optional<Workspace> _selected;
    std::optional<QString> _error;

    PageFrame *_frame = nullptr;
    QWidget *_content = nullptr;
    QWidget *_switcher = nullptr;
    QHBoxLayout *_chipRow = nullptr;
    SkillsTab *_tab = nullptr;
};
