/*
 * Runs the detail page of one workspace: a bar, a brand header, five tabs and a floating Create
 * button, drawn from the page's own copy, _currentWorkspace. The constructor builds the widgets,
 * calls applyWorkspace to fill in what depends on brand and access, then starts the loads. Posts,
 * drafts and projects follow the same path: a load sets flags and data, and a render method turns
 * them into one state of a ContentTabView. Ways out await another page or sheet and reload what it
 * may have changed. Posts and drafts share one selection, which the bulk actions send to the
 * server.
 */
#include "Workspace/Detail/workspace_detail_page.h"

#include "Components/workspace_avatar.h"
#include "Publishing/Posts/platform_composer_router.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Inputs/v_date_time_picker.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Workspace/Brand/workspace_quick_create_sheet.h"
#include "Workspace/Connections/workspace_backup_dialog.h"
#include "Workspace/Connections/workspace_connections_section.h"
#include "Workspace/Detail/workspace_content_tabs.h"
#include "Workspace/Detail/workspace_home_tab.h"
#include "Workspace/Sharing/workspace_sharing_sheets.h"
#include "animations.h"

#include <QAbstractButton>
#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Stands in wherever the workspace's brand colour yields no usable value, and is the Create
// button's colour until applyWorkspace sets another.
const QColor kFallbackBrand(0x7C, 0x5C, 0xFC);
// These three cap the width of the body, in pixels, at the tablet, laptop and desktop breakpoints;
// maxBodyWidth picks among them, and mobile has no cap.
constexpr int kTabletLimit = 900;
constexpr int kLaptopLimit = 1200;
constexpr int kDesktopLimit = 1440;
constexpr int kCreateMargin = 24;
constexpr int kAvatarSize = 52;
constexpr int kRescheduleDays = 365;

QString cleanError(const std::exception &error)
{
    return error_text::sentence(error);
}

QString plural(int n)
{
    return u"%1 post(s)"_s.arg(n);
}

QToolButton *barIconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    // The icon is drawn in a fixed colour, so it has to be painted again whenever a theme is
    // applied. The lambda holds the raw button pointer, and passing the button as the connection's
    // context ends the connection with the button.
    auto paintIcon = [button, icon] { button->setIcon(icons::icon(icon, AppThemeContext::colors().textPrimary, 20)); };
    paintIcon();
    QObject::connect(&AppTheme::instance(), &AppTheme::applied, button, paintIcon);
    return button;
}

