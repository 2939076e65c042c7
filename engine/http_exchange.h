#pragma once

// One HTTP request in flight. Qt Network, and the Kerberos, proxy and resolver libraries it
// brings, live in the network_support module (data/network_support.so), loaded by the first
// request or reachability question: neither the host nor the app links them, so starting the
// studio does not load them. The host and the app each load the module with their own loader.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QIODevice;

namespace engine {

class HttpExchange : public QObject {
    Q_OBJECT
public:
    using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

    // Where a redirect may lead.
    enum class Redirects { SameOrigin, NoLessSafe, Manual };
    // Which connections carry the request: the process-wide ones; those with the disk cache of
    // remote pictures (a cached answer is taken first); or connections of its own, which end
    // with the exchange.
    enum class Channel { Shared, CachedPictures, Own };

    // One part of a multipart/form-data body: its headers as they go out, and its bytes or an
    // open device read while it is sent (the body takes the device over).
    struct FormPart {
        QByteArray disposition{};
        QByteArray contentType{};
        QByteArray body{};
        QIODevice *device = nullptr;
    };

    struct Request {
        QUrl url{};
        QByteArray method = "GET";
        // Set as they are: the caller has checked them.
        HeaderList headers{};
        QByteArray body{};
        // A multipart/form-data body in place of body.
        std::optional<QList<FormPart>> form{};
        Redirects redirects = Redirects::SameOrigin;
        Channel channel = Channel::Shared;
        // CachedPictures: the disk cache's folder.
        QString cacheFolder{};
        // Aborts the transfer once no byte has moved for that long.
        std::optional<std::chrono::milliseconds> transferTimeout{};
    };

    using QObject::QObject;

    virtual bool isFinished() const = 0;
    // The HTTP status, once its line has arrived.
    virtual std::optional<int> status() const = 0;
    virtual QByteArray contentType() const = 0;
    virtual std::optional<qint64> contentLength() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    // Any failure, an HTTP error status included.
    virtual bool failed() const = 0;
    // A failure below HTTP: no connection, refused, TLS, cancelled, cut off.
    virtual bool transportFailed() const = 0;
    virtual QString errorString() const = 0;
    // The answer came from the disk cache.
    virtual bool fromCache() const = 0;
    // Ends the transfer; finished follows.
    virtual void abort() = 0;

signals:
    void metaDataChanged();
    void readyRead();
    void uploadProgress(qint64 sent, qint64 total);
    void downloadProgress(qint64 received, qint64 total);
    void finished();
};

namespace network_module {

inline constexpr char name[] = "network_support";
inline constexpr char fileName[] = "network_support.so";

// Starts a request; the exchange is a child of parent (or of nobody), to be deleted with
// deleteLater, since it may be the one signalling.
inline constexpr char startSymbol[] = "vantrel_http_start";
using Start = HttpExchange *(const HttpExchange::Request &request, QObject *parent);

// The system's reachability, with QNetworkInformation::Reachability's values, and each change of
// it told to changed in context's thread while context lives; none when no network-information
// backend loads.
inline constexpr char watchReachabilitySymbol[] = "vantrel_watch_reachability";
using WatchReachability = std::optional<int>(QObject *context, std::function<void(int)> changed);

} // namespace network_module

} // namespace engine
