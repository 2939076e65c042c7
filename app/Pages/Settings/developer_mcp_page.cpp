/*
 * Shows the user's developer applications as cards and lets them create, switch on or off and
 * revoke them. The page keeps the fetched list and a loading flag, and _render rebuilds the
 * scrolling body from these two. Button handlers start coroutines through runDetached. After a
 * successful change the coroutines fetch the whole list again instead of editing a card in place.
 * Each coroutine holds a QPointer to the page and tests it after a wait before touching the page,
 * because the page can be destroyed meanwhile. A new key travels from the create response straight
 * into a dialog of its own and is not kept in the page's members.
 */
#include "Pages/Settings/developer_mcp_page.h"

#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Serves twice: as the limit printed on a card whose data has none, and as the preselected entry
// in the create dialog. It must therefore be one of creditLimits().
constexpr int defaultCreditLimit = 100;
// Sixty seconds. The message shown after copying says "in a minute", so the two have to change
// together.
constexpr int secretClipboardMs = 60'000;
constexpr int snackMs = 4000;

// Plain text is forced because names and descriptions from the backend pass through here. With
// Qt's automatic detection, a name containing markup would be rendered instead of shown as typed.
QLabel *label(const QString &text, const QString &classes, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    style::setClass(l, classes);
    return l;
}

// The one argument fills both %1 places, so text and border share a colour. It goes into the style
// sheet as it stands and must be a colour that style sheets understand.
QLabel *tinted(const QString &text, const QString &colour)
{
    auto *chip = new QLabel(text);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(u"QLabel { color: %1; border: 1px solid %1; border-radius: 8px; padding: 2px 8px; }"_s
                            .arg(colour));
    return chip;
}

// The context widget only supplies the theme colours and does not become the parent. The button
// gets its parent when the layout it is added to belongs to a widget.
QToolButton *iconButton(AppIcon icon, const QString &tip, const QString &name, QWidget *context)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(icons::icon(icon, AppThemeContext::colors(context).textSecondary, 20));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"transparent"_s);
    return button;
}

// A secret on the clipboard: marked so that clipboard managers keep no history of it, and
// taken off again after a minute unless something else was copied meanwhile.
void copySecret(const QString &secret)
{
    auto *data = new QMimeData;
    data->setText(secret);
    data->setData(u"x-kde-passwordManagerHint"_s, "secret");
    data->setData(u"ExcludeClipboardContentFromMonitorProcessing"_s, "1");
    QGuiApplication::clipboard()->setMimeData(data);
    // The timer's context is qApp and not the page or the dialog, so the clipboard is still
    // cleared after both have been closed. The lambda keeps its own copy of the secret for the
    // comparison.
    QTimer::singleShot(secretClipboardMs, qApp, [secret] {
        if (QGuiApplication::clipboard()->text() == secret)
            QGuiApplication::clipboard()->clear();
    });
}

// One trailing slash is dropped so that the path does not begin with two. The key is
// percent-encoded because characters such as + or & would change the meaning of the query: "a+b"
// becomes "a%2Bb". The encoded result is plain ASCII, which makes fromLatin1 sufficient.
QString mcpAddressOf(const QString &key)
{
    auto base = ApiConfig::baseUrl();
    if (base.endsWith(u'/'))
        base.chop(1);
    return base + u"/mcp?key="_s + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

} // namespace

// Builds the parts that stay: the top bar and the scroll area around _body. No request starts
// here; the first one waits for showEvent, and the final _render only gives the page something to
// show until then.
DeveloperMcpPage::DeveloperMcpPage(QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _loadWhenShown(loadWhenShown)
{
    setObjectName(u"DeveloperMcpPage"_s);
    style::addClass(this, u"page"_s);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto *back = iconButton(AppIcon::chevronLeft, u"Back"_s, u"back"_s, this);
    connect(back, &QToolButton::clicked, this, [this] {
        if (auto *navigator = PageNavigator::of(this))
            navigator->pop();
    });
    bar->addWidget(back);
    bar->addWidget(label(u"Developer & AI Agents (MCP)"_s, u"title-md text-primary"_s), 1);
    auto *refresh = iconButton(AppIcon::refresh, u"Refresh"_s, u"refresh"_s, this);
    connect(refresh, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_loadApps(), u"DeveloperMcpPage.load"_s); });
    bar->addWidget(refresh);
    outer->addLayout(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    style::addClass(content, u"transparent"_s);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 12, 20, 20);
    _body->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    _render();
}

