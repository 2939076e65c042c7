/*
 * Issues and checks ID tokens, starts sessions, manages accounts and sends one-time codes as
 * message files. Refresh tokens and codes are stored only as SHA-256 hashes, so their plain text
 * exists just in the answer or message that carries it. A password change raises the account's
 * token generation, and checkIdToken compares it with the one inside the token. Two in-memory maps
 * spare repeated work: verified claims by token text, and user records by uid, the latter dropped
 * after any database write. Token times count in seconds, most record times in milliseconds.
 */
#include "identity/identity_service.h"

#include "clock.h"
#include "identity/identity_error.h"
#include "identity/jwt.h"
#include "identity/password_hash.h"
#include "log.h"
#include "store/database.h"
#include "store/signing_secret.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
// The account's token generation when the ID token was issued (absent in older tokens: 0).
const QString tokenGenerationClaim = u"token_generation"_s;
}

// Each kind of token gets its own key, derived from the one secret under a different label, so a
// token signed for one purpose does not verify as another. The database and the clock are held by
// reference and must outlive the service. `baseUrl` is a function that sendCode calls for each
// link, so the address need not be known yet when the service is built.
IdentityService::IdentityService(Database &database, const Clock &clock, const QByteArray &secret,
                                 QString projectId, std::function<QString()> baseUrl,
                                 QObject *parent)
    : QObject(parent),
      _database(database),
      _clock(clock),
      _users(database),
      _limiter(clock),
      _idKey(jwt::deriveKey(secret, "id-token")),
      _customKey(jwt::deriveKey(secret, "custom-token")),
      _idpKey(jwt::deriveKey(secret, "idp-token")),
      _projectId(std::move(projectId)),
      _baseUrl(std::move(baseUrl))
{
}

IdentityService::~IdentityService() = default;

// Written into every ID token and compared again in checkIdToken, so a different project id makes
// the tokens issued before it invalid.
QString IdentityService::issuer() const
{
    return u"https://securetoken.google.com/"_s + _projectId;
}

// ---- tokens -------------------------------------------------------------------------------

QString IdentityService::makeIdToken(const UserRecord &user, const QString &provider,
                                     qint64 authTime) const
{
    // Issue and expiry times start from now, while auth_time is whatever the caller passes and may
    // be earlier. With now at 1000 and a lifetime of 3600, exp is 4600.
    const qint64 now = _clock.nowSecs();
    QJsonObject identities;
    if (!user.email.isEmpty())
        identities.insert(u"email"_s, QJsonArray{user.email});
    // Each provider id maps to a list of one raw id. Inserting the same provider id again would
    // replace the first entry.
    for (const auto &link : user.providers)
        identities.insert(link.providerId, QJsonArray{link.rawId});
    QJsonObject claims{
        {u"iss"_s, issuer()},
        {u"aud"_s, _projectId},
        {u"auth_time"_s, authTime},
        {u"user_id"_s, user.uid},
        {u"sub"_s, user.uid},
        {u"iat"_s, now},
        {u"exp"_s, now + qint64(_settings.idTokenLifetime.count())},
        {u"firebase"_s, QJsonObject{{u"identities"_s, identities}, {u"sign_in_provider"_s, provider}}},
        {tokenGenerationClaim, user.tokenGeneration},
    };
    // An account without an address gets neither of these claims, and the profile claims below are
    // likewise left out when empty.
    if (!user.email.isEmpty()) {
        claims.insert(u"email"_s, user.email);
        claims.insert(u"email_verified"_s, user.emailVerified);
    }
    if (!user.displayName.isEmpty())
        claims.insert(u"name"_s, user.displayName);
    if (!user.photoUrl.isEmpty())
        claims.insert(u"picture"_s, user.photoUrl);
    if (const auto phone = user.phoneNumber(); !phone.isEmpty())
        claims.insert(u"phone_number"_s, phone);
    return jwt::sign(claims, _idKey);
}

