/*
 * Shows one short message at a time in a frameless window of its own, low over the app's root
 * window. VToast::show() removes the previous entry, builds a new window around a VToastView,
 * places it in screen coordinates and starts a one-shot timer. The timer and the view's close
 * cross both end in VToast::_dismiss(), which clears the static pointers to the current entry and
 * timer. The view measures and paints itself, and its entrance animation keeps the window's
 * cut-out in step with the sliding card.
 */
#include "UI/Feedback/v_toast.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "Theme/style.h"
#include "UI/Feedback/message_card.h"
#include "UI/icons.h"
#include "UI/kit_settings.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

// Read when a toast is shown, so a new value affects only later toasts.
int VToast::hideAfterMs = 4000;
// The entry is a child of the root window and can be destroyed with it; QPointer then turns null,
// so _dismiss() and current() never follow a dangling pointer.
QPointer<QWidget> VToast::_currentEntry;
QPointer<QTimer> VToast::_hideTimer;

namespace {

constexpr int kBottomMargin = 24;
constexpr int kToastPadH = 16;
constexpr int kToastPadV = 14;
constexpr int kToastIcon = 22;
constexpr int kClose = 18;
constexpr int kToastShadow = 20;   // room for the shadow around the card

struct SeverityLook {
    AppIcon icon;
    // A pointer to member rather than a colour, so each paint looks the accent up in the colours
    // of that moment.
    QColor AppColors::*accent;
};

SeverityLook lookOf(VToastSeverity s)
{
    switch (s) {
    case VToastSeverity::success: return {AppIcon::checkCircle, &AppColors::success};
    case VToastSeverity::error: return {AppIcon::errorCircle, &AppColors::error};
    case VToastSeverity::info: return {AppIcon::infoCircle, &AppColors::info};
    case VToastSeverity::warning: return {AppIcon::warning, &AppColors::warning};
    }
    return {AppIcon::infoCircle, &AppColors::info};
}

void playSignal(VToastSeverity s)
{
    const KitSettings &kit = KitSettings::instance();
    switch (s) {
    case VToastSeverity::success: kit.feedback(KitFeedback::success); break;
    case VToastSeverity::error: kit.feedback(KitFeedback::error); break;
    case VToastSeverity::info: kit.feedback(KitFeedback::light); break;
    // A warning gives the same feedback as an error, although its card uses the plain tone.
    case VToastSeverity::warning: kit.feedback(KitFeedback::error); break;
    }
}

// The window everything else lies in: up from the context through dialogs to the main window.
QWidget *rootWindowOf(QWidget *context)
{
    QWidget *w = context ? context->window() : nullptr;
    while (w && w->parentWidget())
        w = w->parentWidget()->window();
    if (!w)
        w = QApplication::activeWindow();
    if (!w) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The type test passes over dialogs, popups and tool-tip windows, including a toast's
            // own entry. The result can still be null, which show() handles.
            if (top->isVisible() && !top->isHidden() && top->windowType() == Qt::Window) {
                w = top;
                break;
            }
        }
    }
    return w;
}

QFont messageFont() { return AppTypography::bodyMd().font(); }

// The entrance slides the card up into its place as it fades in.
qreal entranceLift(int height, qreal progress)
{
    // For a view 90 high the card is 50 high, so the lift runs from 15 pixels at progress 0 down
    // to 0 at progress 1.
    return (1.0 - progress) * 0.3 * (height - 2 * kToastShadow);
}

// Only the card of the toast's window shows, as a snackbar's does: a desktop that does not
// composite would paint the transparent shadow room around it black.
void cutWindowToCard(QWidget *view, qreal progress)
{
    QWidget *window = view->window();
    if (window == view)
        return;
    const QRect card = view->rect().adjusted(kToastShadow, kToastShadow, -kToastShadow, -kToastShadow);
    // Uses the same lift as paintEvent(); with a different one the cut-out would clip the moving
    // card.
    style::roundWindow(window, card.translated(view->mapTo(window, QPoint(0, qRound(entranceLift(view->height(), progress))))),
                       message_card::kRadius);
}

message_card::Tone toneOf(VToastSeverity s)
{
    switch (s) {
    case VToastSeverity::success: return message_card::Tone::success;
    case VToastSeverity::error: return message_card::Tone::error;
    case VToastSeverity::info:
    case VToastSeverity::warning: break;
    }
    return message_card::Tone::plain;
}

} // namespace

QString toString(VToastSeverity s)
{
    switch (s) {
    case VToastSeverity::success: return u"VToastSeverity.success"_s;
    case VToastSeverity::error: return u"VToastSeverity.error"_s;
    case VToastSeverity::info: return u"VToastSeverity.info"_s;
    case VToastSeverity::warning: return u"VToastSeverity.warning"_s;
    }
    return {};
}

VToastView::VToastView(QString message, VToastSeverity severity, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), _message(std::move(message)), _severity(severity), _onDismiss(std::move(onDismiss))
{
    setObjectName(u"vToast"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth() for the width it really gives; the size hint only fits a
    // width of 480.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    _entrance = new QVariantAnimation(this);
    _entrance->setStartValue(0.0);
    _entrance->setEndValue(1.0);
    _entrance->setDuration(300);
    _entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _progress = v.toReal();
        cutWindowToCard(this, _progress);
        update();
    });
}

void VToastView::playEntrance()
{
    // Without motion the card stays as show() cut it, at its final place.
    if (KitSettings::instance().reducedMotion())
        return;
    _progress = 0;
    _entrance->start();
}

