/*
 * Checks that the product-site addresses handed out by the studio belong to the backend it runs
 * against and that each answers with an HTML page. The test redirects the configuration through an
 * environment variable, collects two links by pressing buttons on a channel setup page and the
 * rest from the functions that build them, then fetches them in turn. The redirect must come
 * before the page is built.
 */
#include "Developer/developer_parts.h"
#include "Growth/trend_hacker_page.h"
#include "Integrations/social_channel_setup_page.h"
#include "Models/social_channel.h"
#include "Services/State/app_config_service.h"
#include "app/workspace/brand_deals_fixture.h"

#include <QCoroNetworkReply>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

class ProductSiteLinks : public brand_deal_tests::LiveDeals {
protected:
    // The status and content type a browser would get for the link.
    std::pair<int, QByteArray> fetchPage(const QString &link)
    {
        QNetworkAccessManager network;
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(link)));
        // The reply is passed as a parameter, not captured, because a coroutine keeps its
        // parameters while a temporary lambda's captures die with it.
        runTask([](QNetworkReply *reply) -> QCoro::Task<> { co_await reply; }(reply));
        reply->deleteLater();
        // Both values are copied out before the local manager is destroyed along with its replies.
        // Without an HTTP response the status is 0.
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
    }
};

} // namespace

// The studio started against a backend on another port than it was built for (as the run
// script does): its links to the product site go to that backend, which serves each of them.
TEST_F(ProductSiteLinks, EveryLinkLeadsToAPageOfTheRunningBackend)
{
    qputenv("VANTREL_API_BASE_URL", backend.baseUrl().toUtf8());
    // Runs on an early ASSERT return too, so later tests don't inherit the address.
    const auto restore = qScopeGuard([] {
        qunsetenv("VANTREL_API_BASE_URL");
        AppConfigService::instance().resetForTesting();
    });
    AppConfigService::instance().resetForTesting();

    auto *channel = show(new SocialChannelSetupPage(*social_channels::find(u"tiktok"_s), workspace, false));
    click(findByObjectName<QPushButton>(channel, u"guideRow"_s));
    click(findByObjectName<QPushButton>(channel, u"channelActionButton"_s));
    // Both launches must be in, since they are read by position: guide first, connect second.
    ASSERT_TRUE(waitUntil([&] { return facilities.urlLauncher->launched.size() == 2 && !channel->busy(); }))
        << snack().toStdString();
    const QString guide = facilities.urlLauncher->launched.at(0).toString();
    const QString connect = facilities.urlLauncher->launched.at(1).toString();
    EXPECT_TRUE(findByTextContaining(channel, guide)) << "the guide row names where it goes";
    EXPECT_EQ(ApiConfig::productSiteUrl(), backend.baseUrl());

    const std::pair<const char *, QString> links[] = {
        {"public preview's home", ApiConfig::productSiteUrl()},
        {"sample mail's download page", ApiConfig::downloadUrl()},
        {"update download", AppConfigService::instance().downloadUrl()},
        {"channel guide", guide},
        {"channel connect", connect},
        {"MCP documentation", developer_parts::docsAddress()},
        {"own MCP servers' guide", developer_parts::docsAddress(u"client-mode"_s)},
        {"trends portal", TrendHackerPage::defaultPortalLink()},
    };
    for (const auto &[what, link] : links) {
        // The slash matters: a base ending in port 80 is also a plain prefix of one ending in
        // 8080.
        EXPECT_TRUE(link == backend.baseUrl() || link.startsWith(backend.baseUrl() + u'/')) << what << ": " << link.toStdString();
        const auto [status, type] = fetchPage(link);
        EXPECT_EQ(status, 200) << what << ": " << link.toStdString();
        EXPECT_TRUE(type.startsWith("text/html")) << what << ": " << type.constData();
    }
}
