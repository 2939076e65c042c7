/*
 * Runs the common life of a connector page: read the status, connect through OAuth, sync and
 * disconnect, with subclasses filling in the service calls and extra card content. begin() starts
 * the first status read, whose answer sets _connected, and buildBody() picks the connect or the
 * connected card from that flag. The actions are coroutines started detached from button clicks;
 * they set a busy flag, redraw, await the backend, then clear the flag and redraw again. After an
 * await they check that the page still exists before touching its members.
 */
#include "Integrations/connector_setup_page.h"

#include "Components/long_form_common.h"
#include "Integrations/integration_logo.h"
#include "Services/Backend/integration_request.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/color_role.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Components/link_opener.h"

using namespace Qt::StringLiterals;

namespace {

QFrame *connectorCard(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    style::addClass(frame, u"card"_s);
    return frame;
}

} // namespace

// The shell base is initialized before the members, so it reads texts.pageTitle before texts is
// moved into _texts. No status is read here, because the virtual fetchStatus() would not yet reach
// the subclass; the subclass calls begin() for that.
ConnectorSetupPage::ConnectorSetupPage(QString workspaceId, QString workspaceName, QString routePrefix,
                                       ConnectorTexts texts, ConnectorLook look, bool hasSync, QWidget *parent)
    : SetupPageShell(texts.pageTitle, u"Refresh Status"_s, parent, u"refreshStatusButton"_s)
    , _workspaceId(std::move(workspaceId))
    , _workspaceName(std::move(workspaceName))
    , _routePrefix(std::move(routePrefix))
    , _texts(std::move(texts))
    , _look(std::move(look))
    , _hasSync(hasSync)
{
    setBodySpacing(16);
}

// Default for connectors without a sync, so they need no override. Its empty answer has neither a
// time nor a message, so triggerSync() would fall back to syncDone.
QCoro::Task<QJsonObject> ConnectorSetupPage::sendSync() { co_return QJsonObject{}; }

void ConnectorSetupPage::begin() { refresh(); }

void ConnectorSetupPage::refresh()
{
    detached_task::runDetached(loadStatus(), u"ConnectorSetup.loadStatus"_s);
}

QCoro::Task<> ConnectorSetupPage::loadStatus()
{
    QPointer self = this;
    // Numbers the reads so that the latest wins. With two quick refreshes the counter stands at 2;
    // the answer to request 1 no longer matches and is dropped, whichever arrives first, and
    // request 2 ends the load.
    const quint64 request = ++_statusRequest;
    beginLoad();
    try {
        const QJsonObject status = co_await fetchStatus();
        // A newer read is on its way: this older answer must not overwrite it.
        if (!self || request != _statusRequest)
            co_return;
        // Compares with JSON true, so a missing key or the text "true" leaves the page
        // disconnected.
        _connected = status.value(u"configured"_s) == QJsonValue(true);
        applyStatus(status);
        _lastSynced = optionalText(status, u"last_synced_at"_s);
        endLoad();
        // Comes after applyStatus(), since an override may depend on the fields set there, as the
        // Calendly page does with its account flag.
        if (_connected)
            afterConnectedStatus();
    } catch (...) {
        // The same test as for success: the failure of an outdated read must not replace the state
        // of a newer one.
        if (!self || request != _statusRequest)
            co_return;
        // Unread is not disconnected: the frame says why, with a Retry.
        endLoad(failureText(std::current_exception()));
    }
}

// Opens the authorization page but does not set _connected, because access is granted in the
// browser; a later loadStatus() picks up the result.
QCoro::Task<> ConnectorSetupPage::startOAuth()
{
    QPointer self = this;
    _connecting = true;
    redraw();
    try {
        const QString link = co_await fetchOAuthUrl();
        if (!self)
            co_return;
        if (!link.isEmpty()) {
            // The backend's link, but still only an http(s) page opens.
            if (link_opener::openLink(this, link))
                showMessage(_texts.linkOpened);
        }
    } catch (...) {
        if (!self)
            co_return;
        showMessage(_texts.oauthFailurePrefix + rawErrorText(std::current_exception()));
    }
    // Reached after success and after a caught failure alike, so the connect button is enabled
    // again in both cases.
    _connecting = false;
    redraw();
}

