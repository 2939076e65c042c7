/*
 * Draws a month calendar by hand and shows it in a popup beside an anchor widget. The month on
 * view is the month of _focus, so the arrows, wheel, keys, year list and typed dates all navigate
 * by moving that one date, which moveFocus() keeps inside the allowed range. Painting and hit
 * testing share the same rectangle methods, where an empty rectangle means "not shown". A choice
 * ends in pick(), which emits datePicked; the popup passes it on and dismisses itself. A dismissed
 * popup is deleted and cannot be opened again.
 */
#include "UI/Inputs/v_calendar.h"

#include "Theme/app_theme.h"
#include "Theme/design_tokens.h"
#include "UI/icons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPad = 12;
constexpr int kCell = 40;
// Smaller than the cell, which leaves a gap of 4 between the circles of neighbouring days.
constexpr int kDayDot = 36;
constexpr int kHeaderHeight = 40;
constexpr int kWeekdayHeight = 28;
constexpr int kGridGap = 6;
constexpr int kRows = 6;
constexpr int kFootHeight = 36;
constexpr int kNavButton = 36;
constexpr int kYearColumns = 4;
constexpr int kYearRowHeight = 44;
constexpr int kYearRowsShown = 6;
constexpr int kCardRadius = 20;
constexpr int kCalendarShadow = 16;
constexpr int kAnchorGap = 6;
constexpr int kWindowMargin = 8;

// Keeps the month and shortens the day where needed: 29 February 2024 moved to 2023 becomes 28
// February.
QDate withYear(const QDate &date, int year)
{
    const QDate month(year, date.month(), 1);
    return QDate(year, date.month(), qMin(date.day(), month.daysInMonth()));
}

} // namespace

// ---- VCalendar