// Sets lastLoginAt on the caller's record and writes that whole record back, so the caller has to
// pass one that is up to date; older field values in it would overwrite newer ones in the
// database.
IdentityService::Session IdentityService::startSession(UserRecord &user, const QString &provider)
{
    const qint64 authTime = _clock.nowSecs();
    Session session;
    session.refreshToken = jwt::randomToken(48);
    // Only the hash goes to the database. The plain token is in the returned session and cannot be
    // recovered later.
    _users.storeRefreshToken(jwt::sha256Hex(session.refreshToken), {user.uid, authTime, provider, false},
                             _clock.nowMs());
    user.lastLoginAt = _clock.nowMs();
    _users.update(user);
    session.idToken = makeIdToken(user, provider, authTime);
    return session;
}

// The lifetime is sent as a decimal string of seconds, so 3600 goes out as "3600" and not as a
// number.
QJsonObject IdentityService::tokenFields(const Session &session) const
{
    return {{u"idToken"_s, session.idToken},
            {u"refreshToken"_s, session.refreshToken},
            {u"expiresIn"_s, QString::number(_settings.idTokenLifetime.count())}};
}

// Checks run from the token to the account: signature and form of the claims, expiry, existence,
// disabled flag, then whether a password change has ended the session. The claims may come from
// the map of verified tokens, so time and account state are tested on every call.
IdentityService::TokenCheck IdentityService::checkIdToken(const QString &token)
{
    if (token.isEmpty())
        throw IdentityError(u"INVALID_ID_TOKEN"_s);
    const auto claims = verifiedClaims(token);
    // The test for a numeric exp keeps a token without one apart from an expired one: a missing
    // value would read as 0 and be reported as TOKEN_EXPIRED.
    if (!claims || claims->value(u"iss"_s).toString() != issuer()
        || claims->value(u"aud"_s).toString() != _projectId
        || claims->value(u"sub"_s).toString().isEmpty() || !claims->value(u"exp"_s).isDouble())
        throw IdentityError(u"INVALID_ID_TOKEN"_s);
    // The expiry second itself no longer counts: a token with exp 4600 is refused when the clock
    // shows 4600.
    if (qint64(claims->value(u"exp"_s).toDouble()) <= _clock.nowSecs())
        throw IdentityError(u"TOKEN_EXPIRED"_s);
    auto user = signedInUser(claims->value(u"sub"_s).toString());
    if (!user)
        throw IdentityError(u"USER_NOT_FOUND"_s);
    if (user->disabled)
        throw IdentityError(u"USER_DISABLED"_s);
    // A password change or reset ends every session signed in before it, and every ID token
    // issued before it: auth_time has whole seconds only, the generation tells them apart.
    if (qint64(claims->value(u"auth_time"_s).toDouble()) < user->validSince
        || claims->value(tokenGenerationClaim).toInteger() != user->tokenGeneration)
        throw IdentityError(u"TOKEN_EXPIRED"_s);
    // The move takes from this function's own copy of the record, so the one kept in _usersRead
    // stays whole.
    return {std::move(*user), *claims};
}

// The key is the complete token text, so a token that differs in a single character is not found
// here and goes through full verification.
std::optional<QJsonObject> IdentityService::verifiedClaims(const QString &token)
{
    if (const auto kept = _verifiedTokens.constFind(token); kept != _verifiedTokens.constEnd())
        return *kept;
    auto claims = jwt::verify(token, _idKey);
    // Refused tokens are not kept: a flood of forged ones must not push out the good ones.
    if (!claims)
        return std::nullopt;
    // At the limit the whole map is emptied instead of dropping single entries. This bounds its
    // size, and a lost entry costs only another verification.
    if (_verifiedTokens.size() >= kMaxKeptTokens)
        _verifiedTokens.clear();
    _verifiedTokens.insert(token, *claims);
    return claims;
}

// The kept records belong to one write generation of the database; after any write they are all
// dropped, whichever account it touched. An unknown uid is not remembered and is looked up each
// time.
std::optional<UserRecord> IdentityService::signedInUser(const QString &uid)
{
    // A disabled account or a password change is a change of data, so it is seen at once.
    if (_usersReadGeneration != _database.writeGeneration()) {
        _usersRead.clear();
        _usersReadGeneration = _database.writeGeneration();
    }
    if (const auto kept = _usersRead.constFind(uid); kept != _usersRead.constEnd())
        return *kept;
    auto user = _users.byUid(uid);
    // The generation is compared again because a write may have happened during the lookup. The
    // record is then still returned but not kept, as it could not be tied to the generation noted
    // above.
    if (user && _usersReadGeneration == _database.writeGeneration()) {
        if (_usersRead.size() >= kMaxKeptTokens)
            _usersRead.clear();
        _usersRead.insert(uid, *user);
    }
    return user;
}

