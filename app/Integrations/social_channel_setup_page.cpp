/*
 * Shows one publishing channel and runs its connect, disconnect and status requests. Each request
 * is a coroutine that raises the busy flag, awaits the service, reports by toast and lowers the
 * flag, and setBusy() redraws the page each time. buildBody() reads the busy and connected flags
 * afresh, so widgets are not updated in place. The connected flag changes through setConnected()
 * after a service answer, which also tells the opener; connecting itself just opens a browser
 * page, so a later refresh is what turns the flag on. The last known flag is handed out again when
 * the page goes.
 */
#include "Integrations/social_channel_setup_page.h"

#include "Components/link_opener.h"
#include "Integrations/tinted_icon_tile.h"
#include "Services/Api/social_channel_service.h"
#include "Services/Backend/api_config.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icons.h"
#include "UI/motion_effect.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kDestructive = accentColor(AccentToken::destructive);
const QColor kSecurityGreen = accentColor(AccentToken::emerald);

// The hero card: the channel's own colours as a gradient, which no theme gives.
class ChannelHero final : public QFrame {
public:
    ChannelHero(QColor from, QColor to, QWidget *parent) : QFrame(parent), _from(from), _to(to) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs corner to corner, so it follows the card's size: at 300 by 160 it goes
        // from (0, 0) to (299, 159), since QRect's bottom right is the last pixel inside.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, _from);
        gradient.setColorAt(1, _to);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(QRectF(rect()), 20, 20);
    }

private:
    QColor _from;
    QColor _to;
};

// The connect button filled with the channel's colour; its text and icon are drawn over it.
class ChannelConnectButton final : public QPushButton {
public:
    ChannelConnectButton(const QString &text, QColor fill, QWidget *parent) : QPushButton(text, parent), _fill(fill) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in its own block so that it ends before the base class opens
            // another on the same widget; Qt allows one active painter per device. The fill goes
            // first because the base then draws icon and label over it, so an opaque background in
            // the button's style would hide the channel's colour.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(isEnabled() ? _fill : color_math::withOpacity(_fill, 0.5));
            p.drawRoundedRect(QRectF(rect()), 14, 14);
        }
        QPushButton::paintEvent(event);
    }

private:
    QColor _fill;
};

// Matches the id exactly, case included: "tiktok" gives the music note, while "TikTok" or an id
// not listed falls through to the forum icon, so a new channel still gets a picture.
AppIcon channelIcon(const QString &id)
{
    if (id == u"youtube"_s)
        return AppIcon::playScreen;
    if (id == u"instagram"_s)
        return AppIcon::camera;
    if (id == u"tiktok"_s)
        return AppIcon::musicNote;
    if (id == u"x_twitter"_s)
        return AppIcon::hashTag;
    if (id == u"facebook"_s)
        return AppIcon::thumbUp;
    return AppIcon::forum;
}

} // namespace

// The base class takes its title from config.name before config is moved into _config; bases are
// initialised first, so the order holds. The flag starts from the caller's value without a
// request, and redraw() comes last, when the members buildBody() reads are set.
SocialChannelSetupPage::SocialChannelSetupPage(SocialChannelConfig config, QString workspaceId, bool initiallyConnected,
                                               std::function<void(bool)> onStatusChanged, QWidget *parent)
    : SetupPageShell(config.name, u"Refresh status"_s, parent)
    , _config(std::move(config))
    , _workspaceId(std::move(workspaceId))
    , _onStatusChanged(std::move(onStatusChanged))
    , _connected(initiallyConnected)
{
    setObjectName(u"SocialChannelSetupPage"_s);
    setBodyMaxWidth(760);
    redraw();
}

// The callback hears the flag here even when it never changed, so it can receive the same value
// twice. Whatever it captures must outlive the page.
SocialChannelSetupPage::~SocialChannelSetupPage()
{
    // Every way of closing tells the opener where the channel stands.
    if (_onStatusChanged)
        _onStatusChanged(_connected);
}

// Without a second colour the gradient fades to the channel's own colour at 70% opacity.
// setAlphaF() replaces the alpha rather than scaling it, so a half-transparent channel colour
// would also end at 0.7.
QColor SocialChannelSetupPage::gradientEnd() const
{
    if (_config.secondaryColor)
        return *_config.secondaryColor;
    QColor end = _config.color;
    end.setAlphaF(0.7f);
    return end;
}

