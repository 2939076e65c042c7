#include "UI/Feedback/v_snack_bar.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "UI/Feedback/message_card.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Layout/page_navigator.h"
#include "UI/accent_ink.h"
#include "UI/icon_view.h"
#include "UI/kit_settings.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMargin = message_card::kMargin;
constexpr int kShadow = 14;
// How far apart the places tried for a bar with an action are.
constexpr int kPlacementStep = 8;
constexpr char kDismissed[] = "_vantrelDismissed";

void dismiss(VSnackBar *bar)
{
    if (!bar)
        return;
    bar->setProperty(kDismissed, true);
    bar->hide();
    bar->deleteLater();
}

// The page of a navigator that holds the context (a navigator's own top page), else its window:
// a bar leaves with the page it speaks for.
QWidget *hostOf(QWidget *context)
{
    if (!context)
        return nullptr;
    if (auto *navigator = qobject_cast<PageNavigator *>(context); navigator && navigator->topPage())
        return navigator->topPage();
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (w->parentWidget() && qobject_cast<PageNavigator *>(w->parentWidget()))
            return w;
    }
    return context->window();
}

// How many controls of the page a bar in this rectangle (in the host's coordinates) would hide.
int controlsUnder(QWidget *host, const QRect &area)
{
    int covered = 0;
    const auto controls = host->findChildren<QWidget *>();
    for (QWidget *w : controls) {
        // The studio's own controls (gradient buttons, dropdowns, cards that open something) are
        // plain widgets that show the pointing hand.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QAbstractSlider *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QTextEdit *>(w)
            || qobject_cast<QPlainTextEdit *>(w)
            || (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor);
        // Hidden ones, ones scrolled out of sight, and the bars' own actions do not count.
        if (!control || !w->isVisibleTo(host) || w->visibleRegion().isEmpty())
            continue;
        bool inBar = false;
        for (QWidget *up = w->parentWidget(); up && up != host && !inBar; up = up->parentWidget())
            inBar = qobject_cast<VSnackBar *>(up) != nullptr;
        if (inBar)
            continue;
        const QRect shown = w->visibleRegion().boundingRect().translated(w->mapTo(host, QPoint(0, 0)));
        if (shown.intersects(area))
            ++covered;
    }
    return covered;
}

} // namespace

VSnackBar::VSnackBar(const QString &message, SnackBarOptions options, QWidget *host)
    : QWidget(host), _message(message), _options(std::move(options))
{
    setObjectName(u"vSnackBar"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kShadow + 16, kShadow + 12, kShadow + 10, kShadow + 12);
    row->setSpacing(12);
    const bool filled = tone() != message_card::Tone::plain;
    // A role, not a colour: the icon follows a theme switch while the bar is up.
    auto *iconView = new IconView(message_card::glyph(tone(), icon()), filled ? ColorRole::textOnPrimary : accentRole(), 20);
    iconView->setObjectName(u"vSnackBarIcon"_s);
    row->addWidget(iconView, 0, Qt::AlignVCenter);
    _text = new QLabel(message);
    _text->setTextFormat(Qt::PlainText);   // messages quote names and prompts as typed
    _text->setWordWrap(true);
    _text->setFont(AppTypography::bodyMdMedium().font());
    _text->setProperty("class", filled ? u"text-on-primary"_s : u"text-primary"_s);
    row->addWidget(_text, 1);
    if (_options.action) {
        // An action in a colour of the caller's is painted in it.
        _actionButton = _options.action->textColor.isValid()
                            ? new AccentButton(_options.action->label, _options.action->textColor, accent_ink::Look::text, 10)
                            : new QPushButton(_options.action->label);
        _actionButton->setProperty("class", filled ? u"text on-fill"_s : u"text"_s);
        _actionButton->setCursor(Qt::PointingHandCursor);
        connect(_actionButton, &QPushButton::clicked, this, &VSnackBar::triggerAction);
        row->addWidget(_actionButton, 0, Qt::AlignVCenter);
    } else {
        row->addSpacing(6);
        // With nothing to press on it, a press on the bar belongs to the control under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    host->installEventFilter(this);
    // A bar that waits for its action gives way to work elsewhere on its page.
    if (_options.action)
        qApp->installEventFilter(this);
}

AppIcon VSnackBar::icon() const
{
    if (_options.icon)
        return *_options.icon;
    if (_options.isError)
        return AppIcon::errorOutline;
    if (_options.isSuccess)
        return AppIcon::checkCircle;
    return AppIcon::infoOutline;
}

ColorRole VSnackBar::accentRole() const
{
    if (_options.isError)
        return ColorRole::error;
    if (_options.isSuccess)
        return ColorRole::success;
    return ColorRole::accentGradientEnd;
}

QColor VSnackBar::accent() const
{
    return colorFor(accentRole());
}

message_card::Tone VSnackBar::tone() const
{
    if (_options.isError)
        return message_card::Tone::error;
    return _options.isSuccess ? message_card::Tone::success : message_card::Tone::plain;
}

void VSnackBar::triggerAction()
{
    if (!_options.action)
        return;
    KitSettings::instance().feedback(KitFeedback::tap);
    const auto handler = _options.action->onPressed;
    QPointer<VSnackBar> self = this;
    if (handler)
        handler();
    if (self)
        dismiss(this);
}

void VSnackBar::placeInHost()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = message_card::widthIn(host->width()) + 2 * kShadow;
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int x = (host->width() - width) / 2;
    const QRect bottom(x, host->height() - kMargin - height + kShadow, width, height);
    QRect placed = bottom;
    if (const QRect kept(x, _keptTop.value_or(0), width, height);
        _keptTop && kept.top() >= kMargin - kShadow && kept.bottom() <= bottom.bottom()) {
        setGeometry(kept);
        raise();
        return;
    }
    // A bar with an action waits for the user, and one over an open sheet would sit on the
    // sheet's buttons, so these must not cover controls: at the bottom when that is free, else
    // at the top, else at the free place nearest the bottom, else wherever it covers fewest.
    if (_options.action || qobject_cast<ShellModalBarrier *>(host)) {
        const auto covered = [&](const QRect &at) {
            return controlsUnder(host, at.marginsRemoved(QMargins(kShadow, kShadow, kShadow, kShadow)));
        };
        const QRect top(x, kMargin - kShadow, width, height);
        int fewest = covered(bottom);
        if (fewest > 0) {
            if (const int atTop = covered(top); atTop < fewest) {
                placed = top;
                fewest = atTop;
            }
        }
        for (QRect at = bottom.translated(0, -kPlacementStep); fewest > 0 && at.top() > top.top();
             at.translate(0, -kPlacementStep)) {
            if (const int here = covered(at); here < fewest) {
                placed = at;
                fewest = here;
            }
        }
    }
    setGeometry(placed);
    raise();
}

