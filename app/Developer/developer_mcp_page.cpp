/*
 * Shows a developer's API-key applications in one tab and, in another, ready-made settings for
 * connecting AI agents with such a key. Application records flow one way: a load fetches them,
 * showLoaded stores them and _render rebuilds the list from them, so the change actions end in a
 * fresh load instead of editing a card in place. The create and policy dialogs are read back by
 * object name, through helpers both share. The agents tab has state of its own, the typed key and
 * the chosen platform, and redraws its details when either changes. Coroutines here keep a guarded
 * pointer to the page and test it after a wait, because the page may be gone by then.
 */
#include "Developer/developer_mcp_page.h"

#include "Components/link_opener.h"
#include "Developer/developer_parts.h"
#include "Routes/page_registry.h"
#include "Services/Api/api_service.h"
#include "Theme/Sheets/feature_rules.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/page_sheet.h"
#include "Theme/style.h"
#include "UI/Feedback/in_window_dialog.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/Layout/clear_layout.h"
#include "UI/Layout/flow_layout.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "UI/Layout/page_frame.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"
#include "animations.h"
#include "build_settings.h"
#include "engine/log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using developer_parts::button;
using developer_parts::errorText;
using developer_parts::iconButton;
using developer_parts::modal;
using developer_parts::scrolling;
using developer_parts::label;
using developer_parts::tinted;

namespace {

// Stands in for a limit the record does not give, and is the choice a new app starts with. It has
// to stay one of creditLimits(): the create dialog looks up its position there, and a missing
// value would give -1 and an empty combo box.
constexpr int defaultCreditLimit = 100;
constexpr int developerSnackMs = 4000;
// Takes the key's place in the generated settings while no key is typed. The code passes a flag to
// mcpAddress along with it and leaves it out of percent-encoding, so that the angle brackets stay
// readable.
const QString keyPlaceholder = u"<YOUR_API_KEY>"_s;
// The connect dialog repeats this text literally in its notes, so a change here has to be made
// there as well.
const QString secretPlaceholder = u"<YOUR_SECRET_KEY>"_s;
const QString keyPrefixPlaceholder = u"vak_..."_s;

// One selectable agent platform as its chip shows it. What the platform's card says is not kept
// here but chosen by position in _renderPlatformDetails.
struct Platform {
    QString label;
    AppIcon icon;
    AccentToken accent;
};

// The row order is a contract: row i belongs to chip i, to selectPlatform(i) and to the case of
// that number in _renderPlatformDetails, with the last row, 6, falling to the default case. A row
// inserted in the middle would show its neighbour's instructions unless the cases move too.
const QList<Platform> &platformTable()
{
    // A local static is built on the first call, so the table does not depend on the order in
    // which other globals are set up.
    static const QList<Platform> table = {
        {u"Claude"_s, AppIcon::forum, AccentToken::deepAmber},
        {u"Cursor"_s, AppIcon::build, AccentToken::blue},
        {u"Antigravity"_s, AppIcon::sparkles, AccentToken::indigo},
        {u"Windsurf"_s, AppIcon::globe, AccentToken::cyan},
        {u"Cline / Roo"_s, AppIcon::settings, AccentToken::emerald},
        {u"OpenAI / Custom GPT"_s, AppIcon::magicWand, AccentToken::purple},
        {u"Python Stdio"_s, AppIcon::diagnostics, AccentToken::pink},
    };
    return table;
}

// Gives back the card and, through `rows`, the layout to fill. The frame has no parent yet: the
// caller has to place it in a layout, which then takes it over. The layout already belongs to the
// frame.
QFrame *namedCard(const QString &name, QVBoxLayout **rows)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    style::addClass(frame, u"card"_s);
    *rows = new QVBoxLayout(frame);
    return frame;
}

// Starts with a copy icon, since most uses copy something; a caller with another purpose clears
// the icon afterwards, as the closing button of the one-time key dialog does.
QPushButton *accentButton(const QString &text, const QString &name, AccentToken accent)
{
    auto *pressed = button(text, name);
    pressed->setIcon(icons::icon(AppIcon::copy, Qt::white, 18));
    style::addClass(pressed, u"tone-fill developer-accent-button"_s);
    style::setTone(pressed, accent);
    return pressed;
}

// Matches on parts of the text, so full ids and short forms get the same colour: "media:render"
// and "render" are both purple. The first match wins, which makes the order count: a scope holding
// both "read" and "deal" would be cyan. "write:drafts" matches nothing and ends at indigo.
AccentToken scopeAccent(const QString &scope)
{
    if (scope.contains(u"read"_s))
        return AccentToken::cyan;
    if (scope.contains(u"deal"_s) || scope.contains(u"finance"_s))
        return AccentToken::amber;
    if (scope.contains(u"render"_s) || scope.contains(u"media"_s))
        return AccentToken::purple;
    if (scope.contains(u"publish"_s))
        return AccentToken::emerald;
    return AccentToken::indigo;
}

// Fills the box with one row for no restriction, then one per workspace, and selects the row whose
// stored id equals `selected`. The stored value, not the visible text, is what policyOf reads
// later.
void fillWorkspaces(QComboBox *box, const QList<QJsonObject> &workspaces, const QString &selected)
{
    // The empty string stored with this row means "no lock"; policyOf turns it into an empty
    // optional.
    box->addItem(u"All Workspaces (Global Access)"_s, QString());
    for (const auto &entry : workspaces) {
        const auto wsName = entry.value(u"name"_s).toString(u"Workspace"_s);
        const auto brand = entry.value(u"brand_name"_s).toString(u"Default"_s);
        // Going through QVariant accepts an id sent as a number or as text: 17 and "17" are both
        // stored as "17", which keeps the comparison with `selected` a plain text one.
        box->addItem(u"%1 (%2)"_s.arg(wsName, brand), entry.value(u"id"_s).toVariant().toString());
    }
    // An app without a lock comes with an empty `selected` and ends on row 0, whether or not the
    // search finds the empty string stored there.
    const int at = box->findData(selected);
    box->setCurrentIndex(at < 0 ? 0 : at);
}


// What the create and policy dialogs both set: the checked scopes, the workspace lock and the
// approval gate.
struct DialogPolicy {
    // Holds at least one entry, because scopesToSend adds the granted scope even when no box is
    // checked. In the next field, an empty optional stands for access to all workspaces.
    QStringList scopes;
    std::optional<QString> lock;
    bool gate = false;
};

// The scope every key holds, said where the others are chosen.
QLabel *grantedScopeNote()
{
    auto *note = label(u"Every key may also run the generating tools (scripts, ideas, titles, hashtags), within "
                       u"its daily credit cap."_s,
                       u"caption text-secondary"_s);
    note->setObjectName(u"grantedScopeNote"_s);
    return note;
}

// Reads the choices back by object name and uses the found widgets without a null check. A dialog
// passed here must therefore contain a "scope:" box for each offered scope, a "lockedWorkspace"
// combo box and an "approvalGate" box; renaming one of them in a dialog breaks this at run time,
// not at compile time.
DialogPolicy policyOf(const QWidget *dialog)
{
    // Collected in the order of offeredScopes(), since scopesToSend pairs the flags with the
    // scopes by position.
    QList<bool> checked;
    for (const auto &scope : DeveloperMcpPage::offeredScopes())
        checked << dialog->findChild<QCheckBox *>(u"scope:"_s + scope.id)->isChecked();
    const QString lockId = dialog->findChild<QComboBox *>(u"lockedWorkspace"_s)->currentData().toString();
    return {DeveloperMcpPage::scopesToSend(checked), lockId.isEmpty() ? std::nullopt : std::optional(lockId),
            dialog->findChild<QCheckBox *>(u"approvalGate"_s)->isChecked()};
}

// While its request runs a dialog's buttons wait, and the submit button says so; a refusal gives
// them back under the submit button's own label.
void setSubmitting(const QPointer<QPushButton> &submit, const QPointer<QPushButton> &cancel, bool running,
                   const QString &label)
{
    // The pointers turn null when the dialog is destroyed while its request runs, and then there
    // is nothing left to restore.
    if (!submit || !cancel)
        return;
    submit->setEnabled(!running);
    cancel->setEnabled(!running);
    submit->setText(label);
}

} // namespace

