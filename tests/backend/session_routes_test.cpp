/*
 * Tests the routes for device sessions over HTTP, along with the account changes that end sessions
 * and the settings a client reads at start. A test creates users, registers devices with their ID
 * tokens and keeps the session ids. The heartbeat route then serves as the probe for a session:
 * 200 while it lives, 410 once it is revoked, 404 when it belongs to somebody else. The tests of
 * address and password changes also read the mail kept by the backend's identity service and use
 * the link or code in it.
 */
#include "http_client.h"

#include "identity/identity_service.h"
#include "server.h"
#include "store/system_settings_store.h"
#include "support/in_process_backend.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

// The backend is new for each test, so exact counts such as one listed session hold without any
// cleaning up.
class SessionRoutesTest : public ::testing::Test {
protected:
    QString url(const QString &path) const { return backend.baseUrl() + path; }
    // A body is sent in every case, and an empty object goes out as "{}". A heartbeat without a
    // session id is therefore valid JSON that lacks a field, not a request without a body.
    Answer call(const QByteArray &verb, const QString &path, const QJsonObject &body, const QString &token)
    {
        const Headers headers{{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}};
        return http.send(verb, url(path), QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }
    // Returns the new session's id, or an empty string if registration failed; that failure is
    // recorded but does not stop the caller. The reply spells the key sessionId, while the other
    // routes use session_id. Only the name varies, which is how tests tell one user's devices
    // apart.
    QString registerDevice(const QString &token, const QString &name = u"Windows PC"_s)
    {
        const Answer answer = call("POST", u"/auth/session/register"_s,
                                   {{u"device_name"_s, name}, {u"device_type"_s, u"desktop"_s}, {u"platform"_s, u"windows"_s}},
                                   token);
        EXPECT_EQ(answer.status, 200);
        return answer.object().value(u"sessionId"_s).toString();
    }

    // Declared before the client so that it is destroyed after it.
    testing_support::InProcessBackend backend;
    Http http;
};

TEST_F(SessionRoutesTest, SessionsBelongToTheirUser)
{
    const auto alice = backend.createUser();
    const auto bob = backend.createUser();
    const QString aliceSession = registerDevice(alice.idToken);
    // An empty id would make the refusals below pass for the wrong reason.
    ASSERT_FALSE(aliceSession.isEmpty());

    const Answer listed = http.get(url(u"/auth/sessions"_s), alice.idToken);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.array().size(), 1);
    const QJsonObject session = listed.array().first().toObject();
    EXPECT_EQ(session.value(u"device_name"_s).toString(), u"Windows PC"_s);
    EXPECT_EQ(session.value(u"ip_address"_s).toString(), u"127.0.0.1"_s);
    EXPECT_FALSE(session.value(u"is_revoked"_s).toBool());
    // Bob has registered nothing, so anything listed here would be Alice's.
    EXPECT_TRUE(http.get(url(u"/auth/sessions"_s), bob.idToken).array().isEmpty());

    // Another user can neither keep alive nor revoke it.
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, aliceSession}}, bob.idToken).status, 404);
    EXPECT_EQ(call("POST", u"/auth/session/revoke"_s, {{u"session_id"_s, aliceSession}}, bob.idToken).status, 404);
    // Sent after Bob's attempt to revoke, so a 200 also shows that his request changed nothing.
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, aliceSession}}, alice.idToken).status, 200);
    EXPECT_EQ(http.get(url(u"/auth/sessions"_s)).status, 401);
    // A missing id is a bad request, unlike an id that is not the caller's, which gets 404.
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {}, alice.idToken).status, 400);
}

