#include "Workspace/Calendar/content_calendar_page.h"

#include "Components/vantrel_app_bar.h"
#include "Services/Api/api_service.h"
#include "Services/Api/recurring_template_service.h"
#include "Routes/page_registry.h"
#include "Services/Api/supabase_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/month_grid.h"
#include "Workspace/Posts/platform_composer_router.h"
#include "animations.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using content_calendar::ViewMode;

namespace {

enum Page { kLoading, kError, kCalendar, kNoWorkspace };

QString workspaceLabel(const Workspace &workspace)
{
    if (workspace.brandName && !workspace.brandName->trimmed().isEmpty())
        return *workspace.brandName;
    return workspace.name;
}

QToolButton *iconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, AppTheme::current().colors.textPrimary, 18));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(36, 36);
    style::addClass(button, u"chip"_s);
    return button;
}

} // namespace

ContentCalendarPage::ContentCalendarPage(std::optional<Workspace> workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    setObjectName(u"ContentCalendarPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    style::addClass(this, u"page"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new VantrelAppBar(false, {}, this));

    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(32, 3, ColorRole::primary, loading);
    spinner->setObjectName(u"calendarSpinner"_s);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _stack->addWidget(loading);

    auto *errorPage = new QWidget(_stack);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->addStretch(1);
    _errorLabel = new QLabel(errorPage);
    _errorLabel->setObjectName(u"calendarError"_s);
    _errorLabel->setAlignment(Qt::AlignCenter);
    style::addClass(_errorLabel, u"body-lg"_s);
    errorLayout->addWidget(_errorLabel);
    auto *retry = new QPushButton(u"Retry"_s, errorPage);
    retry->setObjectName(u"calendarRetry"_s);
    style::addClass(retry, u"primary"_s);
    connect(retry, &QPushButton::clicked, this, [this] { _run(_loadData(), u"ContentCalendarPage.retry"_s); });
    errorLayout->addWidget(retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);
    _stack->addWidget(errorPage);

    auto *scroll = new QScrollArea(_stack);
    scroll->setObjectName(u"calendarScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget(scroll);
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
    platformScroll->setStyleSheet(u"background: transparent;"_s);
    columnLayout->addWidget(platformScroll);

    _grid = new MonthGrid(column);
    _grid->setPostLookup([this](const QString &id) { return _postById(id); });
    connect(_grid, &MonthGrid::dayTapped, this, [this](const QDate &day) {
        _selectedDay = day;
        _panelDay = day;
        _refresh();
    });
    connect(_grid, &MonthGrid::createRequested, this,
            [this](const QDate &day) { _run(_createContent(day), u"ContentCalendarPage.create"_s); });
    connect(_grid, &MonthGrid::postDropped, this, [this](const QString &id, const QDate &day) {
        if (const std::optional<SocialPost> post = _postById(id))
            _run(_reschedule(*post, day), u"ContentCalendarPage.reschedule"_s);
    });
    columnLayout->addWidget(_grid);
    columnLayout->addStretch(1);

    auto *centre = new QWidget(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(column, 1, Qt::AlignTop);
    scroll->setWidget(centre);
    _stack->addWidget(scroll);

    auto *none = new QLabel(u"Please create a workspace to view the content calendar."_s, _stack);
    none->setObjectName(u"noWorkspace"_s);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    style::addClass(none, u"body-lg"_s);
    _stack->addWidget(none);
    outer->addWidget(_stack, 1);
    _refresh();
}

QWidget *ContentCalendarPage::_buildTopBar()
{
    _topBar = new QWidget;
    _topBar->setObjectName(u"calendarTopBar"_s);
    _topBarLayout = new QBoxLayout(QBoxLayout::LeftToRight, _topBar);
    _topBarLayout->setContentsMargins(0, 0, 0, 0);
    _topBarLayout->setSpacing(10);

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

    _controls = new QWidget(_topBar);
    auto *controls = new QHBoxLayout(_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    _todayButton = new QPushButton(u"Today"_s, _controls);
    _todayButton->setObjectName(u"todayButton"_s);
    _todayButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_todayButton, u"chip"_s);
    connect(_todayButton, &QPushButton::clicked, this, &ContentCalendarPage::_jumpToToday);
    controls->addWidget(_todayButton);
    auto *previous = iconButton(AppIcon::chevronLeft, u"Previous"_s, u"previousButton"_s, _controls);
    connect(previous, &QToolButton::clicked, this, &ContentCalendarPage::_navigatePrevious);
    controls->addWidget(previous);
    auto *next = iconButton(AppIcon::chevronRight, u"Next"_s, u"nextButton"_s, _controls);
    connect(next, &QToolButton::clicked, this, &ContentCalendarPage::_navigateNext);
    controls->addWidget(next);
    _workspaceSelector = new QComboBox(_controls);
    _workspaceSelector->setObjectName(u"workspaceSelector"_s);
    _workspaceSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _workspaceSelector->setMinimumContentsLength(12);
    connect(_workspaceSelector, &QComboBox::activated, this, &ContentCalendarPage::_selectWorkspace);
    controls->addWidget(_workspaceSelector);

    _topBarLayout->addWidget(_titleBlock, 1);
    _topBarLayout->addWidget(_controls);
    return _topBar;
}

void ContentCalendarPage::_relayoutTopBar()
{
    const bool oneRow = _topBar->width() >= kOneRowFrom || !_topBar->isVisible();
    _topBarLayout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _topBarLayout->setAlignment(_controls, oneRow ? Qt::Alignment() : Qt::AlignLeft);
}

void ContentCalendarPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _relayoutTopBar();
}

void ContentCalendarPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _relayoutTopBar();
    // As a tab the calendar comes back into view many times; each time it shows the news.
    if (!_shownBefore)
        _selectedDay = QDate::currentDate();
    _shownBefore = true;
    _run(_loadData(), u"ContentCalendarPage.load"_s);
}

void ContentCalendarPage::_run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

QList<SocialPost> ContentCalendarPage::visiblePosts() const
{
    return content_calendar::visiblePosts(_posts, _platformFilter);
}

QString ContentCalendarPage::dateTitle() const { return content_calendar::dateTitle(_viewMode, _focusedDay.date()); }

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
    showVSnackBar(this, message, SnackBarOptions{}.withIsError(error));
}

