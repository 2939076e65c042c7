/*
 * Resolves the addresses, keys and texts the app's clients ask for from a test override, the
 * environment and the values compiled into build_settings. baseUrl() is the root: wsUrl() and the
 * fallbacks of the webhook and bio addresses derive from it on each call, so a changed override
 * shows at once. The sign-in, download and product site pages instead go through
 * onOverriddenBackend(), which reads the environment itself, so the test override does not move
 * them.
 */
#include "Services/Backend/api_config.h"

#include "build_settings.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Built on first use and handed out by reference, so setBaseUrlForTesting() writes the same string
// that baseUrl() reads. No lock guards it.
QString &testBaseUrl()
{
    static QString url;
    return url;
}

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// The environment's value when it is set and not empty, else the build's.
QString overridable(const char *variable, const char *buildValue)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? QString::fromUtf8(buildValue) : fromEnvironment;
}

// A page of the backend, on the origin of VANTREL_API_BASE_URL when that is set and usable.
QString onOverriddenBackend(const QString &built)
{
    const QString overridden = qEnvironmentVariable("VANTREL_API_BASE_URL");
    if (overridden.isEmpty())
        return built;
    // Only scheme, host and port are taken from the override; the page keeps its own path and
    // query. An override without a scheme, such as localhost:8000, parses with "localhost" as the
    // scheme and no host, so the built address is returned.
    const QUrl base(withoutTrailingSlash(overridden));
    QUrl page(built);
    if (!base.isValid() || base.host().isEmpty() || !page.isValid())
        return built;
    page.setScheme(base.scheme());
    page.setHost(base.host());
    // port() is -1 when the override names none, and setting -1 clears the built page's port
    // instead of keeping it.
    page.setPort(base.port());
    return page.toString();
}

} // namespace

QString ApiConfig::baseUrl()
{
    if (!testBaseUrl().isEmpty())
        return withoutTrailingSlash(testBaseUrl());
    return withoutTrailingSlash(overridable("VANTREL_API_BASE_URL", build_settings::apiBaseUrl));
}

QString ApiConfig::defaultBackendHost()
{
    return QString::fromUtf8(build_settings::defaultBackendHost);
}

QString ApiConfig::wsUrl()
{
    // Whatever follows the scheme, a port or a path, is carried over unchanged.
    const QString base = baseUrl();
    const QString https = u"https://"_s;
    const QString http = u"http://"_s;
    if (base.startsWith(https))
        return QString(u"wss://"_s + base.mid(https.size()));
    if (base.startsWith(http))
        return QString(u"ws://"_s + base.mid(http.size()));
    return QString(u"wss://"_s + defaultBackendHost());
}

QString ApiConfig::identityUrl()
{
    return overridable("VANTREL_IDENTITY_URL", build_settings::identityUrl);
}

QString ApiConfig::identityApiKey()
{
    return QString::fromUtf8(build_settings::identityApiKey);
}

QString ApiConfig::identityProjectId()
{
    return QString::fromUtf8(build_settings::identityProjectId);
}

QString ApiConfig::supabaseUrl()
{
    return QString::fromUtf8(build_settings::supabaseUrl);
}

QString ApiConfig::supabasePublishableKey()
{
    return QString::fromUtf8(build_settings::supabasePublishableKey);
}

QString ApiConfig::hostedSignInUrl()
{
    // The page is served by the backend, so it moves with the backend's origin.
    return onOverriddenBackend(QString::fromUtf8(build_settings::hostedSignInUrl));
}

QString ApiConfig::webhookPublicBaseUrl()
{
    // A built value wins even over an overridden base URL.
    const QString built = QString::fromUtf8(build_settings::webhookPublicBaseUrl);
    return withoutTrailingSlash(built.isEmpty() ? baseUrl() : built);
}

QString ApiConfig::bioPublicDomain()
{
    const QString built = QString::fromUtf8(build_settings::bioPublicDomain);
    if (!built.isEmpty())
        return built;
    const QUrl base(baseUrl());
    // A base on port 8000 gives the host followed by :8000; without a named port, port() is -1 and
    // the host stands alone.
    return base.port() < 0 ? base.host() : base.host() + u':' + QString::number(base.port());
}

QString ApiConfig::onRunningBackend(const QString &address)
{
    // Built to be served by the local backend: it moves with the backend, like its other pages.
    const QUrl page(address);
    // Compared with the build's own base URL, not the overridden one, because the address was
    // written against that origin.
    const QUrl backend(QString::fromUtf8(build_settings::apiBaseUrl));
    const bool onBuiltBackend = page.scheme() == backend.scheme() && page.host() == backend.host()
                                && page.port() == backend.port();
    return onBuiltBackend ? onOverriddenBackend(address) : address;
}

QString ApiConfig::downloadUrl()
{
    return onRunningBackend(QString::fromUtf8(build_settings::downloadUrl));
}

QString ApiConfig::productSiteUrl()
{
    return withoutTrailingSlash(onRunningBackend(QString::fromUtf8(build_settings::productSiteUrl)));
}

QString ApiConfig::communityInviteUrl()
{
    return QString::fromUtf8(build_settings::communityInviteUrl);
}

QString ApiConfig::copyrightNotice()
{
    return QString::fromUtf8(build_settings::copyrightNotice);
}

QString ApiConfig::appVersion()
{
    return QString::fromUtf8(build_settings::appVersion);
}

void ApiConfig::setBaseUrlForTesting(const QString &baseUrl)
{
    testBaseUrl() = baseUrl;
}
