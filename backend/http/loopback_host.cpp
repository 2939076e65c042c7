#include "http/loopback_host.h"

#include <QByteArray>
#include <QHostAddress>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace backend {

namespace {

bool allDigits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isPort(QByteArrayView text) { return text.size() <= 5 && allDigits(text); }

// "127.0.0.1:PORT" or "localhost:PORT", as every local client writes it, told without a copy:
// this runs for every request. Anything else takes the whole check.
bool isPlainLoopbackForm(QByteArrayView host)
{
    for (const QByteArrayView name : {QByteArrayView("127.0.0.1"), QByteArrayView("localhost")}) {
        if (!host.startsWith(name))
            continue;
        const auto rest = host.sliced(name.size());
        return rest.isEmpty() || (rest.front() == ':' && isPort(rest.sliced(1)));
    }
    return false;
}

// Dotted decimal in 127.0.0.0/8 only: a name that merely reads as a number stays a name.
bool isLoopbackIPv4(const QByteArray &name)
{
    const auto parts = name.split('.');
    return parts.size() == 4 && parts.first() == "127"
           && std::all_of(parts.begin(), parts.end(), [](const QByteArray &part) {
                  return !part.isEmpty() && part.size() <= 3 && allDigits(part) && part.toInt() <= 255;
              });
}

} // namespace

bool isLoopbackHost(QByteArrayView view)
{
    if (isPlainLoopbackForm(view))
        return true;
    const auto host = view.trimmed().toByteArray().toLower();
    if (host.startsWith('[')) {
        const auto close = host.indexOf(']');
        const auto rest = close < 0 ? QByteArray() : host.mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !(rest.startsWith(':') && isPort(rest.mid(1)))))
            return false;
        QHostAddress address;
        return address.setAddress(QString::fromLatin1(host.mid(1, close - 1)))
               && address == QHostAddress(QHostAddress::LocalHostIPv6);
    }
    const auto colon = host.indexOf(':');
    if (colon >= 0 && !isPort(host.mid(colon + 1)))
        return false;
    const auto name = colon < 0 ? host : host.left(colon);
    return name == "localhost" || isLoopbackIPv4(name);
}

QString foreignHostDetail()
{
    return u"This server answers requests addressed to localhost, 127.0.0.1 or [::1] only."_s;
}

} // namespace backend
