#include "http_client.h"
#include "stored_text.h"

#include "clock.h"
#include "jobs/job_engine.h"
#include "server.h"
#include "server_context.h"
#include "support/task_runner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace backend_tests;
using User = testing_support::InProcessBackend::TestUser;

namespace {

// A word no generator makes up on its own: where it is stored, the request's content is.
const QString kPrivacyMarker = u"vexilloquartz"_s;

const Headers kIncognitoHeaders{qMakePair(QByteArray("x-incognito-mode"), QByteArray("true"))};
const Headers kNoRetentionHeaders{qMakePair(QByteArray("x-ai-data-retention"), QByteArray("none"))};

struct PrivacySwitchCase {
    const char *name;
    Headers headers;
    bool incognito;
    bool noRetention;
};
const PrivacySwitchCase kPrivacySwitchCases[] = {
    {"incognito", kIncognitoHeaders, true, false},
    {"no AI retention", kNoRetentionHeaders, false, true},
    {"both on", kIncognitoHeaders + kNoRetentionHeaders, true, true},
    {"both off", {}, false, false},
};

class StoredContent : public ::testing::Test {
public:
    void SetUp() override
    {
        user = backend.createUser();
        workspace = send("POST", u"/workspaces/create"_s, {{u"name"_s, u"Studio"_s}}).object().value(u"id"_s).toString();
        ASSERT_FALSE(workspace.isEmpty());
        backend.server().context().jobs.setTickInterval(std::chrono::milliseconds(5));
    }
    void TearDown() override { backend.server().clock().reset(); }

    Answer send(const QByteArray &verb, const QString &path, const QJsonObject &body = {}, Headers headers = {})
    {
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + user.idToken.toUtf8())));
        QByteArray data;
        if (verb == "POST") {
            headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
            data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return http.send(verb, backend.baseUrl() + path, data, headers);
    }

    // Moves the server's clock past the job's stages and fetches it as the studio does.
    QJsonObject fetchEnded(const QString &jobId, const Headers &headers)
    {
        backend.server().clock().advance(std::chrono::seconds(60));
        EXPECT_TRUE(testing_support::waitUntil([&] { return backend.server().context().jobs.runningCount() == 0; }));
        const auto answer = send("GET", u"/jobs/"_s + jobId, {}, headers);
        EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
        return answer.object();
    }

    // One message in a new conversation of the workspace.
    Answer chat(const QString &message, const Headers &headers)
    {
        const auto conversation = send("POST", u"/chat/conversations"_s, {{u"workspace_id"_s, workspace}})
                                      .object().value(u"id"_s).toString();
        return send("POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
                    {{u"workspace_id"_s, workspace}, {u"message"_s, message}}, headers);
    }

    QStringList holdingMarker() { return tablesHolding(backend.server().database(), kPrivacyMarker); }

    testing_support::InProcessBackend backend;
    Http http;
    User user;
    QString workspace;
};

