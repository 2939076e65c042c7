/*
 * Builds the Home page and moves it between four views: signing in, loading, error and content. A
 * load asks the backend for the account, with growing waits between tries, and stores the result.
 * rebuild() then reads the sign-in state, the running flag and the stored account, picks the view
 * and hands it to show(), which swaps the old content out. The console widget sits in a slot that
 * outlives the content, so rebuild() has to take it out before the old view goes.
 */
#include "Workspace/Detail/home_tab.h"

#include "Components/vantrel_app_bar.h"
#include "Models/workspace.h"
#include "Services/Api/api_service.h"
#include "Services/Backend/api_config.h"
#include "Services/Backend/backend_request.h"
#include "Services/State/studio_image_cache_service.h"
#include "Services/State/workspace_context_service.h"
#include "Theme/style.h"
#include "UI/Feedback/shimmer.h"
#include "UI/Layout/page_frame.h"
#include "UI/Layout/responsive.h"
#include "UI/motion_effect.h"
#include "Utils/detached_task.h"
#include "Workspace/Projects/project_widgets.h"
#include "Workspace/Projects/recents_section.h"
#include "engine/engine.h"
#include "engine/identity_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

// Side margins in pixels. The loading skeleton has its own narrow value, 20 against 18 for the
// content, and shares the wide one.
constexpr int kWideSide = 32;
constexpr int kNarrowSide = 18;
constexpr int kSkeletonNarrowSide = 20;
constexpr int kVertical = 20;

// A function-local static, built on first use. While it is empty, kRetryUnit applies.
std::optional<std::chrono::milliseconds> &retryUnitOverride()
{
    static std::optional<std::chrono::milliseconds> unit;
    return unit;
}

engine::IdentityClient *identity()
{
    return engine::Engine::instance().find<engine::IdentityClient>();
}

// A missing identity client counts as signed out, so callers need no null check of their own.
bool signedIn()
{
    auto *client = identity();
    return client && client->currentUser().has_value();
}