// The address and its verified flag come from the current account record, so a change shows before
// the token is renewed. The sign-in provider and `claims` are those of the token, whose own email
// claim may be older.
AuthUser IdentityService::verifyIdToken(const QString &token)
{
    auto check = checkIdToken(token);
    AuthUser caller;
    caller.uid = check.user.uid;
    caller.email = check.user.email;
    caller.emailVerified = check.user.emailVerified;
    caller.signInProvider =
        check.claims.value(u"firebase"_s).toObject().value(u"sign_in_provider"_s).toString();
    caller.claims = check.claims;
    return caller;
}

// ---- accounts -----------------------------------------------------------------------------

QString IdentityService::newUid()
{
    // 28 characters of letters and digits, like the hosted service's ids.
    static const QString alphabet =
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s;
    // Draws again until no account has the uid, so the result is unique at the time of the lookup.
    for (;;) {
        QString uid;
        const auto bytes = randomBytes(28);
        // The cast matters where char is signed: a negative byte would give a negative index. Byte
        // 200 gives 200 % 62 = 14, the letter O.
        for (char byte : bytes)
            uid.append(alphabet[static_cast<unsigned char>(byte) % alphabet.size()]);
        if (!_users.byUid(uid))
            return uid;
    }
}

QString IdentityService::normalizedEmail(const QJsonValue &value) const
{
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)*$"_s);
    const auto email = value.toString().trimmed().toLower();
    if (email.isEmpty() || email.size() > 254 || !shape.match(email).hasMatch())
        throw IdentityError(u"INVALID_EMAIL"_s);
    return email;
}

// The length is that of the QString, in UTF-16 units. The minimum is written behind the code, so
// whoever looks for WEAK_PASSWORD has to compare the start of the message, not the whole.
void IdentityService::validatePassword(const QString &password) const
{
    if (password.isEmpty())
        throw IdentityError(u"MISSING_PASSWORD"_s);
    if (password.size() < _settings.minPasswordLength)
        throw IdentityError(u"WEAK_PASSWORD : Password should be at least "_s
                            + QString::number(_settings.minPasswordLength) + u" characters"_s);
}

// Works on its own members alone and reaches neither the service nor the database, which lets
// answerStaged hand it to another thread. What the result means for the account is left to the
// finish step.
PasswordWork::Result PasswordWork::operator()() const
{
    Result result;
    // No stored hash means a new password is being set: there is nothing to compare, so `matched`
    // keeps its default and only the hash is filled.
    if (stored.isEmpty()) {
        result.hash = password_hash::make(password, cost);
        return result;
    }
    // After a comparison `hash` stays empty unless a replacement is due, so a filled hash next to
    // a match is one to store in place of the old.
    result.matched = password_hash::matches(password, stored);
    // A hash of an older kind or cost is made again while the password is at hand.
    if (result.matched && password_hash::needsRehash(stored, cost))
        result.hash = password_hash::make(password, cost);
    return result;
}

// Does the work and the finish step one after the other on the calling thread, for use without an
// HTTP request. An IdentityError from the finish step reaches the caller directly.
QJsonObject StagedOperation::runHere() const
{
    return finish(work ? (*work)() : PasswordWork::Result{});
}

// Takes a finished hash and changes the record in memory only, so the caller still has to write it
// with _users.update. The refresh tokens, in contrast, are revoked by the call itself.
void IdentityService::setPassword(UserRecord &user, const QString &passwordHash)
{
    user.passwordHash = passwordHash;
    user.passwordUpdatedAt = _clock.nowMs();
    user.validSince = _clock.nowSecs();
    // Covers what whole seconds cannot. A session begun in second 1000 with generation 0, followed
    // by a change in that same second, has auth_time 1000 and validSince 1000, which passes the
    // time check; generation 0 against 1 still makes checkIdToken refuse it.
    ++user.tokenGeneration;
    _users.revokeRefreshTokens(user.uid);
}

