/*
 * Drives the identity REST operations the way a client would: sign-up, password, custom-token and
 * provider sign-in, refresh and lookup. A typical test prepares accounts or settings directly on
 * the server, sends requests over HTTP, and then checks the JSON answer, the claims in the ID
 * token or the stored user. Limits and lifetimes are tested by moving the backend's clock, so no
 * test waits for real time. Order matters within a test, because accounts, failure counts and the
 * clock carry over from one request to the next.
 */
#include "identity_fixture.h"

#include "store/database.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QPasswordDigestor>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace backend_tests;

namespace {

using SignInTest = IdentityTest;

// Follows one account from sign-up to a later sign-in. The uid from the first answer is the
// reference: it must come back in the token's sub and user_id claims and again as localId when the
// user signs in.
TEST_F(SignInTest, SignUpThenSignInGivesWorkingTokens)
{
    // The address is sent in mixed case; the answer must hold it in lower case, and the sign-in
    // further down uses that lower-case form.
    const auto signUp = call(u"accounts:signUp"_s, {{u"email"_s, u"New.User@Example.com"_s},
                                                    {u"password"_s, u"secret-pass-1"_s},
                                                    {u"returnSecureToken"_s, true}});
    ASSERT_EQ(signUp.status, 200) << signUp.body.toStdString();
    const auto created = signUp.object();
    EXPECT_EQ(created.value(u"kind"_s).toString(), u"identitytoolkit#SignupNewUserResponse"_s);
    EXPECT_EQ(created.value(u"email"_s).toString(), u"new.user@example.com"_s);
    // Lifetimes are answered as decimal text, not as JSON numbers, hence toString() here and in
    // the other tests.
    EXPECT_EQ(created.value(u"expiresIn"_s).toString(), u"3600"_s);
    EXPECT_FALSE(created.value(u"refreshToken"_s).toString().isEmpty());
    const auto uid = created.value(u"localId"_s).toString();
    ASSERT_FALSE(uid.isEmpty());

    const auto claims = claimsOf(created.value(u"idToken"_s).toString());
    EXPECT_EQ(claims.value(u"iss"_s).toString(), u"https://securetoken.google.com/"_s
                                                     + backend.server().options().projectId);
    EXPECT_EQ(claims.value(u"aud"_s).toString(), backend.server().options().projectId);
    EXPECT_EQ(claims.value(u"sub"_s).toString(), uid);
    EXPECT_EQ(claims.value(u"user_id"_s).toString(), uid);
    EXPECT_FALSE(claims.value(u"email_verified"_s).toBool());
    EXPECT_EQ(claims.value(u"firebase"_s)[u"sign_in_provider"_s].toString(), u"password"_s);
    // The claims must agree with the answered expiresIn: exp lies 3600 seconds after iat.
    EXPECT_EQ(claims.value(u"exp"_s).toInteger() - claims.value(u"iat"_s).toInteger(), 3600);

    const auto signIn = call(u"accounts:signInWithPassword"_s,
                             {{u"email"_s, u"new.user@example.com"_s},
                              {u"password"_s, u"secret-pass-1"_s},
                              {u"returnSecureToken"_s, true}});
    ASSERT_EQ(signIn.status, 200);
    const auto session = signIn.object();
    EXPECT_EQ(session.value(u"localId"_s).toString(), uid);
    EXPECT_TRUE(session.value(u"registered"_s).toBool());
    // No display name was given, yet the key must be there as a string. Comparing toString() with
    // an empty text would not show this, since a missing key also reads as empty.
    EXPECT_TRUE(session.value(u"displayName"_s).isString());
    // The ID token must also be accepted outside the identity operations, by the ordinary
    // workspace route.
    EXPECT_EQ(workspaces(session.value(u"idToken"_s).toString()).status, 200);
}

TEST_F(SignInTest, FailuresCarryFirebaseMessages)
{
    const auto existing = backend.createUser(u"taken@example.com"_s);
    const auto disabled = backend.createUser(u"disabled@example.com"_s);
    // Disabled only after createUser() has returned its tokens. That leaves an ID token issued
    // while the account was active, which the lookup case needs to show that disabling also
    // reaches tokens already handed out.
    identity().setUserDisabled(disabled.uid, true);

    struct Case {
        const char *name;
        QString operation;
        QJsonObject body;
        QString message;
    };
    // Builds the form-encoded text that travels inside the JSON field postBody. The token goes in
    // without percent-encoding, which works because a JWT consists of base64url characters and
    // dots.
    const auto idpPost = [](const QString &token) {
        return QJsonObject{{u"postBody"_s, QString(u"id_token="_s + token + u"&providerId=google.com"_s)},
                           {u"requestUri"_s, u"http://localhost"_s},
                           {u"returnSecureToken"_s, true}};
    };
    // Each row breaks one thing. The taken address differs from the stored one only in case, the
    // short password has 5 characters where 6 are needed, and the two token rows pass a genuine ID
    // token where another kind of token is expected.
    const Case cases[] = {
        {"e-mail taken", u"accounts:signUp"_s,
         {{u"email"_s, u"TAKEN@example.com"_s}, {u"password"_s, u"secret-pass-2"_s}}, u"EMAIL_EXISTS"_s},
        {"bad e-mail", u"accounts:signUp"_s,
         {{u"email"_s, u"not-an-address"_s}, {u"password"_s, u"secret-pass-2"_s}}, u"INVALID_EMAIL"_s},
        {"no e-mail", u"accounts:signUp"_s, {{u"password"_s, u"secret-pass-2"_s}}, u"INVALID_EMAIL"_s},
        {"no password", u"accounts:signUp"_s, {{u"email"_s, u"a@example.com"_s}}, u"MISSING_PASSWORD"_s},
        {"short password", u"accounts:signUp"_s,
         {{u"email"_s, u"a@example.com"_s}, {u"password"_s, u"12345"_s}},
         u"WEAK_PASSWORD : Password should be at least 6 characters"_s},
        {"unknown e-mail", u"accounts:signInWithPassword"_s,
         {{u"email"_s, u"nobody@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}},
         u"EMAIL_NOT_FOUND"_s},
        {"wrong password", u"accounts:signInWithPassword"_s,
         {{u"email"_s, existing.email}, {u"password"_s, u"wrong-pass"_s}}, u"INVALID_PASSWORD"_s},
        {"sign-in without password", u"accounts:signInWithPassword"_s,
         {{u"email"_s, existing.email}}, u"MISSING_PASSWORD"_s},
        {"disabled account", u"accounts:signInWithPassword"_s,
         {{u"email"_s, disabled.email}, {u"password"_s, disabled.password}}, u"USER_DISABLED"_s},
        {"disabled account's token", u"accounts:lookup"_s, {{u"idToken"_s, disabled.idToken}},
         u"USER_DISABLED"_s},
        {"garbage ID token", u"accounts:lookup"_s, {{u"idToken"_s, u"x.y.z"_s}}, u"INVALID_ID_TOKEN"_s},
        {"no ID token", u"accounts:update"_s, {{u"displayName"_s, u"X"_s}}, u"INVALID_ID_TOKEN"_s},
        {"ID token as custom token", u"accounts:signInWithCustomToken"_s,
         {{u"token"_s, existing.idToken}}, u"INVALID_CUSTOM_TOKEN"_s},
        {"foreign IdP token", u"accounts:signInWithIdp"_s, idpPost(existing.idToken),
         u"INVALID_IDP_RESPONSE"_s},
        {"reset of unknown e-mail", u"accounts:sendOobCode"_s,
         {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, u"nobody@example.com"_s}},
         u"EMAIL_NOT_FOUND"_s},
        {"unknown code", u"accounts:resetPassword"_s,
         {{u"oobCode"_s, u"made-up"_s}, {u"newPassword"_s, u"secret-pass-9"_s}}, u"INVALID_OOB_CODE"_s},
        {"unknown verify code", u"accounts:update"_s, {{u"oobCode"_s, u"made-up"_s}},
         u"INVALID_OOB_CODE"_s},
    };
    // The row's name is passed along as the failure text, as the assertions inside expectRefusal()
    // would otherwise not tell which case failed.
    for (const auto &c : cases)
        expectRefusal(call(c.operation, c.body), c.message, c.name);
}

// Both requests are well formed and would create an account with the default settings, so the
// refusal can be put down to the switch. The settings are changed on the live server and apply to
// the next request.
TEST_F(SignInTest, SwitchedOffSignInIsNotAllowed)
{
    identity().settings().passwordSignInEnabled = false;
    expectRefusal(call(u"accounts:signUp"_s,
                       {{u"email"_s, u"a@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}}),
                  u"OPERATION_NOT_ALLOWED"_s);
    identity().settings().idpSignInEnabled = false;
    // Minting works on the service directly and is not stopped by the switch, which gives the
    // request a genuine provider token.
    const auto token = identity().mintIdpToken(u"google.com"_s, u"sub-1"_s, u"g@example.com"_s);
    expectRefusal(call(u"accounts:signInWithIdp"_s,
                       {{u"postBody"_s, QString(u"id_token="_s + token + u"&providerId=google.com"_s)}}),
                  u"OPERATION_NOT_ALLOWED"_s);
}

TEST_F(SignInTest, ApiKeyIsChecked)
{
    // The service's host name is a path segment below identityUrl(). The address is built by hand
    // here because call() goes through a helper meant for ordinary requests, while this test has
    // to control the key itself.
    const QString path = backend.identityUrl() + u"identitytoolkit.googleapis.com/v1/accounts:signUp"_s;
    const QJsonObject body{{u"email"_s, u"k@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}};
    // Three ways to lack a valid key: no parameter, a wrong value and an empty value. All must get
    // the same answer.
    for (const QString &url : QStringList{path, path + u"?key=wrong-key"_s, path + u"?key="_s}) {
        const auto answer = http.postJson(url, body);
        EXPECT_EQ(answer.status, 400);
        const auto error = answer.object().value(u"error"_s).toObject();
        EXPECT_EQ(error.value(u"message"_s).toString(),
                  u"API key not valid. Please pass a valid API key."_s);
        // Besides the text, the error carries a fixed reason code in the first entry of details.
        EXPECT_EQ(error.value(u"details"_s)[0][u"reason"_s].toString(), u"API_KEY_INVALID"_s);
        EXPECT_EQ(answer.detail(), u"API key not valid. Please pass a valid API key."_s);
    }
    // The body was valid each time, so this shows that the key is checked before an account is
    // made. It also leaves the address free for the sign-up below.
    EXPECT_FALSE(identity().userByEmail(u"k@example.com"_s));

    // The same path without a key parameter succeeds once the key comes in the X-Goog-Api-Key
    // header.
    const auto viaHeader = http.send("POST", path, QJsonDocument(body).toJson(),
                                     {{"Content-Type", "application/json"},
                                      {"X-Goog-Api-Key", backend.apiKey().toLatin1()}});
    EXPECT_EQ(viaHeader.status, 200);
}

// The refresh token outlives the ID token and is handed back unchanged instead of being replaced,
// so the same one can be used again further down.
TEST_F(SignInTest, RefreshKeepsTheRefreshTokenAndRenewsTheIdToken)
{
    const auto user = backend.createUser();
    clock().advance(2h); // the first ID token has expired by now
    // Two hours are 7200 seconds, twice the 3600-second lifetime, so the workspace route refuses
    // the token with 401.
    EXPECT_EQ(workspaces(user.idToken).status, 401);

    const auto form = refresh(user.refreshToken);
    ASSERT_EQ(form.status, 200) << form.body.toStdString();
    const auto answer = form.object();
    EXPECT_EQ(answer.value(u"token_type"_s).toString(), u"Bearer"_s);
    EXPECT_EQ(answer.value(u"expires_in"_s).toString(), u"3600"_s);
    // A client that stored the first refresh token can go on using it after this call.
    EXPECT_EQ(answer.value(u"refresh_token"_s).toString(), user.refreshToken);
    EXPECT_EQ(answer.value(u"user_id"_s).toString(), user.uid);
    EXPECT_EQ(answer.value(u"project_id"_s).toString(), backend.server().options().projectId);
    EXPECT_EQ(workspaces(answer.value(u"id_token"_s).toString()).status, 200);
    // auth_time is the sign-in's, not the refresh's.
    EXPECT_EQ(claimsOf(answer.value(u"id_token"_s).toString()).value(u"auth_time"_s),
              claimsOf(user.idToken).value(u"auth_time"_s));

    // The token endpoint takes a JSON body as well as a form; the same refresh token serves both.
    const auto json = http.postJson(backend.identityUrl() + u"securetoken.googleapis.com/v1/token?key="_s
                                        + backend.apiKey(),
                                    {{u"grant_type"_s, u"refresh_token"_s},
                                     {u"refresh_token"_s, user.refreshToken}});
    EXPECT_EQ(json.status, 200);

    expectRefusal(refresh(u"not-a-token"_s), u"INVALID_REFRESH_TOKEN"_s);
    // The refresh token is genuine here and only the grant type is wrong, so the refusal cannot
    // come from the token.
    const auto wrongGrant = http.send(
        "POST", backend.identityUrl() + u"securetoken.googleapis.com/v1/token?key="_s + backend.apiKey(),
        "grant_type=password&refresh_token=" + user.refreshToken.toLatin1(),
        {{"Content-Type", "application/x-www-form-urlencoded"}});
    expectRefusal(wrongGrant, u"INVALID_GRANT_TYPE"_s);
}

TEST_F(SignInTest, ShortIdTokenLifetimeExpires)
{
    // Set before the sign-in, since the token's expiry is a claim written when it is issued.
    identity().setIdTokenLifetime(60s);
    const auto signIn = backend.createUser();
    const auto session = call(u"accounts:signInWithPassword"_s,
                              {{u"email"_s, signIn.email}, {u"password"_s, signIn.password}})
                             .object();
    EXPECT_EQ(session.value(u"expiresIn"_s).toString(), u"60"_s);
    const auto token = session.value(u"idToken"_s).toString();
    // Accepted at first, which shows that the later refusal comes from the passing of time and not
    // from a malformed token.
    EXPECT_EQ(call(u"accounts:lookup"_s, {{u"idToken"_s, token}}).status, 200);
    // One second beyond the 60-second lifetime.
    clock().advance(61s);
    expectRefusal(call(u"accounts:lookup"_s, {{u"idToken"_s, token}}), u"TOKEN_EXPIRED"_s);
}

// Walks through the lock: two failures reach the limit of 2, the third attempt is refused whatever
// its password, and the lock ends once the window has passed.
TEST_F(SignInTest, RepeatedFailedSignInsAreLimited)
{
    // Must be a reference: a copy would leave the server's own settings as they were.
    auto &settings = identity().settings();
    settings.failedSignInLimit = 2;
    settings.failedSignInWindow = 60s;
    const auto user = backend.createUser();
    const QJsonObject wrong{{u"email"_s, user.email}, {u"password"_s, u"wrong-pass"_s}};
    const QJsonObject right{{u"email"_s, user.email}, {u"password"_s, user.password}};

    expectRefusal(call(u"accounts:signInWithPassword"_s, wrong), u"INVALID_PASSWORD"_s);
    expectRefusal(call(u"accounts:signInWithPassword"_s, wrong), u"INVALID_PASSWORD"_s);
    // Locked now, even with the right password.
    expectRefusal(call(u"accounts:signInWithPassword"_s, right), u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Another address is not affected.
    const auto other = backend.createUser();
    // The failures are counted for the address and not for the client, as both users sign in from
    // the same one.
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s,
                   {{u"email"_s, other.email}, {u"password"_s, other.password}})
                  .status,
              200);

    // At 61 seconds both failures lie outside the 60-second window, so the right password, refused
    // a moment ago, is accepted.
    clock().advance(61s);
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s, right).status, 200);
    // Success clears the count.
    expectRefusal(call(u"accounts:signInWithPassword"_s, wrong), u"INVALID_PASSWORD"_s);
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s, right).status, 200);
}

// Trace with a limit of 2: "one" is created, "weak" is refused without counting, "two" is created
// as the second, and "three" is refused. After the window has passed, "three" succeeds.
TEST_F(SignInTest, SignUpsFromOneClientAreLimited)
{
    auto &settings = identity().settings();
    settings.signUpLimit = 2;
    settings.signUpWindow = 60s;
    // The default password is long enough, so a call that gives only an address can fail on the
    // limit but not on the password.
    const auto signUp = [&](const QString &email, const QString &password = u"secret-pass-1"_s) {
        return call(u"accounts:signUp"_s, {{u"email"_s, email}, {u"password"_s, password}});
    };

    EXPECT_EQ(signUp(u"one@example.com"_s).status, 200);
    // Refused before any hashing: it does not count.
    expectRefusal(signUp(u"weak@example.com"_s, u"123"_s), u"WEAK_PASSWORD : Password should be at least 6 characters"_s);
    EXPECT_EQ(signUp(u"two@example.com"_s).status, 200);
    expectRefusal(signUp(u"three@example.com"_s), u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Signing in is not limited by it.
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s, {{u"email"_s, u"one@example.com"_s}, {u"password"_s, u"secret-pass-1"_s}})
                  .status,
              200);

    clock().advance(61s);
    // The same address as in the refused attempt: getting 200 and not EMAIL_EXISTS shows that the
    // refusal left no account behind.
    EXPECT_EQ(signUp(u"three@example.com"_s).status, 200);
}

// Signing in is the moment when the server has the plain password, so that is when it can replace
// a stored hash of another kind or cost. The test puts an older hash in place and watches when the
// stored text changes.
TEST_F(SignInTest, PasswordsAreKeptAsArgon2idAndOlderHashesMoveOnAtTheNextSignIn)
{
    const auto user = backend.createUser();
    // Reads the user again at every call, so each check sees what the latest sign-in left behind.
    const auto stored = [&] { return identity().user(user.uid)->passwordHash; };
    const auto signIn = [&](const QString &password) {
        return call(u"accounts:signInWithPassword"_s, {{u"email"_s, user.email}, {u"password"_s, password}});
    };
    EXPECT_TRUE(stored().startsWith(u"$argon2id$v=19$m=8,t=1,p=1$"_s)) << stored().toStdString();
    EXPECT_FALSE(stored().contains(user.password));

    // As an earlier version kept it.
    const QByteArray salt = "0123456789abcdef";
    // The 1000 rounds given here must equal the number written into the text below, because a
    // verifier has to repeat the derivation from that text alone. 32 is the length of the derived
    // key in bytes.
    const auto derived = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, user.password.toUtf8(), salt, 1000, 32);
    // Four fields separated by dollar signs: scheme, rounds, salt and derived key, the last two in
    // base64.
    const QString pbkdf2 = u"pbkdf2-sha256$1000$"_s + QString::fromLatin1(salt.toBase64()) + u'$'
                        + QString::fromLatin1(derived.toBase64());
    // Written straight into the table, as the service itself stores new passwords as Argon2id.
    backend.server().database().exec(u"UPDATE users SET password_hash = ? WHERE uid = ?"_s, {pbkdf2, user.uid});

