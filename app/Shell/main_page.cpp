/*
 * Builds the shell around the four tabs and keeps its two sets of navigation buttons, the side
 * rail and the bottom bar, in step with one selected index. A tab change goes through _select,
 * which stores the index, lets syncMarks switch the stack and restyle the buttons, and then emits
 * the signal. Layout is separate: relayout derives the rail's state from the window width and
 * places the rail, stack and bar by hand, so those three have to exist before it runs. The
 * workspace card in the rail is rebuilt when the workspace context reports a change, and the
 * feature tour steers the tabs through the same _select.
 */
#include "Shell/main_page.h"

#include "Components/workspace_avatar.h"
#include "Models/workspace.h"
#include "Routes/page_registry.h"
#include "Services/State/workspace_context_service.h"
#include "Shell/command_palette.h"
#include "Shell/settings_modal_dialog.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Layout/responsive.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kExpandedRailWidth = 232;
constexpr int kCollapsedRailWidth = 88;
constexpr int kBarInset = 16;

struct NavDestination {
    const char *label;
    AppIcon icon;
    const char *page;
};

// The position here is the tab's index in the stack and in both button arrays. tabForTourStep
// returns fixed positions (0, 2 and 3), so reordering the entries means changing it too. The page
// name is both the key for the page registry and what selectTabPage looks for.
const std::array<NavDestination, MainPage::kTabCount> kDestinations{{
    {"Home", AppIcon::home, "HomePage"},
    {"Projects", AppIcon::folder, "ProjectsPage"},
    {"Workspaces", AppIcon::business, "WorkspaceListPage"},
    {"Calendar", AppIcon::calendar, "ContentCalendarPage"},
}};

// A tab whose screen is not part of this build: a quiet note instead of a blank area.
QWidget *unavailableTab(const QString &label)
{
    auto *box = new QWidget;
    style::addClass(box, u"backdrop"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(new IconView(AppIcon::sparkles, ColorRole::textTertiary, 40), 0, Qt::AlignHCenter);
    auto *title = new QLabel(label);
    style::addClass(title, u"title-md text-primary"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *note = new QLabel(u"Nothing to show here yet."_s);
    style::addClass(note, u"body-md text-secondary"_s);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch();
    return box;
}

QToolButton *navButton(AppIcon icon, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(label);
    button->setIcon(icons::icon(icon, ColorRole::textTertiary));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    style::addClass(button, u"bare"_s);
    return button;
}

QString displayNameOf(const std::optional<engine::IdentityUser> &user)
{
    // A display name of nothing but spaces counts as missing. The next choice is the part of the
    // email before the @, and without a user or an email the name is "Creator".
    if (user && !user->displayName.trimmed().isEmpty())
        return user->displayName;
    if (user && !user->email.isEmpty())
        return user->email.section(u'@', 0, 0);
    return u"Creator"_s;
}

// The initial in a small primary circle.
QIcon initialBadge(const QString &initial)
{
    // 56 pixels at a ratio of 2 give 28 logical units, the same as the icon size set on the
    // profile button.
    QPixmap badge(56, 56);
    badge.setDevicePixelRatio(2.0);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = AppThemeContext::colors().primary;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_math::withOpacity(primary, 0.2));
    painter.drawEllipse(QRectF(0, 0, 28, 28));
    painter.setPen(primary);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, initial);
    painter.end();
    return QIcon(badge);
}

void openSettings(QWidget *context)
{
    // The dialog's show is handed over as a detached task, because a click handler cannot wait for
    // it to finish.
    detached_task::runDetached(SettingsModalDialog::show(context), u"SettingsModalDialog.show"_s);
}

} // namespace

MainPage::MainPage(int initialIndex, QWidget *parent)
    : QWidget(parent)
    , _selected(initialIndex)
{
    setObjectName(u"MainPage"_s);
    // The shell around the tabs, not a page of its own: no bar, the tabs bring theirs.
    style::addClass(this, u"backdrop"_s);
    app_error_boundary::installFriendlyErrorWidget();

    // The stack is in no layout; relayout sets its geometry. Tabs are added in the order of
    // kDestinations, so a stack index is also a tab index.
    _stack = new QStackedWidget(this);
    for (const NavDestination &destination : kDestinations) {
        const QString name = QString::fromLatin1(destination.page);
        const QString label = QString::fromLatin1(destination.label);
        // The factory captures both strings by value because it may be called after this loop has
        // ended. When the registry gives no page for the name, the tab shows the placeholder.
        _stack->addWidget(new AppErrorBoundary([name, label]() -> QWidget * {
            if (QWidget *page = pages::create(name))
                return page;
            return unavailableTab(label);
        }));
    }

    _sideNav = buildSideNav();
    _bottomBar = buildBottomBar();
    // Both calls use the stack, the rail and the bar without null checks, so they come after all
    // three are built.
    relayout();
    syncMarks();
}

