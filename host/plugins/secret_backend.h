#pragma once

#include <QCoroTask>
#include <QString>

// The place secure storage keeps its secrets: the system keychain in the studio, a scripted
// one in tests.
class SecretBackend {
public:
    enum class Outcome {
        Done,           // read found the value, write stored it, remove removed it (or nothing was there)
        NotFound,       // read only: no value under the key
        Unavailable,    // no keychain answered
        Refused,        // a keychain answered but would not do it (access denied, delete failed)
    };
    struct Result {
        Outcome outcome = Outcome::Unavailable;
        QString value;      // the value read, for Done on a read
        QString detail;     // why, for Unavailable and Refused; never carries the secret
    };

    virtual ~SecretBackend() = default;
    virtual QCoro::Task<Result> read(QString key) = 0;
    virtual QCoro::Task<Result> write(QString key, QString value) = 0;
    virtual QCoro::Task<Result> remove(QString key) = 0;
};