    expectRefusal(signIn(u"not-the-password"_s), u"INVALID_PASSWORD"_s);
    // A failed attempt must not touch the stored hash: replacing it there would store the wrong
    // password.
    EXPECT_EQ(stored(), pbkdf2);
    EXPECT_EQ(signIn(user.password).status, 200);
    EXPECT_TRUE(stored().startsWith(u"$argon2id$"_s)) << stored().toStdString();
    // This sign-in is checked against the new hash, so it proves that the replacement was made
    // from the right password.
    EXPECT_EQ(signIn(user.password).status, 200);
    expectRefusal(signIn(u"not-the-password"_s), u"INVALID_PASSWORD"_s);

    // A changed cost moves the hash on the same way.
    identity().settings().passwordCost = {2, 16 * 1024};
    EXPECT_EQ(signIn(user.password).status, 200);
    // The cost pairs the number of passes with memory in bytes: 2 passes give t=2, and 16 * 1024
    // bytes are 16 KiB, written as m=16.
    EXPECT_TRUE(stored().startsWith(u"$argon2id$v=19$m=16,t=2,p=1$"_s)) << stored().toStdString();
}

// A custom token names a uid and not an existing account. Its first use creates the user under
// that uid; a second use within its lifetime finds the same user again.
TEST_F(SignInTest, CustomTokensThisServerMinted)
{
    const auto token = identity().mintCustomToken(u"custom-uid-1"_s);
    const auto first = call(u"accounts:signInWithCustomToken"_s,
                            {{u"token"_s, token}, {u"returnSecureToken"_s, true}});
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    EXPECT_TRUE(first.object().value(u"isNewUser"_s).toBool());
    EXPECT_EQ(first.object().value(u"expiresIn"_s).toString(), u"3600"_s);
    const auto idToken = first.object().value(u"idToken"_s).toString();
    EXPECT_EQ(claimsOf(idToken).value(u"sub"_s).toString(), u"custom-uid-1"_s);
    EXPECT_EQ(claimsOf(idToken).value(u"firebase"_s)[u"sign_in_provider"_s].toString(), u"custom"_s);
    EXPECT_EQ(workspaces(idToken).status, 200);
    // The session is a full one: its refresh token works like that of a password sign-in.
    EXPECT_EQ(refresh(first.object().value(u"refreshToken"_s).toString()).status, 200);

    const auto second = call(u"accounts:signInWithCustomToken"_s, {{u"token"_s, token}});
    EXPECT_FALSE(second.object().value(u"isNewUser"_s).toBool());

    // Two hours exceed the custom token's lifetime. An expired one is answered as
    // INVALID_CUSTOM_TOKEN, unlike an expired ID token, which gives TOKEN_EXPIRED.
    clock().advance(2h);
    expectRefusal(call(u"accounts:signInWithCustomToken"_s, {{u"token"_s, token}}),
                  u"INVALID_CUSTOM_TOKEN"_s);
}

