// Recent sign-in demands, e-mail change by link and phone verification of the identity service.
#include "identity_fixture.h"
#include "log_capture.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace backend_tests;

namespace {

using AccountSecurityTest = IdentityTest;

// Reads the address from the first entry of a lookup answer. A refused lookup has no "users", and
// each step of the chain then yields an undefined value, so the result is an empty string and a
// comparison with a real address fails without a crash.
QString accountEmail(const Answer &lookup)
{
    return lookup.object().value(u"users"_s)[0].toObject().value(u"email"_s).toString();
}

// Operations that change how the account signs in, or remove it, with the token to use.
struct SensitiveCase {
    // Printed with a failed check, as the cases share the same lines of test code.
    const char *name;
    QString operation;
    // Holds everything but the ID token, which the test adds because each case is tried with
    // several tokens.
    QJsonObject body;
};

// Password and direct e-mail change go through the same operation, so it is the fields in the
// body, not the operation name, that make an update sensitive.
QList<SensitiveCase> sensitiveCases()
{
    return {
        {"password change", u"accounts:update"_s, {{u"password"_s, u"another-pass-9"_s}}},
        {"direct e-mail change", u"accounts:update"_s, {{u"email"_s, u"direct@example.com"_s}}},
        {"e-mail change by link", u"accounts:sendOobCode"_s,
         {{u"requestType"_s, u"VERIFY_AND_CHANGE_EMAIL"_s}, {u"newEmail"_s, u"linked@example.com"_s}}},
        {"deletion", u"accounts:delete"_s, {}},
    };
}

TEST_F(AccountSecurityTest, SensitiveChangesNeedARecentSignIn)
{
    // Each case gets its own account, because its last step really changes or deletes the one it
    // used.
    for (const auto &c : sensitiveCases()) {
        const auto user = backend.createUser();
        // One second more than five minutes since the sign-in, which is late enough for a refusal.
        clock().advance(301s);
        // A refreshed token keeps the time of its sign-in, so it is as stale.
        const auto refreshed = refresh(user.refreshToken).object().value(u"id_token"_s).toString();
        for (const QString &token : {user.idToken, refreshed}) {
            // A copy, so that the shared case body never carries a token from an earlier round.
            QJsonObject body = c.body;
            body.insert(u"idToken"_s, token);
            expectRefusal(call(c.operation, body), u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s, c.name);
        }
        // Matters most for the deletion case: two refused calls must have left the account in
        // place.
        EXPECT_TRUE(identity().user(user.uid)) << c.name;

        // Signing in by password sets a new sign-in time. It also shows that the refused password
        // change did nothing, since the old password is still accepted.
        const auto again = call(u"accounts:signInWithPassword"_s,
                                {{u"email"_s, user.email}, {u"password"_s, user.password}, {u"returnSecureToken"_s, true}});
        QJsonObject body = c.body;
        body.insert(u"idToken"_s, again.object().value(u"idToken"_s).toString());
        // The request differs from the refused ones only in its token, so the age of the sign-in
        // was the sole obstacle.
        EXPECT_EQ(call(c.operation, body).status, 200) << c.name;
    }
}

TEST_F(AccountSecurityTest, ProfileChangesNeedNoRecentSignIn)
{
    const auto user = backend.createUser();
    // Fifty minutes, far beyond the 301 seconds at which sensitive changes are refused, while the
    // ID token itself is still accepted.
    clock().advance(3000s);
    EXPECT_EQ(call(u"accounts:update"_s, {{u"idToken"_s, user.idToken}, {u"displayName"_s, u"Ada"_s}}).status, 200);
    // The same address again is no change of it.
    EXPECT_EQ(call(u"accounts:update"_s, {{u"idToken"_s, user.idToken}, {u"email"_s, user.email}}).status, 200);
}

// The backend's own deletion route must apply the same demand as the identity operation, or it
// would be a way around it.
TEST_F(AccountSecurityTest, DeletionRouteRefusesAStaleSignIn)
{
    const auto user = backend.createUser();
    clock().advance(301s);
    // The client has shorthands for GET and JSON POST only, so the bearer header is written by
    // hand here.
    const auto answer = http.send("DELETE", backend.baseUrl() + u"/account/delete"_s, {},
                                  {{"Authorization", "Bearer " + user.idToken.toUtf8()}});
    // This route reports the refusal as a 401 with a "detail" text, not as the error.message code
    // the identity operations use.
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.detail(), u"Please sign in again before deleting the account."_s);
    EXPECT_TRUE(identity().user(user.uid));
}