// Builds the frame, its actions and both tabs, then draws the list once without fetching anything.
// The first fetch is left to showEvent, or to a caller that passes `loadWhenShown` as false and
// supplies the records through showLoaded.
DeveloperMcpPage::DeveloperMcpPage(QWidget *parent, bool loadWhenShown)
    : QWidget(parent)
    , _loadWhenShown(loadWhenShown)
{
    page_sheet::attach(this, feature_rules::settingsPages);
    _frame = new PageFrame(this, u"DeveloperMcpPage"_s,
                           {.title = u"Developer & AI Agents (MCP)"_s, .body = PageFrame::Body::fixed});
    auto *frame = _frame;
    // Retry and Refresh start the same load as the first showing. The load is a coroutine that
    // nobody here awaits, so it is handed to runDetached with a name for the task.
    connect(frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_loadApps(), u"DeveloperMcpPage.load"_s); });
    QVBoxLayout *outer = frame->body();
    auto *custom = frame->addIconAction(AppIcon::build, u"Custom MCP Servers"_s, u"customMcpServers"_s,
                                        ColorRole::textSecondary);
    connect(custom, &QToolButton::clicked, this, &DeveloperMcpPage::_openCustomMcp);
    auto *docs = frame->addIconAction(AppIcon::infoOutline, u"View MCP Documentation"_s, u"viewDocs"_s,
                                      ColorRole::textSecondary);
    connect(docs, &QToolButton::clicked, this, &DeveloperMcpPage::_openDocs);
    auto *refresh = frame->addIconAction(AppIcon::refresh, u"Refresh"_s, u"refresh"_s, ColorRole::textSecondary);
    connect(refresh, &QToolButton::clicked, this,
            [this] { detached_task::runDetached(_loadApps(), u"DeveloperMcpPage.load"_s); });

    const auto colors = AppThemeContext::colors(this);
    // Tab positions have to match the order in which pages are added to the stack below: 0 is the
    // application list, 1 the agents tab.
    _tabs = new QTabBar;
    _tabs->setObjectName(u"tabs"_s);
    _tabs->setDrawBase(false);
    _tabs->setExpanding(false);
    _tabs->addTab(icons::icon(AppIcon::lock, colors.textSecondary, 18), u"Apps & API Keys"_s);
    _tabs->addTab(icons::icon(AppIcon::link, colors.textSecondary, 18), u"Connect AI Agents"_s);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 4, 20, 0);
    tabRow->addWidget(_tabs);
    tabRow->addStretch(1);
    outer->addLayout(tabRow);

    _stack = new QStackedWidget;
    // scrolling() hands back the inner layout through its argument. _render writes into _body, so
    // this has to come before the call at the end of the constructor.
    _stack->addWidget(scrolling(&_body));
    _stack->addWidget(_buildUniversalAgentHubTab());
    outer->addWidget(_stack, 1);
    // The tab index is used directly as the page index, with no mapping between them.
    connect(_tabs, &QTabBar::currentChanged, _stack, &QStackedWidget::setCurrentIndex);
    _render();
}

// Goes through the tab bar and lets its change signal switch the stack. Setting the stack directly
// would leave the wrong tab highlighted.
void DeveloperMcpPage::selectTab(int index)
{
    _tabs->setCurrentIndex(index);
}

// Shared by the toolbar action, the banner, the platform cards and the one-time key dialog. A
// failure is only logged; the user gets no message from here.
void DeveloperMcpPage::_openDocs()
{
    const QString address = developer_parts::docsAddress();
    if (!link_opener::openLink(this, address))
        qCWarning(lcUi).noquote() << "Could not launch documentation URL: the system opened no browser";
}

// The target page is made by its registered name inside a callback, so this code needs neither the
// page's class nor its header.
void DeveloperMcpPage::_openCustomMcp()
{
    animations::navigateTo(this, u"/CustomMcpPage"_s, []() -> QWidget * { return pages::create(u"CustomMcpPage"_s); });
}

// The scopes a user can choose, in display order. Each row gives the id sent to the backend, the
// text for the create dialog, whether a new app starts with it, the short form a record may hold
// instead, and the text for the policy dialog. Reading and drafting start checked, while
// publishing, rendering and finance have to be chosen. The scope that each key gets anyway is not
// listed; scopesToSend adds it.
const QList<DeveloperMcpPage::Scope> &DeveloperMcpPage::offeredScopes()
{
    static const QList<Scope> scopes = {
        {u"read:workspace"_s, u"Inspect brand kits, past scripts, and knowledge base documents only."_s, true,
         u"read"_s, u"Read brand kits & knowledge base only"_s},
        {u"write:drafts"_s, u"Create and edit drafts in Vantrel AI, cannot publish live."_s, true, u"write"_s,
         u"Create and edit studio drafts"_s},
        {u"publish:social"_s, u"Allowed to push live content to connected social accounts."_s, false,
         u"publish"_s, u"Push live content to connected accounts"_s},
        {u"media:render"_s, u"Trigger compute-heavy AI jobs (avatars, dubbing, video repurposing)."_s, false,
         u"render"_s, u"Trigger compute-heavy AI rendering"_s},
        {u"finance:deals"_s, u"View and manage sponsorship contracts and payout pipelines."_s, false,
         u"finance"_s, u"Manage brand sponsorships & contracts"_s},
    };
    return scopes;
}

// The choices of both dialogs. An app may hold a limit that is not among them; the policy dialog
// then selects nothing and keeps the app's own value.
const QList<int> &DeveloperMcpPage::creditLimits()
{
    static const QList<int> limits = {25, 50, 100, 250, 500, 1000};
    return limits;
}

QString DeveloperMcpPage::scopeColour(const QString &scope)
{
    return accentColor(scopeAccent(scope)).name();
}

// Turns check marks into the list to send, pairing them with offeredScopes() by position. With the
// first and third of five set, the result is "read:workspace", "publish:social" and the granted
// scope.
QStringList DeveloperMcpPage::scopesToSend(const QList<bool> &checked)
{
    QStringList scopes;
    const auto &offered = offeredScopes();
    // Both bounds are tested, so a list that is too short leaves the remaining scopes out and
    // surplus flags are ignored.
    for (qsizetype i = 0; i < offered.size() && i < checked.size(); ++i) {
        if (checked.at(i))
            scopes << offered.at(i).id;
    }
    // Added whatever the boxes say, which is why the dialogs show it as a note and not as a
    // choice.
    scopes << QString::fromLatin1(kGrantedScope);
    return scopes;
}

// Tells whether a record holds a scope under its full id or its short form: an app holding "read"
// counts as having "read:workspace". Texts are compared whole, so "write:other" does not count as
// "write:drafts". A record without a scope list grants nothing.
bool DeveloperMcpPage::grants(const QJsonObject &app, const Scope &scope)
{
    const auto held = app.value(u"scopes"_s).toArray();
    for (const auto &entry : held) {
        const auto text = entry.toString();
        // An entry that is not a string reads as empty text. Without the isEmpty test it would
        // match a scope that has no short form.
        if (text == scope.id || (!scope.shortForm.isEmpty() && text == scope.shortForm))
            return true;
    }
    return false;
}

// Loads on the first showing only. Coming back to the page later keeps the list as it was; Refresh
// or a change made here fetches it again.
void DeveloperMcpPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started || !_loadWhenShown)
        return;
    _started = true;
    detached_task::runDetached(_loadApps(), u"DeveloperMcpPage.load"_s);
}

// Takes over a complete list and makes it visible. It is the successful end of _loadApps and also
// the way in for a caller that supplies fixed records.
void DeveloperMcpPage::showLoaded(QList<QJsonObject> apps)
{
    _apps = std::move(apps);
    // Has to be cleared before _render, which would otherwise draw the waiting text in place of
    // the list.
    _loading = false;
    _shownOnce = true;
    _frame->showContent();
    _render();
}

// Fetches the list and ends either in showLoaded or in the frame's error view. The outcome is
// gathered in local variables first, and the page is touched again only after the check that it
// still exists.
QCoro::Task<> DeveloperMcpPage::_loadApps()
{
    QPointer<DeveloperMcpPage> self = this;
    _loading = true;
    // The first read, and one after a failure, waits under the frame; a reload after a change
    // keeps the tabs and says so in the list.
    if (!_shownOnce || _frame->loadState() == PageFrame::LoadState::error)
        _frame->showLoading(u"Loading applications…"_s);
    // Replaces the cards with the waiting text at once, so that a reload shows in the list even
    // when the frame's own loading view is not used.
    _render();
    QList<QJsonObject> apps;
    std::optional<QString> failure;
    try {
        apps = co_await ApiService::getDeveloperApps();
    } catch (...) {
        failure = error_text::sentence(std::current_exception());
    }
    // The page can be closed while the request runs. From here on a member access without this
    // check could reach a destroyed object.
    if (!self)
        co_return;
    // A list that could not be read is no empty list: its reason with a Retry.
    if (failure) {
        // _apps is left alone and still holds the last list that was read; a later successful load
        // replaces it.
        _loading = false;
        _frame->showError(*failure);
        co_return;
    }
    showLoaded(std::move(apps));
}

