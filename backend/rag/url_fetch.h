#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QHostAddress;

namespace backend::rag {

// The server fetches pages on a user's behalf, so by default it refuses addresses of this
// machine and of private networks. Tests (and a developer who serves pages locally) allow
// them through the environment variable VANTREL_BACKEND_ALLOW_PRIVATE_FETCH=1 or this switch.
void setPrivateFetchAllowed(bool allowed);
bool privateFetchAllowed();

// Loopback, link-local, private, unique-local, carrier-grade NAT, multicast and unspecified.
bool isNonPublicAddress(const QHostAddress &address);

// The address to fetch, or HttpError 422 with a detail: only http and https, a host, and
// (unless allowed) no host that resolves to a non-public address.
QUrl checkFetchUrl(const QString &text);

struct FetchedPage {
    bool ok = false;
    QString error{};   // for the user when not ok
    QString title{};
    QString text{};
};

// Fetches a page (redirects followed by hand, each checked like the first address) and gives
// its readable text; `done` runs on the event loop exactly once.
void fetchPage(const QUrl &url, std::function<void(FetchedPage)> done);

// The readable text and the title of an HTML page, or the text itself for plain text.
FetchedPage pageFromBody(const QByteArray &body, const QByteArray &contentType);

} // namespace backend::rag
