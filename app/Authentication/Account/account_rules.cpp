/*
 * Turns raw account data and failures into what the account pages show or check. The functions
 * keep no state between calls; the lookups walk small constant tables from the top and have a
 * fixed answer when no row fits. The error texts of the three credential changes share one
 * template, textFor, and differ only in the table and the two closing texts they hand it. Matching
 * is exact and case-sensitive, except for one substring test in deletionErrorText.
 */
#include "Authentication/Account/account_rules.h"

#include "Theme/accent_tokens.h"
#include "engine/identity_client.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace account_rules {

namespace {

struct DialCode {
    const char *dialCode;
    const char *iso;
};

constexpr DialCode kDialCodes[] = {
    {"+91", "IN"}, {"+1", "US"}, {"+44", "GB"}, {"+61", "AU"}, {"+49", "DE"}, {"+33", "FR"}, {"+81", "JP"},
    {"+86", "CN"}, {"+55", "BR"}, {"+27", "ZA"}, {"+971", "AE"}, {"+65", "SG"}, {"+92", "PK"}, {"+880", "BD"},
    {"+977", "NP"}, {"+94", "LK"}, {"+62", "ID"}, {"+60", "MY"}, {"+63", "PH"},
};

struct CodeText {
    const char *code;
    const char *text;
};

// Three outcomes: a failure that is no IdentityError gives otherFailure, a code with a row gives
// that row's text, and a code without one gives otherCode. The table is taken by reference to the
// array so that N is deduced and the loop knows its length.
template<std::size_t N>
QString textFor(const std::exception &failure, const CodeText (&table)[N], const char *otherCode, const char *otherFailure)
{
    // The pointer form of the cast yields null for another exception type instead of throwing.
    const auto *identity = dynamic_cast<const engine::IdentityError *>(&failure);
    if (!identity)
        return QString::fromUtf8(otherFailure);
    for (const auto &row : table) {
        if (identity->code() == QLatin1StringView(row.code))
            return QString::fromUtf8(row.text);
    }
    return QString::fromUtf8(otherCode);
}

// The hosted service answers a wrong password as "invalid-credential" when it protects
// addresses from enumeration: that is a wrong password too.
constexpr CodeText kChangeEmail[] = {
    {"wrong-password", "Incorrect password."},
    {"invalid-credential", "Incorrect password."},
    {"email-already-in-use", "Email already in use by another account."},
    {"invalid-email", "Please enter a valid email address."},
    {"requires-recent-login", "Please log out and log in again."},
};

// Codes are compared case-sensitively, so each spelling of a wrong password needs a row of its
// own, the upper-case one included.
constexpr CodeText kChangePassword[] = {
    {"wrong-password", "The current password you entered is incorrect."},
    {"INVALID_LOGIN_CREDENTIALS", "The current password you entered is incorrect."},
    {"invalid-credential", "The current password you entered is incorrect."},
    {"weak-password", "The new password is too weak."},
};

constexpr CodeText kSetPassword[] = {
    {"provider-already-linked", "A password is already linked to this account."},
    {"weak-password", "The password is too weak. Try a stronger one."},
    {"requires-recent-login", "Please sign out and sign in again before setting a password."},
};

// For an identity code without a row; kOtherFailure below is for exceptions that carry no code at
// all.
constexpr char kOtherCode[] = "An error occurred. Please try again later.";
constexpr char kOtherFailure[] = "An unexpected error occurred.";

} // namespace

QString dialCodeToIso(const QString &dialCode)
{
    for (const auto &row : kDialCodes) {
        // The whole string must match, so "+971" is not taken for "+91" or "+97", and "44" without
        // its plus sign falls through to "IN".
        if (dialCode == QLatin1StringView(row.dialCode))
            return QString::fromLatin1(row.iso);
    }
    return u"IN"_s;
}

