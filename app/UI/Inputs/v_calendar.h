#pragma once

#include "UI/Inputs/date_typing.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

// A month of days in the theme's look, painted without a background so that it sits in any
// card: the month and year over the grid (the title opens a grid of years), chevrons for the
// previous and next month, weekday initials, then the days; a line at the foot shows a date
// being typed. Keys: the arrows move the day (a week up and down), Page Up/Down the month,
// with Shift the year, Home/End the month's ends; Enter or Space picks, Escape cancels; digits
// type a date in the display format's order.
class VCalendar final : public QWidget {
    Q_OBJECT
public:
    explicit VCalendar(QWidget *parent = nullptr);

    // The days that can be picked; the others show faded.
    void setDateRange(const QDate &first, const QDate &last);
    QDate firstDate() const { return _first; }
    QDate lastDate() const { return _last; }
    // The order typed digits fill (and the text of the typed line).
    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return _format; }

    // The chosen day (marked, and where the calendar opens); an invalid date chooses none.
    void setSelectedDate(const QDate &date);
    QDate selectedDate() const { return _selected; }
    // Moves the keyboard focus to the day (within the range) and shows its month.
    void showDate(const QDate &date);
    QDate focusedDate() const { return _focus; }
    QDate shownMonth() const { return QDate(_focus.year(), _focus.month(), 1); }

    bool showsYears() const { return _showsYears; }
    void setShowsYears(bool years);
    QString typedText() const { return _typing.typedText(); }
    // A short line under a typed date that cannot be picked; empty otherwise.
    QString typingProblem() const;

    // Where things are drawn, for a pointer (empty when not shown now).
    QRect dayRect(const QDate &date) const;
    QRect yearRect(int year) const;
    QRect titleRect() const;
    QRect previousRect() const;
    QRect nextRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // A day was clicked, or Enter or Space pressed on it; it is now the selected date.
    void datePicked(const QDate &date);
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // What lies under a point: a header control, a day or a year.
    struct Hit {
        enum class Kind { none, title, previous, next, day, year } kind = Kind::none;
        QDate date = {};
        int year = 0;
        bool operator==(const Hit &) const = default;
    };
    Hit hitAt(const QPoint &pos) const;
    bool handlesKey(const QKeyEvent *event) const;
    void moveFocus(const QDate &date);
    void pick(const QDate &date);
    void pickYear(int year);
    void typeCharacter(QChar character);
    bool canPick(const QDate &date) const;
    QString titleText() const;   // "March 1992"
    QDate gridStart() const;
    QRect gridArea() const;
    int yearRows() const;
    QRect yearArea() const;
    int yearScrollLimit() const;
    void scrollYearsTo(int year);
    void paintHeader(QPainter &p) const;
    void paintDays(QPainter &p) const;
    void paintYears(QPainter &p) const;
    void paintTypedLine(QPainter &p) const;

    QDate _first = QDate(1900, 1, 1);
    QDate _last = QDate(2100, 12, 31);
    QString _format = QStringLiteral("dd/MM/yyyy");
    QDate _selected;
    QDate _focus = QDate::currentDate();
    DateTyping _typing;
    bool _showsYears = false;
    int _yearFocus = 0;
    int _yearScroll = 0;
    Hit _hover;
};

// A calendar floating in the window of an anchor widget: a child of that window (no window of
// its own), in a shadowed card below the anchor where there is room, else above it, following
// the anchor as the window resizes. It closes on a pick, Escape, a press elsewhere or when the
// keyboard focus leaves it, giving the focus back to the anchor; then it deletes itself.
class VCalendarPopup final : public QWidget {
    Q_OBJECT
public:
    explicit VCalendarPopup(QWidget *anchor);
    ~VCalendarPopup() override;

    VCalendar *calendar() const { return _calendar; }
    QWidget *anchor() const { return _anchor; }
    // Shows the popup beside its anchor with the keyboard focus on the calendar.
    void open();
    // Closes it without a pick.
    void dismiss();

Q_SIGNALS:
    void datePicked(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void placeLater();
    bool isInside(const QWidget *widget, const QWidget *container) const;
    VCalendar *_calendar = nullptr;
    QPointer<QWidget> _anchor;
    bool _placing = false;
    bool _closing = false;
};
