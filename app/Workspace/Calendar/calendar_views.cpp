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
#include <QPushButton>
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

WeekColumnHeader::WeekColumnHeader(const QDate &date, qsizetype posts, QWidget *parent)
    : QWidget(parent), _date(date), _posts(posts)
{
    setObjectName(u"weekColumnHeader"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(weekHeaderSpoken(date, posts));
    setAccessibleDescription(u"Opens the day"_s);
    if (posts > 3) {
        _warning = new QLabel(this);
        _warning->setObjectName(u"overloadedIcon"_s);
        _warning->setToolTip(u"Overloaded day (>3 posts)"_s);
        _warning->resize(16, 16);
    }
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
    const int number = std::max(QFontMetrics(numberFont()).height() + 2, kWeekHeaderCountHeight);
    return {2 * kWeekHeaderSideMargin + 60, QFontMetrics(weekdayFont()).height() + kWeekHeaderLineGap + number};
}

QRect WeekColumnHeader::countRect() const
{
    const int w = QFontMetrics(countFont()).horizontalAdvance(QString::number(_posts)) + 14;
    return {width() - kWeekHeaderSideMargin - w, 0, w, kWeekHeaderCountHeight};
}

void WeekColumnHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_warning)
        _warning->move(width() - kWeekHeaderSideMargin - _warning->width(), (height() - _warning->height()) / 2);
}

void WeekColumnHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        update();
    }
}

void WeekColumnHeader::paintEvent(QPaintEvent *)
{
    const AppColors c = calendar_style::colors();
    const bool today = _date == QDate::currentDate();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus() && _keyboardFocus) {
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

    if (_warning) {
        p.drawPixmap(_warning->geometry(), icons::pixmap(AppIcon::warning, c.warning, 16, devicePixelRatioF()));
    } else if (_posts > 0) {
        const QRect count = countRect();
        p.setPen(Qt::NoPen);
        p.setBrush(c.surfaceElevated);
        p.drawRoundedRect(QRectF(count), 8, 8);
        p.setFont(countFont());
        p.setPen(c.textPrimary);
        p.drawText(count, Qt::AlignCenter, QString::number(_posts));
    }
}

void WeekColumnHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(event);
}

void WeekColumnHeader::keyPressEvent(QKeyEvent *event)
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

void WeekColumnHeader::focusInEvent(QFocusEvent *event)
{
    _keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                     || event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
}

void WeekColumnHeader::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

WeekDayColumn::WeekDayColumn(const QDate &date, const content_calendar::PostPicks &posts, bool selected,
                             std::function<std::optional<SocialPost>(const QString &)> lookup, QWidget *parent)
    : QFrame(parent), _date(date), _selected(selected), _lookup(std::move(lookup))
{
    setObjectName(u"weekColumn_"_s + date.toString(Qt::ISODate));
    setAcceptDrops(true);
    setMinimumHeight(340);
    const AppColors c = calendar_style::colors();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto *header = new WeekColumnHeader(date, posts.size(), this);
    connect(header, &WeekColumnHeader::tapped, this, [this] { Q_EMIT headerTapped(_date); });
    layout->addWidget(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    calendar_style::tag(divider, u"divider"_s);
    layout->addWidget(divider);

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
    auto *add = new QPushButton(icons::icon(AppIcon::plus, c.primary, 16), u"Add"_s, this);
    add->setObjectName(u"addButton"_s);
    add->setCursor(Qt::PointingHandCursor);
    calendar_style::tag(add, u"ghost"_s);
    connect(add, &QPushButton::clicked, this, [this] { Q_EMIT addRequested(_date); });
    layout->addWidget(add);
    calendar_style::tag(this, weekColumnClasses(_date, _selected, false));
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
