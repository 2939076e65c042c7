// Account creation's profile, the identity e-mails the app asks for, and account deletion.
#include "routes/routes.h"

#include "clock.h"
#include "http/http_error.h"
#include "http/router.h"
#include "identity/identity_error.h"
#include "identity/identity_service.h"
#include "jobs/job_engine.h"
#include "log.h"
#include "server_context.h"
#include "store/account_erasure.h"
#include "store/account_store.h"
#include "store/data_folder.h"
#include "store/database.h"
#include "store/stored_values.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

// Counted in UTF-16 units on the text as sent, before trimming, so surrounding spaces use up the
// allowance. The password reset applies the same limit to its address, but after trimming.
constexpr int maxProfileFieldLength = 200;

// Dial codes whose minimum age is 16: the European Economic Area, the United Kingdom and
// Switzerland. Everyone else signs up from 13.
const QStringList sixteenDialCodes = {
    u"43"_s, u"32"_s, u"359"_s, u"385"_s, u"357"_s, u"420"_s, u"45"_s, u"372"_s,
    u"358"_s, u"33"_s, u"49"_s, u"30"_s, u"36"_s, u"354"_s, u"353"_s, u"39"_s,
    u"371"_s, u"423"_s, u"370"_s, u"352"_s, u"356"_s, u"31"_s, u"47"_s, u"48"_s,
    u"351"_s, u"40"_s, u"421"_s, u"386"_s, u"34"_s, u"46"_s, u"41"_s, u"44"_s,
};

// Null and a missing key count the same: an error for a required field, an empty string for an
// optional one. Any other value that is not a string, such as a number, is refused even when the
// field is optional.
QString profileText(const QJsonObject &body, const QString &key, bool required)
{
    const auto value = body.value(key);
    if (value.isNull() || value.isUndefined()) {
        if (required)
            throw HttpError::unprocessable(QString(key + u" is required."_s));
        return {};
    }
    if (!value.isString() || value.toString().size() > maxProfileFieldLength)
        throw HttpError::unprocessable(u"%1 must be a text of at most %2 characters."_s.arg(key).arg(maxProfileFieldLength));
    // Trimming comes before the second required check, so a name made of spaces alone is refused
    // like a missing one.
    const auto text = value.toString().trimmed();
    if (required && text.isEmpty())
        throw HttpError::unprocessable(QString(key + u" is required."_s));
    return text;
}

// "DD/MM/YYYY" as a real calendar date.
QDate birthDate(const QString &text)
{
    // Day and month may have one digit, so "5/3/2010" passes here, while a two-digit year does
    // not. The pattern judges the shape only; whether the day exists is left to QDate.
    static const QRegularExpression shape(u"^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return {};
    // The captures are taken in reverse because QDate wants year, month, day. "31/02/2010" fits
    // the pattern but gives an invalid date, the same kind of result as text of the wrong shape,
    // so the caller needs just one isValid() check.
    return QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
}

// Full years lived: the difference of the years, less one while this year's birthday is still
// ahead. Born 15/06/2010 and asked on 14/06/2026, the difference is 16 and the result 15; a day
// later it is 16. Someone born on 29 February gains the year on 1 March when the year has no such
// day. Both dates must be valid.
int ageOn(const QDate &birth, const QDate &today)
{
    int age = today.year() - birth.year();
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --age;
    return age;
}

// Gives an empty string when the header is missing or does not start with exactly "Bearer ", whose
// seven characters are cut off. The token is not checked here but handed to the identity service.
QString bearerToken(const RequestContext &request)
{
    const auto header = QString::fromUtf8(request.header("Authorization"));
    return header.startsWith(u"Bearer "_s) ? header.mid(7).trimmed() : QString();
}

} // namespace