// The account is tied to the provider's subject, here g-sub-1. The second sign-in must reach the
// same localId through that link and must not create another user.
TEST_F(SignInTest, IdpSignInCreatesThenFindsTheLinkedAccount)
{
    // The field name is a parameter because the token may arrive as id_token or as access_token;
    // both are tried below.
    const auto post = [](const QString &field, const QString &token, const QString &provider) {
        return QJsonObject{{u"postBody"_s, QString(field + u"="_s
                                                   + QString::fromLatin1(QUrl::toPercentEncoding(token))
                                                   + u"&providerId="_s + provider)},
                           {u"requestUri"_s, u"http://localhost"_s},
                           {u"returnSecureToken"_s, true}};
    };
    const auto token =
        identity().mintIdpToken(u"google.com"_s, u"g-sub-1"_s, u"Gina@Example.com"_s, u"Gina"_s);
    const auto first = call(u"accounts:signInWithIdp"_s, post(u"id_token"_s, token, u"google.com"_s));
    ASSERT_EQ(first.status, 200) << first.body.toStdString();
    const auto answer = first.object();
    // The federated id joins the provider's account address and the subject from the token.
    EXPECT_EQ(answer.value(u"federatedId"_s).toString(), u"https://accounts.google.com/g-sub-1"_s);
    EXPECT_EQ(answer.value(u"providerId"_s).toString(), u"google.com"_s);
    EXPECT_EQ(answer.value(u"email"_s).toString(), u"gina@example.com"_s);
    EXPECT_TRUE(answer.value(u"emailVerified"_s).toBool());
    EXPECT_EQ(answer.value(u"displayName"_s).toString(), u"Gina"_s);
    EXPECT_TRUE(answer.value(u"isNewUser"_s).toBool());
    EXPECT_EQ(claimsOf(answer.value(u"idToken"_s).toString())
                  .value(u"firebase"_s)[u"sign_in_provider"_s].toString(),
              u"google.com"_s);

    const auto lookup = call(u"accounts:lookup"_s, {{u"idToken"_s, answer.value(u"idToken"_s).toString()}});
    const auto providers = lookup.object().value(u"users"_s)[0][u"providerUserInfo"_s].toArray();
    // Must hold before the entries are indexed below.
    ASSERT_EQ(providers.size(), 1);
    EXPECT_EQ(providers[0][u"providerId"_s].toString(), u"google.com"_s);
    EXPECT_EQ(providers[0][u"rawId"_s].toString(), u"g-sub-1"_s);

    const auto again = call(u"accounts:signInWithIdp"_s, post(u"access_token"_s, token, u"google.com"_s));
    EXPECT_EQ(again.object().value(u"localId"_s), answer.value(u"localId"_s));
    EXPECT_FALSE(again.object().value(u"isNewUser"_s).toBool());

    // The token was minted for google.com, so naming another provider beside it must be refused.
    expectRefusal(call(u"accounts:signInWithIdp"_s, post(u"id_token"_s, token, u"facebook.com"_s)),
                  u"INVALID_IDP_RESPONSE"_s);
}

