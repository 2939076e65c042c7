/*
 * Builds the root view: a page navigator wrapped in a chain of full-size gates, and a separate
 * screen that replaces the whole chain while an update is forced. Control arrives as signals: the
 * router's location decides which pages stand in the navigator, the configuration decides between
 * gates and update screen, and the connectivity and feedback services drive overlays inside their
 * own gates. Those overlays belong to no layout, so resize events set their geometry. MyApp has to
 * connect to the router before refreshing it, or the first location could be missed. The startup
 * error page stands apart from this chain.
 */
#include "Shell/my_app.h"

#include "Routes/app_router.h"
#include "Services/Session/session_service.h"
#include "Services/State/app_config_service.h"
#include "Services/State/connectivity_service.h"
#include "Services/State/feedback_prompt_service.h"
#include "Shell/command_palette.h"
#include "Shell/forced_update_screen.h"
#include "Shell/main_page.h"
#include "Shell/settings_modal_dialog.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/Feedback/app_error_boundary.h"
#include "UI/Layout/page_navigator.h"
#include "UI/icon_view.h"
#include "UI/icons.h"
#include "animations.h"
#include "engine/engine.h"
#include "engine/facilities.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Stacks the child to fill the gate; overlays are laid above it by the gate itself.
void fill(QWidget *gate, QWidget *child)
{
    // Adding the child to the layout makes it a child of the gate, which from then on owns and
    // resizes it. A widget holds one layout, so a gate can be filled once.
    auto *layout = new QVBoxLayout(gate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

// A pass-through gate: this platform has nothing to add at this place of the chain.
QWidget *passThrough(QWidget *child, const QString &name)
{
    // Made without a parent: the next wrapper in the chain adopts it when it fills itself. The
    // object name keeps this place of the chain findable although the widget does nothing.
    auto *gate = new QWidget;
    gate->setObjectName(name);
    fill(gate, child);
    return gate;
}

bool isTextField(const QWidget *widget)
{
    // A spin box is listed itself because the keyboard focus rests on it and not on the line edit
    // inside it. A null widget fails each cast and so counts as no text field.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

class Scrim final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The alpha is int(0.55 * 255) = int(140.25) = 140 of 255, so the page stays visible
        // through the black.
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.55 * 255)));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Calling an empty std::function throws, so a scrim without a handler ignores the click.
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

} // namespace

// ---- ConnectivityBanner ----

ConnectivityBanner::ConnectivityBanner(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _child(child)
{
    setObjectName(u"ConnectivityBanner"_s);
    fill(this, child);
    connect(&ConnectivityService::instance(), &ConnectivityService::onlineChanged, this, &ConnectivityBanner::sync);
    // The signal tells of changes and not of the present state, so a start without a network needs
    // this first call.
    sync();
}

QString ConnectivityBanner::message()
{
    return u"Offline Mode — Mutations paused. Showing cached content."_s;
}

bool ConnectivityBanner::bannerShown() const
{
    // isHidden() and not isVisible(): it tells whether the banner itself was switched off, and
    // stays right while the window around it is not on screen yet.
    return _banner && !_banner->isHidden();
}

// Made the first time the machine goes offline: most runs never show it.
void ConnectivityBanner::buildBanner()
{
    _banner = new QWidget(this);
    _banner->setObjectName(u"OfflineBanner"_s);
    _banner->setAttribute(Qt::WA_StyledBackground);
    style::addClass(_banner, u"offline-banner"_s);
    auto *row = new QHBoxLayout(_banner);
    row->setContentsMargins(16, 6, 16, 6);
    auto *icon = new QLabel;
    icon->setPixmap(icons::pixmap(AppIcon::warning, Qt::white, 16));
    row->addWidget(icon);
    auto *label = new QLabel;
    label->setObjectName(u"OfflineBannerText"_s);
    style::addClass(label, u"text-on-primary"_s);
    label->setText(message());
    // Ignored drops the text's own width from the row's size hint, so the long sentence takes
    // whatever the icon leaves instead of asking for its full length.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
}

// Brings the banner in line with the service; called by the constructor, by connection changes and
// by each resize. Calling it again without a change is harmless, and as long as the machine has
// stayed online it returns before a widget exists.
void ConnectivityBanner::sync()
{
    const bool offline = !ConnectivityService::instance().isOnline();
    if (!_banner && !offline)
        return;
    if (!_banner)
        buildBanner();
    _banner->setVisible(offline);
    // Full width at the height the contents ask for: a gate 900 wide and a hint 28 high give (0,
    // 0, 900, 28). Raising keeps the banner above the child, which covers the same area.
    _banner->setGeometry(0, 0, width(), _banner->sizeHint().height());
    _banner->raise();
}

void ConnectivityBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sync();
}