bool VSnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInHost();
    if (event->type() == QEvent::MouseButtonPress && _options.action) {
        // The press goes on to the control under it.
        auto *target = qobject_cast<QWidget *>(watched);
        QWidget *host = parentWidget();
        if (target && host && (target == host || host->isAncestorOf(target)) && target != this && !isAncestorOf(target))
            dismiss(this);
    }
    return QWidget::eventFilter(watched, event);
}

void VSnackBar::enterEvent(QEnterEvent *event)
{
    setPointerOver(true);
    QWidget::enterEvent(event);
}

void VSnackBar::leaveEvent(QEvent *event)
{
    setPointerOver(false);
    QWidget::leaveEvent(event);
}

void VSnackBar::hideEvent(QHideEvent *event)
{
    setPointerOver(false);
    QWidget::hideEvent(event);
}

void VSnackBar::setPointerOver(bool over)
{
    if (over == _pointerOver)
        return;
    _pointerOver = over;
    emit pointerOverChanged(over);
}

void VSnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    message_card::paint(p, QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow), tone());
}

VSnackBar *currentVSnackBar(QWidget *context)
{
    QWidget *host = hostOf(context);
    if (!host)
        return nullptr;
    const auto bars = host->findChildren<VSnackBar *>(Qt::FindDirectChildrenOnly);
    for (auto it = bars.rbegin(); it != bars.rend(); ++it) {
        if (!(*it)->property(kDismissed).toBool())
            return *it;
    }
    return nullptr;
}

void hideVSnackBar(QWidget *context)
{
    dismiss(currentVSnackBar(context));
}

void showVSnackBar(QWidget *context, const QString &message, SnackBarOptions options)
{
    QWidget *host = hostOf(context);
    if (!host)
        return;
    const VSnackBar *replaced = currentVSnackBar(context);
    const std::optional<int> replacedTop = replaced && replaced->isVisible() ? std::optional(replaced->y()) : std::nullopt;
    hideVSnackBar(context);
    const KitSettings &kit = KitSettings::instance();
    if (options.isError)
        kit.feedback(KitFeedback::error);
    else if (options.isSuccess)
        kit.feedback(KitFeedback::success);
    else
        kit.feedback(KitFeedback::light);

    const bool hasAction = options.action.has_value();
    const int duration = options.durationMs;
    auto *bar = new VSnackBar(message, std::move(options), host);
    // One that waits for its action finds its own free place; one that leaves by itself takes
    // the place of the bar it follows.
    if (!hasAction && replacedTop)
        bar->takePlaceOf(*replacedTop);
    bar->placeInHost();
    bar->show();
    if (!hasAction) {
        QPointer<VSnackBar> guard = bar;
        QTimer::singleShot(duration, bar, [guard] { dismiss(guard); });
    }
}
