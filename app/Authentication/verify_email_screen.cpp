/*
 * Holds a new user on a page until the e-mail address is verified or the account is deleted. Three
 * coroutines do the work: checkVerification() reloads the user and, once verified, registers the
 * session and moves on; resendEmail() sends another mail and starts a cooldown; cancelAndDelete()
 * removes the account and returns to the onboarding. Each has a flag that turns away a second call
 * while it runs, and each tests a QPointer before touching the page after an await. Results are
 * shown as snack bars.
 */
#include "Authentication/verify_email_screen.h"

#include "Authentication/auth_controls.h"
#include "Authentication/auth_flow.h"
#include "Authentication/auth_requests.h"
#include "Services/Session/session_service.h"
#include "Services/State/app_config_service.h"
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/Feedback/v_snack_bar.h"
#include "UI/icon_view.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QCoroTimer>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by every instance of the page; empty means the standard times apply.
std::optional<std::chrono::milliseconds> pauseOverride;
std::optional<std::chrono::milliseconds> tickOverride;

std::chrono::milliseconds pauseFor(std::chrono::milliseconds standard)
{
    return pauseOverride ? *pauseOverride : standard;
}

// Suspends the calling coroutine without blocking the event loop. The timer is a local of this
// coroutine, so it lives until the wait is over.
QCoro::Task<> wait(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// The round badge with the envelope, filled with the brand gradient.
class EnvelopeBadge final : public QWidget {
public:
    explicit EnvelopeBadge(QWidget *parent) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto colors = AppThemeContext::colors(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, colors.accent);
        gradient.setColorAt(1, colors.accentGradientEnd);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(rect());
        // The 28-pixel glyph starts at 22, which centres it in the 72-pixel badge: 22 + 28 + 22.
        icons::paint(painter, QRectF(22, 22, 28, 28), AppIcon::send, Qt::white);
    }
};

QLabel *textLabel(const QString &text, const TextStyle &style, const QString &cls, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font());
    label->setWordWrap(true);
    style::addClass(label, cls);
    return label;
}

} // namespace

// The pause replaces both the one after success and the one after deletion. The tick only changes
// how fast the cooldown counts, not how many steps it has. Both stay in force until
// resetTimingForTesting().
void VerifyEmailScreen::setTimingForTesting(std::chrono::milliseconds pause, std::chrono::milliseconds cooldownTick)
{
    pauseOverride = pause;
    tickOverride = cooldownTick;
}

void VerifyEmailScreen::resetTimingForTesting()
{
    pauseOverride.reset();
    tickOverride.reset();
}

