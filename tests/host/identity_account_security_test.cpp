// Re-authentication, e-mail change by link, first passwords and phone numbers of the identity
// client, against the local identity service over loopback.
#include "host/plugins/identity_plugin.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "identity_codes.h"
#include "server.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using host_tests::codeOf;
using testing_support::runTask;

namespace {

// Lets a task that yields a string share a table with tasks that yield nothing. The argument is
// moved into the await, the string is dropped, and a failure raised by the task still reaches the
// caller.
QCoro::Task<> finishedVoid(QCoro::Task<QString> task)
{
    co_await std::move(task);
}

// Each test gets its own service, storage and client. The client is declared after the backend and
// the storage it works on, so it is destroyed before them.
class IdentityAccountSecurity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp is also called by hand within a test to get a second client over the same storage,
        // so it must not assume that it runs once.
        client = std::make_unique<IdentityPlugin>(&storage, IdentityPlugin::Endpoint{backend.identityUrl(), backend.apiKey()});
        // The lambda reads the offset at each call, so a later advance reaches a client that
        // already exists.
        client->setClock([this] { return QDateTime::currentDateTimeUtc().addSecs(offset); });
        client->setRequestTimeout(5s);
    }
    // Both clocks must move by the same amount. If one stayed behind, the client and the service
    // would disagree on how old a token or a sign-in is.
    void advance(std::chrono::seconds by)
    {
        offset += by.count();
        backend.server().clock().advance(by);
    }
    backend::IdentityService &service() { return backend.server().identity(); }
    testing_support::InProcessBackend::TestUser signedInUser()
    {
        auto user = backend.createUser();
        runTask(client->signInWithEmailAndPassword(user.email, user.password));
        return user;
    }
    QString verify(const QString &number)
    {
        return runTask(client->verifyPhoneNumber(number));
    }
    // The verification has to come first, because it sends the message whose code is read on the
    // next line.
    void linkNumber(const QString &number)
    {
        const QString verification = verify(number);
        runTask(client->linkPhoneNumber(verification, lastSmsCode()));
    }
    // Takes the newest message whatever number it went to, so read it before another verification
    // is started. The outbox must not be empty.
    QString lastSmsCode() { return service().smsOutbox().last().code; }

    testing_support::InProcessBackend backend;
    testing_support::FakeSecureStorage storage;
    std::unique_ptr<IdentityPlugin> client;
    // Seconds added to the real time for the client's clock.
    qint64 offset = 0;
};

TEST_F(IdentityAccountSecurity, AStaleSignInIsAskedToSignInAgainUntilReauthenticated)
{
    const auto user = signedInUser();
    // 400 seconds are enough for the service to treat the sign-in as too old for a sensitive
    // change.
    advance(400s);
    // The table holds functions, not tasks, because each change is tried twice: refused while the
    // sign-in is stale, accepted after re-authentication.
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> change;
    } changes[] = {
        {"password", [&] { return client->updatePassword(u"another-pass-2"_s); }},
        {"e-mail by link", [&] { return client->verifyBeforeUpdateEmail(u"moved@example.test"_s); }},
    };
    for (const auto &c : changes)
        EXPECT_EQ(codeOf(c.change()), u"requires-recent-login"_s) << c.name;
    ASSERT_TRUE(client->currentUser()) << "a stale sign-in is no reason to sign out";

    EXPECT_EQ(codeOf(client->reauthenticateWithPassword(user.email, u"wrong-pass-1"_s)), u"wrong-password"_s);
    EXPECT_TRUE(client->currentUser());
    EXPECT_EQ(codeOf(client->reauthenticateWithPassword(user.email, user.password)), QString());
    // The password changes first, so the e-mail request also shows that the client still has a
    // usable, recent session afterwards. That request just sends a link, which is why the old
    // address still signs in below.
    for (const auto &c : changes)
        EXPECT_EQ(codeOf(c.change()), QString()) << c.name;
    // The new password signs in.
    EXPECT_TRUE(runTask(client->signInWithEmailAndPassword(user.email, u"another-pass-2"_s)).user);
}

