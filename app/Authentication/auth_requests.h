#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>

// The backend calls of the authentication screens. Each gives the answer's status (0 when no
// answer came) or raises the transport's error; the screens decide what a status means.
namespace auth_requests {

inline constexpr std::chrono::milliseconds verificationEmailTimeout{10'000};
inline constexpr std::chrono::milliseconds profileTimeout{15'000};

// POST /send-password-reset without a token: nobody is signed in.
QCoro::Task<int> sendPasswordReset(QString email);
// POST /send-verification-email with the given token, no body.
QCoro::Task<int> sendVerificationEmail(QString token, std::chrono::milliseconds timeout);
// POST /auth/signup with the profile.
QCoro::Task<int> uploadProfile(QString token, QJsonObject profile);
// Whether the backend holds the signed-in user's sign-up profile (a date of birth).
QCoro::Task<bool> hasProfile();

} // namespace auth_requests

// Account helpers the verification page and the shell share.
namespace Widgets {

// Asks the backend for the welcome e-mail of the signed-in user. Raises "No user logged in"
// or "Email sending failed.".
QCoro::Task<> sendEmail();
// Deletes the signed-in, unverified account: through the backend, else directly through the
// identity client. Gives whether it is gone.
QCoro::Task<bool> deleteUnverifiedUser();

} // namespace Widgets
