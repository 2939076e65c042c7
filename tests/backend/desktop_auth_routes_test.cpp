/*
 * Drives the backend's desktop sign-in routes over HTTP and follows the tokens they hand out. A
 * test creates a user, sends that user's ID token to a route, and redeems what comes back at the
 * identity endpoint to see that it leads to the same uid. The refusal tests send faulty requests
 * one at a time and compare the status. The HTTP client, the backend and the identity store come
 * from the base fixture.
 */
#include "identity_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

class DesktopAuthRoutesTest : public IdentityTest {
protected:
    // The exchange tests leave the token out because their proof travels in the body as id_token.
    // The other POST routes learn the caller from it.
    Answer post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        return http.postJson(backend.baseUrl() + path, body, token);
    }
    // The uid an identity answer's ID token belongs to.
    static QString uidOf(const Answer &signedIn)
    {
        // Reads the uid from the token's own claims, so a comparison covers the account the new
        // token was issued for.
        return claimsOf(signedIn.object().value(u"idToken"_s).toString()).value(u"user_id"_s).toString();
    }
    Answer signInWithProvider(const QString &provider, const QString &token)
    {
        // The provider's token travels as a form-encoded string inside the JSON body. The parts
        // are joined without percent-encoding, so neither may hold a character such as '&' or '+'.
        const QString postBody = u"id_token="_s + token + u"&providerId="_s + provider;
        return call(u"accounts:signInWithIdp"_s, {{u"postBody"_s, postBody},
                                                  {u"requestUri"_s, u"http://localhost"_s},
                                                  {u"returnSecureToken"_s, true}});
    }
};

TEST_F(DesktopAuthRoutesTest, SignInPageIsServedAtBothAddressesWithTheKeyEscaped)
{
    for (const QString &path : {u"/desktop-sign-in"_s, u"/desktop-auth.html"_s}) {
        const Answer page = http.get(backend.baseUrl() + path + u"?port=5000&state=abc"_s);
        ASSERT_EQ(page.status, 200) << path.toStdString();
        EXPECT_TRUE(page.header("content-type").startsWith("text/html")) << path.toStdString();
        EXPECT_TRUE(page.body.contains("/callback"));
        // The key lands inside a quoted attribute, so the expected text is escaped too: a double
        // quote left as it is would end the attribute early.
        EXPECT_TRUE(page.body.contains(QByteArray("content=\"" + backend.apiKey().toHtmlEscaped().toUtf8() + "\"")));
        EXPECT_FALSE(page.body.contains("{{IDENTITY_API_KEY}}"));
        // The browser applies form-action to the page's form posts. The port is left open because
        // it arrives in the query, as 5000 does here, while the host stays fixed to loopback.
        EXPECT_TRUE(page.header("content-security-policy").contains("form-action http://127.0.0.1:*"));
        // With this policy the browser sends no Referer, so the state in the page's query does not
        // travel on to other hosts.
        EXPECT_EQ(page.header("referrer-policy"), "no-referrer");
    }
}