// Hashes the password on the calling thread instead of staging it, so the call takes as long as
// the hash does. The address is checked before the password, and a taken one is reported first.
UserRecord IdentityService::createAccount(const QString &email, const QString &password,
                                          bool emailVerified)
{
    UserRecord user;
    user.email = normalizedEmail(email);
    if (_users.byEmail(user.email))
        throw IdentityError(u"EMAIL_EXISTS"_s);
    validatePassword(password);
    user.uid = newUid();
    user.emailVerified = emailVerified;
    user.createdAt = _clock.nowMs();
    user.passwordHash = password_hash::make(password, _settings.passwordCost);
    user.passwordUpdatedAt = user.createdAt;
    user.validSince = _clock.nowSecs();
    _users.insert(user);
    return user;
}

// Starts a session without asking for any credential, so the caller must already have settled who
// the user is. The provider is named by whether the account has a password: "password" if it does,
// otherwise "custom".
IdentityService::Session IdentityService::signInDirectly(const QString &uid)
{
    auto user = _users.byUid(uid);
    if (!user)
        throw IdentityError(u"USER_NOT_FOUND"_s);
    return startSession(*user, user->passwordHash.isEmpty() ? u"custom"_s : u"password"_s);
}

std::optional<UserRecord> IdentityService::user(const QString &uid) { return _users.byUid(uid); }

// Passes the address on as given, without the trimming and lowering that createAccount applies.
std::optional<UserRecord> IdentityService::userByEmail(const QString &email)
{
    return _users.byEmail(email);
}

// Revokes no tokens. The write makes signedInUser read the account afresh, and checkIdToken then
// refuses its tokens because of the flag; once the flag is cleared, tokens that have not expired
// work again.
void IdentityService::setUserDisabled(const QString &uid, bool disabled)
{
    auto user = _users.byUid(uid);
    if (!user)
        throw IdentityError(u"USER_NOT_FOUND"_s);
    user->disabled = disabled;
    _users.update(*user);
}

// Fills a name only where there is none, so one already set is kept. An unknown uid is passed over
// silently, unlike in setUserDisabled.
void IdentityService::adoptDisplayName(const QString &uid, const QString &name)
{
    auto user = _users.byUid(uid);
    if (!user || !user->displayName.isEmpty() || name.isEmpty())
        return;
    user->displayName = name;
    _users.update(*user);
}

// ---- answers ------------------------------------------------------------------------------

QJsonArray IdentityService::providerUserInfo(const UserRecord &user) const
{
    QJsonArray list;
    // Takes the entry by value and returns the extended copy. Empty names and photos are left out,
    // not sent as empty strings.
    const auto withProfile = [](QJsonObject entry, const QString &name, const QString &photo) {
        if (!name.isEmpty())
            entry.insert(u"displayName"_s, name);
        if (!photo.isEmpty())
            entry.insert(u"photoUrl"_s, photo);
        return entry;
    };
    // The password has no link of its own in the record, so its entry is made up here, and only
    // when the account has both a hash and an address. The address serves as its id.
    if (!user.passwordHash.isEmpty() && !user.email.isEmpty()) {
        list.append(withProfile({{u"providerId"_s, u"password"_s}, {u"email"_s, user.email},
                                 {u"federatedId"_s, user.email}, {u"rawId"_s, user.email}},
                                user.displayName, user.photoUrl));
    }
    for (const auto &link : user.providers) {
        // Only google.com ids get a URL in front of them; for the other providers, phone included,
        // the federated id equals the raw id.
        const QString federatedId = link.providerId == u"google.com"_s
                                     ? u"https://accounts.google.com/"_s + link.rawId
                                     : link.rawId;
        QJsonObject entry{{u"providerId"_s, link.providerId}, {u"federatedId"_s, federatedId},
                          {u"rawId"_s, link.rawId}};
        if (link.providerId == u"phone"_s)
            entry.insert(u"phoneNumber"_s, link.rawId);
        if (!link.email.isEmpty())
            entry.insert(u"email"_s, link.email);
        list.append(withProfile(entry, link.displayName, link.photoUrl));
    }
    return list;
}

