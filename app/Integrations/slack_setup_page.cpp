/*
 * Shows and changes a workspace's Slack webhook connection. load reads the status and the known
 * event types into fields, and buildBody draws everything from those fields on each redraw. The
 * typed address and the chosen events live in _webhookUrl and _selected, since the widgets do not
 * survive a redraw. Connecting, testing and disconnecting share one pattern: set busy, await the
 * request, toast the result, clear busy; connecting and disconnecting also reload before they
 * finish. Each coroutine checks a QPointer after waiting, because the page may have been closed
 * meanwhile.
 */
#include "Integrations/slack_setup_page.h"

#include "Components/link_opener.h"
#include "Integrations/connector_modes.h"
#include "Services/Api/supabase_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "build_settings.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QColor kSlackAubergine(0x4A, 0x15, 0x4B);

// Turns a scalar into text, so 3 becomes "3" and true becomes "true". Null, missing, array and
// object values give an empty string, which callers use as the cue for their fallback.
QString statusText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? u"true"_s : u"false"_s;
    return {};
}

QString slackHost() { return QString::fromUtf8(build_settings::slackWebhookHost); }

} // namespace

SlackSetupPage::SlackSetupPage(QString workspaceId, QWidget *parent)
    : SetupPageShell(u"Slack"_s, u"Refresh"_s, parent)
    , _workspaceId(std::move(workspaceId))
{
    setObjectName(u"SlackSetupPage"_s);
    // The first read starts with the page. It enters the loading state at once, so no body is
    // built until the answer is in.
    detached_task::runDetached(load(), u"Slack.load"_s);
}

QString SlackSetupPage::webhookPrefix() { return u"https://"_s + slackHost() + u"/"_s; }

// Strict comparison: a missing field, the number 1 or the string "true" all count as not
// connected.
bool SlackSetupPage::connected() const { return _status.value(u"is_connected"_s) == QJsonValue(true); }

void SlackSetupPage::refresh() { detached_task::runDetached(load(), u"Slack.load"_s); }

// Does not redraw, so a field already on screen keeps its text until the next rebuild.
void SlackSetupPage::setWebhookUrl(const QString &url) { _webhookUrl = url; }

void SlackSetupPage::toggleEvent(const QString &eventType)
{
    // removeOne reports whether it found the name, so one call both tests and deselects; a name
    // not found is added at the end.
    if (!_selected.removeOne(eventType))
        _selected.append(eventType);
    redraw();
}

void SlackSetupPage::setBusy(bool busy)
{
    _busy = busy;
    redraw();
}

QCoro::Task<> SlackSetupPage::load()
{
    // Becomes null when the page is destroyed, which can happen during any co_await; no member may
    // be touched after one without this check.
    QPointer self = this;
    beginLoad();
    std::optional<QString> failure;
    try {
        const QString workspace = _workspaceId;
        // QCoro tasks start when called, so creating both before awaiting either lets the two
        // reads overlap.
        auto statusRead = SupabaseService::getSlackStatus(workspace);
        auto typesRead = SupabaseService::getWebhookEventTypes();
        const QJsonObject status = co_await std::move(statusRead);
        const QStringList types = co_await std::move(typesRead);
        if (!self)
            co_return;
        // Fields change only once both reads have succeeded, so a failed load keeps the previous
        // status, types and selection.
        _status = status;
        _eventTypes = types;
        _selected.clear();
        for (const QJsonValue &type : status.value(u"event_types"_s).toArray()) {
            const QString name = statusText(type);
            // Skips duplicates: toggleEvent removes one entry at a time, so a name stored twice
            // would stay selected after a click.
            if (!_selected.contains(name))
                _selected.append(name);
        }
        // The stored address stays with the backend: the field starts empty and shows it masked
        // as its hint.
        _webhookUrl.clear();
    } catch (...) {
        if (!self)
            co_return;
        failure = u"Could not load Slack settings."_s;
    }
    // Success and failure both end here; skipping it would leave the page under its spinner.
    endLoad(failure);
}

