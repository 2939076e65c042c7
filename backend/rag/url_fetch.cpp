#include "rag/url_fetch.h"

#include "http/header_parameters.h"
#include "http/http_error.h"
#include "http/worker_pool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

constexpr int fetchTimeoutMs = 20'000;
constexpr int maxRedirects = 5;
constexpr qint64 maxPageBytes = 5 * 1024 * 1024;

std::atomic<int> allowedOverride{-1};

// A document that reads no file and fetches nothing that a page names (style sheets,
// background images): every resource it asks for is an empty text, which the import never
// turns into a picture.
class OfflineDocument final : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(QString()); }
};

// A byte order mark decides, then the charset the server named, then (for HTML) the page's
// own meta charset; UTF-8 when none is given or the named one is unknown.
QString decodedBody(const QByteArray &body, const QByteArray &contentType, bool html)
{
    if (const auto marked = QStringConverter::encodingForData(body))
        return QStringDecoder(*marked).decode(body);
    if (const auto charset = headerParameter(contentType, "charset").value_or(QByteArray()); !charset.isEmpty()) {
        if (QStringDecoder named(charset.constData()); named.isValid())
            return named.decode(body);
    }
    if (html) {
        if (auto fromPage = QStringDecoder::decoderForHtml(body); fromPage.isValid())
            return fromPage.decode(body);
    }
    return QString::fromUtf8(body);
}

const QString privateRefusal = u"Addresses on this machine or a private network cannot be fetched."_s;

// One address fetched byte for byte: the noun names it in the errors ("page", "image").
struct BodyFetch {
    QString noun;
    qint64 maxBytes = 0;
    std::function<void(FetchedBody)> done;
};

void fetchBodyHop(const FetchTarget &target, int hopsLeft, std::shared_ptr<const BodyFetch> fetch);

void resolveAndFetchBody(const QUrl &url, int hopsLeft, std::shared_ptr<const BodyFetch> fetch)
{
    resolveFetchTarget(url, [hopsLeft, fetch](std::optional<FetchTarget> target, QString error) {
        if (!target)
            fetch->done(FetchedBody{.error = error});
        else
            fetchBodyHop(*target, hopsLeft, fetch);
    });
}

// Reads the page's text, on `readers` when given, and gives it to `done` on the event loop.
void readPage(QByteArray body, QByteArray contentType, std::function<void(FetchedPage)> done, WorkerPool *readers)
{
    const auto give = [done](FetchedPage page) {
        if (page.text.trimmed().isEmpty()) {
            done(FetchedPage{.error = page.error.isEmpty() ? u"The page has no readable text."_s : page.error});
            return;
        }
        page.ok = true;
        done(page);
    };
    if (!readers) {
        give(pageFromBody(body, contentType));
        return;
    }
    auto page = std::make_shared<FetchedPage>();
    readers->run([page, body = std::move(body), contentType = std::move(contentType)] { *page = pageFromBody(body, contentType); },
                 [page, give, done](std::exception_ptr failure) {
                     if (failure)
                         done(FetchedPage{.error = u"The page cannot be read."_s});
                     else
                         give(std::move(*page));
                 });
}

void fetchBodyHop(const FetchTarget &target, int hopsLeft, std::shared_ptr<const BodyFetch> fetch)
{
    auto *manager = new QNetworkAccessManager;
    // A proxy would look the name up again.
    manager->setProxy(QNetworkProxy::NoProxy);
    auto request = pinnedRequest(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(fetchTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"vantrel-knowledge-fetcher"_s);
    auto *reply = manager->get(request);
    auto truncated = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, truncated, fetch](qint64 received, qint64) {
        if (received > fetch->maxBytes) {
            *truncated = true;
            reply->abort();
        }
    });
    const QUrl url = target.url;
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, url, hopsLeft, fetch, truncated] {
        manager->deleteLater();
        const QString &noun = fetch->noun;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const auto location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (hopsLeft <= 0) {
                fetch->done(FetchedBody{.error = u"The %1 redirected too many times."_s.arg(noun)});
                return;
            }
            try {
                resolveAndFetchBody(checkFetchUrl(url.resolved(location).toString()), hopsLeft - 1, fetch);
            } catch (const HttpError &error) {
                fetch->done(FetchedBody{.error = error.body().value(u"detail"_s).toString()});
            }
            return;
        }
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            fetch->done(FetchedBody{.error = u"Could not fetch the %1: %2"_s.arg(noun, reply->errorString())});
            return;
        }
        if (status != 200) {
            fetch->done(FetchedBody{.error = u"Could not fetch the %1: it answered with status %2."_s.arg(noun).arg(status)});
            return;
        }
        fetch->done(FetchedBody{.ok = true,
                                .truncated = *truncated,
                                .body = reply->readAll().left(fetch->maxBytes),
                                .contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()});
    });
}

