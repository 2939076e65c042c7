/*
 * Shows custom MCP servers as cards and lets the user add, test, sync, switch, delete and try them
 * through ApiService. _load fetches servers and presets, showLoaded stores them and _render
 * rebuilds the whole body from that state, so a change made at the backend reaches the cards by
 * fetching again. Backend work runs in coroutines started through runDetached; the page or a
 * dialog can be destroyed during a wait, so they hold QPointers and test them before touching
 * widgets. The dialogs keep no fields in the page: DraftServer, _test, _save and _execute find the
 * inputs by object name, so those names must match on both sides.
 */
#include "Developer/custom_mcp_page.h"

#include "Components/link_opener.h"
#include "Developer/developer_parts.h"
#include "Services/Api/api_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/in_window_dialog.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/accent_ink.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/error_text.h"
#include "Utils/detached_task.h"
#include "engine/log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;
using developer_parts::button;
using developer_parts::errorText;
using developer_parts::iconButton;
using developer_parts::label;
using developer_parts::modal;
using developer_parts::scrolling;
using developer_parts::tinted;

namespace {

// Display time of the messages that report a result; the short copy confirmation sets 2000 of its
// own.
constexpr int snackMs = 4000;
// Accent names, not colours: tinted and setTone take the name.
const QString green = accentName(AccentToken::emerald);
const QString red = accentName(AccentToken::destructive);
const QString amber = accentName(AccentToken::amber);
// An object without members, so a tool that needs no parameters can be run at once: argumentsOf
// turns this text into an empty object.
const QString defaultArguments = u"{\n  \n}"_s;


// The first of each pair is the value sent to the backend, the second the text shown. The first
// entry is also the fallback of choice, so the order matters.
const QList<std::pair<QString, QString>> transports = {
    {u"streamable_http"_s, u"Streamable HTTP (Modern)"_s},
    {u"sse"_s, u"SSE Remote (Legacy)"_s},
};
// showAuth and DraftServer::of compare these values literally, so a value changed here must be
// changed there too.
const QList<std::pair<QString, QString>> authKinds = {
    {u"none"_s, u"None (Public)"_s},
    {u"bearer"_s, u"Bearer Token"_s},
    {u"api_key"_s, u"API Key (Header)"_s},
    {u"query_param"_s, u"Query Param (?key=)"_s},
};

// Keeps the backend value as item data, so callers read currentData and never depend on the shown
// text. The box has no parent yet; the layout it is added to gives it one.
QComboBox *choice(const QString &name, const QList<std::pair<QString, QString>> &entries, const QString &selected)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    for (const auto &[value, text] : entries)
        box->addItem(text, value);
    // findData gives -1 for a value that is not in the list, and the maximum turns that into the
    // first entry: an unknown "websocket" becomes index 0, not an empty box.
    box->setCurrentIndex(std::max(0, box->findData(selected)));
    return box;
}

// Goes through a variant because toString of a JSON value gives nothing for a number: both 42 and
// "42" become "42" here. A missing id becomes an empty text.
QString idOf(const QJsonObject &record)
{
    return record.value(u"id"_s).toVariant().toString();
}

// The default stands in for a missing name or one that is not a string; an empty name stays empty.
QString nameOf(const QJsonObject &server)
{
    return server.value(u"name"_s).toString(u"Custom MCP"_s);
}

// JSON numbers are read as double, so the cast drops the decimals: 12.0 gives "12". A missing or
// non-numeric value gives "0".
QString countOf(const QJsonValue &value)
{
    return QString::number(qint64(value.toDouble()));
}

} // namespace

// With loadWhenShown false, showing the page fetches nothing; its data then comes from showLoaded
// or from a refresh.
CustomMcpPage::CustomMcpPage(QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _loadWhenShown(loadWhenShown)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    // The page puts a scroll area of its own into the body, because showLoaded has to read and
    // restore that bar.
    _frame = new PageFrame(this, u"CustomMcpPage"_s, {.title = u"Custom MCP Servers"_s, .body = PageFrame::Body::fixed});
    auto *frame = _frame;
    QVBoxLayout *outer = frame->body();
    auto *docs = frame->addIconAction(AppIcon::infoOutline, u"View MCP Documentation"_s, u"viewDocs"_s,
                                      ColorRole::textSecondary);
    connect(docs, &QToolButton::clicked, this, &CustomMcpPage::_openDocs);
    auto *refresh = frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refresh"_s, ColorRole::textSecondary);
    connect(refresh, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_load(), u"CustomMcpPage.load"_s); });
    // Retry on the error view that _load raised runs the same load again.
    connect(frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_load(), u"CustomMcpPage.load"_s); });
    // Also sets _body to the layout inside the scroll area, so it has to run before _render, which
    // clears and fills that layout.
    _scroll = scrolling(&_body);
    outer->addWidget(_scroll, 1);
    // The lists are still empty, so this gives the body its header and the empty view even when no
    // load follows.
    _render();
}

// The colour comes from the backend, so only a hash with six hex digits is accepted: "#1A2B3C"
// passes, while "#abc", "red" and a missing value give indigo.
QString CustomMcpPage::templateColour(const QJsonObject &preset)
{
    // Static, so the pattern is compiled once and not again for each preset card.
    static const QRegularExpression hex(u"^#[0-9A-Fa-f]{6}$"_s);
    const auto colour = preset.value(u"color"_s).toString();
    return hex.match(colour).hasMatch() ? colour : color_math::hexText(accentColor(AccentToken::indigo));
}

// Keeps the order of the cache and skips entries that are not objects. A missing cache, or one
// that is not an array, gives an empty list.
QList<QJsonObject> CustomMcpPage::toolsOf(const QJsonObject &server)
{
    QList<QJsonObject> tools;
    for (const auto &entry : server.value(u"tools_cache"_s).toArray()) {
        if (entry.isObject())
            tools << entry.toObject();
    }
    return tools;
}

