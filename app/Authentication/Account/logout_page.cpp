/*
 * Asks for confirmation and then ends the session on this device. logout orders its steps so that
 * trouble with the backend does not keep the user signed in: the heartbeat stops, revocation gets
 * a bounded time, a local clear stands in when it fails, and the identity client signs out last.
 * setSigningOut sets the flag that turns away a second run and switches the buttons and spinner
 * with it. The page may be destroyed during an await, so it is reached through a QPointer
 * afterwards.
 */
#include "Authentication/Account/logout_page.h"

#include "Authentication/Account/account_parts.h"
#include "Authentication/auth_controls.h"
#include "Services/Session/session_service.h"
#include "Theme/accent_tokens.h"
#include "Theme/app_typography.h"
#include "Theme/style.h"
#include "UI/Feedback/progress_spinner.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/identity_client.h"
#include "engine/log.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Bounds the wait for revocation, after passing through limit(). When it runs out, logout goes on
// with a local clear, so a silent backend delays the user instead of blocking the sign-out.
constexpr auto kRevokeWait = 8s;
const QColor kOrange(0xF9, 0x73, 0x16);

// The sign-out mark in an orange circle.
class LeaveBadge final : public QWidget {
public:
    // This size centres the 24-pixel icon that is painted at 16, 16: 16 + 24 + 16 = 56. Change one
    // and the others must follow.
    LeaveBadge() { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor fill = kOrange;
        fill.setAlphaF(0.15);
        painter.setBrush(fill);
        painter.drawEllipse(rect());
        icons::paint(painter, QRectF(16, 16, 24, 24), AppIcon::logout, kOrange);
    }
};

QLabel *centred(const QString &text, const TextStyle &style, const QString &cls)
{
    auto *label = new QLabel(text);
    label->setFont(style.font());
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    style::addClass(label, cls);
    return label;
}

// Takes the shared_ptr by value: the coroutine frame keeps its own share, so the service lives as
// long as the frame does, even if logout has stopped waiting and returned.
QCoro::Task<> revokeAndClear(std::shared_ptr<SessionService> sessions)
{
    co_await sessions->revokeCurrentAndClear();
}

} // namespace

LogoutPage::LogoutPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"LogoutPage"_s);
    QVBoxLayout *column = account_parts::framedBody(this);
    column->setSpacing(24);
    account_parts::addHeading(column, u"Sign Out"_s, u"You can always sign back in with your credentials"_s);

    auto *card = new QFrame;
    card->setObjectName(u"logoutCard"_s);
    style::addClass(card, u"card"_s);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 24, 24, 24);
    inner->setSpacing(12);
    inner->addWidget(new LeaveBadge, 0, Qt::AlignHCenter);
    inner->addWidget(centred(u"Leaving already?"_s, AppTypography::titleLg(), u"text-primary"_s));
    inner->addWidget(centred(u"You'll be signed out of your account on this device. Your data stays safe and intact."_s,
                             AppTypography::bodyMd(), u"text-secondary"_s));
    auto *rule = new QFrame;
    style::addClass(rule, u"divider"_s);
    rule->setFixedHeight(1);
    inner->addWidget(rule);
    auto *safe = new QWidget;
    auto *safeRow = new QHBoxLayout(safe);
    safeRow->setContentsMargins(0, 0, 0, 0);
    auto *shield = new QLabel;
    shield->setPixmap(icons::pixmap(AppIcon::verified, accentColor(AccentToken::emerald), 16));
    safeRow->addStretch(1);
    safeRow->addWidget(shield);
    auto *safeText = new QLabel(u"Your projects and data remain saved"_s);
    safeText->setFont(AppTypography::bodySm().font());
    style::addClass(safeText, u"text-tertiary"_s);
    safeRow->addWidget(safeText);
    safeRow->addStretch(1);
    inner->addWidget(safe);
    column->addWidget(card);
    column->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _cancel = new QPushButton(u"Cancel"_s);
    _cancel->setObjectName(u"logoutCancel"_s);
    _cancel->setMinimumHeight(48);
    _signOut = new QPushButton(u"Sign Out"_s);
    _signOut->setObjectName(u"logoutSignOut"_s);
    _signOut->setMinimumHeight(48);
    style::addClass(_signOut, u"sign-out"_s);
    auto *signOutRow = new QHBoxLayout(_signOut);
    signOutRow->setContentsMargins(0, 0, 0, 0);
    _spinner = new ProgressSpinner(18, 2, ColorRole::primary, _signOut);
    _spinner->setFixedColor(kOrange);
    _spinner->hide();
    signOutRow->addWidget(_spinner, 0, Qt::AlignCenter);
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_signOut, 1);
    column->addLayout(buttons);

    connect(_cancel, &QPushButton::clicked, this, [this] { animations::safePop(this); });
    connect(_signOut, &QPushButton::clicked, this, [this] { detached_task::runDetached(logout(), u"LogoutPage"_s); });
}

// The label is emptied while signing out because the spinner occupies the same spot in the middle
// of the button.
void LogoutPage::setSigningOut(bool signingOut)
{
    _signingOut = signingOut;
    _cancel->setEnabled(!signingOut);
    _signOut->setEnabled(!signingOut);
    _signOut->setText(signingOut ? QString() : u"Sign Out"_s);
    _spinner->setVisible(signingOut);
}

// After success the flag stays set, since the page is closing; only an error that reaches the
// outer catch gives the buttons back.
QCoro::Task<> LogoutPage::logout()
{
    if (_signingOut)
        co_return;
    QPointer self = this;
    setSigningOut(true);
    auto sessions = std::make_shared<SessionService>();
    try {
        sessions->stopHeartbeat();
        bool ended = false;
        // Assumes a timeout, which endsWithin reports by returning false. If it throws instead,
        // the catch replaces this text with the real reason.
        QString problem = u"timed out"_s;
        try {
            const auto wait = account_parts::limit(kRevokeWait);
            ended = co_await account_parts::endsWithin(revokeAndClear(sessions), wait);
        } catch (const std::exception &error) {
            problem = QString::fromUtf8(error.what());
        }
        // The local clear makes up for the missing revocation. A failure here is swallowed, for it
        // must not prevent the identity sign-out below.
        if (!ended) {
            qCWarning(lcSession).noquote() << QString(u"Revoke timed out or failed (non-fatal): "_s + problem);
            try {
                co_await sessions->clearSession();
            } catch (const std::exception &) {
            }
        }
        // If this throws, the outer catch logs it and frees the buttons, so the user can try
        // again. Without a client the page just closes.
        if (engine::IdentityClient *identity = account_parts::identity())
            co_await identity->signOut();
        if (self)
            account_parts::closeToFirstPage(self);
    } catch (const std::exception &error) {
        qCWarning(lcSession).noquote() << QString(u"Logout error: "_s + QString::fromUtf8(error.what()));
        if (self)
            self->setSigningOut(false);
    }
}
