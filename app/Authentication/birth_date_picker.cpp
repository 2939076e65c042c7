/*
 * Turns clicks and keys on a read-only field into a calendar popup and writes the picked date back
 * as text. Events of the field and of its inner edit come through one event filter, which calls
 * toggle() for the mouse and open() for keys. The field's text is the only store of the date:
 * open() parses it each time.
 */
#include "Authentication/birth_date_picker.h"

#include "Authentication/auth_controls.h"
#include "Authentication/auth_rules.h"
#include "UI/Inputs/v_calendar.h"

#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>

BirthDatePicker::BirthDatePicker(PremiumField *field, QString pickerName)
    : QObject(field), _field(field), _pickerName(std::move(pickerName))
{
    field->edit()->setReadOnly(true);
    field->setFocusProxy(field->edit());
    field->setCursor(Qt::PointingHandCursor);
    field->installEventFilter(this);
    field->edit()->installEventFilter(this);
}

void BirthDatePicker::toggle()
{
    // A second click on the field closes the open calendar.
    if (_popup && _popup->isVisible()) {
        _popup->dismiss();
        // Forgotten at once, so the next open() builds a new popup from the field's current text.
        _popup = nullptr;
        return;
    }
    open();
}

VCalendar *BirthDatePicker::open()
{
    if (_popup && _popup->isVisible())
        return _popup->calendar();
    auto *popup = new VCalendarPopup(_field);
    popup->setObjectName(_pickerName);
    _popup = popup;
    VCalendar *calendar = popup->calendar();
    // Read once, so that the allowed range and the initial date agree even around midnight.
    const QDate today = QDate::currentDate();
    calendar->setDisplayFormat(auth_rules::birthDateFormat);
    calendar->setDateRange(auth_rules::firstSelectableBirthDate(), auth_rules::lastSelectableBirthDate(today));
    if (const QDate chosen = auth_rules::parseBirthDate(_field->text()); chosen.isValid())
        calendar->setSelectedDate(chosen);
    else
        calendar->showDate(auth_rules::initialPickerDate(today));
    // The field is the connection's context, so the link ends with the field, and the lambda needs
    // nothing from the picker.
    connect(popup, &VCalendarPopup::datePicked, _field,
            [field = _field](const QDate &date) { field->setText(auth_rules::formatBirthDate(date)); });
    popup->open();
    return calendar;
}

bool BirthDatePicker::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Consumed, so one click toggles once although both the field and its edit are watched.
        toggle();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Down || key->key() == Qt::Key_F4) {
        open();
        return true;
    }
    if (const QString text = key->text(); text.size() == 1 && text[0].isDigit()) {
        // May live on the stack because sendEvent delivers before it returns.
        QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers(), text);
        QCoreApplication::sendEvent(open(), &forwarded);
        return true;
    }
    // Other keys, Tab among them, go on to the edit.
    return false;
}
