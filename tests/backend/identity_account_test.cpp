/*
 * Drives the identity service over HTTP through an account's life: lookup, profile and password
 * changes, mailed codes, and deletion. Most tests create a user, send operations with its ID token
 * and then check both the answer and what the change did to older tokens, sign-ins or stored data.
 * Mailed codes are read from the service's outbox instead of a mailbox, so a code must be
 * requested before it can be read there. Time passes only by moving the server's clock, which lets
 * expiry and limits be tested without waiting.
 */
#include "identity_fixture.h"
#include "log_capture.h"

#include "store/workspace_store.h"

#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace backend_tests;

namespace {

using AccountTest = IdentityTest;

// Full decoding undoes the percent escapes of the link, so the result can be compared with the
// code as the outbox holds it. A link without the parameter gives an empty string.
QString codeOf(const QString &link)
{
    return QUrlQuery(QUrl(link)).queryItemValue(u"oobCode"_s, QUrl::FullyDecoded);
}

TEST_F(AccountTest, LookupDescribesTheAccount)
{
    // The last argument creates the account with an unverified address, which the lookup must
    // report below.
    const auto user = backend.createUser(u"look@example.com"_s, u"secret-pass-1"_s, false);
    const auto answer = call(u"accounts:lookup"_s, {{u"idToken"_s, user.idToken}});
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.object().value(u"kind"_s).toString(), u"identitytoolkit#GetAccountInfoResponse"_s);
    const auto account = answer.object().value(u"users"_s)[0].toObject();
    EXPECT_EQ(account.value(u"localId"_s).toString(), user.uid);
    EXPECT_EQ(account.value(u"email"_s).toString(), user.email);
    EXPECT_FALSE(account.value(u"emailVerified"_s).toBool());
    EXPECT_FALSE(account.value(u"disabled"_s).toBool());
    // These times are expected as strings. A JSON number would read as an empty string here and
    // fail, so the check covers the type as well as the presence.
    EXPECT_FALSE(account.value(u"createdAt"_s).toString().isEmpty());
    EXPECT_FALSE(account.value(u"lastLoginAt"_s).toString().isEmpty());
    EXPECT_FALSE(account.value(u"validSince"_s).toString().isEmpty());
    // Unlike the times above, this one is a number in the answer.
    EXPECT_TRUE(account.value(u"passwordUpdatedAt"_s).isDouble());
    const auto providers = account.value(u"providerUserInfo"_s).toArray();
    ASSERT_EQ(providers.size(), 1);
    EXPECT_EQ(providers[0][u"providerId"_s].toString(), u"password"_s);
    // For the password provider the federated id is the e-mail address itself.
    EXPECT_EQ(providers[0][u"federatedId"_s].toString(), user.email);
    EXPECT_EQ(providers[0][u"email"_s].toString(), user.email);
}

TEST_F(AccountTest, ProfileUpdateAndAttributeDeletion)
{
    const auto user = backend.createUser();
    const auto updated = call(u"accounts:update"_s, {{u"idToken"_s, user.idToken},
                                                     {u"displayName"_s, u"Ada"_s},
                                                     {u"photoUrl"_s, u"http://img/ada.png"_s}});
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    EXPECT_EQ(updated.object().value(u"displayName"_s).toString(), u"Ada"_s);
    EXPECT_FALSE(updated.object().contains(u"idToken"_s)); // nothing about the sign-in changed

    // Removing an attribute is asked for by name instead of sending an empty value. The request
    // also asks for new tokens, which the check of the claims below needs.
    const auto cleared = call(u"accounts:update"_s,
                              {{u"idToken"_s, user.idToken},
                               {u"deleteAttribute"_s, QJsonArray{u"PHOTO_URL"_s}},
                               {u"returnSecureToken"_s, true}});
    EXPECT_FALSE(cleared.object().contains(u"photoUrl"_s));
    // Clearing the picture must leave the name from the earlier update alone.
    EXPECT_EQ(cleared.object().value(u"displayName"_s).toString(), u"Ada"_s);
    // A new ID token carries the new profile.
    EXPECT_EQ(claimsOf(cleared.object().value(u"idToken"_s).toString()).value(u"name"_s).toString(),
              u"Ada"_s);
}