QCoro::Task<> SlackSetupPage::connectSlack()
{
    QPointer self = this;
    const QString url = _webhookUrl.trimmed();
    const QString prefix = webhookPrefix();
    // Checked on the trimmed text and before busy is set, so the early returns have nothing to
    // undo. The comparison is case-sensitive.
    if (!url.startsWith(prefix)) {
        toast(u"Paste a Slack incoming webhook URL (starts with "_s + prefix + u")."_s, true);
        co_return;
    }
    if (_selected.isEmpty()) {
        toast(u"Select at least one event to notify Slack about."_s, true);
        co_return;
    }
    setBusy(true);
    try {
        // Copies that stay as they are while the request runs, whatever happens to the page's
        // fields.
        const QStringList events = _selected;
        const QString workspace = _workspaceId;
        co_await SupabaseService::connectSlack(events, url, workspace);
        if (!self)
            co_return;
        toast(u"Slack connected."_s);
        // Awaited while still busy, so the actions stay disabled until the new status is in. load
        // turns a failed read into the frame's error itself, so the catch below is there for the
        // connect request.
        co_await load();
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    // Reached after success and failure alike; without it the field, chips and buttons would stay
    // disabled.
    setBusy(false);
}

QCoro::Task<> SlackSetupPage::testSlack()
{
    // A test changes none of the state shown here, so unlike the other two operations it does not
    // reload.
    QPointer self = this;
    setBusy(true);
    try {
        const QString workspace = _workspaceId;
        co_await SupabaseService::testSlack(workspace);
        if (!self)
            co_return;
        toast(u"Test message sent to Slack."_s);
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    setBusy(false);
}

QCoro::Task<> SlackSetupPage::disconnectSlack()
{
    QPointer self = this;
    setBusy(true);
    try {
        const QString workspace = _workspaceId;
        co_await SupabaseService::disconnectSlack(workspace);
        if (!self)
            co_return;
        toast(u"Slack disconnected."_s);
        // Cleared before the reload, so even if that read fails the old address and events are not
        // offered again.
        _webhookUrl.clear();
        _selected.clear();
        co_await load();
        if (!self)
            co_return;
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    setBusy(false);
}

void SlackSetupPage::buildBody(QVBoxLayout *column)
{
    // The widget that owns the column; giving it as parent ties each new part to the page from the
    // start.
    QWidget *owner = column->parentWidget();
    const AppColors colors = AppThemeContext::colors(this);

    const bool isConnected = connected();
    QVBoxLayout *statusColumn = nullptr;
    // Radius 18 is above the shell's 16, so the card gets the rounder style.
    QWidget *status = connectionCard(owner, isConnected, AppIcon::forum, kSlackAubergine, &statusColumn, 18);
    statusColumn->addWidget(text(u"Send VantrelAI events to a Slack channel using an incoming webhook. Great for team notifications when posts go live or AI content is ready."_s,
                                 u"body-md text-secondary"_s, status));
    if (isConnected) {
        const QString mode = statusText(_status.value(u"mode"_s));
        QStringList events;
        // Lists what the backend has stored, not the chips, which may hold choices not yet sent.
        for (const QJsonValue &type : _status.value(u"event_types"_s).toArray())
            events << statusText(type);
        const QString lastUsed = statusText(_status.value(u"last_used_at"_s));
        // An empty mode reads "webhook", and below a missing last use reads "Never".
        auto *modeRow = kv(u"Mode"_s, mode.isEmpty() ? u"webhook"_s : connector_modes::describe(mode), status);
        modeRow->setObjectName(u"modeRow"_s);
        statusColumn->addWidget(modeRow);
        auto *eventsRow = kv(u"Events"_s, events.isEmpty() ? u"—"_s : events.join(u", "_s), status);
        eventsRow->setObjectName(u"eventsRow"_s);
        statusColumn->addWidget(eventsRow);
        auto *usedRow = kv(u"Last used"_s, lastUsed.isEmpty() ? u"Never"_s : lastUsed, status);
        usedRow->setObjectName(u"lastUsedRow"_s);
        statusColumn->addWidget(usedRow);
    }
    column->addWidget(status);

    column->addWidget(text(u"Slack incoming webhook URL"_s, u"caption text-secondary"_s, owner));
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    auto *field = new QLineEdit(owner);
    field->setObjectName(u"webhookField"_s);
    field->setAccessibleName(u"Slack incoming webhook URL"_s);
    // The address acts as a credential, so it is masked while being typed.
    field->setEchoMode(QLineEdit::Password);
    // Puts back what was typed before the redraw that created this field.
    field->setText(_webhookUrl);
    const QString stored = statusText(_status.value(u"webhook_url"_s));
    field->setPlaceholderText(isConnected && !stored.isEmpty()
                                  ? maskedLink(stored)
                                  : webhookPrefix() + u"services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX"_s);
    field->setEnabled(!_busy);
    // Stores each keystroke without a redraw, which would replace the field under the user's
    // cursor.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &typed) { _webhookUrl = typed; });
    fieldRow->addWidget(field, 1);
    auto *help = new QToolButton(owner);
    help->setObjectName(u"webhookHelpButton"_s);
    help->setToolTip(u"How to create a webhook"_s);
    help->setAccessibleName(u"How to create a webhook"_s);
    help->setAutoRaise(true);
    help->setIcon(icons::icon(AppIcon::infoOutline, colors.textSecondary));
    connect(help, &QToolButton::clicked, this, [this] {
        link_opener::openLink(this, QString::fromUtf8(build_settings::slackDocsUrl) + u"/messaging/webhooks"_s);
    });
    fieldRow->addWidget(help);
    column->addLayout(fieldRow);

    column->addWidget(text(u"Notify on"_s, u"title-sm"_s, owner));
    auto *chips = new QWidget(owner);
    chips->setObjectName(u"eventChips"_s);
    auto *flow = new FlowLayout(chips, 8, 8);
    for (const QString &type : std::as_const(_eventTypes)) {
        auto *chip = new QPushButton(type, chips);
        chip->setObjectName(u"eventChip"_s);
        style::addClass(chip, u"chip"_s);
        chip->setCheckable(true);
        chip->setChecked(_selected.contains(type));
        chip->setEnabled(!_busy);
        // The type is captured by value, and the toggle redraws, so this chip is replaced by a new
        // one showing the new state.
        connect(chip, &QPushButton::clicked, this, [this, type] { toggleEvent(type); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    if (isConnected) {
        addAction(column, {u"testButton"_s, u"Send test message"_s, AppIcon::send, true, true, [this] { return testSlack(); }},
                  _busy);
        // Passes false for `spins`: disconnecting disables both buttons, but the spinner then
        // shows in the test button, whose `spins` is true.
        addAction(column, {u"disconnectButton"_s, u"Disconnect"_s, AppIcon::linkOff, false, false,
                           [this] { return disconnectSlack(); }}, _busy);
    } else {
        addAction(column, {u"connectButton"_s, u"Connect Slack"_s, AppIcon::link, true, true, [this] { return connectSlack(); }},
                  _busy);
    }
}
