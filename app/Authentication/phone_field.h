#pragma once

#include <QWidget>

class QComboBox;
class QEvent;
class QFrame;
class QLabel;
class QLineEdit;

// An international phone-number field: a searchable country selector (starting on India)
// and the number. Checks the length for the country as the user types (advice only: the
// message "Invalid Mobile Number" under the field, or only a red border where the screen wants
// no text) and reports the dial code with its "+" and the national number on every change.
class PhoneField final : public QWidget {
    Q_OBJECT
public:
    explicit PhoneField(QWidget *parent = nullptr);

    QString region() const;
    QString dialCode() const;
    QString text() const;
    void setRegion(const QString &region);
    void setPlaceholderText(const QString &text);
    // A number that does not fit the country marks only the border, without the message.
    void setInvalidBorderOnly(bool borderOnly);
    QLineEdit *numberEdit() const { return _number; }
    // Whether the number typed does not fit the chosen country.
    bool isInvalid() const { return _isInvalid; }
    bool showsInvalidMessage() const;

Q_SIGNALS:
    void numberChanged(const QString &dialCode, const QString &nationalNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();
    void fitCountry();
    void showInvalid();
    QFrame *_box = nullptr;
    QComboBox *_country = nullptr;
    QLineEdit *_number = nullptr;
    QLabel *_invalid = nullptr;
    bool _isInvalid = false;
    bool _borderOnly = false;
};