// Each route that takes the user's words, asked once under every setting of the switches:
// what it answers carries the words, and afterwards they are stored only where the switches
// allow. AI work keeps nothing under either switch; the history, chat and projects only
// under incognito.
TEST_F(StoredContent, RoutesKeepTheContentOnlyWhereTheSwitchesAllow)
{
    struct Route {
        const char *name;
        bool aiWork;
        // Asks with the headers and gives the answer's text, which must carry the marker.
        std::function<QString(StoredContent &, const Headers &)> ask;
    };
    const auto job = [](const QString &path, const QJsonObject &body) {
        return [path, body](StoredContent &test, const Headers &headers) {
            const auto started = test.send("POST", path, body, headers);
            EXPECT_EQ(started.status, 200) << started.body.toStdString();
            const auto ended = test.fetchEnded(started.object().value(u"job_id"_s).toString(), headers);
            EXPECT_EQ(ended.value(u"status"_s).toString(), u"completed"_s);
            return QString::fromUtf8(QJsonDocument(ended).toJson());
        };
    };
    // A wizard result made by a job: its record is the answer, stored or held by the job.
    const auto flow = [](const QString &contentType) {
        return [contentType](StoredContent &test, const Headers &headers) {
            const auto started = test.send("POST", u"/content-flow/generate"_s,
                                           {{u"description"_s, QString(u"Slides about "_s + kPrivacyMarker)},
                                            {u"content_type"_s, contentType}, {u"workspace_id"_s, test.workspace}},
                                           headers);
            EXPECT_EQ(started.status, 200) << started.body.toStdString();
            const auto ended = test.fetchEnded(started.object().value(u"job_id"_s).toString(), headers);
            EXPECT_EQ(ended.value(u"status"_s).toString(), u"completed"_s);
            return QString::fromUtf8(started.body);
        };
    };
    const Route routes[] = {
        {"generation history", false,
         [](StoredContent &test, const Headers &headers) {
             const QJsonObject body{{u"type"_s, u"script"_s}, {u"prompt"_s, kPrivacyMarker}, {u"result"_s, QString(u"A script on "_s + kPrivacyMarker)}};
             EXPECT_EQ(test.send("POST", u"/generations"_s, body, headers).status / 100, 2);
             return kPrivacyMarker;
         }},
        {"chat", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.chat(u"What do you know about "_s + kPrivacyMarker + u"?"_s, headers);
             EXPECT_EQ(answer.status, 200);
             // The reply need not repeat the question: a streamed reply to the end is the answer.
             const bool replied = answer.body.contains("\"token\"") && answer.body.contains("\"done\"");
             return replied ? kPrivacyMarker : QString();
         }},
        {"content flow", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.send("POST", u"/content-flow/generate"_s,
                                           {{u"description"_s, QString(u"A post about "_s + kPrivacyMarker)},
                                            {u"content_type"_s, u"linkedin_post"_s}, {u"workspace_id"_s, test.workspace}},
                                           headers);
             EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
             return answer.object().value(u"records"_s).toArray().first().toObject().value(u"text"_s).toString();
         }},
        {"chat proposing a post", false,
         [](StoredContent &test, const Headers &headers) {
             const auto answer = test.chat(u"Write a LinkedIn post about "_s + kPrivacyMarker, headers);
             EXPECT_EQ(answer.status, 200);
             EXPECT_TRUE(answer.body.contains("action_pending")) << answer.body.toStdString();
             return QString::fromUtf8(answer.body);
         }},
        {"content flow carousel", false, flow(u"instagram_carousel"_s)},
        {"content flow video", false, flow(u"tiktok_video"_s)},
        {"hashtags", true, job(u"/generate/hashtags"_s, {{u"prompt"_s, kPrivacyMarker}})},
        {"script", true, job(u"/generate/script"_s, {{u"prompt"_s, QString(u"A tour of "_s + kPrivacyMarker)}})},
        {"text to image", true, job(u"/generate/text-to-image"_s, {{u"prompt"_s, QString(u"A mural of "_s + kPrivacyMarker)}})},
    };
    for (const auto &route : routes) {
        for (const auto &switches : kPrivacySwitchCases) {
            const auto label = std::string(route.name) + ", " + switches.name;
            const auto answered = route.ask(*this, switches.headers);
            EXPECT_TRUE(answered.contains(kPrivacyMarker, Qt::CaseInsensitive)) << label;
            const bool kept = !switches.incognito && !(route.aiWork && switches.noRetention);
            EXPECT_EQ(!holdingMarker().isEmpty(), kept) << label << ": " << holdingMarker().join(u", "_s).toStdString();
            // Each case starts from a database without the marker.
            backend.server().database().exec(u"DELETE FROM jobs"_s);
            backend.server().database().exec(u"DELETE FROM generations"_s);
            backend.server().database().exec(u"DELETE FROM chat_conversations"_s);
            backend.server().database().exec(u"DELETE FROM chat_actions"_s);
            backend.server().database().exec(u"DELETE FROM projects"_s);
            backend.server().database().exec(u"DELETE FROM social_posts"_s);
            ASSERT_EQ(holdingMarker(), QStringList()) << label;
        }
    }
}

