/*
 * Checks the sign-up and login rules as plain functions: the age limit by dial code, the birth
 * date text and picker bounds, the error texts for login and sign-up codes, and the phone
 * countries. The date rules take today as an argument, so the tests pass a fixed day and give the
 * same result whenever they run. Most tests are tables whose rows name the input in the failure
 * output.
 */
#include "Authentication/auth_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The expected ages below are worked out from this day, so moving it means working out the birth
// dates again.
const QDate kToday(2026, 12, 15);

// The limit is 16 for European dial codes and 13 for the rest, and the birthday itself already
// counts. Someone born on 16/12/2010 is still 15 on this day: refused with +44, accepted with +1.
TEST(AuthAgeRule, Table)
{
    struct Case { const char *name; QString dob; QString dialCode; std::optional<QString> error; };
    const QString sixteen = u"You must be at least 16 years old (the European Union (GDPR)) to create an account."_s;
    const QString thirteen = u"You must be at least 13 years old (COPPA regulations) to create an account."_s;
    // A birth date of 01/06/2012 gives age 14, between the two limits, so in those rows the dial
    // code alone decides. Text that can't be read as a date gives no error here, even with +44, so
    // the age rule doesn't report a malformed date.
    const Case cases[] = {
        {"16 tomorrow in the UK", u"16/12/2010"_s, u"+44"_s, sixteen},
        {"16 tomorrow in the US", u"16/12/2010"_s, u"+1"_s, std::nullopt},
        {"16 today in Germany", u"15/12/2010"_s, u"+49"_s, std::nullopt},
        {"13 today, no dial code", u"15/12/2013"_s, u""_s, std::nullopt},
        {"13 tomorrow, no dial code", u"16/12/2013"_s, u""_s, thirteen},
        {"birth month later this year", u"01/01/2014"_s, u"+91"_s, thirteen},
        {"dial code without plus", u"01/06/2012"_s, u"33"_s, sixteen},
        {"dial code with spaces and plus", u"01/06/2012"_s, u" +353 "_s, sixteen},
        {"not three parts", u"2012-06-01"_s, u"+44"_s, std::nullopt},
        {"not whole numbers", u"aa/06/2012"_s, u"+44"_s, std::nullopt},
        {"Switzerland", u"01/06/2012"_s, u"+41"_s, sixteen},
        {"Turkey is not in the set", u"01/06/2012"_s, u"+90"_s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(auth_rules::ageRuleError(c.dob, c.dialCode, kToday), c.error) << c.name;
}

TEST(AuthAgeRule, EuropeanSetHasThirtyTwoCodes)
{
    int european = 0;
    // Tries each code from 1 to 999 without a plus. The total catches a code added or lost, but
    // doesn't say which one.
    for (int code = 1; code < 1000; ++code)
        european += auth_rules::isEuropeanDialCode(QString::number(code)) ? 1 : 0;
    EXPECT_EQ(european, 32);
}

TEST(AuthAgeRule, DatePickerBoundsAndFormat)
{
    // Day first, with zeros in front: the same form that parseBirthDate reads back.
    EXPECT_EQ(auth_rules::formatBirthDate(QDate(1998, 3, 5)), u"05/03/1998"_s);
    // Exactly 13 years before the fixed day, the youngest age that any dial code lets through.
    EXPECT_EQ(auth_rules::lastSelectableBirthDate(kToday), QDate(2013, 12, 15));
    // The last selectable date passes the 13-year rule.
    EXPECT_FALSE(auth_rules::ageRuleError(auth_rules::formatBirthDate(auth_rules::lastSelectableBirthDate(kToday)), u"+1"_s, kToday));
}

TEST(AuthAgeRule, BirthDateTextAndThePickersFirstDay)
{
    EXPECT_EQ(auth_rules::parseBirthDate(u" 14/03/1992 "_s), QDate(1992, 3, 14));
    // Wrong separators, a day that doesn't exist and a year-first order all give an invalid date,
    // not a corrected one.
    for (const QString &text : {u""_s, u"14-03-1992"_s, u"31/02/1992"_s, u"1992/03/14"_s})
        EXPECT_FALSE(auth_rules::parseBirthDate(text).isValid()) << text.toStdString();
    // 25 years back, kept inside the bounds when the calendar of today would leave them.
    EXPECT_EQ(auth_rules::initialPickerDate(kToday), QDate(2001, 12, 15));
    // Going 25 years back from 1960 gives 1 June 1935, which is before the first day on offer, so
    // the picker starts at that first day.
    EXPECT_EQ(auth_rules::initialPickerDate(QDate(1960, 6, 1)), auth_rules::firstSelectableBirthDate());
}

// An unknown user and a wrong password share one text, so the message doesn't reveal whether an
// account exists. A code without a text of its own is shown in brackets after "Login failed."
TEST(AuthErrorTexts, LoginCodes)
{
    const std::pair<QString, QString> cases[] = {
        {u"user-not-found"_s, u"Invalid email or password."_s},
        {u"wrong-password"_s, u"Invalid email or password."_s},
        {u"invalid-credential"_s, u"Invalid email or password."_s},
        {u"invalid-email"_s, u"Please enter a valid email address."_s},
        {u"user-disabled"_s, u"This account has been disabled."_s},
        {u"too-many-requests"_s, u"Too many failed attempts. Please try again later."_s},
        {u"network-request-failed"_s, u"Network connection error. Please check your internet connection."_s},
        {u"operation-not-allowed"_s, u"Login failed. (operation-not-allowed)"_s},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(auth_rules::loginErrorText(code), text) << code.toStdString();
}

// The message "x" in the known codes must not show, which proves that the code alone picks the
// text. An unknown code shows the message it came with, or the general text when that is empty.
TEST(AuthErrorTexts, SignUpCodes)
{
    struct Case { QString code; QString message; QString text; };
    const Case cases[] = {
        {u"email-already-in-use"_s, u"x"_s, u"An account already exists with this email. Please log in."_s},
        {u"weak-password"_s, u"x"_s, u"The password is too weak. Please use at least 8 characters."_s},
        {u"invalid-email"_s, u"x"_s, u"Please enter a valid email address."_s},
        {u"network-request-failed"_s, u"x"_s, u"Network connection error. Please check your internet connection."_s},
        {u"operation-not-allowed"_s, u"x"_s, u"Email/password registration is currently disabled."_s},
        {u"quota-exceeded"_s, u"Quota exceeded."_s, u"Quota exceeded."_s},
        {u"quota-exceeded"_s, u""_s, u"Sign up failed. Please try again."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(auth_rules::signUpErrorText(c.code, c.message), c.text) << c.code.toStdString();
}

TEST(AuthPhone, CountriesAndLengths)
{
    const auto india = auth_rules::phoneCountry(u"IN"_s);
    // Stops the test before the result is dereferenced if the region isn't found.
    ASSERT_TRUE(india);
    EXPECT_EQ(india->dialCode, u"+91"_s);
    EXPECT_EQ(auth_rules::phoneCountry(u"GB"_s)->dialCode, u"+44"_s);
    // The number is given without its dial code. Ten digits are possible for India, five are too
    // few.
    EXPECT_TRUE(auth_rules::isPossibleNationalNumber(u"IN"_s, u"9876543210"_s));
    EXPECT_FALSE(auth_rules::isPossibleNationalNumber(u"IN"_s, u"98765"_s));
    EXPECT_TRUE(auth_rules::isPossibleNationalNumber(u"GB"_s, u"7700900123"_s));
}

} // namespace
