/*
 * Paints the week view's day columns and the agenda's row of status filters, and turns mouse,
 * keyboard and drag input on them into signals. A day column builds its header, cards and add
 * button once and passes their taps on with its date or post. The header and the add button share
 * a base that handles taps, focus and a cached size hint, which must be dropped before a new
 * layout is asked for. The filter row does its own hit testing: painting, pointer and size hint
 * read one cached list of rectangles, cleared whenever a count, the choice or the font changes. A
 * drop on a column is judged again and then reported through a queued call, once the drag is over.
 */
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
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A week card's height before one is measured.
constexpr int kWeekCardEstimate = 86;

// One look wins, in the order drag, selected, today: a selected column that is also today gets
// "cal-week-column selected", and shows as a drop target while an accepted post is held over it.
QString weekColumnClasses(const QDate &date, bool selected, bool dragOver)
{
    // Each look begins with a space because it is appended straight to the base class; without it
    // the two names would run together.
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
// Also the least height of the number's row in the size hint, so the count's box fits beside small
// type.
constexpr int kWeekHeaderCountHeight = 20;

// Gives a screen reader in words what the header paints as colour, icon and number. Five posts
// today read as the weekday and day, then ", today", ", overloaded day (>3 posts)" and the items
// text for 5; an empty day ends after the date part.
QString weekHeaderSpoken(const QDate &date, qsizetype posts)
{
    QString said = content_calendar::weekdayLong(date) + u", "_s + content_calendar::prettyDay(date);
    if (date == QDate::currentDate())
        said += u", today"_s;
    // The same limit as showsWarning(); change both together, or the spoken name and the icon
    // disagree.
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
    // Fixed vertically, so the column's layout gives the button exactly the height of its size
    // hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WeekColumnButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Dropped before updateGeometry(), since the layout then asks for the hint again and would
        // otherwise get the one measured in the old font.
        _hint = QSize();
        updateGeometry();
        update();
    }
}

void WeekColumnButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the button is no tap, so a press can be called off by dragging away. The
    // signal goes out before the base handler runs, so a receiver must not delete the button
    // directly.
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
        // A held key taps once. Its repeats are still accepted below, so they do not travel on to
        // the parent.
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
    // The ring is for focus that came by keyboard. Another reason, such as a click or the window
    // becoming active again, turns it off.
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

// Date and count have no setter: a day whose posts change needs a new header, which also renews
// the spoken name.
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

// Today's number keeps the widget's own font size and the other days take 15 px; both are bold.
// The size hint and the painting both measure with this font, so they agree.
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
        // The 2 px are what today's pill adds to the number's height in paintEvent(). With a 14 px
        // weekday line and a 19 px number, the row is max(21, 20) = 21 and the whole header 14 + 4
        // + 21 = 39 px high.
        const int number = std::max(QFontMetrics(numberFont()).height() + 2, kWeekHeaderCountHeight);
        _hint = {2 * kWeekHeaderSideMargin + 60, QFontMetrics(weekdayFont()).height() + kWeekHeaderLineGap + number};
    }
    return _hint;
}

// Set against the right margin at the top. The 14 px leave 7 on either side of the centred number:
// at a width of 160 and a 7 px digit the box is 21 wide and starts at 160 - 4 - 21 = 135.
QRect WeekColumnHeader::countRect() const
{
    const int w = QFontMetrics(countFont()).horizontalAdvance(QString::number(_posts)) + 14;
    return {width() - kWeekHeaderSideMargin - w, 0, w, kWeekHeaderCountHeight};
}

// Empty when there is no warning, and an empty rectangle contains no point, so toolTipAt() needs
// no check of its own. In a header of 160 by 39 the icon sits at x = 140, y = 11.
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
    // Handled here because the tip belongs to the icon and not to the whole widget. Passing the
    // icon's rectangle lets Qt hide the tip once the pointer leaves it, and a request elsewhere on
    // the header hides one still showing.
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
        // Drawn 1 px inside the edge, as a 2 px pen reaches 1 px to either side of its path and
        // would be cut off at the widget's border.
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
    // Fits the digits exactly. For today it grows by 12 px in width and 2 in height, so an 18 by
    // 17 number gets a 30 by 19 pill with the digits centred in it.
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

    // The warning takes the place of the count: one to three posts show the number, four or more
    // the icon, none neither.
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
        // The tallest of the three sets the line, so the button is at least 20 + 2 * 8 = 36 px
        // high and grows with a larger font. The 24 px in the width are 12 on either side.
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
    // Moved in by half a pixel so that the 1 px focus ring falls on whole pixels and stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (_pressed || _hovered) {
        p.setPen(Qt::NoPen);
        // A press outweighs hovering, with the stronger tint; a dark theme takes slightly more of
        // the text colour than a light one.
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
    // Icon and word are centred as one piece. At a width of 160 with a 27 px word the content is
    // 47 wide, so the icon starts at 56 and the word at 76.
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
        // Cleared before the base class emits tapped(), so the button is already up when receivers
        // run.
        _pressed = false;
        update();
    }
    WeekColumnButton::mouseReleaseEvent(event);
}

