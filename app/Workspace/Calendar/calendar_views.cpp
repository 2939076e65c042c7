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

WeekDayColumn::WeekDayColumn(const QDate &date, const content_calendar::PostPicks &posts, bool selected,
                             std::function<std::optional<SocialPost>(const QString &)> lookup, QWidget *parent)
    : QFrame(parent), _date(date), _selected(selected), _lookup(std::move(lookup))
{
    setObjectName(u"weekColumn_"_s + date.toString(Qt::ISODate));
    setAcceptDrops(true);
    setMinimumHeight(340);
    const AppColors c = calendar_style::colors();
    const bool today = date == QDate::currentDate();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    _header = new QWidget(this);
    _header->setObjectName(u"weekColumnHeader"_s);
    _header->setCursor(Qt::PointingHandCursor);
    _header->installEventFilter(this);
    auto *header = new QHBoxLayout(_header);
    header->setContentsMargins(4, 0, 4, 0);
    auto *names = new QVBoxLayout;
    auto *weekday = new QLabel(content_calendar::weekdayShort(date).toUpper(), _header);
    calendar_style::tag(weekday, today ? u"cal-week-weekday today"_s : u"cal-week-weekday"_s);
    names->addWidget(weekday);
    auto *number = new QLabel(QString::number(date.day()), _header);
    calendar_style::tag(number, today ? u"cal-week-number-today"_s : u"cal-week-number"_s);
    names->addWidget(number, 0, Qt::AlignLeft);
    header->addLayout(names);
    header->addStretch(1);
    if (posts.size() > 3) {
        auto *warning = new QLabel(_header);
        warning->setObjectName(u"overloadedIcon"_s);
        warning->setPixmap(icons::pixmap(AppIcon::warning, c.warning, 16, devicePixelRatioF()));
        warning->setToolTip(u"Overloaded day (>3 posts)"_s);
        header->addWidget(warning);
    } else if (!posts.isEmpty()) {
        auto *count = new QLabel(QString::number(posts.size()), _header);
        count->setObjectName(u"postCount"_s);
        count->setFixedHeight(20);
        calendar_style::tag(count, u"cal-week-count"_s);
        header->addWidget(count, 0, Qt::AlignTop);
    }
    layout->addWidget(_header);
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

bool WeekDayColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _header && event->type() == QEvent::MouseButtonRelease)
        Q_EMIT headerTapped(_date);
    return QFrame::eventFilter(watched, event);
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
