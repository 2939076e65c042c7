/*
 * Checks how ApiConfig picks its addresses: the HTTP base, the WebSocket origin derived from it,
 * the identity address and the hosted pages. The sources under test are process-wide, namely a
 * test override and two environment variables, so the cases set them, read the getters again and
 * compare with the value read at the start. That works because the getters pick up a changed
 * variable on the next call.
 */
#include "Services/Backend/api_config.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Restores the base URL and the environment after each case.
class ApiConfigTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // An empty value means no override, so the base falls back to the environment or the
        // build.
        ApiConfig::setBaseUrlForTesting({});
        qunsetenv("VANTREL_API_BASE_URL");
        qunsetenv("VANTREL_IDENTITY_URL");
    }
};

} // namespace

TEST_F(ApiConfigTest, WebSocketOriginKeepsEverythingAfterTheScheme)
{
    struct Case {
        QString base;
        QString expected;
    };
    const QString fallback = QString(u"wss://"_s + ApiConfig::defaultBackendHost());
    const Case cases[] = {
        {u"https://api.example.com"_s, u"wss://api.example.com"_s},
        {u"https://api.example.com/v1"_s, u"wss://api.example.com/v1"_s},
        {u"http://127.0.0.1:8710"_s, u"ws://127.0.0.1:8710"_s},
        {u"http://localhost:9000/https://x"_s, u"ws://localhost:9000/https://x"_s},
        {u"ftp://files.example.com"_s, fallback},
        {u"HTTPS://upper.example.com"_s, fallback},
    };
    for (const Case &c : cases) {
        ApiConfig::setBaseUrlForTesting(c.base);
        EXPECT_EQ(ApiConfig::wsUrl(), c.expected) << c.base.toStdString();
    }
}

TEST_F(ApiConfigTest, BaseUrlComesFromTestThenEnvironmentThenBuildWithoutTrailingSlash)
{
    const QString built = ApiConfig::baseUrl();
    EXPECT_FALSE(built.endsWith(u'/'));

    qputenv("VANTREL_API_BASE_URL", "http://127.0.0.1:9999/");
    EXPECT_EQ(ApiConfig::baseUrl(), u"http://127.0.0.1:9999"_s);

    // The variable is still set here, so this also proves that the test value wins over it. Both
    // trailing slashes go, not just one.
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:1234//"_s);
    EXPECT_EQ(ApiConfig::baseUrl(), u"http://127.0.0.1:1234"_s);

    ApiConfig::setBaseUrlForTesting({});
    qunsetenv("VANTREL_API_BASE_URL");
    EXPECT_EQ(ApiConfig::baseUrl(), built);
}

TEST_F(ApiConfigTest, IdentityUrlCanBeOverriddenAtRunTime)
{
    const QString built = ApiConfig::identityUrl();
    qputenv("VANTREL_IDENTITY_URL", "http://127.0.0.1:5555/");
    // Unlike the base URL, this address keeps its trailing slash.
    EXPECT_EQ(ApiConfig::identityUrl(), u"http://127.0.0.1:5555/"_s);
    qunsetenv("VANTREL_IDENTITY_URL");
    EXPECT_EQ(ApiConfig::identityUrl(), built);
}

TEST_F(ApiConfigTest, TheBackendsPagesFollowItsOverriddenOrigin)
{
    const QString built = ApiConfig::hostedSignInUrl();
    const QUrl builtUrl(built);
    ASSERT_TRUE(builtUrl.isValid());
    // The download page moves along when the build has the backend serve it (the local one does).
    const QUrl builtDownload(ApiConfig::downloadUrl());
    const auto originOf = [](const QUrl &url) { return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(); };
    // Decided before the loop changes the variable, since afterwards both origins could have
    // moved.
    const bool downloadOnBackend = originOf(builtDownload) == originOf(QUrl(ApiConfig::baseUrl()));

    struct Case {
        QByteArray base;
        QString expectedOrigin;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9999", u"http://127.0.0.1:9999"_s},
        {"http://127.0.0.1:9999/", u"http://127.0.0.1:9999"_s},
        {"https://studio.example.com/api", u"https://studio.example.com"_s},
    };
    for (const Case &c : cases) {
        qputenv("VANTREL_API_BASE_URL", c.base);
        const QUrl page(ApiConfig::hostedSignInUrl());
        // An override supplies the origin alone: "/api" in the last case is dropped, and the page
        // keeps the path it had in the build.
        EXPECT_EQ(page.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString(), c.expectedOrigin) << c.base.constData();
        EXPECT_EQ(page.path(), builtUrl.path()) << c.base.constData();
        const QUrl download(ApiConfig::downloadUrl());
        EXPECT_EQ(originOf(download), downloadOnBackend ? c.expectedOrigin : originOf(builtDownload)) << c.base.constData();
        EXPECT_EQ(download.path(), builtDownload.path()) << c.base.constData();
    }

    // A test base URL alone does not move the page; neither does an unusable override.
    qunsetenv("VANTREL_API_BASE_URL");
    ApiConfig::setBaseUrlForTesting(u"http://127.0.0.1:1234"_s);
    EXPECT_EQ(ApiConfig::hostedSignInUrl(), built);
    qputenv("VANTREL_API_BASE_URL", "not a url");
    EXPECT_EQ(ApiConfig::hostedSignInUrl(), built);
}