// The order matters, since scopesToSend matches check marks to scopes by position. The id is also
// part of the check box's object name in the create dialog, and the last value says whether the
// box starts ticked.
const QList<DeveloperMcpPage::Scope> &DeveloperMcpPage::offeredScopes()
{
    static const QList<Scope> scopes = {
        {u"read:workspace"_s, u"Inspect brand kits, past scripts, and knowledge base documents only."_s, true},
        {u"write:drafts"_s, u"Create and edit drafts in Vantrel AI, cannot publish live."_s, true},
        {u"publish:social"_s, u"Allowed to push live content to connected social accounts."_s, false},
        {u"media:render"_s, u"Trigger compute-heavy AI jobs (avatars, dubbing, video repurposing)."_s, false},
        {u"finance:deals"_s, u"View and manage sponsorship contracts and payout pipelines."_s, false},
        {u"generate"_s, u"Run the generating tools (scripts, ideas, titles, hashtags)."_s, true},
    };
    return scopes;
}

// The create dialog looks up defaultCreditLimit here to preselect it; 100 is found at index 2.
// Without that value indexOf would give -1 and the box would open with nothing selected.
const QList<int> &DeveloperMcpPage::creditLimits()
{
    static const QList<int> limits = {25, 50, 100, 250, 500, 1000};
    return limits;
}

// The tests look for substrings and the first match wins, so their order decides mixed names:
// "read:finance" would get the colour for reading, not the one for finance. Of the offered scopes,
// "write:drafts" and "generate" match nothing and take the last colour.
QString DeveloperMcpPage::scopeColour(const QString &scope)
{
    if (scope.contains(u"read"_s))
        return u"#06B6D4"_s;
    if (scope.contains(u"deal"_s) || scope.contains(u"finance"_s))
        return u"#F59E0B"_s;
    if (scope.contains(u"render"_s) || scope.contains(u"media"_s))
        return u"#8B5CF6"_s;
    if (scope.contains(u"publish"_s))
        return u"#10B981"_s;
    return u"#6366F1"_s;
}

// Takes one flag per offered scope, in the same order. {true, false, true} gives "read:workspace"
// and "publish:social". The loop ends with the shorter list, so missing flags count as unticked
// and surplus ones are ignored.
QStringList DeveloperMcpPage::scopesToSend(const QList<bool> &checked)
{
    QStringList scopes;
    const auto &offered = offeredScopes();
    for (qsizetype i = 0; i < offered.size() && i < checked.size(); ++i) {
        if (checked.at(i))
            scopes << offered.at(i).id;
    }
    return scopes;
}

// Qt sends a show event each time the page reappears, and _started limits the automatic load to
// the first. With loadWhenShown off nothing is fetched here, and the list can be supplied through
// showLoaded.
void DeveloperMcpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_loadApps(), u"DeveloperMcpPage.load"_s);
}

// Clears the loading flag before drawing, as _render would otherwise stop at the waiting text and
// leave the new list unseen.
void DeveloperMcpPage::showLoaded(QList<QJsonObject> apps)
{
    _apps = std::move(apps);
    _loading = false;
    _render();
}

// Draws twice: first the waiting text, then, through showLoaded, the result. The old cards are
// gone from the first draw on, so callers must not rely on widgets of a card once this has
// started.
QCoro::Task<> DeveloperMcpPage::_loadApps()
{
    QPointer<DeveloperMcpPage> self = this;
    _loading = true;
    _render();
    auto apps = co_await ApiService::getDeveloperApps();
    if (!self)
        co_return;
    showLoaded(std::move(apps));
}

