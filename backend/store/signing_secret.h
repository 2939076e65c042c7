#pragma once

#include <QByteArray>
#include <QString>

namespace backend {

inline constexpr int signingSecretBytes = 48;

// The key that signs ID tokens: generated once per data folder and kept in a file only its
// owner can read. An empty folder means memory mode: a fresh key for this process.
QByteArray loadOrCreateSigningSecret(const QString &dataDir, QString *error);

QByteArray randomBytes(int count);

} // namespace backend
