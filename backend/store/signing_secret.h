#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace backend {

inline constexpr int signingSecretBytes = 48;

// The key that signs ID tokens: generated once per data folder and kept in a file only its
// owner can read. An empty folder means memory mode: a fresh key for this process.
QByteArray loadOrCreateSigningSecret(const QString &dataDir, QString *error);

// A key kept in an owner-only file of the data folder (Base64 on one line). Reading tightens
// permissions looser than that; it gives an empty key when the file does not exist, and
// nothing (with the reason in error) when it cannot be read.
std::optional<QByteArray> readKeyFile(const QString &path, QString *error);
// Writes a new key file, created owner-only from the start so the key is never readable by
// others; false (with the reason in error) when it cannot.
bool writeKeyFile(const QString &path, const QByteArray &key, QString *error);

QByteArray randomBytes(int count);

} // namespace backend
