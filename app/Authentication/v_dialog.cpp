/*
 * Shows the modal notice that a verification mail was sent and leads from it back to the login.
 * The dialog refuses Escape, reject() and close events until its button calls closeForLogin().
 * That click also starts goToLogin(), which signs out and then opens the first-run page. The page
 * comes from a route that setOnboardingPageBuilder() must have stored beforehand; without one, the
 * sign-out still happens and only a warning is logged.
 */
#include "Authentication/v_dialog.h"

#include "Services/Session/session_service.h"
#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Utils/detached_task.h"
#include "animations.h"
#include "engine/log.h"

#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Room around the painted card for its shadow, in pixels on each side. Size limits, content
// margins and painting all count with it, so they have to change together.
constexpr int kShadow = 24;

struct OnboardingRoute {
    QString name;
    v_dialog::PageBuilder builder;
};

// One route for the whole program, created empty on first use. Registering again replaces it.
OnboardingRoute &onboardingRoute()
{
    static OnboardingRoute route;
    return route;
}

// The success seal in its tinted badge; scales in on an overshooting curve.
class SealBadge final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal scale READ scale WRITE setScale)
public:
    SealBadge() { setFixedSize(80, 80); }
    qreal scale() const { return _scale; }
    // Each animation step lands here, and update() asks for the repaint that makes it visible.
    void setScale(qreal s) { _scale = s; update(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor success = AppThemeContext::colors().success;
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(success, 0.10));
        p.drawEllipse(rect());
        // The glyph grows from the centre of the 80-pixel badge: at scale 0.5 it is 24 pixels wide
        // and starts at 28, at 1.0 it is 48 wide and starts at 16. The tinted circle keeps its
        // size.
        const qreal size = 48 * _scale;
        icons::paint(p, QRectF((width() - size) / 2, (height() - size) / 2, size, size), AppIcon::verified, success);
    }

private:
    // Starts at full size, so the seal is complete when reduced motion skips the animation.
    qreal _scale = 1.0;
};

// Takes a guarded pointer by value, because the widget can disappear during the sign-out. The
// session is ended in any case; only the navigation needs the widget.
QCoro::Task<> goToLogin(QPointer<QWidget> context)
{
    // The full sign-out: this device's session is revoked and its stream closed, so the next
    // sign-in registers a session of its own instead of leaving the old one listed and listening.
    co_await SessionService().signOut();
    if (!context)
        co_return;
    const OnboardingRoute &route = onboardingRoute();
    if (!route.builder) {
        qCWarning(lcUi).noquote() << u"No first-run page is registered"_s;
        co_return;
    }
    co_await animations::navigateTo(context, route.name, route.builder);
}

} // namespace

VerificationDialog::VerificationDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"verificationDialog"_s);
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    style::addClass(this, u"floating"_s);
    setMinimumWidth(300 + 2 * kShadow);
    setMaximumWidth(400 + 2 * kShadow);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *layout = new QVBoxLayout(this);
    // 24 pixels of shadow room plus 24 of padding inside the card.
    layout->setContentsMargins(kShadow + 24, kShadow + 24, kShadow + 24, kShadow + 24);
    layout->setSpacing(0);
    auto *badge = new SealBadge;
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *title = new QLabel(u"Verification Email Sent"_s);
    title->setAlignment(Qt::AlignCenter);
    style::addClass(title, u"heading-sm text-primary"_s);
    layout->addWidget(title);
    layout->addSpacing(12);
    auto *body = new QLabel(u"Please check your inbox & re-login after verifying your email."_s);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    style::addClass(body, u"body-lg text-primary"_s);
    layout->addWidget(body);
    layout->addSpacing(24);
    _button = new QPushButton(icons::icon(AppIcon::chevronLeft, Qt::white, 18), u"Go to Login"_s);
    _button->setObjectName(u"goToLogin"_s);
    style::addClass(_button, u"primary"_s);
    _button->setStyleSheet(u"border-radius: 12px; padding: 14px 24px;"_s);
    _button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(_button);

    if (!animations::reducedMotion()) {
        auto *grow = new QPropertyAnimation(badge, "scale", this);
        grow->setStartValue(0.0);
        grow->setEndValue(1.0);
        grow->setDuration(300);
        grow->setEasingCurve(QEasingCurve::OutBack);
        grow->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void VerificationDialog::reject()
{
    // Neither Escape, the back action nor a click outside closes it.
}

void VerificationDialog::closeForLogin()
{
    // Set before done(), so that a close event from here on is let through by closeEvent().
    _closing = true;
    done(QDialog::Accepted);
}

// Takes Escape before QDialog can turn it into a reject(); other keys keep their usual handling.
void VerificationDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Covers closing by the window system, which does not pass through the key handler.
void VerificationDialog::closeEvent(QCloseEvent *event)
{
    if (!_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// The window itself is translucent, so the card and its shadow are all that gives it a visible
// background.
void VerificationDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    shadow_painter::paintCard(p, card, 20, AppElevation::level3(c.brightness), c.card, c.cardBorder);
}

namespace v_dialog {

void verificationDialogue(QWidget *context)
{
    // The click comes much later, when the context may be gone; goToLogin() gets its own copy, so
    // it does not depend on the closing dialog either.
    QPointer<QWidget> origin = context;
    auto *dialog = new VerificationDialog(context ? context->window() : nullptr);
    // open() returns while the dialog is still showing, so it lives on the heap and deletes itself
    // once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog->goToLoginButton(), &QPushButton::clicked, dialog, [dialog, origin] {
        dialog->closeForLogin();
        detached_task::runDetached(goToLogin(origin), u"VerificationDialog.goToLogin"_s);
    });
    // Leaves 16 pixels free on each side within the limits of 348 and 448: a 390-pixel window
    // gives 358, a 1200-pixel one gives 448. Without a context the dialog keeps its default size.
    if (QWidget *window = context ? context->window() : nullptr)
        dialog->resize(qBound(dialog->minimumWidth(), window->width() - 32, dialog->maximumWidth()), dialog->sizeHint().height());
    dialog->open();
}

void setOnboardingPageBuilder(QString routeName, PageBuilder builder)
{
    onboardingRoute() = OnboardingRoute{std::move(routeName), std::move(builder)};
}

} // namespace v_dialog

#include "v_dialog.moc"
