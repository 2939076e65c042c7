/*
 * Feeds literal server answers to the functions beneath the identity plugin and compares what
 * comes out. Error texts and response bodies become error codes, sign-in and refresh answers
 * become tokens with an expiry, and an account lookup becomes a user record that is stored and
 * read back. The last test compares the URLs a transport builds. Expiry is worked out from the
 * fixed kNow passed in by the tests, so those results do not move with the clock.
 */
#include "host/plugins/identity_errors.h"
#include "host/plugins/identity_rest_transport.h"
#include "host/plugins/identity_tokens.h"
#include "host/plugins/identity_user_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// --- error mapping ------------------------------------------------------------------------

struct ErrorCase {
    // The text as the server sends it, which may carry padding or a detail after " : ".
    const char *serverMessage;
    const char *code;
};

// Three rows end in user-token-expired: a stale token, a stale refresh token and USER_NOT_FOUND.
// EMAIL_NOT_FOUND stays apart as user-not-found, since it concerns a sign-in attempt and not a
// running session. The padded INVALID_EMAIL row requires the text to be trimmed before it is
// matched.
const ErrorCase kErrorCases[] = {
    {"EMAIL_NOT_FOUND", "user-not-found"},
    {"INVALID_PASSWORD", "wrong-password"},
    {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
    {"INVALID_EMAIL", "invalid-email"},
    {"USER_DISABLED", "user-disabled"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled", "too-many-requests"},
    {"EMAIL_EXISTS", "email-already-in-use"},
    {"WEAK_PASSWORD : Password should be at least 6 characters", "weak-password"},
    {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
    {"INVALID_ID_TOKEN", "invalid-user-token"},
    {"TOKEN_EXPIRED", "user-token-expired"},
    {"USER_NOT_FOUND", "user-token-expired"},
    {"INVALID_REFRESH_TOKEN", "user-token-expired"},
    {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
    {"INVALID_CUSTOM_TOKEN", "invalid-custom-token"},
    {"INVALID_OOB_CODE", "invalid-action-code"},
    {"MISSING_PASSWORD", "missing-password"},
    {"  INVALID_EMAIL  ", "invalid-email"},
    {"EMAIL_NOT_FOUND_SOMEWHERE", "unknown"},      // only the codes that take detail match by prefix
    {"QUOTA_EXCEEDED : Exceeded quota", "unknown"},
};

TEST(IdentityErrors, ServerCodesMapToTheSdkCodeTexts)
{
    // The server text is streamed into both checks, so a failing row names itself and the loop
    // still goes on to the rest.
    for (const auto &c : kErrorCases) {
        const auto error = identity_errors::fromServerMessage(QString::fromLatin1(c.serverMessage));
        EXPECT_EQ(error.code(), QString::fromLatin1(c.code)) << c.serverMessage;
        EXPECT_FALSE(error.message().isEmpty()) << c.serverMessage;
    }
}

// Callers see the same code for all unmapped errors, so the server's own text has to survive in
// the message to tell them apart.
TEST(IdentityErrors, AnUnknownCodeKeepsTheServersMessage)
{
    const auto error = identity_errors::fromServerMessage(u"QUOTA_EXCEEDED : Exceeded quota"_s);
    EXPECT_EQ(error.code(), u"unknown"_s);
    EXPECT_TRUE(error.message().contains(u"QUOTA_EXCEEDED : Exceeded quota"_s)) << error.message().toStdString();
}

TEST(IdentityErrors, ReadsEveryFormOfErrorBody)
{
    // The code to map sits in error.message, one object down.
    const auto google = identity_errors::fromResponse(
        400, R"({"error":{"code":400,"message":"EMAIL_EXISTS","errors":[{"message":"EMAIL_EXISTS"}]}})");
    EXPECT_EQ(google.code(), u"email-already-in-use"_s);

    // Here error is a plain string and the code to map is in error_description. Mapping error
    // itself would look up invalid_grant, which the table above does not list.
    const auto oauth = identity_errors::fromResponse(400, R"({"error":"invalid_grant","error_description":"INVALID_REFRESH_TOKEN"})");
    EXPECT_EQ(oauth.code(), u"user-token-expired"_s);

    // A body that is not JSON holds no code to map, so the HTTP status has to reach the message.
    const auto html = identity_errors::fromResponse(502, "<html>Bad gateway</html>");
    EXPECT_EQ(html.code(), u"unknown"_s);
    EXPECT_TRUE(html.message().contains(u"502"_s));
}

// The first four cases concern the account or its tokens, so the session cannot go on. The other
// three, a lost network, throttling and an unmapped server error, say nothing against the user and
// must leave the session standing.
TEST(IdentityErrors, OnlyRefusalsOfTheUserEndTheSession)
{
    EXPECT_TRUE(identity_errors::endsSession(identity_errors::fromServerMessage(u"INVALID_REFRESH_TOKEN"_s)));
    EXPECT_TRUE(identity_errors::endsSession(identity_errors::fromServerMessage(u"TOKEN_EXPIRED"_s)));
    EXPECT_TRUE(identity_errors::endsSession(identity_errors::fromServerMessage(u"USER_NOT_FOUND"_s)));
    EXPECT_TRUE(identity_errors::endsSession(identity_errors::fromServerMessage(u"USER_DISABLED"_s)));
    EXPECT_FALSE(identity_errors::endsSession(identity_errors::networkFailure({})));
    EXPECT_FALSE(identity_errors::endsSession(identity_errors::fromServerMessage(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s)));
    EXPECT_FALSE(identity_errors::endsSession(identity_errors::fromServerMessage(u"INTERNAL"_s)));
}

// --- token expiry -------------------------------------------------------------------------

const QDateTime kNow = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

// The margin is inclusive: with 300 seconds left the token is renewed, with 301 it is kept.
// Forcing overrides the time left.
TEST(IdentityTokens, RenewsWithinFiveMinutesOfExpiryOrWhenForced)
{
    struct Case {
        const char *name;
        // Counted from kNow; a negative value puts the expiry in the past.
        qint64 secondsLeft;
        bool force;
        bool refresh;
    };
    const Case cases[] = {
        {"an hour left", 3600, false, false},
        {"just over the margin", 301, false, false},
        {"exactly the margin", 300, false, true},
        {"four minutes left", 240, false, true},
        {"already expired", -10, false, true},
        {"forced with an hour left", 3600, true, true},
    };
    for (const auto &c : cases) {
        const IdentityTokens tokens{u"id"_s, u"refresh"_s, kNow.addSecs(c.secondsLeft)};
        EXPECT_EQ(identity_tokens::needsRefresh(tokens, kNow, c.force), c.refresh) << c.name;
    }
    // An empty ID token with no expiry needs a refresh even when nothing forces it.
    EXPECT_TRUE(identity_tokens::needsRefresh(IdentityTokens{{}, u"refresh"_s, {}}, kNow, false)) << "no ID token yet";
}

// The two kinds of answer name their fields differently, idToken and expiresIn against id_token
// and expires_in, and one function must read both.
TEST(IdentityTokens, ReadsSignInAndSecureTokenAnswers)
{
    // The lifetime arrives as a string of seconds: "3600" added to kNow at 12:00 gives an expiry
    // of 13:00.
    const auto signIn = identity_tokens::fromAnswer(
        QJsonObject{{"idToken"_L1, u"id-1"_s}, {"refreshToken"_L1, u"r-1"_s}, {"expiresIn"_L1, u"3600"_s}}, kNow);
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->idToken, u"id-1"_s);
    EXPECT_EQ(signIn->refreshToken, u"r-1"_s);
    EXPECT_EQ(signIn->expiresAt, kNow.addSecs(3600));

    // The third argument is the refresh token already held. This answer brings none, so that one
    // must be carried over; dropping it would leave nothing to renew with next time.
    const auto refreshed = identity_tokens::fromAnswer(
        QJsonObject{{"id_token"_L1, u"id-2"_s}, {"expires_in"_L1, u"600"_s}}, kNow, u"r-1"_s);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->idToken, u"id-2"_s);
    EXPECT_EQ(refreshed->refreshToken, u"r-1"_s) << "a missing refresh token keeps the previous one";
    EXPECT_EQ(refreshed->expiresAt, kNow.addSecs(600));

    // Without an ID token the result is empty, not a set of blank tokens.
    EXPECT_FALSE(identity_tokens::fromAnswer(QJsonObject{{"localId"_L1, u"uid"_s}}, kNow));
}

// The answer gives no lifetime here, so it comes from the token's claims: exp 1900 less iat 1000
// is 900 seconds, and the expiry is kNow plus 900, or 12:15. The difference is what counts; read
// as a date, exp would lie decades before kNow.
TEST(IdentityTokens, FallsBackToTheLifetimeInsideTheToken)
{
    const QByteArray claims = QJsonDocument(QJsonObject{{"iat"_L1, 1000}, {"exp"_L1, 1900}}).toJson(QJsonDocument::Compact);
    // A JWT is three parts joined by dots, and its claims are the middle one. They are encoded as
    // base64url without trailing "=", as the JWT format requires.
    const QString jwt = u"eyJhbGciOiJIUzI1NiJ9."_s
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + u".c2ln"_s;
    EXPECT_EQ(identity_tokens::lifetimeClaimedBy(jwt), 900);
    const auto tokens = identity_tokens::fromAnswer(QJsonObject{{"idToken"_L1, jwt}}, kNow);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(tokens->expiresAt, kNow.addSecs(900));
    // Text without a claims part gives no value, which callers can tell from a lifetime of zero.
    EXPECT_EQ(identity_tokens::lifetimeClaimedBy(u"not-a-jwt"_s), std::nullopt);
}

// --- user records -------------------------------------------------------------------------

TEST(IdentityUserRecord, ReadsTheLookupAndSurvivesTheStore)
{
    // The lookup answers with a list of users even for a single account, and the providers are a
    // list of objects from which only the ids are kept, in order.
    const QJsonObject answer{{"users"_L1, QJsonArray{QJsonObject{
        {"localId"_L1, u"uid-1"_s},
        {"email"_L1, u"ana@example.com"_s},
        {"displayName"_L1, u"Ana"_s},
        {"photoUrl"_L1, u"https://example.com/a.png"_s},
        {"emailVerified"_L1, true},
        {"providerUserInfo"_L1, QJsonArray{QJsonObject{{"providerId"_L1, u"password"_s}},
                                            QJsonObject{{"providerId"_L1, u"google.com"_s}}}},
    }}}};
    const auto user = identity_user_record::fromLookup(answer);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->uid, u"uid-1"_s);
    EXPECT_EQ(user->displayName, u"Ana"_s);
    EXPECT_TRUE(user->emailVerified);
    EXPECT_EQ(user->providerIds, (QStringList{u"password"_s, u"google.com"_s}));

    // Writing the record to text and reading it back must lose nothing that sameRecord compares.
    const auto stored = identity_user_record::fromStored(identity_user_record::toStored(*user));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(identity_user_record::sameRecord(*stored, *user));

    // Three inputs that must give no user: an empty list, text that is not JSON, and valid JSON
    // with an email but no user id.
    EXPECT_FALSE(identity_user_record::fromLookup(QJsonObject{{"users"_L1, QJsonArray{}}}));
    EXPECT_FALSE(identity_user_record::fromStored(u"{not json"_s));
    EXPECT_FALSE(identity_user_record::fromStored(u"{\"email\":\"a@b.c\"}"_s));
}

// --- endpoints ----------------------------------------------------------------------------

TEST(IdentityRestTransport, BuildsTheHostedAndLocalUrls)
{
    // The base is a bare scheme here, so the service's host name follows it directly and becomes
    // the host of the URL.
    const IdentityRestTransport hosted(u"https://"_s, u"key-1"_s);
    EXPECT_EQ(hosted.accountsUrl(u"signUp"_s).toString(),
              u"https://identitytoolkit.googleapis.com/v1/accounts:signUp?key=key-1"_s);
    EXPECT_EQ(hosted.tokenUrl().toString(), u"https://securetoken.googleapis.com/v1/token?key=key-1"_s);

    // With a local base the same service host name becomes the first part of the path.
    const IdentityRestTransport local(u"http://127.0.0.1:8710"_s, u"a&b"_s);
    // The "&" in the key must be escaped as %26, or the query would end the key after "a" and
    // start another parameter. The fully encoded form is compared so that the escape is visible.
    EXPECT_EQ(local.accountsUrl(u"lookup"_s).toString(QUrl::FullyEncoded),
              u"http://127.0.0.1:8710/identitytoolkit.googleapis.com/v1/accounts:lookup?key=a%26b"_s);
}

} // namespace