VCalendar::VCalendar(QWidget *parent) : QWidget(parent), _typing(_format)
{
    setObjectName(u"vCalendar"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    // The later code relies on the focused date lying in the range, so this holds from the start.
    _focus = std::clamp(_focus, _first, _last);
}

// The height adds up the parts from top to bottom: 12 + 40 + 6 + 28 + 240 + 6 + 36 + 6 = 374. The
// width is 24 + 280 = 304. A new part in the layout has to be added here as well.
QSize VCalendar::sizeHint() const
{
    const int height = kPad + kHeaderHeight + kGridGap + kWeekdayHeight + kRows * kCell + kGridGap + kFootHeight + kPad / 2;
    return QSize(2 * kPad + 7 * kCell, height);
}

// An invalid or reversed range is ignored and the old one stays, because std::clamp needs its
// lower bound not to exceed the upper one. The selected date is left alone even if it now falls
// outside.
void VCalendar::setDateRange(const QDate &first, const QDate &last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    _first = first;
    _last = last;
    _focus = std::clamp(_focus, _first, _last);
    update();
}

void VCalendar::setDisplayFormat(const QString &format)
{
    _format = format;
    // The sections depend on the format, so a half-typed date is dropped.
    _typing = DateTyping(format);
    update();
}

void VCalendar::setSelectedDate(const QDate &date)
{
    // An invalid date clears the selection but leaves the month on view. A date outside the range
    // is stored as given, while the focus goes to the nearest allowed day.
    _selected = date;
    if (date.isValid())
        showDate(date);
    update();
}

void VCalendar::showDate(const QDate &date)
{
    if (date.isValid())
        moveFocus(date);
}

// Opening the list starts its keyboard focus at the shown year and scrolls there. The hover is
// reset because the same spot now means something else.
void VCalendar::setShowsYears(bool years)
{
    _showsYears = years;
    _hover = {};
    if (years) {
        _yearFocus = _focus.year();
        scrollYearsTo(_yearFocus);
    }
    update();
}

// Returns an empty text both for an acceptable date and for an unfinished one, so callers that
// need a whole date must also ask isComplete().
QString VCalendar::typingProblem() const
{
    if (!_typing.isComplete())
        return {};
    const QDate date = _typing.date();
    if (!date.isValid())
        return u"Not a real date"_s;
    if (date < _first)
        return u"Earliest is %1"_s.arg(_first.toString(_format));
    if (date > _last)
        return u"Latest is %1"_s.arg(_last.toString(_format));
    return {};
}

bool VCalendar::canPick(const QDate &date) const
{
    return date.isValid() && date >= _first && date <= _last;
}

// The range is enforced here for all navigation: a step past either end lands on the first or last
// allowed day instead of being refused.
void VCalendar::moveFocus(const QDate &date)
{
    _focus = std::clamp(date, _first, _last);
    update();
}

// Dates outside the range are dropped silently. The signal goes out last, so a receiver already
// sees the new selection and an empty typed line.
void VCalendar::pick(const QDate &date)
{
    if (!canPick(date))
        return;
    _selected = date;
    _focus = date;
    _typing.clear();
    update();
    Q_EMIT datePicked(date);
}

void VCalendar::pickYear(int year)
{
    // The year is clamped first, then moveFocus() clamps the whole date. With a range ending 10
    // March 2025, going from 20 June 2020 to 2025 gives 10 March 2025.
    moveFocus(withYear(_focus, std::clamp(year, _first.year(), _last.year())));
    setShowsYears(false);
}

void VCalendar::typeCharacter(QChar character)
{
    if (!_typing.type(character))
        return;
    const QDate date = _typing.date();
    // An unfinished date is invalid and so cannot be picked. Once the typed date is whole and
    // allowed, the calendar turns to it but does not select it; that waits for Enter or Space.
    if (canPick(date)) {
        moveFocus(date);
        setShowsYears(false);
    }
    update();
}

// ---- geometry

QDate VCalendar::gridStart() const
{
    const QDate first = shownMonth();
    // Counts the cells before the 1st. For a month starting on Wednesday (3) it is 2 when weeks
    // start on Monday (1) and 3 when they start on Sunday (7); adding 7 keeps the remainder from
    // going negative. The lead is at most 6, and 6 + 31 = 37 days fit in the 42 cells.
    const int lead = (first.dayOfWeek() - int(locale().firstDayOfWeek()) + 7) % 7;
    return first.addDays(-lead);
}

QRect VCalendar::gridArea() const
{
    const int top = kPad + kHeaderHeight + kGridGap;
    return QRect(kPad, top, 7 * kCell, kWeekdayHeight + kRows * kCell);
}

QString VCalendar::titleText() const
{
    return locale().standaloneMonthName(_focus.month()) + u' ' + QString::number(_focus.year());
}

// The text is followed by a gap of 4, the chevron of 16 and spare room. The width is capped so
// that a long month name is elided rather than running under both arrows.
QRect VCalendar::titleRect() const
{
    const int text = QFontMetrics(AppTypography::titleMd().withWeight(600).font()).horizontalAdvance(titleText());
    return QRect(kPad, kPad, qMin(text + 16 + 4 + 20, width() - 2 * kPad - 2 * kNavButton), kHeaderHeight);
}

QRect VCalendar::previousRect() const
{
    // The year list has no arrows, and an empty rectangle both hides them and takes them out of
    // hit testing.
    if (_showsYears)
        return {};
    const int y = kPad + (kHeaderHeight - kNavButton) / 2;
    return QRect(width() - kPad - 2 * kNavButton - 4, y, kNavButton, kNavButton);
}

QRect VCalendar::nextRect() const
{
    if (_showsYears)
        return {};
    const int y = kPad + (kHeaderHeight - kNavButton) / 2;
    return QRect(width() - kPad - kNavButton, y, kNavButton, kNavButton);
}

// Empty for days outside the shown month, which is why the cells around it stay blank and cannot
// be clicked.
QRect VCalendar::dayRect(const QDate &date) const
{
    if (_showsYears || !date.isValid() || date.year() != _focus.year() || date.month() != _focus.month())
        return {};
    const int index = int(gridStart().daysTo(date));
    const QRect area = gridArea();
    // With two cells before the 1st, the 14th has index 15, which is column 1 of row 2, both
    // counted from zero.
    return QRect(area.x() + (index % 7) * kCell, area.y() + kWeekdayHeight + (index / 7) * kCell, kCell, kCell);
}

int VCalendar::yearRows() const
{
    // A range from 1990 to 2001 gives 11 / 4 + 1 = 3 rows, and one more year starts a fourth.
    return (_last.year() - _first.year()) / kYearColumns + 1;
}

// Whole rows of years only, so that no year shows cut in half.
QRect VCalendar::yearArea() const
{
    const QRect area = gridArea();
    // Six rows of 44 take 264 of the 268 the day grid covers, so the list sits centred with 2 to
    // spare above and below.
    const int height = kYearRowsShown * kYearRowHeight;
    return QRect(area.x(), area.y() + (area.height() - height) / 2, area.width(), height);
}

int VCalendar::yearScrollLimit() const
{
    // Zero when the rows fit without scrolling. The limit is a multiple of the row height, as are
    // the scroll steps, which keeps rows aligned with the area.
    return qMax(0, yearRows() - kYearRowsShown) * kYearRowHeight;
}

QRect VCalendar::yearRect(int year) const
{
    if (!_showsYears || year < _first.year() || year > _last.year())
        return {};
    const QRect area = yearArea();
    const int index = year - _first.year();
    const int columnWidth = area.width() / kYearColumns;
    const QRect cell(area.x() + (index % kYearColumns) * columnWidth, area.y() + (index / kYearColumns) * kYearRowHeight - _yearScroll,
                     columnWidth, kYearRowHeight);
    // A cell that is not wholly inside the area counts as hidden, so it is neither painted nor
    // clickable. keyPressEvent() uses the same answer to decide when to scroll.
    return area.contains(cell) ? cell : QRect();
}

// Puts the year in the third visible row where the list is long enough: row 10 scrolls by (10 - 2)
// * 44 = 352. Near the ends the clamp wins and the year sits higher or lower.
void VCalendar::scrollYearsTo(int year)
{
    const int row = (year - _first.year()) / kYearColumns;
    _yearScroll = std::clamp((row - (kYearRowsShown - 1) / 2) * kYearRowHeight, 0, yearScrollLimit());
}

// ---- painting

void VCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHeader(p);
    if (_showsYears)
        paintYears(p);
    else
        paintDays(p);
    paintTypedLine(p);
}

