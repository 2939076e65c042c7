/*
 * Follows a device session through registration, heartbeat, revocation and sign-out, mostly
 * against the in-process backend and against a scripted server where a particular reply is needed.
 * The heartbeat, the revocation listener and the "ended elsewhere" flag are read through static
 * calls, so several SessionService objects in one test act on the same state. Most tests register,
 * start the heartbeat and wait for the listener before they revoke anything. They then check the
 * stored id, the signed-in user and what is still running.
 */
#include "sessions_fixture.h"

#include "Services/Storage/preferences.h"
#include "Utils/app_error.h"
#include "server.h"
#include "store/device_session_store.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QJsonObject>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testing_support;

namespace {

class SessionServiceTest : public SessionsFixture {};

TEST_F(SessionServiceTest, RegisterStoresIdAndListShowsDevice)
{
    SessionService sessions;
    const auto id = runTask(sessions.registerSession());
    ASSERT_TRUE(id.has_value());
    // The id has to agree in secure storage, in the service's own getter and, further down, in the
    // backend's list and its answer about the current session.
    EXPECT_EQ(facilities.secureStorage->values.value(SecureStorageService::sessionIdKey), *id);
    EXPECT_EQ(runTask(sessions.getCurrentSessionId()), id);

    const QList<SessionModel> listed = runTask(sessions.listSessions());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].sessionId, *id);
    EXPECT_EQ(listed[0].deviceName, u"Linux PC"_s);
    EXPECT_EQ(listed[0].platform, u"linux"_s);
    EXPECT_FALSE(listed[0].isRevoked);
    EXPECT_EQ(runTask(sessions.fetchCurrentSessionIdFromBackend()), id);
    EXPECT_TRUE(runTask(sessions.checkSessionValid()));
}

TEST_F(SessionServiceTest, RevocationFromAnotherDeviceSignsThisOneOut)
{
    SessionService sessions;
    const auto mine = runTask(sessions.registerSession());
    ASSERT_TRUE(mine);
    sessions.startHeartbeat();
    // startHeartbeat opens the revocation stream as well; no other call here starts it. The stream
    // connects in the background, hence the wait.
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));

    // The other device: its own session of the same user, revoking every other one.
    SessionService other;
    const auto theirs = runTask(other.registerSession());   // replaces the stored id
    ASSERT_TRUE(theirs);
    // Puts this device's id back, so that the stored id matches the session about to be revoked
    // and not the other device's.
    runTask(other.saveSessionId(*mine));
    // Give the stream time to be attached on the server before the revoke goes out.
    ASSERT_TRUE(waitUntil([&] { return backend.server().isRunning(); }));
    QTest::qWait(50);
    ASSERT_TRUE(runTask(SessionService().revokeSession(*mine)));

    // Nothing in this test calls signOut, so the user can only disappear through the service's
    // background work.
    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser().has_value(); }));
    EXPECT_FALSE(SessionService::isHeartbeatRunning());
    EXPECT_FALSE(SessionService::isListening());
    EXPECT_FALSE(storedId().has_value());
    EXPECT_TRUE(SessionService::takeEndedElsewhere());
    EXPECT_FALSE(SessionService::takeEndedElsewhere()) << "asking clears it";
}

TEST_F(SessionServiceTest, HeartbeatAnswered410SignsOut)
{
    // Set before the heartbeat starts, so that several ticks fit into the wait for the sign-out.
    SessionService::setHeartbeatIntervalForTesting(40ms);
    SessionService sessions;
    const auto id = runTask(sessions.registerSession());
    ASSERT_TRUE(id);
    sessions.startHeartbeat();
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));
    sessions.stopRealtimeRevocationListener();   // only the heartbeat may notice
    // Revoked in the store only: no event reaches a stream.
    ASSERT_TRUE(backend::DeviceSessionStore(backend.server().database()).revoke(user.uid, *id));

    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser().has_value(); }));
    EXPECT_FALSE(SessionService::isHeartbeatRunning());
    EXPECT_FALSE(storedId().has_value());
    EXPECT_TRUE(SessionService::takeEndedElsewhere());
}

// A successful reply that carries no session id gives an empty result. The timer still runs, but
// its ticks have no session to report.
TEST_F(SessionServiceTest, RegistrationWithoutIdStillLetsHeartbeatTickHarmlessly)
{
    ScriptedServer scripted;
    scripted.answer("POST", u"/auth/session/register"_s, ScriptedAnswer::json(200, R"({"ok": true})"));
    ApiConfig::setBaseUrlForTesting(scripted.baseUrl());
    SessionService::setHeartbeatIntervalForTesting(20ms);
    SessionService sessions;
    EXPECT_FALSE(runTask(sessions.registerSession()).has_value());
    sessions.startHeartbeat();
    // Time for about four ticks at 20 ms. The request count staying at 1 shows that they sent
    // nothing.
    QTest::qWait(80);
    EXPECT_TRUE(SessionService::isHeartbeatRunning());
    EXPECT_EQ(scripted.requestCount(), 1);   // only the registration
    EXPECT_TRUE(identity->currentUser().has_value());
}

