#include "host/plugins/sealed_file_secret_backend.h"
#include "host/plugins/secret_backend.h"
#include "host/plugins/secure_storage_plugin.h"

#include "message_log.h"
#include "support/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using host_tests::MessageLog;
using testing_support::runTask;

namespace {

// A keychain whose answers the test chooses.
class ScriptedKeychain final : public SecretBackend {
public:
    Outcome mode = Outcome::Done;   // Done: a working keychain; Unavailable / Refused otherwise
    QHash<QString, QString> values;
    int calls = 0;

    QCoro::Task<Result> read(QString key) override
    {
        ++calls;
        if (mode != Outcome::Done)
            co_return Result{mode, {}, u"scripted"_s};
        if (!values.contains(key))
            co_return Result{Outcome::NotFound, {}, {}};
        co_return Result{Outcome::Done, values.value(key), {}};
    }
    QCoro::Task<Result> write(QString key, QString value) override
    {
        ++calls;
        if (mode != Outcome::Done)
            co_return Result{mode, {}, u"scripted"_s};
        values.insert(key, value);
        co_return Result{Outcome::Done, {}, {}};
    }
    QCoro::Task<Result> remove(QString key) override
    {
        ++calls;
        if (mode != Outcome::Done)
            co_return Result{mode, {}, u"scripted"_s};
        values.remove(key);
        co_return Result{Outcome::Done, {}, {}};
    }
};

struct Fixture {
    ScriptedKeychain *keychain = nullptr;
    std::unique_ptr<SecureStoragePlugin> storage;
    explicit Fixture(SecretBackend::Outcome mode)
    {
        auto backend = std::make_unique<ScriptedKeychain>();
        backend->mode = mode;
        keychain = backend.get();
        storage = std::make_unique<SecureStoragePlugin>(std::move(backend));
    }
};

TEST(SecureStoragePlugin, KeepsSecretsInTheKeychainWhenOneAnswers)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Done);
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), std::nullopt);
    runTask(f.storage->write(u"device"_s, u"session-1"_s));
    EXPECT_EQ(f.keychain->values.value(u"device"_s), u"session-1"_s);
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), u"session-1"_s);
    runTask(f.storage->remove(u"device"_s));
    runTask(f.storage->remove(u"device"_s));   // removing what is gone is no error
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), std::nullopt);
    EXPECT_FALSE(f.storage->isInMemory());
    EXPECT_TRUE(MessageLog::lines().isEmpty());
}

TEST(SecureStoragePlugin, WithoutAKeychainHoldsSecretsInMemoryAndSaysSoOnce)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Unavailable);
    runTask(f.storage->write(u"device"_s, u"very-secret-value"_s));
    runTask(f.storage->write(u"refresh"_s, u"another-secret"_s));
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), u"very-secret-value"_s);
    runTask(f.storage->remove(u"device"_s));
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), std::nullopt);
    EXPECT_EQ(runTask(f.storage->read(u"refresh"_s)), u"another-secret"_s);

    EXPECT_TRUE(f.storage->isInMemory());
    EXPECT_EQ(f.keychain->calls, 1);   // the rest of the run does not ask the keychain again
    ASSERT_EQ(MessageLog::lines().size(), 1);
    EXPECT_TRUE(MessageLog::lines().first().contains(u"memory"_s));
    EXPECT_FALSE(MessageLog::lines().first().contains(u"secret-value"_s));
}

TEST(SecureStoragePlugin, AFirstReadWithoutAKeychainFindsNothing)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Unavailable);
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), std::nullopt);
    EXPECT_TRUE(f.storage->isInMemory());
    EXPECT_EQ(MessageLog::lines().size(), 1);
}

TEST(SecureStoragePlugin, AKeychainThatRefusesRaisesInsteadOfFallingBack)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Refused);
    EXPECT_THROW(runTask(f.storage->write(u"device"_s, u"session-1"_s)), std::runtime_error);
    EXPECT_THROW(runTask(f.storage->read(u"device"_s)), std::runtime_error);
    EXPECT_THROW(runTask(f.storage->remove(u"device"_s)), std::runtime_error);
    EXPECT_FALSE(f.storage->isInMemory());
}

