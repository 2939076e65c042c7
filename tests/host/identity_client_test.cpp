/*
 * Drives the identity client against an in-process service and checks both ends: what the client
 * reports and stores, and what the service then holds. The fixture shares one storage among the
 * clients a test makes, so destroying one client and making another plays a restart. Client and
 * service clocks move together, which lets tests reach token expiry without waiting. Failures are
 * compared by their code text, and signal spies count how often the signed-in state is announced.
 * Cases the real service does not produce use a scripted server, a silent socket or a closed port.
 */
#include "host/plugins/identity_plugin.h"

#include "clock.h"
#include "identity/identity_service.h"
#include "identity_codes.h"
#include "message_log.h"
#include "http/router.h"
#include "server.h"
#include "support/fake_facilities.h"
#include "support/in_process_backend.h"
#include "support/scripted_server.h"
#include "support/task_runner.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using host_tests::MessageLog;
using host_tests::codeOf;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// The storage is keyed by QString while the client declares its keys as Latin-1 text, so they are
// converted once here.
const QString kRefreshKey = QString::fromLatin1(IdentityPlugin::kRefreshTokenKey);
const QString kUserKey = QString::fromLatin1(IdentityPlugin::kUserKey);

// The client is declared after the backend and the storage it uses, so it goes away before them.
// Tests that end a client early do so with reset and then make a new one over the same storage.
class IdentityClient : public ::testing::Test {
protected:
    void SetUp() override { client = makeClient(backend.identityUrl()); }

    // The prefix decides which server the client talks to, while storage and clock stay the same
    // for all clients of a test. Two clients alive together therefore write to the same stored
    // session.
    std::unique_ptr<IdentityPlugin> makeClient(const QString &prefix)
    {
        auto made = std::make_unique<IdentityPlugin>(&storage, IdentityPlugin::Endpoint{prefix, backend.apiKey()});
        // The offset is read at each call and not copied, so advance also affects clients made
        // earlier.
        made->setClock([this] { return QDateTime::currentDateTimeUtc().addSecs(clientOffset); });
        made->setRequestTimeout(5s);
        return made;
    }

    // Nothing listens on the port, so a connection fails without waiting for the request timeout.
    // The prefix ends in a slash, like the others built in these tests.
    QString unreachablePrefix() const { return u"http://127.0.0.1:%1/"_s.arg(testing_support::closedPort()); }

    // Moves the client's and the service's clocks together.
    void advance(std::chrono::seconds by)
    {
        clientOffset += by.count();
        backend.server().clock().advance(by);
    }

    backend::IdentityService &service() { return backend.server().identity(); }

    // Counts the secure-token requests the service gets (the fixture's client is its only one).
    // The gate replaces the service's maintenance cut-off, which no case here uses.
    void countRefreshes()
    {
        // The gate sees the pattern of the route for each request. It just counts and refuses
        // nothing, so the requests go on as usual.
        backend.server().router().setGate([this](const backend::RequestContext &, const QString &pattern) {
            if (pattern.contains(u"securetoken"_s))
                ++refreshes;
        });
    }

    // Waits for the sign-in to finish, so the session is in place when this returns.
    engine::UserCredential signIn(const testing_support::InProcessBackend::TestUser &user)
    {
        return runTask(client->signInWithEmailAndPassword(user.email, user.password));
    }

    testing_support::InProcessBackend backend;
    testing_support::FakeSecureStorage storage;
    std::unique_ptr<IdentityPlugin> client;
    qint64 clientOffset = 0;
    std::atomic<int> refreshes = 0;   // counted on the service's threads
};

// --- sign-up and sign-in ------------------------------------------------------------------

