#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkRequest;

namespace backend {
class WorkerPool;
}

namespace backend::rag {

// The server fetches pages on a user's behalf, so by default it refuses addresses of this
// machine and of private networks. Tests (and a developer who serves pages locally) allow
// them through the environment variable VANTREL_BACKEND_ALLOW_PRIVATE_FETCH=1 or this switch.
void setPrivateFetchAllowed(bool allowed);
bool privateFetchAllowed();

// Every range of the IANA special-purpose address registries for IPv4 and IPv6 (loopback,
// private, shared, link local, documentation, benchmarking, reserved, ...), multicast, every
// IPv6 address outside global unicast 2000::/3, and the addresses of this machine's own
// interfaces. An IPv6 address that carries an IPv4 one (IPv4-mapped, NAT64 64:ff9b::/96,
// 6to4 2002::/16) is judged by that IPv4 address.
bool isNonPublicAddress(const QHostAddress &address);
// The same against the given addresses of this machine.
bool isNonPublicAddress(const QHostAddress &address, const QList<QHostAddress> &ownAddresses);

// The address to fetch, or HttpError 422 with a detail: only http and https, a host, and
// (unless allowed) no literal non-public address or name of this machine. Names are looked
// up later, by resolveFetchTarget, so that no request waits on a look-up.
QUrl checkFetchUrl(const QString &text);

// An address to fetch with the host address it was checked against. Requests made for it
// connect to that address, so a second look-up of the name cannot lead somewhere else.
struct FetchTarget {
    QUrl url{};
    QHostAddress address{};
};

// Looks the host of a checked address up without blocking and refuses it (unless allowed)
// when any of its addresses is non-public; `done` runs on the event loop exactly once, with
// the target or a detail for the user.
void resolveFetchTarget(const QUrl &url, std::function<void(std::optional<FetchTarget>, QString)> done);

// A request that connects to the target's address while naming its host to the server, in
// the Host header and for the TLS certificate.
QNetworkRequest pinnedRequest(const FetchTarget &target);

struct FetchedPage {
    bool ok = false;
    QString error{};   // for the user when not ok
    QString title{};
    QString text{};
};

// Fetches a page (redirects followed by hand, each checked like the first address, the body
// cut off past 5 MB) and gives its readable text; `done` runs on the event loop exactly once.
// With `readers`, the text is read there: Qt's HTML import of a large page takes long enough
// to hold every other request up.
void fetchPage(const QUrl &url, std::function<void(FetchedPage)> done, WorkerPool *readers = nullptr);
void fetchPage(const FetchTarget &target, std::function<void(FetchedPage)> done, WorkerPool *readers = nullptr);

// What an address answered, byte for byte; `truncated` when it sent more than was asked for
// and the body stops at the limit.
struct FetchedBody {
    bool ok = false;
    QString error{};   // for the user when not ok; `noun` names what was fetched
    bool truncated = false;
    QByteArray body{};
    QByteArray contentType{};
};

// Fetches a checked address as fetchPage does (every hop checked, the same time-out) and gives
// its body as it came, at most maxBytes of it; `done` runs on the event loop exactly once.
void fetchBody(const QUrl &url, const QString &noun, qint64 maxBytes, std::function<void(FetchedBody)> done);

// The readable text and the title of an HTML page, through Qt's HTML import, or the text
// itself for plain text; decoded in the charset of its byte order mark, of the Content-Type or
// of the page's meta tag (UTF-8 otherwise). Nothing the page names is opened or fetched. The
// import needs a QGuiApplication; without one the page comes back with an error.
FetchedPage pageFromBody(const QByteArray &body, const QByteArray &contentType);

} // namespace backend::rag