// Walks the change in order: asking for it alters nothing, opening the link applies it, and the
// same link then fails. The checks before the GET must stay before it, since the GET is what moves
// the account.
TEST_F(AccountSecurityTest, EmailChangesOnlyWhenTheLinkIsFollowed)
{
    const auto user = backend.createUser();
    const auto sent = call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"VERIFY_AND_CHANGE_EMAIL"_s},
                                                       {u"idToken"_s, user.idToken},
                                                       {u"newEmail"_s, u"New.Home@Example.com"_s}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    // The address was sent in mixed case and comes back in lower case, the form that the outbox
    // search and the later sign-in use.
    EXPECT_EQ(sent.object().value(u"email"_s).toString(), u"new.home@example.com"_s);
    EXPECT_EQ(accountEmail(call(u"accounts:lookup"_s, {{u"idToken"_s, user.idToken}})), user.email);
    // The link goes to the new address only; the old one receives no mail at this point.
    EXPECT_FALSE(identity().lastEmailTo(user.email));

    const auto mail = identity().lastEmailTo(u"new.home@example.com"_s);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->kind, u"VERIFY_AND_CHANGE_EMAIL"_s);
    EXPECT_TRUE(mail->link.contains(u"mode=verifyAndChangeEmail"_s));
    // Fetching the link is enough to apply the change; no form has to be posted.
    const auto page = http.get(mail->link);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("new.home@example.com"));

    // The old address's sessions end; the new address signs in with the same password.
    expectRefusal(call(u"accounts:lookup"_s, {{u"idToken"_s, user.idToken}}), u"TOKEN_EXPIRED"_s);
    // The refresh token must end as well, or the old session could obtain a new ID token.
    expectRefusal(refresh(user.refreshToken), u"TOKEN_EXPIRED"_s);
    expectRefusal(call(u"accounts:signInWithPassword"_s, {{u"email"_s, user.email}, {u"password"_s, user.password}}),
                  u"EMAIL_NOT_FOUND"_s);
    const auto signedIn = call(u"accounts:signInWithPassword"_s,
                               {{u"email"_s, u"new.home@example.com"_s}, {u"password"_s, user.password}});
    ASSERT_EQ(signedIn.status, 200);
    // Same uid as before: the account was moved to the new address, not created again.
    EXPECT_EQ(signedIn.object().value(u"localId"_s).toString(), user.uid);
    // Opening a link that was mailed to the new address counts as proof of it, so no separate
    // verification is needed.
    EXPECT_TRUE(identity().user(user.uid)->emailVerified);

    // The link is used once.
    EXPECT_EQ(http.get(mail->link).status, 400);
}

TEST_F(AccountSecurityTest, EmailChangeRefusals)
{
    const auto user = backend.createUser();
    const auto other = backend.createUser();
    // The message is the exact error text, so a request refused for a different reason fails the
    // test too.
    struct Case {
        const char *name;
        QJsonObject body;
        QString message;
    } cases[] = {
        {"taken address", {{u"idToken"_s, user.idToken}, {u"newEmail"_s, other.email}}, u"EMAIL_EXISTS"_s},
        {"malformed address", {{u"idToken"_s, user.idToken}, {u"newEmail"_s, u"nope"_s}}, u"INVALID_EMAIL"_s},
        {"no address", {{u"idToken"_s, user.idToken}}, u"INVALID_EMAIL"_s},
        {"no token", {{u"newEmail"_s, u"free@example.com"_s}}, u"INVALID_ID_TOKEN"_s},
    };
    // Taken by value because the request type, equal in all cases, is added to the body here.
    for (auto c : cases) {
        c.body.insert(u"requestType"_s, u"VERIFY_AND_CHANGE_EMAIL"_s);
        expectRefusal(call(u"accounts:sendOobCode"_s, c.body), c.message, c.name);
    }
    // A refused request must send nothing, not even to the well-formed addresses among the cases.
    EXPECT_TRUE(identity().outbox().isEmpty());
}

// An address can be free when the link is sent and taken when it is opened, so it has to be
// checked at both moments. This covers the second one.
TEST_F(AccountSecurityTest, AnAddressTakenBeforeTheLinkIsFollowedIsNotChangedTo)
{
    const auto user = backend.createUser();
    ASSERT_EQ(call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"VERIFY_AND_CHANGE_EMAIL"_s},
                                               {u"idToken"_s, user.idToken},
                                               {u"newEmail"_s, u"wanted@example.com"_s}}).status, 200);
    const auto link = identity().lastEmailTo(u"wanted@example.com"_s)->link;
    // Takes the address between sending and opening the link; moving this above the request would
    // test the earlier check instead.
    backend.createUser(u"wanted@example.com"_s);
    EXPECT_EQ(http.get(link).status, 400);
    // The failed link leaves the account on its old address.
    EXPECT_EQ(identity().user(user.uid)->email, user.email);
}

