#pragma once

#include "Models/post_mortem.h"
#include "Models/workspace.h"
#include "Workspace/Analytics/analytics_logic.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class PageFrame;
class QScrollArea;
class QVBoxLayout;

// The analytics screen of one workspace: post status, the account's creation activity, the
// post-mortem insights with their learned rules, the LinkedIn connection with a manual sync, and
// once posts are published the totals, the engagement chart and the recent posts' figures.
class AnalyticsPage final : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPage(Workspace workspace, QWidget *parent = nullptr);

    const Workspace &workspace() const { return _workspace; }
    bool isLoading() const;
    bool isSyncing() const { return _isSyncing; }
    bool isRunningPostMortem() const { return _isRunningPostMortem; }
    const analytics_logic::WorkspaceFigures &figures() const { return _figures; }
    const analytics_logic::Velocity &velocity() const { return _velocity; }
    const std::optional<PostMortemReport> &postMortem() const { return _postMortem; }
    const QList<LearnedRule> &learnedRules() const { return _learnedRules; }
    std::optional<QString> postMortemMessage() const { return _postMortemMessage; }
    bool linkedInConnected() const;
    // The stat grids' columns at the window's width.
    int gridColumns() const;

    QCoro::Task<> loadAnalytics();
    QCoro::Task<> loadVelocity();
    QCoro::Task<> loadPostMortem();
    QCoro::Task<> refresh();
    QCoro::Task<> syncLinkedIn();
    QCoro::Task<> runPostMortem();
    QCoro::Task<> toggleRule(LearnedRule rule, bool active);
    QCoro::Task<> deleteRule(LearnedRule rule);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    // The body shows the figures (not the first load, nor its failure).
    bool showsFigures() const;
    void run(QCoro::Task<> task, const QString &where);
    QWidget *sectionHeader(const QString &title, const QString &subtitle = {});
    QWidget *emptyCard(const QString &title, const QString &message, const QString &name);
    QWidget *statCard(const QString &label, const QString &value, const QString &name);
    QWidget *statGrid(const QList<QWidget *> &cards);
    QWidget *buildOverviewHero();
    QWidget *buildStatusBreakdown();
    QWidget *buildVelocityGrid();
    QWidget *buildLinkedInSyncBanner();
    QWidget *buildStatsOrEmptyState();
    QWidget *buildEngagementBreakdownChart();
    QWidget *buildImpressionsChart();
    QWidget *buildPostPerformanceList();
    // The insights (analytics_insights.cpp).
    QWidget *buildAiInsights();
    QWidget *buildInsightsHeader();
    QWidget *buildFindings();
    QWidget *buildRuleCard(const LearnedRule &rule);
    void replaceRules(const QString &id, bool active);

    Workspace _workspace;
    QColor _brand;
    // The figures came at least once.
    bool _figuresRead = false;
    bool _isSyncing = false;
    analytics_logic::WorkspaceFigures _figures;
    analytics_logic::Velocity _velocity;
    std::optional<PostMortemReport> _postMortem;
    QList<LearnedRule> _learnedRules;
    bool _isRunningPostMortem = false;
    std::optional<QString> _postMortemMessage;
    int _renderedColumns = 0;
    PageFrame *_frame = nullptr;
    QScrollArea *_scroll = nullptr;
};
