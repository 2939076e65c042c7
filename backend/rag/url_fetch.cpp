#include "rag/url_fetch.h"

#include "http/http_error.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace backend::rag {

namespace {

constexpr int fetchTimeoutMs = 20'000;
constexpr int maxRedirects = 5;
constexpr qint64 maxPageBytes = 5 * 1024 * 1024;

std::atomic<int> allowedOverride{-1};

QString decodeEntities(QString text)
{
    static const QRegularExpression numeric(u"&#(x?)([0-9a-fA-F]+);"_s);
    QString out;
    qsizetype last = 0;
    auto matches = numeric.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        bool ok = false;
        const uint code = match.captured(2).toUInt(&ok, match.captured(1).isEmpty() ? 10 : 16);
        if (ok && code > 0 && code < 0x110000)
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    out.replace(u"&nbsp;"_s, u" "_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s)
        .replace(u"&quot;"_s, u"\""_s).replace(u"&#39;"_s, u"'"_s).replace(u"&apos;"_s, u"'"_s)
        .replace(u"&amp;"_s, u"&"_s);
    return out;
}

const QString privateRefusal = u"Addresses on this machine or a private network cannot be fetched."_s;

void fetchHop(const FetchTarget &target, int hopsLeft, std::function<void(FetchedPage)> done);

void resolveAndFetch(const QUrl &url, int hopsLeft, std::function<void(FetchedPage)> done)
{
    resolveFetchTarget(url, [hopsLeft, done](std::optional<FetchTarget> target, QString error) {
        if (!target)
            done(FetchedPage{.error = error});
        else
            fetchHop(*target, hopsLeft, done);
    });
}

void fetchHop(const FetchTarget &target, int hopsLeft, std::function<void(FetchedPage)> done)
{
    auto *manager = new QNetworkAccessManager;
    // A proxy would look the name up again.
    manager->setProxy(QNetworkProxy::NoProxy);
    auto request = pinnedRequest(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(fetchTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"vantrel-knowledge-fetcher"_s);
    auto *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxPageBytes)
            reply->abort();
    });
    const QUrl url = target.url;
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, url, hopsLeft, done] {
        manager->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const auto location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (hopsLeft <= 0) {
                done(FetchedPage{.error = u"The page redirected too many times."_s});
                return;
            }
            try {
                resolveAndFetch(checkFetchUrl(url.resolved(location).toString()), hopsLeft - 1, done);
            } catch (const HttpError &error) {
                done(FetchedPage{.error = error.body().value(u"detail"_s).toString()});
            }
            return;
        }
        if (reply->error() != QNetworkReply::NoError && status == 0) {
            done(FetchedPage{.error = u"Could not fetch the page: %1"_s.arg(reply->errorString())});
            return;
        }
        if (status != 200) {
            done(FetchedPage{.error = u"Could not fetch the page: it answered with status %1."_s.arg(status)});
            return;
        }
        auto page = pageFromBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        if (page.text.trimmed().isEmpty()) {
            done(FetchedPage{.error = u"The page has no readable text."_s});
            return;
        }
        page.ok = true;
        done(page);
    });
}

// The IPv4 address written inside an IPv6 one by the usual embeddings, if any.
std::optional<QHostAddress> embeddedIPv4(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    const auto v4At = [&bytes](int offset) {
        return QHostAddress(quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16
                            | quint32(bytes[offset + 2]) << 8 | quint32(bytes[offset + 3]));
    };
    const auto zeros = [&bytes](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (bytes[i] != 0)
                return false;
        }
        return true;
    };
    if (bytes[0] == 0x20 && bytes[1] == 0x02)   // 6to4, 2002:V4ADDR::/48
        return v4At(2);
    static constexpr quint8 nat64[12] = {0x00, 0x64, 0xff, 0x9b};   // 64:ff9b::/96
    if (std::equal(bytes.c, bytes.c + 12, nat64))
        return v4At(12);
    if (zeros(0, 10) && bytes[10] == 0xff && bytes[11] == 0xff)   // IPv4-mapped ::ffff:V4
        return v4At(12);
    if (zeros(0, 12) && !zeros(12, 16))   // IPv4-compatible ::V4 (but not :: itself)
        return v4At(12);
    return std::nullopt;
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

bool isNonPublicAddress(const QHostAddress &input)
{
    if (const auto v4 = embeddedIPv4(input); v4 && isNonPublicAddress(*v4))
        return true;
    const QHostAddress &address = input;
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isSiteLocal()
        || address.isUniqueLocalUnicast() || address.isMulticast() || address.isBroadcast()
        || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 ip = address.toIPv4Address();
        const auto in = [ip](quint32 net, int bits) { return (ip >> (32 - bits)) == (net >> (32 - bits)); };
        return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0x64400000, 10)
            || in(0x00000000, 8) || in(0xA9FE0000, 16) || in(0x7F000000, 8);
    }
    return false;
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
            done(std::nullopt, u"Could not fetch the page: the host %1 was not found."_s.arg(url.host()));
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

void fetchPage(const QUrl &url, std::function<void(FetchedPage)> done)
{
    resolveAndFetch(url, maxRedirects, std::move(done));
}

void fetchPage(const FetchTarget &target, std::function<void(FetchedPage)> done)
{
    fetchHop(target, maxRedirects, std::move(done));
}

FetchedPage pageFromBody(const QByteArray &body, const QByteArray &contentType)
{
    const auto text = QString::fromUtf8(body);
    const bool html = contentType.toLower().contains("html")
        || (contentType.isEmpty() && text.left(512).contains(u"<html"_s, Qt::CaseInsensitive));
    if (!html)
        return FetchedPage{.text = text.trimmed()};

    FetchedPage page;
    static const QRegularExpression title(u"<title[^>]*>(.*?)</title>"_s,
                                          QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (const auto match = title.match(text); match.hasMatch())
        page.title = decodeEntities(match.captured(1)).simplified();
    static const QRegularExpression hidden(u"<(script|style|noscript|head|template)\\b.*?</\\1\\s*>"_s,
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression comments(u"<!--.*?-->"_s, QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression blocks(u"<\\s*(br|/p|/div|/h[1-6]|/li|/tr|/section|/article)\\b[^>]*>"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(u"<[^>]*>"_s);
    QString body2 = text;
    body2.remove(comments).remove(hidden).replace(blocks, u"\n"_s).remove(tags);
    QStringList lines;
    for (const auto &line : decodeEntities(body2).split(u'\n')) {
        const auto simple = line.simplified();
        if (!simple.isEmpty())
            lines.append(simple);
    }
    page.text = lines.join(u'\n');
    return page;
}

} // namespace backend::rag
