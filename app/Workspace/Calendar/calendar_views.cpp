#include "Workspace/Calendar/calendar_views.h"

#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"
#include "UI/icons.h"
#include "Workspace/Calendar/calendar_logic.h"
#include "Workspace/Calendar/calendar_style.h"
#include "Workspace/Calendar/lazy_column.h"
#include "Workspace/Calendar/month_grid.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A week card's height before one is measured.
constexpr int kWeekCardEstimate = 86;

QString weekColumnClasses(const QDate &date, bool selected, bool dragOver)
{
    const QString look = dragOver ? u" drag-over"_s
                         : selected ? u" selected"_s
                         : date == QDate::currentDate() ? u" today"_s
                                                         : QString();
    return u"cal-week-column"_s + look;
}

} // namespace

namespace {

constexpr int kWeekHeaderSideMargin = 4;
constexpr int kWeekHeaderLineGap = 4;
constexpr int kWeekHeaderCountHeight = 20;

QString weekHeaderSpoken(const QDate &date, qsizetype posts)
{
    QString said = content_calendar::weekdayLong(date) + u", "_s + content_calendar::prettyDay(date);
    if (date == QDate::currentDate())
        said += u", today"_s;
    if (posts > 3)
        said += u", overloaded day (>3 posts)"_s;
    if (posts > 0)
        said += u", "_s + content_calendar::itemsText(int(posts));
    return said;
}

} // namespace

WeekColumnButton::WeekColumnButton(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WeekColumnButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _hint = QSize();
        updateGeometry();
        update();
    }
}

void WeekColumnButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void WeekColumnButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            Q_EMIT tapped();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void WeekColumnButton::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void WeekColumnButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

WeekColumnHeader::WeekColumnHeader(const QDate &date, qsizetype posts, QWidget *parent)
    : WeekColumnButton(parent), _date(date), _posts(posts)
{
    setObjectName(u"weekColumnHeader"_s);
    setAccessibleName(weekHeaderSpoken(date, posts));
    setAccessibleDescription(u"Opens the day"_s);
}

QFont WeekColumnHeader::weekdayFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    return f;
}

QFont WeekColumnHeader::numberFont() const
{
    QFont f = font();
    if (_date != QDate::currentDate())
        f.setPixelSize(15);
    f.setBold(true);
    return f;
}

QFont WeekColumnHeader::countFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

QSize WeekColumnHeader::sizeHint() const
{
    if (!_hint.isValid()) {
        const int number = std::max(QFontMetrics(numberFont()).height() + 2, kWeekHeaderCountHeight);
        _hint = {2 * kWeekHeaderSideMargin + 60, QFontMetrics(weekdayFont()).height() + kWeekHeaderLineGap + number};
    }
    return _hint;
}

QRect WeekColumnHeader::countRect() const
{
    const int w = QFontMetrics(countFont()).horizontalAdvance(QString::number(_posts)) + 14;
    return {width() - kWeekHeaderSideMargin - w, 0, w, kWeekHeaderCountHeight};
}

QRect WeekColumnHeader::warningRect() const
{
    if (!showsWarning())
        return {};
    constexpr int side = 16;
    return {width() - kWeekHeaderSideMargin - side, (height() - side) / 2, side, side};
}

QString WeekColumnHeader::toolTipAt(const QPoint &pos) const
{
    return warningRect().contains(pos) ? u"Overloaded day (>3 posts)"_s : QString();
}

bool WeekColumnHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const QString tip = toolTipAt(help->pos()); !tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, this, warningRect());
        else
            QToolTip::hideText();
        return true;
    }
    return WeekColumnButton::event(event);
}

void WeekColumnHeader::paintEvent(QPaintEvent *)
{
    const AppColors c = calendar_style::colors();
    const bool today = _date == QDate::currentDate();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (showsFocusRing()) {
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

    const QFont weekday = weekdayFont();
    const int weekdayHeight = QFontMetrics(weekday).height();
    p.setFont(weekday);
    p.setPen(today ? c.primary : c.textTertiary);
    p.drawText(QRect(kWeekHeaderSideMargin, 0, width() - 2 * kWeekHeaderSideMargin, weekdayHeight),
               Qt::AlignLeft | Qt::AlignVCenter, content_calendar::weekdayShort(_date).toUpper());

    const QFont number = numberFont();
    const QFontMetrics numberMetrics(number);
    const QString day = QString::number(_date.day());
    QRect numberBox(kWeekHeaderSideMargin, weekdayHeight + kWeekHeaderLineGap, numberMetrics.horizontalAdvance(day),
                    numberMetrics.height());
    p.setFont(number);
    if (today) {
        // The day's number on the primary colour, as a pill.
        numberBox.adjust(0, 0, 12, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(numberBox), 9, 9);
        p.setPen(c.textOnPrimary);
        p.drawText(numberBox, Qt::AlignCenter, day);
    } else {
        p.setPen(c.textPrimary);
        p.drawText(numberBox, Qt::AlignLeft | Qt::AlignVCenter, day);
    }

    if (showsWarning()) {
        p.drawPixmap(warningRect(), icons::pixmap(AppIcon::warning, c.warning, 16, devicePixelRatioF()));
    } else if (showsCount()) {
        const QRect count = countRect();
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceElevated);
        p.drawRoundedRect(QRectF(count), 8, 8);
        p.setFont(countFont());
        p.setPen(c.textPrimary);
        p.drawText(count, Qt::AlignCenter, QString::number(_posts));
    }
}

