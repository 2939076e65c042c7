#pragma once

#include <QString>

#include <cstddef>

namespace backend::password_hash {

// What one Argon2id hash costs: passes over the memory, and the memory in bytes.
struct Cost {
    unsigned long long opsLimit = 0;
    std::size_t memLimit = 0;
};

// About 100 ms on the machine this backend was tuned on; tests lower it.
inline constexpr Cost defaultCost{4, 32 * 1024 * 1024};

// Argon2id in libsodium's "$argon2id$v=19$m=...,t=...,p=1$salt$hash" form; the cost travels
// with the hash so a changed setting never locks anybody out. Slow by design: call it off
// the request thread.
QString make(const QString &password, Cost cost);
// Checks a password against an Argon2id hash, or against the "pbkdf2-sha256$..." hashes that
// earlier versions stored.
bool matches(const QString &password, const QString &stored);
// Whether a hash that matched should be made again at `cost`: a PBKDF2 one, or Argon2id at
// another cost.
bool needsRehash(const QString &stored, Cost cost);

} // namespace backend::password_hash