// Throws the whole body away and builds it anew from _loading and _apps. While loading, it returns
// after the waiting text, so "Create App" and the cards cannot be used until the list has arrived.
void DeveloperMcpPage::_render()
{
    layout_utils::clearLayout(_body);
    if (_loading) {
        auto *wait = label(u"Loading applications…"_s, u"body-md text-secondary"_s);
        wait->setObjectName(u"loading"_s);
        wait->setAlignment(Qt::AlignCenter);
        _body->addWidget(wait);
        _body->addStretch(1);
        return;
    }
    auto *header = new QFrame;
    style::addClass(header, u"card"_s);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(label(u"Developer Applications"_s, u"heading-sm text-primary"_s));
    headerLayout->addWidget(label(u"Manage secure API keys to control VantrelAI from Claude, Cursor, Antigravity, "
                                  u"Windsurf, or custom scripts."_s,
                                  u"body-sm text-secondary"_s));
    _body->addWidget(header);

    // A widget of its own, so that a rebuild hides the old row at once.
    auto *rowBox = new QWidget;
    style::addClass(rowBox, u"transparent"_s);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    auto *count = label(u"Active Applications (%1)"_s.arg(_apps.size()), u"title-sm text-primary"_s);
    count->setObjectName(u"appCount"_s);
    row->addWidget(count, 1);
    auto *create = new QPushButton(u"Create App"_s);
    create->setObjectName(u"createApp"_s);
    style::addClass(create, u"primary"_s);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showCreateAppDialog(), u"DeveloperMcpPage.create"_s); });
    row->addWidget(create);
    _body->addWidget(rowBox);

    if (_apps.isEmpty()) {
        auto *empty = new QFrame;
        empty->setObjectName(u"emptyState"_s);
        style::addClass(empty, u"card"_s);
        auto *emptyLayout = new QVBoxLayout(empty);
        emptyLayout->addWidget(label(u"No Developer Apps Yet"_s, u"title-sm text-primary"_s));
        emptyLayout->addWidget(label(u"Click \"Create App\" above to generate your secret key and universal MCP "
                                     u"connector URL."_s,
                                     u"body-sm text-secondary"_s));
        _body->addWidget(empty);
    }
    for (const auto &app : _apps)
        _body->addWidget(_buildAppCard(app));
    // The stretch takes up the spare height, which keeps the cards at the top at their natural
    // size.
    _body->addStretch(1);
}

