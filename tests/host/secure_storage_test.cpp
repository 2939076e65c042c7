/*
 * Runs SecureStoragePlugin over a scripted keychain to pin down how it treats each outcome. A
 * working keychain holds the secrets, an unavailable one makes the plugin keep them in memory for
 * the rest of the run, and a refusal is raised to the caller. The tests look past the plugin into
 * the keychain's values and call count, and read the diagnostic lines through MessageLog.
 */
#include "host/plugins/secret_backend.h"
#include "host/plugins/secure_storage_plugin.h"

#include "message_log.h"
#include "support/task_runner.h"

#include <QHash>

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
    // Raised before the mode is looked at, so failed attempts count too.
    int calls = 0;

    QCoro::Task<Result> read(QString key) override
    {
        ++calls;
        if (mode != Outcome::Done)
            co_return Result{mode, {}, u"scripted"_s};
        // A missing key has its own outcome, apart from a failure, and the plugin turns it into an
        // empty optional.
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
        // Answers Done whether or not the key was there.
        values.remove(key);
        co_return Result{Outcome::Done, {}, {}};
    }
};

// The plugin owns the keychain; the raw pointer lets a test look inside and is valid as long as
// storage lives.
struct Fixture {
    ScriptedKeychain *keychain = nullptr;
    std::unique_ptr<SecureStoragePlugin> storage;
    explicit Fixture(SecretBackend::Outcome mode)
    {
        auto backend = std::make_unique<ScriptedKeychain>();
        backend->mode = mode;
        // Taken before the move below, which leaves backend null.
        keychain = backend.get();
        storage = std::make_unique<SecureStoragePlugin>(std::move(backend));
    }
};

TEST(SecureStoragePlugin, KeepsSecretsInTheKeychainWhenOneAnswers)
{
    // Created before the fixture, so lines written while the plugin is built are caught as well.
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

// The first write meets Unavailable and switches to memory. The five operations after it stay
// there, so the keychain's count remains 1 and a single line is logged.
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
    // The line may announce the fallback but must not show the stored secret.
    EXPECT_FALSE(MessageLog::lines().first().contains(u"secret-value"_s));
}

// A read can be the call that discovers the missing keychain; it must switch to memory too, and
// find nothing instead of raising.
TEST(SecureStoragePlugin, AFirstReadWithoutAKeychainFindsNothing)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Unavailable);
    EXPECT_EQ(runTask(f.storage->read(u"device"_s)), std::nullopt);
    EXPECT_TRUE(f.storage->isInMemory());
    EXPECT_EQ(MessageLog::lines().size(), 1);
}

// Here a keychain exists but says no. Falling back to memory would let the caller believe the
// secret was saved, so all three operations raise and the plugin stays out of memory mode.
TEST(SecureStoragePlugin, AKeychainThatRefusesRaisesInsteadOfFallingBack)
{
    MessageLog log;
    Fixture f(SecretBackend::Outcome::Refused);
    EXPECT_THROW(runTask(f.storage->write(u"device"_s, u"session-1"_s)), std::runtime_error);
    EXPECT_THROW(runTask(f.storage->read(u"device"_s)), std::runtime_error);
    EXPECT_THROW(runTask(f.storage->remove(u"device"_s)), std::runtime_error);
    EXPECT_FALSE(f.storage->isInMemory());
}

} // namespace