void SocialChannelSetupPage::back() { animations::popWithResult(this, QVariant(_connected)); }

void SocialChannelSetupPage::refresh() { detached_task::runDetached(refreshStatus(), u"SocialChannel.refresh"_s); }

// Redraws even if the flag is unchanged, and the coroutines rely on this: setConnected() does not
// redraw, so their closing setBusy(false) is what brings a new connected state to the screen.
void SocialChannelSetupPage::setBusy(bool busy)
{
    _busy = busy;
    redraw();
}

// The flag is stored before the callback runs, so a callback that asks connected() gets the new
// value. A repeat is silent: true to true calls nothing, true to false calls back once with false.
void SocialChannelSetupPage::setConnected(bool connected)
{
    const bool changed = connected != _connected;
    _connected = connected;
    if (changed && _onStatusChanged)
        _onStatusChanged(connected);
}

QCoro::Task<> SocialChannelSetupPage::connectChannel()
{
    // The guard turns null if the page is destroyed while the coroutine is suspended. It must be
    // checked after each await, in the catch block too, before a member is touched.
    QPointer self = this;
    setBusy(true);
    try {
        const QString address = ApiConfig::onRunningBackend(_config.connectUrl);
        // These copies live in the coroutine frame, so they remain valid through the await even if
        // the page and its _config are gone.
        const QString workspace = _workspaceId;
        const QString channel = _config.id;
        const QString link = co_await SocialChannelService::connectLink(address, workspace, channel);
        if (!self)
            co_return;
        // The channel counts as connected only once the workspace says so: the user finishes in
        // the browser and refreshes.
        if (!link_opener::openLink(this, link))
            throw AppError(u"The connect page could not be opened."_s);
        toast(u"Finish connecting "_s + _config.name + u" in your browser, then tap Refresh status."_s);
    } catch (...) {
        // Both a failed request and a link that would not open land here, so the user gets one
        // form of message and the page leaves the busy state below either way.
        if (!self)
            co_return;
        toast(u"Could not open the "_s + _config.name + u" connect page: "_s + failureText(std::current_exception()), true);
    }
    setBusy(false);
}

// Asks first and goes busy only after a yes, so cancelling leaves the page as it was. On success
// the flag drops, the opener is told, and the closing setBusy(false) redraws with a Connect
// button; on failure the flag stays as it was and Disconnect returns.
QCoro::Task<> SocialChannelSetupPage::disconnectChannel()
{
    QPointer self = this;
    const QString name = _config.name;
    const ConfirmLook look{.icon = AppIcon::linkOff, .tonalConfirm = true};
    const bool confirmed = co_await confirmDestructive(
        this, u"Disconnect "_s + name + u"?"_s,
        u"VantrelAI will immediately lose the ability to publish or schedule posts to this channel. Your "_s + name
            + u" account will not be deleted or affected."_s,
        u"Yes, Disconnect"_s, look);
    if (!self || !confirmed)
        co_return;
    setBusy(true);
    try {
        const QString workspace = _workspaceId;
        const QString channel = _config.id;
        co_await SocialChannelService::disconnect(workspace, channel);
        if (!self)
            co_return;
        setConnected(false);
        toast(name + u" disconnected."_s);
    } catch (...) {
        if (!self)
            co_return;
        toast(u"Disconnect failed: "_s + failureText(std::current_exception()), true);
    }
    setBusy(false);
}

// Takes the service's answer in either direction, so it can both complete a connection finished in
// the browser and notice one that has ended. For example, false to true notifies the opener, then
// the final redraw shows Live and Disconnect. If the request fails, the old flag stands.
QCoro::Task<> SocialChannelSetupPage::refreshStatus()
{
    QPointer self = this;
    setBusy(true);
    try {
        const QString workspace = _workspaceId;
        const QString channel = _config.id;
        const bool connected = co_await SocialChannelService::isConnected(workspace, channel);
        if (!self)
            co_return;
        setConnected(connected);
        toast(u"Status refreshed."_s);
    } catch (...) {
        if (!self)
            co_return;
        toast(u"Could not refresh the status: "_s + failureText(std::current_exception()), true);
    }
    setBusy(false);
}

void SocialChannelSetupPage::openGuide() { link_opener::openLink(this, ApiConfig::onRunningBackend(_config.guideUrl)); }