// The posts are fixed here, so a changed day needs a new column. The lookup is kept for judging
// drags later and must stay callable as long as the column lives.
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
        // The function holds its own copy of the picks, so a card built after this constructor has
        // returned does not read the caller's reference.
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
    // Takes up the spare height, which keeps the add button at the bottom however few cards there
    // are.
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
    // The layout places the spacer, so the line follows it on a resize. Its top pixel becomes the
    // divider and the other 8 px stay as the gap above the cards.
    const QRect gap = _divider->geometry();
    p.fillRect(QRect(gap.left(), gap.top(), gap.width(), 1), calendar_style::colors().divider);
}

void WeekDayColumn::applyLook(bool dragOver)
{
    // Classes of the theme's sheet: a sheet of the column's own would make each card in it polish slowly.
    style::setClass(this, weekColumnClasses(_date, _selected, dragOver));
}

// Asked on entry and again on the drop, so both follow one rule and the lookup is consulted afresh
// when the post is let go.
bool WeekDayColumn::accepts(const QMimeData *mime) const { return calendar_drag::accepts(mime, _lookup); }

void WeekDayColumn::dragEnterEvent(QDragEnterEvent *event)
{
    // A refused drag leaves the look alone, so the column never appears as a target for a post it
    // will not take.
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
    // Comes first so that both outcomes clear the drag look: Qt sends no leave event after a drop.
    applyLook(false);
    if (!accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Id and date are copied now, because the drag's data need not exist any more when the queued
    // call runs. With the column as its context, the call is discarded if the column is deleted
    // first.
    const QString id = calendar_drag::postIdOf(event->mimeData());
    const QDate date = _date;
    // Handled after the drag has ended: the reschedule rebuilds the columns.
    QMetaObject::invokeMethod(this, [this, id, date] { Q_EMIT postDropped(id, date); }, Qt::QueuedConnection);
}

namespace {

// As the theme's chips looked when each was a button holding two labels.
constexpr int kAgendaChipHeight = 30;
constexpr int kAgendaChipGap = 8;
constexpr int kAgendaChipLeft = 12;
constexpr int kAgendaChipInnerGap = 6;
constexpr int kAgendaChipRight = 8;
constexpr int kAgendaChipCountPadding = 6;

// Measured as a label measures its text, so that the chips keep the widths they had as labels.
int agendaChipTextWidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignVCenter, text).width();
}

// The count's padding, and the indent of an "x" that a label with a box of its own added.
int agendaChipCountWidth(const QFontMetrics &metrics, int count)
{
    return agendaChipTextWidth(metrics, QString::number(count)) + 2 * kAgendaChipCountPadding + metrics.horizontalAdvance(u'x');
}

} // namespace

AgendaStatusChips::AgendaStatusChips(QList<Chip> chips, const QString &chosen, QWidget *parent)
    : QWidget(parent), _chips(std::move(chips)), _chosen(chosen)
{
    setObjectName(u"agendaStatusChips"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button held, or the hover look would not follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(u"Arrow keys move between the status filters; Enter or Space chooses one"_s);
    speak();
}

void AgendaStatusChips::setCounts(const QList<int> &counts)
{
    bool changed = false;
    // Counts pair with chips by position; surplus counts are ignored and chips without one keep
    // theirs. The |= does not short-circuit, so each count is stored even after a change was
    // found.
    for (qsizetype i = 0; i < _chips.size() && i < counts.size(); ++i)
        changed |= std::exchange(_chips[i].count, counts[i]) != counts[i];
    // Equal counts cause no new layout, no repaint and no renewed accessible name.
    if (!changed)
        return;
    _rects.clear();
    updateGeometry();
    update();
    speak();
}

// Emits nothing, so the owner can set the choice without hearing it back; choose() is the path
// that signals. A value no chip has leaves the row with none marked.
void AgendaStatusChips::setChosen(const QString &value)
{
    if (value == _chosen)
        return;
    _chosen = value;
    // The chosen name is bold, so the chips' widths change.
    _rects.clear();
    updateGeometry();
    update();
    speak();
}

int AgendaStatusChips::count(const QString &value) const
{
    for (const Chip &chip : _chips) {
        if (chip.value == value)
            return chip.count;
    }
    return -1;
}

QRect AgendaStatusChips::chipRect(const QString &value) const
{
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        if (_chips[i].value == value)
            return rects()[i];
    }
    return {};
}

