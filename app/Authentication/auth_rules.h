#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The pure rules of the sign-in and sign-up forms: the regional minimum age, the texts shown
// for identity error codes, and the phone-number facts the phone field reports.
namespace auth_rules {

struct MinimumAge {
    int years = 13;
    QString regulation = {};
};

// The dial code with every "+" removed and trimmed is one of the European set (16 years).
bool isEuropeanDialCode(const QString &dialCode);
MinimumAge minimumAgeFor(const QString &dialCode);
// Whole years between the birth date and today.
int ageOn(int birthYear, int birthMonth, int birthDay, const QDate &today);
// The error text when the "DD/MM/YYYY" text names a person under the minimum; none when the
// rule passes or the text does not give three whole numbers.
std::optional<QString> ageRuleError(const QString &dobText, const QString &dialCode, const QDate &today);

// "05/03/1998" for 5 March 1998, and back; an invalid date for any other text.
inline const QString birthDateFormat = QStringLiteral("dd/MM/yyyy");
inline const QString birthDateMissingText = QStringLiteral("Please select your date of birth.");
QString formatBirthDate(const QDate &date);
QDate parseBirthDate(const QString &text);
// The date picker's bounds, and the day it opens on when none is chosen: 25 years ago.
QDate firstSelectableBirthDate();
QDate lastSelectableBirthDate(const QDate &today);
QDate initialPickerDate(const QDate &today);

// The sign-in form's text for an identity error code.
QString loginErrorText(const QString &code);
inline const QString loginUnexpectedText =
    QStringLiteral("Login failed. Please check your connection and try again.");
// The sign-up form's text for an identity error code and its message.
QString signUpErrorText(const QString &code, const QString &message);
inline const QString signUpUnexpectedText =
    QStringLiteral("Sign up failed. Please check your connection and try again.");

// One country of the phone field's selector.
struct PhoneCountry {
    QString region = {};    // "IN"
    QString name = {};      // "India"
    QString dialCode = {};  // "+91"
};
// Every country the phone library knows, by English name.
const QList<PhoneCountry> &phoneCountries();
std::optional<PhoneCountry> phoneCountry(const QString &region);
// Whether the national number's length fits the country (advice only).
bool isPossibleNationalNumber(const QString &region, const QString &nationalNumber);

} // namespace auth_rules