TEST_F(StoredContent, APrivateJobsResultCanBeFetchedAgainUntilItsLifetimeEnds)
{
    const auto id = send("POST", u"/generate/hashtags"_s, {{u"prompt"_s, kPrivacyMarker}}, kIncognitoHeaders)
                        .object().value(u"job_id"_s).toString();
    const auto first = fetchEnded(id, kIncognitoHeaders);
    const auto again = send("GET", u"/jobs/"_s + id).object();
    EXPECT_EQ(again.value(u"meta"_s).toObject().value(u"result"_s), first.value(u"meta"_s).toObject().value(u"result"_s));
    EXPECT_TRUE(QJsonDocument(again).toJson().contains(kPrivacyMarker.toUtf8()));
    EXPECT_EQ(holdingMarker(), QStringList());

    backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
    const auto later = send("GET", u"/jobs/"_s + id);
    ASSERT_EQ(later.status, 200);
    EXPECT_EQ(later.object().value(u"status"_s).toString(), u"completed"_s);
    EXPECT_FALSE(later.body.contains(kPrivacyMarker.toUtf8())) << later.body.toStdString();
}

TEST_F(StoredContent, AToolRouteCalledWithADeveloperKeyKeepsWhatTheCallersSwitchesAllow)
{
    const auto key = send("POST", u"/developer/apps"_s,
                          {{u"name"_s, u"Agent"_s}, {u"scopes"_s, QJsonArray{u"generate"_s}}, {u"approval_required"_s, false}})
                         .object().value(u"api_key"_s).toString();
    ASSERT_FALSE(key.isEmpty());
    for (const auto &switches : kPrivacySwitchCases) {
        Headers headers = switches.headers;
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + key.toUtf8())));
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        const auto started = http.send("POST", backend.baseUrl() + u"/generate/hashtags"_s,
                                       QJsonDocument(QJsonObject{{u"prompt"_s, kPrivacyMarker}}).toJson(), headers);
        ASSERT_EQ(started.status, 200) << switches.name << ": " << started.body.toStdString();
        fetchEnded(started.object().value(u"job_id"_s).toString(), {});
        // The job keeps what AI work may keep; the History entry an agent's job files is kept
        // unless incognito, as the studio's own are.
        QStringList kept;
        if (!switches.incognito)
            kept.append(u"generations"_s);
        if (!switches.incognito && !switches.noRetention)
            kept.append(u"jobs"_s);
        auto holding = holdingMarker();
        holding.sort();
        EXPECT_EQ(holding, kept) << switches.name;
        backend.server().database().exec(u"DELETE FROM jobs"_s);
        backend.server().database().exec(u"DELETE FROM generations"_s);
    }
}