// The extended "Create" button, in the workspace's own colour.
class CreateButton final : public QAbstractButton {
public:
    explicit CreateButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(u"createButton"_s);
        setText(u"Create"_s);
        setAccessibleName(u"Create"_s);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // No layout manages this button, so it takes its own size here; placeCreateButton later
        // sets size and position together.
        resize(sizeHint());
    }
    void setColour(const QColor &colour)
    {
        _colour = colour;
        update();
    }
    QColor colour() const { return _colour; }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(AppTypography::button().font());
        // Adds up the same columns paintEvent draws: 20 of padding, a 20 icon, a gap of 8, the
        // text and 24 at the end. The text therefore starts at 20 + 20 + 8 = 48, the x used in
        // drawText. A change on one side must be made on the other.
        return QSize(20 + 20 + 8 + metrics.horizontalAdvance(text()) + 24, 52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pressed wins over hovered, so a button held down under the mouse is darkened and not
        // lightened. The text colour below is chosen from this adjusted fill, not from the plain
        // brand colour.
        QColor fill = _colour;
        if (isDown())
            fill = fill.darker(112);
        else if (underMouse())
            fill = fill.lighter(108);
        // The focus ring is a 2 pixel pen centred on the outline, so half of it falls outside the
        // rectangle. The inset of 1 on each side keeps that half within the widget.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(hasFocus() ? QPen(AppThemeContext::colors().textPrimary, 2) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, 18, 18);
        // White reads on every brand colour but the palest; those get dark text.
        const QColor ink = fill.lightnessF() > 0.78 ? QColor(0x11, 0x11, 0x18) : QColor(Qt::white);
        icons::paint(p, QRectF(20, (height() - 20) / 2.0, 20, 20), AppIcon::plus, ink);
        p.setPen(ink);
        p.setFont(AppTypography::button().font());
        p.drawText(QRectF(48, 0, width() - 48 - 20, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        // paintEvent reads underMouse(), so entering and leaving both ask for a repaint to show or
        // drop the hover shade.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    QColor _colour = kFallbackBrand;
};

// A card of the Tools tab: the whole card is the button.
class ToolCard final : public QAbstractButton {
public:
    ToolCard(const QString &title, const QString &subtitle, AppIcon icon, const QColor &accent, QWidget *parent)
        : QAbstractButton(parent), _icon(icon), _accent(accent)
    {
        setObjectName(u"toolCard"_s);
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto *row = new QHBoxLayout(this);
        // The layout holds the two labels only; badge and chevron are painted by hand in the
        // margins. On the left, 16 + 44 + 14 = 74 pixels cover the badge's inset, its width and a
        // gap. On the right, 44 covers the chevron, which starts 34 from the edge and is 20 wide,
        // so 10 pixels separate it from the text.
        row->setContentsMargins(16 + 44 + 14, 14, 44, 14);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        auto *heading = new QLabel(title, this);
        style::addClass(heading, u"body-lg-medium"_s);
        auto *line = new QLabel(subtitle, this);
        line->setWordWrap(true);
        style::addClass(line, u"body-sm"_s);
        // The labels let mouse events through to the card beneath, so a click on the text presses
        // the card like a click beside it.
        for (QLabel *label : {heading, line})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(heading);
        column->addWidget(line);
        row->addLayout(column);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    // The size comes from the layout of the labels. The subtitle wraps, so the card's height
    // depends on its width, and heightForWidth lets the Tools column give a narrow card the extra
    // lines.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors c = AppThemeContext::colors();
        const bool hot = underMouse() || hasFocus();
        p.setPen(QPen(hasFocus() ? c.primary : c.cardBorder, 1));
        // Pressed is tested before hot, because a pressed card is normally hovered too and would
        // otherwise never show its pressed surface.
        p.setBrush(isDown() ? c.surfaceElevated : (hot ? c.surface : c.card));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        // The badge and chevron are centred on the current height, so they stay in the middle when
        // the subtitle wraps to more lines. The 44 pixel badge shrinks by 11 on each side to give
        // a 22 pixel icon.
        const QRectF badge(16, (height() - 44) / 2.0, 44, 44);
        QColor tint = _accent;
        tint.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 12, 12);
        icons::paint(p, badge.adjusted(11, 11, -11, -11), _icon, _accent);
        icons::paint(p, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), AppIcon::chevronRight, c.textTertiary);
    }
    void enterEvent(QEnterEvent *event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    AppIcon _icon;
    QColor _accent;
};

// The page's top bar: the back arrow at the start, the actions at the end, and the title
// centred on the whole bar within the room the two sides leave.
class DetailAppBar final : public QWidget {
public:
    explicit DetailAppBar(QWidget *parent) : QWidget(parent) {}
    QLabel *title = nullptr;
    QWidget *leading = nullptr;
    QList<QWidget *> actions;
    // The whole title, kept apart from the label because the label may hold a shortened text. Each
    // placement cuts from this one, so a wider bar brings the missing letters back.
    QString fullTitle;
    void setTitle(const QString &text)
    {
        fullTitle = text;
        // Assistive tools get the full name even when the label shows it cut.
        title->setAccessibleName(text);
        placeTitle();
    }
    // Puts the title in the middle of the bar by reserving the wider side's width on both sides.
    // With a back button 32 wide, left is 8 + 32 + 2 = 42; six actions of 32 give right 12 + 6 ×
    // 34 = 216. The side is then 216 + 8 = 224, and a bar of 1000 leaves 552 for the title. Call
    // it again after an action is shown or hidden, since neither changes the bar's size.
    void placeTitle()
    {
        if (!title || !layout())
            return;
        const QMargins margins = layout()->contentsMargins();
        const int spacing = layout()->spacing();
        const int left = margins.left() + (leading ? leading->sizeHint().width() + spacing : 0);
        int right = margins.right();
        // isHidden() tells whether the action itself was hidden, so the sum is right even before
        // the bar is on screen, when isVisible() would still be false for every action.
        for (QWidget *action : std::as_const(actions))
            if (!action->isHidden())
                right += action->sizeHint().width() + spacing;
        const int side = qMax(left, right) + 8;
        // On a very narrow bar the two sides may take more than the width; the room then stops at
        // 0 instead of turning negative.
        const int room = qMax(0, width() - 2 * side);
        title->setGeometry(side, 0, room, height());
        // A long name ends in an ellipsis rather than running under the actions.
        title->setText(title->fontMetrics().elidedText(fullTitle, Qt::ElideRight, room));
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeTitle(); }
};

// Lays the body out centred in its host at the breakpoint's width.
class BodyHost final : public QWidget {
public:
    explicit BodyHost(QWidget *parent) : QWidget(parent) {}
    QWidget *body = nullptr;
    void place()
    {
        if (!body)
            return;
        // The limit follows the width reported by the responsive context, while the centring uses
        // the host's own width. With a limit of 1200 and a host 1400 wide, the body is 1200 wide
        // and starts at x = 100. A host narrower than the limit gives the body its full width.
        const auto limit = workspace_detail::maxBodyWidth(ResponsiveContext::of(this).screenWidth());
        const int w = limit ? qMin(width(), *limit) : width();
        body->setGeometry((width() - w) / 2, 0, w, height());
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
};

} // namespace

namespace workspace_detail {

// Gives the widest the body may be at this window width; an empty result means no limit, not zero.
// The return after the switch answers for a value outside the four breakpoints.
std::optional<int> maxBodyWidth(qreal windowWidth)
{
    switch (responsive::breakpointFor(windowWidth)) {
    case Breakpoint::mobile: return std::nullopt;
    case Breakpoint::tablet: return kTabletLimit;
    case Breakpoint::laptop: return kLaptopLimit;
    case Breakpoint::desktop: return kDesktopLimit;
    }
    return std::nullopt;
}

} // namespace workspace_detail

WorkspaceDetailPage::WorkspaceDetailPage(Workspace workspace, QWidget *parent)
    : QWidget(parent), _currentWorkspace(std::move(workspace))
{
    // From here on the rest of the app works in this workspace.
    run(WorkspaceContextService::instance().setActive(_currentWorkspace), u"WorkspaceDetailPage.setActive"_s);

    // Its bar places the title between the back arrow and six actions by itself.
    auto *frame = new PageFrame(this, u"WorkspaceDetailPage"_s,
                                {.title = {}, .body = PageFrame::Body::fixed, .bar = buildAppBar()});
    QVBoxLayout *layout = frame->body();

    // The host places _body by hand on resize rather than through a layout, because the body must
    // be centred at a capped width. _body needs its parent and has to exist before the header,
    // selection bar and tab bar, which are created as its children.
    auto *host = new BodyHost(this);
    _body = new QWidget(host);
    _body->setObjectName(u"workspaceBody"_s);
    host->body = _body;
    layout->addWidget(host, 1);
    _column = new QVBoxLayout(_body);
    _column->setContentsMargins(16, 8, 16, 0);
    _column->setSpacing(12);
    // This first header has no refresh control, since _buildOverviewTab, which yields it, runs
    // further down. The header is needed now to hold its place in the column; applyWorkspace
    // builds it anew with the control in it.
    _header = _buildWorkspaceHeader();
    _column->addWidget(_header);
    _buildSelectionBar();
    _column->addWidget(_selectionBar);
    _column->addWidget(_buildTabBar());
    _tabs = new QStackedWidget(_body);
    _tabs->setObjectName(u"workspaceTabs"_s);
    // The pages are added in the order of the labels in _buildTabBar, because the tab bar's index
    // is passed straight to the stack. A new tab has to be inserted at the same position in both,
    // and in the Tab values that selectTab and tabView use.
    _tabs->addWidget(_buildOverviewTab());
    _tabs->addWidget(_buildPostsTab());
    _tabs->addWidget(_buildDraftsTab());
    _tabs->addWidget(_buildProjectsTab());
    _tabs->addWidget(_buildToolsTab());
    _column->addWidget(_tabs, 1);
    connect(_tabBar, &QTabBar::currentChanged, _tabs, &QStackedWidget::setCurrentIndex);
    // The refresh control sits in the shared header but belongs to the Overview, so it is hidden
    // while another tab is open.
    connect(_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (_refreshControl)
            _refreshControl->setVisible(index == overviewTab);
    });

    // The parent is the page and not the body, and no layout holds the button, so it floats over
    // the tabs at the corner of the whole page.
    auto *create = new CreateButton(this);
    _createButton = create;
    connect(create, &QAbstractButton::clicked, this, [this] { run(_openQuickCreate(), u"WorkspaceDetailPage.quickCreate"_s); });

    // Comes after the building steps because it uses the share button, selection bar, Create
    // button and drafts view without checking them for null.
    applyWorkspace();
    renderPosts();
    renderDrafts();
    renderProjects();

    // They run side by side; each writes only its own part when it ends.
    run(_loadWorkspaceDetails(), u"WorkspaceDetailPage.loadWorkspaceDetails"_s);
    run(loadPosts(), u"WorkspaceDetailPage.loadPosts"_s);
    run(loadDrafts(), u"WorkspaceDetailPage.loadDrafts"_s);
    run(loadProjects(), u"WorkspaceDetailPage.loadProjects"_s);
    if (_connections)
        _connections->startStatusChecks();
}

WorkspaceDetailPage::~WorkspaceDetailPage() = default;

bool WorkspaceDetailPage::_canEdit() const
{
    return _currentWorkspace.canEdit();
}