// A page's body goes on to be read; past the limit it is read as far as it came.
std::shared_ptr<const BodyFetch> pageFetch(std::function<void(FetchedPage)> done, WorkerPool *readers)
{
    return std::make_shared<const BodyFetch>(BodyFetch{
        .noun = u"page"_s, .maxBytes = maxPageBytes, .done = [done, readers](FetchedBody fetched) {
            if (!fetched.ok)
                done(FetchedPage{.error = fetched.error});
            else
                readPage(std::move(fetched.body), std::move(fetched.contentType), done, readers);
        }});
}

// The IPv4 address written inside an IPv6 one by the embeddings that carry it unchanged
// (IPv4-mapped, the well-known NAT64 prefix, 6to4), if any: such an address reaches that IPv4
// address, so it is judged as that.
std::optional<QHostAddress> embeddedIPv4(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    static const auto mapped = QHostAddress::parseSubnet(u"::ffff:0:0/96"_s);
    static const auto nat64 = QHostAddress::parseSubnet(u"64:ff9b::/96"_s);
    static const auto sixToFour = QHostAddress::parseSubnet(u"2002::/16"_s);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const auto v4At = [&bytes](int offset) {
        return QHostAddress(quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16
                            | quint32(bytes[offset + 2]) << 8 | quint32(bytes[offset + 3]));
    };
    if (address.isInSubnet(mapped) || address.isInSubnet(nat64))
        return v4At(12);
    if (address.isInSubnet(sixToFour))   // 2002:V4ADDR::/48
        return v4At(2);
    return std::nullopt;
}

using Subnet = QPair<QHostAddress, int>;

QList<Subnet> subnets(std::initializer_list<QString> texts)
{
    QList<Subnet> list;
    for (const auto &text : texts)
        list.append(QHostAddress::parseSubnet(text));
    return list;
}

// The IANA IPv4 special-purpose address registry, and multicast.
const QList<Subnet> &specialIPv4()
{
    static const auto list = subnets({
        u"0.0.0.0/8"_s,         // this network
        u"10.0.0.0/8"_s,        // private use
        u"100.64.0.0/10"_s,     // shared address space (carrier-grade NAT)
        u"127.0.0.0/8"_s,       // loopback
        u"169.254.0.0/16"_s,    // link local
        u"172.16.0.0/12"_s,     // private use
        u"192.0.0.0/24"_s,      // IETF protocol assignments (DS-Lite, PCP and TURN anycast, NAT64 discovery)
        u"192.0.2.0/24"_s,      // documentation (TEST-NET-1)
        u"192.31.196.0/24"_s,   // AS112
        u"192.52.193.0/24"_s,   // AMT
        u"192.88.99.0/24"_s,    // 6to4 relay anycast
        u"192.168.0.0/16"_s,    // private use
        u"192.175.48.0/24"_s,   // AS112 direct delegation
        u"198.18.0.0/15"_s,     // benchmarking
        u"198.51.100.0/24"_s,   // documentation (TEST-NET-2)
        u"203.0.113.0/24"_s,    // documentation (TEST-NET-3)
        u"224.0.0.0/4"_s,       // multicast
        u"240.0.0.0/4"_s,       // reserved, and the limited broadcast 255.255.255.255
    });
    return list;
}

// Outside 2000::/3 every IPv6 address is special (::, ::1, the IPv4-compatible ::/96,
// 64:ff9b:1::/48, 100::/64, 5f00::/16, unique local fc00::/7, link local fe80::/10,
// multicast ff00::/8, the rest reserved); inside it, these blocks of the IANA IPv6
// special-purpose address registry.
const QList<Subnet> &specialIPv6InGlobalUnicast()
{
    static const auto list = subnets({
        u"2001::/23"_s,           // IETF protocol assignments: TEREDO, benchmarking, AMT, AS112, ORCHIDv2, ...
        u"2001:db8::/32"_s,       // documentation
        u"2620:4f:8000::/48"_s,   // AS112 direct delegation
        u"3fff::/20"_s,           // documentation
    });
    return list;
}

bool isSpecialAddress(const QHostAddress &address)
{
    if (address.isNull())
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return std::any_of(specialIPv4().begin(), specialIPv4().end(),
                           [&address](const Subnet &subnet) { return address.isInSubnet(subnet); });
    static const auto globalUnicast = QHostAddress::parseSubnet(u"2000::/3"_s);
    return !address.isInSubnet(globalUnicast)
           || std::any_of(specialIPv6InGlobalUnicast().begin(), specialIPv6InGlobalUnicast().end(),
                          [&address](const Subnet &subnet) { return address.isInSubnet(subnet); });
}

} // namespace

void setPrivateFetchAllowed(bool allowed)
{
    allowedOverride = allowed ? 1 : 0;
}

