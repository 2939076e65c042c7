#pragma once

#include "engine/identity_client.h"

#include <QCoroTask>

#include <chrono>

// Apple sign-in: the identity client's provider flow, which on the desktop is the browser
// round trip of the hosted sign-in page with Apple as the provider. Then, as for Google, the
// backend is told, the device registered and the login recorded, each only logging on failure.
class AppleAuthService final {
public:
    AppleAuthService() = delete;

    static constexpr std::chrono::milliseconds notifyTimeout{20'000};
    static constexpr std::chrono::milliseconds fallbackTimeout{15'000};
    static constexpr int notifyAttempts = 3;
    static constexpr std::chrono::milliseconds firstRetryPause{3'000};
    static constexpr std::chrono::milliseconds secondRetryPause{6'000};

    // Raises "cancelled" when the user gave up, else the identity client's own error.
    static QCoro::Task<> signIn();
};
