/*
 * Checks the plain functions behind the account pages that turn codes, dates, passwords and
 * platform names into the text a user sees. The larger tests walk a table of cases and label a
 * failure with the row's own input or name, so one bad row is reported without hiding the rest.
 * The functions get what they need as arguments, so the tests share no state and can run in any
 * order. Expected texts are compared in full, so a change of wording in the rules has to be made
 * here too.
 */
#include "Authentication/Account/account_rules.h"

#include "Utils/app_error.h"
#include "engine/identity_client.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace account_rules;

namespace {

// The message is the same for each code and appears in no expected text, so the wording a page
// shows must come from the code.
engine::IdentityError refusal(const char *code)
{
    return engine::IdentityError(QString::fromLatin1(code), u"message"_s);
}

TEST(AccountRules, DialCodesPickTheCountry)
{
    // The last four rows expect IN, the fallback when no entry matches. "44" falls back although
    // "+44" gives GB, so the plus sign is part of the key.
    const struct {
        QString dialCode;
        QString iso;
    } cases[] = {
        {u"+44"_s, u"GB"_s}, {u"+1"_s, u"US"_s}, {u"+880"_s, u"BD"_s}, {u"+63"_s, u"PH"_s},
        {u"+7"_s, u"IN"_s}, {u"+353"_s, u"IN"_s}, {u""_s, u"IN"_s}, {u"44"_s, u"IN"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dialCodeToIso(c.dialCode), c.iso) << c.dialCode.toStdString();
}

TEST(AccountRules, DatesOfBirthHaveNoLeadingZeros)
{
    EXPECT_EQ(dobText(QDate(2001, 2, 9)), u"9/2/2001"_s);
    // A day above 12 leaves no doubt that the day comes before the month.
    EXPECT_EQ(dobText(QDate(1990, 12, 25)), u"25/12/1990"_s);
}

TEST(AccountRules, EachPageReadsIdentityCodesByItsOwnTable)
{
    // Each row gives one code and the texts expected when changing the email, changing the
    // password and setting a password. The tables must stay separate: requires-recent-login is
    // explained for the email and for setting, but gets the general text when changing.
    const struct {
        const char *code;
        QString email;
        QString change;
        QString set;
    } cases[] = {
        {"wrong-password", u"Incorrect password."_s, u"The current password you entered is incorrect."_s,
         u"An error occurred. Please try again later."_s},
        {"invalid-credential", u"Incorrect password."_s, u"The current password you entered is incorrect."_s,
         u"An error occurred. Please try again later."_s},
        {"INVALID_LOGIN_CREDENTIALS", u"An error occurred."_s, u"The current password you entered is incorrect."_s,
         u"An error occurred. Please try again later."_s},
        {"email-already-in-use", u"Email already in use by another account."_s, u"An error occurred. Please try again later."_s,
         u"An error occurred. Please try again later."_s},
        {"invalid-email", u"Please enter a valid email address."_s, u"An error occurred. Please try again later."_s,
         u"An error occurred. Please try again later."_s},
        {"requires-recent-login", u"Please log out and log in again."_s, u"An error occurred. Please try again later."_s,
         u"Please sign out and sign in again before setting a password."_s},
        {"weak-password", u"An error occurred."_s, u"The new password is too weak."_s,
         u"The password is too weak. Try a stronger one."_s},
        {"provider-already-linked", u"An error occurred."_s, u"An error occurred. Please try again later."_s,
         u"A password is already linked to this account."_s},
        {"network-request-failed", u"An error occurred."_s, u"An error occurred. Please try again later."_s,
         u"An error occurred. Please try again later."_s},
    };
    for (const auto &c : cases) {
        const auto error = refusal(c.code);
        EXPECT_EQ(changeEmailErrorText(error), c.email) << c.code;
        EXPECT_EQ(changePasswordErrorText(error), c.change) << c.code;
        EXPECT_EQ(setPasswordErrorText(error), c.set) << c.code;
    }
    // A plain AppError takes another branch than an identity error with an unlisted code: for the
    // email it gives "Failed to update email" instead of "An error occurred."
    const AppError other(u"boom"_s);
    EXPECT_EQ(changeEmailErrorText(other), u"Failed to update email"_s);
    EXPECT_EQ(changePasswordErrorText(other), u"An unexpected error occurred."_s);
    EXPECT_EQ(setPasswordErrorText(other), u"An unexpected error occurred."_s);
}

TEST(AccountRules, NewPasswordsAreCheckedWithoutTheBlanksAroundThem)
{
    const struct {
        const char *name;
        QString password;
        QString confirmation;
        // Picks the wording of a mismatch: true drops the word "New".
        bool first;
        // Empty when the password is accepted.
        QString problem;
    } cases[] = {
        {"mismatch before length", u"abc"_s, u"abd"_s, false, u"New passwords do not match."_s},
        {"mismatch when setting", u"abc"_s, u"abd"_s, true, u"Passwords do not match."_s},
        {"five characters", u"abcde"_s, u"abcde"_s, false, u"Password must be at least 6 characters."_s},
        {"six characters", u"abcdef"_s, u"abcdef"_s, false, {}},
        {"blanks around do not count", u" abcd "_s, u" abcd "_s, false, u"Password must be at least 6 characters."_s},
        {"a trailing blank is dropped", u"abcdef "_s, u"abcdef"_s, false, {}},
        {"blanks inside are kept", u"abc def"_s, u"abcdef"_s, false, u"New passwords do not match."_s},
    };
    // Outer blanks go first, then the entries are compared, then the length is checked. " abcd "
    // has six characters but only four after trimming, so it is refused as too short, while "abc"
    // against "abd" reports the mismatch and not the length.
    for (const auto &c : cases)
        EXPECT_EQ(newPasswordProblem(c.password, c.confirmation, c.first), c.problem) << c.name;
}

TEST(AccountRules, DeletionFailuresReadBySignInKind)
{
    // Google wins over a password and Apple over Google, even when listed later. An empty list
    // counts as password.
    EXPECT_EQ(signInKindOf({u"password"_s, u"google.com"_s}), SignInKind::google);
    EXPECT_EQ(signInKindOf({u"google.com"_s, u"apple.com"_s}), SignInKind::apple);
    EXPECT_EQ(signInKindOf({u"password"_s, u"phone"_s}), SignInKind::password);
    EXPECT_EQ(signInKindOf({}), SignInKind::password);

    // The kind decides which account the text names when the identity could not be confirmed. A
    // backend failure gets a general text even for google, and the unreachable-server text passes
    // through unchanged.
    const struct {
        QString failure;
        SignInKind kind;
        QString text;
    } cases[] = {
        {u"Backend deletion failed"_s, SignInKind::google, u"Could not delete all account data right now. Please try again."_s},
        {u"Could not reach the server. Please try again."_s, SignInKind::password, u"Could not reach the server. Please try again."_s},
        {u"cancelled"_s, SignInKind::google, u"Could not verify your Google account. Please try again."_s},
        {u"idToken is null"_s, SignInKind::apple, u"Could not verify your Apple account. Please try again."_s},
        {u"The password is not correct."_s, SignInKind::password, u"Incorrect password. Please try again."_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deletionErrorText(c.failure, c.kind), c.text) << c.failure.toStdString();
}

TEST(AccountRules, PlatformsAreComparedExactly)
{
    // Case matters: "windows" is known, while "Windows" gets the same label and grey as an empty
    // name.
    const struct {
        QString platform;
        QString label;
        QString color;
    } cases[] = {
        {u"linux"_s, u"Linux"_s, u"#f59e0b"_s}, {u"windows"_s, u"Windows"_s, u"#3b82f6"_s},
        {u"ios"_s, u"iOS"_s, u"#06b6d4"_s}, {u"web"_s, u"Web browser"_s, u"#7c5cfc"_s},
        {u"Windows"_s, u"Unknown platform"_s, u"#8a8aa0"_s}, {u""_s, u"Unknown platform"_s, u"#8a8aa0"_s},
    };
    for (const auto &c : cases) {
        const auto look = platformLook(c.platform);
        EXPECT_EQ(look.label, c.label) << c.platform.toStdString();
        // QColor::name() returns lower-case #rrggbb, so the table has to spell its colours that
        // way.
        EXPECT_EQ(look.color.name(), c.color) << c.platform.toStdString();
    }
    EXPECT_EQ(activeDeviceCount(1), u"1 active device"_s);
    EXPECT_EQ(activeDeviceCount(3), u"3 active devices"_s);
    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(activeDeviceCount(0), u"0 active devices"_s);
}

} // namespace