TEST_F(IdentityClient, SignUpSignsInANewUnverifiedUserAndKeepsTheSession)
{
    // The spy has to exist before the call, or the signal would go uncounted. The whole sign-up
    // must announce one change, not one for the account and another for the session.
    QSignalSpy changes(client.get(), &engine::IdentityClient::authStateChanged);
    const auto credential = runTask(client->createUserWithEmailAndPassword(u"new@example.test"_s, u"secret-pass-1"_s));

    ASSERT_TRUE(credential.user);
    EXPECT_TRUE(credential.isNewUser);
    EXPECT_EQ(credential.user->email, u"new@example.test"_s);
    EXPECT_FALSE(credential.user->emailVerified);
    EXPECT_TRUE(credential.user->providerIds.contains(u"password"_s));
    ASSERT_TRUE(client->currentUser());
    EXPECT_EQ(client->currentUser()->uid, credential.user->uid);
    EXPECT_EQ(changes.count(), 1);

    const QString token = runTask(client->idToken());
    // The service checks its own token, which shows that it is valid and belongs to this user, not
    // merely that some text came back.
    EXPECT_EQ(service().verifyIdToken(token).uid, credential.user->uid);
    // A session is kept as two entries, the refresh token and the user record. The start-up tests
    // below damage them one at a time.
    EXPECT_FALSE(storage.values.value(kRefreshKey).isEmpty());
    EXPECT_TRUE(storage.values.value(kUserKey).contains(credential.user->uid));
}

TEST_F(IdentityClient, SignsInWithEmailAndPassword)
{
    const auto user = backend.createUser();
    const auto credential = signIn(user);
    ASSERT_TRUE(credential.user);
    EXPECT_FALSE(credential.isNewUser);
    EXPECT_EQ(credential.user->uid, user.uid);
    // Users made by the backend start with a verified address, unlike those who sign up through
    // the client.
    EXPECT_TRUE(credential.user->emailVerified);
    EXPECT_EQ(client->currentUser()->email, user.email);
}

TEST_F(IdentityClient, SignsInWithACustomToken)
{
    const auto user = backend.createUser();
    const auto credential = runTask(client->signInWithCustomToken(service().mintCustomToken(user.uid)));
    ASSERT_TRUE(credential.user);
    EXPECT_EQ(credential.user->uid, user.uid);
    // The session from the first sign-in is still there. What is checked here is the code of the
    // refusal.
    EXPECT_EQ(codeOf(client->signInWithCustomToken(u"not-a-token"_s)), u"invalid-custom-token"_s);
}

TEST_F(IdentityClient, SignsInWithAProviderCredential)
{
    const QString idpToken = service().mintIdpToken(u"google.com"_s, u"subject-1"_s, u"g@example.test"_s, u"Gee"_s);
    const auto first = runTask(client->signInWithCredential({u"google.com"_s, idpToken, {}, {}}));
    ASSERT_TRUE(first.user);
    EXPECT_TRUE(first.isNewUser);
    EXPECT_TRUE(first.user->providerIds.contains(u"google.com"_s));
    EXPECT_EQ(first.user->displayName, u"Gee"_s);

    // The same token now travels in the third field and the second is left empty, so either place
    // must work. The subject is unchanged, so the existing account is found and nobody new is
    // created.
    const auto again = runTask(client->signInWithCredential({u"google.com"_s, {}, idpToken, {}}));
    ASSERT_TRUE(again.user);
    EXPECT_FALSE(again.isNewUser);
    EXPECT_EQ(again.user->uid, first.user->uid);

    EXPECT_EQ(codeOf(client->signInWithCredential({u"google.com"_s, u"forged"_s, {}, {}})), u"invalid-credential"_s);
}

TEST_F(IdentityClient, AProviderThatDoesNotVouchForAnAddressInUseIsAskedToConfirm)
{
    const auto existing = backend.createUser();
    // The last argument makes the provider leave the address unconfirmed. Joining the accounts on
    // such an address would hand the existing account to whoever typed it in at the provider.
    const QString unproven = service().mintIdpToken(u"apple.com"_s, u"subject-2"_s, existing.email, {}, false);
    EXPECT_EQ(codeOf(client->signInWithCredential({u"apple.com"_s, unproven, {}, {}})),
              u"account-exists-with-different-credential"_s);
    EXPECT_FALSE(client->currentUser());
    // Nobody got a second account, with or without the address.
    const auto owner = service().userByEmail(existing.email);
    // The account must also be untouched: the same uid, and no provider linked to it on the quiet.
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->uid, existing.uid);
    EXPECT_TRUE(owner->providers.isEmpty());
}

