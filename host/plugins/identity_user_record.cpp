/*
 * Turns a user record between three shapes: the account lookup's JSON answer, the engine's user
 * struct and the compact JSON text kept between runs. Both readers give none unless they find a
 * non-empty user id, and leave other missing or mistyped fields at Qt's empty defaults. The stored
 * text has field names of its own, so a new field needs a place in both readers, the writer and
 * the comparison.
 */
#include "identity_user_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace identity_user_record {

std::optional<engine::IdentityUser> fromLookup(const QJsonObject &answer)
{
    // A missing or mistyped part gives an empty value at each step of this chain, so an answer
    // without users ends at the empty uid test below.
    const QJsonObject account = answer.value("users"_L1).toArray().first().toObject();
    engine::IdentityUser user;
    user.uid = account.value("localId"_L1).toString();
    if (user.uid.isEmpty())
        return std::nullopt;
    user.email = account.value("email"_L1).toString();
    user.displayName = account.value("displayName"_L1).toString();
    user.photoUrl = account.value("photoUrl"_L1).toString();
    user.emailVerified = account.value("emailVerified"_L1).toBool();
    user.phoneNumber = account.value("phoneNumber"_L1).toString();
    for (const QJsonValue provider : account.value("providerUserInfo"_L1).toArray()) {
        const QString id = provider.toObject().value("providerId"_L1).toString();
        // Repeats are dropped and the order is kept: ids a, b, a become a, b.
        if (!id.isEmpty() && !user.providerIds.contains(id))
            user.providerIds << id;
    }
    return user;
}

QString toStored(const engine::IdentityUser &user)
{
    const QJsonObject record{
        {"uid"_L1, user.uid},
        {"email"_L1, user.email},
        {"display_name"_L1, user.displayName},
        {"photo_url"_L1, user.photoUrl},
        {"email_verified"_L1, user.emailVerified},
        {"phone_number"_L1, user.phoneNumber},
        {"provider_ids"_L1, QJsonArray::fromStringList(user.providerIds)},
    };
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

std::optional<engine::IdentityUser> fromStored(const QString &text)
{
    // Text that does not parse gives an empty object, so damaged text also ends at the uid test.
    const QJsonObject record = QJsonDocument::fromJson(text.toUtf8()).object();
    engine::IdentityUser user;
    user.uid = record.value("uid"_L1).toString();
    if (user.uid.isEmpty())
        return std::nullopt;
    user.email = record.value("email"_L1).toString();
    user.displayName = record.value("display_name"_L1).toString();
    user.photoUrl = record.value("photo_url"_L1).toString();
    user.emailVerified = record.value("email_verified"_L1).toBool();
    user.phoneNumber = record.value("phone_number"_L1).toString();
    for (const QJsonValue id : record.value("provider_ids"_L1).toArray()) {
        if (id.isString() && !id.toString().isEmpty())
            user.providerIds << id.toString();
    }
    return user;
}

// Provider ids are compared in order: a, b and b, a make different records.
bool sameRecord(const engine::IdentityUser &a, const engine::IdentityUser &b)
{
    return a.uid == b.uid && a.email == b.email && a.displayName == b.displayName && a.photoUrl == b.photoUrl
        && a.emailVerified == b.emailVerified && a.providerIds == b.providerIds && a.phoneNumber == b.phoneNumber;
}

} // namespace identity_user_record
