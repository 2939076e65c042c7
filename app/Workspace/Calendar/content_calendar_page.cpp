/*
 * Shows a workspace's posts as a month grid, a week, a day or an agenda, and lets the user create,
 * open, move, import and export them. Handlers change a few state fields (view mode, focused and
 * selected day, filters, open sheets) and then lead to _refresh(), which brings the widgets into
 * line with that state. Views, chips and insight cards are kept with a key of what they were built
 * from, so a refresh rebuilds only what differs. Network work runs as detached coroutines started
 * through _run(); after a wait they check that the page still exists, and loads compare a token so
 * that only the newest one writes. The month grid has to receive the posts before the other views,
 * since those read its grouping by day.
 */
#include "Workspace/Calendar/content_calendar_page.h"

#include "Components/vantrel_app_bar.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/Api/recurring_template_service.h"
#include "Services/Api/supabase_service.h"
#include "Services/Storage/save_file_io.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_calendar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Calendar/calendar_cards.h"
#include "Workspace/Calendar/calendar_insights.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/calendar_views.h"
#include "Workspace/Calendar/day_post_row.h"
#include "Workspace/Calendar/lazy_column.h"
#include "Workspace/Calendar/month_grid.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using content_calendar::ViewMode;

namespace {


// Heights of the rows of the long lists before one is measured.
constexpr int kDayItemEstimate = 96;
// Added to one card's estimate for a whole agenda group: 40 + 72 = 112 px stand in for a group
// until it is measured.
constexpr int kAgendaGroupHeader = 40;
constexpr int kAgendaCardEstimate = 72;

// A brand name of nothing but spaces counts as missing, so the workspace's own name is used. The
// trim serves the test alone: a brand name that passes is returned with its spaces.
QString workspaceLabel(const Workspace &workspace)
{
    if (workspace.brandName && !workspace.brandName->trimmed().isEmpty())
        return *workspace.brandName;
    return workspace.name;
}

// The button shows no text, so the tip doubles as its accessible name; without it a screen reader
// would have nothing to announce. The object name is what style sheets and lookups find it by.
QToolButton *iconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    // Drawn in the theme's colour at each paint, and faded while the button is disabled.
    button->setIcon(icons::icon(icon, ColorRole::textPrimary));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(18, 18));
    // A chip's look without its text padding, which would leave the icon a third of its size.
    style::addClass(button, u"chip cal-icon-button"_s);
    return button;
}

// The top bar's row of controls: it asks for their whole width, and scrolls them when the bar
// has less rather than squeeze them.
class CalendarControlsScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The width is that of the widget inside, or 0 before one is set. The height is the current
    // one, which _fitControlsScroll() fixes, so the layout is not asked for a height other than
    // the one chosen there.
    QSize sizeHint() const override
    {
        return QSize(widget() ? widget()->sizeHint().width() : 0, height());
    }
    // A minimum width of 0 lets the bar's layout make the area narrower than its controls, which
    // is what brings scrolling about.
    QSize minimumSizeHint() const override { return QSize(0, height()); }
};

// What the calendar's scroll area moves: it fills itself with the page's colour, so that a
// scroll moves the pixels already painted and repaints only the strip it uncovers, instead of
// the bar, chips, cards and views that did not change.
class CalendarScrolledPage final : public QWidget {
public:
    // The attribute tells Qt not to clear the background first, as the widget promises to paint
    // all its pixels. The paintEvent() below has to keep that promise, or old pixels would stay in
    // the gaps.
    explicit CalendarScrolledPage(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // Just the uncovered part is filled, and the colour is looked up at each paint, so no copy
        // of it is held here.
        p.fillRect(event->rect(), calendar_style::colors().background);
    }
};

} // namespace

// Builds the widgets that last as long as the page; later refreshes change or refill them. No load
// starts here: showEvent() begins one unless the opener already has. The workspace may be empty,
// in which case _loadData() takes the first one it receives.
ContentCalendarPage::ContentCalendarPage(std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    // The calendar's own bar below carries its title; the frame's holds the tour and the switcher.
    _frame = new PageFrame(this, u"ContentCalendarPage"_s, {.title = {}, .back = false, .body = PageFrame::Body::fixed});
    VantrelAppBar::addShellActions(_frame);
    connect(_frame, &PageFrame::retryRequested, this, [this] { _run(_loadData(), u"ContentCalendarPage.retry"_s); });

    auto *scroll = new QScrollArea(_frame);
    _calendarScroll = scroll;
    scroll->setObjectName(u"calendarScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
    _column = column;
    column->setMaximumWidth(960);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 24);
    columnLayout->setSpacing(14);
    columnLayout->addWidget(_buildTopBar());

    _platformRow = new QWidget(column);
    _platformRow->setObjectName(u"platformFilters"_s);
    _platformLayout = new QHBoxLayout(_platformRow);
    _platformLayout->setContentsMargins(0, 0, 0, 0);
    _platformLayout->setSpacing(8);
    auto *platformScroll = new QScrollArea(column);
    platformScroll->setFrameShape(QFrame::NoFrame);
    platformScroll->setWidgetResizable(true);
    platformScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    platformScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    platformScroll->setFixedHeight(44);
    platformScroll->setWidget(_platformRow);
    _platformRow->setAttribute(Qt::WA_TranslucentBackground);
    platformScroll->viewport()->setAutoFillBackground(false);
    style::addClass(platformScroll, u"cal-clear"_s);
    columnLayout->addWidget(platformScroll);

    _grid = new MonthGrid(column);
    // Saved because _refresh() sets the policy of hidden pages to Ignored and has to give the grid
    // back its own when the month returns.
    _gridPolicy = _grid->sizePolicy();
    // The grid resolves ids through the page, so it gets a post as _posts holds it at that moment
    // rather than a copy from when the grid was filled.
    _grid->setPostLookup([this](const QString &id) { return _postById(id); });
    connect(_grid, &MonthGrid::dayTapped, this, &ContentCalendarPage::_openDayPanel);
    connect(_grid, &MonthGrid::createRequested, this,
            [this](const QDate &day) { _run(_createContent(day), u"ContentCalendarPage.create"_s); });
    connect(_grid, &MonthGrid::postDropped, this, &ContentCalendarPage::_dropPost);
    _insightsHost = new QWidget(column);
    _insightsHost->setObjectName(u"insightCards"_s);
    auto *insightsLayout = new QVBoxLayout(_insightsHost);
    insightsLayout->setContentsMargins(0, 0, 0, 0);
    insightsLayout->setSpacing(12);
    // In this order: the posting volume, the weekly summary, the best times.
    for (QWidget *&slot : _insightSlots) {
        // Each slot is a lasting host whose card comes and goes, so a card rebuilt later keeps its
        // place in the column. The index in this array is the number that _rebuildInsights()
        // passes to place().
        slot = new QWidget(_insightsHost);
        auto *slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slot->hide();
        insightsLayout->addWidget(slot);
    }
    columnLayout->addWidget(_insightsHost);
    _body = new QStackedWidget(column);
    _body->addWidget(_grid);
    _weekHost = new QWidget(_body);
    _weekHost->setObjectName(u"weekView"_s);
    // A layout made with a widget as its parent installs itself there. _clearHost() counts on the
    // host having one, so the three hosts get theirs here, before the first refresh.
    new QVBoxLayout(_weekHost);
    _weekHost->layout()->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_weekHost);
    // The host's width decides whether the seven columns share it or scroll; eventFilter() hears
    // of a change through this.
    _weekHost->installEventFilter(this);
    _dayHost = new QWidget(_body);
    _dayHost->setObjectName(u"dayView"_s);
    new QVBoxLayout(_dayHost);
    _dayHost->layout()->setContentsMargins(0, 0, 0, 0);
    _body->addWidget(_dayHost);
    _agendaHost = new QWidget(_body);
    _agendaHost->setObjectName(u"agendaView"_s);
    new QVBoxLayout(_agendaHost);
    _agendaHost->layout()->setContentsMargins(0, 0, 0, 0);
    _agendaHost->layout()->setSpacing(0);
    _body->addWidget(_agendaHost);
    columnLayout->addWidget(_body);
    // Takes up the height a short view leaves, so the widgets above are not spread apart.
    columnLayout->addStretch(1);

    auto *centre = new CalendarScrolledPage(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    // The alignment names the vertical side alone, so Qt widens the column up to its maximum and
    // centres it in the rest: a 1400 px page leaves 220 px on either side of a 960 px column.
    centreLayout->addWidget(column, 1, Qt::AlignTop);
    scroll->setWidget(centre);
    _frame->body()->addWidget(scroll, 1);

    // Over the calendar, in this order: the day sheet, then the drafts drawer above it.
    _daySheet = new SideSheet(u"daySheet"_s, ColorRole::surface, this);
    connect(_daySheet, &SideSheet::closeRequested, this, &ContentCalendarPage::_closeDayPanel);
    _draftsDrawer = new SideSheet(u"draftsDrawer"_s, ColorRole::background, this);
    connect(_draftsDrawer, &SideSheet::closeRequested, this, [this] { _setShowDrafts(false); });
    // The sheets are in no layout. This filter tells the page when the calendar's area moves or
    // changes size, so that _placeSheets() can follow.
    _calendarScroll->installEventFilter(this);
    // The bar's own width changes with the view (the week is wider), not only with the window.
    _topBar->installEventFilter(this);
    _controlsScroll->installEventFilter(this);
    // A longer label or count changes the controls' size without the bar's changing, so they are
    // watched as well as the bar.
    _controls->installEventFilter(this);
    // Last, since a refresh touches widgets made all through the constructor, the two sheets
    // included.
    _refresh();
}