void registerAuthRoutes(Router &router, ServerContext &context)
{
    // The profile given at sign-up. The age rule of the app is applied here too, so that no
    // client can skip it.
    const BodyFields signupBody{field::name(u"name"_s).required(), field::name(u"dob"_s).required(),
                                field::name(u"phone"_s), field::name(u"country_code"_s).required(),
                                field::name(u"referral_source"_s)};
    // Every field is read and checked before the store is touched, so a refused sign-up leaves the
    // stored profile as it was.
    router.post(u"/auth/signup"_s, signupBody, [&context](RequestContext &request) {
        const auto body = request.jsonObject();
        const auto uid = request.user().uid;
        const auto name = profileText(body, u"name"_s, true);
        const auto dob = profileText(body, u"dob"_s, true);
        const auto phone = profileText(body, u"phone"_s, false);
        auto countryCode = profileText(body, u"country_code"_s, true);
        const auto referral = profileText(body, u"referral_source"_s, false);

        const QDate birth = birthDate(dob);
        const QDate today = context.clock.now().date();
        // This has to come before the age rule, since ageOn() has no meaning for an invalid date
        // and a future one would give a negative age.
        if (!birth.isValid() || birth > today)
            throw HttpError::unprocessable(u"dob must be a date as DD/MM/YYYY."_s);
        // The list of dial codes holds bare digits, so the plus goes before the comparison and is
        // put back when the code is stored: "+44" and "44" both end up as "+44".
        countryCode.remove(u'+');
        if (countryCode.isEmpty() || countryCode.size() > 4
            || !QRegularExpression(u"^\\d+$"_s).match(countryCode).hasMatch())
            throw HttpError::unprocessable(u"country_code must be a dial code such as +44."_s);
        // "+44" is in the list and needs 16 years, "+1" is not and needs 13. A fifteen-year-old is
        // therefore refused with the first and accepted with the second.
        const int minimum = sixteenDialCodes.contains(countryCode) ? 16 : 13;
        if (ageOn(birth, today) < minimum)
            throw HttpError::withBody(403, {{u"detail"_s, u"You must be at least %1 years old to create an account."_s.arg(minimum)}});

        AccountStore accounts(context.database);
        // The new values are laid over the profile already stored, so keys that sign-up does not
        // know survive a repeated call. An omitted phone overwrites the old one with an empty
        // text, whereas an omitted referral source takes its key away.
        auto own = accounts.profile(uid);
        own.insert(u"name"_s, name);
        own.insert(u"dob"_s, dob);
        own.insert(u"phone"_s, phone);
        own.insert(u"country_code"_s, QString(u"+"_s + countryCode));
        if (referral.isEmpty())
            own.remove(u"referral_source"_s);
        else
            own.insert(u"referral_source"_s, referral);
        accounts.saveProfile(uid, own);
        context.identity.adoptDisplayName(uid, name);
        return Response::json(QJsonObject{{u"status"_s, u"ok"_s}, {u"uid"_s, uid}});
    });

    // The verification link goes into the identity service's outbox; the caller is the user.
    router.post(u"/send-verification-email"_s, {}, [&context](RequestContext &request) {
        if (request.user().emailVerified)
            return Response::json(QJsonObject{{u"status"_s, u"already_verified"_s}});
        try {
            // The caller's own token names the account, so the body needs no address and nobody
            // can ask for another user's verification mail.
            context.identity.sendOobCode({{u"requestType"_s, u"VERIFY_EMAIL"_s}, {u"idToken"_s, bearerToken(request)}});
        } catch (const IdentityError &error) {
            // Compared by prefix, so longer codes that begin this way also count as the rate limit
            // and become a 429. Other identity errors become a 400.
            if (error.message().startsWith(u"TOO_MANY_ATTEMPTS"_s))
                throw HttpError::withBody(429, {{u"detail"_s, u"Too many e-mails sent. Please try again later."_s}});
            throw HttpError::badRequest(u"Could not send the verification e-mail."_s);
        }
        return Response::json(QJsonObject{{u"status"_s, u"sent"_s}});
    });

    // Nobody is signed in when a password is forgotten. The answer is the same whether or not
    // the address has an account, so that it tells nobody which addresses exist.
    router.post(u"/send-password-reset"_s, {field::name(u"email"_s).required()}, [&context](RequestContext &request) {
        // The route is public, so the address comes from the body and no signed-in user is asked
        // for. The test below is a rough one: an @ somewhere and a bounded length.
        const auto email = request.jsonObject().value(u"email"_s).toString().trimmed();
        if (email.isEmpty() || !email.contains(u'@') || email.size() > maxProfileFieldLength)
            throw HttpError::unprocessable(u"A valid email is required."_s);
        try {
            context.identity.sendOobCode({{u"requestType"_s, u"PASSWORD_RESET"_s}, {u"email"_s, email}});
        } catch (const IdentityError &error) {
            if (error.message().startsWith(u"TOO_MANY_ATTEMPTS"_s))
                throw HttpError::withBody(429, {{u"detail"_s, u"Too many e-mails sent. Please try again later."_s}});
            // An unknown or disabled address: answered like a sent one.
        }
        return Response::json(QJsonObject{{u"status"_s, u"sent"_s}});
    }, Router::Access::Public);

    // Sent once per account; later calls answer without sending again.
    router.post(u"/send-welcome-email"_s, {}, [&context](RequestContext &request) {
        const auto &user = request.user();
        if (user.email.isEmpty())
            throw HttpError::badRequest(u"The account has no email address."_s);
        // The store both records the mail and tells whether this is the first time; false ends the
        // call before anything is logged as sent.
        if (!AccountStore(context.database).noteWelcomeMail(user.uid, user.email, context.clock.nowMs()))
            return Response::json(QJsonObject{{u"status"_s, u"already_sent"_s}});
        qCInfo(lcBackend).noquote() << "e-mail WELCOME to" << maskedAddress(user.email);
        return Response::json(QJsonObject{{u"status"_s, u"sent"_s}});
    });

    // The notice after a password change or a first password, to the caller's own address.
    router.post(u"/send-password-changed-email"_s, {}, [&context](RequestContext &request) {
        const auto &user = request.user();
        if (user.email.isEmpty())
            throw HttpError::badRequest(u"The account has no email address."_s);
        context.identity.sendNotice(user.email, u"PASSWORD_CHANGED"_s);
        return Response::json(QJsonObject{{u"status"_s, u"sent"_s}});
    });

    // Removes the caller's identity and everything that names it.
    router.del(u"/account/delete"_s, [&context](RequestContext &request) {
        request.user();
        try {
            // Only the identity is deleted by this call. The account's rows and files go through
            // the two signal handlers connected at the end of this function, so those must stay
            // connected for the deletion to be complete.
            context.identity.deleteAccount({{u"idToken"_s, bearerToken(request)}});
        } catch (const IdentityError &error) {
            // Matched exactly and given its own text because the user can mend it by signing in
            // again. Both failures answer 401.
            if (error.message() == u"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"_s)
                throw HttpError::unauthorized(u"Please sign in again before deleting the account."_s);
            throw HttpError::unauthorized(u"Could not verify the account to delete."_s);
        }
        return Response::json(QJsonObject{{u"status"_s, u"deleted"_s}});
    });

    // The uploads that only the deleted rows named go once the deletion is stored.
    auto unnamed = std::make_shared<QSet<QString>>();
    // The two handlers share one set of paths: this one fills it while the rows go, the next one
    // empties it. The shared pointer keeps the set alive after this function returns, and the
    // identity service as context object ends both connections with its own life.
    QObject::connect(&context.identity, &IdentityService::userDeleting, &context.identity,
                     [&context, unnamed](const QString &uid, const QString &email) {
                         // Must be read before the erasure, because afterwards the rows that named
                         // the files are gone. If the files named before are a and b and b is
                         // still named afterwards, only a is marked for removal. A file that no
                         // row named beforehand is in neither set and stays.
                         const auto before = namedUploads(context.database, context.uploadsDir);
                         eraseAccount(context.database, uid, email);
                         *unnamed = before - namedUploads(context.database, context.uploadsDir);
                     });
    // Files wait for this second signal because removing them cannot be undone, while rows may
    // still be kept if the deletion is not stored.
    QObject::connect(&context.identity, &IdentityService::userDeleted, &context.identity, [&context, unnamed] {
        for (const auto &path : std::as_const(*unnamed))
            QFile::remove(path);
        unnamed->clear();
        context.jobs.dropRemoved();
    });
}

} // namespace backend