TEST_F(IdentityClient, ARefusalInsideASuccessfulAnswerIsStillARefusal)
{
    // Each request takes the next answer in the list, so the three attempts below must stay in the
    // same order as the answers.
    testing_support::ScriptedServer scripted;
    // The name of the public host is part of the path, because the client puts its prefix in front
    // of it.
    const QByteArray path = "/identitytoolkit.googleapis.com/v1/accounts:signInWithIdp";
    scripted.answerInTurn("POST", QString::fromLatin1(path),
                          {testing_support::ScriptedAnswer::json(200, R"({"errorMessage": "FEDERATED_USER_ID_ALREADY_LINKED"})"),
                           testing_support::ScriptedAnswer::json(200, R"({"errorMessage": "SOMETHING_NEW"})"),
                           testing_support::ScriptedAnswer::json(200, R"({"needConfirmation": true, "email": "a@example.test"})")});
    auto scriptedClient = makeClient(scripted.baseUrl() + u"/"_s);
    const engine::IdpCredential credential{u"google.com"_s, u"token"_s, {}, {}};
    // All three answers have status 200, so the client has to look into the body. A known message
    // maps to its own code, an unfamiliar one becomes "unknown", and a request for confirmation
    // counts as a refusal even without a message.
    EXPECT_EQ(codeOf(scriptedClient->signInWithCredential(credential)), u"credential-already-in-use"_s);
    EXPECT_EQ(codeOf(scriptedClient->signInWithCredential(credential)), u"unknown"_s);
    EXPECT_EQ(codeOf(scriptedClient->signInWithCredential(credential)), u"account-exists-with-different-credential"_s);
    EXPECT_FALSE(scriptedClient->currentUser());
}