// ---- GlobalKeyboardDismissGate ----

GlobalKeyboardDismissGate::GlobalKeyboardDismissGate(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"GlobalKeyboardDismissGate"_s);
    fill(this, child);
    // The filter sits on the application because a press goes to the widget under the cursor, and
    // a filter on this gate alone would miss the presses on its descendants. Qt removes the filter
    // when the gate is destroyed.
    qApp->installEventFilter(this);
}

bool GlobalKeyboardDismissGate::eventFilter(QObject *watched, QEvent *event)
{
    // Presses also pass through here on their way to window objects that are not widgets; the test
    // makes the static_cast below valid.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        // The focus is dropped only for a field inside this gate, so fields in other windows keep
        // theirs. A press within the field, such as on the viewport of a text edit, leaves it
        // alone, and so does a press on another text field, which takes the focus over itself.
        if (focused && isTextField(focused) && isAncestorOf(focused) && target != focused
            && !focused->isAncestorOf(target) && !isTextField(target)) {
            focused->clearFocus();
        }
    }
    // The result is false, so the press still reaches its target: a button clicked to leave a
    // field also gets its click.
    return QWidget::eventFilter(watched, event);
}

// ---- FeedbackPromptGate ----

FeedbackPromptGate::FeedbackPromptGate(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _child(child)
{
    setObjectName(u"FeedbackPromptGate"_s);
    fill(this, child);
    connect(&FeedbackPromptService::shouldShowNotifier(), &FlagNotifier::valueChanged, this, &FeedbackPromptGate::sync);
    sync();
}

// Makes the overlay when the flag turns true and removes it when the flag turns false. The buttons
// below do not close the card themselves; they call the service, and the card goes when the flag
// changes.
void FeedbackPromptGate::sync()
{
    const bool show = FeedbackPromptService::shouldShowNotifier().value();
    if (!show) {
        // Later: the answer may come from inside the overlay's own click.
        if (_overlay) {
            _overlay->hide();
            _overlay->deleteLater();
        }
        // Cleared at once although the old overlay lives until the event loop deletes it, so a
        // flag that soon turns true again builds a fresh card.
        _overlay = nullptr;
        return;
    }
    // A repeated true keeps the card already shown, with the state of its checkbox.
    if (_overlay)
        return;

    auto *scrim = new Scrim(this);
    scrim->setObjectName(u"FeedbackPromptOverlay"_s);
    _overlay = scrim;
    auto *outer = new QVBoxLayout(scrim);
    outer->addStretch();
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *card = new QWidget;
    card->setObjectName(u"FeedbackPromptCard"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    // The card has the stretch and grows up to 420 pixels; what is left goes to both sides. A row
    // 1000 wide leaves (1000 - 420) / 2 = 290 on each, before margins and spacing.
    card->setMaximumWidth(420);
    style::addClass(card, u"card radius-lg"_s);
    row->addWidget(card, 1);
    row->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(new IconView(AppIcon::star, ColorRole::primary, 36), 0, Qt::AlignHCenter);
    auto *title = new QLabel(u"How's VantrelAI working for you?"_s);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    style::addClass(title, u"title-md text-primary"_s);
    layout->addWidget(title);
    auto *body = new QLabel(u"You've just generated something with VantrelAI — mind sharing quick feedback? It takes less than 2 minutes and helps us build a better product."_s);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    style::addClass(body, u"body-md text-secondary"_s);
    layout->addWidget(body);
    auto *buttons = new QHBoxLayout;
    auto *noThanks = new QPushButton(u"No thanks"_s);
    style::addClass(noThanks, u"ghost"_s);
    auto *share = new QPushButton(u"Sure, I'll share"_s);
    style::addClass(share, u"primary"_s);
    buttons->addWidget(noThanks, 1);
    buttons->addWidget(share, 1);
    layout->addLayout(buttons);
    auto *dontShow = new QCheckBox(u"Don't show this again"_s);
    dontShow->setObjectName(u"DontShowAgain"_s);
    style::addClass(dontShow, u"body-sm text-secondary"_s);
    layout->addWidget(dontShow, 0, Qt::AlignCenter);

    QPointer<QCheckBox> box(dontShow);
    // Shared by the scrim and the "No thanks" button. The checkbox is read at the moment of the
    // click, through a guarded pointer, so a box already deleted counts as not ticked.
    auto dismiss = [box] {
        const bool optOut = box && box->isChecked();
        detached_task::runDetached(FeedbackPromptService::dismiss(optOut), u"FeedbackPromptService.dismiss"_s);
    };
    scrim->onTap = dismiss;
    connect(noThanks, &QPushButton::clicked, this, dismiss);
    connect(share, &QPushButton::clicked, this, [] {
        // The lambda object is a temporary that is gone once the coroutine has suspended, so it
        // must capture nothing: a capture used after the co_await would dangle.
        detached_task::runDetached([]() -> QCoro::Task<> {
            // Outside the try block on purpose of order: the answer is recorded first, and if that
            // throws, the form is not opened.
            co_await FeedbackPromptService::markShared();
            const QUrl url(FeedbackPromptGate::feedbackFormUrl);
            try {
                if (auto *launcher = engine::Engine::instance().find<engine::UrlLauncher>()) {
                    if (launcher->canLaunch(url))
                        launcher->launch(url);
                }
            } catch (const std::exception &) {
                // a form that cannot be opened is not worth a message
            }
        }(), u"FeedbackPromptService.markShared"_s);
    });

    // No layout holds the scrim, so it gets the gate's size here and later from resizeEvent().
    scrim->setGeometry(rect());
    // start() writes the opacity 0.0 before show() below, so the first frame drawn is transparent
    // and not at the effect's own default. With reduced motion the card appears at once, without
    // any effect.
    if (!animations::reducedMotion()) {
        auto *effect = new QGraphicsOpacityEffect(scrim);
        scrim->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", scrim);
        fade->setDuration(250);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // Removing the effect deletes it and ends the detour of drawing the overlay through an
        // offscreen picture.
        connect(fade, &QPropertyAnimation::finished, scrim, [scrim] { scrim->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    scrim->show();
    scrim->raise();
}

void FeedbackPromptGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_overlay)
        _overlay->setGeometry(rect());
}

// ---- MyApp ----

MyApp::MyApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"MyApp"_s);
    setWindowTitle(u"Vantrel AI"_s);
    auto *stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    _navigator = new PageNavigator;
    _navigator->setObjectName(AppRouter::rootNavigatorKey);
    // Built from the inside out: each step wraps the one before. The offline banner, added last,
    // therefore lies over everything else, the feedback card included, while the feedback overlay
    // covers just the navigator.
    QWidget *chain = new FeedbackPromptGate(_navigator);
    chain = passThrough(chain, u"PwaInstallBanner"_s);
    chain = passThrough(chain, u"CookieConsentGate"_s);
    chain = new GlobalKeyboardDismissGate(chain);
    chain = new GlobalCommandPaletteGate(chain);
    chain = new ConnectivityBanner(chain);
    // Reduced motion needs no widget of its own: every animation reads the switch as it starts.
    _gates = chain;
    stack->addWidget(_gates);

    AppRouter &router = AppRouter::router();
    connect(&router, &AppRouter::locationChanged, this, &MyApp::showLocation);
    connect(&AppConfigService::instance(), &AppConfigService::changed, this, &MyApp::syncForcedUpdate);
    // The location is unchanged here, so showLocation() goes through its normal path: it closes
    // the pages on top and builds the root page anew, except that an existing shell under a page
    // above home is kept.
    connect(&AppErrorSignals::instance(), &AppErrorSignals::rebuildRequested, this, [this] { showLocation(AppRouter::router().location()); });
    // The first activation is the start itself, whose bootstrap waits for the first frame; each
    // later one is a return to the foreground.
    _hasBeenActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The exchange stores true and returns the old value: after a start in the background the
        // first activation reads false and is skipped, the second reads true. The state is tested
        // first so that a change to inactive does not set the flag.
        if (state == Qt::ApplicationActive && std::exchange(_hasBeenActive, true))
            onResumed();
    });

    router.refresh();   // the guard decides the first page
    // The refresh may already have shown a page through the connection made above; this covers the
    // case where it did not, without building the first page twice.
    if (!_navigator->topPage())
        showLocation(router.location());
    syncForcedUpdate();
}