TEST_F(IdentityAccountSecurity, ReauthenticationMustNameTheSignedInUser)
{
    signedInUser();
    const auto other = backend.createUser();
    // An unforced call returns the token already held while it is far from expiry, so comparing it
    // before and after shows whether the session was replaced.
    const QString before = runTask(client->idToken());
    EXPECT_EQ(codeOf(client->reauthenticateWithPassword(other.email, other.password)), u"user-mismatch"_s);
    // The other account's tokens were not taken.
    EXPECT_EQ(runTask(client->idToken()), before);
    EXPECT_NE(client->currentUser()->uid, other.uid);

    // The provider token itself is valid but its subject is not linked to the signed-in user, so
    // the refusal concerns the person and not the token.
    const QString google = service().mintIdpToken(u"google.com"_s, u"someone-else"_s, u"else@example.test"_s);
    EXPECT_EQ(codeOf(client->reauthenticateWithCredential({u"google.com"_s, google, {}, {}})), u"user-mismatch"_s);

    // The new client is never initialized, so it does not load the session still in storage and
    // has no current user.
    client = {};
    SetUp();
    EXPECT_EQ(codeOf(client->reauthenticateWithPassword(other.email, other.password)), u"no-current-user"_s);
}

TEST_F(IdentityAccountSecurity, AProviderUserReauthenticatesWithItsCredential)
{
    const QString token = service().mintIdpToken(u"google.com"_s, u"subject-9"_s, u"g9@example.test"_s);
    runTask(client->signInWithCredential({u"google.com"_s, token, {}, {}}));
    advance(400s);
    // The same subject is minted again, so the credential leads to the same account as the first
    // sign-in.
    const QString fresh = service().mintIdpToken(u"google.com"_s, u"subject-9"_s, u"g9@example.test"_s);
    EXPECT_EQ(codeOf(client->reauthenticateWithCredential({u"google.com"_s, fresh, {}, {}})), QString());
    const auto claims = service().verifyIdToken(runTask(client->idToken())).claims;
    // One second of slack covers a clock tick between the two readings. If the service's clock
    // reads 1000, the first sign-in at about 600 would fail this check, while 999 passes.
    EXPECT_GE(qint64(claims.value(u"auth_time"_s).toDouble()), backend.server().clock().nowSecs() - 1);
}

TEST_F(IdentityAccountSecurity, TheAddressChangesOnlyWhenTheLinkIsFollowed)
{
    const auto user = signedInUser();
    runTask(client->verifyBeforeUpdateEmail(u"moved@example.test"_s));
    // The reload fetches the record from the service, so the check below covers the service's
    // address and not just the client's copy.
    runTask(client->reloadUser());
    EXPECT_EQ(client->currentUser()->email, user.email);

    const auto mail = service().lastEmailTo(u"moved@example.test"_s);
    ASSERT_TRUE(mail);
    // Full decoding restores percent-encoded characters, so the service gets the code exactly as
    // it issued it.
    const QString code = QUrlQuery(QUrl(mail->link)).queryItemValue(u"oobCode"_s, QUrl::FullyDecoded);
    EXPECT_EQ(service().applyEmailChange(code), u"moved@example.test"_s);
    // The password survives the change of address. This sign-in also gives the client a session
    // for the refusals below.
    EXPECT_TRUE(runTask(client->signInWithEmailAndPassword(u"moved@example.test"_s, user.password)).user);

    const auto other = backend.createUser();
    const struct {
        const char *name;
        QString address;
        const char *code;
    } refusals[] = {
        {"taken", other.email, "email-already-in-use"},
        {"malformed", u"nope"_s, "invalid-email"},
    };
    for (const auto &r : refusals)
        EXPECT_EQ(codeOf(client->verifyBeforeUpdateEmail(r.address)), QString::fromLatin1(r.code)) << r.name;
}

TEST_F(IdentityAccountSecurity, AProviderAccountGainsAPassword)
{
    const QString token = service().mintIdpToken(u"google.com"_s, u"subject-2"_s, u"g2@example.test"_s);
    runTask(client->signInWithCredential({u"google.com"_s, token, {}, {}}));
    // The refused attempt must leave no password behind, or the next call would fail as already
    // linked.
    EXPECT_EQ(codeOf(client->linkWithEmailAndPassword(u"g2@example.test"_s, u"12345"_s)), u"weak-password"_s);
    runTask(client->linkWithEmailAndPassword(u"g2@example.test"_s, u"first-pass-1"_s));
    EXPECT_TRUE(client->currentUser()->providerIds.contains(u"password"_s));
    EXPECT_EQ(codeOf(client->linkWithEmailAndPassword(u"g2@example.test"_s, u"second-pass"_s)), u"provider-already-linked"_s);

    // A separate client signs in from nothing, which proves that the service stored the password
    // and not just the first client's record.
    IdentityPlugin other(&storage, IdentityPlugin::Endpoint{backend.identityUrl(), backend.apiKey()});
    EXPECT_TRUE(runTask(other.signInWithEmailAndPassword(u"g2@example.test"_s, u"first-pass-1"_s)).user);
}

