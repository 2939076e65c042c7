/*
 * Lists a workspace's webhook triggers and lets the user add, test and delete them. load() reads
 * the hooks and the event types, and buildBody() draws one card per hook from what was last read.
 * Adding runs through a sheet in addWebhook() to the check and registration in saveWebhook().
 * Saving and deleting do not edit the list themselves: they reload it from the service while the
 * page stays busy. _busy disables the add button and the row buttons, and setBusy() must redraw
 * because the row buttons take their state only when built.
 */
#include "Integrations/zapier_setup_page.h"

#include "Components/link_opener.h"
#include "Services/Api/supabase_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/v_sheet.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "build_settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace Qt::StringLiterals;

namespace {

const QString kFallbackEvent = u"post.published"_s;

// Reads a field that may arrive as text or number. Numbers are written without decimals or
// exponent, so 1234567 gives "1234567" where the default format would give "1.23457e+06", which
// would not do as an id. A missing key, null or any other type gives an empty string.
QString hookText(const QJsonObject &hook, const QString &key)
{
    const QJsonValue value = hook.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return {};
}

} // namespace

ZapierSetupPage::ZapierSetupPage(QString workspaceId, QWidget *parent)
    : SetupPageShell(u"Zapier"_s, u"Refresh"_s, parent)
    , _workspaceId(std::move(workspaceId))
{
    setObjectName(u"ZapierSetupPage"_s);
    // The button must exist before setBusy() runs, which uses it unconditionally. It is handed to
    // the shell here, and buildBody() does not recreate it, so its enabled state is set separately
    // from the rows.
    _addButton = new QPushButton(u"Add trigger"_s);
    _addButton->setObjectName(u"addTriggerButton"_s);
    style::addClass(_addButton, u"primary"_s);
    _addButton->setIcon(icons::icon(AppIcon::plus, AppThemeContext::colors(this).textOnPrimary));
    _addButton->setMinimumHeight(48);
    _addButton->setCursor(Qt::PointingHandCursor);
    connect(_addButton, &QPushButton::clicked, this, [this] { detached_task::runDetached(addWebhook(), u"Zapier.add"_s); });
    setFloatingButton(_addButton);
    detached_task::runDetached(load(), u"Zapier.load"_s);
}

void ZapierSetupPage::refresh() { detached_task::runDetached(load(), u"Zapier.load"_s); }

// Never empty, which addWebhook() depends on when it takes the first entry. The fallback also
// covers the time before the event types have been read, or after a first read that failed.
QStringList ZapierSetupPage::eventChoices() const
{
    return _eventTypes.isEmpty() ? QStringList{kFallbackEvent} : _eventTypes;
}

void ZapierSetupPage::setBusy(bool busy)
{
    _busy = busy;
    _addButton->setEnabled(!busy);
    redraw();
}

QCoro::Task<> ZapierSetupPage::load()
{
    QPointer self = this;
    beginLoad();
    std::optional<QString> failure;
    try {
        const QString workspace = _workspaceId;
        // QCoro tasks start when called, so the two reads overlap: if they take 3 and 2 seconds,
        // the wait is about 3, not 5.
        auto hooksRead = SupabaseService::listWebhooks(workspace);
        auto typesRead = SupabaseService::getWebhookEventTypes();
        // Both are on their way before either is awaited.
        const QList<QJsonObject> hooks = co_await std::move(hooksRead);
        const QStringList types = co_await std::move(typesRead);
        if (!self)
            co_return;
        // Stored only once both reads have succeeded, so if the event types fail, the hooks just
        // read are dropped too and the page keeps its earlier pair.
        _hooks = hooks;
        _eventTypes = types;
    } catch (...) {
        // The lists keep what they held; the frame says why they could not be read.
        if (!self)
            co_return;
        failure = failureText(std::current_exception());
    }
    endLoad(failure);
}