// Reads the application's JSON leniently, so a missing field leads to a default or an omitted
// line. The handlers capture copies of the id and name, because the card does not outlive the next
// _render.
QWidget *DeveloperMcpPage::_buildAppCard(const QJsonObject &app)
{
    // Going through QVariant accepts an id sent as a number or as a string: 42 and "42" both give
    // "42". QJsonValue::toString alone would return an empty string for the number.
    const auto id = app.value(u"id"_s).toVariant().toString();
    const auto name = app.value(u"name"_s).toString(u"Unnamed App"_s);
    // Only a JSON true counts as active; a missing value, null, a number or a string all show the
    // application as off.
    const bool active = app.value(u"is_active"_s).isBool() && app.value(u"is_active"_s).toBool();
    const auto colors = AppThemeContext::colors(this);

    auto *card = new QFrame;
    card->setObjectName(u"appCard"_s);
    style::addClass(card, u"card"_s);
    // The selector names the card itself. QLabel derives from QFrame, so a plain QFrame rule would
    // also draw this border around the labels inside the card.
    card->setStyleSheet(u"QFrame#appCard { border: 1px solid %1; }"_s
                            .arg(active ? u"#6366F1"_s : colors.divider.name()));
    auto *layout = new QVBoxLayout(card);

    auto *top = new QHBoxLayout;
    auto *status = new QLabel;
    status->setPixmap(icons::icon(active ? AppIcon::checkCircle : AppIcon::infoCircle,
                                  active ? colors.success : colors.textTertiary, 22).pixmap(22, 22));
    top->addWidget(status);
    auto *names = new QVBoxLayout;
    names->addWidget(label(name, u"title-sm text-primary"_s));
    const auto description = app.value(u"description"_s).toString();
    if (!description.isEmpty())
        names->addWidget(label(description, u"body-sm text-secondary"_s));
    top->addLayout(names, 1);
    auto *toggle = new QCheckBox(active ? u"On"_s : u"Off"_s);
    toggle->setObjectName(u"appSwitch"_s);
    toggle->setChecked(active);
    toggle->setCursor(Qt::PointingHandCursor);
    // The switch waits for the backend: it is put back until the list is fetched again.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id, active] {
        // Restoring the old state does not start a second request, because setChecked does not
        // emit clicked.
        toggle->setChecked(active);
        detached_task::runDetached(_toggleApp(id, active), u"DeveloperMcpPage.toggle"_s);
    });
    top->addWidget(toggle);
    auto *revoke = iconButton(AppIcon::trash, u"Revoke App"_s, u"revokeApp"_s, this);
    revoke->setIcon(icons::icon(AppIcon::trash, colors.error, 20));
    connect(revoke, &QToolButton::clicked, this,
            [this, id, name] { detached_task::runDetached(_deleteApp(id, name), u"DeveloperMcpPage.revoke"_s); });
    top->addWidget(revoke);
    layout->addLayout(top);

    auto *badges = new FlowLayout;
    // Both numbers are read as text, so that an absent value can be told from a real 0. With 30
    // used and no limit in the data, the badge reads "30 / 100 credits/day".
    const auto used = app.value(u"credits_used_today"_s).toVariant().toString();
    const auto limit = app.value(u"daily_credit_limit"_s).toVariant().toString();
    auto *usage = tinted(u"%1 / %2 credits/day"_s.arg(used.isEmpty() ? u"0"_s : used,
                                                       limit.isEmpty() ? QString::number(defaultCreditLimit) : limit),
                         u"#6366F1"_s);
    usage->setObjectName(u"usageBadge"_s);
    badges->addWidget(usage);
    if (app.value(u"approval_required"_s).toBool())
        badges->addWidget(tinted(u"Approval Gate Active"_s, u"#F59E0B"_s));
    // The badge depends on the id being a string, so null or a missing field means the application
    // is not tied to one workspace.
    if (app.value(u"locked_workspace_id"_s).isString())
        badges->addWidget(tinted(u"Isolated Workspace"_s, u"#14B8A6"_s));
    layout->addLayout(badges);

    auto *chips = new FlowLayout;
    for (const auto &scope : app.value(u"scopes"_s).toArray())
        chips->addWidget(tinted(scope.toString(), scopeColour(scope.toString())));
    layout->addLayout(chips);

    const auto prefix = app.value(u"api_key_prefix"_s).toString(u"vak_..."_s);
    layout->addWidget(label(u"Prefix: "_s + prefix, u"body-sm text-secondary"_s));
    const auto lastUsed = app.value(u"last_used_at"_s).toString();
    // Keeps the first ten characters, which in an ISO 8601 timestamp are the date without the
    // time.
    layout->addWidget(label(lastUsed.isEmpty() ? u"Never used"_s : u"Last used: "_s + lastUsed.left(10),
                            u"caption text-tertiary"_s));
    return card;
}