QWidget *SocialChannelSetupPage::buildHero(QWidget *parent)
{
    auto *hero = new ChannelHero(_config.color, gradientEnd(), parent);
    hero->setObjectName(u"heroCard"_s);
    style::addClass(hero, u"social-hero"_s);
    auto *shadow = new QGraphicsDropShadowEffect(hero);
    QColor glow = _config.color;
    glow.setAlphaF(0.35f);
    shadow->setColor(glow);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    // QWidget holds a single effect and setting another deletes the first, so nothing else may set
    // one on this card.
    hero->setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(hero);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *tile = new QLabel(hero);
    tile->setFixedSize(52, 52);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(icons::pixmap(channelIcon(_config.id), Qt::white, 28));
    style::addClass(tile, u"social-hero-tile"_s);
    row->addWidget(tile);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *name = new QLabel(_config.name, hero);
    style::addClass(name, u"social-hero-name"_s);
    titles->addWidget(name);
    auto *badge = new QLabel(_config.authLabel, hero);
    badge->setObjectName(u"authBadge"_s);
    style::addClass(badge, u"social-hero-badge"_s);
    titles->addWidget(badge, 0, Qt::AlignLeft);
    row->addLayout(titles, 1);
    auto *pill = new QFrame(hero);
    pill->setObjectName(u"statusPill"_s);
    // The pill, its dot and its text are chosen from _connected as it is now; nothing updates them
    // later, so a change shows only after a rebuild.
    style::addClass(pill, _connected ? u"social-pill social-pill-live"_s : u"social-pill"_s);
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(10, 4, 12, 4);
    pillRow->setSpacing(6);
    auto *dot = new QLabel(pill);
    dot->setFixedSize(8, 8);
    style::addClass(dot, _connected ? u"social-pill-dot social-pill-live"_s : u"social-pill-dot"_s);
    pillRow->addWidget(dot);
    auto *pillText = new QLabel(_connected ? u"Live"_s : u"Disconnected"_s, pill);
    pillText->setObjectName(u"statusPillText"_s);
    style::addClass(pillText, u"social-pill-text"_s);
    pillRow->addWidget(pillText);
    row->addWidget(pill, 0, Qt::AlignTop);
    column->addLayout(row);
    auto *about = new QLabel(_config.description, hero);
    about->setWordWrap(true);
    style::addClass(about, u"social-hero-about"_s);
    column->addWidget(about);
    return hero;
}