bool WorkspaceDetailPage::_isOwner() const
{
    return _currentWorkspace.isOwner();
}

// The brand name when it has visible characters, otherwise the workspace's name. A brand name of
// only spaces is trimmed to nothing and counts as absent.
QString WorkspaceDetailPage::_displayName() const
{
    const QString brand = _currentWorkspace.brandName.value_or(QString()).trimmed();
    return brand.isEmpty() ? _currentWorkspace.name : brand;
}

int WorkspaceDetailPage::currentTab() const
{
    return _tabBar->currentIndex();
}

void WorkspaceDetailPage::selectTab(int index)
{
    _tabBar->setCurrentIndex(index);
}

// Only three tabs are built on ContentTabView; Overview and Tools give null, so a caller has to
// check the result.
ContentTabView *WorkspaceDetailPage::tabView(Tab tab) const
{
    switch (tab) {
    case postsTab: return _postsView;
    case draftsTab: return _draftsView;
    case projectsTab: return _projectsView;
    default: return nullptr;
    }
}

WorkspaceHomeTab *WorkspaceDetailPage::homeTab() const
{
    return _homeTab;
}

int WorkspaceDetailPage::bodyWidth() const
{
    return _body->width();
}

// Starts work from places that cannot await, such as click handlers and the constructor. The task
// is detached, so nothing here waits for it or sees its end, and the page may be gone before it
// finishes. That is why the coroutines hold a QPointer to the page and test it after an await
// before touching members. The second argument labels the task.
void WorkspaceDetailPage::run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

// ---- building

QWidget *WorkspaceDetailPage::buildAppBar()
{
    auto *bar = new DetailAppBar(this);
    bar->setObjectName(u"workspaceAppBar"_s);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(2);

    auto *back = barIconButton(AppIcon::chevronLeft, u"Back"_s, u"backButton"_s, bar);
    connect(back, &QToolButton::clicked, this, [this] { animations::safePop(this); });
    row->addWidget(back);
    row->addStretch(1);

    auto *chat = barIconButton(AppIcon::forum, u"Chat with your workspace"_s, u"chatAction"_s, bar);
    connect(chat, &QToolButton::clicked, this, [this] { run(_openChat(), u"WorkspaceDetailPage.chat"_s); });
    auto *activity = barIconButton(AppIcon::history, u"Activity"_s, u"activityAction"_s, bar);
    // The click handlers read _currentWorkspace when they run, so a workspace reloaded after the
    // bar was built is the one they use.
    connect(activity, &QToolButton::clicked, this, [this] {
        run(workspace_sharing_sheets::showWorkspaceActivitySheet(this, _currentWorkspace.id), u"WorkspaceDetailPage.activity"_s);
    });
    _shareAction = barIconButton(AppIcon::user, u"Share"_s, u"shareAction"_s, bar);
    connect(_shareAction, &QToolButton::clicked, this, [this] { run(_openSharing(), u"WorkspaceDetailPage.sharing"_s); });
    auto *backup = barIconButton(AppIcon::download, u"Export Backup"_s, u"backupAction"_s, bar);
    connect(backup, &QToolButton::clicked, this, [this] {
        run(WorkspaceBackupDialog::show(this, _currentWorkspace), u"WorkspaceDetailPage.backup"_s);
    });
    auto *brandKit = barIconButton(AppIcon::sparkles, u"Brand Kit"_s, u"brandKitAction"_s, bar);
    connect(brandKit, &QToolButton::clicked, this, [this] { run(_openBrandKit(), u"WorkspaceDetailPage.brandKit"_s); });
    auto *gear = barIconButton(AppIcon::settings, QString(), u"brandSettingsAction"_s, bar);
    // This button is made with an empty tooltip, and barIconButton uses the tooltip as the
    // accessible name too, so the name is set separately.
    gear->setAccessibleName(u"Brand settings"_s);
    connect(gear, &QToolButton::clicked, this, [this] { run(_openSettings(), u"WorkspaceDetailPage.settings"_s); });
    // The list fixes the order on screen and also fills bar->actions, from which placeTitle sums
    // the room taken. A button added to the row alone would be left out of that sum, and a long
    // title could run under it.
    for (QToolButton *button : {chat, activity, _shareAction, backup, brandKit, gear}) {
        row->addWidget(button);
        bar->actions << button;
    }

    // The label is a child of the bar but not of its row layout; placeTitle sets its geometry. In
    // the row it would be centred between its neighbours and not on the bar.
    _title = new QLabel(bar);
    _title->setObjectName(u"workspaceTitle"_s);
    _title->setAlignment(Qt::AlignCenter);
    _title->setTextFormat(Qt::PlainText);
    style::addClass(_title, u"title-md"_s);
    bar->title = _title;
    bar->leading = back;
    _appBar = bar;
    return bar;
}

// Builds a complete header from _currentWorkspace and leaves putting it in the column to the
// caller. It is called again on each applyWorkspace, so nothing in it needs updating in place. If
// the refresh control exists, it moves into the new header.
QWidget *WorkspaceDetailPage::_buildWorkspaceHeader()
{
    auto *header = new QWidget(_body);
    header->setObjectName(u"workspaceHeader"_s);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new WorkspaceAvatar(_currentWorkspace, kAvatarSize, header), 0, Qt::AlignTop);
    const QString description = _currentWorkspace.brandDescription.value_or(QString()).trimmed();
    auto *about = new QLabel(description.isEmpty() ? u"No brand description added yet."_s : description, header);
    about->setObjectName(u"brandDescription"_s);
    about->setWordWrap(true);
    // The description is shown as plain text, so angle brackets in it appear as typed and are not
    // read as markup.
    about->setTextFormat(Qt::PlainText);
    style::addClass(about, description.isEmpty() ? u"body-md text-tertiary"_s : u"body-md"_s);
    top->addWidget(about, 1, Qt::AlignVCenter);
    // The Overview's refresh sits here rather than in an empty row above its first card.
    if (_refreshControl)
        top->addWidget(_refreshControl, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    // Only an absent value becomes "Not set"; a value that is present is shown as it is.
    const auto shown = [](const std::optional<QString> &value) { return value ? *value : u"Not set"_s; };
    stats->addWidget(_buildHeaderStat(u"Niche"_s, shown(_currentWorkspace.niche), AppIcon::hashTag), 1);
    stats->addWidget(_buildHeaderStat(u"Tone"_s, shown(_currentWorkspace.tone), AppIcon::mic), 1);
    column->addLayout(stats);
    return header;
}