QCoro::Task<> ConnectorSetupPage::triggerSync()
{
    QPointer self = this;
    _syncing = true;
    redraw();
    try {
        const QJsonObject answer = co_await sendSync();
        if (!self)
            co_return;
        // An answer without a last_synced_at text empties the field, and the connected card then
        // leaves out its "Last synchronized" line.
        _lastSynced = optionalText(answer, u"last_synced_at"_s);
        // Cleared before the redraw because buildConnectedCard() reads it for the button's label
        // and enabled state.
        _syncing = false;
        redraw();
        const std::optional<QString> message = optionalText(answer, u"message"_s);
        showMessage(message.value_or(_texts.syncDone));
    } catch (...) {
        if (!self)
            co_return;
        _syncing = false;
        redraw();
        showMessage(u"Sync failed: "_s + rawErrorText(std::current_exception()));
    }
}

// The name hides QObject::disconnect() in this class and its subclasses; removing a signal
// connection there needs the qualified name.
QCoro::Task<> ConnectorSetupPage::disconnect()
{
    QPointer self = this;
    _disconnecting = true;
    redraw();
    try {
        // The answer is read here: a refused disconnect must not show the page as disconnected.
        const QString path = u"/"_s + _routePrefix + u"/disconnect"_s;
        // Path and body are built from the members before the await, as the page may be gone once
        // it resumes.
        const QJsonObject body{{u"workspace_id"_s, _workspaceId}};
        const auto answer = co_await integration_request::post(path, body);
        // Thrown inside the try so that a refusal by the backend and a failed request share one
        // way out: the catch below keeps _connected as it was and shows the reason.
        if (!answer.ok())
            throw AppError(integration_request::errorText(answer, u"Failed to disconnect"_s));
        if (!self)
            co_return;
        _connected = false;
        // The subclass drops its own fields before the redraw, so the connect card is not built
        // from the old connection's data.
        clearConnection();
        _disconnecting = false;
        redraw();
        showMessage(_texts.disconnected);
    } catch (...) {
        if (!self)
            co_return;
        _disconnecting = false;
        redraw();
        showMessage(u"Disconnect failed: "_s + rawErrorText(std::current_exception()));
    }
}

// Separates a missing text from an empty one: a missing key, null or a number gives nullopt, while
// "" comes back as a value. Callers that need a usable text therefore test isEmpty() as well.
std::optional<QString> ConnectorSetupPage::optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Pairs with text(): a brand colour goes with white text, and a look without a brand gives black
// on white. Changing one of the two alone can make the label unreadable.
QColor ConnectorLook::fill() const
{
    return brand ? accentColor(*brand) : QColor(Qt::white);
}

QColor ConnectorLook::text() const
{
    return brand ? QColor(Qt::white) : QColor(Qt::black);
}

void ConnectorSetupPage::addLinkLine(QVBoxLayout *column, const QString &link, AccentToken tone, const QString &name)
{
    const QColor color = accentColor(tone);
    auto *line = new QPushButton(column->parentWidget());
    line->setObjectName(name);
    line->setFlat(true);
    line->setCursor(Qt::PointingHandCursor);
    line->setIcon(icons::icon(AppIcon::link, color));
    // Shortens just the visible text to 520 pixels; the tooltip and the click handler keep the
    // whole link.
    line->setText(line->fontMetrics().elidedText(link, Qt::ElideRight, 520));
    line->setToolTip(link);
    style::addClass(line, u"tone-text connector-link"_s);
    style::setTone(line, tone);
    // The handler holds its own copy of the link, so it stays valid after the caller's string
    // changes or goes away.
    connect(line, &QPushButton::clicked, this, [this, link] { link_opener::openLink(this, link); });
    column->addWidget(line);
}

