/*
 * Deletes the signed-in account in stages and reports errors on the page. applyKind shows the
 * confirmation part that fits how the user signs in, at construction and on authStateChanged.
 * deleteAccount then re-authenticates, sends a token to deleteOnBackend, removes the identity if
 * it is still there, signs out and closes to the first page. The order matters: the data goes
 * first, while the identity can still supply a token. _identityLeft records that the backend step
 * is done, so a retry resumes at the identity.
 */
#include "Authentication/Account/delete_account_page.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/Account/account_rules.h"
#include "Authentication/auth_controls.h"
#include "Services/Backend/backend_request.h"
#include "Services/Session/google_auth_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_theme.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/app_error.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The request's own timeout, after passing through limit(). It covers the backend call alone, not
// the re-authentication, which may wait for the user in a browser.
constexpr auto kDeletionWait = 15s;

// One slot shared by every page instance, created empty at the first call. Empty means that the
// browser route is taken.
DeleteAccountPage::ProviderReauth &providerReauth()
{
    static DeleteAccountPage::ProviderReauth reauth;
    return reauth;
}

// Works on a copy of the stored function, so replacing the slot while the call is suspended does
// not destroy the callable in use. An exception from either route passes to deleteAccount, which
// shows it.
QCoro::Task<> reauthWithProvider(QString providerId)
{
    if (const auto fake = providerReauth()) {
        co_await fake(providerId);
        co_return;
    }
    // Anything other than "apple.com" gets the Google wording; deleteAccount passes these two ids
    // and no others.
    const QString prefix = providerId == u"apple.com"_s ? u"Apple re-authentication"_s : u"Google re-authentication"_s;
    co_await desktop_browser_sign_in::reauthenticate(providerId, prefix);
}

QLabel *text(const QString &content, const TextStyle &style, const QString &cls)
{
    auto *label = new QLabel(content);
    label->setFont(style.font());
    label->setWordWrap(true);
    style::addClass(label, cls);
    return label;
}

// The icon is aligned to the top so that it stays beside the first line when the label wraps.
QWidget *markedRow(AppIcon icon, const QColor &color, QLabel *label)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *mark = new QLabel;
    mark->setPixmap(icons::pixmap(icon, color, 18));
    h->addWidget(mark, 0, Qt::AlignTop);
    h->addWidget(label, 1);
    return row;
}

// context supplies the theme colours and does not become the parent; the caller's layout adopts
// the card. The error colour is needed as a value because it is drawn into pixmaps.
QWidget *warningCard(QWidget *context)
{
    const QColor error = AppThemeContext::colors(context).error;
    auto *card = new QFrame;
    card->setObjectName(u"deletionWarning"_s);
    style::addClass(card, u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);
    column->addWidget(markedRow(AppIcon::warning, error, text(u"Everything will be lost"_s, AppTypography::titleMd(), u"text-primary"_s)));
    column->addWidget(text(u"Your projects, workspaces, and all generated content will be permanently deleted from our servers."_s,
                           AppTypography::bodySm(), u"text-secondary"_s));
    for (const QString &lost : {u"All your projects"_s, u"Your workspaces"_s, u"Generated content & history"_s})
        column->addWidget(markedRow(AppIcon::close, error, text(lost, AppTypography::bodySmMedium(), u"text-primary"_s)));
    return card;
}

QWidget *providerCard(const QString &name, AppIcon icon, const QString &line)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    style::addClass(card, u"card radius-sm"_s);
    auto *h = new QVBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->addWidget(markedRow(icon, accentColor(AccentToken::violet), text(line, AppTypography::bodySm(), u"text-secondary"_s)));
    return card;
}

