#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "UI/icons.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ContentTabView;
class PostListItem;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class SelectionBar;
class WorkspaceConnectionsSection;
class WorkspaceHomeTab;

namespace workspace_detail {

// The widest the page body grows at a window width, by breakpoint; none below 640.
std::optional<int> maxBodyWidth(qreal windowWidth);

} // namespace workspace_detail

// The hub of one workspace: its actions, a header of its brand, and the Overview, Posts,
// Drafts, Projects and Tools tabs. Opening it makes the workspace the app's active one; it
// closes without a value.
class WorkspaceDetailPage final : public QWidget {
    Q_OBJECT
public:
    enum Tab { overviewTab, postsTab, draftsTab, projectsTab, toolsTab };

    explicit WorkspaceDetailPage(Workspace workspace, QWidget *parent = nullptr);
    ~WorkspaceDetailPage() override;

    const Workspace &currentWorkspace() const { return _currentWorkspace; }
    int currentTab() const;
    void selectTab(int index);
    QStringList selectedIds() const { return _selectedIds; }
    bool selectionMode() const { return _selectionMode; }
    bool bulkBusy() const { return _bulkBusy; }
    ContentTabView *tabView(Tab tab) const;
    SelectionBar *selectionBar() const { return _selectionBar; }
    WorkspaceHomeTab *homeTab() const;
    WorkspaceConnectionsSection *connectionsSection() const { return _connections; }
    QMap<QString, bool> connectionOverrides() const { return _connectionOverrides; }
    // The width the body has now (the column of header, bar, tabs and tab view).
    int bodyWidth() const;

    // Each completes when its load has ended; none fails.
    QCoro::Task<> loadPosts();
    QCoro::Task<> loadDrafts();
    QCoro::Task<> loadProjects();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _canEdit() const;
    bool _isOwner() const;
    QString _displayName() const;

    QWidget *buildAppBar();
    QWidget *_buildWorkspaceHeader();
    QWidget *_buildHeaderStat(const QString &label, const QString &value, AppIcon icon);
    QWidget *_buildTabBar();
    QWidget *_buildOverviewTab();
    QWidget *_buildPostsTab();
    QWidget *_buildDraftsTab();
    QWidget *_buildProjectsTab();
    QWidget *_buildToolsTab();
    QWidget *_buildToolCard(const QString &title, const QString &subtitle, AppIcon icon, const QColor &accent,
                            std::function<void()> action);
    void _buildSelectionBar();
    void applyWorkspace();
    void placeCreateButton();
    void applyBodyWidth();

    QCoro::Task<> _loadWorkspaceDetails();
    void _refreshAll();
    QCoro::Task<> _loadPosts() { return loadPosts(); }
    QCoro::Task<> _loadDrafts() { return loadDrafts(); }
    QCoro::Task<> _loadProjects() { return loadProjects(); }
    void renderPosts();
    void renderDrafts();
    void renderProjects();
    QList<QWidget *> postCards(const QList<SocialPost> &posts, bool draftsTab);

    // Ways out of the page; each opens its screen through the page table.
    QCoro::Task<> _openChat();
    QCoro::Task<> _openSharing();
    QCoro::Task<> _openSettings();
    QCoro::Task<> _openQuickCreate();
    QCoro::Task<> _openCalendar();
    QCoro::Task<> _openCreatePost();
    QCoro::Task<> _openContentPlan();
    QCoro::Task<> _openAnalytics();
    QCoro::Task<> _openKnowledgeBase();
    QCoro::Task<> _openProfileOptimizer();
    QCoro::Task<> _openSkills();
    QCoro::Task<> _openBrandDeals();
    QCoro::Task<> _openBrandKit();
    QCoro::Task<> _openVoiceCloning();
    QCoro::Task<> _openNewManualDraft();
    QCoro::Task<> _openPost(SocialPost post, bool fromDrafts);
    // Pushes a page of the table with a fade, given the workspace (extra "workspace" and the
    // id) and `extra` on top; an invalid value in `extra` takes that key away. None when the
    // page is not in the app.
    QCoro::Task<std::optional<QVariant>> openPage(QString name, QString routeName = {},
                                                  QVariantMap extra = {});
    void run(QCoro::Task<> task, const QString &where);

    // Selection and bulk actions.
    void _startSelection(const QString &id);
    void _toggleSelected(const QString &id);
    void _clearSelection();
    void selectionChanged();
    QCoro::Task<> _bulkDelete();
    QCoro::Task<> _bulkReschedule();
    QCoro::Task<> _runBulk(QString action, QString successText, std::optional<QDateTime> scheduledAt = {},
                           std::optional<QString> status = {});
    void _snack(const QString &text, bool error = false);

    Workspace _currentWorkspace;

    QList<SocialPost> _posts;
    bool _postsLoading = true;
    std::optional<QString> _postsError;
    QList<SocialPost> _drafts;
    bool _draftsLoading = true;
    std::optional<QString> _draftsError;
    QList<QJsonObject> _projects;
    bool _projectsLoading = true;
    std::optional<QString> _projectsError;

    QStringList _selectedIds;   // in selection order
    bool _selectionMode = false;
    bool _bulkBusy = false;
    QMap<QString, bool> _connectionOverrides;

    QWidget *_appBar = nullptr;
    QLabel *_title = nullptr;
    QToolButton *_shareAction = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QWidget *_header = nullptr;
    SelectionBar *_selectionBar = nullptr;
    QTabBar *_tabBar = nullptr;
    QStackedWidget *_tabs = nullptr;
    QPointer<WorkspaceHomeTab> _homeTab;
    QPointer<QWidget> _refreshControl;   // the Overview's, shown in the header
    WorkspaceConnectionsSection *_connections = nullptr;   // owned by the home tab
    ContentTabView *_postsView = nullptr;
    ContentTabView *_draftsView = nullptr;
    ContentTabView *_projectsView = nullptr;
    QAbstractButton *_createButton = nullptr;
    QList<PostListItem *> _postItems;
};