// Throws the list's widgets away and builds them anew from _loading and _apps. There is no partial
// update, so state kept in a card's widgets does not outlast a call.
void DeveloperMcpPage::_render()
{
    layout_utils::clearLayout(_body);
    if (_loading) {
        auto *wait = label(u"Loading applications…"_s, u"body-md text-secondary"_s);
        wait->setObjectName(u"loading"_s);
        wait->setAlignment(Qt::AlignCenter);
        _body->addWidget(wait);
        _body->addStretch(1);
        // Nothing else is drawn during a load, so the create button and the cards are not on offer
        // until the answer is there.
        return;
    }
    auto *header = new QFrame;
    header->setObjectName(u"headerCard"_s);
    style::addClass(header, u"card"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(14);
    auto *terminal = new IconView(AppIcon::terminal, ColorRole::primary, 32, header);
    terminal->setObjectName(u"headerIcon"_s);
    headerRow->addWidget(terminal, 0, Qt::AlignTop);
    auto *headerLayout = new QVBoxLayout;
    headerLayout->addWidget(label(u"Developer Applications"_s, u"heading-sm text-primary"_s));
    headerLayout->addWidget(label(u"Manage secure API keys to control VantrelAI from Claude, Cursor, Antigravity, "
                                  u"Windsurf, or custom scripts."_s,
                                  u"body-sm text-secondary"_s));
    headerRow->addLayout(headerLayout, 1);
    _body->addWidget(header);

    // A widget of its own, so that a rebuild hides the old row at once.
    auto *rowBox = new QWidget;
    style::addClass(rowBox, u"transparent"_s);
    auto *row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 0, 0);
    auto *count = label(u"Active Applications (%1)"_s.arg(_apps.size()), u"title-sm text-primary"_s);
    count->setObjectName(u"appCount"_s);
    row->addWidget(count, 1);
    auto *customMcp = button(u"Custom MCP"_s, u"customMcp"_s);
    connect(customMcp, &QPushButton::clicked, this, &DeveloperMcpPage::_openCustomMcp);
    row->addWidget(customMcp);
    auto *create = new QPushButton(u"Create App"_s);
    create->setObjectName(u"createApp"_s);
    style::addClass(create, u"primary"_s);
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this,
            [this] { detached_task::runDetached(_showCreateAppDialog(), u"DeveloperMcpPage.create"_s); });
    row->addWidget(create);
    _body->addWidget(rowBox);

    // Drawn below the row with the create button, which the hint text points to with "above". The
    // loop after it then has nothing to add.
    if (_apps.isEmpty()) {
        auto *empty = new QFrame;
        empty->setObjectName(u"emptyState"_s);
        style::addClass(empty, u"card"_s);
        auto *emptyLayout = new QVBoxLayout(empty);
        auto *hub = new IconView(AppIcon::hub, ColorRole::textTertiary, 40, empty);
        hub->setObjectName(u"emptyIcon"_s);
        emptyLayout->addWidget(hub, 0, Qt::AlignHCenter);
        emptyLayout->addWidget(label(u"No Developer Apps Yet"_s, u"title-sm text-primary"_s));
        emptyLayout->addWidget(label(u"Click \"Create App\" above to generate your secret key and universal MCP "
                                     u"connector URL."_s,
                                     u"body-sm text-secondary"_s));
        _body->addWidget(empty);
    }
    for (const auto &app : _apps)
        _body->addWidget(_buildAppCard(app));
    _body->addStretch(1);
}

// Builds a card from one record as it was when the list was drawn. The handlers capture copies of
// the id, name, state or whole record, so they do not depend on _apps, which a reload may replace
// in the meantime.
QWidget *DeveloperMcpPage::_buildAppCard(const QJsonObject &app)
{
    // Accepts a numeric or a text id; the calls that change the app take it as text.
    const auto id = app.value(u"id"_s).toVariant().toString();
    const auto name = app.value(u"name"_s).toString(u"Unnamed App"_s);
    // A missing field or one that is not a boolean counts as switched off.
    const bool active = app.value(u"is_active"_s).isBool() && app.value(u"is_active"_s).toBool();
    const auto colors = AppThemeContext::colors(this);

    auto *card = new QFrame;
    card->setObjectName(u"appCard"_s);
    style::addClass(card, active ? u"card tone-edge"_s : u"card developer-app-off"_s);
    style::setTone(card, AccentToken::indigo);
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
    auto *toggle = new QCheckBox;
    toggle->setObjectName(u"appSwitch"_s);
    style::addClass(toggle, u"switch"_s);
    toggle->setToolTip(active ? u"On"_s : u"Off"_s);
    toggle->setAccessibleName(u"App enabled"_s);
    toggle->setChecked(active);
    toggle->setCursor(Qt::PointingHandCursor);
    // The switch waits for the backend: it is put back until the list is fetched again.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id, active] {
        // The box has already flipped when clicked arrives, so it is set back to the state known
        // from the record. Changing it in code does not emit clicked, which keeps this from
        // calling itself; with the toggled signal it would. _toggleApp is given the state before
        // the click.
        toggle->setChecked(active);
        detached_task::runDetached(_toggleApp(id, active), u"DeveloperMcpPage.toggle"_s);
    });
    top->addWidget(toggle);
    auto *revoke = iconButton(AppIcon::trash, u"Revoke App"_s, u"revokeApp"_s, this);
    // Replaces the icon set by iconButton with one in the error colour.
    revoke->setIcon(icons::icon(AppIcon::trash, colors.error, 20));
    connect(revoke, &QToolButton::clicked, this,
            [this, id, name] { detached_task::runDetached(_deleteApp(id, name), u"DeveloperMcpPage.revoke"_s); });
    top->addWidget(revoke);
    layout->addLayout(top);

    auto *badges = new FlowLayout;
    // Both numbers are taken as text so that a missing one can be told from 0. A record with
    // neither shows "0 / 100 credits/day"; one with 12 used of 250 shows "12 / 250 credits/day".
    const auto used = app.value(u"credits_used_today"_s).toVariant().toString();
    const auto limit = app.value(u"daily_credit_limit"_s).toVariant().toString();
    auto *usage = tinted(u"%1 / %2 credits/day"_s.arg(used.isEmpty() ? u"0"_s : used,
                                                       limit.isEmpty() ? QString::number(defaultCreditLimit) : limit),
                         accentName(AccentToken::indigo));
    usage->setObjectName(u"usageBadge"_s);
    badges->addWidget(usage);
    if (app.value(u"approval_required"_s).toBool())
        badges->addWidget(tinted(u"Approval Gate Active"_s, accentName(AccentToken::amber)));
    // A null or missing id means the app is not tied to a workspace, and no badge is added.
    if (app.value(u"locked_workspace_id"_s).isString())
        badges->addWidget(tinted(u"Isolated Workspace"_s, accentName(AccentToken::teal)));
    layout->addLayout(badges);

    auto *chips = new FlowLayout;
    // Shows the scopes as the record holds them, so a short form appears as such. The colour rule
    // covers both spellings.
    for (const auto &scope : app.value(u"scopes"_s).toArray())
        chips->addWidget(tinted(scope.toString(), accentName(scopeAccent(scope.toString()))));
    layout->addLayout(chips);

    auto *line = new QFrame;
    style::addClass(line, u"divider"_s);
    line->setFixedHeight(1);
    layout->addWidget(line);
    auto *bottom = new QHBoxLayout;
    // Just the start of the key, for recognising it. The list does not read the key itself.
    const auto prefix = app.value(u"api_key_prefix"_s).toString(keyPrefixPlaceholder);
    bottom->addWidget(label(u"Prefix: "_s, u"body-sm text-secondary"_s));
    auto *prefixChip = label(prefix, u"body-sm text-primary"_s);
    prefixChip->setWordWrap(false);
    style::addClass(prefixChip, u"code"_s);
    bottom->addWidget(prefixChip);
    bottom->addStretch(1);
    auto *policy = button(u"Policy"_s, u"appPolicy"_s);
    connect(policy, &QPushButton::clicked, this, [this, app] {
        detached_task::runDetached(_showEditAppPolicyDialog(app), u"DeveloperMcpPage.policy"_s);
    });
    bottom->addWidget(policy);
    auto *connectAi = button(u"Connect AI"_s, u"appConnect"_s);
    connect(connectAi, &QPushButton::clicked, this, [this, app] { _showPlatformConnectModalForApp(app); });
    bottom->addWidget(connectAi);
    layout->addLayout(bottom);
    const auto lastUsed = app.value(u"last_used_at"_s).toString();
    // The first ten characters are the date part when the text is an ISO 8601 timestamp. An empty
    // or missing value becomes "Never used".
    layout->addWidget(label(lastUsed.isEmpty() ? u"Never used"_s : u"Last used: "_s + lastUsed.left(10),
                            u"caption text-tertiary"_s));
    return card;
}

// `active` is the state before the click, and its opposite is what gets sent. On success the
// reload draws the switch in its new position.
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
    // Nothing has to be undone on the page: the click handler had already put the switch back.
    showVSnackBar(this, u"Failed to update app status."_s,
                  SnackBarOptions{}.withIsError(true).withDurationMs(developerSnackMs));
}

