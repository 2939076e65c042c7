#include "rag/url_fetch.h"

#include "http/http_error.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <memory>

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

void fetchHop(const QUrl &url, int hopsLeft, std::function<void(FetchedPage)> done)
{
    auto *manager = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(fetchTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, u"vantrel-knowledge-fetcher"_s);
    auto *reply = manager->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxPageBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, url, hopsLeft, done] {
        manager->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400) {
            const auto target = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (hopsLeft <= 0) {
                done(FetchedPage{.error = u"The page redirected too many times."_s});
                return;
            }
            try {
                const auto checked = checkFetchUrl(target.toString());
                fetchHop(checked, hopsLeft - 1, done);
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
    QHostAddress address = input;
    bool mapped = false;
    const quint32 v4 = input.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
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
    QHostAddress literal;
    QList<QHostAddress> addresses;
    if (literal.setAddress(url.host())) {
        addresses = {literal};
    } else {
        if (url.host().toLower() == u"localhost"_s || url.host().toLower().endsWith(u".localhost"_s))
            throw HttpError::unprocessable(u"Addresses on this machine or a private network cannot be fetched."_s);
        const auto info = QHostInfo::fromName(url.host());
        addresses = info.addresses();
        if (addresses.isEmpty())
            throw HttpError::unprocessable(u"Could not fetch the page: the host %1 was not found."_s.arg(url.host()));
    }
    for (const auto &address : addresses) {
        if (isNonPublicAddress(address))
            throw HttpError::unprocessable(u"Addresses on this machine or a private network cannot be fetched."_s);
    }
    return url;
}

void fetchPage(const QUrl &url, std::function<void(FetchedPage)> done)
{
    fetchHop(url, maxRedirects, std::move(done));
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