// The active argument is the state the card showed, and the request asks for its opposite. On
// failure only a message is needed, since the click handler has already put the switch back. The
// id is taken by value because the coroutine can outlive the card that started it.
QCoro::Task<> DeveloperMcpPage::_toggleApp(QString id, bool active)
{
    QPointer<DeveloperMcpPage> self = this;
    const bool done = co_await ApiService::toggleDeveloperApp(id, !active);
    if (!self)
        co_return;
    if (done) {
        co_await _loadApps();
        co_return;
    }
    showVSnackBar(this, u"Failed to update app status."_s,
                  SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
}

// Asks for confirmation, deletes, then reloads. Each step waits, so the page is tested after each
// one, and declining ends the coroutine without a request. The arguments are copies, as the list
// may be rebuilt while the question is open.
QCoro::Task<> DeveloperMcpPage::_deleteApp(QString id, QString name)
{
    QPointer<DeveloperMcpPage> self = this;
    const QString message = u"Are you sure you want to revoke \"%1\"? Any AI connectors using this key will "
                            u"immediately stop working."_s.arg(name);
    const bool yes = co_await confirmDestructive(this, u"Revoke Application"_s, message, u"Revoke App"_s);
    if (!self || !yes)
        co_return;
    const bool done = co_await ApiService::deleteDeveloperApp(id);
    if (!self)
        co_return;
    if (!done) {
        showVSnackBar(this, u"Failed to revoke the application."_s,
                      SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    co_await _loadApps();
    // The reload is another wait, so the earlier test of self no longer holds and is repeated
    // before the message is shown.
    if (self)
        showVSnackBar(this, u"Application revoked successfully."_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(snackMs));
}

// Fetches the workspaces first, so that the selection box is complete when the dialog opens. The
// coroutine ends once the dialog is open; from then on the dialog owns its widgets, and
// _submitCreate finds them again by object name. Renaming one here means renaming it there.
QCoro::Task<> DeveloperMcpPage::_showCreateAppDialog()
{
    QPointer<DeveloperMcpPage> self = this;
    QList<QJsonObject> workspaces;
    // A failed fetch does not prevent creating an application: the list stays empty and the dialog
    // offers only the entry for all workspaces.
    try {
        workspaces = co_await ApiService::getWorkspaces();
    } catch (...) {
    }
    if (!self)
        co_return;

    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"createAppDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Create Developer App"_s);
    dialog->setModal(true);
    dialog->setMinimumWidth(500);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(label(u"Create Developer App"_s, u"heading-sm text-primary"_s));
    layout->addWidget(label(u"Configure API key access, granular permission scopes, daily credit caps, and "
                            u"human-in-the-loop approval gates."_s,
                            u"body-sm text-secondary"_s));
    auto *name = new QLineEdit(u"AI Agent Connector"_s);
    name->setObjectName(u"appName"_s);
    name->setPlaceholderText(u"e.g. Claude Connector, Script Agent"_s);
    layout->addWidget(label(u"Application Name *"_s, u"body-sm-medium text-primary"_s));
    layout->addWidget(name);
    auto *description = new QPlainTextEdit(u"Access for Claude, Cursor, Antigravity & AI tools"_s);
    description->setObjectName(u"appDescription"_s);
    description->setPlaceholderText(u"Autonomous workflow or agent notes"_s);
    description->setMaximumHeight(64);
    layout->addWidget(label(u"Description (optional)"_s, u"body-sm-medium text-primary"_s));
    layout->addWidget(description);

    layout->addWidget(label(u"Permission Scopes (Least Privilege):"_s, u"body-sm-medium text-primary"_s));

    for (const auto &scope : offeredScopes()) {
        auto *box = new QCheckBox(scope.id);
        box->setObjectName(u"scope:"_s + scope.id);
        box->setChecked(scope.checked);
        layout->addWidget(box);
        layout->addWidget(label(scope.description, u"caption text-secondary"_s));

    }
    auto *approval = new QCheckBox(u"Approval Gate (Human-in-the-Loop)"_s);
    approval->setObjectName(u"approvalGate"_s);
    layout->addWidget(approval);
    layout->addWidget(label(u"All content generated via MCP must be marked \"awaiting_approval\", requiring a "
                            u"creator to tap \"Approve\" before going live."_s,
                            u"caption text-secondary"_s));

    layout->addWidget(label(u"Daily Credit Spend Cap:"_s, u"body-sm-medium text-primary"_s));
    layout->addWidget(label(u"Prevents runaway loops in autonomous agents"_s, u"caption text-secondary"_s));
    auto *limit = new QComboBox;
    limit->setObjectName(u"creditLimit"_s);
    // The number is stored as item data beside the visible text, so _submitCreate reads 250
    // directly and does not have to parse "250 credits/day".
    for (const int value : creditLimits())
        limit->addItem(u"%1 credits/day"_s.arg(value), value);
    limit->setCurrentIndex(int(creditLimits().indexOf(defaultCreditLimit)));
    layout->addWidget(limit);

    layout->addWidget(label(u"Workspace Isolation (Restrict API Key):"_s, u"body-sm-medium text-primary"_s));
    layout->addWidget(label(u"Restrict key to a single workspace so external agents cannot access other brand data."_s,
                            u"caption text-secondary"_s));
    auto *workspace = new QComboBox;
    workspace->setObjectName(u"lockedWorkspace"_s);
    // This entry carries an empty string as its data, which _submitCreate turns into "no lock".
    // The entries below carry a workspace id.
    workspace->addItem(u"All Workspaces (Global Access)"_s, QString());
    for (const auto &entry : workspaces) {
        const auto wsName = entry.value(u"name"_s).toString(u"Workspace"_s);
        const auto brand = entry.value(u"brand_name"_s).toString(u"Default"_s);
        // Passing both values in one arg call fills the places together. With two chained calls, a
        // workspace name containing "%2" would be replaced by the brand.
        workspace->addItem(u"%1 (%2)"_s.arg(wsName, brand), entry.value(u"id"_s).toVariant().toString());
    }
    layout->addWidget(workspace);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancel"_s);
    auto *submit = new QPushButton(u"Create & Get Connectors"_s);
    submit->setObjectName(u"submit"_s);
    style::addClass(submit, u"primary"_s);
    actions->addWidget(cancel);
    actions->addWidget(submit);
    layout->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    connect(submit, &QPushButton::clicked, dialog, [this, dialog] {
        detached_task::runDetached(_submitCreate(dialog), u"DeveloperMcpPage.submit"_s);
    });
    // open() returns at once and blocks only the parent window, so no nested event loop runs
    // inside the coroutine. WA_DeleteOnClose frees the dialog when it is accepted or rejected.
    dialog->open();
}

// Reads all the input before the first wait, while the dialog is certain to exist, then sends it.
// Failure leaves the dialog open with its entries for another try; success closes it, shows the
// key and reloads the list.
QCoro::Task<> DeveloperMcpPage::_submitCreate(QPointer<QDialog> dialog)
{
    QPointer<DeveloperMcpPage> self = this;
    if (!dialog)
        co_return;
    const QString name = dialog->findChild<QLineEdit *>(u"appName"_s)->text().trimmed();
    // A name of nothing but spaces is empty after trimming; the dialog then simply stays open and
    // nothing is sent.
    if (name.isEmpty())
        co_return;
    QList<bool> checked;
    // Walks offeredScopes() in the same order in which scopesToSend reads the flags.
    for (const auto &scope : offeredScopes())
        checked << dialog->findChild<QCheckBox *>(u"scope:"_s + scope.id)->isChecked();
    const QStringList scopes = scopesToSend(checked);
    const QString about = dialog->findChild<QPlainTextEdit *>(u"appDescription"_s)->toPlainText().trimmed();
    const QString lockId = dialog->findChild<QComboBox *>(u"lockedWorkspace"_s)->currentData().toString();
    const std::optional<QString> lock = lockId.isEmpty() ? std::nullopt : std::optional(lockId);
    const bool gate = dialog->findChild<QCheckBox *>(u"approvalGate"_s)->isChecked();
    const int cap = dialog->findChild<QComboBox *>(u"creditLimit"_s)->currentData().toInt();
    // Disabling Cancel does not stop the dialog from being closed with Escape during the request,
    // which deletes its buttons. These pointers then become null, and the code after the wait
    // skips them.
    QPointer<QPushButton> submit = dialog->findChild<QPushButton *>(u"submit"_s);
    QPointer<QPushButton> cancel = dialog->findChild<QPushButton *>(u"cancel"_s);
    // The only guard against a second submission.
    submit->setEnabled(false);
    cancel->setEnabled(false);
    submit->setText(u"Creating…"_s);
    std::optional<QJsonObject> created;
    QString failure;
    try {
        created = co_await ApiService::createDeveloperApp(gate, cap, about, lock, name, scopes);
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!created) {
        if (submit && cancel) {
            submit->setEnabled(true);
            cancel->setEnabled(true);
            submit->setText(u"Create & Get Connectors"_s);
        }
        showVSnackBar(this, u"Error: "_s + failure, SnackBarOptions{}.withIsError(true).withDurationMs(snackMs));
        co_return;
    }
    if (dialog)
        dialog->accept();
    // Comes before the reload, so the key appears without waiting for the list. It is also shown
    // if the create dialog was closed meanwhile, because it needs only the response. The new
    // dialog is a child of the page and not part of _body, so the rebuild leaves it alone.
    _showOneTimeSecret(*created);
    co_await _loadApps();
}

// The response is the source of the full key; the cards show just a prefix. The key lives in this
// dialog's fields and handlers until the dialog closes and deletes itself.
void DeveloperMcpPage::_showOneTimeSecret(const QJsonObject &created)
{
    const auto key = created.value(u"api_key"_s).toString();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"oneTimeKeyDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Your New API Key"_s);
    dialog->setModal(true);
    dialog->setMinimumWidth(480);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(label(u"API key for \"%1\""_s.arg(created.value(u"name"_s).toString()),
                            u"heading-sm text-primary"_s));
    layout->addWidget(label(u"Copy it now: it is shown only this once."_s, u"body-sm text-secondary"_s));

    // Runs twice, immediately, to add a masked field with its two buttons. The buttons' object
    // names derive from the field's: "secretKey" gives "secretKeyReveal" and "secretKeyCopy".
    const auto secretRow = [dialog, layout](const QString &value, const QString &objectName) {
        auto *row = new QHBoxLayout;
        auto *field = new QLineEdit(value);
        field->setObjectName(objectName);
        field->setReadOnly(true);
        // QLineEdit refuses to copy its text in this mode, so until the value is revealed the copy
        // button is the way to take it. That button uses the captured value and works in either
        // mode.
        field->setEchoMode(QLineEdit::Password);
        row->addWidget(field, 1);
        auto *reveal = iconButton(AppIcon::visibility, u"Show"_s, objectName + u"Reveal"_s, dialog);
        QObject::connect(reveal, &QToolButton::clicked, field, [field] {
            field->setEchoMode(field->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        });
        row->addWidget(reveal);
        auto *copy = iconButton(AppIcon::copy, u"Copy"_s, objectName + u"Copy"_s, dialog);
        QObject::connect(copy, &QToolButton::clicked, field, [value, dialog] {
            copySecret(value);
            // The message is attached to the dialog's parent, which is this page, and not to the
            // dialog.
            showVSnackBar(dialog->parentWidget(), u"Copied. The clipboard is cleared in a minute."_s,
                          SnackBarOptions{}.withIsSuccess(true));
        });
        row->addWidget(copy);
        layout->addLayout(row);
    };
    layout->addWidget(label(u"Secret key"_s, u"body-sm-medium text-primary"_s));
    secretRow(key, u"secretKey"_s);
    layout->addWidget(label(u"MCP endpoint (key in the address)"_s, u"body-sm-medium text-primary"_s));
    // The address contains the key, so it gets the same masked row and the same timed clipboard as
    // the key itself.
    secretRow(mcpAddressOf(key), u"mcpAddress"_s);
    layout->addWidget(label(u"Agents that take a header can use the address without the key and send "
                            u"\"Authorization: Bearer <key>\" instead."_s,
                            u"caption text-secondary"_s));
    auto *done = new QPushButton(u"I have saved my key"_s);
    done->setObjectName(u"done"_s);
    style::addClass(done, u"primary"_s);
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(done, 0, Qt::AlignRight);
    dialog->open();
}
