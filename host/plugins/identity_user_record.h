#pragma once

#include "engine/identity_client.h"

#include <optional>

class QJsonObject;

// The user as the account lookup describes it, and as it is kept between runs.
namespace identity_user_record {

// The first user of an accounts:lookup answer; none when the answer names no user.
std::optional<engine::IdentityUser> fromLookup(const QJsonObject &answer);

// The record kept in the secure store, as compact JSON.
QString toStored(const engine::IdentityUser &user);
// None when the text is not a record with a user id.
std::optional<engine::IdentityUser> fromStored(const QString &text);

bool sameRecord(const engine::IdentityUser &a, const engine::IdentityUser &b);

} // namespace identity_user_record
