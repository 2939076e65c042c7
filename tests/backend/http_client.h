#pragma once

#include "support/in_process_backend.h"
#include "support/task_runner.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace backend_tests {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct Answer {
    int status = 0;  // 0: no answer (connection failed or timed out)
    QByteArray body;
    Headers headers;

    QJsonObject object() const;
    QJsonArray array() const;
    QByteArray header(const QByteArray &name) const;
    QString detail() const;           // the "detail" member of a JSON error
    QString identityMessage() const;  // error.message of a Firebase-shaped error
};

// A loopback HTTP client that waits for each complete answer (bounded, never sleeps).
class Http {
public:
    Http();
    ~Http();

    Answer send(const QByteArray &verb, const QString &url, const QByteArray &body = {},
                const Headers &headers = {});
    Answer get(const QString &url, const QString &bearer = {});
    Answer postJson(const QString &url, const QJsonObject &body, const QString &bearer = {});

    // How long one answer may take; large uploads on a busy machine need more than the default.
    void setAnswerLimit(std::chrono::milliseconds limit) { _answerLimit = limit; }

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    std::chrono::milliseconds _answerLimit = testing_support::kWaitLimit;
};

// Calls one identity REST operation ("accounts:signUp", ...) with the server's API key.
Answer identityCall(Http &http, testing_support::InProcessBackend &backend,
                    const QString &operation, const QJsonObject &body);
// Refreshes through the secure-token endpoint with a form body.
Answer refreshCall(Http &http, testing_support::InProcessBackend &backend,
                   const QString &refreshToken);

} // namespace backend_tests
