#include "UI/Feedback/v_sheet.h"

#include "Theme/app_theme.h"
#include "UI/Feedback/shell_modal_barrier.h"
#include "UI/Layout/page_navigator.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A drag of the bar further than this share of the sheet's height closes it.
constexpr double kDragCloseFraction = 0.25;

} // namespace

VSheet::VSheet(QWidget *content, Options options) : _options(std::move(options)), _content(content)
{
    setObjectName(u"VSheet"_s);
    setAccessibleName(_options.label);
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area is no stop of its own when Tab walks through the sheet.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    content->setAutoFillBackground(false);
    _scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kDragAreaHeight, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_scroll);

    // A content that changes what it holds asks for a new place; a change of its own minimum
    // size is announced to the viewport around it.
    content->installEventFilter(this);
    _scroll->viewport()->installEventFilter(this);
}

QCoro::Task<std::optional<QVariant>> VSheet::open(QWidget *context, QWidget *content, Options options)
{
    if (!context || !content) {
        delete content;
        co_return std::nullopt;
    }
    QWidget *host = PageNavigator::rootOf(context);
    if (!host)
        host = context->window();
    auto *sheet = new VSheet(content, options);

    ShellModalBarrier::Options barrierOptions;
    barrierOptions.label = options.label;
    barrierOptions.dismissOnTap = options.dismissible;
    barrierOptions.dismissOnEscape = options.dismissible;
    QPointer<VSheet> placed = sheet;
    barrierOptions.place = [placed](const QWidget *, const QSize &area) {
        return placed ? placed->placeIn(area) : QRect();
    };
    auto *barrier = new ShellModalBarrier(host, sheet, barrierOptions);
    sheet->_barrier = barrier;
    const RouteResult closed = barrier->closed();
    barrier->open();
    // The first control of the content, not the sheet itself, takes the keyboard; labels and
    // other widgets that take no focus are passed over on the way.
    for (QWidget *w = content->nextInFocusChain(); w && w != content && w != sheet; w = w->nextInFocusChain()) {
        if (content->isAncestorOf(w) && w->isVisibleTo(sheet) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !w->focusProxy()) {
            w->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
    co_return co_await closed;
}

VSheet *VSheet::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<const VSheet *>(w))
            return const_cast<VSheet *>(sheet);
    }
    return nullptr;
}

bool VSheet::close(const QWidget *inside, std::optional<QVariant> value)
{
    VSheet *sheet = of(inside);
    if (!sheet)
        return false;
    sheet->closeWith(std::move(value));
    return true;
}

bool VSheet::isOpen() const
{
    return _barrier && !_barrier->isClosing();
}

void VSheet::closeWith(std::optional<QVariant> value)
{
    if (_barrier)
        _barrier->close(std::move(value));
}

void VSheet::relayout()
{
    if (_barrier)
        _barrier->relayout();
}

QRect VSheet::placeIn(const QSize &area) const
{
    const int width = _options.maxWidth > 0 ? qMin(area.width(), _options.maxWidth) : area.width();
    const int limit = int(area.height() * _options.maxHeightFraction);
    int wanted = 0;
    if (_content) {
        const int contentWidth = width - (_scroll->verticalScrollBar()->isVisible() ? _scroll->verticalScrollBar()->width() : 0);
        wanted = _content->hasHeightForWidth() ? _content->heightForWidth(contentWidth) : _content->sizeHint().height();
        // A minimum height set on the content counts as much as the one its layout asks for.
        wanted = std::max({wanted, _content->minimumSizeHint().height(), _content->minimumHeight()});
    }
    const int height = qBound(kDragAreaHeight + 48, kDragAreaHeight + wanted, qMax(limit, kDragAreaHeight + 48));
    return QRect((area.width() - width) / 2, area.height() - height + _dragOffset, width, height);
}

void VSheet::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppThemeContext::colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded on top only: the bottom corners run past the window's edge.
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kTopRadius), kTopRadius, kTopRadius);
    p.fillPath(panel, colors.surface);
    const QRectF bar((width() - kDragBarWidth) / 2.0, (kDragAreaHeight - kDragBarHeight) / 2.0, kDragBarWidth,
                     kDragBarHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(colors.cardBorder);
    p.drawRoundedRect(bar, 2, 2);
}

void VSheet::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (_options.dismissible && event->button() == Qt::LeftButton && event->position().y() < kDragAreaHeight)
        _dragFrom = int(event->globalPosition().y());
}

void VSheet::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragFrom)
        return;
    _dragOffset = qMax(0, int(event->globalPosition().y()) - *_dragFrom);
    relayout();
}

void VSheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_dragFrom)
        return;
    event->accept();
    const bool far = _dragOffset > height() * kDragCloseFraction;
    _dragFrom.reset();
    if (far) {
        closeWith(std::nullopt);
        return;
    }
    _dragOffset = 0;
    relayout();
}

bool VSheet::event(QEvent *event)
{
    // The sheet's height follows what its content asks for.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool VSheet::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a posted layout request never reaches a viewport being torn down.
    if (event->type() == QEvent::LayoutRequest && (watched == _content || watched == _scroll->viewport()))
        relayout();
    return QWidget::eventFilter(watched, event);
}