void VCalendar::paintHeader(QPainter &p) const
{
    const AppColors c = AppThemeContext::colors();
    const QRect title = titleRect();
    if (_hover.kind == Hit::Kind::title) {
        p.setPen(Qt::NoPen);
        p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.06 : 0.05));
        p.drawRoundedRect(QRectF(title).adjusted(-6, 2, 0, -2), 10, 10);
    }
    p.setFont(AppTypography::titleMd().withWeight(600).font());
    p.setPen(c.textPrimary);
    const QString text = titleText();
    // Leaves out the 24 on the right that titleRect() reserved for the chevron and its gap.
    const QRect textRect = title.adjusted(0, 0, -24, 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    // The chevron follows the text itself, or the end of the text's room when the title is elided.
    const qreal chevronX = textRect.left() + qMin(p.fontMetrics().horizontalAdvance(text), textRect.width()) + 4;
    icons::paint(p, QRectF(chevronX, title.center().y() - 8, 16, 16), _showsYears ? AppIcon::chevronUp : AppIcon::chevronDown,
                 c.textSecondary);

    const auto paintNav = [&](const QRect &r, AppIcon icon, bool enabled, bool hovered) {
        if (r.isEmpty())
            return;
        if (enabled && hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.08 : 0.06));
            p.drawEllipse(QRectF(r));
        }
        const QColor color = enabled ? c.textPrimary : color_math::withOpacity(c.textTertiary, 0.4);
        icons::paint(p, QRectF(r).adjusted(8, 8, -8, -8), icon, color);
    };
    const QDate month = shownMonth();
    // Comparing the 1st of the month with _first works for a range starting mid-month: from 10
    // March, March has nothing before it, while April does. The next arrow is enabled when the 1st
    // of the following month is still allowed.
    paintNav(previousRect(), AppIcon::chevronLeft, month > _first, _hover.kind == Hit::Kind::previous);
    paintNav(nextRect(), AppIcon::chevronRight, month.addMonths(1) <= _last, _hover.kind == Hit::Kind::next);
}