TEST_F(AccountTest, PasswordChangeEndsOlderSessions)
{
    const auto user = backend.createUser();
    // Puts the change in a later second than the sign-in, so whole-second times are enough to tell
    // old tokens from new. The next test covers the case where they are not.
    clock().advance(10s);
    const auto changed = call(u"accounts:update"_s, {{u"idToken"_s, user.idToken},
                                                     {u"password"_s, u"brand-new-pass"_s},
                                                     {u"returnSecureToken"_s, true}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const auto newToken = changed.object().value(u"idToken"_s).toString();
    const auto newRefresh = changed.object().value(u"refreshToken"_s).toString();
    ASSERT_FALSE(newToken.isEmpty());

    // Both halves of the old session end: the refresh token here and the ID token in the call
    // after it.
    expectRefusal(refresh(user.refreshToken), u"TOKEN_EXPIRED"_s);
    const auto oldCall = workspaces(user.idToken);
    EXPECT_EQ(oldCall.status, 401);
    EXPECT_EQ(oldCall.detail(), u"Authentication token has expired"_s);
    // The session that made the change goes on with the tokens it was given, so the user is not
    // signed out by their own change.
    EXPECT_EQ(workspaces(newToken).status, 200);
    EXPECT_EQ(refresh(newRefresh).status, 200);

    expectRefusal(call(u"accounts:signInWithPassword"_s,
                       {{u"email"_s, user.email}, {u"password"_s, user.password}}),
                  u"INVALID_PASSWORD"_s);
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s,
                   {{u"email"_s, user.email}, {u"password"_s, u"brand-new-pass"_s}})
                  .status,
              200);
    // Sent with the new token, because the old one would be refused before the password was looked
    // at.
    expectRefusal(call(u"accounts:update"_s, {{u"idToken"_s, newToken}, {u"password"_s, u"abc"_s}}),
                  u"WEAK_PASSWORD : Password should be at least 6 characters"_s);
}

TEST_F(AccountTest, TokensIssuedBeforeAPasswordChangeInTheSameSecondAreRefused)
{
    // The start of a second on the server's clock: all that follows happens within it.
    clock().setNow(QDateTime::fromSecsSinceEpoch(clock().nowSecs() + 100, QTimeZone::utc()));
    // Signs in within the same second as the change below.
    const auto user = backend.createUser();
    const auto changed = call(u"accounts:update"_s, {{u"idToken"_s, user.idToken},
                                                     {u"password"_s, u"brand-new-pass"_s},
                                                     {u"returnSecureToken"_s, true}});
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const auto newToken = changed.object().value(u"idToken"_s).toString();
    // Proves the hard case is really set up: both tokens carry the same sign-in second, so
    // comparing that time alone could not refuse the old one and accept the new one.
    ASSERT_EQ(claimsOf(newToken).value(u"auth_time"_s), claimsOf(user.idToken).value(u"auth_time"_s));
    const auto oldCall = workspaces(user.idToken);
    EXPECT_EQ(oldCall.status, 401);
    EXPECT_EQ(oldCall.detail(), u"Authentication token has expired"_s);
    EXPECT_EQ(workspaces(newToken).status, 200);
    // A token refreshed within the same second must pass too, so the refresh has to carry over
    // whatever marks the session as the newer one.
    EXPECT_EQ(workspaces(refresh(changed.object().value(u"refreshToken"_s).toString()).object()
                             .value(u"id_token"_s).toString()).status, 200);

    // A reset by e-mail code ends the session it began in too.
    ASSERT_EQ(call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email}}).status, 200);
    const auto code = codeOf(identity().lastEmailTo(user.email)->link);
    ASSERT_EQ(call(u"accounts:resetPassword"_s, {{u"oobCode"_s, code}, {u"newPassword"_s, u"reset-pass-2"_s}}).status, 200);
    // The token that was good a moment ago is now the older one.
    EXPECT_EQ(workspaces(newToken).status, 401);
    // Checks the premise of the test at its end: had the clock moved on by a second, the refusals
    // above would prove nothing about this case.
    EXPECT_EQ(claimsOf(newToken).value(u"iat"_s).toInteger(), clock().nowSecs()) << "all within one second";
}

