/*
 * Builds the sign-in page and runs its three requests: e-mail login, password reset and Google
 * sign-in. Each is a coroutine that refuses to start twice, marks itself busy, clears the old
 * error and then waits. The screen may be deleted during a wait, so a QPointer taken beforehand is
 * tested before widgets are touched again. A request ends with a message in the error strip, a
 * dialog, or a move to the shell or the verification page.
 */
#include "Authentication/login_screen.h"

#include "Authentication/auth_controls.h"
#include "Authentication/auth_flow.h"
#include "Authentication/auth_page_frame.h"
#include "Authentication/auth_requests.h"
#include "Authentication/auth_rules.h"
#include "Authentication/auth_showcase.h"
#include "Authentication/sign_up_screen.h"
#include "Authentication/verify_email_screen.h"
#include "Services/Session/google_auth_service.h"
#include "Services/Session/session_service.h"
#include "Services/State/app_config_service.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/icon_view.h"
#include "animations.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;


LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"LoginScreen"_s);
    // Comes first because the frame looks up the narrow wordmark inside the form, and setError()
    // at the end writes to the strip that buildForm() creates.
    auto *form = buildForm();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new AuthPageFrame(AuthBackdrop::Screen::SignIn, {500, 420}, buildShowcase(), form,
                                    form->findChild<QWidget *>(u"narrowWordmark"_s), this);
    layout->addWidget(frame);
    // Signed out from elsewhere (another device, a password reset): say so, or the user is left to guess.
    if (SessionService::takeEndedElsewhere())
        setError(u"Your session on this device was ended elsewhere. Sign in again to continue."_s);
}

// Returns the column without a parent; the constructor hands it to the page frame.
QWidget *LoginScreen::buildShowcase()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(22);
    auto *headline = new KineticHeadline(u"One workspace."_s,
                                         {u"Every creator tool."_s, u"Scripts to schedule."_s, u"Idea to published."_s,
                                          u"Avatars to analytics."_s},
                                         44, body);
    column->addWidget(headline);
    fadeInLater(headline, 80, 500);
    auto *description = new QLabel(
        u"Generate, plan, publish and measure your content from a single branded workspace — with shared "
        "projects your team can edit and a live calendar that keeps every channel on schedule."_s,
        body);
    description->setWordWrap(true);
    description->setFont(AppTypography::bodyLg().font());
    style::addClass(description, u"text-secondary"_s);
    column->addWidget(description);
    fadeInLater(description, 140, 500);
    auto *spotlight = new FeatureSpotlight(showcaseFeatures(), body);
    column->addWidget(spotlight);
    fadeInLater(spotlight, 200, 450);
    return body;
}

