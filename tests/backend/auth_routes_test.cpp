/*
 * Tests the account routes over HTTP: signup with its age rule, verification and password reset
 * mail, the welcome mail, address masking in the log, and deletion. Requests go to the fixture's
 * backend, and the results are read either from the replies or directly from the identity service,
 * whose outbox supplies the links that a user would receive by mail.
 */
#include "identity_fixture.h"
#include "log_capture.h"

#include <algorithm>

#include <QDate>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace backend_tests {
namespace {

class AuthRoutesTest : public IdentityTest {
protected:
    QString url(const QString &path) const { return backend.baseUrl() + path; }
    // Sets the Authorization header by hand because the request goes through the general `send`.
    Answer del(const QString &path, const QString &token)
    {
        return http.send("DELETE", url(path), {}, {{"Authorization", "Bearer " + token.toUtf8()}});
    }
    // Positive extra days move the birth date later and make the person younger: `dobYearsAgo(13,
    // 1)` is someone who turns 13 tomorrow. The date comes from the system's calendar, not from
    // the backend's clock.
    static QString dobYearsAgo(int years, int extraDays = 0)
    {
        return QDate::currentDate().addYears(-years).addDays(extraDays).toString(u"dd/MM/yyyy"_s);
    }
};

TEST_F(AuthRoutesTest, SignupStoresTheProfileUnderTheRegionalAgeRule)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    struct Case { const char *name; QString dob; QString code; int status; };
    // A 403 means the date is valid but the person is too young for the region, while 422 means
    // the input cannot be read, such as 31 February. At 13 the United States row passes, yet at 15
    // the United Kingdom row does not. The rows run in order on one account, which the checks
    // after the loop depend on.
    const Case cases[] = {
        {"13 in the United States", dobYearsAgo(13), u"+1"_s, 200},
        {"a day short of 13", dobYearsAgo(13, 1), u"+1"_s, 403},
        {"15 in the United Kingdom", dobYearsAgo(15), u"+44"_s, 403},
        {"16 in Germany", dobYearsAgo(16), u"49"_s, 200},
        {"not a date", u"31/02/2000"_s, u"+1"_s, 422},
        {"not a dial code", dobYearsAgo(30), u"+4a"_s, 422},
    };
    for (const auto &c : cases) {
        const QJsonObject body{{u"name"_s, u"Ada"_s}, {u"dob"_s, c.dob}, {u"phone"_s, u"7700900123"_s},
                               {u"country_code"_s, c.code}, {u"referral_source"_s, QJsonValue()}};
        EXPECT_EQ(http.postJson(url(u"/auth/signup"_s), body, user.idToken).status, c.status) << c.name;
    }
    // The fourth row is the last one accepted, so its birth date must still be stored after the
    // two refused rows that follow. Its dial code was sent as 49 and is stored as +49.
    const auto account = http.get(url(u"/user/credentials"_s), user.idToken).object();
    EXPECT_EQ(account.value(u"name"_s).toString(), u"Ada"_s);
    EXPECT_EQ(account.value(u"dob"_s).toString(), dobYearsAgo(16));
    EXPECT_EQ(account.value(u"country_code"_s).toString(), u"+49"_s);
    EXPECT_EQ(http.postJson(url(u"/auth/signup"_s), {}, {}).status, 401);
}

TEST_F(AuthRoutesTest, SignupNamesAnAccountThatHasNoNameAndKeepsAnExistingOne)
{
    const auto unnamed = backend.createUser();
    const auto named = backend.createUser();
    identity().adoptDisplayName(named.uid, u"Grace"_s);
    // Both accounts send the same name, so the difference afterwards comes from whether the
    // account already had one.
    for (const auto *user : {&unnamed, &named}) {
        const QJsonObject body{{u"name"_s, u"Ada"_s}, {u"dob"_s, dobYearsAgo(30)},
                               {u"country_code"_s, u"+1"_s}};
        ASSERT_EQ(http.postJson(url(u"/auth/signup"_s), body, user->idToken).status, 200);
    }
    EXPECT_EQ(identity().user(unnamed.uid)->displayName, u"Ada"_s);
    EXPECT_EQ(identity().user(named.uid)->displayName, u"Grace"_s);
}

TEST_F(AuthRoutesTest, VerificationLinkFromTheOutboxConfirmsTheAddress)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    ASSERT_EQ(http.postJson(url(u"/send-verification-email"_s), {}, user.idToken).status, 200);
    const auto sent = identity().lastEmailTo(user.email);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, u"VERIFY_EMAIL"_s);
    // Opened without a token: the link alone is enough to confirm the address.
    const auto page = http.get(sent->link);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(identity().user(user.uid)->emailVerified);
    // The link is single-use.
    EXPECT_EQ(http.get(sent->link).status, 400);
}