QWidget *WorkspaceDetailPage::_buildHeaderStat(const QString &label, const QString &value, AppIcon icon)
{
    // Has no parent yet; the header's layout adopts it once it is added.
    auto *box = new QFrame;
    box->setObjectName(u"headerStat"_s);
    box->setAccessibleName(label);
    style::addClass(box, u"card radius-sm"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto *mark = new IconView(icon, ColorRole::primary, 20, box);
    // The icon is created with a theme role and then fixed to the brand colour, or to the fallback
    // when no colour can be read from the workspace.
    mark->setFixedColor(workspace_model::parseHexColor(_currentWorkspace.brandColor).value_or(kFallbackBrand));
    row->addWidget(mark, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new QLabel(label, box);
    style::addClass(name, u"caption"_s);
    auto *shown = new ClampedLabel(value, 1, u"body-md-medium"_s, box);
    shown->setObjectName(u"statValue"_s);
    column->addWidget(name);
    column->addWidget(shown);
    row->addLayout(column, 1);
    return box;
}

QWidget *WorkspaceDetailPage::_buildTabBar()
{
    _tabBar = new QTabBar(_body);
    _tabBar->setObjectName(u"workspaceTabBar"_s);
    // Tabs keep their natural width and full labels; when the row is too narrow for them, scroll
    // buttons appear instead of shortened names.
    _tabBar->setExpanding(false);
    _tabBar->setUsesScrollButtons(true);
    _tabBar->setDrawBase(false);
    _tabBar->setElideMode(Qt::ElideNone);
    for (const auto &label : {u"Overview"_s, u"Posts"_s, u"Drafts"_s, u"Projects"_s, u"Tools"_s})
        _tabBar->addTab(label);
    return _tabBar;
}

QWidget *WorkspaceDetailPage::_buildOverviewTab()
{
    // The home tab reaches the rest of the page through these callbacks alone. Three of them
    // switch tabs, the others start the page's own coroutines.
    WorkspaceHomeTab::Actions actions;
    actions.openPosts = [this] { selectTab(postsTab); };
    actions.openDrafts = [this] { selectTab(draftsTab); };
    actions.openProjects = [this] { selectTab(projectsTab); };
    actions.openCalendar = [this] { run(_openCalendar(), u"WorkspaceDetailPage.calendar"_s); };
    actions.openSettings = [this] { run(_openSettings(), u"WorkspaceDetailPage.settings"_s); };
    actions.openQuickCreate = [this] { run(_openQuickCreate(), u"WorkspaceDetailPage.quickCreate"_s); };
    _connections = new WorkspaceConnectionsSection(_currentWorkspace);
    // A change made in the connections section replaces the page's copy, so pages and sheets
    // opened afterwards receive it. The guard matters because the section is created before
    // _homeTab is set.
    connect(_connections, &WorkspaceConnectionsSection::workspaceChanged, this, [this](const Workspace &workspace) {
        _currentWorkspace = workspace;
        if (_homeTab)
            _homeTab->setWorkspace(workspace);
    });
    auto *tab = new WorkspaceHomeTab(_currentWorkspace, _connections, std::move(actions));
    tab->setObjectName(u"WorkspaceHomeTab"_s);
    _homeTab = tab;
    // The control is taken out of the tab so the header can hold it. applyWorkspace has to run
    // after this for the control to appear.
    _refreshControl = tab->takeRefreshControl();
    return tab;
}

QWidget *WorkspaceDetailPage::_buildPostsTab()
{
    _postsView = new ContentTabView;
    _postsView->setObjectName(u"postsTab"_s);
    // The desktop's pull-to-refresh.
    auto *refresh = new QShortcut(QKeySequence::Refresh, _postsView, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The shortcut's context limits it to moments when the keyboard focus is inside the Posts tab,
    // so the refresh key does not reload posts from elsewhere.
    connect(refresh, &QShortcut::activated, this, [this] { run(loadPosts(), u"WorkspaceDetailPage.loadPosts"_s); });
    return _postsView;
}

QWidget *WorkspaceDetailPage::_buildDraftsTab()
{
    _draftsView = new ContentTabView;
    _draftsView->setObjectName(u"draftsTab"_s);
    return _draftsView;
}

QWidget *WorkspaceDetailPage::_buildProjectsTab()
{
    _projectsView = new ContentTabView;
    _projectsView->setObjectName(u"projectsTab"_s);
    return _projectsView;
}

QWidget *WorkspaceDetailPage::_buildToolsTab()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"toolsTab"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    // The wide bottom margin lets the last card scroll clear of the Create button, which takes up
    // 52 + 24 = 76 pixels at the bottom of the page.
    column->setContentsMargins(0, 12, 0, 88);
    column->setSpacing(10);
    // Returns the click action for a page opened by name. The inner lambda captures by value
    // because it outlives this method. With byId set, an invalid value goes in under "workspace",
    // which openPage reads as an order to remove that entry; the page then gets the id without the
    // workspace object.
    const auto open = [this](const QString &name, bool byId) {
        return [this, name, byId] {
            QVariantMap extra;
            if (byId)
                extra.insert(u"workspace"_s, QVariant());   // the video tools take the id alone
            // The coroutine takes the page, name and extras as parameters and captures nothing.
            // Parameters are copied into the coroutine's frame and live as long as it does, while
            // captures would belong to a temporary lambda that is gone once the call returns.
            run([](QPointer<WorkspaceDetailPage> self, QString name, QVariantMap extra) -> QCoro::Task<> {
                if (self)
                    co_await self->openPage(name, QString(), extra);
            }(this, name, extra), u"WorkspaceDetailPage.tool"_s);
        };
    };
    struct Tool {
        QString title;
        QString subtitle;
        AppIcon icon;
        QColor accent;
        std::function<void()> action;
    };
    const QList<Tool> tools = {
        {u"Product to Video Ad"_s, u"Turn any Amazon, Shopify, or landing page link into a viral 5-scene ad."_s,
         AppIcon::playScreen, QColor(0xF9, 0x73, 0x16), open(u"ProductToVideoPage"_s, true)},
        {u"Viral Video Remaker"_s, u"Clone the pacing, hook, and mathematical rhythm of viral videos for your niche."_s,
         AppIcon::video, QColor(0xEC, 0x48, 0x99), open(u"ViralVideoClonerPage"_s, true)},
        {u"Storyboard Studio"_s,
         u"Break videos into modular scene beats. Tweak any prompt, regenerate single scenes and export the result to your timeline."_s,
         AppIcon::image, QColor(0x8B, 0x5C, 0xF6), open(u"StoryboardStudioPage"_s, false)},
        {u"AI Video Dubbing"_s, u"Dub a video's speech into one of twelve languages."_s, AppIcon::globe,
         QColor(0x10, 0xB9, 0x81), open(u"DubbingPage"_s, true)},
        {u"AI Ghost Editor"_s, u"Edit raw footage automatically: silence removal, punch-in zooms and sound effects."_s,
         AppIcon::magicWand, QColor(0x7C, 0x5C, 0xFC), open(u"GhostEditorPage"_s, true)},
        {u"Render Queue"_s, u"Follow, filter and cancel your rendering jobs."_s, AppIcon::history,
         QColor(0x0E, 0xA5, 0xE9), open(u"RenderQueuePage"_s, true)},
        {u"Digital Twin Training"_s, u"Train a voice and style twin of yourself from your social profiles."_s,
         AppIcon::user, QColor(0xF5, 0x9E, 0x0B), open(u"DigitalTwinPage"_s, true)},
        {u"Instant Voice Cloner"_s, u"Clone your voice in 30 seconds to narrate videos and voiceovers across your workspace."_s,
         AppIcon::mic, QColor(0x06, 0xB6, 0xD4), [this] { run(_openVoiceCloning(), u"WorkspaceDetailPage.voice"_s); }},
        {u"Draft Composer"_s, u"Create, edit, and queue posts manually or with files."_s, AppIcon::edit,
         QColor(0x7C, 0x5C, 0xFC), [this] { run(_openCreatePost(), u"WorkspaceDetailPage.createPost"_s); }},
        {u"AI Content Planner"_s, u"Generate a personalized 7-day social content plan with topics."_s, AppIcon::lightbulb,
         QColor(0xF5, 0x9E, 0x0B), [this] { run(_openContentPlan(), u"WorkspaceDetailPage.contentPlan"_s); }},
        {u"Analytics Overview"_s, u"Track key performance metrics and engagement indicators."_s, AppIcon::diagnostics,
         QColor(0x10, 0xB9, 0x81), [this] { run(_openAnalytics(), u"WorkspaceDetailPage.analytics"_s); }},
        {u"Chat With Your Workspace"_s,
         u"Ask anything about your posts, schedule, performance, brand and files — or have it draft for you."_s,
         AppIcon::forum, QColor(0x3B, 0x82, 0xF6), [this] { run(_openChat(), u"WorkspaceDetailPage.chat"_s); }},
        {u"Knowledge Base"_s, u"Upload brand guidelines, past posts, product info, and FAQs."_s, AppIcon::folder,
         QColor(0x63, 0x66, 0xF1), [this] { run(_openKnowledgeBase(), u"WorkspaceDetailPage.knowledgeBase"_s); }},
        {u"Profile Glow-Up"_s, u"Score the first look of each connected profile and rewrite your bio."_s,
         AppIcon::magicWand, QColor(0xD9, 0x46, 0xEF),
         [this] { run(_openProfileOptimizer(), u"WorkspaceDetailPage.profileOptimizer"_s); }},
        {u"Workspace Skills"_s, u"Create, edit, import/export custom AI instructions, hooks, and writing formulas."_s,
         AppIcon::sparkles, QColor(0x14, 0xB8, 0xA6), [this] { run(_openSkills(), u"WorkspaceDetailPage.skills"_s); }},
        {u"Brand Deals"_s, u"Track brand collaborations, payments, and contracts in one place."_s, AppIcon::briefcase,
         QColor(0xEA, 0xB3, 0x08), [this] { run(_openBrandDeals(), u"WorkspaceDetailPage.brandDeals"_s); }},
    };
    // Cards appear in the order of the list. The action is passed by value, so it stays usable
    // after the list is destroyed at the end of this method.
    for (const Tool &tool : tools)
        column->addWidget(_buildToolCard(tool.title, tool.subtitle, tool.icon, tool.accent, tool.action));
    column->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

QWidget *WorkspaceDetailPage::_buildToolCard(const QString &title, const QString &subtitle, AppIcon icon,
                                             const QColor &accent, std::function<void()> action)
{
    auto *card = new ToolCard(title, subtitle, icon, accent, nullptr);
    connect(card, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return card;
}

void WorkspaceDetailPage::_buildSelectionBar()
{
    _selectionBar = new SelectionBar(_body);
    connect(_selectionBar, &SelectionBar::cancelRequested, this, &WorkspaceDetailPage::_clearSelection);
    connect(_selectionBar, &SelectionBar::rescheduleRequested, this,
            [this] { run(_bulkReschedule(), u"WorkspaceDetailPage.bulkReschedule"_s); });
    connect(_selectionBar, &SelectionBar::moveToDraftsRequested, this, [this] {
        // Moving to drafts is the general "status" action with "draft" as the new status; there is
        // no time to send, hence the empty optional.
        run(_runBulk(u"status"_s, u"Moved to drafts."_s, std::nullopt, u"draft"_s), u"WorkspaceDetailPage.bulkStatus"_s);
    });
    connect(_selectionBar, &SelectionBar::deleteRequested, this,
            [this] { run(_bulkDelete(), u"WorkspaceDetailPage.bulkDelete"_s); });
}

// Brings the widgets that depend on the workspace or on the user's access in line with
// _currentWorkspace. It can be called any number of times after construction, and has to be called
// when a new workspace is assigned and the header, title or rights may differ.
void WorkspaceDetailPage::applyWorkspace()
{
    static_cast<DetailAppBar *>(_appBar)->setTitle(_displayName());
    const bool owner = _isOwner();
    _shareAction->setToolTip(owner ? u"Share"_s : u"Access"_s);
    _shareAction->setAccessibleName(_shareAction->toolTip());
    // These two buttons are looked up by the object names given in buildAppBar, so a renamed
    // button would silently keep its visibility whatever the access.
    if (auto *kit = findChild<QToolButton *>(u"brandKitAction"_s))
        kit->setVisible(owner);
    if (auto *gear = findChild<QToolButton *>(u"brandSettingsAction"_s))
        gear->setVisible(owner);
    // setTitle has already placed the title, but with the old set of buttons. Hiding two buttons
    // of 32 with a spacing of 2 frees 68 pixels on each side of the title, which only a second
    // placement puts to use.
    static_cast<DetailAppBar *>(_appBar)->placeTitle();

    auto *create = static_cast<CreateButton *>(_createButton);
    create->setColour(_currentWorkspace.displayColor());
    create->setVisible(_canEdit());
    create->raise();
    _selectionBar->setTint(workspace_model::parseHexColor(_currentWorkspace.brandColor).value_or(kFallbackBrand));

    // The header shows the brand as it is now.
    QWidget *header = _buildWorkspaceHeader();
    _column->replaceWidget(_header, header);
    // The new header has already taken over the refresh control, so deleting the old header leaves
    // the control alive. Deleting first would destroy it as a child and leave _refreshControl
    // pointing at nothing usable.
    delete _header;
    _header = header;

    if (_canEdit()) {
        // The strip is built only when the view has no such button yet, so repeated calls do not
        // stack up strips or click connections.
        auto *newDraft = _draftsView->findChild<QPushButton *>(u"newDraftButton"_s);
        if (!newDraft) {
            auto *strip = new QWidget;
            strip->setObjectName(u"newDraftStrip"_s);
            auto *row = new QHBoxLayout(strip);
            row->setContentsMargins(0, 8, 0, 0);
            row->addStretch();
            newDraft = new QPushButton(u"New Draft"_s, strip);
            newDraft->setObjectName(u"newDraftButton"_s);
            style::addClass(newDraft, u"text"_s);
            newDraft->setCursor(Qt::PointingHandCursor);
            auto paintIcon = [newDraft] { newDraft->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors().primary, 18)); };
            paintIcon();
            connect(&AppTheme::instance(), &AppTheme::applied, newDraft, paintIcon);
            connect(newDraft, &QPushButton::clicked, this,
                    [this] { run(_openNewManualDraft(), u"WorkspaceDetailPage.newDraft"_s); });
            row->addWidget(newDraft);
            // As a descendant of the drafts view, the strip can be found by the lookups in this
            // method on a later call.
            strip->setParent(_draftsView);
            _draftsView->setHeader(strip);
            // The drafts are rendered again once the header is set, so the state on show is filled
            // with the strip in place.
            renderDrafts();
        }
    } else if (auto *strip = _draftsView->findChild<QWidget *>(u"newDraftStrip"_s)) {
        // When edit rights are gone, the view lets go of the strip before it is deleted. The
        // button goes with it, so if the rights return the lookup above finds nothing and a new
        // strip is made.
        _draftsView->setHeader(nullptr);
        delete strip;
    }

    if (_homeTab)
        _homeTab->setWorkspace(_currentWorkspace);
    placeCreateButton();
}

void WorkspaceDetailPage::placeCreateButton()
{
    if (!_createButton)
        return;
    const QSize size = _createButton->sizeHint();
    // Anchors the button to the bottom right corner. On a page of 1000 by 700, a button of 120 by
    // 52 lands at x = 1000 - 120 - 24 = 856 and y = 700 - 52 - 24 = 624.
    _createButton->setGeometry(width() - size.width() - kCreateMargin, height() - size.height() - kCreateMargin,
                               size.width(), size.height());
    // Keeps the button above its siblings, which could otherwise cover it and take its clicks.
    _createButton->raise();
}

void WorkspaceDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCreateButton();
}

// ---- loading

QCoro::Task<> WorkspaceDetailPage::_loadWorkspaceDetails()
{
    QPointer self = this;
    try {
        const QJsonObject fresh = co_await ApiService::getWorkspace(_currentWorkspace.id);
        // An empty reply is treated like a failure: the workspace already held stays, rather than
        // being overwritten with one parsed from nothing.
        if (!self || fresh.isEmpty())
            co_return;
        const Workspace workspace = Workspace::fromJson(fresh);
        self->_currentWorkspace = workspace;
        // The accounts are merged into the overrides: a key present in both takes the fresh value,
        // and a key missing from the reply keeps its old one.
        for (auto it = workspace.connectedAccounts.cbegin(); it != workspace.connectedAccounts.cend(); ++it)
            self->_connectionOverrides.insert(it.key(), it.value());
        if (self->_connections)
            self->_connections->workspaceReloaded(workspace);
        self->applyWorkspace();
        // The shared context learns of the fresh workspace last, after the page's own copy and
        // widgets have been updated.
        WorkspaceContextService::instance().applyUpdate(workspace);
    } catch (const std::exception &) {
        // The page keeps the workspace it was opened with.
    }
}

// Starts the reloads side by side and returns without waiting. The workspace itself is not fetched
// here; _loadWorkspaceDetails does that.
void WorkspaceDetailPage::_refreshAll()
{
    run(loadPosts(), u"WorkspaceDetailPage.loadPosts"_s);
    run(loadDrafts(), u"WorkspaceDetailPage.loadDrafts"_s);
    run(loadProjects(), u"WorkspaceDetailPage.loadProjects"_s);
    if (_homeTab)
        run(_homeTab->load(), u"WorkspaceDetailPage.homeTab"_s);
}

QCoro::Task<> WorkspaceDetailPage::loadPosts()
{
    QPointer self = this;
    // The flags are set and rendered before the request, so the tab shows its loading state at
    // once and an earlier error disappears on a retry.
    _postsLoading = true;
    _postsError.reset();
    renderPosts();
    try {
        const QList<QJsonObject> list = co_await ApiService::getSocialPosts(_currentWorkspace.id);
        // If the page was closed while the request ran, the members no longer exist. A live
        // pointer means this is valid again, so the lines below use the members directly.
        if (!self)
            co_return;
        QList<SocialPost> posts;
        for (const QJsonObject &json : list) {
            SocialPost post = SocialPost::fromJson(json);
            // Drafts are left out here because loadDrafts fetches them for their own tab; without
            // this test one could be listed in both.
            if (post.status != PostStatus::draft)
                posts << post;
        }
        _posts = posts;
        _postsLoading = false;
        renderPosts();
    } catch (const std::exception &) {
        // The same check is needed on the failing path, since the request can fail after the page
        // is gone.
        if (!self)
            co_return;
        // The earlier posts stay in _posts, but renderPosts tests the error before the list, so
        // the message is what shows. The next load clears it.
        _postsError = u"Failed to load posts."_s;
        _postsLoading = false;
        renderPosts();
    }
}

QCoro::Task<> WorkspaceDetailPage::loadDrafts()
{
    QPointer self = this;
    _draftsLoading = true;
    _draftsError.reset();
    renderDrafts();
    try {
        // The request itself asks for drafts only, so unlike loadPosts no filtering by status
        // follows.
        const QList<QJsonObject> list = co_await ApiService::getSocialPosts(_currentWorkspace.id, u"draft"_s);
        if (!self)
            co_return;
        QList<SocialPost> drafts;
        for (const QJsonObject &json : list) {
            SocialPost post = SocialPost::fromJson(json);
            drafts << post;
        }
        _drafts = drafts;
        _draftsLoading = false;
        renderDrafts();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _draftsError = u"Failed to load drafts."_s;
        _draftsLoading = false;
        renderDrafts();
    }
}

QCoro::Task<> WorkspaceDetailPage::loadProjects()
{
    QPointer self = this;
    _projectsLoading = true;
    _projectsError.reset();
    renderProjects();
    try {
        const QList<QJsonObject> list = co_await ApiService::getProjects(_currentWorkspace.id);
        if (!self)
            co_return;
        // Projects are kept as raw JSON; ProjectListItem reads its fields from the object it is
        // given.
        _projects = list;
        _projectsLoading = false;
        renderProjects();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        _projectsError = u"Failed to load projects."_s;
        _projectsLoading = false;
        renderProjects();
    }
}

// Makes one card per post, without a parent, for showList to take over. draftsTab tells _openPost
// which lists to reload after an edit.
QList<QWidget *> WorkspaceDetailPage::postCards(const QList<SocialPost> &posts, bool draftsTab)
{
    QList<QWidget *> cards;
    for (const SocialPost &post : posts) {
        auto *item = new PostListItem(post);
        // New cards start from the current selection, so a reload during selection mode does not
        // lose the check marks.
        item->setSelectionState(_selectedIds.contains(post.id), _selectionMode);
        const QString id = post.id;
        // The handler keeps its own copy of the post, because _posts or _drafts may have been
        // replaced by the time of the click. Whether the click toggles or opens is decided then,
        // from the mode at that moment.
        connect(item, &PostListItem::activated, this, [this, id, post, draftsTab] {
            if (_selectionMode)
                _toggleSelected(id);
            else
                run(_openPost(post, draftsTab), u"WorkspaceDetailPage.openPost"_s);
        });
        connect(item, &PostListItem::moreRequested, this, [this, id] { _startSelection(id); });
        cards << item;
    }
    return cards;
}

void WorkspaceDetailPage::renderPosts()
{
    // The order of the tests sets the priority: loading hides an old error or list, and an error
    // hides posts kept from an earlier load. The empty message appears only after a load that
    // succeeded with no posts.
    if (_postsLoading)
        _postsView->showLoading();
    else if (_postsError)
        _postsView->showError(*_postsError);
    else if (!_posts.isEmpty())
        _postsView->showList(postCards(_posts, false));
    else
        _postsView->showEmpty(u"No posts in this workspace."_s, u"Create Post"_s,
                              [this] { run(_openCreatePost(), u"WorkspaceDetailPage.createPost"_s); });
}

void WorkspaceDetailPage::renderDrafts()
{
    if (_draftsLoading)
        _draftsView->showLoading();
    else if (_draftsError)
        _draftsView->showError(*_draftsError);
    else if (!_drafts.isEmpty())
        _draftsView->showList(postCards(_drafts, true));
    else
        _draftsView->showEmpty(u"No drafts yet. Run the Content Planner, start a post with AI, or create a manual draft."_s,
                               u"New Draft"_s,
                               [this] { run(_openNewManualDraft(), u"WorkspaceDetailPage.newDraft"_s); });
}

void WorkspaceDetailPage::renderProjects()
{
    if (_projectsLoading) {
        _projectsView->showLoading();
    } else if (_projectsError) {
        _projectsView->showError(*_projectsError);
    } else if (!_projects.isEmpty()) {
        // Project cards get no click connections and take no part in the selection, unlike those
        // made by postCards.
        QList<QWidget *> cards;
        for (const QJsonObject &project : std::as_const(_projects))
            cards << new ProjectListItem(project);
        _projectsView->showList(cards);
    } else {
        _projectsView->showEmpty(u"No projects generated for this workspace yet."_s, u"Create Project"_s,
                                 [this] { run(_openCreatePost(), u"WorkspaceDetailPage.createPost"_s); });
    }
}

// ---- ways out

QCoro::Task<std::optional<QVariant>> WorkspaceDetailPage::openPage(QString name, QString routeName, QVariantMap extra)
{
    if (!pages::has(name))
        co_return std::nullopt;
    pages::PageArgs args{.workspaceId = _currentWorkspace.id};
    args.extra.insert(u"workspace"_s, QVariant::fromValue(_currentWorkspace));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
        // Extras are laid over the default arguments. A valid value adds or replaces an entry, an
        // invalid one removes it: {"workspace": invalid} leaves the page with workspaceId but no
        // workspace object.
        if (it.value().isValid())
            args.extra.insert(it.key(), it.value());
        else
            args.extra.remove(it.key());
    }
    // Without a route name the page's name serves, so "ChatListPage" becomes "/ChatListPage".
    const QString route = routeName.isEmpty() ? u"/"_s + name : routeName;
    // The builder owns copies of the name and arguments, so it does not depend on this page or on
    // the coroutine's locals.
    std::function<QWidget *()> build = [name, args] { return pages::create(name, args); };
    auto pushed = animations::navigateTo(this, route, std::move(build));
    co_return co_await std::move(pushed);
}

