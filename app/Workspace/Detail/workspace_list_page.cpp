/*
 * Fetches the workspaces and shows them as a grid of cards, with loading, error and empty states.
 * _load hands its outcome to _render, which picks one state from _error and _workspaces; a retry,
 * a pull and a successful create or join all lead back to _load. Creating, opening and joining are
 * coroutines started detached, so each keeps a QPointer to the page and checks it after waiting. A
 * tap on a card opens the detail page and reloads the list once that page returns.
 */
#include "Workspace/Detail/workspace_list_page.h"

#include "Components/vantrel_app_bar.h"
#include "Components/workspace_avatar.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/elided_label.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Widgets/pull_to_refresh.h"
#include "Workspace/Brand/create_workspace_page.h"
#include "animations.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;
using color_math::withOpacity;

namespace {

constexpr int kThreeColumnsFrom = 1100;
constexpr int kTwoColumnsFrom = 640;
constexpr int kGridSpacing = 16;
constexpr qreal kCardAspect = 2.2;
// Room under the last row, so that it can scroll clear of the floating button, which at its least
// height of 52 and its margin of 20 covers the bottom 72 pixels.
constexpr int kBottomRoom = 100;
constexpr int kEntranceMs = 400;
constexpr int kEntranceStepMs = 40;
const QColor kSharedCyan(0x22, 0xD3, 0xEE);

// A function-local static is built on first use, so the sheet can be installed before any page
// exists. All pages in the process share it.
WorkspaceListPage::JoinSheet &joinSheet()
{
    static WorkspaceListPage::JoinSheet sheet;
    return sheet;
}

// The ids are lower-case because lookFor lowers the incoming name before comparing; an id with a
// capital in it would never match.
struct PlatformLook {
    const char *id;
    const char *label;
    AppIcon icon;
};
// The icon set has no at-sign, pin or thumbs-up of its own; the nearest shapes stand in.
constexpr PlatformLook kPlatformLooks[] = {
    {"linkedin", "LinkedIn", AppIcon::business},   {"twitter", "X", AppIcon::hashTag},
    {"x", "X", AppIcon::hashTag},                  {"instagram", "Instagram", AppIcon::camera},
    {"youtube", "YouTube", AppIcon::playScreen},   {"reddit", "Reddit", AppIcon::forum},
    {"tiktok", "TikTok", AppIcon::musicNote},      {"facebook", "Facebook", AppIcon::thumbUp},
    {"threads", "Threads", AppIcon::hashTag},      {"pinterest", "Pinterest", AppIcon::star},
};

// Ignores case, so "LinkedIn" finds "linkedin". The result points into the constant table and
// stays valid; a platform that is not listed gives null, which callers must test.
const PlatformLook *lookFor(const QString &platform)
{
    const QString id = platform.toLower();
    for (const PlatformLook &look : kPlatformLooks) {
        if (id == QLatin1String(look.id))
            return &look;
    }
    return nullptr;
}

// An empty brand name counts as none: a workspace "Studio" with the brand "" is titled "Studio".
QString titleOf(const Workspace &workspace)
{
    const QString brand = workspace.brandName.value_or(QString());
    return brand.isEmpty() ? workspace.name : brand;
}

// Treats a missing text and an empty one alike. The card dereferences its optional texts only
// behind this test.
bool isGiven(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QLabel *textLabel(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // Left to itself QLabel guesses the format, and a text holding markup would be drawn as rich
    // text instead of as typed.
    label->setTextFormat(Qt::PlainText);
    style::addClass(label, classes);
    return label;
}


// A rounded pill painted in a tint of a colour, holding an optional icon and a caption.
class Pill final : public QWidget {
public:
    Pill(const QString &text, std::optional<AppIcon> icon, std::optional<QColor> colour, QWidget *parent = nullptr)
        : QWidget(parent)
        , _colour(colour)
    {
        setObjectName(u"workspaceCardChip"_s);
        setAccessibleName(text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(9, 4, 10, 4);
        row->setSpacing(5);
        if (icon) {
            auto *view = new IconView(*icon, ColorRole::textSecondary, 13, this);
            if (colour)
                view->setFixedColor(*colour);
            row->addWidget(view);
        }
        // A platform's colour comes with the platform; without one the theme's text colour.
        QLabel *label = colour ? new AccentLabel(text, *colour, AccentLabel::plain(), this) : textLabel(text, u"text-secondary"_s, this);
        style::addClass(label, u"caption-medium"_s);
        row->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors c = AppThemeContext::colors(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the one-pixel border inside the widget. A pill 80 by
        // 24 is drawn 79 by 23, and a radius of half that height, 11.5, makes its ends half
        // circles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (_colour) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(*_colour, 0.14));
        } else {
            p.setPen(QPen(c.cardBorder, 1));
            p.setBrush(c.surface);
        }
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    std::optional<QColor> _colour;
};

// Lays the cards out as a list (one column) or a grid of cards 2.2 times as wide as high; a
// card that needs more height than that gets it, and its row grows with it.
class CardGrid final : public QWidget {
public:
    explicit CardGrid(QWidget *parent = nullptr) : QWidget(parent) {}

    // The grid owns the card from here on. Nothing is placed or shown by this call, so cards are
    // added before the grid itself is shown; one added later would also need show() and a new
    // geometry pass.
    void addCard(QWidget *card)
    {
        card->setParent(this);
        _cards << card;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(400, place(400, false)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        place(width(), true);
        // The rows may need another height than the layout above gave. It is asked to measure
        // again only on a mismatch, so a resize that fits causes no further pass.
        if (heightForWidth(width()) != height())
            updateGeometry();
    }

private:
    static int heightOf(QWidget *card, int width)
    {
        return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
    }
    // Measures and places with the same arithmetic, so that the height reported to the layout
    // matches the rows laid out; geometry is set only when apply is true. At width 1100 there are
    // 3 columns of (1100 - 32) / 3 = 356, at x 0, 372 and 744, and a row is at least int(356 /
    // 2.2) = 161 high. Seven cards at that height need three rows, 3 * 161 + 2 * 16 = 515.
    int place(int width, bool apply) const
    {
        const int columns = WorkspaceListPage::columnsFor(width);
        const int cardWidth = columns == 1 ? width : (width - (columns - 1) * kGridSpacing) / columns;
        int y = 0;
        for (int start = 0; start < _cards.size(); start += columns) {
            // In a single column the aspect does not apply, and a card is just as high as its
            // content asks.
            int rowHeight = columns == 1 ? 0 : int(cardWidth / kCardAspect);
            for (int i = start; i < qMin(start + columns, int(_cards.size())); ++i)
                rowHeight = qMax(rowHeight, heightOf(_cards[i], cardWidth));
            if (apply) {
                for (int i = start; i < qMin(start + columns, int(_cards.size())); ++i) {
                    const int column = i - start;
                    _cards[i]->setGeometry(column * (cardWidth + kGridSpacing), y, cardWidth, rowHeight);
                }
            }
            y += rowHeight + kGridSpacing;
        }
        // The loop adds a gap after each row, so the last one comes off again; without cards the
        // height is 0 instead of -16.
        return _cards.isEmpty() ? 0 : y - kGridSpacing;
    }

    QList<QWidget *> _cards;
};

} // namespace

// --- card ------------------------------------------------------------------------------------

WorkspaceCard::WorkspaceCard(const Workspace &workspace, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , _workspace(workspace)
    , _onTap(std::move(onTap))
{
    setObjectName(u"workspaceCard"_s);
    setAccessibleName(titleOf(workspace));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab but not focused by a click; keyPressEvent then stands in for the mouse.
    setFocusPolicy(Qt::TabFocus);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new WorkspaceAvatar(workspace, 40, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new ElidedLabel(titleOf(workspace), this);
    style::addClass(title, u"title-md"_s);
    title->setObjectName(u"workspaceCardTitle"_s);
    texts->addWidget(title);
    if (workspace.isShared()) {
        auto *badgeRow = new QHBoxLayout;
        badgeRow->setSpacing(8);
        auto *badge = new Pill(badgeText(workspace), std::nullopt, kSharedCyan, this);
        badge->setObjectName(u"workspaceSharedBadge"_s);
        badgeRow->addWidget(badge);
        if (isGiven(workspace.ownerName)) {
            auto *owner = new ElidedLabel(u"by "_s + *workspace.ownerName, this);
            style::addClass(owner, u"caption text-tertiary"_s);
            owner->setObjectName(u"workspaceOwner"_s);
            badgeRow->addWidget(owner, 1);
        } else {
            badgeRow->addStretch(1);
        }
        texts->addLayout(badgeRow);
    }
    if (isGiven(workspace.niche)) {
        auto *niche = new ElidedLabel(*workspace.niche, this);
        style::addClass(niche, u"body-sm"_s);
        niche->setObjectName(u"workspaceNiche"_s);
        texts->addWidget(niche);
    }
    top->addLayout(texts, 1);
    top->addWidget(new IconView(AppIcon::chevronRight, ColorRole::textTertiary, 18, this), 0, Qt::AlignVCenter);
    layout->addLayout(top);

    auto *chips = new QWidget(this);
    chips->setObjectName(u"workspacePlatforms"_s);
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // An entry counts only if its value is true. The labels are collected in the same order as the
    // chips, and if none were collected the "No accounts connected" text takes their place.
    for (auto it = workspace.connectedAccounts.cbegin(); it != workspace.connectedAccounts.cend(); ++it) {
        if (!it.value())
            continue;
        const QString label = _labelForPlatform(it.key());
        _platformLabels << label;
        flow->addWidget(new Pill(label, _iconForPlatform(it.key()), std::nullopt, chips));
    }
    if (_platformLabels.isEmpty())
        flow->addWidget(textLabel(u"No accounts connected"_s, u"caption"_s, chips));
    layout->addWidget(chips);

    if (isGiven(workspace.tone)) {
        auto *toneRow = new QHBoxLayout;
        auto *tone = new Pill(*workspace.tone, std::nullopt, std::nullopt, this);
        tone->setObjectName(u"workspaceTone"_s);
        toneRow->addWidget(tone);
        toneRow->addStretch(1);
        layout->addLayout(toneRow);
    }
    // A row is as high as its tallest card; the stretch collects the spare height at the bottom,
    // so that the content of a shorter card stays at the top.
    layout->addStretch(1);
}

// "Twitter" gives "X"; a platform outside the table is shown as it came, with its own capitals.
QString WorkspaceCard::_labelForPlatform(const QString &platform)
{
    if (const PlatformLook *look = lookFor(platform))
        return QString::fromLatin1(look->label);
    return platform;
}

AppIcon WorkspaceCard::_iconForPlatform(const QString &platform)
{
    if (const PlatformLook *look = lookFor(platform))
        return look->icon;
    return AppIcon::link;
}

QString WorkspaceCard::badgeText(const Workspace &workspace)
{
    if (!workspace.isShared())
        return {};
    const QString access = workspace.access.value_or(QString());
    // An access other than "write" or "read", a missing one included, falls through to "SHARED ·
    // OWNER".
    const QString word = access == u"write"_s ? u"Can edit"_s : access == u"read"_s ? u"View only"_s : u"Owner"_s;
    return u"SHARED · "_s + word.toUpper();
}

void WorkspaceCard::paintEvent(QPaintEvent *)
{
    const AppColors c = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor border = _workspace.isShared() ? withOpacity(kSharedCyan, 0.55)
                                                : (hasFocus() ? c.primary : c.cardBorder);
    p.setPen(QPen(border, _workspace.isShared() ? 1.5 : 1.0));
    p.setBrush(c.card);
    p.drawRoundedRect(r, 20, 20);
}

// Accepting the press makes the card the one that receives the release. QWidget's own handler
// ignores the press, and it would go on to the parent instead.
void WorkspaceCard::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// The tap counts on release and only inside the card, so a press can be called off by dragging
// away before letting go.
void WorkspaceCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
        _onTap();
}

void WorkspaceCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _onTap) {
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- page ------------------------------------------------------------------------------------

WorkspaceListPage::WorkspaceListPage(QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _loadWhenShown(loadWhenShown)
{
    auto *join = new QToolButton;
    join->setObjectName(u"openSharedWorkspace"_s);
    join->setIcon(icons::icon(AppIcon::link, ColorRole::textSecondary));
    join->setIconSize(QSize(20, 20));
    join->setToolTip(u"Open shared workspace"_s);
    join->setAccessibleName(u"Open shared workspace"_s);
    join->setCursor(Qt::PointingHandCursor);
    connect(join, &QToolButton::clicked, this, [this] {
        detached_task::runDetached(_openJoin(), u"WorkspaceListPage.join"_s);
    });

    // Every state scrolls by itself (the pull that refreshes works from any of them), so the
    // frame's body is fixed.
    _frame = new PageFrame(this, u"WorkspaceListPage"_s,
                           {.title = {}, .body = PageFrame::Body::fixed, .bar = new VantrelAppBar(false, {join})});
    _bodyLayout = _frame->body();
    connect(_frame, &PageFrame::retryRequested, this, [this] {
        detached_task::runDetached(_load(), u"WorkspaceListPage.load"_s);
    });

    // A child of the page and not of the scrolling content, so it stays in its corner while the
    // list moves; placeFloatingButton gives it its geometry.
    _fab = new QPushButton(u"New Workspace"_s, this);
    _fab->setObjectName(u"newWorkspaceButton"_s);
    style::addClass(_fab, u"primary"_s);
    _fab->setIcon(icons::icon(AppIcon::plus, Qt::white, 18));
    _fab->setCursor(Qt::PointingHandCursor);
    connect(_fab, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_openCreate(), u"WorkspaceListPage.create"_s);
    });
    // Nothing is known until the first load answers.
    _frame->showLoading(scrolling(_buildLoading()));
    _fab->raise();
}

bool WorkspaceListPage::isLoading() const
{
    return _frame->loadState() == PageFrame::LoadState::loading;
}

// The sheet is read at each click on the join button, so one installed late also serves pages
// already open.
void WorkspaceListPage::setJoinSheet(JoinSheet sheet)
{
    joinSheet() = std::move(sheet);
}

// Tested from the widest down: 1099 gives 2 columns and 639 gives 1. The grid passes its own
// width, not the window's.
int WorkspaceListPage::columnsFor(int width)
{
    if (width >= kThreeColumnsFrom)
        return 3;
    if (width >= kTwoColumnsFrom)
        return 2;
    return 1;
}

void WorkspaceListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFloatingButton();
    // A page may be shown again and again, and _started keeps the automatic load to the first
    // time. The button is placed above this return because that has to happen on each show.
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_load(), u"WorkspaceListPage.load"_s);
}

void WorkspaceListPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

// No layout manages the button, so each show and resize has to come through here. It takes its
// natural width and a height of at least 52, 20 pixels from the right and bottom edges. On a page
// of 800 by 600, a hint of 160 by 36 becomes 160 by 52 at (620, 528).
void WorkspaceListPage::placeFloatingButton()
{
    const QSize size = _fab->sizeHint().expandedTo(QSize(0, 52));
    _fab->setGeometry(width() - size.width() - 20, height() - size.height() - 20, size.width(), size.height());
    _fab->raise();
}

// The page may be destroyed while this waits, so after the wait no member is touched until self
// has been checked, on the failure path too. _loadCount goes up before the request and so counts
// loads that fail.
QCoro::Task<> WorkspaceListPage::_load()
{
    QPointer<WorkspaceListPage> self = this;
    ++_loadCount;
    _error.reset();
    _frame->showLoading(scrolling(_buildLoading()));
    _fab->raise();
    try {
        const QList<QJsonObject> answer = co_await ApiService::getWorkspaces();
        // Parsed into a local list first: an exception part-way lands in the catch below and
        // leaves _workspaces as it was.
        QList<Workspace> list;
        for (const QJsonObject &json : answer)
            list << Workspace::fromJson(json);
        if (!self)
            co_return;
        _workspaces = list;
        _render();
    } catch (...) {
        if (!self)
            co_return;
        _error = u"Could not load workspaces."_s;
        _render();
    }
}

// Takes the same way through _render as a real load but does not add to loadCount. Null workspaces
// without an error give the empty state.
void WorkspaceListPage::showLoaded(std::optional<QList<Workspace>> workspaces, std::optional<QString> error)
{
    _workspaces = std::move(workspaces);
    _error = std::move(error);
    _render();
}

QCoro::Task<> WorkspaceListPage::_openCreate()
{
    QPointer<WorkspaceListPage> self = this;
    const std::function<QWidget *()> build = [] { return new CreateWorkspacePage; };
    const std::optional<QVariant> result = co_await animations::navigateTo(this, u"/CreateWorkspacePage"_s, build);
    // Only a result that is a bool and true counts as created. The type is checked because
    // QVariant would also turn a number such as 1 into true; a page closed without a result
    // changes nothing here.
    if (!self || !result || result->typeId() != QMetaType::Bool || !result->toBool())
        co_return;
    detached_task::runDetached(_load(), u"WorkspaceListPage.load"_s);
    showVSnackBar(this, u"Workspace created"_s,
                  SnackBarOptions{}.withIcon(AppIcon::checkCircle).withIsSuccess(true));
}

// The workspace is taken by value, into the coroutine's own frame, since a reload can replace the
// list and the cards while the detail page is open.
QCoro::Task<> WorkspaceListPage::_openDetail(Workspace workspace)
{
    // The detail screen belongs to another family; until it exists a tap opens nothing.
    if (!pages::has(u"WorkspaceDetailPage"_s))
        co_return;
    QPointer<WorkspaceListPage> self = this;
    pages::PageArgs args;
    args.workspaceId = workspace.id;
    // The key must match the one that the detail page's factory in workspace_pages.cpp reads.
    args.extra.insert(u"workspace"_s, QVariant::fromValue(workspace));
    // Named, not a temporary of the co_await expression, which GCC 12 would destroy twice.
    const std::function<QWidget *()> build = [args] { return pages::create(u"WorkspaceDetailPage"_s, args); };
    co_await animations::navigateTo(this, u"/WorkspaceDetailPage"_s, build);
    // It may have been edited, shared or deleted there.
    if (self)
        detached_task::runDetached(_load(), u"WorkspaceListPage.load"_s);
}

QCoro::Task<> WorkspaceListPage::_openJoin()
{
    // A copy, so that a call to setJoinSheet while the sheet is open cannot destroy the function,
    // and what it captured, under the running coroutine.
    const JoinSheet sheet = joinSheet();
    if (!sheet)
        co_return;
    QPointer<WorkspaceListPage> self = this;
    const bool joined = co_await sheet(this);
    if (self && joined)
        detached_task::runDetached(_load(), u"WorkspaceListPage.load"_s);
}

// An error wins over a list, even when an older list is still held, and a non-empty list wins over
// the empty state. _body is just the list view, which is put into the layout here; the loading and
// empty views are handed to the frame.
void WorkspaceListPage::_render()
{
    if (_body) {
        // Taken out of the page at once; deleted later, since a control inside it may be the
        // one whose click led here.
        _bodyLayout->removeWidget(_body);
        _body->hide();
        _body->setParent(nullptr);
        _body->deleteLater();
    }
    if (_error) {
        _frame->showError(*_error, u"Try again"_s);
    } else if (_workspaces && !_workspaces->isEmpty()) {
        _body = scrolling(_buildList());
        _bodyLayout->addWidget(_body);
        _frame->showContent();
    } else {
        _frame->showEmpty(scrolling(_buildEmpty()));
    }
    _fab->raise();
}

// Every state scrolls, so that the pull that refreshes works from any of them.
QWidget *WorkspaceListPage::scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"workspaceListScroll"_s);
    // Lets the content follow the viewport's width, which the grid needs in order to choose its
    // columns.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new ResponsiveBody(content, 1200, true));
    PullToRefresh::attach(scroll, [this] { return _load(); });
    return scroll;
}