// Creates the input, error and button widgets that the other methods use without a null check, so
// it has to run before any of them.
QWidget *LoginScreen::buildForm()
{
    auto *form = new QWidget;
    const auto top = auth_form::beginForm(form, 1.0, u"Welcome back"_s, u"Sign in to continue creating"_s, 0);
    QVBoxLayout *column = top.column;
    QFrame *card = top.card;
    QVBoxLayout *cardColumn = top.cardColumn;
    _email = new PremiumField(u"you@example.com"_s, AppIcon::send, false, card);
    _email->setObjectName(u"emailField"_s);
    _email->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    cardColumn->addWidget(labelledField(u"Email"_s, _email));
    cardColumn->addSpacing(20);
    _password = new PremiumField(u"••••••••"_s, AppIcon::lock, true, card);
    _password->setObjectName(u"passwordField"_s);
    QPointer self = this;
    // The second callback answers true only while the screen exists and no login or reset is
    // running. _resetPassword() tests _busy for itself as well.
    _forgot = auth_form::makeSmallLink(u"Forgot password?"_s, [self] {
        if (self)
            self->_resetPassword();
    }, [self] { return self && !self->_busy; });
    _forgot->setObjectName(u"forgotPasswordLink"_s);
    QFont small = AppTypography::bodySm().font();
    small.setWeight(QFont::DemiBold);
    _forgot->setFont(small);
    style::addClass(_forgot, u"text-secondary"_s);
    cardColumn->addWidget(labelledField(u"Password"_s, _password, _forgot));
    cardColumn->addSpacing(14);
    _error = new ErrorStrip(card);
    cardColumn->addWidget(_error);
    cardColumn->addSpacing(24);
    _loginButton = new AuthPrimaryButton(u"Log In"_s, card);
    _loginButton->setObjectName(u"loginButton"_s);
    // The returned task is dropped here. A QCoro task starts at once and runs on without its
    // handle, so failures have to be dealt with inside _login().
    _loginButton->setAction([self] {
        if (self)
            self->_login();
    });
    cardColumn->addWidget(_loginButton);
    auth_form::submitOnEnter(_loginButton, {_email->edit(), _password->edit()});
    column->addWidget(card);
    fadeInLater(card, 160, 500);

    _googleButton = auth_form::addGoogleSection(column, [self] {
        if (self)
            self->_googleLogin();
    });
    column->addSpacing(28);
    auto *signUp = auth_form::makeLink(u"Don't have an account? "_s, u"Sign Up"_s, [self] {
        if (self)
            animations::navigateTo<SignUpScreen>(self.data());
    });
    signUp->setObjectName(u"signUpLink"_s);
    column->addWidget(signUp);
    fadeInLater(signUp, 360, 400);
    column->addStretch(1);
    return form;
}

QString LoginScreen::errorText() const { return _error->message(); }

void LoginScreen::setError(const QString &text) { _error->setMessage(text); }

// Keeps the flag and the button's look in step. The flag is what locks out a second login or
// reset; Google sign-in has its own.
void LoginScreen::setBusy(bool busy)
{
    _busy = busy;
    _loginButton->setBusy(busy);
}

void LoginScreen::setGoogleBusy(bool busy)
{
    _googleBusy = busy;
    _googleButton->setLoading(busy);
}

// Signs in, reloads the user, and then either sends an unverified user to the verification page or
// registers the session and opens the shell. Side steps have their own try blocks, so their
// failure does not undo a successful sign-in.
QCoro::Task<> LoginScreen::_login()
{
    if (_busy)
        co_return;
    const QString email = _email->text().trimmed();
    // The password goes to the identity service exactly as typed; only a blank one is refused.
    const QString password = _password->text();
    // An e-mail or password of spaces alone counts as empty, while a password such as " abc "
    // passes and is sent with both spaces.
    if (email.isEmpty() || password.trimmed().isEmpty()) {
        setError(u"All fields are required."_s);
        co_return;
    }
    // No wait lies between the _busy test and this line, so a second click or Enter cannot slip in
    // between.
    setBusy(true);
    setError({});
    QPointer self = this;
    try {
        auto &identity = engine::facility<engine::IdentityClient>();
        const auto credential = co_await identity.signInWithEmailAndPassword(email, password);
        if (credential.user) {
            // Done before currentUser() is read, so that emailVerified is judged after the reload.
            // If the reload throws, the check goes by what the client already holds.
            try {
                co_await identity.reloadUser();
            } catch (const std::exception &) {
            }
            // The router replaces this screen as soon as the user is signed in; the device's
            // session below is registered all the same.
            const auto user = identity.currentUser();
            // A missing user is treated like an unverified one. Both leave before the login is
            // logged or a session is registered.
            if (!user || !user->emailVerified) {
                if (self) {
                    animations::navigateTo<VerifyEmailScreen>(this);
                    // Needed here because the co_return below skips the reset at the end of the
                    // method.
                    setBusy(false);
                }
                co_return;
            }
            // Kept apart from the session step, so that a logging failure cannot prevent the
            // registration.
            try {
                co_await AnalyticsService::logLogin(u"email"_s);
                co_await AnalyticsService::logLogin(user->uid);
            } catch (const std::exception &) {
            }
            try {
                // Lives in the coroutine's frame and so outlasts the wait for the registration.
                SessionService sessions;
                co_await sessions.registerSession();
                sessions.startHeartbeat();
            } catch (const std::exception &error) {
                qCWarning(lcSession).noquote() << QString(u"Session registration warning: "_s + QString::fromUtf8(error.what()));
            }
            if (self)
                auth_flow::pushShell(this);
        }
    } catch (const engine::IdentityError &error) {
        // Identity errors get a text chosen by their code; other exceptions get one general text,
        // with the details only in the log.
        if (self)
            setError(auth_rules::loginErrorText(error.code()));
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Unexpected login error: "_s + QString::fromUtf8(error.what()));
        if (self)
            setError(auth_rules::loginUnexpectedText);
    }
    if (self)
        setBusy(false);
}

