/*
 * Builds the operators' console and keeps it in step with the backend. The constructor makes the
 * widgets, then _loadAll asks for the stats, whose answer decides between the console, a refusal
 * and an error with a retry; only a granted account goes on to load flags, users and health. Loads
 * and actions are coroutines that store their outcome in members, and the _refresh methods and
 * _showAccess copy those members onto the widgets. A coroutine can outlive the page, so each holds
 * a QPointer and checks it after a co_await before touching a member.
 */
#include "Developer/admin_console_page.h"

#include "Components/long_form_common.h"
#include "Components/studio_widgets.h"
#include "Components/tint_panel.h"
#include "Services/Api/api_service.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/confirm_destructive.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "UI/Layout/page_frame.h"
#include "Utils/detached_task.h"
#include "Utils/error_text.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace admin_console {

// Turns one stats entry into display text by its JSON type. Anything without a usable value
// (missing key, null, bool, object, blank string) becomes a dash, so a gap in the answer can't be
// read as a zero.
QString figureText(const QJsonObject &stats, const QString &key)
{
    const QJsonValue value = stats.value(key);
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers go through qint64 because QString::number(double) keeps six significant
        // digits: 1234567 would come out as 1.23457e+06. The 9e15 bound lies just under 2^53, up
        // to which a double holds every integer exactly, and keeps the cast in range.
        if (std::isfinite(number) && std::trunc(number) == number && std::abs(number) < 9e15)
            return QString::number(static_cast<qint64>(number));
        // Fractions such as 98.5 land here and print as "98.5", as do huge and non-finite values,
        // which must not reach the integer cast.
        return QString::number(number);
    }
    // Trimming serves the blank test alone; a string that passes is shown with its own spacing.
    if (value.isString() && !value.toString().trimmed().isEmpty())
        return value.toString();
    return u"—"_s;
}

// Cuts the text without parsing it: the first ten characters of an ISO 8601 timestamp are year,
// month and day. There is no time zone conversion, and a shorter string is returned whole.
QString flagDate(const QJsonObject &flag)
{
    const QJsonValue value = flag.value(u"created_at"_s);
    if (!value.isString() || value.toString().isEmpty())
        return u"Recent"_s;
    return value.toString().left(10);
}

// Falls back from email to uid; with neither present as a string the title is empty.
QString userTitle(const QJsonObject &user)
{
    const QString email = user.value(u"email"_s).toString();
    return email.isEmpty() ? user.value(u"uid"_s).toString() : email;
}

} // namespace admin_console