TEST_F(AccountTest, EmailChangeUnverifiesAndRefusesTakenAddresses)
{
    const auto user = backend.createUser();
    const auto other = backend.createUser();
    // The refused calls come first; they leave the account and its token usable for the real
    // change.
    expectRefusal(call(u"accounts:update"_s, {{u"idToken"_s, user.idToken}, {u"email"_s, other.email}}),
                  u"EMAIL_EXISTS"_s);
    expectRefusal(call(u"accounts:update"_s, {{u"idToken"_s, user.idToken}, {u"email"_s, u"nope"_s}}),
                  u"INVALID_EMAIL"_s);

    const auto changed = call(u"accounts:update"_s,
                              {{u"idToken"_s, user.idToken}, {u"email"_s, u"Moved@Example.com"_s}});
    ASSERT_EQ(changed.status, 200);
    // Stored in lower case, whatever the case of the request.
    EXPECT_EQ(changed.object().value(u"email"_s).toString(), u"moved@example.com"_s);
    EXPECT_FALSE(changed.object().value(u"emailVerified"_s).toBool());
    // Tokens come back although none were asked for, because the change affects the sign-in. A
    // change of the display name returns none.
    EXPECT_FALSE(changed.object().value(u"idToken"_s).toString().isEmpty());
    // Only the address moves; the password stays as it was.
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s,
                   {{u"email"_s, u"moved@example.com"_s}, {u"password"_s, user.password}})
                  .status,
              200);
}

TEST_F(AccountTest, VerificationCodeThroughTheOutbox)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    const auto sent = call(u"accounts:sendOobCode"_s,
                           {{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, user.idToken}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    EXPECT_EQ(sent.object().value(u"email"_s).toString(), user.email);

    // Exactly one mail, so first() below is certain to be the one just requested.
    ASSERT_EQ(identity().outbox().size(), 1);
    const auto mail = identity().outbox().first();
    EXPECT_EQ(mail.kind, u"VERIFY_EMAIL"_s);
    EXPECT_EQ(mail.email, user.email);
    EXPECT_TRUE(mail.link.startsWith(backend.baseUrl() + u"/identity/action?mode=verifyEmail&oobCode="_s));
    // The link and the separate code field must agree, since other tests use either of them.
    EXPECT_EQ(codeOf(mail.link), mail.code);

    // No ID token is sent: the code alone identifies the account, as it must when the mail is
    // opened on another device.
    const auto applied = call(u"accounts:update"_s, {{u"oobCode"_s, mail.code}});
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    EXPECT_TRUE(applied.object().value(u"emailVerified"_s).toBool());
    // The code is spent by its first use, even though the address is verified now.
    expectRefusal(call(u"accounts:update"_s, {{u"oobCode"_s, mail.code}}), u"INVALID_OOB_CODE"_s);

    // The next refreshed token says so.
    const auto renewed = refresh(user.refreshToken).object().value(u"id_token"_s).toString();
    EXPECT_TRUE(claimsOf(renewed).value(u"email_verified"_s).toBool());
}

// Whose mail went out is nobody's business who reads the log: the address shows masked.
TEST_F(AccountTest, TheMailLogLineMasksTheAddress)
{
    // In place before the account is created, so the lines of that step are searched for the
    // address too.
    LogCapture log;
    const auto user = backend.createUser(u"mara.lind@example.com"_s);
    ASSERT_EQ(call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email}}).status, 200);
    const auto lines = log.lines();
    const auto mail = std::find_if(lines.begin(), lines.end(), [](const QString &line) { return line.contains(u"e-mail"_s); });
    // Must stop the test here, as the iterator is dereferenced next.
    ASSERT_NE(mail, lines.end());
    EXPECT_TRUE(mail->contains(u"to m***@example.com"_s)) << mail->toStdString();
    // Every captured line is searched, not only the one about the mail.
    for (const auto &line : lines)
        EXPECT_FALSE(line.contains(u"mara.lind"_s)) << line.toStdString();
}

TEST_F(AccountTest, VerificationLinkOpensAPage)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, user.idToken}});
    const auto link = identity().lastEmailTo(user.email)->link;

    // Opening the link verifies the address at once; the page only reports the result.
    const auto page = http.get(link);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("verified"));
    EXPECT_TRUE(identity().user(user.uid)->emailVerified);

    // The second visit finds the code spent and gets a readable page with status 400.
    const auto again = http.get(link);
    EXPECT_EQ(again.status, 400);
    EXPECT_TRUE(again.body.contains("invalid or has already been used"));
}