TEST_F(AuthRoutesTest, PasswordResetAnswersAlikeForKnownAndUnknownAddresses)
{
    const auto user = backend.createUser();
    EXPECT_EQ(http.postJson(url(u"/send-password-reset"_s), {{u"email"_s, user.email}}).status, 200);
    ASSERT_TRUE(identity().lastEmailTo(user.email));
    EXPECT_EQ(identity().lastEmailTo(user.email)->kind, u"PASSWORD_RESET"_s);
    // The same 200 as for a known address, so the reply does not tell whether an account exists.
    // The difference shows only in the outbox, where no mail is found for the unknown address.
    EXPECT_EQ(http.postJson(url(u"/send-password-reset"_s), {{u"email"_s, u"nobody@example.com"_s}}).status, 200);
    EXPECT_FALSE(identity().lastEmailTo(u"nobody@example.com"_s));
    // A blank address is refused as bad input, which says nothing about existing accounts.
    EXPECT_EQ(http.postJson(url(u"/send-password-reset"_s), {{u"email"_s, u"  "_s}}).status, 422);
}

TEST_F(AuthRoutesTest, PasswordResetPageEscapesWhatItEchoes)
{
    // The code decodes to a script tag and matches no real reset, so the error page is what must
    // not repeat it unescaped.
    const auto page = http.get(url(u"/identity/action?mode=resetPassword&oobCode=%3Cscript%3E"_s));
    EXPECT_EQ(page.status, 400);
    EXPECT_FALSE(page.body.contains("<script>"));
}

TEST_F(AuthRoutesTest, WelcomeEmailIsSentOnce)
{
    const auto user = backend.createUser();
    EXPECT_EQ(http.postJson(url(u"/send-welcome-email"_s), {}, user.idToken).object().value(u"status"_s), u"sent"_s);
    // The repeated call is answered with a status instead of an error, so a client may safely send
    // it again.
    EXPECT_EQ(http.postJson(url(u"/send-welcome-email"_s), {}, user.idToken).object().value(u"status"_s), u"already_sent"_s);
}

// Every mail the backend sends says so in the log with the address masked.
TEST_F(AuthRoutesTest, MailLogLinesMaskTheAddress)
{
    const auto user = backend.createUser(u"mara.lind@example.com"_s);
    const struct Case { const char *name; QString path; QJsonObject body; } cases[] = {
        {"welcome mail", u"/send-welcome-email"_s, {}},
        {"outbox mail", u"/send-feedback-email"_s, {{u"email"_s, user.email}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the line from the first mail from satisfying the check
        // for the second.
        LogCapture log;
        ASSERT_EQ(http.postJson(url(c.path), c.body, user.idToken).status, 200);
        const auto lines = log.lines();
        const auto mail = std::find_if(lines.begin(), lines.end(), [](const QString &line) { return line.contains(u"e-mail"_s); });
        // Has to stop the test when nothing is found, because the next check dereferences the
        // iterator.
        ASSERT_NE(mail, lines.end());
        EXPECT_TRUE(mail->contains(u"to m***@example.com"_s)) << mail->toStdString();
        for (const auto &line : lines)
            EXPECT_FALSE(line.contains(u"mara.lind"_s)) << line.toStdString();
    }
}

TEST_F(AuthRoutesTest, DeletionRemovesIdentityAndData)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    const QJsonObject profile{{u"name"_s, u"Ada"_s}, {u"dob"_s, dobYearsAgo(30)}, {u"country_code"_s, u"+1"_s}};
    ASSERT_EQ(http.postJson(url(u"/auth/signup"_s), profile, user.idToken).status, 200);
    ASSERT_EQ(http.postJson(url(u"/workspaces/create"_s), {{u"name"_s, u"Mine"_s}}, user.idToken).status, 200);

    EXPECT_EQ(del(u"/account/delete"_s, user.idToken).status, 200);
    EXPECT_FALSE(identity().user(user.uid));
    // A new account on the same address starts empty.
    const auto again = backend.createUser(user.email, u"secret-pass-1"_s, true);
    // The workspace and the birth date stored before the deletion must not come back through the
    // shared address.
    EXPECT_TRUE(http.get(url(u"/workspaces"_s), again.idToken).array().isEmpty());
    EXPECT_TRUE(http.get(url(u"/user/credentials"_s), again.idToken).object().value(u"dob"_s).isNull());
    // The old token is still refused although its address has an account again, so it is bound to
    // the deleted uid and not to the address.
    EXPECT_EQ(del(u"/account/delete"_s, user.idToken).status, 401);
}

} // namespace
} // namespace backend_tests