void VCalendar::paintDays(QPainter &p) const
{
    const AppColors c = AppThemeContext::colors();
    const QRect area = gridArea();
    p.setFont(AppTypography::caption().withWeight(600).font());
    p.setPen(c.textTertiary);
    const int firstDay = int(locale().firstDayOfWeek());
    for (int i = 0; i < 7; ++i) {
        // Qt numbers days from Monday = 1 to Sunday = 7. With Sunday first, column 0 gives 6 % 7 +
        // 1 = 7 and column 1 gives 7 % 7 + 1 = 1.
        const int day = (firstDay - 1 + i) % 7 + 1;
        const QRect r(area.x() + i * kCell, area.y(), kCell, kWeekdayHeight);
        p.drawText(r, Qt::AlignCenter, locale().standaloneDayName(day, QLocale::ShortFormat).left(2));
    }

    const QFont regular = AppTypography::bodyMd().font();
    const QFont strong = AppTypography::bodyMd().withWeight(600).font();
    const QDate today = QDate::currentDate();
    const QDate start = gridStart();
    for (int i = 0; i < 7 * kRows; ++i) {
        const QDate date = start.addDays(i);
        const QRect cell = dayRect(date);
        // Cells of the neighbouring months come back empty from dayRect().
        if (cell.isEmpty())
            continue;
        const QRectF dot = QRectF(cell).adjusted((kCell - kDayDot) / 2.0, (kCell - kDayDot) / 2.0, -(kCell - kDayDot) / 2.0,
                                                 -(kCell - kDayDot) / 2.0);
        const bool enabled = canPick(date);
        const bool selected = date == _selected;
        const bool hovered = _hover == Hit{Hit::Kind::day, date};
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawEllipse(dot);
        } else if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.08 : 0.06));
            p.drawEllipse(dot);
        }
        // The focus ring shows only while keys reach the calendar. Around a selected day it is
        // drawn outside the dot in the text colour, since a ring in the dot's own colour would not
        // be seen. Otherwise it is inset by half the pen width to stay within the dot.
        if (date == _focus && hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(selected ? c.textPrimary : c.primary, 1.5));
            // The focus ring takes precedence over the ring that marks today.
            p.drawEllipse(selected ? dot.adjusted(-2, -2, 2, 2) : dot.adjusted(0.75, 0.75, -0.75, -0.75));
        } else if (date == today && !selected) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(color_math::withOpacity(c.primary, 0.6), 1));
            p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        QColor text = c.textPrimary;
        if (selected)
            text = c.textOnPrimary;
        else if (!enabled)
            text = color_math::withOpacity(c.textTertiary, 0.45);
        p.setFont(selected || date == today ? strong : regular);
        p.setPen(text);
        p.drawText(cell, Qt::AlignCenter, QString::number(date.day()));
    }
}