QStringList MainPage::tabPageNames()
{
    QStringList names;
    for (const NavDestination &destination : kDestinations)
        names << QString::fromLatin1(destination.page);
    return names;
}

bool MainPage::selectTabPage(const QString &pageName)
{
    // An unknown name gives -1 and leaves the tabs as they are. A page whose tab is already
    // selected still returns true, although _select then does nothing.
    const int tab = tabPageNames().indexOf(pageName);
    if (tab < 0)
        return false;
    _select(tab);
    return true;
}

int MainPage::visibleIndex() const
{
    // _selected keeps the constructor's index unchecked, so the range is enforced here. An initial
    // index of 9 shows tab 3, and -1 shows tab 0.
    return std::clamp(_selected, 0, kTabCount - 1);
}

QWidget *MainPage::tabPage(int index) const
{
    // This is the error boundary wrapped around the page, not the page itself. An index outside
    // the stack gives nullptr.
    return _stack->widget(index);
}

void MainPage::_select(int index)
{
    if (index < 0 || index >= kTabCount || index == _selected)
        return;
    _selected = index;
    syncMarks();
    // Emitted after syncMarks, so a listener already finds the new tab current in the stack.
    Q_EMIT selectedChanged(index);
}

QWidget *MainPage::buildSideNav()
{
    auto *rail = new QWidget(this);
    rail->setObjectName(u"SideNav"_s);
    style::addClass(rail, u"surface"_s);
    rail->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(6);

    auto *brand = new QHBoxLayout;
    auto *logo = new QLabel(rail);
    QPixmap logoImage(u":/assets/logo.png"_s);
    // A logo that cannot be loaded leaves a null pixmap, and the sparkles icon takes its place at
    // the same size.
    if (logoImage.isNull())
        logoImage = icons::pixmap(AppIcon::sparkles, AppThemeContext::colors().primary, 34);
    logo->setPixmap(logoImage.scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setFixedSize(34, 34);
    brand->addWidget(logo);
    auto *name = new QLabel(u"Vantrel AI"_s, rail);
    name->setObjectName(u"RailProductName"_s);
    style::addClass(name, u"title-sm text-primary"_s);
    brand->addWidget(name);
    brand->addStretch();
    _expandedOnly << name;
    layout->addLayout(brand);
    layout->addSpacing(12);

#ifdef Q_OS_MACOS
    const QString shortcut = u"⌘K"_s;
#else
    const QString shortcut = u"Ctrl+K"_s;
#endif
    auto *quickJump = navButton(AppIcon::search, QString(u"Quick Jump...   "_s + shortcut), rail);
    quickJump->setObjectName(u"QuickJump"_s);
    quickJump->setToolTip(u"Quick Jump..."_s);
    quickJump->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    style::addClass(quickJump, u"chip"_s);
    connect(quickJump, &QToolButton::clicked, this, [this] {
        detached_task::runDetached(GlobalCommandPalette::show(this), u"GlobalCommandPalette.show"_s);
    });
    layout->addWidget(quickJump);
    layout->addSpacing(12);

    for (int index = 0; index < kTabCount; ++index) {
        const QString label = QString::fromLatin1(kDestinations[index].label);
        auto *item = navButton(kDestinations[index].icon, label, rail);
        item->setObjectName(QString(u"SideNavItem_"_s + label));
        item->setToolTip(label);
        item->setCheckable(true);
        item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(item, &QToolButton::clicked, this, [this, index] { _select(index); });
        _railItems[index] = item;
        layout->addWidget(item);
    }
    layout->addStretch();
    layout->addWidget(buildBottomSection());
    return rail;
}

QWidget *MainPage::buildBottomSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The active workspace's card follows the workspace context: a workspace made or switched
    // to after the shell was built, or renamed, shows here as in the header.
    _workspaceSlot = new QWidget(section);
    auto *slotLayout = new QVBoxLayout(_workspaceSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_workspaceSlot);
    // The slot and its layout have to exist by now, since the card is put into them. This first
    // call shows a workspace that is already active; the connection below handles later changes.
    syncWorkspaceCard();
    connect(&WorkspaceContextService::instance(), &WorkspaceContextService::changed, this, &MainPage::syncWorkspaceCard);

    const auto user = [] () -> std::optional<engine::IdentityUser> {
        if (auto *identity = engine::Engine::instance().find<engine::IdentityClient>())
            return identity->currentUser();
        return std::nullopt;
    }();
    const QString name = displayNameOf(user);
    auto *profile = new QToolButton(section);
    profile->setObjectName(u"ProfileCard"_s);
    // The name can still be empty here, for an email that begins with @, and then the badge shows
    // "C".
    const QString initial = name.isEmpty() ? u"C"_s : name.left(1).toUpper();
    QString text = name;
    if (user && !user->email.isEmpty())
        text = QString(text + u"\n"_s + user->email);
    profile->setText(text);
    profile->setToolTip(u"Settings & Preferences"_s);
    profile->setIcon(initialBadge(initial));
    // The badge is a picture in the theme's primary colour: drawn again for a new theme.
    connect(&AppTheme::instance(), &AppTheme::applied, profile, [profile, initial] { profile->setIcon(initialBadge(initial)); });
    profile->setIconSize(QSize(28, 28));
    profile->setProperty("initial", initial);
    profile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    profile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    style::addClass(profile, u"card"_s);
    connect(profile, &QToolButton::clicked, this, [this] { openSettings(this); });
    // relayout casts the entries of this list to QToolButton without a check, so only tool buttons
    // belong in it.
    _railLabels << profile;
    layout->addWidget(profile);
    return section;
}