// Reports bad input by throwing, with a text meant for the user; _execute catches it and shows it
// where a tool's answer would stand.
QJsonObject CustomMcpPage::argumentsOf(const QString &text)
{
    const auto trimmed = text.trimmed();
    // Blank text means no arguments. Without this test the parser would reject it, as an empty
    // document is not valid JSON.
    if (trimmed.isEmpty())
        return {};
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error("Arguments are not valid JSON: " + error.errorString().toStdString());
    // Valid JSON is not enough: "[1, 2]" parses without an error but is an array, and the tool
    // call takes named arguments.
    if (!document.isObject())
        throw std::runtime_error("Arguments must be a JSON object, like {\"param\": \"value\"}.");
    return document.object();
}

// Qt sends this event at each showing of the page, so _started limits the automatic load to the
// first one. Later loads come from the refresh buttons, Retry or a finished action.
void CustomMcpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_load(), u"CustomMcpPage.load"_s);
}

// Replaces both lists and rebuilds the cards without any request. _load ends here when it
// succeeds, and a caller that already has the data can use it directly.
void CustomMcpPage::showLoaded(QList<QJsonObject> servers, QList<QJsonObject> templates)
{
    _servers = std::move(servers);
    _templates = std::move(templates);
    _loading = false;
    // From here on _load leaves the cards visible while it fetches, unless the error view is up.
    _shownOnce = true;
    _frame->showContent();
    auto *bar = _scroll->verticalScrollBar();
    // Read before _render, since removing the cards can shrink the range and pull the value down
    // with it.
    const int scrolledTo = bar->value();
    // A restore still waiting from an earlier reload would pull the bar to an older place.
    disconnect(_scrollRestore);
    _render();
    // The new cards are laid out later: go back to the place once the range reaches it again.
    if (scrolledTo > 0) {
        // The range can grow in several steps, and setValue is limited to the current maximum.
        // With 600 to restore and maxima of 300 and then 900, the bar goes to 300, then to 600,
        // and only then is the connection dropped, so that later scrolling is left alone.
        _scrollRestore = connect(bar, &QScrollBar::rangeChanged, this, [this, bar, scrolledTo](int, int maximum) {
            bar->setValue(scrolledTo);
            if (maximum >= scrolledTo)
                disconnect(_scrollRestore);
        });
    }
}

// Fetches servers and presets together and shows both or neither: if one of the two requests
// fails, the page shows the error view.
QCoro::Task<> CustomMcpPage::_load()
{
    // The page can be destroyed while the coroutine waits. This pointer becomes null then, whereas
    // "this" would dangle.
    QPointer<CustomMcpPage> self = this;
    _loading = true;
    // A reload after a sync, switch or delete keeps the cards and the place the user scrolled to.
    if (!_shownOnce || _frame->loadState() == PageFrame::LoadState::error)
        _frame->showLoading(u"Loading MCP servers…"_s);
    // Both calls are made before the first is awaited, so asking for the templates does not have
    // to wait for the servers' answer.
    auto servers = ApiService::getCustomMcpServers();
    auto templates = ApiService::getCustomMcpTemplates();
    QList<QJsonObject> serverList;
    QList<QJsonObject> templateList;
    std::optional<QString> failure;
    try {
        serverList = co_await std::move(servers);
        templateList = co_await std::move(templates);
    } catch (...) {
        // Only the text is kept here. The page may be gone by now, so nothing of it is touched
        // until self has been tested.
        failure = error_text::sentence(std::current_exception());
    }
    if (!self)
        co_return;
    // Servers that could not be read are not "none": the reason with a Retry, in place of the
    // cards that may no longer stand.
    if (failure) {
        // showLoaded resets this on success; the failure path leaves before it and must do so
        // itself.
        _loading = false;
        _frame->showError(*failure);
        co_return;
    }
    showLoaded(std::move(serverList), std::move(templateList));
}

// Shared by the toolbar icon, the header, the empty view and the add dialog. A failed opening goes
// to the log only.
void CustomMcpPage::_openDocs()
{
    if (!link_opener::openLink(this, developer_parts::docsAddress(u"client-mode"_s)))
        qCWarning(lcUi).noquote() << "Could not launch docs: the system opened no browser";
}

// Builds everything anew from _servers, _templates and _syncingId and fetches nothing. Pointers to
// widgets of the last render must not be used after a call, which is why card handlers work with
// copied values.
void CustomMcpPage::_render()
{
    // Has to come first, or the new cards would be added below the old ones.
    layout_utils::clearLayout(_body);
    auto *header = new QFrame;
    header->setObjectName(u"headerCard"_s);
    style::addClass(header, u"card"_s);
    auto *headerRows = new QVBoxLayout(header);
    // The title keeps to one line; the chip goes under it where the card is too narrow for both.
    auto *titleRow = new FlowLayout;
    auto *title = label(u"Connect External MCP Servers"_s, u"heading-sm text-primary"_s);
    // Without wrapping the label asks for its full width, which is what makes the flow layout move
    // the chip to the next line.
    title->setWordWrap(false);
    titleRow->addWidget(title);
    titleRow->addWidget(tinted(u"CLIENT MODE"_s, accentName(AccentToken::indigo)));
    headerRows->addLayout(titleRow);
    headerRows->addWidget(label(u"Add custom Model Context Protocol servers to equip VantrelAI with external tools "
                                u"from GitHub, Notion, PostgreSQL, Slack, Google Drive, or any custom remote endpoint."_s,
                                u"body-sm text-secondary"_s));
    auto *headerButtons = new FlowLayout;
    auto *add = button(u"Add Custom MCP Server"_s, u"addServer"_s, u"primary"_s);
    // No preset is passed, so the dialog opens with its defaults.
    connect(add, &QPushButton::clicked, this, [this] { _showAddCustomMcpDialog(); });
    headerButtons->addWidget(add);
    auto *guide = button(u"Documentation Guide"_s, u"docsGuide"_s);
    connect(guide, &QPushButton::clicked, this, &CustomMcpPage::_openDocs);
    headerButtons->addWidget(guide);
    auto *refresh = button(u"Refresh"_s, u"refreshButton"_s);
    connect(refresh, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_load(), u"CustomMcpPage.load"_s); });
    headerButtons->addWidget(refresh);
    headerRows->addLayout(headerButtons);
    _body->addWidget(header);

    // Without templates the headings are left out along with the strip.
    if (!_templates.isEmpty()) {
        _body->addWidget(label(u"Quick-Start MCP Presets"_s, u"title-sm text-primary"_s));
        _body->addWidget(label(u"Pick a ready-to-connect MCP service template or paste your own remote Streamable "
                               u"HTTP / SSE endpoint."_s,
                               u"body-sm text-secondary"_s));
        auto *strip = new QScrollArea;
        strip->setObjectName(u"presets"_s);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setWidgetResizable(true);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The strip scrolls sideways only, so its height is fixed and the cards keep their width:
        // five of them need 5 × 230 + 4 × 12 = 1198 pixels.
        strip->setFixedHeight(166);
        auto *row = new QWidget;
        style::addClass(row, u"transparent"_s);
        auto *cards = new QHBoxLayout(row);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(12);
        for (const auto &preset : _templates)
            cards->addWidget(_buildTemplateCard(preset));
        // Takes up the spare width, so that a few cards stay together on the left.
        cards->addStretch(1);
        strip->setWidget(row);
        _body->addWidget(strip);
    }

    // In a widget of its own, so that the next render's clearing takes the row away too.
    auto *headingRow = new QWidget;
    style::addClass(headingRow, u"transparent"_s);
    auto *heading = new QHBoxLayout(headingRow);
    heading->setContentsMargins(0, 0, 0, 0);
    auto *count = label(u"Connected MCP Servers (%1)"_s.arg(_servers.size()), u"title-sm text-primary"_s);
    count->setObjectName(u"serverCount"_s);
    heading->addWidget(count, 1);
    if (!_servers.isEmpty())
        heading->addWidget(label(u"Active in Vantrel AI"_s, u"caption text-secondary"_s));
    _body->addWidget(headingRow);
    if (_servers.isEmpty())
        _body->addWidget(_buildEmptyView());
    for (const auto &server : _servers)
        _body->addWidget(_buildServerCard(server));
    // Keeps the cards at the top when they do not fill the height.
    _body->addStretch(1);
}