void VCalendar::paintYears(QPainter &p) const
{
    const AppColors c = AppThemeContext::colors();
    // The clip is undone by the restore below; otherwise the typed line, painted afterwards, would
    // be cut away.
    p.save();
    p.setClipRect(yearArea());
    const QFont regular = AppTypography::bodyMd().font();
    const QFont strong = AppTypography::bodyMd().withWeight(600).font();
    for (int year = _first.year(); year <= _last.year(); ++year) {
        const QRect cell = yearRect(year);
        if (cell.isEmpty())
            continue;
        const QRectF pill = QRectF(cell).adjusted(5, 5, -5, -5);
        // The filled pill marks the year on view, while _yearFocus is where the keys are, so the
        // two can be on different years.
        const bool current = year == _focus.year();
        const bool hovered = _hover == Hit{Hit::Kind::year, {}, year};
        if (current) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary);
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        } else if (hovered) {
            p.setPen(Qt::NoPen);
            p.setBrush(color_math::withOpacity(c.textPrimary, c.isDark() ? 0.08 : 0.06));
            p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        }
        if (year == _yearFocus && hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(current ? c.textPrimary : c.primary, 1.5));
            const QRectF ring = current ? pill.adjusted(-2, -2, 2, 2) : pill.adjusted(0.75, 0.75, -0.75, -0.75);
            p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        }
        p.setFont(current ? strong : regular);
        p.setPen(current ? c.textOnPrimary : c.textPrimary);
        p.drawText(cell, Qt::AlignCenter, QString::number(year));
    }
    p.restore();
}

void VCalendar::paintTypedLine(QPainter &p) const
{
    const AppColors c = AppThemeContext::colors();
    const QRect area = gridArea();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get past it.
    const int top = area.bottom() + 1 + kGridGap;
    p.setPen(QPen(c.divider, 1));
    // The half pixel centres the one-pixel line on a pixel row and keeps it sharp under
    // antialiasing.
    p.drawLine(QPointF(kPad, top + 0.5), QPointF(width() - kPad, top + 0.5));
    const QRect line(kPad + 4, top, width() - 2 * kPad - 8, kFootHeight);

    const QString problem = typingProblem();
    const QFont entryFont = AppTypography::bodyMdMedium().font();
    p.setFont(entryFont);
    const QString typed = _typing.typedText();
    const QColor typedColor = problem.isEmpty() ? c.textPrimary : c.error;
    p.setPen(typedColor);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, typed);
    const int typedWidth = p.fontMetrics().horizontalAdvance(typed);
    p.setPen(c.textTertiary);
    // The placeholder starts where the typed text ends, so the two read as one entry.
    p.drawText(line.adjusted(typedWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, _typing.remainingPattern());
    // Measured over the whole pattern, so the note beside it keeps its place while digits replace
    // letters. It has to be taken before the font changes to the caption's.
    const int entryWidth = p.fontMetrics().horizontalAdvance(_typing.pattern());

    QString note = problem;
    if (note.isEmpty())
        note = _typing.isComplete() ? u"Enter to pick"_s : u"Type a date"_s;
    p.setFont(AppTypography::caption().font());
    p.setPen(problem.isEmpty() ? c.textTertiary : c.error);
    const QRect noteRect = line.adjusted(entryWidth + 12, 0, 0, 0);
    p.drawText(noteRect, Qt::AlignRight | Qt::AlignVCenter, p.fontMetrics().elidedText(note, Qt::ElideRight, noteRect.width()));
}

// ---- input

bool VCalendar::handlesKey(const QKeyEvent *event) const
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    return text.size() == 1 && (text[0].isDigit() || text[0].isPunct());
}

