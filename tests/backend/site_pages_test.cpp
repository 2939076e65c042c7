#include "http_client.h"

#include "support/in_process_backend.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

// Every product-site page the studio links to answers with a page of its own, signed in or not.
TEST(SitePages, EachLinkedPathAnswersWithItsPage)
{
    testing_support::InProcessBackend backend;
    Http http;
    struct Case {
        QString path;
        QString title;
    };
    const Case cases[] = {
        {u"/"_s, u"Vantrel AI"_s},
        {u"/download"_s, u"Download Vantrel AI"_s},
        {u"/download/VantrelAI-Setup.exe"_s, u"Download Vantrel AI"_s},
        {u"/product"_s, u"Vantrel AI scheduler"_s},
        {u"/docs/mcp"_s, u"Vantrel AI MCP server"_s},
        {u"/trends"_s, u"Trends"_s},
        {u"/twin-trained"_s, u"Digital twin trained"_s},
    };
    for (const Case &c : cases) {
        const Answer answer = http.get(backend.baseUrl() + c.path);
        EXPECT_EQ(answer.status, 200) << c.path.toStdString();
        EXPECT_TRUE(answer.header("Content-Type").startsWith("text/html")) << c.path.toStdString();
        EXPECT_TRUE(QString::fromUtf8(answer.body).contains(u"<title>"_s + c.title + u"</title>"_s))
            << c.path.toStdString() << ": " << answer.body.left(200).constData();
    }
    // The home page's links each lead to one of them.
    const QString home = QString::fromUtf8(http.get(backend.baseUrl() + u"/"_s).body);
    const QRegularExpression href(u"href=\"([^\"#]*)"_s);
    int links = 0;
    for (const auto &match : href.globalMatch(home)) {
        ++links;
        EXPECT_EQ(http.get(backend.baseUrl() + match.captured(1)).status, 200) << match.captured(1).toStdString();
    }
    EXPECT_GE(links, 4) << home.toStdString();
    // A path under none of them stays missing.
    EXPECT_EQ(http.get(backend.baseUrl() + u"/download/a/b"_s).status, 404);
}