QString dobText(const QDate &date)
{
    // An invalid date has zero for each part and comes out as "0/0/0".
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

QString changeEmailErrorText(const std::exception &failure)
{
    return textFor(failure, kChangeEmail, "An error occurred.", "Failed to update email");
}

QString changePasswordErrorText(const std::exception &failure)
{
    return textFor(failure, kChangePassword, kOtherCode, kOtherFailure);
}

QString setPasswordErrorText(const std::exception &failure)
{
    return textFor(failure, kSetPassword, kOtherCode, kOtherFailure);
}

QString identityCode(const std::exception &failure)
{
    const auto *identity = dynamic_cast<const engine::IdentityError *>(&failure);
    return identity ? identity->code() : QString();
}

QString identityMessage(const std::exception &failure, const QString &fallback)
{
    const auto *identity = dynamic_cast<const engine::IdentityError *>(&failure);
    // An identity failure with an empty message also takes the fallback, so the caller's text is
    // not replaced by a blank.
    if (!identity || identity->message().isEmpty())
        return fallback;
    return identity->message();
}

QString passwordAsEntered(const QString &typed)
{
    return typed.trimmed();
}

QString newPasswordProblem(const QString &typedPassword, const QString &typedConfirmation, bool settingFirst)
{
    const QString password = passwordAsEntered(typedPassword);
    // Both texts are trimmed first, so "secret1 " and "secret1" agree. A mismatch is reported
    // before the length: "abc" with "abd" gives the mismatch text, "abc" twice the length text.
    if (password != passwordAsEntered(typedConfirmation))
        return settingFirst ? u"Passwords do not match."_s : u"New passwords do not match."_s;
    // Counted after trimming, so " abcde " has five characters and is refused, as is a text of
    // blanks alone.
    if (password.size() < 6)
        return u"Password must be at least 6 characters."_s;
    return {};
}

SignInKind signInKindOf(const QStringList &providerIds)
{
    // The order decides for accounts with several providers: one linked to both Apple and Google
    // counts as Apple. An empty list ends as password.
    if (providerIds.contains(u"apple.com"_s))
        return SignInKind::apple;
    if (providerIds.contains(u"google.com"_s))
        return SignInKind::google;
    return SignInKind::password;
}

QString deletionErrorText(const QString &failureText, SignInKind kind)
{
    const QString lower = failureText.toLower();
    // Found anywhere in the text and in any case, so wording around the phrase does not matter;
    // the next test needs the whole text to be equal.
    if (lower.contains(QString::fromLatin1(kBackendDeletionFailed).toLower()))
        return u"Could not delete all account data right now. Please try again."_s;
    if (failureText == QLatin1StringView(kDeletionUnreachable))
        return failureText;
    // Whatever is left is read as a failed proof of identity, worded by the sign-in kind. The
    // password case leaves the switch for the return below it.
    switch (kind) {
    case SignInKind::apple: return u"Could not verify your Apple account. Please try again."_s;
    case SignInKind::google: return u"Could not verify your Google account. Please try again."_s;
    case SignInKind::password: break;
    }
    return u"Incorrect password. Please try again."_s;
}

PlatformLook platformLook(const QString &platform)
{
    struct Row {
        const char *platform;
        const char *label;
        AccentToken color;
        const char *icon;
    };
    // The last column must hold names that paintDevice in the sessions page knows; there "android"
    // and "phone" give the same drawing, and an unknown name becomes a laptop.
    static constexpr Row kRows[] = {
        {"android", "Android", AccentToken::emerald, "android"},
        {"ios", "iOS", AccentToken::cyan, "phone"},
        {"web", "Web browser", AccentToken::violet, "globe"},
        {"macos", "macOS", AccentToken::grey, "laptop"},
        {"windows", "Windows", AccentToken::blue, "laptop"},
        {"linux", "Linux", AccentToken::amber, "laptop"},
    };
    for (const auto &row : kRows) {
        if (platform == QLatin1StringView(row.platform))
            return {QString::fromLatin1(row.label), accentColor(row.color), QString::fromLatin1(row.icon)};
    }
    return {u"Unknown platform"_s, accentColor(AccentToken::grey), u"devices"_s};
}

QString activeDeviceCount(int count)
{
    // Only exactly one is singular: 0 gives "0 active devices".
    return QString::number(count) + u" active device"_s + (count == 1 ? QString() : u"s"_s);
}

} // namespace account_rules
