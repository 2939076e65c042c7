#pragma once

#include "Services/Session/session_model.h"

#include "build_settings.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// This device's session on the backend. Objects hold nothing: every SessionService acts on
// the one heartbeat, revocation stream and stored session id of the process. No operation
// raises; failures are logged with "[SessionService] ".
class SessionService final {
public:
    SessionService() = default;

    static constexpr std::chrono::milliseconds defaultHeartbeatInterval{300'000};
    static constexpr std::chrono::milliseconds registerTimeout{10'000};
    static constexpr std::chrono::milliseconds revokeCurrentTimeout{8'000};
    static constexpr std::chrono::milliseconds currentLookupTimeout{6'000};

    // Registers this device; the new id is stored. None on any failure.
    QCoro::Task<std::optional<QString>> registerSession();

    // (Re)starts the periodic heartbeat (first tick one interval from now) and the listener.
    void startHeartbeat();
    void stopHeartbeat();
    QCoro::Task<> startRealtimeRevocationListener();
    void stopRealtimeRevocationListener();

    // False when no id is stored or the backend refuses it (410 clears the id); true on
    // network errors, which never count as a revoked session. Signs nobody out.
    QCoro::Task<bool> checkSessionValid();

    QCoro::Task<QList<SessionModel>> listSessions();
    // The same list, or none when it could not be read (so that a failure is not "no sessions").
    QCoro::Task<std::optional<QList<SessionModel>>> readSessions();
    QCoro::Task<bool> revokeSession(QString sessionId);
    QCoro::Task<bool> revokeOtherSessions();
    // Stops the heartbeat, revokes the stored session (ignoring the answer) and clears it.
    QCoro::Task<> revokeCurrentAndClear();
    QCoro::Task<std::optional<QString>> fetchCurrentSessionIdFromBackend();

    QCoro::Task<std::optional<QString>> getCurrentSessionId();
    QCoro::Task<> saveSessionId(QString sessionId);
    QCoro::Task<> clearSession();

    // The one sign-out routine of every path (the sign-out page, a 410 heartbeat or resume
    // check, a revocation event): stops the heartbeat and stream, revokes and clears the
    // stored session within its bound, and signs out of the identity client.
    QCoro::Task<> signOut();
    // Whether the last sign-out came from the session being ended on another device (or by
    // the server), so the sign-in screen can say why; asking clears it.
    static bool takeEndedElsewhere();

    // For a user still signed in from an earlier run: starts the heartbeat and listener when a
    // session id is stored, so a remote revocation reaches this run too.
    QCoro::Task<> resumeRestoredSession();
    // The root view's check on each return to the foreground: a session the backend has
    // revoked (410) signs the user out. Gives whether the session is still valid.
    QCoro::Task<bool> checkOnResume();

    // State of the process-wide heartbeat, for the root view and tests.
    static bool isHeartbeatRunning();
    static bool isListening();
    static void setHeartbeatIntervalForTesting(std::chrono::milliseconds interval);
    // Stops everything and restores the default interval.
    static void resetForTesting();

    // Ticks once now; the timer calls the same.
    QCoro::Task<> _sendHeartbeat();

private:
    enum class Validity { Valid, Revoked, Refused, Unreachable };
    QCoro::Task<Validity> validity();
    QCoro::Task<> endSignIn(bool endedElsewhere);
};

namespace session_service {
// Settings of the build ("Linux PC", "linux").
inline const QString _deviceName = QString::fromUtf8(build_settings::deviceName);
inline const QString _deviceType = QStringLiteral("desktop");
inline const QString _platform = QString::fromUtf8(build_settings::devicePlatform);
inline const QString legacySessionIdKey = QStringLiteral("current_session_id");
} // namespace session_service