VerifyEmailScreen::VerifyEmailScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"VerifyEmailScreen"_s);
    // Lets the page itself take the keyboard focus, so that Escape and Back reach keyPressEvent()
    // even when no child has it.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The top bar: the wordmark, without a back button.
    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(24, 0, 24, 0);
    barRow->addWidget(new LogoMark(1.0, bar));
    outer->addWidget(bar);

    // The content scrolls while the bar above stays in place, so the buttons can still be reached
    // in a low window.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 32);
    column->setSpacing(18);
    auto *content = new QWidget(body);
    // Limits the column on wide windows; it is added centred below.
    content->setMaximumWidth(520);
    auto *inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(18);

    QFont headlineFont = AppTypography::displayLarge().font();
    headlineFont.setBold(true);
    auto *headline = textLabel(u"Check your\ninbox"_s, AppTypography::displayLarge(), u"text-primary"_s, content);
    headline->setFont(headlineFont);
    inner->addWidget(headline);
    fadeInLater(headline, 60, 500);
    auto *subheadline = textLabel(u"Secure your VantrelAI account"_s, AppTypography::bodyLg(), u"text-tertiary"_s, content);
    inner->addWidget(subheadline);
    fadeInLater(subheadline, 120, 500);

    auto *card = new QFrame(content);
    style::addClass(card, u"card"_s);
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 28, 24, 28);
    cardColumn->setSpacing(14);
    cardColumn->addWidget(new EnvelopeBadge(card), 0, Qt::AlignHCenter);
    auto *sent = textLabel(u"We've sent a verification link\nto your email address."_s, AppTypography::titleMd(), u"text-primary"_s, card);
    sent->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(sent);
    auto *click = textLabel(u"Click the link in your inbox to\nactivate your account."_s, AppTypography::bodyMd(), u"text-secondary"_s, card);
    click->setAlignment(Qt::AlignCenter);
    cardColumn->addWidget(click);
    inner->addWidget(card);
    fadeInLater(card, 180, 500);

    auto *hint = new QFrame(content);
    hint->setObjectName(u"spamHint"_s);
    style::addClass(hint, u"warning-hint"_s);
    auto *hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(14, 12, 14, 12);
    hintRow->addWidget(new IconView(AppIcon::warning, ColorRole::warning, 18, hint));
    hintRow->addWidget(textLabel(u"Can't find it? Check your Spam or Junk folder."_s, AppTypography::bodySm(), u"text-warning"_s, hint), 1);
    inner->addWidget(hint);
    fadeInLater(hint, 240, 400);

    // Captured by the button callbacks, which do nothing once the page is gone.
    QPointer self = this;
    _verifyButton = new GradientButton(u"I Have Verified"_s, [self] {
        if (self)
            self->checkVerification();
    }, content);
    _verifyButton->setObjectName(u"verifyButton"_s);
    inner->addWidget(_verifyButton);
    fadeInLater(_verifyButton, 300, 400);

    _resendButton = new QPushButton(u"Resend Email"_s, content);
    _resendButton->setObjectName(u"resendButton"_s);
    _resendButton->setFixedHeight(52);
    _resendButton->setCursor(Qt::PointingHandCursor);
    style::addClass(_resendButton, u"resend"_s);
    connect(_resendButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->resendEmail();
    });
    inner->addWidget(_resendButton);
    fadeInLater(_resendButton, 340, 400);

    _cancelLink = new QLabel(content);
    _cancelLink->setObjectName(u"cancelLink"_s);
    _cancelLink->setAlignment(Qt::AlignCenter);
    _cancelLink->setCursor(Qt::PointingHandCursor);
    style::addClass(_cancelLink, u"text-tertiary"_s);
    // A QLabel has no clicked signal, so eventFilter() watches the link for the mouse release.
    _cancelLink->installEventFilter(this);
    inner->addWidget(_cancelLink);
    fadeInLater(_cancelLink, 380, 400);
    updateCancelLink();

    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Repeats until the count is used up. From 2, the first tick leaves "Resend Email (1s)"; the
    // second reaches 0, stops the timer and enables the button again.
    _cooldown = new QTimer(this);
    connect(_cooldown, &QTimer::timeout, this, [this] {
        if (--_cooldownLeft <= 0) {
            _cooldownLeft = 0;
            _cooldown->stop();
        }
        updateResendButton();
    });
}

