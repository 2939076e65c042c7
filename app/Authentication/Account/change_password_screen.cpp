/*
 * Builds the page that changes a password or adds a first one. applyMode fits the texts and
 * visible parts to the signed-in user's providers, at construction and on authStateChanged, and
 * the button starts changePassword or setPassword by that mode. Both run the same course: begin
 * takes the _loading latch, checkedAddress tests the input and gives the email, the identity
 * client does the work, a notice is requested and finish releases the latch. The page can be
 * destroyed during an await, so members are then reached behind a QPointer test.
 */
#include "Authentication/Account/change_password_screen.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/account_rules.h"
#include "Authentication/auth_controls.h"
#include "Services/Backend/backend_request.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Bounds the wait for the notice request, after passing through limit(). The page stays in its
// loading state meanwhile, because the success message comes after the notice step.
constexpr auto kNoticeWait = 5s;

// A small white square with a blue "G".
class GoogleMark final : public QWidget {
public:
    GoogleMark() { setFixedSize(22, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(rect(), 5, 5);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(accentColor(AccentToken::google));
        painter.drawText(rect(), Qt::AlignCenter, u"G"_s);
    }
};

QWidget *googleBadge()
{
    auto *badge = new QFrame;
    badge->setObjectName(u"googleBadge"_s);
    style::addClass(badge, u"card radius-sm"_s);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new GoogleMark);
    auto *text = new QLabel(u"Signed in with Google"_s);
    text->setFont(AppTypography::bodySmMedium().font());
    style::addClass(text, u"text-primary"_s);
    row->addWidget(text, 1);
    return badge;
}

// Logs an identity code when the given table has no text of its own for it, which is recognised by
// the fallback sentence. The literal must match the tables' fallback word for word, or the log
// goes silent. A failure that carries no code is not logged.
void logUnnamedCode(const std::exception &failure, QString (*table)(const std::exception &))
{
    const QString code = account_rules::identityCode(failure);
    if (!code.isEmpty() && table(failure) == u"An error occurred. Please try again later."_s)
        qCWarning(lcSession).noquote() << QString(u"Firebase Auth Error: "_s + code);
}

} // namespace

// Tests for the absence of the "password" provider, so the name is narrower than the result:
// {google.com} and {apple.com} both give true, {google.com, password} gives false. With nobody
// signed in the result is false and the page shows the change form.
bool ChangePasswordScreen::isGoogleOnlyUser()
{
    engine::IdentityClient *identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    return user && !user->providerIds.contains(u"password"_s);
}

ChangePasswordScreen::ChangePasswordScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ChangePasswordScreen"_s);
    QVBoxLayout *column = account_parts::framedBody(this);
    // The heading starts empty since its words depend on the mode. Its labels are then looked up
    // by object name, so the names must match what addHeading sets; applyMode would dereference a
    // null result.
    account_parts::addHeading(column, QString(), QString());
    _title = findChild<QLabel *>(u"accountTitle"_s);
    _subtitle = findChild<QLabel *>(u"accountSubtitle"_s);
    _googleBadge = googleBadge();
    column->addWidget(_googleBadge);

    _currentSection = new QWidget;
    auto *current = new QVBoxLayout(_currentSection);
    current->setContentsMargins(0, 0, 0, 0);
    current->setSpacing(10);
    current->addWidget(account_parts::sectionLabel(u"Current"_s));
    _current = new PremiumField(u"Current Password"_s, AppIcon::lock, true);
    _current->setObjectName(u"currentPassword"_s);
    current->addWidget(_current);
    column->addWidget(_currentSection);

    _newSectionLabel = account_parts::sectionLabel(QString());
    column->addWidget(_newSectionLabel);
    _new = new PremiumField(u"New Password"_s, AppIcon::lock, true);
    _new->setObjectName(u"newPassword"_s);
    _confirm = new PremiumField(u"Confirm Password"_s, AppIcon::lock, true);
    _confirm->setObjectName(u"confirmPassword"_s);
    column->addWidget(_new);
    column->addWidget(_confirm);

    _status = new StatusBanner;
    column->addWidget(_status);
    // The mode is read at the click, not captured here, so a change of user after construction
    // still picks the matching coroutine.
    _button = new GradientButton(QString(), [this] {
        detached_task::runDetached(_googleOnly ? setPassword() : changePassword(), u"ChangePasswordScreen"_s);
    });
    _button->setObjectName(u"passwordButton"_s);
    column->addWidget(_button);
    column->addStretch(1);
    for (QLineEdit *edit : {_current->edit(), _new->edit(), _confirm->edit()})
        connect(edit, &QLineEdit::returnPressed, _button, &GradientButton::click);

    // Without a client there is no signal to follow, yet applyMode must run once: until then the
    // heading, the section label and the button have empty texts.
    if (engine::IdentityClient *identity = account_parts::identity())
        connect(identity, &engine::IdentityClient::authStateChanged, this, &ChangePasswordScreen::applyMode);
    applyMode();
}