void MainPage::syncWorkspaceCard()
{
    const auto workspace = WorkspaceContextService::instance().activeWorkspace();
    // These four values decide whether the card is out of date. They are stored on the card as a
    // property, so a change signal that touches none of them ends at the comparison below and the
    // card stays. With no active workspace the list is empty, which differs from any stored one,
    // so an old card is removed.
    const QStringList shown = workspace
        ? QStringList{workspace->id, workspace->name, workspace->logoUrl.value_or(QString()), workspace->brandColor.value_or(QString())}
        : QStringList{};
    if (_workspaceCard && shown == _workspaceCard->property("shownWorkspace").toStringList())
        return;
    if (_workspaceCard) {
        // The card's parts are listed in _expandedOnly, and relayout walks that list. They have to
        // leave it before the card is deleted, or the next resize would use dangling pointers.
        for (QWidget *part : _workspaceCard->findChildren<QWidget *>())
            _expandedOnly.removeAll(part);
        delete _workspaceCard;
    }
    _workspaceCard = nullptr;
    _workspaceSlot->setVisible(workspace.has_value());
    if (!workspace)
        return;
    auto *card = new QToolButton(_workspaceSlot);
    card->setObjectName(u"ActiveWorkspaceCard"_s);
    card->setToolTip(workspace->name);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    style::addClass(card, u"chip"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *avatar = new WorkspaceAvatar(*workspace, 20, card);
    // The avatar, name and arrow lie on top of the button and would take its clicks; letting the
    // mouse through makes the whole card one target.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    auto *workspaceName = new QLabel(workspace->name, card);
    workspaceName->setObjectName(u"ActiveWorkspaceName"_s);
    workspaceName->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Shown literally, so a name with markup characters in it is not read as rich text.
    workspaceName->setTextFormat(Qt::PlainText);
    workspaceName->setMinimumWidth(0);
    // The label's own width is ignored, so a long workspace name is cut off at the space it gets
    // instead of pushing the card wider.
    workspaceName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    style::addClass(workspaceName, u"label-md text-primary"_s);
    row->addWidget(workspaceName, 1);
    auto *expand = new IconView(AppIcon::chevronDown, ColorRole::textTertiary, 16, card);
    expand->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(expand);
    // A tool button takes its size hint from its own text and icon, not from a layout inside it,
    // so the height is set by hand.
    card->setMinimumHeight(36);
    _expandedOnly << workspaceName << expand;
    connect(card, &QToolButton::clicked, this, [this] {
        animations::navigateTo(this, u"/WorkspaceListPage"_s,
                               [] { return pages::create(u"WorkspaceListPage"_s); });
    });
    card->setProperty("shownWorkspace", shown);
    // A card made between two resizes has to take the rail's present state itself. During
    // construction _expanded is still false, so both parts start hidden until relayout runs.
    workspaceName->setVisible(_expanded);
    expand->setVisible(_expanded);
    _workspaceSlot->layout()->addWidget(card);
    // At once: a layout shows a new child of a shown widget only on a later turn of the loop.
    card->show();
    _workspaceCard = card;
}

QWidget *MainPage::buildBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"BottomBar"_s);
    style::addClass(bar, u"surface elevated floating radius-lg"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 6, 8, 6);
    for (int index = 0; index < kTabCount; ++index) {
        const QString label = QString::fromLatin1(kDestinations[index].label);
        auto *item = navButton(kDestinations[index].icon, label, bar);
        item->setObjectName(QString(u"BottomBarItem_"_s + label));
        item->setCheckable(true);
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // A click toggles a checkable button before this handler runs, and _select returns early
        // for the current tab. The extra syncMarks checks the button again in that case.
        connect(item, &QToolButton::clicked, this, [this, index] { _select(index); syncMarks(); });
        _barItems[index] = item;
        layout->addWidget(item);
    }
    // Settings opens a dialog and is not a tab, so it is not checkable and stays out of _barItems,
    // which syncMarks walks by tab index.
    _barSettings = navButton(AppIcon::settings, u"Settings"_s, bar);
    _barSettings->setObjectName(u"BottomBarItem_Settings"_s);
    _barSettings->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    _barSettings->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(_barSettings, &QToolButton::clicked, this, [this] { openSettings(this); });
    layout->addWidget(_barSettings);
    return bar;
}