// Two accounts already use the address that the provider vouches for. What happens to the password
// depends on whether the address had been verified before: if so it stays valid, if not it is
// dropped.
TEST_F(SignInTest, IdpSignInLinksAnAccountWithTheSameAddress)
{
    const auto verified = backend.createUser(u"both@example.com"_s, u"secret-pass-1"_s, true);
    const auto unverified = backend.createUser(u"squat@example.com"_s, u"secret-pass-1"_s, false);
    // Mints a token for the given subject and address. The default arguments make the address a
    // proven one, in contrast to the next test, which passes false.
    const auto signIn = [&](const QString &sub, const QString &email) {
        return call(u"accounts:signInWithIdp"_s,
                    {{u"postBody"_s, QString(u"id_token="_s
                                             + identity().mintIdpToken(u"google.com"_s, sub, email)
                                             + u"&providerId=google.com"_s)},
                     {u"requestUri"_s, u"http://localhost"_s}})
            .object();
    };
    const auto password = [&](const QString &email) {
        return call(u"accounts:signInWithPassword"_s,
                    {{u"email"_s, email}, {u"password"_s, u"secret-pass-1"_s}});
    };

    const auto linked = signIn(u"sub-both"_s, verified.email);
    EXPECT_EQ(linked.value(u"localId"_s).toString(), verified.uid);
    EXPECT_FALSE(linked.value(u"isNewUser"_s).toBool());
    EXPECT_EQ(password(verified.email).status, 200);

    // The address was never proven by whoever set this password: the provider's owner takes
    // the account over and the old password and sessions stop working.
    clock().advance(5s);
    // The clock has moved on since the account was created, so the takeover carries a later time
    // than the session it has to end.
    const auto takenOver = signIn(u"sub-squat"_s, unverified.email);
    EXPECT_EQ(takenOver.value(u"localId"_s).toString(), unverified.uid);
    EXPECT_TRUE(takenOver.value(u"emailVerified"_s).toBool());
    expectRefusal(password(unverified.email), u"INVALID_PASSWORD"_s);
    // The old refresh token is answered as expired and not as INVALID_REFRESH_TOKEN, the answer to
    // text that is no token at all.
    expectRefusal(refresh(unverified.refreshToken), u"TOKEN_EXPIRED"_s);
}

