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
    _user.reset();
    emit authStateChanged();
}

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
    co_return;
}

QCoro::Task<QString> FakeIdentityClient::idToken(bool forceRefresh)
{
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

QCoro::Task<> FakeIdentityClient::updatePassword(QString)
{
    co_return;
}

QCoro::Task<> FakeIdentityClient::deleteUser()
{
    setSignedOut();
    co_return;
}

QCoro::Task<> FakeIdentityClient::signOut()
{
    setSignedOut();
    co_return;
}

ScopedFakeIdentity::ScopedFakeIdentity()
{
    engine::Engine::instance().reset();
    auto client = std::make_unique<FakeIdentityClient>();
    _client = client.get();
    engine::Engine::instance().registrarForPlugin(u"firebase_auth"_s).publish(std::move(client));
}

ScopedFakeIdentity::~ScopedFakeIdentity()
{
    engine::Engine::instance().reset();
}

} // namespace testing_support