// Gives only position and width; the height is 0 and callers supply their own. At width 480 the
// text runs from 70 to 418, which leaves 348 pixels. Very narrow views still get 40.
QRect VToastView::textRect(int width) const
{
    const int left = kToastShadow + kToastPadH + kToastIcon + 12;
    const int right = width - kToastShadow - kToastPadH - kClose - 8;
    return QRect(left, kToastShadow + kToastPadV, qMax(40, right - left), 0);
}

int VToastView::heightForWidth(int width) const
{
    const QRect r = textRect(width);
    const QFontMetrics fm(messageFont());
    const int text = fm.boundingRect(QRect(0, 0, r.width(), 10000), Qt::TextWordWrap, _message).height();
    return qMax(text, kToastIcon) + 2 * kToastPadV + 2 * kToastShadow;
}

QSize VToastView::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

QRect VToastView::closeRect() const
{
    const int h = height() - 2 * kToastShadow;
    // The cross's 18 pixels plus 4 on each side. In a 480 by 90 view this is a 26 pixel square at
    // (422, 32), 4 pixels right of the text.
    return QRect(width() - kToastShadow - kToastPadH - kClose - 4, kToastShadow + (h - kClose) / 2 - 4, kClose + 8, kClose + 8);
}

void VToastView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    const QColor accent = c.*(lookOf(_severity).accent);
    const qreal lift = entranceLift(height(), _progress);
    // Opacity and shift apply to everything painted below, so card, icons and text enter as one.
    p.setOpacity(_progress);
    p.translate(0, lift);
    const QRectF card = QRectF(rect()).adjusted(kToastShadow, kToastShadow, -kToastShadow, -kToastShadow);
    const message_card::Tone tone = toneOf(_severity);
    message_card::paint(p, card, tone);

    // Stretched to the card's inner height so that a single line is centred beside the icon.
    const QRect text = textRect(width()).adjusted(0, 0, 0, int(card.height()) - 2 * kToastPadV);
    const qreal iconY = card.center().y() - kToastIcon / 2.0;
    icons::paint(p, QRectF(card.left() + kToastPadH, iconY, kToastIcon, kToastIcon), message_card::glyph(tone, lookOf(_severity).icon),
                 message_card::ink(tone, accent));
    p.setFont(messageFont());
    p.setPen(message_card::ink(tone, c.textPrimary));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, _message);
    const QRect close = closeRect();
    icons::paint(p, QRectF(close.center().x() - kClose / 2.0, close.center().y() - kClose / 2.0 + 4, kClose, kClose),
                 AppIcon::close, message_card::ink(tone, c.textTertiary));
}

void VToastView::mouseReleaseEvent(QMouseEvent *event)
{
    // Reaches further down than up because the cross is painted 4 pixels below the centre of
    // closeRect().
    if (closeRect().adjusted(-4, -4, 4, 8).contains(event->position().toPoint())) {
        KitSettings::instance().feedback(KitFeedback::tap);
        if (_onDismiss)
            _onDismiss();
    }
}

void VToast::show(QWidget *context, const QString &message, VToastSeverity severity)
{
    playSignal(severity);
    // Also stops the old timer, which would otherwise hide the new toast too early.
    _dismiss();
    QWidget *root = rootWindowOf(context);

    // A window of its own, so that it lies above the pages and above any dialog.
    auto *entry = new QWidget(root, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    entry->setObjectName(u"vToastEntry"_s);
    entry->setAttribute(Qt::WA_TranslucentBackground);
    // Keeps the keyboard with the control the user is working in.
    entry->setAttribute(Qt::WA_ShowWithoutActivating);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new VToastView(message, severity, [] { VToast::_dismiss(); });
    layout->addWidget(view);

    const QRect area = root ? QRect(root->mapToGlobal(QPoint(0, 0)), root->size()) : QRect(0, 0, 800, 600);
    const int width = message_card::widthIn(area.width()) + 2 * kToastShadow;
    const int height = view->heightForWidth(width);
    const int x = area.left() + (area.width() - width) / 2;
    // The shadow room is added back so that the margin counts from the card, not from the window.
    // With the area's bottom at 799 and a height of 90, y is 705.
    const int y = area.bottom() - kBottomMargin - height + kToastShadow;
    entry->setGeometry(x, y, width, height);
    view->setGeometry(entry->rect());
    // Needs the geometry set just above, and comes before show() so that the uncut window is never
    // seen.
    cutWindowToCard(view, 1.0);
    _currentEntry = entry;
    entry->show();
    view->playEntrance();

    // Owned by the entry, so it cannot outlive the toast it is meant to hide.
    auto *timer = new QTimer(entry);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { VToast::_dismiss(); });
    timer->start(hideAfterMs);
    _hideTimer = timer;
}

void VToast::_dismiss()
{
    if (_hideTimer) {
        _hideTimer->stop();
        _hideTimer = nullptr;
    }
    if (_currentEntry) {
        QWidget *entry = _currentEntry;
        // Cleared before hiding, so a nested call finds nothing left to do and current() at once
        // reports no toast.
        _currentEntry = nullptr;
        entry->hide();
        // Deletion waits for the event loop because this can run inside the view's mouse handler
        // or the timer's signal, and both objects belong to the entry.
        entry->deleteLater();
    }
}

VToastView *VToast::current()
{
    return _currentEntry ? _currentEntry->findChild<VToastView *>() : nullptr;
}
