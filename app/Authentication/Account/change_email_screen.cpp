/*
 * Asks for the current password and a new address, proves the user again and then has the identity
 * service send a link to that address. The button and the Enter key both lead to updateEmail,
 * which holds the page in its loading state for the whole run and shows problems in the banner
 * under the fields. Since the page can be closed while the service is answering, a QPointer is
 * tested after each wait before a widget is touched.
 */
#include "Authentication/Account/change_email_screen.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/account_rules.h"
#include "Authentication/auth_controls.h"
#include "Authentication/v_dialog.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Buttons/gradient_button.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "engine/identity_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The box comes without a parent and gets one from the layout it is added to. The text takes all
// spare width and wraps, while the icon stays level with its first line.
QFrame *infoBox(const QString &text)
{
    auto *box = new QFrame;
    box->setObjectName(u"changeEmailInfo"_s);
    style::addClass(box, u"card radius-sm"_s);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    auto *mark = new QLabel;
    mark->setPixmap(icons::pixmap(AppIcon::infoOutline, accentColor(AccentToken::violet), 18));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(AppTypography::bodySm().font());
    style::addClass(label, u"text-secondary"_s);
    row->addWidget(mark, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return box;
}

} // namespace

ChangeEmailScreen::ChangeEmailScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ChangeEmailScreen"_s);
    QVBoxLayout *column = account_parts::framedBody(this);
    account_parts::addHeading(column, u"Change Email"_s, u"You'll receive a verification link at your new address"_s);
    column->addWidget(infoBox(u"Re-authentication is required to update your email for security."_s));
    column->addWidget(account_parts::sectionLabel(u"Credentials"_s));

    _password = new PremiumField(u"Current Password"_s, AppIcon::lock, true);
    _password->setObjectName(u"currentPassword"_s);
    _newEmail = new PremiumField(u"New Email Address"_s, AppIcon::send);
    _newEmail->setObjectName(u"newEmail"_s);
    column->addWidget(_password);
    column->addWidget(_newEmail);

    _error = new StatusBanner;
    column->addWidget(_error);
    _button = new GradientButton(u"Update Email"_s, [this] { detached_task::runDetached(updateEmail(), u"ChangeEmailScreen"_s); });
    _button->setObjectName(u"updateEmail"_s);
    column->addWidget(_button);
    column->addStretch(1);
    // Enter in either field clicks the button instead of calling updateEmail itself, so there is
    // one way in.
    for (QLineEdit *edit : {_password->edit(), _newEmail->edit()})
        connect(edit, &QLineEdit::returnPressed, _button, &GradientButton::click);
}

// The flag refuses a second updateEmail while one runs, and the button shows it, so both are set
// together.
void ChangeEmailScreen::setLoading(bool loading)
{
    _loading = loading;
    _button->setLoading(loading);
}

QCoro::Task<> ChangeEmailScreen::updateEmail()
{
    if (_loading)
        co_return;
    QPointer self = this;
    setLoading(true);
    _error->clear();
    engine::IdentityClient *identity = account_parts::identity();
    // With no identity client the user is empty too, and both cases end in the same message.
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (!user) {
        _error->showError(u"No user signed in."_s);
        setLoading(false);
        co_return;
    }
    // The password goes as typed; the address is the identity service's to judge.
    const QString password = _password->text();
    const QString newEmail = _newEmail->text().trimmed();
    // A password of blanks alone counts as missing, though one with blanks around it passes and is
    // sent with them.
    if (password.trimmed().isEmpty() || newEmail.isEmpty()) {
        _error->showError(u"Please enter both password and new email."_s);
        setLoading(false);
        co_return;
    }
    const QString email = user->email;
    try {
        // A wrong password throws here, so no link is asked for.
        co_await identity->reauthenticateWithPassword(email, password);
        // If the page was closed during the proof, the run stops before a link is sent.
        if (!self)
            co_return;
        co_await identity->verifyBeforeUpdateEmail(newEmail);
        if (self)
            v_dialog::verificationDialogue(self);
    } catch (const std::exception &failure) {
        // For example, the code "wrong-password" shows "Incorrect password.", while a failure that
        // is no identity error shows "Failed to update email".
        if (self)
            self->_error->showError(account_rules::changeEmailErrorText(failure));
    }
    // Reached after success and failure alike, so the button becomes usable again in both cases;
    // the fields keep their text.
    if (self)
        self->setLoading(false);
}