namespace {

// The values of these three enums are page indexes in their stacked widgets. insertWidget appends
// when the index is past the end, so pages have to be inserted in enum order or setCurrentIndex
// will show the wrong one.
enum Body { refusedBody, consoleBody };
enum FlagBody { listLoading, listFailed, listEmpty, listReady };
// The users' message says why there is no list: a failure, or nobody found.
enum UserBody { usersLoading, usersMessage, usersList };

// Sent along with a request that switches the cut-off on; switching it off sends no reason.
const QString kCutoffReason = u"Scheduled infrastructure upgrade"_s;

// Returned without a parent, as the other page builders here do: the stacked widget it is inserted
// into takes ownership.
QWidget *centredSpinner(const QString &objectName)
{
    auto *holder = new QWidget;
    holder->setObjectName(objectName);
    auto *column = new QVBoxLayout(holder);
    column->addWidget(new ProgressSpinner(32, 3, ColorRole::error, holder), 0, Qt::AlignCenter);
    return holder;
}

// An icon over a title and a line, centred: the refused console, an empty queue.
QWidget *centredNotice(const QString &objectName, AppIcon icon, ColorRole role, const QString &title,
                       const QString &line, QLabel **lineLabel = nullptr)
{
    auto *notice = new QWidget;
    notice->setObjectName(objectName);
    auto *column = new QVBoxLayout(notice);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new IconView(icon, role, 48), 0, Qt::AlignHCenter);
    auto *heading = long_form_ui::label(title, u"title-md"_s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto *text = long_form_ui::label(line, u"body-md"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // The line can be filled later with error text, so markup in it is shown as typed instead of
    // being rendered.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    if (lineLabel)
        *lineLabel = text;
    column->addStretch(1);
    return notice;
}

// Gives the button its look and object name only; the caller places it and connects the click.
QPushButton *retryButton(const QString &objectName, QWidget *parent)
{
    auto *retry = new QPushButton(u"Try Again"_s, parent);
    retry->setObjectName(objectName);
    style::addClass(retry, u"primary"_s);
    retry->setCursor(Qt::PointingHandCursor);
    return retry;
}

// A scrolling column for a tab, its layout given.
QWidget *scrollingTab(const QString &objectName, QVBoxLayout **column)
{
    auto *tab = new QWidget;
    tab->setObjectName(objectName);
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(20, 16, 20, 0);
    outer->setSpacing(0);
    *column = studio_ui::scrollingBody(tab, outer, 960);
    return tab;
}

} // namespace

// Every widget has to exist before the last two calls. QCoro tasks start running when called, so
// _loadAll already works on the frame and the stacks from inside the constructor, up to its first
// suspension.
AdminConsolePage::AdminConsolePage(QWidget *parent)
    : QWidget(parent)
{
    _frame = new PageFrame(this, u"AdminConsolePage"_s,
                           {.title = u"Super-Admin & Operations"_s, .body = PageFrame::Body::fixed});
    QVBoxLayout *column = _frame->body();
    connect(_frame, &PageFrame::retryRequested, this,
            [this] { detached_task::runDetached(_loadAll(), u"AdminConsolePage._loadAll"_s); });

    _bodies = new QStackedWidget(this);
    column->addWidget(_bodies, 1);
    // Carries no retry button: a refusal is an answer about the account, unlike a failed load,
    // which the frame shows with "Try Again".
    _bodies->insertWidget(refusedBody, centredNotice(u"adminConsoleRefused"_s, AppIcon::lock, ColorRole::error,
                                                     u"Operators only"_s,
                                                     u"This console is for the service's operators, and this account "
                                                     u"is not one of them."_s));

    auto *console = new QWidget(_bodies);
    console->setObjectName(u"adminConsoleBody"_s);
    auto *consoleColumn = new QVBoxLayout(console);
    consoleColumn->setContentsMargins(0, 0, 0, 0);
    consoleColumn->setSpacing(0);
    _tabController = new QTabBar(console);
    _tabController->setObjectName(u"adminConsoleTabs"_s);
    _tabController->setExpanding(false);
    _tabController->setUsesScrollButtons(true);
    _tabController->setDrawBase(false);
    _tabController->setElideMode(Qt::ElideNone);
    // The zero is a placeholder until _refreshFlags rewrites the text of tab 1 with the queue's
    // size. Moving the moderation tab means changing that index too.
    for (const QString &tab : {u"Overview"_s, u"Moderation (0)"_s, u"Users"_s, u"Operations"_s})
        _tabController->addTab(tab);
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(_tabController, 0, Qt::AlignLeft);
    consoleColumn->addLayout(tabRow);
    _tabs = new QStackedWidget(console);
    // Pages are added in the order of the tab titles above, because currentChanged passes the
    // tab's index straight to setCurrentIndex with no mapping between them.
    _tabs->addWidget(_buildOverviewTab());
    _tabs->addWidget(_buildModerationTab());
    _tabs->addWidget(_buildUsersTab());
    _tabs->addWidget(_buildOperationsTab());
    consoleColumn->addWidget(_tabs, 1);
    connect(_tabController, &QTabBar::currentChanged, _tabs, &QStackedWidget::setCurrentIndex);
    _bodies->insertWidget(consoleBody, console);

    _showAccess();
    detached_task::runDetached(_loadAll(), u"AdminConsolePage._loadAll"_s);
}

// --- loads ------------------------------------------------------------------------------------

bool AdminConsolePage::isLoading() const
{
    // Until access is granted the lists haven't been asked for, so their states say nothing;
    // refused and failed both count as finished.
    if (_access != Access::granted)
        return _access == Access::checking;
    // A failed list counts as finished, too. Health is pending while the optional is empty, so an
    // answer of "not healthy" also ends the loading.
    return _flagsState == ListState::loading || _usersState == ListState::loading || !_healthy;
}

// Runs on opening and again on the frame's retry. The stats request acts as the gate: if it
// throws, no other request is sent.
QCoro::Task<> AdminConsolePage::_loadAll()
{
    // Becomes null when the page is destroyed. The coroutine frame lives on past that, so after
    // each await this pointer is tested before any member is used.
    QPointer<AdminConsolePage> self = this;
    _access = Access::checking;
    // Back to "not known yet", so the health card reads as checking until this round's own answer
    // arrives.
    _healthy.reset();
    _showAccess();
    // The figures come first: their answer says whether this account may see the console at all.
    try {
        // The answer goes into a local first, since the page may be gone by the time it arrives;
        // _stats is written only after the check.
        const QJsonObject stats = co_await ApiService::getAdminStats();
        if (!self)
            co_return;
        _stats = stats;
        // Only a JSON true counts. A missing key, a 1 or the string "true" all read as cut-off not
        // active.
        _maintenanceOn = stats.value(u"maintenance_cutoff"_s) == QJsonValue(true);
        _access = Access::granted;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        const QString text = error_text::sentence(failure);
        // A refusal is recognised by the exception's exact text. Any other wording is treated as a
        // failure and offers a retry, so the service has to keep throwing notAuthorisedText
        // unchanged for the refused page to appear.
        const bool refused = QString::fromUtf8(failure.what()) == QLatin1String(ApiService::notAuthorisedText);
        _access = refused ? Access::refused : Access::failed;
        _accessError = text;
        _showAccess();
        co_return;
    }
    // Figures and switch are filled before the console is shown, so it doesn't appear with the
    // placeholders from building.
    _refreshFigures();
    _refreshCutoff();
    _showAccess();
    // The rest loads side by side; each list shows its own state.
    auto flags = _loadFlags();
    // Each call runs up to its first suspension straight away, so all three requests are under way
    // before the first co_await below. Writing co_await on these calls directly would make them
    // run one after another.
    auto users = _loadUsers();
    auto health = _loadHealth();
    // These awaits only wait for the end; their order doesn't decide which list appears first.
    // Each loader catches its own std::exception, so a failed queue leaves users and health
    // unaffected.
    co_await flags;
    co_await users;
    co_await health;
}

// Serves both the first load and the queue's own retry. _flags is replaced on success alone, so
// while loading or after a failure the tab title keeps the last known count.
QCoro::Task<> AdminConsolePage::_loadFlags()
{
    QPointer<AdminConsolePage> self = this;
    _flagsState = ListState::loading;
    _refreshFlags();
    try {
        const QList<QJsonObject> flags = co_await ApiService::getAdminFlags();
        if (!self)
            co_return;
        _flags = flags;
        _flagsState = ListState::ready;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        _flagsError = u"Failed to load the moderation queue: "_s + error_text::sentence(failure);
        _flagsState = ListState::failed;
    }
    _refreshFlags();
}

// The query is taken by value because a coroutine's reference parameter could dangle once the
// caller has moved on. An empty query asks for everyone.
QCoro::Task<> AdminConsolePage::_loadUsers(QString query)
{
    QPointer<AdminConsolePage> self = this;
    // Only the latest search decides the list: an earlier one answering late is dropped.
    const quint64 request = ++_usersRequest;
    // Remembers the search being shown, not what is in the field: the empty-list message quotes it
    // and the field's textChanged handler tests it.
    _usersQuery = query;
    _usersState = ListState::loading;
    _refreshUsers();
    try {
        const QList<QJsonObject> users = co_await ApiService::getAdminUsers(query);
        // With the opening load numbered 1 and a search numbered 2, a late answer to 1 finds
        // _usersRequest at 2 and leaves without touching the list.
        if (!self || request != _usersRequest)
            co_return;
        _users = users;
        _usersState = ListState::ready;
    } catch (const std::exception &failure) {
        // The same test for failures: an outdated request that fails must not put an error over
        // the newer search's result.
        if (!self || request != _usersRequest)
            co_return;
        _usersError = u"Failed to load the users: "_s + error_text::sentence(failure);
        _usersState = ListState::failed;
    }
    _refreshUsers();
}

// Folds every std::exception into "not healthy", so a dead health check shows on its card and has
// no effect on access or on the lists.
QCoro::Task<> AdminConsolePage::_loadHealth()
{
    QPointer<AdminConsolePage> self = this;
    bool healthy = false;
    try {
        healthy = co_await ApiService::checkHealth();
    } catch (const std::exception &) {
        healthy = false;
    }
    if (!self)
        co_return;
    // From here the optional holds a value, which moves the card off "checking" and lets isLoading
    // turn false.
    _healthy = healthy;
    _refreshFigures();
}

// --- actions ----------------------------------------------------------------------------------

QCoro::Task<> AdminConsolePage::_resolveFlag(QString id, QString action)
{
    QPointer<AdminConsolePage> self = this;
    // Only removal asks first, since it deletes the creator's generation; a dismissal goes
    // straight to the backend.
    if (action == u"remove"_s) {
        const QString title = u"Remove this asset?"_s;
        const QString message = u"The flagged generation is deleted from its creator's history for good, and the "
                                u"flag is resolved."_s;
        const QString confirm = u"Remove Asset"_s;
        const bool confirmed = co_await confirmDestructive(this, title, message, confirm);
        // Both a cancelled dialog and a destroyed page end here, before anything has been sent.
        if (!self || !confirmed)
            co_return;
    }
    try {
        const bool resolved = co_await ApiService::resolveAdminFlag(id, action);
        if (!self)
            co_return;
        // A false answer leaves the flag in the queue, so the operator can try again.
        if (!resolved) {
            _showSnack(u"Resolution failed: the backend refused it."_s);
            co_return;
        }
        // Matches by id, not by position, because the list may have been reloaded while the
        // request was out. The queue isn't fetched again; the refresh lowers the tab's count and
        // shows the empty notice once the last flag goes. The id is this coroutine's own copy, so
        // it outlasts the card whose button started it.
        _flags.removeIf([&id](const QJsonObject &flag) { return flag.value(u"id"_s).toString() == id; });
        _refreshFlags();
        _showSnack(u"Flag resolved: "_s + action, true);
    } catch (const std::exception &failure) {
        if (self)
            _showSnack(u"Resolution failed: "_s + error_text::sentence(failure));
    }
}

// Two flags steer the switch. _togglingCutoff disables it from the click to the outcome, dialog
// included; _cutoffSending covers only the request and changes the state line.
QCoro::Task<> AdminConsolePage::_toggleMaintenance(bool on)
{
    QPointer<AdminConsolePage> self = this;
    // Refuses a second toggle while one is pending, so two requests can't race over the final
    // state.
    if (_togglingCutoff)
        co_return;
    _togglingCutoff = true;
    _refreshCutoff();
    if (on) {
        const QString title = u"Cut off the whole API?"_s;
        const QString message = u"Every request to the backend, but this console's, sign-in's and the health "
                                u"check's, is refused with HTTP 503 until the cut-off is switched off again. "
                                u"Creators cannot use the studio meanwhile."_s;
        const QString confirm = u"Cut Off the API"_s;
        const bool confirmed = co_await confirmDestructive(this, title, message, confirm);
        if (!self)
            co_return;
        // The flag has to be cleared on this way out as well, or the switch would stay disabled
        // after a cancelled dialog.
        if (!confirmed) {
            _togglingCutoff = false;
            _refreshCutoff();
            co_return;
        }
    }
    // Stays empty when switching off, so that request carries no reason.
    std::optional<QString> reason;
    if (on)
        reason = kCutoffReason;
    QString failure;
    // Set after the confirmation, so the state line says "Switching…" only once a request is
    // really being made.
    _cutoffSending = true;
    _refreshCutoff();
    try {
        const bool switched = co_await ApiService::toggleAdminMaintenance(on, reason);
        if (!self)
            co_return;
        // The sole place where a toggle changes _maintenanceOn. On a refusal or an exception it
        // keeps its value and the refresh below shows the old position again.
        if (switched)
            _maintenanceOn = on;
        else
            failure = u"the backend refused the change."_s;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        failure = error_text::sentence(error);
    }
    // Both flags are cleared before the refresh because _refreshCutoff reads them to enable the
    // switch and choose the line.
    _togglingCutoff = false;
    _cutoffSending = false;
    _refreshCutoff();
    // The switch shows what the backend holds: it moves only on a 200.
    if (!failure.isEmpty())
        _showSnack(u"Cutoff toggle failed: "_s + failure);
    else
        _showSnack(on ? u"Platform Emergency Maintenance Enabled"_s : u"Platform Maintenance Disabled"_s, true);
}

void AdminConsolePage::_showSnack(const QString &message, bool isSuccess)
{
    const SnackBarOptions options = SnackBarOptions{}
                                        .withIsSuccess(isSuccess)
                                        .withIcon(isSuccess ? AppIcon::checkCircle : AppIcon::infoOutline);
    showVSnackBar(this, message, options);
}

// --- tabs -------------------------------------------------------------------------------------

QWidget *AdminConsolePage::_buildOverviewTab()
{
    QVBoxLayout *column = nullptr;
    QWidget *tab = scrollingTab(u"adminOverviewTab"_s, &column);
    // Read once while building, so the panel keeps this colour for as long as it exists.
    const QColor error = AppThemeContext::colors().error;

    auto *header = new TintPanel(error, 0.12, 0.35, 16);
    header->setObjectName(u"adminHeaderCard"_s);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 16, 18, 16);
    headerRow->setSpacing(14);
    headerRow->addWidget(new IconView(AppIcon::settings, ColorRole::error, 32), 0, Qt::AlignTop);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    headerTexts->addWidget(long_form_ui::label(u"Platform Operations Command"_s, u"title-md"_s));
    auto *subtitle = long_form_ui::label(u"Live telemetry, content moderation and emergency maintenance of the whole service."_s,
                           u"body-sm"_s);
    subtitle->setWordWrap(true);
    headerTexts->addWidget(subtitle);
    headerRow->addLayout(headerTexts, 1);
    column->addWidget(header);

