#pragma once

#include "Models/workspace.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class ProgressSpinner;

// The "Overview" tab of the workspace detail page: the workspace at a glance from the summary
// the backend computes, and the ways to act on it.
class WorkspaceHomeTab final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openPosts;
        std::function<void()> openDrafts;
        std::function<void()> openProjects;
        std::function<void()> openCalendar;
        std::function<void()> openSettings;
        std::function<void()> openQuickCreate;
    };

    // From this width of the tab on, the sections stand in two columns.
    static constexpr int kTwoColumnFrom = 960;
    static constexpr int kScrollToEndMs = 500;
    static inline const QString loadErrorText = QStringLiteral("Could not load workspace activity.");

    // `connections` is the detail page's connections section, shown inside the tab (may be null).
    WorkspaceHomeTab(Workspace workspace, QWidget *connections, Actions actions, QWidget *parent = nullptr);
    ~WorkspaceHomeTab() override;

    // Fetches the summary again (with force, past the cache); completes when the load has ended
    // and never fails.
    QCoro::Task<> load(bool force = true);
    void setWorkspace(const Workspace &workspace);

    const Workspace &workspace() const { return _workspace; }
    const std::optional<QJsonObject> &summary() const { return _summary; }
    bool isLoading() const { return _loading; }
    bool isRefreshing() const { return _loadsRunning > 0; }
    QString errorText() const { return _error; }
    int newFileCount() const { return _newFileCount; }
    bool isTwoColumn() const { return _twoColumn; }

    // The spinner and refresh button, for a page that shows them in its own header; the tab's
    // row that held them goes. The tab keeps driving them; their owner is the new parent.
    QWidget *takeRefreshControl();

    // The community's group-invite address. A build setting (VANTREL_COMMUNITY_INVITE_URL);
    // tests replace it.
    static QString communityInviteUrl();
    static void setCommunityInviteUrlForTesting(const QString &url);

Q_SIGNALS:
    // After each load, once its result is on screen.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *_buildErrorStrip();
    QWidget *_buildLinkedFolderNewFilesBanner();
    QWidget *_buildChecklist();
    QWidget *_buildQuickCreateBanner();
    QWidget *_buildRecurringCadencesBanner();
    QWidget *_buildStatGrid(int columns);
    QWidget *_buildWeekCard();
    QWidget *_buildAttention();
    QWidget *_buildUpcoming();
    QWidget *_buildJoinCommunityCard();
    QWidget *_sectionTitle(const QString &text);

    QCoro::Task<> _checkLinkedFolder();
    QCoro::Task<> _browseLinkedFolder();
    void _dismissNewFiles();
    void _scrollToEnd();
    void _openRecurringTemplates();
    void _joinCommunity();
    void _syncRefreshControl();
    void _run(const std::function<void()> &action) const;
    QColor _accent() const;

    Workspace _workspace;
    Actions _actions;
    QPointer<QWidget> _connections;
    std::optional<QJsonObject> _summary;
    bool _loading = false;
    QString _error;
    int _newFileCount = 0;
    bool _newFilesDismissed = false;
    bool _checklistDismissed = false;
    int _loadsRunning = 0;
    bool _twoColumn = false;

    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_page = nullptr;
    QWidget *_body = nullptr;
    QPointer<QWidget> _toolbar;
    QPointer<QWidget> _refreshControl;
    // Guarded: once taken, the control dies with the page that shows it.
    QPointer<QToolButton> _refresh;
    QPointer<ProgressSpinner> _spinner;
    QVariantAnimation *_scrollAnimation = nullptr;
};
