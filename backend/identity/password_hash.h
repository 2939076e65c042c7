#pragma once

#include <QString>

namespace backend::password_hash {

inline constexpr int defaultIterations = 310000;

// "pbkdf2-sha256$<iterations>$<salt>$<hash>", salt and hash in Base64; the iteration count
// travels with the hash so a changed setting never locks anybody out.
QString make(const QString &password, int iterations);
bool matches(const QString &password, const QString &stored);

} // namespace backend::password_hash
