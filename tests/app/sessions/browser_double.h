#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <optional>
#include <utility>

namespace testing_support {

// Plays the system browser on the hosted sign-in page: loads the page from the backend, does
// what its script does (password sign-in against the identity REST, a provider token from the
// backend) and posts the form to the app's loopback callback. With `direct` set it skips the
// page and posts those fields straight to the callback.
class BrowserDouble final : public QObject {
    Q_OBJECT
public:
    using Fields = QList<std::pair<QString, QString>>;

    QString email;
    QString password;
    // A provider token the identity client will refuse, in place of the backend's.
    bool forgeProviderToken = false;
    // Sent as the state in place of the one in the address.
    std::optional<QString> stateOverride;
    // When set, posted to the callback as they stand (the state is added unless given).
    std::optional<Fields> direct;
    // Do nothing at all: the user closed the browser.
    bool ignore = false;

    // Opens the address later on the event loop, as a real browser would.
    void open(const QUrl &url);

    std::optional<int> callbackStatus;
    QByteArray callbackBody;
    QString failure;   // what went wrong on the page side, for the test's messages
    bool finished = false;

private:
    QCoro::Task<> play(QUrl url);
    QCoro::Task<std::pair<int, QByteArray>> send(QByteArray verb, QUrl url, QByteArray body,
                                                 QList<std::pair<QByteArray, QByteArray>> headers);

    QNetworkAccessManager _network;
    std::optional<QCoro::Task<>> _task;
};

} // namespace testing_support