TEST_F(SessionRoutesTest, RevokedSessionAnswers410AndLeavesTheList)
{
    const auto user = backend.createUser();
    const QString first = registerDevice(user.idToken);
    const QString second = registerDevice(user.idToken, u"Laptop"_s);
    const QString third = registerDevice(user.idToken, u"Tower"_s);

    // The three devices share a platform, so the name decides, and only the second session is
    // called Laptop.
    const Answer current = http.get(url(u"/auth/session/current?platform=windows&device_name=Laptop"_s), user.idToken);
    EXPECT_EQ(current.object().value(u"session_id"_s).toString(), second);

    EXPECT_EQ(call("POST", u"/auth/session/revoke"_s, {{u"session_id"_s, first}}, user.idToken).status, 200);
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, first}}, user.idToken).status, 410);

    const Answer others = call("POST", u"/auth/session/revoke-others"_s, {{u"current_session_id"_s, second}}, user.idToken);
    EXPECT_EQ(others.status, 200);
    // Of three sessions the first is already revoked and the second is kept as the current one,
    // which leaves one to count. A session is not counted again when it was revoked before.
    EXPECT_EQ(others.object().value(u"revoked"_s).toInt(), 1);
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, third}}, user.idToken).status, 410);
    const QJsonArray listed = http.get(url(u"/auth/sessions"_s), user.idToken).array();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().toObject().value(u"session_id"_s).toString(), second);

    const Answer none = http.get(url(u"/auth/session/current?platform=windows&device_name=Tower"_s), user.idToken);
    // The key has to be there and hold null. A missing key would read as undefined, for which
    // isNull() is false. Tower was registered but is revoked by now, so it no longer counts as
    // current.
    EXPECT_TRUE(none.object().value(u"session_id"_s).isNull());
}

// The stream reports a revocation as an event inside a 200 answer, where the heartbeat would
// answer 410. The session is revoked before the stream is opened, so the event has to come from
// the stored state and not from a change seen while listening.
TEST_F(SessionRoutesTest, StreamOfARevokedSessionSaysSoAtOnce)
{
    const auto user = backend.createUser();
    const QString id = registerDevice(user.idToken);
    call("POST", u"/auth/session/revoke"_s, {{u"session_id"_s, id}}, user.idToken);
    const Answer stream = http.get(url(u"/auth/session/stream?session_id="_s + id), user.idToken);
    EXPECT_EQ(stream.status, 200);
    // The event is named twice: in the event line of the stream format and again inside the JSON
    // data.
    EXPECT_TRUE(stream.body.contains("event: revoked"));
    EXPECT_TRUE(stream.body.contains("\"event\":\"revoked\""));
    // An id nobody has is refused outright and opens no stream.
    EXPECT_EQ(http.get(url(u"/auth/session/stream?session_id=unknown"_s), user.idToken).status, 404);
}

TEST_F(SessionRoutesTest, AnAddressChangeEndsEveryDeviceSessionOfTheAccount)
{
    // The second account is the control: its session has to survive what happens to the first.
    const auto user = backend.createUser();
    const auto other = backend.createUser();
    const QString first = registerDevice(user.idToken);
    const QString second = registerDevice(user.idToken, u"Laptop"_s);
    const QString elsewhere = registerDevice(other.idToken);
    const Answer sent = identityCall(http, backend, u"accounts:sendOobCode"_s,
                                     {{u"requestType"_s, u"VERIFY_AND_CHANGE_EMAIL"_s}, {u"idToken"_s, user.idToken},
                                      {u"newEmail"_s, u"moved@example.com"_s}});
    ASSERT_EQ(sent.status, 200);
    // Asking for the change ends nothing; following the link does.
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, first}}, user.idToken).status, 200);
    const auto mail = backend.server().identity().lastEmailTo(u"moved@example.com"_s);
    ASSERT_TRUE(mail);
    // The link is opened without a token, as from a mail program; the address itself carries the
    // proof.
    ASSERT_EQ(http.get(mail->link).status, 200);

    // Signing in with the new address and the old password shows that the change took effect. It
    // also gives a token issued afterwards, so the 410 answers below speak of the sessions and not
    // of an outdated token.
    const QString token = identityCall(http, backend, u"accounts:signInWithPassword"_s,
                                       {{u"email"_s, u"moved@example.com"_s}, {u"password"_s, user.password},
                                        {u"returnSecureToken"_s, true}})
                              .object().value(u"idToken"_s).toString();
    for (const QString &id : {first, second})
        EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, id}}, token).status, 410);
    EXPECT_TRUE(http.get(url(u"/auth/sessions"_s), token).array().isEmpty());
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, elsewhere}}, other.idToken).status, 200);

    // Proving an address signs nobody out.
    const auto fresh = backend.createUser({}, u"secret-pass-1"_s, false);
    // Registered before the address is proved, and checked afterwards with the same token, so both
    // the session and the token have to survive.
    const QString freshSession = registerDevice(fresh.idToken);
    ASSERT_EQ(identityCall(http, backend, u"accounts:sendOobCode"_s,
                           {{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, fresh.idToken}})
                  .status,
              200);
    ASSERT_EQ(http.get(backend.server().identity().lastEmailTo(fresh.email)->link).status, 200);
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, freshSession}}, fresh.idToken).status, 200);
}