    column->addWidget(studio_ui::heading(u"Platform Telemetry"_s));
    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // The second argument is the field looked up in the stats answer. It has to match the
    // backend's key exactly, or the card keeps showing a dash.
    grid->addWidget(_buildKpiCard(u"Total Users"_s, u"total_users"_s, AppIcon::user, ColorRole::info), 0, 0);
    grid->addWidget(_buildKpiCard(u"Estimated MRR"_s, u"mrr"_s, AppIcon::business, ColorRole::success), 0, 1);
    grid->addWidget(_buildKpiCard(u"Total Generations"_s, u"total_generations"_s, AppIcon::sparkles,
                                  ColorRole::primary), 1, 0);
    grid->addWidget(_buildKpiCard(u"Job Success Rate"_s, u"job_success_rate"_s, AppIcon::checkCircle,
                                  ColorRole::secondary), 1, 1);
    column->addLayout(grid);

    QVBoxLayout *healthColumn = nullptr;
    auto *health = studio_ui::card(&healthColumn, u"adminHealthCard"_s, 4);
    auto *healthRow = new QHBoxLayout;
    healthRow->setSpacing(12);
    healthRow->addWidget(new IconView(AppIcon::diagnostics, ColorRole::success, 24));
    _healthTitle = long_form_ui::label(u"System Health: checking…"_s, u"title-sm"_s);
    _healthTitle->setObjectName(u"adminHealthTitle"_s);
    healthRow->addWidget(_healthTitle, 1);
    healthColumn->addLayout(healthRow);
    // Empty until _refreshFigures has a health answer to put here.
    _healthLine = long_form_ui::label(QString(), u"body-sm"_s);
    _healthLine->setObjectName(u"adminHealthLine"_s);
    _healthLine->setWordWrap(true);
    healthColumn->addWidget(_healthLine);
    column->addWidget(health);
    column->addStretch(1);
    return tab;
}