// Builds the bar with no parent; the column's layout adopts it. The controls are created once, and
// _placeTopBar() moves them between the one-row and two-row arrangements.
QWidget *ContentCalendarPage::_buildTopBar()
{
    _topBar = new QWidget;
    _topBar->setObjectName(u"calendarTopBar"_s);
    _topBarLayout = new QGridLayout(_topBar);
    _topBarLayout->setContentsMargins(0, 0, 0, 0);
    _topBarLayout->setHorizontalSpacing(10);
    _topBarLayout->setVerticalSpacing(10);

    _titleBlock = new QWidget(_topBar);
    auto *titleLayout = new QVBoxLayout(_titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(2);
    _title = new QLabel(_titleBlock);
    _title->setObjectName(u"calendarTitle"_s);
    style::addClass(_title, u"heading-md"_s);
    titleLayout->addWidget(_title);
    auto *subtitle = new QLabel(u"Content command center"_s, _titleBlock);
    style::addClass(subtitle, u"body-sm text-secondary"_s);
    titleLayout->addWidget(subtitle);

    // A narrow window scrolls the controls in their row rather than wrap or squeeze them.
    _controlsScroll = new CalendarControlsScroll(_topBar);
    _controlsScroll->setObjectName(u"topBarControls"_s);
    _controlsScroll->setFrameShape(QFrame::NoFrame);
    _controlsScroll->setWidgetResizable(true);
    _controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _controlsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _controlsScroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _controlsScroll->viewport()->setAutoFillBackground(false);
    style::addClass(_controlsScroll, u"cal-clear"_s);
    _controls = new QWidget(_controlsScroll);
    _controls->setAttribute(Qt::WA_TranslucentBackground);
    auto *controls = new QHBoxLayout(_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(6);
    // Never narrower than its controls: the row scrolls instead of squeezing them.
    controls->setSizeConstraint(QLayout::SetFixedSize);
    // The four pills are one switcher: closer to each other than to the controls after them.
    auto *switcher = new QHBoxLayout;
    switcher->setSpacing(4);
    controls->addLayout(switcher);
    controls->addSpacing(2);
    struct Mode {
        const char *label;
        ViewMode mode;
        AppIcon icon;
    };
    // The order is part of the contract: _refresh() compares a pill's index with int(_viewMode),
    // so each entry has to stand at the position its enum value names. Reordering this table alone
    // would mark the wrong pill.
    const Mode modes[] = {{"Month", ViewMode::month, AppIcon::viewMonth},
                          {"Week", ViewMode::week, AppIcon::viewWeek},
                          {"Day", ViewMode::day, AppIcon::viewDay},
                          {"Agenda", ViewMode::agenda, AppIcon::viewAgenda}};
    for (const auto &[label, mode, icon] : modes) {
        auto *pill = new QPushButton(QString::fromLatin1(label), _controls);
        pill->setIconSize(QSize(16, 16));
        // Runs parallel to _viewPills, index by index, so that _refresh() can draw an icon again
        // in the colour of a chosen or unchosen pill.
        _viewPillIcons.append(icon);
        pill->setObjectName(u"viewPill"_s + QString::fromLatin1(label));
        pill->setCheckable(true);
        pill->setCursor(Qt::PointingHandCursor);
        // The chosen view is filled with the primary colour, its label white.
        style::addClass(pill, u"chip solid cal-view-pill"_s);
        // The mode is copied into the slot: the loop's names refer to a local array that is gone
        // by the time a pill is clicked.
        connect(pill, &QPushButton::clicked, this, [this, m = mode] { _setViewMode(m); });
        switcher->addWidget(pill);
        _viewPills.append(pill);
    }
    _todayButton = new QPushButton(u"Today"_s, _controls);
    _todayButton->setObjectName(u"todayButton"_s);
    _todayButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_todayButton, u"chip cal-today"_s);
    connect(_todayButton, &QPushButton::clicked, this, &ContentCalendarPage::_jumpToToday);
    controls->addWidget(_todayButton);
    auto *previous = iconButton(AppIcon::chevronLeft, u"Previous"_s, u"previousButton"_s, _controls);
    connect(previous, &QToolButton::clicked, this, &ContentCalendarPage::_navigatePrevious);
    controls->addWidget(previous);
    auto *next = iconButton(AppIcon::chevronRight, u"Next"_s, u"nextButton"_s, _controls);
    connect(next, &QToolButton::clicked, this, &ContentCalendarPage::_navigateNext);
    controls->addWidget(next);
    _draftsButton = new QPushButton(_controls);
    _draftsButton->setObjectName(u"draftsButton"_s);
    _draftsButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_draftsButton, u"chip"_s);
    connect(_draftsButton, &QPushButton::clicked, this, [this] { _setShowDrafts(!_showDrafts); });
    controls->addWidget(_draftsButton);
    _workspaceSelector = new QComboBox(_controls);
    _workspaceSelector->setObjectName(u"workspaceSelector"_s);
    // The box takes its width from the minimum length set below, not from the longest name, so a
    // workspace with a long label does not push the bar into two rows.
    _workspaceSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _workspaceSelector->setMinimumContentsLength(6);
    _workspaceSelector->setMaximumWidth(200);
    // QComboBox::activated comes from a user's choice alone. With currentIndexChanged, the
    // setCurrentIndex() in _refresh() would start a load, whose refresh would set the index again.
    connect(_workspaceSelector, &QComboBox::activated, this, &ContentCalendarPage::_selectWorkspace);
    _controlsScroll->setWidget(_controls);

    _optionsButton = iconButton(AppIcon::moreVertical, u"Calendar Options"_s, u"calendarOptions"_s, _topBar);
    auto *menu = new QMenu(_optionsButton);
    menu->setObjectName(u"calendarOptionsMenu"_s);
    // The data string gives the action an identity apart from its visible label, so it can be
    // found even if the wording changes.
    menu->addAction(icons::icon(AppIcon::upload, calendar_style::colors().textPrimary, 16), u"Import CSV"_s, this,
                    [this] { _run(_importCSV(), u"ContentCalendarPage.import"_s); })->setData(u"import"_s);
    menu->addAction(icons::icon(AppIcon::download, calendar_style::colors().textPrimary, 16), u"Export Posts CSV"_s, this,
                    [this] { _run(_exportPosts(), u"ContentCalendarPage.exportPosts"_s); })->setData(u"export_posts"_s);
    menu->addAction(icons::icon(AppIcon::diagnostics, calendar_style::colors().textPrimary, 16), u"Export Analytics CSV"_s, this,
                    [this] { _run(_exportAnalytics(), u"ContentCalendarPage.exportAnalytics"_s); })->setData(u"export_analytics"_s);
    _optionsButton->setMenu(menu);
    // The button has no action of its own, so a press opens the menu at once. The style sheet
    // below removes the arrow that Qt would draw beside the icon.
    _optionsButton->setPopupMode(QToolButton::InstantPopup);
    _optionsButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);

    _topBarOneRow = false;
    // The stored flag was just set to the opposite, so this first call does not return early and
    // the widgets get their places.
    _placeTopBar(true);
    return _topBar;
}

// One row: the title, the controls, the options and the workspace selector. Two: the title with
// the workspace selector and the options at its right, then the controls, which scroll only
// while even that row cannot hold them.
void ContentCalendarPage::_placeTopBar(bool oneRow)
{
    // This runs on each resize, so an unchanged arrangement is left alone. The second test covers
    // the first call, when the flag could match although nothing is in the layout yet.
    if (oneRow == _topBarOneRow && _topBarLayout->indexOf(_titleBlock) >= 0)
        return;
    _topBarOneRow = oneRow;
    // removeWidget() takes a widget out of the layout but leaves its parent and itself intact, so
    // the four can be added again below.
    for (QWidget *w : {_titleBlock, static_cast<QWidget *>(_controlsScroll), static_cast<QWidget *>(_optionsButton),
                       static_cast<QWidget *>(_workspaceSelector)})
        _topBarLayout->removeWidget(w);
    for (int column = 0; column < 4; ++column)
        _topBarLayout->setColumnStretch(column, 0);
    // The title sits in column 0 in both arrangements and takes the spare width, which pushes the
    // rest to the right edge.
    _topBarLayout->setColumnStretch(0, 1);
    // The selector is created inside the controls' row and moves to the bar at the first
    // placement. setParent() hides a widget that it moves, hence the show() further down.
    _workspaceSelector->setParent(_topBar);
    if (oneRow) {
        _topBarLayout->addWidget(_titleBlock, 0, 0);
        _topBarLayout->addWidget(_controlsScroll, 0, 1);
        _topBarLayout->addWidget(_optionsButton, 0, 2);
        _topBarLayout->addWidget(_workspaceSelector, 0, 3);
    } else {
        _topBarLayout->addWidget(_titleBlock, 0, 0);
        _topBarLayout->addWidget(_workspaceSelector, 0, 1, Qt::AlignVCenter);
        _topBarLayout->addWidget(_optionsButton, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
        // Spans the three columns of the first row, so the controls have the bar's full width
        // before they need to scroll.
        _topBarLayout->addWidget(_controlsScroll, 1, 0, 1, 3);
    }
    _workspaceSelector->show();
    _fitControlsScroll();
}

// Fixes the height of the scrolling row. With controls 620 px wide and 36 px high and a scroll bar
// of 12 px, a 500 px row becomes 48 px high and a 700 px row stays at 36.
void ContentCalendarPage::_fitControlsScroll()
{
    // Room for the scroll bar under the controls only while it shows.
    const QSize wanted = _controls->sizeHint();
    const bool scrolls = _controlsScroll->width() < wanted.width();
    _controlsScroll->setFixedHeight(wanted.height() + (scrolls ? _controlsScroll->horizontalScrollBar()->sizeHint().height() : 0));
}

// Chooses between one row and two from the widths at hand. It is called after whatever can change
// them: a resize of the page or bar, a show, a new title, or controls that grew.
void ContentCalendarPage::_relayoutTopBar()
{
    // One row from 780 px while the title and every control fit in it side by side ("Drafts (5000)"
    // or a week's title may not); else two, whose second row scrolls rather than cut a control.
    const int needed = _titleBlock->minimumSizeHint().width() + _controls->sizeHint().width() + _optionsButton->width()
                       + _workspaceSelector->sizeHint().width() + 3 * _topBarLayout->horizontalSpacing();
    // Before the bar is on screen its width is not yet the real one, so it is put in one row for
    // the time being; showEvent() measures again.
    _placeTopBar((_topBar->width() >= kOneRowFrom && _topBar->width() >= needed) || !_topBar->isVisible());
    // Needed although _placeTopBar() fits too: that method returns before doing so when the
    // arrangement stays the same, and the width may still have changed.
    _fitControlsScroll();
}

void ContentCalendarPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _relayoutTopBar();
}