// Asks first, then revokes, reloads and reports. The order matters at the end: the list is read
// again before the success message, so the message does not appear over a card that is already
// revoked.
QCoro::Task<> DeveloperMcpPage::_deleteApp(QString id, QString name)
{
    QPointer<DeveloperMcpPage> self = this;
    const QString message = u"Are you sure you want to revoke \"%1\"? Any AI connectors using this key will "
                            u"immediately stop working."_s.arg(name);
    // The question may stay open for a long time, so both the answer and the page's existence are
    // checked before the request goes out.
    const bool yes = co_await confirmDestructive(this, u"Revoke Application"_s, message, u"Revoke App"_s);
    if (!self || !yes)
        co_return;
    const bool done = co_await ApiService::deleteDeveloperApp(id);
    if (!self)
        co_return;
    if (!done) {
        showVSnackBar(this, u"Failed to revoke the application."_s,
                      SnackBarOptions{}.withIsError(true).withDurationMs(developerSnackMs));
        co_return;
    }
    co_await _loadApps();
    // The reload was another wait, which makes the earlier check stale.
    if (self)
        showVSnackBar(this, u"Application revoked successfully."_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(developerSnackMs));
}

// Fetches the workspaces before building the dialog, so the choice is complete when it opens. The
// dialog itself sends nothing; _submitCreate reads its widgets by name once the submit button is
// pressed.
QCoro::Task<> DeveloperMcpPage::_showCreateAppDialog()
{
    QPointer<DeveloperMcpPage> self = this;
    QList<QJsonObject> workspaces;
    // A failed read is not fatal here: the list stays empty and the dialog opens with just the
    // unrestricted choice.
    try {
        workspaces = co_await ApiService::getWorkspaces();
    } catch (...) {
    }
    if (!self)
        co_return;

    QVBoxLayout *layout = nullptr;
    // modal() hands back the layout to fill through its last argument.
    auto *dialog = modal(this, u"createAppDialog"_s, u"Create Developer App"_s, 500, &layout);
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
        // The name ties the box to its scope; policyOf finds it again by this text, for example
        // "scope:read:workspace".
        box->setObjectName(u"scope:"_s + scope.id);
        box->setChecked(scope.checked);
        layout->addWidget(box);
        layout->addWidget(label(scope.description, u"caption text-secondary"_s));
    }
    layout->addWidget(grantedScopeNote());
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
    // The number is stored beside the text, so _submitCreate reads 250 and does not have to parse
    // "250 credits/day".
    for (const int value : creditLimits())
        limit->addItem(u"%1 credits/day"_s.arg(value), value);
    // With the default at 100 this selects index 2, the third choice.
    limit->setCurrentIndex(int(creditLimits().indexOf(defaultCreditLimit)));
    layout->addWidget(limit);

    layout->addWidget(label(u"Workspace Isolation (Restrict API Key):"_s, u"body-sm-medium text-primary"_s));
    layout->addWidget(label(u"Restrict key to a single workspace so external agents cannot access other brand data."_s,
                            u"caption text-secondary"_s));
    // Builds the same rows as fillWorkspaces, so that policyOf can read either dialog; the two
    // have to be changed together. No selection is set because a combo box selects its first item
    // by itself, here the unrestricted one.
    auto *workspace = new QComboBox;
    workspace->setObjectName(u"lockedWorkspace"_s);
    workspace->addItem(u"All Workspaces (Global Access)"_s, QString());
    for (const auto &entry : workspaces) {
        const auto wsName = entry.value(u"name"_s).toString(u"Workspace"_s);
        const auto brand = entry.value(u"brand_name"_s).toString(u"Default"_s);
        workspace->addItem(u"%1 (%2)"_s.arg(wsName, brand), entry.value(u"id"_s).toVariant().toString());
    }
    layout->addWidget(workspace);

    auto *actions = developer_parts::modalActions(dialog);
    actions->addStretch(1);
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancel"_s);
    auto *submit = button(u"Create & Get Connectors"_s, u"submit"_s, u"primary"_s);
    actions->addWidget(cancel);
    actions->addWidget(submit);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // The dialog is the connection's context, so the connection ends with it. _submitCreate
    // receives it as a guarded pointer and can notice if it disappears during the request.
    connect(submit, &QPushButton::clicked, dialog, [this, dialog] {
        detached_task::runDetached(_submitCreate(dialog), u"DeveloperMcpPage.submit"_s);
    });
    in_window_dialog::open(dialog);
}

// Sends the filled-in dialog, then shows the new key and reloads the list. A refusal keeps the
// dialog open with its contents and gives the buttons back, so the user can try again.
QCoro::Task<> DeveloperMcpPage::_submitCreate(QPointer<QDialog> dialog)
{
    QPointer<DeveloperMcpPage> self = this;
    if (!dialog)
        co_return;
    const QString name = dialog->findChild<QLineEdit *>(u"appName"_s)->text().trimmed();
    // A name of nothing but blanks ends here without a request, and the dialog stays open.
    if (name.isEmpty())
        co_return;
    // Everything needed is read out now, before the wait, since the dialog may no longer exist
    // after it.
    const DialogPolicy policy = policyOf(dialog);
    const QStringList scopes = policy.scopes;
    const std::optional<QString> lock = policy.lock;
    const bool gate = policy.gate;
    const QString about = dialog->findChild<QPlainTextEdit *>(u"appDescription"_s)->toPlainText().trimmed();
    const int cap = dialog->findChild<QComboBox *>(u"creditLimit"_s)->currentData().toInt();
    QPointer<QPushButton> submit = dialog->findChild<QPushButton *>(u"submit"_s);
    QPointer<QPushButton> cancel = dialog->findChild<QPushButton *>(u"cancel"_s);
    // The only guard against a second submission.
    setSubmitting(submit, cancel, true, u"Creating…"_s);
    // Stays empty when the call throws. That, and not the text in `failure`, decides which way the
    // rest goes.
    std::optional<QJsonObject> created;
    QString failure;
    try {
        created = co_await ApiService::createDeveloperApp(gate, cap, about, lock, name, scopes);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!created) {
        // Harmless if the dialog has gone in the meantime: setSubmitting then returns without
        // doing anything.
        setSubmitting(submit, cancel, false, u"Create & Get Connectors"_s);
        showVSnackBar(this, u"Error: "_s + failure, SnackBarOptions{}.withIsError(true).withDurationMs(developerSnackMs));
        co_return;
    }
    // The dialog may have been closed while the request ran. The app exists all the same, so the
    // key is shown in either case.
    if (dialog)
        dialog->accept();
    // Comes before the reload on purpose: the key is taken from this answer, and a slow or failed
    // reload must not hold it back.
    _showOneTimeSecret(*created);
    co_await _loadApps();
}

// Opens a dialog set to the app's present policy. The record is taken by value because the
// coroutine goes on using it after the wait, when the card it came from may have been rebuilt.
QCoro::Task<> DeveloperMcpPage::_showEditAppPolicyDialog(QJsonObject app)
{
    QPointer<DeveloperMcpPage> self = this;
    QList<QJsonObject> workspaces;
    // As in the create dialog, a failed read leaves the workspace list empty and does not stop the
    // dialog from opening.
    try {
        workspaces = co_await ApiService::getWorkspaces();
    } catch (...) {
    }
    if (!self)
        co_return;

    const auto id = app.value(u"id"_s).toVariant().toString();
    const auto name = app.value(u"name"_s).toString(u"App"_s);
    const auto limitValue = app.value(u"daily_credit_limit"_s);
    // Only a whole number counts; 250.0 or "250" opens at the default.
    const bool wholeLimit = limitValue.isDouble() && limitValue.toDouble() == double(limitValue.toInteger());
    // 250 is kept, as is a whole number outside the choices such as 300. A fraction like 250.5, a
    // text or a missing value becomes 100.
    const int limit = wholeLimit ? int(limitValue.toInteger()) : defaultCreditLimit;
    // A null or missing lock turns into an empty string, which fillWorkspaces takes as no
    // restriction.
    const auto locked = app.value(u"locked_workspace_id"_s).toVariant().toString();

    QVBoxLayout *layout = nullptr;
    auto *dialog = modal(this, u"policyDialog"_s, u"Edit Policy"_s, 500, &layout);
    auto *title = label(u"Edit Policy: "_s + name, u"heading-sm text-primary"_s);
    title->setWordWrap(false);
    title->setObjectName(u"policyTitle"_s);
    layout->addWidget(title);
    layout->addWidget(label(u"Permission Scopes:"_s, u"body-sm-medium text-primary"_s));
    for (const auto &scope : offeredScopes()) {
        auto *box = new QCheckBox(scope.id);
        box->setObjectName(u"scope:"_s + scope.id);
        // Set from what the app holds; the default for new apps plays no part here.
        box->setChecked(grants(app, scope));
        layout->addWidget(box);
        layout->addWidget(label(scope.policyDescription, u"caption text-secondary"_s));
    }
    layout->addWidget(grantedScopeNote());
    auto *approval = new QCheckBox(u"Approval Gate (Human-in-the-Loop)"_s);
    approval->setObjectName(u"approvalGate"_s);
    approval->setChecked(app.value(u"approval_required"_s).toBool());
    layout->addWidget(approval);
    layout->addWidget(label(u"All generated items require manual app approval"_s, u"caption text-secondary"_s));

    auto *capRow = new QHBoxLayout;
    capRow->addWidget(label(u"Daily Spend Cap: "_s, u"body-sm-medium text-primary"_s));
    auto *cap = new QComboBox;
    cap->setObjectName(u"creditLimit"_s);
    for (const int value : creditLimits())
        cap->addItem(u"%1 credits/day"_s.arg(value), value);
    // A limit outside the choices shows none and is sent back as it was.
    cap->setCurrentIndex(cap->findData(limit));
    capRow->addWidget(cap, 1);
    layout->addLayout(capRow);

    layout->addWidget(label(u"Workspace Restriction:"_s, u"body-sm-medium text-primary"_s));
    auto *workspace = new QComboBox;
    workspace->setObjectName(u"lockedWorkspace"_s);
    fillWorkspaces(workspace, workspaces, locked);
    layout->addWidget(workspace);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = button(u"Cancel"_s, u"cancel"_s);
    auto *save = button(u"Save Policy"_s, u"submit"_s, u"primary"_s);
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    layout->addStretch(1);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The limit travels along because the combo box cannot represent one outside its choices.
    // _submitPolicy falls back on it when nothing is selected.
    connect(save, &QPushButton::clicked, dialog, [this, dialog, id, limit] {
        detached_task::runDetached(_submitPolicy(dialog, id, limit), u"DeveloperMcpPage.policySave"_s);
    });
    in_window_dialog::open(dialog);
}