MyApp::~MyApp()
{
    SessionService().stopHeartbeat();
}

// Turns a location into the navigator's stack. The previous location is swapped out first because
// one transition, from verification to home, treats open pages differently.
void MyApp::showLocation(const QString &location)
{
    const RouteTarget target = AppRouter::match(location);
    const QString previous = std::exchange(_shownLocation, location);
    // The verification screen itself carries on to the get-started page and the quickstart;
    // the address becoming verified must not throw that road away, only the page beneath it.
    const bool verificationCompleted = previous == u"/verify-email"_s && location == u"/home"_s;
    // With the verification page and one page over it the depth is 2: the root becomes the home
    // page and the upper page stays. At depth 1 nothing lies on top, and the normal path below
    // applies.
    if (verificationCompleted && _navigator->depth() > 1) {
        _navigator->setRootPage(AppRouter::build(target));
        return;
    }
    // A new location starts a new stack: pages opened over the old one do not outlive it.
    while (_navigator->pop()) {
    }
    if (target.kind == RouteTarget::Kind::Page && target.aboveHome) {
        // A link handed to the running studio opens over the shell already there: a new one
        // would lose the user's tab and offer the tour again.
        if (!qobject_cast<MainPage *>(_navigator->topPage()))
            _navigator->setRootPage(AppRouter::build(AppRouter::match(u"/home"_s)));
        // The target is captured by value, so the builder stays valid however late it runs.
        animations::navigateTo(_navigator->topPage(), location, [target] { return AppRouter::build(target); });
        return;
    }
    _navigator->setRootPage(AppRouter::build(target));
    // The root page is set first because the overlay opens from it. A registered page wins over
    // the settings name, and a name that fits neither leaves the root page alone.
    if (!target.overlayPage.isEmpty()) {
        const QString name = target.overlayPage;
        if (pages::has(name)) {
            animations::navigateTo(_navigator->topPage(), QString(u"/"_s + name), [name] { return pages::create(name); });
        } else if (name == u"SettingsPage"_s) {
            // The settings hub is the shell's own dialog.
            detached_task::runDetached(SettingsModalDialog::show(_navigator->topPage()), u"SettingsModalDialog.show"_s);
        }
    }
}