QWidget *SocialChannelSetupPage::sectionCard(const QString &title, AppIcon icon, const QColor &color, QWidget *content,
                                             QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(u"sectionCard"_s);
    style::addClass(box, u"social-section"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *mark = new TintedIconTile(color, 0.12, 8, box);
    mark->setFixedSize(30, 30);
    mark->setPixmap(icons::pixmap(icon, color, 16));
    head->addWidget(mark);
    head->addWidget(text(title, u"title-sm"_s, box), 1);
    column->addLayout(head);
    // Callers build the content without a parent; from here the card owns it and deletes it with
    // itself.
    content->setParent(box);
    column->addWidget(content);
    return box;
}

void SocialChannelSetupPage::buildBody(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    const AppColors colors = AppThemeContext::colors(this);
    // The shadow and the entrance are two effects: each has a widget of its own.
    auto *hero = new QWidget(owner);
    auto *heroHolder = new QVBoxLayout(hero);
    heroHolder->setContentsMargins(0, 0, 0, 8);
    heroHolder->addWidget(buildHero(hero));
    column->addWidget(hero);

    // While a request runs the spinner stands in for the action button, so a second connect or
    // disconnect cannot be started from the page.
    if (_busy) {
        auto *spinner = new ProgressSpinner(28, 3, ColorRole::primary, owner);
        spinner->setObjectName(u"actionSpinner"_s);
        spinner->setFixedColor(_config.color);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        const bool destructive = _connected;
        const QString label = (destructive ? u"Disconnect "_s : u"Connect "_s) + _config.name;
        auto *action = destructive ? new QPushButton(label, owner) : new ChannelConnectButton(label, _config.color, owner);
        action->setAccessibleName(label);
        action->setObjectName(u"channelActionButton"_s);
        action->setMinimumHeight(48);
        action->setCursor(Qt::PointingHandCursor);
        action->setIconSize(QSize(20, 20));
        if (destructive) {
            action->setIcon(icons::icon(AppIcon::linkOff, kDestructive, 20));
            style::addClass(action, u"social-action social-disconnect"_s);
            connect(action, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(disconnectChannel(), u"SocialChannel.disconnect"_s); });
        } else {
            action->setIcon(icons::icon(AppIcon::link, Qt::white, 20));
            style::addClass(action, u"social-action social-connect"_s);
            connect(action, &QPushButton::clicked, this,
                    [this] { detached_task::runDetached(connectChannel(), u"SocialChannel.connect"_s); });
        }
        // Its own style sheet: "YouTube & Shorts" keeps the room its "&" takes.
        literal_text::keepWhole(action);
        column->addWidget(action);
    }

    auto *permissions = new QWidget;
    auto *rows = new QVBoxLayout(permissions);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (const QString &permission : std::as_const(_config.permissions)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *tick = new TintedIconTile(_config.color, 0.15, 10, permissions);
        tick->setFixedSize(20, 20);
        tick->setPixmap(icons::pixmap(AppIcon::check, _config.color, 12));
        row->addWidget(tick, 0, Qt::AlignTop);
        auto *line = text(permission, u"body-md"_s, permissions);
        line->setObjectName(u"permissionRow"_s);
        row->addWidget(line, 1);
        rows->addLayout(row);
    }
    QWidget *permissionsCard = sectionCard(u"Permissions VantrelAI Requests"_s, AppIcon::lock, _config.color, permissions, owner);
    column->addWidget(permissionsCard);

    auto *security = text(u"VantrelAI uses official OAuth 2.0 — we never store your password. We store an access token (and where applicable, a refresh token) only to publish when you explicitly schedule a post.\n\nDisconnecting immediately revokes our token. You can also revoke access directly from "_s
                              + _config.name + u"'s own account settings."_s,
                          u"body-md text-secondary"_s, nullptr);
    QWidget *securityCard = sectionCard(u"Security & Privacy"_s, AppIcon::verified, kSecurityGreen, security, owner);
    column->addWidget(securityCard);

    auto *guide = new QPushButton;
    guide->setObjectName(u"guideRow"_s);
    guide->setCursor(Qt::PointingHandCursor);
    guide->setFlat(true);
    auto *guideRow = new QHBoxLayout(guide);
    guideRow->setContentsMargins(4, 4, 4, 4);
    auto *guideTexts = new QVBoxLayout;
    guideTexts->setSpacing(2);
    auto *guideTitle = new QLabel(u"Read the "_s + _config.name + u" integration guide"_s, guide);
    style::addClass(guideTitle, u"social-guide-title"_s);
    guideTexts->addWidget(guideTitle);
    auto *guideLink = new QLabel(ApiConfig::onRunningBackend(_config.guideUrl), guide);
    style::addClass(guideLink, u"social-guide-link"_s);
    guideTexts->addWidget(guideLink);
    guideRow->addLayout(guideTexts, 1);
    auto *chevron = new QLabel(guide);
    chevron->setPixmap(icons::pixmap(AppIcon::chevronRight, colors.textSecondary, 18));
    guideRow->addWidget(chevron);
    // A push button's size hint comes from its own text and icon, not from the layout inside it,
    // so this minimum is what keeps room for the title and the link.
    guide->setMinimumHeight(52);
    guide->setStyleSheet(u"QPushButton { border: none; background: transparent; text-align: left; }"_s);
    connect(guide, &QPushButton::clicked, this, [this] { openGuide(); });
    QWidget *guideCard = sectionCard(u"Setup Guide & Docs"_s, AppIcon::globe, colors.primary, guide, owner);
    column->addWidget(guideCard);

    // The cards come in once, when the page first shows, not on every redraw.
    if (!_entered) {
        // Set on the first build, so the rebuilds that setBusy() causes, two per request, do not
        // replay the entrance. The hero's wrapper is animated, not the card, whose effect slot
        // holds the shadow.
        _entered = true;
        motion::entrance(hero, 0, 400, 0.04);
        motion::entrance(permissionsCard, 80, 400, 0);
        motion::entrance(securityCard, 120, 400, 0);
        motion::entrance(guideCard, 160, 400, 0);
    }
}