// Builds a card that _refreshFigures can fill unaided: the label carries its stats key as a
// property and joins _figures. A new figure therefore needs only another call to this method.
QWidget *AdminConsolePage::_buildKpiCard(const QString &text, const QString &key, AppIcon icon, ColorRole role)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"kpi-"_s + key, 8);
    card->setMinimumHeight(96);
    auto *top = new QHBoxLayout;
    top->addWidget(long_form_ui::label(text, u"label-md"_s), 1);
    top->addWidget(new IconView(icon, role, 20));
    column->addLayout(top);
    column->addStretch(1);
    // The same dash figureText gives for a missing value, so a card looks alike before the load
    // and when the key is absent.
    auto *figure = long_form_ui::label(u"—"_s, u"title-lg"_s);
    figure->setObjectName(u"figure"_s);
    figure->setProperty("statKey", key);
    figure->setTextFormat(Qt::PlainText);
    QFont bold = figure->font();
    bold.setBold(true);
    figure->setFont(bold);
    column->addWidget(figure);
    _figures.append(figure);
    return card;
}

// Stacks one page per state of the queue (loading, failed, empty, filled); _refreshFlags chooses
// among them. The pages go in following FlagBody's order.
QWidget *AdminConsolePage::_buildModerationTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(u"adminModerationTab"_s);
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    _flagBodies = new QStackedWidget(tab);
    outer->addWidget(_flagBodies);
    _flagBodies->insertWidget(listLoading, centredSpinner(u"adminFlagsLoading"_s));

    QLabel *errorText = nullptr;
    auto *failed = centredNotice(u"adminFlagsFailed"_s, AppIcon::errorOutline, ColorRole::error,
                                 u"The queue could not be loaded"_s, QString(), &errorText);
    _flagsErrorText = errorText;
    auto *retry = retryButton(u"adminFlagsRetry"_s, failed);
    // Index 4 is the slot between the notice's text and its closing stretch, which keeps the
    // button in the centred group. The cast relies on centredNotice using a QVBoxLayout.
    static_cast<QVBoxLayout *>(failed->layout())->insertWidget(4, retry, 0, Qt::AlignHCenter);
    // Reloads the queue alone; figures, users and the access check are left as they are.
    connect(retry, &QPushButton::clicked, this, [this] {
        detached_task::runDetached(_loadFlags(), u"AdminConsolePage._loadFlags"_s);
    });
    _flagBodies->insertWidget(listFailed, failed);
    _flagBodies->insertWidget(listEmpty, centredNotice(u"adminFlagsClean"_s, AppIcon::verified, ColorRole::success,
                                                       u"Moderation Queue Clean!"_s,
                                                       u"No active content flags or reported generations."_s));
    QVBoxLayout *list = nullptr;
    QWidget *listTab = scrollingTab(u"adminFlagList"_s, &list);
    list->setSpacing(10);
    // The cards get a layout of their own inside the scrolling column. _refreshFlags can then
    // empty it without touching the stretch that follows, which keeps a short queue at the top.
    _flagList = new QVBoxLayout;
    _flagList->setSpacing(10);
    list->addLayout(_flagList);
    list->addStretch(1);
    _flagBodies->insertWidget(listReady, listTab);
    return tab;
}