void MainPage::syncMarks()
{
    _stack->setCurrentIndex(visibleIndex());
    for (int index = 0; index < kTabCount; ++index) {
        // The rail marks only a real selection; the bar always marks what it shows.
        const bool railOn = index == _selected;
        const bool barOn = index == visibleIndex();
        const AppIcon icon = kDestinations[index].icon;
        _railItems[index]->setChecked(railOn);
        _railItems[index]->setIcon(icons::icon(icon, railOn ? ColorRole::primary : ColorRole::textTertiary));
        style::toggleClass(_railItems[index], u"tinted"_s, railOn);
        style::toggleClass(_railItems[index], u"text-primary"_s, railOn);
        _barItems[index]->setChecked(barOn);
        _barItems[index]->setIcon(icons::icon(icon, barOn ? ColorRole::primary : ColorRole::textTertiary));
        style::toggleClass(_barItems[index], u"text-accent"_s, barOn);
        style::toggleClass(_barItems[index], u"text-muted"_s, !barOn);
    }
}

void MainPage::relayout()
{
    const ResponsiveContext context(width());
    _sideNavShown = context.hasSideNav();
    _expanded = context.isDesktop();
    _sideNav->setVisible(_sideNavShown);
    _bottomBar->setVisible(!_sideNavShown);

    const int railWidth = _sideNavShown ? (_expanded ? kExpandedRailWidth : kCollapsedRailWidth) : 0;
    // The cast holds because each rail item comes from navButton, which makes a QToolButton.
    for (QAbstractButton *item : _railItems)
        static_cast<QToolButton *>(item)->setToolButtonStyle(_expanded ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    for (QAbstractButton *label : std::as_const(_railLabels))
        static_cast<QToolButton *>(label)->setToolButtonStyle(_expanded ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    for (QWidget *part : std::as_const(_expandedOnly))
        part->setVisible(_expanded);

    _sideNav->setGeometry(0, 0, railWidth, height());
    // The tabs end above the bottom bar, so their own floating buttons never cover it.
    int barTop = height();
    if (!_sideNavShown) {
        const int barHeight = _bottomBar->sizeHint().height();
        // The bar floats kBarInset above the bottom edge and in from both sides. In a window 400
        // wide and 800 high, a bar 60 high starts at 800 - 16 - 60 = 724 and is 400 - 32 = 368
        // wide, and the stack ends at 724.
        barTop = height() - kBarInset - barHeight;
        _bottomBar->setGeometry(kBarInset, barTop, std::max(0, width() - 2 * kBarInset), barHeight);
        _bottomBar->raise();
    }
    // With the rail shown, barTop is still the full height. An expanded rail in a window 1200 wide
    // leaves the stack 1200 - 232 = 968.
    _stack->setGeometry(railWidth, 0, width() - railWidth, std::max(0, barTop));
}

void MainPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MainPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
    if (_tourOffered)
        return;
    // Set before the timer fires, so a second show event in between does not queue the tour twice.
    _tourOffered = true;
    // Once per shell, after its first frame, and only while the shell is still on screen.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) {
            _tourOffered = false;   // covered by another page: ask again when it shows
            return;
        }
        // The tour reports its steps, and the shell brings up the matching tab behind it.
        // Consecutive steps on one tab change nothing, because _select ignores the index it
        // already has.
        pages::open(u"FeatureOnboardingGuide"_s, this,
                    {.onlyFirstTime = true, .onStep = [this](int step) { _select(tabForTourStep(step)); }});
    });
}

int MainPage::tabForTourStep(int step)
{
    // The tour's first seven steps live under Home, then Workspaces, then Calendar.
    if (step <= 6)
        return 0;
    return step == 7 ? 2 : 3;
}
