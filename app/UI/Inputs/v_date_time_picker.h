#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimeEdit;
class VCalendar;

// How a date-and-time picker opens (VDateTimePicker::Options). Times are local.
struct VDateTimePickerOptions {
    // Empty: "Pick a date and time", or "Pick a time" for the time alone.
    QString title{};
    // The time of day alone: no calendar; the day stays initialDate (invalid: today).
    bool timeOnly = false;
    QDate initialDate{};                  // invalid: tomorrow
    QTime initialTime = QTime(9, 0);
    QDate firstDate{};                    // invalid: no first day
    QDate lastDate{};                     // invalid: no last day
    // Moments before this one are refused.
    std::optional<QDateTime> minimum = std::nullopt;
    // Moments that have passed are refused, judged again whenever the choice is checked.
    bool refusePast = false;
    QString confirmLabel = QStringLiteral("Set time");
};

// The app's date-and-time picker: a VCalendar for the day and a time-of-day field under it,
// the choice written out in full, and a confirm button that stays off while the choice lies
// before the earliest allowed moment (a line says why). Keys: the calendar's own, Enter on a
// day moves on to the time, Enter in the time confirms, Escape cancels, Tab walks the controls.
// With timeOnly the calendar stays out and the time field takes the keyboard.
//
//     const auto when = co_await VDateTimePicker::pick(this, {.title = u"Reschedule"_s, .refusePast = true});
class VDateTimePicker final : public QWidget {
    Q_OBJECT
public:
    using Options = VDateTimePickerOptions;

    explicit VDateTimePicker(Options options = Options(), QWidget *parent = nullptr);

    // Opens a picker in a bottom sheet over the context's window; the chosen local time, or
    // none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<QDateTime>> pick(QWidget *context, Options options = Options());

    VCalendar *calendar() const { return _calendar; }
    QTimeEdit *timeEdit() const { return _time; }
    QString title() const { return _options.title; }
    QPushButton *confirmButton() const { return _confirm; }
    QPushButton *cancelButton() const { return _cancel; }

    void setDate(const QDate &date);
    void setTime(const QTime &time);
    // The chosen day at the chosen time of day, local.
    QDateTime chosen() const;
    // The earliest moment allowed now; invalid when anything goes.
    QDateTime earliest() const;
    bool isAcceptable() const;
    // Why the choice cannot be taken; empty when it can.
    QString problem() const;

    // Takes the choice when it is acceptable (accepted), else shows why.
    void accept();
    void cancel();

    // The picker's notion of now; tests fix it. An empty function restores the clock.
    static void setClockForTesting(std::function<QDateTime()> clock);

Q_SIGNALS:
    void accepted(const QDateTime &when);
    void cancelled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    Options _options;
    VCalendar *_calendar = nullptr;
    QTimeEdit *_time = nullptr;
    QLabel *_summary = nullptr;
    QLabel *_problem = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_confirm = nullptr;
};