// Phone verification has two steps: sending a code returns a session, and confirming needs that
// session with the code from the SMS outbox. The helpers follow these steps, and an ID token
// passed to the second one decides between linking to that account and signing in by number.
class PhoneTest : public IdentityTest {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a
    // refusal the failure is recorded and the session comes back empty.
    QString sendCode(const QString &number)
    {
        const auto answer = call(u"accounts:sendVerificationCode"_s, {{u"phoneNumber"_s, number}});
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object().value(u"sessionInfo"_s).toString();
    }
    // The newest message to any number, so read it right after the send it belongs to. The outbox
    // must not be empty.
    QString lastCode() { return backend.server().identity().smsOutbox().last().code; }
    // A code for the number, confirmed at once.
    Answer verify(const QString &number, const QString &idToken = {})
    {
        // Must come before lastCode(), which would otherwise read the message of an earlier send.
        const QString session = sendCode(number);
        return confirm(session, lastCode(), idToken);
    }
    Answer confirm(const QString &session, const QString &code, const QString &idToken = {})
    {
        QJsonObject body{{u"sessionInfo"_s, session}, {u"code"_s, code}};
        // The member is left out, not sent empty, when there is no token: its absence is what asks
        // for a sign-in by number.
        if (!idToken.isEmpty())
            body.insert(u"idToken"_s, idToken);
        return call(u"accounts:signInWithPhoneNumber"_s, body);
    }
    QJsonObject account(const QString &idToken)
    {
        return call(u"accounts:lookup"_s, {{u"idToken"_s, idToken}}).object().value(u"users"_s)[0].toObject();
    }
};

TEST_F(PhoneTest, LinksThenReplacesTheNumberOfTheSignedInAccount)
{
    // Created before the first request so that the lines of the whole exchange are captured.
    LogCapture log;
    const auto user = backend.createUser();
    const auto session = sendCode(u"+447700900123"_s);
    // Kept in a variable because the second verification below sends another message, after which
    // lastCode() returns a different code.
    const QString code = lastCode();
    EXPECT_EQ(code.size(), 6);
    const auto linked = confirm(session, code, user.idToken);
    ASSERT_EQ(linked.status, 200) << linked.body.toStdString();
    EXPECT_EQ(linked.object().value(u"localId"_s).toString(), user.uid);
    EXPECT_FALSE(linked.object().value(u"isNewUser"_s).toBool());
    const auto token = linked.object().value(u"idToken"_s).toString();
    // Linking a number does not turn the session into a phone sign-in; the new token still names
    // the password.
    EXPECT_EQ(claimsOf(token).value(u"firebase"_s)[u"sign_in_provider"_s].toString(), u"password"_s);

    auto described = account(token);
    EXPECT_EQ(described.value(u"phoneNumber"_s).toString(), u"+447700900123"_s);
    QStringList providers;
    for (const auto &entry : described.value(u"providerUserInfo"_s).toArray())
        providers << entry[u"providerId"_s].toString();
    // The comparison includes the order: password first, then phone.
    EXPECT_EQ(providers, (QStringList{u"password"_s, u"phone"_s}));

    // Uses the token returned by the linking, so the second number goes to the same account.
    const auto replaced = verify(u"+447700900456"_s, token);
    ASSERT_EQ(replaced.status, 200) << replaced.body.toStdString();
    described = account(replaced.object().value(u"idToken"_s).toString());
    EXPECT_EQ(described.value(u"phoneNumber"_s).toString(), u"+447700900456"_s);
    // Still two providers: the new number took the place of the old one and was not added beside
    // it.
    EXPECT_EQ(described.value(u"providerUserInfo"_s).toArray().size(), 2);

    // The code is a secret: the log only names where the message went.
    for (const auto &line : log.lines())
        EXPECT_FALSE(line.contains(code)) << line.toStdString();
}

TEST_F(PhoneTest, ANumberSignsInItsOwnAccount)
{
    // No ID token is passed, so an unknown number creates an account of its own.
    const auto first = verify(u"+15555550100"_s);
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_TRUE(first.object().value(u"isNewUser"_s).toBool());
    const auto again = verify(u"+15555550100"_s);
    EXPECT_FALSE(again.object().value(u"isNewUser"_s).toBool());
    // The second confirmation, with a new code and session, finds the account the first one made.
    EXPECT_EQ(again.object().value(u"localId"_s), first.object().value(u"localId"_s));

    // Another account cannot take it.
    const auto user = backend.createUser();
    // The code is right and the user is signed in; the number's existing owner alone causes the
    // refusal.
    expectRefusal(verify(u"+15555550100"_s, user.idToken), u"PHONE_NUMBER_EXISTS"_s);
}