// Asks the backend to delete the caller's data and identity; only a 200 is a deletion.
QCoro::Task<> deleteOnBackend(QString token)
{
    backend_request::Request request;
    request.method = "DELETE";
    request.path = u"/account/delete"_s;
    request.givenToken = token;
    request.headers = backend_request::HeaderSet::Plain;
    request.timeout = account_parts::limit(kDeletionWait);
    // Declared outside the try because the status is judged after it. Thrown inside, the AppError
    // for a refused status would be caught below and reported as an unreachable backend.
    int status = 0;
    try {
        const auto answer = co_await backend_request::send(request);
        status = answer.status;
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Account deletion request failed: "_s + QString::fromUtf8(error.what()));
        throw AppError(QString::fromLatin1(account_rules::kDeletionUnreachable));
    }
    // A 202 or 204 fails here too. The caller goes on to delete the identity, which must wait
    // until the data is known to be gone.
    if (status != 200)
        throw AppError(QString::fromLatin1(account_rules::kBackendDeletionFailed));
}

} // namespace

// An empty function brings the browser route back. The slot is static, so a fake stays in force
// for later pages until it is replaced.
void DeleteAccountPage::setProviderReauthForTesting(ProviderReauth reauth)
{
    providerReauth() = std::move(reauth);
}

DeleteAccountPage::DeleteAccountPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"DeleteAccountPage"_s);
    QVBoxLayout *column = account_parts::framedBody(this);
    account_parts::addHeading(column, u"Delete Account"_s, u"This action is permanent and cannot be undone"_s);
    column->addWidget(warningCard(this));

    // Both cards and the password section are built up front and applyKind picks between them, so
    // a change of user needs no rebuild.
    _appleCard = providerCard(u"appleCard"_s, AppIcon::user, u"You'll be asked to confirm your Apple ID before deletion."_s);
    _googleCard = providerCard(u"googleCard"_s, AppIcon::infoOutline, u"You'll be asked to confirm your Google account before deletion."_s);
    column->addWidget(_appleCard);
    column->addWidget(_googleCard);
    _passwordSection = new QWidget;
    auto *password = new QVBoxLayout(_passwordSection);
    password->setContentsMargins(0, 0, 0, 0);
    password->setSpacing(10);
    password->addWidget(account_parts::sectionLabel(u"Confirm Identity"_s));
    _password = new PremiumField(u"Enter your password"_s, AppIcon::lock, true);
    _password->setObjectName(u"deletionPassword"_s);
    password->addWidget(_password);
    column->addWidget(_passwordSection);

    _error = new StatusBanner;
    column->addWidget(_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _cancel = new QPushButton(u"Cancel"_s);
    _cancel->setObjectName(u"deletionCancel"_s);
    _cancel->setMinimumHeight(48);
    _delete = new QPushButton(u"Delete Account"_s);
    _delete->setObjectName(u"deleteAccount"_s);
    _delete->setMinimumHeight(48);
    style::addClass(_delete, u"danger"_s);
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_delete, 1);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(_cancel, &QPushButton::clicked, this, [this] { animations::safePop(this); });
    connect(_delete, &QPushButton::clicked, this, [this] { detached_task::runDetached(deleteAccount(), u"DeleteAccountPage"_s); });
    // A disabled QPushButton ignores click(), so Enter does nothing while a deletion is running.
    connect(_password->edit(), &QLineEdit::returnPressed, _delete, &QPushButton::click);
    if (engine::IdentityClient *identity = account_parts::identity())
        connect(identity, &engine::IdentityClient::authStateChanged, this, &DeleteAccountPage::applyKind);
    // Needed besides the signal, which reports later changes; without this call the three
    // confirmation parts would be visible together.
    applyKind();
}

// With no user the provider list is empty and signInKindOf decides what is shown. At most one part
// is visible, because kind is compared with three different values.
void DeleteAccountPage::applyKind()
{
    engine::IdentityClient *identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    const auto kind = account_rules::signInKindOf(user ? user->providerIds : QStringList());
    _appleCard->setVisible(kind == account_rules::SignInKind::apple);
    _googleCard->setVisible(kind == account_rules::SignInKind::google);
    _passwordSection->setVisible(kind == account_rules::SignInKind::password);
}