// The style sheet is set whole here. A caller that calls setStyleSheet again replaces size, weight
// and extraCss together, so it must repeat whatever it wants to keep.
QLabel *homeLabel(const QString &text, const QString &classes, int pixelSize, int weight = 400,
                  const QString &extraCss = {})
{
    auto *label = new QLabel(text);
    style::setClass(label, classes);
    label->setStyleSheet(u"font-size: %1px; font-weight: %2; %3"_s.arg(pixelSize).arg(weight).arg(extraCss));
    return label;
}

} // namespace

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
{
    _frame = new PageFrame(this, u"HomePage"_s,
                           {.title = {}, .body = PageFrame::Body::fixed, .bar = new VantrelAppBar(false)});
    QVBoxLayout *layout = _frame->body();
    // A retry is ignored while signed out or while a load runs. startAccountLoad() raises
    // _loadRunning at once, so a second click cannot start a parallel load, and the rebuild()
    // after it puts the skeleton up.
    connect(_frame, &PageFrame::retryRequested, this, [this] {
        if (!signedIn() || _loadRunning)
            return;
        startAccountLoad();
        rebuild();
    });
    auto *views = new QWidget;
    _stack = new QStackedLayout(views);
    layout->addWidget(views, 1);

    // Made once and owned by the page. It must exist before the first rebuild(), which checks its
    // parent.
    _consoleSlot = new QWidget(this);
    _consoleSlot->setObjectName(u"homeConsoleSlot"_s);
    auto *slotLayout = new QVBoxLayout(_consoleSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    _consoleSlot->hide();

    if (auto *client = identity())
        connect(client, &engine::IdentityClient::authStateChanged, this, [this] {
            // Signing in arms the login page again, so that a later sign-out can open it once
            // more.
            if (signedIn())
                _loginRequested = false;
            rebuild();
        });
    // Started before the first rebuild() so that a signed-in user sees the skeleton at once.
    if (signedIn())
        startAccountLoad();
    // The line naming the active workspace follows it: one made or switched to while Home is
    // open, or renamed, shows at once.
    connect(&WorkspaceContextService::instance(), &WorkspaceContextService::changed, this, [this] {
        // The label is made anew with the content and is absent in the other views, so it is
        // looked up by name each time instead of being kept.
        if (auto *subtitle = findChild<QLabel *>(u"homeSubtitle"_s))
            subtitle->setText(subtitleText());
    });
    detached_task::runDetached(WorkspaceContextService::instance().ensureLoaded(),
                                    u"HomePage.ensureLoaded"_s);
    rebuild();
}

QString HomePage::subtitleText()
{
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    return active ? u"Ready to create \u00b7 "_s + active->name : u"Welcome to your Creator Command Center"_s;
}

HomePage::~HomePage() = default;

void HomePage::setRetryUnitForTesting(std::optional<std::chrono::milliseconds> unit)
{
    retryUnitOverride() = unit;
}

// Hours 0 to 11 give morning, 12 to 16 afternoon and 17 onwards evening: 11 is still morning, 12
// already afternoon.
QString HomePage::greetingFor(int hour)
{
    if (hour < 12)
        return u"Good morning"_s;
    if (hour < 17)
        return u"Good afternoon"_s;
    return u"Good evening"_s;
}

bool HomePage::isWide(qreal screenWidth)
{
    return screenWidth >= 720;
}

// The widest the content column may grow, in pixels. The return after the switch only serves a
// value outside the four breakpoints.
int HomePage::maxContent(qreal screenWidth)
{
    switch (responsive::breakpointFor(screenWidth)) {
    case Breakpoint::mobile: return 720;
    case Breakpoint::tablet: return 900;
    case Breakpoint::laptop: return 1200;
    case Breakpoint::desktop: return 1440;
    }
    return 1440;
}

// The slot owns its console: the previous one is deleted here and the new one becomes a child of
// the slot. Null just empties it. The widget passed in must not be the one already held, because
// the old one is deleted first.
void HomePage::setConsole(QWidget *console)
{
    auto *slotLayout = _consoleSlot->layout();
    while (QLayoutItem *item = slotLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (console)
        slotLayout->addWidget(console);
}

void HomePage::startAccountLoad()
{
    // Both members are set before the coroutine is called, since a QCoro task runs at once up to
    // its first suspension. Set afterwards, they could overwrite a result already stored. This
    // method does not test for a running load; its callers do.
    _loadRunning = true;
    _account.reset();
    detached_task::runDetached(_followAccount(), u"HomePage._fetchWithRetry"_s);
}

QCoro::Task<> HomePage::_followAccount()
{
    // The page may be destroyed while the request is pending. The QPointer turns null then, and no
    // member may be touched after that.
    QPointer self = this;
    const std::optional<QJsonObject> account = co_await _fetchWithRetry();
    if (!self)
        co_return;
    // The result and the flag are stored before rebuild(), which chooses between content and error
    // from them. An empty account with no load running shows the error view.
    _account = account;
    _loadRunning = false;
    rebuild();
}

// Makes up to kTries tries, each followed by a wait, then one last try whose outcome is final:
// kTries + 1 requests at most. An empty answer and an exception count alike as a failed try. The
// result is empty when the last try fails or the page is gone.
QCoro::Task<std::optional<QJsonObject>> HomePage::_fetchWithRetry()
{
    QPointer self = this;
    // Read once per load, so a changed override takes effect with the next load.
    const std::chrono::milliseconds unit = retryUnitOverride().value_or(kRetryUnit);
    for (int i = 0; i < kTries; ++i) {
        // The steps after a failure stand behind the try block because C++ does not allow co_await
        // inside a catch handler.
        try {
            if (auto account = co_await ApiService::getCredentials())
                co_return account;
        } catch (const std::exception &) {
            // A backend still starting up: the next try may answer.
        }
        if (!self)
            co_return std::nullopt;
        // Only after the first failure: a user without a record gets one before the second try.
        if (i == 0)
            co_await _syncBackendUser();
        // The wait grows by one unit each time. With a unit of 100 ms the waits are 100, 200, 300
        // ms and so on. Nothing between the two awaits touches the page, so the check after the
        // sleep covers both.
        co_await QCoro::sleepFor(unit * (i + 1));
        if (!self)
            co_return std::nullopt;
    }
    try {
        co_return co_await ApiService::getCredentials();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> HomePage::_syncBackendUser()
{
    // The same registration Google sign-in makes, so that a user the backend does not know yet
    // gets a record; every failure is ignored.
    try {
        auto *client = identity();
        if (!client || !client->currentUser())
            co_return;
        // An empty token ends the attempt without a request, and the caller simply goes on to its
        // next try.
        const QString token = co_await client->idToken(false);
        if (token.isEmpty())
            co_return;
        const backend_request::Request request{.method = "POST",
                                               .path = u"/auth/google"_s,
                                               .givenToken = token,
                                               .headers = backend_request::HeaderSet::Plain,
                                               .timeout = kSyncTimeout};
        co_await backend_request::send(request);
    } catch (const std::exception &) {
    }
}

void HomePage::rebuild()
{
    // The console lives in its slot, not in the view about to be replaced.
    if (_consoleSlot->parentWidget() != this) {
        // _buildContent() makes the slot a child of the content column, and Qt deletes children
        // with their parent. Left there, the slot and its console would go when show() deletes the
        // old content.
        _consoleSlot->hide();
        _consoleSlot->setParent(this);
    }
    // Tested before anything else: while signed out, neither a running load nor a stored account
    // is shown.
    if (!signedIn()) {
        _frame->showLoading(u"Signing you in\u2026"_s);
        show(View::signingIn);
        // rebuild() can run many times while signed out; the flag makes it ask for the login page
        // once until the user has signed in.
        if (!_loginRequested) {
            _loginRequested = true;
            QPointer self = this;
            // Put off to the event loop because rebuild() also runs inside the constructor, before
            // the page is ready to open another. The state is read again in case the sign-in
            // arrived meanwhile.
            QTimer::singleShot(0, this, [self] {
                if (self && !signedIn())
                    project_widgets::openPageDetached(self, u"LoginScreen"_s);
            });
        }
        return;
    }
    // Covers a sign-in that happens while the page is open. The view test matters:
    // _followAccount() calls rebuild() after a failed load too, and without the test that would
    // start a new load each time instead of showing the error.
    if (!_loadRunning && !_account && _view == View::signingIn)
        startAccountLoad();
    const bool wide = isWide(ResponsiveContext::of(this).screenWidth());
    if (_loadRunning) {
        _frame->showLoading(_buildLoadingIndicator(wide));
        show(View::loading);
    } else if (_account) {
        show(View::content, _buildContent(*_account, wide));
    } else {
        showError();
    }
}

void HomePage::showError()
{
    QPushButton *retry = _frame->showError(
        u"Couldn't load your account"_s, u"Try again"_s,
        u"This usually happens on a slow connection\nor when the server is starting up."_s);
    retry->setObjectName(u"homeTryAgain"_s);
    show(View::error);
}

// Content is passed only for View::content. The other views are drawn by the frame, so they leave
// the stack without a current widget.
void HomePage::show(View view, QWidget *content)
{
    // Whatever comes, the old content goes: the next one is built from the next load.
    if (_current) {
        // removeWidget() only takes the widget out of the stack and does not delete it.
        // deleteLater() waits for the event loop, so a signal handler still running inside the old
        // content can finish.
        _stack->removeWidget(_current);
        _current->deleteLater();
    }
    _current = content;
    if (content) {
        _stack->addWidget(content);
        _stack->setCurrentWidget(content);
        _frame->showContent();
    }
    // Compared before _view is overwritten. Content replaced by newer content is no change of
    // view: it gets no entrance here and emits no signal.
    const bool changed = _view != view;
    _view = view;
    // The slot was hidden when it changed parents, so it has to be shown again once the content is
    // in the stack.
    if (view == View::content)
        _consoleSlot->show();
    if (changed) {
        if (content)
            motion::entrance(content, 0, 350, 0.02);
        Q_EMIT viewChanged(view);
    }
}

QWidget *HomePage::_buildContent(const QJsonObject &account, bool wide)
{
    QString name = account.value(u"name"_s).toString();
    // A missing, null or non-string name becomes "Creator". An empty string is still a string and
    // stays as it is.
    if (!account.value(u"name"_s).isString())
        name = u"Creator"_s;

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"homeContent"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    style::addClass(body, u"page-body"_s);
    // Kept, like the column below, so that applyMargins() can adapt the finished content to a new
    // width without building it again.
    _contentScrollBody = body;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(wide ? kWideSide : kNarrowSide, kVertical, wide ? kWideSide : kNarrowSide, kVertical);
    auto *column = new QWidget;
    column->setObjectName(u"homeColumn"_s);
    column->setMaximumWidth(maxContent(ResponsiveContext::of(this).screenWidth()));
    _contentColumn = column;
    // The column has the only stretch factor, so it takes the width first, up to its maximum. What
    // is left goes to the two spacers, which centre it.
    row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QWidget *header = _buildHeader(name);
    layout->addWidget(header);
    motion::entrance(header, 0, 350, 0.04);
    layout->addSpacing(24);
    // Brings the lasting slot, with whatever console it holds, into the new column. setParent()
    // hides a widget; show() makes it visible again.
    _consoleSlot->setParent(column);
    layout->addWidget(_consoleSlot);
    layout->addSpacing(36);
    QWidget *recent = _buildRecentActivity();
    layout->addWidget(recent);
    motion::entrance(recent, 120, 450, 0);
    layout->addSpacing(48);
    layout->addWidget(_buildFooter());
    layout->addSpacing(24);
    layout->addStretch(1);
    scroll->setWidget(body);

    // Pictures the page shows soon: the app's own and the active workspace's logo.
    detached_task::runDetached(StudioImageCacheService::instance().precacheAppCoreAssets(this),
                                    u"HomePage.precacheAppCoreAssets"_s);
    const auto active = WorkspaceContextService::instance().activeWorkspace();
    if (active && active->logoUrl && !active->logoUrl->isEmpty())
        detached_task::runDetached(StudioImageCacheService::instance().precacheThumbnail(this, *active->logoUrl),
                                        u"HomePage.precacheThumbnail"_s);
    return scroll;
}

QWidget *HomePage::_buildHeader(const QString &name)
{
    auto *header = new QWidget;
    header->setObjectName(u"homeHeader"_s);
    // The greeting's size depends on the header's own width, which the layout may change after the
    // page's resize event. The filter catches that moment.
    header->installEventFilter(this);
    _header = header;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // The hour is read while building, so the greeting changes only with the next rebuild. It
    // starts at the small size, 20px, and applyHeaderSize() may raise it.
    _greeting = homeLabel(greetingFor(QTime::currentTime().hour()) + u", "_s + name, u"text-primary"_s, 20, 800,
                          u"letter-spacing: -0.5px;"_s);
    _greeting->setObjectName(u"homeGreeting"_s);
    _greeting->setWordWrap(true);
    line->addWidget(_greeting);
    _sparkle = homeLabel(u"\u2728"_s, u"text-primary"_s, 18);
    line->addWidget(_sparkle);
    line->addStretch();
    column->addLayout(line);
    auto *second = homeLabel(subtitleText(), u"text-secondary"_s, 12);
    // Replaces the sheet homeLabel() set, so 13px is the size that counts.
    second->setStyleSheet(u"font-size: 13px;"_s);
    second->setObjectName(u"homeSubtitle"_s);
    column->addWidget(second);
    return header;
}

// Does nothing until a header has been built. The limit applies to the header's width, not the
// screen's, and includes kLargeHeaderFrom itself. Each sheet is replaced whole, which is why
// weight and letter spacing are repeated.
void HomePage::applyHeaderSize()
{
    if (!_header || !_greeting || !_sparkle)
        return;
    const bool large = _header->width() >= kLargeHeaderFrom;
    _greeting->setStyleSheet(u"font-size: %1px; font-weight: 800; letter-spacing: -0.5px;"_s.arg(large ? 24 : 20));
    _sparkle->setStyleSheet(u"font-size: %1px;"_s.arg(large ? 20 : 18));
    _greeting->setProperty("large", large);
}

QWidget *HomePage::_buildRecentActivity()
{
    auto *block = new QWidget;
    block->setObjectName(u"homeRecentActivity"_s);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const QColor green(0x10, 0xB9, 0x81);
    // The colour is captured by value, because the function handed to the tile can be called after
    // this method has returned.
    row->addWidget(new IconTile(AppIcon::history, [green] { return green; }, 26, 14, 8));
    row->addWidget(homeLabel(u"Recent Activity"_s, u"text-primary"_s, 14, 700, u"letter-spacing: -0.2px;"_s));
    row->addStretch();
    auto *viewAll = new QPushButton(u"View all \u2192"_s);
    viewAll->setObjectName(u"homeViewAll"_s);
    viewAll->setCursor(Qt::PointingHandCursor);
    style::setClass(viewAll, u"text text-accent"_s);
    viewAll->setStyleSheet(u"font-size: 12px; font-weight: 600;"_s);
    connect(viewAll, &QPushButton::clicked, this, [this] { project_widgets::openTabOrPageDetached(this, u"ProjectsPage"_s); });
    row->addWidget(viewAll);
    column->addLayout(row);
    column->addWidget(new RecentsSection);
    return block;
}

QWidget *HomePage::_buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(u"homeFooter"_s);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *about = new QPushButton(u"About VantrelAI"_s);
    about->setObjectName(u"homeAbout"_s);
    about->setCursor(Qt::PointingHandCursor);
    style::setClass(about, u"bare text-tertiary"_s);
    about->setStyleSheet(u"font-size: 12px; text-decoration: underline; border: none; background: transparent;"_s);
    connect(about, &QPushButton::clicked, this, [this] { project_widgets::openPageDetached(this, u"AboutPage"_s); });
    column->addWidget(about, 0, Qt::AlignHCenter);
    auto *notice = homeLabel(ApiConfig::copyrightNotice() + u" \u00b7 Built for creators"_s, u"text-tertiary"_s, 10);
    notice->setStyleSheet(u"font-size: 11px;"_s);
    notice->setAlignment(Qt::AlignHCenter);
    column->addWidget(notice);
    return footer;
}

QWidget *HomePage::_buildLoadingIndicator(bool wide)
{
    auto *view = new QWidget;
    view->setObjectName(u"homeLoading"_s);
    auto *column = new QVBoxLayout(view);
    // Must match the choice in applyMargins(), which sets these margins again when the page is
    // shown or resized.
    const int side = wide ? kWideSide : kSkeletonNarrowSide;
    column->setContentsMargins(side, kVertical, side, kVertical);
    column->setSpacing(0);
    column->addWidget(ShimmerBox::fixed(240, 24, 10), 0, Qt::AlignLeft);
    column->addSpacing(20);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(14);
    pair->addWidget(new ShimmerBox(110, 20));
    pair->addWidget(new ShimmerBox(110, 20));
    column->addLayout(pair);
    column->addSpacing(16);
    column->addWidget(new ShimmerBox(40, 12));
    column->addSpacing(16);
    column->addWidget(new ShimmerBox(64, 16));
    column->addSpacing(20);
    column->addWidget(new ShimmerBox(120, 18));
    column->addStretch();
    _skeletonColumn = view;
    return view;
}

// Sets the width-dependent margins on whichever of content and skeleton exists. When the screen
// grows from 700 to 720, the content's sides go from 18 to 32 and the skeleton's from 20 to 32.
void HomePage::applyMargins()
{
    const qreal width = ResponsiveContext::of(this).screenWidth();
    const bool wide = isWide(width);
    if (_contentScrollBody && _contentScrollBody->layout()) {
        const int side = wide ? kWideSide : kNarrowSide;
        _contentScrollBody->layout()->setContentsMargins(side, kVertical, side, kVertical);
    }
    if (_contentColumn)
        _contentColumn->setMaximumWidth(maxContent(width));
    if (_skeletonColumn && _skeletonColumn->layout()) {
        const int side = wide ? kWideSide : kSkeletonNarrowSide;
        _skeletonColumn->layout()->setContentsMargins(side, kVertical, side, kVertical);
    }
}

bool HomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _header && event->type() == QEvent::Resize)
        applyHeaderSize();
    // The resize is only observed: the base class gets the event as well, so the header still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void HomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyMargins();
    // The header has its final width only after the layout has run, so the size is chosen on the
    // next pass of the event loop.
    QTimer::singleShot(0, this, [this] { applyHeaderSize(); });
}

void HomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyMargins();
    // The header may still have its old width here; if the layout changes it later, eventFilter()
    // chooses the size again.
    applyHeaderSize();
}