TEST_F(PhoneTest, SendRefusals)
{
    struct Case {
        const char *name;
        QJsonObject body;
        QString message;
    } cases[] = {
        {"no number", {}, u"MISSING_PHONE_NUMBER"_s},
        {"no plus", {{u"phoneNumber"_s, u"447700900123"_s}}, u"INVALID_PHONE_NUMBER : Invalid format."_s},
        {"a blank inside", {{u"phoneNumber"_s, u"+44 7700900123"_s}}, u"INVALID_PHONE_NUMBER : Invalid format."_s},
        {"too short", {{u"phoneNumber"_s, u"+4412"_s}}, u"INVALID_PHONE_NUMBER : Invalid format."_s},
    };
    for (const auto &c : cases)
        expectRefusal(call(u"accounts:sendVerificationCode"_s, c.body), c.message, c.name);
    // A number that fails the format check must not reach the sending step.
    EXPECT_TRUE(identity().smsOutbox().isEmpty());
}

TEST_F(PhoneTest, CodesPerNumberAreLimited)
{
    // sendCode() expects a 200 each time, so this also proves that the full allowance is usable:
    // with a limit of 3, sends 1 to 3 pass and the fourth is refused.
    for (int i = 0; i < identity().settings().phoneCodeLimit; ++i)
        sendCode(u"+447700900123"_s);
    expectRefusal(call(u"accounts:sendVerificationCode"_s, {{u"phoneNumber"_s, u"+447700900123"_s}}),
                  u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    sendCode(u"+447700900999"_s);   // another number is not held up
    // One second past the window, read from the settings so the test follows a changed value.
    clock().advance(identity().settings().phoneCodeWindow + 1s);
    sendCode(u"+447700900123"_s);
}

TEST_F(PhoneTest, ConfirmRefusals)
{
    const auto user = backend.createUser();
    const auto session = sendCode(u"+447700900123"_s);
    // Picks a code that is sure to be wrong: normally 000000, but 111111 if 000000 happens to be
    // the real one.
    const QString wrong = lastCode() == u"000000"_s ? u"111111"_s : u"000000"_s;
    struct Case {
        const char *name;
        QString session;
        QString code;
        QString message;
    } cases[] = {
        {"wrong code", session, wrong, u"INVALID_CODE"_s},
        {"unknown session", u"made-up"_s, lastCode(), u"INVALID_SESSION_INFO"_s},
        {"no session", {}, lastCode(), u"MISSING_SESSION_INFO"_s},
        {"no code", session, {}, u"MISSING_CODE"_s},
    };
    for (const auto &c : cases)
        expectRefusal(confirm(c.session, c.code, user.idToken), c.message, c.name);
    // A refusal does not use the verification up.
    EXPECT_EQ(confirm(session, lastCode(), user.idToken).status, 200);
    // A spent session is reported as unknown, although the code is still the right one.
    expectRefusal(confirm(session, lastCode(), user.idToken), u"INVALID_SESSION_INFO"_s, "used once");
}

TEST_F(PhoneTest, AVerificationEndsAfterItsLifetimeOrTooManyWrongCodes)
{
    const auto user = backend.createUser();
    const auto expiring = sendCode(u"+447700900123"_s);
    const QString expiringCode = lastCode();
    clock().advance(identity().settings().phoneCodeLifetime + 1s);
    // Signs in again after the clock has moved, so that the refusals below come from the
    // verification and not from an old ID token.
    const auto fresh = call(u"accounts:signInWithPassword"_s,
                            {{u"email"_s, user.email}, {u"password"_s, user.password}}).object().value(u"idToken"_s).toString();
    // The code is correct, which leaves its age as the reason.
    expectRefusal(confirm(expiring, expiringCode, fresh), u"SESSION_EXPIRED"_s);

    const auto guessed = sendCode(u"+447700900124"_s);
    const QString right = lastCode();
    const QString wrong = right == u"000000"_s ? u"111111"_s : u"000000"_s;
    // Each wrong try, the last permitted one included, is answered as a wrong code; the session is
    // gone only for the try after it.
    for (int i = 0; i < identity().settings().phoneCodeAttempts; ++i)
        expectRefusal(confirm(guessed, wrong, fresh), u"INVALID_CODE"_s);
    // Even the right code comes too late now, so guessing cannot go on within one session.
    expectRefusal(confirm(guessed, right, fresh), u"INVALID_SESSION_INFO"_s);
}

TEST_F(AccountSecurityTest, PasswordChangedNoticeGoesToTheCallersAddress)
{
    const auto user = backend.createUser();
    const QString url = backend.baseUrl() + u"/send-password-changed-email"_s;
    // Without a bearer token there is no account to notify.
    EXPECT_EQ(http.postJson(url, {}).status, 401);
    // The body is empty: the recipient is taken from the token, so a caller cannot direct the
    // notice to someone else.
    const auto answer = http.postJson(url, {}, user.idToken);
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto mail = identity().lastEmailTo(user.email);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->kind, u"PASSWORD_CHANGED"_s);
    // The notice only informs, so it carries no link to follow.
    EXPECT_TRUE(mail->link.isEmpty());
}

} // namespace