TEST_F(SessionServiceTest, ValidityCheckOutcomes)
{
    struct Case {
        const char *name;
        int status;          // 0: the backend is unreachable
        bool valid;
        bool idKept;
    };
    // Of these replies only 410 removes the stored id. A 500 makes the check false but keeps the
    // id, and an unreachable backend counts as valid, so being offline does not end a session.
    const Case cases[] = {
        {"ok", 200, true, true},
        {"server error", 500, false, true},
        {"revoked", 410, false, false},
        {"unreachable", 0, true, true},
    };
    for (const Case &c : cases) {
        ScriptedServer scripted;
        scripted.answer("PATCH", u"/auth/session/heartbeat"_s, ScriptedAnswer::json(c.status, "{}"));
        QString base = scripted.baseUrl();
        if (c.status == 0) {
            // Listening without naming a port takes a free one. Once it is closed again, a
            // connection to that number is refused, which stands for the unreachable backend.
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
            base = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
            closed.close();
        }
        ApiConfig::setBaseUrlForTesting(base);
        // Stored anew in each round, because the 410 case removes it and the case after that needs
        // an id again.
        facilities.secureStorage->values.insert(SecureStorageService::sessionIdKey, u"s-1"_s);
        EXPECT_EQ(runTask(SessionService().checkSessionValid()), c.valid) << c.name;
        EXPECT_EQ(storedId().has_value(), c.idKept) << c.name;
        // The check reports and may drop the id, but leaves the user signed in even on 410;
        // checkOnResume, tested below, does sign out.
        EXPECT_TRUE(identity->currentUser().has_value()) << c.name;
    }
    // The base address is still the closed port, where a stored id gave true. The false below
    // therefore comes from the missing id alone.
    runTask(SessionService().clearSession());
    EXPECT_FALSE(runTask(SessionService().checkSessionValid()));
}

TEST_F(SessionServiceTest, ResumeOfRevokedSessionSignsOutAndRestoredSessionListens)
{
    SessionService sessions;
    const auto id = runTask(sessions.registerSession());
    ASSERT_TRUE(id);
    // A user signed in from an earlier run gets the heartbeat and the listener too.
    runTask(sessions.resumeRestoredSession());
    EXPECT_TRUE(SessionService::isHeartbeatRunning());
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));
    // With the timer stopped, and the revoke below written straight to the store, it is left to
    // checkOnResume to notice.
    sessions.stopHeartbeat();

    EXPECT_TRUE(runTask(sessions.checkOnResume()));
    ASSERT_TRUE(backend::DeviceSessionStore(backend.server().database()).revoke(user.uid, *id));
    // The sign-out is part of the awaited call, so the user and the stored id can be checked at
    // once without waiting.
    EXPECT_FALSE(runTask(sessions.checkOnResume()));
    EXPECT_FALSE(identity->currentUser().has_value());
    EXPECT_FALSE(storedId().has_value());
}

TEST_F(SessionServiceTest, SignOutRevokesAndLeavesNothingRunning)
{
    SessionService sessions;
    const auto first = runTask(sessions.registerSession());
    sessions.startHeartbeat();
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));
    runTask(sessions.signOut());
    EXPECT_FALSE(SessionService::takeEndedElsewhere()) << "the user's own sign-out";
    EXPECT_FALSE(SessionService::isHeartbeatRunning());
    EXPECT_FALSE(SessionService::isListening());
    EXPECT_FALSE(storedId().has_value());
    EXPECT_FALSE(identity->currentUser().has_value());
    // Signing out marks the session's record as revoked and does not delete it, so its state can
    // still be read here.
    EXPECT_EQ(backend::DeviceSessionStore(backend.server().database()).stateOf(user.uid, *first),
              backend::DeviceSessionStore::State::Revoked);

    // Signing in again: one timer and one stream.
    identity->signInAs(user.uid, user.idToken);
    const auto second = runTask(sessions.registerSession());
    sessions.startHeartbeat();
    // A second start through another object, while the first still runs, acts on the same shared
    // heartbeat.
    SessionService().startHeartbeat();
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));
    EXPECT_TRUE(SessionService::isHeartbeatRunning());
    const QList<SessionModel> listed = runTask(sessions.listSessions());
    // Two sessions were registered in this test but one is listed: the revoked one is left out.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].sessionId, *second);
}

