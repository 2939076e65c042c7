#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class PremiumField;
class VCalendar;
class VCalendarPopup;

// A read-only date-of-birth field's way to the themed calendar: a click anywhere on the field
// opens or closes it; Space, Down or F4 open it; the first digit of a date typed into the field
// opens it and lands in the calendar, which takes the rest. The picked date fills the field in
// the birth-date format, within the dates the age rule allows.
class BirthDatePicker final : public QObject {
public:
    // Child of the field; the calendar it opens is named pickerName.
    BirthDatePicker(PremiumField *field, QString pickerName);

    void toggle();
    // The open calendar, opened first if it is not.
    VCalendar *open();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PremiumField *_field;
    QString _pickerName;
    QPointer<VCalendarPopup> _popup;   // a child of the window while open
};
