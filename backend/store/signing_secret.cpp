/*
 * Keeps the signing secret in a Base64 key file and supplies the random bytes for it. The load
 * reads the file, keeps a key that is long enough, and otherwise makes and writes a new one; an
 * empty result means failure.
 */
#include "store/signing_secret.h"

#include "log.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace backend {

namespace {
constexpr auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
const QString secretFileName = u"signing-secret"_s;
}

QByteArray randomBytes(int count)
{
    // Each byte is filled below from the system's secure generator; bounded(256) gives 0 to 255.
    QByteArray bytes(count, Qt::Uninitialized);
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
}

std::optional<QByteArray> readKeyFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    constexpr auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (file.permissions() & others) {
        file.setPermissions(ownerOnly);
        qCWarning(lcBackend).noquote() << "tightened the permissions of" << path;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = u"cannot read "_s + path;
        return std::nullopt;
    }
    // Decoding skips characters that are not Base64, so a damaged file shows up as a short key,
    // and the caller must check the length.
    return QByteArray::fromBase64(file.readAll().trimmed());
}

bool writeKeyFile(const QString &path, const QByteArray &key, QString *error)
{
    QFile file(path);
    // flush belongs to the test, as a full disk may only show when the buffer is written out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)
        || file.write(key.toBase64() + '\n') < 0 || !file.flush()) {
        if (error)
            *error = u"cannot write "_s + path;
        file.remove();
        return false;
    }
    return true;
}

QByteArray loadOrCreateSigningSecret(const QString &dataDir, QString *error)
{
    if (dataDir.isEmpty())
        return randomBytes(signingSecretBytes);

    const auto path = QDir(dataDir).filePath(secretFileName);
    const auto kept = readKeyFile(path, error);
    // An unreadable file is left alone; replacing it would sign out everyone.
    if (!kept)
        return {};
    if (kept->size() >= 32)
        return *kept;
    if (!kept->isEmpty() || QFile::exists(path)) {
        qCWarning(lcBackend).noquote() << path << "is damaged; a new secret signs out every user";
        // Removed first because writeKeyFile opens with NewOnly, which fails on an existing file.
        if (!QFile::remove(path)) {
            if (error)
                *error = u"cannot replace "_s + path;
            return {};
        }
    }
    const auto secret = randomBytes(signingSecretBytes);
    return writeKeyFile(path, secret, error) ? secret : QByteArray();
}

} // namespace backend