// Sends the whole policy, not just what changed: scopes, lock, gate and limit are all read from
// the dialog. Scopes go out under their full ids, so one held as "read" is sent as
// "read:workspace".
QCoro::Task<> DeveloperMcpPage::_submitPolicy(QPointer<QDialog> dialog, QString id, int keptLimit)
{
    QPointer<DeveloperMcpPage> self = this;
    if (!dialog)
        co_return;
    const DialogPolicy policy = policyOf(dialog);
    const QStringList scopes = policy.scopes;
    const std::optional<QString> lock = policy.lock;
    const bool gate = policy.gate;
    auto *cap = dialog->findChild<QComboBox *>(u"creditLimit"_s);
    // With an app limit of 300 no choice matches, the index is -1 and 300 is sent again. Once the
    // user picks an entry, its stored number is sent instead. Without this test the empty
    // selection would be read as 0.
    const int limit = cap->currentIndex() < 0 ? keptLimit : cap->currentData().toInt();
    QPointer<QPushButton> save = dialog->findChild<QPushButton *>(u"submit"_s);
    QPointer<QPushButton> cancel = dialog->findChild<QPushButton *>(u"cancel"_s);
    setSubmitting(save, cancel, true, u"Saving…"_s);
    // Success is recorded in a flag because the update's result is not used; getting past the call
    // without an exception is the sign that it worked.
    bool saved = false;
    QString failure;
    try {
        co_await ApiService::updateDeveloperApp(id, gate, limit, lock, scopes);
        saved = true;
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!saved) {
        // Restores the label the button had when the dialog was built. The text is repeated here,
        // so it has to be changed in both places.
        setSubmitting(save, cancel, false, u"Save Policy"_s);
        showVSnackBar(this, u"Error: "_s + failure, SnackBarOptions{}.withIsError(true).withDurationMs(developerSnackMs));
        co_return;
    }
    if (dialog)
        dialog->accept();
    co_await _loadApps();
    // Checked again because the page may have been closed during the reload.
    if (self)
        showVSnackBar(this, u"App policy updated successfully."_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(developerSnackMs));
}

// Builds a caption with a read-only value and a copy button; a secret value also starts masked and
// gets a button to show it. The inner names "value", "copy" and "reveal" matter, because
// _showOneTimeSecret finds and renames children by them. The outer box carries `name`.
QWidget *DeveloperMcpPage::_buildCopyField(AccentToken accent, const QString &caption, const QString &value,
                                           const QString &name, bool secret)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    style::addClass(box, u"transparent"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(label(caption, u"caption text-secondary"_s));
    auto *row = new QHBoxLayout;
    auto *field = new QLineEdit(value);
    field->setObjectName(u"value"_s);
    field->setReadOnly(true);
    // Shows the beginning of a long value, such as an address, where the field would otherwise be
    // scrolled to its end.
    field->setCursorPosition(0);
    style::addClass(field, u"tone-text developer-mono"_s);
    style::setTone(field, accent);
    row->addWidget(field, 1);
    if (secret) {
        field->setEchoMode(QLineEdit::Password);
        auto *reveal = iconButton(AppIcon::visibility, u"Show"_s, u"reveal"_s, this);
        connect(reveal, &QToolButton::clicked, field, [field] {
            // Changes just the display. The text in the field stays the real one in both modes.
            field->setEchoMode(field->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        });
        row->addWidget(reveal);
    }
    auto *copy = iconButton(AppIcon::copy, u"Copy"_s, u"copy"_s, this);
    // The value is captured when the field is built, so copying gives it in full whether or not it
    // is masked on screen.
    connect(copy, &QToolButton::clicked, this, [this, copy, value, secret] {
        if (secret)
            developer_parts::copySecret(value);
        else
            developer_parts::copyText(value);
        // The message goes to the window the button sits in, as the same field is used in dialogs
        // and on the page.
        showVSnackBar(copy->window(), secret ? u"Copied to clipboard! It is cleared in a minute."_s
                                             : u"Copied to clipboard!"_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(2000));
    });
    row->addWidget(copy);
    column->addLayout(row);
    return box;
}

// Shows the addresses for an existing app. The record is used for its name and key prefix only, so
// the server address is built with the placeholder and the user puts in the saved key. For that
// reason the fields are not marked as secret.
void DeveloperMcpPage::_showPlatformConnectModalForApp(const QJsonObject &app)
{
    const auto name = app.value(u"name"_s).toString(u"VantrelAI"_s);
    const auto prefix = app.value(u"api_key_prefix"_s).toString(keyPrefixPlaceholder);
    QVBoxLayout *layout = nullptr;
    auto *dialog = modal(this, u"connectDialog"_s, u"Connect AI Agents"_s, 520, &layout);
    layout->addWidget(label(u"Connect AI Agents to \"%1\""_s.arg(name), u"heading-sm text-primary"_s));
    layout->addWidget(label(u"Use this clean Streamable HTTP URL in Claude, Cursor, Google Antigravity, or Windsurf:"_s,
                            u"body-sm text-secondary"_s));
    layout->addWidget(_buildCopyField(AccentToken::indigo, u"Connector Name"_s, u"VantrelAI"_s, u"connectorName"_s));
    layout->addWidget(_buildCopyField(AccentToken::emerald, u"MCP Server URL (Clean Streamable HTTP)"_s,
                                      developer_parts::mcpAddress(secretPlaceholder, true), u"mcpUrl"_s));
    layout->addWidget(_buildCopyField(AccentToken::amber, u"OpenAPI 3.1 Spec (for Custom GPTs & REST Agents)"_s,
                                      developer_parts::openApiAddress(), u"openApiUrl"_s));
    auto *note = label(u"Key Prefix: %1 (Replace <YOUR_SECRET_KEY> with the key saved at creation)"_s.arg(prefix),
                       u"caption text-tertiary"_s);
    note->setObjectName(u"prefixNote"_s);
    note->setStyleSheet(u"QLabel { font-style: italic; }"_s);
    layout->addWidget(note);
    layout->addWidget(label(u"Agents that take headers can use the address without the key and send "
                            u"\"Authorization: Bearer <YOUR_SECRET_KEY>\" instead."_s,
                            u"caption text-tertiary"_s));
    auto *close = button(u"Close"_s, u"close"_s, u"primary"_s);
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close);
    layout->addStretch(1);
    in_window_dialog::open(dialog);
}