// Called anew for each flag on every refresh, so a card holds no state that has to survive; the
// buttons carry what they need in their captures.
QWidget *AdminConsolePage::_buildFlagCard(const QJsonObject &flag)
{
    QVBoxLayout *column = nullptr;
    auto *card = studio_ui::card(&column, u"adminFlagCard"_s, 8);
    // toString gives an empty string for a missing id and also for one that isn't a JSON string,
    // such as a number. Both cases disable the buttons below.
    const QString id = flag.value(u"id"_s).toString();
    card->setProperty("flagId", id);
    auto *top = new QHBoxLayout;
    const QString reasonText = flag.value(u"reason"_s).toString();
    auto *reason = long_form_ui::label(reasonText.isEmpty() ? u"Flagged Generation"_s : reasonText, u"label-md"_s);
    // Reason and snippet come from the backend, so both are set to plain text: tags in them appear
    // as characters and aren't rendered.
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    style::addClass(reason, u"text-warning"_s);
    QFont bold = reason->font();
    bold.setWeight(QFont::Bold);
    reason->setFont(bold);
    top->addWidget(reason, 1);
    top->addWidget(long_form_ui::label(admin_console::flagDate(flag), u"label-sm"_s), 0, Qt::AlignTop);
    column->addLayout(top);
    const QString snippetText = flag.value(u"content_snippet"_s).toString();
    auto *snippet = long_form_ui::label(snippetText.isEmpty() ? u"Flagged content excerpt awaiting admin review..."_s : snippetText,
                          u"body-md"_s);
    snippet->setTextFormat(Qt::PlainText);
    snippet->setWordWrap(true);
    column->addWidget(snippet);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *dismiss = new QPushButton(u"Dismiss"_s);
    dismiss->setObjectName(u"dismissFlag"_s);
    style::addClass(dismiss, u"text"_s);
    auto *remove = new QPushButton(u"Remove Asset"_s);
    remove->setObjectName(u"removeFlag"_s);
    style::addClass(remove, u"danger"_s);
    for (QPushButton *button : {dismiss, remove}) {
        button->setCursor(Qt::PointingHandCursor);
        // A flag the backend sent without an id cannot be named in a resolution.
        button->setEnabled(!id.isEmpty());
        if (id.isEmpty())
            button->setToolTip(u"This flag has no id, so it cannot be resolved here."_s);
        actions->addWidget(button);
    }
    // The id is captured by value, since the flag reference this method received need not outlive
    // the call.
    connect(dismiss, &QPushButton::clicked, this, [this, id] {
        detached_task::runDetached(_resolveFlag(id, u"dismiss"_s), u"AdminConsolePage._resolveFlag"_s);
    });
    connect(remove, &QPushButton::clicked, this, [this, id] {
        detached_task::runDetached(_resolveFlag(id, u"remove"_s), u"AdminConsolePage._resolveFlag"_s);
    });
    column->addLayout(actions);
    return card;
}