// The caller keeps ownership of text, which must outlive the field because edits are written
// through the pointer. The column must already be set on a widget, as that widget becomes the
// parent of the field and the button.
void ConnectorSetupPage::addFieldRow(QVBoxLayout *column, QString *text, const QString &fieldName, const QString &hint,
                                      const QString &buttonName, const QString &buttonLabel, const QString &busyLabel, bool busy,
                                      std::function<QCoro::Task<>()> action)
{
    QWidget *owner = column->parentWidget();
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *field = new QLineEdit(owner);
    field->setObjectName(fieldName);
    field->setPlaceholderText(hint);
    // Filled before textChanged is connected, so showing the stored text does not write it back.
    field->setText(*text);
    connect(field, &QLineEdit::textChanged, this, [text](const QString &typed) { *text = typed; });
    row->addWidget(field, 1);
    auto *button = new QPushButton(busy ? busyLabel : buttonLabel, owner);
    button->setObjectName(buttonName);
    button->setEnabled(!busy);
    // The action is called anew for each click and gives a fresh task. It should return a member
    // coroutine's task, as saveManualLink() is passed, and not be a capturing coroutine lambda
    // whose captures could vanish while it is suspended.
    connect(button, &QPushButton::clicked, this,
            [action, buttonName] { detached_task::runDetached(action(), u"ConnectorSetup."_s + buttonName); });
    // Enter goes through the button, and click() does nothing on a disabled one, so no second
    // request starts while the row is busy.
    connect(field, &QLineEdit::returnPressed, button, &QPushButton::click);
    row->addWidget(button);
    column->addLayout(row);
}

QWidget *ConnectorSetupPage::divider(QWidget *parent) const
{
    auto *line = new QFrame(parent);
    style::addClass(line, u"divider"_s);
    return line;
}

// Builds the body anew from the current fields, so state that should survive a redraw belongs in
// members and not in the widgets. The cards are created without a parent and get theirs when the
// column takes them.
void ConnectorSetupPage::buildBody(QVBoxLayout *column)
{
    column->addWidget(buildHeader());
    column->addWidget(_connected ? buildConnectedCard() : buildConnectCard());
}