QWidget *WorkspaceListPage::_buildLoading()
{
    auto *box = new QWidget;
    box->setObjectName(u"workspaceListLoading"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new ShimmerBox(120, 20));
    layout->addStretch(1);
    return box;
}

QWidget *WorkspaceListPage::_buildEmpty()
{
    auto *box = new QWidget;
    box->setObjectName(u"workspaceListEmpty"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 72, 24, 24);
    layout->setSpacing(12);

    auto *circle = new QLabel;
    const AppColors c = AppThemeContext::colors(this);
    // At a ratio of 2 the 192 pixels are 96 logical units, and the painter works in those: the
    // circle fills 0 to 96, and the 44-unit icon starts at 26, which leaves 26 on the far side.
    QPixmap disc(192, 192);
    disc.setDevicePixelRatio(2.0);
    disc.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is used below.
        QPainter p(&disc);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(c.primary, 0.12));
        p.drawEllipse(QRectF(0, 0, 96, 96));
        icons::paint(p, QRectF(26, 26, 44, 44), AppIcon::business, c.primary);
    }
    circle->setPixmap(disc);
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *title = textLabel(u"No Workspaces Yet"_s, u"heading-md"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *text = textLabel(u"Create a workspace to define your brand,\nconnect social accounts, and start posting."_s,
                           u"body-md"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(12);
    auto *create = new GradientButton(u"Create Your First Workspace"_s, [this] {
        detached_task::runDetached(_openCreate(), u"WorkspaceListPage.create"_s);
    });
    create->setObjectName(u"createFirstWorkspace"_s);
    create->setMaximumWidth(340);
    create->setMinimumWidth(qMin(300, 340));
    layout->addWidget(create, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// Needs _workspaces to be set, as it is dereferenced without a test; _render calls this only for a
// non-empty list.
QWidget *WorkspaceListPage::_buildList()
{
    auto *box = new QWidget;
    box->setObjectName(u"workspaceListView"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    auto *title = textLabel(u"Your Workspaces"_s, u"heading-lg"_s);
    layout->addWidget(title);
    auto *subtitle = textLabel(u"Manage your brands, social accounts and shared workspaces."_s, u"body-md"_s);
    subtitle->setWordWrap(true);
    layout->addWidget(subtitle);
    layout->addSpacing(14);

    auto *grid = new CardGrid;
    grid->setObjectName(u"workspaceGrid"_s);
    int index = 0;
    for (const Workspace &workspace : *_workspaces) {
        // The tap holds its own copy of the workspace, because the card outlives the loop and can
        // outlive the list it was built from.
        auto *card = new WorkspaceCard(workspace, [this, workspace] {
            detached_task::runDetached(_openDetail(workspace), u"WorkspaceListPage.open"_s);
        });
        grid->addCard(card);
        // Each card gets a delay 40 ms longer than the one before, so the fourth has 3 * 40 = 120
        // ms.
        motion::entrance(card, index * kEntranceStepMs, kEntranceMs, 0.05);
        ++index;
    }
    layout->addWidget(grid);
    layout->addSpacing(kBottomRoom);
    // Takes the spare height when the cards do not fill the page, so the grid is not stretched.
    layout->addStretch(1);
    return box;
}