QWidget *AdminConsolePage::_buildUsersTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(u"adminUsersTab"_s);
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(20, 16, 20, 0);
    outer->setSpacing(12);
    _search = new QLineEdit(tab);
    _search->setObjectName(u"adminUserSearch"_s);
    _search->setPlaceholderText(u"Search creators by email or UID..."_s);
    _search->setClearButtonEnabled(true);
    _search->addAction(icons::icon(AppIcon::search, AppThemeContext::colors().textSecondary, 16),
                       QLineEdit::LeadingPosition);
    outer->addWidget(_search);
    // The search runs on Enter, not on each keystroke. Surrounding spaces are dropped, so a field
    // holding only spaces lists everyone.
    connect(_search, &QLineEdit::returnPressed, this, [this] {
        detached_task::runDetached(_loadUsers(_search->text().trimmed()), u"AdminConsolePage._loadUsers"_s);
    });
    // The clear button (or emptying the field) lists everyone again.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The second test avoids a needless request. After searching "ann", emptying the field
        // reloads the full list; typing "bo" without Enter and deleting it doesn't, because the
        // full list is already the one asked for.
        if (text.isEmpty() && !_usersQuery.isEmpty())
            detached_task::runDetached(_loadUsers(), u"AdminConsolePage._loadUsers"_s);
    });

    _userBodies = new QStackedWidget(tab);
    outer->addWidget(_userBodies, 1);
    _userBodies->insertWidget(usersLoading, centredSpinner(u"adminUsersLoading"_s));
    // One label serves both a failed load and an empty result; _refreshUsers writes the text that
    // fits.
    auto *message = long_form_ui::label(QString(), u"body-md"_s);
    message->setObjectName(u"adminUsersMessage"_s);
    message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message->setWordWrap(true);
    // The text can contain the operator's own query or an error's wording, so it isn't interpreted
    // as rich text.
    message->setTextFormat(Qt::PlainText);
    message->setMargin(24);
    _usersMessage = message;
    _userBodies->insertWidget(usersMessage, message);
    auto *scroll = new QScrollArea(_userBodies);
    scroll->setObjectName(u"adminUserList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *rows = new QWidget;
    _userList = new QVBoxLayout(rows);
    _userList->setContentsMargins(0, 0, 0, 16);
    _userList->setSpacing(8);
    scroll->setWidget(rows);
    _userBodies->insertWidget(usersList, scroll);
    return tab;
}