// A way back closes the sheet on top first (the drawer lies above the day sheet); only with
// none open does it leave the calendar.
void ContentCalendarPage::keyPressEvent(QKeyEvent *event)
{
    if (PageNavigator::isBackKey(event) && (_showDrafts || _panelDay)) {
        // Repeats of a held key are swallowed without effect. Otherwise holding it down with both
        // sheets open would close the drawer and then the day sheet in one press.
        if (!event->isAutoRepeat()) {
            if (_showDrafts)
                _setShowDrafts(false);
            else
                _closeDayPanel();
        }
        // An accepted key goes no further; left unaccepted it would travel up to the parent
        // widgets while a sheet is being closed.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The first show selects today and loads only if no load was begun, which a token of 0 tells. A
// later show reloads, so posts changed elsewhere appear, while the selected day stays as the user
// left it.
void ContentCalendarPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _relayoutTopBar();
    // As a tab the calendar comes back into view many times; each time it shows the news.
    const bool first = !_shownBefore;
    if (first)
        _selectedDay = QDate::currentDate();
    _shownBefore = true;
    // A load started before the first show (by the opener) counts as the first one.
    if (!first || _loadToken == 0)
        _run(_loadData(), u"ContentCalendarPage.load"_s);
}

// The caller does not wait for the task, so the page can be destroyed while one is suspended. That
// is why the coroutines here hold a QPointer and test it before they use members again.
void ContentCalendarPage::_run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

// Relies on the implicit sharing of QList. The copy in _visibleFrom keeps the storage shared, so
// the first write to _posts moves it to storage of its own and isSharedWith() turns false. The
// comparison costs the same however many posts there are.
QList<SocialPost> ContentCalendarPage::visiblePosts() const
{
    // Kept while neither the lists nor the filter change, so that the views share one list. Any
    // change to _posts detaches it from the copy held here, so a stale list is never handed out.
    if (!_posts.isSharedWith(_visibleFrom) || _visibleFilter != _platformFilter || _posts.isEmpty()) {
        _visibleFrom = _posts;
        _visibleFilter = _platformFilter;
        _visible = content_calendar::visiblePosts(_posts, _platformFilter);
    }
    return _visible;
}

// Holds the facts that need a pass over all posts: the platforms, the number of drafts and the
// volume text. An empty list is worked out each time, because two lists that were never filled
// also count as shared, and the facts would then stay unset.
const ContentCalendarPage::ListFacts &ContentCalendarPage::_listFacts() const
{
    // As visiblePosts(): any change to _posts detaches it from the copy held here.
    if (!_posts.isSharedWith(_facts.from) || _posts.isEmpty()) {
        _facts.from = _posts;
        _facts.platforms = content_calendar::availablePlatforms(_posts);
        _facts.drafts = content_calendar::draftCount(_posts);
        // A text that stands for the volume card's figures: 12 posts, 7 with bar id a and 5 with
        // b, give "12|a=7|b=5". _rebuildInsights() uses it as a key, so a moved post that leaves
        // the counts alone does not rebuild that card.
        _facts.volume = QString::number(_posts.size());
        for (const content_calendar::VolumeBar &bar : content_calendar::volumeCounts(_posts))
            _facts.volume += u'|' + bar.id + u'=' + QString::number(bar.count);
    }
    return _facts;
}

QString ContentCalendarPage::dateTitle() const { return content_calendar::dateTitle(_viewMode, _focusedDay.date()); }

// Searches the whole list and returns a copy, which stays valid when a load replaces _posts. No
// match gives an empty result, as for an id whose post has gone since.
std::optional<SocialPost> ContentCalendarPage::_postById(const QString &id) const
{
    for (const SocialPost &post : _posts) {
        if (post.id == id)
            return post;
    }
    return std::nullopt;
}

void ContentCalendarPage::_toast(const QString &message, bool error)
{
    SnackBarOptions options = SnackBarOptions{}.withIsError(error);
    // An error may be a long one (each refused row of an import): it waits to be dismissed.
    if (error)
        options = options.withAction(SnackBarAction{u"Dismiss"_s, {}, [] {}});
    showVSnackBar(this, message, std::move(options));
}

void ContentCalendarPage::_renewZone()
{
    // Looked up again with each load of the posts (the zone may have changed since), and held
    // until the next: the cards built as they scroll into view convert their times under it too.
    _zone.reset();
    // The old scope was ended on the line before. Assigning directly would construct the new one
    // while the old still existed and then destroy the old one last, so the two would overlap.
    _zone = std::make_unique<content_calendar::LocalZoneScope>();
}

// Puts the page in the state a successful load leaves, without the network and without best times.
// Raising the token also makes a load already under way out of date, so its answer cannot
// overwrite these posts.
void ContentCalendarPage::setLoadedForTesting(const Workspace &workspace, QList<SocialPost> posts)
{
    // Counts as a finished load, so the first show starts none.
    ++_loadToken;
    _workspaces = {workspace};
    _workspace = workspace;
    _posts = std::move(posts);
    _renewZone();
    _loading = false;
    _error.reset();
    _refresh();
}

// Loads the workspaces, then the posts of the chosen one. Several loads may overlap, and the token
// settles which counts: if load 3 is waiting when a switch of workspace starts load 4, then 3
// finds 4 in _loadToken and leaves without touching _loading, which now belongs to load 4.
QCoro::Task<> ContentCalendarPage::_loadData()
{
    QPointer self = this;
    const quint64 token = ++_loadToken;
    // The page is tested first, because _loadToken is a member and cannot be read once the page is
    // gone. The references point to locals of the coroutine, which last as long as it does.
    const auto current = [&] { return self && token == _loadToken; };
    _loading = true;
    _error.reset();
    // Shows the loading state before the first wait; the refresh at the end replaces it.
    _refresh();
    try {
        const QList<QJsonObject> workspaces = co_await ApiService::getWorkspaces();
        if (!current())
            co_return;
        _workspaces.clear();
        for (const QJsonObject &json : workspaces)
            _workspaces.append(Workspace::fromJson(json));
        // Applies to a page opened without a workspace. One that is already chosen is kept, so a
        // reload does not throw the user back to the first in the list.
        if (!_workspace && !_workspaces.isEmpty())
            _workspace = _workspaces.first();
        // With no workspace at all, what a previous one left behind is cleared, and the frame then
        // shows its empty message.
        if (!_workspace) {
            _posts.clear();
            _bestTimeSlots.clear();
        } else {
            // A copy, since the user may pick another workspace while the request is waiting.
            const QString workspaceId = _workspace->id;
            const QList<QJsonObject> answer = co_await SupabaseService::getSocialPosts(workspaceId);
            if (!current())
                co_return;
            // The answer is converted into a local list and moved in whole, so a failure halfway
            // leaves the posts that were there.
            QList<SocialPost> posts;
            posts.reserve(answer.size());
            for (const QJsonObject &json : answer)
                posts.append(SocialPost::fromJson(json));
            _posts = std::move(posts);
            _renewZone();
            // Started separately so that the posts do not wait for it. It refreshes the page
            // itself when its answer comes.
            _run(_loadBestTimes(workspaceId), u"ContentCalendarPage.bestTimes"_s);
            const Workspace workspace = *_workspace;
            // The workspace is passed as a parameter, not captured: a coroutine keeps its
            // parameters in its own frame, while captures live in the lambda object, which is
            // destroyed at the end of this statement with the task possibly still waiting.
            _run([](Workspace w) -> QCoro::Task<> {
                try {
                    co_await RecurringTemplateService::syncDueTemplates(std::move(w));
                } catch (...) {
                    // The cadence refresh is a courtesy; the calendar stands without it.
                }
            }(workspace), u"ContentCalendarPage.cadences"_s);
        }
        _loading = false;
    } catch (const std::exception &) {
        // A late failure of an older load must not put an error over what a newer one is showing.
        if (!current())
            co_return;
        _error = u"Failed to load calendar data."_s;
        _loading = false;
    }
    // Reached after success and failure alike, with _loading already false in both.
    _refresh();
}

// Checks the workspace rather than the load token: the answer depends on the workspace alone, so
// it is still welcome after a reload of the same one, but dropped after a switch to another.
QCoro::Task<> ContentCalendarPage::_loadBestTimes(QString workspaceId)
{
    QPointer self = this;
    try {
        const QJsonObject answer = co_await ApiService::getBestPostingTimes(workspaceId);
        if (!self || !_workspace || _workspace->id != workspaceId)
            co_return;
        _bestTimeSlots = content_calendar::bestTimeSlots(answer);
        _refresh();
    } catch (const std::exception &) {
        // The slots shown stay as they were.
    }
}

// The frame's view is built anew on each change, so it changes only when the state does.
void ContentCalendarPage::_showLoadState()
{
    // The states are tried in order of precedence: loading, then an error, then no workspaces,
    // then the content. An error is therefore shown even when the workspace list is empty too.
    if (_loading) {
        if (_frame->loadState() != PageFrame::LoadState::loading)
            _frame->showLoading();
        _shownMessage.clear();
        return;
    }
    const QString empty = u"Please create a workspace to view the content calendar."_s;
    if (_error || _workspaces.isEmpty()) {
        const QString message = _error ? *_error : empty;
        const auto state = _error ? PageFrame::LoadState::error : PageFrame::LoadState::empty;
        // State and text are both compared, so a different message of the same kind still replaces
        // the old one.
        if (_frame->loadState() == state && _shownMessage == message)
            return;
        _shownMessage = message;
        if (_error)
            _frame->showError(message);
        else
            _frame->showEmpty(message);
        return;
    }
    _shownMessage.clear();
    if (_frame->loadState() != PageFrame::LoadState::idle)
        _frame->showContent();
}

// Brings the page into line with its fields and may be called at any time after construction.
// Handlers whose sender might be rebuilt here queue the call; the others make it directly. The
// order inside matters: the title before the bar is measured, the grid before the cards, views and
// sheets that read from it.
void ContentCalendarPage::_refresh()
{
    // Lives until the method returns, so the title, grid, views and sheets of one pass are made
    // within the same scope.
    const content_calendar::LocalZoneScope zone;
    _showLoadState();
    _title->setText(dateTitle());
    // The title has just changed and a week's may be much longer than a day's, so the bar is
    // measured again before anything else.
    _relayoutTopBar();
    _todayButton->setEnabled(_focusedDay.date() != QDate::currentDate());

    // Filled again only when the workspaces change: a refill resizes the box and lays the bar out anew.
    bool sameWorkspaces = _workspaceSelector->count() == _workspaces.size();
    // Compares label as well as id, so a renamed workspace refills the box though the list has the
    // same members.
    for (int i = 0; sameWorkspaces && i < _workspaces.size(); ++i)
        sameWorkspaces = _workspaceSelector->itemData(i).toString() == _workspaces[i].id
                         && _workspaceSelector->itemText(i) == workspaceLabel(_workspaces[i]);
    if (!sameWorkspaces) {
        _workspaceSelector->clear();
        for (const Workspace &w : _workspaces)
            _workspaceSelector->addItem(workspaceLabel(w), w.id);
    }
    // Stays -1, which leaves the box without a choice, when no workspace is set or when the one
    // given by the opener is not in the list.
    int currentWorkspace = -1;
    for (int i = 0; _workspace && i < _workspaces.size(); ++i) {
        if (_workspaces[i].id == _workspace->id)
            currentWorkspace = i;
    }
    _workspaceSelector->setCurrentIndex(currentWorkspace);

    for (int i = 0; i < _viewPills.size(); ++i) {
        const bool chosen = int(_viewMode) == i;
        // A checkable button toggles itself when clicked, so a click on the chosen pill unchecks
        // it. Setting the state here puts the mark back.
        _viewPills[i]->setChecked(chosen);
        // The chosen pill's icon is white on the primary fill, like its label.
        _viewPills[i]->setIcon(icons::icon(_viewPillIcons[i], chosen ? ColorRole::textOnPrimary : ColorRole::textSecondary));
    }

    // A count with more digits widens the controls. Their resize reaches eventFilter(), which may
    // then move the bar to two rows.
    _draftsButton->setText(u"Drafts (%1)"_s.arg(_listFacts().drafts));
    // The week gets more room for its seven columns: 1200 less 32 of margins and 48 of gaps leaves
    // 160 px each, where 960 would leave about 126.
    _column->setMaximumWidth(_viewMode == ViewMode::week ? 1200 : 960);
    _rebuildPlatformFilters();
    // The grid first: the views and the weekly summary read the posts it groups by day.
    _grid->setMonth(_focusedDay.date());
    _grid->setSelectedDay(_selectedDay);
    _grid->setPosts(_posts);
    _grid->setPlatformFilter(_platformFilter);
    _rebuildInsights();
    // The month counts as current because the grid has taken its new state just above and keeps no
    // build record.
    const bool current = _viewMode == ViewMode::month || _viewIsCurrent(_viewMode);
    if (_viewMode != ViewMode::month && !current) {
        // The month has no entry here, so the index is one less than the enum value: week, day and
        // agenda use 0, 1 and 2.
        BuiltView &built = _builtViews[int(_viewMode) - 1];
        // This copy shares storage with _posts, which is what lets _viewIsCurrent() notice a later
        // change.
        built.from = _posts;
        built.key = _viewKey(_viewMode);
    }
    // Just the view on show is brought up to date. The others stay as they were built and are
    // checked against their keys when the user returns to them.
    if (_viewMode == ViewMode::week) {
        if (!current)
            _rebuildWeekView();
        _body->setCurrentWidget(_weekHost);
    } else if (_viewMode == ViewMode::day) {
        if (!current)
            _rebuildDayView();
        _body->setCurrentWidget(_dayHost);
    } else if (_viewMode == ViewMode::agenda) {
        if (!current)
            _rebuildAgendaView();
        _body->setCurrentWidget(_agendaHost);
    } else {
        _body->setCurrentWidget(_grid);
    }
    // The body takes the height of the view it shows, not that of the tallest one (a week left
    // behind would stretch a short day view).
    for (int i = 0; i < _body->count(); ++i) {
        // A stacked widget takes the largest size hint among its pages, and a page with an Ignored
        // policy adds nothing to it. So hidden pages are ignored, and the one on show gets a real
        // policy back.
        QWidget *view = _body->widget(i);
        if (view != _body->currentWidget())
            view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        else if (view == _grid)
            view->setSizePolicy(_gridPolicy);
        else
            view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // After the grid, since the day sheet reads that day's posts from it.
    _rebuildSheets();
}

// Two equal keys mean that a rebuild would give the same view, given the same posts. Whatever a
// view newly reads while being built has to be added here, or it will go on showing the old value.
QString ContentCalendarPage::_viewKey(ViewMode mode) const
{
    // Everything a view reads when it is built, besides the posts themselves.
    const AppColors c = calendar_style::colors();
    // The two colours stand for the theme. Today's date is included because the views mark the
    // current day, so a page left open past midnight is built again.
    QString key = c.primary.name() + c.background.name() + u'|' + _platformFilter.value_or(QString()) + u'|'
                  + QDate::currentDate().toString(Qt::ISODate) + u'|';
    const QDate focused = _focusedDay.date();
    if (mode == ViewMode::week) {
        // The start of the week is used rather than the focused day, so moving the focus within a
        // week keeps the columns. The selected day counts because its column is marked.
        key += content_calendar::weekStart(focused).toString(Qt::ISODate) + u'|'
               + (_selectedDay ? _selectedDay->toString(Qt::ISODate) : QString());
    } else if (mode == ViewMode::day) {
        // The suggested hour is printed in the day's header; -1 stands for no suggestion.
        key += focused.toString(Qt::ISODate) + u'|'
               + QString::number(content_calendar::suggestedHour(_bestTimeSlots, focused).value_or(-1));
    } else if (mode == ViewMode::agenda) {
        // The focused day is left out on purpose: the agenda's list does not depend on it, and its
        // New Post button reads it at the moment of the click.
        key += _statusFilter;
    }
    return key;
}

// An empty key means the view has not been built yet. The posts are compared by shared storage,
// not one by one, so this is cheap enough for each refresh.
bool ContentCalendarPage::_viewIsCurrent(ViewMode mode) const
{
    // As visiblePosts(): any change to _posts detaches it from the copy held here.
    const BuiltView &built = _builtViews[int(mode) - 1];
    return !built.key.isEmpty() && _posts.isSharedWith(built.from) && built.key == _viewKey(mode);
}

void ContentCalendarPage::_setViewMode(ViewMode mode)
{
    _viewMode = mode;
    // The day view opens on the day picked elsewhere, in the grid or a week header. The time of
    // day in _focusedDay is carried over.
    if (mode == ViewMode::day && _selectedDay)
        _focusedDay = QDateTime(*_selectedDay, _focusedDay.time());
    // Queued, since the call can come from a signal of a pill or a week column, and the refresh
    // then starts after that signal's handlers have returned. With the page as context, the call
    // is dropped if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

// Empties a host but keeps its layout for the next build. Pointers to the removed widgets stay
// valid until the event loop deletes them, so code that keeps such pointers has to let them go or
// guard them.
void ContentCalendarPage::_clearHost(QWidget *host)
{
    while (QLayoutItem *item = host->layout()->takeAt(0)) {
        // Out of the tree at once, deleted later: a drag or click may still be on its stack.
        if (QWidget *widget = item->widget()) {
            // Without a parent a widget counts as a window of its own, so it is hidden before it
            // is let go. From then on deleteLater() is what frees it.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and the item does not own its widget, so
        // the two are disposed of separately.
        delete item;
    }
}

// Builds seven columns in a row that can scroll sideways. The posts come from the grid's grouping
// by day, so _refresh() has to fill the grid beforehand.
void ContentCalendarPage::_rebuildWeekView()
{
    _clearHost(_weekHost);
    auto *scroll = new QScrollArea(_weekHost);
    scroll->setObjectName(u"weekScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: the focus goes from the bar to the first column's header, and
    // a stop on the row, as tall as the longest column, would scroll the page to its middle.
    scroll->setFocusPolicy(Qt::NoFocus);
    style::addClass(scroll, u"cal-clear"_s);
    auto *row = new QWidget(scroll);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Taken in while empty: the scroll area measures what it takes in, which would style every
    // column's parts now, before they are shown.
    scroll->setWidget(row);
    // The former columns are waiting for deletion; _fitWeekColumns() must not go on sizing them.
    _weekColumns.clear();
    const auto lookup = [this](const QString &id) { return _postById(id); };
    for (const QDate &date : content_calendar::weekOf(_focusedDay.date())) {
        auto *column = new WeekDayColumn(date, _grid->picksOn(date), _selectedDay == date, lookup, row);
        _weekColumns.append(column);
        // A tap on a header leads to that day. Both dates are set first, because _setViewMode()
        // copies the selected day into the focus and an older selection would win.
        connect(column, &WeekDayColumn::headerTapped, this, [this](const QDate &d) {
            _focusedDay = QDateTime(d, _focusedDay.time());
            _selectedDay = d;
            _setViewMode(ViewMode::day);
        });
        connect(column, &WeekDayColumn::addRequested, this,
                [this](const QDate &d) { _run(_createContent(d), u"ContentCalendarPage.create"_s); });
        connect(column, &WeekDayColumn::postTapped, this,
                [this](const SocialPost &post) { _run(_openPost(post), u"ContentCalendarPage.open"_s); });
        connect(column, &WeekDayColumn::postDropped, this, &ContentCalendarPage::_dropPost);
        // Aligned to the top, a column keeps its own height instead of being stretched to that of
        // the longest one.
        layout->addWidget(column, 1, Qt::AlignTop);
    }
    // The columns grow as their cards are measured; the row is never scrolled upright. Its
    // height is taken when it is laid out, after it is shown.
    row->installEventFilter(this);
    // Remembered so that eventFilter() answers to the current row; events of a row that was
    // replaced no longer match.
    _weekRow = row;
    _weekHost->layout()->addWidget(scroll);
    // Posted, not sent, so it is handled after this method is done and the columns are in place;
    // eventFilter() then sets the height. The event queue takes over the event, hence the plain
    // new.
    QCoreApplication::postEvent(row, new QEvent(QEvent::LayoutRequest));
    // Sizes the columns for the width the host has now. Its later resizes come through
    // eventFilter().
    _fitWeekColumns();
}

// From 860 px the seven columns share the width; below it each is 220 px and the row scrolls.
void ContentCalendarPage::_fitWeekColumns()
{
    // At 860 px the six gaps of 8 leave 116 px a column. One pixel less and the row is 7 × 220 +
    // 48 = 1588 px wide and scrolls.
    const bool share = _weekHost->width() >= 860;
    for (const QPointer<QWidget> &column : std::as_const(_weekColumns)) {
        if (!column)
            continue;
        if (share) {
            // Undoes setFixedWidth() from a narrower time, which had set both the minimum and the
            // maximum to 220.
            column->setMinimumWidth(0);
            column->setMaximumWidth(QWIDGETSIZE_MAX);
            // Equal shares whatever the cards ask for.
            column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        } else {
            column->setFixedWidth(220);
            column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        }
    }
}

// Does follow-up work for size changes of watched widgets. It hands the event to the base class
// and does not consume it, so the widgets still handle it themselves.
bool ContentCalendarPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _weekHost && event->type() == QEvent::Resize)
        _fitWeekColumns();
    if (watched == _weekRow && event->type() == QEvent::LayoutRequest) {
        // The row's parent is the scroll area's viewport, and the viewport's parent is the scroll
        // area, hence the two steps up. The minimum height follows the row so that its vertical
        // scroll bar, which is switched off, is not missed.
        if (auto *scroll = qobject_cast<QScrollArea *>(_weekRow->parentWidget()->parentWidget()))
            scroll->setMinimumHeight(_weekRow->sizeHint().height() + 14);
    }
    if (watched == _topBar && event->type() == QEvent::Resize)
        _relayoutTopBar();
    if (watched == _controls && event->type() == QEvent::Resize) {
        _controlsScroll->updateGeometry();   // it asks for the controls' whole width
        _relayoutTopBar();                   // which may no longer fit in one row
    }
    if ((watched == _controlsScroll || watched == _controls) && event->type() == QEvent::Resize)
        _fitControlsScroll();
    // The sheets lie over the calendar without a layout, so they have to be moved by hand along
    // with it.
    if (watched == _calendarScroll && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        _placeSheets();
    return QWidget::eventFilter(watched, event);
}

// Builds a header card and below it either the day's posts or an invitation to add one. The
// buttons keep the date by value, so they go on meaning the day that was built, whatever the focus
// is by then.
void ContentCalendarPage::_rebuildDayView()
{
    _clearHost(_dayHost);
    const AppColors c = calendar_style::colors();
    const QDate date = _focusedDay.date();
    // The grid holds every post by day, narrowed to the platform: no pass over all posts per view.
    const content_calendar::PostPicks posts = _grid->picksOn(date);
    const bool today = date == QDate::currentDate();
    auto *content = new QWidget(_dayHost);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *header = new QFrame(content);
    header->setObjectName(u"dayHeader"_s);
    style::addClass(header, u"card"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    // Two lines in one label, such as WED above 14.
    auto *badge = new QLabel(content_calendar::weekdayShort(date).toUpper() + u"\n"_s + QString::number(date.day()), header);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(56, 56);
    style::addClass(badge, today ? u"cal-day-badge today"_s : u"cal-day-badge"_s);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(content_calendar::weekdayLong(date) + u", "_s + content_calendar::prettyDay(date), header);
    title->setObjectName(u"dayTitle"_s);
    style::addClass(title, u"title-lg"_s);
    titleRow->addWidget(title);
    if (today) {
        auto *chip = new QLabel(u"TODAY"_s, header);
        style::addClass(chip, u"cal-today-chip"_s);
        titleRow->addWidget(chip);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto *count = new QLabel(posts.isEmpty() ? u"No content scheduled for this day."_s
                                             : u"%1 post%2 scheduled"_s.arg(posts.size()).arg(posts.size() == 1 ? u""_s : u"s"_s),
                             header);
    count->setObjectName(u"dayCount"_s);
    style::addClass(count, u"body-md text-secondary"_s);
    texts->addWidget(count);
    // The line is left out when there is no suggestion for this date. The hour is part of the
    // view's key, so best times that arrive after the posts make the header anew.
    if (const std::optional<int> hour = content_calendar::suggestedHour(_bestTimeSlots, date)) {
        auto *best = new QLabel(u"Best time to post: "_s + content_calendar::hourLabel(*hour) + u" based on past reach"_s, header);
        best->setObjectName(u"bestTimeLine"_s);
        style::addClass(best, u"body-sm"_s);
        texts->addWidget(best);
    }
    row->addLayout(texts, 1);
    auto *schedule = new QPushButton(icons::icon(AppIcon::plus, c.textOnPrimary, 16), u"Schedule Post"_s, header);
    schedule->setObjectName(u"schedulePostButton"_s);
    style::addClass(schedule, u"primary"_s);
    connect(schedule, &QPushButton::clicked, this, [this, date] { _run(_createContent(date), u"ContentCalendarPage.create"_s); });
    row->addWidget(schedule);
    layout->addWidget(header);

    if (!posts.isEmpty()) {
        // The posts are captured by copy, since rows may be built as they scroll into view, after
        // this method's own list is gone. Until a row is measured the estimate stands in for its
        // height.
        auto *items = new LazyColumn(
            int(posts.size()), [this, posts](int row, QWidget *column) { return _buildDayPostItem(posts[row], column); },
            kDayItemEstimate, 10, content);
        items->setObjectName(u"dayPostItems"_s);
        layout->addWidget(items);
    } else {
        auto *empty = new QFrame(content);
        empty->setObjectName(u"dayEmpty"_s);
        style::addClass(empty, u"card"_s);
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(24, 28, 24, 28);
        emptyLayout->addWidget(new IconView(AppIcon::calendar, ColorRole::textTertiary, 40, empty), 0, Qt::AlignHCenter);
        auto *heading = new QLabel(u"No posts scheduled for this day"_s, empty);
        heading->setAlignment(Qt::AlignCenter);
        style::addClass(heading, u"title-md"_s);
        emptyLayout->addWidget(heading);
        auto *line = new QLabel(u"Keep your content pipeline consistent by scheduling ahead."_s, empty);
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        style::addClass(line, u"body-md text-secondary"_s);
        emptyLayout->addWidget(line);
        auto *add = new QPushButton(icons::icon(AppIcon::plus, c.primary, 16), u"Add Content Slot"_s, empty);
        add->setObjectName(u"addContentSlot"_s);
        style::addClass(add, u"chip"_s);
        connect(add, &QPushButton::clicked, this, [this, date] { _run(_createContent(date), u"ContentCalendarPage.create"_s); });
        emptyLayout->addWidget(add, 0, Qt::AlignCenter);
        layout->addWidget(empty);
    }
    // Any height beyond what the cards ask for stays below them.
    layout->addStretch(1);
    _dayHost->layout()->addWidget(content);
}

// Makes one row when the lazy column asks for it. The signals bring the post along, so the page
// does not have to look it up again.
QWidget *ContentCalendarPage::_buildDayPostItem(const SocialPost &post, QWidget *parent)
{
    auto *row = new DayPostRow(post, parent);
    connect(row, &DayPostRow::opened, this, [this](const SocialPost &opened) { _run(_openPost(opened), u"ContentCalendarPage.open"_s); });
    connect(row, &DayPostRow::rescheduleRequested, this,
            [this](const SocialPost &moved, QWidget *anchor) { _showRescheduleDatePicker(moved, anchor); });
    return row;
}

// Offers the days within a year of today, either way, and moves the post to the one picked.
void ContentCalendarPage::_showRescheduleDatePicker(const SocialPost &post, QWidget *anchor)
{
    auto *popup = new VCalendarPopup(anchor);
    popup->setObjectName(u"reschedulePicker"_s);
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(-365), last = today.addDays(365);
    popup->calendar()->setDateRange(first, last);
    // A post from two years ago lies outside the range, so the picker opens at its first day, 365
    // days back. std::clamp needs first not to exceed last, which holds by construction.
    const QDate start = std::clamp(content_calendar::postDate(post).date(), first, last);
    popup->calendar()->setSelectedDate(start);
    popup->calendar()->showDate(start);
    // The post is copied into the handler, which may run long after a load has replaced the list.
    connect(popup, &VCalendarPopup::datePicked, this, [this, post](const QDate &picked) {
        // Picking the post's own day is no change. The comparison is with the post's real date,
        // not the clamped one, so the day on which an old post's picker opened can still be
        // chosen.
        if (picked != content_calendar::postDate(post).date())
            _run(_reschedule(post, picked), u"ContentCalendarPage.reschedule"_s);
    });
    popup->open();
}

// Keeps one chip for each platform found among the posts, and one for all of them. Chips are built
// again when the set of platforms changes; otherwise their checked state is set afresh.
void ContentCalendarPage::_rebuildPlatformFilters()
{
    const QStringList platforms = _listFacts().platforms;
    // The same platforms keep their chips; only the chosen one changes.
    if (platforms == _chipPlatforms && !platforms.isEmpty()) {
        for (QPushButton *chip : _platformRow->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
            const QString id = chip->property("platformId").toString();
            // The All chip has an empty platformId, so a property of its own tells it apart.
            // Setting the state also restores the mark that a checkable chip loses when it is
            // clicked while chosen.
            chip->setChecked(chip->property("allPlatforms").toBool() ? !_platformFilter : _platformFilter == id);
        }
        return;
    }
    _chipPlatforms = platforms;
    while (QLayoutItem *item = _platformLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deleted later: the chip may be the one whose click is being handled.
            widget->hide();
            // Unlike in _clearHost(), the chip remains a child of the row until it is deleted, so
            // a search of the row's children may still find it for a moment.
            widget->deleteLater();
        }
        delete item;
    }
    // Two steps up from the row lead through the viewport to the scroll area. Hiding that closes
    // the gap in the column when there is nothing to filter.
    _platformRow->parentWidget()->parentWidget()->setVisible(!platforms.isEmpty());
    const auto addChip = [this](const QString &label, std::optional<QString> id, std::optional<AppIcon> icon) {
        auto *chip = new QPushButton(label, _platformRow);
        chip->setObjectName(id ? u"platformChip_"_s + *id : u"platformChipAll"_s);
        chip->setCheckable(true);
        // Compares two optionals: when no filter is set, both are empty and equal, which checks
        // the All chip.
        chip->setChecked(_platformFilter == id);
        chip->setProperty("platformId", id.value_or(QString()));
        chip->setProperty("allPlatforms", !id.has_value());
        chip->setCursor(Qt::PointingHandCursor);
        if (icon)
            chip->setIcon(icons::icon(*icon, ColorRole::textSecondary));
        style::addClass(chip, u"chip"_s);
        // Whole labels: a narrow window scrolls the row rather than cutting them.
        calendar_style::keepChipWhole(chip);
        connect(chip, &QPushButton::clicked, this, [this, id] { _setPlatformFilter(id); });
        _platformLayout->addWidget(chip);
    };
    if (platforms.isEmpty())
        return;
    addChip(u"All"_s, std::nullopt, std::nullopt);
    for (const QString &id : platforms)
        addChip(content_calendar::platformLabel(id), id, calendar_style::platformIcon(id));
    _platformLayout->addStretch(1);
}

void ContentCalendarPage::_setPlatformFilter(std::optional<QString> platform)
{
    _platformFilter = std::move(platform);
    // Deferred: the chips that were tapped take their new counts from the rebuild.
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

// Switches to the chosen workspace and loads it. The open day and the platform filter belong to
// the old one: a platform kept from there might not occur in the new posts, and the calendar would
// look empty. The new load's token makes one still waiting for the former workspace give up.
void ContentCalendarPage::_selectWorkspace(int index)
{
    if (index < 0 || index >= _workspaces.size())
        return;
    // The index fits because _refresh() fills the box in the order of _workspaces; the check above
    // covers an index outside that list.
    _workspace = _workspaces[index];
    _panelDay.reset();
    _platformFilter.reset();
    _run(_loadData(), u"ContentCalendarPage.workspace"_s);
}

// A drop brings only the post's id. If a load has removed that post while it was being dragged,
// nothing happens.
void ContentCalendarPage::_dropPost(const QString &postId, const QDate &day)
{
    if (const std::optional<SocialPost> post = _postById(postId))
        _run(_reschedule(*post, day), u"ContentCalendarPage.reschedule"_s);
}

void ContentCalendarPage::_navigatePrevious()
{
    _focusedDay = content_calendar::stepFocus(_viewMode, _focusedDay, -1);
    // In the day view the selection moves along with the focus. If it stayed behind, returning to
    // the day view would jump back, since _setViewMode() copies the selected day into the focus.
    if (_viewMode == ViewMode::day)
        _selectedDay = _focusedDay.date();
    _refresh();
}

void ContentCalendarPage::_navigateNext()
{
    _focusedDay = content_calendar::stepFocus(_viewMode, _focusedDay, 1);
    if (_viewMode == ViewMode::day)
        _selectedDay = _focusedDay.date();
    // Called directly, as the arrow buttons belong to the bar, which a refresh does not rebuild.
    _refresh();
}

// Moves focus and selection to now but leaves the view mode alone, so the week view, for example,
// shows the current week.
void ContentCalendarPage::_jumpToToday()
{
    _focusedDay = QDateTime::currentDateTime();
    _selectedDay = QDate::currentDate();
    _refresh();
}

// Moves a post to another day, whether it was dropped there or picked in the calendar. The server
// is asked first and the local list is changed only after it agrees, so a refusal leaves the post
// on its old day. The parameters are values because the coroutine outlives the call that started
// it.
QCoro::Task<> ContentCalendarPage::_reschedule(SocialPost post, QDate day)
{
    // Dropping a post on the day it already has ends here, with no request and no message.
    if (content_calendar::postDate(post).date() == day)
        co_return;
    // Published posts stay where they are, since a move would also set their status back to
    // scheduled.
    if (post.status == PostStatus::published) {
        _toast(u"Published content can't be rescheduled."_s);
        co_return;
    }
    QPointer self = this;
    const QDateTime moved = content_calendar::rescheduledTime(post, day);
    _reschedulingPostId = post.id;
    const QString postId = post.id;
    // The cards that show the post turn busy once the drag that started this has ended.
    QMetaObject::invokeMethod(this, [self] { if (self) self->_refresh(); }, Qt::QueuedConnection);
    // The status goes along with the time, so a draft dropped on a day becomes a scheduled post.
    // The time is sent as UTC text.
    const QJsonObject changes{{u"scheduled_at"_s, content_calendar::utcText(moved)}, {u"status"_s, u"scheduled"_s}};
    try {
        co_await ApiService::updateSocialPost(postId, changes);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _reschedulingPostId.reset();
        // A refusal by the backend (a member who may only read) says why; anything else is
        // the general failure.
        const QString why = error_text::sentence(error);
        _toast(why.isEmpty() ? u"Couldn't reschedule that post."_s : u"Couldn't reschedule that post. "_s + why, true);
        co_return;
    }
    if (!self)
        co_return;
    // The post is searched for by id again, because a load may have replaced the list during the
    // wait; if it is gone, nothing is changed. Writing through this loop detaches _posts from the
    // copies held elsewhere, which is what marks the views and facts as out of date.
    for (SocialPost &entry : _posts) {
        if (entry.id == postId)
            entry = entry.copyWith(moved);
    }
    // Before the refresh, so the sheets built there no longer treat the post as being moved.
    _reschedulingPostId.reset();
    _refresh();
    _toast(u"Moved to "_s + content_calendar::prettyDay(day) + u"."_s);
}

// Opens the composer for the post's platform and waits for it to close.
QCoro::Task<> ContentCalendarPage::_openPost(SocialPost post)
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    const Workspace workspace = *_workspace;
    const QString route = u"/"_s + platform_composer_router::composerPageFor(post.platform);
    // The builder owns copies of the workspace and the post, so it does not depend on the page or
    // its list at the time it is run.
    std::function<QWidget *()> build = [workspace, post] {
        return platform_composer_router::editComposerForPost(workspace, post);
    };
    const std::optional<QVariant> result = co_await animations::navigateTo(this, route, std::move(build));
    // Closing without a result, or with one that is false, leaves the calendar as it is. The page
    // is tested first, since it may have been closed in the meantime.
    if (self && result && result->toBool())
        co_await _loadData();
}

QCoro::Task<> ContentCalendarPage::_createContent(QDate day)
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    // The tip appears before the navigation, and only when the best times hold an hour for this
    // day.
    if (const std::optional<int> hour = content_calendar::suggestedHour(_bestTimeSlots, day))
        _toast(content_calendar::tipText(day, *hour));
    pages::PageArgs args{.workspaceId = _workspace->id};
    // The whole workspace travels in the extra arguments beside its id, wrapped in a QVariant as
    // that map requires.
    args.extra.insert(u"workspace"_s, QVariant::fromValue(*_workspace));
    std::function<QWidget *()> build = [args] { return pages::create(u"PlatformPublisherEntryPage"_s, args); };
    const QString route = u"/PlatformPublisherEntryPage"_s;
    const std::optional<QVariant> result = co_await animations::navigateTo(this, route, std::move(build));
    if (self && result && result->toBool())
        co_await _loadData();
}

// Lets the user choose a file, sends its bytes to the server and reloads the posts. The page shows
// its loading state from the upload to the end of the reload.
QCoro::Task<> ContentCalendarPage::_importCSV()
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    std::optional<QString> path;
    try {
        const QList<engine::FileFilter> filters{engine::FileFilter{u"CSV files"_s, {u"csv"_s}}};
        path = co_await engine::facility<engine::FileSelector>().openFile(u"Choose a CSV file"_s, filters);
    } catch (const std::exception &) {
        // A dialog that fails is treated like one that was cancelled: the import ends without a
        // message.
        co_return;
    }
    if (!self || !path || path->isEmpty())
        co_return;
    // 20 MiB, or 20,971,520 bytes, computed in 64 bits to match the file size. The file is read
    // into memory whole, so the limit is checked before reading.
    constexpr qint64 kMaxCsvBytes = 20LL * 1024 * 1024;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCsvBytes) {
        _toast(u"Could not read file bytes."_s, true);
        co_return;
    }
    const QByteArray contents = file.readAll();
    const QString fileName = QFileInfo(*path).fileName();
    const QString workspaceId = _workspace->id;
    // Set by hand, since _loadData() takes over only after the upload has succeeded. The failure
    // branch therefore has to clear it, or the page would stay in its loading state.
    _loading = true;
    _refresh();
    try {
        const QJsonObject answer = co_await ApiService::importSocialPostsCSV(workspaceId, contents, fileName);
        if (!self)
            co_return;
        // The server's own message is preferred, and the plain one is used if it sends none.
        const QString message = answer.value(u"message"_s).toString();
        _toast(message.isEmpty() ? u"Imported successfully!"_s : message);
        co_await _loadData();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _loading = false;
        _refresh();
        _toast(error_text::sentencePerLine(error), true);
    }
}

// This and the next are ordinary functions that hand on the task of _export(); they have no
// coroutine frame of their own.
QCoro::Task<> ContentCalendarPage::_exportPosts() { return _export(false); }
QCoro::Task<> ContentCalendarPage::_exportAnalytics() { return _export(true); }

// Fetches the CSV text for posts or analytics and offers it for saving. Both waits, for the server
// and for the save dialog, may outlast the page, so it is checked after each.
QCoro::Task<> ContentCalendarPage::_export(bool analytics)
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    _toast(analytics ? u"Preparing analytics export..."_s : u"Preparing posts export..."_s);
    // Kept for the whole export, so the file name matches the data even if another workspace is
    // chosen meanwhile.
    const QString workspaceId = _workspace->id;
    try {
        QString csv;
        if (analytics)
            csv = co_await ApiService::exportAnalyticsCSV(workspaceId);
        else
            csv = co_await ApiService::exportSocialPostsCSV(workspaceId);
        if (!self)
            co_return;
        const QByteArray bytes = csv.toUtf8();
        // The workspace id keeps exports apart: for an id of 42 the posts go to
        // social-posts-export-42.csv.
        const QString name = (analytics ? u"analytics-export-"_s : u"social-posts-export-"_s) + workspaceId + u".csv"_s;
        const std::optional<QString> written = co_await save_file_io::saveFileBytesTo(bytes, name);
        // A cancelled dialog wrote nothing, so nothing is said.
        if (!self || !written)
            co_return;
        _toast(analytics ? u"Analytics exported successfully."_s : u"Posts exported successfully."_s);
    } catch (const std::exception &error) {
        if (self)
            _toast(error_text::sentence(error), true);
    }
}

// Decides which insight cards the view shows and rebuilds those whose key changed. The month shows
// all three, the week just the summary, and the day and agenda views hide the row.
void ContentCalendarPage::_rebuildInsights()
{
    const bool month = _viewMode == ViewMode::month;
    // Decided by the view, not by whether the page is on screen yet.
    const bool shown = month || _viewMode == ViewMode::week;
    _insightsHost->setVisible(shown);
    const AppColors c = calendar_style::colors();
    const QString theme = c.primary.name() + c.background.name();
    // Each card is rebuilt only when what it shows, in words, has changed: a step to another
    // month or a new filter leaves the others standing, which keeps a large workspace smooth. A
    // view that does not show a card hides it, built, for the next view that does.
    const auto place = [this, &theme](int slot, bool wanted, const QString &key,
                                      const std::function<QWidget *(QWidget *)> &build,
                                      const std::function<bool(QWidget *)> &update = {}) {
        QWidget *host = _insightSlots[slot];
        // Returns before the keys are compared, so a hidden card and its key both survive and the
        // card can reappear without being built.
        if (!wanted) {
            host->hide();
            return;
        }
        if (key != _insightKeys[slot]) {
            // A card of the same theme takes new figures in place where it can, rather than
            // being built, polished and laid out again.
            const bool sameTheme = !_insightKeys[slot].isEmpty() && _insightKeys[slot].startsWith(theme);
            _insightKeys[slot] = key;
            QLayoutItem *item = host->layout()->itemAt(0);
            // In-place updating needs an update function, an existing card, the same theme and a
            // key that is not empty. When one of these is missing, or the function returns false,
            // the card is built again; an empty key just clears the slot.
            if (!(update && sameTheme && !key.isEmpty() && item && item->widget() && update(item->widget()))) {
                _clearHost(host);
                if (QWidget *card = key.isEmpty() ? nullptr : build(host))
                    host->layout()->addWidget(card);
            }
        }
        // A slot without a card is hidden, so the layout leaves no gap for it.
        host->setVisible(host->layout()->count() > 0);
    };

    // The key holds the counts per platform, so stepping to another month leaves this card
    // standing.
    place(0, month, theme + _listFacts().volume,
          [this](QWidget *host) { return calendar_insights::postingVolumeCard(_posts, host); });

    // Stays empty in views without the summary; place() then returns early and does not take the
    // empty key for a change.
    QString summaryKey;
    content_calendar::WeekSummary summary;
    if (shown) {
        // Sums up the week of the selected day, not of the focused one, and this week if nothing
        // is selected. The posts come from the grid, so the figures follow the platform filter.
        summary = content_calendar::weekSummary(_selectedDay.value_or(QDate::currentDate()),
                                                [this](const QDate &day) { return _grid->picksOn(day); });
        // The key spells out what the card says: the week's start, the four counts and the notes.
        // Two weeks with equal figures still differ by their start.
        summaryKey = theme + summary.start.toString(Qt::ISODate)
                     + u" %1 %2 %3 %4 "_s.arg(summary.scheduled).arg(summary.drafts).arg(summary.published).arg(summary.failed)
                     + summary.notes.join(u'|');
    }
    // The lambdas may hold the summary by reference because place() calls them before it returns
    // and does not keep them.
    place(1, shown, summaryKey, [&summary](QWidget *host) { return calendar_insights::weeklySummaryCard(summary, host); },
          [&summary](QWidget *card) { return calendar_insights::updateWeeklySummaryCard(card, summary); });

    QString bestKey;
    // Without slots the key stays empty, and place() removes the card that was there.
    if (!_bestTimeSlots.isEmpty()) {
        bestKey = theme;
        for (const QJsonObject &slot : _bestTimeSlots)
            bestKey += u'|' + content_calendar::bestTimeChipText(slot);
    }
    place(2, month, bestKey, [this](QWidget *host) { return calendar_insights::bestTimeCard(_bestTimeSlots, host); });
}

void ContentCalendarPage::_setStatusFilter(const QString &filter)
{
    _statusFilter = filter;
    // Deferred: the chips that were tapped take their new counts from the rebuild.
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

QWidget *ContentCalendarPage::_buildAgendaPostCard(const SocialPost &post, QWidget *parent)
{
    auto *card = new AgendaPostCard(post, parent);
    connect(card, &PostCard::tapped, this, [this](const SocialPost &tapped) { _run(_openPost(tapped), u"ContentCalendarPage.open"_s); });
    return card;
}

// Builds one day of the agenda: a title with the number of posts, a button to add one, and the
// cards. It is called by the outer lazy list, and its cards are in a lazy column of their own, so
// a day with many posts does not build them all at once.
QWidget *ContentCalendarPage::_buildAgendaDayGroup(const QDate &date, const content_calendar::PostPicks &posts, QWidget *parent)
{
    const bool today = date == QDate::currentDate();
    auto *group = new QWidget(parent);
    group->setObjectName(u"agendaGroup_"_s + date.toString(Qt::ISODate));
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *dot = new QLabel(group);
    dot->setFixedSize(8, 8);
    calendar_style::tag(dot, today ? u"cal-dot today"_s : u"cal-dot"_s);
    header->addWidget(dot);
    auto *title = new QLabel(content_calendar::agendaGroupTitle(date, QDate::currentDate()), group);
    title->setObjectName(u"agendaGroupTitle"_s);
    calendar_style::tag(title, u"title-md"_s);
    if (today)
        calendar_style::tag(title, u"cal-today-title"_s);
    header->addWidget(title);
    auto *count = new QLabel(u"(%1)"_s.arg(posts.size()), group);
    calendar_style::tag(count, u"text-tertiary"_s);
    header->addWidget(count);
    header->addStretch(1);
    auto *add = new QToolButton(group);
    add->setObjectName(u"agendaAdd"_s);
    add->setIcon(icons::icon(AppIcon::plus, ColorRole::primary));
    add->setToolTip(u"Add on this date"_s);
    add->setAccessibleName(u"Add on this date"_s);
    add->setCursor(Qt::PointingHandCursor);
    add->setAutoRaise(true);
    // The date is kept by value, so the button adds to its own group's day and not to the focused
    // one.
    connect(add, &QToolButton::clicked, this, [this, date] { _run(_createContent(date), u"ContentCalendarPage.create"_s); });
    header->addWidget(add);
    layout->addLayout(header);
    auto *cards = new LazyColumn(
        int(posts.size()), [this, posts](int row, QWidget *column) { return _buildAgendaPostCard(posts[row], column); },
        kAgendaCardEstimate, 8, group);
    layout->addWidget(cards);
    return group;
}

// Builds the status filters and the New Post button in a row that scrolls when it is too narrow.
// The list passed in is already narrowed to the platform, so the counts agree with the agenda
// below.
QWidget *ContentCalendarPage::_buildAgendaChips(const QList<SocialPost> &visible)
{
    const AppColors c = calendar_style::colors();
    auto *chipScroll = new QScrollArea(_agendaHost);
    chipScroll->setObjectName(u"agendaChips"_s);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row scrolls; the chips in it take the keys, not an unseen stop before them.
    chipScroll->setFocusPolicy(Qt::NoFocus);
    style::addClass(chipScroll, u"cal-clear"_s);
    chipScroll->viewport()->setAutoFillBackground(false);
    auto *chips = new QWidget(chipScroll);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    QList<AgendaStatusChips::Chip> filters{
        {u"All"_s, u"all"_s}, {u"Scheduled"_s, u"scheduled"_s}, {u"Published"_s, u"published"_s}, {u"Drafts"_s, u"draft"_s}};
    // Taken by reference, since the loop writes the counts into the list before it is moved into
    // the widget.
    for (AgendaStatusChips::Chip &filter : filters)
        filter.count = content_calendar::statusFilterCount(visible, filter.value);
    auto *statusChips = new AgendaStatusChips(std::move(filters), _statusFilter, chips);
    connect(statusChips, &AgendaStatusChips::chosenChanged, this, &ContentCalendarPage::_setStatusFilter);
    chipRow->addWidget(statusChips);
    auto *newPost = new QPushButton(icons::icon(AppIcon::plus, c.textOnPrimary, 16), u"New Post"_s, chips);
    newPost->setObjectName(u"newPostButton"_s);
    newPost->setCursor(Qt::PointingHandCursor);
    style::addClass(newPost, u"primary small"_s);
    connect(newPost, &QPushButton::clicked, this,
            [this] { _run(_createContent(_focusedDay.date()), u"ContentCalendarPage.create"_s); });
    chipRow->addWidget(newPost);
    chipRow->addStretch(1);
    chipScroll->setWidget(chips);
    chipScroll->setFixedHeight(chips->sizeHint().height() + 14);
    return chipScroll;
}

// Gives the standing chips their new counts, one per chip in the chips' own order, and the chosen
// filter. The widget is found by type inside the scroll area, where _buildAgendaChips() put it.
void ContentCalendarPage::_updateAgendaChips(const QList<SocialPost> &visible)
{
    auto *chips = _agendaChips->findChild<AgendaStatusChips *>();
    QList<int> counts;
    for (const AgendaStatusChips::Chip &chip : chips->chips())
        counts.append(content_calendar::statusFilterCount(visible, chip.value));
    chips->setCounts(counts);
    chips->setChosen(_statusFilter);
}

// Builds the list of days under the row of filter chips. The chips have to remain the first item
// of the host's layout, since the branch that keeps them takes item 0.
void ContentCalendarPage::_rebuildAgendaView()
{
    const AppColors c = calendar_style::colors();
    const QList<SocialPost> visible = visiblePosts();
    // The chips' row stays built with the same theme, taking new counts and the chosen filter;
    // only the list below it is built anew.
    const QString theme = c.primary.name() + c.background.name();
    if (_agendaChips && _agendaChipsTheme == theme) {
        // Lifted out before the host is cleared, as _clearHost() would delete the chips along with
        // the list, and put back first so that the list follows it.
        QLayoutItem *row = _agendaHost->layout()->takeAt(0);
        _clearHost(_agendaHost);
        _agendaHost->layout()->addItem(row);
        _updateAgendaChips(visible);
    } else {
        _clearHost(_agendaHost);
        _agendaChips = _buildAgendaChips(visible);
        _agendaChipsTheme = theme;
        _agendaHost->layout()->addWidget(_agendaChips);
    }
    auto *content = new QWidget(_agendaHost);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(16);

    const QList<content_calendar::AgendaGroup> groups = content_calendar::agendaGroups(visible, _statusFilter);
    if (!groups.isEmpty()) {
        // The groups are copied into the builder, which makes a day when it is needed. The
        // estimate assumes a header and a single card, 112 px, and is corrected once the group is
        // measured.
        auto *list = new LazyColumn(
            int(groups.size()),
            [this, groups](int row, QWidget *column) { return _buildAgendaDayGroup(groups[row].date, groups[row].posts, column); },
            kAgendaGroupHeader + kAgendaCardEstimate, 16, content);
        list->setObjectName(u"agendaGroups"_s);
        layout->addWidget(list);
    } else {
        auto *empty = new QFrame(content);
        empty->setObjectName(u"agendaEmpty"_s);
        style::addClass(empty, u"card"_s);
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->setContentsMargins(24, 28, 24, 28);
        auto *icon = new QLabel(empty);
        // Rendered for the screen's pixel ratio, so the icon stays sharp on a dense display.
        icon->setPixmap(icons::pixmap(AppIcon::history, c.textTertiary, 32, devicePixelRatioF()));
        emptyLayout->addWidget(icon, 0, Qt::AlignCenter);
        auto *heading = new QLabel(u"No items found for this view"_s, empty);
        heading->setAlignment(Qt::AlignCenter);
        style::addClass(heading, u"title-md"_s);
        emptyLayout->addWidget(heading);
        auto *line = new QLabel(u"Switch filters or schedule a new post."_s, empty);
        line->setAlignment(Qt::AlignCenter);
        style::addClass(line, u"body-md text-secondary"_s);
        emptyLayout->addWidget(line);
        layout->addWidget(empty);
    }
    layout->addStretch(1);
    _agendaHost->layout()->addWidget(content);
}

// The day is stored twice: the selection marks it in the grid and steers the weekly summary, while
// _panelDay keeps the sheet open. Closing the sheet clears only the latter.
void ContentCalendarPage::_openDayPanel(const QDate &day)
{
    _selectedDay = day;
    _panelDay = day;
    _refresh();
}

void ContentCalendarPage::_closeDayPanel()
{
    _panelDay.reset();
    // Queued, since the request may come from a button inside the very sheet that the refresh
    // changes.
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

void ContentCalendarPage::_setShowDrafts(bool show)
{
    // Kept as state and not applied to the drawer here, so that _rebuildSheets() is the one place
    // that opens and closes it.
    _showDrafts = show;
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

QWidget *ContentCalendarPage::_buildDraftsDrawer()
{
    auto *drawer = new QFrame;
    drawer->setObjectName(u"draftsDrawerContent"_s);
    auto *layout = new QVBoxLayout(drawer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton *close = calendar_cards::addSheetHeader(layout, drawer, u"Workspace Drafts"_s, u"Drag draft onto calendar to schedule"_s);
    connect(close, &QToolButton::clicked, this, [this] { _setShowDrafts(false); });
    // The callback below is a plain function with no receiver that Qt could watch, so it carries
    // its own guard against a page that has gone.
    QPointer self = this;
    // The drafts come from the whole list, not from visiblePosts(), so the platform filter does
    // not thin them and their number agrees with the one on the drafts button.
    calendar_cards::addCardList(layout, drawer, content_calendar::drafts(_posts), _reschedulingPostId, AppIcon::folder,
                                u"No unscheduled drafts."_s, u"noDrafts"_s, [self](const SocialPost &tapped) {
                                    if (self)
                                        self->_run(self->_openPost(tapped), u"ContentCalendarPage.open"_s);
                                });
    return drawer;
}

// Fills the open sheets anew on each refresh, so they show moved posts and the one being
// rescheduled. A sheet that is closed gets no new content.
void ContentCalendarPage::_rebuildSheets()
{
    if (_panelDay) {
        // Uses the grid's posts for the day, so the sheet follows the platform filter as the views
        // do.
        auto *panel = new DayDetailPanel(*_panelDay, _grid->picksOn(*_panelDay), _reschedulingPostId);
        connect(panel, &DayDetailPanel::closeRequested, this, &ContentCalendarPage::_closeDayPanel);
        connect(panel, &DayDetailPanel::createRequested, this,
                [this](const QDate &day) { _run(_createContent(day), u"ContentCalendarPage.create"_s); });
        connect(panel, &DayDetailPanel::postOpened, this,
                [this](const SocialPost &post) { _run(_openPost(post), u"ContentCalendarPage.open"_s); });
        _daySheet->setContent(panel);
    }
    _daySheet->setOpen(_panelDay.has_value());
    if (_showDrafts)
        _draftsDrawer->setContent(_buildDraftsDrawer());
    _draftsDrawer->setOpen(_showDrafts);
    // The drawer lies above the day sheet whichever opened last.
    if (_draftsDrawer->isVisible())
        _draftsDrawer->raise();
    // The sheets are put in place after they have been opened or closed, as no layout does it for
    // them.
    _placeSheets();
}

// Lays both sheets exactly over the calendar's scroll area. It can be called at any time and does
// nothing until the sheets exist.
void ContentCalendarPage::_placeSheets()
{
    if (!_daySheet)
        return;
    // The scroll area sits inside the frame while the sheets are children of the page, so its
    // corner is translated into the page's coordinates first.
    for (SideSheet *sheet : {_daySheet, _draftsDrawer})
        sheet->setGeometry(QRect(_calendarScroll->mapTo(this, QPoint(0, 0)), _calendarScroll->size()));
}
