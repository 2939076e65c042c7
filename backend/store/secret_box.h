#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace backend {

// Seals what the store keeps of outside credentials (tokens, keys, hook addresses, the share
// links' copies) with libsodium's secretbox (XSalsa20 with a Poly1305 tag) under the key of
// the data folder: the database alone gives none of them away, and a changed value is refused
// rather than read. Each value is sealed for a label (its purpose and row), so a sealed value
// copied to another place does not open there.
class SecretBox {
public:
    // The data folder's key from its key file, made and written owner-only on first start;
    // an empty folder means memory mode: a fresh key for this process. A key file that cannot
    // be read is an error, never replaced: what it sealed would be lost.
    static std::optional<SecretBox> loadOrCreate(const QString &dataDir, QString *error);
    static SecretBox withRandomKey();

    // An empty text stays empty, so "no credential" reads the same sealed or not.
    QString seal(const QString &text, const QString &label) const;
    // None when the value is not one this key sealed for the label.
    std::optional<QString> open(const QString &sealed, const QString &label) const;
    // The text, or empty when it does not open: for reads that only show or pass it on.
    QString openOrEmpty(const QString &sealed, const QString &label) const;
    // Whether a stored value has the sealed form (it may still fail to open).
    static bool looksSealed(const QString &value);

private:
    explicit SecretBox(QByteArray key);
    QByteArray keyFor(const QString &label) const;

    QByteArray _key;
};

} // namespace backend