bool privateFetchAllowed()
{
    const int value = allowedOverride.load();
    if (value >= 0)
        return value == 1;
    return qEnvironmentVariable("VANTREL_BACKEND_ALLOW_PRIVATE_FETCH") == u"1"_s;
}

bool isNonPublicAddress(const QHostAddress &address, const QList<QHostAddress> &ownAddresses)
{
    if (const auto v4 = embeddedIPv4(address))
        return isNonPublicAddress(*v4, ownAddresses);
    if (isSpecialAddress(address))
        return true;
    QHostAddress plain = address;
    plain.setScopeId({});
    return std::any_of(ownAddresses.begin(), ownAddresses.end(), [&plain](QHostAddress own) {
        own.setScopeId({});
        return own == plain;
    });
}

bool isNonPublicAddress(const QHostAddress &address)
{
    return isNonPublicAddress(address, QNetworkInterface::allAddresses());
}

QUrl checkFetchUrl(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const auto scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s))
        throw HttpError::unprocessable(u"Only http and https addresses can be added."_s);
    if (url.host().isEmpty())
        throw HttpError::unprocessable(u"The address has no host."_s);
    if (privateFetchAllowed())
        return url;
    const auto host = url.host().toLower();
    if (host == u"localhost"_s || host.endsWith(u".localhost"_s))
        throw HttpError::unprocessable(privateRefusal);
    if (QHostAddress literal; literal.setAddress(url.host()) && isNonPublicAddress(literal))
        throw HttpError::unprocessable(privateRefusal);
    return url;
}

void resolveFetchTarget(const QUrl &url, std::function<void(std::optional<FetchTarget>, QString)> done)
{
    const auto decide = [url, done](const QList<QHostAddress> &addresses) {
        if (addresses.isEmpty()) {
            done(std::nullopt, u"Could not fetch from %1: the host was not found."_s.arg(url.host()));
            return;
        }
        if (!privateFetchAllowed()) {
            for (const auto &address : addresses) {
                if (isNonPublicAddress(address)) {
                    done(std::nullopt, privateRefusal);
                    return;
                }
            }
        }
        done(FetchTarget{.url = url, .address = addresses.first()}, {});
    };
    if (QHostAddress literal; literal.setAddress(url.host())) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [decide, literal] { decide({literal}); }, Qt::QueuedConnection);
        return;
    }
    QHostInfo::lookupHost(url.host(), QCoreApplication::instance(),
                          [decide](const QHostInfo &info) { decide(info.addresses()); });
}

QNetworkRequest pinnedRequest(const FetchTarget &target)
{
    QUrl url = target.url;
    if (target.address.isNull())
        return QNetworkRequest(url);
    url.setHost(target.address.toString());
    QNetworkRequest request(url);
    QByteArray host = target.url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (target.url.port() != -1)
        host += ':' + QByteArray::number(target.url.port());
    request.setRawHeader("Host", host);
    request.setPeerVerifyName(target.url.host());
    return request;
}

void fetchPage(const QUrl &url, std::function<void(FetchedPage)> done, WorkerPool *readers)
{
    resolveAndFetchBody(url, maxRedirects, pageFetch(std::move(done), readers));
}

void fetchPage(const FetchTarget &target, std::function<void(FetchedPage)> done, WorkerPool *readers)
{
    fetchBodyHop(target, maxRedirects, pageFetch(std::move(done), readers));
}

void fetchBody(const QUrl &url, const QString &noun, qint64 maxBytes, std::function<void(FetchedBody)> done)
{
    resolveAndFetchBody(url, maxRedirects, std::make_shared<const BodyFetch>(BodyFetch{noun, maxBytes, std::move(done)}));
}

FetchedPage pageFromBody(const QByteArray &body, const QByteArray &contentType)
{
    const bool html = contentType.toLower().contains("html")
        || (contentType.isEmpty() && body.left(512).toLower().contains("<html"));
    const auto text = decodedBody(body, contentType, html);
    if (!html)
        return FetchedPage{.text = text.trimmed()};

    // Qt's HTML import takes fixed-pitch fonts (<pre>, <code>) from the platform: it needs a
    // GUI application, which the backend runs on the minimal platform.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return FetchedPage{.error = u"This server cannot read web pages."_s};
    OfflineDocument document;
    document.setHtml(text);

    FetchedPage page;
    page.title = document.metaInformation(QTextDocument::DocumentTitle).simplified();
    QStringList lines;
    for (const auto &line : document.toPlainText().remove(QChar::ObjectReplacementCharacter).split(u'\n')) {
        const auto simple = line.simplified();
        if (!simple.isEmpty())
            lines.append(simple);
    }
    page.text = lines.join(u'\n');
    return page;
}

} // namespace backend::rag