bool VCalendar::event(QEvent *event)
{
    // The calendar's keys are its own while it has the focus, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as an ordinary press. Combinations with
        // Ctrl, Alt or Meta stay with the window's shortcuts, but Shift is let through because it
        // turns a month step into a year step.
        if (handlesKey(key) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void VCalendar::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (_showsYears) {
        int year = _yearFocus;
        switch (event->key()) {
        case Qt::Key_Left: year -= 1; break;
        case Qt::Key_Right: year += 1; break;
        case Qt::Key_Up: year -= kYearColumns; break;
        case Qt::Key_Down: year += kYearColumns; break;
        case Qt::Key_Home: year = _first.year(); break;
        case Qt::Key_End: year = _last.year(); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            pickYear(_yearFocus);
            return;
        default:
            // Marks a key the year list has no use for. It goes on to the switch below, so Escape,
            // Backspace and typed digits work in both views.
            year = -1;
        }
        if (year != -1) {
            _yearFocus = std::clamp(year, _first.year(), _last.year());
            // The list scrolls only when the focused year has left the visible rows.
            if (yearRect(_yearFocus).isEmpty())
                scrollYearsTo(_yearFocus);
            update();
            return;
        }
    }
    QDate target;
    switch (event->key()) {
    case Qt::Key_Left: target = _focus.addDays(-1); break;
    case Qt::Key_Right: target = _focus.addDays(1); break;
    case Qt::Key_Up: target = _focus.addDays(-7); break;
    case Qt::Key_Down: target = _focus.addDays(7); break;
    case Qt::Key_PageUp: target = shift ? _focus.addYears(-1) : _focus.addMonths(-1); break;
    case Qt::Key_PageDown: target = shift ? _focus.addYears(1) : _focus.addMonths(1); break;
    // Home and End go to the ends of the shown month, and moveFocus() then holds them to the
    // range.
    case Qt::Key_Home: target = shownMonth(); break;
    case Qt::Key_End: target = shownMonth().addMonths(1).addDays(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A date being typed is picked once it is whole and allowed; until then Enter waits.
        if (_typing.isEmpty())
            pick(_focus);
        else if (typingProblem().isEmpty() && _typing.isComplete())
            pick(_typing.date());
        return;
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
    case Qt::Key_Backspace:
        _typing.backspace();
        update();
        return;
    default:
        if (const QString text = event->text(); text.size() == 1 && (text[0].isDigit() || text[0].isPunct())) {
            typeCharacter(text[0]);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Only the navigation keys get here, the others having returned. Moving by keys abandons a
    // half-typed date; otherwise Enter would go on acting on the typed text instead of the focused
    // day.
    _typing.clear();
    setShowsYears(false);
    moveFocus(target);
}

// Says what lies under a point, using the painted rectangles. The title and arrows are tested
// first because they lie outside the grid area.
VCalendar::Hit VCalendar::hitAt(const QPoint &pos) const
{
    if (titleRect().contains(pos))
        return {Hit::Kind::title};
    if (previousRect().contains(pos))
        return {Hit::Kind::previous};
    if (nextRect().contains(pos))
        return {Hit::Kind::next};
    if (!gridArea().contains(pos))
        return {};
    if (_showsYears) {
        for (int year = _first.year(); year <= _last.year(); ++year) {
            if (yearRect(year).contains(pos))
                return {Hit::Kind::year, {}, year};
        }
        return {};
    }
    const QDate start = gridStart();
    for (int i = 0; i < 7 * kRows; ++i) {
        const QDate date = start.addDays(i);
        // A day outside the range counts as nothing, so it gets no hover, no hand cursor and no
        // click.
        if (dayRect(date).contains(pos))
            return canPick(date) ? Hit{Hit::Kind::day, date} : Hit{};
    }
    return {};
}

void VCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    // The pointer moves far more often than its target changes, so a repaint is requested only for
    // a new target.
    if (hit == _hover)
        return;
    _hover = hit;
    setCursor(hit.kind == Hit::Kind::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void VCalendar::leaveEvent(QEvent *)
{
    _hover = {};
    update();
}

void VCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The target is worked out again from the release position, since the view may have changed
    // under a still pointer and left _hover out of date.
    const Hit hit = hitAt(event->position().toPoint());
    switch (hit.kind) {
    case Hit::Kind::title: setShowsYears(!_showsYears); break;
    // addMonths() shortens the day when the month is shorter: 31 March goes back to the last day
    // of February.
    case Hit::Kind::previous: moveFocus(_focus.addMonths(-1)); break;
    case Hit::Kind::next: moveFocus(_focus.addMonths(1)); break;
    case Hit::Kind::day: pick(hit.date); break;
    case Hit::Kind::year: pickYear(hit.year); break;
    case Hit::Kind::none: break;
    }
}

void VCalendar::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0)
        return;
    if (_showsYears) {
        // A row of years a notch.
        _yearScroll = std::clamp(_yearScroll + (steps > 0 ? -kYearRowHeight : kYearRowHeight), 0, yearScrollLimit());
        update();
    } else {
        // Turning the wheel away from the user goes back in time. Only the sign counts, so one
        // event moves one month however large its delta.
        moveFocus(_focus.addMonths(steps > 0 ? -1 : 1));
    }
    // Keeps a scrolling parent from moving along with the calendar.
    event->accept();
}

void VCalendar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focus ring depends on hasFocus(), so it has to be redrawn here and when the focus
    // leaves.
    update();
}

void VCalendar::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- VCalendarPopup

VCalendarPopup::VCalendarPopup(QWidget *anchor) : QWidget(anchor->window()), _anchor(anchor)
{
    setObjectName(u"vCalendarPopup"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    _calendar = new VCalendar(this);
    _calendar->move(kCalendarShadow, kCalendarShadow);
    // The popup is larger than the calendar by the shadow's room on each side; place() and
    // paintEvent() take that margin off again.
    resize(_calendar->sizeHint() + QSize(2 * kCalendarShadow, 2 * kCalendarShadow));
    connect(_calendar, &VCalendar::datePicked, this, [this](const QDate &date) {
        // The date is passed on before the popup starts to close.
        Q_EMIT datePicked(date);
        dismiss();
    });
    connect(_calendar, &VCalendar::cancelled, this, &VCalendarPopup::dismiss);
    connect(&AppTheme::instance(), &AppTheme::applied, this, qOverload<>(&QWidget::update));
    connect(anchor, &QObject::destroyed, this, &VCalendarPopup::dismiss);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The new focus widget is null when the application itself loses the focus, and the popup
        // stays open then. Focus inside the anchor does not close it either.
        if (now && !isInside(now, this) && !isInside(now, _anchor))
            dismiss();
    });
    // A child hidden explicitly is not shown along with its parent, so the popup waits for open().
    hide();
}

