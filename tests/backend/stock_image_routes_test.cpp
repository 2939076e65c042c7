/*
 * Drives the stock image search and file routes of a backend running inside the test process, over
 * HTTP, and checks the catalogue class directly. The fixture signs up a user for each test, and
 * its search helper sends that user's token, so most tests only read the JSON that comes back.
 * Picture addresses taken from a search answer are then fetched as files, which ties the two
 * routes together. The last test needs no server and loads the catalogue from its folder.
 */
#include "http_client.h"

#include "stock/stock_catalogue.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;

namespace {

class StockImageRoutes : public ::testing::Test {
protected:
    void SetUp() override { user = backend.createUser(); }

    // The query is percent-encoded, so the two spaces in "nature  ocean" both reach the server.
    // per_page is left out of the address unless given, which leaves the page size to the server.
    Answer search(const QString &query, int page = 1, std::optional<int> perPage = std::nullopt)
    {
        QString url = backend.baseUrl() + u"/stock-images/search?source=all&query="_s +
                      QString::fromUtf8(QUrl::toPercentEncoding(query)) + u"&page="_s + QString::number(page);
        if (perPage)
            url += u"&per_page="_s + QString::number(*perPage);
        return http.get(url, user.idToken);
    }

    testing_support::InProcessBackend backend;
    Http http;
    testing_support::InProcessBackend::TestUser user;
};

TEST_F(StockImageRoutes, QueryFiltersByTagsAndTitles)
{
    const struct {
        QString query;
        int atLeast;
    } cases[] = {{u"workspace"_s, 2}, {u"TECH"_s, 2}, {u"nature  ocean"_s, 1}, {u"zebra"_s, 0}};
    for (const auto &c : cases) {
        const Answer answer = search(c.query);
        ASSERT_EQ(answer.status, 200) << c.query.toStdString();
        const QJsonArray images = answer.object().value(u"images"_s).toArray();
        EXPECT_GE(images.size(), c.atLeast) << c.query.toStdString();
        // The counts are lower bounds, so pictures can be added freely, but 0 has to mean exactly
        // none: EXPECT_GE alone would accept any count there.
        if (c.atLeast == 0) {
            EXPECT_TRUE(images.isEmpty());
        }
        for (const QJsonValue &v : images) {
            const QJsonObject o = v.toObject();
            EXPECT_EQ(o.value(u"source"_s).toString(), u"Studio"_s);
            EXPECT_TRUE(o.value(u"preview_url"_s).toString().startsWith(backend.baseUrl()));
            EXPECT_TRUE(o.value(u"full_url"_s).toString().startsWith(backend.baseUrl()));
        }
    }
}

TEST_F(StockImageRoutes, PagesSplitTheMatchesWithoutOverlap)
{
    // One page of 50 gives the total to compare with. At least 8 matches means the pages of 5
    // below must number two or more.
    const Answer all = search(QString(), 1, 50);
    ASSERT_EQ(all.status, 200);
    const int total = all.object().value(u"total"_s).toInt();
    ASSERT_GE(total, 8);
    QSet<QString> seen;
    for (int page = 1;; ++page) {
        const QJsonObject o = search(QString(), page, 5).object();
        // Ids are checked in one pass and added in a second, so a hit in seen means an earlier
        // page held the picture. A repeat within one page shows up later, as a set smaller than
        // total.
        for (const QJsonValue &v : o.value(u"images"_s).toArray())
            EXPECT_FALSE(seen.contains(v[u"id"_s].toString())) << "page " << page;
        for (const QJsonValue &v : o.value(u"images"_s).toArray())
            seen.insert(v[u"id"_s].toString());
        if (!o.value(u"has_more"_s).toBool())
            break;
        // Ends the loop if has_more never turns false: page 20 fails here.
        ASSERT_LT(page, 20);
    }
    EXPECT_EQ(seen.size(), total);
    EXPECT_TRUE(search(QString(), 99).object().value(u"images"_s).toArray().isEmpty());
    EXPECT_EQ(search(u"workspace"_s, 0).status, 400);
}

TEST_F(StockImageRoutes, FilesAreRealPicturesAndOnlyListedNamesAreServed)
{
    const QJsonArray images = search(u"urban"_s).object().value(u"images"_s).toArray();
    ASSERT_FALSE(images.isEmpty());
    for (const char *key : {"preview_url", "full_url"}) {
        const Answer file = http.get(images.at(0)[QLatin1StringView(key)].toString());
        ASSERT_EQ(file.status, 200) << key;
        EXPECT_FALSE(QImage::fromData(file.body).isNull()) << key;
    }
    for (const QString &name : {u"catalogue.json"_s, u"LICENCE.md"_s, u"..%2F..%2FCMakeLists.txt"_s})
        EXPECT_EQ(http.get(backend.baseUrl() + u"/stock-images/files/"_s + name).status, 404) << name.toStdString();
}

TEST_F(StockImageRoutes, SearchNeedsASignedInCaller)
{
    EXPECT_EQ(http.get(backend.baseUrl() + u"/stock-images/search?query=tech"_s, QString()).status, 401);
}

TEST(StockCatalogue, EveryListedFileShipsWithTheProject)
{
    const auto catalogue = backend::StockCatalogue::load(backend::StockCatalogue::findFolder());
    ASSERT_GE(catalogue.pictures().size(), 8);
    for (const backend::StockPicture &picture : catalogue.pictures()) {
        EXPECT_FALSE(picture.tags.isEmpty()) << picture.id.toStdString();
        for (const QString &name : {picture.file, picture.preview})
            EXPECT_FALSE(QImage(*catalogue.filePath(name)).isNull()) << name.toStdString();
    }
}

} // namespace
