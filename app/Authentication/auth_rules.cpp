/*
 * Decides age limits, birth date handling, error texts and phone country data for the sign-in and
 * sign-up forms. The dial code picks the minimum age, which is then checked against the typed
 * birth date; today's date is passed in, so these functions read no clock. Phone facts come from a
 * separately loaded module, and when it raises an AppError the functions log it and fall back to
 * an empty country list or a "possible" number.
 */
#include "Authentication/auth_rules.h"

#include "Platform/app_module.h"
#include "Platform/phone_numbers_module.h"
#include "Utils/app_error.h"
#include "engine/log.h"

#include <QDebug>
#include <QLocale>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace auth_rules {

namespace {

// The European Union, the rest of the European Economic Area, the United Kingdom and Switzerland.
const QStringList europeanDialCodes = {
    u"43"_s, u"32"_s, u"359"_s, u"385"_s, u"357"_s, u"420"_s, u"45"_s, u"372"_s,
    u"358"_s, u"33"_s, u"49"_s, u"30"_s, u"36"_s, u"354"_s, u"353"_s, u"39"_s,
    u"371"_s, u"423"_s, u"370"_s, u"352"_s, u"356"_s, u"31"_s, u"47"_s, u"48"_s,
    u"351"_s, u"40"_s, u"421"_s, u"386"_s, u"34"_s, u"46"_s, u"41"_s, u"44"_s,
};

} // namespace

// Compares the whole code, so "+44" matches through "44" while "+4" does not.
bool isEuropeanDialCode(const QString &dialCode)
{
    QString bare = dialCode;
    bare.remove(u'+');
    return europeanDialCodes.contains(bare.trimmed());
}

// An empty or unknown dial code falls through to 13 years.
MinimumAge minimumAgeFor(const QString &dialCode)
{
    if (isEuropeanDialCode(dialCode))
        return {16, u"the European Union (GDPR)"_s};
    return {13, u"COPPA regulations"_s};
}

// Someone born on 15 June 2010 gets 16 from the years alone on 14 June 2026, then loses one
// because the birthday is a day away. A 29 February birthday counts from 1 March in a common year.
int ageOn(int birthYear, int birthMonth, int birthDay, const QDate &today)
{
    int age = today.year() - birthYear;
    if (today.month() < birthMonth || (today.month() == birthMonth && today.day() < birthDay))
        --age;
    return age;
}

// No error does not mean a valid date: unreadable text gives none as well, and the calendar is not
// checked. On 1 May 2026, "10/05/2012" is age 13, which fails with "+44" (16) but passes with "+1"
// (13).
std::optional<QString> ageRuleError(const QString &dobText, const QString &dialCode, const QDate &today)
{
    const QStringList parts = dobText.trimmed().split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const auto minimum = minimumAgeFor(dialCode);
    if (ageOn(numbers[2], numbers[1], numbers[0], today) >= minimum.years)
        return std::nullopt;
    return u"You must be at least %1 years old (%2) to create an account."_s.arg(minimum.years).arg(minimum.regulation);
}

QString formatBirthDate(const QDate &date)
{
    return date.toString(birthDateFormat);
}

QDate parseBirthDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), birthDateFormat);
}

QDate firstSelectableBirthDate() { return QDate(1940, 1, 1); }
// Uses the lower of the two minimums, so a European aged 13 to 15 can still be picked here and is
// caught by ageRuleError.
QDate lastSelectableBirthDate(const QDate &today) { return today.addYears(-13); }

QDate initialPickerDate(const QDate &today)
{
    // std::clamp needs the lower bound not to exceed the upper, which holds for any today from
    // 1953 on. It returns a reference to one of these temporaries, so the result must be copied
    // out within this statement, as the return by value does.
    return std::clamp(today.addYears(-25), firstSelectableBirthDate(), lastSelectableBirthDate(today));
}

QString loginErrorText(const QString &code)
{
    // The three codes share one text, so the form does not tell whether the e-mail or the password
    // was wrong.
    if (code == u"user-not-found"_s || code == u"wrong-password"_s || code == u"invalid-credential"_s)
        return u"Invalid email or password."_s;
    if (code == u"invalid-email"_s)
        return u"Please enter a valid email address."_s;
    if (code == u"user-disabled"_s)
        return u"This account has been disabled."_s;
    if (code == u"too-many-requests"_s)
        return u"Too many failed attempts. Please try again later."_s;
    if (code == u"network-request-failed"_s)
        return u"Network connection error. Please check your internet connection."_s;
    return u"Login failed. ("_s + code + u")"_s;
}

QString signUpErrorText(const QString &code, const QString &message)
{
    if (code == u"email-already-in-use"_s)
        return u"An account already exists with this email. Please log in."_s;
    if (code == u"weak-password"_s)
        return u"The password is too weak. Please use at least 8 characters."_s;
    if (code == u"invalid-email"_s)
        return u"Please enter a valid email address."_s;
    if (code == u"network-request-failed"_s)
        return u"Network connection error. Please check your internet connection."_s;
    if (code == u"operation-not-allowed"_s)
        return u"Email/password registration is currently disabled."_s;
    // An unlisted code shows the service's own message, whereas loginErrorText shows the code.
    return message.isEmpty() ? u"Sign up failed. Please try again."_s : message;
}

const QList<PhoneCountry> &phoneCountries()
{
    // Built on the first call and kept until exit, so references to it stay valid; an empty list
    // after a failed load is kept too.
    static const QList<PhoneCountry> countries = [] {
        QList<phone_numbers_module::Region> regions;
        try {
            app_module::function<phone_numbers_module::Regions>(phone_numbers_module::name,
                                                                phone_numbers_module::regionsSymbol)(regions);
        } catch (const AppError &error) {
            // The field then offers no countries; signing up without a phone number still works.
            qCWarning(lcSession).noquote() << "Phone countries unavailable:" << error.message();
        }
        QList<PhoneCountry> list;
        for (const auto &region : regions) {
            const auto territory = QLocale::codeToTerritory(region.code);
            // A region Qt has no territory for is listed under its bare code.
            QString name = territory == QLocale::AnyTerritory ? region.code : QLocale::territoryToString(territory);
            list.append({region.code, name, u"+"_s + QString::number(region.callingCode)});
        }
        std::sort(list.begin(), list.end(), [](const PhoneCountry &a, const PhoneCountry &b) {
            return a.name.localeAwareCompare(b.name) < 0;
        });
        return list;
    }();
    return countries;
}

std::optional<PhoneCountry> phoneCountry(const QString &region)
{
    for (const auto &country : phoneCountries()) {
        // Looks up by region because dial codes are not unique: the United States and Canada share
        // "+1".
        if (country.region == region)
            return country;
    }
    return std::nullopt;
}

bool isPossibleNationalNumber(const QString &region, const QString &nationalNumber)
{
    try {
        return app_module::function<phone_numbers_module::IsPossibleMobile>(
            phone_numbers_module::name, phone_numbers_module::isPossibleMobileSymbol)(region, nationalNumber);
    } catch (const AppError &error) {
        // Advice only: without the module the number is not judged.
        qCWarning(lcSession).noquote() << "Phone number not judged:" << error.message();
        return true;
    }
}

} // namespace auth_rules