void VerifyEmailScreen::keyPressEvent(QKeyEvent *event)
{
    // The page cannot be left by the back action.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Starts the deletion and drops the returned task; a QCoro task runs on without its handle.
// Returning true keeps the release from the label.
bool VerifyEmailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _cancelLink && event->type() == QEvent::MouseButtonRelease) {
        cancelAndDelete();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Derives the button's text and enabled state from _resending and _cooldownLeft alone, so it has
// to be called after either of them changes. A running request takes precedence over the
// countdown.
void VerifyEmailScreen::updateResendButton()
{
    _resendButton->setEnabled(!_resending && _cooldownLeft == 0);
    if (_resending)
        _resendButton->setText(u"…"_s);
    else if (_cooldownLeft > 0)
        _resendButton->setText(u"Resend Email (%1s)"_s.arg(_cooldownLeft));
    else
        _resendButton->setText(u"Resend Email"_s);
}

void VerifyEmailScreen::updateCancelLink()
{
    _cancelLink->setText(_deleting ? u"<u>Deleting account...</u>"_s : u"<u>Cancel — your account will be deleted</u>"_s);
}

// Each notice is either a success or an error; the one flag sets both options.
void VerifyEmailScreen::_showSnack(const QString &message, bool success)
{
    _lastNotice = message;
    showVSnackBar(this, message,
                  SnackBarOptions{}.withIsSuccess(success).withIsError(!success).withDurationMs(int(kNoticeDuration.count())));
}

// Asks the identity service for the current state of the account. Without a signed-in user nothing
// is shown and the button just returns to normal. A verified user passes through token refresh,
// notice, pause and session registration before the next page opens.
QCoro::Task<> VerifyEmailScreen::checkVerification()
{
    if (_checking)
        co_return;
    _checking = true;
    _verifyButton->setLoading(true);
    QPointer self = this;
    try {
        auto &identity = engine::facility<engine::IdentityClient>();
        // Taken before the reload; its uid is used for the login event further down.
        const auto first = identity.currentUser();
        if (first) {
            co_await identity.reloadUser();
            // Once the address is verified the router may replace this screen; the device's
            // session below is registered all the same.
            const auto user = identity.currentUser();
            if (!user || !user->emailVerified) {
                if (self)
                    _showSnack(u"Email not verified yet."_s, false);
            } else {
                // Still inside the outer try: if the refresh throws, none of the steps below run
                // and the user is asked to try again.
                co_await identity.idToken(true);
                if (self) {
                    _showSnack(u"Your account has been verified successfully."_s, true);
                    // Leaves the success notice readable before the page changes; skipped when the
                    // page is already gone.
                    co_await wait(pauseFor(kSuccessPause));
                }
                // Each of the next steps has its own try block, so a failed mail or analytics call
                // cannot keep the session from being registered. None of them touches the page, so
                // they also run after it was replaced.
                try {
                    co_await Widgets::sendEmail();
                } catch (const std::exception &) {
                }
                try {
                    co_await AnalyticsService::logLogin(u"email"_s);
                    co_await AnalyticsService::logLogin(first->uid);
                } catch (const std::exception &) {
                }
                try {
                    SessionService sessions;
                    co_await sessions.registerSession();
                    // Reached only if the registration did not throw.
                    sessions.startHeartbeat();
                } catch (const std::exception &error) {
                    qCWarning(lcSession).noquote() << QString(u"Session registration warning: "_s + QString::fromUtf8(error.what()));
                }
                // The page moves on even when the session could not be registered; that failure is
                // only logged.
                if (self)
                    auth_flow::pushPage(this, u"GetStartedPage"_s, u"MainPage"_s);
            }
        }
    } catch (const std::exception &error) {
        // A reload or token refresh without a network: say so and return to normal.
        qCWarning(lcSession).noquote() << QString(u"E-mail verification check failed: "_s + QString::fromUtf8(error.what()));
        if (self)
            _showSnack(u"Could not check your email right now. Please try again."_s, false);
    }
    // Reached on every outcome, so the button works again after an unverified result or an error.
    if (self) {
        _checking = false;
        _verifyButton->setLoading(false);
    }
}

// Returns at once while a request is running or the cooldown is counting, whatever the state of
// the button.
QCoro::Task<> VerifyEmailScreen::resendEmail()
{
    if (_resending || _cooldownLeft > 0)
        co_return;
    _resending = true;
    updateResendButton();
    QPointer self = this;
    auto &identity = engine::facility<engine::IdentityClient>();
    if (identity.currentUser()) {
        bool sent = false;
        try {
            const QString token = co_await identity.idToken();
            // Only status 200 counts as sent; another status or an exception leads to the failure
            // notice.
            sent = co_await auth_requests::sendVerificationEmail(token, auth_requests::verificationEmailTimeout) == 200;
        } catch (const std::exception &) {
            sent = false;
        }
        if (!self)
            co_return;
        if (sent) {
            _showSnack(u"Verification email resent."_s, true);
            // The cooldown starts only after a mail was sent, so a failed attempt can be repeated
            // straight away.
            _cooldownLeft = int(kResendCooldown.count());
            _cooldown->start(tickOverride ? *tickOverride : std::chrono::milliseconds(1000));
        } else {
            _showSnack(u"Failed to resend. Please try again."_s, false);
        }
    }
    // Cleared after the count is set, so the button goes from the ellipsis straight to the
    // countdown and is not enabled in between.
    _resending = false;
    updateResendButton();
}

// Deletes the unverified account and, if that worked, leaves for the onboarding after a short
// pause. A failure puts the link back to its first text.
QCoro::Task<> VerifyEmailScreen::cancelAndDelete()
{
    if (_deleting)
        co_return;
    _deleting = true;
    updateCancelLink();
    QPointer self = this;
    const bool deleted = co_await Widgets::deleteUnverifiedUser();
    if (!self)
        co_return;
    if (!deleted) {
        // The account still exists: stay here so the user can try again or verify.
        _showSnack(u"Could not delete account. Try again."_s, false);
        _deleting = false;
        updateCancelLink();
        co_return;
    }
    _showSnack(u"Account deleted."_s, true);
    // _deleting stays set during the pause, so another click on the link cannot start a second
    // deletion.
    co_await wait(pauseFor(kCancelPause));
    if (!self)
        co_return;
    auth_flow::pushPage(this, u"VantrelOnboardingPage"_s, u"LoginScreen"_s);
    _deleting = false;
    updateCancelLink();
}