// Stands for a list that is empty. A list that could not be fetched does not come here, because
// _load shows the error view instead.
QWidget *CustomMcpPage::_buildEmptyView()
{
    auto *empty = new QFrame;
    empty->setObjectName(u"emptyView"_s);
    style::addClass(empty, u"card"_s);
    auto *rows = new QVBoxLayout(empty);
    rows->addWidget(label(u"No Custom MCP Servers Connected Yet"_s, u"title-sm text-primary"_s));
    rows->addWidget(label(u"Connect your GitHub, Notion, PostgreSQL, or custom remote MCP server to allow VantrelAI "
                          u"to interact with your external tools directly."_s,
                          u"body-sm text-secondary"_s));
    auto *buttons = new QHBoxLayout;
    auto *first = button(u"Add Your First MCP Server"_s, u"addFirst"_s, u"primary"_s);
    connect(first, &QPushButton::clicked, this, [this] { _showAddCustomMcpDialog(); });
    buttons->addWidget(first);
    auto *guide = button(u"Documentation Guide"_s, u"emptyDocs"_s);
    connect(guide, &QPushButton::clicked, this, &CustomMcpPage::_openDocs);
    buttons->addWidget(guide);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    return empty;
}

// Each text has a fallback for a preset that lacks the field; only the description may stay blank.
QWidget *CustomMcpPage::_buildTemplateCard(const QJsonObject &preset)
{
    const auto colour = templateColour(preset);
    auto *frame = new QFrame;
    frame->setObjectName(u"templateCard"_s);
    style::addClass(frame, u"card"_s);
    frame->setFixedWidth(230);
    auto *rows = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(icons::pixmap(AppIcon::build, QColor(colour), 20));
    top->addWidget(icon);
    auto *name = label(preset.value(u"name"_s).toString(u"MCP"_s), u"body-sm-medium text-primary"_s);
    name->setWordWrap(false);
    top->addWidget(name, 1);
    rows->addLayout(top);
    auto *category = new AccentLabel(preset.value(u"category"_s).toString(u"Tools"_s).toUpper(), QColor(colour), AccentLabel::plain());
    style::addClass(category, u"caption custom-mcp-category"_s);
    category->setObjectName(u"templateCategory"_s);
    rows->addWidget(category);
    auto *about = label(preset.value(u"description"_s).toString(), u"caption text-secondary"_s);
    // Room for two lines: with a line spacing of 15 this is 15 × 2 + 2 = 32 pixels. Longer text is
    // cut off, so that it cannot outgrow the strip's fixed height.
    about->setMaximumHeight(about->fontMetrics().lineSpacing() * 2 + 2);
    rows->addWidget(about, 1);
    auto *connectPreset = button(u"Connect Preset"_s, u"connectPreset"_s);
    // The preset is captured by value, since a reload replaces _templates while the button may
    // still exist.
    connect(connectPreset, &QPushButton::clicked, this, [this, preset] { _showAddCustomMcpDialog(preset); });
    rows->addWidget(connectPreset);
    return frame;
}

