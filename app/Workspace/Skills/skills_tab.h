#pragma once

#include "Models/workspace.h"
#include "Models/workspace_skill.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SkillItemCard;

// The skills of one workspace: a searchable list of cards, the editor and presets sheets, and
// the JSON and ZIP exports and imports. Every change goes to the backend and is followed by a
// fresh load. It loads once, for the workspace it was made with: a screen that switches
// workspaces makes a new tab.
class SkillsTab final : public QWidget {
    Q_OBJECT
public:
    explicit SkillsTab(Workspace workspace, QWidget *parent = nullptr);
    // For a screen that knows only the workspace's id (its name then names the export files).
    static SkillsTab *forWorkspaceId(const QString &workspaceId, QWidget *parent = nullptr);

    const Workspace &workspace() const { return _workspace; }
    QColor accent() const { return _accent; }
    bool isLoading() const { return _loading; }
    std::optional<QString> errorText() const { return _error; }
    const QList<WorkspaceSkill> &skills() const { return _skills; }
    QList<WorkspaceSkill> visibleSkills() const;
    QString query() const { return _query; }
    // Whether the list shows two columns at its current width.
    bool isWide() const;

    // Loads or reloads the list; never raises.
    QCoro::Task<> loadSkills();

    // The flows behind the controls, each reporting in a snackbar.
    QCoro::Task<> openSkillEditor(std::optional<WorkspaceSkill> skill = std::nullopt);
    QCoro::Task<> openPresetsLibrary();
    QCoro::Task<> duplicateSkill(WorkspaceSkill skill);
    QCoro::Task<> deleteSkill(WorkspaceSkill skill);
    QCoro::Task<> exportSkill(WorkspaceSkill skill);
    QCoro::Task<> exportSkillsJson();
    QCoro::Task<> exportSkillsZip();
    QCoro::Task<> importSkills();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void buildList();
    QWidget *buildHeaderBanner();
    QWidget *buildSearchAndActionsBar();
    QWidget *buildEmptyState(bool searching);
    void snack(const QString &message, bool isError = false);
    void run(QCoro::Task<> task, const QString &where);
    QCoro::Task<> exportAll(bool zip);

    Workspace _workspace;
    QColor _accent;
    bool _loading = true;
    std::optional<QString> _error;
    QList<WorkspaceSkill> _skills;
    QString _query;
    bool _builtWide = false;
    QStackedWidget *_stack = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_errorView = nullptr;
    class QLabel *_errorLabel = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_listHost = nullptr;
    QVBoxLayout *_listColumn = nullptr;
    QWidget *_cards = nullptr;
    QLineEdit *_search = nullptr;
    QToolButton *_menuButton = nullptr;
};

// The full screen around SkillsTab: a back button and the title "Workspace Skills".
class SkillsPage final : public QWidget {
    Q_OBJECT
public:
    explicit SkillsPage(Workspace workspace, QWidget *parent = nullptr);
    SkillsTab *tab() const { return _tab; }

private:
    SkillsTab *_tab = nullptr;
};
