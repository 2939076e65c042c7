/*
 * Exercises the workspace routes over HTTP against an in-process backend: changing brand fields,
 * deleting, colour checks and logo upload. Each test starts from a new fixture in which four users
 * stand in different relations to one workspace, and its requests carry the token of the user it
 * names. Outcomes are judged by the status of the answer and, where a change matters, by reading
 * the record back as the owner. The workspace id must be known before any path under it is built,
 * so creating the workspace comes first.
 */
#include "http_client.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// Encodes one solid colour in memory, so the upload tests need no picture on disk and hold the
// exact bytes to compare with what the server returns.
QByteArray paintedPng()
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor(0x22, 0xC5, 0x5E));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A workspace of its owner shared with one member who may write and one who may only read.
class BrandRoutes : public ::testing::Test {
protected:
    // The id has to be stored before the joins, because join() builds its path from it. The
    // stranger is never joined, which leaves a signed-in user with no tie to the workspace.
    void SetUp() override
    {
        owner = backend.createUser();
        writer = backend.createUser();
        reader = backend.createUser();
        stranger = backend.createUser();
        const auto created = call("POST", u"/workspaces/create"_s, owner, QJsonObject{{u"name"_s, u"Studio"_s}});
        ASSERT_EQ(created.status, 200) << created.body.toStdString();
        workspace = created.object().value(u"id"_s).toString();
        join(writer, u"write"_s);
        join(reader, u"read"_s);
    }

    // Returns the answer without judging its status, so one helper serves both accepted and
    // refused requests.
    Answer call(const QByteArray &verb, const QString &path, const User &who, const QJsonObject &body = {})
    {
        Headers headers{{"Authorization", "Bearer " + who.idToken.toUtf8()}};
        QByteArray data;
        // An empty object normally means a request without body or content type. PATCH is the
        // exception: it then goes out as "{}" with the JSON header.
        if (!body.isEmpty() || verb == "PATCH") {
            headers.append(QPair<QByteArray, QByteArray>("Content-Type", "application/json"));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }
    // Takes the bytes and the declared type separately, so a test can make them disagree. The file
    // name stays logo.png in every case.
    Answer uploadLogo(const User &who, const QByteArray &bytes, const QByteArray &type)
    {
        const QByteArray boundary = "brand-boundary";
        // An empty line ends the part's headers, and the final boundary carries two extra dashes.
        // The boundary text must not occur inside the bytes.
        const QByteArray body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"logo.png\""
                                + "\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
        return http.send("POST", backend.baseUrl() + ws(u"/logo"_s), body,
                         {{"Authorization", "Bearer " + who.idToken.toUtf8()},
                          {"Content-Type", "multipart/form-data; boundary=" + boundary}});
    }
    // The owner makes a share link with the given right and the user redeems its token. A failed
    // assertion only returns from join(), but it counts as fatal, so GoogleTest skips the test
    // body after SetUp.
    void join(const User &who, const QString &permission)
    {
        const auto link = call("POST", ws(u"/share"_s), owner, QJsonObject{{u"permission"_s, permission}});
        ASSERT_EQ(link.status, 200) << link.body.toStdString();
        const auto token = link.object().value(u"token"_s).toString();
        ASSERT_EQ(call("POST", u"/workspaces/shared/"_s + token + u"/join"_s, who).status, 200);
    }
    QString ws(const QString &rest = {}) const { return u"/workspaces/"_s + workspace + rest; }
    // Asks the server anew on each call, so it shows the state after the latest request.
    QJsonObject stored() { return call("GET", ws(), owner).object(); }

    // Declared before the client, so it is built first and destroyed last.
    testing_support::InProcessBackend backend;
    Http http;
    User owner, writer, reader, stranger;
    QString workspace;
};

} // namespace

TEST_F(BrandRoutes, WritersChangeBrandFieldsReadersAndStrangersChangeNothing)
{
    // The name differs from the one given in SetUp, so a refused change that took effect anyway
    // would show in the check below.
    const QJsonObject brand{
        {u"name"_s, u"Studio North"_s},
        {u"brand_color"_s, u"#14b8a6"_s},
        {u"brand_palette"_s, QJsonArray{u"#14B8A6"_s, u"#F59E0B"_s, u"#3B82F6"_s}},
        {u"tone"_s, u"Witty"_s},
        {u"connected_accounts"_s, QJsonObject{{u"linkedin"_s, true}}},
    };
    // A member who may only read learns that the change is forbidden (403); a stranger is told
    // that there is no such workspace (404).
    EXPECT_EQ(call("PATCH", ws(), reader, brand).status, 403);
    EXPECT_EQ(call("PATCH", ws(), stranger, brand).status, 404);
    EXPECT_EQ(uploadLogo(reader, paintedPng(), "image/png").status, 403);
    EXPECT_EQ(stored().value(u"name"_s).toString(), u"Studio"_s) << "a refused change leaves the record";

    const auto changed = call("PATCH", ws(), writer, brand);
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    const auto record = stored();
    EXPECT_EQ(record.value(u"name"_s).toString(), u"Studio North"_s);
    EXPECT_EQ(record.value(u"brand_color"_s).toString(), u"#14b8a6"_s);
    EXPECT_EQ(record.value(u"brand_palette"_s).toArray().size(), 3);
    EXPECT_EQ(record.value(u"connected_accounts"_s).toObject().value(u"linkedin"_s), QJsonValue(true));

    // A null tone clears it; an empty colour is kept as "no colour".
    ASSERT_EQ(call("PATCH", ws(), writer, QJsonObject{{u"tone"_s, QJsonValue::Null}, {u"brand_color"_s, u""_s}}).status, 200);
    EXPECT_FALSE(stored().contains(u"tone"_s));
    EXPECT_EQ(stored().value(u"brand_color"_s).toString(), u""_s);
}

