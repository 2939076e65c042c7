/*
 * Posts to the product video route of a backend that runs inside the test process, and checks the
 * storyboard it answers as well as the requests it refuses. Before each test the fixture creates
 * two users and a workspace that belongs to the first. brief() builds a request body and post()
 * signs and sends it; the refusal cases start from such a body and spoil it in one respect.
 */
#include "http_client.h"

#include "server.h"
#include "server_context.h"
#include "store/workspace_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

class ProductVideoRoutes : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = backend.createUser();
        stranger = backend.createUser();
        workspace = post(u"/workspaces/create"_s, owner, {{u"name"_s, u"Shop"_s}, {u"brand_name"_s, u"Mugs & Co"_s}})
                        .object().value(u"id"_s).toString();
        // A fatal failure here keeps the test body from running, so no test goes on with an empty
        // workspace id.
        ASSERT_FALSE(workspace.isEmpty());
    }

    Answer post(const QString &path, const User &who, const QJsonObject &body)
    {
        const Headers headers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + who.idToken.toUtf8())),
                              qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
        return http.send("POST", backend.baseUrl() + path, QJsonDocument(body).toJson(QJsonDocument::Compact), headers);
    }

    // Apart from the link and the workspace, the fields hold values that the first test gets a 200
    // with, so a case that changes one of them shows the effect of that field alone.
    QJsonObject brief(const QString &url, const QString &workspaceId = u"default"_s)
    {
        return {{u"workspace_id"_s, workspaceId}, {u"url"_s, url}, {u"target_platform"_s, u"tiktok"_s},
                {u"ad_style"_s, u"problem_solution"_s}, {u"duration_seconds"_s, 30}};
    }

    testing_support::InProcessBackend backend;
    Http http;
    User owner, stranger;
    QString workspace;
};

TEST_F(ProductVideoRoutes, AnswersAFiveSceneStoryboardWithPaintedPictures)
{
    const auto answer = post(u"/product-video/generate"_s, owner,
                             brief(u"https://ember.com/products/ember-smart-mug-2"_s, workspace));
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const auto result = answer.object();
    const auto product = result.value(u"product"_s).toObject();
    // The title matches the last part of the link's path: ember-smart-mug-2 gives "Ember Smart Mug
    // 2", number included.
    EXPECT_EQ(product.value(u"title"_s).toString(), u"Ember Smart Mug 2"_s);
    // The link's shop names the seller; the workspace's brand ("Mugs & Co") is the user's own.
    EXPECT_EQ(product.value(u"brand"_s).toString(), u"Ember"_s);
    const auto onMarketplace = post(u"/product-video/generate"_s, owner,
                                    brief(u"https://www.amazon.com/Anker-Wireless-Charging-Pad/dp/B07DBXZZN3"_s, workspace));
    ASSERT_EQ(onMarketplace.status, 200) << onMarketplace.body.toStdString();
    // On a marketplace the host is not the maker, so the key has to be missing altogether; an
    // empty string would fail here.
    EXPECT_FALSE(onMarketplace.object().value(u"product"_s).toObject().contains(u"brand"_s));
    EXPECT_TRUE(product.value(u"image_url"_s).toString().startsWith(backend.baseUrl() + u"/uploads/"_s));
    const auto scenes = result.value(u"scenes"_s).toArray();
    ASSERT_EQ(scenes.size(), 5);
    // Gathers the voiceovers in scene order, because the full script must be exactly these texts
    // with a blank line between them.
    QStringList script;
    for (const auto &value : scenes) {
        const auto scene = value.toObject();
        EXPECT_FALSE(scene.value(u"voiceover"_s).toString().isEmpty());
        EXPECT_FALSE(scene.value(u"visual_url"_s).toString().isEmpty());
        script.append(scene.value(u"voiceover"_s).toString());
    }
    // Thirty seconds over five scenes is six seconds each, so the last one runs from 24 to 30.
    EXPECT_EQ(scenes.last().toObject().value(u"time_range"_s).toString(), u"0:24 - 0:30"_s);
    EXPECT_EQ(result.value(u"full_script"_s).toString(), script.join(u"\n\n"_s));
    // The picture is really stored and served.
    const auto picture = http.send("GET", product.value(u"image_url"_s).toString(), {}, {});
    // The picture was asked for without a token, so the link must also work for a plain image
    // request.
    EXPECT_EQ(picture.status, 200);
}

TEST_F(ProductVideoRoutes, RefusesWhatItCannotUse)
{
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
    };
    auto badPlatform = brief(u"https://shop.example/p/blue-kettle"_s);
    badPlatform.insert(u"target_platform"_s, u"myspace"_s);
    auto badDuration = brief(u"https://shop.example/p/blue-kettle"_s);
    badDuration.insert(u"duration_seconds"_s, 45);
    auto durationText = brief(u"https://shop.example/p/blue-kettle"_s);
    // The number 30 is accepted, but the same value as a string must not be converted silently.
    durationText.insert(u"duration_seconds"_s, u"30"_s);
    const Case cases[] = {
        {"blank link", brief(u"  "_s), 422},
        {"a local path", brief(u"/etc/passwd"_s), 422},
        {"a file link", brief(u"file:///etc/passwd"_s), 422},
        {"unknown platform", badPlatform, 422},
        {"duration outside the list", badDuration, 422},
        {"duration as text", durationText, 422},
        {"another user's workspace", brief(u"https://shop.example/p/blue-kettle"_s, workspace), 404},
    };
    for (const auto &c : cases) {
        // Wrapping one side in std::string compares the characters; two plain char pointers would
        // compare addresses.
        const auto answer = post(u"/product-video/generate"_s, c.name == std::string("another user's workspace") ? stranger : owner,
                                 c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.toStdString();
        EXPECT_TRUE(answer.object().value(u"detail"_s).isString()) << c.name;
    }
}

} // namespace