void DeleteAccountPage::setDeleting(bool deleting)
{
    _deleting = deleting;
    _cancel->setEnabled(!deleting);
    _delete->setEnabled(!deleting);
    _delete->setText(deleting ? u"Deleting…"_s : u"Delete Account"_s);
}

// What a failure leaves depends on how far the run got. Up to the backend call it shows an error
// and allows a full new run; at the identity it offers a retry of that last part; at the sign-out
// it is just logged. With nobody signed in, or a run already active, the call returns without a
// message.
QCoro::Task<> DeleteAccountPage::deleteAccount()
{
    // A QPointer, because the client is used after several awaits and this turns null if it is
    // destroyed meanwhile.
    QPointer<engine::IdentityClient> identity = account_parts::identity();
    const auto user = identity ? identity->currentUser() : std::nullopt;
    if (!user || _deleting)
        co_return;
    QPointer self = this;
    setDeleting(true);
    _error->clear();
    const auto kind = account_rules::signInKindOf(user->providerIds);
    const QString password = account_rules::passwordAsEntered(_password->text());
    // Comes after setDeleting(true), so this exit has to undo it. Apple and Google accounts skip
    // the test, as their password section is hidden.
    if (kind == account_rules::SignInKind::password && password.isEmpty()) {
        _error->showError(u"Please enter your password to continue."_s);
        setDeleting(false);
        co_return;
    }
    const QString email = user->email;
    try {
        // False on a first run. After a run that ended with Retry it is true: the data is gone, so
        // control skips the re-authentication and the backend and goes straight to deleteUser.
        if (!_identityLeft) {
            if (kind == account_rules::SignInKind::apple) {
                co_await reauthWithProvider(u"apple.com"_s);
            } else if (kind == account_rules::SignInKind::google) {
                co_await reauthWithProvider(u"google.com"_s);
            } else {
                co_await identity->reauthenticateWithPassword(email, password);
            }
            // The client is tested again because it may have gone during the re-authentication.
            // The throw lands in the catch below, which frees the buttons.
            if (!identity)
                throw AppError(u"No identity client."_s);
            // Must come after the re-authentication: a token fetched earlier could not show the
            // backend that the user has just been confirmed.
            const QString token = co_await identity->idToken(true);
            co_await deleteOnBackend(token);
        }
    } catch (const std::exception &failure) {
        const auto *app = dynamic_cast<const AppError *>(&failure);
        const QString failureText = app ? app->message() : QString::fromUtf8(failure.what());
        if (self) {
            self->_error->showError(account_rules::deletionErrorText(failureText, kind));
            self->setDeleting(false);
        }
        co_return;
    }
    // Set before the next await, so that a failure from here on resumes at the identity.
    if (self)
        self->_identityLeft = true;
    // The backend removes the identity with the data: one already gone counts as deleted.
    try {
        if (identity && identity->currentUser())
            co_await identity->deleteUser();
    } catch (const std::exception &error) {
        const QString code = account_rules::identityCode(error);
        // These two codes are expected once the backend has removed the identity, so the run goes
        // on to the sign-out. Other codes, and failures without one, stop here and offer the
        // retry.
        if (code != u"user-token-expired"_s && code != u"user-not-found"_s) {
            qCWarning(lcSession).noquote() << QString(u"Identity user not deleted: "_s
                                                      + (code.isEmpty() ? QString::fromUtf8(error.what()) : code));
            if (self) {
                // The state is reset by hand because setDeleting(false) would put the label back
                // to Delete Account.
                self->_error->showError(u"Your data was deleted, but signing you out of the account failed. Please try again."_s);
                self->_delete->setText(u"Retry"_s);
                self->_deleting = false;
                self->_cancel->setEnabled(true);
                self->_delete->setEnabled(true);
            }
            co_return;
        }
    }
    // The account no longer exists at this point, so a failing sign-out is logged and the page
    // closes all the same.
    try {
        if (identity && identity->currentUser())
            co_await identity->signOut();
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Sign-out after account deletion failed: "_s + QString::fromUtf8(error.what()));
    }
    if (self)
        account_parts::closeToFirstPage(self);
}