TEST_F(IdentityClient, FailuresCarryTheirCodeTexts)
{
    const auto existing = backend.createUser();
    const auto disabled = backend.createUser();
    // The account is disabled before the attempts, so its correct password is refused because of
    // its state.
    service().setUserDisabled(disabled.uid, true);

    // The attempts are stored as functions because a task starts as soon as it is made. Building
    // the table from tasks would run them all at once and mix up their effects.
    struct Case {
        const char *name;
        std::function<QCoro::Task<engine::UserCredential>()> attempt;
        const char *code;
    };
    const Case cases[] = {
        {"unknown address", [&] { return client->signInWithEmailAndPassword(u"nobody@example.test"_s, u"secret-pass-1"_s); }, "user-not-found"},
        {"wrong password", [&] { return client->signInWithEmailAndPassword(existing.email, u"wrong-pass-1"_s); }, "wrong-password"},
        {"malformed address", [&] { return client->signInWithEmailAndPassword(u"not-an-address"_s, u"secret-pass-1"_s); }, "invalid-email"},
        {"disabled account", [&] { return client->signInWithEmailAndPassword(disabled.email, disabled.password); }, "user-disabled"},
        {"weak password", [&] { return client->createUserWithEmailAndPassword(u"weak@example.test"_s, u"123"_s); }, "weak-password"},
        {"address taken", [&] { return client->createUserWithEmailAndPassword(existing.email, u"secret-pass-2"_s); }, "email-already-in-use"},
        {"sign-up of a malformed address", [&] { return client->createUserWithEmailAndPassword(u"nope"_s, u"secret-pass-2"_s); }, "invalid-email"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(codeOf(c.attempt()), QString::fromLatin1(c.code)) << c.name;
        // Checked after each case, so a failed attempt that still left a session is reported under
        // its own name.
        EXPECT_FALSE(client->currentUser()) << c.name;
    }
}

TEST_F(IdentityClient, RepeatedWrongPasswordsAreThrottled)
{
    const auto user = backend.createUser();
    // With a limit of 2 the refusal must come within four attempts. The loop stops at the first
    // one and does not fix which attempt it is, so the test does not depend on how the service
    // counts up to the limit.
    service().settings().failedSignInLimit = 2;
    QString code;
    for (int attempt = 0; attempt < 4 && code != u"too-many-requests"_s; ++attempt)
        code = codeOf(client->signInWithEmailAndPassword(user.email, u"wrong-pass-1"_s));
    EXPECT_EQ(code, u"too-many-requests"_s);
}

TEST_F(IdentityClient, ADisabledWayOfSigningInIsNotAllowed)
{
    // The one setting covers sign-up as well, which is what is tried here.
    service().settings().passwordSignInEnabled = false;
    EXPECT_EQ(codeOf(client->createUserWithEmailAndPassword(u"a@example.test"_s, u"secret-pass-1"_s)),
              u"operation-not-allowed"_s);
}

TEST_F(IdentityClient, AnUnreachableServiceIsANetworkFailure)
{
    auto offline = makeClient(unreachablePrefix());
    EXPECT_EQ(codeOf(offline->signInWithEmailAndPassword(u"a@example.test"_s, u"secret-pass-1"_s)),
              u"network-request-failed"_s);
    // A call that returns no user must report the failure with the same code as a sign-in.
    EXPECT_EQ(codeOf(offline->sendPasswordResetEmail(u"a@example.test"_s)), u"network-request-failed"_s);
}

TEST_F(IdentityClient, AServiceThatNeverAnswersTimesOut)
{
    QTcpServer silent;   // accepts the connection and says nothing
    // Port 0 lets the system pick a free port, which is read back for the prefix.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    auto waiting = makeClient(u"http://127.0.0.1:%1/"_s.arg(silent.serverPort()));
    // Replaces the five seconds set by makeClient, so the test ends soon. Running out of time
    // gives the same code as a refused connection.
    waiting->setRequestTimeout(200ms);
    EXPECT_EQ(codeOf(waiting->signInWithEmailAndPassword(u"a@example.test"_s, u"secret-pass-1"_s)),
              u"network-request-failed"_s);
}

// --- the user's record --------------------------------------------------------------------

TEST_F(IdentityClient, ReloadPicksUpAVerificationAppliedFromTheOutbox)
{
    // Signs up through the client because the backend's ready-made users are already verified.
    runTask(client->createUserWithEmailAndPassword(u"verify@example.test"_s, u"secret-pass-1"_s));
    runTask(client->sendEmailVerification());
    const auto sent = service().lastEmailTo(u"verify@example.test"_s);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, u"VERIFY_EMAIL"_s);
    // Stands for the user following the link. It changes the service's record and not the client's
    // copy, which is why a reload is needed.
    service().applyEmailVerification(sent->code);
    EXPECT_FALSE(client->currentUser()->emailVerified) << "not before the reload";

    // Made after the sign-up, so it counts what the reloads announce and nothing earlier.
    QSignalSpy changes(client.get(), &engine::IdentityClient::authStateChanged);
    runTask(client->reloadUser());
    EXPECT_TRUE(client->currentUser()->emailVerified);
    EXPECT_EQ(changes.count(), 1);
    // The text is matched as compact JSON, with no space after the colon. A change in how the
    // record is written would break this check even if the value were right.
    EXPECT_TRUE(storage.values.value(kUserKey).contains(u"\"email_verified\":true"_s));

    runTask(client->reloadUser());
    EXPECT_EQ(changes.count(), 1) << "an unchanged record is no change";
}