TEST_F(DesktopAuthRoutesTest, ExchangeTradesAValidIdTokenForACustomTokenOfTheSameUser)
{
    const auto user = backend.createUser();
    const Answer exchanged = post(u"/auth/desktop-exchange"_s, {{u"id_token"_s, user.idToken}});
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.toStdString();
    const QString customToken = exchanged.object().value(u"custom_token"_s).toString();
    ASSERT_FALSE(customToken.isEmpty());

    const Answer signedIn = call(u"accounts:signInWithCustomToken"_s,
                                 {{u"token"_s, customToken}, {u"returnSecureToken"_s, true}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
    EXPECT_EQ(uidOf(signedIn), user.uid);
    EXPECT_FALSE(signedIn.object().value(u"isNewUser"_s).toBool());
}

TEST_F(DesktopAuthRoutesTest, ExchangeRefusesWhatIsNotAValidIdToken)
{
    const auto user = backend.createUser();
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
    };
    // The first three bodies fail as requests and get 400. The last two carry text that fails as
    // an ID token and get 401; the forged one keeps the real token except for its last four
    // characters.
    const Case cases[] = {
        {"missing", {}, 400},
        {"empty", {{u"id_token"_s, u""_s}}, 400},
        {"not text", {{u"id_token"_s, 42}}, 400},
        {"forged", {{u"id_token"_s, QString(user.idToken.chopped(4) + u"AAAA"_s)}}, 401},
        {"a refresh token", {{u"id_token"_s, user.refreshToken}}, 401},
    };
    for (const Case &c : cases) {
        const Answer answer = post(u"/auth/desktop-exchange"_s, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_FALSE(answer.object().contains(u"custom_token"_s)) << c.name;
    }

    // Disabled accounts get no custom token either.
    identity().setUserDisabled(user.uid, true);
    // The token is the one issued while the account was enabled, so the refusal has to come from
    // the account's present state and not from the token alone.
    EXPECT_EQ(post(u"/auth/desktop-exchange"_s, {{u"id_token"_s, user.idToken}}).status, 401);
}

TEST_F(DesktopAuthRoutesTest, ProviderTokenSignsInTheSameVerifiedAccount)
{
    const auto user = backend.createUser();
    // Both rounds use one account, so the second links another provider to a user that already has
    // the first.
    for (const QString &provider : {u"google.com"_s, u"apple.com"_s}) {
        const Answer minted = post(u"/desktop-sign-in/provider-token"_s, {{u"provider_id"_s, provider}}, user.idToken);
        ASSERT_EQ(minted.status, 200) << minted.body.toStdString();
        const Answer signedIn = signInWithProvider(provider, minted.object().value(u"id_token"_s).toString());
        ASSERT_EQ(signedIn.status, 200) << signedIn.body.toStdString();
        EXPECT_EQ(signedIn.object().value(u"localId"_s).toString(), user.uid) << provider.toStdString();
        EXPECT_FALSE(signedIn.object().value(u"isNewUser"_s).toBool());
    }
    // The account's password still works after the provider was linked.
    const Answer password = call(u"accounts:signInWithPassword"_s, {{u"email"_s, user.email},
                                                                    {u"password"_s, user.password},
                                                                    {u"returnSecureToken"_s, true}});
    EXPECT_EQ(password.status, 200) << password.body.toStdString();
}

TEST_F(DesktopAuthRoutesTest, ProviderTokenIsRefusedWithoutProofOfTheAddress)
{
    const auto unverified = backend.createUser({}, u"secret-pass-1"_s, false);
    const auto verified = backend.createUser();
    // Each request lacks one thing: a verified address (409), a caller (401), a supported provider
    // (400), and a provider at all (400).
    EXPECT_EQ(post(u"/desktop-sign-in/provider-token"_s, {{u"provider_id"_s, u"google.com"_s}}, unverified.idToken).status, 409);
    EXPECT_EQ(post(u"/desktop-sign-in/provider-token"_s, {{u"provider_id"_s, u"google.com"_s}}).status, 401);
    EXPECT_EQ(post(u"/desktop-sign-in/provider-token"_s, {{u"provider_id"_s, u"github.com"_s}}, verified.idToken).status, 400);
    EXPECT_EQ(post(u"/desktop-sign-in/provider-token"_s, {}, verified.idToken).status, 400);
}

TEST_F(DesktopAuthRoutesTest, SignInNotificationsNeedTheCallerAndAnswerTheirAccount)
{
    const auto user = backend.createUser();
    for (const QString &path : {u"/auth/google"_s, u"/auth/apple"_s}) {
        EXPECT_EQ(post(path, {}).status, 401) << path.toStdString();
        const Answer answer = post(path, {}, user.idToken);
        ASSERT_EQ(answer.status, 200) << path.toStdString() << answer.body.toStdString();
        EXPECT_EQ(answer.object().value(u"status"_s).toString(), u"ok"_s);
        EXPECT_EQ(answer.object().value(u"user_id"_s).toString(), user.uid);
        EXPECT_EQ(answer.object().value(u"email"_s).toString(), user.email);
    }
}

TEST_F(DesktopAuthRoutesTest, AppleNameFillsOnlyAnEmptyDisplayNameAndTheEmailIsNotTaken)
{
    const auto user = backend.createUser();
    // The address sent differs from the account's, so an answer that merely echoed the body would
    // fail the email check below.
    const QJsonObject first{{u"display_name"_s, u"Ada Lovelace"_s}, {u"email"_s, u"someone-else@example.test"_s}};
    const Answer named = post(u"/auth/apple"_s, first, user.idToken);
    ASSERT_EQ(named.status, 200) << named.body.toStdString();
    EXPECT_EQ(named.object().value(u"display_name"_s).toString(), u"Ada Lovelace"_s);
    EXPECT_EQ(named.object().value(u"email"_s).toString(), user.email);

    const Answer later = post(u"/auth/apple"_s, {{u"display_name"_s, u"Someone Else"_s}}, user.idToken);
    EXPECT_EQ(later.object().value(u"display_name"_s).toString(), u"Ada Lovelace"_s);
    // Looks in the identity store itself, since the answers alone would not show what was kept.
    EXPECT_EQ(identity().user(user.uid)->displayName, u"Ada Lovelace"_s);
    EXPECT_EQ(identity().user(user.uid)->email, user.email);

    EXPECT_EQ(post(u"/auth/apple"_s, {{u"display_name"_s, 7}}, user.idToken).status, 400);
}

} // namespace