TEST_F(SessionServiceTest, ASignInWhileAnEarlierSessionStillListensFollowsTheNewSession)
{
    // A sign-out that only left the identity client keeps the earlier stream open.
    SessionService sessions;
    ASSERT_TRUE(runTask(sessions.registerSession()));
    sessions.startHeartbeat();
    ASSERT_TRUE(waitUntil([] { return SessionService::isListening(); }));

    // Replaces the stored id while the stream opened for the first session is still up.
    const auto second = runTask(sessions.registerSession());
    ASSERT_TRUE(second);
    sessions.startHeartbeat();
    // Only the second session is revoked. The sign-out that follows shows that the service has
    // moved on to it from the first.
    ASSERT_TRUE(runTask(SessionService().revokeSession(*second)));
    EXPECT_TRUE(waitUntil([&] { return !identity->currentUser().has_value(); }));
    EXPECT_FALSE(SessionService::isListening());
}

TEST_F(SessionServiceTest, RevokeOthersKeepsThisDevice)
{
    SessionService sessions;
    const auto other = runTask(sessions.registerSession());
    // Registering twice makes two sessions on the backend, and the later id is the stored one.
    // That stored id is what counts as this device when the others are revoked.
    const auto mine = runTask(sessions.registerSession());
    ASSERT_TRUE(other && mine);
    EXPECT_TRUE(runTask(sessions.revokeOtherSessions()));
    const QList<SessionModel> listed = runTask(sessions.listSessions());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].sessionId, *mine);
    EXPECT_FALSE(runTask(sessions.revokeSession(*other)));   // already revoked
    // Without a stored id there is no session to keep, and the call answers false.
    runTask(sessions.clearSession());
    EXPECT_FALSE(runTask(sessions.revokeOtherSessions()));
}

TEST_F(SessionServiceTest, LegacyPreferenceMovesIntoSecureStore)
{
    Preferences::instance().setValue(session_service::legacySessionIdKey, u"legacy-1"_s);
    // Reading has a side effect: an id found only in the preferences is written to secure storage
    // and its old key removed, so later reads find it in the new place.
    EXPECT_EQ(runTask(SessionService().getCurrentSessionId()), u"legacy-1"_s);
    EXPECT_EQ(storedId(), u"legacy-1"_s);
    EXPECT_FALSE(Preferences::instance().contains(session_service::legacySessionIdKey));
}

TEST_F(SessionServiceTest, FailingSecureStoreFallsBackToMemoryForTheRun)
{
    // Makes the fake secure storage fail. Saving must still complete, with the id kept in memory.
    facilities.secureStorage->failWith = std::make_exception_ptr(AppError(u"no keychain"_s));
    SessionService sessions;
    runTask(sessions.saveSessionId(u"s-9"_s));
    EXPECT_EQ(runTask(sessions.getCurrentSessionId()), u"s-9"_s);
    // Dropping the in-memory copy loses the id although the same SessionService object is asked
    // again, so the copy lives in SecureStorageService.
    SecureStorageService::instance().resetForTesting();   // a restart
    EXPECT_FALSE(runTask(sessions.getCurrentSessionId()).has_value());
}

TEST(SessionModelTest, ReadsBackendRecords)
{
    // A lower bound taken before parsing: a record without last_active_at gets the current time.
    const QDateTime before = QDateTime::currentDateTime();
    // An explicit JSON null for is_revoked reads as false, and a missing session_id as an empty
    // string.
    const SessionModel absent = SessionModel::fromJson(QJsonObject{{u"is_revoked"_s, QJsonValue()}});
    EXPECT_FALSE(absent.isRevoked);
    EXPECT_TRUE(absent.sessionId.isEmpty());
    EXPECT_GE(absent.lastActiveAt, before);

    const SessionModel full = SessionModel::fromJson(QJsonObject{
        {u"session_id"_s, u"s"_s}, {u"device_name"_s, u"Windows PC"_s}, {u"device_type"_s, u"desktop"_s},
        {u"platform"_s, u"windows"_s}, {u"ip_address"_s, u"127.0.0.1"_s}, {u"location"_s, u"Here"_s},
        {u"is_revoked"_s, true}, {u"last_active_at"_s, u"2026-01-02T03:04:05Z"_s}});
    EXPECT_TRUE(full.isRevoked);
    // Compared in UTC, so the result does not depend on the time zone of the machine.
    EXPECT_EQ(full.lastActiveAt.toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));

    // Missing fields are tolerated but wrongly typed ones are not: a number where text belongs
    // throws instead of falling back to a default.
    EXPECT_THROW(SessionModel::fromJson(QJsonObject{{u"device_type"_s, 3}}), AppError);
}

} // namespace