VCalendarPopup::~VCalendarPopup()
{
    // dismiss() removes the filter too; this covers a popup destroyed along with its window while
    // still open. Removing it twice does no harm.
    qApp->removeEventFilter(this);
}

void VCalendarPopup::open()
{
    // Watching the whole application is what lets the popup notice presses outside it and
    // movements of the anchor's ancestors.
    qApp->installEventFilter(this);
    place();
    show();
    raise();
    _calendar->setFocus(Qt::PopupFocusReason);
}

// A widget counts as inside itself, and null on either side gives false.
bool VCalendarPopup::isInside(const QWidget *widget, const QWidget *container) const
{
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

void VCalendarPopup::place()
{
    QWidget *window = parentWidget();
    if (!_anchor || !window || !_anchor->isVisible()) {
        dismiss();
        return;
    }
    const QPoint at = _anchor->mapTo(window, QPoint(0, 0));
    // The shadow margin is subtracted so that the card, not the widget's edge, lines up with the
    // anchor.
    int x = at.x() - kCalendarShadow;
    // Below the anchor when it fits, else above, else as low as the window allows.
    int y = at.y() + _anchor->height() + kAnchorGap - kCalendarShadow;
    if (y + height() - kCalendarShadow > window->height() - kWindowMargin) {
        // With a popup height of 406 and an anchor at 500, this gives 500 - 6 - 406 + 16 = 104.
        // The card then ends at 104 + 390 = 494, which is 6 above the anchor.
        const int above = at.y() - kAnchorGap - height() + kCalendarShadow;
        y = above + kCalendarShadow >= kWindowMargin ? above : window->height() - kWindowMargin - height() + kCalendarShadow;
    }
    // The lower bound is applied last, so in a window too small for the card its left and top
    // edges stay in view.
    x = qMax(kWindowMargin - kCalendarShadow, qMin(x, window->width() - kWindowMargin - width() + kCalendarShadow));
    y = qMax(kWindowMargin - kCalendarShadow, y);
    move(x, y);
    raise();
}

void VCalendarPopup::placeLater()
{
    // One move of the window's layout can bring many events, and the flag folds them into a single
    // placement. Queuing it lets the layout settle before the anchor's position is read.
    if (_placing || _closing)
        return;
    _placing = true;
    QMetaObject::invokeMethod(this, [this] {
        _placing = false;
        // The popup may have been dismissed while the call was waiting.
        if (!_closing)
            place();
    }, Qt::QueuedConnection);
}

void VCalendarPopup::dismiss()
{
    // Several paths lead here, and handing over the focus or hiding can set off others, so only
    // the first call does anything.
    if (_closing)
        return;
    _closing = true;
    qApp->removeEventFilter(this);
    // The focus goes back before the popup hides, so that it never passes through other fields.
    if (_anchor && isInside(QApplication::focusWidget(), this))
        _anchor->setFocus(Qt::PopupFocusReason);
    hide();
    // The call often comes from a signal of the child calendar or from the event filter, so
    // deletion has to wait until those have returned.
    deleteLater();
}

bool VCalendarPopup::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // The second press of a double click arrives as its own event type, so both are needed.
    case QEvent::MouseButtonDblClick: {
        // The anchor's own press is left to the anchor, which opens and closes the popup.
        const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
        // The event may belong to any widget, so its global position is mapped into the popup and
        // the anchor. The shadow margin counts as part of the popup.
        const bool onPopup = rect().contains(mapFromGlobal(global).toPoint());
        const bool onAnchor = _anchor && _anchor->rect().contains(_anchor->mapFromGlobal(global).toPoint());
        if (!onPopup && !onAnchor)
            dismiss();
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // Matches the anchor itself and the widgets containing it, since any of them can shift or
        // hide it. If the anchor is no longer visible, place() dismisses the popup.
        if (watched->isWidgetType() && watched != this && isInside(_anchor, static_cast<QWidget *>(watched)))
            placeLater();
        break;
    default:
        break;
    }
    // Nothing is consumed, so a press outside closes the popup and still acts on what was pressed.
    return QWidget::eventFilter(watched, event);
}

// Tab pressed in the calendar gets here because QWidget passes the request up to its parent.
bool VCalendarPopup::focusNextPrevChild(bool next)
{
    // Tab leaves the popup for the field after (or before) the anchor.
    if (_closing)
        return true;
    QPointer<QWidget> anchor = _anchor;
    dismiss();
    // dismiss() has just returned the focus to the anchor, so a Tab sent there moves on in the
    // window's own order. Without focus in the anchor, no key is sent.
    if (QWidget *focus = QApplication::focusWidget(); focus && anchor && isInside(focus, anchor)) {
        QKeyEvent tab(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
        QCoreApplication::sendEvent(focus, &tab);
    }
    // Reports the move as done, so Qt does not look for another widget itself.
    return true;
}

void VCalendarPopup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors c = AppThemeContext::colors();
    // This is the calendar's own rectangle: it starts at the shadow offset and has the size hint's
    // size. The shadow is painted in the margin around it.
    const QRectF card = QRectF(rect()).adjusted(kCalendarShadow, kCalendarShadow, -kCalendarShadow, -kCalendarShadow);
    shadow_painter::paintCard(p, card, kCardRadius, AppElevation::level3(c.brightness), c.card, c.cardBorder);
}
