/*
 * Declares one widget for the whole planning flow: a stacked widget with a page pointer for each
 * of picking, configuring, generating, results and the case of no workspace. The choices live in a
 * single PlannerState, and the public getters read the step and the workspace from it, so they
 * cannot disagree with it. Work that waits on something is written as coroutines returning QCoro
 * tasks.
 */
#pragma once

#include "Workspace/Calendar/content_plan_logic.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;
class GradientButton;

namespace content_plan_page {
class PlatformTile;
}

// "AI Content Planner": platforms, their rhythm, goal and pillars, and a horizon go to the
// backend, which writes and stores the drafts; the screen lists them and opens each in its
// composer. It closes with true when left from the results.
class ContentPlanPage final : public QWidget {
    Q_OBJECT
public:
    explicit ContentPlanPage(std::optional<Workspace> workspace = std::nullopt, QWidget *parent = nullptr);
    ~ContentPlanPage() override;

    const content_plan_page::PlannerState &state() const { return _state; }
    content_plan_page::WizardStep step() const { return _state.step(); }
    // Reads the state, not _argument: a workspace handed to the constructor counts only once the
    // state holds it.
    bool showsNoWorkspace() const { return !_state.workspace(); }

    QCoro::Task<> generate() { return _generate(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _initWorkspace(bool afterWorkspaceList);
    void showStep();
    void fadeIn(QWidget *page);
    void _back();

    void buildPick();
    void refreshContinue();
    void _togglePlatform(const QString &platform);
    void _goToConfigureStep();

    void buildConfigure();
    QWidget *buildConfigCard(const QString &platform);
    QWidget *buildPillarsInput(const QString &platform);
    void refreshPillars(const QString &platform);

    void buildResults();
    QWidget *buildDraftCard(const SocialPost &draft, int index);

    QCoro::Task<> _generate();
    // The draft is taken by value because a coroutine may resume after the caller's object is
    // gone; a reference would then dangle.
    QCoro::Task<> _openDraft(SocialPost draft);
    void _startOver();
    QCoro::Task<> _goToWorkspaces();

    std::optional<Workspace> _argument;
    content_plan_page::PlannerState _state;

    QStackedWidget *_steps = nullptr;
    QWidget *_pickPage = nullptr;
    QVBoxLayout *_pickColumn = nullptr;
    // A QPointer turns null when its tile is destroyed, so an entry can outlive its widget and
    // needs a check before use.
    QHash<QString, QPointer<content_plan_page::PlatformTile>> _tiles;
    GradientButton *_continue = nullptr;
    QWidget *_configurePage = nullptr;
    QVBoxLayout *_configureColumn = nullptr;
    QHash<QString, QPointer<QWidget>> _pillarChips;
    QWidget *_generatingPage = nullptr;
    QWidget *_resultsPage = nullptr;
    QVBoxLayout *_resultsColumn = nullptr;
    QWidget *_noWorkspacePage = nullptr;
};