QWidget *ConnectorSetupPage::buildHeader()
{
    auto *header = connectorCard(nullptr);
    header->setObjectName(u"headerCard"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(new IntegrationLogo(_look.logoType, _look.fill(), 48, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(long_form_ui::label(_texts.headerTitle, u"title-md"_s, header));
    auto *workspace = long_form_ui::label(u"Workspace: "_s + _workspaceName, u"body-md"_s, header);
    workspace->setObjectName(u"workspaceLine"_s);
    titles->addWidget(workspace);
    row->addLayout(titles, 1);
    // Reads the same flag as buildBody(), so the pill and the card below it agree.
    auto *pill = new QLabel(_connected ? u"CONNECTED"_s : u"DISCONNECTED"_s, header);
    pill->setObjectName(u"statusPill"_s);
    style::addClass(pill, _connected ? u"connector-pill connector-pill-on"_s : u"connector-pill connector-pill-off"_s);
    row->addWidget(pill, 0, Qt::AlignTop);
    return header;
}

QWidget *ConnectorSetupPage::buildConnectCard()
{
    auto *connectCard = connectorCard(nullptr);
    connectCard->setObjectName(u"connectCard"_s);
    auto *column = new QVBoxLayout(connectCard);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    column->addWidget(long_form_ui::label(_texts.connectTitle, u"title-sm"_s, connectCard));
    column->addWidget(text(_texts.connectDescription, u"body-md"_s, connectCard));
    auto *button = new QPushButton(_connecting ? _texts.connectBusyLabel : _texts.connectLabel, connectCard);
    button->setObjectName(u"connectButton"_s);
    button->setIcon(icons::icon(_look.connectIcon, _look.text()));
    button->setEnabled(!_connecting);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    // The optional brand is dereferenced in this branch alone; a connector without one gets the
    // plain style and no tone.
    if (_look.brand) {
        style::addClass(button, u"tone-fill connector-connect"_s);
        style::setTone(button, *_look.brand);
    } else {
        style::addClass(button, u"connector-connect connector-connect-plain"_s);
    }
    connect(button, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(startOAuth(), u"ConnectorSetup.startOAuth"_s); });
    column->addWidget(button);
    // Subclass content goes below the OAuth button, inside the same card.
    addConnectCardContent(column);
    return connectCard;
}

// Asks the subclass for its parts in a fixed order: account label and value, content before the
// sync time, content after it, then the primary action.
QWidget *ConnectorSetupPage::buildConnectedCard()
{
    const AppColors colors = AppThemeContext::colors(this);
    auto *connectedCard = connectorCard(nullptr);
    connectedCard->setObjectName(u"connectedCard"_s);
    auto *column = new QVBoxLayout(connectedCard);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);

    auto *account = new QHBoxLayout;
    auto *check = new QLabel(connectedCard);
    check->setPixmap(icons::pixmap(AppIcon::checkCircle, colors.success, 20));
    account->addWidget(check);
    auto *label = long_form_ui::label(accountLabel(), u"body-md-medium"_s, connectedCard);
    label->setObjectName(u"accountLabel"_s);
    // Keeps the label on one line; the stretch after it pushes the account value to the right
    // edge.
    label->setWordWrap(false);
    account->addWidget(label);
    account->addStretch(1);
    auto *value = long_form_ui::label(accountValue(), u"body-md"_s, connectedCard);
    value->setObjectName(u"accountValue"_s);
    account->addWidget(value);
    column->addLayout(account);

    addContentBeforeLastSynced(column);
    // Needs both: a connector without sync shows no time even if its status reports one.
    if (_hasSync && _lastSynced) {
        auto *synced = long_form_ui::label(u"Last synchronized: "_s + *_lastSynced, u"caption"_s, connectedCard);
        synced->setObjectName(u"lastSyncedLine"_s);
        column->addWidget(synced);
    }
    addContentAfterLastSynced(column);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    // A null result means the subclass has no action of its own; the sync button then fills the
    // place if the connector can sync.
    if (QWidget *primary = buildPrimaryAction(connectedCard)) {
        actions->addWidget(primary, 1);
    } else if (_hasSync) {
        auto *sync = new QPushButton(_syncing ? u"Syncing..."_s : u"Sync Now"_s, connectedCard);
        sync->setObjectName(u"syncButton"_s);
        style::addClass(sync, u"primary"_s);
        sync->setIcon(icons::icon(AppIcon::refresh, Qt::white));
        sync->setEnabled(!_syncing);
        connect(sync, &QPushButton::clicked, this,
                [this] { detached_task::runDetached(triggerSync(), u"ConnectorSetup.sync"_s); });
        actions->addWidget(sync, 1);
    }
    auto *disconnectButton = new QPushButton(u"Disconnect"_s, connectedCard);
    disconnectButton->setObjectName(u"disconnectButton"_s);
    disconnectButton->setIcon(icons::icon(AppIcon::link, colors.error));
    disconnectButton->setEnabled(!_disconnecting);
    style::addClass(disconnectButton, u"connector-disconnect"_s);
    connect(disconnectButton, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(disconnect(), u"ConnectorSetup.disconnect"_s); });
    // Beside another button Disconnect gets stretch 0 and keeps its natural width, while the other
    // takes the rest; alone, with a count of 0, it gets 1 and fills the row.
    actions->addWidget(disconnectButton, actions->count() > 0 ? 0 : 1);
    column->addLayout(actions);
    return connectedCard;
}