// The times differ in unit and type: validSince is in seconds, createdAt and lastLoginAt in
// milliseconds, all three as strings, while passwordUpdatedAt is a number of milliseconds. Clients
// depend on these forms.
QJsonObject IdentityService::userJson(const UserRecord &user) const
{
    QJsonObject json{{u"localId"_s, user.uid},
                     {u"emailVerified"_s, user.emailVerified},
                     {u"providerUserInfo"_s, providerUserInfo(user)},
                     {u"validSince"_s, QString::number(user.validSince)},
                     {u"disabled"_s, user.disabled},
                     {u"createdAt"_s, QString::number(user.createdAt)}};
    if (!user.email.isEmpty())
        json.insert(u"email"_s, user.email);
    if (!user.displayName.isEmpty())
        json.insert(u"displayName"_s, user.displayName);
    if (!user.photoUrl.isEmpty())
        json.insert(u"photoUrl"_s, user.photoUrl);
    if (const auto phone = user.phoneNumber(); !phone.isEmpty())
        json.insert(u"phoneNumber"_s, phone);
    if (!user.passwordHash.isEmpty())
        json.insert(u"passwordUpdatedAt"_s, double(user.passwordUpdatedAt));
    // Zero stands for an account that has not signed in yet, and the field is then left out.
    if (user.lastLoginAt > 0)
        json.insert(u"lastLoginAt"_s, QString::number(user.lastLoginAt));
    return json;
}

// ---- e-mail -------------------------------------------------------------------------------

namespace {

// An entry has either a mode, for a message with an action link, or a text, for a notice.
struct MailKind {
    QString kind;
    QString mode;     // of the action link; empty: a notice without a link
    QString subject;
    QString text;     // of a notice
};

// The modes are the strings the action page's GET handler compares with, so both sides have to
// change together. The first entry also serves as the fallback of mailKind.
const MailKind kMailKinds[] = {
    {u"VERIFY_EMAIL"_s, u"verifyEmail"_s, u"Verify your email"_s, {}},
    {u"PASSWORD_RESET"_s, u"resetPassword"_s, u"Reset your password"_s, {}},
    {u"VERIFY_AND_CHANGE_EMAIL"_s, u"verifyAndChangeEmail"_s, u"Confirm your new email"_s, {}},
    {u"PASSWORD_CHANGED"_s, {}, u"Your password was changed"_s,
     u"The password of your Vantrel AI account was just changed. If this was not you, reset it "
     "at once from the sign-in page."_s},
};

// An unknown kind gets the first entry, so there is always an object to refer to. The reference
// stays valid because the table is static.
const MailKind &mailKind(const QString &kind)
{
    for (const auto &known : kMailKinds) {
        if (known.kind == kind)
            return known;
    }
    return kMailKinds[0];
}

// One file per message in the owner's folder, which only its owner can read.
QString writeMessage(const QString &folder, const QDateTime &sentAt, const QString &kind, const QString &text)
{
    // Returns an empty name when no folder is set or it cannot be made. Callers read that as "kept
    // in memory", not as an error.
    if (folder.isEmpty() || (!QDir(folder).exists() && !QDir().mkpath(folder)))
        return {};
    // The UTC time comes first, so names sort by sending time; the random part separates messages
    // of the same kind sent in the same millisecond.
    const QString name = sentAt.toUTC().toString(u"yyyyMMdd-HHmmss-zzz"_s) + u'-' + kind.toLower() + u'-'
                      + jwt::randomToken(6) + u".txt"_s;
    QFile file(QDir(folder).filePath(name));
    // NewOnly makes the open fail when the name exists, so no earlier message is overwritten. The
    // permissions are given with the open, so they apply from the file's creation.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return {};
    file.write(text.toUtf8());
    return file.fileName();
}

} // namespace

