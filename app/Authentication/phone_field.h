#pragma once

#include <QWidget>

class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;

// An international phone-number field: a searchable country selector (starting on India)
// and the number. Checks the length for the country as the user types (advice only) and
// reports the dial code with its "+" and the national number on every change.
class PhoneField final : public QWidget {
    Q_OBJECT
public:
    explicit PhoneField(QWidget *parent = nullptr);

    QString region() const;
    QString dialCode() const;
    QString text() const;
    void setRegion(const QString &region);
    QLineEdit *numberEdit() const { return _number; }
    bool showsInvalid() const;

Q_SIGNALS:
    void numberChanged(const QString &dialCode, const QString &nationalNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();
    void fitCountry();
    QComboBox *_country = nullptr;
    QLineEdit *_number = nullptr;
    QLabel *_invalid = nullptr;
};