// Shows the key from the answer to a create request, as an address, on its own and inside a
// settings block. The key lives in local variables, widgets and the handlers' copies; it is not
// stored in a member, so it cannot be shown again from the page once the dialog is gone.
void DeveloperMcpPage::_showOneTimeSecret(const QJsonObject &created)
{
    const auto key = created.value(u"api_key"_s).toString();
    const auto name = created.value(u"name"_s).toString(u"Developer App"_s);
    const auto address = developer_parts::mcpAddress(key);
    QVBoxLayout *layout = nullptr;
    auto *dialog = modal(this, u"oneTimeKeyDialog"_s, u"Your New API Key"_s, 520, &layout);

    auto *warning = new QFrame;
    warning->setObjectName(u"oneTimeWarning"_s);
    // By name: labels are frames too and would each get the border.
    style::addClass(warning, u"tone-edge developer-warning"_s);
    style::setTone(warning, AccentToken::amber);
    auto *warningRows = new QVBoxLayout(warning);
    warningRows->addWidget(label(u"Save Your API Key Now (One-Time View)"_s, u"title-sm text-primary"_s));
    warningRows->addWidget(label(u"This secret key will NEVER be shown again. Copy the Universal MCP URL below or "
                                 u"save your key in a secure password manager."_s,
                                 u"body-sm text-secondary"_s));
    layout->addWidget(warning);

    layout->addWidget(label(u"Universal MCP Endpoint (Streamable HTTP)"_s, u"title-sm text-primary"_s));
    layout->addWidget(label(u"Works with Claude, Cursor, Antigravity, Windsurf & Cline (No deprecation warnings)"_s,
                            u"caption text-secondary"_s));
    layout->addWidget(_buildCopyField(AccentToken::emerald, u"Connector Name (for Claude / Cursor / Windsurf)"_s, u"VantrelAI"_s,
                                      u"connectorName"_s));
    auto *addressField = _buildCopyField(AccentToken::emerald, u"MCP Server URL (Clean Streamable HTTP Endpoint)"_s, address,
                                         u"mcpAddressField"_s, true);
    // The dialog has two of these fields, and both are built with an inner "value". Renaming gives
    // each its own name to be found by. This has to follow the lookup, as the old name no longer
    // finds the widget afterwards.
    addressField->findChild<QLineEdit *>(u"value"_s)->setObjectName(u"mcpAddress"_s);
    layout->addWidget(addressField);
    auto *copyUrl = accentButton(u"Copy Universal MCP URL"_s, u"copyMcpUrl"_s, AccentToken::emerald);
    // Copies the complete address as a secret, the same way the small button of the masked field
    // above does.
    connect(copyUrl, &QPushButton::clicked, dialog, [dialog, address] {
        developer_parts::copySecret(address);
        showVSnackBar(dialog, u"Universal MCP Server URL copied! Ready to paste into Claude, Cursor, or Antigravity."_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(3000));
    });
    layout->addWidget(copyUrl);

    auto *keyField = _buildCopyField(AccentToken::emerald, u"Raw API Secret Key for \"%1\":"_s.arg(name), key, u"secretKeyField"_s,
                                     true);
    keyField->findChild<QLineEdit *>(u"value"_s)->setObjectName(u"secretKey"_s);
    // The reveal button exists only in fields built as secret, which the last argument above
    // ensures; the result is used without a null check.
    keyField->findChild<QToolButton *>(u"reveal"_s)->setObjectName(u"secretKeyReveal"_s);
    layout->addWidget(keyField);
    layout->addWidget(label(u"Agents that take a header can use the address without the key and send "
                            u"\"Authorization: Bearer <key>\" instead."_s,
                            u"caption text-secondary"_s));

    auto *expand = new QToolButton;
    expand->setObjectName(u"configToggle"_s);
    expand->setText(u"IDE Configuration Block (Antigravity, Windsurf, Cline)"_s);
    expand->setCheckable(true);
    expand->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    expand->setArrowType(Qt::RightArrow);
    style::addClass(expand, u"transparent"_s);
    layout->addWidget(expand);
    auto *configBox = new QWidget;
    configBox->setObjectName(u"configBlock"_s);
    auto *configRows = new QVBoxLayout(configBox);
    configRows->setContentsMargins(0, 0, 0, 0);
    // Contains the real key and is meant for the copy button. The text box below gets a separate
    // block made with the mask, so selecting text there does not yield the key.
    const auto block = configBlock(address);
    // Shown with the key masked; the copy carries the real one.
    auto *code = new QPlainTextEdit(configBlock(developer_parts::mcpAddress(QString(key.size(), u'•'), true)));
    code->setReadOnly(true);
    code->setMaximumHeight(60);
    code->setStyleSheet(u"QPlainTextEdit { font-family: monospace; }"_s);
    configRows->addWidget(code);
    auto *copyBlock = button(u"Copy JSON Config Block"_s, u"copyConfigBlock"_s);
    connect(copyBlock, &QPushButton::clicked, dialog, [dialog, block] {
        developer_parts::copySecret(block);
        showVSnackBar(dialog, u"JSON Config copied to clipboard!"_s, SnackBarOptions{}.withDurationMs(developerSnackMs));
    });
    configRows->addWidget(copyBlock);
    // Starts hidden, in step with the unchecked toggle and its arrow pointing right.
    configBox->setVisible(false);
    // Both the box and the arrow follow the signal's argument, so they cannot disagree with the
    // toggle.
    connect(expand, &QToolButton::toggled, configBox, [expand, configBox](bool open) {
        configBox->setVisible(open);
        expand->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    layout->addWidget(configBox);

    auto *docs = button(u"View Step-by-Step Connection Guides & Documentation"_s, u"docs"_s, u"ghost"_s);
    connect(docs, &QPushButton::clicked, this, &DeveloperMcpPage::_openDocs);
    layout->addWidget(docs);
    auto *done = accentButton(u"I Have Securely Saved My Credentials"_s, u"done"_s, AccentToken::emerald);
    // Removes the copy icon that accentButton sets, since this button only closes the dialog.
    done->setIcon({});
    connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(done);
    layout->addStretch(1);
    dialog->resize(560, 720);
    in_window_dialog::open(dialog);
}

// The labels in chip order, taken once from platformTable() so that no second list has to be kept
// in step.
const QStringList &DeveloperMcpPage::platforms()
{
    static const QStringList labels = [] {
        QStringList all;
        for (const auto &platform : platformTable())
            all << platform.label;
        return all;
    }();
    return labels;
}

// Names for display; nothing here calls them. Their number is used too: ten entries give the
// heading its "10" and fill the count in the last step of the OpenAPI card.
const QStringList &DeveloperMcpPage::advertisedTools()
{
    static const QStringList tools = {
        u"generate_script"_s, u"generate_ideas"_s,  u"generate_titles"_s,
        u"generate_hashtags"_s, u"get_job"_s, u"list_workspaces"_s, u"list_projects"_s,
        u"create_project"_s,  u"list_brand_deals"_s, u"get_optimal_posting_times"_s,
    };
    return tools;
}

// Gives one compact line of the form {"mcpServers":{"vantrelai":{"url":"..."}}}. Building it as
// JSON, not as text, takes care of quotes or backslashes in the address.
QString DeveloperMcpPage::configBlock(const QString &address)
{
    QJsonObject server;
    server.insert(u"url"_s, address);
    // The objects are put together from the inside out, because insert stores a copy: a later
    // change to `server` would not reach the block.
    QJsonObject servers;
    servers.insert(u"vantrelai"_s, server);
    QJsonObject block;
    block.insert(u"mcpServers"_s, servers);
    return QString::fromUtf8(QJsonDocument(block).toJson(QJsonDocument::Compact));
}

// The variant that keeps the key out of the address: the URL ends in /mcp and the key goes into an
// Authorization header. QJsonObject orders its keys, so "headers" comes before "url" in the
// result.
QString DeveloperMcpPage::headerConfigBlock(const QString &key)
{
    QJsonObject headers;
    headers.insert(u"Authorization"_s, QString(u"Bearer "_s + key));
    QJsonObject server;
    server.insert(u"url"_s, QString(developer_parts::backendBase() + u"/mcp"_s));
    server.insert(u"headers"_s, headers);
    QJsonObject servers;
    servers.insert(u"vantrelai"_s, server);
    QJsonObject block;
    block.insert(u"mcpServers"_s, servers);
    return QString::fromUtf8(QJsonDocument(block).toJson(QJsonDocument::Compact));
}

// Makes the text for running the local server from a terminal. The key is placed in the command
// only if it consists of letters, digits, underscores and hyphens: "vak_a-1" is used as it is,
// while "a b", an empty key or the placeholder itself gives the placeholder.
QString DeveloperMcpPage::stdioCommand(const QString &key)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9_-]+$"_s);
    const QString base = developer_parts::backendBase();
    // Only a key a shell reads as one plain word goes into the line; anything else would be
    // read as shell syntax.
    const QString shownKey = plain.match(key).hasMatch() ? key : keyPlaceholder;
    // The adjacent literals are joined into one before arg runs, so the numbered places are filled
    // across all the lines. %2 occurs twice, and both get the base address.
    return u"# Run local stdio MCP server for CLI agents\n"_s
           u"python vantrelai_mcp_server.py --api-key \"%1\" --api-url \"%2\"\n"_s
           u"# Keeps the key out of your shell history:\n"_s
           u"# export VANTREL_API_KEY=...; python vantrelai_mcp_server.py --api-key \"$VANTREL_API_KEY\" --api-url \"%2\""_s
        .arg(shownKey, base);
}

// The key without surrounding blanks, which pasting easily adds. An empty result means that
// nothing is typed, or that the field has not been built yet; the callers then work with the
// placeholder.
QString DeveloperMcpPage::_typedKey() const
{
    return _savedKey ? _savedKey->text().trimmed() : QString();
}