void MyApp::syncForcedUpdate()
{
    auto &config = AppConfigService::instance();
    // Relies on the constructor having installed a QStackedLayout; another kind of layout there
    // would make this cast invalid.
    auto *stack = static_cast<QStackedLayout *>(layout());
    if (config.forceUpdate()) {
        // Further change signals while the update is still forced keep the screen that is already
        // there.
        if (!_forcedUpdate) {
            _forcedUpdate = new ForcedUpdateScreen(config.currentVersion(), config.minVersion(),
                                                   config.downloadUrl(), config.changelog());
            stack->addWidget(_forcedUpdate);
        }
        stack->setCurrentWidget(_forcedUpdate);
        _gates->hide();
    } else {
        if (_forcedUpdate) {
            stack->removeWidget(_forcedUpdate);
            // Deleted from the event loop, so a handler of the screen that is still running is not
            // destroyed under itself. The pointer is cleared at once, and forcedUpdateScreen()
            // then gives null.
            _forcedUpdate->deleteLater();
            _forcedUpdate = nullptr;
        }
        stack->setCurrentWidget(_gates);
        _gates->show();
    }
}

void MyApp::onResumed()
{
    // Captures nothing, because the coroutine outlives the lambda object. A failure ends in the
    // log and does not hold back the session check below, which runs as its own task.
    detached_task::runDetached([]() -> QCoro::Task<> {
        try {
            co_await AppConfigService::instance().initialize();
        } catch (const std::exception &error) {
            qCWarning(lcApp).noquote() << "Resume check of the app configuration failed:" << error.what();
        }
    }(), u"AppConfigService resume check"_s);
    // Without a signed-in user there is no session to ask about.
    if (AppRouter::_safeCurrentUser())
        detached_task::runDetached(checkSession(), u"SessionService.checkOnResume"_s);
}