TEST_F(IdentityClient, UpdatesTheProfileAndRemovesItsParts)
{
    const auto user = backend.createUser();
    signIn(user);
    QSignalSpy changes(client.get(), &engine::IdentityClient::authStateChanged);

    // Both the client's copy and the service's record are checked, since a client that changed
    // just its own copy would pass the first two checks.
    runTask(client->updateProfile(u"Ana Lima"_s, u"https://example.test/ana.png"_s));
    EXPECT_EQ(client->currentUser()->displayName, u"Ana Lima"_s);
    EXPECT_EQ(client->currentUser()->photoUrl, u"https://example.test/ana.png"_s);
    EXPECT_EQ(service().user(user.uid)->displayName, u"Ana Lima"_s);
    EXPECT_EQ(changes.count(), 1);

    // An absent argument leaves its field alone, while a given one is written, so here the name
    // stays and the photo is removed.
    runTask(client->updateProfile(std::nullopt, u""_s));
    EXPECT_EQ(client->currentUser()->displayName, u"Ana Lima"_s) << "an absent name stays";
    EXPECT_TRUE(client->currentUser()->photoUrl.isEmpty());
    EXPECT_TRUE(service().user(user.uid)->photoUrl.isEmpty());
}

TEST_F(IdentityClient, ChangesTheAddressAndThePasswordAndKeepsTheSession)
{
    const auto user = backend.createUser();
    signIn(user);

    runTask(client->updateEmail(u"moved@example.test"_s));
    EXPECT_EQ(client->currentUser()->email, u"moved@example.test"_s);
    // Verification belongs to the address and not to the account, so the new address starts
    // unverified although the old one was verified.
    EXPECT_FALSE(client->currentUser()->emailVerified);

    // Read after the change of address and right before the change of password, so a difference
    // can come from the password change alone.
    const QString oldRefreshToken = storage.values.value(kRefreshKey);
    runTask(client->updatePassword(u"new-secret-2"_s));
    // The change ended the old tokens; the client holds and keeps the new ones.
    EXPECT_NE(storage.values.value(kRefreshKey), oldRefreshToken);
    // A forced call has to use the refresh token. If the client had kept the old one, the service
    // would refuse it here, while an unforced call could hide that behind an ID token still held.
    EXPECT_EQ(service().verifyIdToken(runTask(client->idToken(true))).uid, user.uid);

    // A separate client signs in from nothing, so the result depends on the service's password and
    // not on a session already open.
    auto other = makeClient(backend.identityUrl());
    EXPECT_EQ(codeOf(other->signInWithEmailAndPassword(u"moved@example.test"_s, user.password)), u"wrong-password"_s);
    EXPECT_TRUE(runTask(other->signInWithEmailAndPassword(u"moved@example.test"_s, u"new-secret-2"_s)).user);
}

TEST_F(IdentityClient, ResetsAPasswordThroughTheOutbox)
{
    const auto user = backend.createUser();
    runTask(client->sendPasswordResetEmail(user.email));
    const auto sent = service().lastEmailTo(user.email);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->kind, u"PASSWORD_RESET"_s);
    // Completes the reset directly at the service with the code from the message, in place of the
    // page behind the link.
    service().resetPassword(QJsonObject{{"oobCode"_L1, sent->code}, {"newPassword"_L1, u"reset-pass-3"_s}});

    EXPECT_TRUE(runTask(client->signInWithEmailAndPassword(user.email, u"reset-pass-3"_s)).user);
    EXPECT_EQ(codeOf(client->sendPasswordResetEmail(u"nobody@example.test"_s)), u"user-not-found"_s);
}

// --- ID tokens ----------------------------------------------------------------------------

TEST_F(IdentityClient, RenewsTheIdTokenOnlyWhenItNearsExpiry)
{
    // Set before the sign-in, because a token carries the expiry it was issued with.
    service().setIdTokenLifetime(10min);
    signIn(backend.createUser());
    countRefreshes();

    const QString first = runTask(client->idToken());
    EXPECT_EQ(runTask(client->idToken()), first);
    // With the full ten minutes left the token is outside the renewal margin, so both calls are
    // answered without a request.
    EXPECT_EQ(refreshes.load(), 0);

    advance(6min);   // four minutes left: inside the margin
    const QString renewed = runTask(client->idToken());
    EXPECT_NE(renewed, first);
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_NO_THROW(service().verifyIdToken(renewed));
    // The renewed token has ten minutes again, so this call returns it and the count stays at one.
    EXPECT_EQ(runTask(client->idToken()), renewed);
    EXPECT_EQ(refreshes.load(), 1);
}