// Builds the agents tab from top to bottom: banner, key field, platform chips, details and tool
// names. It also sets _savedKey, _platformChips and _platformBox, which selectPlatform and
// _renderPlatformDetails rely on, so the first selection is made at the very end.
QWidget *DeveloperMcpPage::_buildUniversalAgentHubTab()
{
    QVBoxLayout *column = nullptr;
    auto *scroll = scrolling(&column);
    scroll->setObjectName(u"agentsTab"_s);

    auto *banner = new QFrame;
    banner->setObjectName(u"agentsBanner"_s);
    style::addClass(banner, u"developer-banner"_s);
    auto *bannerRows = new QVBoxLayout(banner);
    bannerRows->setContentsMargins(18, 16, 18, 16);
    bannerRows->addWidget(label(u"Universal Agentic AI Integrations"_s, u"heading-sm"_s));
    bannerRows->addWidget(label(u"Connect Claude, Cursor IDE, Google Antigravity, Windsurf, Cline, or OpenAI Custom "
                                u"GPTs directly to VantrelAI via Streamable HTTP."_s,
                                u"body-sm"_s));
    auto *docs = button(u"View Step-by-Step Documentation"_s, u"bannerDocs"_s);
    style::addClass(docs, u"developer-banner-docs"_s);
    connect(docs, &QPushButton::clicked, this, &DeveloperMcpPage::_openDocs);
    bannerRows->addWidget(docs, 0, Qt::AlignLeft);
    column->addWidget(banner);

    QVBoxLayout *keyRows = nullptr;
    auto *keyBox = namedCard(u"keyBox"_s, &keyRows);
    keyRows->addWidget(label(u"Insert Saved API Key: "_s, u"body-sm-medium text-primary"_s));
    auto *keyRow = new QHBoxLayout;
    _savedKey = new QLineEdit;
    _savedKey->setObjectName(u"savedKey"_s);
    _savedKey->setPlaceholderText(keyPrefixPlaceholder + u" (auto-fills configs below)"_s);
    // Masked from the start; the button beside it switches the display.
    _savedKey->setEchoMode(QLineEdit::Password);
    _savedKey->setStyleSheet(u"QLineEdit { font-family: monospace; }"_s);
    keyRow->addWidget(_savedKey, 1);
    auto *reveal = iconButton(AppIcon::visibility, u"Show"_s, u"savedKeyReveal"_s, this);
    connect(reveal, &QToolButton::clicked, _savedKey, [this] {
        _savedKey->setEchoMode(_savedKey->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                             : QLineEdit::Password);
    });
    keyRow->addWidget(reveal);
    keyRows->addLayout(keyRow);
    column->addWidget(keyBox);
    // Each change of the text rebuilds the details, so the shown and copied settings follow the
    // key as it is typed.
    connect(_savedKey, &QLineEdit::textChanged, this, [this] { _renderPlatformDetails(); });

    column->addWidget(label(u"Select Your AI Platform:"_s, u"title-sm text-primary"_s));
    // The chips wrap on a narrow window rather than squeeze their names.
    auto *chipStrip = new QWidget;
    style::addClass(chipStrip, u"transparent"_s);
    auto *chips = new FlowLayout(chipStrip);
    chips->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < platformTable().size(); ++i) {
        auto *chip = button(platformTable().at(i).label, u"platform:"_s + QString::number(i));
        chip->setCheckable(true);
        // The index is captured by value; captured by reference, the loop variable would be gone
        // by the time of the click.
        connect(chip, &QPushButton::clicked, this, [this, i] { selectPlatform(i); });
        chips->addWidget(chip);
        // Appended in table order, so a chip's position is also its platform's index.
        _platformChips << chip;
    }
    column->addWidget(chipStrip);

    auto *details = new QWidget;
    details->setObjectName(u"platformDetails"_s);
    style::addClass(details, u"transparent"_s);
    // Left empty here. _renderPlatformDetails fills it, and clears it again on the next change.
    _platformBox = new QVBoxLayout(details);
    _platformBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(details);

    const auto &tools = advertisedTools();
    column->addWidget(label(u"%1 VantrelAI Tools Exposed to Connected Agents:"_s.arg(tools.size()),
                            u"title-sm text-primary"_s));
    auto *toolBox = new QWidget;
    style::addClass(toolBox, u"transparent"_s);
    auto *toolChips = new FlowLayout(toolBox);
    for (const auto &tool : tools) {
        auto *chip = tinted(u"⚡ "_s + tool, accentName(AccentToken::indigo));
        style::addClass(chip, u"developer-mono"_s);
        toolChips->addWidget(chip);
    }
    column->addWidget(toolBox);
    column->addStretch(1);
    // Needs the chips and the details box from above. It marks the first chip and draws the first
    // card, so the tab does not open empty.
    selectPlatform(0);
    return scroll;
}

// Makes one platform current, restyles the chips to match and redraws the details. An index out of
// range is moved to the nearest end: with seven platforms, 9 becomes 6 and -1 becomes 0.
void DeveloperMcpPage::selectPlatform(int index)
{
    _platform = std::clamp(index, 0, int(platformTable().size()) - 1);
    for (int i = 0; i < _platformChips.size(); ++i) {
        // The list is filled in _buildUniversalAgentHubTab with push buttons, which is what makes
        // the unchecked cast valid. Other widget types must not be added to it.
        auto *chip = static_cast<QPushButton *>(_platformChips.at(i));
        const auto &platform = platformTable().at(i);
        const bool on = i == _platform;
        // A checkable button flips by itself when clicked, so a click on the current chip has just
        // unchecked it. Setting the state for each chip puts that right and leaves exactly one
        // checked.
        chip->setChecked(on);
        chip->setIcon(icons::icon(platform.icon, on ? QColor(Qt::white) : accentColor(platform.accent), 18));
        style::addClass(chip, u"developer-platform"_s);
        style::toggleClass(chip, u"tone-fill"_s, on);
        style::setTone(chip, platform.accent);
    }
    _renderPlatformDetails();
}

// Rebuilds the current platform's card from the typed key, or from the placeholder while there is
// none. It runs on a platform change and on each key change, so the card's widgets are short-lived
// and nothing should hold on to them.
void DeveloperMcpPage::_renderPlatformDetails()
{
    // The details box may not exist yet when this is called; there is nothing to fill then.
    if (!_platformBox)
        return;
    layout_utils::clearLayout(_platformBox);
    const QString typed = _typedKey();
    const bool placeholder = typed.isEmpty();
    const QString key = placeholder ? keyPlaceholder : typed;
    // The flag tells mcpAddress that it is given the placeholder and not a key.
    const QString address = developer_parts::mcpAddress(key, placeholder);
    const QString openApi = developer_parts::openApiAddress();
    const QString block = configBlock(address);
    const AccentToken accent = platformTable().at(_platform).accent;
    const QString claudeWeb = QString::fromUtf8(build_settings::claudeWebUrl);
    // A key used as a query parameter has to be percent-encoded, or characters such as + and &
    // would change its meaning: "a+b" becomes "a%2Bb". The placeholder is left as it is, since the
    // user is meant to read and replace it.
    const QString encodedKey = placeholder ? key : QString::fromLatin1(QUrl::toPercentEncoding(key));
    QWidget *shown = nullptr;
    // The numbers are row positions in platformTable(). Cases 0, 1 and 5 list fields with steps,
    // while the others show a block of text to copy.
    switch (_platform) {
    case 0:
        shown = _buildPlatformCard(
            accent, {{u"1. Name"_s, u"VantrelAI"_s}, {u"2. MCP Server URL (Clean Streamable HTTP)"_s, address}},
            u"Copy Claude Connector URL"_s, address,
            {u"In Claude (Desktop app or %1), open Settings ⚙️ ➔ Connectors."_s.arg(claudeWeb),
             u"Click the \"Add\" button in the top right (or \"Add custom connector\")."_s,
             u"Paste Name: \"VantrelAI\" and paste the clean MCP server URL below."_s,
             u"Click Continue. Claude connects via Streamable HTTP with zero deprecation warnings!"_s},
            u"Clean Streamable HTTP Endpoint (Zero Deprecation Warnings)"_s, u"Claude (Web & Desktop) Setup"_s);
        break;
    case 1:
        shown = _buildPlatformCard(
            accent,
            {{u"Type"_s, u"http"_s},
             {u"Name"_s, u"vantrelai"_s},
             {u"Server URL"_s, address},
             {u"Header (instead of the key in the URL)"_s, u"Authorization: Bearer "_s + key}},
            u"Copy Cursor MCP URL"_s, address,
            {u"In Cursor, open Settings (Ctrl+, / Cmd+,) ➔ Features ➔ MCP."_s,
             u"Click \"+ Add New MCP Server\"."_s, u"Select Type: \"http\" (or \"sse\")."_s,
             u"Set Name: \"vantrelai\" and paste the URL below."_s,
             u"Cursor Agent mode (Ctrl+L / Cmd+I) can now autonomously generate scripts, viral ideas, and manage "
             u"projects!"_s},
            u"Add as Remote MCP Server in Cursor Settings"_s, u"Cursor IDE (Agent Mode & Composer)"_s);
        break;
    case 2:
        shown = _buildCodeCard(accent, u"%USERPROFILE%\\.gemini\\antigravity\\mcp_config.json"_s, block,
                               u"Add to your Antigravity mcp_config.json"_s, u"Google Antigravity Setup"_s);
        break;
    case 3:
        shown = _buildCodeCard(accent, u"~/.codeium/windsurf/mcp_config.json"_s, block,
                               u"Add to your Windsurf mcp_config.json"_s, u"Windsurf (Codeium) Setup"_s);
        break;
    case 4:
        shown = _buildCodeCard(accent, u"VS Code Extension Settings ➔ MCP Servers"_s, block,
                               u"Configure MCP in Cline panel (Plug icon ➔ Configure MCP Servers)"_s,
                               u"Cline & Roo Code (VS Code Extension)"_s);
        break;
    case 5:
        // The main button here copies the address of the API description. The key is offered
        // separately, once encoded for the query and once plain for the header.
        shown = _buildPlatformCard(
            accent,
            {{u"OpenAPI Document URL"_s, openApi},
             {u"Authentication Query Param"_s, u"key="_s + encodedKey},
             {u"Or as a header"_s, u"Authorization: Bearer "_s + key}},
            u"Copy OpenAPI 3.1 Document URL"_s, openApi,
            {u"In ChatGPT Custom GPT Editor ➔ Configure ➔ Actions, click \"Import from URL\"."_s,
             u"Paste the OpenAPI document URL below."_s,
             u"Under Authentication, choose \"API Key\" in Query parameter with name \"key\"."_s,
             u"All %1 VantrelAI endpoints become available to your custom GPT model!"_s.arg(advertisedTools().size())},
            u"OpenAPI 3.1.0 document for LangChain, AutoGen, CrewAI & GPTs"_s,
            u"OpenAI / Custom GPT Actions & REST Agents"_s);
        break;
    // Reached by the last row of the table, as selectPlatform keeps the index within its bounds. A
    // row added after it would also land here until it gets a case.
    default:
        shown = _buildCodeCard(accent, u"Terminal / Shell"_s, stdioCommand(key),
                               u"Zero-dependency runner for terminal agents & local pipelines"_s,
                               u"Local Python Stdio Server"_s);
        break;
    }
    // These are the three platforms set up with the JSON block, for which a block with a header is
    // offered as well.
    if (_platform >= 2 && _platform <= 4) {
        // Agents of this kind also read headers: the key can stay out of the address.
        auto *headers = _buildCopyField(accent, u"Or with the key as a header (keeps it out of logged addresses)"_s,
                                        headerConfigBlock(key), u"headerConfig"_s, !placeholder);
        // The card's layout is the one namedCard made, so this field lands at the bottom, below
        // the documentation link.
        shown->layout()->addWidget(headers);
    }
    _platformBox->addWidget(shown);
}