TEST_F(BrandRoutes, OnlyTheOwnerDeletes)
{
    // The refusals have to come before the owner's deletion, since afterwards even the owner gets
    // 404.
    EXPECT_EQ(call("DELETE", ws(), reader).status, 403);
    EXPECT_EQ(call("DELETE", ws(), writer).status, 403);
    EXPECT_EQ(call("DELETE", ws(), stranger).status, 404);
    EXPECT_EQ(call("GET", ws(), owner).status, 200);
    EXPECT_EQ(call("DELETE", ws(), owner).status, 200);
    EXPECT_EQ(call("GET", ws(), owner).status, 404);
    EXPECT_EQ(call("GET", ws(), writer).status, 404);
}

TEST_F(BrandRoutes, MalformedBrandColoursAreRefusedWithADetail)
{
    struct Case {
        const char *name;
        QJsonObject body;
        int status;
    };
    // A colour passes with three, six or eight hex digits, and the hash may be missing. Anything
    // after the digits makes it fail, as does a palette with one bad entry or with 17 good ones.
    const Case cases[] = {
        {"six digits", {{u"brand_color"_s, u"#5B4CFF"_s}}, 200},
        {"three digits", {{u"brand_color"_s, u"#abc"_s}}, 200},
        {"alpha first", {{u"brand_color"_s, u"80FF0000"_s}}, 200},
        {"five digits", {{u"brand_color"_s, u"#12345"_s}}, 422},
        {"a colour name", {{u"brand_color"_s, u"red"_s}}, 422},
        {"markup", {{u"brand_color"_s, u"#fff;background:url(x)"_s}}, 422},
        {"palette of numbers", {{u"brand_palette"_s, QJsonArray{7, 8}}}, 422},
        {"palette with a word", {{u"brand_palette"_s, QJsonArray{u"#111111"_s, u"blue"_s}}}, 422},
        {"palette too long", {{u"brand_palette"_s, QJsonArray::fromStringList(QStringList(17, u"#111111"_s))}}, 422},
        {"empty palette", {{u"brand_palette"_s, QJsonArray{}}}, 200},
    };
    for (const Case &c : cases) {
        const auto answer = call("PATCH", ws(), writer, c.body);
        EXPECT_EQ(answer.status, c.status) << c.name << " " << answer.body.toStdString();
        if (c.status == 422)
            EXPECT_FALSE(answer.detail().isEmpty()) << c.name;
    }
    const auto created = call("POST", u"/workspaces/create"_s, owner,
                              QJsonObject{{u"name"_s, u"Other"_s}, {u"brand_color"_s, u"teal"_s}});
    EXPECT_EQ(created.status, 422) << "creating checks the colour too";
}

TEST_F(BrandRoutes, LogoUploadStoresAPublicImageAndTheRecordPointsAtIt)
{
    const QByteArray png = paintedPng();
    const auto answer = uploadLogo(writer, png, "image/png");
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QString url = answer.object().value(u"logo_url"_s).toString();
    ASSERT_TRUE(url.startsWith(backend.baseUrl() + u"/uploads/"_s)) << url.toStdString();
    EXPECT_EQ(stored().value(u"logo_url"_s).toString(), url);

    const auto image = http.get(url);
    ASSERT_EQ(image.status, 200);
    EXPECT_EQ(image.body, png);
    EXPECT_EQ(image.header("Content-Type"), "image/png");

    // Not an image, or an image that is not what it says it is: refused, the logo stays.
    EXPECT_EQ(uploadLogo(writer, "plain text, not a picture", "image/png").status, 415);
    // The bytes are PNG data that was accepted above, so only the declared type can cause this
    // refusal.
    EXPECT_EQ(uploadLogo(writer, png, "image/jpeg").status, 415);
    // Integer division accepts any status from 400 to 499: 422 / 100 is 4.
    EXPECT_EQ(uploadLogo(writer, {}, "image/png").status / 100, 4);
    EXPECT_EQ(stored().value(u"logo_url"_s).toString(), url);
}