// value() gives a default chip for an index out of range, so an empty row returns an empty string.
QString AgendaStatusChips::focusedValue() const { return _chips.value(_focused).value; }

QFont AgendaStatusChips::nameFont(bool chosen) const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(chosen ? QFont::Bold : QFont::Normal);
    return f;
}

QFont AgendaStatusChips::countFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Normal);
    return f;
}

const QList<QRect> &AgendaStatusChips::rects() const
{
    // A cleared list differs in size from the chips, which is what makes it stale. Code that
    // changes a label, count, choice or font must therefore clear it.
    if (_rects.size() == _chips.size())
        return _rects;
    _rects.clear();
    const QFontMetrics countMetrics(countFont());
    int left = 0;
    for (const Chip &chip : _chips) {
        const int name = agendaChipTextWidth(QFontMetrics(nameFont(chip.value == _chosen)), chip.label);
        const int badge = agendaChipCountWidth(countMetrics, chip.count);
        // With a 40 px name and a 7 px digit, the badge is 7 + 12 + 7 = 26 wide and the chip 12 +
        // 40 + 6 + 26 + 8 = 92, so the next chip starts at 100. paintEvent() adds up the same
        // parts and must change along with this sum.
        const int width = kAgendaChipLeft + name + kAgendaChipInnerGap + badge + kAgendaChipRight;
        _rects.append(QRect(left, 0, width, kAgendaChipHeight));
        left += width + kAgendaChipGap;
    }
    return _rects;
}

QSize AgendaStatusChips::sizeHint() const
{
    const QList<QRect> &all = rects();
    // QRect::right() is the last pixel inside, hence the + 1: a last chip at 100 that is 80 wide
    // gives 179 + 1 = 180. The gap after it is not counted.
    return QSize(all.isEmpty() ? 0 : all.last().right() + 1, kAgendaChipHeight);
}

// The gaps between chips belong to none of them and give -1, as does a point outside the row.
int AgendaStatusChips::chipAt(const QPoint &pos) const
{
    const QList<QRect> &all = rects();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].contains(pos))
            return int(i);
    }
    return -1;
}

void AgendaStatusChips::paintEvent(QPaintEvent *)
{
    const AppColors c = calendar_style::colors();
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont counts = countFont();
    const QFontMetrics countMetrics(counts);
    const QColor hoverBorder = color_math::blendOver(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.12 : 0.16), c.cardBorder);
    const QList<QRect> &all = rects();
    for (qsizetype i = 0; i < _chips.size(); ++i) {
        const Chip &chip = _chips[i];
        const QRect box = all[i];
        const bool chosen = chip.value == _chosen;
        const bool hovered = _hovered == i;
        const bool focused = showsFocusRing() && _focused == i;
        // The choice outweighs hovering. Keyboard focus changes the border but not the fill, so a
        // focused chip is not taken for the chosen one.
        const QColor fill = chosen ? color_math::withOpacity(c.primary, 0.15) : hovered ? c.surfaceElevated : c.surface;
        const QColor border = chosen || focused ? c.primary : hovered ? hoverBorder : c.cardBorder;
        p.drawPixmap(box.topLeft(), calendar_style::boxPicture(box.size(), fill, border, kAgendaChipHeight / 2.0, dpr));
        if (focused) {
            // A ring beside the border, which the chosen chip already draws in the primary colour.
            p.setPen(QPen(c.primary, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), kAgendaChipHeight / 2.0 - 1, kAgendaChipHeight / 2.0 - 1);
        }
        const QFont name = nameFont(chosen);
        // Measured as in rects(), so the badge ends 8 px before the chip's right edge: a 40 px
        // name puts it at 58, and 26 px wide it ends at 84 of 92.
        const int nameWidth = agendaChipTextWidth(QFontMetrics(name), chip.label);
        p.setFont(name);
        p.setPen(chosen ? c.primary : c.textSecondary);
        p.drawText(QRect(box.left() + kAgendaChipLeft, box.top(), nameWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   chip.label);
        const QString number = QString::number(chip.count);
        const QRect badge(box.left() + kAgendaChipLeft + nameWidth + kAgendaChipInnerGap,
                          box.top() + (box.height() - countMetrics.height()) / 2,
                          agendaChipCountWidth(countMetrics, chip.count), countMetrics.height());
        p.setPen(Qt::NoPen);
        p.setBrush(chosen ? c.primary : c.surfaceElevated);
        p.drawRoundedRect(QRectF(badge), badge.height() / 2.0, badge.height() / 2.0);
        p.setFont(counts);
        p.setPen(chosen ? c.textOnPrimary : c.textTertiary);
        p.drawText(badge, Qt::AlignCenter, number);
    }
}

