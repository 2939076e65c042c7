// Everything that calls QtKeychain, in a module of the host's own: the studio loads it, and
// the desktop's keychain client behind it, only when a secret is first read or written.
#include "host/plugins/keychain_secret_backend.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

class QtKeychainBackend final : public SecretBackend {
public:
    explicit QtKeychainBackend(QString service) : _service(std::move(service)) {}

    QCoro::Task<Result> read(QString key) override;
    QCoro::Task<Result> write(QString key, QString value) override;
    QCoro::Task<Result> remove(QString key) override;

private:
    QCoro::Task<Result> run(QKeychain::Job *job, bool isRead);
    QString _service;
};

QCoro::Task<SecretBackend::Result> QtKeychainBackend::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    co_return co_await run(job, true);
}

QCoro::Task<SecretBackend::Result> QtKeychainBackend::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    co_return co_await run(job, false);
}

QCoro::Task<SecretBackend::Result> QtKeychainBackend::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    co_return co_await run(job, false);
}

QCoro::Task<SecretBackend::Result> QtKeychainBackend::run(QKeychain::Job *job, bool isRead)
{
    // We delete the job ourselves: the awaiter reads it after the finished signal was queued.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = qCoro(job, &QKeychain::Job::finished, KeychainSecretBackend::kAnswerTimeout);
    job->start();
    const auto answered = co_await std::move(finished);
    if (!answered) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return Result{Outcome::Unavailable, {}, u"the keychain did not answer"_s};
    }

    Result result;
    switch (job->error()) {
    case QKeychain::NoError:
        result.outcome = Outcome::Done;
        if (isRead)
            result.value = static_cast<QKeychain::ReadPasswordJob *>(job)->textData();
        break;
    case QKeychain::EntryNotFound:
        // Removing what is not there is done; reading it finds nothing.
        result.outcome = isRead ? Outcome::NotFound : Outcome::Done;
        break;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        result.outcome = Outcome::Refused;
        result.detail = job->errorString();
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        result.outcome = Outcome::Unavailable;
        result.detail = job->errorString();
        break;
    }
    job->deleteLater();
    co_return result;
}

} // namespace

extern "C" Q_DECL_EXPORT SecretBackend *vantrel_keychain_backend(const QString &service)
{
    return new QtKeychainBackend(service);
}

static_assert(std::is_same_v<decltype(vantrel_keychain_backend), keychain_module::Create>);