// When the provider does not vouch for the address, the sign-in must neither link to the account
// in use nor open a session.
TEST_F(SignInTest, IdpSignInWithAnUnprovenAddressInUseAsksForConfirmation)
{
    const auto existing = backend.createUser(u"taken@example.com"_s, u"secret-pass-1"_s, true);
    const auto token = identity().mintIdpToken(u"apple.com"_s, u"sub-unproven"_s, existing.email, {}, false);
    const auto answer = call(u"accounts:signInWithIdp"_s,
                             {{u"postBody"_s, QString(u"id_token="_s + token + u"&providerId=apple.com"_s)},
                              {u"requestUri"_s, u"http://localhost"_s}});
    // The status is 200 although nobody is signed in. A client has to look at needConfirmation
    // before it expects tokens.
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto object = answer.object();
    EXPECT_TRUE(object.value(u"needConfirmation"_s).toBool());
    EXPECT_EQ(object.value(u"email"_s).toString(), existing.email);
    // Lists how the existing account can be signed in to, so the client knows what to ask the user
    // for.
    EXPECT_EQ(object.value(u"verifiedProvider"_s).toArray(), QJsonArray{u"password"_s});
    EXPECT_FALSE(object.contains(u"idToken"_s));
    EXPECT_FALSE(object.contains(u"refreshToken"_s));
    // The stored account must be untouched, with no link to the new provider.
    EXPECT_TRUE(identity().userByEmail(existing.email)->providers.isEmpty());
}

} // namespace