TEST_F(IdentityClient, AShortLivedTokenIsRenewedAtOnce)
{
    // A four-minute token is inside the renewal margin from the start. After one second 3:59 are
    // left, so the very first call already renews it.
    service().setIdTokenLifetime(4min);
    signIn(backend.createUser());
    countRefreshes();
    advance(1s);
    runTask(client->idToken());
    EXPECT_EQ(refreshes.load(), 1);
}

TEST_F(IdentityClient, AForcedRefreshGivesANewToken)
{
    signIn(backend.createUser());
    countRefreshes();
    const QString first = runTask(client->idToken());
    // Moves the clock so that the two tokens are issued at different times. Issued in the same
    // second they could turn out identical, and the comparison would fail for no good reason.
    advance(2s);
    // The first token is far from expiry, so without the flag this would return it again and send
    // no request.
    const QString forced = runTask(client->idToken(true));
    EXPECT_NE(forced, first);
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_NO_THROW(service().verifyIdToken(forced));
}

TEST_F(IdentityClient, ConcurrentCallersJoinOneRefresh)
{
    signIn(backend.createUser());
    countRefreshes();
    advance(2s);
    // The client is a parameter and not a capture: a coroutine keeps its parameters in its own
    // frame, while captures live in the lambda object and are lost with it.
    auto together = [](IdentityPlugin &c) -> QCoro::Task<QStringList> {
        // Tasks start at once: all three are in flight before the first answer.
        auto a = c.idToken(true);
        auto b = c.idToken(true);
        auto d = c.idToken(true);
        QStringList tokens;
        tokens << co_await std::move(a) << co_await std::move(b) << co_await std::move(d);
        co_return tokens;
    };
    const QStringList tokens = runTask(together(*client));
    // The second and third callers wait for the request the first one started. Three separate
    // refreshes would show up here as a count of three.
    EXPECT_EQ(refreshes.load(), 1);
    EXPECT_EQ(tokens.at(0), tokens.at(1));
    EXPECT_EQ(tokens.at(1), tokens.at(2));
}

TEST_F(IdentityClient, ARefusedSessionDuringUseSignsOut)
{
    const auto user = backend.createUser();
    signIn(user);
    // The client is not told of this. It finds out when it next asks the service, which is why the
    // call below forces a refresh instead of taking the token it holds.
    service().setUserDisabled(user.uid, true);
    QSignalSpy changes(client.get(), &engine::IdentityClient::authStateChanged);

    EXPECT_EQ(codeOf(client->idToken(true)), u"user-disabled"_s);
    // The sign-out that follows the refusal may end after the failed call has returned, so the
    // test waits for both the user and the stored entries to be gone.
    EXPECT_TRUE(waitUntil([&] { return !client->currentUser() && storage.values.isEmpty(); }));
    EXPECT_EQ(changes.count(), 1);
}

// --- sign-out, deletion, start-up ---------------------------------------------------------

TEST_F(IdentityClient, SignOutForgetsTheSessionEverywhere)
{
    signIn(backend.createUser());
    QSignalSpy changes(client.get(), &engine::IdentityClient::authStateChanged);
    runTask(client->signOut());
    EXPECT_FALSE(client->currentUser());
    // The whole storage must be empty. A refresh token left behind would bring the user back at
    // the next start.
    EXPECT_TRUE(storage.values.isEmpty());
    EXPECT_EQ(changes.count(), 1);
    // Without a user, the calls fail with their own code and not with a network or token error.
    EXPECT_EQ(codeOf(client->idToken()), u"no-current-user"_s);
    EXPECT_EQ(codeOf(client->reloadUser()), u"no-current-user"_s);

    runTask(client->signOut());
    EXPECT_EQ(changes.count(), 1) << "signing out twice changes nothing";
}

TEST_F(IdentityClient, DeletingTheAccountSignsOut)
{
    const auto user = backend.createUser();
    signIn(user);
    runTask(client->deleteUser());
    // The account is gone at the service as well, so this is more than a local sign-out.
    EXPECT_FALSE(service().user(user.uid));
    EXPECT_FALSE(client->currentUser());
    EXPECT_TRUE(storage.values.isEmpty());
}

