#pragma once

#include <QString>

// Where the app finds its backend and the services around it. The values are settings of the
// build; the environment variables VANTREL_API_BASE_URL and VANTREL_IDENTITY_URL override the
// backend base URL and the identity prefix at run time (the run script and tests use them).
class ApiConfig final {
public:
    ApiConfig() = delete;

    // The backend origin without a trailing slash; every request path is appended to it.
    static QString baseUrl();
    // The host of the WebSocket origin when the base URL has neither scheme we know.
    static QString defaultBackendHost();
    // The WebSocket origin derived from the base URL each time it is read.
    static QString wsUrl();

    static QString identityUrl();
    static QString identityApiKey();
    static QString identityProjectId();
    static QString supabaseUrl();
    static QString supabasePublishableKey();
    // The hosted sign-in page; on the origin of VANTREL_API_BASE_URL when that is set.
    static QString hostedSignInUrl();
    // Where a new release is downloaded; moved like the sign-in page when the backend serves it.
    static QString downloadUrl();
    // The product's public web site, without a trailing slash; moved the same way.
    static QString productSiteUrl();
    // An address the build puts on the built backend's origin, moved onto the origin of
    // VANTREL_API_BASE_URL when that is set; any other address as it is.
    static QString onRunningBackend(const QString &address);
    static QString communityInviteUrl();
    static QString appVersion();
    static QString copyrightNotice();
    // Where the messaging services reach the bot webhooks: the build setting, else the backend.
    static QString webhookPublicBaseUrl();
    // The host (and port) of the hosted bio pages: the build setting, else the backend's.
    static QString bioPublicDomain();

    // Points every client at another base URL (a loopback test server); an empty text goes
    // back to the environment and build settings.
    static void setBaseUrlForTesting(const QString &baseUrl);
};
