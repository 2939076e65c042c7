/*
 * Draws the connection cards for a workspace's social channels and video editors, and runs the
 * connect, disconnect and status flows behind their buttons. What a card shows comes from the
 * section's workspace copy, per-channel overrides and busy flags; a flow changes those first and
 * then has rebuild() create the cards anew. The flows are coroutines detached through run(), so
 * they hold a QPointer to the section and test it after a wait before touching members. YouTube
 * and Reddit sign-ins finish in the browser and are picked up by a polling timer, while LinkedIn
 * waits for a refresh. The constructor only draws; the first status reads begin when
 * startStatusChecks() is called.
 */
#include "Workspace/Connections/workspace_connections_section.h"

#include "Components/link_opener.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Logos/brand_logo.h"
#include "UI/accent_ink.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "Utils/web_link.h"
#include "Workspace/Brand/brand_settings_integrations.h"
#include "Workspace/Connections/nle_editor_cards.h"
#include "animations.h"
#include "engine/log.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// What the connect sheet closes with when the user asks for the channel's setup page.
const QString kSetupAnswer = u"setup"_s;
const QColor kGreenAccent(0x69, 0xF0, 0xAE);
// A fixed red for the disconnect icons and confirmation dialogs, the same in light and dark
// themes.
const QColor kDisconnectRed(0xF4, 0x43, 0x36);
constexpr double kPlaceholderOpacity = 0.55;
// Not a constant, because the test hook below shortens it. It is shared by every section in the
// process and read when a wait starts; 3000 ms times the 200 polls below gives 600 seconds.
int signInPollMs = 3000;
// About ten minutes of reads at the usual interval.
constexpr int kSignInPolls = 200;

QString errorText(const std::exception &error)
{
    return error_text::sentence(error);
}

