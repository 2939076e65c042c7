#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>

// The identity service's two REST families: accounts (identitytoolkit) and secure-token
// refresh (securetoken). Builds the URLs from the endpoint prefix and API key, bounds every
// request by a time-out, and turns every failure into an engine::IdentityError.
// Nothing here logs: bodies and answers carry passwords and tokens.
class IdentityRestTransport {
public:
    static constexpr std::chrono::seconds kRequestTimeout{30};

    // prefix: "https://" for the hosted service, "http://127.0.0.1:PORT/" for a local one.
    IdentityRestTransport(QString prefix, QString apiKey);

    QUrl accountsUrl(const QString &operation) const;   // "signUp", "lookup", ...
    QUrl tokenUrl() const;

    // POSTs a JSON body to accounts:<operation>; the answer's JSON object.
    QCoro::Task<QJsonObject> accounts(QString operation, QJsonObject body) const;
    // Exchanges a refresh token for new tokens; the answer's JSON object (snake_case keys).
    QCoro::Task<QJsonObject> refresh(QString refreshToken) const;

    void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }

private:
    QCoro::Task<QJsonObject> post(QUrl url, QByteArray contentType, QByteArray body) const;
    QUrl endpoint(const QString &path) const;

    QString _prefix;
    QString _apiKey;
    std::chrono::milliseconds _timeout = kRequestTimeout;
};