void AgendaStatusChips::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _rects.clear();
        updateGeometry();
        update();
    }
}

void AgendaStatusChips::mouseMoveEvent(QMouseEvent *event)
{
    const int at = chipAt(event->position().toPoint());
    if (at == _hovered)
        return;
    // Repaints just the chip left and the chip entered; -1 stands for no chip and has no
    // rectangle.
    for (const int changed : {_hovered, at}) {
        if (changed >= 0)
            update(rects()[changed]);
    }
    _hovered = at;
    setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AgendaStatusChips::leaveEvent(QEvent *)
{
    if (_hovered >= 0)
        update(rects()[_hovered]);
    _hovered = -1;
    unsetCursor();
}

void AgendaStatusChips::mousePressEvent(QMouseEvent *event)
{
    // Another button sets this to -1, which also calls off a left press still under way.
    _pressed = event->button() == Qt::LeftButton ? chipAt(event->position().toPoint()) : -1;
    if (_pressed >= 0) {
        // The keyboard carries on from the chip that was clicked, without a ring.
        _keyboardFocus = false;
        setFocused(_pressed);
    }
    event->accept();
}

void AgendaStatusChips::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and reset at once, so no press is left over for a later release, whichever way this
    // one ends.
    const int pressed = std::exchange(_pressed, -1);
    // As with a button: a press and a release on the same chip.
    if (event->button() == Qt::LeftButton && pressed >= 0 && chipAt(event->position().toPoint()) == pressed)
        choose(pressed);
}

void AgendaStatusChips::choose(int index)
{
    if (index < 0 || index >= _chips.size())
        return;
    const QString value = _chips[index].value;
    // Choosing the chosen chip again does nothing, so the signal tells of a real change.
    if (value == _chosen)
        return;
    // Set before the signal, so a receiver that asks chosen() gets the new value.
    setChosen(value);
    Q_EMIT chosenChanged(value);
}

void AgendaStatusChips::keyPressEvent(QKeyEvent *event)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            choose(_focused);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = (event->key() == Qt::Key_Right) != rightToLeft ? 1 : -1;
        // An arrow key brings the ring back after a click had hidden it. It moves the focus alone;
        // the choice waits for Enter or Space.
        _keyboardFocus = true;
        setFocused(std::clamp(_focused + step, 0, int(_chips.size()) - 1));
        event->accept();
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

bool AgendaStatusChips::focusNextPrevChild(bool next)
{
    const int to = _focused + (next ? 1 : -1);
    // Inside the row Tab goes from chip to chip, and true tells Qt the move is done. Past either
    // end the base class takes focus out: of four chips, Tab on index 3 gives 4 and Shift+Tab on
    // index 0 gives -1.
    if (hasFocus() && to >= 0 && to < _chips.size()) {
        _keyboardFocus = true;
        setFocused(to);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void AgendaStatusChips::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Tab enters at the first chip and Shift+Tab at the last, so that either one walks through the
    // whole row.
    if (reason == Qt::TabFocusReason)
        setFocused(0);
    else if (reason == Qt::BacktabFocusReason)
        setFocused(int(_chips.size()) - 1);
    // Coming back from a popup or another window keeps the ring as it was, since the user has not
    // moved the focus.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        _keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
}

// The keyboard flag stays set; the ring goes because showsFocusRing() also asks for the focus
// itself.
void AgendaStatusChips::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void AgendaStatusChips::setFocused(int index)
{
    // A negative index, such as the last one of an empty row, is ignored. There is no upper check,
    // so callers must stay below the number of chips.
    if (index == _focused || index < 0)
        return;
    _focused = index;
    speak();
    update();
}

void AgendaStatusChips::speak()
{
    // The chip the keyboard is on: its name, its count and whether it is the one chosen.
    const Chip chip = _chips.value(_focused);
    // A chosen "Drafts" chip with 2 posts reads "Drafts, 2, chosen". The name is a stored copy, so
    // changes to the counts, the choice or the focused chip each have to call this again.
    setAccessibleName(chip.label + u", "_s + QString::number(chip.count) + (chip.value == _chosen ? u", chosen"_s : QString()));
}