// The wizard's carousel: a stored one is a project whose slides stay, with AI retention off
// too; an incognito one is answered from its job, its slides zipped from there, and both go
// with the job's result.
TEST_F(StoredContent, AnIncognitoCarouselIsServedFromItsJobUntilItsLifetimeEnds)
{
    struct Case {
        const char *name;
        Headers headers;
        bool saved;
    };
    const Case cases[] = {{"incognito", kIncognitoHeaders, false},
                          {"no AI retention", kNoRetentionHeaders, true},
                          {"normal", {}, true}};
    for (const auto &c : cases) {
        const auto started = send("POST", u"/content-flow/generate"_s,
                                  {{u"description"_s, QString(u"Slides about "_s + kPrivacyMarker)},
                                   {u"content_type"_s, u"instagram_carousel"_s}},
                                  c.headers).object();
        EXPECT_EQ(started.value(u"saved"_s).toBool(), c.saved) << c.name;
        const auto recordId = started.value(u"records"_s).toArray().first().toObject().value(u"id"_s).toString();
        ASSERT_FALSE(recordId.isEmpty()) << c.name;
        const auto job = fetchEnded(started.value(u"job_id"_s).toString(), c.headers);
        const auto held = job.value(u"meta"_s).toObject().value(u"record"_s).toObject();
        EXPECT_EQ(held.isEmpty(), c.saved) << c.name;
        QJsonObject listed;
        for (const auto &project : send("GET", u"/projects"_s).array()) {
            if (project.toObject().value(u"id"_s).toString() == recordId)
                listed = project.toObject();
        }
        EXPECT_EQ(!listed.isEmpty(), c.saved) << c.name;

        const QString zip = u"/content-flow/records/user_projects/"_s + recordId + u"/download-zip"_s;
        const auto archive = send("GET", zip);
        EXPECT_EQ(archive.status, 200) << c.name << ": " << archive.body.toStdString();
        QStringList slides;
        for (const auto &link : (c.saved ? listed : held).value(u"image_urls"_s).toArray())
            slides.append(link.toString());
        ASSERT_EQ(slides.size(), 5) << c.name;
        EXPECT_EQ(http.get(slides.first()).status, 200) << c.name;
        if (!c.saved)
            EXPECT_EQ(holdingMarker(), QStringList()) << c.name;

        backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
        EXPECT_EQ(send("GET", zip).status, c.saved ? 200 : 404) << c.name;
        for (const auto &link : slides)
            EXPECT_EQ(http.get(link).status, c.saved ? 200 : 404) << c.name << ": " << link.toStdString();
    }
}

// A post the chat proposed in an incognito turn can still be confirmed or cancelled, by the
// member it was proposed to only, though nothing of it was stored.
TEST_F(StoredContent, AnIncognitoChatsProposalIsConfirmedFromMemory)
{
    const auto conversation = send("POST", u"/chat/conversations"_s, {{u"workspace_id"_s, workspace}})
                                  .object().value(u"id"_s).toString();
    const auto propose = [&] {
        const auto answer = send("POST", u"/chat/conversations/"_s + conversation + u"/messages"_s,
                                 {{u"workspace_id"_s, workspace},
                                  {u"message"_s, QString(u"Write a LinkedIn post about "_s + kPrivacyMarker)}},
                                 kIncognitoHeaders);
        for (const auto &line : answer.body.split('\n')) {
            const auto event = QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object();
            if (event.value(u"type"_s).toString() == u"action_pending"_s)
                return event.value(u"action"_s).toObject().value(u"id"_s).toString();
        }
        return QString();
    };
    const auto confirmed = propose();
    const auto cancelled = propose();
    ASSERT_FALSE(confirmed.isEmpty());
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_EQ(holdingMarker(), QStringList());

    const auto stranger = backend.createUser();
    Headers strangers{qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + stranger.idToken.toUtf8())),
                      qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    const QJsonObject body{{u"workspace_id"_s, workspace}};
    EXPECT_EQ(http.send("POST", backend.baseUrl() + u"/chat/actions/"_s + confirmed + u"/confirm"_s,
                        QJsonDocument(body).toJson(), strangers).status / 100, 4);

    const auto done = send("POST", u"/chat/actions/"_s + confirmed + u"/confirm"_s, body);
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.object().value(u"action"_s).toObject().value(u"status"_s).toString(), u"completed"_s);
    EXPECT_TRUE(done.object().value(u"post"_s).toObject().value(u"content"_s).toString().contains(kPrivacyMarker,
                                                                                                  Qt::CaseInsensitive));
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + confirmed + u"/confirm"_s, body).status, 409);
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + cancelled + u"/cancel"_s, body).status, 200);
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + cancelled + u"/confirm"_s, body).status, 409);

    const auto forgotten = propose();
    backend.server().clock().advance(backend::jobs::JobEngine::privateContentLifetime);
    EXPECT_EQ(send("POST", u"/chat/actions/"_s + forgotten + u"/confirm"_s, body).status, 404);
}

} // namespace