TEST_F(SessionRoutesTest, APasswordResetEndsEveryDeviceSessionOfTheAccount)
{
    const auto user = backend.createUser();
    const auto other = backend.createUser();
    const QString first = registerDevice(user.idToken);
    const QString second = registerDevice(user.idToken, u"Laptop"_s);
    const QString elsewhere = registerDevice(other.idToken);
    // Takes the address and no token, since a person who forgot the password cannot sign in.
    ASSERT_EQ(identityCall(http, backend, u"accounts:sendOobCode"_s,
                           {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email}})
                  .status,
              200);
    const auto mail = backend.server().identity().lastEmailTo(user.email);
    ASSERT_TRUE(mail);
    // Asking for a reset ends nothing; setting the new password does.
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, first}}, user.idToken).status, 200);
    // Uses the code from the mail directly, where the address change above follows the link.
    ASSERT_EQ(identityCall(http, backend, u"accounts:resetPassword"_s,
                           {{u"oobCode"_s, mail->code}, {u"newPassword"_s, u"reset-pass-2"_s}})
                  .status,
              200);

    // Only the new password is tried here, and the token it gives is newer than the reset, so the
    // checks below do not depend on the old one.
    const QString token = identityCall(http, backend, u"accounts:signInWithPassword"_s,
                                       {{u"email"_s, user.email}, {u"password"_s, u"reset-pass-2"_s},
                                        {u"returnSecureToken"_s, true}})
                              .object().value(u"idToken"_s).toString();
    for (const QString &id : {first, second})
        EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, id}}, token).status, 410);
    EXPECT_TRUE(http.get(url(u"/auth/sessions"_s), token).array().isEmpty());
    EXPECT_EQ(call("PATCH", u"/auth/session/heartbeat"_s, {{u"session_id"_s, elsewhere}}, other.idToken).status, 200);
}

// Asked without a token, because a client needs these values before anybody signs in.
TEST_F(SessionRoutesTest, BootstrapFollowsTheServerSettings)
{
    const Answer defaults = http.get(url(u"/system/bootstrap"_s));
    ASSERT_EQ(defaults.status, 200);
    EXPECT_EQ(defaults.object().value(u"min_version"_s).toString(), u"1.0.0"_s);
    // By default the key is absent, not false.
    EXPECT_FALSE(defaults.object().contains(u"force_update"_s));
    EXPECT_EQ(defaults.object().value(u"download_url"_s).toString(),
              backend.baseUrl() + u"/download/VantrelAI-Setup.exe"_s);

    // A second store over the server's own database. The next request must already show the new
    // values, so the route may not keep those it answered with before.
    backend::SystemSettingsStore settings(backend.server().database());
    settings.set(u"min_version"_s, u"2.0.0"_s);
    settings.set(u"force_update"_s, u"true"_s);
    const QJsonObject forced = http.get(url(u"/system/bootstrap"_s)).object();
    EXPECT_EQ(forced.value(u"min_version"_s).toString(), u"2.0.0"_s);
    // The setting is stored as the text "true", but toBool() gives false for a JSON string, so the
    // route has to send a real boolean.
    EXPECT_TRUE(forced.value(u"force_update"_s).toBool());
}

} // namespace