// A returning start finds what the last run sealed; nothing of it is readable in the files, and
// a file changed or moved to another key's place is not read.
TEST(SealedFileSecretBackend, KeepsSealedOwnerOnlySecretsAcrossRuns)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(u"secrets"_s);
    {
        SealedFileSecretBackend first(folder);
        EXPECT_EQ(runTask(first.read(u"refresh"_s)).outcome, SecretBackend::Outcome::NotFound);
        EXPECT_EQ(runTask(first.write(u"refresh"_s, u"refresh-token-42"_s)).outcome, SecretBackend::Outcome::Done);
        EXPECT_EQ(runTask(first.write(u"device"_s, u"device-7"_s)).outcome, SecretBackend::Outcome::Done);
    }
    SealedFileSecretBackend again(folder);
    const auto read = runTask(again.read(u"refresh"_s));
    EXPECT_EQ(read.outcome, SecretBackend::Outcome::Done);
    EXPECT_EQ(read.value, u"refresh-token-42"_s);

    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
                        | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
    for (const auto &entry : QDir(folder).entryInfoList(QDir::Files)) {
        EXPECT_EQ(entry.permissions() & (ownerOnly | others), ownerOnly) << entry.fileName().toStdString();
        QFile file(entry.absoluteFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("refresh-token-42")) << entry.fileName().toStdString();
        EXPECT_FALSE(QByteArray::fromBase64(bytes).contains("refresh-token-42")) << entry.fileName().toStdString();
        EXPECT_FALSE(entry.fileName().contains(u"refresh"_s));
    }

    // Another key's sealed value in this key's place does not open.
    QFile::remove(again.pathOf(u"refresh"_s));
    ASSERT_TRUE(QFile::copy(again.pathOf(u"device"_s), again.pathOf(u"refresh"_s)));
    EXPECT_EQ(runTask(again.read(u"refresh"_s)).outcome, SecretBackend::Outcome::NotFound);
    // Nor does a changed one.
    QFile changed(again.pathOf(u"device"_s));
    ASSERT_TRUE(changed.open(QIODevice::ReadOnly));
    auto sealed = QByteArray::fromBase64(changed.readAll());
    changed.close();
    sealed[sealed.size() - 1] = char(sealed.at(sealed.size() - 1) ^ 1);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write(sealed.toBase64());
    changed.close();
    EXPECT_EQ(runTask(again.read(u"device"_s)).outcome, SecretBackend::Outcome::NotFound);

    EXPECT_EQ(runTask(again.remove(u"refresh"_s)).outcome, SecretBackend::Outcome::Done);
    EXPECT_EQ(runTask(again.read(u"refresh"_s)).outcome, SecretBackend::Outcome::NotFound);
}

// Without a keychain the session outlives the run: the next start reads it from the sealed files.
TEST(SecureStoragePlugin, WithoutAKeychainKeepsSecretsInTheFallbackForTheNextStart)
{
    MessageLog log;
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(u"secrets"_s);
    const auto start = [&folder] {
        auto keychain = std::make_unique<ScriptedKeychain>();
        keychain->mode = SecretBackend::Outcome::Unavailable;
        return std::make_unique<SecureStoragePlugin>(std::move(keychain),
                                                     std::make_unique<SealedFileSecretBackend>(folder),
                                                     u"sealed files"_s);
    };
    {
        const auto first = start();
        runTask(first->write(u"refresh"_s, u"very-secret-value"_s));
        EXPECT_TRUE(first->isInFallback());
        EXPECT_FALSE(first->isInMemory());
    }
    const auto returning = start();
    EXPECT_EQ(runTask(returning->read(u"refresh"_s)), u"very-secret-value"_s);
    runTask(returning->remove(u"refresh"_s));
    EXPECT_EQ(runTask(returning->read(u"refresh"_s)), std::nullopt);
    ASSERT_EQ(MessageLog::lines().size(), 2);   // one line per run
    for (const auto &line : MessageLog::lines()) {
        EXPECT_TRUE(line.contains(u"sealed files"_s)) << line.toStdString();
        EXPECT_FALSE(line.contains(u"secret-value"_s));
    }
}

// A fallback that cannot hold secrets either leaves them in memory, as without one.
TEST(SecureStoragePlugin, AFallbackThatCannotHoldSecretsLeavesThemInMemory)
{
    MessageLog log;
    QTemporaryDir dir;
    QFile blocker(QDir(dir.path()).filePath(u"secrets"_s));   // a file where the folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto keychain = std::make_unique<ScriptedKeychain>();
    keychain->mode = SecretBackend::Outcome::Unavailable;
    SecureStoragePlugin storage(std::move(keychain), std::make_unique<SealedFileSecretBackend>(blocker.fileName()),
                                u"sealed files"_s);
    runTask(storage.write(u"device"_s, u"session-1"_s));
    EXPECT_EQ(runTask(storage.read(u"device"_s)), u"session-1"_s);
    EXPECT_TRUE(storage.isInMemory());
    ASSERT_EQ(MessageLog::lines().size(), 2);
    EXPECT_TRUE(MessageLog::lines().last().contains(u"memory"_s));
}

} // namespace