// Turns the whole account map into the JSON object that goes out as connected_accounts. The
// callers send the full map with one entry changed, so the other channels travel along with their
// current values.
QJsonObject accountsJson(const QMap<QString, bool> &accounts)
{
    QJsonObject map;
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Gives the other id under which the same channel is also recorded, or an empty string when there
// is none. Callers test for empty before using it as a map key.
QString twinOf(const QString &id) { return social_channels::twinOf(id); }

// A channel still waiting for its sign-in: the link can be copied, for a browser that never showed.
SnackBarOptions notLinkedOptions(const QString &link)
{
    // Without a stored link there is nothing to copy, so the notice gets default options and no
    // action button.
    if (link.isEmpty())
        return {};
    // The link is captured by value because the action runs later, when the caller's string may be
    // gone.
    return SnackBarOptions{}.withAction(
        SnackBarAction{u"Copy link"_s, {}, [link] { QApplication::clipboard()->setText(link); }});
}

// Tells which channels have a status call that can be asked again. It also picks the browser
// sign-in form of the connect sheet and decides whether a connected card gets a refresh button, so
// a new id here also needs branches in _checkAndSyncStatus and the sign-in handler.
bool hasStatusRead(const QString &id)
{
    return id == u"youtube"_s || id == u"reddit"_s;
}

// The logo set knows this channel under another key than the channel list does; other ids pass
// through unchanged.
QString logoFor(const QString &id)
{
    return id == u"x_twitter"_s ? u"twitter"_s : id;
}

QLabel *text(const QString &value, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    // Forced to plain text because QLabel otherwise guesses the format, and a name that looks like
    // markup would be rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

// Builds a button with its style classes and object name. Names such as connectButton repeat from
// card to card, so a lookup has to start from the card, whose own name carries the channel id.
QPushButton *actionButton(const QString &label, const QString &classes, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(label, parent);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    style::addClass(b, classes);
    return b;
}

// The status line under a channel's name.
QWidget *statusLine(bool connected, QWidget *parent)
{
    // The bright accent reads on dark cards only; light cards take the theme's own green.
    auto *l = new AccentLabel(connected ? u"● Connected & ready"_s : u"● Not connected"_s, [connected](const AppColors &c) {
        return connected ? (c.isDark() ? kGreenAccent : c.success) : c.textSecondary;
    }, parent);
    l->setWordWrap(true);
    style::addClass(l, u"body-sm"_s);
    l->setObjectName(u"channelStatus"_s);
    return l;
}

QFrame *channelCard(const QString &name, bool connected, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    style::addClass(card, u"card radius-sm"_s);
    // The extra class is present only while the channel is connected, which lets the style sheet
    // tell the two states apart.
    style::toggleClass(card, u"channel-connected"_s, connected);
    return card;
}

} // namespace

namespace connections {

const QList<SocialChannelConfig> &socialChannels() { return social_channels::all(); }

// Decides in a fixed order: override for the id, override for its twin, account entry for the id,
// account entry for the twin. An override wins even when it is false: with an override of false
// and an account entry of true, the answer is false, so a channel just disconnected does not come
// back from an older map.
bool isPlatformConnected(const QMap<QString, bool> &overrides, const QMap<QString, bool> &accounts, const QString &id)
{
    if (overrides.contains(id))
        return overrides.value(id);
    const QString twin = twinOf(id);
    if (!twin.isEmpty() && overrides.contains(twin))
        return overrides.value(twin);
    if (accounts.value(id, false))
        return true;
    return !twin.isEmpty() && accounts.value(twin, false);
}

// Works on its own copy of the map and returns it, so the caller's accounts stay as they were
// until the result is stored. The twin gets the same value, since isPlatformConnected() accepts
// either id and a leftover true would keep the channel connected.
QMap<QString, bool> withChannel(QMap<QString, bool> accounts, const QString &id, bool connected)
{
    accounts.insert(id, connected);
    if (const QString twin = twinOf(id); !twin.isEmpty())
        accounts.insert(twin, connected);
    return accounts;
}

} // namespace connections

using connections::SocialChannelConfig;

WorkspaceConnectionsSection::WorkspaceConnectionsSection(Workspace workspace, QWidget *parent)
    : QWidget(parent), _workspace(std::move(workspace))
{
    setObjectName(u"connectionsSection"_s);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(10);
    rebuild();
    // Icon tints are fixed when a card is built, so a theme change needs new cards and not just a
    // repaint.
    connect(&AppTheme::instance(), &AppTheme::applied, this, &WorkspaceConnectionsSection::rebuild);
}

// Applies the lookup to this section's overrides and workspace. The LinkedIn card does not use it
// and reads the account map directly.
bool WorkspaceConnectionsSection::isPlatformConnected(const QString &id) const
{
    return connections::isPlatformConnected(_connectionOverrides, _workspace.connectedAccounts, id);
}

// Takes in a freshly loaded workspace. Its entries are copied over the overrides, as an older
// override would otherwise hide the loaded value: an override of true for a channel loaded as
// false becomes false. Overrides for ids that the loaded map lacks are kept. Unlike
// setWorkspace(), this emits no workspaceChanged.
void WorkspaceConnectionsSection::workspaceReloaded(const Workspace &workspace)
{
    _workspace = workspace;
    for (auto it = workspace.connectedAccounts.cbegin(); it != workspace.connectedAccounts.cend(); ++it)
        _connectionOverrides.insert(it.key(), it.value());
    rebuild();
}

// Stores a workspace changed by one of the flows, redraws, then tells listeners. It leaves the
// overrides and busy flags alone, so they have to be set before the call or the redraw shows the
// old state.
void WorkspaceConnectionsSection::setWorkspace(const Workspace &workspace)
{
    _workspace = workspace;
    rebuild();
    emit workspaceChanged(_workspace);
}

// Starts a flow without waiting for it; the second argument names the place it was started from.
void WorkspaceConnectionsSection::run(QCoro::Task<> task, const QString &where)
{
    detached_task::runDetached(std::move(task), where);
}

// The colour only selects the kind of notice and is not passed on. The comparison is exact: 2E7D32
// means success, B71C1C means error and anything else, such as the 212121 used here, is neutral. A
// slightly different shade at a call would lose its kind without a warning.
void WorkspaceConnectionsSection::snack(const QString &message, const QColor &background)
{
    SnackBarOptions options;
    options.isSuccess = background == QColor(0x2E, 0x7D, 0x32);
    options.isError = background == QColor(0xB7, 0x1C, 0x1C);
    showVSnackBar(this, message, options);
}

// Starts three independent reads that do not wait for each other. YouTube and Reddit are read
// without announcing, so a channel that is merely unlinked raises no notice.
void WorkspaceConnectionsSection::startStatusChecks()
{
    run(_checkAndSyncLinkedIn(), u"Connections.linkedInStatus"_s);
    run(_checkAndSyncStatus(u"youtube"_s, false), u"Connections.youtubeStatus"_s);
    run(_checkAndSyncStatus(u"reddit"_s, false), u"Connections.redditStatus"_s);
}

// ---- building

void WorkspaceConnectionsSection::rebuild()
{
    // The old cards go first and everything below is created again from current state. Nothing
    // should keep a pointer to a card or button across this call.
    brand_settings::clearLayout(_column);
    _column->addWidget(_buildLinkedInConnectionCard());
    for (const SocialChannelConfig &config : connections::socialChannels())
        _column->addWidget(_buildSocialChannelCard(config));
    _column->addWidget(_buildPlaceholderPlatformCard(u"Threads"_s, u"threads"_s));
    _column->addWidget(_buildPlaceholderPlatformCard(u"Pinterest"_s, u"pinterest"_s));
    _column->addWidget(_buildEditorBlock());
}

QWidget *WorkspaceConnectionsSection::_buildLinkedInConnectionCard()
{
    // LinkedIn's state lives only in the account map; its flows write no override, so the map is
    // read here without the override lookup.
    const bool linked = _workspace.connectedAccounts.value(u"linkedin"_s, false);
    auto *card = channelCard(u"channel_linkedin"_s, linked, this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new BrandLogo(u"linkedin"_s, 40, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(u"LinkedIn Account"_s, u"title-sm"_s, card));
    texts->addWidget(statusLine(linked, card));
    row->addLayout(texts, 1);
    const AppColors c = AppThemeContext::colors();
    // The spinner takes the place of the buttons, so no second LinkedIn request can be started
    // from the card while one is running.
    if (_linkedInBusy) {
        row->addWidget(new ProgressSpinner(18, 2, ColorRole::primary, card));
    } else if (linked) {
        auto *sync = new QToolButton(card);
        sync->setObjectName(u"syncButton"_s);
        sync->setToolTip(u"Sync LinkedIn status"_s);
        sync->setAccessibleName(sync->toolTip());
        sync->setIcon(icons::icon(AppIcon::refresh, c.textSecondary, 18));
        connect(sync, &QToolButton::clicked, this, [this] { run(_checkAndSyncLinkedIn(), u"Connections.linkedInSync"_s); });
        row->addWidget(sync);
        auto *off = actionButton(u"Disconnect"_s, u"ghost small"_s, u"disconnectButton"_s, card);
        style::addClass(off, u"disconnect"_s);
        off->setIcon(icons::icon(AppIcon::link, kDisconnectRed, 16));
        connect(off, &QPushButton::clicked, this, [this] { run(_disconnectLinkedIn(), u"Connections.linkedInOff"_s); });
        row->addWidget(off);
    } else {
        auto *on = actionButton(u"Connect"_s, u"primary small"_s, u"connectButton"_s, card);
        on->setIcon(icons::icon(AppIcon::link, c.textOnPrimary, 16));
        connect(on, &QPushButton::clicked, this, [this] { run(_connectLinkedIn(), u"Connections.linkedInOn"_s); });
        row->addWidget(on);
    }
    return card;
}

QWidget *WorkspaceConnectionsSection::_buildSocialChannelCard(const SocialChannelConfig &config)
{
    const bool connected = isPlatformConnected(config.id);
    // The flag is looked up by this card's own id; a twin id does not make it busy.
    const bool busy = _disconnectingPlatforms.value(config.id, false);
    auto *card = channelCard(u"channel_"_s + config.id, connected, this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new BrandLogo(logoFor(config.id), 40, card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(config.name, u"title-sm"_s, card));
    texts->addWidget(statusLine(connected, card));
    row->addLayout(texts, 1);
    const AppColors c = AppThemeContext::colors();
    // Busy is tested before connected because a channel being disconnected still counts as
    // connected until the backend has agreed.
    if (busy) {
        row->addWidget(new ProgressSpinner(18, 2, ColorRole::primary, card));
    } else if (connected) {
        if (hasStatusRead(config.id)) {
            auto *sync = new QToolButton(card);
            sync->setObjectName(u"syncButton"_s);
            sync->setToolTip(u"Sync %1 status"_s.arg(config.name));
            sync->setAccessibleName(sync->toolTip());
            sync->setIcon(icons::icon(AppIcon::refresh, c.textSecondary, 18));
            // Copied out of the reference parameter because the click handler runs long after this
            // method has returned.
            const QString id = config.id;
            connect(sync, &QToolButton::clicked, this,
                    [this, id] { run(_checkAndSyncStatus(id, true), u"Connections.sync"_s); });
            row->addWidget(sync);
        }
        auto *off = actionButton(u"Disconnect"_s, u"ghost small"_s, u"disconnectButton"_s, card);
        style::addClass(off, u"disconnect"_s);
        off->setIcon(icons::icon(AppIcon::link, kDisconnectRed, 16));
        // The handler holds its own copy of the config for the same reason, and the task takes id
        // and name by value in turn.
        connect(off, &QPushButton::clicked, this, [this, config] {
            run(_disconnectSocial(config.id, config.name), u"Connections.disconnect"_s);
        });
        row->addWidget(off);
    } else {
        auto *on = actionButton(u"Connect"_s, u"primary small"_s, u"connectButton"_s, card);
        on->setIcon(icons::icon(AppIcon::link, c.textOnPrimary, 16));
        connect(on, &QPushButton::clicked, this, [this, config] { run(_connectSocial(config), u"Connections.connect"_s); });
        row->addWidget(on);
    }
    return card;
}

QWidget *WorkspaceConnectionsSection::_buildPlaceholderPlatformCard(const QString &name, const QString &logo)
{
    auto *card = channelCard(u"placeholder_"_s + logo, false, this);
    // The effect dims the card together with its children, so the logo and texts need no faded
    // colours of their own. The card takes ownership of it.
    auto *effect = new QGraphicsOpacityEffect(card);
    effect->setOpacity(kPlaceholderOpacity);
    card->setGraphicsEffect(effect);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new BrandLogo(logo, 40, card));
    row->addWidget(text(name, u"title-sm"_s, card), 1);
    auto *pill = text(u"Coming soon"_s, u"label-sm text-tertiary"_s, card);
    // Kept on one line so that it takes its natural width, while the stretch on the name uses the
    // rest of the row.
    pill->setWordWrap(false);
    row->addWidget(pill);
    return card;
}

QWidget *WorkspaceConnectionsSection::_buildEditorBlock()
{
    auto *block = new QWidget(this);
    block->setObjectName(u"editorBlock"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *caption = text(u"PRO VIDEO EDITORS & NLES"_s, u"label-sm text-tertiary"_s, block);
    caption->setWordWrap(false);
    header->addWidget(caption, 1);
    auto *guide = actionButton(u"Setup Guide"_s, u"text small"_s, u"setupGuideLink"_s, block);
    guide->setIcon(icons::icon(AppIcon::infoOutline, AppThemeContext::colors().primary, 16));
    // The guide gets a callback to rebuild(), which also creates the editor cards again.
    connect(guide, &QPushButton::clicked, this, [this] { nle_editors::showNleSetupGuideDialog(this, [this] { rebuild(); }); });
    header->addWidget(guide);
    column->addLayout(header);
    for (QWidget *card : nle_editors::buildEditorCards(this))
        column->addWidget(card);
    return block;
}

// ---- social channels

QCoro::Task<> WorkspaceConnectionsSection::_connectSocial(SocialChannelConfig config)
{
    // The section may be destroyed while the sheet is open, so this pointer is tested after the
    // wait before any member is used.
    QPointer self = this;
    const bool oauth = hasStatusRead(config.id);
    // Created without a parent and handed to VSheet::open() below; the widgets in it are its
    // children and share its lifetime.
    auto *content = new QWidget;
    content->setObjectName(u"connectSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new BrandLogo(logoFor(config.id), 40, content));
    auto *titles = new QVBoxLayout;
    titles->addWidget(text(u"Connect "_s + config.name, u"title-md"_s, content));
    titles->addWidget(text(u"Link this channel to publish & schedule content"_s, u"body-sm text-secondary"_s, content));
    head->addLayout(titles, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(u"sheetClose"_s);
    close->setAccessibleName(u"Close"_s);
    close->setIcon(icons::icon(AppIcon::close, AppThemeContext::colors().textSecondary, 18));
    // Closing this way answers false, which is an answer but ends the flow just as a missing one
    // does.
    connect(close, &QToolButton::clicked, content, [content] { VSheet::close(content, QVariant(false)); });
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    if (oauth) {
        const bool youtube = config.id == u"youtube"_s;
        auto *signIn = new AccentButton(youtube ? u"Sign in with Google / YouTube"_s : u"Sign in with Reddit"_s, config.color,
                                        accent_ink::Look::filled, 16, content);
        signIn->setObjectName(u"signInButton"_s);
        signIn->setMinimumHeight(48);
        signIn->setIcon(icons::icon(youtube ? AppIcon::playScreen : AppIcon::forum, Qt::white, 18));
        const QString name = youtube ? u"YouTube"_s : u"Reddit"_s;
        connect(signIn, &QPushButton::clicked, content, [self, content, signIn, youtube, name] {
            // Disabled at once so that a second click cannot request another address while the
            // first is on its way. The failure paths enable it again.
            signIn->setEnabled(false);
            // The coroutine lambda captures nothing and gets everything as parameters. Parameters
            // are copied into the coroutine frame, while captures would live in the temporary
            // lambda, which is gone when the coroutine resumes. The pointers are guarded because
            // sheet and section can each disappear during the request.
            detached_task::runDetached(
                [](QPointer<WorkspaceConnectionsSection> self, QPointer<QWidget> content, QPointer<QPushButton> signIn,
                   bool youtube, QString name) -> QCoro::Task<> {
                    try {
                        QString url;
                        if (youtube)
                            url = co_await ApiService::getYouTubeConnectUrl();
                        else
                            url = co_await ApiService::getRedditConnectUrl();
                        // The link opener opens only a web page; anything else the backend sends
                        // is refused. The sheet says which failed.
                        if (!url.isEmpty() && !web_link::isWebLink(url))
                            throw AppError(u"The sign-in address is not a web link."_s);
                        // The same id keys the stored link, the poll count and the status read.
                        const QString id = youtube ? u"youtube"_s : u"reddit"_s;
                        if (!url.isEmpty() && !link_opener::openLink(nullptr, url)) {
                            // The sheet stays, and the link can still be opened by hand.
                            if (signIn)
                                signIn->setEnabled(true);
                            if (self) {
                                // Keeping the link lets a later connection check that still finds
                                // the channel unlinked offer it again through notLinkedOptions().
                                self->_signInLinks.insert(id, url);
                                showVSnackBar(self,
                                              u"Could not open %1 auth: no browser could be started. Copy the sign-in link "
                                              "and open it in a browser, then check the connection."_s.arg(name),
                                              SnackBarOptions{}.withIsError(true).withAction(SnackBarAction{
                                                  u"Copy link"_s, {}, [url] { QApplication::clipboard()->setText(url); }}));
                            }
                            co_return;
                        }
                        // Done before the sheet closes, because closing it lets _connectSocial()
                        // go on to a status read whose notice looks up this link. It does not
                        // depend on the sheet, so a user who closed it early still gets the
                        // sign-in picked up.
                        if (self && !url.isEmpty())
                            self->_awaitSignIn(id, url);
                        if (content)
                            VSheet::close(content, QVariant(true));
                    } catch (const std::exception &error) {
                        if (signIn)
                            signIn->setEnabled(true);
                        if (self)
                            showVSnackBar(self, u"Could not open %1 auth: %2"_s.arg(name, errorText(error)));
                    }
                }(self, content, signIn, youtube, name),
                u"Connections.signIn"_s);
        });
        column->addWidget(signIn);
        // Signing in happens in the browser; this only reads back what the backend now knows.
        auto *check = actionButton(u"Check Connection"_s, u"ghost"_s, u"checkConnectionButton"_s, content);
        // Gives the same answer as a started sign-in, so both lead to the announced status read at
        // the end of this method.
        connect(check, &QPushButton::clicked, content, [content] { VSheet::close(content, QVariant(true)); });
        column->addWidget(check);
    } else {
        auto *handle = new QLineEdit(content);
        handle->setObjectName(u"handleField"_s);
        handle->setPlaceholderText(u"Account Handle or Page URL · @username or page link"_s);
        column->addWidget(handle);
        auto *confirm = actionButton(u"Connect Account"_s, u"primary"_s, u"connectAccountButton"_s, content);
        confirm->setIcon(icons::icon(AppIcon::check, AppThemeContext::colors().textOnPrimary, 18));
        connect(confirm, &QPushButton::clicked, content, [content] { VSheet::close(content, QVariant(true)); });
        column->addWidget(confirm);
    }

    auto *setup = actionButton(u"Setup & Permissions"_s, u"ghost"_s, u"setupPermissionsButton"_s, content);
    setup->setIcon(icons::icon(AppIcon::lock, AppThemeContext::colors().textPrimary, 18));
    connect(setup, &QPushButton::clicked, content, [content] { VSheet::close(content, QVariant(kSetupAnswer)); });
    column->addWidget(setup);

    VSheet::Options options;
    options.label = u"Connect "_s + config.name;
    const std::optional<QVariant> answer = co_await VSheet::open(this, content, options);
    if (!self || !answer)
        co_return;
    // The string has to be tested before the boolean: QVariant converts a non-empty text such as
    // "setup" to true, so the other order would treat a request for the setup page as a
    // connection.
    if (answer->toString() == kSetupAnswer) {
        co_await _openChannelSetup(config);
        co_return;
    }
    if (!answer->toBool())
        co_return;
    // Channels with a status call ask the backend whether sign-in succeeded; the others are
    // recorded as connected by saving the account map.
    if (oauth)
        co_await _checkAndSyncStatus(config.id, true);
    else
        co_await _markPlatformConnected(config.id, config.name);
}

// Opens the channel's setup page and follows it in two ways: a callback moves the overrides while
// the page is open, and a result of true updates the workspace copy once it returns.
QCoro::Task<> WorkspaceConnectionsSection::_openChannelSetup(SocialChannelConfig config)
{
    QPointer self = this;
    const QString id = config.id;
    // The page tells each change as it happens; the card follows it at once.
    const std::function<void(bool)> onStatusChanged = [self, id](bool connected) {
        // The page holds this callback and may call it after the section is gone, so it goes
        // through the guarded pointer.
        if (!self)
            return;
        self->_connectionOverrides.insert(id, connected);
        if (const QString twin = twinOf(id); !twin.isEmpty())
            self->_connectionOverrides.insert(twin, connected);
        self->rebuild();
    };
    pages::PageArgs args;
    args.workspaceId = _workspace.id;
    args.extra = {{u"channelId"_s, id},
                  {u"initiallyConnected"_s, isPlatformConnected(id)},
                  {u"onStatusChanged"_s, QVariant::fromValue(onStatusChanged)}};
    QWidget *page = pages::create(u"SocialChannelSetupPage"_s, args);
    // Without a page there is nothing to navigate to; the user gets a neutral notice and no state
    // changes.
    if (!page) {
        snack(animations::kNotAvailableText, QColor(0x21, 0x21, 0x21));
        co_return;
    }
    const std::optional<QVariant> result = co_await animations::navigateTo(this, page);
    if (!self || !result || !result->toBool())
        co_return;
    // The backend recorded the channel when the user allowed it on the connect page; this copy
    // of the workspace only catches up.
    const auto accounts = connections::withChannel(_workspace.connectedAccounts, id, true);
    setWorkspace(_workspace.copyWith(accounts));
    WorkspaceContextService::instance().applyUpdate(_workspace);
    snack(u"%1 connected successfully."_s.arg(config.name), QColor(0x2E, 0x7D, 0x32));
    // A quiet read afterwards compares the assumed connection with the backend and turns the card
    // back if they differ.
    if (hasStatusRead(id))
        co_await _checkAndSyncStatus(id, false);
}

QCoro::Task<> WorkspaceConnectionsSection::_markPlatformConnected(QString id, QString name)
{
    QPointer self = this;
    // The new map is built aside and stored only after the save succeeds, so a failed request
    // leaves the card and workspace as they were.
    const auto accounts = connections::withChannel(_workspace.connectedAccounts, id, true);
    const QString workspaceId = _workspace.id;
    try {
        // The card shows the channel once the workspace holds it, not before.
        const QJsonObject body{{u"connected_accounts"_s, accountsJson(accounts)}};
        co_await ApiService::updateWorkspace(workspaceId, body);
        if (!self)
            co_return;
        // Overrides outrank the account map, so without these lines a false left by an earlier
        // disconnect would keep the card unconnected. They come before setWorkspace() because that
        // call redraws.
        _connectionOverrides.insert(id, true);
        if (const QString twin = twinOf(id); !twin.isEmpty())
            _connectionOverrides.insert(twin, true);
        setWorkspace(_workspace.copyWith(accounts));
        WorkspaceContextService::instance().applyUpdate(_workspace);
        snack(u"%1 connected successfully."_s.arg(name), QColor(0x2E, 0x7D, 0x32));
    } catch (const std::exception &error) {
        qCWarning(lcIntegrations).noquote() << "Error saving connected account:" << errorText(error);
        if (self)
            snack(u"Could not connect %1: %2"_s.arg(name, errorText(error)), QColor(0xB7, 0x1C, 0x1C));
    }
}

// Asks for confirmation, revokes access where a backend call exists, updates the card, then saves
// the account map. Channels other than YouTube and Reddit have no revoke call here and go straight
// from the question to the map.
QCoro::Task<> WorkspaceConnectionsSection::_disconnectSocial(QString id, QString name)
{
    QPointer self = this;
    brand_settings::Question question;
    question.objectName = u"disconnectDialog"_s;
    question.icon = AppIcon::link;
    question.color = kDisconnectRed;
    question.title = u"Disconnect %1?"_s.arg(name);
    question.text = u"VantrelAI will immediately lose the ability to publish to this channel. Your %1 account will not "
                    "be deleted or affected."_s.arg(name);
    question.accept = u"Yes, Disconnect"_s;
    const bool confirmed = co_await brand_settings::ask(this, question);
    if (!self || !confirmed)
        co_return;
    // Set before the redraw so that the spinner replaces the Disconnect button for the length of
    // the revoke.
    _disconnectingPlatforms.insert(id, true);
    rebuild();
    try {
        // A refused revoke leaves the channel linked on the backend: the card must not say otherwise.
        if (id == u"youtube"_s)
            co_await ApiService::disconnectYouTube();
        else if (id == u"reddit"_s)
            co_await ApiService::disconnectReddit();
    } catch (const std::exception &error) {
        qCWarning(lcIntegrations).noquote() << "Error disconnecting" << name << ":" << errorText(error);
        if (!self)
            co_return;
        // The flag has to fall before the redraw, or the card would keep its spinner. The
        // overrides and accounts are untouched, so it shows connected again.
        _disconnectingPlatforms.insert(id, false);
        rebuild();
        snack(u"Failed to disconnect %1: %2"_s.arg(name, errorText(error)), QColor(0xB7, 0x1C, 0x1C));
        co_return;
    }
    if (!self)
        co_return;
    const auto accounts = connections::withChannel(_workspace.connectedAccounts, id, false);
    // An earlier true override would outrank the new map and keep the card connected, so the
    // channel and its twin are both set to false.
    _connectionOverrides.insert(id, false);
    if (const QString twin = twinOf(id); !twin.isEmpty())
        _connectionOverrides.insert(twin, false);
    // Cleared before setWorkspace(), whose redraw would otherwise still show the spinner.
    _disconnectingPlatforms.insert(id, false);
    setWorkspace(_workspace.copyWith(accounts));
    try {
        const QJsonObject map = accountsJson(accounts);
        const QJsonObject body{{u"connected_accounts"_s, map}};
        co_await ApiService::updateWorkspace(_workspace.id, body);
        if (!self)
            co_return;
        // The shared context hears of the change only once the save has gone through; this
        // section's listeners were told earlier by setWorkspace().
        WorkspaceContextService::instance().applyUpdate(_workspace);
        snack(u"%1 disconnected."_s.arg(name), QColor(0x21, 0x21, 0x21));
    } catch (const std::exception &error) {
        if (self)
            snack(u"Failed to disconnect %1: %2"_s.arg(name, errorText(error)), QColor(0xB7, 0x1C, 0x1C));
    }
}

// Reads the backend's view of YouTube or Reddit and brings card and workspace into line with it.
// With announce set, the user is told the outcome whatever it is; without it, only a sign-in still
// being awaited gets a success notice. An id other than youtube is handled as Reddit.
QCoro::Task<> WorkspaceConnectionsSection::_checkAndSyncStatus(QString id, bool announce)
{
    QPointer self = this;
    const QString name = id == u"youtube"_s ? u"YouTube"_s : u"Reddit"_s;
    try {
        QJsonObject status;
        if (id == u"youtube"_s)
            status = co_await ApiService::getYouTubeStatus();
        else
            status = co_await ApiService::getRedditStatus();
        if (!self)
            co_return;
        // A reply without the field, or with a value that is not a boolean, counts as not
        // connected.
        const bool linked = status.value(u"connected"_s).toBool(false);
        // Compared with what the card shows now, overrides included. A poll that finds nothing new
        // therefore causes no redraw, signal or write.
        if (linked != isPlatformConnected(id)) {
            const auto accounts = connections::withChannel(_workspace.connectedAccounts, id, linked);
            _connectionOverrides.insert(id, linked);
            setWorkspace(_workspace.copyWith(accounts));
            const QJsonObject map = accountsJson(accounts);
            // The write runs on its own so that the notices below need not wait for it. Workspace
            // id and map are passed as parameters and not captured, which keeps them alive in the
            // coroutine frame and independent of the section.
            run([](QString workspaceId, QJsonObject map) -> QCoro::Task<> {
                try {
                    const QJsonObject body{{u"connected_accounts"_s, map}};
                    co_await ApiService::updateWorkspace(workspaceId, body);
                } catch (const std::exception &) {
                    // The status read already decided what the card shows.
                }
            }(_workspace.id, map), u"Connections.statusWrite"_s);
        }
        if (announce) {
            if (linked)
                snack(u"%1 connected successfully."_s.arg(name), QColor(0x2E, 0x7D, 0x32));
            else
                showVSnackBar(this, u"%1 is not connected yet. Finish signing in in the browser, then check again."_s.arg(name),
                              notLinkedOptions(_signInLinks.value(id)));
        }
        // The order of the tests matters. A linked channel is taken off the waiting list even when
        // announce is set, which ends its polling; the notice is then skipped because the block
        // above has already given it. As remove() reports success just once, overlapping polls
        // cannot repeat the message, and reads for a channel nobody is waiting for stay silent.
        if (linked && _awaitingSignIn.remove(id) && !announce)
            snack(u"%1 connected successfully."_s.arg(name), QColor(0x2E, 0x7D, 0x32));
    } catch (const std::exception &error) {
        // A failed read changes nothing, but one the user asked for is answered.
        if (self && announce)
            showVSnackBar(this, u"Could not check %1: %2"_s.arg(name, errorText(error)), SnackBarOptions{}.withIsError(true));
    }
}

// Takes effect the next time _awaitSignIn() runs; a timer already started keeps its interval until
// then.
void WorkspaceConnectionsSection::setSignInPollIntervalForTesting(int ms) { signInPollMs = ms; }

// Begins or renews the wait for a browser sign-in. Calling it again for the same channel replaces
// the link and gives it the full number of polls.
void WorkspaceConnectionsSection::_awaitSignIn(const QString &id, const QString &link)
{
    _signInLinks.insert(id, link);
    _awaitingSignIn.insert(id, kSignInPolls);
    // One timer serves all waiting channels. It is created on first use and is a child of the
    // section, so polling ends with it.
    if (!_signInPoll) {
        _signInPoll = new QTimer(this);
        connect(_signInPoll, &QTimer::timeout, this, &WorkspaceConnectionsSection::_pollSignIns);
    }
    _signInPoll->setInterval(signInPollMs);
    // Starting a running timer restarts its interval, so the next poll for any channel already
    // waiting moves back as well.
    _signInPoll->start();
}

void WorkspaceConnectionsSection::_pollSignIns()
{
    for (auto it = _awaitingSignIn.begin(); it != _awaitingSignIn.end();) {
        // The connected test comes first, so a finished channel is dropped without another read.
        // Otherwise the count falls by one: from 200, the first tick leaves 199 and reads, the
        // 200th leaves 0 and still reads, and the 201st reaches -1 and gives up silently.
        if (isPlatformConnected(it.key()) || --it.value() < 0) {
            // erase() returns the next entry, so this branch must not advance the iterator again.
            it = _awaitingSignIn.erase(it);
            continue;
        }
        // A quiet read; if it finds the channel linked, _checkAndSyncStatus() removes the entry
        // and shows the success notice.
        run(_checkAndSyncStatus(it.key(), false), u"Connections.signInWait"_s);
        ++it;
    }
    // The timer is stopped but kept, and _awaitSignIn() starts it again for the next sign-in.
    if (_awaitingSignIn.isEmpty())
        _signInPoll->stop();
}

// ---- LinkedIn

QCoro::Task<> WorkspaceConnectionsSection::_connectLinkedIn()
{
    QPointer self = this;
    try {
        const QString url = co_await ApiService::getLinkedInConnectUrl();
        // Checked before anything is opened. This error and the one for a browser that will not
        // start are both caught below and shown in the same notice.
        if (!web_link::isWebLink(url))
            throw AppError(u"Invalid URL"_s);
        if (!self)
            co_return;
        if (!link_opener::openLink(nullptr, url))
            throw AppError(u"Could not open the browser."_s);
        showVSnackBar(this, u"Complete LinkedIn login in the browser, then come back and tap refresh."_s,
                      SnackBarOptions{}.withAction(SnackBarAction{
                          .label = u"Refresh"_s,
                          .textColor = QColor(),
                          .onPressed = [self] {
                              // The notice may outlive the section, so the action tests the
                              // pointer before it starts the read.
                              if (self)
                                  self->run(self->_checkAndSyncLinkedIn(), u"Connections.linkedInRefresh"_s);
                          }}));
    } catch (const std::exception &error) {
        if (self)
            showVSnackBar(this, u"Couldn't start LinkedIn connect: "_s + errorText(error),
                          SnackBarOptions{}.withIsError(true));
    }
}

// Reads LinkedIn's status behind a spinner and, if it differs from the account map, updates the
// workspace and writes the map back. The outcome shows on the card alone; neither success nor
// failure raises a notice.
QCoro::Task<> WorkspaceConnectionsSection::_checkAndSyncLinkedIn()
{
    QPointer self = this;
    _linkedInBusy = true;
    rebuild();
    try {
        const QJsonObject status = co_await ApiService::getLinkedInStatus();
        if (!self)
            co_return;
        const bool linked = status.value(u"connected"_s).toBool(false);
        if (linked != _workspace.connectedAccounts.value(u"linkedin"_s, false)) {
            auto accounts = _workspace.connectedAccounts;
            accounts.insert(u"linkedin"_s, linked);
            // Lowered early because setWorkspace() redraws and tells its listeners; the card they
            // see should already have its buttons back.
            _linkedInBusy = false;
            setWorkspace(_workspace.copyWith(accounts));
            const QJsonObject map = accountsJson(accounts);
            // A separate write whose failure is ignored, since the card already follows the status
            // read. The parameters keep its data alive without the section.
            run([](QString workspaceId, QJsonObject map) -> QCoro::Task<> {
                try {
                    const QJsonObject body{{u"connected_accounts"_s, map}};
                    co_await ApiService::updateWorkspace(workspaceId, body);
                } catch (const std::exception &) {
                }
            }(_workspace.id, map), u"Connections.linkedInWrite"_s);
        }
    } catch (const std::exception &) {
        // A failed read changes nothing.
    }
    // Reached after a changed, an unchanged and a failed read alike, so the spinner is removed in
    // each case.
    if (!self)
        co_return;
    _linkedInBusy = false;
    rebuild();
}

// Confirms, revokes on the backend, updates the card, then saves the account map. If the revoke
// throws, the map is not touched and the card goes back to connected.
QCoro::Task<> WorkspaceConnectionsSection::_disconnectLinkedIn()
{
    QPointer self = this;
    brand_settings::Question question;
    question.objectName = u"disconnectDialog"_s;
    question.icon = AppIcon::link;
    question.color = kDisconnectRed;
    question.title = u"Disconnect LinkedIn?"_s;
    question.text = u"VantrelAI will immediately revoke publishing permissions for your LinkedIn account. Your LinkedIn "
                    "profile and scheduled posts will not be deleted."_s;
    question.accept = u"Yes, Disconnect"_s;
    const bool confirmed = co_await brand_settings::ask(this, question);
    if (!self || !confirmed)
        co_return;
    _linkedInBusy = true;
    rebuild();
    try {
        co_await ApiService::disconnectLinkedIn();
        if (!self)
            co_return;
        auto accounts = _workspace.connectedAccounts;
        accounts.insert(u"linkedin"_s, false);
        // The revoke has succeeded by now, so the card turns to not connected without waiting for
        // the save that follows.
        _linkedInBusy = false;
        setWorkspace(_workspace.copyWith(accounts));
        const QJsonObject map = accountsJson(accounts);
        const QJsonObject body{{u"connected_accounts"_s, map}};
        co_await ApiService::updateWorkspace(_workspace.id, body);
        if (!self)
            co_return;
        // Reached only after the save, so the shared context does not receive a map the backend
        // has refused.
        WorkspaceContextService::instance().applyUpdate(_workspace);
        snack(u"LinkedIn account disconnected."_s, QColor(0x21, 0x21, 0x21));
    } catch (const std::exception &error) {
        if (self)
            snack(u"Failed to disconnect LinkedIn: "_s + errorText(error), QColor(0xB7, 0x1C, 0x1C));
    }
    if (!self)
        co_return;
    // Needed for a failed revoke, which skips the earlier reset and would otherwise leave the
    // spinner on the card for good.
    _linkedInBusy = false;
    rebuild();
}