QWidget *AdminConsolePage::_buildOperationsTab()
{
    QVBoxLayout *column = nullptr;
    QWidget *tab = scrollingTab(u"adminOperationsTab"_s, &column);
    const QColor error = AppThemeContext::colors().error;

    auto *cutoff = new TintPanel(error, 0.08, 0.4, 16);
    cutoff->setObjectName(u"adminCutoffCard"_s);
    auto *row = new QHBoxLayout(cutoff);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(new IconView(AppIcon::warning, ColorRole::error, 28), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(long_form_ui::label(u"Emergency Platform Cutoff"_s, u"title-sm"_s));
    auto *line = long_form_ui::label(u"Immediately puts the API into HTTP 503 maintenance mode."_s, u"body-sm"_s);
    line->setWordWrap(true);
    texts->addWidget(line);
    _cutoffState = long_form_ui::label(QString(), u"label-sm"_s);
    _cutoffState->setObjectName(u"adminCutoffState"_s);
    texts->addWidget(_cutoffState);
    row->addLayout(texts, 1);
    _cutoffSwitch = new QCheckBox(cutoff);
    _cutoffSwitch->setObjectName(u"adminCutoffSwitch"_s);
    _cutoffSwitch->setAccessibleName(u"Emergency Platform Cutoff"_s);
    style::addClass(_cutoffSwitch, u"switch"_s);
    _cutoffSwitch->setCursor(Qt::PointingHandCursor);
    row->addWidget(_cutoffSwitch, 0, Qt::AlignVCenter);
    // Uses clicked, which setChecked doesn't emit, so _refreshCutoff can move the switch without
    // starting a toggle. The box has already flipped itself when this runs; "on" keeps the
    // position asked for while the refresh puts the box back.
    connect(_cutoffSwitch, &QCheckBox::clicked, this, [this](bool on) {
        // The switch stays where the backend has it until the backend says otherwise.
        _refreshCutoff();
        detached_task::runDetached(_toggleMaintenance(on), u"AdminConsolePage._toggleMaintenance"_s);
    });
    column->addWidget(cutoff);

    column->addWidget(studio_ui::heading(u"Broadcast System Announcement"_s));
    QVBoxLayout *announcement = nullptr;
    auto *card = studio_ui::card(&announcement, u"adminAnnouncementCard"_s, 10);
    auto *title = new QLineEdit(card);
    title->setObjectName(u"announcementTitle"_s);
    title->setPlaceholderText(u"Announcement Title"_s);
    announcement->addWidget(title);
    auto *message = new QPlainTextEdit(card);
    message->setObjectName(u"announcementMessage"_s);
    message->setPlaceholderText(u"Broadcast Message for All Creators"_s);
    // Room for three lines of the current font plus 24 pixels: a line spacing of 16 gives 72.
    message->setFixedHeight(message->fontMetrics().lineSpacing() * 3 + 24);
    announcement->addWidget(message);
    auto *publish = new QPushButton(u"Publish Announcement"_s, card);
    publish->setObjectName(u"publishAnnouncement"_s);
    style::addClass(publish, u"danger"_s);
    publish->setIcon(icons::icon(AppIcon::send, Qt::white, 16));
    // Nothing on the backend publishes announcements yet: the button says so instead of
    // pretending to have sent one.
    publish->setEnabled(false);
    publish->setToolTip(u"Announcements cannot be published yet."_s);
    announcement->addWidget(publish);
    auto *note = long_form_ui::label(u"Announcements cannot be published yet."_s, u"body-sm"_s);
    note->setObjectName(u"announcementNote"_s);
    announcement->addWidget(note);
    column->addWidget(card);
    column->addStretch(1);
    return tab;
}

// --- state onto widgets -----------------------------------------------------------------------

void AdminConsolePage::_showAccess()
{
    // Loading and failure are drawn by the frame itself, which is why _bodies needs only the
    // refused and console pages. The frame is told to show its content before one of those is
    // chosen.
    switch (_access) {
    case Access::checking:
        _frame->showLoading();
        break;
    case Access::refused:
        _frame->showContent();
        _bodies->setCurrentIndex(refusedBody);
        break;
    case Access::failed:
        // The frame's retry signal is connected to _loadAll in the constructor, so trying again
        // repeats the access check as well.
        _frame->showError(u"The console could not be loaded"_s, u"Try Again"_s, _accessError)
            ->setObjectName(u"adminConsoleRetry"_s);
        break;
    case Access::granted:
        _frame->showContent();
        _bodies->setCurrentIndex(consoleBody);
        break;
    }
}

void AdminConsolePage::_refreshFigures()
{
    // Each label is looked up through its statKey property, so the order of _figures doesn't
    // matter.
    for (QLabel *figure : std::as_const(_figures))
        figure->setText(admin_console::figureText(_stats, figure->property("statKey").toString()));
    // The optional has three readings: empty is still checking, true is answering, false is not
    // answering. Testing *_healthy first would read an empty optional.
    if (!_healthy) {
        _healthTitle->setText(u"System Health: checking…"_s);
        _healthLine->clear();
    } else if (*_healthy) {
        _healthTitle->setText(u"System Health: Operational"_s);
        _healthLine->setText(u"The backend answers its health check."_s);
    } else {
        _healthTitle->setText(u"System Health: Not answering"_s);
        _healthLine->setText(u"The backend did not answer its health check."_s);
    }
}

void AdminConsolePage::_refreshFlags()
{
    // Counts _flags whatever the state, so during a reload the title shows the previous number
    // instead of dropping to zero.
    _tabController->setTabText(1, u"Moderation (%1)"_s.arg(_flags.size()));
    // Cards are cleared before the state is looked at, so loading and failure leave none behind
    // and a ready list is built from nothing.
    studio_ui::clearLayout(_flagList);
    switch (_flagsState) {
    case ListState::loading:
        _flagBodies->setCurrentIndex(listLoading);
        return;
    case ListState::failed:
        _flagsErrorText->setText(_flagsError);
        _flagBodies->setCurrentIndex(listFailed);
        return;
    case ListState::ready:
        break;
    }
    // An empty queue is a successful load with nothing in it, kept apart from a failure so that it
    // gets the "clean" notice and no retry.
    if (_flags.isEmpty()) {
        _flagBodies->setCurrentIndex(listEmpty);
        return;
    }
    for (const QJsonObject &flag : std::as_const(_flags))
        _flagList->addWidget(_buildFlagCard(flag));
    _flagBodies->setCurrentIndex(listReady);
}

void AdminConsolePage::_refreshUsers()
{
    studio_ui::clearLayout(_userList);
    switch (_usersState) {
    case ListState::loading:
        _userBodies->setCurrentIndex(usersLoading);
        return;
    case ListState::failed:
        _usersMessage->setText(_usersError);
        _userBodies->setCurrentIndex(usersMessage);
        return;
    case ListState::ready:
        break;
    }
    if (_users.isEmpty()) {
        // The wording depends on the query that was sent, not on the field's present text: an
        // empty result for everyone differs from a search without a match.
        _usersMessage->setText(_usersQuery.isEmpty() ? u"No creators yet."_s
                                                     : u"No creator matches “%1”."_s.arg(_usersQuery));
        _userBodies->setCurrentIndex(usersMessage);
        return;
    }
    const QColor error = AppThemeContext::colors().error;
    for (const QJsonObject &user : std::as_const(_users)) {
        // Strict like the maintenance flag: only a JSON true marks the row as banned, and a
        // missing field reads as not banned.
        const bool banned = user.value(u"is_banned"_s) == QJsonValue(true);
        auto *row = new QFrame;
        row->setObjectName(u"adminUserRow"_s);
        row->setProperty("banned", banned);
        style::setClass(row, u"card"_s);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        // The tint is stronger for a banned account, 0.28 against 0.1, alongside the different
        // icon and the "Banned" label.
        auto *badge = new TintPanel(error, banned ? 0.28 : 0.1, 0.0, 8);
        badge->setFixedSize(36, 36);
        auto *badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        badgeLayout->addWidget(new IconView(banned ? AppIcon::errorCircle : AppIcon::user, ColorRole::error, 18),
                               0, Qt::AlignCenter);
        line->addWidget(badge);
        auto *title = long_form_ui::label(admin_console::userTitle(user), u"body-md"_s);
        title->setObjectName(u"adminUserTitle"_s);
        title->setTextFormat(Qt::PlainText);
        // Lets the operator select the email or uid with the mouse and copy it.
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(title, 1);
        if (banned)
            line->addWidget(long_form_ui::label(u"Banned"_s, u"label-sm"_s));
        _userList->addWidget(row);
    }
    // The rows sit directly in this layout, so the stretch is added after them on each rebuild; it
    // holds a short list at the top.
    _userList->addStretch(1);
    _userBodies->setCurrentIndex(usersList);
}

// Writes the held state onto the switch and its line. It is called on the click, around the dialog
// and the request, and after the stats load, so it must depend on members alone.
void AdminConsolePage::_refreshCutoff()
{
    // Silences the checkbox until the method returns, so setting it from code isn't announced as a
    // change.
    const QSignalBlocker quiet(_cutoffSwitch);
    _cutoffSwitch->setChecked(_maintenanceOn);
    _cutoffSwitch->setEnabled(!_togglingCutoff);
    // Sending takes precedence over the held state. While the confirmation dialog is open the line
    // still describes what is in force, since nothing has been sent yet.
    if (_cutoffSending)
        _cutoffState->setText(u"Switching…"_s);
    else
        _cutoffState->setText(_maintenanceOn ? u"The API is cut off: creators' requests are refused."_s
                                             : u"The API is serving requests."_s);
}