QCoro::Task<> ContentCalendarPage::_loadData()
{
    QPointer self = this;
    const quint64 token = ++_loadToken;
    const auto current = [&] { return self && token == _loadToken; };
    _loading = true;
    _error.reset();
    _refresh();
    try {
        const QList<QJsonObject> workspaces = co_await ApiService::getWorkspaces();
        if (!current())
            co_return;
        _workspaces.clear();
        for (const QJsonObject &json : workspaces)
            _workspaces.append(Workspace::fromJson(json));
        if (!_workspace && !_workspaces.isEmpty())
            _workspace = _workspaces.first();
        if (!_workspace) {
            _posts.clear();
            _bestTimeSlots.clear();
        } else {
            const QString workspaceId = _workspace->id;
            const QList<QJsonObject> answer = co_await SupabaseService::getSocialPosts(workspaceId);
            if (!current())
                co_return;
            QList<SocialPost> posts;
            posts.reserve(answer.size());
            for (const QJsonObject &json : answer)
                posts.append(SocialPost::fromJson(json));
            _posts = std::move(posts);
            _run(_loadBestTimes(workspaceId), u"ContentCalendarPage.bestTimes"_s);
            const Workspace workspace = *_workspace;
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
        if (!current())
            co_return;
        _error = u"Failed to load calendar data."_s;
        _loading = false;
    }
    _refresh();
}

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

void ContentCalendarPage::_refresh()
{
    if (_loading)
        _stack->setCurrentIndex(kLoading);
    else if (_error) {
        _errorLabel->setText(*_error);
        _stack->setCurrentIndex(kError);
    } else {
        _stack->setCurrentIndex(_workspaces.isEmpty() ? kNoWorkspace : kCalendar);
    }
    _title->setText(dateTitle());
    _todayButton->setEnabled(_focusedDay.date() != QDate::currentDate());

    _workspaceSelector->clear();
    for (const Workspace &w : _workspaces) {
        _workspaceSelector->addItem(workspaceLabel(w), w.id);
        if (_workspace && w.id == _workspace->id)
            _workspaceSelector->setCurrentIndex(_workspaceSelector->count() - 1);
    }
    if (!_workspace || _workspaceSelector->findData(_workspace->id) < 0)
        _workspaceSelector->setCurrentIndex(-1);

    _rebuildPlatformFilters();
    _grid->setMonth(_focusedDay.date());
    _grid->setSelectedDay(_selectedDay);
    _grid->setPosts(visiblePosts());
}

void ContentCalendarPage::_rebuildPlatformFilters()
{
    while (QLayoutItem *item = _platformLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList platforms = content_calendar::availablePlatforms(_posts);
    _platformRow->parentWidget()->parentWidget()->setVisible(!platforms.isEmpty());
    const auto addChip = [this](const QString &label, std::optional<QString> id, std::optional<AppIcon> icon) {
        auto *chip = new QPushButton(label, _platformRow);
        chip->setObjectName(id ? u"platformChip_"_s + *id : u"platformChipAll"_s);
        chip->setCheckable(true);
        chip->setChecked(_platformFilter == id);
        chip->setCursor(Qt::PointingHandCursor);
        if (icon)
            chip->setIcon(icons::icon(*icon, AppTheme::current().colors.textSecondary, 16));
        style::addClass(chip, u"chip"_s);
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
    // Deferred: the chip that was tapped is rebuilt.
    QMetaObject::invokeMethod(this, [this] { _refresh(); }, Qt::QueuedConnection);
}

void ContentCalendarPage::_selectWorkspace(int index)
{
    if (index < 0 || index >= _workspaces.size())
        return;
    _workspace = _workspaces[index];
    _panelDay.reset();
    _platformFilter.reset();
    _run(_loadData(), u"ContentCalendarPage.workspace"_s);
}

void ContentCalendarPage::_navigatePrevious()
{
    _focusedDay = content_calendar::stepFocus(_viewMode, _focusedDay, -1);
    if (_viewMode == ViewMode::day)
        _selectedDay = _focusedDay.date();
    _refresh();
}

void ContentCalendarPage::_navigateNext()
{
    _focusedDay = content_calendar::stepFocus(_viewMode, _focusedDay, 1);
    if (_viewMode == ViewMode::day)
        _selectedDay = _focusedDay.date();
    _refresh();
}

void ContentCalendarPage::_jumpToToday()
{
    _focusedDay = QDateTime::currentDateTime();
    _selectedDay = QDate::currentDate();
    _refresh();
}

QCoro::Task<> ContentCalendarPage::_reschedule(SocialPost post, QDate day)
{
    if (content_calendar::postDate(post).date() == day)
        co_return;
    if (post.status == PostStatus::published) {
        _toast(u"Published content can't be rescheduled."_s);
        co_return;
    }
    QPointer self = this;
    const QDateTime moved = content_calendar::rescheduledTime(post, day);
    _reschedulingPostId = post.id;
    const QString postId = post.id;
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
    for (SocialPost &entry : _posts) {
        if (entry.id == postId)
            entry = entry.copyWith(moved);
    }
    _reschedulingPostId.reset();
    _refresh();
    _toast(u"Moved to "_s + content_calendar::prettyDay(day) + u"."_s);
}

QCoro::Task<> ContentCalendarPage::_openPost(SocialPost post)
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    const Workspace workspace = *_workspace;
    const QString route = u"/"_s + platform_composer_router::composerPageFor(post.platform);
    std::function<QWidget *()> build = [workspace, post] {
        return platform_composer_router::editComposerForPost(workspace, post);
    };
    const std::optional<QVariant> result = co_await animations::navigateTo(this, route, std::move(build));
    if (self && result && result->toBool())
        co_await _loadData();
}

QCoro::Task<> ContentCalendarPage::_createContent(QDate day)
{
    if (!_workspace)
        co_return;
    QPointer self = this;
    if (const std::optional<int> hour = content_calendar::suggestedHour(_bestTimeSlots, day))
        _toast(content_calendar::tipText(day, *hour));
    pages::PageArgs args{.workspaceId = _workspace->id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(*_workspace));
    std::function<QWidget *()> build = [args] { return pages::create(u"PlatformPublisherEntryPage"_s, args); };
    const QString route = u"/PlatformPublisherEntryPage"_s;
    const std::optional<QVariant> result = co_await animations::navigateTo(this, route, std::move(build));
    if (self && result && result->toBool())
        co_await _loadData();
}
