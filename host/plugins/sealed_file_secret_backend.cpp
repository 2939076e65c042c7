/*
 * Keeps each secret in a file of its own, sealed with libsodium under a key derived from the
 * folder's random key and the entry's name. Reads and writes first go through folderKey(), which
 * prepares libsodium and the folder and loads or makes the key; without it they answer
 * Unavailable. A file holds the Base64 of the nonce followed by the sealed box, and the reader
 * splits it in that same order. Nothing here suspends, so each operation has finished by the time
 * its task is returned.
 */
#include "sealed_file_secret_backend.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto sealedFileOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Under another name the existing key would not be found, a new one would be made, and values
// already sealed would read as NotFound. Entry files end in ".sealed", so none can take this name.
const QString sealedFileKeyName = u"folder.key"_s;

unsigned char *sealedFileBytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *sealedFileBytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// A key of its own for each entry, so a sealed value moved to another entry's file does not open.
QByteArray sealedFileEntryKey(const QByteArray &folderKey, const QString &entry)
{
    const QByteArray label = entry.toUtf8();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    // A keyed BLAKE2b hash, with the folder key as its key and the entry name as its message. The
    // same pair gives the same result each time, so entry keys need not be stored.
    crypto_generichash(sealedFileBytes(key), size_t(key.size()), sealedFileBytes(label), size_t(label.size()),
                       sealedFileBytes(folderKey), size_t(folderKey.size()));
    return key;
}

bool sealedFileWrite(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a write that fails
    // before then leaves the previous value as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    return QFile::setPermissions(path, sealedFileOwnerOnly);
}

} // namespace

QString SealedFileSecretBackend::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(u"secrets"_s);
}

SealedFileSecretBackend::SealedFileSecretBackend(QString folder) : _folder(std::move(folder)) {}

QString SealedFileSecretBackend::pathOf(const QString &key) const
{
    // The name tells nothing of the key.
    const auto name = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex();
    // The hex digest has 64 characters whatever the key's length, and holds none that a file name
    // cannot carry, even if the key contains a slash.
    return QDir(_folder).filePath(QString::fromLatin1(name) + u".sealed"_s);
}

std::optional<QByteArray> SealedFileSecretBackend::folderKey(QString *why)
{
    // Only a key that was read whole or written is cached, so after a failure the next call goes
    // through all the steps again.
    if (!_key.isEmpty())
        return _key;
    // This must come before the random and sealing calls. It gives 1 when the library is already
    // initialised, so only a negative answer is a failure.
    if (sodium_init() < 0) {
        *why = u"libsodium could not be initialised"_s;
        return std::nullopt;
    }
    // mkpath() also succeeds for a folder that exists, so the permissions are set again at the
    // first use by each object. The owner needs the execute bit to reach files inside the folder.
    if (!QDir().mkpath(_folder)
        || !QFile::setPermissions(_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *why = u"the folder %1 could not be made private"_s.arg(_folder);
        return std::nullopt;
    }
    const auto path = QDir(_folder).filePath(sealedFileKeyName);
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            *why = u"the key file %1 could not be read"_s.arg(path);
            return std::nullopt;
        }
        const auto key = file.readAll();
        // A damaged key is never replaced: what it sealed would be lost.
        if (key.size() != crypto_secretbox_KEYBYTES) {
            *why = u"the key file %1 is damaged"_s.arg(path);
            return std::nullopt;
        }
        _key = key;
        return _key;
    }
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    // NewOnly makes the open fail if another process has created the key since the exists() test,
    // rather than overwrite it. The permissions are given at creation, so the file does not start
    // out with wider ones.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, sealedFileOwnerOnly) || file.write(key) != key.size()) {
        *why = u"the key file %1 could not be written"_s.arg(path);
        return std::nullopt;
    }
    _key = key;
    return _key;
}

QCoro::Task<SecretBackend::Result> SealedFileSecretBackend::read(QString key)
{
    QString why;
    // This comes before the search for the entry, so even a first read that finds nothing creates
    // the folder and its key.
    const auto folder = folderKey(&why);
    if (!folder)
        co_return Result{Outcome::Unavailable, {}, why};
    QFile file(pathOf(key));
    if (!file.exists())
        co_return Result{Outcome::NotFound, {}, {}};
    if (!file.open(QIODevice::ReadOnly))
        co_return Result{Outcome::Refused, {}, u"%1 could not be read"_s.arg(file.fileName())};
    const auto sealed = QByteArray::fromBase64(file.readAll());
    // A value that does not open (changed, or sealed under another key) is not there.
    if (sealed.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        co_return Result{Outcome::NotFound, {}, {}};
    const auto entryKey = sealedFileEntryKey(*folder, key);
    const auto nonce = sealed.left(crypto_secretbox_NONCEBYTES);
    const auto box = sealed.mid(crypto_secretbox_NONCEBYTES);
    QByteArray plain(box.size() - qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(sealedFileBytes(plain), sealedFileBytes(box), (unsigned long long)box.size(),
                                   sealedFileBytes(nonce), sealedFileBytes(entryKey))
        != 0)
        co_return Result{Outcome::NotFound, {}, {}};
    co_return Result{Outcome::Done, QString::fromUtf8(plain), {}};
}

QCoro::Task<SecretBackend::Result> SealedFileSecretBackend::write(QString key, QString value)
{
    QString why;
    const auto folder = folderKey(&why);
    if (!folder)
        co_return Result{Outcome::Unavailable, {}, why};
    const auto plain = value.toUtf8();
    const auto entryKey = sealedFileEntryKey(*folder, key);
    // The entry key stays the same from one write to the next, so each write needs a fresh nonce;
    // secretbox must not use one twice under the same key.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    // The box is 16 bytes longer than the text: a 5-byte value gives a 21-byte box, 45 bytes with
    // the nonce and 60 characters in Base64.
    QByteArray box(plain.size() + qsizetype(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    crypto_secretbox_easy(sealedFileBytes(box), sealedFileBytes(plain), (unsigned long long)plain.size(),
                          sealedFileBytes(nonce), sealedFileBytes(entryKey));
    const auto path = pathOf(key);
    if (!sealedFileWrite(path, QByteArray(nonce + box).toBase64()))
        co_return Result{Outcome::Refused, {}, u"%1 could not be written"_s.arg(path)};
    co_return Result{Outcome::Done, {}, {}};
}

// No folder key is needed, so an entry can be removed even when the key file is damaged. An entry
// that is not there counts as Done.
QCoro::Task<SecretBackend::Result> SealedFileSecretBackend::remove(QString key)
{
    const auto path = pathOf(key);
    if (QFile::exists(path) && !QFile::remove(path))
        co_return Result{Outcome::Refused, {}, u"%1 could not be removed"_s.arg(path)};
    co_return Result{Outcome::Done, {}, {}};
}
