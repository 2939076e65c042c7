/*
 * Plays the identity service for tests from a user, a token and a table of failures held in
 * memory. Sign-in and sign-out change the user and emit authStateChanged, which is how the app
 * learns of them. The account operations pass through enter, which notes the call and raises a
 * failure set for that name before any state changes. ScopedFakeIdentity puts such a client into
 * an emptied engine and empties the engine again at the end.
 */
#include "fake_identity_client.h"

using namespace Qt::StringLiterals;

namespace testing_support {

void FakeIdentityClient::signInAs(const QString &uid, const QString &token)
{
    engine::IdentityUser user;
    user.uid = uid;
    user.email = QString(uid + u"@example.test"_s);
    user.emailVerified = true;
    user.providerIds = {u"password"_s};
    _user = user;
    _token = token;
    emit authStateChanged();
}

void FakeIdentityClient::setSignedOut()
{
    // Only the user goes; the token is kept, and idToken does not look at the user.
    _user.reset();
    emit authStateChanged();
}

// Shared by the sign-in methods. The uid is the same whatever the email, and the token is left as
// it was. Listeners have already been told when the credential is returned.
engine::UserCredential FakeIdentityClient::signedInWith(const QString &email)
{
    engine::IdentityUser user;
    user.uid = u"user-1"_s;
    user.email = email;
    user.providerIds = {u"password"_s};
    _user = user;
    emit authStateChanged();
    return {.user = _user, .isNewUser = false};
}

QCoro::Task<> FakeIdentityClient::initialize()
{
    ++_initializeCalls;
    co_return;
}

QCoro::Task<engine::UserCredential> FakeIdentityClient::signInWithEmailAndPassword(QString email, QString)
{
    co_return signedInWith(email);
}

QCoro::Task<engine::UserCredential> FakeIdentityClient::createUserWithEmailAndPassword(QString email, QString)
{
    auto credential = signedInWith(email);
    credential.isNewUser = true;
    co_return credential;
}

QCoro::Task<engine::UserCredential> FakeIdentityClient::signInWithCustomToken(QString)
{
    co_return signedInWith(u"custom@example.test"_s);
}

QCoro::Task<engine::UserCredential> FakeIdentityClient::signInWithCredential(engine::IdpCredential)
{
    co_return signedInWith(u"idp@example.test"_s);
}

QCoro::Task<> FakeIdentityClient::reloadUser()
{
    enter(u"reloadUser"_s);
    co_return;
}

QCoro::Task<QString> FakeIdentityClient::idToken(bool forceRefresh)
{
    // Counted before a set error is raised, so failed requests are included; a forced refresh adds
    // to both counters.
    ++_idTokenCalls;
    if (forceRefresh)
        ++_forcedRefreshCalls;
    if (_tokenError)
        throw *_tokenError;
    co_return QString(_token); // a copy: co_return of a member would move it away
}

QCoro::Task<> FakeIdentityClient::sendEmailVerification()
{
    co_return;
}

QCoro::Task<> FakeIdentityClient::sendPasswordResetEmail(QString)
{
    co_return;
}

QCoro::Task<> FakeIdentityClient::updateProfile(std::optional<QString> displayName, std::optional<QString> photoUrl)
{
    // An absent value leaves the field alone, and with nobody signed in the call does nothing. No
    // signal is sent for a profile change.
    if (_user && displayName)
        _user->displayName = *displayName;
    if (_user && photoUrl)
        _user->photoUrl = *photoUrl;
    co_return;
}

QCoro::Task<> FakeIdentityClient::updateEmail(QString email)
{
    if (_user)
        _user->email = email;
    co_return;
}

QCoro::Task<> FakeIdentityClient::updatePassword(QString password)
{
    enter(u"updatePassword"_s, {password});
    co_return;
}

QCoro::Task<> FakeIdentityClient::deleteUser()
{
    // Comes first so that a failure set for this operation leaves the user signed in and sends no
    // signal.
    enter(u"deleteUser"_s);
    setSignedOut();
    co_return;
}

QCoro::Task<> FakeIdentityClient::signOut()
{
    enter(u"signOut"_s);
    setSignedOut();
    co_return;
}

void FakeIdentityClient::setUser(const engine::IdentityUser &user)
{
    _user = user;
    emit authStateChanged();
}

void FakeIdentityClient::failWith(const QString &operation, std::optional<engine::IdentityError> error)
{
    if (error)
        _failures.insert(operation, *error);
    else
        _failures.remove(operation);
}

void FakeIdentityClient::enter(const QString &operation, const QStringList &arguments)
{
    // Recorded before the failure is raised, so failed calls are listed too. The parts are joined
    // by single spaces, as in "linkPhoneNumber verification-1 1234", and an operation without
    // arguments is its name alone.
    _calls << QStringList(QStringList{operation} + arguments).join(u' ');
    // The failure stays in the table after it is raised, so repeated calls keep failing until
    // failWith removes it.
    if (const auto failure = _failures.constFind(operation); failure != _failures.constEnd())
        throw *failure;
}

QCoro::Task<> FakeIdentityClient::reauthenticateWithPassword(QString email, QString password)
{
    enter(u"reauthenticateWithPassword"_s, {email, password});
    co_return;
}

QCoro::Task<> FakeIdentityClient::reauthenticateWithCredential(engine::IdpCredential credential)
{
    // Only these two fields of the credential are recorded, so a test cannot tell from calls()
    // what else it held.
    enter(u"reauthenticateWithCredential"_s, {credential.providerId, credential.idToken});
    co_return;
}

QCoro::Task<> FakeIdentityClient::verifyBeforeUpdateEmail(QString newEmail)
{
    enter(u"verifyBeforeUpdateEmail"_s, {newEmail});
    co_return;
}

QCoro::Task<> FakeIdentityClient::linkWithEmailAndPassword(QString email, QString password)
{
    // A failure here leaves the list of providers as it was.
    enter(u"linkWithEmailAndPassword"_s, {email, password});
    if (_user)
        _user->providerIds << u"password"_s;
    co_return;
}

QCoro::Task<QString> FakeIdentityClient::verifyPhoneNumber(QString phoneNumber)
{
    enter(u"verifyPhoneNumber"_s, {phoneNumber});
    // The id is fixed, and linkPhoneNumber records the id it gets without comparing it.
    co_return QString(u"verification-1"_s);
}

QCoro::Task<> FakeIdentityClient::linkPhoneNumber(QString verificationId, QString smsCode)
{
    enter(u"linkPhoneNumber"_s, {verificationId, smsCode});
    // The number is fixed too: it is not the one passed to verifyPhoneNumber.
    if (_user)
        _user->phoneNumber = u"+10000000000"_s;
    co_return;
}

QCoro::Task<> FakeIdentityClient::updatePhoneNumber(QString verificationId, QString smsCode)
{
    enter(u"updatePhoneNumber"_s, {verificationId, smsCode});
    co_return;
}

ScopedFakeIdentity::ScopedFakeIdentity()
{
    // Clears what an earlier test may have registered, so the client below goes into an empty
    // engine.
    engine::Engine::instance().reset();
    auto client = std::make_unique<FakeIdentityClient>();
    // Kept before ownership moves to the engine; the destructor's reset ends its use.
    _client = client.get();
    engine::Engine::instance().registrarForPlugin(u"firebase_auth"_s).publish(std::move(client));
}

ScopedFakeIdentity::~ScopedFakeIdentity()
{
    engine::Engine::instance().reset();
}

} // namespace testing_support