// The limit is counted under the account's own address, not the recipient's, so all kinds of codes
// share one count, and asking for a change to several new addresses does not start new ones. A
// refused request is not recorded.
void IdentityService::sendCode(const UserRecord &user, const QString &kind, const QString &recipient)
{
    const QString limitKey = u"send:"_s + user.email;
    if (_limiter.reached(limitKey, _settings.codeSendLimit, _settings.codeSendWindow))
        throw IdentityError(u"TOO_MANY_ATTEMPTS_TRY_LATER"_s);
    _limiter.record(limitKey);

    // Only the password reset has its own lifetime; a change of address uses that of the
    // verification.
    const auto lifetime = kind == u"PASSWORD_RESET"_s ? _settings.passwordResetCodeLifetime
                                                       : _settings.verifyEmailCodeLifetime;
    SentEmail email;
    email.kind = kind;
    email.email = recipient;
    email.code = jwt::randomToken(24);
    email.sentAt = _clock.now();
    email.link = _baseUrl() + u"/identity/action?mode="_s + mailKind(kind).mode + u"&oobCode="_s
                 + QString::fromLatin1(QUrl::toPercentEncoding(email.code));
    // The row is stored before the message is delivered, so the link can be found from the moment
    // it can be read. Its lifetime is turned from seconds into milliseconds: 3600 s adds 3,600,000
    // to the present time.
    _users.storeOobCode(jwt::sha256Hex(email.code),
                        {kind, user.uid, recipient,
                         _clock.nowMs() + qint64(lifetime.count()) * 1000, false},
                        _clock.nowMs());
    _outbox.append(email);
    // The local stand-in for mail delivery. The link carries a one-use code, so it goes into
    // a file of the owner's mail folder and the log only says which.
    const auto delivered = deliver(email);
    qCInfo(lcBackend).noquote() << "e-mail" << kind << "to" << maskedAddress(recipient)
                                << (delivered.isEmpty() ? u"kept in memory"_s : u"written to "_s + delivered);
}

// Makes no code and stores no row, and the send limit does not apply. The link stays empty, which
// makes deliver use the fixed text of the kind.
void IdentityService::sendNotice(const QString &address, const QString &kind)
{
    SentEmail email;
    email.kind = kind;
    email.email = address;
    email.sentAt = _clock.now();
    _outbox.append(email);
    const auto delivered = deliver(email);
    qCInfo(lcBackend).noquote() << "e-mail" << kind << "to" << maskedAddress(address)
                                << (delivered.isEmpty() ? u"kept in memory"_s : u"written to "_s + delivered);
}

QString IdentityService::deliver(const SentEmail &email) const
{
    const auto &kind = mailKind(email.kind);
    const QString body = email.link.isEmpty() ? kind.text : email.link;
    return writeMessage(_mailFolder, email.sentAt, email.kind,
                        u"To: "_s + email.email + u"\nSubject: "_s + kind.subject + u"\n\n"_s + body + u'\n');
}

void IdentityService::deliverSms(const SentSms &sms) const
{
    // The code is a secret like a link's: the log names the file that holds it.
    const auto delivered = writeMessage(_mailFolder, sms.sentAt, u"sms"_s,
                                        u"To: "_s + sms.phoneNumber + u"\n\nYour Vantrel AI verification code is "_s
                                            + sms.code + u".\n"_s);
    qCInfo(lcBackend).noquote() << "SMS code to" << sms.phoneNumber
                                << (delivered.isEmpty() ? u"kept in memory"_s : u"written to "_s + delivered);
}

// Searches from the newest message back, so of several to one address the latest is returned.
// Letter case is ignored.
std::optional<SentEmail> IdentityService::lastEmailTo(const QString &email) const
{
    for (auto it = _outbox.crbegin(); it != _outbox.crend(); ++it) {
        if (it->email.compare(email, Qt::CaseInsensitive) == 0)
            return *it;
    }
    return std::nullopt;
}

// Only checks the code: the row comes back with `used` unchanged, and spending it is left to the
// caller. A code of another kind is refused exactly like an unknown one, so a verification link
// cannot serve as a password reset.
OobCodeRow IdentityService::usableCode(const QString &code, const QString &kind)
{
    if (code.isEmpty())
        throw IdentityError(u"INVALID_OOB_CODE"_s);
    auto row = _users.oobCode(jwt::sha256Hex(code));
    if (!row || row->used || row->kind != kind)
        throw IdentityError(u"INVALID_OOB_CODE"_s);
    // Comes after the test for `used`, so a code that is both spent and too old is reported as
    // invalid, not as expired.
    if (row->expiresAt <= _clock.nowMs())
        throw IdentityError(u"EXPIRED_OOB_CODE"_s);
    const auto user = _users.byUid(row->uid);
    // A code sent to an address the account no longer has is void; a change's code goes to
    // the address the account moves to.
    if (!user || (kind != u"VERIFY_AND_CHANGE_EMAIL"_s && user->email != row->email))
        throw IdentityError(u"INVALID_OOB_CODE"_s);
    if (user->disabled)
        throw IdentityError(u"USER_DISABLED"_s);
    return *row;
}

} // namespace backend