// Builds a card of copyable fields, numbered steps and a main copy button. Which values hold the
// typed key is worked out here by searching them, so callers do not have to mark secrets.
QWidget *DeveloperMcpPage::_buildPlatformCard(AccentToken accent, const QList<std::pair<QString, QString>> &fields,
                                              const QString &copyLabel, const QString &copyValue,
                                              const QStringList &steps, const QString &subtitle,
                                              const QString &title)
{
    const QString typed = _typedKey();
    // The key may appear in two forms: plain in a header and percent-encoded in a query. Looking
    // for just one of them could miss the other when the key contains special characters.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(typed));
    // Values carrying a typed key are masked and copied as secrets.
    const auto carriesKey = [&](const QString &value) {
        // The test for an empty key comes first because every string contains the empty string;
        // without it, all fields would be masked while nothing is typed.
        return !typed.isEmpty() && (value.contains(typed) || value.contains(encoded));
    };
    QVBoxLayout *rows = nullptr;
    auto *frame = namedCard(u"platformCard"_s, &rows);
    style::addClass(frame, u"tone-edge"_s);
    style::setTone(frame, accent);
    auto *titleLabel = label(title, u"title-sm text-primary"_s);
    titleLabel->setObjectName(u"platformTitle"_s);
    rows->addWidget(titleLabel);
    rows->addWidget(label(subtitle, u"caption text-secondary"_s));
    int n = 0;
    for (const auto &[caption, value] : fields) {
        // The fields are named by position, "field:0", "field:1" and so on, so their order decides
        // their names.
        rows->addWidget(_buildCopyField(accent, caption, value, u"field:"_s + QString::number(n++), carriesKey(value)));
    }
    rows->addWidget(label(u"Setup Instructions:"_s, u"body-sm-medium text-primary"_s));
    for (int i = 0; i < steps.size(); ++i) {
        // The step is escaped because the label reads rich text and would take < or & as markup.
        // It is also filled in last, so a percent sign followed by a digit in a step is not
        // mistaken for a place to fill.
        auto *step = new QLabel(u"<span style=\"color:%1\">%2. </span>%3"_s.arg(accentColor(accent).name()).arg(i + 1).arg(
            steps.at(i).toHtmlEscaped()));
        step->setTextFormat(Qt::RichText);
        step->setWordWrap(true);
        style::setClass(step, u"body-sm text-primary"_s);
        rows->addWidget(step);
    }
    auto *copy = accentButton(copyLabel, u"platformCopy"_s, accent);
    // The main button follows the same rule as the fields: a value with the typed key in it is
    // copied as a secret, other values as plain text.
    const bool copySecretly = carriesKey(copyValue);
    connect(copy, &QPushButton::clicked, this, [copy, copyValue, copySecretly, title] {
        if (copySecretly)
            developer_parts::copySecret(copyValue);
        else
            developer_parts::copyText(copyValue);
        showVSnackBar(copy->window(), title + u" configuration copied!"_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(3000));
    });
    rows->addWidget(copy);
    auto *docs = button(u"View Step-by-Step Web Guide & Docs"_s, u"cardDocs"_s, u"ghost"_s);
    connect(docs, &QPushButton::clicked, this, &DeveloperMcpPage::_openDocs);
    rows->addWidget(docs, 0, Qt::AlignLeft);
    return frame;
}

// Builds a card around one block of text, with the place where it belongs. `code` is the real
// text: it goes to the clipboard unchanged, while the box shows a version with the key masked.
QWidget *DeveloperMcpPage::_buildCodeCard(AccentToken accent, const QString &location, const QString &code,
                                          const QString &subtitle, const QString &title)
{
    const QString typed = _typedKey();
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(typed));
    // The key is looked for in both forms, since the block may hold an address with the encoded
    // key or a command with the plain one. While nothing is typed, the block has just the
    // placeholder and needs no mask.
    const bool secret = !typed.isEmpty() && (code.contains(typed) || code.contains(encoded));
    QVBoxLayout *rows = nullptr;
    auto *frame = namedCard(u"platformCard"_s, &rows);
    style::addClass(frame, u"tone-edge"_s);
    style::setTone(frame, accent);
    auto *titleLabel = label(title, u"title-sm text-primary"_s);
    titleLabel->setObjectName(u"platformTitle"_s);
    rows->addWidget(titleLabel);
    rows->addWidget(label(subtitle, u"caption text-secondary"_s));
    auto *where = label(u"Config Location: "_s + location, u"caption text-tertiary"_s);
    where->setStyleSheet(u"QLabel { font-family: monospace; }"_s);
    rows->addWidget(where);
    auto *box = new QPlainTextEdit;
    box->setObjectName(u"code"_s);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setMaximumHeight(110);
    style::addClass(box, u"tone-text developer-mono"_s);
    style::setTone(box, accent);
    // The box shows a typed key masked; the copy carries it whole.
    QString shown = code;
    if (secret) {
        // The encoded form has to go first, as it can contain the plain one. For the key "50%" it
        // is "50%25": replaced in this order it disappears whole, whereas masking the plain form
        // first would leave "25" behind. When both forms are equal, this line does all the work.
        shown.replace(encoded, QString(typed.size(), u'•'));
        shown.replace(typed, QString(typed.size(), u'•'));
    }
    box->setPlainText(shown);
    rows->addWidget(box);
    auto *copy = accentButton(u"Copy Config for "_s + title, u"platformCopy"_s, accent);
    // Captures the unmasked text, so what is copied works as it stands even though the box shows
    // dots.
    connect(copy, &QPushButton::clicked, this, [copy, code, secret, title] {
        if (secret)
            developer_parts::copySecret(code);
        else
            developer_parts::copyText(code);
        showVSnackBar(copy->window(), title + u" config copied to clipboard!"_s,
                      SnackBarOptions{}.withIsSuccess(true).withDurationMs(2000));
    });
    rows->addWidget(copy);
    auto *docs = button(u"View Step-by-Step Web Guide & Docs"_s, u"cardDocs"_s, u"ghost"_s);
    connect(docs, &QPushButton::clicked, this, &DeveloperMcpPage::_openDocs);
    rows->addWidget(docs, 0, Qt::AlignLeft);
    return frame;
}
