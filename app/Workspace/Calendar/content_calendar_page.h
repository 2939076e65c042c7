#pragma once

#include "Models/social_post.h"
#include "Models/workspace.h"
#include "Workspace/Calendar/calendar_logic.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class MonthGrid;
class PageFrame;
class QScrollArea;
class SideSheet;
enum class AppIcon;

// The content calendar of one workspace: its posts by month, with a platform filter, paging
// and today, and rescheduling by dragging a post onto another day. Opened without a workspace
// it shows the first of the user's workspaces.
class ContentCalendarPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOneRowFrom = 780;

    explicit ContentCalendarPage(std::optional<Workspace> workspace = std::nullopt, QWidget *parent = nullptr);

    // Screen state, read by tests.
    content_calendar::ViewMode viewMode() const { return _viewMode; }
    QDateTime focusedDay() const { return _focusedDay; }
    std::optional<QDate> selectedDay() const { return _selectedDay; }
    const QList<SocialPost> &posts() const { return _posts; }
    const std::optional<Workspace> &workspace() const { return _workspace; }
    std::optional<QString> platformFilter() const { return _platformFilter; }
    bool isLoading() const { return _loading; }
    std::optional<QString> reschedulingPostId() const { return _reschedulingPostId; }
    QList<SocialPost> visiblePosts() const;
    QString dateTitle() const;
    MonthGrid *monthGrid() const { return _grid; }
    std::optional<QDate> panelDay() const { return _panelDay; }
    bool showsDrafts() const { return _showDrafts; }
    QString statusFilter() const { return _statusFilter; }
    SideSheet *daySheet() const { return _daySheet; }
    SideSheet *draftsDrawer() const { return _draftsDrawer; }

    // Shows the lists as a load would have left them, without asking the backend (benchmarks).
    void setLoadedForTesting(const Workspace &workspace, QList<SocialPost> posts);

    QCoro::Task<> _loadData();
    QCoro::Task<> _reschedule(SocialPost post, QDate day);
    void _navigatePrevious();
    void _navigateNext();
    void _jumpToToday();
    void _setPlatformFilter(std::optional<QString> platform);
    void _selectWorkspace(int index);
    void _setViewMode(content_calendar::ViewMode mode);
    void _setStatusFilter(const QString &filter);
    void _openDayPanel(const QDate &day);
    void _closeDayPanel();
    void _setShowDrafts(bool show);
    QCoro::Task<> _importCSV();
    QCoro::Task<> _exportPosts();
    QCoro::Task<> _exportAnalytics();
    void _showRescheduleDatePicker(const SocialPost &post, QWidget *anchor);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildTopBar();
    void _rebuildWeekView();
    void _rebuildDayView();
    QWidget *_buildDayPostItem(const SocialPost &post, QWidget *parent);
    void _rebuildInsights();
    void _rebuildAgendaView();
    QWidget *_buildAgendaChips(const QList<SocialPost> &visible);
    void _updateAgendaChips(const QList<SocialPost> &visible);
    QWidget *_buildAgendaDayGroup(const QDate &date, const content_calendar::PostPicks &posts, QWidget *parent);
    QWidget *_buildAgendaPostCard(const SocialPost &post, QWidget *parent);
    void _rebuildSheets();
    QWidget *_buildDraftsDrawer();
    void _placeSheets();
    void _clearHost(QWidget *host);
    void _fitWeekColumns();
    void _rebuildPlatformFilters();
    void _refresh();
    void _showLoadState();
    void _relayoutTopBar();
    void _renewZone();
    void _placeTopBar(bool oneRow);
    void _fitControlsScroll();
    void _toast(const QString &message, bool error = false);
    QCoro::Task<> _loadBestTimes(QString workspaceId);
    QCoro::Task<> _export(bool analytics);
    std::optional<SocialPost> _postById(const QString &id) const;
    void _dropPost(const QString &postId, const QDate &day);
    QCoro::Task<> _openPost(SocialPost post);
    QCoro::Task<> _createContent(QDate day);
    void _run(QCoro::Task<> task, const QString &where);

    content_calendar::ViewMode _viewMode = content_calendar::ViewMode::month;
    QDateTime _focusedDay = QDateTime::currentDateTime();
    std::optional<QDate> _selectedDay;
    QList<SocialPost> _posts;
    std::unique_ptr<content_calendar::LocalZoneScope> _zone;
    QList<Workspace> _workspaces;
    std::optional<Workspace> _workspace;
    bool _loading = true;
    std::optional<QString> _error;
    std::optional<QString> _platformFilter;
    std::optional<QDate> _panelDay;
    std::optional<QString> _reschedulingPostId;
    QString _statusFilter = QStringLiteral("all");
    bool _showDrafts = false;
    QList<QJsonObject> _bestTimeSlots;
    // The last answer of visiblePosts() and what it was made from.
    mutable QList<SocialPost> _visible, _visibleFrom;
    mutable std::optional<QString> _visibleFilter;
    // What the screen shows of the whole list, worked out again only when the list changes: a
    // new filter, month or selection leaves it standing.
    struct ListFacts {
        QList<SocialPost> from;
        QStringList platforms;
        int drafts = 0;
        QString volume;   // the posting volume's bars, as text
    };
    mutable ListFacts _facts;
    const ListFacts &_listFacts() const;
    // The hosts of the three insight cards and what each was last built from.
    QWidget *_insightSlots[3] = {};
    QString _insightKeys[3];
    // What the week, day and agenda views were last built from: a view shown again over the same
    // posts and choices stands as it was instead of being built anew.
    struct BuiltView {
        QList<SocialPost> from;
        QString key;
    };
    BuiltView _builtViews[3];
    QString _viewKey(content_calendar::ViewMode mode) const;
    bool _viewIsCurrent(content_calendar::ViewMode mode) const;
    // The platforms the filter chips were built for.
    QStringList _chipPlatforms;
    bool _shownBefore = false;
    // Each load takes a new number; an answer of an older load is dropped.
    quint64 _loadToken = 0;

    PageFrame *_frame = nullptr;
    QScrollArea *_calendarScroll = nullptr;
    QString _shownMessage;
    QWidget *_topBar = nullptr;
    QGridLayout *_topBarLayout = nullptr;
    QWidget *_titleBlock = nullptr;
    QScrollArea *_controlsScroll = nullptr;
    QWidget *_controls = nullptr;
    bool _topBarOneRow = false;
    QLabel *_title = nullptr;
    QPushButton *_todayButton = nullptr;
    QComboBox *_workspaceSelector = nullptr;
    QToolButton *_optionsButton = nullptr;
    QWidget *_platformRow = nullptr;
    QHBoxLayout *_platformLayout = nullptr;
    MonthGrid *_grid = nullptr;
    QSizePolicy _gridPolicy;
    QStackedWidget *_body = nullptr;
    QWidget *_weekHost = nullptr;
    QPointer<QWidget> _weekRow;
    QWidget *_dayHost = nullptr;
    QWidget *_agendaHost = nullptr;
    // The agenda's status chips, kept while the theme they were built in stays.
    QPointer<QWidget> _agendaChips;
    QString _agendaChipsTheme;
    QWidget *_insightsHost = nullptr;
    QWidget *_column = nullptr;
    QPushButton *_draftsButton = nullptr;
    SideSheet *_daySheet = nullptr;
    SideSheet *_draftsDrawer = nullptr;
    QList<QPushButton *> _viewPills;
    QList<AppIcon> _viewPillIcons;
    QList<QPointer<QWidget>> _weekColumns;
};