TEST_F(IdentityClient, AStartRestoresTheUserAtOnceAndRenewsTheToken)
{
    const auto user = backend.createUser();
    signIn(user);
    // Destroying the client is not a sign-out. The stored session stays, as it does when the
    // program is closed.
    client.reset();

    auto restarted = makeClient(backend.identityUrl());
    // Connected before initialize, so that the signal announcing the restored user is counted.
    QSignalSpy changes(restarted.get(), &engine::IdentityClient::authStateChanged);
    runTask(restarted->initialize());
    ASSERT_TRUE(restarted->currentUser());
    EXPECT_EQ(restarted->currentUser()->uid, user.uid);
    EXPECT_EQ(restarted->currentUser()->email, user.email);
    EXPECT_EQ(changes.count(), 1);

    // The restarted client gets a valid ID token for the same user without a new sign-in.
    EXPECT_EQ(service().verifyIdToken(runTask(restarted->idToken())).uid, user.uid);
}

// The note of a kept session, held in memory for the test.
struct MemoryNote {
    // Has three states: unset means not known yet, false means nothing is kept, true means a
    // session is in the store.
    std::optional<bool> kept;
    // Hands out a reader and a writer that point back to this object, so it must outlive any
    // client given the note and must not be moved meanwhile.
    IdentityPlugin::SessionNote note()
    {
        return {[this] { return kept; }, [this](bool value) { kept = value; }};
    }
};

TEST_F(IdentityClient, AStartWithNothingKeptAsksTheKeychainOnlyAfterTheFirstFrame)
{
    MemoryNote note;
    // Set before initialize, which goes by the note to decide whether to read the store.
    client->setSessionNote(note.note());
    runTask(client->initialize());
    EXPECT_EQ(storage.reads, 1) << "not known yet: the start asks the store";
    // The store was found empty, so the answer is written down and the next start can skip the
    // read.
    EXPECT_EQ(note.kept, false);
    client.reset();

    auto restarted = makeClient(backend.identityUrl());
    restarted->setSessionNote(note.note());
    runTask(restarted->initialize());
    EXPECT_EQ(storage.reads, 1) << "nothing kept: the first frame does not wait for the keychain";
    EXPECT_FALSE(restarted->currentUser());
    // The read that initialize put off happens here. The count goes from 1 to 2, and the second
    // call leaves it at 2.
    runTask(restarted->readDeferredStore());
    EXPECT_EQ(storage.reads, 2) << "the keychain is asked after the first frame";
    runTask(restarted->readDeferredStore());
    EXPECT_EQ(storage.reads, 2) << "once";
}

TEST_F(IdentityClient, ASessionKeptDespiteTheNoteIsRestoredAfterTheFirstFrame)
{
    MemoryNote note;
    client->setSessionNote(note.note());
    const auto user = backend.createUser();
    signIn(user);
    EXPECT_EQ(note.kept, true);
    client.reset();

    note.kept = false;   // a stale note: the store still holds the session
    auto restarted = makeClient(backend.identityUrl());
    restarted->setSessionNote(note.note());
    // The note says that nothing is kept, so initialize leaves the store alone and there is no
    // user yet, although a session is waiting there.
    runTask(restarted->initialize());
    EXPECT_FALSE(restarted->currentUser());
    QSignalSpy changes(restarted.get(), &engine::IdentityClient::authStateChanged);
    // The late read goes by what the store holds and not by the note: it restores the user,
    // announces the change and sets the note to true again.
    runTask(restarted->readDeferredStore());
    ASSERT_TRUE(restarted->currentUser());
    EXPECT_EQ(restarted->currentUser()->uid, user.uid);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(note.kept, true);

    runTask(restarted->signOut());
    EXPECT_EQ(note.kept, false) << "a sign-out notes that nothing is kept";
}