// Shares _busy with _login(), so a reset cannot start during a login, nor a login during a reset.
QCoro::Task<> LoginScreen::_resetPassword()
{
    const QString email = _email->text().trimmed();
    if (email.isEmpty()) {
        setError(u"Enter your email to reset password."_s);
        co_return;
    }
    if (_busy)
        co_return;
    setBusy(true);
    setError({});
    QPointer self = this;
    int status = 0;
    try {
        status = co_await auth_requests::sendPasswordReset(email);
    } catch (const std::exception &) {
        // 0 stands for a request that threw. It ends in the same message as any status but 200:
        // 200 opens the dialog, 0 or 500 shows the error.
        status = 0;
    }
    // The widgets are gone with the screen, so nothing is left to update.
    if (!self)
        co_return;
    if (status == 200)
        _showResetDialog();
    else
        setError(u"Failed to send reset email."_s);
    setBusy(false);
}

void LoginScreen::_showResetDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"resetLinkDialog"_s);
    // The dialog frees itself when closed; as a child of the screen it also goes if the screen is
    // deleted first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(14);
    auto *badge = new IconView(AppIcon::checkCircle, ColorRole::accent, 40, dialog);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto *title = new QLabel(u"Reset Link Sent"_s, dialog);
    title->setFont(AppTypography::headingSm().font());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *text = new QLabel(u"Check your inbox and follow the link to reset your password."_s, dialog);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    style::addClass(text, u"text-secondary"_s);
    column->addWidget(text);
    auto *button = new GradientButton(u"Got it"_s, [dialog] { dialog->accept(); }, dialog);
    column->addWidget(button);
    dialog->setFixedWidth(360);
    // open() returns at once, unlike exec(), so _resetPassword() goes on to clear the busy state
    // while the dialog is still showing.
    dialog->open();
}

QCoro::Task<> LoginScreen::_googleLogin()
{
    if (_googleBusy)
        co_return;
    // Set before the first wait, so a second click returns at the test above.
    setGoogleBusy(true);
    setError({});
    QPointer self = this;
    try {
        co_await GoogleAuthService::signIn();
        if (self) {
            // Belongs to the coroutine's frame, so the pointer passed below stays valid through
            // the wait, even if the screen is deleted.
            QString problem;
            const bool allowed = co_await auth_flow::ensureGoogleProfile(this, &problem);
            if (self) {
                // Three outcomes: allowed opens the shell, refused with a text shows it, and
                // refused without one leaves the page as it is.
                if (allowed)
                    auth_flow::pushShell(this);
                else if (!problem.isEmpty())
                    setError(problem);
            }
        }
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        // A cancelled sign-in is no error to the user, so it is neither shown nor logged. It is
        // told by the word in the exception's text, and the match is case-sensitive.
        if (self && !text.contains(u"cancelled"_s)) {
            qCWarning(lcSession).noquote() << QString(u"Google sign-in failed: "_s + text);
            setError(u"Google sign-in failed. Please try again."_s);
        }
    }
    if (self)
        setGoogleBusy(false);
}