TEST_F(IdentityAccountSecurity, APhoneNumberIsLinkedThenReplaced)
{
    signedInUser();
    const QString first = verify(u"+447700900123"_s);
    runTask(client->linkPhoneNumber(first, lastSmsCode()));
    EXPECT_EQ(client->currentUser()->phoneNumber, u"+447700900123"_s);
    EXPECT_TRUE(client->currentUser()->providerIds.contains(u"phone"_s));

    const QString second = verify(u"+447700900456"_s);
    // No message is sent between the two calls, so both use the same code. The refused link must
    // not use up the verification, because the update succeeds with it.
    EXPECT_EQ(codeOf(client->linkPhoneNumber(second, lastSmsCode())), u"provider-already-linked"_s);
    runTask(client->updatePhoneNumber(second, lastSmsCode()));
    EXPECT_EQ(client->currentUser()->phoneNumber, u"+447700900456"_s);
    // The session goes on with the tokens the confirmation gave.
    runTask(client->reloadUser());
    EXPECT_EQ(client->currentUser()->phoneNumber, u"+447700900456"_s);
}

TEST_F(IdentityAccountSecurity, PhoneFailuresCarryTheirCodeTexts)
{
    const auto holder = signedInUser();
    // The first user takes this number and signs out, so that the second user can run into it in
    // the last case.
    linkNumber(u"+15555550100"_s);
    runTask(client->signOut());
    signedInUser();

    const QString session = verify(u"+447700900123"_s);
    // Read before the table runs, because the last case sends another message and changes what the
    // outbox returns last.
    const QString right = lastSmsCode();
    // Falls back to 111111 when the real code happens to be 000000, so the wrong code can never be
    // right by chance.
    const QString wrong = right == u"000000"_s ? u"111111"_s : u"000000"_s;
    const struct {
        const char *name;
        std::function<QCoro::Task<>()> attempt;
        const char *code;
    } cases[] = {
        {"malformed number", [&] { return finishedVoid(client->verifyPhoneNumber(u"07700900123"_s)); }, "invalid-phone-number"},
        {"no number", [&] { return finishedVoid(client->verifyPhoneNumber({})); }, "missing-phone-number"},
        {"wrong code", [&] { return client->linkPhoneNumber(session, wrong); }, "invalid-verification-code"},
        {"unknown verification", [&] { return client->linkPhoneNumber(u"made-up"_s, right); }, "invalid-verification-id"},
        {"number of another account", [&] {
             // Verifying a number that belongs to someone else succeeds. The refusal comes when it
             // is linked, so the fresh code must be read in between.
             const QString taken = runTask(client->verifyPhoneNumber(u"+15555550100"_s));
             return client->linkPhoneNumber(taken, lastSmsCode());
         }, "credential-already-in-use"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codeOf(c.attempt()), QString::fromLatin1(c.code)) << c.name;
        EXPECT_TRUE(client->currentUser()) << c.name;
    }
    // None of the failed attempts may leave a number on the second user.
    EXPECT_TRUE(client->currentUser()->phoneNumber.isEmpty());
    (void)holder;
}

TEST_F(IdentityAccountSecurity, ThePhoneNumberIsKeptWithTheSession)
{
    signedInUser();
    linkNumber(u"+447700900123"_s);
    // A second client over the same storage stands for a restart of the program.
    IdentityPlugin restored(&storage, IdentityPlugin::Endpoint{backend.identityUrl(), backend.apiKey()});
    runTask(restored.initialize());
    ASSERT_TRUE(restored.currentUser());
    EXPECT_EQ(restored.currentUser()->phoneNumber, u"+447700900123"_s);
}

} // namespace