QCoro::Task<> ZapierSetupPage::addWebhook()
{
    QPointer self = this;
    const QStringList choices = eventChoices();
    auto *content = new QWidget;
    content->setObjectName(u"zapierSheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(text(u"New Zap trigger"_s, u"title-md"_s, content));
    column->addWidget(text(u"Event"_s, u"caption text-secondary"_s, content));
    auto *events = new QComboBox(content);
    events->setObjectName(u"eventDropdown"_s);
    events->setAccessibleName(u"Event"_s);
    events->addItems(choices);
    events->setCurrentIndex(0);
    column->addWidget(events);
    column->addWidget(text(u"Zapier catch hook URL"_s, u"caption text-secondary"_s, content));
    auto *link = new QLineEdit(content);
    link->setObjectName(u"hookUrlField"_s);
    link->setAccessibleName(u"Zapier catch hook URL"_s);
    link->setPlaceholderText(u"https://hooks.zapier.com/hooks/catch/123456/abcdef/"_s);
    column->addWidget(link);
    auto *save = new QPushButton(u"Save trigger"_s, content);
    save->setObjectName(u"saveTriggerButton"_s);
    style::addClass(save, u"primary"_s);
    save->setMinimumHeight(44);
    // Save, or Return in the link field, closes the sheet with true. An absent or false answer
    // ends the coroutine below with nothing saved.
    connect(save, &QPushButton::clicked, content, [content] { VSheet::close(content, QVariant(true)); });
    connect(link, &QLineEdit::returnPressed, save, &QPushButton::click);
    column->addWidget(save);

    VSheet::Options options;
    options.label = u"New Zap trigger"_s;
    // The answer is read from the sheet's widgets before they go with it.
    QString chosen = choices.first();
    QString typed;
    // Both lambdas write to locals of this suspended coroutine, which stay alive across the await.
    // chosen is seeded beforehand because no signal comes for the entry already selected: leaving
    // the list alone and pasting a link still saves the first event.
    connect(events, &QComboBox::currentTextChanged, content, [&chosen](const QString &value) { chosen = value; });
    connect(link, &QLineEdit::textChanged, content, [&typed](const QString &value) { typed = value; });
    const std::optional<QVariant> answer = co_await VSheet::open(this, content, options);
    if (!self || !answer || !answer->toBool())
        co_return;
    co_await saveWebhook(chosen, typed);
}

QCoro::Task<> ZapierSetupPage::saveWebhook(QString eventType, QString link)
{
    QPointer self = this;
    // Trimming comes first, so a link pasted with a leading space still passes the prefix test.
    // The trimmed form is what gets registered. A rejected link returns before setBusy(true), so
    // there is no busy state to undo.
    const QString hook = link.trimmed();
    // A catch hook is only ever https; anything else would send the workspace's events in the clear.
    if (!hook.startsWith(u"https://"_s)) {
        toast(u"Enter the https catch hook URL from your Zap."_s, true);
        co_return;
    }
    setBusy(true);
    try {
        const QString workspace = _workspaceId;
        co_await SupabaseService::registerWebhook(eventType, hook, workspace);
        if (!self)
            co_return;
        toast(u"Trigger saved."_s);
        // load() handles its own read failures through the frame, so the toast below is for a
        // registration that failed, not for a reload that did.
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

// hookId is a copy because setBusy(true) redraws the rows, and the button whose handler supplied
// the id may be gone before the request ends. The list is not reloaded, so a Last fired line
// changes only with a later load.
QCoro::Task<> ZapierSetupPage::testHook(QString hookId)
{
    QPointer self = this;
    setBusy(true);
    try {
        co_await SupabaseService::testWebhook(hookId);
        if (!self)
            co_return;
        toast(u"Test event sent — check your Zap history."_s);
    } catch (...) {
        if (!self)
            co_return;
        toast(failureText(std::current_exception()), true);
    }
    setBusy(false);
}

// No success message is shown; the reloaded list without the row is the answer. If the deletion
// fails, load() is skipped and the row stays.
QCoro::Task<> ZapierSetupPage::deleteHook(QString hookId)
{
    QPointer self = this;
    setBusy(true);
    try {
        co_await SupabaseService::deleteWebhook(hookId);
        if (!self)
            co_return;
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

void ZapierSetupPage::buildBody(QVBoxLayout *column)
{
    QWidget *owner = column->parentWidget();
    const AppColors colors = AppThemeContext::colors(this);
    auto *intro = card(owner);
    intro->setObjectName(u"statusCard"_s);
    auto *introColumn = new QVBoxLayout(intro);
    introColumn->setContentsMargins(18, 16, 18, 12);
    introColumn->setSpacing(8);
    introColumn->addWidget(text(u"Connect VantrelAI to 6000+ apps"_s, u"title-sm"_s, intro));
    introColumn->addWidget(text(u"1. In Zapier, create a Zap with the “Webhooks by Zapier → Catch Hook” trigger.\n"
                                "2. Copy the catch hook URL Zapier gives you.\n"
                                "3. Tap “Add trigger” below, pick the VantrelAI event and paste the URL.\n"
                                "4. Send a test event, then finish building your Zap actions (Slack, Sheets, Notion…)."_s,
                                u"body-md text-secondary"_s, intro));
    auto *open = new QPushButton(u"Open Zapier"_s, intro);
    open->setObjectName(u"openZapierButton"_s);
    style::addClass(open, u"text"_s);
    open->setIcon(icons::icon(AppIcon::globe, colors.primary));
    connect(open, &QPushButton::clicked, this,
            [this] { link_opener::openLink(this, QString::fromUtf8(build_settings::zapierWebhooksUrl)); });
    introColumn->addWidget(open, 0, Qt::AlignLeft);
    column->addWidget(intro);

    column->addWidget(text(u"Active triggers"_s, u"title-sm"_s, owner));
    // The trigger list is the last part of the page, so the early return loses nothing; anything
    // added after the loop would be missing while there are no hooks.
    if (_hooks.isEmpty()) {
        auto *none = text(u"No triggers yet."_s, u"body-md text-secondary"_s, owner);
        none->setObjectName(u"noTriggers"_s);
        column->addWidget(none);
        return;
    }
    for (const QJsonObject &hook : std::as_const(_hooks)) {
        const QString id = hookText(hook, u"id"_s);
        auto *row = card(owner, 14, u"hookCard"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 8, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString event = hookText(hook, u"event_type"_s);
        auto *title = text(event.isEmpty() ? u"—"_s : event, u"body-md-medium"_s, row);
        title->setObjectName(u"hookEvent"_s);
        title->setStyleSheet(u"font-weight: 700;"_s);
        texts->addWidget(title);
        auto *url = new QLabel(row);
        url->setObjectName(u"hookUrl"_s);
        const QString shown = maskedLink(hookText(hook, u"hook_url"_s));
        url->setText(url->fontMetrics().elidedText(shown, Qt::ElideRight, 420));
        style::addClass(url, u"setup-mono"_s);
        texts->addWidget(url);
        // A missing key and a JSON null both mean there is no time to show, so the line is left
        // out.
        if (hook.contains(u"last_triggered_at"_s) && !hook.value(u"last_triggered_at"_s).isNull()) {
            auto *fired = text(u"Last fired: "_s + hookText(hook, u"last_triggered_at"_s), u"caption text-secondary"_s, row);
            fired->setObjectName(u"hookLastFired"_s);
            texts->addWidget(fired);
        }
        line->addLayout(texts, 1);
        auto *test = new QToolButton(row);
        test->setObjectName(u"testHookButton"_s);
        test->setToolTip(u"Send test event"_s);
        test->setAccessibleName(u"Send test event"_s);
        test->setAutoRaise(true);
        test->setIcon(icons::icon(AppIcon::send, colors.primary));
        test->setEnabled(!_busy);
        connect(test, &QToolButton::clicked, this, [this, id] { detached_task::runDetached(testHook(id), u"Zapier.test"_s); });
        line->addWidget(test);
        auto *remove = new QToolButton(row);
        remove->setObjectName(u"deleteHookButton"_s);
        remove->setToolTip(u"Delete"_s);
        remove->setAccessibleName(u"Delete"_s);
        remove->setAutoRaise(true);
        remove->setIcon(icons::icon(AppIcon::trash, colors.error));
        remove->setEnabled(!_busy);
        connect(remove, &QToolButton::clicked, this,
                [this, id] { detached_task::runDetached(deleteHook(id), u"Zapier.delete"_s); });
        line->addWidget(remove);
        column->addWidget(row);
    }
}