TEST_F(IdentityClient, AnOfflineStartStaysSignedIn)
{
    const auto user = backend.createUser();
    signIn(user);
    // A copy taken before the offline start, to show that a failed request neither removes nor
    // rewrites the stored session.
    const auto kept = storage.values;
    client.reset();

    // Created before the client, so that messages logged while it starts are caught too.
    MessageLog log;
    auto offline = makeClient(unreachablePrefix());
    runTask(offline->initialize());
    ASSERT_TRUE(offline->currentUser());
    EXPECT_EQ(offline->currentUser()->uid, user.uid);
    // The user comes from storage, but a valid ID token needs the service, so this fails while the
    // user stays. Unlike a refusal by the service, a network failure says nothing about the
    // session.
    EXPECT_EQ(codeOf(offline->idToken()), u"network-request-failed"_s);
    EXPECT_TRUE(offline->currentUser()) << "a network failure keeps the user";
    EXPECT_EQ(storage.values, kept);
    // Searches for the first twelve characters, so a token that was cut short before logging would
    // be found as well.
    EXPECT_FALSE(MessageLog::mentions(kept.value(kRefreshKey).left(12))) << "tokens are never logged";
}

TEST_F(IdentityClient, AStartWithARefusedRefreshTokenSignsOut)
{
    const auto user = backend.createUser();
    signIn(user);
    client.reset();
    // The refresh token is replaced while the user record stays readable. The client can therefore
    // restore the user first and learn of the refusal afterwards.
    storage.values.insert(kRefreshKey, u"no-longer-valid"_s);

    MessageLog log;
    auto restarted = makeClient(backend.identityUrl());
    QSignalSpy changes(restarted.get(), &engine::IdentityClient::authStateChanged);
    runTask(restarted->initialize());
    EXPECT_TRUE(restarted->currentUser()) << "restored before the service answers";
    EXPECT_TRUE(waitUntil([&] { return !restarted->currentUser(); }));
    // A separate wait, because the stored entries may be cleared a little after the user is gone.
    EXPECT_TRUE(waitUntil([&] { return storage.values.isEmpty(); }));
    // One change for the restored user and one for the sign-out that follows the refusal.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(MessageLog::mentions(u"no-longer-valid"_s)) << "tokens are never logged";
}

TEST_F(IdentityClient, AStartWithoutAReadableRecordAsksTheService)
{
    const auto user = backend.createUser();
    signIn(user);
    client.reset();
    // The record cannot be parsed but the refresh token is still good, so the user can be fetched
    // from the service. Treating the broken record as a sign-out would lose a working session.
    storage.values.insert(kUserKey, u"{broken"_s);

    auto restarted = makeClient(backend.identityUrl());
    runTask(restarted->initialize());
    ASSERT_TRUE(restarted->currentUser());
    EXPECT_EQ(restarted->currentUser()->uid, user.uid);
    EXPECT_TRUE(storage.values.value(kUserKey).contains(user.uid)) << "the record is written again";
}

TEST_F(IdentityClient, AStartNeverRaises)
{
    // Makes the storage fail as if it were locked. The start must absorb the error and go on
    // without a user, because a failure here would stop the program from starting.
    storage.failWith = std::make_exception_ptr(std::runtime_error("keychain locked"));
    EXPECT_NO_THROW(runTask(client->initialize()));
    EXPECT_FALSE(client->currentUser());

    // The storage works again but nothing was ever stored in it, so an empty store is covered
    // apart from a failing one.
    storage.failWith = nullptr;
    auto empty = makeClient(backend.identityUrl());
    EXPECT_NO_THROW(runTask(empty->initialize()));
    EXPECT_FALSE(empty->currentUser());
}

TEST_F(IdentityClient, ASessionThatCannotBeStoredStillSignsIn)
{
    // Writing the session fails, yet the sign-in itself succeeded at the service. The user stays
    // signed in from memory, but a restart would find nothing to restore.
    storage.failWith = std::make_exception_ptr(std::runtime_error("keychain locked"));
    EXPECT_TRUE(signIn(backend.createUser()).user);
    EXPECT_TRUE(client->currentUser());
}

} // namespace