QCoro::Task<> MyApp::checkSession()
{
    // The service object lives in the coroutine's frame and so lasts through the wait. No member
    // of MyApp is touched afterwards, and a false result is logged here without changing the page.
    SessionService session;
    const bool valid = co_await session.checkOnResume();
    if (!valid)
        qCInfo(lcSession).noquote() << "Session revoked remotely — signed out on resume.";
}

// ---- StartupErrorPage ----

StartupErrorPage::StartupErrorPage(const QString &reason, std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"StartupErrorPage"_s);
    // The window's only view when the start failed: nothing to go back to, so no bar.
    style::addClass(this, u"backdrop"_s);
    // Lets a style sheet background be painted on this QWidget subclass, which Qt does not do by
    // default.
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    // This stretch and the one at the end share the spare height, which keeps the block centred.
    layout->addStretch();
    layout->addWidget(new IconView(AppIcon::errorOutline, ColorRole::error, 48), 0, Qt::AlignHCenter);
    auto *title = new QLabel(u"Vantrel AI could not start"_s);
    title->setAlignment(Qt::AlignCenter);
    style::addClass(title, u"heading-md text-primary"_s);
    layout->addWidget(title);
    auto *text = new QLabel(u"The sign-in service did not start. Check your connection and try again."_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    style::addClass(text, u"body-md text-secondary"_s);
    layout->addWidget(text);
    auto *detail = new QLabel(reason);
    detail->setObjectName(u"StartupErrorReason"_s);
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    // The reason can be selected with the mouse, so the user can copy it into a message.
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style::addClass(detail, u"body-sm text-tertiary"_s);
    layout->addWidget(detail);
    auto *button = new QPushButton(icons::icon(AppIcon::refresh, ColorRole::textOnPrimary), u"Retry"_s);
    button->setObjectName(u"StartupRetryButton"_s);
    button->setCursor(Qt::PointingHandCursor);
    style::addClass(button, u"primary"_s);
    layout->addWidget(button, 0, Qt::AlignCenter);
    layout->addStretch();
    // The callback is moved into the connection and lives as long as the page's button; an empty
    // one makes the click do nothing.
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
}
