#pragma once

#include "secret_backend.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Secrets in a folder of the user's own where no keychain answers: the folder and its files are
// readable by their owner only, and each value is sealed (libsodium's secretbox) under a random
// key made for the folder, so a copied file gives nothing away and a changed one is not read.
class SealedFileSecretBackend final : public SecretBackend {
public:
    // Under the application's data folder.
    static QString defaultFolder();

    explicit SealedFileSecretBackend(QString folder);

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

    QString folder() const { return _folder; }
    // The file a key's value is kept in.
    QString pathOf(const QString &key) const;

private:
    // The folder's key, made on first use; none (and why) when the folder cannot hold secrets.
    std::optional<QByteArray> folderKey(QString *why);

    QString _folder;
    QByteArray _key;
};