// Turns one stored record into a card. The handlers capture id, name and record by value, because
// a reload replaces _servers, and the record they use is the one from the last fetch.
QWidget *CustomMcpPage::_buildServerCard(const QJsonObject &server)
{
    const auto colors = AppThemeContext::colors(this);
    const auto id = idOf(server);
    const auto name = nameOf(server);
    const auto status = server.value(u"status"_s).toString();
    // Only a JSON true counts as on; a missing value, 1 or "true" shows the server as disabled.
    const bool active = server.value(u"is_active"_s).isBool() && server.value(u"is_active"_s).toBool();
    // This number is the backend's own count. The tools dialog counts the entries of tools_cache
    // instead, so the two can differ.
    const auto tools = countOf(server.value(u"tools_count"_s));

    auto *frame = new QFrame;
    frame->setObjectName(u"serverCard"_s);
    const bool connected = status == u"connected"_s;
    style::addClass(frame, connected ? u"card custom-mcp-server custom-mcp-connected"_s : u"card custom-mcp-server"_s);
    auto *rows = new QVBoxLayout(frame);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(icons::pixmap(AppIcon::build, accentColor(AccentToken::indigo), 22));
    top->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->addWidget(label(name, u"title-sm text-primary"_s));
    const auto description = server.value(u"description"_s).toString();
    if (!description.isEmpty())
        names->addWidget(label(description, u"body-sm text-secondary"_s));
    top->addLayout(names, 1);
    QLabel *badge = nullptr;
    // A status that is neither "connected" nor "error", a missing one included, ends up as
    // untested.
    if (connected)
        badge = tinted(u"Connected (%1 tools ready)"_s.arg(tools), green);
    else if (status == u"error"_s)
        badge = tinted(u"Connection Error"_s, red);
    else
        badge = tinted(u"Untested"_s, amber);
    badge->setObjectName(u"statusBadge"_s);
    top->addWidget(badge, 0, Qt::AlignTop);
    rows->addLayout(top);

    auto *strip = new QHBoxLayout;
    // A record without a transport counts as streamable, the same default the add dialog uses; any
    // other value is shown as SSE.
    const bool streamable = server.value(u"transport"_s).toString(u"streamable_http"_s) == u"streamable_http"_s;
    auto *transport = tinted(streamable ? u"Streamable HTTP"_s : u"SSE"_s, accentName(AccentToken::indigo));
    transport->setObjectName(u"transportBadge"_s);
    strip->addWidget(transport);
    const auto address = server.value(u"server_url"_s).toString();
    // A read-only field and not a label: a long address can be scrolled and selected in it without
    // widening the card.
    auto *url = new QLineEdit(address);
    url->setObjectName(u"serverUrl"_s);
    url->setReadOnly(true);
    url->setFrame(false);
    // The field would otherwise show the end of a long address, as the cursor stands there after
    // the text is set.
    url->setCursorPosition(0);
    url->setStyleSheet(u"QLineEdit { font-family: monospace; background: transparent; }"_s);
    strip->addWidget(url, 1);
    auto *copy = iconButton(AppIcon::copy, u"Copy URL"_s, u"copyUrl"_s, this);
    connect(copy, &QToolButton::clicked, this, [this, address] {
        developer_parts::copyText(address);
        showVSnackBar(this, u"Server URL copied!"_s, SnackBarOptions{}.withDurationMs(2000));
    });
    strip->addWidget(copy);
    rows->addLayout(strip);

    auto *actions = new FlowLayout;
    auto *toolsButton = button(u"Discovered Tools (%1)"_s.arg(tools), u"discoveredTools"_s);
    connect(toolsButton, &QPushButton::clicked, this, [this, server] { _showDiscoveredToolsDialog(server); });
    actions->addWidget(toolsButton);
    auto *sandbox = button(u"Run Sandbox"_s, u"runSandbox"_s);
    connect(sandbox, &QPushButton::clicked, this, [this, server] { _showToolSandboxDialog(server); });
    actions->addWidget(sandbox);
    // The empty test matters for a record without an id: its empty id would equal the empty
    // _syncingId and the card would look busy while no sync runs.
    const bool syncing = !_syncingId.isEmpty() && _syncingId == id;
    auto *sync = button(syncing ? u"Syncing..."_s : u"Sync & Test"_s, u"syncServer"_s);
    sync->setIcon(icons::icon(AppIcon::refresh, colors.textSecondary, 16));
    // Prevents a second click from starting the same sync again. _sync makes this visible by
    // rendering right after it sets _syncingId.
    sync->setEnabled(!syncing);
    connect(sync, &QPushButton::clicked, this,
            [this, id, name] { detached_task::runDetached(_sync(id, name), u"CustomMcpPage.sync"_s); });
    actions->addWidget(sync);
    auto *remove = iconButton(AppIcon::trash, u"Delete Server"_s, u"deleteServer"_s, this);
    remove->setIcon(icons::icon(AppIcon::trash, colors.error, 20));
    connect(remove, &QToolButton::clicked, this,
            [this, id, name] { detached_task::runDetached(_delete(id, name), u"CustomMcpPage.delete"_s); });
    actions->addWidget(remove);
    auto *toggle = new QCheckBox(active ? u"Enabled"_s : u"Disabled"_s);
    toggle->setObjectName(u"serverSwitch"_s);
    style::addClass(toggle, u"switch"_s);
    toggle->setChecked(active);
    toggle->setCursor(Qt::PointingHandCursor);
    // The switch shows the stored record: it is put back until the list is fetched again.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id, active] {
        // The box has already flipped when clicked arrives. setChecked emits toggled but not
        // clicked, so putting it back does not run this handler again. The wanted state is the
        // opposite of the stored one: a card built as enabled sends false.
        toggle->setChecked(active);
        detached_task::runDetached(_setActive(id, !active), u"CustomMcpPage.toggle"_s);
    });
    actions->addWidget(toggle);
    rows->addLayout(actions);
    return frame;
}