// May run during an attempt, when the client reports a change. That does not divert the attempt,
// because neither coroutine reads _googleOnly.
void ChangePasswordScreen::applyMode()
{
    _googleOnly = isGoogleOnlyUser();
    _title->setText(_googleOnly ? u"Set Password"_s : u"Change Password"_s);
    _subtitle->setText(_googleOnly ? u"Your account uses Google Sign-In. Add a password to also sign in with your email."_s
                                   : u"Choose a strong password to keep your account secure"_s);
    _googleBadge->setVisible(_googleOnly);
    _currentSection->setVisible(!_googleOnly);
    _newSectionLabel->setText(_googleOnly ? u"SET PASSWORD"_s : u"NEW PASSWORD"_s);
    _button->setLabel(_googleOnly ? u"Set Password"_s : u"Change Password"_s);
}

// A true must be matched by one finish(), or later clicks return at once. checkedAddress does that
// for refused input, the end of the coroutine for other outcomes. No await lies between test and
// set, so two quick clicks cannot both pass.
bool ChangePasswordScreen::begin()
{
    if (_loading)
        return false;
    _loading = true;
    _button->setLoading(true);
    _status->clear();
    return true;
}

void ChangePasswordScreen::finish()
{
    _loading = false;
    _button->setLoading(false);
}

// The password rules are tried first, so a refused password is reported before a missing user.
// After an empty return the caller just leaves, without calling finish() again.
QString ChangePasswordScreen::checkedAddress(const QString &next, bool settingFirst)
{
    QString problem = account_rules::newPasswordProblem(next, _confirm->text(), settingFirst);
    engine::IdentityClient *identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (problem.isEmpty() && (!user || user->email.isEmpty()))
        problem = u"No user is currently signed in."_s;
    if (problem.isEmpty())
        return user->email;
    _status->showError(problem);
    finish();
    return {};
}

// The current password is proved before the new one is sent: if that call throws, updatePassword
// is not reached. On failure the fields keep their text for another try.
QCoro::Task<> ChangePasswordScreen::changePassword()
{
    if (!begin())
        co_return;
    QPointer self = this;
    const QString current = account_rules::passwordAsEntered(_current->text());
    const QString next = account_rules::passwordAsEntered(_new->text());
    engine::IdentityClient *identity = account_parts::identity();
    // A non-empty address also tells that identity is not null, since checkedAddress reads the
    // user through the same accessor.
    const QString email = checkedAddress(next, false);
    if (email.isEmpty())
        co_return;
    try {
        co_await identity->reauthenticateWithPassword(email, current);
        if (!self)
            co_return;
        co_await identity->updatePassword(next);
        if (!self)
            co_return;
        // Emptied before the notice is awaited, so the passwords do not sit in the fields for that
        // wait.
        _current->setText({});
        _new->setText({});
        _confirm->setText({});
        co_await sendPasswordChangedEmail();
        if (self)
            _status->showSuccess(u"Password changed successfully!"_s);
    } catch (const std::exception &failure) {
        logUnnamedCode(failure, &account_rules::changePasswordErrorText);
        if (self)
            _status->showError(account_rules::changePasswordErrorText(failure));
    }
    if (self)
        finish();
}

// Links an email credential to the account already signed in, so no current password is proved.
// _current is hidden in this mode and is neither read nor cleared.
QCoro::Task<> ChangePasswordScreen::setPassword()
{
    if (!begin())
        co_return;
    QPointer self = this;
    const QString next = account_rules::passwordAsEntered(_new->text());
    engine::IdentityClient *identity = account_parts::identity();
    const QString email = checkedAddress(next, true);
    if (email.isEmpty())
        co_return;
    try {
        co_await identity->linkWithEmailAndPassword(email, next);
        if (!self)
            co_return;
        _new->setText({});
        _confirm->setText({});
        co_await sendPasswordChangedEmail();
        if (self)
            _status->showSuccess(u"Password set! You can now sign in with email & password too."_s);
    } catch (const std::exception &failure) {
        logUnnamedCode(failure, &account_rules::setPasswordErrorText);
        if (self)
            _status->showError(account_rules::setPasswordErrorText(failure));
    }
    if (self)
        finish();
}

namespace {

// token is taken by value so that the coroutine frame owns it for as long as the request runs. The
// reply is not examined.
QCoro::Task<> postNotice(QString token)
{
    backend_request::Request request;
    request.method = "POST";
    request.path = u"/send-password-changed-email"_s;
    request.body = QJsonObject{};
    request.givenToken = token;
    request.headers = backend_request::HeaderSet::Plain;
    co_await backend_request::send(request);
}

} // namespace

// Static and free of page members, so it can finish after the page is gone. Without a user or an
// email it returns quietly.
QCoro::Task<> ChangePasswordScreen::sendPasswordChangedEmail()
{
    engine::IdentityClient *identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (!user || user->email.isEmpty())
        co_return;
    // The notice never changes what the page shows: every failure is swallowed.
    try {
        const QString token = co_await identity->idToken(false);
        const auto wait = account_parts::limit(kNoticeWait);
        // The result is dropped: a notice that ran out of time ends here like one that was sent,
        // and the caller goes on to its success message.
        co_await account_parts::endsWithin(postNotice(token), wait);
    } catch (const std::exception &) {
    }
}
