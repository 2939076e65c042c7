#pragma once

#include "engine/identity_client.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>

// Google sign-in on the desktop: the system browser opens the hosted sign-in page, which calls
// back to a loopback server; the result signs the user in to the identity client. The backend
// is then told about the user, this device is registered and the login recorded; those steps
// only log when they fail.
class GoogleAuthService final {
public:
    GoogleAuthService() = delete;

    static constexpr std::chrono::milliseconds exchangeTimeout{15'000};
    static constexpr std::chrono::milliseconds notifyTimeout{20'000};
    static constexpr int notifyAttempts = 3;
    // Pauses after a transport failure of the first and the second notification.
    static constexpr std::chrono::milliseconds firstRetryPause{5'000};
    static constexpr std::chrono::milliseconds secondRetryPause{10'000};

    // Raises "cancelled" when the user gave up, else the error to show.
    static QCoro::Task<> signIn();
    // The browser part; gives the identity client's credential.
    static QCoro::Task<engine::UserCredential> _signInWindows();
};

// The browser round trip that Google and Apple sign-in share, and the hooks tests shorten it with.
namespace desktop_browser_sign_in {

// Opens the hosted page (with "provider" when not empty), waits for its callback and signs in
// with the token it brings, falling back to a custom token from the backend. `logPrefix` begins
// each log line; `failureText` is raised when no token signs in.
QCoro::Task<engine::UserCredential> run(QString provider, QString logPrefix, QString failureText);
// The same round trip for a signed-in user who must prove the provider account again: its
// credential re-authenticates that user (and fails for another account's). "cancelled" when
// the user gave up.
QCoro::Task<> reauthenticate(QString provider, QString logPrefix);

// The user-facing text of a failure: an AppError's message, an identity error's message (else
// its code), or what() of anything else.
QString errorText(const std::exception &error);

// Waits the given time; tests replace it so that no retry sleeps for real.
using Pause = std::function<QCoro::Task<>(std::chrono::milliseconds)>;
QCoro::Task<> pause(std::chrono::milliseconds duration);

void setWaitForTesting(std::chrono::milliseconds wait);
void setPauseForTesting(Pause pause);
void setNotifyTimeoutForTesting(std::chrono::milliseconds timeout);
std::chrono::milliseconds notifyTimeout(std::chrono::milliseconds standard);
// Back to the standard wait, pause and time-outs.
void resetForTesting();

} // namespace desktop_browser_sign_in