namespace {

// The theme's ghost button: 8 px above and below a line of at least 20 px, 13 px type.
constexpr int kWeekAddPadding = 8;
constexpr int kWeekAddLine = 20;
constexpr int kWeekAddIcon = 16;
constexpr int kWeekAddIconGap = 4;

} // namespace

WeekColumnAdd::WeekColumnAdd(QWidget *parent) : WeekColumnButton(parent)
{
    setObjectName(u"addButton"_s);
    setAccessibleName(u"Add"_s);
    setAttribute(Qt::WA_Hover);
}

QFont WeekColumnAdd::labelFont() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize WeekColumnAdd::sizeHint() const
{
    if (!_hint.isValid()) {
        const QFontMetrics metrics(labelFont());
        const int line = std::max({kWeekAddLine, metrics.height(), kWeekAddIcon});
        _hint = {kWeekAddIcon + kWeekAddIconGap + metrics.horizontalAdvance(u"Add"_s) + 24, line + 2 * kWeekAddPadding};
    }
    return _hint;
}

void WeekColumnAdd::paintEvent(QPaintEvent *)
{
    const AppColors c = calendar_style::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_pressed || _hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(c.textPrimary, _pressed ? (c.isDark() ? 0.09 : 0.08) : (c.isDark() ? 0.05 : 0.04)));
        p.drawRoundedRect(box, 12, 12);
    }
    if (showsFocusRing()) {
        p.setPen(QPen(c.primary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 12, 12);
    }
    const QFont font = labelFont();
    const QFontMetrics metrics(font);
    const QString text = u"Add"_s;
    const int contentWidth = kWeekAddIcon + kWeekAddIconGap + metrics.horizontalAdvance(text);
    const int left = (width() - contentWidth) / 2;
    p.drawPixmap(QPoint(left, (height() - kWeekAddIcon) / 2),
                 icons::pixmap(AppIcon::plus, c.primary, kWeekAddIcon, devicePixelRatioF()));
    p.setFont(font);
    p.setPen(_hovered ? c.textPrimary : c.textSecondary);
    p.drawText(QRect(left + kWeekAddIcon + kWeekAddIconGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void WeekColumnAdd::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    WeekColumnButton::enterEvent(event);
}

void WeekColumnAdd::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    WeekColumnButton::leaveEvent(event);
}

void WeekColumnAdd::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
    }
    WeekColumnButton::mousePressEvent(event);
}

void WeekColumnAdd::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = false;
        update();
    }
    WeekColumnButton::mouseReleaseEvent(event);
}

WeekDayColumn::WeekDayColumn(const QDate &date, const content_calendar::PostPicks &posts, bool selected,
                             std::function<std::optional<SocialPost>(const QString &)> lookup, QWidget *parent)
    : QFrame(parent), _date(date), _selected(selected), _lookup(std::move(lookup))
{
    setObjectName(u"weekColumn_"_s + date.toString(Qt::ISODate));
    setAcceptDrops(true);
    setMinimumHeight(340);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto *header = new WeekColumnHeader(date, posts.size(), this);
    connect(header, &WeekColumnHeader::tapped, this, [this] { Q_EMIT headerTapped(_date); });
    layout->addWidget(header);
    // The divider's line and the gap under it: a layout puts no spacing after a spacer.
    _divider = new QSpacerItem(0, 1 + layout->spacing(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(_divider);

    if (!posts.isEmpty()) {
        auto *cards = new LazyColumn(
            int(posts.size()),
            [this, posts](int row, QWidget *column) -> QWidget * {
                auto *card = new WeekPostCard(posts[row], column);
                connect(card, &WeekPostCard::tapped, this, &WeekDayColumn::postTapped);
                return card;
            },
            kWeekCardEstimate, 8, this);
        cards->setObjectName(u"weekCards"_s);
        layout->addWidget(cards);
    } else {
        auto *open = new QLabel(u"Open Slot"_s, this);
        open->setObjectName(u"openSlot"_s);
        open->setAlignment(Qt::AlignCenter);
        open->setMinimumHeight(70);
        calendar_style::tag(open, u"cal-open-slot"_s);
        layout->addWidget(open);
    }
    layout->addStretch(1);
    auto *add = new WeekColumnAdd(this);
    connect(add, &WeekColumnAdd::tapped, this, [this] { Q_EMIT addRequested(_date); });
    layout->addWidget(add);
    calendar_style::tag(this, weekColumnClasses(_date, _selected, false));
}

void WeekDayColumn::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect gap = _divider->geometry();
    p.fillRect(QRect(gap.left(), gap.top(), gap.width(), 1), calendar_style::colors().divider);
}

void WeekDayColumn::applyLook(bool dragOver)
{
    // Classes of the theme's sheet: a sheet of the column's own would make each card in it polish slowly.
    style::setClass(this, weekColumnClasses(_date, _selected, dragOver));
}

bool WeekDayColumn::accepts(const QMimeData *mime) const { return calendar_drag::accepts(mime, _lookup); }

void WeekDayColumn::dragEnterEvent(QDragEnterEvent *event)
{
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    applyLook(true);
}

void WeekDayColumn::dragLeaveEvent(QDragLeaveEvent *) { applyLook(false); }

void WeekDayColumn::dropEvent(QDropEvent *event)
{
    applyLook(false);
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QString id = calendar_drag::postIdOf(event->mimeData());
    const QDate date = _date;
    // Handled after the drag has ended: the reschedule rebuilds the columns.
    QMetaObject::invokeMethod(this, [this, id, date] { Q_EMIT postDropped(id, date); }, Qt::QueuedConnection);
}