QCoro::Task<> WorkspaceDetailPage::_openChat()
{
    co_await openPage(u"ChatListPage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openSharing()
{
    QPointer self = this;
    // Id and name are copied before the wait; the id is needed afterwards to find this workspace
    // in the refreshed list, even if the page's copy has been replaced meanwhile.
    const QString id = _currentWorkspace.id;
    const QString name = _displayName();
    const std::optional<bool> changed =
        co_await workspace_sharing_sheets::showWorkspaceSharingSheet(this, _isOwner(), id, name);
    // An empty answer and an answer of false both mean there is nothing to follow up.
    if (!self || !changed || !*changed)
        co_return;
    // Leaving, or a change of access, may take the workspace off the user's list.
    auto &context = WorkspaceContextService::instance();
    co_await context.refresh();
    if (!self)
        co_return;
    const QList<Workspace> listed = context.workspaces();
    const bool stillListed = std::any_of(listed.cbegin(), listed.cend(), [&id](const Workspace &w) { return w.id == id; });
    if (!stillListed)
        animations::safePop(this);
}

QCoro::Task<> WorkspaceDetailPage::_openSettings()
{
    QPointer self = this;
    const std::optional<QVariant> result = co_await openPage(u"BrandSettingsPage"_s);
    // A page left without saving may return nothing or some other type, so the result is used only
    // when it holds a Workspace. The id test below then keeps a different workspace from replacing
    // this one.
    if (!self || !result || !result->canConvert<Workspace>())
        co_return;
    const Workspace updated = result->value<Workspace>();
    if (updated.id != _currentWorkspace.id)
        co_return;
    _currentWorkspace = updated;
    applyWorkspace();
    WorkspaceContextService::instance().applyUpdate(updated);
}

QCoro::Task<> WorkspaceDetailPage::_openBrandKit()
{
    // The brand kit edits the workspace by its name, never the brand name.
    QVariantMap extra;
    extra.insert(u"workspaceId"_s, _currentWorkspace.id);
    extra.insert(u"workspaceName"_s, _currentWorkspace.name);
    QPointer self = this;
    co_await openPage(u"BrandKitEditorPage"_s, QString(), extra);
    // The kit saves tone, niche and audience: the header and the settings page read them next.
    if (self)
        co_await _loadWorkspaceDetails();
}

QCoro::Task<> WorkspaceDetailPage::_openQuickCreate()
{
    QPointer self = this;
    const bool changed = co_await workspace_quick_create_sheet::showWorkspaceQuickCreate(this, _currentWorkspace);
    if (self && changed)
        _refreshAll();
}

QCoro::Task<> WorkspaceDetailPage::_openCalendar()
{
    // Tested here as well as in openPage, which returns at once for an unregistered name; without
    // this test the page would then reload everything for nothing.
    if (!pages::has(u"ContentCalendarPage"_s))
        co_return;
    QPointer self = this;
    co_await openPage(u"ContentCalendarPage"_s);
    // Whatever the calendar moved, the lists and the overview show it.
    if (self)
        _refreshAll();
}

QCoro::Task<> WorkspaceDetailPage::_openCreatePost()
{
    QPointer self = this;
    // The wizard comes back to the route of this name when it finishes.
    const auto result = co_await openPage(u"PlatformPickerPage"_s, u"/PlatformPickerPage"_s);
    if (self && result && result->toBool())
        co_await loadProjects();
}

QCoro::Task<> WorkspaceDetailPage::_openContentPlan()
{
    QPointer self = this;
    const auto result = co_await openPage(u"ContentPlanPage"_s);
    // The lists are reloaded only when the planner returns true, so backing out of it costs no
    // request.
    if (self && result && result->toBool())
        co_await loadDrafts();
}

QCoro::Task<> WorkspaceDetailPage::_openAnalytics()
{
    co_await openPage(u"AnalyticsPage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openKnowledgeBase()
{
    co_await openPage(u"KnowledgeBasePage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openProfileOptimizer()
{
    co_await openPage(u"ProfileOptimizerPage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openSkills()
{
    co_await openPage(u"SkillsPage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openBrandDeals()
{
    co_await openPage(u"BrandDealsDashboardPage"_s);
}

QCoro::Task<> WorkspaceDetailPage::_openVoiceCloning()
{
    if (!pages::has(u"VoiceCloningModal"_s))
        co_return;
    VSheet::Options options;
    options.label = u"Instant Voice Cloner"_s;
    auto sheet = VSheet::open(this, pages::create(u"VoiceCloningModal"_s), options);
    co_await std::move(sheet);
}

QCoro::Task<> WorkspaceDetailPage::_openNewManualDraft()
{
    QPointer self = this;
    const auto result = co_await openPage(u"PlatformPublisherEntryPage"_s);
    if (self && result && result->toBool())
        co_await loadDrafts();
}

QCoro::Task<> WorkspaceDetailPage::_openPost(SocialPost post, bool fromDrafts)
{
    QPointer self = this;
    const QString route = u"/"_s + platform_composer_router::composerPageFor(post.platform);
    // The workspace is copied so that the builder holds its own data and never reaches into this
    // page.
    const Workspace workspace = _currentWorkspace;
    std::function<QWidget *()> build = [workspace, post] {
        return platform_composer_router::editComposerForPost(workspace, post);
    };
    const auto result = co_await animations::navigateTo(this, route, std::move(build));
    if (!self || !result || !result->toBool())
        co_return;
    if (fromDrafts) {
        // A draft that was scheduled or published moves over to the posts.
        auto drafts = loadDrafts();
        auto posts = loadPosts();
        co_await drafts;
        co_await posts;
    } else {
        co_await loadPosts();
    }
}

// ---- selection and bulk actions

void WorkspaceDetailPage::_startSelection(const QString &id)
{
    if (!_canEdit())
        return;
    _selectionMode = true;
    if (!_selectedIds.contains(id))
        _selectedIds << id;
    selectionChanged();
}

void WorkspaceDetailPage::_toggleSelected(const QString &id)
{
    // removeOne returns false when the id was not there, and then it is added. From [a], toggling
    // b gives [a, b]; from [a], toggling a gives an empty list, which also ends selection mode.
    if (!_selectedIds.removeOne(id))
        _selectedIds << id;
    _selectionMode = !_selectedIds.isEmpty();
    selectionChanged();
}

void WorkspaceDetailPage::_clearSelection()
{
    _selectedIds.clear();
    _selectionMode = false;
    selectionChanged();
}

// Brings the bar and the existing cards in line with _selectedIds and _selectionMode. Any change
// to those two has to end with this call.
void WorkspaceDetailPage::selectionChanged()
{
    _selectionBar->setCount(int(_selectedIds.size()));
    _selectionBar->setOpen(_selectionMode);
    // Both tabs are updated because they share one selection, including the one not on screen. The
    // cards are changed in place, which spares a rebuild of the lists.
    for (ContentTabView *view : {_postsView, _draftsView}) {
        for (PostListItem *item : view->findChildren<PostListItem *>())
            item->setSelectionState(_selectedIds.contains(item->post().id), _selectionMode);
    }
}

QCoro::Task<> WorkspaceDetailPage::_bulkDelete()
{
    QPointer self = this;
    // Counted before the question, so the question and the later message name the same number.
    const int n = int(_selectedIds.size());
    if (n == 0)
        co_return;
    const bool confirmed = co_await confirmDestructive(
        this, u"Delete %1?"_s.arg(plural(n)), u"This cannot be undone."_s, u"Delete"_s);
    if (!self || !confirmed)
        co_return;
    co_await _runBulk(u"delete"_s, u"Deleted %1."_s.arg(plural(n)));
}

QCoro::Task<> WorkspaceDetailPage::_bulkReschedule()
{
    QPointer self = this;
    if (_selectedIds.isEmpty())
        co_return;
    const QDate today = QDate::currentDate();
    VDateTimePicker::Options options;
    options.title = u"Reschedule %1"_s.arg(plural(int(_selectedIds.size())));
    // The picker opens at nine in the morning tomorrow. The last day offered is 365 days after
    // today.
    options.initialDate = today.addDays(1);
    options.initialTime = QTime(9, 0);
    // A new time for a post lies ahead: past days and hours cannot be picked.
    options.firstDate = today;
    options.lastDate = today.addDays(kRescheduleDays);
    options.refusePast = true;
    options.confirmLabel = u"Reschedule"_s;
    const std::optional<QDateTime> when = co_await VDateTimePicker::pick(this, options);
    // Closing the picker without a choice gives an empty result and leaves the selection as it
    // was.
    if (!self || !when)
        co_return;
    const int n = int(_selectedIds.size());
    co_await _runBulk(u"reschedule"_s, u"Rescheduled %1."_s.arg(plural(n)), *when);
}

// Carries out one action on the selected posts and drafts: send, clear the selection, reload both
// lists, then report. Only one can run at a time. scheduledAt and status are given just by the
// actions that need them and stay empty otherwise.
QCoro::Task<> WorkspaceDetailPage::_runBulk(QString action, QString successText, std::optional<QDateTime> scheduledAt,
                                            std::optional<QString> status)
{
    // The request carries the selection as it is now; later toggles do not change it.
    const QStringList ids = _selectedIds;
    // _bulkBusy turns away a second action started while the first is still running, which would
    // otherwise send the same posts twice.
    if (ids.isEmpty() || _bulkBusy)
        co_return;
    QPointer self = this;
    _bulkBusy = true;
    _selectionBar->setBusy(true);
    try {
        co_await ApiService::bulkSocialPostAction(action, ids, scheduledAt, status);
        if (self) {
            // The selection is cleared before the reload, so the new cards are built unselected.
            // It happens only after the server call succeeded; on a failure the selection stays
            // and the action can be tried again.
            _clearSelection();
            // Both reloads are running before the first wait. Either wait may outlast the page,
            // hence the fresh tests of self after them.
            auto posts = loadPosts();
            auto drafts = loadDrafts();
            co_await posts;
            co_await drafts;
            if (self && _homeTab)
                run(_homeTab->load(), u"WorkspaceDetailPage.homeTab"_s);
            if (self)
                _snack(successText);
        }
    } catch (const std::exception &error) {
        if (self)
            _snack(cleanError(error), true);
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the bar cannot stay stuck on its spinner. On
    // success this comes after the reloads, and the bar is busy until the new lists are in.
    _bulkBusy = false;
    _selectionBar->setBusy(false);
}

void WorkspaceDetailPage::_snack(const QString &text, bool error)
{
    showVSnackBar(this, text, SnackBarOptions{}.withIsError(error));
}
