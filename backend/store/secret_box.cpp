/*
 * Encrypts texts with libsodium's secretbox under keys derived from one master key, a separate key
 * for each label. loadOrCreate obtains the master key, seal and open work with the derived ones. A
 * sealed text opens only with the same master key and the same label, so both must outlive the
 * stored data.
 */
#include "store/secret_box.h"

#include "store/signing_secret.h"

#include <QDir>
#include <QFile>

#include <sodium.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

const QString keyFileName = u"secrets.key"_s;
const QString sealedPrefix = u"sealed1:"_s;
constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

void initialiseSodium()
{
    // Safe to call again and from several threads; it fails only without a random source.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

QByteArray randomKey()
{
    initialiseSodium();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytesOf(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

SecretBox::SecretBox(QByteArray key) : _key(std::move(key)) {}

SecretBox SecretBox::withRandomKey() { return SecretBox(randomKey()); }

std::optional<SecretBox> SecretBox::loadOrCreate(const QString &dataDir, QString *error)
{
    initialiseSodium();
    // Without a data folder the key is written nowhere, so what this box seals can't be opened
    // after a restart.
    if (dataDir.isEmpty())
        return withRandomKey();
    const auto path = QDir(dataDir).filePath(keyFileName);
    const auto kept = readKeyFile(path, error);
    if (!kept)
        return std::nullopt;
    if (kept->size() == crypto_secretbox_KEYBYTES)
        return SecretBox(*kept);
    // Only a missing file leads to a new key. An existing file of the wrong size, even an empty
    // one, is refused, because replacing it would make everything sealed under the old key
    // unreadable.
    if (!kept->isEmpty() || QFile::exists(path)) {
        if (error)
            *error = path + u" is damaged; restore it from a backup of the data folder"_s;
        return std::nullopt;
    }
    auto key = randomKey();
    if (!writeKeyFile(path, key, error))
        return std::nullopt;
    return SecretBox(std::move(key));
}

// A keyed hash of the label, with the master key as the hash key. The same label gives the same
// key each time, so nothing more is stored, but renaming a label cuts off the texts sealed under
// it.
QByteArray SecretBox::keyFor(const QString &label) const
{
    const auto context = label.toUtf8();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    crypto_generichash(bytesOf(key), size_t(key.size()), bytesOf(context), size_t(context.size()),
                       bytesOf(_key), size_t(_key.size()));
    return key;
}

QString SecretBox::seal(const QString &text, const QString &label) const
{
    if (text.isEmpty())
        return u""_s; // an empty text, not a null one: columns without a credential hold ''
    const auto plain = text.toUtf8();
    // The layout is nonce, then authentication tag and ciphertext. With 24 and 16 bytes of
    // overhead, a 5-byte text makes 45 bytes, or 60 base64 characters after the prefix.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto *nonce = bytesOf(sealed);
    // A new nonce for each call: sealing the same text twice gives different results, so sealed
    // values can't be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, bytesOf(plain), size_t(plain.size()), nonce,
                          bytesOf(keyFor(label)));
    return sealedPrefix + QString::fromLatin1(sealed.toBase64(base64Options));
}

// An empty input opens as an empty text, matching seal; nullopt is kept for input that can't be
// opened.
std::optional<QString> SecretBox::open(const QString &sealed, const QString &label) const
{
    if (sealed.isEmpty())
        return QString();
    if (!looksSealed(sealed))
        return std::nullopt;
    const auto result = QByteArray::fromBase64Encoding(sealed.mid(sealedPrefix.size()).toLatin1(),
                                                       base64Options | QByteArray::AbortOnBase64DecodingErrors);
    constexpr auto overhead = qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Must come before the subtraction below, which would otherwise give a negative size.
    if (!result || result.decoded.size() < overhead)
        return std::nullopt;
    const auto &box = result.decoded;
    const auto *nonce = bytesOf(box);
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    // Fails when the key, the label or any sealed byte differs; no partial text is given.
    if (crypto_secretbox_open_easy(bytesOf(plain), nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                   bytesOf(keyFor(label)))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

// Merges failure with an empty text; use open where the two must be told apart.
QString SecretBox::openOrEmpty(const QString &sealed, const QString &label) const
{
    return open(sealed, label).value_or(QString());
}

bool SecretBox::looksSealed(const QString &value) { return value.startsWith(sealedPrefix); }

} // namespace backend