TEST_F(AccountTest, CodesExpireAndDieWithAnAddressChange)
{
    const auto user = backend.createUser({}, u"secret-pass-1"_s, false);
    // Used for both requests below, so the same ID token has to be acceptable each time.
    const QJsonObject ask{{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, user.idToken}};
    call(u"accounts:sendOobCode"_s, ask);
    const auto stale = identity().outbox().last().code;
    // Long enough for the code to be out of date, which has its own error, distinct from that of
    // an unknown or spent code.
    clock().advance(73h);
    expectRefusal(call(u"accounts:update"_s, {{u"oobCode"_s, stale}}), u"EXPIRED_OOB_CODE"_s);

    // Takes the jump of 73 hours back, so that the ID token in the request is not out of date for
    // the second half.
    clock().reset();
    call(u"accounts:sendOobCode"_s, ask);
    // The outbox still holds the first mail, hence last().
    const auto code = identity().outbox().last().code;
    // The code was sent to the old address and must not verify the new one. The clock has not
    // moved since, so the refusal below comes from the address change and not from age.
    call(u"accounts:update"_s, {{u"idToken"_s, user.idToken}, {u"email"_s, u"elsewhere@example.com"_s}});
    expectRefusal(call(u"accounts:update"_s, {{u"oobCode"_s, code}}), u"INVALID_OOB_CODE"_s);
}

TEST_F(AccountTest, PasswordResetThroughTheOutbox)
{
    const auto user = backend.createUser();
    // Sent in upper case to show that the account is found regardless of case.
    const auto sent = call(u"accounts:sendOobCode"_s,
                           {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email.toUpper()}});
    ASSERT_EQ(sent.status, 200) << sent.body.toStdString();
    const auto mail = identity().outbox().last();
    EXPECT_EQ(mail.kind, u"PASSWORD_RESET"_s);
    EXPECT_TRUE(mail.link.contains(u"mode=resetPassword"_s));

    // A code for a reset is no verification code.
    expectRefusal(call(u"accounts:update"_s, {{u"oobCode"_s, mail.code}}), u"INVALID_OOB_CODE"_s);

    // Without a new password the call only describes the code and does not spend it; the reset
    // further down uses the same one.
    const auto peek = call(u"accounts:resetPassword"_s, {{u"oobCode"_s, mail.code}});
    EXPECT_EQ(peek.object().value(u"email"_s).toString(), user.email);
    EXPECT_EQ(peek.object().value(u"requestType"_s).toString(), u"PASSWORD_RESET"_s);
    expectRefusal(call(u"accounts:resetPassword"_s, {{u"oobCode"_s, mail.code}, {u"newPassword"_s, u"123"_s}}),
                  u"WEAK_PASSWORD : Password should be at least 6 characters"_s);

    // Puts the reset in a later second than the sign-in whose refresh token must end.
    clock().advance(5s);
    // Succeeds after a look at the code and a refused weak password, so neither of them used it
    // up.
    const auto reset = call(u"accounts:resetPassword"_s,
                            {{u"oobCode"_s, mail.code}, {u"newPassword"_s, u"reset-pass-2"_s}});
    ASSERT_EQ(reset.status, 200) << reset.body.toStdString();
    EXPECT_EQ(reset.object().value(u"email"_s).toString(), user.email);
    // A different valid password is offered, so the spent code is the only reason left for a
    // refusal.
    expectRefusal(call(u"accounts:resetPassword"_s,
                       {{u"oobCode"_s, mail.code}, {u"newPassword"_s, u"reset-pass-3"_s}}),
                  u"INVALID_OOB_CODE"_s);
    // Whoever was signed in with the forgotten password is signed out by the reset.
    expectRefusal(refresh(user.refreshToken), u"TOKEN_EXPIRED"_s);
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s,
                   {{u"email"_s, user.email}, {u"password"_s, u"reset-pass-2"_s}})
                  .status,
              200);
}

