#pragma once

#include <QColor>
#include <QDate>
#include <QString>

#include <exception>

// The account pages' texts and tables, apart from their widgets.
namespace account_rules {

// The phone field's country for a stored dial code ("+44" → "GB"); "IN" for any other.
QString dialCodeToIso(const QString &dialCode);
// A date of birth as the account record keeps it: "9/2/2001", without leading zeros.
QString dobText(const QDate &date);

// The error texts of the e-mail change, the password change and the first password, by the
// identity service's error code.
QString changeEmailErrorText(const std::exception &failure);
QString changePasswordErrorText(const std::exception &failure);
QString setPasswordErrorText(const std::exception &failure);
// The code of an identity failure, or empty for any other failure.
QString identityCode(const std::exception &failure);
// An identity failure's own message, else the fallback.
QString identityMessage(const std::exception &failure, const QString &fallback);

// A password as it is used: the blanks around it are dropped, those inside it kept.
QString passwordAsEntered(const QString &typed);
// The checks before a password is changed or set, in order; empty when they pass. Both texts
// are compared as entered.
QString newPasswordProblem(const QString &password, const QString &confirmation, bool settingFirst);

// How a sign-in kind's deletion failure reads.
enum class SignInKind { apple, google, password };
SignInKind signInKindOf(const QStringList &providerIds);
inline constexpr const char *kBackendDeletionFailed = "Backend deletion failed";
inline constexpr const char *kDeletionUnreachable = "Could not reach the server. Please try again.";
QString deletionErrorText(const QString &failureText, SignInKind kind);

// A device session's platform as the session cards show it.
struct PlatformLook {
    QString label;
    QColor color;
    QString iconName;   // the device drawn: "android", "phone", "globe", "laptop", "devices"
};
PlatformLook platformLook(const QString &platform);
// "1 active device", "3 active devices".
QString activeDeviceCount(int count);

} // namespace account_rules
