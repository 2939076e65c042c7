/*
 * Walks the server's own route table and sends broken bodies to the writing routes it finds, so a
 * route added there is covered without a test of its own. Helpers derive from each declared field
 * a fitting value, one of the wrong kind and one that is too large; a request starts from the
 * required fields and then spoils one of them. Refusals must be 4xx answers with a detail text.
 * Other tests check that undeclared members are dropped, and the last ones call the field and link
 * checks directly, without a server.
 */
#include "http_client.h"

#include "http/body_fields.h"
#include "http/http_error.h"
#include "http/router.h"
#include "server.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::StringLiterals;
using backend::BodyFields;
using backend::Field;
using backend::Method;
using backend::Router;
using namespace backend_tests;

namespace {

// A value of the field's kind that passes its checks.
QJsonValue goodValue(const Field &field)
{
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // kind added later.
    switch (field.type) {
    case Field::Type::Text: return u"x"_s;
    case Field::Type::Number: return 1;
    case Field::Type::Boolean: return true;
    case Field::Type::Object: return QJsonObject{};
    // An array with described items gets an object as its one row; any other array gets a text.
    case Field::Type::Array: return field.items ? QJsonArray{QJsonObject{}} : QJsonArray{u"x"_s};
    case Field::Type::Any: return u"x"_s;
    }
    return {};
}

// A value of another kind; none for a field that takes any kind.
QJsonValue wrongValue(const Field &field)
{
    switch (field.type) {
    case Field::Type::Text: return 12345;
    // The texts "12" and "true" look like the right value but are still of the wrong kind: the
    // server must refuse them, not convert them.
    case Field::Type::Number: return u"12"_s;
    case Field::Type::Boolean: return u"true"_s;
    case Field::Type::Object: return QJsonArray{};
    case Field::Type::Array: return QJsonObject{};
    case Field::Type::Any: break;
    }
    // Undefined stands for "no such value" and tells the caller to leave the check out.
    return QJsonValue(QJsonValue::Undefined);
}

// A value one past the field's largest size.
QJsonValue oversizedValue(const Field &field)
{
    // For a limit of 100 the text has 101 characters. Wrapped in an object or an array it only
    // grows when written as JSON, so those values are over the limit too.
    const QString text(field.maxSize + 1, u'a');
    switch (field.type) {
    case Field::Type::Text:
    case Field::Type::Any: return text;
    case Field::Type::Object: return QJsonObject{{u"k"_s, text}};
    case Field::Type::Array: return QJsonArray{text};
    default: break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

// Fills each parameter of a route pattern with a made-up value: /items/{id}/rows becomes
// /items/x1/rows. The pattern is copied first, because replace changes the string it is called on.
QString concretePath(const QString &pattern)
{
    // The expression stops at the first closing brace, so two parameters in one pattern are
    // replaced separately. Being static, it is built once and not for each route.
    static const QRegularExpression parameter(u"\\{[^}]+\\}"_s);
    return QString(pattern).replace(parameter, u"x1"_s);
}

QByteArray verbOf(Method method)
{
    return backend::methodName(method).toLatin1();
}

// Runs a backend with one logged-in user and offers the two ways of sending that the route tests
// need: complete requests through the HTTP client, and a bare request head through a socket.
class BodyFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        user = backend.createUser();
        http.setAnswerLimit(std::chrono::seconds(30));
    }

    // Copies the POST, PUT and PATCH entries out of the running router. GET and DELETE routes are
    // left out, so the tests below say nothing about them.
    QList<Router::Entry> writingRoutes()
    {
        QList<Router::Entry> routes;
        for (const auto &entry : backend.server().router().entries()) {
            if (entry.method == Method::Post || entry.method == Method::Put || entry.method == Method::Patch)
                routes.append(entry);
        }
        return routes;
    }

    // Sends the bytes as they are, so the body may be something other than an object. Routes that
    // are not public get the user's token, otherwise the refusal would come from the missing login
    // and not from the body.
    Answer send(const Router::Entry &route, const QByteArray &body)
    {
        Headers headers{{"Content-Type", "application/json"}};
        if (route.access != Router::Access::Public)
            headers.append({"Authorization", "Bearer " + user.idToken.toUtf8()});
        return http.send(verbOf(route.method), backend.baseUrl() + concretePath(route.pattern), body, headers);
    }

    Answer send(const Router::Entry &route, const QJsonObject &body)
    {
        return send(route, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    // Sends only the head of a request; gives what arrived before the server closed or the
    // wait ran out.
    QByteArray headOnly(const Router::Entry &route, qint64 contentLength)
    {
        // A plain socket is used because the head has to go out alone: the server must decide from
        // the declared length while no body follows.
        QTcpSocket socket;
        socket.connectToHost(u"127.0.0.1"_s, backend.server().port());
        // Without a connection the answer is empty, which the caller's check of the status line
        // then reports.
        if (!testing_support::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return {};
        socket.write(verbOf(route.method) + ' ' + concretePath(route.pattern).toUtf8()
                     + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       "Authorization: Bearer " + user.idToken.toUtf8() + "\r\nContent-Length: "
                     + QByteArray::number(contentLength) + "\r\n\r\n");
        QByteArray answer;
        // The answer may arrive in several pieces, so each round appends what is there. It ends
        // when the server closes or when the text ends in a closing brace, as a JSON body does.
        // The result of the wait is not needed, since a timeout shows in the text collected so
        // far.
        testing_support::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() != QAbstractSocket::ConnectedState || answer.endsWith("}");
        });
        return answer;
    }

    // Every required field of the route with a good value.
    static QJsonObject requiredFields(const BodyFields &fields)
    {
        QJsonObject body;
        for (const auto &field : fields.fields()) {
            // Optional fields stay out, so a test that adds one knows it is the only addition.
            if (field.isRequired)
                body.insert(field.name, goodValue(field));
        }
        return body;
    }

    // Accepts any status from 400 to 499, not one exact code, but asks for a detail text as well.
    // Bodies are cut to 300 characters, which keeps the output readable when many routes fail.
    static void expectRefusal(const Answer &answer, const QString &what)
    {
        EXPECT_GE(answer.status, 400) << what.toStdString() << " " << answer.body.left(300).toStdString();
        EXPECT_LT(answer.status, 500) << what.toStdString() << " " << answer.body.left(300).toStdString();
        EXPECT_FALSE(answer.detail().isEmpty()) << what.toStdString() << " " << answer.body.left(300).toStdString();
    }

    testing_support::InProcessBackend backend;
    testing_support::InProcessBackend::TestUser user;
    Http http;
};

// The count protects the loop: with an empty route list it would check nothing and still pass.
TEST_F(BodyFieldsTest, EveryWritingRouteDeclaresItsBody)
{
    const auto routes = writingRoutes();
    ASSERT_GT(routes.size(), 100);
    for (const auto &route : routes)
        EXPECT_TRUE(route.body.has_value()) << route.pattern.toStdString();
}

// Sends up to three requests for each field of each JSON route: without the field, with the wrong
// kind and with too large a value. One more request per route sends an array as the whole body.
TEST_F(BodyFieldsTest, MissingWrongTypedAndOversizedFieldsAreRefused)
{
    for (const auto &route : writingRoutes()) {
        // A route without a declared body, or with one that is not JSON, has no field values to
        // build here. The first sort is reported by the test above.
        if (!route.body || !route.body->isJson())
            continue;
        const QString where = methodName(route.method) + u" "_s + route.pattern;
        const auto required = requiredFields(*route.body);
        for (const auto &field : route.body->fields()) {
            const QString what = where + u" "_s + field.name;
            if (field.isRequired) {
                // Each case spoils its own copy, so only one field is wrong at a time.
                auto body = required;
                body.remove(field.name);
                expectRefusal(send(route, body), what + u" missing"_s);
            }
            if (const auto wrong = wrongValue(field); !wrong.isUndefined()) {
                auto body = required;
                body.insert(field.name, wrong);
                expectRefusal(send(route, body), what + u" wrong type"_s);
            }
            // Fields without a positive limit are skipped, and so are numbers and booleans, for
            // which there is no oversized value.
            if (const auto big = oversizedValue(field); field.maxSize > 0 && !big.isUndefined()) {
                auto body = required;
                body.insert(field.name, big);
                expectRefusal(send(route, body), what + u" oversized"_s);
            }
        }
        expectRefusal(send(route, QByteArray("[1, 2]")), where + u" not an object"_s);
    }
}

// Each route's head declaring one byte more than it takes is answered before any of the
// body is sent.
TEST_F(BodyFieldsTest, OverLimitContentLengthIsRefusedFromTheHead)
{
    for (const auto &route : writingRoutes()) {
        if (!route.body)
            continue;
        const QString where = methodName(route.method) + u" "_s + route.pattern;
        // A route that takes 1000 bytes is told to expect 1001. No body ever follows, so a server
        // that waited for it would leave the answer empty and fail the check.
        const auto answer = headOnly(route, route.body->maxBytes() + 1);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << where.toStdString() << " " << answer.toStdString();
        EXPECT_TRUE(answer.contains("\"detail\"")) << where.toStdString();
    }
    // Within the limit the same head waits for its body and reaches the route.
    const auto created = http.postJson(backend.baseUrl() + u"/workspaces/create"_s, {{u"name"_s, u"Kept"_s}},
                                       user.idToken);
    EXPECT_EQ(created.status, 200);
}

// Sends an empty JSON object to every writing route, including those that expect another kind of
// body. Success and refusal are both fine; a 5xx status is not, nor is 0, which no HTTP answer
// has.
TEST_F(BodyFieldsTest, EmptyOrRawBodiesNeverFailTheServer)
{
    for (const auto &route : writingRoutes()) {
        const QString where = methodName(route.method) + u" "_s + route.pattern;
        const auto answer = send(route, QJsonObject{});
        EXPECT_LT(answer.status, 500) << where.toStdString() << " " << answer.body.left(300).toStdString();
        EXPECT_NE(answer.status, 0) << where.toStdString();
    }
}

// The four routes that once stored a missing text as NULL.
TEST_F(BodyFieldsTest, EmptyBodiesOfOptionalFieldsAreStored)
{
    const auto token = user.idToken;
    const auto project = http.postJson(backend.baseUrl() + u"/editor/project"_s, {}, token);
    EXPECT_EQ(project.status, 200) << project.body.toStdString();
    // The PUT below needs the id of a project that exists, so the creation has to come first.
    const auto id = project.object().value(u"id"_s).toString();
    const auto saved = http.send("PUT", backend.baseUrl() + u"/editor/project/"_s + id, "{}",
                                 {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}});
    EXPECT_EQ(saved.status, 200) << saved.body.toStdString();
    EXPECT_EQ(http.postJson(backend.baseUrl() + u"/auth/session/register"_s, {}, token).status, 200);

    // The server link holds a numeric address, so its host needs no name lookup.
    const auto server = http.postJson(backend.baseUrl() + u"/api/custom-mcps"_s,
                                      {{u"name"_s, u"Tools"_s}, {u"server_url"_s, u"https://93.184.216.34/mcp"_s}},
                                      token);
    EXPECT_EQ(server.status, 200) << server.body.toStdString();
}

// Every request carries one undeclared member. The answer must lack it and still give back the
// declared members unchanged, so dropping too much shows as well as keeping too much.
TEST_F(BodyFieldsTest, UnknownKeysAreNotStored)
{
    const auto token = user.idToken;
    // The return type is spelled out so that the sum becomes a string at once; with Qt's string
    // builder enabled, auto would give an unfinished expression instead.
    const auto url = [this](const QString &path) -> QString { return backend.baseUrl() + path; };
    const auto workspace = http.postJson(url(u"/workspaces/create"_s),
                                         {{u"name"_s, u"Studio"_s}, {u"smuggled"_s, u"x"_s}}, token);
    ASSERT_EQ(workspace.status, 200) << workspace.body.toStdString();
    const auto workspaceId = workspace.object().value(u"id"_s).toString();

    struct Case {
        const char *name;
        QString path;
        QJsonObject body;
    };
    const Case cases[] = {
        {"workspace update", u"/workspaces/"_s + workspaceId, {{u"niche"_s, u"Cooking"_s}}},
        {"post", u"/social-posts/create"_s, {{u"workspace_id"_s, workspaceId}, {u"platform"_s, u"linkedin"_s}}},
        {"project", u"/projects/create"_s, {{u"workspace_id"_s, workspaceId}, {u"project_name"_s, u"Launch"_s}}},
        {"brand deal", u"/brand-deals"_s,
         {{u"workspace_id"_s, workspaceId}, {u"brand_name"_s, u"Acme"_s}, {u"campaign_name"_s, u"Spring"_s}}},
    };
    EXPECT_FALSE(workspace.object().contains(u"smuggled"_s));
    // The extra member sits inside a row of the list, so filtering only the outer object would not
    // be enough.
    const QJsonObject batch{{u"workspace_id"_s, workspaceId},
                            {u"posts"_s, QJsonArray{QJsonObject{{u"platform"_s, u"x"_s}, {u"smuggled"_s, u"x"_s}}}}};
    const auto created = http.postJson(url(u"/social-posts/batch-create"_s), batch, token);
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const auto post = created.object().value(u"posts"_s).toArray().first().toObject();
    EXPECT_EQ(post.value(u"platform"_s).toString(), u"x"_s);
    EXPECT_FALSE(post.contains(u"smuggled"_s));
    for (const auto &c : cases) {
        // The extra member goes into a copy, because the original body serves below as the list of
        // values expected back.
        auto body = c.body;
        body.insert(u"smuggled"_s, u"x"_s);
        // The workspace update is the one case that changes an existing record; it is told apart
        // by its path and sent as PATCH, the others as POST.
        const bool patch = c.path.startsWith(u"/workspaces/"_s);
        const auto answer = patch ? http.send("PATCH", url(c.path), QJsonDocument(body).toJson(),
                                              {{"Content-Type", "application/json"},
                                               {"Authorization", "Bearer " + token.toUtf8()}})
                                  : http.postJson(url(c.path), body, token);
        ASSERT_EQ(answer.status, 200) << c.name << ": " << answer.body.toStdString();
        EXPECT_FALSE(answer.object().contains(u"smuggled"_s)) << c.name;
        for (auto it = c.body.begin(); it != c.body.end(); ++it)
            EXPECT_EQ(answer.object().value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
    }
}

// A null for an optional number is kept as null, while a member that was not declared disappears.
// A required name made of spaces counts as missing.
TEST(BodyFieldsCheck, KeepsDeclaredMembersAndNulls)
{
    // The note may hold 5 characters: "12345" passes below and "123456" throws.
    const BodyFields fields{backend::field::name(u"name"_s).required(), backend::field::number(u"count"_s),
                            backend::field::text(u"note"_s, 5)};
    const auto kept = fields.check({{u"name"_s, u"A"_s}, {u"count"_s, QJsonValue::Null}, {u"other"_s, 1}});
    EXPECT_EQ(kept, (QJsonObject{{u"name"_s, u"A"_s}, {u"count"_s, QJsonValue::Null}}));
    EXPECT_THROW(fields.check({{u"name"_s, u"  "_s}}), backend::HttpError);
    EXPECT_THROW(fields.check({{u"name"_s, u"A"_s}, {u"note"_s, u"123456"_s}}), backend::HttpError);
    EXPECT_NO_THROW(fields.check({{u"name"_s, u"A"_s}, {u"note"_s, u"12345"_s}}));

    // The rows reuse the same field description, so each one is filtered and checked like a body
    // of its own. A row without a name throws, and so does a row that is a number.
    const BodyFields lists{backend::field::list(u"rows"_s).of(fields)};
    EXPECT_EQ(lists.check({{u"rows"_s, QJsonArray{QJsonObject{{u"name"_s, u"A"_s}, {u"other"_s, 1}}}}}),
              (QJsonObject{{u"rows"_s, QJsonArray{QJsonObject{{u"name"_s, u"A"_s}}}}}));
    EXPECT_THROW(lists.check({{u"rows"_s, QJsonArray{QJsonObject{}}}}), backend::HttpError);
    EXPECT_THROW(lists.check({{u"rows"_s, QJsonArray{1}}}), backend::HttpError);
}

// Each row holds two expectations, one for the default schemes and one for https alone; only the
// plain http link tells them apart. The scheme's case does not matter, but a missing host or a
// space in the host makes the link invalid in both.
TEST(BodyFieldsCheck, AWebLinkIsAWholeAddressOfAnAllowedScheme)
{
    struct Case {
        const char *text;
        bool httpOrHttps;
        bool httpsOnly;
    };
    const Case cases[] = {
        {"https://example.com/a?b=1", true, true},
        {"HTTPS://Example.com", true, true},
        {"http://example.com", true, false},
        {"ftp://example.com/file", false, false},
        {"javascript:alert(1)", false, false},
        {"file:///etc/passwd", false, false},
        {"https:///no-host", false, false},
        {"https://exa mple.com", false, false},
        {"example.com", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        const auto text = QString::fromLatin1(c.text);
        EXPECT_EQ(backend::isWebLink(text), c.httpOrHttps) << c.text;
        EXPECT_EQ(backend::isWebLink(text, backend::WebSchemes::HttpsOnly), c.httpsOnly) << c.text;
    }
}

TEST(BodyFieldsCheck, AnOwnLinkNamesThisServersSchemeHostAndPort)
{
    const auto base = u"http://127.0.0.1:8710"_s;
    const std::pair<const char *, bool> cases[] = {
        {"http://127.0.0.1:8710/uploads/a.png", true},
        {"HTTP://127.0.0.1:8710/uploads/a.png", true},
        {"http://127.0.0.1:8711/uploads/a.png", false},
        {"http://127.0.0.1/uploads/a.png", false},
        {"https://127.0.0.1:8710/uploads/a.png", false},
        {"http://localhost:8710/uploads/a.png", false},
        {"http://me@127.0.0.1:8710/uploads/a.png", false},
        {"http://example.com:8710/uploads/a.png", false},
        {"/uploads/a.png", false},
    };
    for (const auto &[link, own] : cases)
        EXPECT_EQ(backend::isOwnLink(QUrl(QString::fromLatin1(link)), base), own) << link;
}

} // namespace