TEST_F(AccountTest, PasswordResetThroughThePage)
{
    const auto user = backend.createUser();
    call(u"accounts:sendOobCode"_s, {{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email}});
    const auto mail = identity().outbox().last();

    // Unlike the verification link, this one only shows a form; the code remains unspent until the
    // form is posted.
    const auto form = http.get(mail.link);
    EXPECT_EQ(form.status, 200);
    EXPECT_TRUE(form.body.contains("name=\"newPassword\""));

    // Posts the form as a browser would. The code is escaped here, but the password is inserted as
    // given, so callers must pass it already encoded.
    const auto post = [&](const QByteArray &password) {
        return http.send("POST", backend.baseUrl() + u"/identity/action"_s,
                         "mode=resetPassword&oobCode=" + QUrl::toPercentEncoding(mail.code)
                             + "&newPassword=" + password,
                         {{"Content-Type", "application/x-www-form-urlencoded"}});
    };
    EXPECT_EQ(post("abc").status, 400); // too short: the form again, the code still good
    // In a form body a plus stands for a blank and %2B for a plus, so "page+pass%2B1" must be
    // stored as "page pass+1". The sign-in below fails if either is decoded wrongly.
    EXPECT_EQ(post("page+pass%2B1").status, 200);
    EXPECT_EQ(call(u"accounts:signInWithPassword"_s,
                   {{u"email"_s, user.email}, {u"password"_s, u"page pass+1"_s}})
                  .status,
              200);
}

TEST_F(AccountTest, CodeSendingIsLimited)
{
    // A reference, so the values set below apply to the running service; a copy would change
    // nothing.
    auto &settings = identity().settings();
    settings.codeSendLimit = 2;
    settings.codeSendWindow = 3600s;
    const auto user = backend.createUser();
    const QJsonObject ask{{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, user.email}};
    EXPECT_EQ(call(u"accounts:sendOobCode"_s, ask).status, 200);
    EXPECT_EQ(call(u"accounts:sendOobCode"_s, ask).status, 200);
    // The third request within the window, one more than the limit of two.
    expectRefusal(call(u"accounts:sendOobCode"_s, ask), u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Verification mails to the same address share the count.
    expectRefusal(call(u"accounts:sendOobCode"_s,
                       {{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, user.idToken}}),
                  u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    // Two of the four requests were refused, and neither of those left a mail.
    EXPECT_EQ(identity().outbox().size(), 2);
    // One second past the window of 3600, after which the earlier sends no longer count.
    clock().advance(3601s);
    EXPECT_EQ(call(u"accounts:sendOobCode"_s, ask).status, 200);
}

TEST_F(AccountTest, DeletionRemovesTheAccountAndItsWorkspaces)
{
    const auto user = backend.createUser();
    const auto keeper = backend.createUser();
    // Opened on the server's own database, so workspaces made here are the ones the HTTP routes
    // and the deletion see.
    backend::WorkspaceStore store(backend.server().database());
    const auto own = store.create(user.uid, {{u"name"_s, u"Mine"_s}}, clock().now());
    const auto shared = store.create(keeper.uid, {{u"name"_s, u"Theirs"_s}}, clock().now());
    // The user now has both kinds of tie to a workspace, owner and collaborator, and deletion has
    // to treat them differently.
    store.share(shared, user.uid, u"write"_s, clock().now());

    const auto deleted = call(u"accounts:delete"_s, {{u"idToken"_s, user.idToken}});
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    EXPECT_EQ(deleted.object().value(u"kind"_s).toString(), u"identitytoolkit#DeleteAccountResponse"_s);

    expectRefusal(call(u"accounts:lookup"_s, {{u"idToken"_s, user.idToken}}), u"USER_NOT_FOUND"_s);
    // The workspace route names the missing account instead of reporting an expired token.
    EXPECT_EQ(workspaces(user.idToken).detail(), u"User not found"_s);
    // Only success is ruled out here; the exact error is left open.
    EXPECT_NE(refresh(user.refreshToken).status, 200);
    expectRefusal(call(u"accounts:signInWithPassword"_s,
                       {{u"email"_s, user.email}, {u"password"_s, user.password}}),
                  u"EMAIL_NOT_FOUND"_s);
    // The deleted user's own workspace grants them no access any more.
    EXPECT_TRUE(store.accessOf(own, user.uid).isEmpty());
    // Listed as the other owner: their workspace must survive the deletion of someone it was
    // shared with.
    const auto remaining = workspaces(keeper.idToken).array();
    ASSERT_EQ(remaining.size(), 1);
    // The share went with the account, so no collaborator is counted who no longer exists.
    EXPECT_EQ(remaining[0][u"collaborator_count"_s].toInt(), 0);
}

} // namespace