// Takes its texts by value, since the first _render removes the card whose click handler supplied
// them.
QCoro::Task<> CustomMcpPage::_sync(QString id, QString name)
{
    QPointer<CustomMcpPage> self = this;
    // Set before the render, which reads it to show this server's button as busy.
    _syncingId = id;
    _render();
    // Stays empty only when the call threw, so an answer without any members still counts as a
    // success.
    std::optional<QJsonObject> answer;
    QString failure;
    try {
        answer = co_await ApiService::syncCustomMcpServer(id);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Cleared ahead of the next render on both paths, or the rebuilt card would keep its button
    // disabled. After a success that render comes with _load, so the button stays busy until the
    // list has arrived.
    _syncingId.clear();
    if (!answer) {
        _render();
        showVSnackBar(this, u"Sync failed: "_s + failure, SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    showVSnackBar(this, u"Synced \"%1\": %2 tools available!"_s.arg(name, countOf(answer->value(u"tools_count"_s))),
                  SnackBarOptions{}.withIsSuccess(true).withDurationMs(snackMs));
    // The answer supplies just the count for the message; the status and tools on the card come
    // from the fetched record.
    co_await _load();
}

// A success shows no message, because the reloaded card shows the new state. After a failure
// nothing has to be undone: the click handler had already put the switch back.
QCoro::Task<> CustomMcpPage::_setActive(QString id, bool active)
{
    QPointer<CustomMcpPage> self = this;
    bool done = false;
    QString failure;
    try {
        co_await ApiService::updateCustomMcpServer(id, active);
        done = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Both outcomes below use the page, so this test comes before them.
    if (!self)
        co_return;
    if (!done) {
        showVSnackBar(this, u"Could not switch the server: "_s + failure,
                      SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    co_await _load();
}

// Nothing is sent until the question was answered with yes. Declining it leaves the list as it
// was, without a reload.
QCoro::Task<> CustomMcpPage::_delete(QString id, QString name)
{
    QPointer<CustomMcpPage> self = this;
    const QString message = u"Remove \"%1\" from VantrelAI? Its tools will no longer be available."_s.arg(name);
    const bool yes = co_await confirmDestructive(this, u"Delete MCP Server?"_s, message, u"Delete"_s);
    // The question is a wait like any other: the page can be gone by the time it is answered.
    if (!self || !yes)
        co_return;
    const bool deleted = co_await ApiService::deleteCustomMcpServer(id);
    if (!self)
        co_return;
    // Fetched again after a refused deletion too, so the cards show what the backend still holds.
    co_await _load();
    // The load was one more wait, so self is tested again. The message comes after it and appears
    // over the fresh list.
    if (self && !deleted)
        showVSnackBar(this, u"The server could not be deleted."_s,
                      SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
}

// A preset only fills in the fields; nothing is stored before _save. The object names given here
// are the keys by which DraftServer::of, _test and _save find the widgets, so renaming one means
// changing it there as well.
void CustomMcpPage::_showAddCustomMcpDialog(const std::optional<QJsonObject> &preset)
{
    // Without a preset this is an empty object, so each lookup below falls back to its default and
    // needs no test for a preset.
    const QJsonObject from = preset.value_or(QJsonObject{});
    QVBoxLayout *rows = nullptr;
    auto *dialog = modal(this, u"addServerDialog"_s, u"Add Custom MCP Server"_s, 500, &rows);
    dialog->resize(540, 640);
    rows->addWidget(label(u"Add Custom MCP Server"_s, u"heading-sm text-primary"_s));

    // Adds a caption and its field in one step. It returns the field for callers that connect to
    // it; the server name is read later by object name alone.
    const auto field = [rows](const QString &caption, const QString &name, const QString &text,
                              const QString &hint) {
        rows->addWidget(label(caption, u"body-sm-medium text-primary"_s));
        auto *edit = new QLineEdit(text);
        edit->setObjectName(name);
        edit->setPlaceholderText(hint);
        rows->addWidget(edit);
        return edit;
    };
    field(u"Server Name *"_s, u"serverName"_s, from.value(u"name"_s).toString(),
          u"e.g. Notion Marketing DB, GitHub Tools"_s);
    auto *url = field(u"Server URL *"_s, u"serverUrl"_s, from.value(u"default_url"_s).toString(),
                      u"https://mcp.your-domain.com/mcp"_s);

    auto *pickers = new QHBoxLayout;
    auto *transportColumn = new QVBoxLayout;
    transportColumn->addWidget(label(u"Transport"_s, u"body-sm-medium text-primary"_s));
    auto *transport = choice(u"transport"_s, transports, from.value(u"transport"_s).toString(u"streamable_http"_s));
    transportColumn->addWidget(transport);
    pickers->addLayout(transportColumn, 1);
    auto *authColumn = new QVBoxLayout;
    authColumn->addWidget(label(u"Authentication"_s, u"body-sm-medium text-primary"_s));
    auto *auth = choice(u"authType"_s, authKinds, from.value(u"auth_type"_s).toString(u"none"_s));
    authColumn->addWidget(auth);
    pickers->addLayout(authColumn, 1);
    rows->addLayout(pickers);

    auto *nameCaption = label(QString(), u"body-sm-medium text-primary"_s);
    rows->addWidget(nameCaption);
    // Stays hidden for bearer, but its text is still sent then: DraftServer reads it for each kind
    // except "none".
    auto *headerName = new QLineEdit(from.value(u"auth_header_name"_s).toString(u"Authorization"_s));
    headerName->setObjectName(u"authHeaderName"_s);
    rows->addWidget(headerName);
    auto *tokenCaption = label(u"Secret API Key / Token"_s, u"body-sm-medium text-primary"_s);
    rows->addWidget(tokenCaption);
    auto *tokenRow = new QWidget;
    style::addClass(tokenRow, u"transparent"_s);
    auto *tokenLine = new QHBoxLayout(tokenRow);
    tokenLine->setContentsMargins(0, 0, 0, 0);
    auto *token = new QLineEdit;
    token->setObjectName(u"authToken"_s);
    token->setEchoMode(QLineEdit::Password);
    token->setPlaceholderText(from.value(u"token_hint"_s).toString(u"Paste secret token here"_s));
    tokenLine->addWidget(token, 1);
    auto *reveal = iconButton(AppIcon::visibilityOff, u"Show token"_s, u"tokenReveal"_s, this);
    // Whether the token was masked is read before the switch, so echo mode and icon change
    // together. The token field is the context, so the connection ends with it.
    connect(reveal, &QToolButton::clicked, token, [this, token, reveal] {
        const bool hidden = token->echoMode() == QLineEdit::Password;
        token->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setIcon(icons::icon(hidden ? AppIcon::visibility : AppIcon::visibilityOff,
                                    AppThemeContext::colors(this).textSecondary, 20));
    });
    tokenLine->addWidget(reveal);
    rows->addWidget(tokenRow);
    // Shows just the fields the chosen kind needs: none of them for "none", the token alone for
    // "bearer", and a name with the token for "api_key" and "query_param". Hidden fields keep
    // their text, so switching back brings it up again.
    const auto showAuth = [auth, nameCaption, headerName, tokenCaption, tokenRow] {
        const auto kind = auth->currentData().toString();
        const bool named = kind == u"api_key"_s || kind == u"query_param"_s;
        nameCaption->setText(kind == u"query_param"_s ? u"Query Parameter Name"_s : u"Header Name"_s);
        headerName->setPlaceholderText(kind == u"query_param"_s ? u"key"_s : u"X-API-Key or apikey"_s);
        nameCaption->setVisible(named);
        headerName->setVisible(named);
        tokenCaption->setVisible(kind != u"none"_s);
        tokenRow->setVisible(kind != u"none"_s);
    };
    // Called once by hand, because the preset's kind was selected before the signal was connected.
    showAuth();
    connect(auth, &QComboBox::currentIndexChanged, dialog, showAuth);

    rows->addWidget(label(u"Description (optional)"_s, u"body-sm-medium text-primary"_s));
    auto *description = new QPlainTextEdit(from.value(u"description"_s).toString());
    description->setObjectName(u"serverDescription"_s);
    description->setPlaceholderText(u"Notes or purpose for this server"_s);
    description->setMaximumHeight(60);
    rows->addWidget(description);

    auto *result = label(QString(), u"body-sm"_s);
    result->setObjectName(u"testResult"_s);
    // Takes up no room until _test has something to report.
    result->setVisible(false);
    rows->addWidget(result);
    auto *test = button(u"Test Connection & Discover Tools"_s, u"testConnection"_s);
    test->setIcon(icons::icon(AppIcon::sparkles, AppThemeContext::colors(this).textSecondary, 16));
    // The "testing" property keeps typing in the URL field from enabling the button during a
    // running test. It is not set before the first test, and an unset property reads as false.
    const auto testable = [test, url] { test->setEnabled(test->property("testing").toBool() == false &&
                                                         !url->text().trimmed().isEmpty()); };
    // A preset with an address makes the button usable at once; without one it waits for the first
    // text.
    testable();
    connect(url, &QLineEdit::textChanged, test, testable);
    connect(test, &QPushButton::clicked, this,
            [this, dialog] { detached_task::runDetached(_test(dialog), u"CustomMcpPage.test"_s); });
    rows->addWidget(test);
    auto *help = button(u"Need help? View step-by-step MCP guide"_s, u"dialogDocs"_s, u"ghost"_s);
    connect(help, &QPushButton::clicked, this, &CustomMcpPage::_openDocs);
    rows->addWidget(help, 0, Qt::AlignLeft);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = button(u"Cancel"_s, u"cancel"_s);
    auto *save = button(u"Save MCP Server"_s, u"save"_s, u"primary"_s);
    actions->addWidget(cancel);
    actions->addWidget(save);
    rows->addLayout(actions);
    rows->addStretch(1);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The click does not close the dialog. _save does so after the backend accepted the server, so
    // a failure leaves the input in place.
    connect(save, &QPushButton::clicked, this,
            [this, dialog] { detached_task::runDetached(_save(dialog), u"CustomMcpPage.save"_s); });
    in_window_dialog::open(dialog);
}

namespace {

// What the add dialog holds, trimmed. With no authentication no token and no header name go out.
struct DraftServer {
    // The transport and authType hold the backend values, not the texts of the pickers.
    QString name, url, description, transport, authType, headerName, token;

    // Takes a copy of the fields, so typing during a request does not change what was sent. The
    // lookups are used without a null test, so the dialog must be the one _showAddCustomMcpDialog
    // builds.
    static DraftServer of(const QDialog *dialog)
    {
        DraftServer draft;
        draft.name = dialog->findChild<QLineEdit *>(u"serverName"_s)->text().trimmed();
        draft.url = dialog->findChild<QLineEdit *>(u"serverUrl"_s)->text().trimmed();
        draft.description = dialog->findChild<QPlainTextEdit *>(u"serverDescription"_s)->toPlainText().trimmed();
        draft.transport = dialog->findChild<QComboBox *>(u"transport"_s)->currentData().toString();
        draft.authType = dialog->findChild<QComboBox *>(u"authType"_s)->currentData().toString();
        // A token typed before the kind was switched to "none" is still in its hidden field; this
        // test keeps it out of the draft.
        if (draft.authType != u"none"_s) {
            draft.headerName = dialog->findChild<QLineEdit *>(u"authHeaderName"_s)->text().trimmed();
            draft.token = dialog->findChild<QLineEdit *>(u"authToken"_s)->text().trimmed();
        }
        return draft;
    }
};

} // namespace

// Tries the typed values without storing them. After the wait it works on the dialog alone, so it
// watches the dialog and not the page.
QCoro::Task<> CustomMcpPage::_test(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return;
    const auto draft = DraftServer::of(dialog);
    QPointer<QPushButton> test = dialog->findChild<QPushButton *>(u"testConnection"_s);
    QPointer<QLabel> result = dialog->findChild<QLabel *>(u"testResult"_s);
    // Set before the wait, because the URL field's handler reads it whenever the text changes.
    test->setProperty("testing", true);
    test->setEnabled(false);
    test->setText(u"Testing Connection..."_s);
    QJsonObject answer;
    try {
        answer = co_await ApiService::testCustomMcpDraft(draft.headerName, draft.token, draft.authType, draft.url,
                                                         draft.transport);
    } catch (...) {
        // A thrown error is put into the form of a backend answer, so the code below has one path
        // for both kinds of failure.
        answer = QJsonObject{{u"status"_s, u"error"_s}, {u"error"_s, errorText(std::current_exception())}};
    }
    // Closing the dialog during the test drops the answer.
    if (!dialog || !test || !result)
        co_return;
    test->setProperty("testing", false);
    test->setText(u"Test Connection & Discover Tools"_s);
    // The address may have been edited or emptied during the test, so the current text decides and
    // not the draft.
    test->setEnabled(!dialog->findChild<QLineEdit *>(u"serverUrl"_s)->text().trimmed().isEmpty());
    const bool connected = answer.value(u"status"_s).toString() == u"connected"_s;
    if (connected)
        result->setText(u"✓ Connected! Discovered %1 tools (⚡ %2ms)"_s.arg(
            countOf(answer.value(u"tools_count"_s)), answer.value(u"latency_ms"_s).toVariant().toString()));
    else
        result->setText(u"✕ Test failed: "_s + answer.value(u"error"_s).toString(u"Unknown error"_s));
    style::addClass(result, u"tone-text"_s);
    style::setTone(result, connected ? green : red);
    result->setVisible(true);
}

// Stores the draft, closes the dialog and reloads the list. No earlier test of the connection is
// required.
QCoro::Task<> CustomMcpPage::_save(QPointer<QDialog> dialog)
{
    QPointer<CustomMcpPage> self = this;
    if (!dialog)
        co_return;
    const auto draft = DraftServer::of(dialog);
    // The draft is trimmed, so a name of spaces alone counts as empty. These are the two fields
    // marked with a star; the rest may be blank.
    if (draft.name.isEmpty() || draft.url.isEmpty()) {
        showVSnackBar(dialog, u"Please provide Server Name and URL"_s,
                      SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    QPointer<QPushButton> save = dialog->findChild<QPushButton *>(u"save"_s);
    QPointer<QPushButton> cancel = dialog->findChild<QPushButton *>(u"cancel"_s);
    // Both buttons are locked while the request runs, so a second click cannot create the server
    // twice and Cancel cannot suggest that the request was stopped.
    save->setEnabled(false);
    cancel->setEnabled(false);
    save->setText(u"Saving..."_s);
    bool saved = false;
    QString failure;
    try {
        co_await ApiService::createCustomMcpServer(draft.headerName, draft.token, draft.authType, draft.description,
                                                   draft.name, draft.url, draft.transport);
        saved = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Only the page is required here. When the dialog is gone but the server was saved, the
    // message and the reload are still wanted.
    if (!self)
        co_return;
    if (!saved) {
        // Gives the buttons back for another attempt with the same input.
        if (save && cancel) {
            save->setEnabled(true);
            cancel->setEnabled(true);
            save->setText(u"Save MCP Server"_s);
        }
        // The message belongs on the dialog as long as it exists, otherwise on the page. The cast
        // gives both branches one pointer type.
        showVSnackBar(dialog ? static_cast<QWidget *>(dialog) : this, u"Save error: "_s + failure,
                      SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    // Closed before the reload, so the user does not wait in the dialog for the list.
    if (dialog)
        dialog->accept();
    showVSnackBar(this, u"Custom MCP \"%1\" saved successfully!"_s.arg(draft.name),
                  SnackBarOptions{}.withIsSuccess(true).withDurationMs(snackMs));
    co_await _load();
}

// Lists the tools stored in the record and sends no request; fresh ones come from a sync, which
// replaces the record.
void CustomMcpPage::_showDiscoveredToolsDialog(const QJsonObject &server)
{
    const auto tools = toolsOf(server);
    QVBoxLayout *rows = nullptr;
    auto *dialog = modal(this, u"toolsDialog"_s, u"Discovered Tools"_s, 520, &rows);
    // Takes 80 percent of the window's height but at most 640: a window of 700 gives 560, one of
    // 900 would give 720 and is held at 640.
    if (auto *host = window())
        dialog->resize(560, std::min(640, int(host->height() * 0.8)));
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->addWidget(label(u"Discovered Tools in "_s + nameOf(server), u"heading-sm text-primary"_s));
    auto *count = label(u"%1 capabilities discovered and ready for AI agents to call"_s.arg(tools.size()),
                        u"caption text-secondary"_s);
    count->setObjectName(u"toolCount"_s);
    titles->addWidget(count);
    top->addLayout(titles, 1);
    auto *close = iconButton(AppIcon::close, u"Close"_s, u"close"_s, this);
    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    top->addWidget(close, 0, Qt::AlignTop);
    rows->addLayout(top);
    if (tools.isEmpty()) {
        auto *none = label(u"No tools discovered yet. Try clicking \"Sync & Test\" on the server card."_s,
                           u"body-sm text-secondary"_s);
        none->setObjectName(u"noTools"_s);
        none->setAlignment(Qt::AlignCenter);
        // Together with the stretch at the end this centres the message vertically.
        rows->addStretch(1);
        rows->addWidget(none);
    }
    rows->setSpacing(10);
    for (const auto &tool : tools) {
        // The fallback name is also what Try hands to the sandbox, which then has to cope with a
        // tool its list does not contain.
        const auto name = tool.value(u"name"_s).toString(u"unnamed"_s);
        auto *frame = new QFrame;
        frame->setObjectName(u"toolCard"_s);
        style::addClass(frame, u"card"_s);
        auto *card = new QVBoxLayout(frame);
        auto *head = new QHBoxLayout;
        auto *title = label(u"⚡ "_s + name, u"body-sm-medium text-primary"_s);
        title->setObjectName(u"toolName"_s);
        title->setStyleSheet(u"QLabel { font-family: monospace; font-weight: 700; }"_s);
        head->addWidget(title, 1);
        auto *tryIt = button(u"Try"_s, u"tryTool"_s);
        // Closes this dialog before opening the sandbox, so the two do not lie on top of each
        // other. Record and name are copies, because the loop variables are gone by the time of
        // the click.
        connect(tryIt, &QPushButton::clicked, this, [this, dialog, server, name] {
            dialog->accept();
            _showToolSandboxDialog(server, name);
        });
        head->addWidget(tryIt);
        card->addLayout(head);
        const auto about = tool.value(u"description"_s).toString();
        if (!about.isEmpty())
            card->addWidget(label(about, u"caption text-secondary"_s));
        // A missing step in the path gives an empty object, so a tool without a schema simply has
        // no chips. Only the names are shown, in the sorted order of a JSON object: "query" and
        // "limit" appear as limit, query.
        const auto properties = tool.value(u"inputSchema"_s).toObject().value(u"properties"_s).toObject();
        if (!properties.isEmpty()) {
            auto *chips = new FlowLayout;
            for (const auto &key : properties.keys()) {
                auto *chip = tinted(key, u"text2"_s);
                chip->setObjectName(u"propertyChip"_s);
                chips->addWidget(chip);
            }
            card->addLayout(chips);
        }
        rows->addWidget(frame);
    }
    rows->addStretch(1);
    in_window_dialog::open(dialog);
}

// Comes in two forms: a picker when tools are known, a free name field when none are. _execute
// tells them apart by looking for the picker. An empty initialTool means that the first known tool
// is chosen.
void CustomMcpPage::_showToolSandboxDialog(const QJsonObject &server, const QString &initialTool)
{
    const auto tools = toolsOf(server);
    QVBoxLayout *rows = nullptr;
    auto *dialog = modal(this, u"sandboxDialog"_s, u"Tool Sandbox"_s, 520, &rows);
    dialog->resize(560, 560);
    rows->addWidget(label(u"▶ Tool Sandbox: "_s + nameOf(server), u"heading-sm text-primary"_s));
    rows->addWidget(label(u"Test tool execution on this MCP server directly from VantrelAI."_s,
                          u"body-sm text-secondary"_s));
    QString selected = initialTool;
    if (selected.isEmpty() && !tools.isEmpty())
        selected = tools.first().value(u"name"_s).toString();
    // Created here though it is placed last, because the name field's handler below needs it.
    auto *execute = button(u"Execute Tool"_s, u"executeTool"_s, u"primary"_s);
    if (!tools.isEmpty()) {
        rows->addWidget(label(u"Select Tool to Test"_s, u"body-sm-medium text-primary"_s));
        auto *picker = new QComboBox;
        picker->setObjectName(u"toolPicker"_s);
        picker->setStyleSheet(u"QComboBox { font-family: monospace; }"_s);
        for (const auto &tool : tools) {
            const auto name = tool.value(u"name"_s).toString();
            // The name is both text and data: findData and _execute work with the data.
            picker->addItem(name, name);
        }
        const int at = picker->findData(selected);
        if (at >= 0) {
            picker->setCurrentIndex(at);
        } else {
            // A tool the list does not name ("unnamed") stays the choice until another is picked.
            picker->insertItem(0, selected, selected);
            picker->setCurrentIndex(0);
        }
        rows->addWidget(picker);
    } else {
        rows->addWidget(label(u"Tool Name"_s, u"body-sm-medium text-primary"_s));
        auto *name = new QLineEdit(selected);
        name->setObjectName(u"toolName"_s);
        // Follows the same idea as the connection test: the "running" property stops typing from
        // enabling the button while a tool runs.
        connect(name, &QLineEdit::textChanged, execute, [execute](const QString &text) {
            execute->setEnabled(!execute->property("running").toBool() && !text.isEmpty());
        });
        rows->addWidget(name);
    }
    rows->addWidget(label(u"Arguments (JSON):"_s, u"body-sm-medium text-primary"_s));
    auto *arguments = new QPlainTextEdit(defaultArguments);
    arguments->setObjectName(u"arguments"_s);
    arguments->setPlaceholderText(u"{\n  \"param\": \"value\"\n}"_s);
    arguments->setStyleSheet(u"QPlainTextEdit { font-family: monospace; }"_s);
    // Five lines of text plus 16 pixels: a line spacing of 16 gives 96.
    arguments->setFixedHeight(arguments->fontMetrics().lineSpacing() * 5 + 16);
    rows->addWidget(arguments);
    auto *resultCaption = label(u"Result:"_s, u"body-sm-medium text-primary"_s);
    resultCaption->setObjectName(u"resultCaption"_s);
    resultCaption->setVisible(false);
    rows->addWidget(resultCaption);
    auto *result = label(QString(), u"body-sm text-primary"_s);
    result->setObjectName(u"result"_s);
    // Lets the user select and copy the answer.
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->setVisible(false);
    rows->addWidget(result);
    rows->addStretch(1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *close = button(u"Close"_s, u"close"_s);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    actions->addWidget(close);
    // Sets the starting state for both forms: without a known tool the button stays off until a
    // name is typed.
    execute->setEnabled(!selected.isEmpty());
    const auto serverId = idOf(server);
    connect(execute, &QPushButton::clicked, this, [this, dialog, serverId] {
        detached_task::runDetached(_execute(dialog, serverId), u"CustomMcpPage.execute"_s);
    });
    actions->addWidget(execute);
    rows->addLayout(actions);
    in_window_dialog::open(dialog);
}

// Runs the tool and writes the outcome into the dialog, be it an answer, a failed request or
// arguments that do not parse. After the wait it uses the dialog alone.
QCoro::Task<> CustomMcpPage::_execute(QPointer<QDialog> dialog, QString serverId)
{
    if (!dialog)
        co_return;
    QString tool;
    // The name field exists only in a dialog without a picker, so the fallback lookup finds it
    // whenever the picker is absent.
    if (auto *picker = dialog->findChild<QComboBox *>(u"toolPicker"_s))
        tool = picker->currentData().toString();
    else
        tool = dialog->findChild<QLineEdit *>(u"toolName"_s)->text();
    if (tool.isEmpty())
        co_return;
    QPointer<QPushButton> execute = dialog->findChild<QPushButton *>(u"executeTool"_s);
    // Has to be set before the wait, as the name field's handler checks it at each change of the
    // text.
    execute->setProperty("running", true);
    execute->setEnabled(false);
    execute->setText(u"Running..."_s);
    const QString text = dialog->findChild<QPlainTextEdit *>(u"arguments"_s)->toPlainText();
    QJsonObject answer;
    try {
        // Parsed inside the try: faulty arguments throw before the call is made, so nothing is
        // sent and the reason shows up as the result.
        const QJsonObject arguments = argumentsOf(text);
        answer = co_await ApiService::callCustomMcpTool(serverId, arguments, tool);
    } catch (...) {
        // Has the two members the code below reads or shows, so a local failure looks like a
        // failed call.
        answer = QJsonObject{{u"success"_s, false}, {u"error"_s, errorText(std::current_exception())}};
    }
    // The dialog may have been closed meanwhile: its answer is dropped then.
    if (!dialog || !execute)
        co_return;
    execute->setProperty("running", false);
    execute->setText(u"Execute Tool"_s);
    execute->setEnabled(true);
    // Only a JSON true counts as a success; an answer without the member gets the red tone.
    const bool success = answer.value(u"success"_s).isBool() && answer.value(u"success"_s).toBool();
    auto *result = dialog->findChild<QLabel *>(u"result"_s);
    // Shows the whole answer on one line with sorted members, for instance
    // {"error":"...","success":false}, so additional members sent by the backend are visible as
    // well.
    result->setText(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
    style::addClass(result, u"tone-edge custom-mcp-result"_s);
    style::setTone(result, success ? green : red);
    result->setProperty("success", success);
    result->setVisible(true);
    // Hidden until the first answer; it then stays, and later runs replace only the text below it.
    dialog->findChild<QLabel *>(u"resultCaption"_s)->setVisible(true);
}
