/*
 * Checks which links count as web links and which hosts count as loopback addresses. Links are
 * judged both as raw text and as a parsed QUrl, and the two can differ for the same address, since
 * a QUrl may have been repaired while it was read. The loopback check is also compared with Qt's
 * QHostAddress on each listed host.
 */
#include "Utils/web_link.h"

#include <QHostAddress>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WebLink, OnlyHttpAndHttpsWithAHostLeaveTheApp)
{
    struct Case { const char *name; QString link; bool web; };
    // A link passes with an http or https scheme in either case and a host that is not empty;
    // blanks around the text are ignored, blanks inside it are not. In "http:example.com" the name
    // is a path, so there is no host. Port 99999 lies above the highest port, 65535.
    const Case cases[] = {
        {"https file", u"https://cdn.example.com/v.mp4"_s, true},
        {"http on loopback with a port", u"http://127.0.0.1:5000/youtube/connect"_s, true},
        {"query kept", u"https://accounts.example.com/o/oauth2?state=1"_s, true},
        {"IPv6 host", u"http://[::1]:8710/projects/preview/abc"_s, true},
        {"upper-case scheme and host", u"HTTPS://EXAMPLE.COM"_s, true},
        {"upper-case http", u"HTTP://example.com"_s, true},
        {"blanks around", u"  http://127.0.0.1:8710/projects/preview/abc  "_s, true},
        {"blanks and a tab", u"\t https://x.test/a \n"_s, true},
        {"script", u"javascript:alert(1)"_s, false},
        {"local file", u"file:///etc/passwd"_s, false},
        {"inline data", u"data:text/html,<script>alert(1)</script>"_s, false},
        {"system settings", u"ms-settings:privacy"_s, false},
        {"ftp", u"ftp://files.example/x"_s, false},
        {"own scheme", u"vantrel://preview/abc"_s, false},
        {"mail", u"mailto:someone@example.com"_s, false},
        {"scheme only", u"https://"_s, false},
        {"no slashes, no host", u"http:example.com"_s, false},
        {"empty host before the path", u"https:///path"_s, false},
        {"relative path", u"/relative/path"_s, false},
        {"host without a scheme", u"//example.com/x"_s, false},
        {"bare domain", u"www.example.com"_s, false},
        {"words", u"not a link"_s, false},
        {"blank inside the host", u"https://exa mple.com"_s, false},
        {"blank inside the path needs a repair", u"https://x.test/a b"_s, false},
        {"port out of range", u"https://example.com:99999/"_s, false},
        {"only blanks", u"   "_s, false},
        {"empty text", u""_s, false},
        {"null text", QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(web_link::isWebLink(c.link), c.web) << c.name;
}

TEST(WebLink, AParsedAddressIsJudgedAsTheCallerReadIt)
{
    // Callers that fetch or open a QUrl judge that very QUrl, read the way they read it.
    EXPECT_TRUE(web_link::isWebLink(QUrl(u"https://x.test/a b"_s)));   // tolerant reading repairs the blank
    // The same text as above, but strict reading leaves the QUrl invalid at the blank, so the
    // answer turns to false.
    EXPECT_FALSE(web_link::isWebLink(QUrl(u"https://x.test/a b"_s, QUrl::StrictMode)));
    EXPECT_FALSE(web_link::isWebLink(QUrl()));
    EXPECT_FALSE(web_link::isWebLink(QUrl::fromLocalFile(u"/etc/passwd"_s)));
    EXPECT_FALSE(web_link::isWebLink(QUrl(u"http:foo"_s)));
    // An address put together from parts has never been read from text, and its scheme in capitals
    // must still pass.
    QUrl built;
    built.setScheme(u"HTTPS"_s);
    built.setHost(u"example.com"_s);
    EXPECT_TRUE(web_link::isWebLink(built));
}

// The studio's own test of a loopback host, which needs no network library, against the
// network library's, on hosts as a URL gives them.
TEST(WebLink, LoopbackAddressesAreTheNetworkLibrarys)
{
    struct Case { QString authority; bool loopback; };
    // The rows cover the whole 127 block, ::1 in short and long form, and an IPv4 loopback address
    // mapped into IPv6. The name 127.0.0.1.example.com would fool a check of the first characters.
    // "localhost" is a name, not an address, so it is false here.
    const Case cases[] = {
        {u"127.0.0.1"_s, true},
        {u"127.255.3.9:8710"_s, true},
        {u"127.1"_s, true},
        {u"[::1]"_s, true},
        {u"[0:0:0:0:0:0:0:1]:80"_s, true},
        {u"[::ffff:127.0.0.1]"_s, true},
        {u"128.0.0.1"_s, false},
        {u"10.0.0.1"_s, false},
        {u"[::2]"_s, false},
        {u"[::ffff:10.0.0.1]"_s, false},
        {u"localhost"_s, false},
        {u"127.0.0.1.example.com"_s, false},
        {u"example.com"_s, false},
    };
    for (const Case &c : cases) {
        // QUrl takes off the port and the brackets, so [0:0:0:0:0:0:0:1]:80 arrives as a bare IPv6
        // address.
        const QString host = QUrl(u"http://"_s + c.authority + u"/"_s).host();
        EXPECT_EQ(web_link::isLoopbackAddress(host), c.loopback) << c.authority.toStdString();
        // The line above pins the expected answer; this one catches any difference from the
        // library.
        EXPECT_EQ(web_link::isLoopbackAddress(host), QHostAddress(host).isLoopback()) << c.authority.toStdString();
    }
    // Asked on its own, since every row above yields a host.
    EXPECT_FALSE(web_link::isLoopbackAddress(QString()));
}

} // namespace
